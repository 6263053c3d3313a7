// The scripted agent on a small form of its own: actions, expectations and the diagnostics of a
// run that does not go as the script says.
#include <gtest/gtest.h>

#include "forms/Application.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/MessageBox.h"
#include "forms/ScriptAgent.h"
#include "forms/StdCtrls.h"
#include "platform/Text.h"

namespace forms {
namespace {

// A form with a name to type, a greeting, a choice, a tree of check pictures and two buttons.
class TfmSample : public TForm {
 public:
  // Builds two pages: pgName holds the name edit and the radio group, and pgTree holds the tree.
  // The radio group starts on item 0. Each tree node's Data points into the form's own checked
  // array, so the flags live as long as the form.
  explicit TfmSample(TComponent* owner) : TForm(owner) {
    Name = "fmSample";
    SetCaption(plat::A("Пример"));
    Book = Make<TNotebook>("nbPages");
    TPage* first = Book->AddPage("pgName");
    TPage* second = Book->AddPage("pgTree");
    EditName = Make<TEdit>("EditName", first);
    Greeting = Make<TLabel>("Greeting");
    Kind = Make<TRadioGroup>("Kind", first);
    Kind->Items.Add("Full");
    Kind->Items.Add(plat::A("Выборочная"));
    Kind->SetItemIndex(0);
    Images = Make<TImageList>("ImageList");
    // Three pictures make indices 0 to 2 valid, although OnGetImageIndex uses only 0 and 2.
    for (int i = 0; i < 3; ++i) Images->Add(TBitmap());
    Tree = Make<TTreeView>("Tree", second);
    Tree->Images = Images;
    TTreeNode* base = Tree->Items.AddChildObject(nullptr, "Base", &checked[0]);
    Tree->Items.AddChildObject(base, "Reports", &checked[1]);
    Tree->OnGetImageIndex = [](TObject*, TTreeNode* node) {
      // A set flag shows picture 0 and a cleared one shows picture 2. These are the numbers that
      // the scripts' expect image lines compare.
      node->ImageIndex = *static_cast<bool*>(node->Data) ? 0 : 2;
    };
    Tree->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
      // Only a press on the picture toggles the flag. A press on the caption, as click Tree Base
      // does in the walk, leaves the picture at 0. The mouse button is not looked at, so a right
      // press toggles too.
      if (!(Tree->GetHitTestInfoAt(x, y) & htOnIcon)) return;
      bool& flag = *static_cast<bool*>(Tree->GetNodeAt(x, y)->Data);
      flag = !flag;
    };
    BtnNext = Make<TButton>("BtnNext");
    BtnNext->SetCaption(plat::A("Далее >"));
    // Being the default lets key enter press this button, and the diagnostics list it with
    // (default).
    BtnNext->Default = true;
    // On page 0 a press fills the greeting and turns to pgTree. On the later page it asks a yes/no
    // box, and only Yes ends the modal loop with mrOk. A No leaves the form open, so the walk
    // presses again and answers Yes.
    BtnNext->OnClick = [this](TObject*) {
      if (Book->PageIndex() == 0) {
        // The caption breaks the line with CR LF, while the scripts write the expected break as
        // \n.
        Greeting->SetCaption("Hello, " + EditName->Text() + "\r\nkind " +
                             Kind->Items[Kind->ItemIndex()]);
        Book->SetActivePage("pgTree");
      } else if (ShowMessageBox(plat::A("Установить?"), "", MB_YESNO) == IDYES) {
        SetModalResult(mrOk);
      }
    };
    BtnCancel = Make<TButton>("BtnCancel");
    BtnCancel->SetCaption(plat::A("Отмена"));
    // Setting ModalResult lets a press end ShowModal with mrCancel without any OnClick handler.
    BtnCancel->ModalResult = mrCancel;
  }
  TNotebook* Book;
  TEdit* EditName;
  TLabel* Greeting;
  TRadioGroup* Kind;
  TImageList* Images;
  TTreeView* Tree;
  TButton* BtnNext;
  TButton* BtnCancel;
  // Both flags start set, so Base and Reports show picture 0 until they are ticked.
  bool checked[2] = {true, true};
};

// When the agent stops a run by throwing, result stays mrNone. Both strings stay empty when every
// line was used.
struct ScriptRun {
  int result = mrNone;
  std::string stop;        // the diagnostic of a stopped run
  std::string unfinished;  // lines never used
};

// The application and agent come first, and the agent is put in scope before the form is made, so
// the form's modal loop is driven by the script. Unfinished is read on both paths.
ScriptRun RunScript(const std::string& script) {
  TApplication app;
  ScriptAgent agent(script, "test.script");
  ScopedAgent scope(agent);
  auto form = MakeForm<TfmSample>();
  ScriptRun run;
  try {
    run.result = form->ShowModal();
  } catch (const EAgentStop& stop) {
    run.stop = stop.what();
  }
  run.unfinished = agent.Unfinished();
  return run;
}

// Reports starts at 0 and a tick makes it 2. The click on Base's caption keeps 0, and tick Base
// right makes 2. Enter opens the box, No keeps the form open, and the next press opens the box
// again for Yes.
TEST(ScriptAgent, PressesTypesChoosesAndTicksTreePictures) {
  ScriptRun run = RunScript(R"(# a whole walk through the form
expect visible pgName
type EditName "Иван"
choose Kind Выборочная
press "Далее >"
expect text Greeting "Hello, Иван\nkind Выборочная"
expect visible pgTree
expect image Tree Reports 0
tick Tree Reports
expect image Tree Reports 2
click Tree Base
expect image Tree Base 0
tick Tree Base right
expect image Tree Base 2
key enter
expect box "Установить"
answer "Установить" No
press BtnNext
answer * Yes
)");
  EXPECT_EQ(run.stop, "");
  EXPECT_EQ(run.unfinished, "");
  EXPECT_EQ(run.result, mrOk);
}

// While a box is on top, expectations read the forms under it; a failed one names its line.
TEST(ScriptAgent, ExpectationsAboutTheFormsHoldUnderABox) {
  // The second press opens the yes/no box, so every later line runs with the box on top.
  const std::string walk = "type EditName Ann\npress BtnNext\npress BtnNext\n";
  ScriptRun run = RunScript(walk + "expect visible pgTree\nexpect text Greeting \"Hello, Ann\"\n" +
                            "answer * Yes\n");
  EXPECT_EQ(run.stop, "");
  EXPECT_EQ(run.result, mrOk);
  run = RunScript(walk + "expect visible pgName\nanswer * Yes\n");
  EXPECT_NE(run.stop.find("line 4 (expect visible pgName): expectation failed"), std::string::npos)
      << run.stop;
}

// Items 2 to 39 become roots beside Base, so Item 39 is the last one and Item 40 is absent.
TEST(ScriptAgent, TicksItemsOfATreeLongerThanItsHeightAndChecksCaptionsAndItems) {
  TApplication app;
  ScriptAgent agent(R"(expect caption fmSample "Пример"
expect text fmSample "Пример"
expect item Kind Full
expect noitem Kind Other
press "Далее >"
expect item Tree "Item 39"
expect noitem Tree "Item 40"
tick Tree "Item 39"
expect image Tree "Item 39" 2
tick Tree Reports right
expect image Tree Reports 2
press BtnCancel
)",
                    "test.script");
  ScopedAgent scope(agent);
  auto form = MakeForm<TfmSample>();
  // Four rows in view; the items below the fourth are reached by scrolling.
  form->Tree->Height = 4 * TTreeView::RowHeight;
  // There is one char flag per number: 0 and 1 serve Base and Reports, and 2 to 39 serve the added
  // items. The handlers are replaced because the form's own handlers read bool.
  std::vector<char> flags(40, 1);
  for (int i = 2; i < 40; ++i)
    form->Tree->Items.AddChildObject(nullptr, "Item " + std::to_string(i), &flags[i]);
  form->Tree->OnGetImageIndex = [](TObject*, TTreeNode* node) {
    node->ImageIndex = *static_cast<char*>(node->Data) ? 0 : 2;
  };
  form->Tree->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    if (!(form->Tree->GetHitTestInfoAt(x, y) & htOnIcon)) return;
    char& flag = *static_cast<char*>(form->Tree->GetNodeAt(x, y)->Data);
    flag = !flag;
  };
  // Base and Reports are repointed from the form's bool array, so every node suits the char
  // handlers.
  form->Tree->Items.Root(0)->Data = &flags[0];
  form->Tree->Items.Root(0)->Item(0)->Data = &flags[1];
  std::string stop;
  try {
    EXPECT_EQ(form->ShowModal(), mrCancel);
  } catch (const EAgentStop& e) {
    stop = e.what();
  }
  EXPECT_EQ(stop, "");
  EXPECT_EQ(agent.Unfinished(), "");
  EXPECT_EQ(flags[39], 0);
  EXPECT_EQ(flags[1], 0);
  // The view scrolled back up to reach Reports, the second row.
  EXPECT_EQ(form->Tree->TopRow(), 1);
}

