// The connection window's commands and the main window's workspace list,
// driven in real windows on the sample data source, with test editors and
// dialogs registered as the subsystems that own them register theirs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

#include "app/appregister.h"
#include "app/core/fmainactcore.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/fobjddlcore.h"
#include "app/core/fobjectreport.h"
#include "app/core/ovddlhooks.h"
#include "app/core/ovkinds.h"
#include "app/core/ovreg.h"
#include "app/core/ovshortcut.h"
#include "app/core/workspacecore.h"
#include "app/core/zarur.h"
#include "app/flogon.h"
#include "app/fmain.h"
#include "app/fmainact.h"
#include "app/fobjddl.h"
#include "app/core/ovshortcut.h"
#include "app/fobject.h"
#include "app/fobjtree.h"
#include "app/ovforms.h"
#include "platform/gui/qtplatform.h"
#include "platform/qstr.h"
#include "standin/symfoware/session/standin.h"
#include "tests/platform/temp_settings.h"
#include "tests/platform/whenshown.h"
#include "tests/platform/testapp.h"
#include "tests/standin/tools_sample.h"
#include "tests/ui/core/workbook_fixture.h"
#include "ui/fprint.h"
#include "ui/ovcomctrls.h"
#include "ui/ovprinter.h"
#include "ui/uiregister.h"
#include "ui/zarurctl.h"

namespace {

using Lines = std::vector<std::string>;

// An editor that records what it was opened with.
class RecordingEditor : public TovForm {
 public:
  // Keeps a copy of the arguments in Args; the fixture's opener returns one of these, so each open
  // yields a real form owned through the TovForm base by the connection window passed in, not a
  // null that the caller would have to handle.
  RecordingEditor(TovConnectionWindow& owner, const TOpenArgs& args) : TovForm(owner), Args(args) {}
  TOpenArgs Args;
};

// What a drag of the list's selection does on arrival: enter, then drop.
void DragOnto(const TovListView& list, QWidget& target) {
  // The MIME data is built from whatever the list has selected at this moment, so callers select
  // first; the unique_ptr keeps it alive across both events, which only borrow the pointer.
  std::unique_ptr<QMimeData> data(list.DragMimeData());
  // Qt delivers a drop only to a target that accepted the enter, so the assertion stops the helper
  // here when the target refuses the data, and an empty list afterwards then means a refusal
  // rather than a lost drop.
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  // Same point, action and data as the enter; sendEvent runs the target's handler synchronously,
  // so the drop is complete when the helper returns.
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
}

// Each test gets a fresh main window registered with the application, the sample data source and
// temporary settings. The fixture's editors record every open into opened and openedKinds at the
// same index, and write a fixed two-line script, so the print, script and search tests can compare
// exact text.
class CommandsTest : public ::testing::Test {
 public:
  CommandsTest() {
    TestApp();
    InitFolders();
    // Handlers left by an earlier test are dropped before RegisterApp runs, so only what a test
    // registers itself can enable commands such as actExec.
    ClearActionHandlers();
    main = std::make_unique<TfrmMain>();
    main->show();
    RegisterApp(*main);
    SetLogonProcedure(nullptr);  // the tests log on themselves
    // All four kinds are shown in the tree and the tree is grouped by schema; Show relies on that
    // layout when it looks for a schema node and then a kind node below it.
    AppOption.TypeTable = AppOption.TypeView = AppOption.TypeSeq = AppOption.TypeIndex = true;
    AppOption.TreeSort = kTreeBySchema;
    AppOption.TempDir = env.Path("temp");
    AppOption.DelErr = false;
    // Starting at 0 lets the record-count tests prove that an answered empty count with the
    // default box ticked did not store a new default.
    AppOption.DefTopRecord = 0;
    // Script options and the workspace list start empty, and the empty list is saved at once so
    // that a list saved by an earlier test cannot be loaded back.
    ScriptOption = {};
    WorkSpaces.clear();
    SaveWorkSpace();
    // Tables, views, indexes and procedures each get an opener and a script writer; the lambdas
    // capture kind by value, so each registration remembers its own kind.
    for (int kind : {okTable, okView, okIndex, okProcedure})
      RegisterObjectEditor(
          kind,
          [this, kind](TovConnectionWindow& owner, const TOpenArgs& args) -> TovForm* {
            opened.push_back(args);
            openedKinds.push_back(kind);
            // The hook runs after the push, so a hook that tests opened.size() already sees the
            // current open counted: a check for 2 fires during the second open.
            if (onOpen) onOpen();
            return new RecordingEditor(owner, args);
          },
          [kind](TovConnectionWindow&, const TScriptArgs& args, std::ostream& stream) {
            // The script is 'CREATE <kind> schema.name' and an indented col_<name> line, both
            // ending in CRLF; for SALES.ORDERS that gives "CREATE TABLE SALES.ORDERS\r\n
            // (col_ORDERS)\r\n", the text the print, script and search tests expect.
            stream << "CREATE " << ObjectKindName(kind) << " " << args.Schema << "." << args.Name
                   << "\r\n  (col_" << args.Name << ")\r\n";
          });
  }
  // Undoes every registration the fixture or a test made, then destroys the main window, and
  // lastly processes events so deferred deletions run before the next test builds its own window.
  ~CommandsTest() override {
    for (int kind : {okTable, okView, okIndex, okProcedure}) RegisterObjectEditor(kind, nullptr, nullptr);
    SetScriptOutputDialog(nullptr);
    SetGrepDialog(nullptr);
    // The copied objects are global; clearing them keeps actPaste from being enabled by a copy
    // made in another test.
    CopiedObjects.clear();
    SetLogonProcedure(nullptr);
    SetLogonReceiver(nullptr);
    main.reset();
    ClearActionHandlers();
    QCoreApplication::processEvents();
  }

  // Constructing TfrmObject performs the logon with the sample credentials under the main window;
  // any message raised while doing so is dropped so that a test's Boxes() sees only its own
  // commands' boxes.
  TfrmObject* Logon() {
    auto* window = new TfrmObject(main.get(), testing_tools::kSamplePassword, testing_tools::kSampleUser,
                                  testing_tools::kSampleDataSource);
    env.Dialogs().messages.clear();
    return window;
  }
  // Fills the list from the tree node schema/kind and selects the named
  // items (all when none are named).
  static void Show(TfrmObject* window, const std::string& schema, const std::string& kind, const Lines& select = {}) {
    // Filled here and now, not by the tree's delayed change.
    const QSignalBlocker blocker(window->lstTree);
    // Only the first top-level node is searched: under kTreeBySchema its children are schema nodes
    // and theirs kind nodes. When no pair matches, the current item stays whatever it was before.
    QTreeWidgetItem* root = window->lstTree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0).toStdString() == schema)
        for (int k = 0; k < root->child(i)->childCount(); ++k)
          if (root->child(i)->child(k)->text(0).toStdString() == kind)
            window->lstTree->setCurrentItem(root->child(i)->child(k));
    // With the tree's signals blocked, the list is filled here and now for the current node
    // instead of by the tree's delayed change handler.
    window->FillObjectList(true);
    for (int i = 0; i < window->lstObject->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = window->lstObject->topLevelItem(i);
      // Every row is set, so earlier selections never survive: with an empty select list all rows
      // are selected, otherwise exactly the rows whose first column equals a named entry.
      item->setSelected(select.empty() || std::count(select.begin(), select.end(), item->text(0).toStdString()));
    }
  }
  // Returns first-column texts in the list's own order, either of every row or of the selected
  // rows only.
  static Lines Names(const QTreeWidget& list, bool selectedOnly) {
    Lines names;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      if (!selectedOnly || list.topLevelItem(i)->isSelected()) names.push_back(list.topLevelItem(i)->text(0).toStdString());
    return names;
  }
  // Drains the recorded message requests: each call returns the texts shown since the last drain
  // or logon, so one command's boxes can be checked on their own.
  Lines Boxes() {
    Lines texts;
    for (const platform::MessageRequest& m : env.Dialogs().messages) texts.push_back(m.text);
    env.Dialogs().messages.clear();
    return texts;
  }
  std::string Panel2() const { return main->StatusPanel(kStatusMessagePanel)->text().toStdString(); }
  // mnuObjectClick comes first because it recomputes which actions are enabled and visible for the
  // current selection, as the menu test shows; the assertions then end the test when the action is
  // missing or disabled instead of letting the trigger do nothing.
  void Trigger(TfrmObject* window, const std::string& name) {
    window->mnuObjectClick();
    QAction* action = window->Action(name);
    ASSERT_NE(action, nullptr) << name;
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
  }

  // sample and env are declared before main, so they are built before the window and, members
  // being destroyed in reverse order, outlive it.
  testing_tools::SampleDataSource sample;
  testing_support::TempSettings env;
  std::unique_ptr<TfrmMain> main;
  std::vector<TOpenArgs> opened;
  std::vector<int> openedKinds;
  // Optional hook called from inside each open; tests use it to act while a walk over the
  // selection is still running.
  std::function<void()> onOpen;
};

