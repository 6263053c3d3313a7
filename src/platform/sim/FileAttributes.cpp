/*
 * Keeps Windows attributes and short names of host files in extended attributes. Every read goes
 * through AttributesOf, which masks a stored decimal value to the kept bits or, when there is
 * none, derives the attributes from the host mode. StoreAttributes writes the value and mirrors
 * read-only into the write bits. Attribute reads follow links; short-name reads, writes and
 * removals act on the entry itself.
 */
#include "platform/sim/FileAttributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Files.h"

namespace plat::sim {
namespace {

constexpr const char* kAttrName = "user.nivsim.attr";
constexpr const char* kShortName = "user.nivsim.short";
// Only these bits are stored; faDirectory always comes from the host mode, and faNormal only
// stands for an empty set.
constexpr uint32_t kStoredMask = faReadOnly | faHidden | faSysFile | faArchive;

// follow: a link stands for its target (attributes); short names belong to the entry itself, so
// a link keeps none and its target's is not touched.
bool ReadXattr(const std::string& host, const char* name, std::string& value, bool follow = true) {
  // One byte is held back from the call; a longer value makes the call fail, and it then reads as
  // no value.
  char buf[64];
  ssize_t n = follow ? ::getxattr(host.c_str(), name, buf, sizeof buf - 1)
                     : ::lgetxattr(host.c_str(), name, buf, sizeof buf - 1);
  if (n < 0) return false;
  value.assign(buf, static_cast<size_t>(n));
  return true;
}

// The attributes of a file from its stored value (nullptr: none) and its host mode.
uint32_t AttributesOf(const std::string* stored, const struct stat& st) {
  bool dir = S_ISDIR(st.st_mode);
  uint32_t attr = 0;
  if (stored) {
    // Text that is not a number gives 0, which ends as faNormal for a file.
    attr = static_cast<uint32_t>(std::strtoul(stored->c_str(), nullptr, 10)) & kStoredMask;
  } else {
    attr = dir ? 0 : faArchive;
    if ((st.st_mode & 0222) == 0) attr |= faReadOnly;
  }
  if (dir) attr |= faDirectory;
  if (attr == 0) attr = faNormal;  // as Windows reports a file without attributes
  return attr;
}

}  // namespace

uint32_t AttributesFromStat(const std::string& host, const struct stat& st) {
  std::string stored;
  return AttributesOf(ReadXattr(host, kAttrName, stored) ? &stored : nullptr, st);
}

uint32_t ReadAttributesOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return kInvalidAttributes;
  char buf[64];
  ssize_t n = ::fgetxattr(fd, kAttrName, buf, sizeof buf - 1);
  std::string stored(buf, n > 0 ? static_cast<size_t>(n) : 0);
  // A value of zero bytes still counts as stored and gives faNormal for a file; only a failed read
  // falls back to the host mode.
  return AttributesOf(n >= 0 ? &stored : nullptr, st);
}

uint32_t ReadAttributes(const std::string& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return kInvalidAttributes;
  return AttributesFromStat(host, st);
}

bool StoreAttributes(const std::string& host, uint32_t attributes) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return false;
  uint32_t attr = attributes & kStoredMask;
  std::string text = std::to_string(attr);
  if (::setxattr(host.c_str(), kAttrName, text.data(), text.size(), 0) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // Read-only clears every write bit; otherwise only the owner's write bit is added, so 0444
  // becomes 0644.
  mode_t wanted = (attr & faReadOnly) ? (mode & ~0222) : (mode | 0200);
  if (!S_ISDIR(st.st_mode) && wanted != mode) ::chmod(host.c_str(), wanted);
  return true;
}

std::string ReadStoredShortName(const std::string& host) {
  std::string value;
  return ReadXattr(host, kShortName, value, false) ? value : "";
}

void ForgetShortName(const std::string& host) {
  ::lremovexattr(host.c_str(), kShortName);
}

bool StoreShortName(const std::string& host, const std::string& shortName) {
  return ::lsetxattr(host.c_str(), kShortName, shortName.data(), shortName.size(), 0) == 0;
}

}  // namespace plat::sim
