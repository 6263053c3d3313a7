/*
 * Keeps a tree of items and a progress bar for the forms library. Each item is held by a
 * unique_ptr in its parent's children_ or in TTreeNodes::roots_, and SiblingsOf picks the right
 * list, which all sibling navigation goes through. TTreeView flattens the items under expanded
 * parents into fixed-height rows and uses that layout for scrolling, hit tests and item points.
 * When a native peer exists, those questions go to it instead. Before any item is destroyed,
 * Forget reports it and its descendants to the view, so the selection never points at a freed
 * item.
 */
#include "forms/ComCtrls.h"

#include <algorithm>

namespace forms {

TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent, std::string text, void* data)
    : Text(std::move(text)), Data(data), owner_(owner), parent_(parent) {}

TTreeView* TTreeNode::TreeView() const {
  return owner_->Owner();
}

int TTreeNode::Level() const {
  int level = 0;
  // Counts the parents above the item: a root gives 0 and a grandchild gives 2.
  for (TTreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

int TTreeNode::Index() const {
  auto& siblings = owner_->SiblingsOf(parent_);
  // The place found last time holds unless siblings before it went: walking a long list of
  // siblings stays linear.
  if (indexHint_ < siblings.size() && siblings[indexHint_].get() == this)
    return static_cast<int>(indexHint_);
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) {
      indexHint_ = i;
      return static_cast<int>(i);
    }
  }
  // Reached only when the item is missing from its parent's list.
  return -1;
}

TTreeNode* TTreeNode::GetFirstChild() const {
  return children_.empty() ? nullptr : children_.front().get();
}

TTreeNode* TTreeNode::GetLastChild() const {
  return children_.empty() ? nullptr : children_.back().get();
}

TTreeNode* TTreeNode::GetNextSibling() const {
  auto& siblings = owner_->SiblingsOf(parent_);
  int i = Index();
  return i + 1 < static_cast<int>(siblings.size()) ? siblings[i + 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  int i = Index();
  return i > 0 ? owner_->SiblingsOf(parent_)[i - 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  // The walk starts at this item, then climbs. For the last child of the last root, no level has a
  // next sibling, so the loop ends with nullptr.
  for (const TTreeNode* n = this; n; n = n->parent_) {
    if (TTreeNode* next = n->GetNextSibling()) return next;
  }
  return nullptr;
}

bool TTreeNode::Selected() const {
  return TreeView() && TreeView()->Selected() == this;
}

void TTreeNode::Expand(bool recurse) {
  Expanded = true;
  if (recurse) {
    for (auto& c : children_) c->Expand(true);
  }
  // With recurse, each child raises its own OnExpanded before this item does.
  if (TreeView() && TreeView()->OnExpanded) TreeView()->OnExpanded(TreeView(), this);
}

void TTreeNode::Collapse(bool recurse) {
  Expanded = false;
  if (recurse) {
    for (auto& c : children_) c->Collapse(true);
  }
  if (TreeView() && TreeView()->OnCollapsed) TreeView()->OnCollapsed(TreeView(), this);
}

void TTreeNode::Delete() {
  // The owner destroys this object, so nothing may touch its members after this call.
  owner_->Delete(this);
}

std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::SiblingsOf(TTreeNode* parent) {
  return parent ? parent->children_ : roots_;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, std::string text) {
  return AddObject(sibling, std::move(text), nullptr);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, std::string text, void* data) {
  // The new item goes to the end of the sibling's list, not directly after the sibling.
  return AddChildObject(sibling ? sibling->Parent() : nullptr, std::move(text), data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, std::string text) {
  return AddChildObject(parent, std::move(text), nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, std::string text, void* data) {
  auto node = std::make_unique<TTreeNode>(this, parent, std::move(text), data);
  TTreeNode* raw = node.get();
  auto& siblings = SiblingsOf(parent);
  // The hint is the position push_back gives the item, so its first Index call hits without a
  // search.
  raw->indexHint_ = siblings.size();
  siblings.push_back(std::move(node));
  return raw;
}

void TTreeNodes::Forget(TTreeNode* node) {
  // Recursing through the children clears the selection when it is any item in the doomed subtree.
  if (view_) view_->NodeGoing(node);
  for (auto& c : node->children_) Forget(c.get());
}

void TTreeNodes::Clear() {
  for (auto& r : roots_) Forget(r.get());
  roots_.clear();
  // With no items left there are no rows, so the scroll goes back to the top.
  if (view_) view_->topRow_ = 0;
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (!node) return;
  // Forget runs before erase, because erase destroys the item and its whole subtree through the
  // unique_ptrs.
  Forget(node);
  auto& siblings = SiblingsOf(node->Parent());
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const auto& n) { return n.get() == node; });
  // Later siblings' index hints are now one too high, and their next Index call falls back to the
  // linear search.
  if (it != siblings.end()) siblings.erase(it);
}

int TTreeNodes::Count() const {
  int count = 0;
  // Collapsed items count too, because GetNext ignores Expanded.
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext()) ++count;
  return count;
}

TTreeNode* TTreeNodes::Item(int index) const {
  if (index < 0) return nullptr;
  TTreeNode* n = GetFirstNode();
  while (n && index-- > 0) n = n->GetNext();
  return n;
}

TTreeNode* TTreeNodes::GetFirstNode() const {
  return roots_.empty() ? nullptr : roots_.front().get();
}

void TTreeNodes::EndUpdate() {
  // An unmatched EndUpdate leaves the count at zero.
  if (updateCount_ > 0) --updateCount_;
}

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner), Items(this) {}

