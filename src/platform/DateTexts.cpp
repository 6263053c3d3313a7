/*
 * Turns date and time pictures into text. Walk scans a picture, copies quoted text and characters
 * it does not recognise, and hands each run of one repeated character to a callback that writes
 * the day, month, year, hour, minute, second or designator fields. Day names come from DayOfWeek
 * and the name tables that DateNamesOf chooses by ANSI code page; each table is built once into a
 * function-local static. DefaultDateTimeFormats gives the pictures to use when the user has set
 * none.
 */
#include "platform/DateTexts.h"

#include <cstdio>

#include "platform/Text.h"

namespace plat {

namespace {

TDateNames EnglishNames() {
  return {{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
          {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
          {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
          {"January", "February", "March", "April", "May", "June", "July", "August", "September",
           "October", "November", "December"}};
}

TDateNames RussianNames() {
  TDateNames names = {
      {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"},
      {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"},
      {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"},
      {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь",
       "Октябрь", "Ноябрь", "Декабрь"}};
  // The literals are UTF-8 and go through Utf8ToCp1251, so the table is in the ANSI code page that
  // DateNamesOf serves it for.
  for (std::string& name : names.ShortDays) name = Utf8ToCp1251(name);
  for (std::string& name : names.LongDays) name = Utf8ToCp1251(name);
  for (std::string& name : names.ShortMonths) name = Utf8ToCp1251(name);
  for (std::string& name : names.LongMonths) name = Utf8ToCp1251(name);
  return names;
}

// %0*d pads with zeros to digits places and never truncates: Number(2021, 2) gives "2021", and
// Number(5, 2) gives "05".
std::string Number(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

// Walks a picture: runs of one letter go to `field` (letter, length), quoted text and every
// other character are copied.
template <class Field>
std::string Walk(std::string_view picture, Field field) {
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      // Outside quotes, '' writes one quote. Inside quoted text a doubled quote also writes one
      // quote and does not end the text.
      if (i + 1 < picture.size() && picture[i + 1] == '\'') {  // '' is a quote
        out += '\'';
        i += 2;
        continue;
      }
      size_t end = i + 1;
      for (; end < picture.size(); ++end) {
        if (picture[end] != '\'') {
          out += picture[end];
        } else if (end + 1 < picture.size() && picture[end + 1] == '\'') {
          out += '\'';
          ++end;
        } else {
          break;
        }
      }
      // This skips the closing quote. An unclosed quote copies the rest of the picture, and i then
      // passes the end, which ends the loop.
      i = end + 1;
      continue;
    }
    // A run counts identical characters of any kind. A callback that returns false for the run
    // (separators, or letters that picture does not know) leaves it copied unchanged, so "dd.MM"
    // hands '.' over as a run of 1.
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if (!field(c, static_cast<int>(run), out)) out.append(run, c);
    i += run;
  }
  return out;
}

}  // namespace

const TDateNames& DateNamesOf(int ansiCodePage) {
  static const TDateNames english = EnglishNames();
  static const TDateNames russian = RussianNames();
  // Only code page 1251 selects the Russian names; every other code page gets English.
  return ansiCodePage == 1251 ? russian : english;
}

TDateTimeFormats DefaultDateTimeFormats(int ansiCodePage) {
  // The 1251 defaults have empty designators, so 't' in a picture writes nothing for them.
  if (ansiCodePage == 1251) return {"dd.MM.yyyy", "H:mm:ss", "", ""};
  return {"M/d/yy", "h:mm:ss tt", "AM", "PM"};
}

int DayOfWeek(int year, int month, int day) {
  // Days from 1970-01-01 (a Thursday) by the civil-calendar formula.
  const int y = year - (month <= 2 ? 1 : 0);
  // The years are counted from March, so the leap day ends a year. Subtracting 399 before dividing
  // floors the era for negative years.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const long days = static_cast<long>(era) * 146097 + dayOfEra - 719468;
  // For 1970-01-01, days is 0 and the result is (0 + 11) % 7 = 4, Thursday. Adding 11 keeps a
  // negative remainder such as -3 in range: (-3 + 11) % 7 = 1, Monday.
  return static_cast<int>(((days % 7) + 11) % 7);
}

std::string FormatDatePicture(std::string_view picture, const TLocalTime& t,
                              const TDateNames& names) {
  return Walk(picture, [&](char c, int run, std::string& out) {
    switch (c) {
      case 'd': {
        const int weekday = DayOfWeek(t.Year, t.Month, t.Day);
        // Runs of 1 and 2 give the day number, unpadded or padded to two digits. A run of 3 gives
        // the short name, and any longer run gives the long name. The month index below assumes
        // Month is 1 to 12.
        out += run == 1   ? Number(t.Day, 1)
               : run == 2 ? Number(t.Day, 2)
               : run == 3 ? names.ShortDays[weekday]
                          : names.LongDays[weekday];
        return true;
      }
      case 'M':
        out += run == 1   ? Number(t.Month, 1)
               : run == 2 ? Number(t.Month, 2)
               : run == 3 ? names.ShortMonths[t.Month - 1]
                          : names.LongMonths[t.Month - 1];
        return true;
      case 'y':
        // y and yy give the year modulo 100 (2021 gives 21). Runs of three or more give the whole
        // year unpadded, so yyy prints the same as yyyy.
        out += run == 1   ? Number(t.Year % 100, 1)
               : run == 2 ? Number(t.Year % 100, 2)
                          : Number(t.Year, 1);
        return true;
      case 'g':
        // The run is consumed with no output, whatever its length.
        return true;  // no era is written
      default:
        return false;
    }
  });
}

std::string FormatTimePicture(std::string_view picture, const TLocalTime& t, std::string_view am,
                              std::string_view pm) {
  // Hours 0 to 11 take am and hours 12 to 23 take pm. On the 12-hour clock, hours 0 and 12 both
  // print as 12.
  const std::string_view designator = t.Hour < 12 ? am : pm;
  return Walk(picture, [&](char c, int run, std::string& out) {
    // Any run longer than one pads to two digits, so hhh prints like hh.
    const int digits = run == 1 ? 1 : 2;
    switch (c) {
      case 'h':
        out += Number(t.Hour % 12 == 0 ? 12 : t.Hour % 12, digits);
        return true;
      case 'H':
        out += Number(t.Hour, digits);
        return true;
      case 'm':
        out += Number(t.Minute, digits);
        return true;
      case 's':
        out += Number(t.Second, digits);
        return true;
      case 't':
        // A single t gives only the first character of the designator. An empty designator gives
        // nothing in either form.
        out += run == 1 ? designator.substr(0, 1) : designator;
        return true;
      default:
        return false;
    }
  });
}

}  // namespace plat