TEST_F(CommandsTest, TheMenuIsInItsOrderAndFollowsTheSelection) {
  TfrmObject* window = Logon();
  Lines captions;
  // Separators are recorded as "-" so the expected list shows where the groups split; captions are
  // compared exactly, accelerator marks included.
  for (QAction* item : window->mnuObject->actions()) captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
  // The first caption appears twice: it belongs to actNew and mnuNew1, and the checks below show
  // that on a kind node only actNew is visible.
  EXPECT_EQ(captions, (Lines{"新規作成(&N)", "新規作成(&N)", "コピー(&C)", "貼り付け(&V)", "削除(&D)", "-",
                             "定義情報を開く", "データを開く", "データを開く(件数指定)", "ソースを開く", "-",
                             "スクリプト出力(&S)", "レポート出力(&X)", "印刷(&P)", "ロード(&L)", "-", "表・列",
                             "権限(&G)", "相関 - クロスリファレンス(&F)", "マトリックス表(&M)", "統計情報(&A)",
                             "コメントチェック(&O)", "ユーザー定義コマンド(&U)", "-", "実行(&E)", "全文検索",
                             "ワークスペースに追加(&W)"}));
  Show(window, "SALES", "TABLE", {});
  // Show with an empty list selects every row, so the rows are deselected here to test the menu
  // with nothing selected.
  for (int i = 0; i < window->lstObject->topLevelItemCount(); ++i) window->lstObject->topLevelItem(i)->setSelected(false);
  window->mnuObjectClick();
  EXPECT_FALSE(window->Action("actOpen")->isEnabled());
  EXPECT_TRUE(window->Action("actNew")->isVisible()) << "a kind node offers its own new entry";
  EXPECT_FALSE(window->Action("mnuNew1")->isVisible());
  window->lstObject->topLevelItem(0)->setSelected(true);
  window->mnuObjectClick();
  EXPECT_TRUE(window->Action("actOpen")->isEnabled());
  // actExec is enabled only once a handler for kExecProcCommand exists, which is registered on the
  // next line and picked up by the next menu refresh.
  EXPECT_FALSE(window->Action("actExec")->isEnabled()) << "no routine runner registered";
  RegisterActionHandler(kExecProcCommand, [](const TActionRequest&) { return true; });
  window->mnuObjectClick();
  EXPECT_TRUE(window->Action("actExec")->isEnabled());
  // Nothing has been copied, so paste stays disabled even with a selection.
  EXPECT_FALSE(window->Action("actPaste")->isEnabled());

  // The short-cuts come from the main window's actions, copy from its copy.
  main->SetActionShortCuts({{"actEditCopy", TextToShortCut("Shift+Ctrl+C")}});
  main->RefreshObjectMenus();
  EXPECT_EQ(window->Action("actCopy")->shortcut(), QKeySequence("Ctrl+Shift+C"));
  // Entering the find box takes the shortcut off actCopy so the same keys reach the box; entering
  // the list puts it back.
  window->cmbFindEnter();
  EXPECT_TRUE(window->Action("actCopy")->shortcut().isEmpty()) << "copy works in the find box";
  window->lstObjectEnter();
  EXPECT_EQ(window->Action("actCopy")->shortcut(), QKeySequence("Ctrl+Shift+C"));
}

