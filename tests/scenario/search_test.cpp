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

}  // namespace
}  // namespace installtest
