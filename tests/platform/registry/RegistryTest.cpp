// TRegistry on the machine's registry.reg: key paths, values and their types, read-only keys,
// damage, and the file shared by processes and threads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "RegTestMachine.h"
#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "platform/sim/RegistryStore.h"

using namespace plat;
using regtest::ReadFile;
using regtest::TempMachine;
using regtest::WriteFile;

namespace {

// Returns the message of the ERegistryException the action throws, or "(no exception)", so tests
// can compare exact error texts with EXPECT_EQ.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ERegistryException& e) {
    return e.Message();
  }
  return "(no exception)";
}

// machine_ is declared first, so each test's new machine directory is the process's machine by the
// time reg_ is constructed.
class RegistryTest : public testing::Test {
 protected:
  TempMachine machine_;
  TRegistry reg_;
};

// A leading backslash resolves a path from the root. Without one the path is taken from the open
// key, or from the root when no key is open.
TEST_F(RegistryTest, KeyPathsAreFromTheRootOrTheOpenKey) {
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  // With false OpenKey only opens an existing key and fails on a missing one; true creates the
  // key.
  EXPECT_FALSE(reg_.OpenKey("\\Software\\NIVSystems", false));
  ASSERT_TRUE(reg_.OpenKey("\\Software\\NIVSystems", true));
  EXPECT_EQ(reg_.CurrentPath(), "Software\\NIVSystems");
  ASSERT_TRUE(reg_.OpenKey("SubSystems", true));  // relative to the open key
  EXPECT_EQ(reg_.CurrentPath(), "Software\\NIVSystems\\SubSystems");
  EXPECT_FALSE(reg_.OpenKey("Missing", false));  // a failed open keeps the open key
  EXPECT_EQ(reg_.CurrentPath(), "Software\\NIVSystems\\SubSystems");
  // KeyExists resolves paths as OpenKey does and matches names ignoring case.
  EXPECT_TRUE(reg_.KeyExists("\\SOFTWARE\\nivsystems\\SUBSYSTEMS"));
  EXPECT_FALSE(reg_.KeyExists("SubSystems"));  // would be ...\SubSystems\SubSystems

  reg_.CloseKey();
  EXPECT_TRUE(reg_.KeyExists("Software\\NIVSystems"));  // no key open: from the root
  // Each root is a separate tree, so the key made under HKEY_LOCAL_MACHINE is not found here.
  reg_.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(reg_.KeyExists("\\Software\\NIVSystems"));

  // "\\" opens the root key itself, which can then hold values.
  ASSERT_TRUE(reg_.OpenKey("\\", false));  // the root itself
  reg_.WriteString("AtRoot", "1");
  EXPECT_EQ(reg_.ReadString("atroot"), "1");
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheCaseOfCreation) {
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg_.OpenKey("\\Software\\MyKey\\Sub", true));
  ASSERT_TRUE(reg_.OpenKey("\\SOFTWARE\\MYKEY\\OTHER", true));
  reg_.WriteString("Value", "one");
  // A name that differs only in case replaces the value but keeps the spelling it was created
  // with.
  reg_.WriteString("VALUE", "two");  // the same value
  EXPECT_EQ(reg_.GetValueNames(), std::vector<std::string>{"Value"});
  EXPECT_EQ(reg_.ReadString("value"), "two");
  ASSERT_TRUE(reg_.OpenKey("\\software\\mykey", false));
  // Subkeys are listed sorted ignoring case, so OTHER comes before Sub.
  EXPECT_EQ(reg_.GetKeyNames(), (std::vector<std::string>{"OTHER", "Sub"}));
  EXPECT_TRUE(reg_.HasSubKeys());
  ASSERT_TRUE(reg_.OpenKey("Sub", false));
  EXPECT_FALSE(reg_.HasSubKeys());
}

