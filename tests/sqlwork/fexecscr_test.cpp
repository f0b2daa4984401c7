#include "sqlwork/fexecscr.h"

#include <gtest/gtest.h>

#include <QToolBar>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFontMetrics>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeView>

#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/fmainactcore.h"
#include "app/core/ovreg.h"
#include "platform/gui/qtplatform.h"
#include "platform/windowinput.h"
#include "editor/ovmemo.h"
#include "platform/gui/wingdi.h"
#include "sqlwork/fsql.h"
#include "standin/symfoware/session/standin.h"
#include "tests/sqlwork/core/script_cases.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "tests/standin/tools_sample.h"
#include "ui/ovstdctl.h"

namespace {

using testing_sqlwork::Lines;

class ScriptWindow : public testing_sqlwork::SQLWindow {
 protected:
  ScriptWindow() { AppOption.ScrExecDir.clear(); }

  // A logon with the text table S.U (C VARCHAR(40)), the SQL window and
  // the runner, each opened from the main window's menu.
  struct TLiteralWindows {
    TfrmObject* connection = nullptr;
    TfrmSQL* window = nullptr;
    TfrmExecScript* runner = nullptr;
  };
  TLiteralWindows OpenLiteralWindows() {
    TLiteralWindows opened;
    opened.connection = Logon();
    for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.U (C VARCHAR(40))", "COMMIT"})
      opened.connection->ExecSQL(sql);
    main->actMain->Action("actViewSQL")->trigger();
    if (Windows().size() == 1) opened.window = Windows().front();
    opened.runner = OpenRunner();
    return opened;
  }
  // The value a run stored in S.U, emptied for the next.
  static std::string TakeStored(TfrmObject& connection) {
    const std::string value = connection.OpenSQL("SELECT C FROM S.U").AsString(size_t{0});
    connection.ExecSQL("DELETE FROM S.U");
    return value;
  }
  // What the SQL window's text stores, run by a click on its run button.
  static std::string WindowStores(const TLiteralWindows& opened) {
    QTest::mouseClick(opened.window->tolCmd->widgetForAction(opened.window->actExec), Qt::LeftButton);
    return TakeStored(*opened.connection);
  }
  // What the script file `path` stores, dropped on the runner and run by a
  // click on its run button, its questions answered yes and OK.
  std::string RunnerStores(const TLiteralWindows& opened, const std::string& path) {
    opened.runner->WMDropFiles({path});
    env.Dialogs().QueueMessage(IDYES, {true, false});
    env.Dialogs().QueueMessage(IDOK);
    QTest::mouseClick(opened.runner->tolCmd->widgetForAction(opened.runner->actExec), Qt::LeftButton);
    return TakeStored(*opened.connection);
  }
  // A logon with the table S.T (A INTEGER).
  TfrmObject* LogonWithTable() {
    TfrmObject* connection = Logon();
    for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER)", "COMMIT"}) connection->ExecSQL(sql);
    return connection;
  }
  TfrmExecScript* OpenRunner() {
    QAction* action = main->actMain->Action("actViewScript");
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    for (QWidget* w : main->ChildWindows())
      if (auto* form = qobject_cast<TfrmExecScript*>(w)) return form;
    return nullptr;
  }
  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = env.Path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static Lines Entries(TfrmExecScript& form) {
    Lines paths;
    for (const TScriptEntry& e : form.Scripts()) paths.push_back(e.Path);
    return paths;
  }
  static Lines Log(TfrmExecScript& form) {
    Lines lines;
    for (int i = 0; i < form.txtLog->Lines().GetCount(); ++i) lines.push_back(form.txtLog->Lines().Get(i));
    return lines;
  }
  static Lines Journal() {
    Lines statements;
    for (const symfoware::TJournalEntry& e : symfoware::StatementJournal()) statements.push_back(e.Statement);
    return statements;
  }
};

