/*
 * Collects the archives a tree of subsystems names, then fills each entry's unpacked size from the
 * archive's ZIP directory. One reader is reused for every archive.
 */
#include "archive/ArchiveSizes.h"

#include "archive/ZipReader.h"
#include "platform/Files.h"

namespace niv {

void CollectArchiveSizes(const TCustomSysNode& tree, TArchiveSize& sizes) {
  TArchiveList list;
  AddArchivesOf(tree, list, false);
  AddArchivesOf(tree, list, true);
  // The same archive can be named by several nodes. Duplicates are removed so that each archive
  // gets one entry and is read once.
  RemoveDuplicateArchives(list);
  for (int i = 0; i < list.Count(); ++i) AddSizeEntry(sizes, list.Item(i).ArchiveName);
  ComputeSizes(sizes);
}

void ComputeSizes(TArchiveSize& sizes) {
  std::string dir = sizes.ArchiveDir;
  if (!dir.empty()) dir += "\\";
  TZipReader reader;
  for (int i = 0; i < sizes.Count(); ++i) {
    TArcSize& entry = sizes.Item(i);
    // The entry is reset first, so a missing archive, or one after a read error, keeps 0 and not
    // an older value.
    entry.UnpackedSize = 0;
    const std::string path = dir + entry.ArchiveName;
    if (!plat::FileExists(path)) continue;
    reader.SetZipName(path);
    reader.ReadZipDirectory();
    int64_t sum = 0;
    // The unpacked size is the sum of each member's size, which is held in 64 bits so that large
    // archives do not overflow.
    for (int member = 0; member < reader.EntryCount(); ++member) sum += reader.EntrySize(member);
    entry.UnpackedSize = sum;
  }
}

}  // namespace niv
