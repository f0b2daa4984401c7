/*
 * Tests the SQL execution window through the SQLWindow fixture. Logon() makes connection windows,
 * OpenFromMain() opens an SQL window on the newest of them, and SetText() fills its editor before
 * actions or handlers run it. Results are read from several places: the fixture's dialog record
 * (Boxes(), messages, files), the result pages, the history files in SQLLogFiles, the registry,
 * and the statement journal of the Symfoware session. Answers to message boxes, file dialogs and
 * inputs are queued in env.Dialogs() before the action that raises them. AppOption is shared by
 * every window, so options set by a test take effect on the next run.
 */
#include "sqlwork/fsql.h"

#include <gtest/gtest.h>

#include <utility>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>

#include "app/core/fmainactcore.h"
#include "app/core/ovmsg.h"
#include "app/core/ovreg.h"
#include "app/core/ovshortcut.h"
#include "app/core/zarur.h"
#include "app/fmain.h"
#include "app/fmainact.h"
#include "app/fobject.h"
#include "app/ovhhelp.h"
#include "editor/ovmemo.h"
#include "sqlwork/core/fsqllogcore.h"
#include "sqlwork/fsqllog.h"
#include "sqlwork/sqlregister.h"
#include "standin/symfoware/session/standin.h"
#include "tests/platform/temp_settings.h"
#include "tests/platform/whenshown.h"
#include "tests/sqlwork/core/script_cases.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "tests/standin/odbc_fixture.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"
#include "ui/ovpages.h"
#include "ui/ovimages.h"
#include "ui/ovprinter.h"
#include "ui/ovstdctl.h"
#include "ui/uiregister.h"
#include "ui/zarurctl.h"

// Items read in failure messages.
inline void PrintTo(const TCodeAssistItem& item, std::ostream* out) {
  *out << "{" << item.Name << ", " << item.Type << ", " << item.ImageIndex << "}";
}

namespace {

using testing_support::WhenShown;
using testing_sqlwork::Lines;
using Items = std::vector<TCodeAssistItem>;

using testing_sqlwork::SQLWindow;

// The result frames made in the window.
size_t Frames(const QWidget& window) {
  // findChildren searches recursively by default, so this counts every TfraData below the window,
  // wherever it sits. A page whose frame has not been made yet adds nothing to the count.
  const QList<QObject*> children = window.findChildren<QObject*>();
  return static_cast<size_t>(
      std::count_if(children.begin(), children.end(), [](QObject* c) { return dynamic_cast<TfraData*>(c); }));
}

TEST_F(SQLWindow, OpensRunsSwitchesAndClosesWithItsConnectionWindow) {
  TfrmObject* first = Logon();
  first->ExecSQL("CREATE SCHEMA S");
  first->ExecSQL("CREATE TABLE S.T (A INTEGER)");
  first->ExecSQL("INSERT INTO S.T VALUES (1)");
  first->ExecSQL("INSERT INTO S.T VALUES (2)");
  first->ExecSQL("COMMIT");
  // The second logon is the newest connection window, and the SQL window opens on it, as the check
  // on ConnectionWindow below confirms.
  TfrmObject* second = Logon();

  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ConnectionWindow, second);
  EXPECT_EQ(form->windowTitle().toStdString(), "SQL 実行 - ADMIN @ ORVTEST");
  EXPECT_EQ(form->TaskButton->text().toStdString(), "ADMIN @ ORVT…");
  // The connection box lists both open connections.
  EXPECT_EQ(form->cmbDBName->count(), 2);
  EXPECT_EQ(form->mnuMain->title().toStdString(), "SQL実行(&O)");
  // Pending events are processed so the window's activation reaches the main window's menu bar
  // before the bar is read.
  QApplication::processEvents();
  const QList<QAction*> bar = main->menuBar()->actions();
  ASSERT_FALSE(bar.isEmpty());
  EXPECT_EQ(bar.front()->menu(), form->mnuMain) << "the window's menu leads the main window's bar while it is active";
  EXPECT_EQ(form->property(kHelpContextProperty).toInt(), 30100);
  EXPECT_FALSE(form->actExec->isEnabled()) << "nothing to run yet";

  // The text is cut into three statements at lines holding only the separator; the spaces around
  // the second ";" still count as such a line. The UPDATE turns A=1,2 into 11,12. The first SELECT
  // then reads 11 first, and the second reads (1+10)*2 = 22 first.
  SetText(*form, "UPDATE S.T SET A = A + 10\r\n;\r\nSELECT A FROM S.T ORDER BY A\r\n  ;  \r\nSELECT A * 2 AS B FROM S.T");
  EXPECT_TRUE(form->actExec->isEnabled());
  // One answer is queued for the single box the UPDATE raises. The SELECTs show pages instead of
  // boxes.
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  EXPECT_EQ(Boxes(), Lines{" SQLを実行しました。\r\n(対象：2 レコード )"});
  EXPECT_EQ(env.Dialogs().messages[0].checks.size(), 1u);
  ASSERT_EQ(form->pagData->count(), 2);
  EXPECT_EQ(form->pagData->tabText(0).toStdString(), "結果");
  EXPECT_EQ(form->pagData->tabText(1).toStdString(), "結果2");
  EXPECT_EQ(form->fraData->cdsData.RecordCount(), 2);
  EXPECT_EQ(form->fraData->cdsData.AsString(0), "11");
  // The second result has a page but no frame until that page is shown.
  EXPECT_EQ(Frames(*form), 1u) << "the window's own frame alone until a page shows";
  form->pagData->setCurrentIndex(1);
  auto* second_result = dynamic_cast<TfraData*>(form->pagData->widget(1));
  ASSERT_NE(second_result, nullptr);
  EXPECT_EQ(second_result->objectName().toStdString(), "fraData2") << "named for its statement";
  EXPECT_EQ(second_result->cdsData.AsString(0), "22");
  // Only the start of the panel text is compared, because the elapsed time in its last digits
  // varies from run to run.
  EXPECT_EQ(Panel2().rfind("処理時間：00:00:0", 0), 0u) << Panel2();
  EXPECT_FALSE(second->DataModule->Connection.InTransaction()) << "each statement committed";