TEST_F(ScriptWindow, TheMenuOpensTheRunnerWhichRunsItsFilesOnTheConnection) {
  TfrmObject* connection = LogonWithTable();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "スクリプト実行 - ADMIN @ ORVTEST");
  EXPECT_EQ(form->mnuMain->title().toStdString(), "スクリプト実行(&O)");
  QApplication::processEvents();
  ASSERT_FALSE(main->menuBar()->actions().isEmpty());
  EXPECT_EQ(main->menuBar()->actions().front()->menu(), form->mnuMain) << "merged into the main window's bar";
  EXPECT_FALSE(form->actExec->isEnabled()) << "nothing to run yet";

  const std::string b = Script("b.sql", "REM the second\r\nUPDATE S.T SET A = A + 10\r\n");
  const std::string a = Script("a.sql", "INSERT INTO S.T VALUES (1)\r\n  ;  \r\nremark\r\nINSERT INTO S.T VALUES (2)\r\n;\r\n");
  form->WMDropFiles({b, a});
  EXPECT_EQ(Entries(*form), (Lines{a, b})) << "dropped files sorted";
  EXPECT_TRUE(form->actExec->isEnabled());

  symfoware::ClearStatementJournal();
  env.Dialogs().QueueMessage(IDYES, {true, false});
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  EXPECT_EQ(Journal(), (Lines{"INSERT INTO S.T VALUES (1)", "INSERT INTO S.T VALUES (2)", "UPDATE S.T SET A = A + 10"}));
  EXPECT_EQ(Log(*form), (Lines{"", "スクリプト実行 [ " + a + " ]", "《正常終了》", "《正常終了》", "",
                               "スクリプト実行 [ " + b + " ]", "《正常終了》"}));
  EXPECT_EQ(Boxes(), (Lines{"スクリプトを実行しますか？", "スクリプトの実行を終了しました。"}));
  EXPECT_EQ(Panel2().find("[ESC]"), std::string::npos) << "the run's progress text went: " << Panel2();
  EXPECT_TRUE(Entries(*form).empty()) << "clean files removed";
  EXPECT_TRUE(AppOption.ScriptCompDel);
  TovSQLQuery& rows = connection->OpenSQL("SELECT SUM(A) FROM S.T");
  EXPECT_EQ(rows.AsString(size_t{0}), "23");
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// A file written elsewhere: a byte-order mark before its first statement,
// LF line ends, and literals whose lines end as the file has them.
// At its first size the runner shows its whole bar: the data source's
// combo and the separator stand on it, not behind its "»".
TEST_F(ScriptWindow, TheFirstSizeShowsTheWholeBar) {
  Logon();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  QCoreApplication::processEvents();
  for (QWidget* tail : {static_cast<QWidget*>(form->cmbDBName), static_cast<QWidget*>(form->txtSeparator)}) {
    EXPECT_TRUE(tail->isVisible()) << tail->metaObject()->className();
    EXPECT_TRUE(form->tolCmd->rect().contains(QRect(tail->mapTo(form->tolCmd, QPoint(0, 0)), tail->size())));
  }
}

TEST_F(ScriptWindow, AByteOrderMarkIsNoTextAndALiteralKeepsItsLineEnds) {
  TfrmObject* connection = Logon();
  for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.U (C VARCHAR(20))", "COMMIT"}) connection->ExecSQL(sql);
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  form->WMDropFiles({Script("lf.sql", "\xEF\xBB\xBFINSERT INTO S.U\nVALUES ('a\nb\r\nc')\n;\nDELETE FROM S.U\n"
                                      "WHERE C = 'x\ny'\n")});
  symfoware::ClearStatementJournal();
  env.Dialogs().QueueMessage(IDYES, {true, false});
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  EXPECT_EQ(Journal(), (Lines{"INSERT INTO S.U\r\nVALUES ('a\nb\r\nc')", "DELETE FROM S.U\r\nWHERE C = 'x\ny'"}));
  EXPECT_EQ(connection->OpenSQL("SELECT C FROM S.U").AsString(size_t{0}), "a\nb\r\nc");
  EXPECT_TRUE(Entries(*form).empty()) << "the file ran cleanly";
}

// One script tried in the SQL window and then run by the script runner,
// each started by a click on its run button: the literal running over the
// file's lines is stored alike by both, its line breaks as the file has
// them.
TEST_F(ScriptWindow, TheSQLWindowAndTheRunnerStoreAFilesLiteralAlike) {
  struct Case {
    const char* what;
    std::string file;
    std::string stored;
  };
  const Case cases[] = {
      {"LF", "INSERT INTO S.U\nVALUES ('a\nb\nc')\n", "a\nb\nc"},
      {"CR LF", "INSERT INTO S.U\r\nVALUES ('a\r\nb')\r\n;\r\n", "a\r\nb"},
      {"CR, mixed and a byte-order mark", "\xEF\xBB\xBFINSERT INTO S.U VALUES ('a\nb\r\nc\rd')", "a\nb\r\nc\rd"},
      {"a comment before it and blanks inside it",
       "-- notes\nINSERT INTO S.U (\"C\") VALUES (' a \n b ') -- done\n", " a \n b "},
  };
  const TLiteralWindows opened = OpenLiteralWindows();
  ASSERT_TRUE(opened.window && opened.runner);
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Script("literal" + std::to_string(++file) + ".sql", c.file);
    env.Dialogs().QueueFiles({path});
    opened.window->actOpen->trigger();
    const std::string fromWindow = WindowStores(opened);
    EXPECT_EQ(RunnerStores(opened, path), c.stored);
    EXPECT_EQ(fromWindow, c.stored);
  }
}

