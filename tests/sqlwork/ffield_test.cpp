/*
 * Tests the table-and-column picker window that a connection window opens over a table, checked
 * through its lists, its copy commands and the main window's actions. The fixture starts the main
 * program and an ODBC data source, and Logon builds a connection window over a known schema. The
 * static helpers read the picker's lists back as plain strings, so each expectation is a short
 * vector of names. The tests show a table, then copy names and statement skeletons from whichever
 * list has focus. They also switch the kind buttons, reload, fall back when a table is missing,
 * ask for aliases when several tables are selected, and reach the picker through the Ctrl+T and
 * Ctrl+J shortcuts.
 */
#include "sqlwork/ffield.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <memory>

#include "app/core/fmainactcore.h"
#include "app/core/ovformat.h"
#include "app/core/ovmsg.h"
#include "app/core/ovreg.h"
#include "app/core/ovshortcut.h"
#include "app/core/zarur.h"
#include "app/fmain.h"
#include "app/fmainact.h"
#include "app/fobject.h"
#include "platform/helpviewer.h"
#include "editor/ovmemo.h"
#include "sqlwork/fsql.h"
#include "sqlwork/ftmplate.h"
#include "sqlwork/sqlregister.h"
#include "tests/common/program_main.h"
#include "tests/platform/temp_settings.h"
#include "tests/standin/odbc_fixture.h"
#include "ui/ovcomctrls.h"
#include "ui/ovprinter.h"
#include "ui/ovstdctl.h"
#include "ui/uiregister.h"
#include "ui/zarurctl.h"

namespace {

using Lines = std::vector<std::string>;

// The stand-in keeps column comments in the catalogue only.
constexpr char kColumnComment[] =
    "INSERT INTO RDBII_SYSTEM.RDBII_COMMENT SELECT C.DB_CODE, C.SCHEMA_CODE, C.TABLE_CODE, C.COLUMN_CODE, 0, 'CO', "
    "'price' FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T ON C.DB_CODE = T.DB_CODE AND "
    "C.SCHEMA_CODE = T.SCHEMA_CODE AND C.TABLE_CODE = T.TABLE_CODE WHERE T.SCHEMA_NAME = 'S' AND "
    "T.TABLE_NAME = 'T' AND C.COLUMN_NAME = 'C'";

// Each test gets a fresh main window, settings folder and data source. The destructor body stops
// the program first, then main is released. Because members are destroyed in reverse order, odbc
// and env outlive every window that still uses them.
class FieldWindow : public testing::Test {
 protected:
  // AutoCommit is switched on and the temporary folder is placed inside the test's own settings
  // folder. The folder ends in "/" because the program appends file names to it.
  FieldWindow() {
    main = testing_support::StartProgramMain();
    RegisterSqlWork();
    AppOption.AutoCommit = true;
    AppOption.TempDir = env.Path("temp") + "/";
    // The user name and password created here are the ones Logon passes to the connection window.
    odbc.CreateStandin("ADMIN", "secret");
  }
  ~FieldWindow() override { testing_support::StopProgramMain(main); }

  // A logon with schemas ADMIN and S: S.T (A key, b, C with a comment),
  // S.V a view, ADMIN.OWN.
  TfrmObject* Logon() {
    // The connection window is parented to the main window, so the main window owns it and the
    // test never deletes it.
    auto* window = new TfrmObject(main.get(), "secret", "ADMIN", "ORVTEST");
    // The quoted, lower-case column "b" is what later shows that copied names keep their quotes
    // while A does not.
    for (const char* sql : {"CREATE SCHEMA ADMIN", "CREATE TABLE ADMIN.OWN (Z INTEGER)", "CREATE SCHEMA S",
                            "CREATE TABLE S.T (A INTEGER NOT NULL, \"b\" CHAR(10), C DECIMAL(7,2), PRIMARY KEY (A))",
                            "CREATE VIEW S.V (A) AS SELECT A FROM S.T", "COMMIT"})
      window->ExecSQL(sql);
    // The column comment is written straight into the catalogue table. kColumnComment joins the
    // column and table rows to find S.T.C and gives it the text 'price'.
    testing_odbc::WriteCatalogue(*window, kColumnComment);
    // The dialog log is cleared so that each test sees only the messages and prompts it causes
    // itself.
    env.Dialogs().messages.clear();
    env.Dialogs().unanswered = 0;
    return window;
  }
  // Returns nullptr until the connection window has created a picker.
  static TfrmField* Picker(TfrmObject* connection) { return connection->findChild<TfrmField*>(); }
  static Lines Tables(const TfrmField& form) {
    Lines names;
    for (int i = 0; i < form.lstTable->count(); ++i) names.push_back(form.lstTable->item(i)->text().toStdString());
    return names;
  }
  static Lines SelectedTables(const TfrmField& form) {
    Lines names;
    for (int i = 0; i < form.lstTable->count(); ++i)
      if (form.lstTable->item(i)->isSelected()) names.push_back(form.lstTable->item(i)->text().toStdString());
    return names;
  }
  // "name type" per column, with "*" after a key column's name.
  static Lines Columns(const TfrmField& form) {
    Lines rows;
    for (int i = 0; i < form.lstColumn->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = form.lstColumn->topLevelItem(i);
      // A key column carries an icon. Comparing against a default QIcon's cache key, and also
      // checking isNull, rejects a missing icon as well as an empty one, so "A INTEGER" as key
      // reads "A* INT".
      const bool key = item->icon(0).cacheKey() != QIcon().cacheKey() && !item->icon(0).isNull();
      rows.push_back(item->text(0).toStdString() + (key ? "*" : "") + " " + item->text(1).toStdString());
    }
    return rows;
  }
  static void SelectAllColumns(TfrmField& form) {
    for (int i = 0; i < form.lstColumn->topLevelItemCount(); ++i) form.lstColumn->topLevelItem(i)->setSelected(true);
  }
  // front() assumes every name is already in the list. The columns are reloaded explicitly because
  // the selection was changed from code rather than by the user.
  static void SelectTables(TfrmField& form, const Lines& names) {
    form.lstTable->clearSelection();
    for (const std::string& name : names)
      form.lstTable->findItems(QString::fromStdString(name), Qt::MatchExactly).front()->setSelected(true);
    form.RefreshColumns();
  }
  static std::string Clipboard() { return QApplication::clipboard()->text().toStdString(); }