  // Another connection: text and results stay, the window follows it.
  form->cmbDBName->setCurrentIndex(0);
  // After the index change, the select handler is called directly, and it moves the window to the
  // chosen connection.
  form->cmbDBNameSelect();
  EXPECT_EQ(form->ConnectionWindow, first);
  EXPECT_EQ(form->pagData->count(), 2);
  EXPECT_EQ(Editor(*form).rfind("UPDATE S.T", 0), 0u);
  // A second SQL window, opened on the remaining newest connection. It shows that closing a
  // connection window takes only its own SQL windows with it.
  TfrmSQL* other = OpenFromMain();
  ASSERT_NE(other, form);

  // A QPointer turns null when its object is destroyed, so these tell which windows the closes
  // deleted.
  QPointer<TfrmSQL> firstWindow(form);
  QPointer<TfrmSQL> secondWindow(other);
  CloseFrame(first);
  EXPECT_TRUE(firstWindow.isNull()) << "closed with its connection window";
  ASSERT_FALSE(secondWindow.isNull());
  // The surviving window's box drops the closed connection.
  EXPECT_EQ(other->cmbDBName->count(), 1);
  CloseFrame(second);
  EXPECT_TRUE(secondWindow.isNull());
  // Every queued answer was used by a box that actually appeared.
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(SQLWindow, BindVariablesAreAskedThenBoundIntoTheResult) {
  TfrmObject* connection = Logon();
  connection->ExecSQL("CREATE SCHEMA S");
  connection->ExecSQL("CREATE TABLE S.T (A INTEGER, B VARCHAR(10))");
  connection->ExecSQL("INSERT INTO S.T VALUES (1, 'one')");
  connection->ExecSQL("INSERT INTO S.T VALUES (2, 'two')");
  connection->ExecSQL("COMMIT");
  TfrmSQL* form = OpenFromMain();
  SetText(*form, "SELECT B FROM S.T WHERE A = :A");
  // The handler is called directly with no sender. This first run stops to ask for the bind value,
  // so no data set is opened.
  form->actExecExecute(nullptr);
  EXPECT_EQ(Panel2(), "バインド変数値を入力して下さい。");
  ASSERT_FALSE(form->grdParam->isHidden());
  EXPECT_EQ(form->grdParam->Cells(0, 0), "バインド変数名");
  EXPECT_EQ(form->grdParam->Cells(1, 0), "値");
  EXPECT_EQ(form->grdParam->Cells(0, 1), "A");
  EXPECT_FALSE(form->fraData->cdsData.Active());

  // Only the value column takes what is typed.
  form->grdParam->setFocus();
  // Typing in the name column changes nothing; only the value column takes input.
  form->grdParam->FocusCell(0, 1);
  QTest::keyClicks(form->grdParam, "9");
  EXPECT_EQ(form->grdParam->Cells(0, 1), "A");
  form->grdParam->FocusCell(1, 1);
  // The keys go to the focused widget, which is the cell editor opened on the value cell. Return
  // commits "2" into the cell.
  QTest::keyClicks(QApplication::focusWidget(), "2");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(form->grdParam->Cells(1, 1), "2");
  // The second run binds A = 2, so exactly one row, "two", comes back.
  form->actExecExecute(nullptr);
  ASSERT_TRUE(form->fraData->cdsData.Active());
  EXPECT_EQ(form->fraData->cdsData.RecordCount(), 1);
  EXPECT_EQ(form->fraData->cdsData.AsString(0), "two");

  // ":X" sits inside a string literal of a CREATE, and the parameter grid stays hidden.
  SetText(*form, "CREATE TABLE S.U (A INTEGER, B VARCHAR(10) DEFAULT ':X')");
  form->actExecExecute(nullptr);
  EXPECT_TRUE(form->grdParam->isHidden()) << "CREATE never asks";
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].rfind(" SQLを実行しました。\r\n(対象：", 0), 0u);
}

TEST_F(SQLWindow, FailureSelectsTheStatementAndShowsTheDriversMessage) {
  Logon();
  TfrmSQL* form = OpenFromMain();
  // Both statements fail. Only one answer is queued, and only one box is recorded, so the run
  // stops after the first failure.
  SetText(*form, "SELECT 1 FROM S.NOSUCH\r\n;\r\nSELECT 2 FROM S.NOSUCH2");
  env.Dialogs().QueueMessage(IDOK);
  form->actExecExecute(nullptr);
  ASSERT_EQ(env.Dialogs().messages.size(), 1u) << "stopped after the first";
  const platform::MessageRequest& box = env.Dialogs().messages[0];
  EXPECT_NE(box.text.find("NOSUCH"), std::string::npos) << box.text;
  // The mask keeps the icon bits of the message box flags.
  EXPECT_EQ(box.flags & 0xF0u, static_cast<unsigned>(MB_ICONWARNING));
  ASSERT_EQ(box.checks.size(), 1u);
  EXPECT_EQ(box.checks[0].caption, "処理を続行する");
  // The driver's error position is mapped back into the editor, so the unknown name is selected.
  EXPECT_EQ(form->txtSQL->SelText(), "S.NOSUCH") << box.text;

  // A selection run places the caret in the selection's own rows.
  const std::string text = "SELECT 1 FROM RDBII_SYSTEM.RDBII_TABLE\r\nSELECT 1 FROM S.MISSING\r\n";
  SetText(*form, text);
  const int second = static_cast<int>(text.find("SELECT 1 FROM S."));
  // The selection runs from the start of the second line to just before the trailing CRLF. The
  // failure is then placed within the selected rows, not measured from the top of the text.
  form->txtSQL->SetSelection(second, static_cast<int>(text.size()) - 2);
  env.Dialogs().QueueMessage(IDOK);
  form->actExecExecute(nullptr);
  EXPECT_EQ(form->txtSQL->SelText(), "S.MISSING");
}

