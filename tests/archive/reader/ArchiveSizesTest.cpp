// The unpacked sizes of the archives a tree names, read from the archives on a machine.
#include "ReaderFixture.h"
#include "ZipBuilder.h"
#include "archive/ArchiveSizes.h"
#include "archive/ZipErrors.h"
#include "model/Selection.h"

namespace ziptest {
namespace {

// Adds a node with an "Archive" value to the tree.
niv::TSysNode& AddNode(niv::TSysTree& tree, int32_t number, const std::string& archives,
                       bool selected) {
  auto node = std::make_unique<niv::TSysNode>();
  node->Info.Number = number;
  node->Info.Archives = archives;
  node->Info.Selected = selected;
  return tree.Add(std::move(node));
}

TEST_F(ReaderTest, SizesOfEveryArchiveOfTheTreeDeselectedFirstAndMissingOnesZero) {
  PutArchive("a.zip", Build({{.name = "one", .data = std::string(1000, 'a')},
                             {.name = "dir/", .data = ""},
                             {.name = "dir/two", .data = std::string(234, 'b')}}));
  // Two members that together claim more than 32 bits hold.
  PutArchive("big.zip", Build({{.name = "x", .data = "x", .sizeOverride = 0xF0000000},
                               {.name = "y", .data = "y", .sizeOverride = 0xF0000000}}));
  niv::TSysTree tree;
  AddNode(tree, 1, "C:\\arc\\A.ZIP, missing.zip", true);
  AddNode(tree, 2, "C:\\arc\\big.zip,C:\\arc\\a.zip", false);
  niv::TArchiveSize sizes;
  niv::CollectArchiveSizes(tree, sizes);
  ASSERT_EQ(sizes.Count(), 3);
  EXPECT_EQ(sizes.Item(0).ArchiveName, "C:\\arc\\big.zip");
  EXPECT_EQ(sizes.Item(0).UnpackedSize, int64_t{2} * 0xF0000000);
  EXPECT_EQ(sizes.Item(1).ArchiveName, "C:\\arc\\a.zip");
  EXPECT_EQ(sizes.Item(1).UnpackedSize, 1234);
  EXPECT_EQ(sizes.Item(2).ArchiveName, "missing.zip");
  EXPECT_EQ(sizes.Item(2).UnpackedSize, 0);
}

TEST_F(ReaderTest, SizesAreReadBelowTheArchiveDirectory) {
  PutArchive("a.zip", Build({{.name = "one", .data = std::string(10, 'a')}}));
  niv::TArchiveSize sizes;
  sizes.ArchiveDir = "C:\\arc";
  niv::AddSizeEntry(sizes, "a.zip");
  niv::ComputeSizes(sizes);
  EXPECT_EQ(sizes.Item(0).UnpackedSize, 10);
}

TEST_F(ReaderTest, ADamagedArchiveStopsTheSizesWithTheReadersError) {
  PutArchive("a.zip", Build({{.name = "one", .data = std::string(10, 'a')}}));
  // The end record counts more entries than the directory holds.
  PutArchive("bad.zip", Build({{.name = "one", .data = "1"}}, {.totalEntriesDelta = 5}));
  PutArchive("c.zip", Build({{.name = "one", .data = std::string(20, 'c')}}));
  niv::TArchiveSize sizes;
  for (const char* name : {"C:\\arc\\a.zip", "C:\\arc\\bad.zip", "C:\\arc\\c.zip"})
    niv::AddSizeEntry(sizes, name);
  EXPECT_THROW(niv::ComputeSizes(sizes), niv::EBadZipFile);
  EXPECT_EQ(sizes.Item(0).UnpackedSize, 10);  // read before the error
  EXPECT_EQ(sizes.Item(2).UnpackedSize, 0);
}

}  // namespace
}  // namespace ziptest