TEST_F(CommandsTest, OpenWalksTheSelectionUntilEscape) {
  // The Escape posted by onOpen reaches the walk through the platform's Qt window input, which is
  // why that input is installed and the main window made active before the logon.
  platform::SetInput(platform::MakeQtWindowInput());
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  TfrmObject* window = Logon();
  Show(window, "SALES", "TABLE");
  // Five tables: the two of the sample and three more rows of the list.
  for (const char* name : {"T3", "T4", "T5"}) {
    auto* item = new QTreeWidgetItem(window->lstObject, {name, "SALES", "TABLE"});
    SetItemImage(*item, okTable);
    item->setSelected(true);
  }
  onOpen = [&] {
    // The key is posted, not sent, so it waits in the queue until the walk processes events after
    // the second open, and the walk stops before the third.
    if (opened.size() == 2) QCoreApplication::postEvent(main.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  };
  QTest::keyClick(window->lstObject, Qt::Key_Return);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].Name, "CUSTOMER");
  EXPECT_EQ(opened[0].Mode, AppOption.OpenMode);
  // Each opened row is deselected, so after CUSTOMER and ORDERS the three added rows are still
  // selected and the status line counts 3 of 5.
  EXPECT_EQ(Names(*window->lstObject, true), (Lines{"T3", "T4", "T5"}));
  EXPECT_EQ(Panel2(), "5個中 3個のオブジェクトを選択中。");

  // The data pages with an asked row count: empty counts as 0 and a
  // default of 0 is not taken.
  onOpen = nullptr;
  opened.clear();
  // The queued answer is OK with an empty count and its one check ticked; the empty text is taken
  // as 0, and a ticked default of 0 is not stored, so DefTopRecord stays 0.
  env.Dialogs().QueueInput({true, "", {true}});
  Trigger(window, "actOpenDataTop");
  ASSERT_EQ(env.Dialogs().inputs.size(), 1u);
  EXPECT_EQ(env.Dialogs().inputs[0].prompt, "レコード件数");
  EXPECT_EQ(env.Dialogs().inputs[0].caption, "データを開く(件数指定)");
  // One open per row still selected, T3 to T5, so the third record is T5's, opened in mode 2 with
  // a top count of 0, and no row is left selected.
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2].Mode, 2);
  EXPECT_EQ(opened[2].TopCount, 0);
  EXPECT_EQ(AppOption.DefTopRecord, 0);
  EXPECT_TRUE(Names(*window->lstObject, true).empty());

  // New: the kind of the main window's button, in the schema of the
  // tree's node (SALES > TABLE).
  opened.clear();
  // The main window's new-object buttons follow the connection state, so it is applied before the
  // click; the new view goes into SALES, the schema of the tree node Show left current, with an
  // empty name.
  main->actMain->ApplyConnectionState();
  main->actMain->NewObjectButton("btnNewView")->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(openedKinds.back(), okView);
  EXPECT_EQ(opened[0].Schema, "SALES");
  EXPECT_EQ(opened[0].Name, "");
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(CommandsTest, DeleteDropsQualifiedAndKeepsWhatFailed) {
  TfrmObject* window = Logon();
  Show(window, "STOCK", "TABLE", {"INVENTORY"});
  symfoware::ClearStatementJournal();
  // Two answers are queued in the order the boxes appear: Yes to the question with its single
  // check unticked, then OK to the closing message.
  env.Dialogs().QueueMessage(IDYES, {false});
  env.Dialogs().QueueMessage(IDOK);
  QTest::keyClick(window->lstObject, Qt::Key_Delete);
  ASSERT_EQ(env.Dialogs().messages.size(), 2u);
  EXPECT_EQ(env.Dialogs().messages[0].text, "オブジェクトを削除しますか？\n\n  TABLE STOCK.INVENTORY");
  // With one object selected the question carries only the CASCADE box, no box for ignoring
  // errors.
  EXPECT_EQ(env.Dialogs().messages[0].checks.size(), 1u) << "one item: no ignore box";
  EXPECT_EQ(env.Dialogs().messages[0].checks[0].caption, "CASCADE オプション");
  // INVENTORY has no dependants, so CASCADE is offered ticked.
  EXPECT_TRUE(env.Dialogs().messages[0].checks[0].checked) << "nothing depends on it";
  EXPECT_EQ(Boxes().back(), "オブジェクトが削除されました。");
  EXPECT_EQ(Names(*window->lstObject, false), Lines{"ITEM"});
  bool dropped = false;
  // The journal records every statement sent with its error text; the drop must appear with an
  // empty error.
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    dropped = dropped || (e.Statement == "DROP TABLE STOCK.INVENTORY" && e.Error.empty());
  EXPECT_TRUE(dropped);

  // An object that cannot be dropped: its error, no closing message, kept.
  auto* ghost = new QTreeWidgetItem(window->lstObject, {"GHOST", "STOCK", "TABLE"});
  SetItemImage(*ghost, okTable);
  window->lstObject->clearSelection();
  ghost->setSelected(true);
  env.Dialogs().QueueMessage(IDYES, {false});
  env.Dialogs().QueueMessage(IDOK);
  Trigger(window, "actDelete");
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1], "オブジェクトが削除されました。");
  EXPECT_EQ(Names(*window->lstObject, true), Lines{"GHOST"});

  // "いいえ" runs nothing: the question only read the catalogue.
  symfoware::ClearStatementJournal();
  // Answering No still leaves the question's catalogue reads in the journal, so every entry must
  // begin with "SELECT "; a rfind at position 0 is a starts-with test.
  env.Dialogs().QueueMessage(IDNO, {false});
  Trigger(window, "actDelete");
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    EXPECT_EQ(e.Statement.rfind("SELECT ", 0), 0u) << e.Statement;
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// The question names what the drop takes along, read from the catalogue:
// the table's trigger, and with CASCADE the view that reads it and a role's
// grant on that view. CASCADE is then not chosen for the user: the drop as
// answered is refused and nothing goes; ticked, all of it goes.
TEST_F(CommandsTest, DeleteQuestionNamesWhatCascadeTakesAndLeavesItUnticked) {
  TfrmObject* window = Logon();
  // A view over the view CUSTOMER_ORDERS, so the CASCADE list reaches a second level: ORDERS, then
  // CUSTOMER_ORDERS, then BIG_ORDERS.
  window->ExecSQL("CREATE VIEW SALES.BIG_ORDERS AS SELECT ORDER_NO FROM SALES.CUSTOMER_ORDERS WHERE AMOUNT > 100");
  // Dependants that go with any drop, here the trigger, are listed apart from those that go only
  // with CASCADE, each group after a blank line.
  const std::string question =
      "オブジェクトを削除しますか？\n\n  TABLE SALES.ORDERS\n\n同時に削除されるもの:\n  TRIGGER SALES.ORDERS_CHECK\n\n"
      "CASCADE オプションで同時に削除されるもの:\n  VIEW SALES.CUSTOMER_ORDERS\n"
      "  GRANT SELECT ON SALES.CUSTOMER_ORDERS TO SALES_READER\n  VIEW SALES.BIG_ORDERS";
  const auto views = [&] {
    Show(window, "SALES", "VIEW");
    return Names(*window->lstObject, false);
  };
  ASSERT_EQ(views(), (Lines{"BIG_ORDERS", "CUSTOMER_ORDERS"}));
  struct Case {
    const char* what;
    // An empty answer leaves the check boxes as the question showed them.
    std::vector<bool> answer;  // as shown when empty
    Lines tablesLeft;
    Lines viewsLeft;
  };
  const std::vector<Case> cases = {
      {"as shown: refused, all kept", {}, {"CUSTOMER", "ORDERS"}, {"BIG_ORDERS", "CUSTOMER_ORDERS"}},
      {"CASCADE ticked: the views go too", {true}, {"CUSTOMER"}, {}},
  };
  // The first case refuses the drop and keeps ORDERS, which is why the second case can select it
  // again; the question's text and unticked box are the same in both.
  for (const Case& c : cases) {
    Show(window, "SALES", "TABLE", {"ORDERS"});
    env.Dialogs().QueueMessage(IDYES, c.answer);
    env.Dialogs().QueueMessage(IDOK);
    Trigger(window, "actDelete");
    ASSERT_EQ(env.Dialogs().messages.size(), 2u) << c.what;
    const platform::MessageRequest shown = env.Dialogs().messages[0];
    EXPECT_EQ(shown.text, question) << c.what;
    ASSERT_EQ(shown.checks.size(), 1u) << c.what;
    EXPECT_EQ(shown.checks[0].caption, "CASCADE オプション") << c.what;
    // Unlike INVENTORY, ORDERS has dependants, so CASCADE is offered unticked and the user must
    // tick it.
    EXPECT_FALSE(shown.checks[0].checked) << c.what;
    // Drains the boxes so the next case again finds exactly two.
    Boxes();
    Show(window, "SALES", "TABLE");
    EXPECT_EQ(Names(*window->lstObject, false), c.tablesLeft) << c.what;
    EXPECT_EQ(views(), c.viewsLeft) << c.what;
  }
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// The stand-in refuses to drop a table a view uses; errors ignored, the
// second pass drops it once the view is gone.
TEST_F(CommandsTest, DeleteRetriesDependenciesInPassesAndQualifiesIndexes) {
  TfrmObject* window = Logon();
  // Adds a selected row of the given kind, with the kind's name in the third column as a filled
  // list would hold it.
  const auto add = [&](const char* name, const char* schema, int kind) {
    auto* item = new QTreeWidgetItem(window->lstObject, {name, schema, QString::fromStdString(ObjectKindName(kind))});
    SetItemImage(*item, kind);
    item->setSelected(true);
  };
  // Only DROP statements are kept, each marked " (failed)" when the server returned an error, so a
  // retry shows as a second line for the same object.
  const auto drops = [] {
    Lines statements;
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
      if (e.Statement.rfind("DROP", 0) == 0) statements.push_back(e.Statement + (e.Error.empty() ? "" : " (failed)"));
    return statements;
  };
  struct Case {
    const char* what;
    std::vector<std::tuple<const char*, const char*, int>> items;
    // Answers for the two boxes shown when several objects are selected, in the order ignore
    // errors, then CASCADE.
    std::vector<bool> checks;  // ignore errors, CASCADE
    Lines statements;
    Lines left;
    bool closing;
  };
  // First case: the table drop fails while its view exists, the error is ignored, the view goes,
  // and a second pass drops the table. Second case: both drops fail and, as the expected
  // statements show, each is tried once, both rows stay and no closing message follows.
  const std::vector<Case> cases = {
      {"table and its view, errors ignored",
       {{"ORDERS", "SALES", okTable}, {"CUSTOMER_ORDERS", "SALES", okView}},
       {true, false},
       {"DROP TABLE SALES.ORDERS (failed)", "DROP VIEW SALES.CUSTOMER_ORDERS", "DROP TABLE SALES.ORDERS"},
       {},
       true},
      {"an error left at the end",
       {{"DEPT", "HR", okTable}, {"GHOST", "HR", okTable}},
       {true, false},
       {"DROP TABLE HR.DEPT (failed)", "DROP TABLE HR.GHOST (failed)"},
       {"DEPT", "GHOST"},
       false},
      {"the index of its own schema",
       {{"ORDERS_CUST", "HR", okIndex}},
       {},
       {"DROP DSO HR.ORDERS_CUST CASCADE"},
       {},
       true},
  };
  // Two indexes of one name in two schemas; the check after the loop proves the drop of HR's left
  // STOCK's in place.
  window->ExecSQL("CREATE INDEX HR.ORDERS_CUST ON EMPLOYEE (DEPT_NO)");
  window->ExecSQL("CREATE INDEX STOCK.ORDERS_CUST ON ITEM (PRICE)");
  Show(window, "SALES", "TABLE");
  for (const Case& c : cases) {
    // Each case starts from a list holding only its own rows, all selected.
    window->lstObject->clear();
    for (const auto& [name, schema, kind] : c.items) add(name, schema, kind);
    symfoware::ClearStatementJournal();
    env.Dialogs().QueueMessage(IDYES, c.checks);
    env.Dialogs().QueueMessage(IDOK);
    Trigger(window, "actDelete");
    EXPECT_EQ(drops(), c.statements) << c.what;
    EXPECT_EQ(Names(*window->lstObject, true), c.left) << c.what;
    const Lines boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u) << c.what;
    // The closing message appears exactly when every selected object was dropped.
    EXPECT_EQ(boxes[1] == "オブジェクトが削除されました。", c.closing) << c.what << ": " << boxes[1];
  }
  // The other schema's index of that name is still there.
  Show(window, "STOCK", "INDEX");
  EXPECT_EQ(Names(*window->lstObject, false), Lines{"ORDERS_CUST"});
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// A table whose name would change a DROP written bare: deleting it drops
// that table alone, whatever the name holds.
TEST_F(CommandsTest, DeletingATableOfACraftedNameDropsThatTableAlone) {
  TfrmObject* window = Logon();
  // Names holding a space and a keyword, a comma, a semicolon with a statement, double quotes, a
  // comment marker, multibyte text and a 36-character name; each is created through QuoteIdent, so
  // the catalogue holds the name exactly.
  const Lines crafted = {"ORDERS CASCADE",
                         "ORDERS,CUSTOMER_ORDERS",
                         "ORDERS;DROP TABLE SALES.ORDERS",
                         "\"ORDERS\"",
                         "ORDERS\"X",
                         "ORDERS--X",
                         "受注 明細",
                         "受注表",
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"};
  for (const std::string& name : crafted) window->ExecSQL("CREATE TABLE SALES." + QuoteIdent(name) + " (A INTEGER)");
  Show(window, "SALES", "TABLE");
  const Lines before = Names(*window->lstObject, false);
  for (const std::string& name : crafted) {
    // Every name is listed exactly once before any deletion, so a later count proves what each
    // deletion removed.
    ASSERT_EQ(std::count(before.begin(), before.end(), name), 1) << name;
    Show(window, "SALES", "TABLE", {name});
    ASSERT_EQ(Names(*window->lstObject, true), Lines{name});
    env.Dialogs().QueueMessage(IDYES, {false});
    env.Dialogs().QueueMessage(IDOK);
    Trigger(window, "actDelete");
    EXPECT_EQ(Boxes().back(), "オブジェクトが削除されました。") << name;
    Show(window, "SALES", "TABLE");
    // Earlier passes deleted the names before this one, so expected is the first listing minus
    // every name up to and including the current one.
    Lines expected = before;
    for (const std::string& gone : crafted) {
      expected.erase(std::remove(expected.begin(), expected.end(), gone), expected.end());
      if (gone == name) break;
    }
    EXPECT_EQ(Names(*window->lstObject, false), expected) << name;
  }
  Show(window, "SALES", "VIEW");
  // The view over ORDERS is still there, so none of the deletions dropped ORDERS itself or
  // cascaded to its view.
  EXPECT_EQ(Names(*window->lstObject, false), Lines{"CUSTOMER_ORDERS"}) << "the view on ORDERS stays";
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// The GRANT lines and the rdbprt report of a table of a crafted name name
// that table alone when the stand-in runs them.
TEST_F(CommandsTest, GrantsAndTheTableReportOfACraftedNameTouchThatTableAlone) {
  TfrmObject* window = Logon();
  const Lines crafted = {"ORDERS CASCADE", "ORDERS,CUSTOMER", "\"ORDERS\"", "ORDERS\"X", "ORDERS--X", "受注 明細",
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"};
  for (const std::string& name : crafted) window->ExecSQL("CREATE TABLE SALES." + QuoteIdent(name) + " (A INTEGER)");
  // Lists the tables on which PUBLIC holds a privilege, read from the catalogue; the names are
  // trimmed because the catalogue pads them.
  const auto grantedTables = [&] {
    Lines tables;
    TovSQLQuery& q = window->OpenSQL(
        "SELECT T.TABLE_NAME FROM RDBII_SYSTEM.RDBII_PRIVILEGES P, RDBII_SYSTEM.RDBII_TABLE T "
        "WHERE P.TABLE_CODE = T.TABLE_CODE AND TRIM(P.GRANTEE) = 'PUBLIC' ORDER BY T.TABLE_NAME");
    for (; !q.Eof(); q.Next()) tables.push_back(Trim(q.AsString(size_t{0})));
    q.Close();
    return tables;
  };
  const Lines grantedBefore = grantedTables();
  for (const std::string& name : crafted) {
    SCOPED_TRACE(name);
    // Every generated line except the "/" passed as the last argument is run as a statement, so
    // the GRANT reaches the server exactly as it was generated.
    for (const std::string& line : GrantLines({{"PUBLIC", "SELECT", "NO"}}, {okTable, "SALES", name}, "X", "Y", 2, "/"))
      if (line != "/") window->ExecSQL(line);
    // The grant must add exactly this table to the list, sorted as the query orders it.
    Lines expected = grantedBefore;
    expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(grantedTables(), expected);
    // Revoked again so the next name's expectation holds only that name on top of the starting
    // list.
    window->ExecSQL("REVOKE SELECT ON TABLE SALES." + QuoteIdent(name) + " FROM PUBLIC");

    bool ok = false;
    // The report must carry the table's line with the full qualified name, showing it read this
    // table and no other.
    const Lines report = TableReport(*window, name, TableReportControl("SALES", name), ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(std::find(report.begin(), report.end(), "Table name    ...... SALES." + name), report.end())
        << ::testing::PrintToString(report);
  }
  EXPECT_EQ(env.Dialogs().messages.size(), 0u);
}

TEST_F(CommandsTest, PasteRenamesIntoTheTargetSchemaThenReloads) {
  TfrmObject* window = Logon();
  std::vector<Lines> previewed;
  std::vector<TScriptOption> during;
  // Replaces the fixture's table script writer to capture the script options in force while the
  // paste writes its script.
  RegisterObjectEditor(okTable, nullptr, [&](TovConnectionWindow&, const TScriptArgs& args, std::ostream& stream) {
    during.push_back(ScriptOption);
    stream << "CREATE TABLE " << args.Schema << "." << args.Name << "\r\n(A INTEGER)\r\n";
  });
  // The preview receives the lines and returns true to let the run go on; the run hook collects
  // the lines, and the wait hook does nothing.
  SetShowDDLPreview([&](Lines& lines, const std::string&, const std::string&) {
    previewed.push_back(lines);
    return true;
  });
  Lines ran;
  SetRunDDLExec(
      [&](TovConnectionWindow&, Lines& lines, TDDLRun) { ran.insert(ran.end(), lines.begin(), lines.end()); });
  SetWaitDDLExec([] {});
  Show(window, "STOCK", "TABLE", {"ITEM"});
  // Copies STOCK.ITEM; the target is then the schema node HR, the parent of the HR > TABLE node
  // that Show made current.
  Trigger(window, "actCopy");
  Show(window, "HR", "TABLE", {});
  window->lstTree->setCurrentItem(window->lstTree->currentItem()->parent());  // the schema node HR
  // Options set away from what the paste uses, so both the cancel and the run can be checked to
  // leave them untouched.
  ScriptOption.Insert = true;
  ScriptOption.Schema = kSchemaUnlessOwner;
  const TScriptOption before = ScriptOption;

  // Cancel: nothing previewed, the settings as they were, no reload.
  auto* marker = new QTreeWidgetItem(window->lstObject, {"MARKER"});
  env.Dialogs().QueueInput({false, "", {}});
  Trigger(window, "actPaste");
  EXPECT_TRUE(previewed.empty());
  EXPECT_EQ(ScriptOption, before);
  EXPECT_EQ(window->lstObject->topLevelItem(window->lstObject->topLevelItemCount() - 1), marker);

  // OK with the name ITEM2 and the checks false then true; the run holds no index statement and
  // ends with the INSERT ... SELECT copying the rows from the source table.
  env.Dialogs().QueueInput({true, "ITEM2", {false, true}});
  Trigger(window, "actPaste");
  ASSERT_EQ(env.Dialogs().inputs.back().prompt, "新規オブジェクト名");
  EXPECT_EQ(env.Dialogs().inputs.back().value, "ITEM") << "offered: the copied name";
  ASSERT_EQ(during.size(), 1u);
  // While writing, the schema is always written and Insert is off, so the script itself has no
  // data and the rows come only from the separate INSERT.
  EXPECT_EQ(during[0].Schema, kSchemaAlways);
  EXPECT_FALSE(during[0].Insert);
  EXPECT_FALSE(during[0].Index) << "indexes not asked for";
  EXPECT_EQ(ran, (Lines{"CREATE TABLE HR.ITEM2", "(A INTEGER)", "INSERT INTO HR.ITEM2 SELECT * FROM STOCK.ITEM"}));
  EXPECT_EQ(ScriptOption, before);
  const Lines after = Names(*window->lstObject, false);
  EXPECT_EQ(std::count(after.begin(), after.end(), "MARKER"), 0) << "the list was reloaded";
  // The DDL hooks are process-wide and the fixture does not reset them, so the test clears them
  // itself.
  SetShowDDLPreview(nullptr);
  SetRunDDLExec(nullptr);
  SetWaitDDLExec(nullptr);
}

TEST_F(CommandsTest, PrintGoesThroughTheDialogWithEachSelectedObjectsDDLOnAPageOfItsOwn) {
  SetPrintOwner(main.get());
  PrintOption = {0, 20, 20, 20, 20, "IPAGothic", 10};
  TfrmObject* window = Logon();
  Show(window, "SALES", "TABLE");
  const std::string pdf = env.Path("objects.pdf");
  // The file dialog's answer: the PDF path the output goes to.
  env.Dialogs().QueueFile(pdf);
  // Runs when the print dialog appears: chooses its last printer entry and presses OK, since the
  // dialog would otherwise wait for a user.
  testing_support::WhenShown<TfrmPrint>([](TfrmPrint& form) {
    form.cmbPrinterName->setCurrentIndex(form.cmbPrinterName->count() - 1);  // the PDF file
    form.btnOk->click();
  });
  Trigger(window, "actPrint");
  // Each selected object's two-line script starts a page of its own.
  ASSERT_EQ(main->prtData.PageCount(), 2) << "two short definitions, one page each";
  for (int page = 0; page < 2; ++page) {
    const TPrintPage& recorded = main->prtData.Pages(page);
    ASSERT_GE(recorded.Items.size(), 4u);
    // Items in each page: the object's title band, then its number, then the script lines in
    // order.
    EXPECT_EQ(recorded.Items[0].Text, page == 0 ? "SALES.CUSTOMER" : "SALES.ORDERS") << "the title band";
    EXPECT_EQ(recorded.Items[1].Text, "1") << "each object numbered from 1";
    EXPECT_EQ(recorded.Items[2].Text, page == 0 ? "CREATE TABLE SALES.CUSTOMER" : "CREATE TABLE SALES.ORDERS");
    EXPECT_EQ(recorded.Items[3].Text, page == 0 ? "  (col_CUSTOMER)" : "  (col_ORDERS)");
  }
  EXPECT_TRUE(QFileInfo(QString::fromStdString(pdf)).size() > 0) << "the pages went to the file";
  // Each printed row is deselected, and the status line goes back to counting the listed objects.
  EXPECT_TRUE(Names(*window->lstObject, true).empty()) << "each printed item deselected";
  EXPECT_EQ(Panel2(), "2個のオブジェクトがあります。");
  SetPrintOwner(nullptr);
}

// The window's menu in the main bar takes no part in the main window's
// short-cut matching: an edit action keeps a key the window's copy also has.
TEST_F(CommandsTest, TheMergedMenuLeavesTheMainWindowsShortCutsAlone) {
  TfrmObject* window = Logon();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  QApplication::processEvents();
  // The window's object menu stands first in the main window's menu bar while the window is
  // active.
  ASSERT_EQ(main->menuBar()->actions().front()->menu(), window->mnuObject);
  const QKeySequence editCopy = main->actMain->Action("actEditCopy")->shortcut();
  const QKeySequence copy = window->Action("actCopy")->shortcut();
  ASSERT_FALSE(copy.isEmpty());
  // After the main window reapplies its shortcuts, both actions keep their keys: the merged menu's
  // copy does not take the edit copy's key away.
  main->actMain->ApplyShortCuts();
  EXPECT_EQ(main->actMain->Action("actEditCopy")->shortcut(), editCopy);
  EXPECT_EQ(window->Action("actCopy")->shortcut(), copy);
}

TEST_F(CommandsTest, CopyPutsTheNamesOnTheClipboard) {
  TfrmObject* window = Logon();
  Show(window, "SALES", "TABLE");
  Trigger(window, "actCopy");
  // Names are joined with CRLF in list order, with no trailing line break.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "CUSTOMER\r\nORDERS");
  EXPECT_EQ(CopiedObjects, (std::vector<TCopyObjectList>{{"SALES", "CUSTOMER", okTable}, {"SALES", "ORDERS", okTable}}));
  window->lstObject->clearSelection();
  // Copying with nothing selected empties both the copied list and the clipboard, which in turn
  // disables paste.
  window->actCopyExecute();
  EXPECT_TRUE(CopiedObjects.empty());
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "");
  window->mnuObjectClick();
  EXPECT_FALSE(window->Action("actPaste")->isEnabled());
}

TEST_F(CommandsTest, ScriptOutputWritesOneFilePerObjectInsideTheFolder) {
  TfrmObject* window = Logon();
  // A name table mapping schema, object and kind to a script file name; its single row gives
  // SALES.ORDERS the name "../escape.sql".
  window->ExecSQL("CREATE TABLE STOCK.NAMES (SCHEMA_NAME VARCHAR(30), OBJECT_NAME VARCHAR(30), "
                  "OBJECT_TYPE VARCHAR(30), SCRIPT_NAME VARCHAR(30))");
  window->ExecSQL("INSERT INTO STOCK.NAMES VALUES ('SALES', 'ORDERS', 'TABLE', '../escape.sql')");
  const std::string folder = env.Path("out") + "/";
  std::string table = "STOCK.NAMES";
  // The output dialog's hook answers with the target folder and the name table, and true to go on.
  SetScriptOutputDialog([&](TovConnectionWindow&, std::string& target, std::string& nameTable) {
    target = folder;
    nameTable = table;
    return true;
  });
  // SubDir puts each file under schema/kind folders.
  ScriptOption.SubDir = true;
  ScriptOption.SameName = true;
  Show(window, "SALES", "TABLE");
  Trigger(window, "actScript");
  EXPECT_EQ(Boxes(), Lines{"スクリプトが出力されました。"});
  const auto read = [](const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "missing " + path;
  };
  // CUSTOMER is not in the name table, so its file is its name in capitals with ".SQL".
  EXPECT_EQ(read(folder + "SALES/TABLE/CUSTOMER.SQL"), "CREATE TABLE SALES.CUSTOMER\r\n  (col_CUSTOMER)\r\n");
  // The mapped name "../escape.sql" is written as "..escape.sql" inside the kind's folder, its
  // separator dropped, and nothing appears beside the output folder.
  EXPECT_EQ(read(folder + "SALES/TABLE/..escape.sql"), "CREATE TABLE SALES.ORDERS\r\n  (col_ORDERS)\r\n");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(env.Path("escape.sql"))));

  // Kinds first, one script appended to.
  ScriptOption.OneScript = true;
  ScriptOption.SameName = false;
  table.clear();
  const std::string script = env.Path("all.sql");
  SetScriptOutputDialog([&](TovConnectionWindow&, std::string& target, std::string& nameTable) {
    target = script;
    nameTable = table;
    return true;
  });
  for (int round = 0; round < 2; ++round) {
    Show(window, "SALES", "TABLE", {"ORDERS"});
    Trigger(window, "actScript");
  }
  Boxes();
  // Each output starts with the order its objects are written in.
  const std::string once = std::string(kScriptOrderHeader) + "\r\nCREATE TABLE SALES.ORDERS\r\n  (col_ORDERS)\r\n";
  EXPECT_EQ(read(script), once + once);

  // A remote level-9 window skips routines with its message, per routine.
  ScriptOption.OneScript = false;
  table.clear();
  SetScriptOutputDialog([&](TovConnectionWindow&, std::string& target, std::string& nameTable) {
    target = folder + "remote/";
    nameTable = table;
    return true;
  });
  // A remote window at catalogue level 9 skips routines: the message appears once for the one
  // routine, the table still gets its file, and no PROCEDURE folder is made.
  window->Remote = true;
  window->CatalogLevel = 9;
  Show(window, "SALES", "TABLE", {"CUSTOMER"});
  auto* routine = new QTreeWidgetItem(window->lstObject, {"P", "SALES", "PROCEDURE"});
  SetItemImage(*routine, okProcedure);
  routine->setSelected(true);
  Trigger(window, "actScript");
  EXPECT_EQ(Boxes(), (Lines{kRemoteRoutineMessage, "スクリプトが出力されました。"}));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "remote/SALES/TABLE/CUSTOMER.SQL")));
  EXPECT_FALSE(QDir(QString::fromStdString(folder + "remote/SALES/PROCEDURE")).exists());
  window->Remote = false;
  // Level 10 and local again, so the later part of the test runs as a plain connection.
  window->CatalogLevel = 10;

  // A name table that is no name is refused before any statement.
  table = "STOCK.NAMES; DROP TABLE STOCK.ITEM";
  ScriptOption.OneScript = false;
  SetScriptOutputDialog([&](TovConnectionWindow&, std::string& target, std::string& nameTable) {
    target = folder;
    nameTable = table;
    return true;
  });
  Show(window, "SALES", "TABLE");
  Trigger(window, "actScript");
  EXPECT_EQ(Boxes(), Lines{"名前TBL名が無効です。"});
}

