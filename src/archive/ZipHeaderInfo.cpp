/*
 * Decodes the fixed little-endian fields of central headers, local headers and the end record,
 * turns a stored name into the ANSI path-and-name split, and converts DOS date-times.
 * ReadCentralFields or ReadLocalFields must run before SetStoredName, because SetStoredName reads
 * Flag, ExternalAttributes and VersionMadeBy. CorrectDosDateTime is applied to each header date as
 * it is read. DosDateTimeToDateTime and NowDateTime then give day counts in TDateTime form.
 */
#include "archive/ZipHeaderInfo.h"

#include "archive/Crc32.h"
#include "platform/System.h"
#include "platform/Text.h"

namespace niv {

// Offsets count from the start of the header, signature included, so the first field is at 4.
// RelOffLocalHdr is read here, but CentralOffset is left for the caller to set.
void TZipHeaderInfo::ReadCentralFields(const uint8_t* h) {
  VersionMadeBy = GetU16(h + 4);
  VersionNeeded = GetU16(h + 6);
  Flag = GetU16(h + 8);
  ComprMethod = GetU16(h + 10);
  ModifDateTime = CorrectDosDateTime(GetU32(h + 12));
  CRC32 = GetU32(h + 16);
  CompressedSize = GetU32(h + 20);
  UncompressedSize = GetU32(h + 24);
  FileNameLength = GetU16(h + 28);
  ExtraFieldLength = GetU16(h + 30);
  FileCommentLength = GetU16(h + 32);
  DiskStart = GetU16(h + 34);
  InternalAttributes = GetU16(h + 36);
  ExternalAttributes = GetU32(h + 38);
  RelOffLocalHdr = GetU32(h + 42);
}

// Local fields sit 2 bytes earlier than central ones because there is no version-made-by field.
// The zeroed ExternalAttributes means SetStoredName never adds a directory backslash for a local
// header. RelOffLocalHdr and CentralOffset are not touched.
void TZipHeaderInfo::ReadLocalFields(const uint8_t* h) {
  VersionMadeBy = 0;
  VersionNeeded = GetU16(h + 4);
  Flag = GetU16(h + 6);
  ComprMethod = GetU16(h + 8);
  ModifDateTime = CorrectDosDateTime(GetU32(h + 10));
  CRC32 = GetU32(h + 14);
  CompressedSize = GetU32(h + 18);
  UncompressedSize = GetU32(h + 22);
  FileNameLength = GetU16(h + 26);
  ExtraFieldLength = GetU16(h + 28);
  FileCommentLength = 0;
  DiskStart = 0;
  InternalAttributes = 0;
  ExternalAttributes = 0;
}

namespace {

// Hosts of "version made by" whose external attributes are DOS attributes.
bool DosAttributesFrom(uint16_t versionMadeBy) {
  // The high byte of version made by names the host system. For example, 0x0A14 gives 10 (true)
  // and 0x0314 gives 3 (false).
  switch (versionMadeBy >> 8) {
    case 0:   // MS-DOS and OS/2 (FAT)
    case 10:  // Windows NTFS
    case 14:  // VFAT
      return true;
    default:
      return false;
  }
}

}  // namespace

void TZipHeaderInfo::SetStoredName(std::string_view storedName, std::string_view extraField) {
  std::optional<std::string> utf8;
  // Flag bit 11 takes precedence; the extra field is searched only when the flag is clear.
  if (NameIsUtf8())
    utf8 = std::string(storedName);
  else
    utf8 = UnicodePathOf(extraField, storedName);
  std::string name;
  if (utf8) {
    Utf8Name = *utf8;
    // Utf8Name keeps the stored '/' separators; only the copy handed to the ANSI conversion gets
    // backslashes.
    std::string slashes = *utf8;
    for (char& c : slashes)
      if (c == '/') c = '\\';
    name = plat::Utf8ToMachineAnsi(slashes, &NameFits);
  } else {
    Utf8Name.clear();
    name = ConvertStoredName(storedName, &NameFits);
  }
  // 0x10 is the DOS directory attribute. For example, "docs" with attributes 0x10 from maker
  // 0x0A14 becomes "docs\".
  if (!name.empty() && name.back() != '\\' && (ExternalAttributes & 0x10) &&
      DosAttributesFrom(VersionMadeBy))
    name += '\\';
  // The split falls at the last backslash or colon. "a\b\c.txt" gives FilePath "a\b\" and FileName
  // "c.txt". "docs\" gives FilePath "docs\" and an empty FileName. "C:x" gives FilePath "C:\",
  // because a backslash is appended after the colon.
  size_t split = name.find_last_of("\\:");
  if (split == std::string::npos) {
    FilePath.clear();
    FileName = name;
  } else {
    FilePath = name.substr(0, split + 1);
    FileName = name.substr(split + 1);
    if (FilePath.back() != '\\') FilePath += '\\';
  }
  // From here on this is the length of the converted name, not the byte count stored in the
  // header. Callers that need the stored count take it before this call.
  FileNameLength = static_cast<uint16_t>(FilePath.size() + FileName.size());
}

// Only the 22 fixed bytes are read; the comment that follows is left to the caller.
void TEndCentral::ReadFields(const uint8_t* r) {
  Signature = GetU32(r);
  ThisDiskNumber = GetU16(r + 4);
  CentralStartDisk = GetU16(r + 6);
  EntriesThisDisk = GetU16(r + 8);
  TotalEntries = GetU16(r + 10);
  CentralSize = GetU32(r + 12);
  CentralOffset = GetU32(r + 16);
  CommentLength = GetU16(r + 20);
}

std::string ConvertStoredName(std::string_view storedName, bool* complete) {
  std::string name(storedName);
  for (char& c : name)
    if (c == '/') c = '\\';
  return plat::OemToMachineAnsi(name, complete);
}

std::optional<std::string> UnicodePathOf(std::string_view extra, std::string_view storedName) {
  constexpr uint16_t kUnicodePath = 0x7075;
  // Each block is a 2-byte id, a 2-byte data size and the data. The walk stops at the first block
  // whose data would run past the end of the field.
  for (size_t at = 0; at + 4 <= extra.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data() + at);
    uint16_t id = GetU16(p);
    size_t size = GetU16(p + 2);
    if (at + 4 + size > extra.size()) break;
    // Layout of the Unicode Path data: version byte at 4, CRC-32 of the stored name at 5 to 8,
    // UTF-8 name from 9. For example, a size of 9 carries a 4-byte name.
    if (id == kUnicodePath && size >= 5 && p[4] == 1 &&
        GetU32(p + 5) == Crc32(storedName.data(), storedName.size()))
      return std::string(extra.substr(at + 9, size - 5));
    at += 4 + size;
  }
  return std::nullopt;
}