// A loaded file edited in the SQL window keeps its line breaks: a line
// typed or changed takes the kind the file holds, every other line keeps
// its own. The runner, given the file as edited, stores the same bytes.
TEST_F(ScriptWindow, AnEditedFileKeepsItsLineBreaksAsTheRunnerStoresThem) {
  // Where the caret goes before the keys are typed: the end of a row, or
  // of the text; Enter, when pressed, goes before the characters.
  constexpr int kTextEnd = -1;
  struct Case {
    const char* what;
    std::string file;
    int row;
    QString typed;
    bool enter;
    std::string edited;
    std::string stored;
  };
  const Case cases[] = {
      {"LF, a blank typed after the statement", "INSERT INTO S.U\nVALUES ('a\nb')\n", kTextEnd, " ", false,
       "INSERT INTO S.U\nVALUES ('a\nb')\n ", "a\nb"},
      {"LF, a character typed inside the literal", "INSERT INTO S.U\nVALUES ('a\nb')\n", 1, "x", false,
       "INSERT INTO S.U\nVALUES ('ax\nb')\n", "ax\nb"},
      {"LF, Enter typed inside the literal", "INSERT INTO S.U\nVALUES ('a\nb')\n", 1, "z", true,
       "INSERT INTO S.U\nVALUES ('a\nz\nb')\n", "a\nz\nb"},
      {"CR LF, Enter typed inside the literal", "INSERT INTO S.U\r\nVALUES ('a\r\nb')\r\n", 1, "z", true,
       "INSERT INTO S.U\r\nVALUES ('a\r\nz\r\nb')\r\n", "a\r\nz\r\nb"},
      {"mixed, the lines not edited keep theirs", "INSERT INTO S.U VALUES ('a\nb\r\nc\nd')\n", 0, "y", true,
       "INSERT INTO S.U VALUES ('a\ny\nb\r\nc\nd')\n", "a\ny\nb\r\nc\nd"},
  };
  const TLiteralWindows opened = OpenLiteralWindows();
  ASSERT_TRUE(opened.window && opened.runner);
  TfrmSQL* window = opened.window;
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++file;
    env.Dialogs().QueueFiles({Script("loaded" + std::to_string(file) + ".sql", c.file)});
    window->actOpen->trigger();
    window->txtSQL->setFocus();
    if (c.row == kTextEnd) {
      QTest::keyClick(window->txtSQL, Qt::Key_End, Qt::ControlModifier);
    } else {
      QTest::keyClick(window->txtSQL, Qt::Key_Home, Qt::ControlModifier);
      for (int row = 0; row < c.row; ++row) QTest::keyClick(window->txtSQL, Qt::Key_Down);
      QTest::keyClick(window->txtSQL, Qt::Key_End);
    }
    if (c.enter) QTest::keyClick(window->txtSQL, Qt::Key_Return);
    QTest::keyClicks(window->txtSQL, c.typed);
    EXPECT_EQ(WindowStores(opened), c.stored);
    opened.runner->lstScript->clear();
    EXPECT_EQ(RunnerStores(opened, Script("edited" + std::to_string(file) + ".sql", c.edited)), c.stored);
  }
}

TEST_F(ScriptWindow, AFailingStatementIsLoggedAndMarkedAndItsFileStays) {
  TfrmObject* connection = LogonWithTable();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  const std::string a = Script("a.sql", "INSERT INTO S.NOTHING\r\nVALUES (1)\r\n;\r\nINSERT INTO S.T VALUES (5)\r\n");
  const std::string b = Script("b.sql", "INSERT INTO S.T VALUES (6)\r\n");
  form->WMDropFiles({a, b});
  env.Dialogs().QueueMessage(IDYES, {true, false});
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  const Lines log = Log(*form);
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[2], "《エラー》");
  EXPECT_EQ(form->txtLog->Rows().RowMarks(2), 2);
  EXPECT_EQ(log[3], "INSERT INTO S.NOTHING");
  EXPECT_EQ(log[4], "VALUES (1)");
  EXPECT_NE(log[5].find("NOTHING"), std::string::npos) << log[5];
  EXPECT_EQ(Boxes().back(), "スクリプトの実行を終了しました。\r\n( 1個のエラーが発生しました )");
  EXPECT_EQ(Entries(*form), Lines{a});
  TovSQLQuery& rows = connection->OpenSQL("SELECT SUM(A) FROM S.T");
  EXPECT_EQ(rows.AsString(size_t{0}), "11");
}