// Script output over earlier scripts with the disk full (a file-size limit
// here), in both modes: every earlier file keeps its bytes, no temporary
// file stays, and the failure is shown, never the closing message.
TEST_F(CommandsTest, ScriptOutputOnAFullDiskKeepsEveryEarlierFile) {
  TfrmObject* window = Logon();
  const std::string folder = env.Path("scripts") + "/";
  const std::string script = folder + "all.sql";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const auto read = [](const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "missing " + path;
  };
  // Every write beyond 16 bytes fails: the one script already holds 64, and the first object's
  // "CREATE TABLE SALES.CUSTOMER\r\n" alone is 29 bytes, so each mode fails on its first write.
  constexpr size_t kLimit = 16;
  // Earlier output the failing runs must leave byte for byte: the one script and a file for each
  // of the two tables.
  const std::map<std::string, std::string> earlier = {
      {script, std::string(4 * kLimit, 'S')},
      {folder + "CUSTOMER.SQL", "EARLIER;\r\n"},
      {folder + "ORDERS.SQL", "EARLIER;\r\n"},
  };
  for (const auto& [path, bytes] : earlier) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  struct Case {
    bool oneScript;
    bool sameName;
    std::string target;
    std::string failing;
  };
  // Both modes, each with SameName on and off; the failing path is the one script, or CUSTOMER.SQL
  // as the first object written.
  const Case cases[] = {
      {true, false, script, script},  // appended to
      {true, true, script, script},   // made anew
      {false, true, folder, folder + "CUSTOMER.SQL"},
      {false, false, folder, folder + "CUSTOMER.SQL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oneScript ? "one script" : "a script per object");
    ScriptOption.OneScript = c.oneScript;
    ScriptOption.SameName = c.sameName;
    SetScriptOutputDialog([&](TovConnectionWindow&, std::string& target, std::string&) {
      target = c.target;
      return true;
    });
    Show(window, "SALES", "TABLE");
    {
      // The limit covers only the command; the reads that follow run without it.
      const testing_workbook::ScopedFileSizeLimit full(kLimit);
      Trigger(window, "actScript");
    }
    // The only box names the failing file and the system's reason, and no closing message follows.
    EXPECT_EQ(Boxes(), Lines{"ファイル " + c.failing + " に書き込めません。（File too large）"});
    for (const auto& [path, bytes] : earlier) EXPECT_EQ(read(path), bytes) << path;
    // QDir::Hidden also counts dot-named files, so exactly the three earlier files may remain and
    // no temporary file.
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size(), earlier.size())
        << "no temporary file stays";
  }
}

