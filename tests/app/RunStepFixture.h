#pragma once
// The steps of a run in a fresh machine, outside the install thread: a progress record that keeps
// every report and can play a cancel, the log without time stamps, and an agent that answers
// every box with its first button and keeps them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LogMachineFixture.h"
#include "app/RunProgress.h"
#include "app/RunState.h"
#include "forms/Agent.h"
#include "forms/Application.h"
#include "platform/Text.h"

namespace niv::testing {

class RecordingProgress : public TRunProgress {
 public:
  struct Report {
    int32_t position;
    std::string message;
  };
  // The report after which the run counts as cancelled (its own answer is already false); -1:
  // never.
  int cancelAt = -1;
  std::vector<Report> reports;

  bool SetProgress(int32_t position, std::string_view message, uint32_t extra) override {
    position_ = position;
    message_ = message;
    extra_ = extra;
    reports.push_back({position, std::string(message)});
    if (cancelAt >= 0 && static_cast<int>(reports.size()) > cancelAt) cancelled_ = true;
    return !cancelled_;
  }
  int32_t ProgressPosition() const override { return position_; }
  std::string ProgressMessage() const override { return message_; }
  uint32_t ProgressExtra() const override { return extra_; }
  bool Cancelled() const override { return cancelled_; }
  void SetProgressPosition(int32_t position) override { position_ = position; }
  void SetProgressMessage(std::string_view message) override { message_ = message; }
  void Cancel() { cancelled_ = true; }

  std::vector<int32_t> Positions() const {
    std::vector<int32_t> out;
    for (const Report& r : reports) out.push_back(r.position);
    return out;
  }

 private:
  int32_t position_ = 0;
  std::string message_;
  uint32_t extra_ = 0;
  bool cancelled_ = false;
};

class RunStepTest : public LogMachineTest {
 protected:
  void SetUp() override {
    LogMachineTest::SetUp();
    run_ = RecordingProgress();
    agent_ = std::make_unique<forms::RecordingAgent>();
    agent_->OnBox = [](const forms::MessageBoxInfo& box) { return box.Buttons().front(); };
    scope_ = std::make_unique<forms::ScopedAgent>(*agent_);
  }
  // A test may call TearDown and SetUp again to start over in a fresh machine.
  void TearDown() override {
    scope_.reset();
    agent_.reset();
    LogMachineTest::TearDown();
  }
  // The log's lines (UTF-8).
  std::vector<std::string> Log() const {
    std::vector<std::string> lines = LogLines();
    for (std::string& line : lines) line = plat::Cp1251ToUtf8(line);
    return lines;
  }
  // The texts of the boxes shown (UTF-8).
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const forms::MessageBoxInfo& box : agent_->Boxes())
      texts.push_back(plat::Cp1251ToUtf8(box.Text));
    return texts;
  }

  forms::TApplication application_;
  std::unique_ptr<forms::RecordingAgent> agent_;
  std::unique_ptr<forms::ScopedAgent> scope_;
  RecordingProgress run_;
};

}  // namespace niv::testing
