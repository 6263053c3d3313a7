// The subsystem selection page: the check pictures of the component tree, switching a subsystem
// by its picture, the description memo and the required space.
#include "model/ArchiveList.h"
#include "model/Selection.h"
#include "platform/Text.h"
#include "ui/InstDlg.h"

namespace niv {

namespace {

enum TTreePicture : int { tpFull = 0, tpPart = 1, tpNone = 2 };

TSysNode* NodeOf(const forms::TTreeNode* item) {
  return item ? static_cast<TSysNode*>(item->Data) : nullptr;
}

// Pairs BeginUpdate and EndUpdate also when a selection rule raises.
struct TreeUpdate {
  forms::TTreeNodes& items;
  explicit TreeUpdate(forms::TTreeNodes& i) : items(i) { items.BeginUpdate(); }
  ~TreeUpdate() { items.EndUpdate(); }
};

}  // namespace

void TfmInstDlg::ComponentTreeGetImageIndex(forms::TTreeNode* item) {
  const TSysNode* node = NodeOf(item);
  if (!node) return;
  const TSubsystemInfo& info = node->Info;
  if (!info.Selected) {
    item->ImageIndex = tpNone;
  } else if (info.ViewOnly) {
    item->ImageIndex = info.FullySelected ? tpFull : tpPart;
  } else {
    item->ImageIndex = AllChildrenFull(*node) ? tpFull : tpPart;
  }
}

void TfmInstDlg::ComponentTreeGetSelectedIndex(forms::TTreeNode* item) {
  item->SelectedIndex = item->ImageIndex;
}

void TfmInstDlg::ComponentTreeMouseDown(forms::TMouseButton, int x, int y) {
  // Only a press on an item's picture switches it, with any button; a press on the text only
  // selects the item, which the view has done already.
  const forms::THitTests hit = ComponentTree->GetHitTestInfoAt(x, y);
  if (!(hit & forms::htOnItem) || !(hit & forms::htOnIcon)) return;
  TSysNode* node = NodeOf(ComponentTree->GetNodeAt(x, y));
  if (!node) return;
  {
    TreeUpdate update(ComponentTree->Items);
    if (node->Info.Selected)
      DeselectNode(*node);
    else
      SelectNode(*node);
  }
  Label15->SetCaption(RequiredSizeK() + " K");
}

void TfmInstDlg::ComponentTreeChange(forms::TTreeNode* item) {
  DescrMemo->Clear();
  const TSysNode* node = NodeOf(item);
  if (!node) return;
  DescrMemo->Lines.Add(node->Info.FullName);
  // The caret at the start, so that the memo shows its beginning.
  DescrMemo->SelStart = 0;
  DescrMemo->SelLength = 1;
}

int64_t TfmInstDlg::RequiredK() {
  TArchiveList list;
  if (FullTree) AddArchivesOf(*FullTree, list, true);
  RemoveDuplicateArchives(list);
  const int64_t bytes = ArchiveSizes ? SumSizes(*ArchiveSizes, list) : 0;
  const int64_t k = SizeKWithMargin(bytes) - InstalledSizeK;
  return k < 0 ? 0 : k;
}

std::string TfmInstDlg::RequiredSizeK() {
  return plat::IntToStr(RequiredK());
}

}  // namespace niv
