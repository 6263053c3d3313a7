// The searches of the install thread, run in the test's main thread (their windows then show
// there directly): same-named files on the search path with the warning window and its three
// answers, and the required files of an add run with the directory dialog.
#include <time.h>

#include <functional>
#include <optional>

#include "WizardFixture.h"
#include "engine/ProgressThread.h"
#include "model/ModelTestUtil.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Stream.h"
#include "platform/sim/Process.h"
#include "ui/DirSelectDlg.h"
#include "ui/SearchForm.h"

namespace niv {
namespace {

// The install thread, never started, keeping the positions it reports.
class SearchingThread : public TProgressThread {
 public:
  using TProgressThread::TProgressThread;
  bool SetProgress(int32_t position, std::string_view message, uint32_t extra) override {
    positions.push_back(position);
    return TProgressThread::SetProgress(position, message, extra);
  }
  std::vector<int32_t> positions;
};

class Searches : public testing::WizardStepTest {
 protected:
  void SetUp() override {
    WizardStepTest::SetUp();
    if (const char* tz = getenv("TZ")) savedZone_ = tz;
    setenv("TZ", "UTC-3", 1);  // the machine's time zone: UTC+3
    tzset();
    wizard_->InstallTree = test::Tree("-1(-2),-3");  // all still to do
    thread_ = std::make_unique<SearchingThread>(*wizard_);
    ASSERT_TRUE(plat::CreateDir("C:\\DIST"));
    ASSERT_TRUE(plat::SetCurrentDir("C:\\DIST"));
    plat::sim::SetProgramIdentity("C:\\DIST\\setup.exe", "C:\\DIST\\setup.exe");
    agent_->OnIdle = [this](const forms::Screen& screen) {
      if (!screen.ModalForm || !onWindow_) return false;
      onWindow_(*screen.ModalForm);
      return true;
    };
  }
  void TearDown() override {
    thread_.reset();
    plat::sim::SetProgramIdentity("", "");
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    WizardStepTest::TearDown();
  }
  TSysNode& Node(int32_t number) { return *wizard_->InstallTree->FindNode(number); }
  // A file of the machine with its contents, attributes and modification time (UTC).
  static void File(const std::string& path, const std::string& bytes, uint32_t attributes = 0,
                   plat::FileTime time = kTime) {
    plat::TFileStream(path, plat::fmCreate).WriteBuffer(bytes.data(), bytes.size());
    ASSERT_TRUE(plat::FileSetModTime(path, time));
    if (attributes) {
      ASSERT_TRUE(plat::FileSetAttr(path, attributes));
    }
  }
  // 2021-03-04 02:06:08 UTC, 05:06:08 at UTC+3.
  static constexpr plat::FileTime kTime = 132592971680000000ULL;