TEST_F(SQLWindow, FilesOpenSortedAppendedAndSaveAsUtf8) {
  Logon();
  TfrmSQL* form = OpenFromMain();
  WriteFile("b.sql", "SELECT 'b' FROM T\r\n");
  WriteFile("a.sql", "-- \x93\xfa\x96\x7b\r\nSELECT 'a' FROM T");  // "日本" in CP932
  // The files are queued as b then a, but the editor shows a before b: the chosen files are sorted
  // by name before they are appended. A line break is added after a.sql, which lacks a final one.
  env.Dialogs().QueueFiles({env.Path("b.sql"), env.Path("a.sql")});
  form->actOpen->trigger();
  EXPECT_EQ(Editor(*form), "-- 日本\r\nSELECT 'a' FROM T\r\nSELECT 'b' FROM T\r\n");
  // Loading files is not an undoable edit.
  EXPECT_FALSE(form->txtSQL->CanUndo());

  // Opening replaces the editor's text. When a file cannot be read, an error box appears and the
  // text read so far stays.
  env.Dialogs().QueueFiles({env.Path("a.sql"), env.Path("missing.sql")});
  form->actOpen->trigger();
  EXPECT_EQ(Editor(*form), "-- 日本\r\nSELECT 'a' FROM T\r\n") << "files read before the failure stay";
  EXPECT_EQ(env.Dialogs().messages.back().flags & 0xF0u, static_cast<unsigned>(MB_ICONERROR));

  // Files dropped on the window follow the same sorting as the open dialog.
  form->WMDropFiles({env.Path("b.sql"), env.Path("a.sql")});
  EXPECT_EQ(Editor(*form), "-- 日本\r\nSELECT 'a' FROM T\r\nSELECT 'b' FROM T\r\n");

  env.Dialogs().QueueFile(env.Path("out.sql"));
  form->actSave->trigger();
  // The save dialog proposes Script.sql, and the queued answer out.sql is where the file is
  // written.
  EXPECT_EQ(env.Dialogs().files.back().fileName, "Script.sql");
  EXPECT_EQ(Boxes().back(), "ファイルに出力しました。");
  QFile out(QString::fromStdString(env.Path("out.sql")));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // The raw bytes are compared with the UTF-8 literal, so the file holds UTF-8 with the CRLF line
  // ends kept.
  EXPECT_EQ(out.readAll().toStdString(), "-- 日本\r\nSELECT 'a' FROM T\r\nSELECT 'b' FROM T\r\n");
}

