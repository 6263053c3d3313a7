// Archive lists of trees and the arithmetic of sizes.
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "model/ArchiveList.h"
#include "model/Selection.h"

namespace niv {
namespace {

// The list as "name:count" items.
std::string Listed(const TArchiveList& list) {
  // Brackets keep an empty name visible as [], and an empty list gives the empty string.
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    if (!text.empty()) text += ' ';
    text += "[" + list.Item(i).ArchiveName + "]:" + std::to_string(list.Item(i).Count());
  }
  return text;
}

// Values are split at commas and trimmed. An empty leading or middle item stays as [], while a
// trailing one adds nothing. Names equal but for case share one entry, which keeps the first
// spelling.
TEST(ArchiveList, ArchiveValuesSplitTrimmedAndSharedAcrossLetterCase) {
  struct Case {
    std::string archives;
    std::string listed;
  } cases[] = {
      {"", ""},
      {"a.zip", "[a.zip]:1"},
      {" a.zip , b.zip", "[a.zip]:1 [b.zip]:1"},
      {"a,,b", "[a]:1 []:1 [b]:1"},
      {"a,", "[a]:1"},
      {",a", "[]:1 [a]:1"},
      {"Base.zip,BASE.ZIP", "[Base.zip]:2"},
  };
  for (const Case& c : cases) {
    test::Loaded t = test::Load("[SubSystems]\nA=1\n[A]\nArchive=" + c.archives + "\n");
    SelectAll(*t.tree);
    TArchiveList list;
    AddArchivesOf(*t.tree, list, true);
    EXPECT_EQ(Listed(list), c.listed) << c.archives;
  }
}

// B is deselected, so b.zip is the only deselected archive. Base.zip and BASE.ZIP share one entry
// whose records keep node order, 1 then 3. Indices out of range on either side give nullptr.
TEST(ArchiveList, SelectionValueChoosesNodesAndEntriesKeepTheirRecordsInOrder) {
  test::Loaded t = test::Load(
      "[SubSystems]\nA=1\nB=2\nC=3\n"
      "[A]\nArchive=Base.zip,a.zip\n[B]\nParent=1\nArchive=b.zip\n[C]\nArchive=BASE.ZIP\n");
  SelectAll(*t.tree);
  t.Node(2).Info.Selected = false;
  TArchiveList selected, deselected;
  AddArchivesOf(*t.tree, selected, true);
  AddArchivesOf(*t.tree, deselected, false);
  EXPECT_EQ(Listed(selected), "[Base.zip]:2 [a.zip]:1");
  EXPECT_EQ(Listed(deselected), "[b.zip]:1");
  TArchive* base = ArchiveAt(selected, 0);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(RecordAt(*base, 0), &t.Node(1).Info);
  EXPECT_EQ(RecordAt(*base, 1), &t.Node(3).Info);
  EXPECT_EQ(RecordAt(*base, 2), nullptr);
  EXPECT_EQ(RecordAt(*base, -1), nullptr);
  EXPECT_EQ(ArchiveAt(selected, 2), nullptr);
  EXPECT_EQ(ArchiveAt(selected, -1), nullptr);
}

TEST(ArchiveList, DuplicatesByTrimmedNameGoTheFirstStays) {
  TSubsystemInfo a, b, c;
  TArchiveList list;
  AddArchive(list, "x.zip", a);
  AddArchive(list, " X.ZIP ", b);  // not trimmed by AddArchive: an entry of its own
  AddArchive(list, "y.zip", c);
  AddArchive(list, "x.zip ", c);
  ASSERT_EQ(Listed(list), "[x.zip]:1 [ X.ZIP ]:1 [y.zip]:1 [x.zip ]:1");
  // Removal compares trimmed names without case, and the first of each name keeps its place.
  // AddArchive matches case-insensitively but untrimmed, so Y.ZIP later joins y.zip.
  RemoveDuplicateArchives(list);
  EXPECT_EQ(Listed(list), "[x.zip]:1 [y.zip]:1");
  // The list still finds its entries after the removal.
  AddArchive(list, "Y.ZIP", a);
  EXPECT_EQ(Listed(list), "[x.zip]:1 [y.zip]:2");
}

TEST(ArchiveList, SumCountsASharedArchiveOnceAndUnknownNamesAsZero) {
  TArchiveSize sizes;
  AddSizeEntry(sizes, "Base.zip");
  AddSizeEntry(sizes, " base.ZIP ");  // the same name: no second entry
  AddSizeEntry(sizes, "big.zip");
  ASSERT_EQ(sizes.Count(), 2);
  sizes.Item(0).UnpackedSize = 1000;
  sizes.Item(1).UnpackedSize = int64_t{3} << 31;  // beyond 32 bits
  TSubsystemInfo a, b;
  TArchiveList list;
  AddArchive(list, "base.zip", a);
  AddArchive(list, "BASE.zip", b);
  AddArchive(list, "unknown.zip", b);
  RemoveDuplicateArchives(list);
  EXPECT_EQ(SumSizes(sizes, list), 1000);
  AddArchive(list, " Big.Zip ", a);
  EXPECT_EQ(SumSizes(sizes, list), 1000 + (int64_t{3} << 31));
}

// Each value is bytes * 1.1 / 1024, rounded half to even. 931 gives 1.0000977, which becomes 1.
// 2850000 gives 3061.52, which becomes 3062. KToM divides by 1024 the same way: 2560 is 2.5, so 2,
// and 3584 is 3.5, so 4.
TEST(ArchiveList, KilobytesWithMarginAndMegabytesRoundHalfToEven) {
  struct Case {
    int64_t bytes;
    int64_t k;
  } withMargin[] = {
      {0, 0},          {931, 1},                     // 1.0000977 K
      {5120, 6},                                     // 5.5 K: up to even
      {15360, 16},                                   // 16.5 K: down to even
      {2850000, 3062}, {int64_t{3} << 31, 6920602},  // 6 GB: 6920601.6 K
  };
  for (const Case& c : withMargin) EXPECT_EQ(SizeKWithMargin(c.bytes), c.k) << c.bytes;
  struct MCase {
    int64_t k;
    int64_t m;
  } toM[] = {{0, 0}, {511, 0}, {512, 0}, {1536, 2}, {2560, 2}, {3584, 4}, {3062, 3}};
  for (const MCase& c : toM) EXPECT_EQ(KToM(c.k), c.m) << c.k;
  // Negative halves go to the even neighbour too, so -2.5 becomes -2 and -3.5 becomes -4.
  EXPECT_EQ(RoundHalfEven(-5, 2), -2);
  EXPECT_EQ(RoundHalfEven(-7, 2), -4);
}

}  // namespace
}  // namespace niv
