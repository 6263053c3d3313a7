// Cancel during the file copy of an install with an archive of tens of MB: Yes stops the run
// with nothing recorded, No lets it go on to its end; the close box only hides the window.
#include "InstallScenario.h"

namespace installtest {
namespace {

class Cancel : public InstallScenario {
 protected:
  void SetUp() override {
    InstallScenario::SetUp();
    // Reports brings 5,000 files of 5,000 bytes: long enough (a second and more) to be cancelled
    // inside once the progress window has shown its message.
    std::vector<Member> members;
    for (int i = 0; i < 5000; ++i) {
      members.push_back({.name = "DATA/big/f" + std::to_string(i) + ".dat",
                         .data = std::string(5000, static_cast<char>('a' + i % 26))});
    }
    Archive("big.zip", members);
  }
};

TEST_F(Cancel, YesStopsTheCopyAndNothingIsRecorded) {
  Description("", "Russian", "big.zip");
  ASSERT_EQ(
      Run(std::string(kFullInstall) + R"S(expect caption fmInstProc "Установка системы NIV Office"
expect text ProcessMesLabel "Копирование файлов подсистемы \"Reports\""
cancel fmInstProc
answer "Прервать установку?" Yes
answer "Установка была прервана" OK
)S"),
      0);
  EXPECT_EQ(Key("\\Software\\NIVSystems"), "missing");
  EXPECT_FALSE(plat::FileExists("C:\\NIVSystems\\uninst.inf"));
  EXPECT_TRUE(plat::FileExists("C:\\NIVSystems\\EXE\\viewer.exe"));  // archives before it stay
  const std::vector<std::string> log = RunLog();
  ASSERT_EQ(std::count(log.begin(), log.end(), "[T]: cancel archive operation"), 1);
  auto next = std::find(log.begin(), log.end(), "[T]: cancel archive operation") + 1;
  // At most the member being written ends; the run ends through its frame.
  while (next != log.end() && next->rfind("[T]: file ", 0) == 0) ++next;
  EXPECT_EQ(std::vector<std::string>(next, log.end()),
            Lines({" OUT funtion EXTRACTCOMPONENTFILES", " OUT procedure INSTALL", " hide progress",
                   " done progress", " OUT procedure EXTERNALPERFORM",
                   " terminate of install thread", " close application", " show final message",
                   " Installation was interrupted", " closing if dialog window of installation"}));
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "Установка не закончена.\r\nСистема будет установлена некорректно.\r\n\r\nПрервать "
            "установку?");
  EXPECT_EQ(boxes[0].flags, "0x2004");
  EXPECT_EQ(boxes[0].answer, "6");
  EXPECT_EQ(boxes[1].flags, "0x1010");
}

TEST_F(Cancel, NoLetsTheRunGoOnAndTheCloseBoxOnlyHidesTheWindow) {
  Description("", "English", "big.zip");
  ASSERT_EQ(Run(std::string(kFullInstall) +
                R"S(expect caption fmInstProc "Installation of system NIV Office"
expect text ProcessMesLabel "Copy files of subsystem \"Reports\""
cancel fmInstProc
answer "Abort installation?" No
close fmInstProc
expect hidden fmInstProc
answer "Installation is completed" OK
)S"),
            0);
  const std::vector<std::string> log = RunLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "[T]: cancel archive operation"), 0);
  EXPECT_TRUE(plat::FileExists("C:\\NIVSystems\\DATA\\big\\f4999.dat"));
  EXPECT_NE(Bytes("C:\\NIVSystems\\uninst.inf").find("[big.zip]\r\nUsesCount=1\r\n"),
            std::string::npos);
  EXPECT_EQ(Key("\\Software\\NIVSystems\\SubSystems"),
            "Core=Installed\nTools=Installed\nEditor=Installed\nViewer=Installed\n"
            "Reports=Installed\n");
  EXPECT_EQ(Boxes().back().text, "Installation is completed");
}

}  // namespace
}  // namespace installtest
