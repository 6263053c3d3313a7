#pragma once
// A control's native window. The window framework's objects hold the program's state and run
// its handlers; a back end that shows real windows gives each control a peer that keeps its
// window in step with the control and turns the window's messages into the control's input.
#include <cstdint>

#include "forms/Accessible.h"

namespace forms {

class TTreeNode;

// What a tree view's native window knows better than the framework: where its items are.
class TTreeViewPeer {
 public:
  virtual ~TTreeViewPeer() = default;
  // The hit-test bits of ComCtrls.h for a point of the view, and the item there.
  virtual uint32_t HitTest(int x, int y, TTreeNode*& node) = 0;
  // A point inside the item's picture or text; false when the item is not in view.
  virtual bool ItemPoint(const TTreeNode* node, bool picture, int& x, int& y) = 0;
  virtual void MakeVisible(TTreeNode* node) = 0;
};

class TNativePeer {
 public:
  virtual ~TNativePeer() = default;
  // Carries out a user's action (checked and with the focus moved already) through the
  // window's own messages, which reach the control's handlers as a person's input does; false
  // when the control is to act itself.
  virtual bool Act(const TAction& action) { return false; }
  // The control moved the focus to itself.
  virtual void Focused() {}
  // The tree view's window, when this is one.
  virtual TTreeViewPeer* AsTreeView() { return nullptr; }
};

}  // namespace forms
