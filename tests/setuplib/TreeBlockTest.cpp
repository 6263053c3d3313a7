// The tree block: its bytes, the way to a child block, and reading the marks back, also from a
// block whose lengths were changed.
#include "setuplib/TreeBlock.h"

#include <algorithm>

#include "SetupLibFixture.h"

namespace niv {
namespace {

using setuplibtest::AddNode;
using Bytes = std::vector<uint8_t>;

// Expected bytes, spelled out: 32-bit little-endian numbers, marks and texts.
Bytes Int(int32_t v) {
  // Going through uint32_t keeps the shifts well defined for negative values. The bytes come out
  // low byte first, so Int(23) gives 23, 0, 0, 0.
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}
// A text is its byte count as a 32-bit number followed by its bytes, with no terminator. So
// Text("X") is five bytes and Text("t.dll") is nine.
Bytes Text(const std::string& s) {
  Bytes b = Int(static_cast<int32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A failed Make gives an empty vector, so the comparison that follows fails instead of reading
// through null.
Bytes Written(const TSysNode& node) {
  auto block = TTreeBlock::Make(node);
  EXPECT_NE(block, nullptr);
  if (!block) return {};
  return Bytes(block->Data(), block->Data() + block->Size());
}

class TreeBlockTest : public setuplibtest::LogMachineTest {
 protected:
  // Top (library t.dll, parameter p) with A (Selected, one child G) and B.
  void SetUp() override {
    LogMachineTest::SetUp();
    // Only the top gets a library and a parameter. Its children get neither, so their P and Q stay
    // zero in the expected bytes.
    top_ = &AddNode(tree_, "T", false, "t.dll", "p");
    a_ = &AddNode(*top_, "A", true);
    g_ = &AddNode(*a_, "G");
    b_ = &AddNode(*top_, "B");
  }
  // Only lines equal to this text, leading blank included, are counted. Tests compare the count
  // before and after a step, because the log keeps growing over a test.
  int ErrorLines() const {
    auto lines = LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), " error getting pointer"));
  }

