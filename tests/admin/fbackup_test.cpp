/*
 * Drives the backup and restore windows end to end: a DSI is dumped, its rows are deleted and the
 * dump is restored; failing tool runs are checked for the boxes and tool calls they leave; and the
 * dictionary restore is followed through the script it writes and starts. Each message box is
 * answered in advance by queueing a reply on env.Dialogs(), and each trigger uses up those replies
 * in order. The tools' command lines are read back through ToolCalls(). A PATH changed by
 * UseOwnPath is put back by TearDown.
 */
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "admin/fexp.h"
#include "admin/fimp.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "tests/admin/admin_fixture.h"
#include "ui/ovstdctl.h"

namespace {

using testing_admin::Lines;

class BackupAndRestore : public testing_admin::AdminProgram {
 protected:
  // The rows of a table, counted through the connection.
  long long Count(TfrmObject& window, const std::string& table) {
    // The count is aliased as N so it can be read by name from the query.
    TovSQLQuery& q = window.OpenSQL("SELECT COUNT(*) AS N FROM " + table);
    const long long count = q.FieldByName("N").toLongLong();
    q.Close();
    return count;
  }
  std::string Folder(const std::string& name) {
    const std::string path = env.Path(name);
    // mkpath succeeds when the folder already exists, so tests can ask for the same folder more
    // than once.
    QDir().mkpath(QString::fromStdString(path));
    return path;
  }
  // The PATH of this test alone: the stand-in tools, the two system tools
  // the restore script uses, and a terminal only when `terminal` holds its
  // script; none the machine has gets in.
  void UseOwnPath(const std::string& terminal) {
    const std::string bin = Folder("bin");
    // Each tool is linked from wherever the machine has it, and the test stops if either tool is
    // not found.
    for (const char* tool : {"stty", "dd"}) {
      const QString found = QStandardPaths::findExecutable(tool);
      ASSERT_FALSE(found.isEmpty()) << tool;
      QFile::link(found, QString::fromStdString(bin + "/" + tool));
    }
    const QString fake = QString::fromStdString(bin + "/x-terminal-emulator");
    // The old fake terminal is removed first, so an empty `terminal` leaves no terminal from an
    // earlier case on the PATH.
    QFile::remove(fake);
    if (!terminal.empty()) {
      std::ofstream(fake.toStdString()) << "#!/bin/sh\n" << terminal;
      // The script needs the owner execute bit, or the restore could not start it as a terminal.
      QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The third argument, 1, overwrites the PATH that is already set.
    setenv("PATH", (bin + ":" + testing_tools::kToolBin).c_str(), 1);
  }
  // The restore script's log once the script has said it ended.
  static std::string ScriptLog() {
    const QString log = QString::fromStdString(AppOption.TempDir + "ovimp.log");
    QString text;
    // The loop polls at most 100 times at 100 ms each, so it waits about ten seconds. It waits
    // before each read and stops early once the end message appears. If the message never comes,
    // whatever was read last is returned.
    for (int i = 0; i < kLogPolls && !text.contains("ディクショナリの復元処理が終了しました"); ++i) {
      QTest::qWait(kLogPollMillis);
      QFile file(log);
      if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
    }
    return text.toStdString();
  }
  // The dictionary restore of the window, answered Yes throughout.
  void RestoreDictionary(TfrmImp& imp) {
    env.Dialogs().messages.clear();
    // These four answers, in order, are Yes to start, Yes to ending the program, OK to the restart
    // notice and OK to the completion box, as the box list at the first full restore shows.
    for (int answer : {IDYES, IDYES, IDOK, IDOK}) env.Dialogs().QueueMessage(answer);
    imp.btnExec->trigger();
  }
  static constexpr int kLogPolls = 100;
  static constexpr int kLogPollMillis = 100;

  // The restore puts back the PATH saved when the fixture was built, so later tests see the
  // machine's tools again.
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }
  // This is read when the fixture is built, before any UseOwnPath call; if PATH is unset, an empty
  // string is saved.
  const std::string savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";