TTreeView::~TTreeView() {
  selected_ = nullptr;
  // Runs in the body, while Items and topRow_ still exist, because Clear calls back into this
  // view.
  Items.Clear();
}

void TTreeView::NodeGoing(TTreeNode* node) {
  if (selected_ == node) selected_ = nullptr;
}

void TTreeView::SetSelected(TTreeNode* node) {
  // OnChange fires only on a real change. NodeGoing clears the selection without firing it.
  if (node == selected_) return;
  selected_ = node;
  if (OnChange) OnChange(this, node);
}

std::vector<TTreeNode*> TTreeView::Rows() const {
  std::vector<TTreeNode*> rows;
  // Depth-first: an item is always a row, but its children are rows only while it is expanded.
  std::function<void(TTreeNode*)> add = [&](TTreeNode* n) {
    rows.push_back(n);
    if (!n->Expanded) return;
    for (int i = 0; i < n->Count(); ++i) add(n->Item(i));
  };
  for (int i = 0; i < Items.RootCount(); ++i) add(Items.Root(i));
  return rows;
}

int TTreeView::RowOf(const TTreeNode* node) const {
  std::vector<TTreeNode*> rows = Rows();
  auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Each level adds one Indent: level 1 with Indent 19 starts its picture at 38.
int TTreeView::PictureLeft(const TTreeNode* node) const {
  return (node->Level() + 1) * Indent;
}

int TTreeView::VisibleRowCount() const {
  // A Height of zero or less holds every row. Otherwise Height 100 holds 100/16 = 6 rows, and at
  // least 1.
  if (Height <= 0) return static_cast<int>(Rows().size());
  return std::max(1, Height / RowHeight);
}

void TTreeView::SetTopRow(int row) {
  const int rows = static_cast<int>(Rows().size());
  // With 20 rows and 6 visible, the top row stays within 0..14. With fewer rows than fit, it stays
  // 0.
  topRow_ = std::clamp(row, 0, std::max(0, rows - VisibleRowCount()));
}

TTreeViewPeer* TTreeView::NativeTree() const {
  return Peer() ? Peer()->AsTreeView() : nullptr;
}

void TTreeView::MakeVisible(TTreeNode* node) {
  if (!node) return;
  if (TTreeViewPeer* native = NativeTree()) {
    native->MakeVisible(node);
    return;
  }
  // Sets Expanded directly, so OnExpanded does not fire for the opened parents.
  for (TTreeNode* p = node->Parent(); p; p = p->Parent()) p->Expanded = true;
  const int row = RowOf(node);
  if (row < 0) return;
  if (row < topRow_) topRow_ = row;
  // Scrolls as little as possible: row 10 with top 0 and 6 visible gives top 5, making row 10 the
  // bottom row.
  if (row >= topRow_ + VisibleRowCount()) topRow_ = row - VisibleRowCount() + 1;
}

int TTreeView::ScreenRowOf(const TTreeNode* node) const {
  const int row = RowOf(node);
  // A hidden item has row -1, which is always below topRow_. With no Height, no lower bound
  // applies.
  if (row < topRow_ || (Height > 0 && row >= topRow_ + VisibleRowCount())) return -1;
  return row - topRow_;
}

THitTests TTreeView::GetHitTestInfoAt(int x, int y) const {
  if (TTreeViewPeer* native = NativeTree()) {
    TTreeNode* node = nullptr;
    return native->HitTest(x, y, node);
  }
  if (y < 0) return htAbove;
  if (x < 0) return htToLeft;
  if (Width > 0 && x >= Width) return htToRight;
  if (Height > 0 && y >= Height) return htBelow;
  std::vector<TTreeNode*> rows = Rows();
  // With topRow_ 2 and y 40, this is row 2 + 40/16 = 4.
  size_t row = static_cast<size_t>(topRow_ + y / RowHeight);
  if (row >= rows.size()) return htNowhere;
  const TTreeNode* node = rows[row];
  int left = PictureLeft(node);
  // Left of the last indent lie the ancestors' indents. The last indent holds the expand button.
  if (x < left - Indent) return htOnIndent;
  if (x < left) return node->HasChildren() && ShowButtons ? htOnButton : htOnIndent;
  if (StateImages) {
    if (x < left + StateImages->Width) return htOnItem | htOnStateIcon;
    left += StateImages->Width;
  }
  if (Images) {
    if (x < left + Images->Width) return htOnItem | htOnIcon;
    left += Images->Width;
  }
  // A 4-pixel gap, then 6 pixels a character: "Root" at level 0 with no images ends at 19+4+24 =
  // 47.
  int labelEnd = left + 4 + LabelCharWidth * static_cast<int>(node->Text.size());
  if (x < labelEnd) return htOnItem | htOnLabel;
  return htOnRight;
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
  if (TTreeViewPeer* native = NativeTree()) {
    TTreeNode* node = nullptr;
    native->HitTest(x, y, node);
    return node;
  }
  // Width is not checked, so points right of the view still give the row's item.
  if (y < 0 || x < 0 || (Height > 0 && y >= Height)) return nullptr;
  std::vector<TTreeNode*> rows = Rows();
  size_t row = static_cast<size_t>(topRow_ + y / RowHeight);
  return row < rows.size() ? rows[row] : nullptr;
}

bool TTreeView::IconPoint(const TTreeNode* node, int& x, int& y) const {
  // Without Images there is no picture point, even when the native peer could place one.
  if (TTreeViewPeer* native = NativeTree()) return Images && native->ItemPoint(node, true, x, y);
  int row = ScreenRowOf(node);
  if (row < 0 || !Images) return false;
  x = PictureLeft(node) + (StateImages ? StateImages->Width : 0) + Images->Width / 2;
  // The middle of the screen row: row 2 gives y = 40.
  y = row * RowHeight + RowHeight / 2;
  return true;
}

bool TTreeView::LabelPoint(const TTreeNode* node, int& x, int& y) const {
  if (TTreeViewPeer* native = NativeTree()) return native->ItemPoint(node, false, x, y);
  int row = ScreenRowOf(node);
  if (row < 0) return false;
  // Two pixels into the text, past any pictures.
  x = PictureLeft(node) + (StateImages ? StateImages->Width : 0) + (Images ? Images->Width : 0) + 2;
  y = row * RowHeight + RowHeight / 2;
  return true;
}

int TTreeView::ShownImageIndex(TTreeNode* node) {
  // A selected item runs both handlers and gives SelectedIndex. Any other item gives ImageIndex.
  if (node->Selected() && OnGetSelectedIndex) {
    if (OnGetImageIndex) OnGetImageIndex(this, node);
    OnGetSelectedIndex(this, node);
    return node->SelectedIndex;
  }
  if (OnGetImageIndex) OnGetImageIndex(this, node);
  return node->ImageIndex;
}

void TTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  THitTests hit = GetHitTestInfoAt(x, y);
  // Presses on the button, an indent or empty space select nothing, but the base handler still
  // runs.
  if (hit & htOnItem) {
    if (button == mbLeft || (button == mbRight && RightClickSelect)) {
      SetSelected(GetNodeAt(x, y));
    }
  }
  TWinControl::MouseDown(button, shift, x, y);
}

