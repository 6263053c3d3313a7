#pragma once
// Dates and times as the user reads them: a file time in the machine's time zone, written with
// the user's short date and long time formats. The formats are the pictures of the regional
// settings, which Windows keeps in HKEY_CURRENT_USER\Control Panel\International ("sShortDate",
// "sTimeFormat", and the designators "s1159" and "s2359" of the 12-hour clock).
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "platform/System.h"

namespace plat {

// The date and the time of a file time (UTC) as the machine shows them ("04.03.2021" and
// "5:06:08" on a fresh code-page-1251 machine). False, with both texts empty, when the time
// cannot be converted.
bool FileTimeTexts(FileTime time, std::string& date, std::string& timeOfDay);

// ---- The pictures as Windows reads them (OS-independent) ---------------------------------------

// Names of the days (Sunday first) and of the months (January first), in the ANSI code page.
struct TDateNames {
  std::string ShortDays[7];
  std::string LongDays[7];
  std::string ShortMonths[12];
  std::string LongMonths[12];
};
// The names of the language of an ANSI code page: Russian for 1251, English otherwise.
const TDateNames& DateNamesOf(int ansiCodePage);

// The formats a locale of that code page has when the user has set none.
struct TDateTimeFormats {
  std::string ShortDate;  // "dd.MM.yyyy"
  std::string LongTime;   // "H:mm:ss"
  std::string AM;         // "s1159"
  std::string PM;         // "s2359"
};
TDateTimeFormats DefaultDateTimeFormats(int ansiCodePage);

// A date picture: d dd ddd dddd (day, day name), M MM MMM MMMM (month, month name), y yy yyyy
// (year), g gg (era, written as nothing); text in single quotes stands for itself ('' is a
// quote); every other character is copied.
std::string FormatDatePicture(std::string_view picture, const TLocalTime& t,
                              const TDateNames& names);
// A time picture: h hh (12-hour clock), H HH (24-hour clock), m mm, s ss, t tt (the first
// character of the designator, the designator); quotes and other characters as for dates.
std::string FormatTimePicture(std::string_view picture, const TLocalTime& t, std::string_view am,
                              std::string_view pm);

// Day of the week of a date of the Gregorian calendar, 0 for Sunday.
int DayOfWeek(int year, int month, int day);

}  // namespace plat
