// Program groups and shortcuts: the shortcut line, the task object with its tasks and first-error
// rule, the base folders, and DealProgramGroup from the main thread and from another thread.
#include <thread>

#include "SystemFixture.h"
#include "app/SystemServices.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "system/DealProgramGroup.h"
#include "system/ShortcutLine.h"

namespace niv {
namespace {

using plat::A;

// The character that parts the icon file from the icon index in a shortcut line.
const std::string kNul(1, '\0');

// Read under HKEY_LOCAL_MACHINE for the common folders and under HKEY_CURRENT_USER for the user's
// own.
constexpr const char* kShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Returns the named value from the Shell Folders key of root. A key that cannot be opened counts
// as a test failure.
std::string ShellFolder(plat::HKEY root, const char* name) {
  plat::TRegistry reg;
  reg.SetRootKey(root);
  EXPECT_TRUE(reg.OpenKeyReadOnly(kShellFolders));
  return reg.ReadString(name);
}

plat::TShellLinkData ReadLink(const std::string& file) {
  plat::TShellLinkData link;
  std::string error;
  // A failed read is reported with the file name and the error text.
  EXPECT_TRUE(plat::ReadShellLink(file, link, error)) << file << ": " << error;
  return link;
}

TEST(ShortcutLineTest, FieldsAreTakenAtBarsOneAfterTheOther) {
  // Fields are split at each bar in order: target, arguments, icon, name, description. Text after
  // a fifth bar is ignored, fields that are missing stay empty, and an empty line gives five empty
  // fields.
  const struct {
    std::string line;
    TShortcutLine fields;
  } cases[] = {
      {"C:\\NIV\\EXE\\v.exe|-a|C:\\i.ico|Viewer|Views files",
       {"C:\\NIV\\EXE\\v.exe", "-a", "C:\\i.ico", "Viewer", "Views files"}},
      {"t|a|i|n|d|what follows is ignored", {"t", "a", "i", "n", "d"}},
      {"|||continue NIV Setup", {"", "", "", "continue NIV Setup", ""}},
      {"C:\\NIV\\EXE\\setup.exe|C:\\NIV\\temp.inf||continue NIV Setup",
       {"C:\\NIV\\EXE\\setup.exe", "C:\\NIV\\temp.inf", "", "continue NIV Setup", ""}},
      {"only.exe", {"only.exe", "", "", "", ""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const TShortcutLine f = TShortcutLine::Parse(c.line);
    EXPECT_EQ(f.Target, c.fields.Target) << c.line;
    EXPECT_EQ(f.Arguments, c.fields.Arguments) << c.line;
    EXPECT_EQ(f.IconField, c.fields.IconField) << c.line;
    EXPECT_EQ(f.Name, c.fields.Name) << c.line;
    EXPECT_EQ(f.Description, c.fields.Description) << c.line;
  }
  // The working directory is the target up to and including its last backslash; a target with no
  // backslash gives an empty one.
  EXPECT_EQ(TShortcutLine::Parse("C:\\NIV\\EXE\\v.exe").WorkingDirectory(), "C:\\NIV\\EXE\\");
  EXPECT_EQ(TShortcutLine::Parse("v.exe").WorkingDirectory(), "");

  std::string file;
  int32_t index = -1;
  // The icon field is split at the NUL: the file comes before it, and the index after it as a
  // decimal number.
  TShortcutLine::Parse("t||C:\\icons.dll" + kNul + "12|n").IconLocation(file, index);
  EXPECT_EQ(file, "C:\\icons.dll");
  EXPECT_EQ(index, 12);
  // Without a NUL the index is set to 0, replacing the 12 left from the call before.
  TShortcutLine::Parse("t||C:\\i.ico|n").IconLocation(file, index);
  EXPECT_EQ(file, "C:\\i.ico");
  EXPECT_EQ(index, 0);
  // The conversion error is thrown by IconLocation, not by Parse.
  EXPECT_THROW(TShortcutLine::Parse("t||i" + kNul + "x|n").IconLocation(file, index),
               plat::EConvertError);
}

class ProgramGroupTest : public testing::SystemTest {
 protected:
  // Runs one task in the calling thread as the main thread runs it.
  std::unique_ptr<TDealProgramGroupThread> RunTask(uint8_t task, const std::string& group,
                                                   const std::vector<std::string>* items,
                                                   bool onDesktop) {
    // RunTask is called directly, so the task runs in the test's own thread. Succeeded and
    // ErrorText are then read from the returned object.
    auto worker = std::make_unique<TDealProgramGroupThread>();
    worker->Task = task;
    worker->GroupName = group;
    worker->Items = items;
    worker->OnDesktop = onDesktop;
    worker->RunTask();
    return worker;
  }
  // Both base folders are read once, when the fixture is built, from the machine-wide values.
  const std::string programs_ = ShellFolder(plat::HKEY_LOCAL_MACHINE, "Common Programs");
  const std::string desktop_ = ShellFolder(plat::HKEY_LOCAL_MACHINE, "Common Desktop");
};

TEST_F(ProgramGroupTest, CreateMakesTheGroupAndOneShortcutPerLineInBothBaseFolders) {
  MakeDirs("C:\\NIV\\EXE");
  WriteFile("C:\\NIV\\EXE\\viewer.exe", "program");
  // The first line has an icon field with index 1 and a name and description in non-ASCII text.
  // The second line gives only a target and a name.
  const std::vector<std::string> menu = {"C:\\NIV\\EXE\\viewer.exe|/open|C:\\NIV\\EXE\\viewer.exe" +
                                             kNul + "1|" + A("Просмотр|Просмотр документов"),
                                         "C:\\NIV\\EXE\\tool.exe|||Tool"};
  std::string error;
  bool created = false;
  InWorkerThread([&] { created = DealProgramGroup(pgCreate, "NIV Systems", &menu, error, false); });
  ASSERT_TRUE(created) << error;
  const std::string group = programs_ + "\\NIV Systems";
  plat::TShellLinkData viewer = ReadLink(group + "\\" + A("Просмотр") + ".lnk");
  EXPECT_EQ(viewer.TargetPath(), "C:\\NIV\\EXE\\viewer.exe");
  EXPECT_EQ(viewer.Arguments, "/open");
  // The working directory comes from the target, not from a field of the line.
  EXPECT_EQ(viewer.WorkingDirectory, "C:\\NIV\\EXE\\");
  EXPECT_EQ(viewer.IconLocation, "C:\\NIV\\EXE\\viewer.exe");
  EXPECT_EQ(viewer.IconIndex, 1);
  EXPECT_EQ(viewer.Description, A("Просмотр документов"));
  EXPECT_EQ(ReadLink(group + "\\Tool.lnk").Description, "");

  // Desktop links go into a folder of the group's name on the desktop, and a group that exists
  // is taken as it is.
  const std::vector<std::string> desk = {"C:\\NIV\\EXE\\viewer.exe|||Viewer"};
  // This call is made from the test's thread. With the last argument true, the links go into a
  // folder of the group's name under the common desktop, not onto the desktop itself.
  ASSERT_TRUE(DealProgramGroup(pgCreate, "NIV Systems", &desk, error, true)) << error;
  EXPECT_TRUE(plat::FileExists(desktop_ + "\\NIV Systems\\Viewer.lnk"));
  EXPECT_FALSE(plat::FileExists(desktop_ + "\\Viewer.lnk"));
  // Creating into a group that already exists succeeds again.
  ASSERT_TRUE(DealProgramGroup(pgCreate, "NIV Systems", &desk, error, true)) << error;

  // Deleting links passes over those that do not exist; deleting the group removes it whole.
  const std::vector<std::string> gone = {"|||Viewer", "|||Never made"};
  // "Never made" has no link and is passed over. The group folder remains after its last link is
  // gone.
  ASSERT_TRUE(DealProgramGroup(pgDeleteLinks, "NIV Systems", &gone, error, true)) << error;
  EXPECT_FALSE(plat::FileExists(desktop_ + "\\NIV Systems\\Viewer.lnk"));
  EXPECT_TRUE(plat::DirectoryExists(desktop_ + "\\NIV Systems"));
  // With false, the group under the common programs folder is deleted along with its links, and
  // the base folder stays.
  ASSERT_TRUE(DealProgramGroup(pgDeleteGroup, "NIV Systems", nullptr, error, false)) << error;
  EXPECT_FALSE(plat::DirectoryExists(group));
  EXPECT_TRUE(plat::DirectoryExists(programs_));
}

TEST_F(ProgramGroupTest, TheTaskRunsOnTheMainThreadWhichInitialisedCOM) {
  // Without COM on the main thread the task fails there, though the task object's own thread
  // initialised COM for itself.
  plat::ComUninitialize();
  com_ = false;
  const std::vector<std::string> items = {"C:\\x.exe|||X", "C:\\y.exe|||Y"};
  std::string error;
  bool created = true;
  InWorkerThread([&] { created = DealProgramGroup(pgCreate, "NIV", &items, error, false); });
  EXPECT_FALSE(created);
  // The error is the message naming the first item, then CRLF, then the system message. The loop
  // stops at X, so Y is never tried.
  EXPECT_EQ(error, A("Ошибка при добавлении программного элемента X\r\n") +
                       "CoInitialize has not been called");
  EXPECT_TRUE(plat::DirectoryExists(programs_ + "\\NIV")) << "the folder comes first";
  EXPECT_FALSE(plat::FileExists(programs_ + "\\NIV\\Y.lnk")) << "the loop stops";
}

TEST_F(ProgramGroupTest, TheFirstErrorOfATaskIsKept) {
  // A failed save is recorded and the next line is still made; a second failure does not replace
  // the first error.
  MakeDirs(programs_ + "\\NIV");
  // Read-only files at A.lnk and C.lnk make the saves of those two shortcuts fail.
  for (const char* taken : {"\\NIV\\A.lnk", "\\NIV\\C.lnk"}) {
    WriteFile(programs_ + taken, "read-only");
    ASSERT_TRUE(plat::FileSetAttr(programs_ + taken, plat::faReadOnly));
  }
  const std::vector<std::string> items = {"C:\\a.exe|||A", "C:\\b.exe|||B", "C:\\c.exe|||C"};
  auto worker = RunTask(pgCreate, "NIV", &items, false);
  EXPECT_FALSE(worker->Succeeded);
  // The error names A although C fails too, and B is still made between them.
  EXPECT_EQ(worker->ErrorText, "Error creation file " + programs_ + "\\NIV\\A.lnk");
  EXPECT_TRUE(plat::FileExists(programs_ + "\\NIV\\B.lnk"));

  // An icon index that is no number ends the whole task.
  const std::vector<std::string> badIcon = {
      "C:\\a.exe|||First", "C:\\b.exe||i.ico" + kNul + "x1|Second", "C:\\c.exe|||Third"};
  worker = RunTask(pgCreate, "Icons", &badIcon, false);
  // The conversion error ends the task with the group-change message, CRLF, then the conversion
  // text. First.lnk remains and Third is never made.
  EXPECT_EQ(worker->ErrorText, A("Ошибка при изменении программной группы ") +
                                   "\r\n'x1' is not a valid integer value");
  EXPECT_TRUE(plat::FileExists(programs_ + "\\Icons\\First.lnk"));
  EXPECT_FALSE(plat::FileExists(programs_ + "\\Icons\\Third.lnk"));

  // Tasks 3 and 255 are unknown numbers. Deleting a group that does not exist fails with its name
  // in the message.
  const struct {
    uint8_t task;
    std::string group;
    std::string error;
  } failures[] = {
      {3, "NIV", A("Неизвестное задание по изменению программной группы")},
      {255, "NIV", A("Неизвестное задание по изменению программной группы")},
      {pgDeleteGroup, "Never Made", A("Ошибка при удалении программной группы Never Made")},
  };
  for (const auto& f : failures) {
    worker = RunTask(f.task, f.group, nullptr, false);
    EXPECT_FALSE(worker->Succeeded) << int(f.task);
    EXPECT_EQ(worker->ErrorText, f.error) << int(f.task);
  }

  // A file where the group's folder should be, and a shortcut that cannot be deleted.
  WriteFile(programs_ + "\\Taken", "a file");
  worker = RunTask(pgCreate, "Taken", nullptr, false);
  EXPECT_EQ(worker->ErrorText, A("Ошибка при создании программной группы Taken"));
  const std::vector<std::string> links = {"|||Kept", "|||Later"};
  // Lines with empty targets can still be made into shortcuts.
  ASSERT_TRUE(RunTask(pgCreate, "Links", &links, false)->Succeeded);
  // The read-only Kept.lnk cannot be deleted, and the delete loop stops there, so Later.lnk
  // remains.
  ASSERT_TRUE(plat::FileSetAttr(programs_ + "\\Links\\Kept.lnk", plat::faReadOnly));
  worker = RunTask(pgDeleteLinks, "Links", &links, false);
  EXPECT_EQ(worker->ErrorText, A("Ошибка при удалении ссылки. Не найдена ссылка Links\\Kept"));
  EXPECT_TRUE(plat::FileExists(programs_ + "\\Links\\Later.lnk")) << "the loop stops";
}

TEST_F(ProgramGroupTest, AGroupNameThatLeadsToTheBaseFolderOrAboveIsRefused) {
  MakeDirs(programs_ + "\\Other");
  // Each name is empty, blank, only dots, climbs out, ends in or is a backslash, has an empty
  // part, or names a drive or an absolute path. Both create and delete refuse it, with the name in
  // the message.
  const char* const names[] = {"",           "   ",         ".",      "..",    " . ",
                               "NIV\\..",    "NIV/../..",   "..\\..", "NIV\\", "\\",
                               "NIV\\\\Sub", "C:\\WINDOWS", "D:"};
  for (const char* name : names) {
    auto worker = RunTask(pgCreate, name, nullptr, false);
    EXPECT_EQ(worker->ErrorText, A("Ошибка при создании программной группы ") + name) << name;
    worker = RunTask(pgDeleteGroup, name, nullptr, true);
    EXPECT_EQ(worker->ErrorText, A("Ошибка при удалении программной группы ") + name) << name;
  }
  // Nothing outside the group was removed: Other and the desktop base folder still exist.
  EXPECT_TRUE(plat::DirectoryExists(programs_ + "\\Other"));
  EXPECT_TRUE(plat::DirectoryExists(desktop_));
  // Names with dots or blanks inside a part, and groups below groups, are fine.
  for (const char* name : {"NIV 2.0", "..NIV", "NIV\\Tools", "A . B"}) {
    auto worker = RunTask(pgCreate, name, nullptr, false);
    EXPECT_TRUE(worker->Succeeded) << name << ": " << worker->ErrorText;
  }
}

TEST_F(ProgramGroupTest, AShortcutNameThatLeavesTheGroupFolderIsRefusedAndTheOthersAreDone) {
  MakeDirs(programs_ + "\\Other");
  WriteFile(programs_ + "\\Other\\x.lnk", "someone's");
  WriteFile(programs_ + "\\x.lnk", "someone's");
  // Each name climbs out, contains a separator, is relative to a drive, is only dots or blanks, or
  // is empty.
  const char* const refused[] = {"..\\x", "../x", "..\\Other\\x", "Sub\\x", "C:x", "..", " . ", ""};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    // A refused name is followed by a good line B, to show that the loop goes on.
    const std::vector<std::string> lines = {std::string("C:\\a.exe|||") + name, "C:\\b.exe|||B"};
    auto worker = RunTask(pgCreate, "NIV", &lines, false);
    EXPECT_EQ(worker->ErrorText, A("Ошибка при добавлении программного элемента ") + name);
    EXPECT_TRUE(plat::FileExists(programs_ + "\\NIV\\B.lnk")) << "the next line is made";
    // On delete, the refused name is reported after the group and a backslash, and B is still
    // deleted.
    worker = RunTask(pgDeleteLinks, "NIV", &lines, false);
    EXPECT_EQ(worker->ErrorText, A("Ошибка при удалении ссылки. Не найдена ссылка NIV\\") + name);
    EXPECT_FALSE(plat::FileExists(programs_ + "\\NIV\\B.lnk")) << "the next line is deleted";
  }
  // Shortcuts of the same name outside the group are untouched.
  EXPECT_TRUE(plat::FileExists(programs_ + "\\x.lnk"));
  EXPECT_TRUE(plat::FileExists(programs_ + "\\Other\\x.lnk"));
  // The group of links to delete is checked as the group to delete.
  const std::vector<std::string> x = {"|||x"};
  // The group of a link deletion is checked as for a group deletion, so the message is the
  // group-deletion one.
  auto worker = RunTask(pgDeleteLinks, "..\\Programs", &x, false);
  EXPECT_EQ(worker->ErrorText, A("Ошибка при удалении программной группы ..\\Programs"));
  EXPECT_TRUE(plat::FileExists(programs_ + "\\x.lnk"));
}

TEST_F(ProgramGroupTest, TheBaseFolderIsTheMachinesThenTheUsersThenTheCurrentDirectory) {
  const std::vector<std::string> items = {"C:\\x.exe|||X"};
  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kShellFolders, false));
    // Without the machine's Common Desktop value, desktop links go into the user's Desktop folder.
    ASSERT_TRUE(reg.DeleteValue("Common Desktop"));
  }
  ASSERT_TRUE(RunTask(pgCreate, "NIV", &items, true)->Succeeded);
  EXPECT_TRUE(plat::FileExists(ShellFolder(plat::HKEY_CURRENT_USER, "Desktop") + "\\NIV\\X.lnk"));