TEST(ScriptAgent, CancelPressesTheFormsCancelButton) {
  // The form is named by its caption in UTF-8 here, and by fmSample in LinesNeverUsedAreReported.
  ScriptRun run = RunScript("cancel " + plat::Cp1251ToUtf8(plat::A("Пример")) + "\n");
  EXPECT_EQ(run.stop, "");
  EXPECT_EQ(run.result, mrCancel);
}

// Each script goes wrong at one line; the diagnostic names the line and shows the screen.
TEST(ScriptAgent, ARunThatGoesWrongEndsWithADiagnosticNamingTheLine) {
  // lineAndReason is a fragment searched for in the diagnostic. The first case fails because
  // Greeting stays empty until BtnNext is pressed. The last case fails because after its only
  // press the form waits on pgTree.
  struct Case {
    const char* script;
    const char* lineAndReason;
  } const cases[] = {
      {"type EditName Ann\nexpect text Greeting Ann\n",
       "line 2 (expect text Greeting Ann): expectation failed: Greeting shows \"\""},
      {"press BtnNext\npress BtnFinish\n",
       "line 2 (press BtnFinish): cannot apply: no control \"BtnFinish\""},
      {"press BtnNext\npress BtnNext\nanswer Delete Yes\n",
       "line 3 (answer Delete Yes): cannot apply: the message box on top does not contain"},
      {"press BtnNext\npress BtnNext\nanswer * Retry\n", "the message box has no button Retry"},
      {"choose Kind Nothing\n", "the radio group Kind has no item \"Nothing\""},
      {"press BtnNext\n", "the program waits for input and the script has no line left"},
  };
  for (const Case& c : cases) {
    ScriptRun run = RunScript(c.script);
    EXPECT_NE(run.stop.find(c.lineAndReason), std::string::npos) << c.script << run.stop;
    // What was on screen: the form, its caption in UTF-8, its controls.
    EXPECT_NE(run.stop.find("form fmSample \"Пример\""), std::string::npos) << run.stop;
    EXPECT_NE(run.stop.find("button BtnNext [Далее >] (default)"), std::string::npos) << run.stop;
  }
}

