/*
 * Checks the machine's record log. AppendRecord writes an event of a kind with named fields, and
 * sim::ReadRecord parses the events back from the machine, or returns nothing for a folder without
 * a record. The tests cover a round trip of awkward field text, appends from two processes at
 * once, and an append made with no machine set.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FilesMachine.h"
#include "platform/Text.h"
#include "platform/sim/Record.h"

namespace {

using namespace plat;

class RecordTest : public niv::testing::FilesMachine {};

TEST_F(RecordTest, EventsReadBackAsWritten) {
  // The fields hold tabs, newlines, quotes, backslashes, an '=' and a backslash in a key, an empty
  // value and an embedded NUL, so the stored form must escape each of them for the fields to read
  // back equal.
  RecordEvent box{"msgbox",
                  {{"text", A("Ошибка:\tфайл\n\"C:\\x\" = плохой\r\\")},
                   {"flags", "16"},
                   {"we=ird\\name", ""},
                   {"ctl", std::string("\x01\x7F\0z", 4)}}};
  AppendRecord(box);
  AppendRecord(RecordEvent{"restart", {}});
  std::vector<RecordEvent> events = sim::ReadRecord(machine_);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, "msgbox");
  EXPECT_EQ(events[0].fields, box.fields);
  EXPECT_EQ(events[0].Field("flags"), "16");
  EXPECT_EQ(events[0].Field("absent"), "");
  EXPECT_EQ(events[1].kind, "restart");
  EXPECT_TRUE(events[1].fields.empty());
  EXPECT_TRUE(sim::ReadRecord(root_ + "/nowhere").empty());
}

TEST_F(RecordTest, ProcessesNeverInterleave) {
  constexpr int kEvents = 300;
  const std::string big(5000, 'x');  // longer than a pipe's atomic write
  pid_t child = fork();
  if (child == 0) {
    for (int i = 0; i < kEvents; ++i)
      AppendRecord({"child", {{"n", std::to_string(i)}, {"b", big}}});
    _exit(0);
  }
  for (int i = 0; i < kEvents; ++i)
    AppendRecord({"parent", {{"n", std::to_string(i)}, {"b", big}}});
  int status = 0;
  waitpid(child, &status, 0);
  std::vector<RecordEvent> events = sim::ReadRecord(machine_);
  ASSERT_EQ(events.size(), 2u * kEvents);
  // next[1] counts child events and next[0] parent ones. Each process's n values must arrive in
  // order, which together with the intact b field shows no record was split or merged with
  // another.
  int next[2] = {0, 0};
  for (const RecordEvent& e : events) {
    ASSERT_TRUE(e.kind == "child" || e.kind == "parent");
    EXPECT_EQ(e.Field("b"), big);
    EXPECT_EQ(std::stoi(e.Field("n")), next[e.kind == "child"]++);
  }
}

TEST(RecordOutsideMachine, DoesNothing) {
  // Both the set machine and the NIVSIM_MACHINE variable are cleared so that no target remains for
  // the append.
  plat::sim::UseMachine("");
  unsetenv("NIVSIM_MACHINE");
  AppendRecord({"msgbox", {}});  // no machine: no file anywhere, no error
}

}  // namespace
