// The message loop with threads, timers, modal waits and exceptions, on small forms of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "forms/Agent.h"
#include "forms/Application.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/MessageBox.h"
#include "forms/StdCtrls.h"
#include "forms/Thread.h"

namespace forms {
namespace {

// A thread that runs a function as its body.
class BodyThread : public TThread {
 public:
  // Created suspended (the true argument), so a test can set OnTerminate, FreeOnTerminate and its
  // captures before Resume starts the body.
  explicit BodyThread(std::function<void(BodyThread&)> body)
      : TThread(true), body_(std::move(body)) {}
  using TThread::Synchronize;

 protected:
  // The body gets the thread itself so it can call Synchronize and set ReturnValue.
  void Execute() override { body_(*this); }

 private:
  std::function<void(BodyThread&)> body_;
};

// Each test gets a fresh application and a recording agent; scope is declared last, so it is built
// after agent and destroyed before it, and the agent is current for the whole test.
struct LoopTest : ::testing::Test {
  TApplication app;
  RecordingAgent agent;
  ScopedAgent scope{agent};
};

TEST_F(LoopTest, ASynchronisedCallCompletesWhileTheMainThreadShowsAModalBox) {
  bool synced = false;  // main thread only
  std::thread::id syncThread;
  // An answer of 0 leaves the box open and its loop running, so the box closes only after the
  // worker's synchronised call has set synced.
  agent.OnBox = [&](const MessageBoxInfo&) { return synced ? IDOK : 0; };
  BodyThread worker([&](BodyThread& self) {
    self.Synchronize([&] {
      synced = true;
      syncThread = std::this_thread::get_id();
    });
  });
  worker.Resume();
  // The box can only be answered once the worker's call ran inside the box's own loop.
  EXPECT_EQ(ShowMessageBox("Wait for the worker", "", MB_OK), IDOK);
  // The box has returned, so the worker only has to finish; WaitFor joins it.
  worker.WaitFor();
  EXPECT_TRUE(synced);
  // The synchronised lambda ran on the main thread, the one running the box's loop.
  EXPECT_EQ(syncThread, std::this_thread::get_id());
}

TEST_F(LoopTest, ATimerFiresDuringAModalWait) {
  auto form = MakeForm<TForm>();
  TTimer* timer = form->Make<TTimer>("Timer1");
  timer->SetInterval(5000);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) {
    if (++ticks == 3) form->SetModalResult(mrOk);
  };
  // Now reads the application's clock: a modal wait with nothing to do moves it to the next timer
  // tick, so three ticks of 5000 ms give at least 15000.
  uint64_t before = app.Now();
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(ticks, 3);
  // Fifteen seconds passed on the application's clock, none on the wall clock.
  EXPECT_GE(app.Now() - before, 15000u);
  EXPECT_FALSE(form->Visible());
}

TEST_F(LoopTest, ATimerFiresWhileABoxWaitsForItsAnswer) {
  auto form = MakeForm<TForm>();
  TTimer* timer = form->Make<TTimer>("Poll");
  timer->SetInterval(200);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) { ++ticks; };
  // Each 0 keeps the box waiting; the 200 ms timer ticks meanwhile, and the second tick lets the
  // box be answered No.
  agent.OnBox = [&](const MessageBoxInfo&) { return ticks >= 2 ? IDNO : 0; };
  EXPECT_EQ(ShowMessageBox("Abort installation?", "", MB_YESNO), IDNO);
  EXPECT_EQ(ticks, 2);
}

TEST_F(LoopTest, TheTerminationHandlerRunsOnTheMainThreadAfterExecute) {
  std::atomic<bool> executed{false};
  std::thread::id handlerThread;
  bool executedBeforeHandler = false;
  // Allocated with new and never deleted here: FreeOnTerminate makes the thread free itself once
  // it ends.
  auto* worker = new BodyThread([&](BodyThread&) { executed = true; });
  worker->FreeOnTerminate = true;
  // The handler records its thread and whether the body had already run, then ends the loop so Run
  // returns.
  worker->OnTerminate = [&](TObject*) {
    handlerThread = std::this_thread::get_id();
    executedBeforeHandler = executed;
    app.Terminate();
  };
  worker->Resume();
  app.Run();
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
  EXPECT_TRUE(executedBeforeHandler);
}

