// Dates and times of the machine: the user's formats from the registry, the host's time zone as
// the machine's.
#include "platform/DateTexts.h"

#include <ctime>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace plat {

namespace {

constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;  // 1970-01-01 in FileTime
// Windows converts file times up to the year 30827; the host's conversion must hold them too.
constexpr uint64_t kLastFileTime = 0x7FFFFFFFFFFFFFFFULL;

// The user's formats; a value that is not set keeps the default of the machine's code page.
TDateTimeFormats UserFormats() {
  int oem = 0, ansi = 0;
  MachineCodePages(oem, ansi);
  TDateTimeFormats formats = DefaultDateTimeFormats(ansi);
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly("\\Control Panel\\International")) return formats;
  const auto read = [&](std::string_view name, std::string& value) {
    if (reg.ValueExists(name) && reg.GetDataType(name) == rdString) value = reg.ReadString(name);
  };
  read("sShortDate", formats.ShortDate);
  read("sTimeFormat", formats.LongTime);
  read("s1159", formats.AM);
  read("s2359", formats.PM);
  return formats;
}

}  // namespace

bool FileTimeTexts(FileTime time, std::string& date, std::string& timeOfDay) {
  date.clear();
  timeOfDay.clear();
  if (time > kLastFileTime) return false;
  const std::time_t seconds =
      static_cast<std::time_t>(static_cast<int64_t>(time / 10000000ULL) -
                               static_cast<int64_t>(kUnixEpochAsFileTime / 10000000ULL));
  std::tm tm{};
  if (::localtime_r(&seconds, &tm) == nullptr) return false;
  const TLocalTime local{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                         tm.tm_min,         tm.tm_sec,     0};
  if (local.Year < 1601 || local.Year > 30827) return false;
  int oem = 0, ansi = 0;
  MachineCodePages(oem, ansi);
  const TDateTimeFormats formats = UserFormats();
  date = FormatDatePicture(formats.ShortDate, local, DateNamesOf(ansi));
  timeOfDay = FormatTimePicture(formats.LongTime, local, formats.AM, formats.PM);
  return true;
}

}  // namespace plat