  std::unique_ptr<SearchingThread> thread_;
  // What the user does with each modal window.
  std::function<void(forms::TForm&)> onWindow_;
  std::optional<std::string> savedZone_;
};

// ---- Same-named files --------------------------------------------------------------------------

struct Warning {
  std::string text;  // UTF-8
  int answer;
};

class SameNamedFiles : public Searches {
 protected:
  // Answers the warnings in turn: kSearchGoOn (Continue), kSearchStopWarning (the box ticked,
  // then Continue) or kSearchAbort; keeps what each showed.
  void Answer(std::vector<int> answers) {
    onWindow_ = [this, answers](forms::TForm& form) {
      auto& search = dynamic_cast<TSearchForm&>(form);
      const int answer = answers.at(warnings_.size());
      warnings_.push_back({plat::Cp1251ToUtf8(search.Memo1->Text()), answer});
      if (answer == kSearchAbort) {
        search.Button2->Click();
        return;
      }
      if (answer == kSearchStopWarning) search.CheckBox1->Click();
      search.Button1->Click();
    };
  }
  std::vector<Warning> warnings_;
};

TEST_F(SameNamedFiles, EachFindIsShownUntilTheUserStopsWarning) {
  // Five names in tree order, one twice; a.dll in the system directory, b.sys hidden and system
  // in the current directory (the distribution), c.dll there too but never looked for.
  Node(1).Info.CheckFiles = " a.dll ,, nosuch.dll";
  Node(2).Info.CheckFiles = "b.sys";
  Node(3).Info.CheckFiles = "a.dll,c.dll";
  File("C:\\WINDOWS\\SYSTEM32\\a.dll", std::string(1234, 'a'));
  File("C:\\DIST\\b.sys", "bb", plat::faHidden | plat::faSysFile, kTime + 10'000'000ULL * 3661);
  File("C:\\DIST\\c.dll", "c");
  Answer({kSearchGoOn, kSearchGoOn, kSearchStopWarning});
  EXPECT_TRUE(thread_->SEARCHFILES());
  EXPECT_EQ(thread_->positions, (std::vector<int32_t>{19, 24, 32, 49}));
  ASSERT_EQ(warnings_.size(), 3u);
  EXPECT_EQ(warnings_[0].text,
            "Найден файл C:\\WINDOWS\\SYSTEM32\\a.dll\r\n"
            "Дата: 04.03.2021  время: 5:06:08  размер: 1234 байт\r\n"
            "Наличие одноименных компонент в пути может привести к неправильному "
            "функционированию устанавливаемых подсистем\r\n");
  EXPECT_EQ(warnings_[1].text.substr(0, warnings_[1].text.find("\r\nНаличие")),
            "Найден файл C:\\DIST\\b.sys\r\nДата: 04.03.2021  время: 6:07:09  размер: 2 байт");
  EXPECT_EQ(warnings_[2].text, warnings_[0].text);
  EXPECT_EQ(thread_->SearchResult, kSearchStopWarning);
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       " IN procedure SEARCHFILES", "founded file C:\\WINDOWS\\SYSTEM32\\a.dll",
                       "founded file C:\\DIST\\b.sys", "founded file C:\\WINDOWS\\SYSTEM32\\a.dll",
                       " finish search files and continue install", " OUT procedure SEARCHFILES"}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SameNamedFiles, TheWindowIsLaidOutAsDesignedAndAbortEndsTheSearchWithFalse) {
  Language = lgEnglish;
  Node(1).Info.CheckFiles = "a.dll";
  Node(3).Info.CheckFiles = "a.dll";
  File("C:\\WINDOWS\\a.dll", "");
  onWindow_ = [this](forms::TForm& form) {
    auto& search = dynamic_cast<TSearchForm&>(form);
    EXPECT_EQ(search.Caption(), "");
    EXPECT_EQ(search.BorderIcons, 0u);
    EXPECT_EQ(search.BorderStyle, forms::bsSingle);
    EXPECT_EQ(search.FormStyle, forms::fsStayOnTop);
    EXPECT_EQ(search.Position, forms::poScreenCenter);
    EXPECT_EQ(std::make_pair(search.ClientWidth, search.ClientHeight), std::make_pair(512, 136));
    struct Place {
      forms::TControl* control;
      int left, top, width, height;
      const char* caption;
    };
    for (const Place& p :
         {Place{search.Memo1, 8, 8, 497, 57, nullptr},
          Place{search.Button1, 16, 72, 217, 25, "Continue installation"},
          Place{search.Button2, 264, 72, 233, 25, "Abort installation"},
          Place{search.CheckBox1, 16, 112, 337, 17, "To not output are more this warning"}}) {
      EXPECT_EQ(
          (std::vector<int>{p.control->Left, p.control->Top, p.control->Width, p.control->Height}),
          (std::vector<int>{p.left, p.top, p.width, p.height}))
          << p.control->Name;
      if (p.caption) {
        EXPECT_EQ(p.control->Caption(), p.caption);
      }
    }
    EXPECT_TRUE(search.Memo1->ReadOnly);
    EXPECT_EQ(search.Memo1->Text(),
              "The file is retreived C:\\WINDOWS\\a.dll\r\n"
              "Date: 04.03.2021  Time: 5:06:08  Size: 0 bytes\r\n"
              "Presence of same components in path can result in incorrect operation of "
              "installed subsystems\r\n");
    search.Button2->Click();
  };
  EXPECT_FALSE(thread_->SEARCHFILES());
  EXPECT_EQ(thread_->positions, (std::vector<int32_t>{49}));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       " IN procedure SEARCHFILES", "founded file C:\\WINDOWS\\a.dll",
                       " finish search files and abort install", " OUT procedure SEARCHFILES"}));
}

TEST_F(SameNamedFiles, NothingNamedOrACancelledRunEndsTheSearchAtOnce) {
  EXPECT_TRUE(thread_->SEARCHFILES());  // no subsystem names a file
  EXPECT_TRUE(thread_->positions.empty());
  EXPECT_EQ(Log(),
            (std::vector<std::string>{" IN procedure SEARCHFILES", " OUT procedure SEARCHFILES"}));
  // Cancelled: true at the first report, without the exit line; nothing is looked for.
  Node(2).Info.CheckFiles = "a.dll";
  File("C:\\WINDOWS\\a.dll", "");
  thread_->Terminate();
  EXPECT_TRUE(thread_->SEARCHFILES());
  EXPECT_EQ(thread_->positions, (std::vector<int32_t>{99}));
  EXPECT_EQ(Log().back(), " IN procedure SEARCHFILES");
  EXPECT_TRUE(warnings_.empty());
}