TEST_F(SQLWindow, RunsRecordChangedTextsAndTheActionsStepThroughThem) {
  Logon();
  TfrmSQL* form = OpenFromMain();
  const std::string first = "SELECT 1 AS A FROM RDBII_SYSTEM.RDBII_TABLE\r\n";
  const std::string second = "SELECT 2 AS B FROM RDBII_SYSTEM.RDBII_TABLE\r\n";
  SetText(*form, first);
  form->actExecExecute(nullptr);
  // Running the same unchanged text twice writes one history file.
  form->actExecExecute(nullptr);
  EXPECT_EQ(SQLLogFiles.size(), 1u) << "an unchanged text is recorded once";
  SetText(*form, second);
  form->actExecExecute(nullptr);
  ASSERT_EQ(SQLLogFiles.size(), 2u);
  // Index 0 is the newest entry, selected after a run.
  EXPECT_EQ(form->LogIndex, 0);

  // Previous moves toward older entries: index 1 is the first text.
  form->actPrev->trigger();
  EXPECT_EQ(form->LogIndex, 1);
  EXPECT_EQ(Editor(*form), first);
  form->actPrev->trigger();
  EXPECT_EQ(form->LogIndex, 1) << "at the oldest nothing happens";
  // Running a loaded entry that was not edited adds no history file.
  form->actExecExecute(nullptr);
  EXPECT_EQ(SQLLogFiles.size(), 2u) << "a loaded entry run unchanged is not recorded";
  form->LogIndex = 1;
  // From index 1, next goes back to 0, the second text.
  form->actNext->trigger();
  EXPECT_EQ(Editor(*form), second);
  // Stepping past the newest entry gives index -1 and an empty editor.
  form->actNext->trigger();
  EXPECT_EQ(form->LogIndex, -1);
  EXPECT_FALSE(form->actExec->isEnabled()) << "stepped past the newest: empty";
  form->actNext->trigger();
  EXPECT_EQ(form->LogIndex, -1);
  // From -1, previous loads the newest entry again.
  form->actPrev->trigger();
  EXPECT_EQ(Editor(*form), second);

  // A history file that cannot be written stops the run before any statement.
  WriteFile("blocked", "");
  // TempDir names an existing plain file used as a directory, so no history file can be created
  // under it. The run ends with a single error box and no result box, and the history count stays
  // at two.
  AppOption.TempDir = env.Path("blocked") + "/";
  SetText(*form, "DELETE FROM RDBII_SYSTEM.RDBII_TABLE\r\n");
  form->actExec->trigger();
  EXPECT_EQ(SQLLogFiles.size(), 2u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(env.Dialogs().messages[0].flags & 0xF0u, static_cast<unsigned>(MB_ICONERROR));
}

TEST_F(SQLWindow, CodeAssistRequestAsksTheCatalogueThroughTheWindowsQuery) {
  TfrmObject* connection = Logon();
  connection->ExecSQL("CREATE SCHEMA S");
  TfrmSQL* form = OpenFromMain();
  AppOption.CodeAssist = true;
  const std::string text = "SELECT * FROM S.";
  SetText(*form, text);
  form->txtSQL->setFocus();
  // The caret is placed at the end of the first row, right after "S.".
  form->txtSQL->SetRowCol(0, static_cast<int>(text.size()));
  EXPECT_TRUE(SendFormMessage(form, kMsgCodeAssist, 1, 1));
  // A non-empty SQL in the window's own query shows that the catalogue was asked through it.
  EXPECT_NE(form->qrySQL.SQL(), "") << testing::PrintToString(Boxes());
}

// "履歴" loads the entry picked in the history dialog; leaving the dialog
// without a pick leaves the editor and the position alone.
TEST_F(SQLWindow, TheHistoryDialogsChoiceIsLoaded) {
  Logon();
  TfrmSQL* form = OpenFromMain();
  const Lines texts[] = {{"SELECT 1", "FROM A"}, {"SELECT 2 FROM B"}, {"SELECT 3 FROM C"}};
  // Each text is recorded in turn, so the dialog lists them newest first, as the existing comment
  // says.
  for (const Lines& text : texts) RecordSQLLog(text);  // newest first: C, B, A
  // Over a typed text, picks `row` in the dialog and leaves it by `button`.
  const auto pick = [form](int row, QToolButton* TfrmSQLLog::*button) {
    SetText(*form, "typed\r\n");
    WhenShown<TfrmSQLLog>([row, button](TfrmSQLLog& dialog) {
      dialog.lstSQL->setCurrentRow(row);
      (dialog.*button)->click();
    });
    form->actLog->trigger();
  };
  // Row 2 is the oldest entry, A. Its lines are joined with CRLF, including a final one.
  pick(2, &TfrmSQLLog::btnSelect);
  EXPECT_EQ(form->LogIndex, 2);
  EXPECT_EQ(Editor(*form), "SELECT 1\r\nFROM A\r\n");
  EXPECT_FALSE(form->txtSQL->Modified()) << "an entry run unchanged is not recorded again";

  // Leaving by exit keeps the typed text and the index set by the earlier pick.
  pick(0, &TfrmSQLLog::btnExit);
  EXPECT_EQ(form->LogIndex, 2);
  EXPECT_EQ(Editor(*form), "typed\r\n");
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// F6, a typed "." and Ctrl+Space open the list for the word before the
// caret; the empty word's list holds the schemas and the reserved words.
TEST_F(SQLWindow, CompletionOpensTheListForTheWordBeforeTheCaret) {
  TfrmObject* connection = Logon();
  connection->ExecSQL("CREATE SCHEMA S");
  // The stand-in describes only its sample's tables, so S.T is described here.
  const std::string schema = " FROM RDBII_SYSTEM.RDBII_SCHEMA S WHERE S.SCHEMA_NAME = 'S'";
  // Catalogue rows are written for table T in schema S, with columns A and B. The expected list
  // below shows these two columns as INTEGER and CHAR VARYING.
  testing_odbc::WriteCatalogue(*connection,
                               "INSERT INTO RDBII_SYSTEM.RDBII_TABLE SELECT S.DB_CODE, S.DB_NAME, S.SCHEMA_CODE, "
                               "S.SCHEMA_NAME, 900001, 'T', 'BS', 'ADMIN', '', 'YES', 'N'" + schema);
  const std::string column = "INSERT INTO RDBII_SYSTEM.RDBII_COLUMN SELECT S.DB_CODE, S.SCHEMA_CODE, 900001, ";
  testing_odbc::WriteCatalogue(*connection, column + "1, 'A', 1, 'IN', NULL, NULL, 9, 0, 10, 'YES', NULL" + schema);
  testing_odbc::WriteCatalogue(*connection, column + "2, 'B', 2, 'CV', 10, 10, NULL, NULL, NULL, 'YES', NULL" + schema);
  connection->ExecSQL("COMMIT");
  TfrmSQL* form = OpenFromMain();
  AppOption.CodeAssist = true;
  TovMemo& editor = *form->txtSQL;
  // The reserved words come from the editor's own list.
  const std::vector<std::string> words = editor.ReserveWordList().Strings();
  ASSERT_FALSE(words.empty()) << "the main window's reserved words";
  // For the empty word the list is the schema S first, then every reserved word, in the editor's
  // order, as a keyword.
  Items schemaAndWords{{"S", "SCHEMA", 4}};
  Items wordsSE;
  for (const std::string& word : words) {
    schemaAndWords.push_back({word, "KEYWORD", 10});
    if (word.rfind("SE", 0) == 0) wordsSE.push_back({word, "KEYWORD", 10});
  }
  // More than one word must start with SE, so that case compares a list of several entries.
  ASSERT_GT(wordsSE.size(), 1u);
  struct Case {
    std::string text;
    std::function<void()> ask;
    Items shown;
  };
  const Case cases[] = {
      {"", [&] { QTest::keyClick(&editor, Qt::Key_F6); }, schemaAndWords},
      {"SELECT S.T", [&] { QTest::keyClick(&editor, '.'); },
       {{"*", "", -1}, {"A", "INTEGER", -1}, {"B", "CHAR VARYING", -1}}},
      {"SELECT * FROM T WHERE SE", [&] { QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier); }, wordsSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Any popup left by the previous case is closed first, so the popup read below is the one this
    // case opened.
    editor.CloseCodeAssist();
    SetText(*form, c.text);
    editor.setFocus();
    // The caret is put at the end of the text, where the word before it is read.
    editor.SetRowCol(0, static_cast<int>(c.text.size()));
    c.ask();
    TovCodeAssist* popup = editor.CodeAssist();
    ASSERT_NE(popup, nullptr) << testing::PrintToString(Boxes());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->Candidates().Matches(), c.shown);
  }
  // No case raised a message box.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SQLWindow, ClosesWhenItsConnectionLeavesTheList) {
  TfrmObject* first = Logon();
  TfrmObject* second = Logon();
  TfrmSQL* form = OpenFromMain();
  ASSERT_EQ(form->ConnectionWindow, second);
  QPointer<TfrmSQL> guard(form);
  main->RemoveConnectionEntry(first);
  // The window keeps running while its own connection is still listed. Only the removed entry
  // leaves its box.
  SendFormMessage(form, kMsgConnectionsChanged);
  ASSERT_FALSE(guard.isNull());
  EXPECT_EQ(form->cmbDBName->count(), 1);
  EXPECT_EQ(form->cmbDBName->currentText().toStdString(), "ADMIN @ ORVTEST");
  main->RemoveConnectionEntry(second);
  SendFormMessage(form, kMsgConnectionsChanged);
  // Removing the window's own connection closes it through a deferred delete. The posted delete
  // events are sent here so that the guard can turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

TEST_F(SQLWindow, ASelectionRunsAloneButTheWholeTextIsRecorded) {
  Logon();
  TfrmSQL* form = OpenFromMain();
  const std::string text = "SELECT 1 AS A FROM RDBII_SYSTEM.RDBII_TABLE\r\nSELECT 2 AS B FROM RDBII_SYSTEM.RDBII_TABLE\r\n";
  SetText(*form, text);
  const int second = static_cast<int>(text.find("SELECT 2"));
  // Only the second statement, without its trailing CRLF, is selected and run.
  form->txtSQL->SetSelection(second, static_cast<int>(text.size()) - 2);
  form->actExecExecute(nullptr);
  ASSERT_TRUE(form->fraData->cdsData.Active());
  EXPECT_EQ(form->fraData->cdsData.Fields()[0].FieldName, "B");
  ASSERT_EQ(SQLLogFiles.size(), 1u);
  std::string recorded;
  // The entry's lines are joined with CRLF after each one, so they can be compared with the full
  // editor text.
  for (const std::string& line : ReadSQLLogEntry(0)) recorded += line + "\r\n";
  EXPECT_EQ(recorded, text);
}

TEST_F(SQLWindow, SizesAreKeptUnderExecSql) {
  Logon();
  TfrmSQL* form = OpenFromMain();
  // The frame, not the form, is resized, because the stored size is taken from the MDI frame.
  QWidget* frame = form->parentWidget();
  frame->resize(640, 480);
  CloseFrame(form);
  // The scope closes the registry key when it ends, which puts the later open and reads in their
  // own span.
  platform::KeyScope key(AppRegistry);
  // Opened without creating it: closing the window must already have written the key.
  ASSERT_TRUE(AppRegistry.OpenKey(GuiKey("EXECSQL"), false));
  EXPECT_EQ(AppRegistry.ReadInteger("Width"), 640);
  EXPECT_EQ(AppRegistry.ReadInteger("Height"), 480);
  EXPECT_GT(AppRegistry.ReadInteger("SQLHeight"), 0);
}

// What a child's frame may take around its window: title bar and borders.
constexpr int kFrameAllowance = 40;

// Fresh windows open at their design size, as far as the MDI area has
// room, and within it; a size stored from a window squeezed to a title bar
// is ignored, and so is an editor height of nothing.
TEST_F(SQLWindow, WindowsOpenAtTheirDesignSizeAndIgnoreSqueezedStoredSizes) {
  const QSize objectDesign(640, 440);
  const QRect area = main->mdiArea->viewport()->rect();
  // The design size is cut to the area minus the frame allowance in each direction. For example, a
  // 640x480 design in a 600x500 area must reach at least 560x460.
  const auto atLeast = [&area](QSize size, QSize design) {
    design = design.boundedTo(area.size() - QSize(kFrameAllowance, kFrameAllowance));
    return size.width() >= design.width() && size.height() >= design.height();
  };
  const QSize sqlDesign(640, 480);
  TfrmObject* object = Logon();
  // Pending events let the new window reach its laid-out size before it is measured.
  QCoreApplication::processEvents();
  EXPECT_TRUE(atLeast(object->size(), objectDesign)) << object->width() << "x" << object->height();
  TfrmSQL* fresh = OpenFromMain();
  ASSERT_NE(fresh, nullptr);
  QCoreApplication::processEvents();
  EXPECT_TRUE(atLeast(fresh->size(), sqlDesign)) << fresh->width() << "x" << fresh->height();
  // The whole frame fits inside the MDI area.
  EXPECT_TRUE(area.contains(fresh->parentWidget()->geometry()));
  CloseFrame(fresh);
  {
    platform::KeyScope key(AppRegistry);
    ASSERT_TRUE(AppRegistry.OpenKey(GuiKey("EXECSQL"), true));
    // Tiny stored values: a frame cut down to its title bar and a near-empty editor height. The
    // next window must ignore them.
    AppRegistry.WriteInteger("Width", 120);
    AppRegistry.WriteInteger("Height", 28);
    AppRegistry.WriteInteger("SQLHeight", 30);
  }
  TfrmSQL* again = OpenFromMain();
  ASSERT_NE(again, nullptr);
  QCoreApplication::processEvents();
  EXPECT_TRUE(atLeast(again->size(), sqlDesign)) << again->width() << "x" << again->height();
  // The editor panel takes more than half of the window's height.
  EXPECT_GT(again->pnlSQL->height(), again->height() / 2) << "the editor takes its default share";
}

// The frames show the program's icon or the window's own, never the toolkit's.
TEST_F(SQLWindow, EveryChildWindowCarriesTheProgramsIconOrItsOwn) {
  constexpr int kIconSize = 16;
  Logon();
  ASSERT_NE(OpenFromMain(), nullptr);
  // Icons are compared as 16-pixel images, because QIcon objects cannot be compared directly.
  const auto image = [](const QIcon& icon) { return icon.pixmap(kIconSize).toImage(); };
  const QList<QMdiSubWindow*> frames = main->mdiArea->subWindowList();
  // The object window and the SQL window.
  ASSERT_EQ(frames.size(), 2);
  for (QMdiSubWindow* frame : frames) {
    const bool sql = qobject_cast<TfrmSQL*>(frame->widget()) != nullptr;
    SCOPED_TRACE(sql ? "SQL window" : "object window");
    ASSERT_FALSE(frame->windowIcon().isNull());
    // The SQL frame shows its widget's own icon, and the object frame shows the program's icon.
    EXPECT_EQ(image(frame->windowIcon()), image(sql ? frame->widget()->windowIcon() : imgMain().Icon(0)));
  }
  EXPECT_EQ(image(main->windowIcon()), image(imgMain().Icon(0)));
}

// Run and save follow the text as they are asked about it after each edit,
// reading only its start.
TEST_F(SQLWindow, RunAndSaveAreEnabledByTheTextAfterEachEdit) {
  Logon();
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  struct Case {
    const char* text;
    bool run, save;
  };
  // A single CRLF enables save but not run. A second CRLF, or any character, enables run as well.
  const Case cases[] = {{"", false, false},      {"\r\n", false, true},  {"\r\n\r\n", true, true},
                        {"\r\n ", true, true}, {" ", true, true},      {"SELECT 1\r\n", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    SetText(*form, c.text);
    EXPECT_EQ(form->actExec->isEnabled(), c.run);
    EXPECT_EQ(form->actSave->isEnabled(), c.save);
  }
}

// What escapes a handler of the window is shown as the program's error and
// the user goes on with the window as it was: here a key handler of the
// editor made to fail once (a test's filter of its keys).
TEST_F(SQLWindow, AnErrorEscapingAHandlerIsShownAndTheWindowGoesOn) {
  class FailOnce : public QObject {
   public:
    bool armed = true;

   protected:
    bool eventFilter(QObject*, QEvent* event) override {
      // std::exchange returns true on the first key press and clears the flag, so only that key
      // throws. Returning false lets every other event go through.
      if (event->type() == QEvent::KeyPress && std::exchange(armed, false)) throw EDatabaseError("the key failed");
      return false;
    }
  } failOnce;
  Logon();
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  form->txtSQL->setFocus();
  form->txtSQL->installEventFilter(&failOnce);
  // The failed key adds nothing to the text, and its error is shown in an error box.
  QTest::keyClick(form->txtSQL, Qt::Key_X);
  EXPECT_EQ(Boxes(), Lines{"the key failed"});
  ASSERT_FALSE(env.Dialogs().messages.empty());
  EXPECT_EQ(env.Dialogs().messages[0].flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(Editor(*form), "");
  // Typing after the failure works, so the window goes on as before.
  QTest::keyClicks(form->txtSQL, "SELECT 7 AS N FROM RDBII_SYSTEM.RDBII_TABLE");
  EXPECT_EQ(Editor(*form), "SELECT 7 AS N FROM RDBII_SYSTEM.RDBII_TABLE");
  ASSERT_TRUE(form->actExec->isEnabled());
  form->actExec->trigger();
  EXPECT_TRUE(form->fraData->cdsData.Active());
  // The SELECT shows a page, not a box, so the only box is still the earlier error.
  EXPECT_EQ(Boxes(), Lines{"the key failed"});
}

TEST_F(SQLWindow, TheSqlWindowCommandRunsItsText) {
  // The command opens the window with the text and runs it at once.
  TfrmSQL* form = RunSQLWindowCommand("SELECT 7 AS N FROM RDBII_SYSTEM.RDBII_TABLE");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->fraData->cdsData.Active());
}

// Only results take pages: the statements between them share one spare
// result, which the next result set takes. A page makes its frame when
// first shown.
TEST_F(SQLWindow, StatementsWithoutResultsMakeNoFrames) {
  TfrmObject* connection = Logon();
  connection->ExecSQL("CREATE SCHEMA S");
  connection->ExecSQL("CREATE TABLE S.T (A INTEGER)");
  connection->ExecSQL("COMMIT");
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  std::string script = "SELECT COUNT(*) AS N FROM S.T\r\n;\r\n";
  // Twenty INSERTs lie between two counting SELECTs, and a final INSERT follows the last SELECT.
  for (int i = 0; i < 20; ++i) script += "INSERT INTO S.T VALUES (" + std::to_string(i) + ")\r\n;\r\n";
  script += "SELECT COUNT(*) AS N FROM S.T\r\n;\r\nINSERT INTO S.T VALUES (99)";
  SetText(*form, script);
  // The queued answer ticks the box's single check, which stops later result boxes. So 21 INSERTs
  // raise only the first box.
  env.Dialogs().QueueMessage(IDOK, {true});  // no further result boxes
  form->actExec->trigger();
  EXPECT_EQ(env.Dialogs().messages.size(), 1u);
  // One page for each SELECT; the INSERTs take no pages of their own.
  ASSERT_EQ(form->pagData->count(), 2);
  EXPECT_TRUE(form->pagData->tabBar()->isVisible()) << "the tabs are shown again after the run";
  EXPECT_EQ(Frames(*form), 1u) << "the window's own frame alone";
  form->pagData->setCurrentIndex(1);
  auto* second = dynamic_cast<TfraData*>(form->pagData->widget(1));
  ASSERT_NE(second, nullptr);
  // The second count comes after the twenty inserts.
  EXPECT_EQ(second->cdsData.AsString(0), "20");
  EXPECT_EQ(Frames(*form), 2u) << "and the page shown";
  form->pagData->setCurrentIndex(0);

  // A run while the window is hidden leaves the tabs to show with it.
  QWidget* frame = form->parentWidget();
  // The run happens while the frame is hidden, and the tab bar must show once the frame is shown
  // again.
  frame->hide();
  env.Dialogs().QueueMessage(IDOK, {true});
  form->actExec->trigger();
  frame->show();
  EXPECT_TRUE(form->pagData->tabBar()->isVisible());
}

// A page's spreadsheet output renews a closed result through its owner.
TEST_F(SQLWindow, RenewingAResultRunsTheWindowAgain) {
  TfrmSQL* window = RunSQLWindowCommand("SELECT 7 AS N FROM RDBII_SYSTEM.RDBII_TABLE");
  ASSERT_NE(window, nullptr);
  TfrmSQL& form = *window;
  // The result is closed first, so only the renewal below can make it active again.
  form.fraData->cdsData.Close();
  // RenewResult is reached through the TDataOwner interface, as a page's output calls it.
  static_cast<TDataOwner&>(form).RenewResult();
  EXPECT_TRUE(form.fraData->cdsData.Active());
}

// A later page's spreadsheet output that asks for the latest data runs
// the window again, which makes that page anew: the output ends there and
// the run's new pages show.
TEST_F(SQLWindow, RenewingALaterPagesResultShowsTheNewRun) {
  TfrmSQL* window = RunSQLWindowCommand("SELECT 7 AS N FROM RDBII_SYSTEM.RDBII_TABLE\r\n;\r\n"
                                        "SELECT 8 AS M FROM RDBII_SYSTEM.RDBII_TABLE");
  ASSERT_NE(window, nullptr);
  TfrmSQL& form = *window;
  ASSERT_EQ(form.pagData->count(), 2);
  form.pagData->setCurrentIndex(1);
  auto* page = dynamic_cast<TfraData*>(form.pagData->widget(1));
  ASSERT_NE(page, nullptr);
  // Both options are set, so the output asks for fresh data and opens its file dialog.
  AppOption.ExcelRefresh = true;
  AppOption.ExcelDialog = true;
  const std::string target = env.Path("renewed.xlsx");
  env.Dialogs().QueueFile(target);
  const QPointer<TfraData> shown(page);
  // The output runs the window again, which deletes this page's frame; so the shown guard turns
  // null.
  page->btnExcel->trigger();
  EXPECT_TRUE(shown.isNull()) << "the page was made anew";
  ASSERT_EQ(form.pagData->count(), 2);
  EXPECT_EQ(form.pagData->currentIndex(), 0);
  // The new second page has no frame yet. No file is written and no box appears.
  EXPECT_EQ(form.pagData->widget(1), nullptr);
  EXPECT_EQ(form.fraData->cdsData.AsString(0), "7");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
  EXPECT_EQ(Boxes(), Lines{});
}

// Each statement of a script reports the rows it changed itself, also
// while the connection writes its client SQL trace as the sample's does.
TEST_F(SQLWindow, ReportsTheRowsEachStatementChanged) {
  // The trace directory must exist so that the connection can write its client SQL trace during
  // the run.
  QDir().mkpath(QString::fromStdString(odbc.Path("trace")));
  TfrmObject* connection = Logon();
  connection->ExecSQL("CREATE SCHEMA S");
  connection->ExecSQL("CREATE TABLE S.T (A INTEGER, B VARCHAR(4))");
  connection->ExecSQL("CREATE TABLE S.U (A INTEGER, B VARCHAR(4))");
  // The recursive query inserts rows A = 1..1000, each with B = 'x'.
  connection->ExecSQL(
      "INSERT INTO S.T WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R WHERE N < 1000) "
      "SELECT N, 'x' FROM R");
  connection->ExecSQL("COMMIT");
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  SetText(*form,
          "UPDATE S.T SET B = 'y' WHERE A = 0\r\n;\r\nUPDATE S.T SET B = 'y' WHERE A = 1\r\n;\r\n"
          "UPDATE S.T SET B = 'z'\r\n;\r\nDELETE FROM S.T WHERE A <= 10\r\n;\r\n"
          "INSERT INTO S.U SELECT A, B FROM S.T WHERE A <= 20\r\n;\r\nDELETE FROM S.U");
  // One answer for each of the six statements' boxes.
  for (int i = 0; i < 6; ++i) env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  const auto counted = [](int rows) { return " SQLを実行しました。\r\n(対象：" + std::to_string(rows) + " レコード )"; };
  // No row has A=0, which gives 0. Then one row with A=1, all 1000 rows, the ten rows A<=10, the
  // ten copied rows A 11..20, and the ten rows deleted from S.U.
  EXPECT_EQ(Boxes(), (Lines{counted(0), counted(1), counted(1000), counted(10), counted(10), counted(10)}));
}

// Statements that each end in ";" on their own line make one statement
// under the separator-line rule; the server refuses it and says why.
TEST_F(SQLWindow, SeveralStatementsSentAsOneAreRefusedWithTheirReason) {
  TfrmObject* connection = Logon();
  connection->ExecSQL("CREATE SCHEMA S");
  connection->ExecSQL("CREATE TABLE S.T (A INTEGER)");
  connection->ExecSQL("COMMIT");
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  // Each ";" ends its line instead of standing on its own line, so the whole text is sent as one
  // statement.
  SetText(*form, "INSERT INTO S.T VALUES (1);\r\nINSERT INTO S.T VALUES (2);\r\n");
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0],
            "[Symfoware Stand-in] JYP3010E 複数のSQL文を1つの文として実行することはできません: 1 行 27 列の "
            "\";\" の後に次の文があります");
  // The server's refusal is shown with the warning icon.
  EXPECT_EQ(env.Dialogs().messages[0].flags & MB_ICONWARNING, unsigned{MB_ICONWARNING});
}

// Scripts with remark lines, trailing comments and formatted text run on
// the server as the statements they hold; a formatted script is formatted
// by the main window's action, as the user does.
TEST_F(SQLWindow, ScriptsRunAsWrittenOnTheServer) {
  // The suffix that a result frame adds behind a statement; it is cut off before comparing.
  constexpr char kLockModeOption[] = "\r\n WITH OPTION LOCK_MODE";
  TfrmObject* connection = Logon();
  for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER, B INTEGER)", "COMMIT"})
    connection->ExecSQL(sql);
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  for (const testing_scripts::ScriptCase& c : testing_scripts::ScriptCases()) {
    // Only accepted cases are run here.
    if (!c.accepted) continue;
    SCOPED_TRACE(c.name);
    // The option and the window's box both get the case's separator, because the formatting
    // follows the box.
    AppOption.Separator = c.separator;
    form->txtSeparater->setText(QString::fromStdString(c.separator));
    SetText(*form, JoinSQLLines(c.lines));
    if (c.formatted) {
      FormatFromMain(*form);
      // The main window's formatting must give exactly the case's formatted lines.
      EXPECT_EQ(Editor(*form), JoinSQLLines(testing_scripts::ScriptLines(c)));
    }
    // The journal and the boxes are cleared for each case, so only this case's statements are
    // compared.
    symfoware::ClearStatementJournal();
    env.Dialogs().messages.clear();
    form->actExec->trigger();
    Lines sent;
    for (const symfoware::TJournalEntry& entry : symfoware::StatementJournal()) {
      EXPECT_EQ(entry.Error, "") << entry.Statement;
      // A result frame asks for its lock mode behind the statement.
      sent.push_back(entry.Statement.substr(0, entry.Statement.rfind(kLockModeOption)));
    }
    Lines expected;
    // The text up to and including the first space of each expected entry is dropped before
    // comparing.
    for (const std::string& statement : c.window) expected.push_back(statement.substr(statement.find(' ') + 1));
    EXPECT_EQ(sent, expected);
  }
}

