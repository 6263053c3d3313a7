// The target directory (typed, browsed, checked when it exists) and the program group.
#include "WizardScenario.h"

namespace wizardtest {
namespace {

using Directories = WizardScenario;

// From the welcome page to the install-type page.
constexpr const char* kToTypePage = R"S(press BtnNext
press BtnNext
expect visible pgTypeInst
)S";

// An existing directory brings two questions in turn; No on either returns to the type page, and
// Yes on both moves on.
TEST_F(Directories, AnExistingDirectoryAsksBothQuestionsInOrderAndNoStays) {
  MakeDir("C:\\NIVTest");
  ASSERT_EQ(Run(std::string(kToTypePage) + R"S(press BtnNext
answer "Директория C:\NIVTest уже существует.\n Продолжить?" No
expect visible pgTypeInst
press BtnNext
answer "уже существует" Yes
answer "Все данные в директории C:\NIVTest будут уничтожены.\n Продолжить?" No
expect visible pgTypeInst
press BtnNext
answer "уже существует" Yes
answer "будут уничтожены" Yes
expect visible pgProgGrp
press BtnExit
)S"),
            0);
  const std::vector<Box> boxes = Boxes();
  // One box from the first attempt, two from the second, two from the third: five.
  ASSERT_EQ(boxes.size(), 5u);
  for (const Box& b : boxes) EXPECT_EQ(b.flags, "0x2004");  // Yes and No, task-modal
  EXPECT_EQ(boxes[0].text, "Директория C:\\NIVTest уже существует.\r\n Продолжить?");
  // The script matches "\n", while the stored text has "\r\n".
  EXPECT_EQ(boxes[2].text, "Все данные в директории C:\\NIVTest будут уничтожены.\r\n Продолжить?");
}

TEST_F(Directories, OnlyNewDirRefusesAnExistingDirectoryWithoutAQuestion) {
  // The value is padded with blanks.
  Description("OnlyNewDir= 1 \n");
  MakeDir("C:\\NIVTest");
  // The last page shows the directory without the trailing backslash typed here.
  ASSERT_EQ(Run(std::string(kToTypePage) + R"S(press BtnNext
answer "Директория C:\NIVTest уже существует. Выберите другую директорию" OK
expect visible pgTypeInst
type EditSelDir "C:\Fresh\\"
press BtnNext
expect visible pgProgGrp
press BtnNext
expect text LastMemo "Каталог:\n   C:\Fresh"
press BtnExit
)S"),
            0);
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].flags, "0x2030");  // OK, warning icon, task-modal
}

TEST_F(Directories, ADriveRootWithOrWithoutItsBackslashAsksAThirdTime) {
  ASSERT_EQ(Run(std::string(kToTypePage) + R"S(type EditSelDir "C:\\"
press BtnNext
answer "Директория C: уже существует." Yes
answer "Все данные в директории C: будут уничтожены." Yes
answer "Возможно директория C: является корневым каталогом диска.\nВсе данные будут уничтожены. Продолжить?" No
expect visible pgTypeInst
type EditSelDir "c:"
press BtnNext
answer "уже существует" Yes
answer "будут уничтожены" Yes
answer "корневым каталогом" Yes
expect visible pgProgGrp
press BtnExit
)S"),
            0);
  EXPECT_EQ(Boxes().size(), 6u);
}

TEST_F(Directories, ATargetThatHoldsTheDistributionIsRefusedBeforeAnyQuestion) {
  EnsureMachine();
  fs::create_directories(plat::sim::HostPathOf("C:\\NIV"));
  fs::copy(dist_, plat::sim::HostPathOf("C:\\NIV") + "/DIST", fs::copy_options::recursive);
  ASSERT_EQ(Run(std::string(kToTypePage) + R"S(type EditSelDir "C:\NIV"
press BtnNext
answer "Каталог установки содержит дистрибутив" OK
type EditSelDir "c:\\niv\dist\\"
press BtnNext
answer "Каталог установки содержит дистрибутив" OK
type EditSelDir "C:"
press BtnNext
answer "Каталог установки содержит дистрибутив" OK
type EditSelDir "C:\NIV2"
press BtnNext
expect visible pgProgGrp
press BtnExit
)S",
                "", "C:\\NIV\\DIST", "C:\\NIV\\DIST\\setup.exe"),
            0);
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  // An error box, not a question.
  EXPECT_EQ(boxes[0].flags, "0x2010");
  EXPECT_TRUE(Logged("[T]: The target directory contains the distribution"));
}

// Enter on the type page acts as Next and takes the typed text; an empty edit gives the same box
// either way.
TEST_F(Directories, ATypedDirectoryIsTakenAlsoWhenEnterPressesNext) {
  ASSERT_EQ(Run(std::string(kToTypePage) + R"S(type EditSelDir ""
press BtnNext
answer "Не указан каталог!" OK
expect visible pgTypeInst
key enter
answer "Не указан каталог!" OK
expect visible pgTypeInst
type EditSelDir "C:\Typed\\"
key enter
expect visible pgProgGrp
press BtnNext
expect text LastMemo "Каталог:\n   C:\Typed"
press BtnExit
)S"),
            0);
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].flags, "0x2010");
  EXPECT_FALSE(Logged("[T]: Не указан каталог!"));  // the platform's own dialog: not logged
}

