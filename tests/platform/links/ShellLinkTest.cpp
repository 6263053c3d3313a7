// Shell links of the simulated machine: the layer's link object writes link files that its own
// reader and an independent reader (lnkinfo) take back with the same fields; the reader takes what
// the shell writes and refuses what is no link. (What holds on both back ends is in
// tests/platform/layer.)
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "../system/SystemTestMachine.h"
#include "platform/ShellLink.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"

namespace {

using plat::A;

// Standard output of a host command that always ends.
std::string Output(const std::string& command) {
  std::string out;
  // Reads the pipe to its end in 4096-byte pieces, and pclose then waits for the command. A popen
  // that fails gives empty output.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// lnkinfo's "name : value" lines of a machine file (values in UTF-8).
std::map<std::string, std::string> LnkInfo(const std::string& windowsPath) {
  // Runs lnkinfo on the host file behind the machine path, with stderr merged into the text so
  // that its error messages reach the failure output.
  const std::string text =
      Output("lnkinfo -c windows-1251 '" + plat::sim::HostPathOf(windowsPath) + "' 2>&1");
  std::map<std::string, std::string> fields;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // A field line is optional leading tabs, the name, padding and the first ": ". For a tab, then
    // Local path, a tab and ": C:\x.exe", the name becomes "Local path" once trailing tabs and
    // blanks are cut, and the value "C:\x.exe". Lines without ": " are skipped.
    const size_t colon = line.find(": ");
    const size_t first = line.find_first_not_of('\t');
    if (colon == std::string::npos || first == std::string::npos) continue;
    std::string name = line.substr(first, colon - first);
    name.erase(name.find_last_not_of("\t ") + 1);
    fields[name] = line.substr(colon + 2);
  }
  // The whole output is kept under this key for the failure messages below.
  fields["(output)"] = text;
  return fields;
}

// lnkinfo prints UTF-8, so the cases' strings are passed through Cp1251ToUtf8 before they are
// compared with its values.
std::string Utf8(const std::string& ansi) {
  return plat::Cp1251ToUtf8(ansi);
}

// Initialises COM for the calling thread as long as the fixture lives; the result of ComInitialize
// is not looked at.
struct ComScope {
  ComScope() { plat::ComInitialize(); }
  ~ComScope() { plat::ComUninitialize(); }
};

struct LinkCase {
  const char* what;
  std::string path, arguments, workingDir, iconFile;
  int32_t iconIndex;
  std::string description;
};

// Members are built in the order declared and destroyed in reverse. The fresh machine therefore
// exists before COM is initialised, and COM is released before the machine goes.
class ShellLinkTest : public ::testing::Test {
 protected:
  systest::FreshMachine machine;
  ComScope com;
};

TEST_F(ShellLinkTest, WhatIsSavedIsReadBackByTheLayerAndByLnkinfo) {
  systest::MakeDirs(A("C:\\Программы\\NIV Systems\\EXE"));
  systest::WriteMachineFile(A("C:\\Программы\\NIV Systems\\EXE\\Просмотр.exe"), "program");
  systest::WriteMachineFile("C:\\WINDOWS\\tool.exe", std::string(70000, 'x'));
  const LinkCase cases[] = {
      {"every field", "C:\\WINDOWS\\tool.exe", "/a \"b c\"", "C:\\WINDOWS\\",
       "C:\\WINDOWS\\tool.exe", 2, "A tool"},
      {"Cyrillic in every field", A("C:\\Программы\\NIV Systems\\EXE\\Просмотр.exe"), A("файл.txt"),
       A("C:\\Программы\\NIV Systems\\EXE\\"), A("C:\\Программы\\NIV Systems\\EXE\\Просмотр.exe"),
       0, A("Просмотр документов")},
      {"a target that does not exist yet", "C:\\NIV\\EXE\\later.exe", "", "C:\\NIV\\EXE\\", "", 0,
       ""},
      {"a target on a network share", "\\\\SERVER\\SHARE\\Dir\\net.exe", "-x", "", "", 0, "net"},
  };
  // Every case is saved to the same C:\case.lnk, each Save replacing the file of the case before.
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto link = plat::CreateShellLink();
    link->SetPath(c.path);
    link->SetArguments(c.arguments);
    link->SetWorkingDirectory(c.workingDir);
    link->SetIconLocation(c.iconFile, c.iconIndex);
    link->SetDescription(c.description);
    const std::string file = "C:\\case.lnk";
    ASSERT_TRUE(link->Save(file));

    plat::TShellLinkData back;
    std::string error;
    ASSERT_TRUE(plat::ReadShellLink(file, back, error)) << error;
    EXPECT_EQ(back.TargetPath(), c.path);
    EXPECT_EQ(back.Arguments, c.arguments);
    EXPECT_EQ(back.WorkingDirectory, c.workingDir);
    EXPECT_EQ(back.IconLocation, c.iconFile);
    EXPECT_EQ(back.IconIndex, c.iconIndex);
    EXPECT_EQ(back.Description, c.description);

    // lnkinfo leaves out the lines of strings the link does not hold.
    auto info = LnkInfo(file);
    // Only the network share starts with a backslash. lnkinfo names its line "Network path"
    // instead of "Local path", and the drive type is checked for local targets alone.
    const bool local = c.path[0] != '\\';
    EXPECT_EQ(info[local ? "Local path" : "Network path"], Utf8(c.path)) << info["(output)"];
    const std::pair<const char*, std::string> strings[] = {{"Command line arguments", c.arguments},
                                                           {"Working directory", c.workingDir},
                                                           {"Icon location", c.iconFile},
                                                           {"Description", c.description}};
    // An absent line is compared as empty, without adding its name to the map.
    for (const auto& [name, value] : strings)
      EXPECT_EQ(info.count(name) ? info[name] : "", Utf8(value)) << name;
    EXPECT_EQ(info["Icon index"], std::to_string(c.iconIndex));
    if (local) {
      EXPECT_EQ(info["Drive type"], "Fixed (3)");
    }
  }
}