// ---- Required files ----------------------------------------------------------------------------

class RequiredFiles : public Searches {
 protected:
  void SetUp() override {
    Searches::SetUp();
    for (const char* dir : {"C:\\OLD", "C:\\FIRST", "C:\\SECOND"})
      ASSERT_TRUE(plat::CreateDir(dir));
    Node(1).Info.ReqFiles = "a.zip";
    Node(2).Info.ReqFiles = "b.zip";
    DestDir = "C:\\OLD";
  }
  // Chooses the directories in turn in the dialog (OK), then presses Cancel; keeps the dialogs.
  void Choose(std::vector<std::string> directories) {
    onWindow_ = [this, directories](forms::TForm& form) {
      auto& dialog = dynamic_cast<TDirSelectDlg&>(form);
      dialogs_.push_back(&dialog);
      captions_.push_back(plat::Cp1251ToUtf8(dialog.Caption()));
      if (dialogs_.size() > directories.size()) {
        dialog.DirectoryListBox1->SetDirectory("C:\\SECOND");  // looked around, then refused
        dialog.Button2->Click();
        return;
      }
      dialog.DirectoryListBox1->SetDirectory(directories[dialogs_.size() - 1]);
      dialog.Button1->Click();
    };
  }
  std::vector<forms::TForm*> dialogs_;  // freed by now: only compared
  std::vector<std::string> captions_;
};

TEST_F(RequiredFiles, PresentInTheRecordedDirectoryTheyNeedNoDialog) {
  File("C:\\OLD\\a.zip", "");
  File("C:\\OLD\\b.zip", "", plat::faHidden | plat::faSysFile | plat::faReadOnly);
  Choose({});
  EXPECT_TRUE(thread_->FINDREQFILES());
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_EQ(plat::GetCurrentDir(), "C:\\OLD");  // the archives are read from there
  EXPECT_EQ(Log(),
            (std::vector<std::string>{" IN function FINDREQFILES", " OUT function FINDREQFILES"}));
}

TEST_F(RequiredFiles, AMissingFileAsksForADirectoryAndTheWholeListIsLookedForThereAgain) {
  File("C:\\OLD\\a.zip", "");
  File("C:\\FIRST\\b.zip", "");  // but a.zip is not there
  File("C:\\SECOND\\a.zip", "");
  File("C:\\SECOND\\b.zip", "");
  Choose({"C:\\FIRST", "C:\\SECOND"});
  EXPECT_TRUE(thread_->FINDREQFILES());
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(dialogs_[0], dialogs_[1]) << "one dialog for the whole check";
  EXPECT_EQ(captions_[0], "Выбор каталога");
  EXPECT_EQ(DestDir, "C:\\SECOND");
  EXPECT_EQ(plat::GetCurrentDir(), "C:\\SECOND");
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       " IN function FINDREQFILES", " file C:\\OLD\\b.zip not found",
                       " destination directory is C:\\FIRST", " file C:\\FIRST\\a.zip not found",
                       " destination directory is C:\\SECOND", " OUT function FINDREQFILES"}));
}

TEST_F(RequiredFiles, CancelOfTheDialogEndsTheCheckWithFalse) {
  Choose({"C:\\FIRST"});  // then Cancel
  EXPECT_FALSE(thread_->FINDREQFILES());
  EXPECT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(DestDir, "C:\\FIRST");
  // Where the refused dialog's list went is left again.
  EXPECT_EQ(plat::GetCurrentDir(), "C:\\FIRST");
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       " IN function FINDREQFILES", " file C:\\OLD\\a.zip not found",
                       " destination directory is C:\\FIRST", " file C:\\FIRST\\a.zip not found"}));
}

TEST_F(RequiredFiles, WithoutARecordedDirectoryTheyAreLookedForAtTheRootOfTheCurrentDrive) {
  DestDir = "";
  File("C:\\a.zip", "");
  File("C:\\b.zip", "");
  Choose({});
  EXPECT_TRUE(thread_->FINDREQFILES());
  EXPECT_EQ(plat::GetCurrentDir(), "C:\\DIST");  // "" names no directory: it stays
  // With no required files the check only moves to the recorded directory.
  Node(1).Info.ReqFiles.clear();
  Node(2).Info.ReqFiles.clear();
  DestDir = "C:\\OLD";
  EXPECT_TRUE(thread_->FINDREQFILES());
  EXPECT_EQ(plat::GetCurrentDir(), "C:\\OLD");
  EXPECT_TRUE(dialogs_.empty());
}

}  // namespace
}  // namespace niv
