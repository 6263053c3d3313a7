// A new install through the wizard, full and custom, in Russian and in English: the captions and
// buttons of every step, the log of creation, of each step and of the summary, and Back from
// every step a user can go back from.
#include "WizardScenario.h"
#include "platform/Stream.h"

namespace wizardtest {
namespace {

using Install = WizardScenario;

// The log of a run up to the end of the welcome step, from the two bare stamps on.
std::vector<std::string> CreationAndWelcome() {
  return Creation() +
         Lines({" search of settings NIV in the registry", " NIV Test was not installed"});
}

// Walks all five pages of a default Russian full install and presses Install. The archive named in
// the test data is missing, so the run ends with two message boxes, which the answer lines close
// in the order they appear.
TEST_F(Install, FullInRussianShowsEveryCaptionAndLogsEachStep) {
  // Run plays the script against the wizard and must return 0 before the log and the boxes are
  // checked. The script is a raw string, so C:\NIVTest has one backslash here, where the ordinary
  // C++ literals below need two.
  ASSERT_EQ(Run(R"S(expect caption fmInstDlg "Установка системы NIV Test"
expect caption fmBackGrnd "Установка системы NIV Test"
expect text TopLabel "NIV Test"
expect visible pgFirst
expect text Label1 "Вас приветствует программа\n      установки  системы  \nNIV Test !"
expect text Label2 "ВНИМАНИЕ!"
expect text Label9 "Test Company"
expect text Label12 "URL:  www.test.example"
expect hidden BtnPrev
expect text BtnNext "Далее >"
expect text BtnExit "Выход"
press BtnNext
expect caption fmInstDlg "Лицензионное соглашение"
expect visible pgLicense
expect text LicenseMemo "Лицензия\nВторая строка"
expect hidden BtnPrev
expect text BtnNext "Согласен"
press BtnNext
expect caption fmInstDlg "Выбор типа установки"
expect visible pgTypeInst
expect item TypeInstRadioGroup "Полная (3M)"
expect item TypeInstRadioGroup "Выборочная"
expect text TypeInstRadioGroup "Полная (3M)"
expect checked CheckBox1
expect text GroupBox1 "Каталог"
expect text Memo1 "Программа установки произведет \nкопирование файлов \nсистемы в указанный ниже каталог."
expect text EditSelDir "C:\NIVTest"
expect text BtnSelDir "Выбрать"
expect text BtnPrev "< Назад"
expect text BtnNext "Далее >"
press BtnNext
expect caption fmInstDlg "Выбор программной группы"
expect visible pgProgGrp
expect text Label6 "Папка программы"
expect text Label7 "Существующие папки"
expect text edFolder "NIV Test"
expect text BtnNext "Далее >"
press BtnNext
expect caption fmInstDlg "Установка системы NIV Test"
expect visible pgLast
expect text Label8 "Программа инсталляции системы\nNIV Test\nготова к копированию файлов."
expect text LastMemo "Тип установки:\n   полная\n\nВыбранные подсистемы:\nBase\nTools\nEditor\nViewer\nData\nRuntime\nDemo\n\nКаталог:\n   C:\NIVTest"
expect text BtnNext "Установить"
press BtnNext
answer "Не могу открыть архив missing.zip" OK
answer "Установка была прервана" OK
)S"),
            0);
  // The summary memo reaches the log with its first line replaced by the list header, and each
  // later line is indented by five spaces. For example, the memo line '   полная' (three spaces)
  // becomes '        полная' (eight), and an empty memo line becomes five spaces.
  EXPECT_EQ(LogWithoutRun(),
            CreationAndWelcome() + Lines({" process is INSTALL",
                                          " level of installation by default",
                                          " the type of installation - full",
                                          " program group is NIV Test",
                                          " IN procedure PREPAREINSTALL",
                                          "",
                                          " list of subsystems:",
                                          "        полная",
                                          "     ",
                                          "     Выбранные подсистемы:",
                                          "     Base",
                                          "     Tools",
                                          "     Editor",
                                          "     Viewer",
                                          "     Data",
                                          "     Runtime",
                                          "     Demo",
                                          "     ",
                                          "     Каталог:",
                                          "        C:\\NIVTest",
                                          "",
                                          " OUT procedure PREPAREINSTALL",
                                          " creation if install thread",
                                          " close application",
                                          " show final message",
                                          " Installation was interrupted",
                                          " closing if dialog window of installation"}));
  // Boxes gives the message boxes of the run in the order shown, so index 0 is the archive error
  // and index 1 is the notice answered second.
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);          // the archive named by Data is missing
  EXPECT_EQ(boxes[1].flags, "0x1010");  // system-modal with the error icon: not completed
}

// Same walk in English, but with Custom chosen and the default-level box unchecked, which goes
// through the subsystem selection page. Unticking Editor there leaves it out of both the summary
// and the log.
TEST_F(Install, CustomInEnglishShowsEveryCaptionAndLogsEachStep) {
  // Description rewrites the description before the run. The second argument makes the wizard's
  // texts English, as the captions below show; the first argument is left empty.
  Description("", "English");
  // The required space falls from 3062 K to 2954 K when Editor is unticked, so Editor accounts for
  // 108 K here.
  ASSERT_EQ(Run(R"S(expect caption fmInstDlg "Installation of system NIV Test"
expect caption fmBackGrnd "Installation of system NIV Test"
expect text Label1 "You are welcomed with a program\nof installation of system\nNIV Test !"
expect text Label2 "WARNING!"
expect text BtnNext "Next"
expect text BtnExit "Exit"
press BtnNext
expect caption fmInstDlg "The license agreement"
expect text BtnNext "I Agree"
press BtnNext
expect caption fmInstDlg "Select install type"
expect text TypeInstRadioGroup "Full (3M)"
expect item TypeInstRadioGroup "Custom"
expect text CheckBox1 "Installation by default"
expect text GroupBox1 "Directory"
expect text Memo1 "The setup will make copying files of the system to the directory below"
expect text BtnSelDir "Browse"
expect text BtnPrev "Back"
expect text BtnNext "Next >"
choose TypeInstRadioGroup Custom
uncheck CheckBox1
press BtnNext
expect caption fmInstDlg "Select of installed subsystems"
expect visible pgSelComp
expect text Label5 "Select subsystems for installation"
expect text GroupBox2 "The description of a subsystem"
expect text Label4 "Free on disk:"
expect text Label14 "10000000 K"
expect text Label13 "Required:"
expect text Label15 "3062 K"
expect text BtnNext "Next >"
tick ComponentTree Editor
expect text Label15 "2954 K"
press BtnNext
expect caption fmInstDlg "Select program group"
expect text Label6 "Program folder"
expect text Label7 "Exists folders:"
press BtnNext
expect caption fmInstDlg "Installation of NIV Test"
expect text Label8 "The installation routine of\nNIV Test\nsystem is ready to copying files."
expect text LastMemo "Installation type:\n   custom\n\nSelected subsystems:\nBase\nTools\nViewer\nData\nRuntime\nDemo\n\nDirectory:\n   C:\NIVTest"
expect text BtnNext "Install"
press BtnNext
answer "the open error of archive missing.zip" OK
answer "Installation was interrupted" OK
)S"),
            0);
  // Compared with the full run, unchecking CheckBox1 logs 'by detail' instead of 'by default'.
  // Passing through the selection page adds the install-tree line before the program group.
  EXPECT_EQ(LogWithoutRun(),
            CreationAndWelcome() + Lines({" process is INSTALL",
                                          " level of installation by detail",
                                          " the type of installation - custom",
                                          " the install tree of subsystems was created",
                                          " program group is NIV Test",
                                          " IN procedure PREPAREINSTALL",
                                          "",
                                          " list of subsystems:",
                                          "        custom",
                                          "     ",
                                          "     Selected subsystems:",
                                          "     Base",
                                          "     Tools",
                                          "     Viewer",
                                          "     Data",
                                          "     Runtime",
                                          "     Demo",
                                          "     ",
                                          "     Directory:",
                                          "        C:\\NIVTest",
                                          "",
                                          " OUT procedure PREPAREINSTALL",
                                          " creation if install thread",
                                          " close application",
                                          " show final message",
                                          " Installation was interrupted",
                                          " closing if dialog window of installation"}));
}

// Checks only the type word in each language: Full in English, then Custom in Russian. Both runs
// leave from the summary with Exit, so nothing is installed.
TEST_F(Install, FullInEnglishAndCustomInRussianNameTheirType) {
  Description("", "English");
  // Three presses of Next reach the program group with the default full type, and the fourth shows
  // the summary. The expected memo text is only a part of the memo.
  ASSERT_EQ(Run(R"S(press BtnNext
press BtnNext
press BtnNext
expect caption fmInstDlg "Select program group"
press BtnNext
expect text LastMemo "Installation type:\n   full\n"
expect text BtnNext "Install"
press BtnExit
)S"),
            0);
  // The type word of the summary is logged with eight spaces: the five of the log indentation plus
  // the memo's three.
  EXPECT_TRUE(Logged("[T]:        full"));
  // With no arguments, Description goes back to the default Russian description, as the Russian
  // captions of the next run show.
  Description();
  // Custom without ticking anything keeps the preselected subsystems, so only the type word
  // differs from the full run.
  ASSERT_EQ(Run(R"S(press BtnNext
press BtnNext
choose TypeInstRadioGroup Выборочная
press BtnNext
expect caption fmInstDlg "Выбор устанавливаемых подсистем"
expect text Label5 "Выберите подсистемы для установки"
expect text GroupBox2 "Описание подсистемы"
expect text Label4 "Доступно на диске:"
expect text Label13 "Требуется:"
press BtnNext
press BtnNext
expect text LastMemo "Тип установки:\n   выборочная\n"
press BtnExit
)S"),
            0);
  // The word is logged in lower case, as in the memo, while the radio item reads 'Выборочная'.
  EXPECT_TRUE(Logged("[T]:        выборочная"));
  // Leaving from the summary by Exit shows no box, unlike the interrupted install of the first
  // test.
  EXPECT_TRUE(BoxTexts().empty());
}

// Back from 3, 4, 5 (custom and full) and 8, with what each frees built again on the way
// forward. Steps 2 and 6 have no Back button.
TEST_F(Install, BackFromEveryStepRebuildsWhatItFreed) {
  // Back to the license hides Back again. Going forward from the type page builds the component
  // tree anew, so the unticked Editor returns ticked (picture 0) at 3062 K. Back from the program
  // group keeps the tree, so Editor stays unticked at 2954 K. Finally, Full chosen after the
  // custom summary lists Editor again.
  ASSERT_EQ(Run(R"S(press BtnNext
press BtnNext
expect visible pgTypeInst
press BtnPrev
expect visible pgLicense
expect hidden BtnPrev
press BtnNext
expect text TypeInstRadioGroup "Полная (3M)"
choose TypeInstRadioGroup Выборочная
press BtnNext
expect visible pgSelComp
tick ComponentTree Editor
expect image ComponentTree Editor 2
expect text Label15 "2954 K"
press BtnPrev
expect visible pgTypeInst
press BtnNext
expect image ComponentTree Editor 0
expect text Label15 "3062 K"
tick ComponentTree Editor
press BtnNext
expect visible pgProgGrp
press BtnPrev
expect visible pgSelComp
expect image ComponentTree Editor 2
expect text Label15 "2954 K"
press BtnNext
press BtnNext
expect visible pgLast
expect text LastMemo "Выбранные подсистемы:\nBase\nTools\nViewer\n"
press BtnPrev
expect visible pgProgGrp
press BtnPrev
expect visible pgSelComp
press BtnPrev
expect visible pgTypeInst
choose TypeInstRadioGroup "Полная (3M)"
press BtnNext
expect visible pgProgGrp
press BtnPrev
expect visible pgTypeInst
press BtnNext
press BtnNext
expect text LastMemo "Выбранные подсистемы:\nBase\nTools\nEditor\nViewer\n"
press BtnExit
)S"),
            0);
  // None of the Back presses, nor Exit, brings up a message box.
  EXPECT_TRUE(BoxTexts().empty());
  // Full after a custom choice with Back installs everything.
  const std::vector<std::string> log = Log();
  // The summary is logged each time the last page is reached: first for the custom choice without
  // Editor, then for Full. So exactly one log entry names Editor.
  EXPECT_EQ(std::count(log.begin(), log.end(), "[T]:     Editor"), 1);
}

// When the licence file cannot be opened, the license page still appears, but its Next reads
// 'Далее >' instead of 'Согласен', and no message reports the failure.
TEST_F(Install, ALicenceThatCannotBeReadLeavesThePageAsWithoutOne) {
  // The machine must exist before the stream opens a path on its drive D. The stream stays open
  // until the end of the test, so it holds the file exclusively through the whole run.
  EnsureMachine();
  // Another program holds the licence open and lets nobody read it.
  plat::TFileStream held("D:\\licence.txt", plat::fmOpenRead | plat::fmShareExclusive);
  ASSERT_EQ(Run(R"S(press BtnNext
expect visible pgLicense
expect text BtnNext "Далее >"
press BtnNext
expect visible pgTypeInst
press BtnExit
)S"),
            0);
  EXPECT_TRUE(BoxTexts().empty());
}

// scripts/demo walks the demo distribution with this answer file when no person is at a terminal.
TEST_F(Install, TheDemoAnswerFileWalksTheDemoDistribution) {
  // Skips rather than fails when the demo distribution has not been built.
  if (!CopyDemoDistribution()) GTEST_SKIP() << "the demo distribution is not built";
  // The whole script comes from the demo's answer file, with no command line.
  ASSERT_EQ(Run(DemoFile("answers.txt")), 0);
  // The system name comes from the demo distribution's own description, not from the test data.
  EXPECT_TRUE(Logged("[T]: system name is NIV Demo"));
  EXPECT_EQ(Log().back(), "[T]: closing if dialog window of installation");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Инсталляция завершена"});  // a real install
  // The core's setup library took the default port and wrote its configuration.
  EXPECT_TRUE(Logged("[T]: nivdemo: port 8080"));
  // HostPathOf gives the host file behind the machine's C: path. Binary mode keeps the CR LF
  // pairs, so the bytes can be compared exactly.
  std::ifstream config(plat::sim::HostPathOf("C:\\NIVSystems\\nivdemo.ini"), std::ios::binary);
  std::stringstream written;
  // rdbuf copies the whole file into the string; a file that could not be opened leaves the string
  // empty, and the comparison below fails.
  written << config.rdbuf();
  // The file must hold exactly one section with the default port and Windows line ends.
  EXPECT_EQ(written.str(), "[Server]\r\nPort=8080\r\n");
}

}  // namespace
}  // namespace wizardtest
