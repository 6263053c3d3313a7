#include "setuplib/TreeBlock.h"

#include <cstring>
#include <limits>
#include <string>

#include "app/RunState.h"
#include "model/TreeCopies.h"

namespace niv {
namespace {

constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max();

// The nodes of a subtree in the order of their blocks, each with the sizes its block needs.
struct Planned {
  const TSysNode* node;
  int64_t h;      // 14 + P + Q + R
  int64_t total;  // 4 + L: the whole block with its children
  size_t parent;  // index of the parent's entry; the root's is itself
  size_t entries = 1;
};

// Sizes of every block, computed without recursion: children follow their parent in the plan,
// so one pass backwards adds each block to its parent. Empty when a length exceeds 32 bits.
std::vector<Planned> Plan(const TSysNode& root) {
  std::vector<Planned> plan;
  auto add = [&plan](const TSysNode& node, size_t parent) {
    const TSubsystemInfo& info = node.Info;
    const int64_t h = 14 + static_cast<int64_t>(info.LibraryName.size()) +
                      static_cast<int64_t>(info.Parameter.size()) +
                      static_cast<int64_t>(info.ShortName.size());
    plan.push_back({&node, h, 12 + h, parent});
  };
  add(root, 0);
  // Depth first, children in order: a stack of (entry, next child).
  std::vector<std::pair<size_t, size_t>> stack{{0, 0}};
  while (!stack.empty()) {
    auto& [entry, next] = stack.back();
    const TSysNode& node = *plan[entry].node;
    if (next == node.Children().size()) {
      stack.pop_back();
      continue;
    }
    const size_t parent = entry;
    add(*node.Children()[next++], parent);
    stack.emplace_back(plan.size() - 1, 0);
  }
  for (size_t i = plan.size(); i-- > 1;) {
    plan[plan[i].parent].total += plan[i].total;
    plan[plan[i].parent].entries += plan[i].entries;
  }
  for (const Planned& p : plan)
    if (p.total - 4 > kMaxLength) return {};
  return plan;
}

void PutInt(uint8_t* at, int64_t value) {
  const auto v = static_cast<uint32_t>(static_cast<int32_t>(value));
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

uint8_t* PutText(uint8_t* at, const std::string& text) {
  PutInt(at, static_cast<int64_t>(text.size()));
  if (!text.empty()) std::memcpy(at + 4, text.data(), text.size());
  return at + 4 + text.size();
}

}  // namespace

int64_t BlockSize(const TSysNode& node) {
  const std::vector<Planned> plan = Plan(node);
  return plan.empty() ? -1 : plan.front().total;
}

size_t WriteBlock(const TSysNode& node, uint8_t* buffer, size_t capacity,
                  std::vector<TBlockEntry>* layout) {
  const std::vector<Planned> plan = Plan(node);
  if (plan.empty() || !buffer || static_cast<uint64_t>(plan.front().total) > capacity) return 0;
  if (layout) layout->clear();
  // The blocks lie in plan order: each starts right after the header and count of the one
  // before.
  size_t offset = 0;
  for (const Planned& p : plan) {
    const TSubsystemInfo& info = p.node->Info;
    uint8_t* at = buffer + offset;
    PutInt(at, p.total - 4);
    PutInt(at + 4, p.h);
    at[8] = at[9] = info.Selected ? 1 : 0;
    uint8_t* text = PutText(at + 10, info.LibraryName);
    text = PutText(text, info.Parameter);
    text = PutText(text, info.ShortName);
    PutInt(text, p.node->Count());
    if (layout) {
      layout->push_back({offset, static_cast<int32_t>(p.total - 4), static_cast<int32_t>(p.h),
                         static_cast<int32_t>(info.LibraryName.size()),
                         static_cast<int32_t>(info.Parameter.size()),
                         static_cast<int32_t>(info.ShortName.size()), p.node->Count(), p.entries});
    }
    offset += static_cast<size_t>(12 + p.h);
  }
  return offset;
}

std::unique_ptr<TTreeBlock> TTreeBlock::Make(const TSysNode& node) {
  const int64_t size = BlockSize(node);
  if (size <= 0) return nullptr;
  auto block = std::make_unique<TTreeBlock>();
  block->bytes_ = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
  block->size_ = static_cast<size_t>(size);
  if (WriteBlock(node, block->bytes_.get(), block->size_, &block->layout_) != block->size_)
    return nullptr;
  return block;
}

int32_t TTreeBlock::ReadInt(size_t offset) const {
  const uint8_t* at = bytes_.get() + offset;
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 |
                              static_cast<uint32_t>(at[3]) << 24);
}

bool TTreeBlock::Intact(int entry) const {
  if (entry < 0 || static_cast<size_t>(entry) >= layout_.size()) return false;
  const TBlockEntry& e = layout_[entry];
  // Every place below was written by WriteBlock inside the allocation.
  const size_t q = e.Offset + 14 + e.P;
  const size_t r = q + 4 + e.Q;
  return ReadInt(e.Offset) == e.L && ReadInt(e.Offset + 4) == e.H &&
         ReadInt(e.Offset + 10) == e.P && ReadInt(q) == e.Q && ReadInt(r) == e.R &&
         ReadInt(e.Offset + 8 + e.H) == e.C;
}

uint8_t TTreeBlock::Mark(int entry) const {
  return bytes_[layout_.at(entry).Offset + 8];
}

int TTreeBlock::ChildBlock(int parent, int index) const {
  if (parent < 0 || static_cast<size_t>(parent) >= layout_.size() || index < 0) return kNone;
  if (!Intact(parent)) {
    LogLine(" error getting pointer");
    return kNone;
  }
  if (index >= layout_[parent].C) return kNone;
  // The walk over the child blocks before it: each of their lengths must be as written.
  size_t child = static_cast<size_t>(parent) + 1;
  for (int i = 0; i < index; ++i) {
    if (ReadInt(layout_[child].Offset) != layout_[child].L) {
      LogLine(" error getting pointer");
      return kNone;
    }
    child += layout_[child].Entries;
  }
  if (!Intact(static_cast<int>(child))) {
    LogLine(" error getting pointer");
    return kNone;
  }
  return static_cast<int>(child);
}

bool ReadBackMarks(TSysNode& node, const TTreeBlock* block) {
  if (!block) return node.Info.FullySelected;
  // A node's own flags from its mark, before its children are read.
  auto settle = [block](TSysNode& n, int entry) {
    if (n.ParentNode() && n.ParentNode()->AsNode()) n.Info.Selected = block->Mark(entry) != 0;
    if (n.Info.PriorSelected) n.Info.Selected = true;
    n.Info.FullySelected = n.Info.Selected;
  };
  // Whether the node's children are read: its block readable and as many children as the tree.
  auto childrenRead = [block](const TSysNode& n, int entry) {
    return block->Intact(entry) && block->Layout()[entry].C == n.Count();
  };
  struct Frame {
    TSysNode* node;
    int entry;
    int next;
    bool read;
  };
  settle(node, 0);
  bool topRead = childrenRead(node, 0);
  if (!block->Intact(0)) LogLine(" error getting pointer");
  std::vector<Frame> stack{{&node, 0, 0, topRead}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (!frame.read || frame.next == frame.node->Count()) {
      const bool full = frame.node->Info.FullySelected;
      stack.pop_back();
      if (!stack.empty() && !full) stack.back().node->Info.FullySelected = false;
      continue;
    }
    const int index = frame.next++;
    TSysNode& child = frame.node->Child(index);
    const int entry = block->ChildBlock(frame.entry, index);
    if (entry == TTreeBlock::kNone) {
      // Left as it was; its flag still counts for the parent.
      if (!child.Info.FullySelected) frame.node->Info.FullySelected = false;
      continue;
    }
    settle(child, entry);
    stack.push_back({&child, entry, 0, childrenRead(child, entry)});
  }
  return node.Info.FullySelected;
}

bool TakeTopLevelResult(TSysNode& node) {
  const bool result = node.Info.Selected;
  ForEachBelow(node, [result](TSysNode& n) { n.Info.Selected = result || n.Info.PriorSelected; });
  return ComputeFull(node);
}

}  // namespace niv
