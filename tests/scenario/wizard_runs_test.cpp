// The runs the wizard decides on: add/delete and uninstall of an installed system, the keys that
// change the decision, a start from a network path, leaving the wizard, a continuation run, the
// final message of each run mode, a damaged archive and the address label.
#include "WizardScenario.h"

namespace wizardtest {
namespace {

using Runs = WizardScenario;

// An installed system sends the first Next to the action page, and add/delete leads to a selection
// that starts from the installed state. Back from the selection and Back from the summary are each
// followed by Next again.
TEST_F(Runs, AddDeleteOfAnInstalledSystemWithBackFromTheSelectionAndTheSummary) {
  // Installed records these subsystems as already installed, so their pictures start at 0 and the
  // required space at 0 K.
  Installed({"Base", "Tools", "Editor", "Runtime"});
  // Tools starts at 1 (partly chosen), while Viewer and Samples start at 2. Ticking Viewer needs
  // 161 K, and marking Editor for deletion then lowers this to 54 K. Back to the action page and
  // Next again discard the choice (Viewer at 2, 0 K), so the same ticks are repeated.
  ASSERT_EQ(Run(R"S(press BtnNext
expect caption fmInstDlg "Выбор действия"
expect visible pgAction
expect hidden BtnPrev
expect text ActRadioGroup "Добавить \ Удалить подсистемы"
expect item ActRadioGroup "Деинсталляция системы"
expect hidden UninstallLabel
press BtnNext
expect caption fmInstDlg "Выбор добавляемых/удаляемых подсистем"
expect visible pgSelComp
expect text BtnPrev "< Назад"
expect text BtnNext "Далее >"
expect text Label14 "10000000 K"
expect text Label15 "0 K"
expect image ComponentTree Base 0
expect image ComponentTree Editor 0
expect image ComponentTree Tools 1
expect image ComponentTree Viewer 2
expect image ComponentTree Samples 2
# Only what is added needs space; deleting alone needs none.
tick ComponentTree Base
expect text Label15 "0 K"
tick ComponentTree Base
tick ComponentTree Viewer
expect text Label15 "161 K"
tick ComponentTree Editor
expect text Label15 "54 K"
press BtnPrev
expect visible pgAction
press BtnNext
expect image ComponentTree Viewer 2
expect text Label15 "0 K"
tick ComponentTree Viewer
expect text Label15 "161 K"
tick ComponentTree Editor
expect text Label15 "54 K"
press BtnNext
expect caption fmInstDlg "Добавление / удаление подсистемNIV Test"
expect text Label8 "Программа инсталляции системы\nNIV Test\nготова к добавлению/удалению подсистем."
expect text BtnNext "Выполнить"
expect text LastMemo "Добавляемые подсистемы:\nViewer\n\nУдаляемые подсистемы:\nEditor\n"
press BtnPrev
expect visible pgSelComp
press BtnNext
expect text LastMemo "Добавляемые подсистемы:\nViewer\n\nУдаляемые подсистемы:\nEditor\n"
press BtnNext
answer "Добавление/удаление подсистем завершено" OK
)S"),
            0);
  // The summary block is logged once for each time the summary page is shown, and it is shown
  // twice here, before and after the Back from it.
  const std::vector<std::string> summary =
      Lines({" IN procedure PREPAREINSTALL", "",
             " list of subsystems:", "     Добавляемые подсистемы:", "     Viewer", "     ",
             "     Удаляемые подсистемы:", "     Editor", "", " OUT procedure PREPAREINSTALL"});
  // The process line is logged twice, once for each Next from the action page, and a tree line
  // comes before each of the two summary blocks.
  EXPECT_EQ(
      LogWithoutRun(),
      Creation() +
          Lines({" search of settings NIV in the registry", " read of settings from the registry",
                 " NIV Test was installed", " the process is INSTALL\\UNINSTALL",
                 " the process is INSTALL\\UNINSTALL", " trees of subsystems are created"}) +
          summary + Lines({" trees of subsystems are created"}) + summary +
          Lines({" creation if install thread", " close application", " show final message",
                 " Add/Delete subsystems is completed",
                 " closing if dialog window of installation"}));
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // One box, the completion notice, with flags 0x1000: system-modal with no icon, unlike the
  // 0x1010 error of an interrupted install.
  EXPECT_EQ(boxes[0].flags, "0x1000");
}

// In English, the action page offers add/delete and uninstall. With only Base and Runtime
// installed, ticking Editor adds both Tools and Editor.
TEST_F(Runs, InEnglishTheActionPageChoosesAddDeleteOrUninstall) {
  Description("", "English");
  Installed({"Base", "Runtime"});
  ASSERT_EQ(Run(R"S(press BtnNext
expect caption fmInstDlg "Select process"
expect text ActRadioGroup "Add/Delete subsystems"
press BtnNext
expect caption fmInstDlg "Select of add/delete subsystems"
tick ComponentTree Editor
press BtnNext
expect caption fmInstDlg "Add/Delete of NIV Test"
expect text Label8 "The installation routine of\nNIV Test\nsystem is ready to add/delete subsystems."
expect text BtnNext "Add/Del"
expect text LastMemo "Added subsystems:\nTools\nEditor"
press BtnExit
)S"),
            0);
  // UNINSTALL without "SetupType" 1 still offers both; the choice of the second uninstalls.
  ASSERT_EQ(Run(R"S(press BtnNext
expect visible ActRadioGroup
choose ActRadioGroup "Uninstall system"
press BtnNext
answer "Installation is completed" OK
)S",
                "UNINSTALL"),
            0);
  // The second argument of Run is the command line. With UNINSTALL and no SetupType line, the
  // radio group stays visible, and choosing the uninstall item logs this process.
  EXPECT_TRUE(Logged("[T]: process is UNINSTALL"));
  // The uninstall run ends with the same completion text as an install.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Installation is completed"});
}

TEST_F(Runs, SetupTypeOneInstallsAnewUnlessTheCommandLineSaysUninstall) {
  // The first argument of Description adds lines to the description; SetupType takes effect even
  // with a space after '='.
  Description("SetupType= 1\n");
  Installed({"Base", "Runtime"});
  // Without a command line, SetupType 1 skips the action page: the run goes to the licence as for
  // a new install and logs 'Install new system'.
  ASSERT_EQ(Run(R"S(press BtnNext
expect visible pgLicense
press BtnExit
)S"),
            0);
  EXPECT_EQ(
      LogAfter("[T]: read of settings from the registry"),
      Lines({" NIV Test was installed", "  Install new system NIV Test",
             " the process is aborted by user", " closing if dialog window of installation"}));
  // The command line in lower case still selects uninstall. The action page then hides the choice
  // and shows only the uninstall label.
  ASSERT_EQ(Run(R"S(press BtnNext
expect caption fmInstDlg "Выбор действия"
expect hidden ActRadioGroup
expect text UninstallLabel "Система будет деинсталлирована"
press BtnNext
answer "Деинсталляция завершена" OK
)S",
                "uninstall"),
            0);
  const std::vector<std::string> log = LogWithoutRun();
  // The log still holds the first run, so only the last ten entries are compared: the uninstall
  // run from its registry search on.
  const std::vector<std::string> tail(log.end() - 10, log.end());
  EXPECT_EQ(tail,
            Lines({" search of settings NIV in the registry", " read of settings from the registry",
                   " NIV Test was installed", " process is UNINSTALL",
                   " the uninstall tree of subsystems was created", " creation if install thread",
                   " close application", " show final message", " Installation is completed",
                   " closing if dialog window of installation"}))
      << "the log ends with the uninstall run";
}

