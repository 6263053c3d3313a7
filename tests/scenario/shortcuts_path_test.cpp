// A new install on the NT family through the wizard: the program group and the desktop folder
// with the subsystems' shortcuts (read back by lnkinfo), the session Path with its broadcasts;
// and the start-up of a continuation run, which removes the continuation shortcut first.
#include <cstdio>
#include <map>

#include "../archive/reader/ZipBuilder.h"
#include "SetupScenario.h"
#include "platform/ShellLink.h"

namespace {

using namespace scenariotest;

// Base and Viewer, each with an archive that holds its program; both have menu links, Base a
// desktop link as well; Extra is not chosen.
const char* const kDescription = R"(IDF-CPS-text

[Params]
System name=NIV Sys
System path=D:\Sys
Program Group=NIV Sys
Company Name=Test Company
Company URL=www.test.example
[SubSystems]
Base=1
Viewer=2
[Base]
Short name=Base
Full name=Base
Archive=base.zip
MenuLink1=EXE\base.exe|-start||Base|Базовая подсистема
DesktopLink2=EXE\base.exe|||Base on the desktop
[Viewer]
Short name=Viewer
Full name=Viewer
Depend=1
Archive=viewer.zip
MenuLink1=EXE\viewer.exe|"%1"||Просмотр|Просмотр документов
)";

constexpr const char* kShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kEnvironment =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

class ShortcutsAndPath : public SetupScenario {
 protected:
  void SetUp() override {
    SetupScenario::SetUp();
    PutCrlf("setup.idf", kDescription);
    Put("licence.txt", "Licence\r\n");
    PutBytes("base.zip", ziptest::Build({{"EXE/base.exe", "base program"}}));
    PutBytes("viewer.zip", ziptest::Build({{"EXE/viewer.exe", "viewer program"}}));
    Put("OID_QEN_3.reg", "Windows Registry Editor Version 5.00\r\n");
    // D: is the drive the system goes to; the distribution is the CD-ROM E:.
    plat::sim::MachineOptions options;
    options.drives.push_back({'C', 3, "", 10'000'000, ""});
    options.drives.push_back({'D', 3, "DATA", 10'000'000, ""});
    options.drives.push_back({'E', 5, "DIST", -1, dist_});
    plat::sim::NewMachine(machine_, options);
    plat::sim::UseMachine(machine_);
  }
  // A full install into the default directory and group; the wizard asks before it takes a group
  // that exists.
  int Install() {
    return Run(R"(expect visible pgFirst
press BtnNext
expect visible pgLicense
press BtnNext
expect visible pgTypeInst
expect text EditSelDir "D:\Sys"
press BtnNext
expect visible pgProgGrp
press BtnNext
answer "уже существует" Yes
expect visible pgLast
press BtnNext
answer "Инсталляция завершена" OK
)",
               "", "E:\\", "E:\\setup.exe");
  }
  static std::string Folder(const char* name) {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.OpenKeyReadOnly(kShellFolders));
    return reg.ReadString(name);
  }
  // The session environment key, open.
  struct Environment : plat::TRegistry {
    Environment() {
      SetRootKey(plat::HKEY_LOCAL_MACHINE);
      EXPECT_TRUE(OpenKey(kEnvironment, false));
    }
  };
  size_t Broadcasts() const {
    size_t n = 0;
    for (const auto& e : plat::sim::ReadRecord(machine_))
      n += e.kind == "broadcast" && e.Field("area") == "Environment";
    return n;
  }
};

