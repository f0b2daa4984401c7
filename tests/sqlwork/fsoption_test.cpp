/*
 * Tests the script output options dialog, opened either from the tool menu with the "OK" button or
 * from a connection window's script action with "開始". ShowObjects selects objects in a connection
 * window, and ReadFile returns a file's text or a marker beginning "missing". The tests check
 * control enabling and what is stored on OK and on cancel. They also check the validation of the
 * target and the name table entry, the question for one script into a folder, the browse dialog
 * kinds, and the settings button that opens the name table editor.
 */
#include "sqlwork/fsoption.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>

#include "app/core/fobjcmdcore.h"
#include "app/core/ovoptions.h"
#include "app/fobject.h"
#include "sqlwork/core/fsoptioncore.h"
#include "sqlwork/fnametbl.h"
#include "tests/platform/whenshown.h"
#include "tests/sqlwork/scriptoption_fixture.h"
#include "ui/ovstdctl.h"

namespace {

using testing_sqlwork::kNamesTable;
using testing_sqlwork::Lines;
using testing_sqlwork::ScriptOptionTest;
using testing_support::WhenShown;

// Selects the objects of schema/kind in the connection window's list.
void ShowObjects(TfrmObject* window, const std::string& schema, const std::string& kind) {
  // Signals are blocked while the tree node is chosen, so FillObjectList(true) is the only
  // refresh. Every object in the list is then selected.
  const QSignalBlocker blocker(window->lstTree);
  // A node matching the kind text is used only when its parent is the wanted schema.
  for (QTreeWidgetItem* node : window->lstTree->findItems(QString::fromStdString(kind), Qt::MatchRecursive))
    if (node->parent() && node->parent()->text(0).toStdString() == schema) window->lstTree->setCurrentItem(node);
  window->FillObjectList(true);
  for (int i = 0; i < window->lstObject->topLevelItemCount(); ++i) window->lstObject->topLevelItem(i)->setSelected(true);
}

std::string ReadFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // Callers check rfind("missing", 0) != 0, meaning the text does not start with the marker, to
  // tell that the file was written.
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "missing " + path;
}

