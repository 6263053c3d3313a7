#pragma once
// The steps of the install thread in the test process, with a wizard that is built but never
// shown; it goes before the machine does.
#include <memory>

#include "RunStepFixture.h"
#include "ui/InstDlg.h"

namespace niv::testing {

class WizardStepTest : public RunStepTest {
 protected:
  void SetUp() override {
    RunStepTest::SetUp();
    wizard_ = std::make_unique<TfmInstDlg>(nullptr);
  }
  void TearDown() override {
    wizard_.reset();
    RunStepTest::TearDown();
  }
  std::unique_ptr<TfmInstDlg> wizard_;
};

}  // namespace niv::testing
