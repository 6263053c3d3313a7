// nivsim lnk: the fields of a shortcut of the machine, as the machine's own reader takes them.
#include <cstdio>
#include <iostream>
#include <string>

#include "Commands.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/ShellLink.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineConfig.h"

namespace nivsim {
namespace {

// The word for the link's drive type; any value not listed here prints as "unknown".
const char* DriveTypeName(uint32_t type) {
  switch (type) {
    case plat::DRIVE_REMOVABLE:
      return "removable";
    case plat::DRIVE_FIXED:
      return "fixed";
    case plat::DRIVE_REMOTE:
      return "network";
    case plat::DRIVE_CDROM:
      return "cdrom";
    case plat::DRIVE_RAMDISK:
      return "ramdisk";
    case plat::DRIVE_NO_ROOT_DIR:
      return "none";
    default:
      return "unknown";
  }
}

// Two groups of four hex digits, high half first: 0x1234ABCD prints as "1234-ABCD".
std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X-%04X", value >> 16, value & 0xFFFF);
  return text;
}

// Texts of a link come in the machine's ANSI code page.
void Field(const char* name, const std::string& ansi) {
  int oem = 0, codePage = 0;
  plat::MachineCodePages(oem, codePage);
  // Converts from the machine's ANSI code page to 65001, which is UTF-8, for the terminal; the OEM
  // page is fetched but not used.
  std::cout << name << ": " << plat::ConvertCodePage(ansi, codePage, 65001) << "\n";
}

}  // namespace

int CmdLnk(const Args& args) {
  // DIR names the machine's folder, and WINPATH is a path inside that machine, taken from the
  // terminal's text.
  if (args.size() != 2) throw UsageError("lnk needs DIR WINPATH");
  plat::sim::UseMachine(args[0]);
  (void)plat::sim::CurrentMachine();
  const std::string path = FromTerminal(args[1]);
  plat::TShellLinkData link;
  std::string error;
  // An unreadable link ends the command with the path and the reader's message, before anything is
  // printed.
  if (!plat::ReadShellLink(path, link, error)) throw plat::Exception(path + ": " + error);
  Field("target", link.TargetPath());
  Field("arguments", link.Arguments);
  Field("working directory", link.WorkingDirectory);
  Field("icon location", link.IconLocation);
  std::cout << "icon index: " << link.IconIndex << "\n";
  Field("description", link.Description);
  if (!link.RelativePath.empty()) Field("relative path", link.RelativePath);
  // Drive details need a local base path. A link that also names a share shows only the drive
  // details; the share appears only when there is no base path.
  if (!link.LocalBasePath.empty()) {
    std::cout << "drive type: " << DriveTypeName(link.DriveType) << "\n";
    std::cout << "volume serial: " << Hex8(link.DriveSerialNumber) << "\n";
    Field("volume label", link.VolumeLabel);
  } else if (!link.NetName.empty()) {
    Field("share", link.NetName);
    if (!link.DeviceName.empty()) Field("device", link.DeviceName);
  }
  // Printed as its raw number.
  std::cout << "show command: " << link.ShowCommand << "\n";
  return 0;
}

}  // namespace nivsim
