/*
 * Reads and writes the text form of a description: a magic line, a blank line, root parameters,
 * then bracketed section headers, each followed by name=value lines. TIDFLineReader cuts the bytes
 * into trimmed lines. ReadLinesInto checks the two header lines, and TIDFLineParser turns each
 * later line into Section and Param calls on a sink. TIDFFileBuilder is the sink that fills a
 * TIDFTextFile. SaveToText writes the same layout back with CR LF line ends and leaves out binary
 * parameters.
 */
#include "description/IDFTextFile.h"

#include <algorithm>
#include <cstring>

#include "description/IDFLineReader.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace niv {

namespace {

// Only the first 12 bytes of the first line are compared, so anything after the magic is ignored.
constexpr std::string_view kMagicWithRoot = "IDF-FPS-text";
constexpr std::string_view kMagicWithoutRoot = "IDF-CPS-text";
constexpr std::string_view kTreeSuffix = "]-tree";
constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kFirstCapacity = 16;

// Folds only ASCII a to z; every other byte, including those above 127, must match exactly.
bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// An empty or unknown word gives idfString, as does the empty type word that a tree section starts
// with.
TIDFValueType ValueTypeOfWord(std::string_view word) {
  if (AsciiEqualNoCase(word, "DOUBLE")) return idfDouble;
  if (AsciiEqualNoCase(word, "INTEGER")) return idfInteger;
  if (AsciiEqualNoCase(word, "BINARY")) return idfBinary;
  if (AsciiEqualNoCase(word, "BOOLEAN")) return idfBoolean;
  return idfString;
}

// Writes one name=value line per parameter, in list order; binary parameters get no line, and no
// type word is written, even in a tree section.
void AppendParamLines(std::string& out, const TIDFSection& section) {
  for (const auto& param : section.Params()) {
    if (param->ValueType == idfBinary) continue;
    out += param->Name;
    out += '=';
    out += param->AsString();
    out += kLineEnd;
  }
}

// The state carried from line to line while the lines after the magic are read. A template, so
// that loading a file object calls its builder directly.
template <class Sink>
class TIDFLineParser {
 public:
  explicit TIDFLineParser(Sink& sink) : sink_(sink) {}

  // "[a]-tree" opens tree section "a" and "[a]" opens plain section "a". "[a" or a lone "[" has no
  // closing bracket and becomes a parameter named by the whole line, with an empty value.
  void Take(std::string_view line) {
    if (line.empty() || StartsWith(line, "//")) return;
    if (line.front() == '[') {
      if (line.size() >= 1 + kTreeSuffix.size() && EndsWith(line, kTreeSuffix)) {
        OpenSection(line.substr(1, line.size() - 1 - kTreeSuffix.size()), true);
        return;
      }
      if (line.size() >= 2 && line.back() == ']') {
        OpenSection(line.substr(1, line.size() - 2), false);
        return;
      }
    }
    TakeParam(line);
  }

 private:
  // The tree flag lasts until the next header; typeWord_ is not reset here, so a type word carries
  // over into later tree sections.
  void OpenSection(std::string_view name, bool isTree) {
    inTree_ = isTree;
    sink_.Section(name, isTree);
  }

  // The name is everything before the first '=' and is not trimmed, so "a = 5" gives name "a " and
  // value " 5". A line without '=' gives a name with an empty value.
  void TakeParam(std::string_view line) {
    size_t eq = line.find('=');
    std::string_view name = line.substr(0, eq);
    std::string_view value =
        eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    if (!inTree_) {
      sink_.Param(name, idfString, value);
      return;
    }
    // In a tree section a second '=' splits off a type word that stays current for later lines:
    // after "a=INTEGER=5", the line "b=7" is also an integer, 7.
    size_t typeEnd = value.find('=');
    if (typeEnd != std::string_view::npos) {
      typeWord_.assign(value.substr(0, typeEnd));
      value.remove_prefix(typeEnd + 1);
    }
    const TIDFValueType type = ValueTypeOfWord(typeWord_);
    // Any value other than TRUE, in any ASCII case, becomes "0".
    if (type == idfBoolean) value = AsciiEqualNoCase(value, "TRUE") ? "1" : "0";
    sink_.Param(name, type, value);
  }

  Sink& sink_;
  bool inTree_ = false;  // the current section is a tree section
  std::string typeWord_;
};

// Builds the sections and parameters of a file object.
class TIDFFileBuilder final : public TIDFReadSink {
 public:
  explicit TIDFFileBuilder(TIDFTextFile& file) : file_(file) {}