// A wide DECIMAL keeps every digit through the window's arithmetic, and an
// expression over it orders by value.
TEST_F(SQLWindow, WideDecimalsStayExactAndOrderByValue) {
  TfrmObject* connection = Logon();
  connection->ExecSQL("CREATE SCHEMA S");
  connection->ExecSQL("CREATE TABLE S.L (K INTEGER, N DECIMAL(31,2))");
  // One wide value, small ones of both signs, and a NULL.
  for (const char* row : {"(1, 12345678901234567890.12)", "(2, -5)", "(3, 9)", "(4, 100)", "(5, NULL)"})
    connection->ExecSQL(std::string("INSERT INTO S.L VALUES ") + row);
  connection->ExecSQL("COMMIT");
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  // The UPDATE adds 100 to row 1: 12345678901234567890.12 + 100 = 12345678901234567990.12.
  // COALESCE turns the NULL into 0.
  SetText(*form, "UPDATE S.L SET N = N + 100 WHERE K = 1\r\n;\r\nSELECT COALESCE(N, 0) AS C FROM S.L ORDER BY C");
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  EXPECT_EQ(Boxes(), Lines{" SQLを実行しました。\r\n(対象：1 レコード )"});
  std::vector<std::string> values;
  // The result is walked from First until Eof, reading the single column of each row.
  for (form->fraData->cdsData.First(); !form->fraData->cdsData.Eof(); form->fraData->cdsData.Next())
    values.push_back(form->fraData->cdsData.AsString(0));
  EXPECT_EQ(values, (std::vector<std::string>{"-5", "0", "9", "100", "12345678901234567990.12"}));
}

}  // namespace