TEST_F(CommandsTest, FullTextSearchKeepsTheMatchesAndRestoresTheSettings) {
  TfrmObject* window = Logon();
  // Answers handed out in order, one per search: the text, the scope, and whether case must match.
  std::vector<TGrepRequest> answers = {{"COL_ORDERS", gsListed, false}, {"col_ORDERS", gsSelected, true},
                                       {"COL_ORDERS", gsListed, true}};
  size_t asked = 0;
  TGrepRequest shown;
  // The hook keeps the request as offered before replacing it, so shown records what the dialog
  // was given.
  SetGrepDialog([&](TGrepRequest& request) {
    shown = request;
    request = answers.at(asked++);
    return true;
  });
  ScriptOption.Insert = true;
  Show(window, "SALES", "TABLE", {});
  window->lstObject->clearSelection();
  Trigger(window, "actGrep");
  // With nothing selected the dialog is offered the listed objects as its scope.
  EXPECT_EQ(shown.Scope, gsListed);
  // The first search ignores case: with the script upper-cased, "COL_ORDERS" matches ORDERS'
  // "col_ORDERS" and not CUSTOMER's, and only the matches stay listed.
  EXPECT_EQ(Names(*window->lstObject, false), Lines{"ORDERS"}) << "the DDL is upper-cased first";
  EXPECT_EQ(Boxes(), Lines{"検索を完了しました。"});
  // Insert is set before and still set after, so the search restored the script options it
  // changed.
  EXPECT_TRUE(ScriptOption.Insert);

  Show(window, "SALES", "TABLE");
  Trigger(window, "actGrep");
  EXPECT_EQ(shown.Scope, gsSelected);
  EXPECT_EQ(Names(*window->lstObject, false), Lines{"ORDERS"});
  Show(window, "SALES", "TABLE");
  Trigger(window, "actGrep");
  // Case-sensitive, "COL_ORDERS" matches no script, since the text holds "col_ORDERS".
  EXPECT_TRUE(Names(*window->lstObject, false).empty()) << "case-sensitive: the exact spelling only";
  EXPECT_EQ(Panel2(), "0個のオブジェクトがあります。");
}

