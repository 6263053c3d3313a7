// The progress window: what it shows and when, its close box, and the cancel question with the
// install thread held at its pause gate, also when the run ends while the question is open.
#include "ui/InstProc.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>

#include "RunStepFixture.h"
#include "forms/Thread.h"
#include "setuplib/DllLoader.h"

namespace niv {
namespace {

// A stand-in for the install thread: reports its progress through the pause gate as the install
// thread does, until it is stopped or has made `limit` reports, and counts the reports that were
// answered "go on".
class ReportingThread : public forms::TThread, public TProgressSource {
 public:
  explicit ReportingThread(std::shared_ptr<TPauseGate> gate)
      : forms::TThread(true), gate_(std::move(gate)) {}
  void CopyProgress(std::string& message, int32_t& position) override {
    std::lock_guard lock(mutex_);
    message = message_;
    position = position_;
  }
  void CancelRun() override {
    cancels.fetch_add(1);
    Terminate();
  }
  bool Report(int32_t position) {
    gate_->Pass();
    {
      std::lock_guard lock(mutex_);
      position_ = position;
      message_ = "step " + std::to_string(position);
    }
    return !Terminated();
  }
  std::atomic<int> goOns{0};
  std::atomic<int> cancels{0};
  std::atomic<int> limit{std::numeric_limits<int>::max()};  // reports it makes at most

 protected:
  void Execute() override {
    gate_->Bind();
    for (int i = 1; i <= limit.load() && Report(i); ++i) goOns.fetch_add(1);
  }

 private:
  std::shared_ptr<TPauseGate> gate_;
  std::mutex mutex_;
  std::string message_;
  int32_t position_ = 0;
};

class ProgressWindow : public testing::RunStepTest {
 protected:
  void SetUp() override {
    RunStepTest::SetUp();
    SystemName = "NIV Test";
  }
  std::unique_ptr<TfmInstProc> MakeWindow(TProgressSource& run, TRunMode mode = rmInstall) {
    auto window = std::make_unique<TfmInstProc>(nullptr, run, gate_, mode);
    window->DoCreate();
    window->Show();
    return window;
  }
  // Runs the message loop until the thread has ended.
  void RunUntilEnded(ReportingThread& thread) {
    thread.OnTerminate = [](forms::TObject*) { forms::Application->Terminate(); };
    thread.Resume();
    application_.Run();
    thread.WaitFor();
  }
  void CancelAndAnswer(int answer);
  std::shared_ptr<TPauseGate> gate_ = std::make_shared<TPauseGate>();
};

// Presses Cancel once the thread runs, checks that the question holds the thread at its gate,
// answers, and runs until the thread has ended.
void ProgressWindow::CancelAndAnswer(int answer) {
  ReportingThread thread(gate_);
  std::unique_ptr<TfmInstProc> window = MakeWindow(thread);
  int heldAt = -1;
  bool pressed = false;
  agent_->OnIdle = [&](const forms::Screen&) {
    if (pressed || thread.goOns.load() == 0) return false;
    pressed = true;
    window->BtnCancel->Click();
    return true;
  };
  agent_->OnBox = [&](const forms::MessageBoxInfo&) {
    // The question is open: the thread stops at its next report and stays there.
    EXPECT_TRUE(gate_->WaitUntilHolding(std::chrono::seconds(20)));
    heldAt = thread.goOns.load();
    thread.limit = heldAt + 1000;  // after a No it ends by itself
    return answer;
  };
  RunUntilEnded(thread);
  ASSERT_EQ(agent_->Boxes().size(), 1u);
  const forms::MessageBoxInfo box = agent_->Boxes()[0];
  EXPECT_EQ(plat::Cp1251ToUtf8(box.Text),
            "Установка не закончена.\r\nСистема будет установлена некорректно.\r\n\r\n"
            "Прервать установку?");
  EXPECT_EQ(box.Flags, forms::MB_YESNO | forms::MB_TASKMODAL);
  EXPECT_FALSE(gate_->Closed());
  ASSERT_GT(heldAt, 0);
  if (answer == forms::IDYES) {
    EXPECT_EQ(thread.cancels.load(), 1);
    EXPECT_EQ(thread.goOns.load(), heldAt);  // the report it was held at said stop
  } else {
    EXPECT_EQ(thread.cancels.load(), 0);
    EXPECT_EQ(thread.goOns.load(), heldAt + 1000);  // it went on to its end
  }
  TfmInstProc::Free(std::move(window));
}

TEST_F(ProgressWindow, YesToTheCancelQuestionStopsTheRunHeldAtItsGate) {
  CancelAndAnswer(forms::IDYES);
}

TEST_F(ProgressWindow, NoToTheCancelQuestionLetsTheRunGoOnWhereItWasHeld) {
  CancelAndAnswer(forms::IDNO);
}

TEST_F(ProgressWindow, ARunThatEndsWhileTheQuestionIsOpenNeverReachesTheWindowAfterIt) {
  ReportingThread thread(gate_);
  std::unique_ptr<TfmInstProc> window = MakeWindow(thread);
  TfmInstProc* const raw = window.get();
  agent_->OnBox = [&](const forms::MessageBoxInfo&) {
    // The run's end arrives while the question is open: the window forgets the run and stays
    // until the question is answered.
    EXPECT_TRUE(raw->Asking());
    TfmInstProc::Free(std::move(window));
    EXPECT_FALSE(raw->Visible());
    return forms::IDYES;
  };
  raw->BtnCancel->Click();
  EXPECT_EQ(thread.cancels.load(), 0);  // the Yes reached no run
  EXPECT_FALSE(gate_->Closed());
  application_.ProcessMessages();  // the window frees itself here (the sanitizers watch)
}

// A run whose setup libraries are loaded (a loader without records: its lines show its calls).
class LibraryRun : public TProgressSource {
 public:
  void CopyProgress(std::string& message, int32_t& position) override {
    message.clear();
    position = 0;
  }
  void CancelRun() override { ++cancels; }
  void WithLoader(const std::function<void(TCustomDLLLoader*)>& fn) override { fn(&loader); }
  TDllLoader loader;
  int cancels = 0;
};

std::vector<std::string>* loaderLines = nullptr;
void NIVSETUP_CALL KeepLoaderLine(const char* text) {
  loaderLines->emplace_back(text);
}

TEST_F(ProgressWindow, WithLibrariesLoadedCancelSuspendsThemAroundTheQuestion) {
  for (bool asking : {false, true}) {
    SCOPED_TRACE(asking ? "while they ask their questions" : "while the thread runs");
    std::vector<std::string> lines;
    loaderLines = &lines;
    LibraryRun run;
    run.loader.LogPrefix = "setup";
    run.loader.LogCallback = KeepLoaderLine;
    run.loader.Asking = asking;
    std::unique_ptr<TfmInstProc> window = MakeWindow(run);
    agent_->OnBox = [&](const forms::MessageBoxInfo&) {
      lines.push_back("question");
      // The thread is held only when it is not waiting for the libraries' questions already.
      EXPECT_EQ(gate_->Closed(), !asking);
      return forms::IDYES;
    };
    window->BtnCancel->Click();
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  " setup: IN procedure SUSPENDALL", " setup: OUT procedure SUSPENDALL", "question",
                  " setup: IN procedure RESUMEALL", " setup: OUT procedure RESUMEALL"}));
    EXPECT_EQ(run.cancels, 1);
    EXPECT_FALSE(gate_->Closed());
    TfmInstProc::Free(std::move(window));
    loaderLines = nullptr;
  }
}

