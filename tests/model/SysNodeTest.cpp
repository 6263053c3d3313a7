/*
 * Exercises the subsystem tree: adding and deleting nodes, lookups by number, view-parent queries
 * and copying a subtree. Any node answers FindNode for the whole tree, because the tree registers
 * nodes by number. These tests check that registration follows deletions, duplicate numbers,
 * branches built while detached and changed numbers.
 */
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "platform/Exceptions.h"

namespace niv::test {
namespace {

std::unique_ptr<TSysNode> NewNode(int32_t number, int32_t viewParent = 0) {
  auto node = std::make_unique<TSysNode>();
  node->Info.Number = number;
  node->Info.ViewParent = viewParent;
  return node;
}

// FindNode and ViewChildrenOf search the whole tree from any node, and b and c both name view
// parent 1. AllViewChildrenFull holds when there is no view child, as for 7.
TEST(SysTree, AnswersForTheWholeTreeFromAnyNode) {
  TSysTree tree;
  TSysNode& a = tree.Add(NewNode(1));
  TSysNode& b = a.Add(NewNode(2, 1));
  TSysNode& c = b.Add(NewNode(3, 1));
  TSysNode& d = tree.Add(NewNode(4, 2));
  EXPECT_EQ(tree.AllNodesCount(), 4);
  EXPECT_EQ(c.FindNode(4), &d);
  EXPECT_EQ(d.FindNode(3), &c);
  EXPECT_EQ(c.FindNode(99), nullptr);
  EXPECT_EQ(d.ViewChildrenOf(1), "2,3");
  EXPECT_EQ(c.ViewChildrenOf(5), "");
  EXPECT_EQ(b.ParentNode(), &a);
  EXPECT_EQ(a.ParentNode(), &tree);

  c.Info.FullySelected = false;
  EXPECT_FALSE(d.AllViewChildrenFull(1));
  EXPECT_TRUE(d.AllViewChildrenFull(2));
  EXPECT_TRUE(a.AllViewChildrenFull(7));
  EXPECT_FALSE(a.NoViewChildSelected(2));
  d.Info.Selected = false;
  EXPECT_TRUE(a.NoViewChildSelected(2));
}

// With two nodes numbered 5, a node finds itself first. The tree and parent, neither numbered 5,
// get the one added first.
TEST(SysTree, NodeFindsItselfAndItsAncestorsFirst) {
  TSysTree tree;
  TSysNode& first = tree.Add(NewNode(5));
  TSysNode& parent = tree.Add(NewNode(7));
  TSysNode& child = parent.Add(NewNode(5));
  EXPECT_EQ(child.FindNode(5), &child);
  EXPECT_EQ(tree.FindNode(5), &first);
  EXPECT_EQ(parent.FindNode(5), &first);
}

// Deleting index 0 takes node 1 together with 2, 3 and 4, leaving only index 0, so 1 and -1 throw.
TEST(SysTree, DeleteUnregistersTheWholeBranch) {
  auto tree = Tree("1(2(3),4),5");
  tree->Delete(0);
  EXPECT_EQ(Shape(*tree), "5");
  EXPECT_EQ(tree->AllNodesCount(), 1);
  for (int number : {1, 2, 3, 4}) EXPECT_EQ(tree->FindNode(number), nullptr);
  EXPECT_THROW(tree->Delete(1), plat::EListError);
  EXPECT_THROW(tree->Child(-1), plat::EListError);
  tree->Clear();
  EXPECT_EQ(tree->AllNodesCount(), 0);
}

TEST(SysTree, DuplicateNumbersUnregisterTheNodeDeleted) {
  // Two nodes numbered 0 (as children with a header spelled differently get): deleting one must
  // leave the other findable and no pointer to the deleted one behind.
  auto tree = Tree("0,1(0)");
  TSysNode* kept = tree->FindNode(0);
  tree->FindNode(1)->Delete(0);
  EXPECT_EQ(tree->FindNode(0), kept);
  tree->Delete(0);
  EXPECT_EQ(tree->FindNode(0), nullptr);
  EXPECT_EQ(tree->AllNodesCount(), 1);
}

// From 1,2,3,4,5, deleting index 2 leaves 1,2,4,5, index 0 leaves 2,4,5, and index 2 leaves 2,4.
// After 2 and 6 are added, deleting the first 2 leaves 4,2,6, and the lookup finds the other 2 at
// index 1.
TEST(SysTree, UnregisteringFromAnyPlaceKeepsTheOrderOfTheRest) {
  auto tree = Tree("1,2,3,4,5");  // all under view parent 0, as a chain of parents is too
  auto numbers = [&] {
    std::string list;
    for (TSysNode* node : tree->AllNodes()) list += plat::IntToStr(node->Info.Number);
    return list;
  };
  for (int index : {2, 0, 2}) tree->Delete(index);  // the middle, the first, the last
  EXPECT_EQ(tree->ViewChildrenOf(0), "2,4");
  EXPECT_EQ(numbers(), "24");
  tree->Add(NewNode(2));
  tree->Add(NewNode(6));
  EXPECT_EQ(tree->ViewChildrenOf(0), "2,4,2,6");
  tree->Delete(0);  // the first of the two numbered 2
  EXPECT_EQ(tree->FindNode(2), &tree->Child(1));
  EXPECT_EQ(numbers(), "426");
  EXPECT_EQ(tree->AllNodesCount(), 3);
}

// Node 2 joined its parent before the parent joined the tree, so the tree never registered it.
TEST(SysTree, NodesOfADetachedParentAreNotRegistered) {
  TSysTree tree;
  auto detached = NewNode(1);
  detached->Add(NewNode(2));
  TSysNode& added = tree.Add(std::move(detached));
  EXPECT_EQ(tree.AllNodesCount(), 1);
  EXPECT_EQ(tree.FindNode(2), nullptr);
  // Later children of the added node are registered, and its old child reaches the tree.
  added.Add(NewNode(3));
  EXPECT_EQ(tree.AllNodesCount(), 2);
  EXPECT_EQ(added.Child(0).FindNode(3), &added.Child(1));
}

// Reindex drops the entry for 2 and files the node under 3.
TEST(SysTree, ReindexAfterChangingNumbers) {
  auto tree = Tree("1,2");
  tree->FindNode(2)->Info.Number = 3;
  tree->Reindex();
  EXPECT_EQ(tree->FindNode(2), nullptr);
  ASSERT_NE(tree->FindNode(3), nullptr);
  // A stale entry is noticed by the lookup itself.
  tree->FindNode(1)->Info.Number = 8;
  EXPECT_EQ(tree->FindNode(1), nullptr);
  EXPECT_NE(tree->FindNode(8), nullptr);
}

// Node 1's children go under 9, but node 1 itself does not. The copies keep Archives while
// PriorSelected starts false.
TEST(CopySubtree, CopiesRecordsWithTheFlagsOfNewNodes) {
  auto source = Tree("1(-2(-3),4)");
  source->FindNode(2)->Info.Archives = "x.zip";
  source->FindNode(2)->Info.PriorSelected = true;
  auto target = Tree("9");
  CopySubtree(*source->FindNode(1), *target->FindNode(9));
  EXPECT_EQ(Shape(*target), "9(2(3),4)");
  EXPECT_EQ(target->AllNodesCount(), 4);
  EXPECT_EQ(target->FindNode(2)->Info.Archives, "x.zip");
  EXPECT_FALSE(target->FindNode(2)->Info.PriorSelected);
}

}  // namespace
}  // namespace niv::test