  static Lines LogLines(TfrmToolAdmin& form) {
    Lines lines;
    // Empty lines are skipped and each line is trimmed, so the result holds only the log's visible
    // messages.
    for (const QString& line : QString::fromStdString(form.txtLog->Text()).split('\n', Qt::SkipEmptyParts))
      lines.push_back(line.trimmed().toStdString());
    return lines;
  }
};

TEST_F(BackupAndRestore, ABackedUpDsiComesBackAfterItsRowsWereDeleted) {
  TfrmObject* window = Logon();
  TfrmExp* exp = OpenFromMenu<TfrmExp>("actAdminExport");
  ASSERT_NE(exp, nullptr);
  EXPECT_EQ(exp->windowTitle().toStdString(), "バックアップ - ORVUSER @ ORVSAMPLE");
  EXPECT_EQ(exp->cmbDBName->currentText().toStdString(), "ORVUSER @ ORVSAMPLE");
  // A second opening brings the first forward.
  AdminMenuItem("actAdminExport")->trigger();
  // Only one backup window exists after the second menu trigger.
  EXPECT_EQ(Windows<TfrmExp>().size(), 1u);

  // The blank in the folder and the quote in the file name test that the path is passed as a
  // single argument.
  const std::string dump = Folder("back ups") + "/it's CUSTOMER.DMP";
  exp->rdoMode[bmDsi]->click();
  exp->txtExpFile->setText(QString::fromStdString(dump));
  exp->cmbOutDsi->showPopup();  // the connection's DSIs
  EXPECT_GE(exp->cmbOutDsi->findText("CUSTOMER_DSI"), 0);
  exp->cmbOutDsi->hidePopup();
  exp->cmbOutDsi->setEditText("CUSTOMER_DSI");
  exp->chkErrStop->setChecked(false);
  // The replies are Yes to the start confirmation and OK to the completion box.
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  exp->btnExec->trigger();
  EXPECT_EQ(Boxes(), (Lines{"エクスポートを開始します。よろしいですか？", "エクスポートを完了しました。"}));
  const Lines calls = ToolCalls();
  // At least three calls are required so that the slice of the last three below stays inside the
  // vector.
  ASSERT_GE(calls.size(), 3u);
  // The path with its blank and quote arrives as one argument.
  EXPECT_EQ(Lines(calls.end() - 3, calls.end()),
            (Lines{"rdbrtr\t-i\tORVSAMPLE.CUSTOMER_DSI",
                   "rdbdmp\t-i\tORVSAMPLE.CUSTOMER_DSI\t-f\tit's CUSTOMER.DMP@" + env.Path("back ups") + "\t-N\t-e\t-y",
                   "rdbrls\t-i\tORVSAMPLE.CUSTOMER_DSI"}));
  EXPECT_EQ(exp->pagExp->currentWidget(), exp->tabLog);
  EXPECT_NE(exp->txtLog->Text().find("CUSTOMER_DSI"), std::string::npos);
  // The DSI and file that were used are kept in ExpOption.
  EXPECT_EQ(ExpOption.OutDsi, "CUSTOMER_DSI");
  EXPECT_EQ(ExpOption.ExpFile, dump);

  // The COMMIT makes the deletion last, so the later count and restore see an empty table.
  window->ExecSQL("DELETE FROM SALES.CUSTOMER");
  window->ExecSQL("COMMIT");
  ASSERT_EQ(Count(*window, "SALES.CUSTOMER"), 0);

  TfrmImp* imp = OpenFromMenu<TfrmImp>("actAdminImport");
  ASSERT_NE(imp, nullptr);
  EXPECT_EQ(imp->windowTitle().toStdString(), "復元 - ORVUSER @ ORVSAMPLE");
  env.Dialogs().messages.clear();
  imp->rdoMode[bmDsi]->click();
  imp->txtImpFile->setText(QString::fromStdString(dump));
  // Two work folders are joined with ';' and arrive as the single -w argument of the recovery
  // call.
  imp->txtWorkDir->setText(QString::fromStdString(Folder("work one") + ";" + Folder("work2")));
  // A dump of another DSI, or of another data source's DSI of the same
  // name, is refused before anything runs: nothing is inhibited.
  const std::string foreign = Folder("back ups") + "/OTHER.DMP";
  {
    QFile in(QString::fromStdString(dump));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(QString::fromStdString(foreign));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The copy names the other data source in place of ORVSAMPLE, so its content matches no DSI of
    // this connection.
    out.write(in.readAll().replace("ORVSAMPLE.CUSTOMER_DSI", "OTHERDB.CUSTOMER_DSI"));
  }
  struct Refused {
    std::string file;
    const char* dsi;
  };
  // The first case has the right file but the wrong DSI; the second has the right DSI name but the
  // other data source. In both cases the last tool call is only the rdbdvinf read of the file.
  for (const Refused& r : {Refused{dump, "ORDERS_DSI"}, Refused{foreign, "CUSTOMER_DSI"}}) {
    SCOPED_TRACE(r.file);
    env.Dialogs().messages.clear();
    imp->txtImpFile->setText(QString::fromStdString(r.file));
    imp->cmbInDsi->setEditText(r.dsi);
    env.Dialogs().QueueMessage(IDOK);
    imp->btnExec->trigger();
    EXPECT_EQ(Boxes(), (Lines{"入力ファイルの形式が正しくありません。"}));
    EXPECT_EQ(ToolCalls().back(), "rdbdvinf\t-r\t" + r.file + "\t-h\t-a");
  }

  env.Dialogs().messages.clear();
  imp->txtImpFile->setText(QString::fromStdString(dump));
  imp->cmbInDsi->setEditText("CUSTOMER_DSI");
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  imp->btnExec->trigger();
  EXPECT_EQ(Boxes(), (Lines{"インポートを開始します。よろしいですか？", "インポートを完了しました。"}));
  const Lines after = ToolCalls();
  // The restore first inhibits the DSI, then recovers it from the dump with the work folders.
  EXPECT_EQ(Lines(after.end() - 2, after.end()),
            (Lines{"rdbinh\t-i\tORVSAMPLE.CUSTOMER_DSI",
                   "rdbrcv\t-L\t-i\tORVSAMPLE.CUSTOMER_DSI\t-f\tit's CUSTOMER.DMP@" + env.Path("back ups") + "\t-w\t" +
                       env.Path("work one") + ";" + env.Path("work2")}));
  // All three deleted rows are back.
  EXPECT_EQ(Count(*window, "SALES.CUSTOMER"), 3);
  TovSQLQuery& q = window->OpenSQL("SELECT CUST_NAME, KANA FROM SALES.CUSTOMER WHERE CUST_ID = 3");
  EXPECT_EQ(q.AsString("CUST_NAME"), "Sunrise Trading");
  // A NULL column stays NULL through the dump and the restore.
  EXPECT_TRUE(q.FieldByName("KANA").isNull());
  q.Close();
  EXPECT_EQ(ImpOption.InDsi, "CUSTOMER_DSI");
  // Every queued reply was used up by a box.
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(BackupAndRestore, ARetainThatSpeaksStopsTheBackupAndARecoveryThatFailsGivesAccessBack) {
  Logon();
  TfrmExp* exp = OpenFromMenu<TfrmExp>("actAdminExport");
  ASSERT_NE(exp, nullptr);
  exp->rdoMode[bmDsi]->click();
  exp->txtExpFile->setText(QString::fromStdString(Folder("bk") + "/ITEM.DMP"));
  exp->cmbOutDsi->setEditText("ITEM_DSI");
  // This makes the rdbrtr call produce output. The test expects that output to fail the backup
  // before any dump, with only rdbrtr called.
  setenv("SYMFOWARE_TOOL_FAIL", "rdbrtr:talk", 1);
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  exp->btnExec->trigger();
  EXPECT_EQ(Boxes(), (Lines{"エクスポートを開始します。よろしいですか？", "エクスポートの実行に失敗しました。"}));
  EXPECT_EQ(ToolCalls().back(), "rdbrtr\t-i\tORVSAMPLE.ITEM_DSI");
  EXPECT_EQ(LogLines(*exp), (Lines{"rdbrtr: 処理しました"}));

  // A DSI that is retained already refuses a second retain.
  unsetenv("SYMFOWARE_TOOL_FAIL");
  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  env.Dialogs().QueueMessage(IDOK);
  exp->btnExec->trigger();
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[1], "コマンドの実行に失敗しました。\r\nrdbrtrが異常終了しました 復帰コード 08");
  EXPECT_EQ(Boxes()[2], "エクスポートの実行に失敗しました。");

  TfrmImp* imp = OpenFromMenu<TfrmImp>("actAdminImport");
  ASSERT_NE(imp, nullptr);
  env.Dialogs().messages.clear();
  // An extent restore from a file that does not exist makes the recovery fail.
  imp->rdoMode[bmExtent]->click();
  imp->txtImpFile->setText(QString::fromStdString(Folder("bk") + "/missing.txt"));
  imp->cmbInDsi->setEditText("ITEM_DSI");
  imp->txtWorkDir->setText(QString::fromStdString(Folder("work")));
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  env.Dialogs().QueueMessage(IDOK);
  imp->btnExec->trigger();
  const Lines boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1], "コマンドの実行に失敗しました。\r\nrdbrcvが異常終了しました 復帰コード 08");
  EXPECT_EQ(boxes[2], "インポートの実行に失敗しました。");
  // After the failed rdbrcv, the last call is rdbpmt on the same DSI, which ends the inhibition
  // the restore began.
  EXPECT_EQ(ToolCalls().back(), "rdbpmt\t-i\tORVSAMPLE.ITEM_DSI");
}

