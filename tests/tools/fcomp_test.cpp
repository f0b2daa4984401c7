// The object comparison as the running program reaches it: the main window
// with the registration routines of the main block, two stand-in data
// sources partly alike (tests/fixtures/standin/comp), the window opened
// from the tool menu, compared, opened and reported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <map>

#include "admin/adminregister.h"
#include "app/appregister.h"
#include "app/core/ovkinds.h"
#include "objedit/objeditor.h"
#include "objedit/objregister.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/session/standin.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "tests/standin/session_script.h"
#include "tests/standin/tools_sample.h"
#include "tests/ui/core/workbook_fixture.h"
#include "tools/fcomp.h"
#include "tools/toolsregister.h"
#include "ui/ovcomctrls.h"
#include "ui/ovstdctl.h"

namespace {

using RowLines = std::vector<std::string>;

constexpr char kSecondSource[] = "ORVTEST2";
const std::string kFixtures = TEST_FIXTURE_DIR "/standin/comp/";

class ObjectComparison : public testing_sqlwork::SQLWindow {
 protected:
  ObjectComparison() {
    odbc.CreateStandin("ADMIN", "secret", kSecondSource);
    {
      auto first = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
      testing_odbc::RunScriptFile(*first, kFixtures + "first.sql");
      symfoware::AddUser(first->Database(), "U2", "pw");
      // A second administrator: only one creates in a schema not its own.
      testing_odbc::WriteCatalogue(*first, "UPDATE RDBII_SYSTEM.RDBII_USER SET USER_KIND = 'A' WHERE USER_NAME = 'U2'");
      auto second = symfoware::OpenStandinSession(kSecondSource, "ADMIN", "secret");
      testing_odbc::RunScriptFile(*second, kFixtures + "second.sql");
    }
    {
      // An object of the schema that another user made is not ADMIN's.
      auto other = symfoware::OpenStandinSession("ORVTEST", "U2", "pw");
      testing_odbc::RunDdl(*other, "CREATE TABLE S.OTHER (A INTEGER)");
    }
    RegisterApp(*main);
    SetLogonProcedure(nullptr);  // the test logs on itself
    RegisterObjEdit();
    RegisterAdmin();
    RegisterTools();
    first = Logon();
    second = new TfrmObject(main.get(), "secret", "ADMIN", kSecondSource);
    env.Dialogs().messages.clear();
  }

  // Opens the window from the tool menu on the first logon.
  TfrmComp* OpenFromMenu() {
    main->SelectConnectionEntry(first);
    QAction* item = MenuItem("ツール", "オブジェクト比較(&C)");
    if (!item || !item->isEnabled()) return nullptr;
    item->trigger();
    for (QWidget* w : main->ChildWindows())
      if (auto* form = qobject_cast<TfrmComp*>(w)) return form;
    return nullptr;
  }
  static void Choose(QComboBox& connections, TfrmObject* window) {
    for (int i = 0; i < connections.count(); ++i)
      if (connections.itemData(i).value<QObject*>() == window) connections.setCurrentIndex(i);
  }
  // Compares and answers the closing message.
  void Compare(TfrmComp& form, TfrmObject* target2, const char* schema1, const char* schema2) {
    Choose(*form.cmbDBName2, target2);
    form.cmbSchema1->setEditText(schema1);
    form.cmbSchema2->setEditText(schema2);
    env.Dialogs().QueueMessage(IDOK);
    form.btnExec->trigger();
  }
  static RowLines RowTexts(const TfrmComp& form) {
    RowLines rows;
    for (const TCompRow& row : form.Rows())
      rows.push_back(row.Name + "|" + row.Schema + "|" + row.Type + "|" + CompResultText(row.Result) + "|" +
                     std::to_string(row.Kind));
    return rows;
  }
  template <class T>
  std::vector<T*> Forms() const {
    std::vector<T*> forms;
    for (QWidget* w : main->ChildWindows())
      if (auto* form = dynamic_cast<T*>(w)) forms.push_back(form);
    return forms;
  }