TEST_F(RegistryTest, ValuesAndTheirTypes) {
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg_.OpenKey("\\SYSTEM\\Env", true));
  reg_.WriteString("S", "text");
  reg_.WriteExpandString("E", "%SystemRoot%\\system32");
  reg_.WriteInteger("I", -2);
  // Value names come back in the order written, unlike subkey names, which are sorted.
  EXPECT_EQ(reg_.GetValueNames(), (std::vector<std::string>{"S", "E", "I"}));

  EXPECT_EQ(reg_.ReadString("S"), "text");
  EXPECT_EQ(reg_.ReadString("E"), "%SystemRoot%\\system32");  // not expanded
  // A missing value reads as an empty string, but ReadInteger on a missing value throws the same
  // error as on a wrong type.
  EXPECT_EQ(reg_.ReadString("Missing"), "");
  EXPECT_EQ(reg_.ReadInteger("I"), -2);
  EXPECT_EQ(ErrorOf([&] { reg_.ReadInteger("S"); }), "Invalid data type for 'S'");
  EXPECT_EQ(ErrorOf([&] { reg_.ReadInteger("Missing"); }), "Invalid data type for 'Missing'");
  EXPECT_EQ(ErrorOf([&] { reg_.ReadString("I"); }), "Invalid data type for 'I'");

  EXPECT_EQ(reg_.GetDataType("S"), rdString);
  EXPECT_EQ(reg_.GetDataType("E"), rdExpandString);
  EXPECT_EQ(reg_.GetDataType("I"), rdInteger);
  EXPECT_EQ(reg_.GetDataType("Missing"), rdUnknown);

  reg_.WriteString("I", "now a text");  // a write replaces the type too
  EXPECT_EQ(reg_.GetDataType("I"), rdString);
  // DeleteValue reports whether something was removed, so a second call on the same name returns
  // false.
  EXPECT_TRUE(reg_.DeleteValue("i"));
  EXPECT_FALSE(reg_.DeleteValue("I"));
  EXPECT_FALSE(reg_.ValueExists("I"));
  EXPECT_TRUE(reg_.ValueExists("s"));
}

TEST_F(RegistryTest, WritesFailWhereWindowsRefusesThem) {
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  // With a root set but no key open, writes throw.
  EXPECT_EQ(ErrorOf([&] { reg_.WriteString("X", "1"); }), "Failed to set data for 'X'");
  ASSERT_TRUE(reg_.OpenKey("\\Software\\RO", true));
  reg_.WriteString("Kept", "1");
  // A key opened read-only still reads. Its writes throw and DeleteValue returns false.
  ASSERT_TRUE(reg_.OpenKeyReadOnly("\\Software\\RO"));
  EXPECT_EQ(reg_.ReadString("Kept"), "1");
  EXPECT_EQ(ErrorOf([&] { reg_.WriteString("Kept", "2"); }), "Failed to set data for 'Kept'");
  EXPECT_EQ(ErrorOf([&] { reg_.WriteInteger("N", 1); }), "Failed to set data for 'N'");
  EXPECT_FALSE(reg_.DeleteValue("Kept"));
  // OpenKeyReadOnly never creates, so a missing key fails.
  EXPECT_FALSE(reg_.OpenKeyReadOnly("\\Software\\Missing"));
  // Names the registry file could not hold are refused rather than damaging it.
  EXPECT_FALSE(reg_.OpenKey("\\Software\\Two\nLines", true));
  ASSERT_TRUE(reg_.OpenKey("\\Software\\RO", false));
  // A value name holding CR LF is refused with an exception. The search below confirms the refused
  // key name never reached the file.
  EXPECT_EQ(ErrorOf([&] { reg_.WriteString("a\r\nb", "1"); }), "Failed to set data for 'a\r\nb'");
  EXPECT_EQ(ReadFile(machine_.RegistryFile()).find("Lines"), std::string::npos);

  // A key deleted by someone else after it was opened takes no more values.
  ASSERT_TRUE(reg_.OpenKey("\\Software\\Gone", true));
  TRegistry other;
  other.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(other.DeleteKey("\\Software\\Gone"));
  EXPECT_EQ(ErrorOf([&] { reg_.WriteString("V", "1"); }), "Failed to set data for 'V'");
  EXPECT_FALSE(reg_.KeyExists("\\Software\\Gone"));
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubkeys) {
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg_.OpenKey("\\Software\\NIVSystems\\SubSystems\\Deep", true));
  reg_.WriteString("V", "1");
  ASSERT_TRUE(reg_.OpenKey("\\Software\\Other", true));
  // Deleting a parent removes its whole subtree, even while reg_ has a sibling key open.
  EXPECT_TRUE(reg_.DeleteKey("\\Software\\NIVSystems"));
  EXPECT_FALSE(reg_.KeyExists("\\Software\\NIVSystems\\SubSystems"));
  EXPECT_FALSE(reg_.DeleteKey("\\Software\\NIVSystems"));
  EXPECT_FALSE(reg_.DeleteKey("\\"));  // never a root
  EXPECT_TRUE(reg_.KeyExists("\\Software\\Other"));
}

