/*
 * Tests of the window base class TovForm and of two of its text helpers: caption cutting and
 * schema prefixes. IdleConnection is a connection window registered in the main window's MDI area
 * and its database combo, and it throws on any SQL. TestForm counts or records each virtual
 * operation that the base class dispatches to. With these, the tests check binding to a
 * connection, the task button, activation of the combo entry, message dispatch, the close query
 * with its compile step, saving and restoring the window size, name case, Ctrl+PageUp/PageDown
 * page stepping and code-assist requests.
 */
#include "app/core/fobjcmdcore.h"
#include "app/ovforms.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>
#include <stdexcept>

#include "app/fmain.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "editor/DAziver.h"
#include "tests/app/unserved_connection.h"
#include "tests/platform/temp_settings.h"
#include "tests/platform/testapp.h"
#include "ui/ovpages.h"
#include "ui/ovstdctl.h"

namespace {

// A connection window that is never asked for SQL here.
class IdleConnection : public QWidget, public testing_connection::UnservedConnection {
 public:
  // Only the user and data source of the module's connection are set; the tests compare these
  // against combo labels and read the connection's address.
  IdleConnection(const std::string& user, const std::string& dataSource) {
    dm_.Connection.UserName = user;
    dm_.Connection.DataSource = dataSource;
  }
  QWidget* Window() override { return this; }
  TdmSymfoware& Module() override { return dm_; }
  int32_t Level() const override { return 10; }
  bool IsRemote() const override { return false; }
  // Every SQL entry point throws std::logic_error, so a test that reaches the database fails at
  // that call.
  TovSQLQuery& OpenSQL(const std::string&) override { throw std::logic_error("no SQL here"); }
  TovSQLQuery& OpenSQLParams(const std::string&, const std::vector<std::string>&) override {
    throw std::logic_error("no SQL here");
  }
  void GetSchemaList(std::vector<std::string>&, bool) override { throw std::logic_error("no SQL here"); }
  std::string GetDBCode(const std::string&) override { throw std::logic_error("no SQL here"); }
  // No objects and no selection.
  TObjectCount ObjectCount() const override { return {}; }
  std::vector<TObjectItem> SelectedObjects() const override { return {}; }

 private:
  TdmSymfoware dm_;
};

// What TestForm::Compile does: clear the changed flag, leave it set, or throw.
enum class CompileResult { Succeeds, Fails, Throws };

// A window that counts the calls of its virtual operations.
class TestForm : public TovForm {
 public:
  using TovForm::TovForm;
  TovSQLQuery query;

  void ChangedIsNew() override { ++changedIsNew; }
  // The close query calls this with the form itself as sender. Fails leaves the form changed,
  // which keeps it open; Throws raises a message that the close shows as a second dialog.
  void Compile(QObject* sender) override {
    ++compiles;
    EXPECT_EQ(sender, this);
    if (compileResult == CompileResult::Throws) throw std::runtime_error("コンパイルエラー");
    if (compileResult == CompileResult::Succeeds) SetChanged(false);
  }
  void Reload(QObject* sender) override { reloads.push_back(sender); }
  void DBChange(QObject* sender) override { dbChanges.push_back(sender); }
  void CodeAssist(int x, int y) override { assists.push_back({x, y}); }
  // Both directions use the key TESTFORM, which the size test reads back from the registry.
  void LoadWindowSize() override { LoadWindowSizeFrom("TESTFORM"); }
  void SaveWindowSize() override {
    ++sizeSaves;
    SaveWindowSizeTo("TESTFORM");
  }

  CompileResult compileResult = CompileResult::Succeeds;
  int changedIsNew = 0;
  int compiles = 0;
  int sizeSaves = 0;
  std::vector<QObject*> reloads;
  std::vector<QObject*> dbChanges;
  std::vector<std::pair<int, int>> assists;
};

class TovFormTest : public ::testing::Test {
 protected:
  // The combo holds an entry with no connection at index 0 and the IdleConnection at index 1. That
  // entry's label differs in case from the connection's user and data source.
  TovFormTest() {
    TestApp();
    InitFolders();
    AppOption = {};
    ScriptOption = {};
    main = std::make_unique<TfrmMain>();
    connection = std::make_unique<IdleConnection>("ORVUSER", "orvsample");
    main->mdiArea->addSubWindow(connection.get());
    main->cmbDBName->addItem("OTHER @ X", QVariant::fromValue<QObject*>(nullptr));
    main->cmbDBName->addItem("orvuser @ ORVSAMPLE", QVariant::fromValue<QObject*>(connection.get()));
  }

