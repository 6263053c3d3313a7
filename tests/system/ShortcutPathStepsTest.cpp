// The steps of the install thread for the machine PATH and the program group: their progress,
// log lines, boxes and results.
#include <algorithm>
#include <filesystem>

#include "RunStepFixture.h"
#include "app/MessageBoxes.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/ShellLink.h"
#include "platform/Stream.h"
#include "platform/System.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Record.h"
#include "system/ProgramGroups.h"
#include "system/RegistryRecords.h"
#include "system/SystemPath.h"

namespace niv {
namespace {

using plat::A;

// Machine environment key whose "Path" value the steps change on the NT machine.
constexpr const char* kEnvironment =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
// Key whose "Common Programs" and "Common Desktop" values give the folders the program group goes
// into.
constexpr const char* kShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Adds COM for each test on top of the run-step fixture, plus helpers that set and read the
// machine Path and count broadcasts and box captions.
class Steps : public testing::RunStepTest {
 protected:
  void SetUp() override {
    RunStepTest::SetUp();
    com_ = plat::ComInitialize();
  }
  void TearDown() override {
    // Uninitializes only when ComInitialize succeeded, so the calls stay paired.
    if (com_) plat::ComUninitialize();
    RunStepTest::TearDown();
  }
  static void SetPath(const std::string& value, uint32_t type) {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kEnvironment, false));
    // A REG_DWORD request writes the integer 7 and ignores value; it gives "Path" a type the steps
    // refuse.
    if (type == plat::REG_DWORD)
      reg.WriteInteger("Path", 7);
    else
      reg.WriteExpandString("Path", value);
  }
  static std::string Path() {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(reg.OpenKeyReadOnly(kEnvironment));
    return reg.ReadString("Path");
  }
  size_t Broadcasts() const {
    size_t n = 0;
    for (const auto& e : plat::sim::ReadRecord(machine_)) n += e.kind == "broadcast";
    return n;
  }
  static std::string Folder(const char* name) {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.OpenKeyReadOnly(kShellFolders));
    return reg.ReadString(name);
  }
  std::vector<std::string> BoxCaptions() const {
    std::vector<std::string> captions;
    // Captions are in code page 1251; converting them lets the test compare them with UTF-8
    // literals.
    for (const forms::MessageBoxInfo& box : agent_->Boxes())
      captions.push_back(plat::Cp1251ToUtf8(box.Caption));
    return captions;
  }
  bool com_ = false;
};

TEST_F(Steps, AnInstallPutsUserAndSystemInFrontAndTheUninstallTakesThemOff) {
  SetPath("A;B", plat::REG_EXPAND_SZ);
  plat::TOSVersionInfo version;
  ASSERT_TRUE(REGISTERCOMPONENTPATH(run_, "D:\\Sys", version));
  EXPECT_EQ(version.PlatformId, plat::VER_PLATFORM_WIN32_NT);
  // SYSTEM is written first and USER second, each put in front, so A;B becomes
  // D:\Sys\USER;D:\Sys\SYSTEM;A;B.
  EXPECT_EQ(Path(), "D:\\Sys\\USER;D:\\Sys\\SYSTEM;A;B");
  // Two broadcasts after one install; the count reaches 4 after the second.
  EXPECT_EQ(Broadcasts(), 2u);
  EXPECT_EQ(run_.Positions(), (std::vector<int32_t>{60, 100}));
  EXPECT_EQ(run_.reports.back().message, A("Прописывание путей"));
  // Again: the items move to the front instead of doubling.
  ASSERT_TRUE(REGISTERCOMPONENTPATH(run_, "D:\\Sys", version));
  EXPECT_EQ(Path(), "D:\\Sys\\USER;D:\\Sys\\SYSTEM;A;B");

  run_ = testing::RecordingProgress();
  ASSERT_TRUE(DELPATH(run_, "D:\\Sys"));
  EXPECT_EQ(Path(), "A;B");
  EXPECT_EQ(Broadcasts(), 4u) << "the uninstall makes no broadcast";
  EXPECT_EQ(run_.Positions(), (std::vector<int32_t>{50}));
  EXPECT_EQ(run_.ProgressPosition(), 100);
  EXPECT_EQ(run_.ProgressMessage(), A("Удаление каталогов"));
  // Without a "Path" the install leaves just its two directories.
  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kEnvironment, false));
    ASSERT_TRUE(reg.DeleteValue("Path"));
  }
  ASSERT_TRUE(REGISTERCOMPONENTPATH(run_, "D:\\Sys", version));
  // No separator is left after the second directory when nothing follows it.
  EXPECT_EQ(Path(), "D:\\Sys\\USER;D:\\Sys\\SYSTEM");
  // Each install logs SYSTEM before USER; DELPATH logs only its IN and OUT lines.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       " IN function REGISTERCOMPONENTPATH", " write path D:\\Sys\\SYSTEM",
                       " write path D:\\Sys\\USER", " OUT function REGISTERCOMPONENTPATH",
                       " IN function REGISTERCOMPONENTPATH", " write path D:\\Sys\\SYSTEM",
                       " write path D:\\Sys\\USER", " OUT function REGISTERCOMPONENTPATH",
                       " IN function DELPATH", " OUT function DELPATH",
                       " IN function REGISTERCOMPONENTPATH", " write path D:\\Sys\\SYSTEM",
                       " write path D:\\Sys\\USER", " OUT function REGISTERCOMPONENTPATH"}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Steps, APathOfTheWrongTypeOrACancelEndsTheStep) {
  SetPath("", plat::REG_DWORD);
  plat::TOSVersionInfo version;
  // A Path of the wrong type fails the step with one error box whose text joins the step's message
  // and the registry's detail with CRLF.
  EXPECT_FALSE(REGISTERCOMPONENTPATH(run_, "D:\\Sys", version));
  ASSERT_EQ(Boxes(), (std::vector<std::string>{"Ошибка при прописывании пути к каталогу SYSTEM\r\n"
                                               "Invalid data type for 'Path'"}));
  EXPECT_EQ(BoxCaptions(), (std::vector<std::string>{"Ошибка при прописывании путей"}));
  EXPECT_EQ(agent_->Boxes()[0].Flags, kErrorBoxFlags);
  // DELPATH meets the same value, fails and adds a second box; neither step broadcasts.
  EXPECT_FALSE(DELPATH(run_, "D:\\Sys"));
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Broadcasts(), 0u);

  SetPath("A;B", plat::REG_EXPAND_SZ);
  // Cancelled before it starts: the step returns false, leaves Path as it was and logs no OUT
  // line.
  run_.Cancel();
  EXPECT_FALSE(REGISTERCOMPONENTPATH(run_, "D:\\Sys", version));
  EXPECT_EQ(Path(), "A;B");
  EXPECT_EQ(Log().back(), " IN function REGISTERCOMPONENTPATH");
}