// Every failed statement's first log line carries the error mark and no
// other line does, whatever ran before it, and the caret ends on the log's
// last line; with soft wrap a line of several rows moves both down.
TEST_F(ScriptWindow, TheLogMarksEveryFailedStatementAndEndsOnItsLastLine) {
  // The mark word of a failed statement's line.
  constexpr uint16_t kFailedMark = 2;
  // A statement line wider than the log's wrap width.
  constexpr size_t kWideValue = 200;
  const std::string good = "INSERT INTO S.T VALUES (1)\r\n;\r\n";
  const std::string bad = "INSERT INTO S.NOTHING VALUES (1)\r\n;\r\n";
  const std::string wide = "INSERT INTO S.NOTHING VALUES ('" + std::string(kWideValue, 'x') + "')\r\n;\r\n";
  struct Case {
    const char* name;
    bool wrap;
    std::string script;
    int failures;
  };
  const Case cases[] = {
      {"failures between clean statements", false, good + bad + good + bad + bad + good, 3},
      {"a failure first and last", false, bad + good + good + bad, 2},
      {"soft wrap, failed lines of several rows", true, wide + good + bad + wide, 3},
  };
  LogonWithTable();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  for (const Case& c : cases) {
    form->txtLog->SetWordWrap(c.wrap);
    form->lstScript->clear();
    form->WMDropFiles({Script("marks.sql", c.script)});
    env.Dialogs().QueueMessage(IDYES, {false, false});
    env.Dialogs().QueueMessage(IDOK);
    form->actExec->trigger();
    const TEditorScreenStrings& rows = form->txtLog->Rows();
    int failures = 0;
    for (int row = 0; row < rows.GetCount(); ++row) {
      const bool failed = rows.ParagraphStart(row) == row && rows.ParagraphText(row) == kScriptFailed;
      if (failed) ++failures;
      EXPECT_EQ(rows.RowMarks(row), failed ? kFailedMark : 0) << c.name << ", row " << row;
    }
    EXPECT_EQ(failures, c.failures) << c.name;
    EXPECT_EQ(form->txtLog->Row(), rows.ParagraphStart(rows.GetCount() - 1)) << c.name;
    EXPECT_EQ(form->txtLog->Col(), 0) << c.name;
  }
}

// The log draws its Japanese as text: each full-width letter of the run's
// outcome is drawn by the log's own face (no fallback of another pitch)
// and fills the two cells it stands in, at any size the options give.
TEST_F(ScriptWindow, TheLogDrawsJapaneseInItsOwnFaceAtTwoCellsALetter) {
  LogonWithTable();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  form->WMDropFiles({Script("ok.sql", "INSERT INTO S.T VALUES (1)\r\n;\r\n")});
  env.Dialogs().QueueMessage(IDYES, {false, false});
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  const QString outcome = QString::fromUtf8(kScriptSucceeded);
  ASSERT_TRUE(QString::fromStdString(form->txtLog->Lines().GetTextStr()).contains(outcome));
  const TEditorFont shown = form->txtLog->Font();
  for (const int size : {shown.Size, 9, 12, 14}) {
    TEditorFont font = shown;
    font.Size = size;
    form->txtLog->SetFont(font);
    const QFontMetrics metrics(platform::FontFace(font.Name, font.Size));
    const int cells = 2 * form->txtLog->CellWidth();
    for (const QChar letter : outcome) {
      SCOPED_TRACE(font.Name + " " + std::to_string(size) + " " + QString(letter).toStdString());
      EXPECT_TRUE(metrics.inFont(letter)) << "drawn by the log's own face";
      EXPECT_LE(std::abs(metrics.horizontalAdvance(letter) - cells), 1) << "fills its two cells";
    }
  }
}

// A script written with ";" at its lines' ends and no separator line goes
// to the server as one text: the log names the several statements and the
// place of the first ";", not a table the script makes further on, and
// nothing of it is made.
TEST_F(ScriptWindow, AScriptOfSemicolonEndedLinesIsRefusedAsSeveralStatements) {
  TfrmObject* connection = LogonWithTable();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  const std::string a = Script("a.sql", "CREATE TABLE S.P (K INTEGER NOT NULL PRIMARY KEY);\r\n"
                                        "CREATE TABLE S.C (K INTEGER REFERENCES S.P);\r\n"
                                        "INSERT INTO S.P VALUES (1);\r\nINSERT INTO S.C VALUES (1);\r\n");
  form->WMDropFiles({a});
  env.Dialogs().QueueMessage(IDYES, {true, false});
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  const Lines log = Log(*form);
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[2], "《エラー》");
  EXPECT_EQ(log.back(),
            "[Symfoware Stand-in] JYP3010E 複数のSQL文を1つの文として実行することはできません: 1 行 50 列の "
            "\";\" の後に次の文があります");
  EXPECT_EQ(Boxes().back(), "スクリプトの実行を終了しました。\r\n( 1個のエラーが発生しました )");
  EXPECT_EQ(Entries(*form), Lines{a});
  TovSQLQuery& made = connection->OpenSQL("SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = 'S'");
  EXPECT_EQ(made.AsString(size_t{0}), "1") << "S.T alone";
}

