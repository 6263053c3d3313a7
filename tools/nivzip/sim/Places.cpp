// nivzip's places in a scratch simulated machine: its drive Y: is the destination and X: shows
// the archive's folder. X: is read-only media, so that nothing is written into the archive's
// folder, also not through a link in the destination that leads there: such a link is refused
// like a link to any other folder outside the destination. Y: comes first, so that it wins where
// both show the same folder.
#include <filesystem>
#include <optional>

#include "Places.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "platform/sim/ScratchFolder.h"

namespace fs = std::filesystem;

namespace nivzip {
namespace {

class MachinePlaces : public Places {
 public:
  MachinePlaces(const fs::path& archive, DestinationKind kind, const std::string& destinationArg)
      : root_("nivzip-") {
    fs::path dest = archive.parent_path();
    if (kind == DestinationKind::Given) {
      dest = fs::absolute(destinationArg);
      fs::create_directories(dest);
    } else if (kind == DestinationKind::Scratch) {
      testDest_.emplace("nivzip-test-");
      dest = testDest_->Path();
    }
    plat::sim::MachineOptions options;
    options.drives.push_back({'Y', plat::DRIVE_FIXED, "", -1, dest.string()});
    options.drives.push_back({'X', plat::DRIVE_CDROM, "", -1, archive.parent_path().string()});
    std::string machine = root_.Path() + "/machine";
    plat::sim::CreateMachineLayout(machine, options);
    plat::sim::UseMachine(machine);
    archive_ = "X:\\" + plat::Utf8ToCp1251(archive.filename().string());
    destination_ = "Y:\\";
  }
  ~MachinePlaces() override { plat::sim::UseMachine(""); }

 private:
  std::optional<plat::sim::ScratchFolder> testDest_;  // for t: members are checked there
  plat::sim::ScratchFolder root_;
};

}  // namespace

bool ArchiveExists(const std::string& archiveArg) {
  std::error_code ec;
  return fs::is_regular_file(fs::absolute(archiveArg, ec), ec);
}

std::unique_ptr<Places> MakePlaces(const std::string& archiveArg, DestinationKind kind,
                                   const std::string& destinationArg) {
  return std::make_unique<MachinePlaces>(fs::absolute(archiveArg), kind, destinationArg);
}

std::string ArgumentText(const std::string& arg) {
  return plat::Utf8ToCp1251(arg);  // the host's texts are UTF-8
}

}  // namespace nivzip
