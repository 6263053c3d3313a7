// The search for same-named files before a new install, end to end: check files found on the
// search path are shown in the warning window with their date, time and size; the user goes on,
// stops warning, aborts the installation, or cancels the run while the search goes on.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <optional>

#include "InstallScenario.h"
#include "platform/Stream.h"

namespace installtest {
namespace {

// 2021-03-04 02:06:08 UTC: 05:06:08 in the machine's time zone, fixed at UTC+3 for these tests.
constexpr time_t kUnixTime = 1614823568;
constexpr plat::FileTime kFileTime = 116444736000000000ULL + 10'000'000ULL * kUnixTime;

class Search : public InstallScenario {
 protected:
  void SetUp() override {
    if (const char* tz = getenv("TZ")) savedZone_ = tz;
    setenv("TZ", "UTC-3", 1);  // the programs of the machine inherit it
    tzset();
    InstallScenario::SetUp();
  }
  void TearDown() override {
    InstallScenario::TearDown();
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // The typical description with CHECKFILE keys: subsystem short name -> its lines.
  void DescriptionWithCheckFiles(const std::vector<std::pair<std::string, std::string>>& keys,
                                 const std::string& language = "Russian") {
    Description("", language);
    std::ifstream in(dist_ + "/setup.idf", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [subsystem, lines] : keys) {
      const std::string at = "Short name=" + subsystem + "\r\n";
      text.insert(text.find(at) + at.size(), lines);
    }
    PutBytes("setup.idf", text);
  }
  // A file of the distribution (the current directory of the run, and the program's).
  void DistributionFile(const std::string& name, const std::string& bytes) {
    PutBytes(name, bytes);
    const struct timespec times[2] = {{kUnixTime, 0}, {kUnixTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dist_ + "/" + name).c_str(), times, 0), 0);
  }
  // A file of the machine's system directory.
  void SystemFile(const std::string& name, const std::string& bytes) {
    EnsureMachine();
    const std::string path = "C:\\WINDOWS\\SYSTEM32\\" + name;
    plat::TFileStream(path, plat::fmCreate).WriteBuffer(bytes.data(), bytes.size());
    ASSERT_TRUE(plat::FileSetModTime(path, kFileTime));
  }
  // The log lines of the search: from its entry up to the line before `until`.
  std::vector<std::string> SearchLog(const std::string& until) const {
    const std::vector<std::string> log = RunLog();
    auto from = std::find(log.begin(), log.end(), "[T]: IN procedure SEARCHFILES");
    auto to = std::find(from, log.end(), until);
    return std::vector<std::string>(from, to);
  }
  bool Installed() const { return plat::DirectoryExists("C:\\NIVSystems"); }