  TfrmObject* first = nullptr;
  TfrmObject* second = nullptr;
};

TEST_F(ObjectComparison, TwoDataSourcesFromTheMenuShowEveryResult) {
  ScriptOption.Schema = kSchemaUnlessOwner;
  ScriptOption.Index = true;
  ScriptOption.Insert = true;
  ScriptOption.Storage = true;
  // Logons of a local connection, which run the stand-in's tools.
  testing_tools::UseStandinTools();
  first = new TfrmObject(main.get(), "secret", "ADMIN", "ORVTEST");
  second = new TfrmObject(main.get(), "secret", "ADMIN", kSecondSource);
  TfrmComp* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ConnectionWindow, first);
  EXPECT_EQ(form->cmbSchema1->currentText().toStdString(), kCompAllSchemas);
  EXPECT_FALSE(form->actCopy->isEnabled());
  // The tools each side's DDL starts: the storage reports of the index's
  // table (SAME), none for a table (CHANGED), whose storage lines the
  // comparison leaves out.
  const QTemporaryDir toolLog;
  const QString logPath = toolLog.filePath("tools.log");
  setenv("SYMFOWARE_TOOL_LOG", logPath.toUtf8().constData(), 1);
  Compare(*form, second, "S", "s");
  unsetenv("SYMFOWARE_TOOL_LOG");
  QFile log(logPath);
  const QStringList calls =
      log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
  EXPECT_FALSE(calls.isEmpty()) << "the index's storage is read";
  for (const QString& call : calls) EXPECT_TRUE(call.endsWith("/SAME.rdbprt")) << call.toStdString();
  EXPECT_EQ(RowTexts(*form), (RowLines{"SAME_V|S|VIEW|内容一致|47", "SAME|S|TABLE|内容一致|45",
                                   "CHANGED|S|TABLE|内容不一致|45", "SEQ1|S|SEQUENCE|内容一致|58",
                                   "SAME_I|S|INDEX|内容一致|46", "ONLY1|S|TABLE|比較先１にのみ存在|45",
                                   "ONLY2|S|TABLE|比較先２にのみ存在|45"}));
  EXPECT_EQ(Boxes(), RowLines{"オブジェクト比較を終了しました。"});
  EXPECT_EQ(ScriptOption.Schema, kSchemaUnlessOwner);
  EXPECT_TRUE(ScriptOption.Index);
  EXPECT_TRUE(ScriptOption.Insert);
  EXPECT_TRUE(ScriptOption.Storage);
  EXPECT_EQ(CompOption, (TCompOption{true, true, true, true}));
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(ObjectComparison, TwoSchemasOfOneConnectionCompareWithoutSchemaNames) {
  TfrmComp* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  form->chkOnly1->setChecked(false);
  Compare(*form, first, "S", "T");
  EXPECT_EQ(RowTexts(*form), (RowLines{"SAME|S|TABLE|内容一致|45", "CHANGED|S|TABLE|内容不一致|45"}));
  EXPECT_FALSE(CompOption.Only1);
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// A column added on one side, in each way a user writes it, makes the
// tables differ: the comparison reads the catalogue the ALTER kept.
TEST_F(ObjectComparison, AColumnAddedOnOneSideMakesTheTablesDiffer) {
  TfrmComp* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  form->chkOnly1->setChecked(false);
  form->chkOnly2->setChecked(false);
  const auto sameRow = [&] {
    for (const TCompRow& row : form->Rows())
      if (row.Name == "SAME" && row.Type == "TABLE") return CompResultText(row.Result);
    return std::string("(no row)");
  };
  Compare(*form, second, "S", "S");
  EXPECT_EQ(sameRow(), "内容一致");
  struct Case {
    const char* added;     // on the second side
    const char* balanced;  // on the first side, to compare alike again
  };
  const Case cases[] = {
      {"ALTER TABLE S.SAME ADD C INTEGER", "ALTER TABLE S.SAME ADD(C INTEGER)"},
      {"ALTER TABLE S.SAME ADD COLUMN D CHAR(2)", "ALTER TABLE S.SAME\r\nADD(D CHAR(2))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    second->ExecSQL(c.added);
    Compare(*form, second, "S", "S");
    EXPECT_EQ(sameRow(), "内容不一致");
    first->ExecSQL(c.balanced);
    Compare(*form, second, "S", "S");
    EXPECT_EQ(sameRow(), "内容一致");
  }
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// A table's keys and constraints are compared as definitions, not by the
// order the catalogue lists them in: a copy that made its self-reference
// after its rows, as the script output writes it, or its constraints in
// another order, is equal; a key or constraint that differs still differs.
TEST_F(ObjectComparison, KeysAndConstraintsCompareAsSetsOfDefinitions) {
  TfrmComp* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  const char* const kColumns = "(ID INTEGER NOT NULL, UP INTEGER, A INTEGER, CODE CHAR(4), ZONE CHAR(2), PRIMARY KEY(ID)";
  const struct Case {
    const char* table;
    std::vector<std::string> first;   // after the table's columns, then statements of their own
    std::vector<std::string> second;  // the copy
    const char* result;
  } cases[] = {
      {"N_SELF",
       {", CONSTRAINT FK_UP FOREIGN KEY (UP) REFERENCES S.N_SELF(ID), CONSTRAINT FK_A FOREIGN KEY (A) REFERENCES "
        "S.SAME(A))"},
       {", CONSTRAINT FK_A FOREIGN KEY (A) REFERENCES S.SAME(A))", "INSERT INTO S.N_SELF VALUES (1, NULL, NULL, 'a', 'z')",
        "ALTER TABLE S.N_SELF ADD CONSTRAINT FK_UP FOREIGN KEY (UP) REFERENCES S.N_SELF(ID)"},
       "内容一致"},
      {"N_ORDER",
       {", UNIQUE(CODE), UNIQUE(ZONE, CODE), CONSTRAINT CK_ID CHECK (ID > 0), CHECK (A <> 0))"},
       {", CHECK (A <> 0), UNIQUE(ZONE, CODE))", "ALTER TABLE S.N_ORDER ADD CONSTRAINT CK_ID CHECK (ID > 0)",
        "ALTER TABLE S.N_ORDER ADD UNIQUE(CODE)"},
       "内容一致"},
      {"N_RULE",
       {", CONSTRAINT FK_UP FOREIGN KEY (UP) REFERENCES S.N_RULE(ID), CONSTRAINT FK_A FOREIGN KEY (A) REFERENCES "
        "S.SAME(A))"},
       {", CONSTRAINT FK_A FOREIGN KEY (A) REFERENCES S.SAME(A))",
        "ALTER TABLE S.N_RULE ADD CONSTRAINT FK_UP FOREIGN KEY (UP) REFERENCES S.N_RULE(ID) ON DELETE CASCADE"},
       "内容不一致"},
      {"N_NAME",
       {", CONSTRAINT FK_UP FOREIGN KEY (UP) REFERENCES S.N_NAME(ID))"},
       {", CONSTRAINT FK_PARENT FOREIGN KEY (UP) REFERENCES S.N_NAME(ID))"},
       "内容不一致"},
      {"N_KEYCOLUMNS", {", UNIQUE(ZONE, CODE))"}, {", UNIQUE(CODE, ZONE))"}, "内容不一致"},
      {"N_CHECK", {", CONSTRAINT CK_ID CHECK (ID > 0))"}, {", CONSTRAINT CK_ID CHECK (ID > 1))"}, "内容不一致"},
  };
  for (const Case& c : cases) {
    for (TfrmObject* side : {first, second}) {
      const std::vector<std::string>& made = side == first ? c.first : c.second;
      side->ExecSQL("CREATE TABLE S." + std::string(c.table) + " " + kColumns + made.front());
      for (size_t i = 1; i < made.size(); ++i) side->ExecSQL(made[i]);
      side->ExecSQL("COMMIT");
    }
  }
  Compare(*form, second, "S", "S");
  std::map<std::string, std::string> seen;
  for (const TCompRow& row : form->Rows())
    if (row.Type == "TABLE") seen[row.Name] = CompResultText(row.Result);
  for (const Case& c : cases) EXPECT_EQ(seen[c.table], c.result) << c.table;
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// Two samples made by the sample script, the second under a name of its
// own, log on as two data sources and compare alike until one changes.
TEST_F(ObjectComparison, TwoSamplesOfTheSampleScriptCompare) {
  // In the fixture's folder, whose path every test of the process shares.
  const QDir samples(QString::fromStdString(odbc.Path("samples")));
  for (const char* name : {"ORVSAMPLE", "ORVSAMPLE2"}) {
    QProcess script;
    script.start("bash", {QStringLiteral(TEST_FIXTURE_DIR "/../../scripts/sample.sh"),
                          QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/symfoware-setup"), samples.path(),
                          QStringLiteral(TEST_FIXTURE_DIR "/../../standin/symfoware/sample.sql"), name});
    ASSERT_TRUE(script.waitForFinished());
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
  }
  // The samples' entries join the data sources this process knows.
  QFile entries(samples.filePath("odbc/odbc.ini"));
  QFile known(QString::fromStdString(odbc.Path("odbc.ini")));
  ASSERT_TRUE(entries.open(QIODevice::ReadOnly));
  ASSERT_TRUE(known.open(QIODevice::Append));
  known.write("\n" + entries.readAll());
  known.close();
  first = new TfrmObject(main.get(), "orvuser", "ORVUSER", "ORVSAMPLE");
  second = new TfrmObject(main.get(), "orvuser", "ORVUSER", "ORVSAMPLE2");
  TfrmComp* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  const auto results = [&] {
    std::map<std::string, std::string> seen;
    for (const TCompRow& row : form->Rows()) seen[row.Type + " " + row.Name] = CompResultText(row.Result);
    return seen;
  };
  Compare(*form, second, "SALES", "SALES");
  std::map<std::string, std::string> alike = results();
  ASSERT_FALSE(alike.empty());
  for (const auto& [object, result] : alike) EXPECT_EQ(result, "内容一致") << object;
  ASSERT_EQ(alike.count("TABLE CUSTOMER"), 1u);
  second->ExecSQL("ALTER TABLE SALES.CUSTOMER ADD NOTE VARCHAR(20)");
  Compare(*form, second, "SALES", "SALES");
  alike["TABLE CUSTOMER"] = "内容不一致";
  EXPECT_EQ(results(), alike);
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// 実行 leaves the comparison in front: no other window of the main window
// comes forward while the objects are listed and their DDL generated.
TEST_F(ObjectComparison, TheWindowStaysInFrontWhileItCompares) {
  TfrmComp* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(main->mdiArea->activeSubWindow(), nullptr);
  ASSERT_EQ(main->mdiArea->activeSubWindow()->widget(), form);
  std::vector<QWidget*> activated;
  const QMetaObject::Connection watch = QObject::connect(
      main->mdiArea, &QMdiArea::subWindowActivated, [&](QMdiSubWindow* sub) { activated.push_back(sub ? sub->widget() : nullptr); });
  Compare(*form, second, "S", "S");
  QObject::disconnect(watch);
  ASSERT_FALSE(form->Rows().empty());
  for (QWidget* window : activated) EXPECT_EQ(window, form) << (window ? window->windowTitle().toStdString() : "none");
  ASSERT_NE(main->mdiArea->activeSubWindow(), nullptr);
  EXPECT_EQ(main->mdiArea->activeSubWindow()->widget(), form);
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

TEST_F(ObjectComparison, RefusesTheSamePlaceWithTheFocusOnTheFirstSchema) {
  TfrmComp* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  Choose(*form->cmbDBName2, first);
  form->cmbSchema1->setEditText("S");
  form->cmbSchema2->setEditText("S");
  form->btnExec->trigger();
  EXPECT_EQ(Boxes(), RowLines{kCompSamePlace});
  EXPECT_TRUE(form->cmbSchema1->hasFocus() || !form->isActiveWindow());
  EXPECT_EQ(form->lstComp->topLevelItemCount(), 0);
}

TEST_F(ObjectComparison, OpensTheSidesOfTheSelectedRows) {
  TfrmComp* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  Compare(*form, second, "S", "S");
  ASSERT_EQ(form->lstComp->topLevelItemCount(), 7);
  const auto select = [&](const std::string& name) {
    for (int i = 0; i < form->lstComp->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = form->lstComp->topLevelItem(i);
      item->setSelected(item->text(0).toStdString() == name);
    }
  };
  select("CHANGED");
  form->mnuOpenClick();
  select("ONLY2");
  form->mnuOpen1Click();  // a row of side 2 has nothing on side 1
  select("ONLY2");
  form->mnuOpen2Click();
  std::vector<std::string> opened;
  for (TovObjectEditor* editor : Forms<TovObjectEditor>())
    opened.push_back(editor->ObjectName() + "@" + editor->ConnectionWindow->Module().GetDataSourceName());
  EXPECT_EQ(opened, (RowLines{"CHANGED@ORVTEST", "CHANGED@ORVTEST2", "ONLY2@ORVTEST2"}));
  EXPECT_TRUE(form->lstComp->selectedItems().isEmpty()) << "each row is deselected after its turn";
}

TEST_F(ObjectComparison, ReportsTheListToTheClipboardAndASpreadsheet) {
  TfrmComp* form = OpenFromMenu();
  ASSERT_NE(form, nullptr);
  form->chkEqurl->setChecked(false);
  Compare(*form, second, "S", "S");
  AppOption.PasteDialog = false;
  AppOption.PasteColumn = 1;
  form->actCopy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "CHANGED,S,TABLE,内容不一致\r\nONLY1,S,TABLE,比較先１にのみ存在\r\nONLY2,S,TABLE,比較先２にのみ存在\r\n");

  // Asked first: No copies nothing, Yes with the box cleared copies with TABs.
  AppOption.PasteDialog = true;
  QApplication::clipboard()->clear();
  env.Dialogs().QueueMessage(IDNO);
  form->actCopy->trigger();
  EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
  env.Dialogs().QueueMessage(IDYES, {false});
  form->actCopy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString().rfind("CHANGED\tS\tTABLE\t内容不一致\r\n", 0), 0u);
  EXPECT_EQ(AppOption.PasteColumn, 0);

  AppOption.ExcelDir = env.Path("out") + "/";
  const std::string book = env.Path("reports/comp.xlsx");
  env.Dialogs().QueueFile(book);
  form->actExcel->trigger();
  ASSERT_FALSE(env.Dialogs().files.empty());
  EXPECT_EQ(env.Dialogs().files.back().fileName, env.Path("out") + "/OBJECTCOMP" + AppOption.ExcelExt);
  EXPECT_EQ(testing_workbook::RunPython("ws = openpyxl.load_workbook(p).active\n"
                                        "for row in ws.iter_rows(values_only=True): print('|'.join(row))",
                                        book),
            "オブジェクト名|スキーマ|タイプ|比較結果\nCHANGED|S|TABLE|内容不一致\n"
            "ONLY1|S|TABLE|比較先１にのみ存在\nONLY2|S|TABLE|比較先２にのみ存在");
  EXPECT_EQ(AppOption.ExcelDir, env.Path("reports") + "/");
  EXPECT_EQ(Boxes().back(), "ファイルに出力しました。");
}

}  // namespace
