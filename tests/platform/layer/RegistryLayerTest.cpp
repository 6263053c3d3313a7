// The registry class on both back ends, in HKEY_CURRENT_USER\Software\NivLayer.
#include <algorithm>

#include "LayerTest.h"
#include "platform/Registry.h"

namespace layertest {
namespace {

using namespace plat;
using Names = std::vector<std::string>;

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

class RegistryLayer : public LayerTest {};

TEST_F(RegistryLayer, KeysAndValuesOfEveryType) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.KeyExists("\\Software\\NivLayer"));
  EXPECT_FALSE(reg.OpenKey("\\Software\\NivLayer\\A", false));
  ASSERT_TRUE(reg.OpenKey("\\Software\\NivLayer\\A\\B", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\NivLayer\\A\\B");
  reg.WriteString("Text", "value");
  reg.WriteExpandString("Expand", "%WINDIR%\\x");
  reg.WriteInteger("Number", -5);
  reg.WriteString("", "default");
  EXPECT_EQ(reg.ReadString("text"), "value");  // names ignore case
  EXPECT_EQ(reg.ReadString("Expand"), "%WINDIR%\\x");
  EXPECT_EQ(reg.ReadInteger("NUMBER"), -5);
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_EQ(reg.GetDataType("Text"), rdString);
  EXPECT_EQ(reg.GetDataType("Expand"), rdExpandString);
  EXPECT_EQ(reg.GetDataType("Number"), rdInteger);
  EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
  EXPECT_TRUE(reg.ValueExists("Number"));
  EXPECT_FALSE(reg.ValueExists("Missing"));
  EXPECT_EQ(Sorted(reg.GetValueNames()), (Names{"", "Expand", "Number", "Text"}));
  try {
    reg.ReadInteger("Text");
    FAIL() << "a string read as an integer";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'Text'");
  }
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  reg.WriteString("Text", "changed");  // a new value replaces the old one, type included
  reg.WriteInteger("Expand", 7);
  EXPECT_EQ(reg.ReadString("Text"), "changed");
  EXPECT_EQ(reg.GetDataType("Expand"), rdInteger);
  EXPECT_TRUE(reg.DeleteValue("Text"));
  EXPECT_FALSE(reg.DeleteValue("Text"));
  EXPECT_FALSE(reg.ValueExists("Text"));

  // Keys relative to the open one, and from the root with a leading backslash.
  ASSERT_TRUE(reg.OpenKey("C", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\NivLayer\\A\\B\\C");
  ASSERT_TRUE(reg.OpenKey("\\software\\nivlayer\\a", false));
  EXPECT_EQ(reg.CurrentPath(), "software\\nivlayer\\a");
  EXPECT_TRUE(reg.HasSubKeys());
  EXPECT_EQ(reg.GetKeyNames(), Names{"B"});  // the name as created
  ASSERT_TRUE(reg.OpenKey("B", false));
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_TRUE(reg.GetKeyNames().empty());
  EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
}

TEST_F(RegistryLayer, SubkeysAreListedInNameOrder) {
  TRegistry reg;
  for (const char* name :
       {"\\Software\\NivLayer\\zeta", "\\Software\\NivLayer\\Alpha", "\\Software\\NivLayer\\beta"})
    ASSERT_TRUE(reg.OpenKey(name, true));
  ASSERT_TRUE(reg.OpenKey("\\Software\\NivLayer", false));
  EXPECT_EQ(reg.GetKeyNames(), (Names{"Alpha", "beta", "zeta"}));
  reg.WriteString("z", "");
  reg.WriteString("a", "");
  // Values have no order (Microsoft's documentation of RegEnumValue): the sim lists them in the
  // order they were made, Wine by name.
  EXPECT_EQ(Sorted(reg.GetValueNames()), (Names{"a", "z"}));
}

TEST_F(RegistryLayer, ReadOnlyKeysAndDeletedKeysRefuseWrites) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\NivLayer\\RO", true));
  reg.WriteString("Kept", "1");
  TRegistry reader;
  ASSERT_TRUE(reader.OpenKeyReadOnly("\\Software\\NivLayer\\RO"));
  EXPECT_EQ(reader.ReadString("Kept"), "1");
  try {
    reader.WriteString("New", "x");
    FAIL() << "a read-only key was written";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for 'New'");
  }
  EXPECT_FALSE(reader.DeleteValue("Kept"));
  EXPECT_FALSE(reader.OpenKeyReadOnly("\\Software\\NivLayer\\Missing"));

  // A key deleted by someone else since it was opened is not brought back by a write.
  TRegistry other;
  ASSERT_TRUE(other.OpenKey("\\Software\\NivLayer\\RO\\Deeper", true));
  EXPECT_TRUE(reg.DeleteKey("\\Software\\NivLayer\\RO"));  // with its subkeys
  EXPECT_FALSE(reg.KeyExists("\\Software\\NivLayer\\RO"));
  EXPECT_THROW(other.WriteString("x", "y"), ERegistryException);
  EXPECT_FALSE(reg.KeyExists("\\Software\\NivLayer\\RO\\Deeper"));
  EXPECT_FALSE(reg.DeleteKey("\\Software\\NivLayer\\RO"));

  TRegistry machine;
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(machine.KeyExists("\\Software"));
  EXPECT_FALSE(machine.DeleteKey(""));  // a root is never deleted
}

}  // namespace
}  // namespace layertest