  std::optional<std::string> savedZone_;
};

TEST_F(Search, EachFindIsShownUntilTheUserStopsWarningAndTheInstallGoesOn) {
  SystemFile("nivcore.dll", std::string(4321, 'x'));
  DistributionFile("viewer.dat", "viewer");
  // In tree order: Core's, Viewer's (the distribution is the current directory), Reports' again.
  DescriptionWithCheckFiles({{"Core", "CheckFile=nivcore.dll\r\n"},
                             {"Viewer", "CHECKFILE1=nosuch.dll, viewer.dat\r\n"},
                             {"Reports", "CheckFile=nivcore.dll\r\n"}});
  ASSERT_EQ(
      Run(std::string(kFullInstall) +
          R"S(expect text Memo1 "Найден файл C:\\WINDOWS\\SYSTEM32\\nivcore.dll\nДата: 04.03.2021  время: 5:06:08  размер: 4321 байт\nНаличие одноименных компонент в пути может привести к неправильному функционированию устанавливаемых подсистем"
expect text Button1 "Продолжить инсталляцию"
expect text Button2 "Прервать инсталляцию"
expect unchecked "Больше не выводить это предупреждение"
press Button1
expect text Memo1 "Найден файл D:\\viewer.dat\nДата: 04.03.2021  время: 5:06:08  размер: 6 байт\n"
check CheckBox1
press "Продолжить инсталляцию"
answer "Инсталляция завершена" OK
)S"),
      0);
  EXPECT_EQ(SearchLog("[T]: IN funtion MAKEDIRSTRUCT"),
            Lines({" IN procedure SEARCHFILES", "founded file C:\\WINDOWS\\SYSTEM32\\nivcore.dll",
                   "founded file D:\\viewer.dat", " finish search files and continue install",
                   " OUT procedure SEARCHFILES"}));
  EXPECT_TRUE(plat::FileExists("C:\\NIVSystems\\EXE\\viewer.exe"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Инсталляция завершена"});
}

TEST_F(Search, AbortInstallationEndsTheRunAtOnce) {
  DistributionFile("viewer.dat", "viewer");
  DescriptionWithCheckFiles({{"Viewer", "CheckFile=viewer.dat\r\n"}}, "English");
  ASSERT_EQ(
      Run(std::string(kFullInstall) +
          R"S(expect text Memo1 "The file is retreived D:\\viewer.dat\nDate: 04.03.2021  Time: 5:06:08  Size: 6 bytes\nPresence of same components in path can result in incorrect operation of installed subsystems"
expect text Button1 "Continue installation"
expect text CheckBox1 "To not output are more this warning"
press "Abort installation"
answer "Installation was interrupted" OK
)S"),
      0);
  EXPECT_EQ(SearchLog("[T]: close application"),
            Lines({" IN procedure SEARCHFILES", "founded file D:\\viewer.dat",
                   " finish search files and abort install", " OUT procedure SEARCHFILES",
                   " hide progress", " done progress", " OUT procedure EXTERNALPERFORM",
                   " terminate of install thread"}));
  EXPECT_FALSE(Installed());
  EXPECT_EQ(Key("\\Software\\NIVSystems"), "missing");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Installation was interrupted"});
}

// The user cancels in the progress window while the search goes through a long list of names
// after its first find: the search ends at its next report, without its exit line, and the run
// ends without installing.
TEST_F(Search, CancelDuringTheSearchEndsTheRun) {
  DistributionFile("viewer.dat", "viewer");
  // About a second of searching (20,000 names) against the few milliseconds the user takes.
  std::string names = "CheckFile=viewer.dat\r\n";
  for (int key = 1; key <= 20; ++key) {
    names += "CheckFile" + std::to_string(key) + "=";
    for (int i = 0; i < 1000; ++i) names += "n" + std::to_string(key * 1000 + i) + ".dll,";
    names += "\r\n";
  }
  DescriptionWithCheckFiles({{"Core", names}});
  ASSERT_EQ(Run(std::string(kFullInstall) + R"S(expect text Memo1 "D:\\viewer.dat"
press Button1
cancel fmInstProc
answer "Прервать установку?" Yes
answer "Установка была прервана" OK
)S"),
            0);
  const std::vector<std::string> log = RunLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "[T]:founded file D:\\viewer.dat"), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "[T]: OUT procedure SEARCHFILES"), log.end());
  EXPECT_EQ(Key("\\Software\\NIVSystems"), "missing");
  EXPECT_FALSE(plat::FileExists("C:\\NIVSystems\\uninst.inf"));
  EXPECT_EQ(BoxTexts().back(), "Установка была прервана");
}

// ---- Required files of an add run --------------------------------------------------------------

// A system installed from the distribution (D:\, recorded as its directory) without Reports,
// whose archives have since left the distribution for C:\SECOND; Reports and Core require their
// archives. An add run of Reports asks for the directory of reports.zip (only the subsystems to
// add count: Core's core.zip is not asked for) and reads the archive from the one chosen.
class RequiredFiles : public Search {
 protected:
  void SetUp() override {
    Search::SetUp();
    DescriptionWithCheckFiles(
        {{"Core", "ReqFile=core.zip\r\n"}, {"Reports", "REQFILE1=reports.zip\r\n"}});
    ASSERT_EQ(Run(R"S(press BtnNext
press BtnNext
choose TypeInstRadioGroup Выборочная
press BtnNext
expect visible pgSelComp
tick ComponentTree Reports
press BtnNext
press BtnNext
expect visible pgLast
press BtnNext
answer "Инсталляция завершена" OK
)S"),
              0);
    ASSERT_FALSE(plat::FileExists("C:\\NIVSystems\\USER\\reports\\monthly.rpt"));
    MakeDir("C:\\SECOND");
    for (const char* archive : {"core.zip", "reports.zip"}) {
      fs::rename(dist_ + "/" + archive,
                 plat::sim::HostPathOf(std::string("C:\\SECOND\\") + archive));
    }
  }
  // The add run of Reports up to the directory dialog.
  static constexpr const char* kAddReports = R"S(press BtnNext
expect visible pgAction
press BtnNext
tick ComponentTree Reports
press BtnNext
expect text LastMemo "Добавляемые подсистемы:\nReports"
press BtnNext
expect visible DirSelectDlg
expect caption DirSelectDlg "Выбор каталога"
)S";
  // The log of the add run from its search on.
  std::vector<std::string> FromTheSearch() const {
    const std::vector<std::string> log = Log();
    auto from = std::find(log.rbegin(), log.rend(), "[T]: IN function FINDREQFILES");
    if (from == log.rend()) return {};
    return std::vector<std::string>(from.base() - 1, log.end());
  }
};

