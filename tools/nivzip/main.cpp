// nivzip l ARCHIVE | t ARCHIVE | x ARCHIVE DESTDIR [PATTERN...], with -P PASSWORD before the
// archive. Host paths in, host paths out (Places.h: on Linux a scratch machine whose drives show
// the host folders, on Windows the paths themselves; t writes into a scratch folder). A member that
// fails is named on stderr with the reason, its partial file is deleted and the next member
// follows. Exit code 0 when every member went well, 1 when a member failed or the archive's
// directory had to be rebuilt by scanning (a damaged or cut archive), 2 when the archive could
// not be read or the command line is wrong.
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Places.h"
#include "archive/ZipReader.h"
#include "forms/Agent.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Text.h"

using niv::TZipReader;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: nivzip [-P PASSWORD] l ARCHIVE\n"
               "       nivzip [-P PASSWORD] t ARCHIVE\n"
               "       nivzip [-P PASSWORD] x ARCHIVE DESTDIR [PATTERN...]\n");
  return 2;
}

// Shows boxes of the reader on stderr and answers them with their first button.
class ToolAgent : public forms::UserAgent {
 public:
  std::optional<int> AnswerBox(const forms::MessageBoxInfo& box) override {
    std::fprintf(stderr, "nivzip: %s: %s\n", plat::Cp1251ToUtf8(box.Caption).c_str(),
                 plat::Cp1251ToUtf8(box.Text).c_str());
    return box.Buttons().empty() ? forms::IDOK : box.Buttons().front();
  }
};

std::string Utf8(const std::string& ansi) {
  return plat::Cp1251ToUtf8(ansi);
}

// A member's name for people: as stored when it was stored in UTF-8.
std::string NameOf(const niv::TZipHeaderInfo& e) {
  return e.Utf8Name.empty() ? Utf8(e.FullName()) : e.Utf8Name;
}

std::string DosDate(uint32_t dos) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (dos >> 25),
                (dos >> 21) & 15, (dos >> 16) & 31, (dos >> 11) & 31, (dos >> 5) & 63,
                (dos & 31) * 2);
  return text;
}

std::string Attributes(uint32_t a) {
  std::string s;
  s += a & 0x10 ? 'D' : '-';
  s += a & 0x20 ? 'A' : '-';
  s += a & 0x04 ? 'S' : '-';
  s += a & 0x02 ? 'H' : '-';
  s += a & 0x01 ? 'R' : '-';
  return s;
}

void List(TZipReader& reader) {
  reader.ReadZipDirectory();
  std::printf("%10s %10s %6s %-19s %-8s %-5s %s\n", "Size", "Packed", "Method", "Date", "CRC",
              "Attr", "Name");
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const niv::TZipHeaderInfo& e = reader.Entry(i);
    std::printf("%10u %10u %6u %-19s %08x %-5s %s\n", e.UncompressedSize, e.CompressedSize,
                e.ComprMethod, DosDate(e.ModifDateTime).c_str(), e.CRC32,
                Attributes(e.ExternalAttributes).c_str(), NameOf(e).c_str());
  }
  std::printf("%d entries\n", reader.EntryCount());
}

const char* SkipText(niv::TSkipReason why) {
  switch (why) {
    case niv::srBadPassword:
      return "wrong password";
    case niv::srUnsafePath:
      return "path leads outside the destination, not written";
    case niv::srNameNotInAnsi:
      return "name has characters that the ANSI code page cannot hold, not written";
    case niv::srOverlapping:
      return "data runs into another member or the directory (a damaged archive or a zip "
             "bomb), not written";
    case niv::srFileExists:
      break;
  }
  return "skipped";
}