  TSysTree tree_;
  TSysNode* top_ = nullptr;
  TSysNode* a_ = nullptr;
  TSysNode* g_ = nullptr;
  TSysNode* b_ = nullptr;
};

TEST_F(TreeBlockTest, ALeafWithAOneLetterNameIs27Bytes) {
  TSysTree tree;
  TSysNode& leaf = AddNode(tree, "X");
  // L = 23 is the whole block less its own four bytes. H = 15 covers the two marks, P, Q and the
  // name text (2 + 4 + 4 + 5). The child count comes last, giving 4 + 4 + 15 + 4 = 27.
  const Bytes expected = Join({Int(23), Int(15), {0, 0}, Int(0), Int(0), Text("X"), Int(0)});
  EXPECT_EQ(BlockSize(leaf), 27);
  EXPECT_EQ(Written(leaf), expected);
  leaf.Info.Selected = true;
  // Bytes 8 and 9 are the two marks. A selected node writes 1 into both.
  EXPECT_EQ(Written(leaf)[8], 1);
  EXPECT_EQ(Written(leaf)[9], 1);
}

TEST_F(TreeBlockTest, ChildBlocksFollowTheirParentInChildOrder) {
  const Bytes g = Join({Int(23), Int(15), {0, 0}, Int(0), Int(0), Text("G"), Int(0)});
  const Bytes a = Join({Int(50), Int(15), {1, 1}, Int(0), Int(0), Text("A"), Int(1)});
  const Bytes b = Join({Int(23), Int(15), {0, 0}, Int(0), Int(0), Text("B"), Int(0)});
  // The top's H is 2 + 9 + 5 + 5 = 21, so its own part is 33 bytes. Its L of 110 spans those 33
  // plus the 81 bytes of A, G and B, less four. A's L of 50 includes G, while A's count of 1 is
  // its children only.
  const Bytes top = Join({Int(110), Int(21), {0, 0}, Text("t.dll"), Text("p"), Text("T"), Int(2)});
  EXPECT_EQ(BlockSize(*top_), 114);
  EXPECT_EQ(Written(*top_), Join({top, a, g, b}));

  // The full block needs 114 bytes, so a buffer of 113 is refused and WriteBlock returns 0.
  std::vector<uint8_t> small(113);
  EXPECT_EQ(WriteBlock(*top_, small.data(), small.size()), 0u) << "one byte short";
}

TEST_F(TreeBlockTest, ChildBlockCountsFromZeroAndEndsAtTheCount) {
  auto block = TTreeBlock::Make(*top_);
  ASSERT_NE(block, nullptr);
  // The first argument is the parent's Layout index and the second is a child number from zero.
  // The result is the child's Layout index, which here is looked up for its Offset.
  const int a = block->ChildBlock(0, 0);
  const int b = block->ChildBlock(0, 1);
  ASSERT_NE(a, TTreeBlock::kNone);
  ASSERT_NE(b, TTreeBlock::kNone);
  // Offsets follow the order of writing: T takes bytes 0 to 32, A starts at 33, its child G at 60
  // (33 + 27), then B at 87.
  EXPECT_EQ(block->Layout()[a].Offset, 33u);
  EXPECT_EQ(block->Layout()[b].Offset, 87u);
  EXPECT_EQ(block->Layout()[block->ChildBlock(a, 0)].Offset, 60u);
  // A child number equal to the count, any number under a leaf, and kNone as parent all give
  // kNone.
  EXPECT_EQ(block->ChildBlock(0, 2), TTreeBlock::kNone);
  EXPECT_EQ(block->ChildBlock(b, 0), TTreeBlock::kNone);
  EXPECT_EQ(block->ChildBlock(TTreeBlock::kNone, 0), TTreeBlock::kNone);
  EXPECT_EQ(ErrorLines(), 0) << "the end of the children is no error";
}

TEST_F(TreeBlockTest, MarksComeBackIntoTheChildren) {
  auto block = TTreeBlock::Make(*top_);
  ASSERT_NE(block, nullptr);
  top_->Info.Selected = true;  // as the library's Perform decided
  block->Data()[8] = 0;        // the top's own mark is not read
  block->Data()[33 + 8] = 0;   // A
  block->Data()[60 + 8] = 7;   // G: any non-zero value
  block->Data()[87 + 8] = 1;   // B
  // A's zero mark leaves it unselected, so the top is not fully selected and the call returns
  // false. G's mark of 7 counts as set.
  EXPECT_FALSE(ReadBackMarks(*top_, block.get()));
  EXPECT_TRUE(top_->Info.Selected);
  EXPECT_FALSE(top_->Info.FullySelected);
  EXPECT_FALSE(a_->Info.Selected);
  EXPECT_TRUE(g_->Info.Selected);
  EXPECT_TRUE(g_->Info.FullySelected);
  EXPECT_TRUE(b_->Info.Selected);

  a_->Info.PriorSelected = true;  // present before the run: stays set up whatever its mark
  // A now counts as selected through PriorSelected, so every node below the top is selected and
  // the result turns true.
  EXPECT_TRUE(ReadBackMarks(*top_, block.get()));
  EXPECT_TRUE(a_->Info.Selected);
  EXPECT_TRUE(top_->Info.FullySelected);

  EXPECT_TRUE(ReadBackMarks(*top_, nullptr)) << "no block: the flag as it was";
  EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(TreeBlockTest, ATreeThatNoLongerMatchesTheCountIsNotReadBack) {
  auto block = TTreeBlock::Make(*top_);
  ASSERT_NE(block, nullptr);
  // B's mark is set so that a read of B would show. The added child leaves the top with three
  // children against the count of two in the block, and B stays unselected.
  block->Data()[87 + 8] = 1;
  AddNode(*top_, "Late");  // the tree changed after the block was made
  ReadBackMarks(*top_, block.get());
  EXPECT_FALSE(b_->Info.Selected);
  EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(TreeBlockTest, ABlockWhoseLengthsChangedIsNotFollowed) {
  // Offsets of the length fields in the block of T (0), A (33), G (60), B (87), with
  // P/Q/R of a leaf at +10/+14/+18, its count at +23, the top's count at +29.
  const struct {
    const char* what;
    size_t at;  // the first byte of a 32-bit length or count, which gets 1 added
    bool aRead, gRead, bRead;
    int errors;
  } cases[] = {
      {"L of A: A and below stay, and B, reached past A's length", 33, false, false, false, 2},
      {"H of A: B read", 33 + 4, false, false, true, 1},
      {"R of A", 33 + 18, false, false, true, 1},
      {"count of A", 33 + 23, false, false, true, 1},
      {"L of G: only G stays", 60, true, false, true, 1},
      {"L of B", 87, true, true, false, 1},
      {"Q of B", 87 + 14, true, true, false, 1},
      {"count of T: nothing read", 29, false, false, false, 1},
      {"L of T: nothing read", 0, false, false, false, 1},
      {"P of T", 10, false, false, false, 1},
  };
  // Each case adds one to a single length. For "L of A", A's 50 becomes 51, so A seems to run to
  // 33 + 4 + 51 = 88, one byte past B's start at 87. That is why B is lost along with A and G.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's nodes outlive the loop, so each case first clears what the previous one set.
    for (TSysNode* n : {a_, g_, b_}) n->Info.Selected = n->Info.FullySelected = false;
    auto block = TTreeBlock::Make(*top_);
    ASSERT_NE(block, nullptr);
    // All three children are marked, so a child that is read ends Selected and one that is skipped
    // stays false.
    for (size_t at : {33u, 60u, 87u}) block->Data()[at + 8] = 1;
    const int before = ErrorLines();
    // Every value touched here is below 255, so adding to the low byte raises the 32-bit value by
    // exactly 1.
    block->Data()[c.at] += 1;
    ReadBackMarks(*top_, block.get());
    EXPECT_EQ(a_->Info.Selected, c.aRead);
    EXPECT_EQ(g_->Info.Selected, c.gRead);
    EXPECT_EQ(b_->Info.Selected, c.bRead);
    EXPECT_EQ(ErrorLines() - before, c.errors);
  }
}

TEST_F(TreeBlockTest, ASubtreeWithoutBlockTakesItsTopLevelResult) {
  // G was present before the run, so it keeps Selected although its top was not chosen.
  g_->Info.PriorSelected = true;
  top_->Info.Selected = false;
  EXPECT_FALSE(TakeTopLevelResult(*top_));
  EXPECT_FALSE(a_->Info.Selected);
  EXPECT_FALSE(b_->Info.Selected);
  EXPECT_TRUE(g_->Info.Selected) << "present before the run";

  // A chosen top passes FullySelected to every node below it, not only to its direct children.
  top_->Info.Selected = true;
  EXPECT_TRUE(TakeTopLevelResult(*top_));
  for (TSysNode* n : {a_, g_, b_}) EXPECT_TRUE(n->Info.FullySelected);
}

TEST_F(TreeBlockTest, DeepChainsAreBuiltAndReadWithoutRecursion) {
  TSysTree tree;
  TSysNode* node = &AddNode(tree, "D");
  TSysNode& top = *node;
  // Each node in the chain is 27 bytes, inner ones included, since a count of 1 is as long as a
  // count of 0. So 200,001 nodes give 5,400,027 bytes.
  constexpr int kDepth = 200'000;
  for (int i = 0; i < kDepth; ++i) node = &AddNode(*node, "d");
  auto block = TTreeBlock::Make(top);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Size(), static_cast<size_t>(kDepth + 1) * 27);
  // Every entry of Layout gets its mark set, which reaches the deepest node; that node's flag is
  // checked after the read back.
  for (const TBlockEntry& e : block->Layout()) block->Data()[e.Offset + 8] = 1;
  top.Info.Selected = true;
  EXPECT_TRUE(ReadBackMarks(top, block.get()));
  EXPECT_TRUE(node->Info.Selected);
}

}  // namespace
}  // namespace niv