// Scope 2 fetches the node's list again before searching it; scope 3
// searches every object under the tree's root.
TEST_F(CommandsTest, FullTextSearchOfTheRefetchedListAndOfEveryObject) {
  TfrmObject* window = Logon();
  TGrepRequest answer;
  SetGrepDialog([&](TGrepRequest& request) {
    request = answer;
    return true;
  });
  Show(window, "SALES", "TABLE", {});
  // Removing the row makes the list stale: the refetching scope must bring CUSTOMER back, and both
  // scripts contain the searched text.
  delete window->lstObject->findItems("CUSTOMER", Qt::MatchExactly).front();  // a list gone stale
  answer = {"CREATE TABLE", gsRefetched, true};
  Trigger(window, "actGrep");
  EXPECT_EQ(Names(*window->lstObject, false), (Lines{"CUSTOMER", "ORDERS"}));
  EXPECT_EQ(Boxes(), Lines{"検索を完了しました。"});

  answer = {"col_ITEM", gsAll, true};
  Trigger(window, "actGrep");
  // The all-objects scope moves the tree to its root, so the list holds objects of any schema and
  // shows each one's schema in column 1.
  EXPECT_EQ(window->lstTree->currentItem(), window->lstTree->topLevelItem(0)) << "the search starts at the root";
  EXPECT_EQ(Names(*window->lstObject, false), Lines{"ITEM"}) << "found in another schema than the node's";
  EXPECT_EQ(window->lstObject->topLevelItem(0)->text(1).toStdString(), "STOCK");
  EXPECT_EQ(Boxes(), Lines{"検索を完了しました。"});
  EXPECT_EQ(Panel2(), "1個のオブジェクトがあります。");
}