// Extracts into Y: and names every member that failed; the number of failures. The reader stops
// at a member whose file cannot be made or whose data ends early; that member is reported, its
// partial file deleted, and the extraction starts again after it.
int Extract(TZipReader& reader, const std::string& destination,
            const std::vector<std::string>& patterns, bool quiet) {
  int failures = 0;
  std::set<int> done;  // members reported already, by index
  int current = -1;    // the member being written, and its file
  std::string currentFile;
  auto finish = [&](int i) {
    done.insert(i);
    current = -1;
  };
  auto fail = [&](int i, const std::string& why) {
    if (done.count(i)) return;
    ++failures;
    std::fprintf(stderr, "nivzip: %s: %s\n", NameOf(reader.Entry(i)).c_str(), why.c_str());
    finish(i);
  };
  reader.OnBadCRC = [&](TZipReader& r, uint32_t, uint32_t, int i) {
    fail(i, std::string(r.FailureReason()));
  };
  reader.OnSkippingFile = [&](TZipReader&, niv::TSkipReason why, const std::string&, int i) {
    fail(i, SkipText(why));
  };
  reader.OnStartUnZip = [&](TZipReader& r, int i, const std::string& fName, bool& skip) {
    if (done.count(i)) {
      skip = true;
      return;
    }
    if (!r.Entry(i).FileName.empty()) {
      current = i;
      currentFile = fName;
    } else if (!plat::DirectoryExists(fName)) {
      fail(i, "cannot create the folder");
    } else {
      finish(i);
    }
  };
  reader.OnEndUnZip = [&](TZipReader& r, int i, const std::string&) {
    if (!quiet) std::printf("%s\n", NameOf(r.Entry(i)).c_str());
    finish(i);
  };
  reader.SetDestDir(destination);
  reader.DoAll = patterns.empty();
  for (const std::string& p : patterns) reader.FilesList.push_back(nivzip::ArgumentText(p));
  reader.RecreateDirs = true;
  reader.OverwriteMode = niv::Always;
  while (true) {
    try {
      reader.ExtractFiles();
      return failures;
    } catch (const plat::Exception& e) {
      if (current < 0) throw;  // not one member's failure: the archive's
      int failed = current;
      plat::FileSetAttr(currentFile, plat::faNormal);
      plat::FileDelete(currentFile);
      fail(failed, e.ClassName() + ": " + Utf8(e.Message()));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> password;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-P" && i + 1 < args.size() && rest.size() < 2) {
      password = args[++i];
      continue;
    }
    rest.push_back(args[i]);
  }
  if (rest.size() < 2) return Usage();
  std::string command = rest[0];
  if ((command == "l" || command == "t") && rest.size() != 2) return Usage();
  if (command == "x" && rest.size() < 3) return Usage();
  if (command != "l" && command != "t" && command != "x") return Usage();

  if (!nivzip::ArchiveExists(rest[1])) {
    std::fprintf(stderr, "nivzip: %s: no such file\n", rest[1].c_str());
    return 2;
  }
  try {
    forms::SetAgent(std::make_unique<ToolAgent>());
    // For t, members are written into a scratch folder and checked there.
    const nivzip::DestinationKind kind = command == "x"   ? nivzip::DestinationKind::Given
                                         : command == "t" ? nivzip::DestinationKind::Scratch
                                                          : nivzip::DestinationKind::ArchiveFolder;
    std::unique_ptr<nivzip::Places> places =
        nivzip::MakePlaces(rest[1], kind, command == "x" ? rest[2] : "");
    TZipReader reader;
    reader.IncompleteZipMode = niv::izAssumeBad;  // a damaged archive is read as far as it goes
    if (password) reader.Password = nivzip::ArgumentText(*password);
    reader.SetZipName(places->Archive());
    int failures = 0;
    if (command == "l") {
      List(reader);
    } else {
      std::vector<std::string> patterns(rest.begin() + (command == "x" ? 3 : 2), rest.end());
      failures = Extract(reader, places->Destination(), patterns, command == "t");
      if (command == "t")
        std::printf("%s: %d of %d members OK\n", rest[1].c_str(), reader.EntryCount() - failures,
                    reader.EntryCount());
    }
    if (reader.DirectoryRebuilt()) {
      std::fprintf(stderr,
                   "nivzip: %s: the archive's directory is missing or damaged; its members were "
                   "found by scanning and some may be missing\n",
                   rest[1].c_str());
      return 1;
    }
    return failures ? 1 : 0;
  } catch (const plat::Exception& e) {
    std::fprintf(stderr, "nivzip: %s: %s: %s\n", rest[1].c_str(), e.ClassName().c_str(),
                 Utf8(e.Message()).c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nivzip: %s: %s\n", rest[1].c_str(), e.what());
    return 2;
  }
}