TDescription TTreeView::Describe() {
  TDescription d = Described(TRole::TreeView);
  d.Marks = TItemMarks::Tree;
  d.Actions |= acTick | acClickItem;
  // Every item is listed, hidden ones included, in GetNext order, so a description index matches
  // Items.Item for CheckAction.
  for (TTreeNode* n = Items.GetFirstNode(); n; n = n->GetNext()) {
    TItemDescription item;
    item.Text = n->Text;
    item.Level = n->Level();
    item.Current = n->Selected();
    // The item is shown only when every ancestor is expanded. Scrolling does not affect this.
    for (TTreeNode* p = n->Parent(); p; p = p->Parent()) item.Shown = item.Shown && p->Expanded;
    if (item.Shown) {
      try {
        item.Picture = ShownImageIndex(n);
      } catch (...) {
        item.Picture = -1;  // a failing image handler shows no picture
      }
    }
    d.Items.push_back(std::move(item));
  }
  return d;
}

bool TTreeView::CheckAction(TAction& action, std::string& why) {
  if (action.Kind != acTick && action.Kind != acClickItem)
    return TWinControl::CheckAction(action, why);
  // action.Item counts items in tree order, the same order Describe lists them.
  TTreeNode* node = Items.Item(action.Item);
  // The user scrolls a long tree (and opens the item's parents) to reach the item.
  if (node) MakeVisible(node);
  const bool tick = action.Kind == acTick;
  if (node && (tick ? IconPoint(node, action.X, action.Y) : LabelPoint(node, action.X, action.Y)))
    return true;
  why = "the tree " + Name + " shows no item \"" + action.Text + "\"" +
        (node && tick ? " with a picture" : "");
  return false;
}

