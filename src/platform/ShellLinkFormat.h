#pragma once
// The Shell Link binary format (".lnk" files) as Windows writes it for a local file target:
// the header, the LinkInfo block that locates the target (a volume with its drive type, serial
// number and label and the local base path, or a network share), the string data, and the
// terminal extra-data block. The texts of the data are in an ANSI code page given by the caller;
// the file holds the string data in UTF-16.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace plat {

// Link flags of the header.
constexpr uint32_t kLinkHasTargetIDList = 0x0001;
constexpr uint32_t kLinkHasLinkInfo = 0x0002;
constexpr uint32_t kLinkHasName = 0x0004;
constexpr uint32_t kLinkHasRelativePath = 0x0008;
constexpr uint32_t kLinkHasWorkingDir = 0x0010;
constexpr uint32_t kLinkHasArguments = 0x0020;
constexpr uint32_t kLinkHasIconLocation = 0x0040;
constexpr uint32_t kLinkIsUnicode = 0x0080;

struct TShellLinkData {
  // Facts of the target when the link was saved (header).
  uint32_t FileAttributes = 0;
  FileTime CreationTime = 0;
  FileTime AccessTime = 0;
  FileTime WriteTime = 0;
  uint32_t FileSize = 0;
  int32_t IconIndex = 0;
  uint32_t ShowCommand = 1;  // SW_SHOWNORMAL
  uint16_t HotKey = 0;

  // Where the target is (LinkInfo): a local path on a volume, or a path below a network share.
  // No LinkInfo is written when both LocalBasePath and NetName are empty.
  std::string LocalBasePath;  // "C:\Dir\Program.exe"
  uint32_t DriveType = 0;     // DRIVE_FIXED, ...
  uint32_t DriveSerialNumber = 0;
  std::string VolumeLabel;
  std::string NetName;           // "\\SERVER\SHARE"
  std::string DeviceName;        // "Z:" for a share reached through a drive letter, or ""
  std::string CommonPathSuffix;  // what follows the base path or share ("Dir\Program.exe")

  // String data.
  std::string Description;
  std::string RelativePath;
  std::string WorkingDirectory;
  std::string Arguments;
  std::string IconLocation;

  // Read only: the flags the file had, and whether its strings were UTF-16.
  uint32_t LinkFlags = 0;

  // The full path of the target: LocalBasePath + CommonPathSuffix, or NetName + "\" +
  // CommonPathSuffix; "" when the link has no LinkInfo.
  std::string TargetPath() const;
};

// The bytes of a link file. Texts are taken in ansiCodePage and stored as UTF-16 (characters
// without a form there become '?'); strings that are empty are left out with their flags.
std::string EncodeShellLink(const TShellLinkData& link, int ansiCodePage);

// Reads the bytes of a link file, as written here or by Windows (a target ID list and extra data
// blocks are passed over; strings in UTF-16 or in the ANSI code page). Texts come back in
// ansiCodePage. False with a reason in error when the bytes are no link or are cut or damaged.
bool DecodeShellLink(std::string_view bytes, int ansiCodePage, TShellLinkData& link,
                     std::string& error);

}  // namespace plat
