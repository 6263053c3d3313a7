#pragma once
// setup.exe walked through the wizard by a script of the scripted agent, with a distribution of
// eight subsystems and their archives.
#include "../archive/reader/ZipBuilder.h"
#include "SetupScenario.h"

namespace wizardtest {

using namespace scenariotest;

// A description of eight subsystems: Base; Tools with the children Editor and Viewer, shown
// under it (Viewer depends on Base; both name tools.zip, in other letter cases); the view-only
// group Samples showing Data (depends on Base, names an archive that is missing) and Demo (no
// archive); Runtime, never shown.
inline const char* kDescription = R"(IDF-CPS-text

[Params]
System name=NIV Test
System path=C:\NIVTest\
Program Group=NIV Test
Company Name=Test Company
Company URL=www.test.example
%EXTRA%[Language]
Language=%LANGUAGE%
[SubSystems]
Base=1
Tools=2
Editor=3
Viewer=4
Samples=5
Data=6
Runtime=7
Demo=8
[Base]
Short name=Base
Full name=Базовая подсистема (the base)
Archive=base.zip
[Tools]
Short name=Tools
Full name=Инструменты
[Editor]
Parent=2
ViewParent=2
Short name=Editor
Full name=Редактор
Archive=tools.zip, editor.zip
[Viewer]
Parent=2
ViewParent=2
Short name=Viewer
Depend=1
Archive=TOOLS.ZIP,viewer.zip
[Samples]
Short name=Samples
ViewOnly=TRUE
[Data]
Short name=Data
ViewParent=5
Depend=1
Archive=data.zip,missing.zip
[Runtime]
Short name=Runtime
ViewParent=-1
Archive=runtime.zip
[Demo]
Short name=Demo
ViewParent=5
)";

// Unpacked sizes of the archives in bytes. All of them: 2,850,000 bytes, 3062 K with the margin,
// 3 M.
struct ArchiveSpec {
  const char* name;
  size_t bytes;
};
inline const std::vector<ArchiveSpec> kArchives = {{"base.zip", 2000000},  {"tools.zip", 300000},
                                                   {"editor.zip", 100000}, {"viewer.zip", 150000},
                                                   {"data.zip", 250000},   {"runtime.zip", 50000}};

class WizardScenario : public SetupScenario {
 protected:
  void SetUp() override {
    SetupScenario::SetUp();
    for (const ArchiveSpec& a : kArchives) Archive(a.name, {a.bytes});
    Description();
    Put("licence.txt", "Лицензия\r\nВторая строка\r\n");
  }

  // setup.idf: the standard description with extra "Params" lines and a language.
  void Description(const std::string& extraParams = "", const std::string& language = "Russian") {
    PutDescription(kDescription, extraParams, language);
  }
  // Replaces a text in setup.idf (UTF-8 texts).
  void Replace(const std::string& from, const std::string& to) {
    std::ifstream in(dist_ + "/setup.idf", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(plat::Utf8ToCp1251(from));
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, plat::Utf8ToCp1251(from).size(), plat::Utf8ToCp1251(to));
    PutBytes("setup.idf", text);
  }
  // The log without the install thread's own lines (from " execute of install thread" to
  // " terminate of install thread"): the wizard's part of a run, with the final message.
  std::vector<std::string> LogWithoutRun() const {
    std::vector<std::string> lines = Log();
    auto begin = std::find(lines.begin(), lines.end(), "[T]: execute of install thread");
    auto end = std::find(begin, lines.end(), "[T]: terminate of install thread");
    if (begin != lines.end() && end != lines.end()) lines.erase(begin, end + 1);
    return lines;
  }
  // A ZIP archive of stored members of the given sizes.
  void Archive(const std::string& name, const std::vector<size_t>& memberBytes) {
    std::vector<ziptest::Member> members;
    for (size_t i = 0; i < memberBytes.size(); ++i)
      members.push_back({"file" + std::to_string(i) + ".dat", std::string(memberBytes[i], 'x')});
    PutBytes(name, ziptest::Build(members));
  }
};

// The creation of the wizard from the two bare stamps on, reading the standard description.
inline std::vector<std::string> Creation(const std::string& description = "setup.idf") {
  return Lines({"", "", " Load IDF file " + description,
                " creation of a dialog window of installation",
                " reading of the name of the system", " system name is NIV Test",
                " reading of path of installation", " install path is C:\\NIVTest"});
}

}  // namespace wizardtest
