/*
 * Tests the main window's action layer: the menu bar, tool bars and editor pop-up, their
 * short-cuts, and how actions are enabled and sent to registered handlers. The fixture resets the
 * global options, short-cuts and handler registry before each test, and clears them again after
 * the window is gone, so no test sees another's state. Tests log on through the ODBC fixture to
 * get a TfrmObject connection window. They then drive actions by trigger() or key clicks and check
 * what a user would see: captions, enabled flags, status text, clipboard, editor text and settings
 * written back to the registry. Handlers, options and shared-folder documents must be in place
 * before Start() or UpdateActions(), because that is when the window reads them.
 */
#include "app/fmainact.h"
#include "app/core/ovkinds.h"
#include "app/fobjddl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <fstream>
#include <memory>

#include "app/core/ovmsg.h"
#include "app/core/ovreg.h"
#include "app/core/ovshortcut.h"
#include "app/core/zarur.h"
#include "app/fmain.h"
#include "app/core/fmaineditcore.h"
#include "app/fmainedit.h"
#include "app/fobject.h"
#include "app/ovhhelp.h"
#include "platform/helpviewer.h"
#include "standin/symfoware/session/standin.h"
#include "tests/app/text_editor.h"
#include "tests/platform/temp_settings.h"
#include "tests/standin/odbc_fixture.h"
#include "tests/standin/tools_sample.h"
#include "ui/ovcomctrls.h"
#include "ui/ovfinddlg.h"
#include "ui/ovgrid.h"
#include "ui/ovprinter.h"
#include "ui/uiregister.h"
#include "tests/app/opened_help.h"

namespace {

using testing_support::OpenedHelp;

using Names = std::vector<std::string>;

// Options, short-cuts, action handlers and the logon procedure are process-wide, so the fixture
// resets them on both sides of each test. The window is built only by Start(), which lets a test
// first write settings and shared documents for the window to read.
class MainActionsTest : public ::testing::Test {
 protected:
  // The members env and odbc are already constructed when this body runs. ShortCuts goes back to
  // its defaults so that registry changes made by an earlier test cannot show through.
  MainActionsTest() {
    TestApp();
    InitFolders();
    AppOption = {};
    ShortCuts = DefaultShortCuts();
    ClearActionHandlers();
    testing_tools::UseStandinTools();
  }
  // The window is destroyed first, while handlers and the logon procedure are still installed;
  // only then are the globals cleared and events posted during teardown flushed.
  ~MainActionsTest() override {
    main_.reset();
    ClearActionHandlers();
    SetLogonProcedure(nullptr);
    QCoreApplication::processEvents();
  }
  // The window is shown so that checks depending on visibility and on painting behave as they do
  // for a user. The logoff test notes that the first paint already asks for a logon.
  void Start() {
    main_ = std::make_unique<TfrmMain>();
    main_->show();
  }
  QAction* Act(const char* name) const { return main_->actMain->Action(name); }
  // Creates the ADMIN/secret account through the ODBC fixture and opens a connection window on
  // ORVTEST. The fixture never frees the returned pointer; the logoff test shows the window being
  // deleted when its connection is closed.
  TfrmObject* Logon() {
    odbc.CreateStandin("ADMIN", "secret");
    return new TfrmObject(main_.get(), "secret", "ADMIN", "ORVTEST");
  }
  // The temporary ofstream is destroyed at the end of the statement, so the file is complete and
  // closed before Start() scans the folder. Missing folders are created first.
  void Document(const std::string& folder, const std::string& file, const std::string& text) {
    QDir().mkpath(QString::fromStdString(ShareDir + folder));
    std::ofstream(ShareDir + folder + "/" + file) << text;
  }
  // Separators become "-" so a whole menu, including its dividers, can be compared as a single
  // vector.
  static Names Captions(const QMenu* menu) {
    Names names;
    for (const QAction* a : menu->actions()) names.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return names;
  }
  // Every item of the menu and its submenus, depth first.
  static void Items(const QMenu* menu, std::vector<QAction*>& items) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) Items(a->menu(), items);
      else if (!a->isSeparator()) items.push_back(a);
    }
  }
  // Each top-level menu-bar action is passed to Items without a null check, so every entry on the
  // bar is expected to carry a menu. The editor pop-up is added last because it hangs off no bar
  // entry.
  std::vector<QAction*> AllItems() const {
    std::vector<QAction*> items;
    for (QAction* top : main_->menuBar()->actions()) Items(top->menu(), items);
    Items(main_->actMain->popEditor, items);
    return items;
  }
  // Invariant under test: any item a user can reach, meaning enabled and visible, must have a
  // handler. The item text is streamed so a failure names the offending entry.
  void ExpectHandlersOfEnabledItems() const {
    for (QAction* item : AllItems()) {
      if (item->isEnabled() && item->isVisible()) {
        EXPECT_TRUE(main_->actMain->HasHandler(item)) << item->text().toStdString();
      }
    }
  }
  std::string Panel2() const { return main_->StatusPanel(kStatusMessagePanel)->text().toStdString(); }

  testing_support::TempSettings env;
  testing_odbc::OdbcFixture odbc;
  std::unique_ptr<TfrmMain> main_;
};

