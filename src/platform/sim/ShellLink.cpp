// Shell links of the simulated machine: COM is a count per thread, and the link object writes
// real link files on the machine's drives.
#include "platform/ShellLink.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "platform/Text.h"

namespace plat {
namespace {

// How often COM was initialised on this thread and not yet uninitialised.
thread_local int comInitCount = 0;

// MachineCodePages fills in both the OEM and the ANSI code page; only the ANSI one is kept, and
// Save passes it to EncodeShellLink.
int MachineAnsiCodePage() {
  int oem = 0, ansi = 0;
  MachineCodePages(oem, ansi);
  return ansi;
}

// Where the target is and what it was when the link is saved, as the shell records it.
void DescribeTarget(const std::string& path, TShellLinkData& link) {
  if (path.empty()) return;
  // For "\\srv\share\dir\a.exe" with NetName "\\srv\share", the substring starts past the
  // separating backslash, giving CommonPathSuffix "dir\a.exe"; a path that is only the share gives
  // an empty suffix.
  if (IsUncPath(path)) {
    link.NetName = ExtractFileDrive(path);
    link.CommonPathSuffix = path.size() > link.NetName.size() + 1
                                ? path.substr(link.NetName.size() + 1)
                                : std::string();
  } else {
    // The root keeps its trailing backslash (for instance "C:\"), the form DriveType and
    // VolumeInformation are given.
    const std::string root = IncludeTrailingBackslash(ExtractFileDrive(path));
    link.LocalBasePath = path;
    link.DriveType = DriveType(root);
    std::string label;
    uint32_t serial = 0;
    // When the volume cannot be queried, the label and serial keep whatever the link already held.
    if (VolumeInformation(root, label, serial)) {
      link.VolumeLabel = label;
      link.DriveSerialNumber = serial;
    }
  }
  const uint32_t attributes = FileGetAttr(path);
  // A target that does not exist stops here, so its attributes, write time and size stay as Load
  // or the defaults left them.
  if (attributes == kInvalidAttributes) return;
  link.FileAttributes = attributes;
  FileTime written = 0;
  if (FileGetModTime(path, written)) link.WriteTime = written;
  const int64_t size = FileSizeOf(path);
  // A size of 0, or a failed query, leaves FileSize untouched.
  if (size > 0) link.FileSize = static_cast<uint32_t>(size);
}

class SimShellLink : public TShellLink {
 public:
  void SetPath(std::string_view path) override {
    // An empty path is kept empty so that DescribeTarget records nothing for it.
    path_ = path.empty() ? std::string() : ExpandFileName(path);
  }
  void SetArguments(std::string_view arguments) override { link_.Arguments = arguments; }
  void SetWorkingDirectory(std::string_view directory) override {
    link_.WorkingDirectory = directory;
  }
  void SetIconLocation(std::string_view iconFile, int32_t index) override {
    link_.IconLocation = iconFile;
    link_.IconIndex = index;
  }
  void SetDescription(std::string_view description) override { link_.Description = description; }

  // link_ and path_ are replaced only after a successful read; a failed Load leaves the object as
  // it was.
  bool Load(std::string_view fileName) override {
    TShellLinkData link;
    std::string error;
    if (!ReadShellLink(fileName, link, error)) return false;
    link_ = link;
    path_ = link.TargetPath();
    return true;
  }
  std::string GetPath() override { return path_; }
  std::string GetArguments() override { return link_.Arguments; }
  std::string GetWorkingDirectory() override { return link_.WorkingDirectory; }
  std::string GetIconLocation(int32_t& index) override {
    index = link_.IconIndex;
    return link_.IconLocation;
  }
  std::string GetDescription() override { return link_.Description; }

  bool Save(std::string_view fileName) override {
    // The target is described on a copy at each save, so link_ keeps only what the setters or Load
    // gave it.
    TShellLinkData link = link_;
    DescribeTarget(path_, link);
    const std::string bytes = EncodeShellLink(link, MachineAnsiCodePage());
    // The file is deleted on failure only once the stream constructor has made or truncated it; a
    // failed create leaves any existing file alone.
    bool created = false;
    try {
      TFileStream file(fileName, fmCreate);
      created = true;
      file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
      return true;
    } catch (const Exception&) {
      // The error is taken before FileDelete can change it, with access denied standing in when
      // none was set.
      const uint32_t error = LastError() != ERROR_SUCCESS ? LastError() : ERROR_ACCESS_DENIED;
      if (created) FileDelete(fileName);
      SetLastError(error);
      return false;
    }
  }

 private:
  std::string path_;
  TShellLinkData link_;
};

}  // namespace

// Each call counts and always succeeds; CreateShellLink works on a thread until as many
// ComUninitialize calls have followed.
bool ComInitialize() {
  ++comInitCount;
  return true;
}

void ComUninitialize() {
  // Unmatched uninitialize calls stop at zero instead of going negative.
  if (comInitCount > 0) --comInitCount;
}

std::unique_ptr<TShellLink> CreateShellLink() {
  // The count is per thread, so each thread that makes links must initialise COM itself.
  if (comInitCount == 0)
    throw EOleSysError(CO_E_NOTINITIALIZED, "CoInitialize has not been called");
  return std::make_unique<SimShellLink>();
}

}  // namespace plat