// The saved file must start with FF FE and the version 5 header, and hold the single-byte string
// as quoted Unicode text.
TEST_F(RegistryTest, RegistryFileIsTheEditorsUnicodeText) {
  reg_.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg_.OpenKey("\\SOFTWARE\\NIVUNINSTALL", true));
  reg_.WriteString("SystemName", "\xCD\xC8\xC2");  // "НИВ" in code page 1251
  const std::string bytes = ReadFile(machine_.RegistryFile());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string text = sim::Utf16LeToUtf8(bytes.substr(2));
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\SOFTWARE\\NIVUNINSTALL]\r\n\"SystemName\"=\"НИВ\"\r\n"),
            std::string::npos)
      << text;
}

// V is read once before the file is replaced behind reg_'s back, so the next read must load the
// new content and not reuse what it had read.
TEST_F(RegistryTest, SeesChangesMadeToTheFile) {
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg_.OpenKey("\\Software\\A", true));
  reg_.WriteString("V", "old");
  EXPECT_EQ(reg_.ReadString("V"), "old");
  // Same length, so only the file's identity or time tells the change.
  WriteFile(machine_.RegistryFile(),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\A]\r\n"
            "\"V\"=\"new\"\r\n\r\n[HKEY_USERS]\r\n\r\n");
  EXPECT_EQ(reg_.ReadString("V"), "new");
}

TEST_F(RegistryTest, DamagedFileIsReportedAndNeverWrittenOver) {
  const std::string damaged =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\A]\r\n"
      "\"V\"=\"x\r\n\r\n[HKEY_USERS]\r\n\r\n";
  WriteFile(machine_.RegistryFile(), damaged);
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  const std::string expected = machine_.RegistryFile() + ", line 4:";
  EXPECT_NE(ErrorOf([&] { reg_.KeyExists("\\Software\\A"); }).find(expected), std::string::npos);
  EXPECT_NE(ErrorOf([&] { reg_.OpenKey("\\Software\\B", true); }).find(expected),
            std::string::npos);
  EXPECT_EQ(ReadFile(machine_.RegistryFile()), damaged);
  EXPECT_THROW(sim::ImportRegBytes(machine_.Dir(),
                                   "REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"a\"=\"b\"\n", "ok.reg"),
               sim::ERegistryDamaged);
  EXPECT_EQ(ReadFile(machine_.RegistryFile()), damaged);
}

TEST_F(RegistryTest, DamagedImportAppliesNothing) {
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg_.OpenKey("\\Software\\A", true));
  reg_.WriteString("V", "before");
  const std::string before = ReadFile(machine_.RegistryFile());
  const std::string file =
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\A]\n\"V\"=\"after\"\n\"W\"=\"new\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\B]\n\"X\"=dword:xyz\n";
  EXPECT_NE(ErrorOf([&] {
              sim::ImportRegBytes(machine_.Dir(), file, "bad.reg");
            }).find("bad.reg, line 7:"),
            std::string::npos);
  EXPECT_EQ(reg_.ReadString("V"), "before");
  EXPECT_FALSE(reg_.ValueExists("W"));
  EXPECT_FALSE(reg_.KeyExists("\\Software\\B"));
  EXPECT_EQ(ReadFile(machine_.RegistryFile()), before);
}