  testing_support::TempSettings env;
  testing_odbc::OdbcFixture odbc;
  std::unique_ptr<TfrmMain> main;
};

// Shows S.T and checks the whole first view. It then checks how focus and selection decide the
// copied text, how the kind buttons interact, and that a reload picks up a table created
// afterwards.
TEST_F(FieldWindow, ShowsTheTableAndCopiesItsColumnsAndStatements) {
  TfrmObject* connection = Logon();
  ShowFieldWindow(*connection, "S", "T");
  TfrmField* form = Picker(connection);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle().toStdString(), "表・列 - ADMIN @ ORVTEST");
  // The help context is kept as a widget property and read back as an integer.
  EXPECT_EQ(form->property(platform::kHelpContextProperty).toInt(), 30300);
  EXPECT_EQ(form->cmbOwner->currentText().toStdString(), "S");
  EXPECT_EQ(Tables(*form), (Lines{"T", "V"}));
  EXPECT_EQ(SelectedTables(*form), Lines{"T"});
  // The type text comes from the catalogue, so a column declared INTEGER reads "INT". Only A
  // carries the key mark.
  EXPECT_EQ(Columns(*form), (Lines{"A* INT", "b CHAR(10)", "C DECIMAL(7,2)"}));
  EXPECT_EQ(form->lstColumn->columnWidth(1), TfrmField::kTypeColumnWidth);

  // The comment of the column clicked last is the list's tool tip.
  form->lstColumnClick(form->lstColumn->topLevelItem(2));
  // Item 2 is C, the only column given a catalogue comment.
  EXPECT_EQ(form->lstColumn->toolTip().toStdString(), "price");

  // The focused list decides what a copy takes.
  form->lstTable->setFocus();
  // With the table list focused, a copy takes the selected table names, here just T.
  form->mnuCopyClick();
  EXPECT_EQ(Clipboard(), "T");
  form->lstColumn->topLevelItem(0)->setSelected(true);
  form->lstColumn->topLevelItem(1)->setSelected(true);
  form->lstColumn->setFocus();
  form->mnuCopyClick();
  // The name b is quoted because it is lower case; A is copied as it stands.
  EXPECT_EQ(Clipboard(), "A,\"b\"");
  form->mnuCopySelectClick();
  // The expected text goes through FormatSQL as well, so the comparison does not depend on how the
  // formatter lays out the statement.
  EXPECT_EQ(Clipboard(), FormatSQL("SELECT A,\"b\" FROM S.T"));
  form->mnuCopyInsertClick();
  EXPECT_EQ(Clipboard(), FormatSQL("INSERT INTO S.T (A,\"b\") VALUES()"));
  form->mnuCopyUpdateClick();
  // The update skeleton puts each selected column as "name= " on its own line, joined by CRLF and
  // commas.
  EXPECT_EQ(Clipboard(), FormatSQL("UPDATE S.T SET\r\nA= ,\r\n\"b\"= "));
  EXPECT_TRUE(env.Dialogs().inputs.empty()) << "one table needs no alias";