uint32_t CorrectDosDateTime(uint32_t dosDateTime) {
  // DOS layout: two-second units in bits 0 to 4, minute in 5 to 10, hour in 11 to 15, day in 16 to
  // 20, month in 21 to 24, years since 1980 in 25 to 31.
  uint32_t seconds2 = dosDateTime & 0x1F;
  uint32_t minute = (dosDateTime >> 5) & 0x3F;
  uint32_t hour = (dosDateTime >> 11) & 0x1F;
  uint32_t day = (dosDateTime >> 16) & 0x1F;
  uint32_t month = (dosDateTime >> 21) & 0x0F;
  uint32_t year = (dosDateTime >> 25) & 0x7F;  // since 1980
  if (hour > 24) hour = 24;
  if (minute > 59) minute = 59;
  // A field of 30 or 31 means 60 or 62 seconds, so it becomes 29 (58 seconds).
  if (seconds2 * 2 > 59) seconds2 = 29;
  // The 7-bit field could reach 127 (2107); it is held at 119 (2099).
  if (year > 2099 - 1980) year = 2099 - 1980;
  if (month < 1) month = 1;
  if (month > 12) month = 12;
  if (day < 1) day = 1;
  return seconds2 | (minute << 5) | (hour << 11) | (day << 16) | (month << 21) | (year << 25);
}

namespace {

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1899-12-30 to the given date.
int64_t DaysSinceEpoch(int year, int month, int day) {
  int64_t days = 0;
  // Whole years from 1900 on. For 1980-01-01 this is 80 years with 19 leap years, 29219 days, and
  // the return adds 2 to give 29221.
  for (int y = 1900; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day + 1;  // 1900-01-01 is day 2
}

std::optional<TDateTime> EncodeDateTime(int year, int month, int day, int hour, int minute,
                                        int second, int ms) {
  // Returns nothing for dates such as February 30 and for hour 24.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // The fraction of a day; for example, 12:00:00 gives 0.5.
  double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
  return static_cast<double>(DaysSinceEpoch(year, month, day)) + time;
}

}  // namespace

std::optional<TDateTime> DosDateTimeToDateTime(uint32_t dos) {
  // The stored seconds are two-second units, hence the doubling.
  return EncodeDateTime(1980 + static_cast<int>((dos >> 25) & 0x7F),
                        static_cast<int>((dos >> 21) & 0x0F), static_cast<int>((dos >> 16) & 0x1F),
                        static_cast<int>((dos >> 11) & 0x1F), static_cast<int>((dos >> 5) & 0x3F),
                        static_cast<int>(dos & 0x1F) * 2, 0);
}

TDateTime NowDateTime() {
  plat::TLocalTime t = plat::LocalTimeNow();
  // Local time that fails to encode yields 0.0.
  return EncodeDateTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Microsecond / 1000)
      .value_or(0.0);
}

}  // namespace niv