TEST_F(ScriptWindow, TheListTakesFilesOfTheFolderAndMovesOnlyOneEntry) {
  Logon();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  QDir().mkpath(QString::fromStdString(env.Path("files/sub")));
  Script("files/c.sql", "SELECT 1");
  Script("files/a.sql", "SELECT 1");
  form->SetFolder(env.Path("files"));
  EXPECT_EQ(form->cmbFolder->currentText().toStdString(), env.Path("files"));
  EXPECT_EQ(form->cmbFolder->itemText(1).toStdString(), env.Path(""));
  const QModelIndex root = form->lstFile->rootIndex();
  QTRY_COMPARE(form->fileModel->rowCount(root), 3);
  EXPECT_FALSE(form->actSelect->isEnabled());
  form->lstFile->selectAll();
  EXPECT_TRUE(form->actSelect->isEnabled());
  form->actSelect->trigger();
  EXPECT_EQ(Entries(*form), (Lines{env.Path("files/a.sql"), env.Path("files/c.sql")})) << "files only, sorted";
  form->SetFolder(env.Path("gone"));
  EXPECT_EQ(form->Folder(), env.Path("files")) << "a missing folder is passed over";

  form->lstScript->setCurrentRow(1);
  EXPECT_TRUE(form->actUp->isEnabled());
  form->actUp->trigger();
  EXPECT_EQ(Entries(*form), (Lines{env.Path("files/c.sql"), env.Path("files/a.sql")}));
  EXPECT_TRUE(form->lstScript->item(0)->isSelected());
  form->actUp->trigger();
  EXPECT_EQ(Entries(*form).front(), env.Path("files/c.sql")) << "nothing above the top";

  form->lstScript->selectAll();
  EXPECT_FALSE(form->actUp->isEnabled());
  env.Dialogs().QueueMessage(IDOK);
  form->actDownExecute();
  EXPECT_EQ(Boxes(), Lines{"同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"});
  EXPECT_EQ(Entries(*form), (Lines{env.Path("files/c.sql"), env.Path("files/a.sql")}));

  // Enter opens the entry with the desktop's handler for its kind.
  QTextBrowser opened;
  QDesktopServices::setUrlHandler("file", &opened, "setSource");
  form->lstScript->setCurrentRow(1);
  QTest::keyClick(form->lstScript, Qt::Key_Return);
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_EQ(opened.source().toLocalFile().toStdString(), env.Path("files/a.sql"));

  form->lstScript->setCurrentRow(0);
  QTest::keyClick(form->lstScript, Qt::Key_Delete);
  EXPECT_EQ(Entries(*form), Lines{env.Path("files/a.sql")});

  // The folder shown is remembered by a run.
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  EXPECT_EQ(AppOption.ScrExecDir, env.Path("files"));
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// The file list speaks as the rest of the program: sizes in kilobytes,
// types by extension and times in the program's date format, under
// Japanese headings; a folder typed into the folder box opens.
TEST_F(ScriptWindow, TheFileListShowsSizesTypesAndDatesAsTheProgramDoes) {
  Logon();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  QDir().mkpath(QString::fromStdString(env.Path("files/sub")));
  const QDateTime stamp(QDate(2025, 3, 4), QTime(5, 6));
  const struct {
    const char* name;
    size_t bytes;
    Lines shown;  // size, type, date
  } cases[] = {
      {"a.sql", 98, {"1 KB", "SQL ファイル", "2025/03/04 05:06"}},
      {"big.txt", 2000 * 1024 + 1, {"2,001 KB", "TXT ファイル", "2025/03/04 05:06"}},
      {"empty.sql", 0, {"0 KB", "SQL ファイル", "2025/03/04 05:06"}},
      {"README", 5, {"1 KB", "ファイル", "2025/03/04 05:06"}},
      {"sub", 0, {"", "ファイル フォルダー", "2025/03/04 05:06"}},
  };
  utimbuf times{};
  times.actime = times.modtime = static_cast<time_t>(stamp.toSecsSinceEpoch());
  for (const auto& c : cases) {
    const std::string path = env.Path(std::string("files/") + c.name);
    if (!std::filesystem::is_directory(path)) Script(std::string("files/") + c.name, std::string(c.bytes, 'x'));
    ASSERT_EQ(utime(path.c_str(), &times), 0) << c.name;
  }
  QLineEdit* folder = form->cmbFolder->lineEdit();
  folder->selectAll();
  QTest::keyClicks(folder, QString::fromStdString(env.Path("files")));
  QTest::keyClick(folder, Qt::Key_Return);
  const QModelIndex root = form->lstFile->rootIndex();
  QTRY_COMPARE(form->fileModel->rowCount(root), static_cast<int>(std::size(cases)));
  QAbstractItemModel& model = *form->lstFile->model();
  Lines headers;
  for (int column = 0; column < 4; ++column)
    headers.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString());
  EXPECT_EQ(headers, (Lines{"名前", "サイズ", "種類", "更新日時"}));
  for (const auto& c : cases) {
    const QModelIndex name = form->fileModel->index(QString::fromStdString(env.Path(std::string("files/") + c.name)));
    ASSERT_TRUE(name.isValid()) << c.name;
    Lines shown;
    for (int column = 1; column < 4; ++column) shown.push_back(name.siblingAtColumn(column).data().toString().toStdString());
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

TEST_F(ScriptWindow, TheListScrollsOverItsWidestEntryAndEveryRunnerSharesTheHeadersDirections) {
  Logon();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  const std::string wide = Script(std::string(120, 'w') + ".sql", "");
  const std::string narrow = Script("n.sql", "");
  form->WMDropFiles({narrow, wide});
  const int extent = form->lstScript->fontMetrics().horizontalAdvance(QString::fromStdString(wide)) + 170;
  EXPECT_EQ(form->lstScript->HorizontalExtent(), extent);
  EXPECT_EQ(form->lstScript->horizontalScrollBar()->maximum(),
            std::max(0, extent - form->lstScript->viewport()->width()));
  form->lstScript->selectAll();
  form->actDeleteExecute();
  EXPECT_EQ(form->lstScript->HorizontalExtent(), 0);
  EXPECT_EQ(form->lstScript->horizontalScrollBar()->maximum(), 0);

  // A second runner turns the direction the first one left.
  main->actMain->Action("actViewScript")->trigger();
  std::vector<TfrmExecScript*> runners;
  for (QWidget* w : main->ChildWindows())
    if (auto* runner = qobject_cast<TfrmExecScript*>(w)) runners.push_back(runner);
  ASSERT_EQ(runners.size(), 2u);
  QDir().mkpath(QString::fromStdString(env.Path("files")));
  Script("files/a.sql", "");
  Script("files/c.sql", "");
  auto clickHeader = [](TfrmExecScript& runner, int column) {
    QHeaderView& header = *runner.lstFile->header();
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(column) + 3, header.height() / 2));
    return header.sortIndicatorOrder();
  };
  auto first = [](TfrmExecScript& runner) {
    return runner.fileModel->index(0, 0, runner.lstFile->rootIndex()).data().toString().toStdString();
  };
  for (TfrmExecScript* runner : runners) {
    runner->SetFolder(env.Path("files"));
    QTRY_COMPARE(runner->fileModel->rowCount(runner->lstFile->rootIndex()), 2);
  }
  EXPECT_EQ(clickHeader(*runners[0], 0), Qt::AscendingOrder);
  QTRY_COMPARE(first(*runners[0]), std::string("a.sql"));
  EXPECT_EQ(clickHeader(*runners[1], 0), Qt::DescendingOrder);
  QTRY_COMPARE(first(*runners[1]), std::string("c.sql"));
  EXPECT_EQ(clickHeader(*runners[0], 1), Qt::AscendingOrder) << "each header its own direction";
  EXPECT_EQ(clickHeader(*runners[1], 0), Qt::AscendingOrder);
  // The directions last as long as the process: each column clicked an
  // even number of times starts ascending again for the next test.
  clickHeader(*runners[0], 0);
  clickHeader(*runners[0], 1);
}

