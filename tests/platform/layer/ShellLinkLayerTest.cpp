// Shell links on both back ends: what the link object saves, the layer's reader takes back with
// the same fields (on Windows: the reader against the shell's own writer), and what the layer's
// format writes, the link object loads with the same fields (on Windows: the shell's reader
// against ours). COM is a matter of each thread, and saving fails where Windows fails.
#include <thread>

#include "LayerTest.h"
#include "platform/ShellLink.h"
#include "platform/Text.h"

namespace layertest {
namespace {

using namespace plat;

// Holds COM for the calling thread while the object lives. ok records whether ComInitialize
// succeeded, and the destructor uninitialises only in that case, so a failed start is never
// balanced by an extra ComUninitialize. Each test asserts ok before it makes its first link
// object.
struct ComScope {
  ComScope() { ok = ComInitialize(); }
  ~ComScope() {
    if (ok) ComUninitialize();
  }
  bool ok = false;
};

struct LinkCase {
  const char* what;
  std::string path, arguments, workingDir, iconFile;
  int32_t iconIndex;
  std::string description;
};

// As a fixture member, com_ is built with each test's fixture object on the thread that runs the
// test, before SetUp. It is released with that object, after TearDown.
class ShellLinkLayer : public LayerTest {
 protected:
  // Writes the files the cases point at into the fresh place, so it must be called inside a test,
  // after SetUp. The third case's EXE folder is never made, so its target stays missing.
  std::vector<LinkCase> Cases() {
    Write(P("tool.exe"), std::string(70000, 'x'));
    EXPECT_TRUE(CreateDir(P(A("Программы"))));
    Write(P(A("Программы\\Просмотр.exe")), "program");
    return {
        {"every field", P("tool.exe"), "/a \"b c\"", std::string(kDir) + "\\", P("tool.exe"), 2,
         "A tool"},
        {"Cyrillic in every field", P(A("Программы\\Просмотр.exe")), A("файл.txt"),
         P(A("Программы\\")), P(A("Программы\\Просмотр.exe")), 0, A("Просмотр документов")},
        {"a target that does not exist yet", P("EXE\\later.exe"), "", P("EXE\\"), "", 0, ""},
    };
  }
  ComScope com_;
};

TEST_F(ShellLinkLayer, WhatTheLinkObjectSavesTheLayersReaderTakesBack) {
  ASSERT_TRUE(com_.ok);
  for (const LinkCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Each case goes through the link object's setters and Save, then back through the layer's own
    // reader. The target is compared ignoring ASCII case and every other field exactly; all three
    // cases, the missing target included, must come back on a fixed drive.
    auto link = CreateShellLink();
    link->SetPath(c.path);
    link->SetArguments(c.arguments);
    link->SetWorkingDirectory(c.workingDir);
    link->SetIconLocation(c.iconFile, c.iconIndex);
    link->SetDescription(c.description);
    ASSERT_TRUE(link->Save(P("case.lnk"))) << LastError();
    TShellLinkData back;
    std::string error;
    ASSERT_TRUE(ReadShellLink(P("case.lnk"), back, error)) << error;
    EXPECT_TRUE(AsciiSameText(back.TargetPath(), c.path)) << back.TargetPath();
    EXPECT_EQ(back.Arguments, c.arguments);
    EXPECT_EQ(back.WorkingDirectory, c.workingDir);
    EXPECT_EQ(back.IconLocation, c.iconFile);
    EXPECT_EQ(back.IconIndex, c.iconIndex);
    EXPECT_EQ(back.Description, c.description);
    EXPECT_EQ(back.DriveType, static_cast<uint32_t>(DRIVE_FIXED));
  }
}

TEST_F(ShellLinkLayer, WhatTheLayersFormatWritesTheLinkObjectLoads) {
  ASSERT_TRUE(com_.ok);
  int oem = 0, ansi = 0;
  // Only ansi is used. EncodeShellLink writes the strings in the machine's ANSI code page, and the
  // link object has to read them back as the same case strings.
  MachineCodePages(oem, ansi);
  for (const LinkCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TShellLinkData data;
    data.LocalBasePath = c.path;
    data.DriveType = DRIVE_FIXED;
    data.Arguments = c.arguments;
    data.WorkingDirectory = c.workingDir;
    data.IconLocation = c.iconFile;
    data.IconIndex = c.iconIndex;
    data.Description = c.description;
    Write(P("ours.lnk"), EncodeShellLink(data, ansi));
    auto link = CreateShellLink();
    ASSERT_TRUE(link->Load(P("ours.lnk")));
    EXPECT_TRUE(AsciiSameText(link->GetPath(), c.path)) << link->GetPath();
    EXPECT_EQ(link->GetArguments(), c.arguments);
    EXPECT_EQ(link->GetWorkingDirectory(), c.workingDir);
    // Starts at -1, an index no case uses, so a GetIconLocation that leaves it untouched fails the
    // check.
    int32_t index = -1;
    EXPECT_EQ(link->GetIconLocation(index), c.iconFile);
    EXPECT_EQ(index, c.iconIndex);
    EXPECT_EQ(link->GetDescription(), c.description);
  }
  Write(P("no.lnk"), "no link at all");
  EXPECT_FALSE(CreateShellLink()->Load(P("no.lnk")));
}

TEST_F(ShellLinkLayer, SavingReplacesAFileAndFailsWhereWindowsFails) {
  ASSERT_TRUE(com_.ok);
  auto link = CreateShellLink();
  link->SetPath(P("tool.exe"));
  Write(P("old.lnk"), "an older file of that name");
  EXPECT_TRUE(link->Save(P("old.lnk")));
  TShellLinkData back;
  std::string error;
  EXPECT_TRUE(ReadShellLink(P("old.lnk"), back, error)) << error;

  EXPECT_FALSE(link->Save(P("No Such Folder\\x.lnk")));
  EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(FileExists(P("No Such Folder\\x.lnk")));

  Write(P("locked.lnk"), "kept");
  ASSERT_TRUE(FileSetAttr(P("locked.lnk"), faReadOnly));
  const bool replaced = WineDiffers(false, true,
                                    "Wine's link object replaces a read-only file; Windows "
                                    "creates the file anew, which a read-only file refuses");
  EXPECT_EQ(link->Save(P("locked.lnk")), replaced);
  // The error and the kept contents are checked only on the back end that refuses the save; under
  // Wine the file has been replaced.
  if (!replaced) {
    EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Read(P("locked.lnk")), "kept");
  }
}

TEST_F(ShellLinkLayer, ALinkObjectNeedsCOMOnTheCallingThread) {
  // Turns the outcome into text, so a mismatch shows whether creation worked, failed for want of
  // COM, or failed otherwise, with the exception's class name.
  auto createOn = [] {
    try {
      CreateShellLink();
      return std::string("created");
    } catch (const EOleSysError& e) {
      return std::string(e.ErrorCode() == CO_E_NOTINITIALIZED ? "not initialised: " : "other: ") +
             e.ClassName();
    }
  };
  EXPECT_EQ(createOn(), "created");
  std::string onOtherThread;
  std::thread([&] { onOtherThread = createOn(); }).join();
  EXPECT_EQ(onOtherThread, "not initialised: EOleSysError");
  // The ComScope lives inside the thread's lambda, so COM is initialised on that thread. The link
  // returned by CreateShellLink is a temporary, gone before the scope uninitialises.
  std::thread([&] {
    ComScope com;
    onOtherThread = createOn();
  }).join();
  EXPECT_EQ(onOtherThread, "created");
}

}  // namespace
}  // namespace layertest