void TTreeView::Act(const TAction& action) {
  if (action.Kind == acTick || action.Kind == acClickItem) {
    // acClickItem always presses with the left button. Any button other than left gets ssRight.
    const TMouseButton button = action.Kind == acTick ? action.Button : mbLeft;
    MouseDown(button, button == mbLeft ? ssLeft : ssRight, action.X, action.Y);
  } else {
    TWinControl::Act(action);
  }
}

TDescription TProgressBar::Describe() {
  TDescription d = Described(TRole::ProgressBar);
  // Span is at least 1, so equal Min and Max cause no division by zero.
  const int span = std::max(1, max_ - min_);
  // With range 0..100 and position 37, filled = 37*20/100 = 7, giving 7 '#' and 13 '.'.
  const int filled = (position_ - min_) * 20 / span;
  d.Summary = "[" + std::string(filled, '#') + std::string(20 - filled, '.') + "] " +
              std::to_string(position_) + " of " + std::to_string(min_) + ".." +
              std::to_string(max_);
  d.Value = std::to_string(position_);
  return d;
}

void TProgressBar::SetRange(int min, int max) {
  min_ = min;
  // A Max below Min is raised to Min, and the position is clamped into the new range.
  max_ = std::max(min, max);
  SetPosition(position_);
}

void TProgressBar::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
}

void TProgressBar::StepIt() {
  int next = position_ + Step;
  // Overshoot wraps from Min: in 0..100, position 95 with Step 10 gives 105, then 5.
  position_ = next > max_ ? min_ + (next - max_) : std::clamp(next, min_, max_);
  // An overshoot larger than the range (Step 250 from 0 gives 150) still ends at Max.
  position_ = std::clamp(position_, min_, max_);
}

void TProgressBar::StepBy(int delta) {
  // Unlike StepIt, this clamps and never wraps.
  SetPosition(position_ + delta);
}

}  // namespace forms
