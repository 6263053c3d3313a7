#pragma once
// A control's native window. The window framework's objects hold the program's state and run
// its handlers; a back end that shows real windows gives each control a peer that keeps its
// window in step with the control and turns the window's messages into the control's input.
#include "forms/Accessible.h"

namespace forms {

class TNativePeer {
 public:
  virtual ~TNativePeer() = default;
  // Carries out a user's action (checked and with the focus moved already) through the
  // window's own messages, which reach the control's handlers as a person's input does; false
  // when the control is to act itself.
  virtual bool Act(const TAction& action) { return false; }
  // The control moved the focus to itself.
  virtual void Focused() {}
};

}  // namespace forms
