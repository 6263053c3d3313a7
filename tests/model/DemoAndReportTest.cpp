/*
 * Checks the demo description kept with the sources, and the text that TreeReport makes of a
 * description. The demo must load without messages into a known shape, and every archive it names
 * must exist as a folder under content. TreeReport lists each subsystem with its fields, indented
 * by depth. It then gives a count, the loader's messages and whether the tree loaded; a failed
 * load or an exception sets result 1.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ModelTestUtil.h"
#include "model/NumberList.h"
#include "model/Selection.h"
#include "model/TreeCommand.h"

namespace niv::test {
namespace {

// An unopened stream gives an empty range, so a missing file reads as the empty string, which the
// licence check catches.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DemoDistribution, DescriptionLoadsWithEveryArchivePresent) {
  const std::string demo = std::string(NIV_SOURCE_DIR) + "/demo";
  TIDFTextFile description;
  ASSERT_TRUE(description.LoadFromText(ReadHostFile(demo + "/setup.idf")));
  ASSERT_NE(description.FindSection("Params"), nullptr);
  TSysTree tree;
  std::vector<std::string> messages;
  ASSERT_TRUE(
      LoadTree(tree, &description, [&](const std::string& t, uint32_t) { messages.push_back(t); }));
  EXPECT_TRUE(messages.empty());
  // Top-level subsystems with children, a dependency, a view-only group, links and a check file.
  EXPECT_EQ(Shape(tree), "-1,-2(-3,-4),-5(-6),-7,-8,-9,-10");
  EXPECT_EQ(tree.FindNode(1)->Info.Dependents, "4,5,8");
  EXPECT_TRUE(tree.FindNode(7)->Info.ViewOnly);
  EXPECT_EQ(tree.ViewChildrenOf(7), "8,9");
  EXPECT_NE(tree.FindNode(1)->Info.Links.find("?desktop"), std::string::npos);
  EXPECT_FALSE(tree.FindNode(1)->Info.CheckFiles.empty());
  for (TSysNode* node : tree.AllNodes()) {
    for (const std::string& archive : SplitList(node->Info.Archives)) {
      // The folder is the archive name without its last four characters, so a.zip names content/a.
      // The ends_with check in the same expectation guards that cut.
      const std::string folder = demo + "/content/" + archive.substr(0, archive.size() - 4);
      EXPECT_TRUE(archive.ends_with(".zip") && std::filesystem::is_directory(folder)) << archive;
    }
  }
  ASSERT_FALSE(ReadHostFile(demo + "/licence.txt").empty());
}

TEST(TreeReport, ShowsEverySubsystemIndentedThenTheMessages) {
  auto description = Description(
      "[SubSystems]\nA=1\nB=2\nC=3\n[A]\nShort name=Alpha\nArchive=a.zip\n"
      "[B]\nParent=1\nDepend=1,x\n[C]\nViewParent=-1\nViewOnly=true");
  int result = -1;
  // B's Depend of 1,x holds a bad item, which only adds a message, so the result stays 0 and the
  // tree loads. C with ViewParent -1 still prints at the top level.
  std::string report = TreeReport(*description, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(report,
            "1 [A] \"Alpha\" parent=0 depend= dependents=2 viewparent=0 viewonly=no library= "
            "archives=a.zip links= check= req=\n"
            "  2 [B] \"\" parent=1 depend=1,x dependents= viewparent=0 viewonly=no library= "
            "archives= links= check= req=\n"
            "3 [C] \"\" parent=0 depend= dependents= viewparent=-1 viewonly=yes library= "
            "archives= links= check= req=\n"
            "3 subsystems\n"
            "message: Invalid 'depend' string in setup.idf. Section - B\n"
            "loaded\n");

  // Duplicate numbers fail the load with result 1. A non-integer number raises instead, and the
  // report shows the exception class and text.
  auto duplicates = Description("[SubSystems]\nA=1\nB=1");
  report = TreeReport(*duplicates, result);
  EXPECT_EQ(result, 1);
  EXPECT_NE(report.find("message: Найдены системы с одинаковыми номерами\nnot loaded\n"),
            std::string::npos);
  auto notANumber = Description("[SubSystems]\nA=one");
  report = TreeReport(*notANumber, result);
  EXPECT_EQ(result, 1);
  EXPECT_NE(report.find("error: EConvertError: 'one' is not a valid integer value"),
            std::string::npos);
}

// S1 is the root, and each later S names the one before as its parent. The indent stops growing at
// kTreeReportIndentLevels, and deeper lines add a zero-based depth label, so node 20 shows depth
// 19.
TEST(TreeReport, DeepLinesKeepTheirIndentAndShowTheDepth) {
  std::string text = "[SubSystems]\n";
  for (int i = 1; i <= 20; ++i) text += "S" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  for (int i = 2; i <= 20; ++i)
    text += "[S" + std::to_string(i) + "]\nParent=" + std::to_string(i - 1) + "\n";
  text += "[S1]";
  int result = -1;
  std::istringstream report(TreeReport(*Description(text), result));
  std::vector<std::string> lines;
  for (std::string line; std::getline(report, line);)
    lines.push_back(line.substr(0, line.find(" [")));
  // There are 20 node lines, the count line and the loaded line.
  ASSERT_EQ(lines.size(), 22u);
  const std::string indent(2 * kTreeReportIndentLevels, ' ');
  EXPECT_EQ(lines[1], "  2");
  EXPECT_EQ(lines[kTreeReportIndentLevels], indent + std::to_string(kTreeReportIndentLevels + 1));
  EXPECT_EQ(lines[kTreeReportIndentLevels + 1],
            indent + "(depth " + std::to_string(kTreeReportIndentLevels + 1) + ") " +
                std::to_string(kTreeReportIndentLevels + 2));
  EXPECT_EQ(lines[19], indent + "(depth 19) 20");
}

}  // namespace
}  // namespace niv::test