// The file list's names take the room its other columns leave: in a pane
// of 680 pixels no name of a script is cut.
TEST_F(ScriptWindow, TheFileListShowsWholeNamesInItsPane) {
  constexpr int kPane = 680;
  constexpr int kList = 200;
  constexpr int kFrameHeight = 600;
  Logon();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  QDir().mkpath(QString::fromStdString(env.Path("files")));
  const Lines names = {"monthly_sales_report_for_the_second_quarter.sql", "顧客マスタの移行と検証のスクリプト.sql", "a.sql"};
  for (const std::string& name : names) Script("files/" + name, "SELECT 1");
  form->SetFolder(env.Path("files"));
  QTRY_COMPARE(form->fileModel->rowCount(form->lstFile->rootIndex()), static_cast<int>(names.size()));
  form->parentWidget()->resize(kList + kPane + kPane / 2, kFrameHeight);
  form->splList->setSizes({kList, kPane});
  QCoreApplication::processEvents();
  ASSERT_GE(form->pnlFile->width(), kPane);
  const QFontMetrics metrics(form->lstFile->font());
  const int icon = form->lstFile->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, form->lstFile);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(name)) + icon, form->lstFile->columnWidth(0));
  }
}

// The caret of the log and of the SQL window's editor in the main window's
// status bar, while they have the focus.
TEST_F(ScriptWindow, TheLogAndTheSQLEditorShowTheirCaretInTheStatusBar) {
  Logon();
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  form->WMDropFiles({Script("a.sql", "CREATE SCHEMA S2\r\n")});
  env.Dialogs().QueueMessage(IDYES, {false, false});
  env.Dialogs().QueueMessage(IDOK);
  main->activateWindow();
  form->actExec->trigger();
  ASSERT_TRUE(form->txtLog->hasFocus());
  QLabel* panel = main->StatusPanel(kStatusCaretPanel);
  EXPECT_EQ(panel->text().toStdString(), "3 : 1") << "the start of the log's last line";
  form->txtLog->SetRowCol(0, 0);
  EXPECT_EQ(panel->text().toStdString(), "1 : 1");

  TfrmSQL* sql = OpenFromMain();
  ASSERT_NE(sql, nullptr);
  sql->txtSQL->setFocus();
  ASSERT_TRUE(sql->txtSQL->hasFocus());
  sql->txtSQL->Lines().SetTextStr("SELECT\r\n  1");
  sql->txtSQL->SetRowCol(1, 2);
  EXPECT_EQ(panel->text().toStdString(), "2 : 3");
  // An editor without the focus leaves the panel alone.
  form->txtLog->SetRowCol(1, 0);
  EXPECT_EQ(panel->text().toStdString(), "2 : 3");
}

