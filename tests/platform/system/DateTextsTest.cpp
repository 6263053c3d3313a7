// Dates and times as the user reads them: the pictures of the regional settings, and file times
// in the machine's time zone with the formats of the user's registry (or of the machine's code
// page when the user has none).
#include "platform/DateTexts.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>

#include "SystemTestMachine.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace {

// 2021-03-04 (a Thursday), 17:06:08 and 00:05:09.
const plat::TLocalTime kAfternoon{2021, 3, 4, 17, 6, 8, 0};
const plat::TLocalTime kMidnight{2021, 3, 4, 0, 5, 9, 0};

TEST(DatePictures, AreReadAsWindowsReadsThem) {
  struct Case {
    const char* picture;
    const char* english;
    const char* russian;  // UTF-8
  };
  const Case cases[] = {
      {"dd.MM.yyyy", "04.03.2021", "04.03.2021"},
      {"d/M/yy", "4/3/21", "4/3/21"},
      {"y", "21", "21"},
      {"ddd, MMM d", "Thu, Mar 4", "Чт, мар 4"},
      {"dddd d MMMM yyyy", "Thursday 4 March 2021", "четверг 4 Март 2021"},
      {"yyyy'-'MM'-'dd gg", "2021-03-04 ", "2021-03-04 "},
      {"'d''M' d", "d'M 4", "d'M 4"},  // quoted text, a quote inside
      {"''dd''", "'04'", "'04'"},
      {"'open", "open", "open"},    // a quote never closed runs to the end
      {"dd-hh", "04-hh", "04-hh"},  // time letters are text in a date
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(plat::FormatDatePicture(c.picture, kAfternoon, plat::DateNamesOf(1252)), c.english);
    EXPECT_EQ(
        plat::Cp1251ToUtf8(plat::FormatDatePicture(c.picture, kAfternoon, plat::DateNamesOf(1251))),
        c.russian);
  }
  // Sundays and Saturdays across the turn of a century and a leap day.
  EXPECT_EQ(plat::DayOfWeek(2000, 2, 29), 2);
  EXPECT_EQ(plat::DayOfWeek(1601, 1, 1), 1);
  EXPECT_EQ(plat::DayOfWeek(2023, 12, 31), 0);
  EXPECT_EQ(plat::DayOfWeek(1999, 1, 2), 6);
}

TEST(TimePictures, AreReadAsWindowsReadsThem) {
  struct Case {
    const char* picture;
    const char* afternoon;
    const char* midnight;
  };
  const Case cases[] = {
      {"H:mm:ss", "17:06:08", "0:05:09"},
      {"HH:m:s", "17:6:8", "00:5:9"},
      {"h:mm:ss tt", "5:06:08 PM", "12:05:09 AM"},
      {"hh t", "05 P", "12 A"},
      {"H 'h' mm", "17 h 06", "0 h 05"},
      {"HH.mm yyyy", "17.06 yyyy", "00.05 yyyy"},  // date letters are text in a time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(plat::FormatTimePicture(c.picture, kAfternoon, "AM", "PM"), c.afternoon);
    EXPECT_EQ(plat::FormatTimePicture(c.picture, kMidnight, "AM", "PM"), c.midnight);
  }
  EXPECT_EQ(plat::FormatTimePicture("H:mm tt", kAfternoon, "", ""), "17:06 ");
}

// File times in the machine, whose time zone is the host's: fixed here at UTC+3.
class FileTimeTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = getenv("TZ")) savedZone_ = tz;
    setenv("TZ", "UTC-3", 1);
    tzset();
  }
  void TearDown() override {
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // 2021-03-04 14:06:08 UTC, 17:06:08 at UTC+3.
  static constexpr plat::FileTime kTime = 132593403680000000ULL;
  std::optional<std::string> savedZone_;
};

TEST_F(FileTimeTexts, FollowTheUserFormatsAndElseThoseOfTheCodePage) {
  struct Case {
    int ansiCodePage;
    // The user's values; nullptr: the value is not set.
    const char* shortDate;
    const char* timeFormat;
    const char* am;
    const char* pm;
    const char* date;
    const char* time;
  };
  const char* kFresh = "fresh";  // the values a fresh machine has
  const Case cases[] = {
      {1251, kFresh, kFresh, kFresh, kFresh, "04.03.2021", "17:06:08"},
      {1252, kFresh, kFresh, kFresh, kFresh, "3/4/21", "5:06:08 PM"},
      {1251, "yyyy-MM-dd", "hh:mm tt", "AM", "ПП", "2021-03-04", "05:06 ПП"},
      {1251, nullptr, nullptr, nullptr, nullptr, "04.03.2021", "17:06:08"},
      {1252, nullptr, "HH:mm", nullptr, nullptr, "3/4/21", "17:06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ansiCodePage == 1251 ? "1251 " : "1252 ") +
                 (c.shortDate ? c.shortDate : "unset"));
    plat::sim::MachineOptions options;
    options.ansiCodePage = c.ansiCodePage;
    options.oemCodePage = c.ansiCodePage == 1251 ? 866 : 437;
    std::string pattern = (std::filesystem::temp_directory_path() / "datetexts-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    plat::sim::NewMachine(pattern + "/m", options);
    plat::sim::UseMachine(pattern + "/m");
    {
      plat::TRegistry reg;
      reg.SetRootKey(plat::HKEY_CURRENT_USER);
      ASSERT_TRUE(reg.OpenKey("\\Control Panel\\International", false));
      const auto set = [&](const char* name, const char* value) {
        if (value == nullptr) {
          reg.DeleteValue(name);
        } else if (value != kFresh) {
          reg.WriteString(name, plat::Utf8ToCp1251(value));
        }
      };
      set("sShortDate", c.shortDate);
      set("sTimeFormat", c.timeFormat);
      set("s1159", c.am);
      set("s2359", c.pm);
    }
    std::string date, time;
    EXPECT_TRUE(plat::FileTimeTexts(kTime, date, time));
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(plat::Cp1251ToUtf8(time), c.time);
    std::filesystem::remove_all(pattern);
  }
}

TEST_F(FileTimeTexts, WithoutTheKeyOrBeyondWhatWindowsConvertsAreTheDefaultsOrAFailure) {
  systest::FreshMachine machine;
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.DeleteKey("\\Control Panel"));
  std::string date, time;
  EXPECT_TRUE(plat::FileTimeTexts(kTime, date, time));
  EXPECT_EQ(date + " " + time, "04.03.2021 17:06:08");
  EXPECT_FALSE(plat::FileTimeTexts(0x8000000000000000ULL, date, time));
  EXPECT_EQ(date + time, "");
}

}  // namespace