TEST_F(RequiredFiles, AMissingOneIsAskedForAndTheArchivesAreReadFromTheChosenDirectory) {
  ASSERT_EQ(Run(std::string(kAddReports) + R"S(choose DirectoryListBox1 "C:\\SECOND"
press OK
answer "Добавление/удаление подсистем завершено" OK
)S"),
            0);
  const std::vector<std::string> log = FromTheSearch();
  ASSERT_GE(log.size(), 5u);
  // The recorded directory is the root "D:\\" as the install found it; reports.zip is no longer
  // there, and the copy stage that follows reads it from the chosen directory.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5),
            Lines({" IN function FINDREQFILES", " file D:\\\\reports.zip not found",
                   " destination directory is C:\\SECOND", " OUT function FINDREQFILES",
                   " IN funtion EXTRACTCOMPONENTSFILES"}));
  EXPECT_EQ(Bytes("C:\\NIVSystems\\USER\\reports\\monthly.rpt"), "monthly");
  EXPECT_EQ(Key("\\Software\\NIVSystems\\SubSystems"),
            "Core=Installed\nTools=Installed\nEditor=Installed\nViewer=Installed\n"
            "Reports=Installed\n");
}

TEST_F(RequiredFiles, CancelOfTheDialogSkipsTheAdd) {
  ASSERT_EQ(Run(std::string(kAddReports) + R"S(press Button2
answer "Добавление/удаление подсистем не завершено полностью" OK
)S"),
            0);
  // The add part ends there: nothing extracted, registered or linked; no deletion follows.
  EXPECT_EQ(FromTheSearch(),
            Lines({" IN function FINDREQFILES", " file D:\\\\reports.zip not found",
                   " hide progress", " done progress", " OUT procedure EXTERNALPERFORM",
                   " terminate of install thread", " close application", " show final message",
                   " Add/Delete subsystems was not completed",
                   " closing if dialog window of installation"}));
  EXPECT_FALSE(plat::FileExists("C:\\NIVSystems\\USER\\reports\\monthly.rpt"));
  EXPECT_EQ(Key("\\Software\\NIVSystems\\SubSystems"),
            "Core=Installed\nTools=Installed\nEditor=Installed\nViewer=Installed\n");
}

}  // namespace
}  // namespace installtest