TEST_F(LoopTest, WaitForOnTheMainThreadRunsSynchronisedCalls) {
  int calls = 0;
  bool terminated = false;
  BodyThread worker([&](BodyThread& self) {
    for (int i = 0; i < 5; ++i) self.Synchronize([&] { ++calls; });
  });
  worker.OnTerminate = [&](TObject*) { terminated = true; };
  worker.Resume();
  // No message loop runs here, so the five synchronised calls and the OnTerminate handler are all
  // serviced inside WaitFor before it returns.
  worker.WaitFor();
  EXPECT_EQ(calls, 5);
  EXPECT_TRUE(terminated);
  EXPECT_TRUE(worker.Finished());
}

// A thread that frees itself and is waited for: its end must not free it under the waiter, which
// still reads its state (the address sanitizer sees that read otherwise).
class CountedThread : public BodyThread {
 public:
  CountedThread(std::function<void(BodyThread&)> body, std::atomic<int>& frees)
      : BodyThread(std::move(body)), frees_(frees) {}
  // Counts destructions, so the test can check that the thread is freed exactly once.
  ~CountedThread() override { ++frees_; }

 private:
  std::atomic<int>& frees_;
};

TEST_F(LoopTest, AThreadThatFreesItselfIsFreedByItsWaiterOnceTheWaitIsOver) {
  std::atomic<int> frees{0};
  // The main thread is inside WaitFor when the thread ends: it runs the thread's calls.
  auto* worker = new CountedThread(
      [](BodyThread& self) {
        self.Synchronize([] {});
        self.ReturnValue = 7;
      },
      frees);
  worker->FreeOnTerminate = true;
  worker->Resume();
  // WaitFor returns the body's ReturnValue; the thread frees itself only after the wait, so
  // reading it during the wait stays valid.
  EXPECT_EQ(worker->WaitFor(), 7);
  // Freed exactly once, after the wait, not during it.
  EXPECT_EQ(frees, 1);

  // A thread that may have freed itself before the wait begins: the wait returns either way and
  // the thread is freed once.
  auto* quick = new CountedThread([](BodyThread&) {}, frees);
  quick->FreeOnTerminate = true;
  quick->OnTerminate = [&](TObject*) { app.Terminate(); };
  quick->Resume();
  app.Run();
  // The static form takes the pointer instead of calling a member on an object that may already
  // have been freed.
  TThread::WaitFor(quick);
  EXPECT_EQ(frees, 2);
}

TEST_F(LoopTest, AnExceptionOfASynchronisedCallComesBackToTheThread) {
  std::string caught;
  BodyThread worker([&](BodyThread& self) {
    try {
      // The throw happens on the main thread inside the synchronised call; Synchronize rethrows it
      // on the worker, keeping its class name and message.
      self.Synchronize([] { throw plat::EListError("List index out of bounds (3)"); });
    } catch (const plat::Exception& e) {
      caught = e.ClassName() + ": " + e.Message();
    }
  });
  worker.Resume();
  worker.WaitFor();
  EXPECT_EQ(caught, "EListError: List index out of bounds (3)");
}

TEST_F(LoopTest, ABoxOfAWorkerThreadWhileTheLoopRunsIsAnsweredInTheMainThread) {
  std::thread::id answeredOn;
  agent.OnBox = [&](const MessageBoxInfo&) {
    answeredOn = std::this_thread::get_id();
    return IDYES;
  };
  std::atomic<int> answer{0};
  auto* worker = new BodyThread([&](BodyThread&) {
    // The box is raised on the worker while the main loop runs; the agent answers it on the main
    // thread and marks it FromWorkerThread.
    answer = ShowMessageBox("Replace the file?", "", MB_YESNO | MB_TASKMODAL);
  });
  worker->FreeOnTerminate = true;
  worker->OnTerminate = [&](TObject*) { app.Terminate(); };
  worker->Resume();
  app.Run();
  EXPECT_EQ(answer, IDYES);
  EXPECT_EQ(answeredOn, std::this_thread::get_id());
  ASSERT_EQ(agent.Boxes().size(), 1u);
  EXPECT_TRUE(agent.Boxes()[0].FromWorkerThread);
}