TEST_F(RegistryTest, ExportImportRoundTrip) {
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg_.OpenKey("\\Software\\NIVSystems", true));
  reg_.WriteString("Path", "C:\\NIVSystems");
  reg_.WriteString("Program Group", "\xCD\xC8\xC2 \"1\"");
  reg_.WriteExpandString("Exp", "%SystemRoot%;x");
  reg_.WriteInteger("N", 77);
  ASSERT_TRUE(reg_.OpenKey("SubSystems", true));
  reg_.WriteString("Base", "Installed");

  // An empty path exports everything. A path may use the short root and any case, and the export
  // prints names as they were created.
  const std::string all = sim::ExportRegistry(machine_.Dir(), "");
  const std::string one = sim::ExportRegistry(machine_.Dir(), "hklm\\software\\nivsystems");
  EXPECT_EQ(one.rfind("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\"
                      "NIVSystems]\n\"Path\"=\"C:\\\\NIVSystems\"\n",
                      0),
            0u)
      << one;
  EXPECT_NE(one.find("[HKEY_LOCAL_MACHINE\\Software\\NIVSystems\\SubSystems]"), std::string::npos);
  EXPECT_EQ(one.find("HKEY_CURRENT_USER"), std::string::npos);
  // A missing key throws instead of giving an empty export.
  EXPECT_THROW(sim::ExportRegistry(machine_.Dir(), "HKLM\\Software\\Missing"), Exception);

  // Importing the full export into the new machine must give an identical full export, so types,
  // quotes and non-ASCII text all survive.
  TempMachine copy;  // now the machine of the process
  const std::string file = copy.Dir() + "/all.reg";
  WriteFile(file, all);
  sim::ImportRegFile(copy.Dir(), file);
  EXPECT_EQ(sim::ExportRegistry(copy.Dir(), ""), all);
  TRegistry reader;
  reader.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reader.OpenKeyReadOnly("\\Software\\NIVSystems"));
  EXPECT_EQ(reader.ReadString("Program Group"), "\xCD\xC8\xC2 \"1\"");
  EXPECT_EQ(reader.ReadInteger("N"), 77);
  EXPECT_EQ(reader.GetDataType("Exp"), rdExpandString);
}

// Each child process and the parent write their own values at the same time; none is lost.
TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing) {
  // Three children and the parent each write 150 names, so the key must end with (3 + 1) * 150 =
  // 600 values.
  constexpr int kChildren = 3;
  constexpr int kValues = 150;
  auto writeValues = [](const std::string& prefix) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey("\\Software\\Shared", true)) return false;
    for (int i = 0; i < kValues; ++i) reg.WriteString(prefix + std::to_string(i), prefix);
    return true;
  };
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    // A child leaves only through _exit, with exceptions caught, so it never returns into the test
    // runner or runs destructors such as TempMachine's, which would delete the shared directory.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = false;
      try {
        ok = writeValues("child" + std::to_string(c) + "_");
      } catch (...) {
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // The parent writes while the children run and waits for them only afterwards.
  EXPECT_TRUE(writeValues("parent_"));
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg_.OpenKeyReadOnly("\\Software\\Shared"));
  EXPECT_EQ(reg_.GetValueNames().size(), static_cast<size_t>((kChildren + 1) * kValues));
  for (int c = 0; c < kChildren; ++c)
    EXPECT_EQ(reg_.ReadString("child" + std::to_string(c) + "_" + std::to_string(kValues - 1)),
              "child" + std::to_string(c) + "_");
}

// The parent has read the registry; a child changes it; the parent sees the change.
TEST_F(RegistryTest, ParentSeesTheChangeOfAChild) {
  // reg_ reads Path before the fork. The child's value has the same length, so the parent must
  // notice the change some other way than by a different size.
  reg_.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg_.OpenKey("\\Software\\NIVSystems", true));
  reg_.WriteString("Path", "C:\\ONE");
  EXPECT_EQ(reg_.ReadString("Path"), "C:\\ONE");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 1;
    try {
      TRegistry child;
      child.SetRootKey(HKEY_LOCAL_MACHINE);
      if (child.OpenKey("\\Software\\NIVSystems", false)) {
        child.WriteString("Path", "C:\\TWO");  // the same size as before
        child.WriteString("Added", "1");
        code = 0;
      }
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(reg_.ReadString("Path"), "C:\\TWO");
  EXPECT_TRUE(reg_.ValueExists("Added"));
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
  // Four threads in one process each use their own TRegistry, so all 4 * 60 = 240 names must be
  // present after every join.
  constexpr int kThreads = 4;
  constexpr int kValues = 60;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      TRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      if (!reg.OpenKey("\\Software\\Threads", true)) return;
      for (int i = 0; i < kValues; ++i)
        reg.WriteInteger("t" + std::to_string(t) + "_" + std::to_string(i), i);
    });
  }
  for (auto& thread : threads) thread.join();
  reg_.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg_.OpenKeyReadOnly("\\Software\\Threads"));
  EXPECT_EQ(reg_.GetValueNames().size(), static_cast<size_t>(kThreads * kValues));
}

}  // namespace