// Checks the order of the menu bar, a pixel just past the Help title, and the captions of several
// menus. It also checks that the tool-bar context menu mirrors mnuToolBar, plus sample short-cuts
// and tool-bar contents.
TEST_F(MainActionsTest, MenuBarToolBarsAndPopUpHoldTheirItemsInOrder) {
  Start();
  Names bar;
  for (QAction* top : main_->menuBar()->actions()) bar.push_back(top->text().toStdString());
  EXPECT_EQ(bar, (Names{"表示(&V)", "ファイル(&F)", "編集(&E)", "管理(&A)", "ツール(&T)", "ウィンドウ(&W)", "ヘルプ(&H)"}));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
  QMenuBar* menuBar = main_->menuBar();
  const QRect help = menuBar->actionGeometry(menuBar->actions().back());
  const QImage image = menuBar->grab().toImage();
  // grab() returns device pixels, so logical coordinates must be scaled; a 2x screen gives an
  // image twice the menu bar's logical width, and scale becomes 2.
  const int scale = image.width() / menuBar->width();
  // Samples 10 logical pixels right of the Help title, at its vertical centre, scaled into image
  // pixels.
  EXPECT_EQ(image.pixelColor((help.right() + 10) * scale, help.center().y() * scale), QColor(0xA7, 0xC7, 0xFC));
  EXPECT_EQ(Captions(main_->findChild<QMenu*>("mnuFile")),
            (Names{"コミット(&C)", "ロールバック(&R)", "データベース接続(&L)", "データベース切断(&D)", "-", "終了(&X)"}));
  EXPECT_EQ(Captions(main_->actMain->mnuToolBar), (Names{"標準", "編集", "表示", "ツール", "管理", "新規作成"}));
  // With pnlAdmin hidden, entry 4 of the context menu (管理 in the order 標準, 編集, 表示, ツール, 管理, 新規作成)
  // must be unchecked, while entry 0 (標準) stays checked.
  main_->pnlAdmin->hide();
  // createPopupMenu hands the new menu to the caller, hence the unique_ptr.
  std::unique_ptr<QMenu> toolBarMenu(main_->createPopupMenu());  // right-click on the tool-bar area
  EXPECT_EQ(Captions(toolBarMenu.get()), Captions(main_->actMain->mnuToolBar));
  EXPECT_FALSE(toolBarMenu->actions()[4]->isChecked());
  EXPECT_TRUE(toolBarMenu->actions()[0]->isChecked());
  // With no user-command or report files in the shared folder, each menu holds only a separator
  // and its registration item.
  EXPECT_EQ(Captions(main_->actMain->mnuUserCommand), (Names{"-", "ユーザー定義コマンドの登録(&M)"}));
  EXPECT_EQ(Captions(main_->actMain->mnuReport), (Names{"-", "レポート定義の登録(&R)"}));
  EXPECT_TRUE(main_->actMain->mnuHomePage->actions().isEmpty());
  EXPECT_FALSE(Act("actAdminJob")->isVisible());
  const Names popup = Captions(main_->actMain->popEditor);
  EXPECT_EQ(popup.front(), "元に戻す(&U)");
  EXPECT_EQ(popup.back(), "SQLリファレンス");
  EXPECT_EQ(popup[popup.size() - 3], "定義情報");

  // A missing caption yields an empty sequence, so a renamed item fails the comparison instead of
  // crashing.
  const auto shortcutOf = [](const QMenu* menu, const char* text) {
    for (const QAction* a : menu->actions())
      if (a->text() == text) return a->shortcut();
    return QKeySequence();
  };
  EXPECT_EQ(shortcutOf(main_->findChild<QMenu*>("mnuEdit"), "マクロ実行"), QKeySequence("Ctrl+M"));
  EXPECT_EQ(shortcutOf(main_->actMain->popEditor, "定義情報"), QKeySequence("Ctrl+O"));
  EXPECT_EQ(shortcutOf(main_->findChild<QMenu*>("mnuView"), "最新の情報に更新(&R)"), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(Act("actEditComment")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
  EXPECT_EQ(Act("actViewField")->shortcut(), QKeySequence("Ctrl+T"));
  EXPECT_EQ(Act("actDBCommit")->toolTip(), "COMMIT");

  // A tool-bar action with no object name is a widget action; position 2 must be the one that
  // places cmbDBName between logoff and commit.
  Names db;
  for (QAction* a : main_->pnlDB->actions())
    db.push_back(a->objectName().isEmpty() ? "widget" : a->objectName().toStdString());
  EXPECT_EQ(db, (Names{"actDBLogon", "actDBLogoff", "widget", "actDBCommit", "actDBRollback"}));
  EXPECT_EQ(main_->pnlDB->widgetForAction(main_->pnlDB->actions()[2]), main_->cmbDBName);
  Names tips;
  // Only buttons named btnNew… are collected, in the order findChildren returns them.
  for (QToolButton* b : main_->pnlNewObj->findChildren<QToolButton*>())
    if (b->objectName().startsWith("btnNew")) tips.push_back(b->toolTip().toStdString());
  EXPECT_EQ(tips, (Names{"新規テーブル", "新規インデックス", "新規ビュー", "新規プロシージャ", "新規ファンクション",
                         "新規トリガー", "新規シーケンス"}));
  EXPECT_EQ(main_->pnlAdmin->actions().size(), 5);
}

// Registering a handler is not enough by itself: the enabling rules can still keep an action off,
// for example when there is no connection.
TEST_F(MainActionsTest, EnabledItemsHaveHandlersAndARegisteredHandlerEnablesItsActionByTheRules) {
  Start();
  ExpectHandlersOfEnabledItems();
  EXPECT_FALSE(Act("actToolOption")->isEnabled());
  EXPECT_FALSE(Act("actDBLogon")->isEnabled());  // no logon procedure installed

  std::vector<std::string> ran;
  // Builds a handler that records its name, adds " with C" when the request carries a connection,
  // and reports success.
  auto record = [&ran](const char* name) {
    return [&ran, name](const TActionRequest& r) {
      ran.push_back(std::string(name) + (r.Connection ? " with C" : ""));
      return true;
    };
  };
  RegisterActionHandler("actToolOption", record("option"));
  RegisterActionHandler("actViewSQL", record("sql"));
  RegisterActionHandler(kNewObjectCommand, record("new"));
  EXPECT_TRUE(Act("actToolOption")->isEnabled());
  EXPECT_FALSE(Act("actViewSQL")->isEnabled());  // no connection: the rules keep it off
  // The new-object command has a handler, yet btnNewTable stays off without a connection.
  EXPECT_FALSE(main_->actMain->NewObjectButton("btnNewTable")->isEnabled());
  Act("actToolOption")->trigger();
  Act("actViewSQL")->trigger();
  // Only "option" is recorded; the disabled actViewSQL never reaches its handler.
  EXPECT_EQ(ran, (Names{"option"}));
  EXPECT_FALSE(Act("actDBCommit")->isEnabled());
  ExpectHandlersOfEnabledItems();
}

// RegisterUi enables the support item and installs the window as print owner and print data
// holder.
TEST_F(MainActionsTest, TheUiRegistrationGivesTheHelpMenuItsSupportWindow) {
  Start();
  EXPECT_FALSE(Act("actHelpSupport")->isEnabled());
  RegisterUi(*main_);
  EXPECT_TRUE(Act("actHelpSupport")->isEnabled());
  EXPECT_EQ(PrintOwner(), main_.get());
  EXPECT_EQ(&PrintData(), &main_->prtData);
  EXPECT_EQ(PrintOwnerWindow(), main_.get());
  // The print owner is global, so it is cleared before the fixture destroys the window it points
  // to.
  SetPrintOwner(nullptr);
}

TEST_F(MainActionsTest, ConnectionStateFollowsTheListAndLogonWorksAfterTheLastWindowClosed) {
  std::vector<TLogonRequest> logons;
  // Records each logon request instead of showing a dialog.
  SetLogonProcedure([&logons](TfrmMain&, const TLogonRequest& r) { logons.push_back(r); });
  Start();
  // With auto-commit off, the statements below stay in an open transaction that COMMIT and
  // ROLLBACK can act on.
  AppOption.AutoCommit = false;
  RegisterActionHandler(kNewObjectCommand, [](const TActionRequest&) { return true; });
  RegisterActionHandler("actAdminSession", [](const TActionRequest&) { return true; });
  RegisterObjectEditor(okProcedure, [](TovConnectionWindow&, const TOpenArgs&) { return nullptr; }, nullptr);
  EXPECT_TRUE(Act("actDBLogon")->isEnabled());
  EXPECT_FALSE(Act("actDBLogoff")->isEnabled());
  TfrmObject* window = Logon();
  EXPECT_TRUE(Act("actDBLogoff")->isEnabled());
  EXPECT_TRUE(Act("actDBCommit")->isEnabled());
  // The session item follows the window's Remote flag: it is enabled only for a local connection.
  EXPECT_EQ(Act("actAdminSession")->isEnabled(), !window->Remote);
  EXPECT_TRUE(main_->actMain->NewObjectButton("btnNewProc")->isEnabled());
  EXPECT_FALSE(main_->actMain->NewObjectButton("btnNewTable")->isEnabled()) << "no table editor";
  RegisterObjectEditor(okProcedure, nullptr, nullptr);

  window->ExecSQL("CREATE SCHEMA S1");
  window->ExecSQL("CREATE TABLE S1.T (A INTEGER)");
  // The commit makes the schema and table permanent, so the rollback below undoes only the INSERT.
  Act("actDBCommit")->trigger();
  EXPECT_EQ(Panel2(), "現行データベース [ ADMIN @ ORVTEST ] のトランザクションを COMMIT しました。");
  window->ExecSQL("INSERT INTO S1.T VALUES (1)");
  Act("actDBRollback")->trigger();
  EXPECT_EQ(Panel2(), "現行データベース [ ADMIN @ ORVTEST ] のトランザクションを ROLLBACK しました。");
  // Even right after the rollback the connection reports a transaction, and the count of 0 proves
  // the inserted row is gone.
  EXPECT_TRUE(window->DataModule->Connection.InTransaction());
  TovSQLQuery count(&window->DataModule->Connection);
  count.SetSQL("SELECT COUNT(*) FROM S1.T");
  count.Open();
  EXPECT_EQ(count.AsString(size_t{0}), "0");
  count.Close();

  // The QPointer nulls itself when the window is deleted; sending DeferredDelete events runs any
  // pending deleteLater.
  QPointer<TfrmObject> guard(window);
  Act("actDBLogoff")->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(main_->cmbDBName->count(), 0);
  EXPECT_FALSE(Act("actDBCommit")->isEnabled());
  EXPECT_FALSE(main_->actMain->NewObjectButton("btnNewTable")->isEnabled());
  ASSERT_TRUE(Act("actDBLogon")->isEnabled());
  logons.clear();  // the first paint's logon
  Act("actDBLogon")->trigger();
  // Logging on again sends one default-constructed request.
  EXPECT_EQ(logons, std::vector<TLogonRequest>{TLogonRequest{}});
}

TEST_F(MainActionsTest, ShortCutsComeFromTheSettingsGoBackAtExitAndTheFirstMenuItemActs) {
  {
    // The settings are written and closed in this block, before Start() reads them. EditCopy is
    // written as an empty string, which removes its short-cut.
    TovRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kOptionKey, true));
    reg.WriteInteger("Version", kOptionVersion);
    ASSERT_TRUE(reg.OpenKey(std::string(kOptionKey) + "\\SHORTCUT", true));
    reg.WriteString("EditFindNext", "Ctrl+F9");
    reg.WriteString("EditCopy", "");
    reg.CloseKey();
  }
  // SHORTCUT is stored as an integer made of modifier flags ORed with the key. Mine.cmd asks for
  // Ctrl+S, which actViewSQL already holds.
  Document("USERCMD", "Mine.cmd",
           "<OVDOC OVDOC-VERSION=\"2\"><USERCMD SEQ=\"1\" SHORTCUT=\"" + std::to_string(kScCtrl | 'S') + "\"/></OVDOC>");
  Document("USERCMD", "Other.cmd",
           "<OVDOC OVDOC-VERSION=\"2\"><USERCMD SEQ=\"2\" SHORTCUT=\"" + std::to_string(kScAlt | 'K') + "\"/></OVDOC>");
  Start();
  EXPECT_EQ(Act("actEditFindNext")->shortcut(), QKeySequence("Ctrl+F9"));
  EXPECT_TRUE(Act("actEditCopy")->shortcut().isEmpty());
  EXPECT_EQ(Act("actViewSQL")->shortcut(), QKeySequence("Ctrl+S"));
  const QList<QAction*> commands = main_->actMain->mnuUserCommand->actions();
  // Four entries: the two commands, a separator and the registration item.
  ASSERT_EQ(commands.size(), 4);
  EXPECT_EQ(commands[0]->text(), "Mine");
  EXPECT_TRUE(commands[0]->shortcut().isEmpty());  // Ctrl+S stays with the earlier actViewSQL
  EXPECT_EQ(commands[1]->shortcut(), QKeySequence("Alt+K"));
  // The Tag property carries the SEQ attribute of the file, here 2.
  EXPECT_EQ(commands[1]->property("Tag").toInt(), 2);

  int sqlWindows = 0;
  RegisterActionHandler("actViewSQL", [&sqlWindows](const TActionRequest&) { return ++sqlWindows > 0; });
  Logon();
  ASSERT_TRUE(Act("actViewSQL")->isEnabled());
  QApplication::setActiveWindow(main_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  // Ctrl+S typed into the combo box of the active main window reaches actViewSQL, and its handler
  // counts one SQL window.
  QTest::keyClick(main_->cmbDBName, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(sqlWindows, 1);
  // While the find dialog is active the main window's short-cuts rest.
  TovFindDialog* find = main_->actMain->EditActions->dlgFind;
  find->show();
  QApplication::setActiveWindow(find);
  ASSERT_TRUE(QTest::qWaitForWindowActive(find));
  QTest::keyClick(find->txtFind, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(sqlWindows, 1);
  find->hide();

  Act("actEditFind")->setShortcut(QKeySequence("Ctrl+Shift+F"));  // as the options dialog would leave it
  // StoreShortCuts writes every action's short-cut. env.Restart() then reads the settings afresh,
  // so the checks below see stored values rather than in-memory state.
  main_->actMain->StoreShortCuts();
  main_->close();
  env.Restart();
  TovRegistry reg;
  ASSERT_TRUE(reg.OpenKey(std::string(kOptionKey) + "\\SHORTCUT", false));
  EXPECT_EQ(reg.ReadString("EditFindNext"), "Ctrl+F9");
  EXPECT_EQ(reg.ReadString("EditCopy"), "");
  EXPECT_EQ(reg.ReadString("ViewSQL"), "Ctrl+S");
  // The Ctrl+Minus default of actEditComment is stored as the text "Ctrl+-".
  EXPECT_EQ(reg.ReadString("EditComment"), "Ctrl+-");
  reg.CloseKey();
}

// The folder name here is lower-case, unlike the earlier test. b.cmd, which has no OVDOC-VERSION,
// is still listed, and b (SEQ 3) comes before a (SEQ 5).
TEST_F(MainActionsTest, DocumentMenusAreReadFromTheSharedFolderAndHandedToConnectionWindows) {
  Document("usercmd", "b.cmd", "<OVDOC><USERCMD SEQ=\"3\"/></OVDOC>");
  Document("usercmd", "a.cmd", "<OVDOC OVDOC-VERSION=\"2\"><USERCMD SEQ=\"5\"/></OVDOC>");
  Document("XLSDEF", "objects.def", "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF TYPE=\"OBJECT\" OUTPUTTYPE=\"1\"/></OVDOC>");
  Document("XLSDEF", "views.def", "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF TYPE=\"VIEW\" OUTPUTTYPE=\"1\"/></OVDOC>");
  Start();
  EXPECT_EQ(Captions(main_->actMain->mnuUserCommand), (Names{"b", "a", "-", "ユーザー定義コマンドの登録(&M)"}));
  EXPECT_EQ(Captions(main_->actMain->mnuReport), (Names{"objects", "views", "-", "レポート定義の登録(&R)"}));
  EXPECT_EQ(main_->actMain->mnuReport->actions()[1]->property("Tag").toInt(), 2);

  int copies = 0;
  std::vector<std::string> commands;
  // Counts copies of the user-command menu, but only requests that carry a connection.
  RegisterActionHandler(kCopyUserCommandMenuCommand, [&copies](const TActionRequest& r) { return r.Connection && ++copies; });
  // The handler throws on purpose; the test goes on after trigger(), so the exception does not
  // escape the action.
  RegisterActionHandler(kUserCommandCommand, [&commands](const TActionRequest& r) -> bool {
    commands.push_back(qobject_cast<QAction*>(r.Sender)->text().toStdString());
    throw std::runtime_error("reported by the command itself");
  });
  int shortCutCopies = 0;
  RegisterActionHandler(kCopyObjectMenusCommand, [&shortCutCopies](const TActionRequest& r) {
    return r.Connection && ++shortCutCopies;
  });
  Logon();
  main_->BuildUserCommandMenu();
  EXPECT_EQ(copies, 1);
  main_->RefreshObjectMenus();
  EXPECT_EQ(shortCutCopies, 1);
  QAction* first = main_->actMain->mnuUserCommand->actions()[0];
  EXPECT_TRUE(first->isEnabled());
  first->trigger();
  EXPECT_EQ(commands, Names{"b"});
  EXPECT_FALSE(main_->actMain->mnuReport->actions()[0]->isEnabled());  // no handler, no selection
}

// An MDI child that counts the reload messages it gets.
class ReloadCounter : public QLineEdit {
 public:
  int reloads = 0;

 protected:
  // kMsgReload is a custom event type. It is counted and reported as handled, so QLineEdit never
  // sees it.
  bool event(QEvent* e) override {
    if (e->type() == static_cast<QEvent::Type>(kMsgReload)) {
      ++reloads;
      return true;
    }
    return QLineEdit::event(e);
  }
};

TEST_F(MainActionsTest, ViewAndWindowMenusWorkOnTheWindowsAndTheFocusedForm) {
  Start();
  TfrmObject* connection = Logon();
  auto* form = new ReloadCounter;
  form->setWindowTitle("フォーム");
  QMdiSubWindow* frame = main_->mdiArea->addSubWindow(form);
  // The form gets focus so that the View menu's refresh goes to it and not to the connection
  // window.
  main_->ShowChildWindow(frame);
  form->setFocus();

  QMenu* view = main_->findChild<QMenu*>("mnuView");
  // Emitting aboutToShow runs the menu's enabling logic without opening the menu.
  emit view->aboutToShow();
  QAction* refresh = main_->findChild<QAction*>("mnuViewRefresh");
  ASSERT_TRUE(refresh->isEnabled());
  refresh->trigger();
  EXPECT_EQ(form->reloads, 1);
  main_->actMain->mnuDispList->trigger();
  EXPECT_TRUE(connection->lstObject->ListStyle());
  EXPECT_TRUE(connection->lstObject->header()->isHidden());
  main_->actMain->mnuDispReport->trigger();
  EXPECT_FALSE(connection->lstObject->ListStyle());
  main_->actMain->mnuToolBar->actions()[3]->trigger();  // "ツール" 2
  EXPECT_TRUE(main_->pnlTool2->isHidden());
  QAction* statusBar = main_->findChild<QAction*>("mnuStatusBar");
  statusBar->trigger();
  EXPECT_TRUE(main_->stsMain->isHidden());

  emit main_->actMain->mnuWindow->aboutToShow();
  Names list;
  for (QAction* a : main_->actMain->mnuWindow->actions())
    if (a->isCheckable()) list.push_back(a->text().toStdString() + (a->isChecked() ? "*" : ""));
  // The window list numbers each MDI child &1, &2… and marks the active one with "*"; the
  // connection window comes first and the form, shown last, is active.
  EXPECT_EQ(list, (Names{"&1 " + connection->windowTitle().toStdString(), "&2 フォーム*"}));
  Act("actWindowTileV")->trigger();
  // Tiling side by side puts the frame at the top and to the right of the connection window.
  EXPECT_EQ(frame->y(), 0);
  EXPECT_GT(frame->x(), 0);
  Act("actWindowMinimizeAll")->trigger();
  EXPECT_TRUE(frame->isMinimized());
  Act("actWindowCascade")->trigger();
  main_->ShowChildWindow(frame);
  QPointer<QMdiSubWindow> guard(frame);
  Act("actWindowClose")->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Closing may either delete or merely hide the sub-window; both count as closed.
  EXPECT_TRUE(guard.isNull() || guard->isHidden());
}

TEST_F(MainActionsTest, EditActionsReachTheFocusedEditBoxComboBoxListAndGrid) {
  Start();
  auto* host = new QWidget;
  auto* edit = new QLineEdit("select x", host);
  auto* combo = new QComboBox(host);
  combo->setEditable(true);
  combo->setEditText("ABC def");
  auto* list = new TovListView(host);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setHeaderLabels({"名前"});
  for (const char* name : {"T1", "T2"}) list->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
  auto* grid = new TovStringGrid(host);
  grid->SetColCount(2);
  grid->SetRowCount(2);
  grid->SetCells(1, 1, "セル");
  main_->ShowChildWindow(main_->mdiArea->addSubWindow(host));
  QApplication::setActiveWindow(main_.get());

  edit->setFocus();
  QCoreApplication::processEvents();
  // FocusedControl decides which widget the edit actions work on.
  ASSERT_EQ(main_->actMain->EditActions->FocusedControl(), edit);
  main_->actMain->UpdateActions();
  EXPECT_FALSE(Act("actEditFind")->isEnabled());  // no SQL editor
  EXPECT_FALSE(Act("actEditIndentF")->isEnabled());
  edit->selectAll();
  Act("actEditUpperCase")->trigger();
  EXPECT_EQ(edit->text(), "SELECT X");
  Act("actEditUndo")->trigger();
  EXPECT_EQ(edit->text(), "select x");
  Act("actEditRedo")->trigger();  // its own redo, not a second undo
  EXPECT_EQ(edit->text(), "SELECT X");

  combo->setFocus();
  QCoreApplication::processEvents();
  combo->lineEdit()->selectAll();
  Act("actEditLowerCase")->trigger();
  EXPECT_EQ(combo->currentText(), "abc def");

  list->setFocus();
  QCoreApplication::processEvents();
  Act("actEditSelectAll")->trigger();
  EXPECT_EQ(list->selectedItems().size(), 2);
  Act("actEditCopy")->trigger();
  // Copying from the list joins the selected item texts with CRLF.
  EXPECT_EQ(QApplication::clipboard()->text(), "T1\r\nT2");
  main_->actMain->UpdateActions();
  EXPECT_TRUE(Act("actEditCopy")->isEnabled());

  grid->setFocus();
  QCoreApplication::processEvents();
  // Cell (1, 1) holds the text set by SetCells above.
  grid->FocusCell(1, 1);
  Act("actEditCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "セル");
  main_->actMain->UpdateActions();
  EXPECT_TRUE(Act("actEditUndo")->isEnabled());  // not an SQL editor: the grid takes what it can
  EXPECT_FALSE(Act("actEditIndentF")->isEnabled());
}

// An SQL editor in a window of its own.
class EditorWidget : public QWidget, public testing_editor::TextEditor {
 public:
  // A plain QWidget defaults to NoFocus; StrongFocus lets the editor hold focus so the edit
  // actions follow it.
  explicit EditorWidget(const std::string& text) : TextEditor(text) { setFocusPolicy(Qt::StrongFocus); }
};

TEST_F(MainActionsTest, EditActionsFollowTheFocusedSqlEditor) {
  Start();
  auto* host = new QWidget;
  auto* editor = new EditorWidget("select a\r\nfrom t");
  auto* readOnly = new EditorWidget("select 1");
  readOnly->readOnly = true;
  editor->setParent(host);
  readOnly->setParent(host);
  main_->ShowChildWindow(main_->mdiArea->addSubWindow(host));
  QApplication::setActiveWindow(main_.get());
  // Refreshes the actions, then returns one character per name, "1" for enabled and "0" for
  // disabled, in the given order.
  const auto enabled = [this](std::initializer_list<const char*> names) {
    main_->actMain->UpdateActions();
    std::string states;
    for (const char* name : names) states += Act(name)->isEnabled() ? "1" : "0";
    return states;
  };
  const auto names = {"actEditUndo", "actEditFind", "actEditReplace", "actEditJump", "actEditComment",
                      "actEditMacroSave", "actEditMacroExec", "actEditFormat", "actEditIndentF"};

  readOnly->setFocus();
  QCoreApplication::processEvents();
  // Read-only editor, in the order of names: undo off, find on, replace off, jump on, comment on,
  // macro record and run off, format and indent off.
  EXPECT_EQ(enabled(names), "010110000");
  editor->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(enabled(names), "111111010");  // no macro, no selection to indent
  editor->SetSelection(0, 6);
  // Selecting characters 0–6 ("select") turns on the last flag, indent.
  EXPECT_EQ(enabled(names), "111111011");

  // Recording a macro flips the caption and tool tip to "stop recording"; a second trigger ends
  // the recording and enables macro run.
  Act("actEditMacroSave")->trigger();
  main_->actMain->UpdateActions();
  EXPECT_EQ(Act("actEditMacroSave")->text(), "マクロ記録終了");
  EXPECT_EQ(Act("actEditMacroSave")->toolTip(), "マクロ記録終了");
  Act("actEditMacroSave")->trigger();
  EXPECT_EQ(enabled({"actEditMacroExec"}), "1");
  EXPECT_EQ(Act("actEditMacroSave")->text(), "マクロ記録開始");
  Act("actEditMacroExec")->trigger();
  EXPECT_EQ(editor->played, 1);

  // The find dialog takes the selection and searches the editor, not itself.
  Act("actEditFind")->trigger();
  TovFindDialog* find = main_->actMain->EditActions->dlgFind;
  EXPECT_TRUE(find->isVisible());
  EXPECT_FALSE(find->isModal());
  EXPECT_TRUE(find->chkWholeWord->isHidden());
  // The dialog takes the editor's selection, "select", as its search text.
  EXPECT_EQ(find->FindText(), "select");
  find->SetFindText("FROM");
  find->btnFind->click();
  // The search ignores case: "FROM" finds "from". The second search finds nothing and shows one
  // message, which env captures.
  EXPECT_EQ(editor->SelectedText(), "from");
  find->btnFind->click();
  ASSERT_EQ(env.Dialogs().messages.size(), 1u);
  EXPECT_EQ(env.Dialogs().messages[0].text, "検索文字列 FROM は見つかりませんでした。");
  find->hide();

  Act("actEditUpperCase")->trigger();
  // Upper-case applies to the selection the search left, "from".
  EXPECT_EQ(editor->Text(), "select a\r\nFROM t");
  // Offset 10 falls just after "select a" (8 characters) and CRLF (2), so 10–14 selects "FROM".
  editor->SetSelection(10, 14);
  Act("actEditReplace")->trigger();
  TovFindDialog* replace = main_->actMain->EditActions->dlgReplace;
  EXPECT_EQ(replace->FindText(), "FROM");
  replace->txtReplace->setText("FROM");
  replace->SetFindText("t");
  // Replacing "t" finds the t in "select" and the final t; "FROM" contains none, giving 2
  // replacements.
  replace->btnReplaceAll->click();
  EXPECT_EQ(env.Dialogs().messages.back().text, "2個の置換を行いました。");
  replace->hide();
  EXPECT_EQ(main_->EditorPopupMenu(), main_->actMain->popEditor);

  // Formatting lays out the whole text with the formatter options of the
  // moment; a blank text leaves the action off.
  FormatOption = TFormatOption{.Indent = 4};
  editor->SelectAll();
  editor->ReplaceSelection("select a, b from t where x = 1");
  editor->SetSelection(0, 0);
  Act("actEditFormat")->trigger();
  EXPECT_EQ(editor->Text(), "SELECT A\r\n      ,B\r\n  FROM T\r\n WHERE X = 1");
  // ItemReturn 1 keeps the select list on one line instead of one item per line.
  FormatOption.ItemReturn = 1;
  editor->SetSelection(0, 0);
  Act("actEditFormat")->trigger();
  EXPECT_EQ(editor->Text(), "SELECT A, B\r\n  FROM T\r\n WHERE X = 1");
  // FormatOption is global, so it goes back to its default before the test ends.
  FormatOption = {};
  editor->SelectAll();
  editor->ReplaceSelection(" \r\n");
  EXPECT_EQ(enabled({"actEditFormat"}), "0");
}

TEST_F(MainActionsTest, HelpOpensTheContentsThroughTheHelpComponent) {
  std::vector<std::string> opened;
  // SetHelpViewer returns the previous viewer so it can be restored. The window is destroyed
  // first, while the OpenedHelp that points at opened is still installed.
  auto previous = platform::SetHelpViewer(std::make_unique<OpenedHelp>(&opened));
  Start();
  Act("actHelp")->trigger();
  EXPECT_EQ(opened, Names{main_->hlpMain->HelpFileName()});
  main_.reset();
  platform::SetHelpViewer(std::move(previous));
}

TEST_F(MainActionsTest, ToolTipsOfHoveredButtonsLeaveTheStatusPanelsAlone) {
  Start();
  main_->SetStatusText(kStatusMessagePanel, "結果");
  QWidget* button = main_->pnlDB->widgetForAction(Act("actDBLogon"));
  ASSERT_NE(button, nullptr);
  QTest::mouseMove(button);
  // A status-tip event normally changes status bar text; here the message panel must keep its
  // value and panel 0 must stay empty.
  QStatusTipEvent tip("データベース接続");
  QCoreApplication::sendEvent(button, &tip);
  QCoreApplication::processEvents();
  EXPECT_EQ(Panel2(), "結果");
  EXPECT_EQ(main_->StatusPanel(0)->text(), "");
}

}  // namespace
