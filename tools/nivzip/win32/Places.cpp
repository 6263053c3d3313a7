// nivzip's places on Windows: the paths of the command line as they are (made absolute), and for
// t a scratch folder in the temporary folder, removed with what was written into it.
#include "Places.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/System.h"

namespace nivzip {
namespace {

// Makes a folder and the folders above it.
void MakeFolders(const std::string& path) {
  const std::string dir = plat::ExcludeTrailingBackslash(path);
  if (dir.empty() || plat::DirectoryExists(dir)) return;
  MakeFolders(plat::ExtractFilePath(dir));
  if (!plat::CreateDir(dir) && !plat::DirectoryExists(dir))
    throw plat::Exception("cannot create the folder \"" + dir +
                          "\": " + plat::SysErrorMessage(plat::LastError()));
}

// Removes a folder with everything in it, read-only files too.
void RemoveTree(const std::string& dir) {
  plat::TSearchRec rec;
  for (int r = plat::FindFirst(dir + "\\*", plat::faAnyFile, rec); r == 0;
       r = plat::FindNext(rec)) {
    if (rec.Name == "." || rec.Name == "..") continue;
    const std::string path = dir + "\\" + rec.Name;
    if (rec.Attr & plat::faDirectory) {
      RemoveTree(path);
    } else {
      plat::FileSetAttr(path, plat::faNormal);
      plat::FileDelete(path);
    }
  }
  plat::FindClose(rec);
  plat::RemoveDir(dir);
}

class WindowsPlaces : public Places {
 public:
  WindowsPlaces(const std::string& archiveArg, DestinationKind kind,
                const std::string& destinationArg) {
    archive_ = plat::ExpandFileName(archiveArg);
    if (kind == DestinationKind::Given) {
      destination_ = plat::IncludeTrailingBackslash(plat::ExpandFileName(destinationArg));
      MakeFolders(destination_);
    } else if (kind == DestinationKind::Scratch) {
      scratch_ = plat::TempDirectory() + "nivzip-test-" + std::to_string(plat::TickCount());
      for (int n = 0; !plat::CreateDir(scratch_); ++n) {
        if (n == 100) throw plat::Exception("cannot make a scratch folder");
        scratch_ += "x";
      }
      destination_ = scratch_ + "\\";
    } else {
      destination_ = plat::ExtractFilePath(archive_);
    }
  }
  ~WindowsPlaces() override {
    if (!scratch_.empty()) RemoveTree(scratch_);
  }

 private:
  std::string scratch_;
};

}  // namespace

bool ArchiveExists(const std::string& archiveArg) {
  return plat::FileExists(archiveArg);
}

std::unique_ptr<Places> MakePlaces(const std::string& archiveArg, DestinationKind kind,
                                   const std::string& destinationArg) {
  return std::make_unique<WindowsPlaces>(archiveArg, kind, destinationArg);
}

std::string ArgumentText(const std::string& arg) {
  return arg;  // a Windows program's command line is in the ANSI code page already
}

}  // namespace nivzip
