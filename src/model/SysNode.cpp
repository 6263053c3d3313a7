/*
 * Builds a tree of subsystem nodes in which parents own their children, and a per-tree registry
 * that indexes every registered node by number and by view parent. The registry is intrusive: each
 * node carries link fields for three doubly linked chains, one of all nodes in registration order
 * and one per key in each index, so registering and unregistering are constant time. Index keys
 * are recorded at registration, and lookups check them against the current records, rebuilding
 * both indexes once when a record was edited afterwards. A node finds its tree by walking up its
 * ancestors and caches it.
 */
#include "model/SysNode.h"

#include <algorithm>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace niv {

// Selection state belongs to the target node: everything else is taken from source, and the three
// selection flags are restored afterwards.
void CopyInfo(TSubsystemInfo& target, const TSubsystemInfo& source) {
  const bool selected = target.Selected;
  const bool fully = target.FullySelected;
  const bool prior = target.PriorSelected;
  target = source;
  target.Selected = selected;
  target.FullySelected = fully;
  target.PriorSelected = prior;
}

namespace {

void RangeError(int index) {
  throw plat::EListError("List index out of bounds (" + plat::IntToStr(index) + ")");
}

}  // namespace

// Each node is unregistered, its children are taken out, and only then is it freed, so that no
// destructor recurses. The order is that of deleting the last child first at every level.
void TCustomSysNode::DestroySubtree(std::unique_ptr<TSysNode> root, TSysTree* tree) {
  std::vector<std::unique_ptr<TSysNode>> pending;
  pending.push_back(std::move(root));
  while (!pending.empty()) {
    std::unique_ptr<TSysNode> node = std::move(pending.back());
    pending.pop_back();
    // Each node leaves the index before it is freed at the end of this iteration, so the tree
    // keeps no link to freed memory.
    if (tree) tree->UnregisterNode(*node);
    auto& children = static_cast<TCustomSysNode&>(*node).children_;
    for (auto& child : children) pending.push_back(std::move(child));
    // Emptied so that the node's destructor, run when node goes out of scope, finds no children
    // left to free.
    children.clear();
  }
}

TCustomSysNode::~TCustomSysNode() {
  // A tree has emptied itself already; a node outside any tree has nobody to tell.
  while (!children_.empty()) {
    std::unique_ptr<TSysNode> child = std::move(children_.back());
    children_.pop_back();
    DestroySubtree(std::move(child), nullptr);
  }
}

TSysNode& TCustomSysNode::Add(std::unique_ptr<TSysNode> node) {
  TSysNode& added = *node;
  // The parent is set before registering, because registration reads ParentNode to find the tree
  // and to set ancestorsRegistered_; only the added node is registered, not any children it
  // already carries.
  added.parent_ = this;
  children_.push_back(std::move(node));
  RegisterNode(added);
  return added;
}

void TCustomSysNode::Delete(int index) {
  if (index < 0 || index >= Count()) RangeError(index);
  std::unique_ptr<TSysNode> child = std::move(children_[index]);
  children_.erase(children_.begin() + index);
  // The child leaves the vector first; then its whole subtree is unregistered from the owning tree
  // and freed.
  DestroySubtree(std::move(child), OwnerTree());
}

TSysNode& TCustomSysNode::Child(int index) const {
  if (index < 0 || index >= Count()) RangeError(index);
  return *children_[index];
}

void TCustomSysNode::Clear() {
  while (!children_.empty()) Delete(Count() - 1);
}

// --- TSysNode -----------------------------------------------------------------------------

TSysNode::TSysNode() {
  Info.Selected = true;
  Info.FullySelected = true;
}

TSysTree* TSysNode::OwnerTree() {
  // The tree found is cached; while none is found, the walk is repeated on every call.
  if (tree_) return tree_;
  for (TCustomSysNode* up = ParentNode(); up; up = up->ParentNode()) {
    TSysNode* node = up->AsNode();
    if (!node) {
      tree_ = up->OwnerTree();
      break;
    }
    if (node->tree_) {
      tree_ = node->tree_;
      break;
    }
  }
  return tree_;
}

void TSysNode::RegisterNode(TSysNode& node) {
  if (TSysTree* tree = OwnerTree()) tree->RegisterNode(node);
}

