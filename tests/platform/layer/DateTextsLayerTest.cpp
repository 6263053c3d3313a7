// A file time as the user reads it, on both back ends: the user's short date and long time
// formats from the regional settings, in the machine's time zone (whatever it is: the expected
// texts come from the layer's own conversion to local time).
#include <cstdio>

#include "LayerTest.h"
#include "platform/DateTexts.h"
#include "platform/Registry.h"

namespace layertest {
namespace {

class DateTextsLayer : public LayerTest {};

TEST_F(DateTextsLayer, AFileTimeIsWrittenWithTheUserFormatsInLocalTime) {
  {
    plat::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Control Panel\\International", true));
    reg.WriteString("sShortDate", "dd.MM.yyyy");
    reg.WriteString("sTimeFormat", "H:mm:ss");
  }
  // Now, on an even second (a DOS time holds those).
  const plat::FileTime time = plat::FileTimeNow() / 20'000'000ULL * 20'000'000ULL;
  const plat::DosDateTime local = plat::FileTimeToDosDateTime(time);
  char date[16], timeOfDay[16];
  std::snprintf(date, sizeof date, "%02u.%02u.%04u", (local >> 16) & 0x1F, (local >> 21) & 0x0F,
                ((local >> 25) & 0x7F) + 1980);
  std::snprintf(timeOfDay, sizeof timeOfDay, "%u:%02u:%02u", (local >> 11) & 0x1F,
                (local >> 5) & 0x3F, (local & 0x1F) * 2);
  std::string dateText, timeText;
  ASSERT_TRUE(plat::FileTimeTexts(time, dateText, timeText));
  EXPECT_EQ(dateText, date);
  EXPECT_EQ(timeText, timeOfDay);
}

}  // namespace
}  // namespace layertest