TEST_F(ProgressWindow, ShowsTheProgressEvery200MsWhileVisibleAndItsCloseBoxOnlyHides) {
  ReportingThread thread(gate_);
  std::unique_ptr<TfmInstProc> window = MakeWindow(thread, rmAddDelete);
  EXPECT_EQ(plat::Cp1251ToUtf8(window->Caption()), "Добавление/Удаление подсистем NIV Test");
  EXPECT_EQ(plat::Cp1251ToUtf8(window->BtnCancel->Caption()), "Отмена");
  EXPECT_EQ(window->Timer1->Interval(), 200u);
  thread.Report(30);
  int idle = 0;
  std::vector<std::string> seen;
  agent_->OnIdle = [&](const forms::Screen&) {
    // Each wait with nothing done lets the clock run to the next tick of the timer.
    seen.push_back(window->ProcessMesLabel->Caption() + "@" +
                   std::to_string(window->ProgressBar->Position()));
    switch (++idle) {
      case 2:
        window->Close();  // the close box
        thread.Report(60);
        return true;
      case 4:
        window->Show();
        return true;
      case 6:
        forms::Application->Terminate();
        return true;
    }
    return false;
  };
  application_.Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"@0", "step 30@30", "step 30@30", "step 30@30",
                                            "step 30@30", "step 60@60"}));
  EXPECT_EQ(thread.cancels.load(), 0);
  EXPECT_EQ(agent_->Boxes().size(), 0u);
  TfmInstProc::Free(std::move(window));
}

TEST_F(ProgressWindow, CaptionsFollowTheRunModeAndTheLanguage) {
  ReportingThread thread(gate_);
  const std::vector<std::tuple<TLanguage, TRunMode, std::string>> cases = {
      {lgRussian, rmInstall, "Установка системы NIV Test"},
      {lgRussian, rmUninstall, "Деинсталляция системы NIV Test"},
      {lgEnglish, rmInstall, "Installation of system NIV Test"},
      {lgEnglish, rmAddDelete, "Add/Delete subsystems NIV Test"},
      {lgEnglish, rmUninstall, "Uninstallation of system NIV Test"},
  };
  for (const auto& [language, mode, caption] : cases) {
    Language = language;
    std::unique_ptr<TfmInstProc> window = MakeWindow(thread, mode);
    EXPECT_EQ(plat::Cp1251ToUtf8(window->Caption()), caption);
    EXPECT_EQ(window->BtnCancel->Caption(), language == lgEnglish ? "Cancel" : plat::A("Отмена"));
    EXPECT_TRUE(window->Timer1->Enabled());
    TfmInstProc::Free(std::move(window));
  }
}

}  // namespace
}  // namespace niv
