#pragma once
// The tree block: the one memory structure that the program shares with a setup library. It
// describes a top-level subsystem with its whole subtree (the layout is in SetupLibInterface.h);
// the library may write the marks of the child blocks, and the program reads them back into the
// tree.
//
// The program never trusts what comes back: it records where it put every block and what lengths
// and counts it wrote, reads marks only at those places, and treats any change of a length or a
// count on the way to a block as a block that cannot be read (" error getting pointer" in the
// log, the subsystem's flags left as they were). Nothing here recurses along the depth of a
// tree.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/SysNode.h"

namespace niv {

// One subsystem's block inside a tree block, as the program wrote it.
struct TBlockEntry {
  size_t Offset = 0;  // from the start of the allocation
  int32_t L = 0;      // length of the rest of the block
  int32_t H = 0;      // 14 + P + Q + R
  int32_t P = 0;      // lengths of the library name, the parameter and the short name
  int32_t Q = 0;
  int32_t R = 0;
  int32_t C = 0;       // child blocks
  size_t Entries = 1;  // blocks of its subtree, itself included; they follow it in this order
};

// The number of bytes of the node's block: 12 + H + the sizes of its child blocks.
int64_t BlockSize(const TSysNode& node);
// Writes the node's block at buffer, which holds capacity bytes, and gives the number of bytes
// written; 0 when they do not fit or a length does not fit 32 bits. With a layout, it gets one
// entry per block in the order of the blocks (depth first, each before its children).
size_t WriteBlock(const TSysNode& node, uint8_t* buffer, size_t capacity,
                  std::vector<TBlockEntry>* layout = nullptr);

// A tree block owned by the program, with the layout it was written with. Entries are numbered
// in the order of the blocks: 0 is the top-level subsystem's own block.
class TTreeBlock {
 public:
  static constexpr int kNone = -1;

  // Allocates BlockSize(node) bytes and writes the block there; none on an error.
  static std::unique_ptr<TTreeBlock> Make(const TSysNode& node);

  uint8_t* Data() { return bytes_.get(); }
  const uint8_t* Data() const { return bytes_.get(); }
  size_t Size() const { return size_; }
  const std::vector<TBlockEntry>& Layout() const { return layout_; }

  // The entry of the index-th child block (from 0) of entry `parent`: kNone when parent is
  // kNone or the index is not below the child count. When a length or count that leads to that
  // block has changed (the parent's, those of the child blocks before it, the child's own), the
  // log gets " error getting pointer" and the result is kNone.
  int ChildBlock(int parent, int index) const;
  // The lengths and the count of the entry's block are as written.
  bool Intact(int entry) const;
  // The mark byte at offset 8 of the entry's block.
  uint8_t Mark(int entry) const;

 private:
  int32_t ReadInt(size_t offset) const;

  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
  std::vector<TBlockEntry> layout_;
};

// Copies the marks of the block into the node's descendants (a node's Selected := its mark is
// non-zero; a node with PriorSelected stays Selected whatever its mark) and computes
// FullySelected over the subtree; gives the node's FullySelected. The node's own mark is read
// only when its parent is a node. The children of a node are read only when the block has as
// many as the tree. A child block that cannot be read leaves that child's subtree as it was.
// Without a block, nothing changes.
bool ReadBackMarks(TSysNode& node, const TTreeBlock* block);

// For a top-level subsystem whose library took no block: every descendant takes the node's
// Selected (or keeps it when PriorSelected), and FullySelected is computed over the subtree.
// Gives the node's FullySelected.
bool TakeTopLevelResult(TSysNode& node);

}  // namespace niv