TEST_F(LoopTest, AnExceptionInAHandlerReachesTheApplicationsHandlerAndTheLoopGoesOn) {
  auto form = MakeForm<TForm>();
  TTimer* timer = form->Make<TTimer>("Tick");
  timer->SetInterval(10);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) {
    // Only the first tick throws; the second reaches Terminate, so ticks ends at 2 and exactly one
    // exception is reported.
    if (++ticks == 1) throw plat::EConvertError("'x' is not a valid integer value");
    app.Terminate();
  };
  std::vector<std::string> reported;
  // Because OnException is set, the exception goes to it, with the timer as the sender, instead of
  // to a box.
  app.OnException = [&](TObject* sender, const plat::Exception& e) {
    reported.push_back(e.ClassName() + " : " + e.Message());
    EXPECT_EQ(sender, timer);
  };
  app.Run();
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(reported, std::vector<std::string>{"EConvertError : 'x' is not a valid integer value"});
}

TEST_F(LoopTest, WithoutAHandlerAnExceptionIsShownInABox) {
  // The error box needs an answer queued in advance, or it would stop the run.
  agent.QueueAnswer(IDOK);
  app.Title = "Setup";
  // No OnException is set, so this exception is shown as a box whose flags include MB_ICONERROR;
  // the second posted call then ends the loop.
  app.Post([] { throw plat::Exception("Disk error"); });
  app.Post([&] { app.Terminate(); });
  app.Run();
  ASSERT_EQ(agent.Boxes().size(), 1u);
  EXPECT_EQ(agent.Boxes()[0].Text, "Disk error");
  EXPECT_EQ(agent.Boxes()[0].Flags & MB_ICONERROR, MB_ICONERROR);
}

TEST_F(LoopTest, ProcessMessagesRunsWhatIsPendingWithoutWaitingForInput) {
  int posted = 0;
  app.Post([&] { ++posted; });
  app.Post([&] { ++posted; });
  // Throws if the loop ever waits for input, so the test fails unless ProcessMessages runs only
  // what is already posted.
  agent.OnIdle = [](const Screen&) -> bool { throw std::logic_error("asked for input"); };
  app.ProcessMessages();
  EXPECT_EQ(posted, 2);
  app.ProcessMessages();  // nothing pending: returns at once
  EXPECT_EQ(posted, 2);
}

TEST_F(LoopTest, AModalWaitThatNothingCanEndStopsTheRun) {
  auto form = MakeForm<TForm>();
  form->SetCaption("Lonely");
  try {
    // No handler, timer or queued answer can end this wait, so the agent throws EAgentStop naming
    // the form's caption.
    form->ShowModal();
    FAIL() << "the wait did not stop";
  } catch (const EAgentStop& stop) {
    EXPECT_NE(std::string(stop.what()).find("Lonely"), std::string::npos) << stop.what();
  }
}

TEST_F(LoopTest, ClosingAModalFormAsksItsCloseHandlers) {
  auto form = MakeForm<TForm>();
  TButton* ok = form->Make<TButton>("BtnOk");
  ok->ModalResult = mrOk;
  int refusals = 0;
  // The first query gives canClose = (1 > 1), which is false, so the form stays; the second gives
  // 2 > 1 and lets it close.
  form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++refusals > 1; };
  int presses = 0;
  agent.OnIdle = [&](const Screen& screen) {
    // Presses only while this form is the modal one on screen.
    if (screen.ModalForm != form.get()) return false;
    ++presses;
    ok->Click();
    return true;
  };
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(presses, 2);  // the first close was refused and the form stayed
}

TEST_F(LoopTest, ClosingTheMainFormEndsTheApplication) {
  // The first form created becomes MainForm.
  TForm* main = app.CreateForm<TForm>();
  TForm* other = app.CreateForm<TForm>();
  EXPECT_EQ(app.MainForm, main);
  bool closed = false;
  other->OnClose = [&](TObject*, TCloseAction& action) {
    closed = true;
    // With caFree the closed form is freed, leaving only the main form among the application's
    // components.
    action = caFree;
  };
  agent.OnIdle = [&](const Screen&) {
    if (!closed) {
      other->Close();  // freed once the loop has control again
    } else {
      // Closing MainForm terminates the application, so Run returns.
      main->Close();
    }
    return true;
  };
  other->Show();
  app.Run();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(app.ComponentCount(), 1);  // the freed form is gone
}

}  // namespace
}  // namespace forms
