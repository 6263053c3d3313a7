// Every archive of the shared corpus that an oracle extracted: ours extracts the same contents,
// and the same paths where the names are plain ASCII and the oracles agree.
#include <algorithm>
#include <map>
#include <regex>

#include "ReaderFixture.h"
#include "archive/ZipReader.h"

namespace ziptest {
namespace {

// The same host directory is also mounted as drive X, so archives are read in place and their
// digests are found beside them.
const fs::path kCorpus = fs::path(NIV_SHARED_DIR) / "corpus";

struct Row {
  std::string path, methods, digest, compare, notes;
};

// Reads MANIFEST.tsv, skipping the header line and splitting each later line on tabs. Rows with
// fewer than 12 fields are dropped, and a missing file gives no rows at all.
std::vector<Row> Manifest() {
  std::vector<Row> rows;
  std::ifstream in(kCorpus / "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    size_t start = 0;
    // Each tab ends one field, and the text after the last tab becomes the final field at the push
    // below. So "a\t\tb" gives "a", "" and "b", and empty fields keep their column positions.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    // Keeps columns 0, 4, 8, 10 and 11 as path, methods, digest, compare and notes.
    if (f.size() >= 12) rows.push_back({f[0], f[4], f[8], f[10], f[11]});
  }
  return rows;
}

// Looks at every run of digits followed by ':' in the methods column. Method 7, or any number
// above 8, refuses the archive. For example "8:3 0:1" passes, while "9:1" fails, and an empty
// column passes.
bool MethodsWeDecode(const std::string& methods) {
  std::regex method("(\\d+):");
  for (std::sregex_iterator i(methods.begin(), methods.end(), method), end; i != end; ++i) {
    int m = std::stoi((*i)[1]);
    if (m == 7 || m > 8) return false;
  }
  return true;
}

// The F lines of a digest: "size sha256 path" (path left out when only contents count).
std::vector<std::string> FileLines(const std::string& digest, bool withPaths) {
  std::vector<std::string> lines;
  std::istringstream in(digest);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("F ", 0) != 0) continue;
    std::istringstream f(line.substr(2));
    std::string size, sha, path;
    f >> size >> sha;
    // getline keeps the space that separates the hash from the path, which is why no separator is
    // added when the line is rebuilt.
    std::getline(f, path);
    lines.push_back(size + " " + sha + (withPaths ? path : ""));
  }
  // Sorting makes the comparison ignore file order and gives set_difference the sorted ranges it
  // needs.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Runs the shared tree-digest tool on a host directory through python3 and returns everything it
// prints.
std::string Digest(const fs::path& dir) {
  std::string command = "python3 '" +
                        (fs::path(NIV_SHARED_DIR) / "tools" / "tree-digest").string() + "' '" +
                        dir.string() + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Archives where ours differs from the oracles by design, with the reason.
const std::map<std::string, const char*> kDifferences = {
    {"jszip/backslash.zip", "a '\\' in a stored name separates directories"},
    {"libarchive/test_read_format_zip_7z_deflate.zip", "symbolic links are written as files"},
    {"libarchive/test_read_format_zip_symlink.zip", "symbolic links are written as files"},
    {"libarchive/test_symlink_1.zip", "symbolic links are written as files"},
    {"libarchive/test_symlink_dotdot.zip", "symbolic links are written as files"},
    {"sharpcompress/Zip.Evil.zip", "a path that leaves the destination is not written"},
    {"libarchive/test_read_data_into_fd_size_exceeds_declared_deflate.zip",
     "output stops at the recorded size; the CRC check then deletes the file"},
    {"libarchive/test_read_data_into_fd_size_exceeds_declared_stored.zip",
     "output stops at the recorded size; the CRC check then deletes the file"},
    {"libarchive/test_read_format_zip_size_exceeds_declared_deflate.zip",
     "output stops at the recorded size; the CRC check then deletes the file"},
    {"libarchive/test_read_format_zip_size_exceeds_declared_stored.zip",
     "output stops at the recorded size; the CRC check then deletes the file"},
    {"libzip/incons-central-crc.zip", "the central directory's CRC decides"},
    {"libarchive/test_read_format_zip_encryption_data.zip", "strong encryption is not read"},
    {"libarchive/test_read_format_zip_encryption_partially.zip", "strong encryption is not read"},
    {"libarchive/test_read_format_zip_filename_cp866.zip",
     "two names that differ in letter case only are one file on Windows"},
    {"libarchive/test_read_format_zip_filename_utf8_ru.zip",
     "two names that differ in letter case only are one file on Windows"},
    {"libzip/multidisk.zip", "it says it is a volume of a set whose other volumes are absent"},
    {"libarchive/test_read_format_zip_uncompressed_size_off_by_4gib.zip", "ZIP64 is not read"},
    {"libarchive/test_read_format_zip_with_invalid_traditional_eocd.zip", "ZIP64 is not read"},
    {"zip-rs-zip2/zip64_demo.zip", "ZIP64 is not read"},
    // Names (in UTF-8, in a Unicode Path field, or in another OEM code page than the machine's)
    // with characters that the machine's ANSI code page cannot hold: those members are refused.
    {"commons-compress/COMPRESS-479.zip", "name without an ANSI form"},
    {"commons-compress/test-winzip.zip", "name without an ANSI form"},
    {"commons-compress/utf8-winzip-test.zip", "name without an ANSI form"},
    {"defacto2-server/greek-name.zip", "name without an ANSI form"},
    {"libarchive/test_I.zip", "name without an ANSI form"},
    {"libarchive/test_read_format_zip_7075_utf8_paths.zip", "name without an ANSI form"},
    {"libarchive/test_read_format_zip_filename_cp932.zip", "name without an ANSI form"},
    {"libarchive/test_read_format_zip_filename_koi8r.zip", "name without an ANSI form"},
    {"libarchive/test_read_format_zip_filename_utf8_jp.zip", "name without an ANSI form"},
    {"libzip/test-cp437.zip", "names with control characters, which file names cannot have"},
    {"sharpcompress/Zip.UnicodePathExtra.zip", "name without an ANSI form"},
    {"sharpcompress/Zip.implode.zip", "name without an ANSI form"},
    {"zip-rs-zip2/non_utf8.zip", "name without an ANSI form"},
};

// Gives the simulated machine a CD-ROM drive X labelled CORPUS that maps onto the host corpus
// directory.
class CorpusTest : public ReaderTest {
 protected:
  plat::sim::MachineOptions MachineOptionsForTest() override {
    plat::sim::MachineOptions options;
    options.drives.push_back({'X', plat::DRIVE_CDROM, "CORPUS", -1, kCorpus.string()});
    return options;
  }
};

TEST_F(CorpusTest, ExtractsWhatTheOraclesExtract) {
  if (!fs::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus beside the repository";
  int checked = 0;
  std::vector<std::string> problems;
  for (const Row& row : Manifest()) {
    // Rows are skipped when there is no digest, when a method is not decoded, when the archive is
    // marked as not a multi-volume set, or when it is a listed by-design difference.
    if (row.digest.empty() || !MethodsWeDecode(row.methods)) continue;
    if (row.notes.find("NOT a PK multi-volume set") != std::string::npos) continue;
    if (kDifferences.count(row.path)) continue;
    fs::path archive = row.path;
    // For "lib/set/a.zip" this looks for corpus/lib/set.numbered. If that directory exists, the
    // archive to open becomes a part in it with the upper-case ".ZIP" extension.
    fs::path numbered = kCorpus / archive.parent_path();
    numbered += ".numbered";
    if (fs::is_directory(numbered))  // a multi-volume set: its numbered parts
      for (const auto& e : fs::directory_iterator(numbered))
        if (e.path().extension() == ".ZIP") archive = fs::relative(e.path(), kCorpus);
    // For example, "jszip/a.zip" becomes "X:\jszip\a.zip".
    std::string windows = "X:\\" + archive.string();
    std::replace(windows.begin(), windows.end(), '/', '\\');

    std::smatch password;
    std::regex passwordNote("password=([^;]+)");
    niv::TZipReader reader;
    // A note such as "password=secret;rest" supplies the password, which is read up to the next
    // semicolon.
    if (std::regex_search(row.notes, password, passwordNote)) reader.Password = password[1];
    // The count rises before extraction, so an archive that throws still uses up its own C:\out
    // number.
    std::string dest = "C:\\out\\" + std::to_string(++checked);
    reader.SetZipName(windows);
    reader.SetDestDir(dest);
    reader.DoAll = true;
    reader.RecreateDirs = true;
    reader.OverwriteMode = niv::Always;
    // A missing end record is rebuilt by scanning instead of asking, as in the directory tests.
    reader.IncompleteZipMode = niv::izAssumeBad;
    // Skipped members are passed over silently; they then show up as missing lines in the digest
    // comparison.
    reader.OnSkippingFile = [](niv::TZipReader&, niv::TSkipReason, const std::string&, int) {};
    int written = -1;
    try {
      written = reader.ExtractFiles();
    } catch (const plat::Exception& e) {
      problems.push_back(row.path + ": " + e.ClassName() + ": " + e.Message());
      continue;
    }
    EXPECT_GE(written, 0);
    std::string expected = ReadHost(kCorpus / row.digest);
    fs::path out = HostC() / "out" / std::to_string(checked);
    // When nothing was written, the digest is empty and every expected file counts as missing.
    std::string ours = fs::exists(out) ? Digest(out) : "";
    // The expected digest counts as ASCII only when it has no "\x" escapes and every byte is below
    // 0x80.
    bool ascii = expected.find("\\x") == std::string::npos &&
                 std::all_of(expected.begin(), expected.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Paths are compared only for plain ASCII names that the oracles agree on; otherwise just the
    // sizes and hashes must match.
    bool paths = ascii && row.compare == "same";
    auto got = FileLines(ours, paths), want = FileLines(expected, paths);
    // Reports how many lines are missing and how many are extra, each with its first example.
    if (got != want) {
      std::vector<std::string> missing, extra;
      std::set_difference(want.begin(), want.end(), got.begin(), got.end(),
                          std::back_inserter(missing));
      std::set_difference(got.begin(), got.end(), want.begin(), want.end(),
                          std::back_inserter(extra));
      problems.push_back(row.path + ": missing " + std::to_string(missing.size()) +
                         (missing.empty() ? "" : " (" + missing[0] + ")") + ", extra " +
                         std::to_string(extra.size()) +
                         (extra.empty() ? "" : " (" + extra[0] + ")"));
    }
  }
  // Problems are reported only after the loop, so every archive is tried before the test fails.
  for (const auto& p : problems) ADD_FAILURE() << p;
  // Guards against a corpus that is present but yields almost nothing to check.
  EXPECT_GT(checked, 100);  // the corpus was found and read
}

}  // namespace
}  // namespace ziptest
