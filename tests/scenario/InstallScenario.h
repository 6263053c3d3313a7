#pragma once
// setup.exe installing a distribution for real: a description of five subsystems whose archives
// share one another, hold directories, members at their root and a member with a leading
// backslash; the wizard walked through a full install; and what a user checks afterwards: the
// files with their times and attributes, the inventory, the registry, the log and the boxes.
#include <map>

#include "../archive/engine/ZlibOracle.h"
#include "../archive/reader/ZipBuilder.h"
#include "SetupScenario.h"
#include "platform/Files.h"

namespace installtest {

using namespace scenariotest;
using ziptest::Member;

// Core; Tools with the children Editor and Viewer (both name tools.zip, in other letter cases;
// Viewer depends on Core); Reports. No "System path": the default C:\NIVSystems.
inline const char* kDescription = R"(IDF-CPS-text

[Params]
System name=NIV Office
Program Group=NIV Office
%EXTRA%[Language]
Language=%LANGUAGE%
[SubSystems]
Core=1
Tools=2
Editor=3
Viewer=4
Reports=5
[Core]
Short name=Core
Full name=Ядро
Archive=core.zip
[Tools]
Short name=Tools
[Editor]
Parent=2
Short name=Editor
Archive=tools.zip, editor.zip
[Viewer]
Parent=2
Short name=Viewer
Depend=1
Archive=TOOLS.ZIP,viewer.zip
[Reports]
Short name=Reports
Archive=%REPORTS%
)";

// DOS date and time: 2021-03-04 05:06:08 and later seconds.
constexpr uint32_t Dos(int second) {
  return (uint32_t{(2021 - 1980) << 9 | 3 << 5 | 4} << 16) |
         static_cast<uint32_t>(5 << 11 | 6 << 5 | second / 2);
}

inline Member Deflated(std::string name, const std::string& plain, uint32_t dos) {
  return {.name = std::move(name),
          .data = niv::test::RawDeflate(plain),
          .method = 8,
          .plain = plain,
          .dosDateTime = dos};
}

// The archives of the typical distribution, by name.
inline std::map<std::string, std::vector<Member>> TypicalArchives() {
  const std::string text(30000, 'c');
  return {
      {"core.zip",
       {{.name = "SYSTEM/core.dll", .data = "core library", .dosDateTime = Dos(8)},
        {.name = "DATA/", .dosDateTime = Dos(10), .externalAttributes = 0x10},
        {.name = "DATA/settings.ini",
         .data = "[Core]\r\n",
         .dosDateTime = Dos(12),
         .externalAttributes = 0x22},
        {.name = "readme.txt", .data = "read me", .dosDateTime = Dos(14)},
        {.name = "/EXE/core.exe", .data = "core program", .dosDateTime = Dos(16)}}},
      {"tools.zip",
       {{.name = "SYSTEM/tools.dll", .data = "tools", .dosDateTime = Dos(18)},
        {.name = "USER/tools/", .dosDateTime = Dos(20), .externalAttributes = 0x10},
        {.name = "USER/tools/tools.cfg",
         .data = "cfg",
         .dosDateTime = Dos(22),
         .externalAttributes = 0x21}}},
      {"editor.zip", {Deflated("EXE/editor.exe", text, Dos(24))}},
      // Made on Unix: mode bits in the high half.
      {"viewer.zip",
       {{.name = "EXE/viewer.exe",
         .data = "viewer",
         .dosDateTime = Dos(26),
         .externalAttributes = 0x81ED0000}}},
      {"reports.zip",
       {{.name = "USER/reports/monthly.rpt", .data = "monthly", .dosDateTime = Dos(28)}}},
  };
}

// Every file the typical install puts below C:\NIVSystems, with its time and attributes.
struct InstalledFile {
  const char* path;
  int second;
  uint32_t attributes;
};
// Members stored without attributes of their own have the archive bit (0x20).
inline const std::vector<InstalledFile> kTypicalFiles = {
    {"C:\\NIVSystems\\SYSTEM\\core.dll", 8, plat::faArchive},
    {"C:\\NIVSystems\\DATA\\settings.ini", 12, plat::faHidden | plat::faArchive},
    {"C:\\NIVSystems\\readme.txt", 14, plat::faArchive},
    {"C:\\NIVSystems\\EXE\\core.exe", 16, plat::faArchive},
    {"C:\\NIVSystems\\SYSTEM\\tools.dll", 18, plat::faArchive},
    {"C:\\NIVSystems\\USER\\tools\\tools.cfg", 22, plat::faArchive},  // stored read-only
    {"C:\\NIVSystems\\EXE\\editor.exe", 24, plat::faArchive},
    {"C:\\NIVSystems\\EXE\\viewer.exe", 26, 0},  // Unix mode bits only
    {"C:\\NIVSystems\\USER\\reports\\monthly.rpt", 28, plat::faArchive},
};

// A registry file that the distribution's "reg IMPORT OID_QEN_3.reg" applies.
inline const char* kRegFile =
    "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\NIVSystems\\Imported]\r\n"
    "\"By\"=\"reg\"\r\n";

// The wizard's steps of a full install with the defaults: welcome, licence, type, program group,
// summary.
inline const char* kFullInstall = R"S(expect visible pgFirst
press BtnNext
press BtnNext
press BtnNext
press BtnNext
expect visible pgLast
press BtnNext
)S";

class InstallScenario : public SetupScenario {
 protected:
  void SetUp() override {
    SetupScenario::SetUp();
    for (const auto& [name, members] : TypicalArchives()) Archive(name, members);
    Description();
    Put("licence.txt", "Лицензия\r\n");
    Put("OID_QEN_3.reg", kRegFile);
  }
  void Description(const std::string& extraParams = "", const std::string& language = "Russian",
                   const std::string& reportsArchive = "reports.zip") {
    std::string text = kDescription;
    text.replace(text.find("%REPORTS%"), 9, reportsArchive);
    PutDescription(text, extraParams, language);
  }
  void Archive(const std::string& name, const std::vector<Member>& members) {
    PutBytes(name, ziptest::Build(members));
  }

  // The log of the run from the start of the install thread on.
  std::vector<std::string> RunLog() const { return LogAfter("[T]: creation if install thread"); }
  // The values of a key of HKEY_LOCAL_MACHINE as name=value lines in their order, and its
  // subkeys as [name]; "missing" without the key.
  std::string Key(const std::string& key) const;
  // The file's host bytes.
  std::string Bytes(const std::string& windowsPath) const {
    std::ifstream in(plat::sim::HostPathOf(windowsPath), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

inline std::string InstallScenario::Key(const std::string& key) const {
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly(key)) return "missing";
  std::string out;
  for (const std::string& name : reg.GetValueNames())
    out += name + "=" + reg.ReadString(name) + "\n";
  for (const std::string& name : reg.GetKeyNames()) out += "[" + name + "]\n";
  return out;
}

}  // namespace installtest