  {
    plat::TRegistry reg;
    // With Desktop, Common Programs and Programs gone from both roots, the current directory
    // becomes the base.
    for (plat::HKEY root : {plat::HKEY_LOCAL_MACHINE, plat::HKEY_CURRENT_USER}) {
      reg.SetRootKey(root);
      ASSERT_TRUE(reg.OpenKey(kShellFolders, false));
      reg.DeleteValue("Desktop");
      reg.DeleteValue("Common Programs");
      reg.DeleteValue("Programs");
    }
  }
  MakeDirs("C:\\WORK");
  ASSERT_TRUE(plat::SetCurrentDir("C:\\WORK"));
  ASSERT_TRUE(RunTask(pgCreate, "NIV", &items, true)->Succeeded);
  EXPECT_TRUE(plat::FileExists("C:\\WORK\\NIV\\X.lnk"));

  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kShellFolders, false));
    // Common Programs as a number makes the folder lookup fail: the message, CRLF, then the
    // registry's type error.
    reg.WriteInteger("Common Programs", 5);
  }
  auto worker = RunTask(pgCreate, "NIV", &items, false);
  EXPECT_EQ(worker->ErrorText, A("Ошибка при определении каталога программной группы ") +
                                   "\r\nInvalid data type for 'Common Programs'");
}

TEST_F(ProgramGroupTest, TheStartUpRemovesTheContinuationShortcutBeforeAnyWindowExists) {
  RegisterProgramGroups();
  // The target is setup.exe with temp.inf as argument and no icon field. The name is
  // kContinueLinkLine from its fourth character on.
  const std::vector<std::string> items = {"C:\\NIV\\EXE\\setup.exe|C:\\NIV\\temp.inf||" +
                                          std::string(kContinueLinkLine + 3)};
  std::string error;
  // Called from the main thread with no loop running: the wait runs the task itself.
  ASSERT_TRUE(DealProgramGroup(pgCreate, StartupFolderName(), &items, error, false)) << error;
  const std::string link =
      ShellFolder(plat::HKEY_LOCAL_MACHINE, "Common Startup") + "\\continue NIV Setup.lnk";
  EXPECT_EQ(ReadLink(link).Arguments, "C:\\NIV\\temp.inf");
  RemoveContinueLink();
  // After RemoveContinueLink the link file no longer exists.
  EXPECT_FALSE(plat::FileExists(link));
  SetDealProgramGroup(nullptr);
}

}  // namespace
}  // namespace niv