// GrantMode 2: one GRANT file, prepared by its file mode for the first
// object written and appended to by the others; the scripts hold no GRANT.
TEST_F(CommandsTest, ScriptOutputWritesTheRealGrantsIntoOneGrantFile) {
  TfrmObject* window = Logon();
  // A script writer of one line, so any GRANT text in a script file would stand out.
  RegisterObjectEditor(okTable, nullptr, [](TovConnectionWindow&, const TScriptArgs& args, std::ostream& stream) {
    stream << "CREATE TABLE " << args.Schema << "." << args.Name << "\r\n";
  });
  const std::string folder = env.Path("grants") + "/";
  SetScriptOutputDialog([&](TovConnectionWindow&, std::string& target, std::string& nameTable) {
    target = folder;
    nameTable.clear();
    return true;
  });
  const auto read = [](const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "missing " + path;
  };
  QDir().mkpath(QString::fromStdString(folder));
  {
    // An older grant file that the first object of the run must overwrite.
    QFile old(QString::fromStdString(folder + "_GRANT.SQL"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("OLD\r\n");
  }
  ScriptOption.Grant = true;
  ScriptOption.GrantMode = 2;
  ScriptOption.SameName = true;
  Show(window, "STOCK", "TABLE");
  Trigger(window, "actScript");
  EXPECT_EQ(Boxes(), Lines{"スクリプトが出力されました。"});
  EXPECT_EQ(read(folder + "ITEM.SQL"), "CREATE TABLE STOCK.ITEM\r\n") << "the grants go to their own file";
  const std::string grants = read(folder + "_GRANT.SQL");
  EXPECT_EQ(grants.find("OLD"), std::string::npos) << "overwritten at the first object";
  const size_t inventory = grants.find(" ON TABLE STOCK.INVENTORY TO ");
  // A grant is written as its statement, a line break, then a ";" line of its own.
  const size_t item = grants.find("GRANT SELECT ON TABLE STOCK.ITEM TO GUEST\r\n;\r\n");
  EXPECT_NE(inventory, std::string::npos) << grants;
  EXPECT_NE(item, std::string::npos) << grants;
  // The grants follow the list order, INVENTORY before ITEM.
  EXPECT_LT(inventory, item) << "in the list's order";

  // Not the same name: the next run appends to the file.
  ScriptOption.SameName = false;
  Show(window, "STOCK", "TABLE", {"ITEM"});
  Trigger(window, "actScript");
  Boxes();
  const std::string appended = read(folder + "_GRANT.SQL");
  EXPECT_EQ(appended.substr(0, grants.size()), grants);
  EXPECT_NE(appended.find("GRANT SELECT ON TABLE STOCK.ITEM TO GUEST", grants.size()), std::string::npos);
}

// Column index 3 of the object list, holding each object's state.
constexpr int kStatusColumn = 3;  // the list's status column

// Recompile asks the server for each object's state: what is valid is only
// marked so; what the catalogue does not list gets its statement, whose
// failure is reported and ends the walk.
TEST_F(CommandsTest, RecompileSendsTheStatementOnlyForWhatIsNotValid) {
  TfrmObject* window = Logon();
  Show(window, "SALES", "VIEW");
  QTreeWidgetItem* view = window->lstObject->topLevelItem(0);
  // Marked invalid in the list; the server's answer must clear the mark without a statement being
  // sent for the view.
  view->setText(kStatusColumn, "INVALID");
  // Two procedures the catalogue does not list; only the first reaches the server, because its
  // failure ends the walk.
  for (const char* name : {"NO_SUCH_PROC", "LATER_PROC"}) {
    auto* unlisted = new QTreeWidgetItem(window->lstObject, {name, "SALES", "PROCEDURE"});
    SetItemImage(*unlisted, okProcedure);
    unlisted->setSelected(true);
  }
  symfoware::ClearStatementJournal();
  // Answers the confirmation; its error box needs no queued answer.
  env.Dialogs().QueueMessage(IDYES);
  Trigger(window, "actCompile");
  Lines statements;
  std::string error;
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    if (e.Statement.rfind("ALTER", 0) == 0) {
      statements.push_back(e.Statement);
      error = e.Error;
    }
  EXPECT_EQ(statements, Lines{"ALTER PROCEDURE SALES.NO_SUCH_PROC COMPILE"});
  EXPECT_EQ(view->text(kStatusColumn).toStdString(), "") << "the server calls it valid";
  EXPECT_EQ(Boxes(), (Lines{"オブジェクトを再コンパイルしますか？", error})) << "no closing message after a failure";
  // The rows not handled stay selected: the failure ended the walk at NO_SUCH_PROC, so LATER_PROC
  // was never tried.
  EXPECT_EQ(Names(*window->lstObject, true), (Lines{"NO_SUCH_PROC", "LATER_PROC"})) << "the walk ended there";
}

TEST_F(CommandsTest, TreeButtonsAndTheSchemaFilter) {
  TfrmObject* window = Logon();
  // The tree buttons write the sort into AppOption and rebuild the tree: under kTreeByKind the
  // root's first child is a kind node.
  window->btnTree2->click();
  EXPECT_EQ(AppOption.TreeSort, kTreeByKind);
  EXPECT_EQ(window->btnLevel1->toolTip().toStdString(), "オブジェクトタイプ選択時にオブジェクト一覧を表示する");
  EXPECT_EQ(window->lstTree->topLevelItem(0)->child(0)->text(0).toStdString(), "TABLE");
  window->btnTree1->click();
  EXPECT_EQ(AppOption.TreeSort, kTreeBySchema);
  window->btnLevel0->click();
  EXPECT_EQ(AppOption.ShowLevel0, window->btnLevel0->isChecked());

  // "設定": cancelled keeps the filter; chosen rebuilds with the new one.
  bool choose = false;
  // The handler stands in for the schema filter dialog: when choose is set it stores HR as the
  // only schema under the data source's tree key and returns true; otherwise it returns false as a
  // cancel would.
  RegisterActionHandler(kSchemaFilterCommand, [&](const TActionRequest& request) {
    EXPECT_EQ(request.Connection, window);
    if (choose) {
      TovRegistry reg;
      reg.OpenKey(ObjectTreeKey(testing_tools::kSampleDataSource), true);
      reg.WriteString("Schema", "HR\r\n");
    }
    return choose;
  });
  // Cancelled: the filter stays at all schemas and the combo goes back to that entry.
  window->cmbTreeChange(kFilterStoredSchemas);
  EXPECT_EQ(window->SchemaFilter, kFilterAllSchemas);
  EXPECT_EQ(window->cmbTree->currentIndex(), kFilterAllSchemas);
  choose = true;
  window->cmbTree->setCurrentIndex(kFilterStoredSchemas);
  // Chosen: the tree is rebuilt with the stored list, so the root holds only HR.
  window->cmbTreeChange(kFilterStoredSchemas);
  EXPECT_EQ(window->SchemaFilter, kFilterStoredSchemas);
  EXPECT_EQ(window->lstTree->topLevelItem(0)->childCount(), 1);
}

// The tool and find buttons carry no text: without a picture they are blank.
// A user command file under ShareDir/USERCMD.
void WriteUserCommand(const std::string& name, const std::string& attributes) {
  // The attributes go in unescaped by this helper, so callers write "&amp;" for each "&" that the
  // command text needs.
  QDir().mkpath(Q(ShareDir + "USERCMD"));
  QFile file(Q(ShareDir + "USERCMD/" + name + ".cmd"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(("<OVDOC OVDOC-VERSION=\"2\"><USERCMD " + attributes + "/></OVDOC>").c_str());
}

// DROP statements from the journal, each failed one marked " !".
Lines DropsInJournal() {
  Lines drops;
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    if (e.Statement.rfind("DROP", 0) == 0) drops.push_back(e.Statement + (e.Error.empty() ? "" : " !"));
  return drops;
}

TEST_F(CommandsTest, UserCommandsRunPerSelectedObjectAndReportTheirFailures) {
  // The placeholders are matched regardless of case: "&name" in lower case is filled like "&NAME",
  // as the journal below shows.
  WriteUserCommand("drop", "SQL=\"DROP TABLE &amp;OWNER.&amp;name\"");
  // ERROR lets the walk continue past a failure; the shortcut is stored as its number and must
  // come back as Ctrl+J.
  WriteUserCommand("drop all", "ERROR=\"1\" SHORTCUT=\"" + std::to_string(kScCtrl | 'J') + "\" SQL=\"DROP TABLE &amp;OWNER.&amp;NAME\"");
  WriteUserCommand("ask", "DIALOG=\"1\" SQL=\"DROP TABLE &amp;OWNER.&amp;NAME\"");
  // A text with no "&" runs once, whatever is selected.
  WriteUserCommand("once", "SQL=\"DROP TABLE STOCK.NOTHERE\"");
  // An empty command file: it is still listed, and running it does nothing and shows nothing.
  QFile(Q(ShareDir + "USERCMD/broken.cmd")).open(QIODevice::WriteOnly);
  TfrmObject* window = Logon();
  // Built after the logon, so the window's command menu receives its copy of the entries.
  main->actMain->BuildUserCommandMenu();
  // The copy: caption and short-cut of every entry, in the main menu's order.
  Lines captions;
  for (QAction* item : window->mnuCommand->actions()) captions.push_back(item->text().toStdString());
  // Entries are ordered by name, the unreadable file included.
  EXPECT_EQ(captions, (Lines{"ask", "broken", "drop", "drop all", "once"}));
  EXPECT_EQ(window->mnuCommand->actions()[3]->shortcut(), ShortCutToKeySequence(kScCtrl | 'J'));
  const auto run = [&](const std::string& caption) {
    for (QAction* item : window->mnuCommand->actions())
      if (item->text().toStdString() == caption) item->trigger();
  };

  Show(window, "STOCK", "TABLE");
  // Inserted at index 1, so the walk meets the failing row second, after INVENTORY has already
  // been dropped.
  auto* ghost = new QTreeWidgetItem({"GHOST", "STOCK", "TABLE"});
  SetItemImage(*ghost, okTable);
  window->lstObject->insertTopLevelItem(1, ghost);
  ghost->setSelected(true);
  ASSERT_EQ(Names(*window->lstObject, true), (Lines{"INVENTORY", "GHOST", "ITEM"}));

  // Unreadable, or answered No: nothing runs, nothing is said.
  symfoware::ClearStatementJournal();
  run("broken");
  env.Dialogs().QueueMessage(IDNO);
  run("ask");
  ASSERT_EQ(env.Dialogs().messages.size(), 1u);
  EXPECT_EQ(env.Dialogs().messages[0].text, "ask を実行しますか？");
  env.Dialogs().messages.clear();
  EXPECT_TRUE(DropsInJournal().empty());

  // Without ERROR the failing second object ends the walk with its text.
  env.Dialogs().QueueMessage(IDOK);
  run("drop");
  // The walk stops at GHOST: INVENTORY is dropped and ITEM is not tried.
  EXPECT_EQ(DropsInJournal(), (Lines{"DROP TABLE STOCK.INVENTORY", "DROP TABLE STOCK.GHOST !"}));
  Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The box holds the server's error, a blank line, then the failing statement.
  EXPECT_NE(boxes[0].find("\n\nDROP TABLE STOCK.GHOST"), std::string::npos) << boxes[0];
  // Handled rows are deselected, so GHOST and ITEM stay selected for the next command.
  EXPECT_EQ(Names(*window->lstObject, true), (Lines{"GHOST", "ITEM"}));

  // With ERROR the walk goes on; the first error is shown at its end.
  symfoware::ClearStatementJournal();
  env.Dialogs().QueueMessage(IDOK);
  // The walk starts at GHOST, goes on to drop ITEM, and shows GHOST's error at the end with every
  // row deselected.
  run("drop all");
  EXPECT_EQ(DropsInJournal(), (Lines{"DROP TABLE STOCK.GHOST !", "DROP TABLE STOCK.ITEM"}));
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\n\nDROP TABLE STOCK.GHOST"), std::string::npos);
  EXPECT_TRUE(Names(*window->lstObject, true).empty());

  // A text without "&" runs once whatever is selected; its failure is shown
  // in place of the closing message.
  for (int i = 0; i < window->lstObject->topLevelItemCount(); ++i) window->lstObject->topLevelItem(i)->setSelected(true);
  symfoware::ClearStatementJournal();
  env.Dialogs().QueueMessage(IDOK);
  run("once");
  EXPECT_EQ(DropsInJournal(), (Lines{"DROP TABLE STOCK.NOTHERE !"}));
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0], "コマンドを実行しました。");
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(CommandsTest, UserCommandsOpenSQLWindowsAndTheMainMenuActsOnTheCurrentWindow) {
  // SQLWINDOW hands the filled text to the SQL window handler instead of running it; "&0" is
  // filled with the object's name.
  WriteUserCommand("look", "SQLWINDOW=\"1\" SQL=\"SELECT * FROM &amp;OWNER.&amp;0\"");
  WriteUserCommand("count", "SQLWINDOW=\"1\" SQL=\"SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE\"");
  WriteUserCommand("touch", "SQL=\"UPDATE &amp;OWNER.&amp;NAME SET ON_HAND = ON_HAND\"");
  std::vector<std::pair<TovConnectionWindow*, std::string>> windows;
  // Records each SQL window request with the connection it was asked for.
  RegisterActionHandler(kSQLWindowCommand, [&](const TActionRequest& request) {
    windows.emplace_back(request.Connection, request.Text);
    return true;
  });
  TfrmObject* window = Logon();
  main->actMain->BuildUserCommandMenu();
  Show(window, "STOCK", "TABLE");
  // Runs an entry from the main window's user command menu, which must act on the current
  // connection window.
  const auto runFromMain = [&](const std::string& caption) {
    for (QAction* item : main->findChild<QMenu*>("mnuUserCommand")->actions())
      if (item->text().toStdString() == caption) {
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
      }
  };
  runFromMain("look");
  using Opened = std::vector<std::pair<TovConnectionWindow*, std::string>>;
  // One window per selected table, in list order, with their rows then deselected.
  EXPECT_EQ(windows, (Opened{{window, "SELECT * FROM STOCK.INVENTORY"}, {window, "SELECT * FROM STOCK.ITEM"}}));
  EXPECT_TRUE(Boxes().empty()) << "the SQL windows speak for themselves";
  EXPECT_TRUE(Names(*window->lstObject, true).empty());
  windows.clear();
  runFromMain("count");
  // A text without a placeholder opens one window, however many rows are selected.
  EXPECT_EQ(windows, (Opened{{window, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE"}}));

  // Run directly, the statements reach the server and the close is said.
  Show(window, "STOCK", "TABLE", {"INVENTORY"});
  symfoware::ClearStatementJournal();
  env.Dialogs().QueueMessage(IDOK);
  runFromMain("touch");
  bool updated = false;
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    updated = updated || (e.Statement == "UPDATE STOCK.INVENTORY SET ON_HAND = ON_HAND" && e.Error.empty());
  EXPECT_TRUE(updated);
  EXPECT_EQ(Boxes(), Lines{"コマンドを実行しました。"});
}

TEST_F(CommandsTest, TheToolAndFindButtonsShowPictures) {
  TfrmObject* window = Logon();
  // A picture counts as drawn when any pixel of its 16 by 16 pixmap is not fully transparent.
  const auto drawn = [](const QToolButton* button) {
    const QImage image = button->icon().pixmap(QSize(16, 16)).toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
  };
  for (const QToolButton* button :
       {window->btnTree1, window->btnTree2, window->btnLevel0, window->btnLevel1, window->btnWhere, window->btnGrep})
    EXPECT_TRUE(drawn(button)) << button->objectName().toStdString();
}

// ---- the workspace list ----

class WorkSpaceTest : public CommandsTest {
 protected:
  // Workspace titles in the order shown.
  Lines Shown() const { return Names(*main->lstWorkSpace, false); }
  // Item views take drops on their viewport, not on the view itself.
  void Drop(TfrmObject* window) { DragOnto(*window->lstObject, *main->lstWorkSpace->viewport()); }
  void SelectEntries(const Lines& titles) {
    for (int i = 0; i < main->lstWorkSpace->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = main->lstWorkSpace->topLevelItem(i);
      // The last selected entry becomes current; NoUpdate keeps setCurrentItem from changing the
      // selection just set.
      item->setSelected(std::count(titles.begin(), titles.end(), item->text(0).toStdString()) > 0);
      if (item->isSelected()) main->lstWorkSpace->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
  }
};

TEST_F(WorkSpaceTest, DropsOpensRenamesDeletesAndFollowsTheOpenConnections) {
  TfrmObject* window = Logon();
  EXPECT_EQ(main->lstWorkSpace->columnCount(), 4);
  EXPECT_EQ(main->lstWorkSpace->headerItem()->text(3).toStdString(), "データベース");
  Show(window, "SALES", "TABLE");
  Drop(window);
  // A second drop of the same objects adds nothing.
  Drop(window);  // the same objects once
  EXPECT_EQ(Shown(), (Lines{"CUSTOMER (SALES)", "ORDERS (SALES)"}));
  Show(window, "SALES", "VIEW");
  Trigger(window, "actAddWorkSpace");
  EXPECT_EQ(Shown(), (Lines{"CUSTOMER (SALES)", "CUSTOMER_ORDERS (SALES)", "ORDERS (SALES)"}));
  // Restart and reload read the settings back from storage, proving each change was saved when
  // made.
  env.Restart();
  LoadWorkSpace();
  ASSERT_EQ(WorkSpaces.size(), 3u) << "saved at once";
  EXPECT_EQ(WorkSpaces[0].Connect, "ORVUSER @ ORVSAMPLE");

  // An entry stored under the label in another case is shown, not opened.
  WorkSpaces.push_back({okTable, "LOWER", "HR", "DEPT", "orvuser @ orvsample"});
  SaveWorkSpace();
  main->RefreshWorkSpace(nullptr);
  SelectEntries({"LOWER", "ORDERS (SALES)"});
  QTest::keyClick(main->lstWorkSpace, Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Name, "ORDERS");
  EXPECT_EQ(opened[0].Schema, "SALES");

  // Data with a record count: empty is 0, and a checked 0 is no default.
  opened.clear();
  SelectEntries({"ORDERS (SALES)"});
  env.Dialogs().QueueInput({true, "", {true}});
  // Same rule as in the connection window: an empty count is 0 and a ticked 0 stores no default.
  main->WorkSpaceOpenDataTop();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Mode, 2);
  EXPECT_EQ(opened[0].TopCount, 0);
  EXPECT_EQ(AppOption.DefTopRecord, 0);

  // Rename in place: another text renames the first corresponding entry.
  SelectEntries({"ORDERS (SALES)"});
  QTreeWidgetItem* orders = main->lstWorkSpace->currentItem();
  // Editing the title saves at once; the stored list keeps the order of adding, CUSTOMER, ORDERS,
  // then CUSTOMER_ORDERS, so ORDERS is WorkSpaces[1] even though the list shows titles sorted.
  orders->setText(0, "受注");
  LoadWorkSpace();
  EXPECT_EQ(WorkSpaces[1].Title, "受注");

  // The pop-up's enabling follows the selected entry's kind.
  SelectEntries({"CUSTOMER_ORDERS (SALES)"});
  // Emitting aboutToShow makes the pop-up recompute its enabling for the selected view: data can
  // be opened, it cannot be run.
  emit main->popWorkSpace->aboutToShow();
  EXPECT_TRUE(main->popWorkSpace->findChild<QAction*>("mnuWSOpenData")->isEnabled());
  EXPECT_FALSE(main->popWorkSpace->findChild<QAction*>("mnuWSExec")->isEnabled());

  // Delete three: three entries go, the list shows the rest.
  SelectEntries({"CUSTOMER (SALES)", "CUSTOMER_ORDERS (SALES)", "LOWER"});
  QTest::keyClick(main->lstWorkSpace, Qt::Key_Delete);
  EXPECT_EQ(Shown(), Lines{"受注"});
  LoadWorkSpace();
  EXPECT_EQ(WorkSpaces.size(), 1u);

  // Closing the connection hides its entries; a new logon shows them again.
  window->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Shown().empty());
  LoadWorkSpace();
  EXPECT_EQ(WorkSpaces.size(), 1u);
  Logon();
  EXPECT_EQ(Shown(), Lines{"受注"});
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

}  // namespace

namespace {

// The program's wiring: the registration routines fill every hook, the
// logon opens the connection window with its menus, and the commands reach
// the objects on the stand-in.
TEST(ProgramWiring, LogonOpenDragReopenAndDeleteThroughTheRegistration) {
  TestApp();
  testing_tools::SampleDataSource sample;
  testing_support::TempSettings env;
  InitFolders();
  ClearActionHandlers();
  WorkSpaces.clear();
  SaveWorkSpace();
  TfrmMain main;
  RegisterApp(main);
  // Unlike the fixture, this test also registers the UI layer's hooks and undoes them at its end
  // itself.
  RegisterUi(main);
  std::vector<TOpenArgs> opened;
  RegisterObjectEditor(
      okTable,
      [&](TovConnectionWindow& owner, const TOpenArgs& args) -> TovForm* {
        opened.push_back(args);
        return new RecordingEditor(owner, args);
      },
      nullptr);
  // The first paint asks for a logon; the dialog is closed, then the logon
  // goes through it as the user's would.
  std::function<void()> watch = [&] {
    if (auto* dialog = qobject_cast<TfrmLogon*>(QApplication::activeModalWidget())) {
      dialog->reject();
      return;
    }
    QTimer::singleShot(1, watch);
  };
  QTimer::singleShot(0, watch);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // The logon then runs through the registered procedure with the sample credentials, and its
  // window becomes the current connection.
  ASSERT_TRUE(TfrmLogon::LogonDatabase(testing_tools::kSampleDataSource, testing_tools::kSampleUser,
                                       testing_tools::kSamplePassword, true, &main));
  auto* window = qobject_cast<TfrmObject*>(main.CurrentConnection());
  ASSERT_NE(window, nullptr);
  // Its menu stands first in the main window's bar while it is active.
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  QApplication::processEvents();
  QAction* first = main.menuBar()->actions().front();
  EXPECT_EQ(first->text().toStdString(), "オブジェクトリスト(&O)");
  EXPECT_EQ(first->menu(), window->mnuObject);
  // The tree's pop-up menu holds seven actions.
  EXPECT_EQ(window->popTree->actions().size(), 7);

  main.lstWorkSpace->hide();
  QAction* view = main.findChild<QAction*>("mnuWorkSpace");
  // Triggering a checkable action toggles it, so unchecked beforehand it ends checked and the
  // hidden workspace list is shown again.
  view->setChecked(false);
  view->trigger();
  EXPECT_FALSE(main.lstWorkSpace->isHidden());

  // Double-click opens through the registered editor.
  CommandsTest::Show(window, "SALES", "TABLE", {"ORDERS"});
  QTreeWidgetItem* orders = window->lstObject->findItems("ORDERS", Qt::MatchExactly).front();
  // The item is scrolled into view and its cell's centre checked to lie in the viewport, so the
  // clicks land on it.
  window->lstObject->scrollToItem(orders);
  const QRect rect = window->lstObject->visualRect(window->lstObject->indexFromItem(orders, 0));
  ASSERT_TRUE(window->lstObject->viewport()->rect().contains(rect.center()));
  // As the platform delivers a double-click: press, release, double-click,
  // release (QTest's double-click alone is no press on the item).
  QWidget* viewport = window->lstObject->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rect.center());
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back().Name, "ORDERS");

  // Dragged from the real list onto the workspace, reopened from there.
  orders->setSelected(true);  // the open deselected it
  DragOnto(*window->lstObject, *main.lstWorkSpace->viewport());
  ASSERT_EQ(main.lstWorkSpace->topLevelItemCount(), 1);
  opened.clear();
  // Return on the selected entry reopens the table through the same registered editor.
  main.lstWorkSpace->topLevelItem(0)->setSelected(true);
  QTest::keyClick(main.lstWorkSpace, Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Schema, "SALES");

  // The main window's new-object button reaches the connection window.
  opened.clear();
  main.actMain->ApplyConnectionState();
  // The button is enabled only once the connection state has been applied.
  QToolButton* newTable = main.actMain->NewObjectButton("btnNewTable");
  ASSERT_TRUE(newTable->isEnabled());
  newTable->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Name, "");

  // Delete a table: the statement reaches the stand-in.
  CommandsTest::Show(window, "STOCK", "TABLE", {"INVENTORY"});
  symfoware::ClearStatementJournal();
  env.Dialogs().QueueMessage(IDYES, {false});
  env.Dialogs().QueueMessage(IDOK);
  QTest::keyClick(window->lstObject, Qt::Key_Delete);
  // Copied before checking, so the check reads a snapshot of the journal.
  const std::vector<symfoware::TJournalEntry> journal = symfoware::StatementJournal();
  EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const symfoware::TJournalEntry& e) {
    return e.Statement == "DROP TABLE STOCK.INVENTORY" && e.Error.empty();
  }));
  EXPECT_EQ(CommandsTest::Names(*window->lstObject, false), Lines{"ITEM"});

  // No fixture clears these hooks here, so the test resets each one it or the registration set.
  RegisterObjectEditor(okTable, nullptr, nullptr);
  SetLogonProcedure(nullptr);
  SetLogonReceiver(nullptr);
  SetControlOptionsWindow(nullptr);
  SetPrintOwner(nullptr);
  ClearActionHandlers();
}

}  // namespace