TEST_F(ScriptWindow, ClosesWithItsConnectionAndKeepsItsSizes) {
  TfrmObject* connection = Logon();
  QPointer<TfrmExecScript> form(OpenRunner());
  ASSERT_FALSE(form.isNull());
  form->splHeader->setSizes({100, 200});
  form->SaveWindowSize();
  platform::KeyScope key(AppRegistry);
  ASSERT_TRUE(AppRegistry.OpenKey(GuiKey("EXECSCRIPT"), false));
  EXPECT_EQ(AppRegistry.ReadIntegerDef("HeaderHeight", -1), form->splList->height());
  EXPECT_EQ(AppRegistry.ReadIntegerDef("ListWidth", -1), form->lstScript->width());
  CloseFrame(connection);
  EXPECT_TRUE(form.isNull());
}

// Each script of the table, run from a file by the window, sends the
// statements it holds: remark lines with quotes or comment openers end no
// statement early and swallow no separator, comments alone are not sent.
TEST_F(ScriptWindow, ScriptsRunAsWrittenOnTheServer) {
  TfrmObject* connection = Logon();
  for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER, B INTEGER)", "COMMIT"})
    connection->ExecSQL(sql);
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  int file = 0;
  for (const testing_scripts::ScriptCase& c : testing_scripts::ScriptCases()) {
    SCOPED_TRACE(c.name);
    form->txtSeparator->setText(QString::fromStdString(c.separator));
    form->WMDropFiles({Script("case" + std::to_string(++file) + ".sql", JoinSQLLines(testing_scripts::ScriptLines(c)))});
    symfoware::ClearStatementJournal();
    env.Dialogs().QueueMessage(IDYES, {true, false});
    env.Dialogs().QueueMessage(IDOK);
    form->actExec->trigger();
    Lines sent;
    int failed = 0;
    for (const symfoware::TJournalEntry& entry : symfoware::StatementJournal()) {
      sent.push_back(entry.Statement);
      if (!entry.Error.empty()) ++failed;
    }
    EXPECT_EQ(sent, c.runner);
    EXPECT_EQ(failed == 0, c.accepted) << failed;
    EXPECT_EQ(Entries(*form).empty(), c.accepted) << "only a clean file leaves the list";
    form->lstScript->selectAll();
    form->actDelete->trigger();
  }
}