TEST(ScriptAgent, LinesNeverUsedAreReported) {
  ScriptRun run = RunScript("cancel fmSample\npress BtnNext\nanswer * Yes\n");
  EXPECT_EQ(run.result, mrCancel);
  EXPECT_NE(run.unfinished.find("line 2: press BtnNext\n  line 3: answer * Yes"), std::string::npos)
      << run.unfinished;
}

TEST(ScriptAgent, ScriptsThatCannotBeReadNameTheirLine) {
  struct Case {
    const char* script;
    const char* message;
  } const cases[] = {
      {"press BtnNext\njump BtnNext\n", "test.script line 2: unknown action \"jump\""},
      {"\n# note\ntype EditName\n", "test.script line 3: \"type\" takes 2 arguments"},
      {"answer \"Continue Yes\n", "test.script line 1: a quote is not closed"},
      {"answer Continue Maybe\n", "test.script line 1: no button \"Maybe\""},
  };
  for (const Case& c : cases) {
    try {
      ScriptAgent agent(c.script, "test.script");
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const plat::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(ScriptAgent, SplitsQuotedWordsWithEscapes) {
  EXPECT_EQ(SplitScriptLine(R"(answer "say \"hi\"\n" "a\\b"  OK)"),
            (std::vector<std::string>{"answer", "say \"hi\"\n", "a\\b", "OK"}));
  EXPECT_EQ(SplitScriptLine(R"(type EditSelDir "C:\Program Files\NIV" C:\NIV)"),
            (std::vector<std::string>{"type", "EditSelDir", "C:\\Program Files\\NIV", "C:\\NIV"}));
}

}  // namespace
}  // namespace forms
