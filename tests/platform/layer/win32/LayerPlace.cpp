// The place of a layer test on Windows: C:\NivLayer made anew (the test program runs in a fresh
// Wine prefix; a test removes what the one before it left), the current directory at the root
// of C: as in a new simulated machine, and no HKCU\Software\NivLayer.
#include "LayerTest.h"
#include "platform/Registry.h"

namespace layertest {
namespace {

void RemoveTree(const std::string& dir) {
  plat::TSearchRec rec;
  for (int r = plat::FindFirst(dir + "\\*", plat::faAnyFile, rec); r == 0;
       r = plat::FindNext(rec)) {
    if (rec.Name == "." || rec.Name == "..") continue;
    const std::string path = dir + "\\" + rec.Name;
    plat::FileSetAttr(path, rec.Attr & plat::faDirectory ? plat::faDirectory : plat::faNormal);
    if (rec.Attr & plat::faDirectory)
      RemoveTree(path);
    else
      plat::FileDelete(path);
  }
  plat::FindClose(rec);
  plat::RemoveDir(dir);
}

void Clean() {
  plat::SetCurrentDir("C:\\");
  if (plat::DirectoryExists(kDir)) RemoveTree(kDir);
  plat::TRegistry reg;
  reg.DeleteKey("\\Software\\NivLayer");
}

}  // namespace

void LayerTest::SetUp() {
  Clean();
  ASSERT_TRUE(plat::CreateDir(kDir)) << plat::LastError();
}

void LayerTest::TearDown() {
  Clean();
}

// A host path of the build is reached through Wine's drive Z:, the host's root.
void LayerTest::Install(const std::string& hostFile, const std::string& windowsPath) {
  std::string source = "Z:" + hostFile;
  for (char& c : source)
    if (c == '/') c = '\\';
  ASSERT_TRUE(plat::FileCopy(source, windowsPath, false)) << source << ": " << plat::LastError();
}

}  // namespace layertest
