// The continuation's own steps outside a run: what the first run saves when its file cannot be
// written, and what the continuation reads back, with the keys an older file lacks and a
// directory that cannot be entered.
#include <gtest/gtest.h>

#include "WizardFixture.h"
#include "engine/ProgressThread.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/ShellLink.h"
#include "system/DealProgramGroup.h"

namespace niv {
namespace {

// Steps with a thread that is only constructed; InstallPath C:\Old and ProgramGroup Old are preset
// so each test can see which saved keys replace them.
class Continuation : public testing::WizardStepTest {
 protected:
  void SetUp() override {
    WizardStepTest::SetUp();
    wizard_->InstallPath = "C:\\Old";
    wizard_->ProgramGroup = "Old";
    thread_ = std::make_unique<TProgressThread>(*wizard_);  // never started
  }
  void TearDown() override {
    // The thread is released before the base fixture tears down, since it was built on *wizard_.
    thread_.reset();
    WizardStepTest::TearDown();
  }
  // The saved information from the lines of its "Params" section and one subsystem.
  void Saved(const std::string& params) {
    // Replaces the global SetupDescription with an IDF text holding the given Params lines and the
    // single subsystem Core; each line passed in must end in CRLF.
    SetupDescription = std::make_unique<TIDFTextFile>();
    ASSERT_TRUE(SetupDescription->LoadFromText("IDF-CPS-text\r\n\r\n[Params]\r\n" + params +
                                               "[SubSystems]\r\nCore=1\r\n[Core]\r\n"
                                               "Short Name=Core\r\n"));
  }
  std::unique_ptr<TProgressThread> thread_;
};

TEST_F(Continuation, TheSavedInformationGivesTheRunItsSettingsAndTree) {
  // The Directory key is made the current directory, so it has to exist.
  ASSERT_TRUE(plat::CreateDir("C:\\DIST"));
  Saved(
      "Directory=C:\\DIST\r\nSysname=NIV Office\r\nPath=C:\\NIV Office\r\nFolder=NIV Group\r\n"
      "Level=2\r\nLanguage=1\r\nSetupType=1\r\n");
  // Set to uninstall only to show that reading the saved information makes the run an install.
  wizard_->RunMode = rmUninstall;
  thread_->ReadSavedInfo();
  EXPECT_EQ(wizard_->RunMode, rmInstall);
  EXPECT_EQ(SystemName, "NIV Office");
  // Language=1 gives lgEnglish.
  EXPECT_EQ(Language, lgEnglish);
  EXPECT_EQ(SetupType, 1);
  EXPECT_EQ(plat::GetCurrentDir(), "C:\\DIST");
  EXPECT_EQ(wizard_->InstallPath, "C:\\NIV Office");
  EXPECT_EQ(wizard_->ProgramGroup, "NIV Group");
  EXPECT_EQ(wizard_->QuestionLevel, 2);
  ASSERT_EQ(wizard_->InstallTree->Count(), 1);
  // The subsystem from the saved description appears in the install tree unselected, and the
  // uninstall tree stays empty.
  EXPECT_FALSE(wizard_->InstallTree->Child(0).Info.Selected);
  EXPECT_EQ(wizard_->UninstallTree->Count(), 0);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{" read saved information", " system name is NIV Office",
                                      " install path is C:\\NIV Office",
                                      " program group is NIV Group", " question level is 2"}));
}

TEST_F(Continuation, KeysAnOlderFileLacksLeaveTheirValues) {
  // A file without "SetupType" (and here without anything but the name): the run keeps what
  // the wizard's creation set; the language is Russian.
  Saved("Sysname=NIV Office\r\n");
  // Set before the read: the missing Language key still ends as lgRussian, while the missing
  // SetupType leaves 1 in place.
  Language = lgEnglish;
  SetupType = 1;
  thread_->ReadSavedInfo();
  EXPECT_EQ(Language, lgRussian);
  EXPECT_EQ(SetupType, 1);
  EXPECT_EQ(wizard_->InstallPath, "C:\\Old");
  EXPECT_EQ(wizard_->ProgramGroup, "Old");
  EXPECT_EQ(Log(),
            (std::vector<std::string>{" read saved information", " system name is NIV Office"}));
}

TEST_F(Continuation, ADirectoryThatCannotBeEnteredEndsTheRun) {
  // E:\DIST was never created; InstallPath keeps C:\Old afterwards, so the directory is entered
  // before Path is taken.
  Saved("Directory=E:\\DIST\r\nPath=C:\\NIV\r\n");
  try {
    thread_->ReadSavedInfo();
    ADD_FAILURE() << "no error";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.ClassName(), "EInOutError");
    // rfind at position 0 tests for a prefix; the rest of the message is the system's reason.
    EXPECT_EQ(e.Message().rfind("Cannot enter the directory \"E:\\DIST\": ", 0), 0u) << e.Message();
  }
  EXPECT_EQ(wizard_->InstallPath, "C:\\Old");
}

TEST_F(Continuation, AFileThatCannotBeSavedIsLoggedAndTheShortcutIsMadeAllTheSame) {
  TComSession com;
  ASSERT_TRUE(plat::CreateDir("C:\\Old"));
  // A directory at the path of temp.inf keeps the file from being written, which the log reports
  // before the shortcut is made all the same.
  ASSERT_TRUE(plat::CreateDir("C:\\Old\\temp.inf"));
  thread_->MAKESAVEINT();
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       " IN procedure MAKESAVEINT", " install information was not saved",
                       " registry run was filled", " OUT procedure MAKESAVEINT"}));
  plat::TShellLinkData link;
  std::string error;
  ASSERT_TRUE(plat::ReadShellLink(
      "C:\\WINDOWS\\Profiles\\All Users\\Start Menu\\Programs\\Startup\\continue NIV Setup.lnk",
      link, error))
      << error;
  // The startup shortcut passes the path of temp.inf under InstallPath as its argument.
  EXPECT_EQ(link.Arguments, "C:\\Old\\temp.inf");
}

TEST_F(Continuation, WithoutAStartupFolderTheShortcutIsLeftOutAndTheLogSaysWhy) {
  TComSession com;
  ASSERT_TRUE(plat::CreateDir("C:\\Old"));
  // The startup folder values are removed from the Shell Folders key of both the machine and the
  // user, so no startup folder can be found.
  for (plat::HKEY root : {plat::HKEY_LOCAL_MACHINE, plat::HKEY_CURRENT_USER}) {
    plat::TRegistry reg;
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false));
    reg.DeleteValue("Common Startup");
    reg.DeleteValue("Startup");
  }
  thread_->MAKESAVEINT();
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       " IN procedure MAKESAVEINT", " install information saved",
                       " link created error - Ошибка при создании программной группы ",
                       " registry run was filled", " OUT procedure MAKESAVEINT"}));
  // The information itself is saved; only the shortcut is left out.
  EXPECT_TRUE(plat::FileExists("C:\\Old\\temp.inf"));
  // Not in the programs menu itself, where it would never start.
  EXPECT_FALSE(plat::FileExists(
      "C:\\WINDOWS\\Profiles\\All Users\\Start Menu\\Programs\\continue NIV Setup.lnk"));
}

}  // namespace
}  // namespace niv