TEST_F(Runs, InstallTypeZeroNeverLooksIntoTheRegistry) {
  Description("Install type=0\nSetupType=1\n");
  Installed({"Base", "Runtime"});
  // Install type=0 wins over both the installed system and UNINSTALL, so the licence page comes
  // next.
  ASSERT_EQ(Run(R"S(press BtnNext
expect visible pgLicense
press BtnExit
)S",
                "UNINSTALL"),
            0);
  // No registry search or read is logged; NIV Test is reported as not installed straight after
  // Creation.
  EXPECT_EQ(Log(),
            Creation() + Lines({" NIV Test was not installed", " the process is aborted by user",
                                " closing if dialog window of installation"}));
}

TEST_F(Runs, ANetworkCurrentDirectoryEndsTheRunAtTheFirstNext) {
  plat::sim::MachineOptions options;
  // Drive N is backed by the distribution directory dist_.
  options.drives.push_back({'N', 4, "", -1, dist_});
  // The share maps drive N to the UNC path that the run starts from.
  options.shares.push_back({'N', "\\\\SERVER\\DIST"});
  MakeMachine(options);
  // The last three arguments of Run are the command line (empty), the current directory and the
  // program path, both UNC here.
  ASSERT_EQ(Run(R"S(expect visible pgFirst
press BtnNext
answer "Сетевой диск должен быть подключен. Инсталляция будет прервана" OK
)S",
                "", "\\\\SERVER\\DIST", "\\\\SERVER\\DIST\\setup.exe"),
            0);
  // The run ends right after Creation, with no registry search and no abort line.
  EXPECT_EQ(Log(), Creation() + Lines({" Network disk must be mapped. Installation failed",
                                       " closing if dialog window of installation"}));
  // 0x2010 is MB_TASKMODAL with the error icon, a task-modal box rather than a system-modal one.
  EXPECT_EQ(Boxes().at(0).flags, "0x2010");
}