  // The kind buttons are never both up.
  QTest::mouseClick(form->btnView, Qt::LeftButton);
  // Raising the view button drops V from the list.
  EXPECT_EQ(Tables(*form), Lines{"T"});
  // Clicking the table button while the view button is already up leaves it checked, since both
  // buttons up would list nothing, so the list still shows only T.
  QTest::mouseClick(form->btnTable, Qt::LeftButton);
  EXPECT_TRUE(form->btnTable->isChecked());
  EXPECT_EQ(Tables(*form), Lines{"T"});
  // The view button goes back down, then Return in the find box narrows the list to the names
  // matching "V".
  QTest::mouseClick(form->btnView, Qt::LeftButton);
  form->txtFindTable->setText("V");
  QTest::keyClick(form->txtFindTable, Qt::Key_Return);
  EXPECT_EQ(Tables(*form), Lines{"V"});

  // The reload message reads the schema again.
  form->txtFindTable->clear();
  connection->ExecSQL("CREATE TABLE S.NEWER (N INTEGER)");
  connection->ExecSQL("COMMIT");
  EXPECT_TRUE(SendFormMessage(form, kMsgReload));
  EXPECT_EQ(Tables(*form), (Lines{"NEWER", "T", "V"}));
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// When the table is found in neither S nor PUBLIC, the picker falls back to the login schema,
// ADMIN, and leaves the column list empty.
TEST_F(FieldWindow, ATableFoundNowhereShowsTheLoginSchemaWithoutSelection) {
  TfrmObject* connection = Logon();
  ShowFieldWindow(*connection, "S", "NOWHERE");
  TfrmField* form = Picker(connection);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->cmbOwner->currentText().toStdString(), "ADMIN");
  EXPECT_EQ(Tables(*form), Lines{"OWN"});
  EXPECT_TRUE(SelectedTables(*form).empty());
  EXPECT_EQ(form->lstColumn->topLevelItemCount(), 0);

  // A table of the schema PUBLIC is looked for there.
  connection->ExecSQL("CREATE SCHEMA PUBLIC");
  connection->ExecSQL("CREATE TABLE PUBLIC.SHARED (P INTEGER)");
  connection->ExecSQL("COMMIT");
  ShowFieldWindow(*connection, "S", "SHARED");
  EXPECT_EQ(form->cmbOwner->currentText().toStdString(), "PUBLIC");
  EXPECT_EQ(SelectedTables(*form), Lines{"SHARED"});
  EXPECT_EQ(Columns(*form), Lines{"P INT"});

  // A second call reuses the one picker; no table shows the schema alone.
  ShowFieldWindow(*connection, "S", "");
  // Three ShowFieldWindow calls still leave exactly one picker child under the connection window.
  EXPECT_EQ(connection->findChildren<TfrmField*>().size(), 1u);
  EXPECT_EQ(form->cmbOwner->currentText().toStdString(), "S");
  EXPECT_TRUE(SelectedTables(*form).empty());
}

