#pragma once
// Measuring archives: the unpacked sizes of the archives a tree of subsystems names, read from
// each archive's directory with the archive reader.
#include "model/ArchiveList.h"

namespace niv {

// Adds a size entry for every archive of every node of the tree (those of deselected nodes
// first), each name once, and reads the sizes. A missing archive counts 0. An archive that
// exists but is no ZIP archive raises the reader's error: the sizes read so far stay, the later
// entries keep 0.
void CollectArchiveSizes(const TCustomSysNode& tree, TArchiveSize& sizes);
// For each entry in order: the sum of the uncompressed sizes of the members of the archive
// ArchiveDir + ArchiveName (a "\" is put after a non-empty ArchiveDir), 0 when it does not
// exist. Raises the reader's error for an archive that cannot be read.
void ComputeSizes(TArchiveSize& sizes);

}  // namespace niv