TEST_F(ShellLinkTest, TheHeaderDescribesAnExistingTarget) {
  // The target gets a size, attributes and a write time of its own. The header fields read back
  // can then be matched against what the machine reports for the file and for drive C:.
  systest::WriteMachineFile("C:\\WINDOWS\\tool.exe", std::string(70000, 'x'));
  ASSERT_TRUE(plat::FileSetAttr("C:\\WINDOWS\\tool.exe", plat::faReadOnly | plat::faArchive));
  plat::FileTime written = 0;
  ASSERT_TRUE(plat::FileGetModTime("C:\\WINDOWS\\tool.exe", written));
  std::string label;
  uint32_t serial = 0;
  ASSERT_TRUE(plat::VolumeInformation("C:\\", label, serial));
  auto link = plat::CreateShellLink();
  link->SetPath("C:\\WINDOWS\\tool.exe");
  ASSERT_TRUE(link->Save("C:\\tool.lnk"));
  plat::TShellLinkData back;
  std::string error;
  ASSERT_TRUE(plat::ReadShellLink("C:\\tool.lnk", back, error)) << error;
  EXPECT_EQ(back.FileSize, 70000u);
  EXPECT_EQ(back.FileAttributes, plat::faReadOnly | plat::faArchive);
  EXPECT_EQ(back.WriteTime, written);
  EXPECT_EQ(back.DriveType, plat::DRIVE_FIXED);
  EXPECT_EQ(back.DriveSerialNumber, serial);
  EXPECT_EQ(back.VolumeLabel, label);
  // With no show command set, the saved link holds 1.
  EXPECT_EQ(back.ShowCommand, 1u);
  // A link without strings holds none of their flags.
  EXPECT_EQ(back.LinkFlags, plat::kLinkHasLinkInfo | plat::kLinkIsUnicode);
}

// With a description but no path, the saved link must leave out LinkInfo yet keep its strings,
// since lnkinfo still finds the description.
TEST_F(ShellLinkTest, ALinkWithoutTargetHasNoLinkInfo) {
  auto link = plat::CreateShellLink();
  link->SetDescription("nothing to start");
  ASSERT_TRUE(link->Save("C:\\empty.lnk"));
  plat::TShellLinkData back;
  std::string error;
  ASSERT_TRUE(plat::ReadShellLink("C:\\empty.lnk", back, error)) << error;
  EXPECT_EQ(back.TargetPath(), "");
  EXPECT_EQ(back.LinkFlags & plat::kLinkHasLinkInfo, 0u);
  EXPECT_EQ(LnkInfo("C:\\empty.lnk")["Description"], "nothing to start");
}