  // Runs only after both magic lines pass, so a file rejected at its header keeps its old content.
  void Begin() override {
    file_.ClearParams();
    file_.ClearSections();
  }
  void Section(std::string_view name, bool isTree) override {
    current_ = &file_.AddSection(std::string(name));
    current_->IsTree = isTree;
  }
  void Param(std::string_view name, TIDFValueType type, std::string_view value) override {
    // Before the first Section call current_ is null, so parameters go to the file's own root
    // list. The pointer stays valid as sections are added, because each section is held by its own
    // unique_ptr.
    TIDFParam& param = (current_ ? *current_ : file_).AddParam(std::string(name));
    param.ValueType = type;
    param.SetAsString(std::string(value));
  }

 private:
  TIDFTextFile& file_;
  TIDFSection* current_ = nullptr;
};

// An empty function here means LogIDF does nothing.
std::function<void(const std::string&)>& LogSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

}  // namespace

void SetIDFLogSink(std::function<void(const std::string&)> sink) {
  LogSink() = std::move(sink);
}

void LogIDF(const std::string& text) {
  if (LogSink()) LogSink()(text);
}

// --- lines -------------------------------------------------------------------------------------

std::string_view TrimmedIDFLine(std::string_view line) {
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  return line;
}

void TrimIDFLine(std::string& line) {
  std::string_view trimmed = TrimmedIDFLine(line);
  // trimmed points into line, so its offset is the count of leading blanks. The tail is erased
  // first so that this offset still holds. For "  ab ", begin is 2 and length is 2: erase(4)
  // leaves "  ab", and erase(0, 2) leaves "ab".
  const size_t begin = static_cast<size_t>(trimmed.data() - line.data());
  const size_t length = trimmed.size();
  line.erase(begin + length);
  line.erase(0, begin);
}

bool TIDFLineReader::Fill() {
  // Drops the old view first, so a false return leaves no data. A reader built over a byte view
  // has no source, so it ends once those bytes are used.
  data_ = {};
  pos_ = 0;
  if (!source_) return false;
  // The buffer is made on the first read and reused, so each fill overwrites the bytes that
  // earlier views pointed at.
  if (!chunk_) chunk_ = std::make_unique_for_overwrite<char[]>(kChunk);
  int32_t got = source_(chunk_.get(), kChunk);
  // A count of zero or less ends the data; a count above kChunk is cut to kChunk.
  if (got <= 0) return false;
  data_ = std::string_view(chunk_.get(), static_cast<size_t>(std::min(got, kChunk)));
  return true;
}

bool TIDFLineReader::ReadLine(std::string_view& line) {
  if (pos_ >= data_.size() && !Fill()) return false;
  std::string_view rest = data_.substr(pos_);
  size_t cr = rest.find('\r');
  // The second test needs the byte after the CR to lie inside the data, so the LF check below can
  // read it. Over "ab\r\ncd": cr is 2, and 2+1 < 6, so line is "ab", and pos_ moves to 3, then
  // past the LF to 4.
  if (cr != std::string_view::npos && pos_ + cr + 1 < data_.size()) {
    // The common case: the line and the byte after its CR lie in the data at hand.
    line = rest.substr(0, cr);
    pos_ += cr + 1;
    if (data_[pos_] == '\n') ++pos_;
    line = TrimmedIDFLine(line);
    return true;
  }
  // The line, or the byte that decides about its CR, lies beyond this chunk.
  long_.clear();
  for (;;) {
    if (pos_ >= data_.size() && !Fill()) break;
    rest = data_.substr(pos_);
    cr = rest.find('\r');
    if (cr == std::string_view::npos) {
      long_.append(rest);
      pos_ = data_.size();
      continue;
    }
    long_.append(rest.substr(0, cr));
    pos_ += cr + 1;
    // A CR followed by an LF ends the line with both; any other byte stays for the next line.
    if (pos_ >= data_.size() && !Fill()) break;
    if (data_[pos_] == '\n') ++pos_;
    break;
  }
  line = TrimmedIDFLine(long_);
  return true;
}

bool TIDFLineReader::ReadLine(std::string& line) {
  std::string_view view;
  if (!ReadLine(view)) return false;
  // Copies before the next read can overwrite the chunk or long_.
  line.assign(view);
  return true;
}

namespace {

template <class Sink>
bool ReadLinesInto(TIDFLineReader& reader, Sink& sink) {
  std::string_view line;
  if (!reader.ReadLine(line)) return false;
  std::string_view magic = line.substr(0, kMagicWithRoot.size());
  if (magic != kMagicWithRoot && magic != kMagicWithoutRoot) return false;
  // The second line must be empty after trimming; otherwise the sink receives nothing.
  if (!reader.ReadLine(line) || !line.empty()) return false;

  sink.Begin();
  TIDFLineParser<Sink> parser(sink);
  while (reader.ReadLine(line)) parser.Take(line);
  return true;
}

}  // namespace