TEST_F(Runs, ExitAndTheCloseBoxLogTheirLines) {
  ASSERT_EQ(Run("press BtnExit\n"), 0);
  // Exit on the welcome page logs the user abort before closing.
  EXPECT_EQ(Log(), Creation() + Lines({" the process is aborted by user",
                                       " closing if dialog window of installation"}));
  // Closing the window from the type page logs only the closing line after the registry search,
  // with no abort line.
  ASSERT_EQ(Run("press BtnNext\npress BtnNext\nclose fmInstDlg\n"), 0);
  EXPECT_EQ(LogAfter("[T]: NIV Test was not installed"),
            Lines({" closing if dialog window of installation"}));
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Runs, AContinuationRunNeverShowsTheWizardAndEndsWithTheFinalMessage) {
  Description("", "English");
  // The copy is made while the English description is in place, so the continuation file carries
  // English texts.
  fs::copy_file(dist_ + "/setup.idf", dist_ + "/temp.inf");
  Description();  // the continuation file decides the language of the windows
  // Its "Params" hold no saved language, so the messages after the reading are Russian; the run
  // finishes the install of the file's subsystems.
  ASSERT_EQ(Run("answer \"Инсталляция завершена\" OK\n", "D:\\temp.inf"), 0);
  // Creation's first two entries are the bare stamps. The expected log puts the command-line entry
  // between them and the rest of Creation.
  const std::vector<std::string> creation = Creation("D:\\temp.inf");
  // No wizard step is logged: the run goes from Creation straight to the install thread and the
  // final message.
  EXPECT_EQ(LogWithoutRun(),
            Lines({"", "", " command line parameter : D:\\temp.inf"}) +
                std::vector<std::string>(creation.begin() + 2, creation.end()) +
                Lines({" creation if install thread", " close application", " show final message",
                       " Installation is completed", " closing if dialog window of installation"}));
}

TEST_F(Runs, ADamagedArchiveReachesTheApplicationHandlerAndTheWizardGoesOn) {
  // A one-entry archive built with totalEntriesDelta 5 replaces data.zip, and reading it raises
  // EBadZipFile.
  PutBytes("data.zip", ziptest::Build({{.name = "one", .data = "1"}}, {.totalEntriesDelta = 5}));
  // Each Next that reads the archive raises the exception once. The wizard stays usable, showing
  // the licence after the first box, and the next Next gives the second box.
  ASSERT_EQ(Run(R"S(press BtnNext
press BtnNext
answer "EBadZipFile : " OK
expect visible pgLicense
press BtnNext
answer "EBadZipFile : " OK
press BtnExit
)S"),
            0);
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // Task-modal with the error icon, the same flags as the network message.
  EXPECT_EQ(boxes[0].flags, "0x2010");
  const std::vector<std::string> log = Log();
  // The application handler logs the same text as the box, once for each of the two boxes.
  EXPECT_EQ(std::count(log.begin(), log.end(), "[T]: AppExcept    " + boxes[0].text), 2)
      << boxes[0].text;
  EXPECT_EQ(log.back(), "[T]: closing if dialog window of installation");
}

