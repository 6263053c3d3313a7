#pragma once
// Where a run of nivzip reads and writes, as Windows paths of the platform layer: the archive,
// and the folder that members go to (the destination of x, a scratch folder for t, the archive's
// folder for l). They are made from the host's paths on the command line and are gone when the
// run ends, however it ends.
#include <memory>
#include <string>

namespace nivzip {

class Places {
 public:
  virtual ~Places() = default;
  const std::string& Archive() const { return archive_; }
  const std::string& Destination() const { return destination_; }  // with a trailing '\'

 protected:
  std::string archive_;
  std::string destination_;
};

enum class DestinationKind { ArchiveFolder, Given, Scratch };

// Raises plat::Exception when a place cannot be made. The archive must be an existing file
// (checked by ArchiveExists first).
std::unique_ptr<Places> MakePlaces(const std::string& archiveArg, DestinationKind kind,
                                   const std::string& destinationArg);
bool ArchiveExists(const std::string& archiveArg);
// A text of the command line (a pattern, a password) in the ANSI code page.
std::string ArgumentText(const std::string& arg);

}  // namespace nivzip