// OK puts the chosen directory into the edit, while Cancel keeps the earlier one; going back and
// forward after each shows the full size still 3M.
TEST_F(Directories, TheDialogTakesADirectoryOrIsCancelledAndTheArchivesAreStillFound) {
  MakeDir("C:\\Apps\\Sub");
  ASSERT_EQ(Run(std::string(kToTypePage) + R"S(press BtnSelDir
expect caption DirSelectDlg "Выбор каталога"
expect text DirectoryListBox1 "D:\\"
choose DirectoryListBox1 "C:\Apps"
choose DirectoryListBox1 Sub
press OK
expect text EditSelDir "C:\Apps\Sub"
press BtnPrev
press BtnNext
expect text TypeInstRadioGroup "Полная (3M)"
press BtnSelDir
choose DirectoryListBox1 "C:\Apps"
press Отмена
expect text EditSelDir "C:\Apps\Sub"
press BtnPrev
press BtnNext
expect text TypeInstRadioGroup "Полная (3M)"
press BtnNext
answer "уже существует" Yes
answer "будут уничтожены" Yes
press BtnNext
expect text LastMemo "Каталог:\n   C:\Apps\Sub"
press BtnExit
)S"),
            0);
  const std::vector<std::string> log = Log();
  const std::vector<std::string> browse =
      Lines({" IN procedure BTNSELDIRCLICK", " install path is C:\\Apps\\Sub",
             " OUT procedure BTNSELDIRCLICK"});
  // The three lines of the accepted browse follow one another in the log.
  EXPECT_NE(std::search(log.begin(), log.end(), browse.begin(), browse.end()), log.end());
  // Two IN lines but one OUT: the cancelled browse logs no OUT.
  EXPECT_EQ(std::count(log.begin(), log.end(), "[T]: IN procedure BTNSELDIRCLICK"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "[T]: OUT procedure BTNSELDIRCLICK"), 1);
}

TEST_F(Directories, ADriveThatCannotBeReadIsReportedOnce) {
  plat::sim::MachineOptions options;
  options.drives.push_back({'A', 2, "", -1, ""});
  MakeMachine(options);
  fs::remove_all(machine_ + "/drives/A");  // no disk in the drive
  ASSERT_EQ(Run(std::string(kToTypePage) + R"S(press BtnSelDir
choose DriveComboBox1 a
answer "Ошибка чтения диска a:" OK
choose DriveComboBox1 a
expect text DirectoryListBox1 "D:\\"
expect text DriveComboBox1 "a:"
press Отмена
press BtnExit
)S"),
            0);
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].flags, "0x0");  // OK, no icon, not task-modal
  EXPECT_TRUE(Logged("[T]: Drive a: reading error"));
}

TEST_F(Directories, ProgramGroupsListedAskedAboutAndRefused) {
  EnsureMachine();
  const std::string programs = "C:\\WINDOWS\\Profiles\\All Users\\Start Menu\\Programs";
  // Five folders; the three given the hidden, system or read-only attribute below must stay out of
  // the list.
  for (const char* folder : {"Accessories", "niv test", "Hidden", "System", "ReadOnly"})
    MakeDir(programs + "\\" + folder);
  ASSERT_TRUE(plat::FileSetAttr(programs + "\\Hidden", plat::faDirectory | plat::faHidden));
  ASSERT_TRUE(plat::FileSetAttr(programs + "\\System", plat::faDirectory | plat::faSysFile));
  ASSERT_TRUE(plat::FileSetAttr(programs + "\\ReadOnly", plat::faDirectory | plat::faReadOnly));
  // The default group "NIV Test" matches the folder "niv test" and brings the question; names with
  // "..", "/", a drive colon or "*<>" are refused, and an empty name passes.
  ASSERT_EQ(Run(std::string(kToTypePage) + R"S(press BtnNext
expect visible pgProgGrp
expect text edFolder "NIV Test"
expect item FoldersListBox Accessories
expect item FoldersListBox "niv test"
expect noitem FoldersListBox Hidden
expect noitem FoldersListBox System
expect noitem FoldersListBox ReadOnly
press BtnNext
answer "Программная группа NIV Test уже существует и будет изменена. Продолжить?" No
expect visible pgProgGrp
type edFolder "..\Evil"
press BtnNext
answer "Недопустимое имя программной группы ..\Evil" OK
type edFolder "a/b"
press BtnNext
answer "Недопустимое имя программной группы a/b" OK
type edFolder "C:x"
press BtnNext
answer "Недопустимое имя программной группы C:x" OK
type edFolder "x*<y>"
press BtnNext
answer "Недопустимое имя программной группы x*<y>" OK
type edFolder ""
press BtnNext
expect visible pgLast
press BtnPrev
choose FoldersListBox Accessories
expect text edFolder "Accessories"
press BtnNext
answer "Программная группа Accessories уже существует" Yes
expect visible pgLast
press BtnExit
)S"),
            0);
  const std::vector<Box> boxes = Boxes();
  // One question, four refused names and the Accessories question: six boxes.
  ASSERT_EQ(boxes.size(), 6u);
  EXPECT_EQ(boxes[0].flags, "0x34");  // Yes and No, warning icon, not task-modal
  // The refused-name boxes are error boxes, task-modal.
  EXPECT_EQ(boxes[1].flags, "0x2010");
  // The log names the group NIVSystems, which the script never types.
  EXPECT_TRUE(Logged("[T]: program group is NIVSystems"));
  EXPECT_TRUE(Logged("[T]: program group is Accessories"));
  EXPECT_TRUE(Logged("[T]: Invalid program group name ..\\Evil"));
}

// With the Common Programs value stored as a number, the list stays empty, no box is shown and the
// group page still passes.
TEST_F(Directories, AProgramsFolderRecordThatCannotBeReadLeavesTheListEmpty) {
  EnsureMachine();
  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false));
    reg.WriteInteger("Common Programs", 7);  // not a text: reading it fails
  }
  ASSERT_EQ(Run(std::string(kToTypePage) + R"S(press BtnNext
expect visible pgProgGrp
expect noitem FoldersListBox Accessories
press BtnNext
expect visible pgLast
press BtnExit
)S"),
            0);
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
}  // namespace wizardtest