// T1 and T2 share the column names K and X but key different ones. Columns gain a table prefix,
// and each key mark follows its own table. With two tables selected, the insert and update copies
// are disabled.
TEST_F(FieldWindow, SeveralTablesMarkOnlyTheirOwnKeysAndAskForAliases) {
  TfrmObject* connection = Logon();
  connection->ExecSQL("CREATE TABLE S.T1 (K INTEGER NOT NULL, X INTEGER, PRIMARY KEY (K))");
  connection->ExecSQL("CREATE TABLE S.T2 (X INTEGER NOT NULL, K INTEGER, PRIMARY KEY (X))");
  connection->ExecSQL("COMMIT");
  ShowFieldWindow(*connection, "S", "T1");
  TfrmField* form = Picker(connection);
  ASSERT_NE(form, nullptr);
  SelectTables(*form, {"T1", "T2"});
  EXPECT_EQ(Columns(*form), (Lines{"T1.K* INT", "T1.X INT", "T2.X* INT", "T2.K INT"}));
  EXPECT_FALSE(form->mnuCopyInsert->isEnabled());
  EXPECT_FALSE(form->mnuCopyUpdate->isEnabled());

  // Item 0 is T1.K and item 3 is T2.K.
  form->lstColumn->topLevelItem(0)->setSelected(true);
  form->lstColumn->topLevelItem(3)->setSelected(true);
  form->lstColumn->setFocus();
  // The alias prompts are answered in table order. " X\t" is trimmed to X for T1, and an empty
  // answer leaves T2's column without a prefix, giving "X.K,K".
  env.Dialogs().QueueInput({true, " X\t", {}});
  env.Dialogs().QueueInput({true, "", {}});
  form->mnuCopyClick();
  EXPECT_EQ(Clipboard(), "X.K,K");
  form->lstTable->setFocus();
  form->mnuCopyClick();
  EXPECT_EQ(Clipboard(), "T1,T2") << "top to bottom";
  form->lstColumn->setFocus();
  // One prompt per table, and each prompt's default value is the table's own name.
  ASSERT_EQ(env.Dialogs().inputs.size(), 2u);
  EXPECT_EQ(env.Dialogs().inputs[0].caption, "別名の指定");
  EXPECT_EQ(env.Dialogs().inputs[0].prompt, "T1 の別名を指定して下さい。");
  EXPECT_EQ(env.Dialogs().inputs[0].value, "T1");

  // Cancel copies nothing.
  QApplication::clipboard()->setText("before");
  // Cancelling the second prompt abandons the whole copy, so the clipboard keeps "before".
  env.Dialogs().QueueInput({true, "X", {}});
  env.Dialogs().QueueInput({false, "", {}});
  form->mnuCopySelectClick();
  EXPECT_EQ(Clipboard(), "before");
  env.Dialogs().QueueInput({true, "P", {}});
  env.Dialogs().QueueInput({true, "Q", {}});
  form->mnuCopySelectClick();
  // Each alias prefixes its columns and follows its table in the FROM list.
  EXPECT_EQ(Clipboard(), FormatSQL("SELECT P.K,Q.K FROM S.T1 P,S.T2 Q"));
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// As the program runs them: the actions of the main window, through the
// registration routines.
TEST_F(FieldWindow, ActionsOpenThePickerOverTheEditorAndTheReference) {
  // Opens the picker the way a user would, with Ctrl+T over selected text in an SQL editor. It
  // then checks that the picker is reused after being hidden, that Ctrl+J opens the template
  // reference, and that the picker dies with its connection window and saves its layout.
  TfrmObject* connection = Logon();
  main->actMain->Action("actViewSQL")->trigger();
  TfrmSQL* sql = nullptr;
  for (QWidget* w : main->ChildWindows())
    if (auto* form = qobject_cast<TfrmSQL*>(w)) sql = form;
  ASSERT_NE(sql, nullptr);
  // Characters 14 to 17 of this text are "s.t". The picker resolves the lower-case selection to
  // schema S and table T.
  sql->txtSQL->Lines().SetTextStr("SELECT * FROM s.t");
  sql->txtSQL->SetSelection(14, 17);
  sql->txtSQL->setFocus();
  QAction* field = main->actMain->Action("actViewField");
  EXPECT_EQ(field->shortcut(), QKeySequence("Ctrl+T"));
  // The main window must be active for the Ctrl+T shortcut of its action to fire from the editor.
  main->activateWindow();
  QTest::keyClick(sql->txtSQL, Qt::Key_T, Qt::ControlModifier);
  TfrmField* form = Picker(connection);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(SelectedTables(*form), Lines{"T"});
  EXPECT_EQ(Columns(*form).size(), 3u);
  // The exit button only hides the picker, so the next Ctrl+T shows the very same object again.
  form->btnExit->click();
  EXPECT_FALSE(form->isVisible());
  main->activateWindow();
  QTest::keyClick(sql->txtSQL, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(Picker(connection), form);
  EXPECT_TRUE(form->isVisible());

  // The reference: the program folder's template file.
  const std::string saved = ProgramDir;
  // ProgramDir is swapped only for the trigger, because the reference reads its template file from
  // that folder. It is restored right after so that later code sees the original folder.
  ProgramDir = env.Path("program") + "/";
  QDir().mkpath(QString::fromStdString(ProgramDir));
  std::ofstream(ProgramDir + "V1.tpl") << "%%%G\n【 T 】\nSELECT <X>\n【 X 】\nx\n";
  QAction* reference = main->actMain->Action("actViewTemplate");
  EXPECT_EQ(reference->shortcut(), QKeySequence("Ctrl+J"));
  reference->trigger();
  ProgramDir = saved;
  const QList<TfrmTemplate*> windows = main->findChildren<TfrmTemplate*>();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_TRUE(windows.front()->isVisible());
  // The reference's find box receives the selection as the upper-case, qualified "S.T".
  EXPECT_EQ(windows.front()->txtFind->text().toStdString(), "S.T");
  windows.front()->close();

  // The QPointer becomes null once the picker is deleted.
  QPointer<TfrmField> picker(form);
  env.Dialogs().QueueMessage(IDNO);  // the SQL window's text, never run, may go
  qobject_cast<QMdiSubWindow*>(connection->parentWidget())->close();
  // Posted deferred deletes are flushed so that widgets released with deleteLater are really gone
  // before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(picker.isNull()) << "destroyed with its connection window";
  platform::KeyScope key(AppRegistry);
  // The picker's destruction must have written its table-list width and window width under the
  // FIELD key.
  ASSERT_TRUE(AppRegistry.OpenKey(GuiKey("FIELD"), false));
  EXPECT_GT(AppRegistry.ReadIntegerDef("TableWidth", 0), 0) << "its layout kept";
  EXPECT_GT(AppRegistry.ReadIntegerDef("Width", 0), 0);
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

}  // namespace