void TSysNode::UnregisterNode(TSysNode& node) {
  if (TSysTree* tree = OwnerTree()) tree->UnregisterNode(node);
}

TSysNode* TSysNode::FindNode(int32_t number) {
  // With one node of that number at most, and every ancestor known to the index, the tree's
  // answer is the same as that of the walk up the ancestors.
  if (registered_ && ancestorsRegistered_) {
    size_t count = 0;
    TSysNode* first = tree_->FindFirst(number, count);
    if (count <= 1) return first;
  }
  // With duplicate numbers, this node wins over its ancestors, the nearest ancestor over farther
  // ones, and the first ancestor that is not a TSysNode answers last.
  for (TCustomSysNode* up = this; up; up = up->ParentNode()) {
    TSysNode* node = up->AsNode();
    if (!node) return up->FindNode(number);
    if (node->Info.Number == number) return node;
  }
  return nullptr;
}

std::string TSysNode::ViewChildrenOf(int32_t number) {
  TSysTree* tree = OwnerTree();
  // Without a tree these give an empty list, and true for both checks below.
  return tree ? tree->ViewChildrenOf(number) : std::string();
}

bool TSysNode::AllViewChildrenFull(int32_t number) {
  TSysTree* tree = OwnerTree();
  return tree ? tree->AllViewChildrenFull(number) : true;
}

bool TSysNode::NoViewChildSelected(int32_t number) {
  TSysTree* tree = OwnerTree();
  return tree ? tree->NoViewChildSelected(number) : true;
}

// --- TSysTree -----------------------------------------------------------------------------

TSysTree::~TSysTree() {
  Clear();
}

void TSysTree::Append(Chain& chain, TSysNode& node, LinkOf link) {
  (node.*link).prev = chain.last;
  (node.*link).next = nullptr;
  if (chain.last)
    (chain.last->*link).next = &node;
  else
    chain.first = &node;
  chain.last = &node;
  ++chain.size;
}

void TSysTree::Remove(Chain& chain, TSysNode& node, LinkOf link) {
  TSysNode::Link& at = node.*link;
  if (at.prev)
    (at.prev->*link).next = at.next;
  else
    chain.first = at.next;
  if (at.next)
    (at.next->*link).prev = at.prev;
  else
    chain.last = at.prev;
  at = {};
  --chain.size;
}

void TSysTree::Index(TSysNode& node) {
  // The keys are stored so that Unindex finds the chains the node sits in even after its Info
  // changes.
  node.regNumber_ = node.Info.Number;
  node.regViewParent_ = node.Info.ViewParent;
  // Nodes are indexed in registration order, by RegisterNode and by Reindex alike.
  Append(byNumber_[node.regNumber_], node, &TSysNode::numberLink_);
  Append(byViewParent_[node.regViewParent_], node, &TSysNode::viewLink_);
}

void TSysTree::Unindex(std::unordered_map<int32_t, Chain>& index, int32_t key, TSysNode& node,
                       LinkOf link) {
  auto it = index.find(key);
  if (it == index.end()) return;
  Remove(it->second, node, link);
  // Empty chains are erased, so every chain the maps hold has a non-null first node, which
  // FindFirst reads.
  if (it->second.size == 0) index.erase(it);
}

void TSysTree::RegisterNode(TSysNode& node) {
  if (node.registered_) return;
  node.registered_ = true;
  node.tree_ = this;
  TSysNode* parent = node.ParentNode() ? node.ParentNode()->AsNode() : nullptr;
  // True when the node hangs directly from this tree, or when its parent is registered here with
  // the flag set; FindNode's shortcut relies on it, and it is set only here.
  node.ancestorsRegistered_ =
      node.ParentNode() == this ||
      (parent && parent->registered_ && parent->tree_ == this && parent->ancestorsRegistered_);
  Append(all_, node, &TSysNode::allLink_);
  Index(node);
}

void TSysTree::UnregisterNode(TSysNode& node) {
  if (!node.registered_ || node.tree_ != this) return;
  Unindex(byNumber_, node.regNumber_, node, &TSysNode::numberLink_);
  Unindex(byViewParent_, node.regViewParent_, node, &TSysNode::viewLink_);
  Remove(all_, node, &TSysNode::allLink_);
  node.registered_ = false;
}