TEST_F(BackupAndRestore, TheBackupWindowKeepsItsWidth) {
  Logon();
  platform::KeyScope key(AppRegistry);
  ASSERT_TRUE(AppRegistry.OpenKey(GuiKey("EXPORT"), true));
  AppRegistry.WriteInteger("Width", 900);
  AppRegistry.WriteInteger("Height", 420);
  AppRegistry.CloseKey();
  TfrmExp* exp = OpenFromMenu<TfrmExp>("actAdminExport");
  ASSERT_NE(exp, nullptr);
  exp->parentWidget()->show();
  QCoreApplication::processEvents();
  // The stored width of 900 is not applied; the window keeps its width of 489.
  EXPECT_EQ(exp->width(), 489);
}

}  // namespace

namespace {

TEST_F(BackupAndRestore, TheDictionaryRestoreWritesItsScriptStartsItAndEndsTheProgram) {
  // With no terminal on the PATH, the script must run by itself.
  UseOwnPath("");
  Logon();
  TfrmExp* exp = OpenFromMenu<TfrmExp>("actAdminExport");
  ASSERT_NE(exp, nullptr);
  const std::string dump = Folder("dic") + "/DIC.DMP";
  exp->rdoMode[bmDictionary]->click();
  // Dictionary mode takes no DSI, so the DSI combo is disabled.
  EXPECT_FALSE(exp->cmbOutDsi->isEnabled());
  exp->txtExpFile->setText(QString::fromStdString(dump));
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  exp->btnExec->trigger();
  ASSERT_EQ(Boxes().back(), "エクスポートを完了しました。");

  TfrmImp* imp = OpenFromMenu<TfrmImp>("actAdminImport");
  ASSERT_NE(imp, nullptr);
  imp->rdoMode[bmDictionary]->click();
  imp->txtImpFile->setText(QString::fromStdString(dump));
  const std::string script = AppOption.TempDir + "ovimp.sh";
  // No: nothing is written.
  env.Dialogs().messages.clear();
  env.Dialogs().QueueMessage(IDYES);
  // Answering No to ending the program stops the restore before the script is written.
  env.Dialogs().QueueMessage(IDNO);
  imp->btnExec->trigger();
  EXPECT_EQ(Boxes(), (Lines{"インポートを開始します。よろしいですか？",
                            "Symfowareサーバーの停止を行うためOrvantoを終了いたします。\r\n続行してよろしいですか？"}));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(script)));

  RestoreDictionary(*imp);
  EXPECT_EQ(Boxes(), (Lines{"インポートを開始します。よろしいですか？",
                            "Symfowareサーバーの停止を行うためOrvantoを終了いたします。\r\n続行してよろしいですか？",
                            "Orvantoを終了いたします。\r\n復元の完了後、再度Orvantoを起動の上、接続してください。",
                            "インポートを完了しました。"}));
  const QFileInfo written(QString::fromStdString(script));
  ASSERT_TRUE(written.exists());
  // Only the owner may execute the script; the execute bit for others stays clear.
  EXPECT_EQ(written.permissions() & (QFile::ExeOwner | QFile::ExeOther), QFile::ExeOwner);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(AppOption.TempDir + "SQLLOG.IDX")));
  // Without a terminal the script runs by itself, its output in its log.
  const std::string text = ScriptLog();
  EXPECT_NE(text.find("rdbrcvdic: ディクショナリを"), std::string::npos) << text;
  EXPECT_NE(text.find("ディクショナリの復元処理が終了しました"), std::string::npos) << text;
}