// A link as the shell writes it with parts ours leaves out: a target ID list, a LinkInfo with
// Unicode paths, and an extra data block. lnkinfo reads the fixture the same way.
std::string ShellWrittenLink() {
  // Builds little-endian fields: u16 writes the low byte first, and u32 the low half first. wide
  // writes UTF-16 either NUL-terminated or led by its count of characters, as the arguments are
  // written.
  std::string b;
  auto u16 = [&](uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto wide = [&](std::u16string_view s, bool nul) {
    if (!nul) u16(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) u16(c);
    if (nul) u16(0);
  };
  // The first field is 0x4C, the 76 bytes the header is padded to before the ID list.
  u32(0x4C);
  b += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  u32(plat::kLinkHasTargetIDList | plat::kLinkHasLinkInfo | plat::kLinkHasArguments |
      plat::kLinkIsUnicode);
  b += std::string(76 - b.size(), '\0');
  b[60] = 7;  // show minimized
  // An ID list of one item and the terminator.
  u16(6 + 2);
  u16(6);
  b += "abcd";
  u16(0);
  // LinkInfo with the Unicode offsets.
  const std::u16string path = u"D:\\\x0414\x0430\x043D\x043D\x044B\x0435\\x.exe";  // Данные
  const std::string ansiPath = "D:\\??????\\x.exe";  // the shell's ANSI form, for old readers
  // Offsets count from the start of LinkInfo. Its nine 4-byte fields end at 0x24, where the volume
  // block begins; that block is 16 bytes of fields plus "DAT" and its NUL, so volumeSize is 20.
  const uint32_t volumeAt = 0x24, volumeSize = 0x10 + 4;
  const uint32_t baseAt = volumeAt + volumeSize;
  // With the 15-character ANSI path, baseAt is 56, suffixAt 72 and baseWideAt 73. The 15 UTF-16
  // characters plus NUL take 32 bytes, so suffixWideAt is 105 and size is 107.
  const uint32_t suffixAt = baseAt + static_cast<uint32_t>(ansiPath.size()) + 1;
  const uint32_t baseWideAt = suffixAt + 1, suffixWideAt = baseWideAt + 2 * (path.size() + 1);
  const uint32_t size = suffixWideAt + 2;
  u32(size);
  u32(0x24);
  u32(1);
  u32(volumeAt);
  u32(baseAt);
  u32(0);
  u32(suffixAt);
  u32(baseWideAt);
  u32(suffixWideAt);
  // The volume block's last field, 0x10, is the offset within the block where "DAT" starts, right
  // after its four 4-byte fields.
  u32(volumeSize);
  u32(3);
  u32(0x12345678);
  u32(0x10);
  b += std::string("DAT\0", 4);
  b += ansiPath + '\0';
  // One NUL byte stands for the empty ANSI suffix, which is why baseWideAt is suffixAt + 1.
  b += '\0';
  wide(path, true);
  wide(u"", true);
  // The arguments, flagged in the header, are the one string: a count of 2 and no NUL.
  wide(u"-q", false);
  // A 12-byte block (its size, a tag and four zero bytes) that the reader has to pass over before
  // the 4-byte zero that ends the blocks.
  u32(12);  // an extra data block
  u32(0xA0000099);
  u32(0);
  u32(0);  // terminal block
  return b;
}

TEST_F(ShellLinkTest, TheReaderTakesWhatTheShellWritesAndRefusesWhatIsNoLink) {
  const std::string bytes = ShellWrittenLink();
  systest::WriteMachineFile("C:\\shell.lnk", bytes);
  plat::TShellLinkData link;
  std::string error;
  ASSERT_TRUE(plat::ReadShellLink("C:\\shell.lnk", link, error)) << error;
  EXPECT_EQ(link.TargetPath(), A("D:\\Данные\\x.exe"));
  EXPECT_EQ(link.VolumeLabel, "DAT");
  EXPECT_EQ(link.DriveSerialNumber, 0x12345678u);
  EXPECT_EQ(link.Arguments, "-q");
  EXPECT_EQ(link.ShowCommand, 7u);
  auto info = LnkInfo("C:\\shell.lnk");
  EXPECT_EQ(info["Local path"], "D:\\Данные\\x.exe") << info["(output)"];
  EXPECT_EQ(info["Command line arguments"], "-q");

  // Every cut of the file is refused with a reason.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // Cleared each time so that a message left from an earlier cut cannot satisfy the check. cut
    // runs from 0, the empty input, to one byte short of the whole file.
    error.clear();
    EXPECT_FALSE(plat::DecodeShellLink(bytes.substr(0, cut), 1251, link, error)) << cut;
    EXPECT_FALSE(error.empty()) << cut;
  }
  std::string otherClass = bytes;
  // Byte 4 is the first of the 16 bytes that follow the header size. Changing it must fail the
  // decoder's class check, as the expected message says.
  otherClass[4] = 0x02;
  EXPECT_FALSE(plat::DecodeShellLink(otherClass, 1251, link, error));
  EXPECT_EQ(error, "the file is no shell link (class)");
  // A file that is not there fails too, and the error names it.
  EXPECT_FALSE(plat::ReadShellLink("C:\\missing.lnk", link, error));
  EXPECT_NE(error.find("missing.lnk"), std::string::npos) << error;
}

}  // namespace