bool ReadIDFLines(TIDFLineReader& reader, TIDFReadSink& sink) {
  return ReadLinesInto(reader, sink);
}

bool LoadIDFLines(TIDFLineReader& reader, TIDFTextFile& file) {
  TIDFFileBuilder builder(file);
  return ReadLinesInto(reader, builder);
}

// --- TIDFSection -------------------------------------------------------------------------------

TIDFParam* TIDFSection::GetParam(int index) const {
  // An index out of range gives nullptr here, while GetSection raises.
  if (index < 0 || index >= ParamCount()) return nullptr;
  return params_[static_cast<size_t>(index)].get();
}

TIDFParam* TIDFSection::FindParam(std::string_view name) const {
  for (const auto& param : params_)
    if (AsciiEqualNoCase(param->Name, name)) return param.get();
  return nullptr;
}

TIDFParam& TIDFSection::AddParam(std::string name) {
  // Sections hold a few dozen parameters; growing the list one doubling at a time from one
  // costs more than the parameters themselves when a large file is read.
  if (params_.capacity() == 0) params_.reserve(kFirstCapacity);
  params_.push_back(std::make_unique<TIDFParam>(std::move(name)));
  return *params_.back();
}

TIDFParam* TIDFSection::InsertParam(std::string name, int index) {
  if (index < 0) return nullptr;
  // A negative index gives nullptr. An index past the end appends, so 99 in a list of 3 inserts at
  // 3.
  size_t at = std::min(static_cast<size_t>(index), params_.size());
  auto it = params_.insert(params_.begin() + static_cast<std::ptrdiff_t>(at),
                           std::make_unique<TIDFParam>(std::move(name)));
  return it->get();
}

void TIDFSection::DeleteParam(int index) {
  if (index < 0 || index >= ParamCount()) return;
  params_.erase(params_.begin() + index);
}

void TIDFSection::ClearParams() {
  while (!params_.empty()) params_.pop_back();
}

// --- TIDFTextFile ------------------------------------------------------------------------------

TIDFTextFile::~TIDFTextFile() {
  ClearSections();
}

TIDFSection& TIDFTextFile::GetSection(int index) const {
  if (index < 0 || index >= SectionCount())
    throw plat::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return *sections_[static_cast<size_t>(index)];
}

TIDFSection* TIDFTextFile::FindSection(std::string_view name) const {
  for (const auto& section : sections_)
    if (AsciiEqualNoCase(section->Name, name)) return section.get();
  return nullptr;
}

TIDFSection& TIDFTextFile::AddSection(std::string name) {
  if (sections_.capacity() == 0) sections_.reserve(kFirstCapacity);
  sections_.push_back(std::make_unique<TIDFSection>(std::move(name)));
  return *sections_.back();
}

void TIDFTextFile::DeleteSection(int index) {
  if (index < 0 || index >= SectionCount()) return;
  sections_.erase(sections_.begin() + index);
}

void TIDFTextFile::DeleteSectionNamed(std::string_view name) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it) {
    // Compares names exactly, while FindSection ignores ASCII case; only the first match is
    // removed.
    if ((*it)->Name == name) {
      sections_.erase(it);
      return;
    }
  }
}

void TIDFTextFile::ClearSections() {
  while (!sections_.empty()) sections_.pop_back();
}

bool TIDFTextFile::LoadFromText(std::string_view bytes) {
  // Any std::exception yields false. Sections added before it stay, because Begin has already
  // cleared the old content.
  try {
    TIDFLineReader reader(bytes);
    return LoadIDFLines(reader, *this);
  } catch (const std::exception&) {
    return false;
  }
}

std::string TIDFTextFile::SaveToText() const {
  std::string out;
  // The magic form with root is written only when the root holds parameters; the reader accepts
  // either form.
  out += ParamCount() > 0 ? kMagicWithRoot : kMagicWithoutRoot;
  out += kLineEnd;
  out += kLineEnd;
  AppendParamLines(out, *this);
  for (const auto& section : sections_) {
    out += '[';
    out += section->Name;
    // A tree section is written as "[name]-tree", which the parser reads back as a tree section.
    out += section->IsTree ? kTreeSuffix : std::string_view("]");
    out += kLineEnd;
    AppendParamLines(out, *section);
  }
  return out;
}

}  // namespace niv