  // A bound window; it lives in the main window's MDI area.
  TestForm* NewForm() { return new TestForm(*connection); }
  // Ctrl+PageDown from the form's edit moves `pages` (its first page
  // control, of three pages) on and gives the focus to `keys`; from there
  // Ctrl+PageDown stops at the last page and Ctrl+PageUp steps back.
  void CheckCtrlPageSteps(TestForm* form, QLineEdit* edit, QWidget* pages, const std::function<int()>& current,
                          QWidget* keys) {
    form->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    edit->setFocus();
    EXPECT_EQ(form->FirstPageControl, pages);
    QTest::keyClick(edit, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(current(), 1);
    EXPECT_TRUE(keys->hasFocus());
    // From page 1, two more steps still end on page 2: stepping stops at the last page rather than
    // wrapping.
    QTest::keyClick(keys, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(current(), 2);
    QTest::keyClick(keys, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(current(), 1);
  }

  testing_support::TempSettings env;
  std::unique_ptr<TfrmMain> main;
  std::unique_ptr<IdleConnection> connection;
};

// A wide character counts as two columns. Up to 12 columns are kept whole; longer captions are cut
// to at most 12 and end in "…". "ABテーブル定義X" keeps AB (2) and five wide characters (10), since 義
// would make 14.
TEST(TaskCaption, CutAfterTwelveColumns) {
  struct Case {
    const char* caption;
    const char* want;
  };
  const Case cases[] = {
      {"", ""},
      {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},
      {"ABCDEFGHIJKLM", "ABCDEFGHIJKL…"},
      {"テーブル定義", "テーブル定義"},                 // 12 columns
      {"テーブル定義です", "テーブル定義…"},            // 16 columns
      {"ABテーブル定義X", "ABテーブル定…"},              // a wide character is never split
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(TaskCaptionText(c.caption), c.want);
  }
}

// In script mode the option decides: kSchemaUnlessLoginUser drops the prefix for the trimmed login
// user, kSchemaUnlessOwner drops it for the trimmed owner, and 3 and 7 give none. Outside script
// mode even 3 gives one. A blank schema gives nothing, and a name not all upper case is quoted.
TEST(SchemaPrefix, ScriptOptionDecidesOnlyInScriptMode) {
  struct Case {
    const char* schema;
    const char* owner;
    bool script;
    int option;
    const char* want;
  };
  const Case cases[] = {
      {"ORVUSER", "X", true, kSchemaUnlessLoginUser, ""},
      {"ORVUSER", "X", false, kSchemaUnlessLoginUser, "ORVUSER."},
      {" ORVUSER ", "X", true, kSchemaUnlessLoginUser, ""},
      {"orvuser", "X", true, kSchemaUnlessLoginUser, "\"orvuser\"."},  // the user name is compared case-sensitively
      {"SALES", "SALES ", true, kSchemaUnlessOwner, ""},
      {"SALES", "HR", true, kSchemaUnlessOwner, "SALES."},
      {"SALES", "HR", true, kSchemaAlways, "SALES."},
      {"SALES", "HR", true, 3, ""},
      {"SALES", "HR", true, 7, ""},
      {"SALES", "HR", false, 3, "SALES."},
      {"  ", "HR", false, kSchemaAlways, ""},
      {"Sales", "HR", false, kSchemaAlways, "\"Sales\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.schema) + "/" + std::to_string(c.option) + (c.script ? " script" : ""));
    EXPECT_EQ(SchemaPrefixText(c.schema, c.owner, c.script, c.option, "ORVUSER"), c.want);
  }
}

// A form built on a connection window binds to it, and that window is also its owner.
TEST_F(TovFormTest, BindsToTheConnectionOfItsOwner) {
  TestForm* bound = NewForm();
  EXPECT_EQ(bound->ConnectionWindow, connection.get());
  EXPECT_EQ(bound->Owner(), connection.get());
  EXPECT_EQ(bound->MainWindow(), main.get());
  EXPECT_EQ(bound->size(), QSize(308, 162));
  EXPECT_EQ(qobject_cast<QMdiSubWindow*>(bound->parentWidget())->mdiArea(), main->mdiArea);
  // AddQuery points the query at the bound window's module connection, or at nothing when the form
  // is unbound.
  bound->AddQuery(&bound->query);
  EXPECT_EQ(bound->query.Connection(), &connection->Module().Connection);

  // A form owned by another form takes that form's connection window.
  auto* child = new TestForm(bound);  // another window's connection
  EXPECT_EQ(child->ConnectionWindow, connection.get());

  // A form owned by the main window takes the connection of the combo's current entry, which is
  // null at index 0.
  main->cmbDBName->setCurrentIndex(1);
  auto* fromMain = new TestForm(main.get());  // the main window's current connection
  EXPECT_EQ(fromMain->ConnectionWindow, connection.get());

  main->cmbDBName->setCurrentIndex(0);
  auto* unbound = new TestForm(main.get());
  EXPECT_EQ(unbound->ConnectionWindow, nullptr);
  unbound->AddQuery(&unbound->query);
  EXPECT_EQ(unbound->query.Connection(), nullptr);

  // Re-pointing follows a new connection window.
  IdleConnection other("GUEST", "ORVSAMPLE");
  // Re-pointing also moves the queries already added to the new window's connection. The reset
  // before the end keeps the form from pointing at `other` once it is destroyed.
  unbound->SetConnectionWindow(&other);
  EXPECT_EQ(unbound->query.Connection(), &other.Module().Connection);
  unbound->SetConnectionWindow(nullptr);
}

TEST_F(TovFormTest, TaskButtonCarriesCaptionAndHint) {
  TestForm* form = NewForm();
  form->setWindowTitle("テーブル - SALES.CUSTOMER_ORDERS");
  // The second call returns without making a new button.
  form->CreateTaskButton();
  QToolButton* button = form->TaskButton;
  ASSERT_NE(button, nullptr);
  form->CreateTaskButton();
  EXPECT_EQ(form->TaskButton, button);  // created once
  EXPECT_EQ(button->parentWidget(), main->tolTask);
  EXPECT_TRUE(button->isCheckable());
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(button->property("Tag").value<QObject*>(), form);
  // The button shows 12 columns: テーブル (8) and " - " (3) and S (1), then "…". The tooltip keeps the
  // whole caption and follows later window titles.
  form->SetTaskCaption("テーブル - SALES.CUSTOMER_ORDERS");
  EXPECT_EQ(button->text(), "テーブル - S…");
  EXPECT_EQ(button->toolTip(), "テーブル - SALES.CUSTOMER_ORDERS");
  form->setWindowTitle("ビュー - HR.DEPT_MEMBERS");
  EXPECT_EQ(button->toolTip(), "ビュー - HR.DEPT_MEMBERS");

  QPointer<QToolButton> watch = button;
  const qsizetype actions = main->tolTask->actions().size();
  // Deleting the MDI frame takes the button and its toolbar action with it.
  delete form->parentWidget();  // the button goes with its window
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(main->tolTask->actions().size(), actions - 1);
}

TEST_F(TovFormTest, ActivationSelectsTheConnectionIgnoringCaseWithoutTheChangeHandler) {
  TestForm* form = NewForm();
  form->CreateTaskButton();
  form->TaskButton->setChecked(false);
  main->cmbDBName->setCurrentIndex(0);
  int changes = 0;
  const QObject counting;  // the count ends with the test body, the main window later
  QObject::connect(main->cmbDBName, &QComboBox::currentIndexChanged, &counting, [&] { ++changes; });
  // Activate moves the combo to the entry of its connection without firing currentIndexChanged,
  // and checks the task button again.
  form->Activate();
  EXPECT_EQ(main->cmbDBName->currentIndex(), 1);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(form->TaskButton->isChecked());
}

// Two logons of one user to one data source share a label; a window bound
// to the second selects the second entry, and so does the second
// connection window itself.
TEST_F(TovFormTest, ActivationSelectsTheEntryOfItsOwnConnectionWindowWhenLabelsAreEqual) {
  // A second logon with the same label at index 2. Activation must pick the entry whose data is
  // the form's own window, not the first equal label.
  IdleConnection second("ORVUSER", "orvsample");
  main->mdiArea->addSubWindow(&second);
  main->cmbDBName->addItem("orvuser @ ORVSAMPLE", QVariant::fromValue<QObject*>(&second));
  auto* form = new TestForm(second);
  main->cmbDBName->setCurrentIndex(0);
  form->Activate();
  EXPECT_EQ(main->cmbDBName->currentIndex(), 2);
  EXPECT_EQ(main->CurrentConnection(), &second);
  main->SelectConnectionEntry(connection.get());
  EXPECT_EQ(main->cmbDBName->currentIndex(), 1);
  // The frame and the sub-window go before `second`, a stack object, is destroyed.
  delete form->parentWidget();
  main->mdiArea->removeSubWindow(&second);
}

TEST_F(TovFormTest, MessagesBecomeVirtualCalls) {
  TestForm* form = NewForm();
  // Each message calls its virtual operation with the form as sender; a null form returns false.
  EXPECT_TRUE(SendFormMessage(form, kMsgConnectionsChanged));
  EXPECT_TRUE(SendFormMessage(form, kMsgReload));
  EXPECT_TRUE(SendFormMessage(form, kMsgCodeAssist, 12, 34));
  EXPECT_EQ(form->dbChanges, (std::vector<QObject*>{form}));
  EXPECT_EQ(form->reloads, (std::vector<QObject*>{form}));
  EXPECT_EQ(form->assists, (std::vector<std::pair<int, int>>{{12, 34}}));
  EXPECT_FALSE(SendFormMessage(nullptr, kMsgReload));

  // SetIsNew calls ChangedIsNew once.
  form->SetIsNew(true);
  EXPECT_TRUE(form->IsNew);
  EXPECT_EQ(form->changedIsNew, 1);
}

TEST_F(TovFormTest, ClosingWithChangesAsksAndAFailingCompileKeepsTheWindowOpen) {
  struct Case {
    const char* name;
    int answer;
    CompileResult compile;
    bool closes;
    int compiles;
    size_t messages;
  };
  const Case cases[] = {
      {"no: closes without compiling", IDNO, CompileResult::Fails, true, 0, 1},
      {"cancel: stays", IDCANCEL, CompileResult::Succeeds, false, 0, 1},
      {"yes, compiled: closes", IDYES, CompileResult::Succeeds, true, 1, 1},
      {"yes, compile fails: stays", IDYES, CompileResult::Fails, false, 1, 1},
      {"yes, compile raises: stays and shows it", IDYES, CompileResult::Throws, false, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.Dialogs().messages.clear();
    TestForm* form = NewForm();
    QPointer<QWidget> frame = form->parentWidget();
    form->show();
    form->compileResult = c.compile;
    form->SetChanged(true);
    // The queued answer becomes the reply to the close query's yes/no/cancel question.
    env.Dialogs().QueueMessage(c.answer);
    frame->close();
    // A closed frame is deleted later; running the deferred deletes now lets the QPointer show
    // whether it closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.isNull(), c.closes);
    ASSERT_EQ(env.Dialogs().messages.size(), c.messages);
    EXPECT_EQ(env.Dialogs().messages[0].text, "情報が変更されています。コンパイルしますか？");
    EXPECT_EQ(env.Dialogs().messages[0].flags, static_cast<unsigned>(MB_YESNOCANCEL | MB_ICONQUESTION));
    if (c.messages > 1) {
      EXPECT_EQ(env.Dialogs().messages[1].text, "コンパイルエラー");
    }
    // A frame that stayed open never saved its size and is deleted here, before the next case.
    if (!frame.isNull()) {
      EXPECT_EQ(form->compiles, c.compiles);
      EXPECT_EQ(form->sizeSaves, 0);
      delete frame;
    }
  }
}

// With no changes the close asks nothing and saves the frame size, which the next TestForm
// restores and the registry holds as Width.
TEST_F(TovFormTest, ClosingWithoutChangesSavesTheSizeAndNeverAsks) {
  main->show();
  TestForm* form = NewForm();
  QWidget* frame = form->parentWidget();
  form->show();
  frame->resize(321, 234);
  frame->close();
  EXPECT_TRUE(env.Dialogs().messages.empty());

  TestForm* again = NewForm();
  again->show();
  EXPECT_EQ(again->parentWidget()->size(), QSize(321, 234));
  TovRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Tessavar\\ORV\\GUI\\TESTFORM", false));
  EXPECT_EQ(reg.ReadInteger("Width"), 321);
}

// Under UserLowerName the window's names keep the case they are typed in.
TEST_F(TovFormTest, LowerNamesGiveEveryEditAndComboBoxNormalCaseAtTheFirstShow) {
  main->show();
  // Both settings are run; only true turns upper-case controls to ecNormal at the first show.
  for (const bool lowerNames : {false, true}) {
    SCOPED_TRACE(lowerNames);
    AppOption.UserLowerName = lowerNames;
    TestForm* form = NewForm();
    auto* edit = new TovStrEdit(form);
    auto* combo = new TovComboBox(form);
    edit->SetCharCase(ecUpperCase);
    combo->SetCharCase(ecUpperCase);
    form->show();
    EXPECT_EQ(form->LowerNames, lowerNames);
    const TEditCharCase expected = lowerNames ? ecNormal : ecUpperCase;
    EXPECT_EQ(edit->CharCase(), expected);
    EXPECT_EQ(combo->CharCase(), expected);
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(edit->text(), lowerNames ? "abc" : "ABC");
  }
}

TEST_F(TovFormTest, CtrlPageKeysSwitchPagesOfTheFirstPageControl) {
  main->show();
  TestForm* form = NewForm();
  auto* edit = new QLineEdit(form);
  auto* pages = new QTabWidget(form);
  for (const char* page : {"定義", "ソース", "データ"}) pages->addTab(new QWidget, page);
  // A tab widget nested in the first page must not count; FirstPageControl stays the outer one.
  auto* second = new QTabWidget(pages->widget(0));
  second->addTab(new QWidget, "inner");
  CheckCtrlPageSteps(form, edit, pages, [pages] { return pages->currentIndex(); }, pages);

  // One page: nothing happens, and the key goes no further.
  TestForm* single = NewForm();
  auto* only = new QTabWidget(single);
  only->addTab(new QWidget, "定義");
  auto* field = new QLineEdit(single);
  single->show();
  field->setFocus();
  field->setText("abc");
  // With only one page, Ctrl+PageDown leaves the index at 0 and the focus on the field.
  field->setCursorPosition(1);
  QTest::keyClick(field, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(only->currentIndex(), 0);
  EXPECT_TRUE(field->hasFocus());
}

// The page control of many pages (the SQL window's results) is stepped
// through as a tab widget is.
TEST_F(TovFormTest, CtrlPageKeysSwitchPagesOfAPageControl) {
  main->show();
  TestForm* form = NewForm();
  auto* edit = new QLineEdit(form);
  auto* pages = new TovPageControl(form);
  for (const char* page : {"結果", "結果2", "結果3"}) pages->addTab(new QWidget, page);
  // With a TovPageControl the focus goes to its tab bar after a step.
  CheckCtrlPageSteps(form, edit, pages, [pages] { return pages->currentIndex(); }, pages->tabBar());
}


// A window that records the code-assist requests of its SQL editors.
class AssistForm : public TovForm {
 public:
  using TovForm::TovForm;
  std::vector<QPoint> asked;
  void CodeAssist(int x, int y) override { asked.push_back({x, y}); }
};

TEST_F(TovFormTest, AnEditorsCompletionRequestReachesItsFormsCodeAssist) {
  auto* form = new AssistForm(*connection);
  auto* editor = new TEditor(form);
  editor->Lines().SetTextStr("t");
  editor->SetRowCol(0, 1);
  // F6 asks for assist one cell right of the text's left edge, the caret after "t". A typed period
  // is inserted and then asks at the caret point.
  QTest::keyClick(editor, Qt::Key_F6);
  QTest::keyClick(editor, Qt::Key_Period, Qt::NoModifier);
  ASSERT_EQ(form->asked.size(), 2u);
  EXPECT_EQ(form->asked[0].x(), editor->TextLeft() + editor->CellWidth());
  EXPECT_EQ(form->asked[1], editor->GetCaretPoint());
  EXPECT_EQ(editor->Lines().GetTextStr(), "t.");
}

}  // namespace
