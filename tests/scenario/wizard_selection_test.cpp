// The subsystem selection page: check pictures, switching by the picture with either button, the
// description, the required space with shared and missing archives, the free-space rule, and a
// tree longer than the page.
#include "WizardScenario.h"

namespace wizardtest {
namespace {

using Selection = WizardScenario;

// From the welcome page to the custom selection page.
constexpr const char* kToCustomPage = R"S(press BtnNext
press BtnNext
choose TypeInstRadioGroup Выборочная
press BtnNext
expect visible pgSelComp
)S";

TEST_F(Selection, PicturesFollowTheFlagsAndRequiredFollowsEveryTick) {
  // Picture 0 means chosen, 1 partly chosen and 2 not chosen. Unticking Editor gives 2954 K, and
  // right-unticking Viewer frees tools.zip, giving 2471 K. Unticking Base takes Viewer and Data
  // with it, down to 54 K. Ticking Data back brings Base back, at 2471 K.
  ASSERT_EQ(Run(std::string(kToCustomPage) + R"S(expect image ComponentTree Base 0
expect image ComponentTree Tools 0
expect image ComponentTree Samples 0
expect noitem ComponentTree Runtime
# Editor and Viewer share tools.zip (named in other letter cases): counted once.
expect text Label15 "3062 K"
tick ComponentTree Editor
expect image ComponentTree Editor 2
expect image ComponentTree Tools 1
expect image ComponentTree Viewer 0
expect text Label15 "2954 K"
# A press on the text selects the item and shows its description, nothing else.
click ComponentTree Editor
expect image ComponentTree Editor 2
expect text DescrMemo "Редактор"
click ComponentTree Base
expect text DescrMemo "Базовая подсистема (the base)"
tick ComponentTree Viewer right
expect image ComponentTree Viewer 2
expect image ComponentTree Tools 2
expect text Label15 "2471 K"
tick ComponentTree Viewer
expect image ComponentTree Viewer 0
expect image ComponentTree Tools 1
expect text Label15 "2954 K"
# Without Base, what depends on it goes; the group keeps Demo and shows it is partly chosen.
tick ComponentTree Base
expect image ComponentTree Base 2
expect image ComponentTree Viewer 2
expect image ComponentTree Data 2
expect image ComponentTree Samples 1
expect image ComponentTree Demo 0
expect text Label15 "54 K"
tick ComponentTree Data right
expect image ComponentTree Data 0
expect image ComponentTree Base 0
expect image ComponentTree Samples 0
expect text Label15 "2471 K"
press BtnNext
expect visible pgProgGrp
press BtnNext
expect text LastMemo "Выбранные подсистемы:\nBase\nData\nRuntime\nDemo\n"
press BtnExit
)S"),
            0);
  EXPECT_TRUE(BoxTexts().empty());
}

// Free space must exceed the required space. With 3062 K free, full and custom are both refused,
// and unticking Demo changes nothing; with 3063 K both pass.
TEST_F(Selection, FreeSpaceEqualToTheRequiredIsRefusedOneKMoreIsEnough) {
  SetFreeK('C', 3062);
  ASSERT_EQ(Run(R"S(press BtnNext
press BtnNext
press BtnNext
answer "Недостаточно места на диске" OK
expect visible pgTypeInst
choose TypeInstRadioGroup Выборочная
press BtnNext
expect text Label14 "3062 K"
expect text Label15 "3062 K"
press BtnNext
answer "Недостаточно места на диске" OK
expect visible pgSelComp
# Demo has no archive: still exactly as much as is free.
tick ComponentTree Demo
press BtnNext
answer "Недостаточно места на диске" OK
press BtnExit
)S"),
            0);
  // Three refusals, each task-modal with the error icon, and each one keeps the page it was raised
  // from.
  std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (const Box& b : boxes) {
    EXPECT_EQ(b.text, "Недостаточно места на диске");
    EXPECT_EQ(b.flags, "0x2010");
  }
  SetFreeK('C', 3063);
  ASSERT_EQ(Run(std::string(kToCustomPage) + R"S(press BtnNext
expect visible pgProgGrp
press BtnPrev
press BtnPrev
choose TypeInstRadioGroup "Полная (3M)"
press BtnNext
expect visible pgProgGrp
press BtnExit
)S"),
            0);
  // Boxes still counts the earlier run's three boxes; this run adds none.
  EXPECT_EQ(Boxes().size(), 3u);  // no new box
}

TEST_F(Selection, EveryItemOfATreeLongerThanThePageCanBeTicked) {
  // A description with 40 subsystems, S1 to S40, each named 'Item n': more than the page shows at
  // once.
  std::string text = "IDF-CPS-text\r\n\r\n[Params]\r\nSystem name=Long\r\n[SubSystems]\r\n";
  std::string sections;
  for (int i = 1; i <= 40; ++i) {
    text += "S" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    sections += "[S" + std::to_string(i) + "]\r\nShort name=Item " + std::to_string(i) + "\r\n";
  }
  // Put replaces setup.idf with this description.
  Put("setup.idf", text + sections);
  // Unticking the last item reaches past the visible part of the tree. The summary part checked is
  // Item 2, which is listed first once Item 1 is unticked.
  ASSERT_EQ(Run(std::string(kToCustomPage) + R"S(tick ComponentTree "Item 40"
expect image ComponentTree "Item 40" 2
tick ComponentTree "Item 1"
expect image ComponentTree "Item 1" 2
expect image ComponentTree "Item 39" 0
press BtnNext
press BtnNext
expect text LastMemo "Item 2\n"
press BtnExit
)S"),
            0);
  const std::vector<std::string> log = Log();
  // The unticked Item 40 is left out of the logged summary, while Item 39 appears once.
  EXPECT_EQ(std::count(log.begin(), log.end(), "[T]:     Item 40"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "[T]:     Item 39"), 1);
}

}  // namespace
}  // namespace wizardtest