TEST_F(ShortcutsAndPath, ANewInstallMakesTheGroupTheDesktopFolderAndThePath) {
  Environment().WriteExpandString("Path", "A;B");
  // The group exists already, with a shortcut of its own.
  const std::string group = Folder("Common Programs") + "\\NIV Sys";
  MakeDir(group);
  std::ofstream(plat::sim::HostPathOf(Folder("Common Programs")) + "/NIV Sys/Old.lnk") << "old";

  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{
                "Программная группа NIV Sys уже существует и будет изменена. Продолжить?",
                "Инсталляция завершена"}));

  // The Path: USER and SYSTEM of the install directory in front, as an expandable string, and
  // one broadcast for each of the two changes.
  EXPECT_EQ(Environment().ReadString("Path"), "D:\\Sys\\USER;D:\\Sys\\SYSTEM;A;B");
  EXPECT_EQ(Environment().GetDataType("Path"), plat::rdExpandString);
  EXPECT_EQ(Broadcasts(), 2u);

  // One shortcut per link in the group and in the desktop folder of its name, each with the
  // fields of its line, the install directory put in front of its target.
  const std::string desktop = Folder("Common Desktop") + "\\NIV Sys";
  const struct {
    std::string file, target, arguments, description;
  } links[] = {
      {group + "\\Base.lnk", "D:\\Sys\\EXE\\base.exe", "-start", "Базовая подсистема"},
      {group + "\\" + plat::Utf8ToCp1251("Просмотр") + ".lnk", "D:\\Sys\\EXE\\viewer.exe", "\"%1\"",
       "Просмотр документов"},
      {desktop + "\\Base on the desktop.lnk", "D:\\Sys\\EXE\\base.exe", "", ""},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(plat::Cp1251ToUtf8(link.file));
    ASSERT_TRUE(plat::FileExists(link.file));
    auto info = LnkInfo(link.file);
    EXPECT_EQ(info["Local path"], link.target);
    EXPECT_EQ(info["Working directory"], "D:\\Sys\\EXE\\");
    EXPECT_EQ(info["Command line arguments"], link.arguments);
    EXPECT_EQ(info["Description"], link.description);
    EXPECT_EQ(info["Drive type"], "Fixed (3)");
    EXPECT_EQ(info["Volume label"], "DATA");
  }
  EXPECT_TRUE(plat::FileExists(group + "\\Old.lnk")) << "the group is reused as it is";
  EXPECT_FALSE(plat::FileExists(Folder("Common Desktop") + "\\Base on the desktop.lnk"));

  const std::vector<std::string> log = Log();
  for (const char* line : {" write path D:\\Sys\\SYSTEM", " write path D:\\Sys\\USER",
                           " OUT function REGISTERCOMPONENTPATH", " IN finction MAKEPRGGRPHOLDER",
                           " OUT finction MAKEPRGGRPHOLDER"})
    EXPECT_TRUE(Logged(std::string("[T]:") + line)) << line;
}

TEST_F(ShortcutsAndPath, APathOfTheWrongTypeStopsTheInstallWithTheRussianBox) {
  Environment().WriteInteger("Path", 1);
  ASSERT_EQ(Run(R"(press BtnNext
press BtnNext
press BtnNext
press BtnNext
press BtnNext
answer "Ошибка при прописывании пути к каталогу SYSTEM" OK
answer "Установка была прервана" OK
)",
                "", "E:\\", "E:\\setup.exe"),
            0);
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "Ошибка при прописывании пути к каталогу SYSTEM\r\nInvalid data type for 'Path'");
  EXPECT_EQ(Broadcasts(), 0u);
  EXPECT_FALSE(plat::DirectoryExists(Folder("Common Programs") + "\\NIV Sys"));
}

TEST_F(ShortcutsAndPath, AContinuationRunRemovesItsShortcutFromTheStartupFolderFirst) {
  const std::string startup = Folder("Common Startup");
  plat::ComInitialize();
  {
    auto link = plat::CreateShellLink();
    link->SetPath("E:\\setup.exe");
    link->SetArguments("C:\\nosuch.inf");
    ASSERT_TRUE(link->Save(startup + "\\continue NIV Setup.lnk"));
  }
  plat::ComUninitialize();
  Run("answer \"nosuch.inf не найден\" OK\n", "C:\\nosuch.inf", "E:\\", "E:\\setup.exe");
  EXPECT_FALSE(plat::FileExists(startup + "\\continue NIV Setup.lnk"));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"C:\\nosuch.inf не найден"}));
}

}  // namespace