TEST_F(Runs, TheAddressLabelOpensTheAddressWithOneScheme) {
  const struct {
    std::string url;
    std::string opened;
  } cases[] = {{"www.test.example", "http://www.test.example"},
               {"HTTPS://secure.example", "HTTPS://secure.example"},
               {"http://plain.example\\", "http://plain.example"}};
  // Replace swaps one exact line of the description, so each case replaces the URL that the
  // previous case wrote, starting from the default one.
  std::string previous = "www.test.example";
  for (const auto& c : cases) {
    Replace("Company URL=" + previous, "Company URL=" + c.url);
    previous = c.url;
    // Pressing the address label opens the address, and Exit ends each run.
    ASSERT_EQ(Run("press Label12\npress BtnExit\n"), 0);
  }
  std::vector<std::string> opened;
  // The machine's record spans all three runs; only shellopen events are kept, and each must use
  // the open verb.
  for (const plat::RecordEvent& event : plat::sim::ReadRecord(machine_)) {
    if (event.kind == "shellopen") {
      EXPECT_EQ(event.Field("verb"), "open");
      opened.push_back(event.Field("target"));
    }
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"http://www.test.example", "HTTPS://secure.example",
                                              "http://plain.example"}));
}

// A BMP file of the given size (the pixels all black).
std::string Bitmap(int width, int height) {
  // Rows of 24-bit pixels are padded to a multiple of four bytes. Width 5 gives 15 bytes, and
  // (15+3)&~3 = 16; widths 40 and 20 give 120 and 60, which need no padding.
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  // Size of the pixel data: 40x30 gives 120 × 30 = 3600 bytes.
  const uint32_t bits = row * static_cast<uint32_t>(height);
  std::string out = "BM";
  // File size is the 14-byte file header plus the 40-byte info header (54 bytes) plus the pixels:
  // 3654 for 40x30.
  ziptest::Put32(out, 54 + bits);
  // The two reserved 16-bit fields, both zero.
  ziptest::Put32(out, 0);
  // The pixels start right after the two headers.
  ziptest::Put32(out, 54);
  // Info header size 40, then width and height. A positive height means the rows are stored
  // bottom-up.
  for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
    ziptest::Put32(out, v);
  // One colour plane.
  ziptest::Put16(out, 1);
  // 24 bits per pixel, so no palette follows the header.
  ziptest::Put16(out, 24);
  // Compression, image size, the two resolutions and the two colour counts; only the image size is
  // nonzero.
  for (int i = 0; i < 6; ++i) ziptest::Put32(out, i == 1 ? bits : 0);
  // Zero bytes make every pixel black.
  return out + std::string(bits, '\0');
}

TEST_F(Runs, PicturesBesideTheProgramReplaceTheBuiltInOnes) {
  // logo.bmp beside the program replaces the background picture with a 40x30 one.
  PutBytes("logo.bmp", Bitmap(40, 30));
  PutBytes("side.bmp", Bitmap(20, 10));
  // 'Logo file' names the second picture, which is 20x10.
  Description("Logo file=side.bmp\n");
  // An empty company name hides Label9 and Label10, while the address label stays.
  Replace("Company Name=Test Company", "Company Name=");
  ASSERT_EQ(Run(R"S(expect text BackImage "40x30"
expect text Image "20x10"
expect hidden Label9
expect hidden Label10
expect text Label12 "URL:  www.test.example"
press BtnExit
)S"),
            0);
  // A logo.bmp that is no picture leaves the built-in ones, without a message.
  PutBytes("logo.bmp", "not a picture");
  // Description() restores the default description, which drops the 'Logo file' line and brings
  // the company name back, as Label9 shows.
  Description();
  ASSERT_EQ(Run(R"S(expect text BackImage "256x192"
expect text Image "157x260"
expect text Label9 "Test Company"
press BtnExit
)S"),
            0);
  // The broken logo.bmp raises no message box.
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
}  // namespace wizardtest
