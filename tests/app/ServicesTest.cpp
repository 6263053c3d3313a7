/*
 * Tests the file and system services of the app layer in a simulated machine. It covers deleting a
 * tree and files by mask, making a chain of directories, running a program and waiting for it, and
 * free disk space in K. It also covers the startup folder name from the registry, clearing the
 * uninstall signal and removing the continue link. Each fixture test starts from the machine that
 * MachineTest sets up. The disk space test builds its own machines, one per system family and
 * build.
 */
#include <filesystem>
#include <stdexcept>

#include "MachineFixture.h"
#include "app/FileServices.h"
#include "app/SystemServices.h"
#include "platform/Files.h"
#include "platform/Record.h"
#include "platform/Registry.h"
#include "platform/Stream.h"
#include "platform/System.h"
#include "platform/sim/Record.h"

namespace niv {
namespace {

using ServicesInMachine = testing::MachineTest;

// Makes a one-byte file and sets attributes only when some are given. A failed ASSERT here ends
// only this helper, not the test.
void PutFile(const std::string& path, uint32_t attributes = 0) {
  plat::TFileStream(path, plat::fmCreate).WriteBuffer("x", 1);
  if (attributes != 0) {
    ASSERT_TRUE(plat::FileSetAttr(path, attributes));
  }
}

TEST_F(ServicesInMachine, DeleteTreeRemovesProtectedFilesAndNestedDirectories) {
  ASSERT_TRUE(plat::CreateDir("C:\\T"));
  ASSERT_TRUE(plat::CreateDir("C:\\T\\Sub"));
  ASSERT_TRUE(plat::CreateDir("C:\\T\\Sub\\Deeper"));
  PutFile("C:\\T\\ro.txt", plat::faReadOnly);
  PutFile("C:\\T\\Sub\\hidden.sys", plat::faHidden | plat::faSysFile);
  PutFile("C:\\T\\Sub\\Deeper\\noext");
  // Read-only, hidden and system files do not stop the removal of the tree.
  EXPECT_TRUE(DeleteTree("C:\\T", false));
  EXPECT_FALSE(plat::DirectoryExists("C:\\T"));
  // An empty path and a tree that is already gone both give false.
  EXPECT_FALSE(DeleteTree("", false));
  EXPECT_FALSE(DeleteTree("C:\\T", false));
}

TEST_F(ServicesInMachine, ForceDirectoriesMakesEveryMissingParent) {
  // A trailing backslash is accepted; an existing directory and the drive root also give true.
  EXPECT_TRUE(ForceDirectories("C:\\A\\B\\C\\"));
  EXPECT_TRUE(plat::DirectoryExists("C:\\A\\B\\C"));
  EXPECT_TRUE(ForceDirectories("C:\\A"));
  EXPECT_TRUE(ForceDirectories("C:\\"));
  PutFile("C:\\A\\f");
  // A file standing in the chain, an unknown drive and an empty path all give false.
  EXPECT_FALSE(ForceDirectories("C:\\A\\f\\D"));
  EXPECT_FALSE(ForceDirectories("Q:\\D"));  // no such drive
  EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(ServicesInMachine, RunAndWaitCutsTheCommandLineAndFailsForAMissingProgram) {
  // A program that does not exist gives false.
  EXPECT_FALSE(RunAndWait("C:\\nothing.exe", "", plat::SW_HIDE));
  // A program of the machine that ends at once.
  std::filesystem::copy_file("/bin/true", plat::sim::HostPathOf("C:\\true.exe"));
  const std::string parameters = std::string(300, 'x');
  // A 300-character parameter string makes the command line longer than 255.
  EXPECT_TRUE(RunAndWait("C:\\true.exe", parameters, plat::SW_SHOWNORMAL));
  std::vector<std::string> commandLines;
  for (const plat::RecordEvent& event : plat::sim::ReadRecord(machine_))
    if (event.kind == "run") commandLines.push_back(event.Field("cmdline"));
  ASSERT_EQ(commandLines.size(), 1u);
  // The recorded command line is the program, one blank and the parameters, cut to 255 characters:
  // "C:\true.exe " takes 12 of them, leaving 243 x.
  EXPECT_EQ(commandLines[0], ("C:\\true.exe " + parameters).substr(0, 255));
}

TEST_F(ServicesInMachine, DeleteFilesStopsAtAFileThatCannotGo) {
  ASSERT_TRUE(plat::CreateDir("C:\\F"));
  PutFile("C:\\F\\a.tmp");
  PutFile("C:\\F\\b.tmp");
  PutFile("C:\\F\\keep.txt");
  {
    // The exclusive open lasts only for this block. So the first call fails on b.tmp, and the
    // second call, after the block, succeeds.
    plat::TFileStream busy("C:\\F\\b.tmp", plat::fmOpenRead | plat::fmShareExclusive);
    EXPECT_FALSE(DeleteFiles("C:\\F", "*.tmp", false));
  }
  EXPECT_TRUE(DeleteFiles("C:\\F", "*.tmp", false));
  EXPECT_FALSE(plat::FileExists("C:\\F\\b.tmp"));
  // The mask limits deletion to .tmp files; a mask that matches nothing still gives true.
  EXPECT_TRUE(plat::FileExists("C:\\F\\keep.txt"));
  EXPECT_TRUE(DeleteFiles("C:\\F", "*.none", false));
}

TEST(FreeDiskSpace, InKOfTheDriveOrZero) {
  // The first 9x builds know only the query by clusters; later ones and NT the exact one.
  for (auto [family9x, build] : {std::pair{false, 0u}, {true, 1111u}, {true, 950u}}) {
    // Each case gets a unique host directory, removed at the end, so no machine carries over into
    // the next.
    std::string pattern = (std::filesystem::temp_directory_path() / "niv_app_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    plat::sim::MachineOptions options;
    options.family9x = family9x;
    options.buildNumber = build;
    options.drives.push_back({'D', plat::DRIVE_FIXED, "DATA", 12345, ""});
    plat::sim::NewMachine(pattern + "/m", options);
    plat::sim::UseMachine(pattern + "/m");
    // The exact query gives 12345, the value the drive was set up with. For build 950 the
    // expectation is recomputed from the cluster query, rounded to the nearest K: for example, 3
    // clusters of 1 sector of 512 bytes give (1536 + 512) / 1024 = 2.
    int64_t expected = 12345;
    uint32_t sectors = 0, bytes = 0, clusters = 0, total = 0;
    if (build == 950u && plat::DiskFreeSpace("D:\\", sectors, bytes, clusters, total))
      expected = static_cast<int64_t>((uint64_t{clusters} * sectors * bytes + 512) / 1024);
    EXPECT_EQ(FreeDiskSpaceK("D:\\"), expected) << build;
    // The drive may be named with or without its backslash; an unknown drive gives 0.
    EXPECT_EQ(FreeDiskSpaceK("D:"), expected) << build;
    EXPECT_EQ(FreeDiskSpaceK("Q:\\"), 0) << build;
    std::filesystem::remove_all(pattern);
  }
}

TEST_F(ServicesInMachine, StartupFolderNameIsTheLastComponent) {
  plat::TRegistry machine;
  machine.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine.OpenKey(
      "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", true));
  machine.WriteString("Common Startup",
                      "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs\\Auto");
  // The name is the part after the last backslash of the machine's Common Startup folder.
  EXPECT_EQ(StartupFolderName(), "Auto");
  machine.DeleteValue("Common Startup");
  plat::TRegistry user;
  ASSERT_TRUE(user.OpenKey(
      "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", true));
  // With the machine's value gone, the user's Startup value is used; a value without a backslash
  // is returned whole.
  user.WriteString("Startup", "NoBackslash");
  EXPECT_EQ(StartupFolderName(), "NoBackslash");
  user.DeleteValue("Startup");
  // With neither value present, the name is empty.
  EXPECT_EQ(StartupFolderName(), "");
}

TEST_F(ServicesInMachine, ClearUninstallSignalRemovesTheKeyWithItsSubkeys) {
  plat::TRegistry reg;
  // The key gets a subkey, so clearing has to remove more than an empty key.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\NIVUNINSTALL\\Done", true));
  reg.CloseKey();
  ClearUninstallSignal();
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\NIVUNINSTALL"));
  ClearUninstallSignal();  // nothing to do
}

TEST_F(ServicesInMachine, RemoveContinueLinkAsksForTheStartupShortcutAndIgnoresErrors) {
  plat::TRegistry user;
  ASSERT_TRUE(user.OpenKey(
      "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", true));
  user.WriteString("Startup", "C:\\Menu\\Programs\\Startup");
  plat::TRegistry machine;
  machine.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  // Common Startup is removed so that only the user's Startup folder, whose last component is
  // Startup, is found.
  if (machine.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      false))
    machine.DeleteValue("Common Startup");

  int calls = 0;
  SetDealProgramGroup([&](int task, const std::string& group, const std::vector<std::string>& items,
                          std::string&, bool onDesktop) -> bool {
    ++calls;
    EXPECT_EQ(task, kDeleteLinksTask);
    EXPECT_EQ(group, "Startup");
    EXPECT_EQ(items, std::vector<std::string>{"|||continue NIV Setup"});
    EXPECT_FALSE(onDesktop);
    // The hook throws to show that RemoveContinueLink lets no exception out.
    throw std::runtime_error("no shell");
  });
  RemoveContinueLink();
  EXPECT_EQ(calls, 1);
  // With no hook set, the call also returns quietly.
  SetDealProgramGroup(nullptr);
  RemoveContinueLink();
}

}  // namespace
}  // namespace niv
