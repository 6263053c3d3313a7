// Dates and times through the user's locale: Windows reads the formats of the regional settings
// itself.
#include "platform/DateTexts.h"

#include "platform/win32/Win32.h"

namespace plat {

namespace {

// A text the locale function writes; "" when it fails.
template <class Format>
std::string LocaleText(Format format) {
  char text[256];
  const int length = format(text, static_cast<int>(sizeof text));
  return length > 0 ? std::string(text, static_cast<size_t>(length - 1)) : std::string();
}

}  // namespace

bool FileTimeTexts(FileTime time, std::string& date, std::string& timeOfDay) {
  date.clear();
  timeOfDay.clear();
  FILETIME utc{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  FILETIME local;
  SYSTEMTIME st;
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &st))
    return false;
  date = LocaleText([&](char* text, int size) {
    return ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, size);
  });
  timeOfDay = LocaleText([&](char* text, int size) {
    return ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, text, size);
  });
  if (date.empty() || timeOfDay.empty()) {
    date.clear();
    timeOfDay.clear();
    return false;
  }
  return true;
}

}  // namespace plat