void TSysTree::Reindex() {
  byNumber_.clear();
  byViewParent_.clear();
  // Rebuilt from all_ in registration order, using each node's current Number and ViewParent.
  Walk(all_, &TSysNode::allLink_, [&](TSysNode& node) {
    Index(node);
    return true;
  });
}

TSysNode* TSysTree::FindFirst(int32_t number, size_t& count) {
  count = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto it = byNumber_.find(number);
    if (it == byNumber_.end()) return nullptr;
    TSysNode* first = it->second.first;
    // Only the chain's first node is checked; a mismatch means a stale index, so both maps are
    // rebuilt once and the lookup repeated, and a second mismatch gives none with count 0.
    if (first->Info.Number == number) {
      count = it->second.size;
      return first;
    }
    Reindex();  // a record was changed after it was added
  }
  return nullptr;
}

TSysNode* TSysTree::FindNode(int32_t number) {
  size_t count = 0;
  return FindFirst(number, count);
}

const TSysTree::Chain* TSysTree::ViewChildren(int32_t number) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto it = byViewParent_.find(number);
    if (it == byViewParent_.end()) return nullptr;
    bool current = true;
    // A node whose ViewParent no longer matches means the index is stale, and both maps are
    // rebuilt once before looking again.
    Walk(it->second, &TSysNode::viewLink_, [&](TSysNode& node) {
      current = node.Info.ViewParent == number;
      return current;
    });
    if (current) return &it->second;
    Reindex();
  }
  return nullptr;
}

std::string TSysTree::ViewChildrenOf(int32_t number) {
  std::string list;
  if (const Chain* children = ViewChildren(number)) {
    Walk(*children, &TSysNode::viewLink_, [&](TSysNode& node) {
      if (!list.empty()) list += ',';
      // Numbers in registration order, for example "3,7" for children 3 and 7; empty when there
      // are none.
      list += plat::IntToStr(node.Info.Number);
      return true;
    });
  }
  return list;
}

bool TSysTree::AllViewChildrenFull(int32_t number) {
  // With no view children the answer is true, and likewise below.
  bool full = true;
  if (const Chain* children = ViewChildren(number))
    Walk(*children, &TSysNode::viewLink_, [&](TSysNode& node) {
      full = node.Info.FullySelected;
      return full;
    });
  return full;
}

bool TSysTree::NoViewChildSelected(int32_t number) {
  bool none = true;
  if (const Chain* children = ViewChildren(number))
    Walk(*children, &TSysNode::viewLink_, [&](TSysNode& node) {
      none = !node.Info.Selected;
      return none;
    });
  return none;
}

std::vector<TSysNode*> TSysTree::NodesWithViewParent(int32_t number) {
  std::vector<TSysNode*> nodes;
  if (const Chain* children = ViewChildren(number))
    Walk(*children, &TSysNode::viewLink_, [&](TSysNode& node) {
      nodes.push_back(&node);
      return true;
    });
  return nodes;
}

std::vector<TSysNode*> TSysTree::AllNodes() const {
  std::vector<TSysNode*> nodes;
  nodes.reserve(all_.size);
  Walk(all_, &TSysNode::allLink_, [&](TSysNode& node) {
    nodes.push_back(&node);
    return true;
  });
  return nodes;
}

// --- copies -------------------------------------------------------------------------------

void CopySubtree(const TCustomSysNode& source, TCustomSysNode& target) {
  // Each copy is added to its parent copy before it receives children.
  std::vector<std::pair<const TCustomSysNode*, TCustomSysNode*>> stack{{&source, &target}};
  std::vector<size_t> next{0};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    // index is advanced before the pushes below, which may reallocate next and leave this
    // reference dangling.
    size_t& index = next.back();
    if (index == from->Children().size()) {
      stack.pop_back();
      next.pop_back();
      continue;
    }
    const TSysNode& child = *from->Children()[index++];
    auto copy = std::make_unique<TSysNode>();
    // CopyInfo keeps the new node's default flags, so each copy starts selected and fully selected
    // whatever the source's state.
    CopyInfo(copy->Info, child.Info);
    TSysNode& added = to->Add(std::move(copy));
    stack.emplace_back(&child, &added);
    next.push_back(0);
  }
}

}  // namespace niv