TEST_F(Steps, OnNineXTheStepsChangeAutoexecAndItsBackup) {
  // A second machine of the 9x family beside the fixture's, made current for this test.
  const std::string nineX = root_ + "/m9x";
  plat::sim::MachineOptions options;
  options.family9x = true;
  plat::sim::NewMachine(nineX, options);
  plat::sim::UseMachine(nineX);
  const std::string before = "@ECHO OFF\r\nPATH C:\\WINDOWS;C:\\WINDOWS\\COMMAND\r\n";
  {
    plat::TFileStream f("C:\\AUTOEXEC.BAT", plat::fmCreate);
    // Written through the platform layer, so the file lands in the 9x machine now in use.
    f.WriteBuffer(before.data(), static_cast<int32_t>(before.size()));
  }
  plat::TOSVersionInfo version;
  ASSERT_TRUE(REGISTERCOMPONENTPATH(run_, "C:\\NIV", version));
  EXPECT_EQ(version.PlatformId, plat::VER_PLATFORM_WIN32_WINDOWS);
  auto read = [](const char* file) {
    plat::TFileStream f(file, plat::fmOpenRead);
    std::string bytes(static_cast<size_t>(f.Size()), '\0');
    f.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
  };
  // Lines are appended SYSTEM first, so USER's SET runs last and ends up first in PATH; the last
  // appended line has no CRLF.
  EXPECT_EQ(read("C:\\AUTOEXEC.BAT"),
            before + "SET PATH=C:\\NIV\\SYSTEM;%PATH%\r\nSET PATH=C:\\NIV\\USER;%PATH%");
  EXPECT_EQ(read("C:\\AUTOEXEC.NIV"), before);
  ASSERT_TRUE(DELPATH(run_, "C:\\NIV"));
  // DELPATH drops the two SET lines and deletes the backup; the text left has no line break after
  // the PATH line.
  EXPECT_EQ(read("C:\\AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\WINDOWS;C:\\WINDOWS\\COMMAND");
  EXPECT_FALSE(plat::FileExists("C:\\AUTOEXEC.NIV"));
  EXPECT_EQ(Broadcasts(), 0u);
  // Switches back so the rest of the fixture works on its own machine.
  plat::sim::UseMachine(machine_);
}

TEST_F(Steps, AnInstallWithoutRegistryExtendsOnlyTheProcessPath) {
  plat::SetEnv("Path", "C:\\WINDOWS");
  AddProcessPath("D:\\Sys");
  // EXE, SYSTEM and USER, each with a trailing backslash, go in front of the process Path in that
  // order.
  EXPECT_EQ(plat::GetEnv("Path"), "D:\\Sys\\EXE\\;D:\\Sys\\SYSTEM\\;D:\\Sys\\USER\\;C:\\WINDOWS");
  plat::SetEnv("Path", "");
  AddProcessPath("D:\\Sys\\");
  // A trailing backslash on the directory is not doubled, and an empty Path leaves no trailing
  // separator.
  EXPECT_EQ(plat::GetEnv("Path"), "D:\\Sys\\EXE\\;D:\\Sys\\SYSTEM\\;D:\\Sys\\USER\\");
  EXPECT_EQ(Path(), "%SystemRoot%\\system32;%SystemRoot%") << "the machine's is left alone";
}

TEST_F(Steps, MakeCreatesTheShortcutsOfBothListsAndShowsAFailureWithItsDetailAsTitle) {
  const std::string programs = Folder("Common Programs"), desktop = Folder("Common Desktop");
  // The text after ||| becomes the shortcut's file name, e.g. Viewer.lnk.
  const std::vector<std::string> desk = {"C:\\NIV\\EXE\\v.exe|||Viewer"};
  const std::vector<std::string> menu = {"C:\\NIV\\EXE\\v.exe|||Viewer",
                                         "C:\\NIV\\EXE\\t.exe|||Tool"};
  // A read-only shortcut of that name cannot be replaced.
  ASSERT_TRUE(plat::CreateDir(programs + "\\NIV"));
  plat::TFileStream(programs + "\\NIV\\Tool.lnk", plat::fmCreate).WriteBuffer("kept", 4);
  ASSERT_TRUE(plat::FileSetAttr(programs + "\\NIV\\Tool.lnk", plat::faReadOnly));
  run_.SetProgressPosition(40);
  // The step makes the shortcuts it can: Viewer.lnk lands in both folders despite Tool.lnk's
  // failure.
  MAKEPRGGRPHOLDER(run_, "NIV", desk, menu);
  EXPECT_TRUE(plat::FileExists(desktop + "\\NIV\\Viewer.lnk"));
  EXPECT_TRUE(plat::FileExists(programs + "\\NIV\\Viewer.lnk"));
  // The box text is the general message; the caption carries the failing file's path.
  ASSERT_EQ(Boxes(), (std::vector<std::string>{"Ошибка при создании программной группы"}));
  EXPECT_EQ(BoxCaptions(), (std::vector<std::string>{"Error creation file " + programs +
                                                     "\\NIV\\Tool.lnk"}));
  EXPECT_EQ(run_.Positions(), (std::vector<int32_t>{20, 20, 100}));
  EXPECT_EQ(Log().front(), " IN finction MAKEPRGGRPHOLDER");
  EXPECT_EQ(Log().back(), " OUT finction MAKEPRGGRPHOLDER");

  // No folder for an empty list; a cancel does not stop the step, which then has no OUT line.
  run_ = testing::RecordingProgress();
  run_.Cancel();
  // The empty desktop list makes no Second folder; the cancelled step still makes the menu
  // shortcut.
  MAKEPRGGRPHOLDER(run_, "Second", {}, {"C:\\NIV\\EXE\\v.exe|||Viewer"});
  EXPECT_FALSE(plat::DirectoryExists(desktop + "\\Second"));
  EXPECT_TRUE(plat::FileExists(programs + "\\Second\\Viewer.lnk"));
  EXPECT_EQ(Log().back(), " IN finction MAKEPRGGRPHOLDER");

  // DELPRGGRPHOLDER deletes what the lists name, and shows what it cannot delete.
  run_ = testing::RecordingProgress();
  // Read-only, so deleting Viewer.lnk from the menu folder fails while the desktop one goes.
  ASSERT_TRUE(plat::FileSetAttr(programs + "\\NIV\\Viewer.lnk", plat::faReadOnly));
  DELPRGGRPHOLDER(run_, "NIV", desk, menu);
  EXPECT_FALSE(plat::FileExists(desktop + "\\NIV\\Viewer.lnk"));
  EXPECT_EQ(Boxes().back(), "Ошибка при удалении программной группы");
  // The caption names the group and shortcut without the folder or the .lnk extension.
  EXPECT_EQ(BoxCaptions().back(), "Ошибка при удалении ссылки. Не найдена ссылка NIV\\Viewer");
  EXPECT_EQ(Log().back(), " OUT procedure DELPRGGRPHOLDER");
}

TEST_F(Steps, TheUninstallDeletesTheRecordedGroupFromBothFolders) {
  const std::string programs = Folder("Common Programs"), desktop = Folder("Common Desktop");
  MAKEPRGGRPHOLDER(run_, "NIV Group", {"C:\\a.exe|||A"}, {"C:\\a.exe|||A"});
  // Nothing recorded: nothing deleted.
  DeleteProgramGroup();
  EXPECT_TRUE(plat::DirectoryExists(programs + "\\NIV Group"));
  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kSystemKey, true));
    // The group name recorded under "Program Group" of the system key is what DeleteProgramGroup
    // deletes.
    reg.WriteString("Program Group", "NIV Group");
  }
  DeleteProgramGroup();
  EXPECT_FALSE(plat::DirectoryExists(programs + "\\NIV Group"));
  EXPECT_FALSE(plat::DirectoryExists(desktop + "\\NIV Group"));
  EXPECT_TRUE(plat::DirectoryExists(programs));
  const std::vector<std::string> log = Log();
  // The first call logged an empty name, the second "NIV Group", once each.
  EXPECT_EQ(std::count(log.begin(), log.end(), " program group is NIV Group"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), " program group is "), 1);

  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kSystemKey, true));
    // An integer where a string is expected ends in the registry error box.
    reg.WriteInteger("Program Group", 1);
  }
  DeleteProgramGroup();
  EXPECT_EQ(Boxes().back(), "Ошибка изменения реестра!");
}

}  // namespace
}  // namespace niv