// The tool menu opens the options alone, and its name table controls are disabled. The script
// action then opens the same dialog with this data source's entry and writes one file per selected
// object.
TEST_F(ScriptOptionTest, ToolMenuAndScriptOutputOpenTheDialogAsTheProgramRegistersThem) {
  TfrmObject* connection = Prepared();
  connection->ExecSQL(kNamesTable);
  connection->ExecSQL("INSERT INTO S.NAMES VALUES ('ORVTEST', 'S', 'ITEMS', 'TABLE', 'MY_ITEMS.SQL')");
  connection->ExecSQL("COMMIT");
  ScriptOption.NameTable = {"OTHERDS=X.Y", "ORVTEST=S.NAMES"};

  // The tool menu's options: no name table, "OK".
  QAction* action = main->actMain->Action("actToolScriptOption");
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->isEnabled());
  bool shown = false;
  WhenShown<TfrmScriptOption>([&](TfrmScriptOption& form) {
    shown = true;
    EXPECT_EQ(form.windowTitle().toStdString(), "スクリプト出力オプション");
    EXPECT_EQ(form.btnOk->text().toStdString(), "OK");
    EXPECT_FALSE(form.cmbNameTable->isEnabled());
    EXPECT_FALSE(form.btnNameTable->isEnabled());
    EXPECT_FALSE(form.lblNameTable->isEnabled());
    EXPECT_EQ(form.rdoOwner->checkedButton()->text().toStdString(), "オブジェクト所有者と違うスキーマの場合に出力する");
    // Ticking the null-line box and pressing OK stores it, and leaves the name table entries
    // untouched.
    form.chkNullLine->setChecked(true);
    form.btnOk->click();
  });
  action->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(ScriptOption.NullLine);
  EXPECT_EQ(ScriptOption.NameTable, (Lines{"OTHERDS=X.Y", "ORVTEST=S.NAMES"}));

  // The connection window's script output: "開始", the name table of its
  // data source, and the scripts written where the dialog says.
  ShowObjects(connection, "S", "TABLE");
  // Opening the object menu refreshes which actions are enabled, so the script action can be
  // checked.
  connection->mnuObjectClick();
  QAction* script = connection->Action("actScript");
  ASSERT_TRUE(script->isEnabled()) << "the hook is filled";
  shown = false;
  WhenShown<TfrmScriptOption>([&](TfrmScriptOption& form) {
    shown = true;
    EXPECT_EQ(form.windowTitle().toStdString(), "スクリプト出力");
    EXPECT_EQ(form.btnOk->text().toStdString(), "開始");
    // Of the two stored entries, the combo shows the one for ORVTEST.
    EXPECT_EQ(form.cmbNameTable->currentText().toStdString(), "S.NAMES");
    EXPECT_TRUE(form.cmbNameTable->isEnabled());
    EXPECT_TRUE(form.btnNameTable->isEnabled());
    form.btnOk->click();
  });
  // IDOK answers the message that follows a finished output.
  env.Dialogs().QueueMessage(IDOK);
  script->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(TakeBoxes(), Lines{"スクリプトが出力されました。"});
  // ITEMS gets the file name stored in the name table, while O'NEIL, which has no row there, gets
  // its own name plus ".SQL".
  EXPECT_NE(ReadFile(env.Path("out") + "/MY_ITEMS.SQL").rfind("missing", 0), 0u) << "named by the name table";
  EXPECT_NE(ReadFile(env.Path("out") + "/O'NEIL.SQL").rfind("missing", 0), 0u) << "default name";
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(ScriptOptionTest, ControlsAreStoredAsTheyAreSetAndCancelKeepsEverything) {
  TfrmObject* connection = Prepared();
  ScriptOption.NameTable = {"ORVTEST=S.NAMES", "OTHERDS=X.Y"};
  // Kept for the comparison after cancel, which uses TScriptOption's equality.
  const TScriptOption before = ScriptOption;

  TfrmScriptOption form(connection, connection);
  form.FillControls();
  EXPECT_EQ(form.rdoOwner->checkedId(), kSchemaUnlessOwner);
  // The insert and grant radio buttons stay disabled until their check boxes are ticked.
  EXPECT_FALSE(form.rdoInsert->button(0)->isEnabled());
  form.chkInsert->setChecked(true);
  EXPECT_TRUE(form.rdoInsert->button(2)->isEnabled());
  EXPECT_FALSE(form.rdoGrant->button(0)->isEnabled());
  // Ticking one script unticks and disables chkDir and disables the name table combo. Unticking
  // one script enables chkDir again but does not tick it.
  form.chkDir->setChecked(true);
  form.chkOneScript->setChecked(true);
  EXPECT_FALSE(form.chkDir->isEnabled());
  EXPECT_FALSE(form.chkDir->isChecked());
  EXPECT_FALSE(form.cmbNameTable->isEnabled());
  form.chkOneScript->setChecked(false);
  EXPECT_TRUE(form.chkDir->isEnabled());
  EXPECT_FALSE(form.chkDir->isChecked()) << "unchecked it stays";
  EXPECT_TRUE(form.cmbNameTable->isEnabled());
  // An empty name table text disables the settings button.
  form.cmbNameTable->setEditText("");
  EXPECT_FALSE(form.btnNameTable->isEnabled());
  form.reject();
  EXPECT_EQ(ScriptOption, before) << "cancel stores nothing";

  struct Case {
    const char* what;
    bool oneScript;
    std::string typed;
    std::string nameTable;
    std::string path;
    Lines entries;
  };
  const std::string out = env.Path("out");
  // First case: a folder without its slash gains "/", and an empty name table removes only
  // ORVTEST's entry. Second case: with one script, a file path is stored unchanged.
  const Case cases[] = {
      {"folder gets its slash, empty table drops this entry only", false, out, "", out + "/", {"OTHERDS=X.Y"}},
      {"one script keeps its file", true, out + "/all.sql", "", out + "/all.sql", {"OTHERDS=X.Y"}},
  };
  for (const Case& c : cases) {
    // ScriptOption is reset each pass, so each case starts from both entries.
    ScriptOption = before;
    TfrmScriptOption dialog(connection, connection);
    dialog.FillControls();
    dialog.chkOneScript->setChecked(c.oneScript);
    dialog.txtDir->setText(QString::fromStdString(c.typed));
    dialog.cmbNameTable->setEditText(QString::fromStdString(c.nameTable));
    dialog.chkGrant->setChecked(true);
    dialog.rdoGrant->button(1)->setChecked(true);
    dialog.rdoOwner->button(3)->setChecked(true);
    dialog.btnOkClick();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << c.what;
    // After btnOkClick accepts, StoreOptions writes the controls into ScriptOption.
    dialog.StoreOptions();
    EXPECT_EQ(ScriptOption.Path, c.path) << c.what;
    EXPECT_EQ(ScriptOption.NameTable, c.entries) << c.what;
    EXPECT_EQ(ScriptOption.OneScript, c.oneScript) << c.what;
    EXPECT_TRUE(ScriptOption.Grant);
    // Radio button ids are stored as they are: grant button 1 gives GrantMode 1, and owner button
    // 3 gives Schema 3.
    EXPECT_EQ(ScriptOption.GrantMode, 1);
    EXPECT_EQ(ScriptOption.Schema, 3);
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ScriptOptionTest, TargetAndNameTableAreCheckedBeforeTheDialogCloses) {
  TfrmObject* connection = Prepared();
  connection->ExecSQL(kNamesTable);
  connection->ExecSQL("COMMIT");
  TfrmScriptOption form(connection, connection);
  form.FillControls();
  // A target made only of spaces counts as empty and keeps the dialog open.
  form.txtDir->setText("   ");
  form.btnOkClick();
  EXPECT_EQ(TakeBoxes(), Lines{"出力先を入力して下さい。"});
  EXPECT_NE(form.result(), QDialog::Accepted);

  form.txtDir->setText(QString::fromStdString(env.Path("out")));
  // A text with a semicolon or with three dotted parts is rejected before any SQL is built from
  // it, which the journal check confirms.
  for (const char* text : {"S.NAMES; DROP TABLE S.ITEMS", "A.B.C"}) {
    form.cmbNameTable->setEditText(text);
    form.btnOkClick();
    EXPECT_EQ(TakeBoxes(), Lines{"名前TBL名が無効です。"}) << text;
    EXPECT_NE(form.result(), QDialog::Accepted);
  }
  for (const std::string& statement : Journal())
    EXPECT_EQ(statement.find("A.B.C"), std::string::npos) << "no SQL built from a bad text: " << statement;
  // S.ITEMS exists but is not a name table. The message carries a warning icon, which the mask
  // 0xF0 isolates from the flags, and starts with the invalid-name text followed by the driver's
  // error after CRLF.
  form.cmbNameTable->setEditText("S.ITEMS");
  form.btnOkClick();
  ASSERT_EQ(env.Dialogs().messages.size(), 1u);
  EXPECT_EQ(env.Dialogs().messages[0].flags & 0xF0u, static_cast<unsigned>(MB_ICONWARNING));
  EXPECT_EQ(TakeBoxes()[0].rfind("名前TBL名が無効です。\r\n[Symfoware Stand-in] JYP7205E", 0), 0u);
  EXPECT_NE(form.result(), QDialog::Accepted);
  // A real name table passes without any message and the dialog is accepted.
  form.cmbNameTable->setEditText("S.NAMES");
  form.btnOkClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(TakeBoxes().empty());
}

// "One script" ticked with a folder as the target: 開始 asks, in the
// program's words, whether the file it proposes in that folder will do. No
// keeps the dialog open on the folder for the user to change; Yes takes
// the file and the output writes the one script there.
TEST_F(ScriptOptionTest, OneScriptIntoAFolderProposesAFileThere) {
  TfrmObject* connection = Prepared();
  const std::string out = env.Path("out");
  std::filesystem::create_directories(out + "/made");
  const struct Case {
    const char* what;
    std::string typed;   // the target as the user leaves it
    std::string folder;  // as the question names it
  } cases[] = {
      {"the default folder, ending in its slash", out + "/", out + "/"},
      {"a folder typed without its slash", out + "/made", out + "/made"},
      {"a folder not made yet", out + "/new/", out + "/new/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowObjects(connection, "S", "TABLE");
    connection->mnuObjectClick();
    // The proposed file is the folder, with "/" added when missing, plus the data source name, so
    // out + "/made" gives out + "/made/ORVTEST.SQL".
    const std::string file = (c.folder.back() == '/' ? c.folder : c.folder + "/") + "ORVTEST.SQL";
    // The question is built by the same function the dialog uses, so the test does not hard-code
    // its wording.
    const std::string question = OneScriptFolderQuestion(c.folder, file);
    EXPECT_NE(question.find("はフォルダです"), std::string::npos);
    bool shown = false;
    WhenShown<TfrmScriptOption>([&](TfrmScriptOption& form) {
      shown = true;
      form.chkOneScript->setChecked(true);
      form.txtDir->setText(QString::fromStdString(c.typed));
      env.Dialogs().QueueMessage(IDNO);
      form.btnOk->click();
      EXPECT_EQ(TakeBoxes(), Lines{question});
      EXPECT_TRUE(form.isVisible()) << "the dialog stays for the target to change";
      EXPECT_EQ(form.txtDir->text().toStdString(), c.typed);
      // Focus is accepted as unknown when the dialog is not the active window, since focus is
      // reported only for the active window.
      EXPECT_TRUE(form.txtDir->hasFocus() || !form.isActiveWindow());
      // Yes takes the proposed file, and OK answers the message that follows a finished output.
      env.Dialogs().QueueMessage(IDYES);
      env.Dialogs().QueueMessage(IDOK);
      form.btnOk->click();
    });
    connection->Action("actScript")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(TakeBoxes(), (Lines{question, "スクリプトが出力されました。"}));
    EXPECT_TRUE(ScriptOption.OneScript);
    EXPECT_EQ(ScriptOption.Path, file);
    const std::string script = ReadFile(file);
    // The single script must begin with the header that states the object order.
    EXPECT_EQ(script.rfind(kScriptOrderHeader, 0), 0u) << script;
    // The stored path is set back to the typed target before the next case runs.
    ScriptOption.Path = c.typed;
    EXPECT_EQ(env.Dialogs().unanswered, 0);
  }
}

// Without one script, the browse button opens a folder dialog starting at the typed folder, and
// the choice replaces the text. With one script, it opens a save dialog whose proposed name loses
// the trailing slash, and after a cancel the text keeps that shortened name.
TEST_F(ScriptOptionTest, BrowseButtonAndTableListFollowTheChoices) {
  TfrmObject* connection = Prepared();
  ScriptOption.NameTable = {"ORVTEST=S.NAMES"};
  TfrmScriptOption form(connection, connection);
  form.FillControls();
  form.txtDir->setText("/tmp/scripts/");
  env.Dialogs().QueueFile(std::string("/tmp/chosen"));
  form.btnDialogClick();
  ASSERT_EQ(env.Dialogs().files.size(), 1u);
  EXPECT_EQ(env.Dialogs().files[0].kind, platform::FileDialogKind::Folder);
  EXPECT_EQ(env.Dialogs().files[0].caption, "出力先を選択して下さい。");
  EXPECT_EQ(env.Dialogs().files[0].directory, "/tmp/scripts/");
  EXPECT_EQ(form.txtDir->text().toStdString(), "/tmp/chosen");

  form.chkOneScript->setChecked(true);
  form.txtDir->setText("/tmp/all.sql/");
  env.Dialogs().QueueFile(std::nullopt);
  form.btnDialogClick();
  ASSERT_EQ(env.Dialogs().files.size(), 2u);
  EXPECT_EQ(env.Dialogs().files[1].kind, platform::FileDialogKind::Save);
  EXPECT_EQ(env.Dialogs().files[1].fileName, "/tmp/all.sql");
  EXPECT_EQ(env.Dialogs().files[1].filter, "SQLファイル(*.sql);;すべてのファイル(*.*)");
  EXPECT_EQ(form.txtDir->text().toStdString(), "/tmp/all.sql") << "cancelled: the slash stays off";

  // The list: the tables of the stored entry's schema, without schema.
  form.chkOneScript->setChecked(false);
  form.cmbNameTable->setEditText("typed");
  // The list is filled only when it drops down, with the tables of the stored entry's schema S
  // named without the schema, and the typed text stays as it was.
  form.cmbNameTable->showPopup();  // the list is filled as it drops down
  form.cmbNameTable->hidePopup();
  Lines items;
  for (int i = 0; i < form.cmbNameTable->count(); ++i) items.push_back(form.cmbNameTable->itemText(i).toStdString());
  EXPECT_EQ(items, (Lines{"ITEMS", "O'NEIL"}));
  EXPECT_EQ(form.cmbNameTable->currentText().toStdString(), "typed");
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// The settings button opens the name table editor modally for the typed entry. There the read
// error appears, the name is changed to NAMES, and creation is declined. The combo and the stored
// entries take back S.NAMES.
TEST_F(ScriptOptionTest, SettingsButtonOpensTheNameTableAndTakesBackItsEntry) {
  TfrmObject* connection = Prepared();
  TfrmScriptOption form(connection, connection);
  form.FillControls();
  form.cmbNameTable->setEditText("S.NEWNAMES");
  bool shown = false;
  env.Dialogs().QueueMessage(IDOK);  // the missing table, reported as the window opens
  WhenShown<TfrmNameTable>([&](TfrmNameTable& table) {
    shown = true;
    EXPECT_EQ(table.windowTitle().toStdString(), "スクリプト名テーブル編集 - S.NEWNAMES @ ORVTEST");
    EXPECT_TRUE(table.isModal());
    table.cmbName->setEditText("NAMES");
    table.cmbDBSpaceName->setEditText("DBSPACE1");
    env.Dialogs().QueueMessage(IDNO);
    table.btnCommitClick();
    table.close();
  });
  form.btnNameTableClick();
  EXPECT_TRUE(shown);
  const Lines boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("JYP7202E"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[1], "テーブルが見つかりません。新規作成しますか？");
  EXPECT_EQ(form.cmbNameTable->currentText().toStdString(), "S.NAMES");
  EXPECT_EQ(ScriptOption.NameTable, Lines{"ORVTEST=S.NAMES"});
}

}  // namespace