// A script's money column keeps every digit: a sign apart from the digits,
// arithmetic in an UPDATE after a comment, a sum past 64 bits.
TEST_F(ScriptWindow, AScriptsWideDecimalsKeepEveryDigit) {
  TfrmObject* connection = Logon();
  for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.M (K INTEGER, N DECIMAL(31,2))", "COMMIT"})
    connection->ExecSQL(sql);
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  form->WMDropFiles({Script("money.sql",
                            "INSERT INTO S.M VALUES (1, - 12345678901234567890.12)\n;\n"
                            "INSERT INTO S.M VALUES (2, 9223372036854775807)\n;\n"
                            "-- doubled\nUPDATE S.M SET N = N * 2 + 0.01 WHERE K = 1\n;\n"
                            "UPDATE S.M SET N = N + 1 WHERE K = 2\n")});
  env.Dialogs().QueueMessage(IDYES, {true, false});
  env.Dialogs().QueueMessage(IDOK);
  form->actExec->trigger();
  EXPECT_TRUE(Entries(*form).empty()) << "the file ran cleanly";
  EXPECT_EQ(connection->OpenSQL("SELECT N FROM S.M WHERE K = 1").AsString(size_t{0}), "-24691357802469135780.23");
  EXPECT_EQ(connection->OpenSQL("SELECT N FROM S.M WHERE K = 2").AsString(size_t{0}), "9223372036854775808");
  EXPECT_EQ(connection->OpenSQL("SELECT SUM(N) FROM S.M").AsString(size_t{0}), "-15467985765614359972.23");
}

// A long script run with AutoCommit shows how far it is in statements of
// the whole run, and Esc stops it between two statements: each statement
// that ran is committed and logged, none after it ran.
TEST_F(ScriptWindow, ALongRunShowsItsStatementsAndEscStopsItBetweenTwo) {
  constexpr int kStatements = 4000;
  // Esc is pressed once the progress shows this many statements run.
  constexpr int kEscapeAt = kStatements / 16;
  TfrmObject* connection = LogonWithTable();
  std::string script;
  for (int i = 1; i <= kStatements; ++i) script += "INSERT INTO S.T\nVALUES (" + std::to_string(i) + ")\n;\n";
  TfrmExecScript* form = OpenRunner();
  ASSERT_NE(form, nullptr);
  form->WMDropFiles({Script("long.sql", script)});
  AppOption.AutoCommit = true;
  QApplication::setActiveWindow(main.get());
  struct Sample {
    int done;
    int total;
  };
  std::vector<Sample> samples;
  bool escaped = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    static const QRegularExpression kProgress("^(\\d+) / (\\d+)");
    const QRegularExpressionMatch match = kProgress.match(QString::fromStdString(Panel2()));
    if (!match.hasMatch()) return;
    samples.push_back({match.captured(1).toInt(), match.captured(2).toInt()});
    if (escaped || samples.back().done < kEscapeAt) return;
    escaped = true;
    QCoreApplication::postEvent(form->txtLog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  watch.start();
  env.Dialogs().QueueMessage(IDYES, {true, false});
  env.Dialogs().QueueMessage(IDOK);
  // The program's own Esc polling, as the shipped program installs it.
  std::unique_ptr<platform::WindowInput> saved = platform::SetInput(platform::MakeQtWindowInput());
  QTest::mouseClick(form->tolCmd->widgetForAction(form->actExec), Qt::LeftButton);
  platform::SetInput(std::move(saved));
  watch.stop();

  ASSERT_TRUE(escaped) << "the progress never reached " << kEscapeAt;
  ASSERT_GE(samples.size(), 2u);
  int last = 0;
  for (const Sample& sample : samples) {
    EXPECT_EQ(sample.total, kStatements) << "the whole is known from the start";
    EXPECT_GE(sample.done, last) << "the count only grows";
    last = sample.done;
  }
  const int rows = std::stoi(connection->OpenSQL("SELECT COUNT(*) FROM S.T").AsString(size_t{0}));
  EXPECT_GE(rows, kEscapeAt);
  EXPECT_LT(rows, kStatements) << "Esc stopped the run";
  EXPECT_EQ(connection->OpenSQL("SELECT MAX(A) FROM S.T").AsString(size_t{0}), std::to_string(rows))
      << "the statements ran in order, each whole";
  const Lines log = Log(*form);
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("《正常終了》")), rows) << "each one that ran is logged";
  EXPECT_EQ(Boxes().back(), "スクリプトの実行を終了しました。");
  EXPECT_EQ(Entries(*form).size(), 1u) << "a file not run to its end stays";
}

}  // namespace