// A terminal that opens shows the script; one that ends at once with an
// error leaves it to run without a terminal: either way the restore runs,
// and it runs the script as it was checked.
TEST_F(BackupAndRestore, TheDictionaryRestoreRunsWhetherOrNotTheTerminalOpens) {
  Logon();
  TfrmExp* exp = OpenFromMenu<TfrmExp>("actAdminExport");
  ASSERT_NE(exp, nullptr);
  const std::string dump = Folder("dic") + "/DIC.DMP";
  exp->rdoMode[bmDictionary]->click();
  exp->txtExpFile->setText(QString::fromStdString(dump));
  env.Dialogs().QueueMessage(IDYES);
  env.Dialogs().QueueMessage(IDOK);
  exp->btnExec->trigger();
  TfrmImp* imp = OpenFromMenu<TfrmImp>("actAdminImport");
  ASSERT_NE(imp, nullptr);
  imp->rdoMode[bmDictionary]->click();
  imp->txtImpFile->setText(QString::fromStdString(dump));
  // In each case the log must hold logHas and must not hold logLacks.
  struct Case {
    const char* terminal;
    const char* logHas;
    const char* logLacks;
  };
  const Case cases[] = {
      {"echo \"terminal: $1\"\nshift\nexec \"$@\"\n", "terminal: -e", "Error:"},
      // The file at the script's name changed after its check: what runs is
      // the script as checked.
      {"echo 'echo swapped' > \"$5\"\necho \"terminal: $1\"\nshift\nexec \"$@\"\n", "terminal: -e", "swapped"},
      {"echo 'Error: DISPLAY not set!' >&2\nexit 1\n", "Error: DISPLAY not set!", "terminal:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    // Each case installs its own terminal before the same import window runs the restore again.
    UseOwnPath(c.terminal);
    RestoreDictionary(*imp);
    EXPECT_EQ(Boxes().back(), "インポートを完了しました。");
    const std::string text = ScriptLog();
    EXPECT_NE(text.find(c.logHas), std::string::npos) << text;
    EXPECT_EQ(text.find(c.logLacks), std::string::npos) << text;
    EXPECT_NE(text.find("rdbrcvdic: ディクショナリを"), std::string::npos) << text;
    EXPECT_NE(text.find("ディクショナリの復元処理が終了しました"), std::string::npos) << text;
    const QFileInfo log(QString::fromStdString(AppOption.TempDir + "ovimp.log"));
    // Neither group nor others may read the log.
    EXPECT_EQ(log.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "the log is the user's alone";
  }

  // A work folder others may write to: a script someone put there is
  // neither replaced nor started, and the user is told why.
  const std::string open = Folder("open work");
  // 0777 lets every user write to the folder, which is what the restore must refuse.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::string planted = open + "/ovimp.sh";
  const std::string marker = env.Path("planted ran");
  std::ofstream(planted) << "#!/bin/sh\ntouch '" << marker << "'\n";
  QFile::setPermissions(QString::fromStdString(planted), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The restore writes its script to TempDir, so pointing TempDir here makes it meet the planted
  // file.
  AppOption.TempDir = open + "/";
  UseOwnPath("");
  RestoreDictionary(*imp);
  EXPECT_EQ(Boxes().back(), "フォルダ " + open + " を使用できません。（他の利用者も書き込めるフォルダです）");
  // This waits one poll interval so that a script started by mistake would have had time to create
  // the marker.
  QTest::qWait(kLogPollMillis);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(marker)));
  std::ifstream script(planted);
  std::string first;
  std::getline(script, first);
  // The second line is read because the first is the shebang; it must still be the planted touch
  // command.
  std::getline(script, first);
  EXPECT_EQ(first, "touch '" + marker + "'");
}

}  // namespace
