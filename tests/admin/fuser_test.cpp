// The user editor on the stand-in sample: what it loads, the statements of
// its compiles, its revoke and delete, and the logons they allow.
#include <QAbstractButton>
#include <QListWidget>

#include <sstream>

#include "admin/fuser.h"
#include "app/core/ovkinds.h"
#include "app/fobjddl.h"
#include "tests/admin/admin_fixture.h"
#include "ui/ovgrid.h"
#include "ui/ovstdctl.h"

namespace testing_admin {
namespace {

// Each test logs on once in the constructor and drives TfrmUser windows through that connection;
// the helpers read widgets back as plain strings so every expectation compares Lines.
class UserEditorTest : public AdminProgram {
 protected:
  UserEditorTest() {
    connection = Logon();
    // The compile previews expected below hold ";" lines between statements, so they depend on
    // this separator.
    AppOption.Separator = ";";
  }
  // Returns the last TfrmUser window, or null when the open made none; opening a name already
  // shown adds no window, as the three-window count in the first test relies on.
  TfrmUser* Open(const std::string& name) {
    OpenObject(*connection, okUser2, "", name, 0, 0, 0);
    const std::vector<TfrmUser*> editors = Windows<TfrmUser>();
    return editors.empty() ? nullptr : editors.back();
  }
  // Each role becomes its name, then " checked" when ticked, then " locked" when its item is not
  // enabled; for example, GUEST's own role reads "GUEST_OWN checked locked".
  static Lines Roles(const TfrmUser& editor) {
    Lines roles;
    for (int i = 0; i < editor.chkRole->count(); ++i) {
      const QListWidgetItem* item = editor.chkRole->item(i);
      roles.push_back(item->text().toStdString() + (item->checkState() == Qt::Checked ? " checked" : "") +
                      ((item->flags() & Qt::ItemIsEnabled) ? "" : " locked"));
    }
    return roles;
  }
  // Exact-match lookup that may return null; callers dereference it directly, so the role must
  // exist in the sample.
  static QListWidgetItem* Role(TfrmUser& editor, const char* name) {
    const QList<QListWidgetItem*> found = editor.chkRole->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  // QLineEdit::setText does not emit textEdited, so the signal is emitted by hand to run whatever
  // the editor connects to typing.
  static void Type(QLineEdit& edit, const std::string& text) {
    edit.setText(QString::fromStdString(text));
    emit edit.textEdited(edit.text());
  }
  // Opens a fresh session with these credentials and returns the error text, or "" when the logon
  // succeeds; the tests search it for JYP5015E after a lock and JYP5014E after a drop.
  static std::string LogonError(const std::string& user, const std::string& password) {
    try {
      symfoware::OpenStandinSession(testing_tools::kSampleDataSource, user, password);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  TfrmObject* connection = nullptr;
};

TEST_F(UserEditorTest, AnExistingUserIsLoadedWithItsRolesParametersAndPrivileges) {
  TfrmUser* guest = Open("GUEST");
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->windowTitle().toStdString(), "USER - GUEST @ ORVSAMPLE");
  EXPECT_EQ(Roles(*guest), (Lines{"SALES_READER checked", "GUEST_OWN checked locked"}));
  EXPECT_TRUE(guest->rdoPassYes->isChecked());
  EXPECT_FALSE(guest->chkLock->isChecked());
  EXPECT_FALSE(guest->chkLock->isHidden());
  // A loaded user shows kPasswordPlaceholder, not a real password; the later tests show that
  // compiling with it still in place is refused.
  EXPECT_EQ(guest->txtPassword1->text().toStdString(), kPasswordPlaceholder);
  // Column 1 holds the values; row 1 is MAX_CONNECTION here and row 9 PASSWORD_LIMIT_TIME below.
  EXPECT_EQ(guest->grdUserOpt->Cells(1, 1), "10") << "MAX_CONNECTION";
  ASSERT_EQ(guest->lstObj->count(), 1);
  EXPECT_EQ(guest->lstObj->item(0)->text().toStdString(), "SELECT ON TABLE STOCK.ITEM");
  EXPECT_FALSE(guest->Changed);

  TfrmUser* auditor = Open("AUDITOR");
  ASSERT_NE(auditor, nullptr);
  EXPECT_TRUE(auditor->chkLock->isChecked());
  EXPECT_EQ(auditor->grdUserOpt->Cells(1, 9), "90") << "PASSWORD_LIMIT_TIME";
  ASSERT_EQ(auditor->lstObj->count(), 1);
  EXPECT_EQ(auditor->lstObj->item(0)->text().toStdString(), "SELECT ON SEQUENCE SALES.ORDER_SEQ");
  // A red foreground marks a privilege held with grant option.
  EXPECT_EQ(auditor->lstObj->item(0)->foreground().color(), QColor(255, 0, 0)) << "grantable";

  TfrmUser* os = Open("OPERATOR");
  ASSERT_NE(os, nullptr);
  // A user with OS authentication hides the parameter grid and disables the password field.
  EXPECT_TRUE(os->rdoExternally->isChecked());
  EXPECT_TRUE(os->grdUserOpt->isHidden());
  EXPECT_FALSE(os->txtPassword1->isEnabled());
  EXPECT_TRUE(Boxes().empty());

  // A twin is brought forward instead.
  Open("GUEST");
  EXPECT_EQ(Windows<TfrmUser>().size(), 3u);
}

TEST_F(UserEditorTest, AUsersLifeThroughTheEditor) {
  TfrmUser* editor = Open("");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "USER - 新規");
  EXPECT_TRUE(editor->chkLock->isHidden());
  Type(*editor->txtName, "U7");
  Type(*editor->txtPassword1, "PW");
  Type(*editor->txtPassword2, "PW");
  Role(*editor, "SALES_READER")->setCheckState(Qt::Checked);
  symfoware::ClearStatementJournal();
  // The preview gives each statement's lines plus ";" separators; the journal gets each statement
  // once, its lines joined by "\r\n", with no separators.
  EXPECT_EQ(CompileThroughPreview(*editor),
            (Lines{kUserControl, ";", "CREATE USER U7", "  WITH DBMS PASSWORD 'PW'", "  FOR USER", ";",
                   "GRANT SALES_READER TO U7", ";"}));
  EXPECT_EQ(Journal(), (Lines{kUserControl, "CREATE USER U7\r\n  WITH DBMS PASSWORD 'PW'\r\n  FOR USER",
                              "GRANT SALES_READER TO U7"}));
  EXPECT_EQ(LogonError("U7", "PW"), "");
  EXPECT_FALSE(editor->IsNew);
  EXPECT_EQ(editor->windowTitle().toStdString(), "USER - U7 @ ORVSAMPLE");

  // Roles alone: the old password still logs on.
  Role(*editor, "SALES_READER")->setCheckState(Qt::Unchecked);
  Role(*editor, "GUEST_OWN")->setCheckState(Qt::Checked);
  symfoware::ClearStatementJournal();
  // A role-only change sends only REVOKE and GRANT, with no kUserControl or ALTER USER, so the
  // password is untouched.
  EXPECT_EQ(CompileThroughPreview(*editor), (Lines{"REVOKE SALES_READER FROM U7", ";", "GRANT GUEST_OWN TO U7", ";"}));
  EXPECT_EQ(Journal(), (Lines{"REVOKE SALES_READER FROM U7", "GRANT GUEST_OWN TO U7"}));
  EXPECT_EQ(LogonError("U7", "PW"), "");

  // Locked: the logon is refused.
  editor->chkLock->click();
  symfoware::ClearStatementJournal();
  // Locking sends ALTER USER ... PASSWORD LOCK, preceded by kUserControl.
  EXPECT_EQ(CompileThroughPreview(*editor),
            (Lines{kUserControl, ";", "ALTER USER U7", "  WITH DBMS PASSWORD LOCK", "  FOR USER", ";"}));
  EXPECT_NE(LogonError("U7", "PW").find("JYP5015E"), std::string::npos);
  EXPECT_TRUE(editor->chkLock->isChecked());

  // Unlocking asks for the password the placeholder stands for.
  editor->chkLock->click();
  editor->actCompile->trigger();
  EXPECT_EQ(Boxes(), Lines{kPasswordMissing});
  env.Dialogs().messages.clear();

  // Dropped.
  env.Dialogs().QueueMessage(IDYES);
  symfoware::ClearStatementJournal();
  editor->actDelete->trigger();
  // The delete closes the window through the event loop, so events are processed before the window
  // count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(Journal(), (Lines{kUserControl, "DROP USER U7"}));
  EXPECT_EQ(Boxes(), (Lines{"オブジェクトを削除しますか？", "オブジェクトが削除されました。"}));
  EXPECT_TRUE(Windows<TfrmUser>().empty());
  EXPECT_NE(LogonError("U7", "PW").find("JYP5014E"), std::string::npos);
}

// AUDITOR starts locked, with MAX_CONNECTION 2 and a grantable SELECT, so a recreate must carry
// all three back.
TEST_F(UserEditorTest, AChangedParameterMakesTheUserAgainWithItsLockAndPrivileges) {
  TfrmUser* editor = Open("AUDITOR");
  ASSERT_NE(editor, nullptr);
  editor->grdUserOpt->SetEditText(1, 1, "3");
  EXPECT_TRUE(editor->Changed);
  editor->actCompile->trigger();
  EXPECT_EQ(Boxes(), Lines{kPasswordMissing}) << "the placeholder is never sent";
  env.Dialogs().messages.clear();

  Type(*editor->txtPassword1, "NEWPW");
  Type(*editor->txtPassword2, "NEWPW");
  symfoware::ClearStatementJournal();
  // A parameter change drops and recreates the user, then restores the lock with ALTER USER and
  // the privilege with GRANT ... WITH GRANT OPTION, repeating both parameters in each statement.
  EXPECT_EQ(CompileThroughPreview(*editor),
            (Lines{kUserControl, ";", "DROP USER AUDITOR", ";", kUserControl, ";", "CREATE USER AUDITOR",
                   "  WITH DBMS PASSWORD 'NEWPW'", "  FOR USER", "  MAX_CONNECTION = 3", "  ,PASSWORD_LIMIT_TIME = 90",
                   ";", "ALTER USER AUDITOR", "  WITH DBMS PASSWORD LOCK", "  FOR USER", "  MAX_CONNECTION = 3",
                   "  ,PASSWORD_LIMIT_TIME = 90", ";",
                   "GRANT SELECT ON SEQUENCE SALES.ORDER_SEQ TO AUDITOR WITH GRANT OPTION", ";"}));
  // Failed statements appear in the journal prefixed with "failed", so this checks that every
  // statement went through.
  for (const std::string& statement : Journal()) EXPECT_EQ(statement.rfind("failed", 0), std::string::npos) << statement;
  EXPECT_TRUE(editor->chkLock->isChecked());
  EXPECT_EQ(editor->grdUserOpt->Cells(1, 1), "3");
  ASSERT_EQ(editor->lstObj->count(), 1);
  EXPECT_EQ(editor->lstObj->item(0)->foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(UserEditorTest, AFailedRecreateLeavesTheUserAndACorrectedCompileMakesIt) {
  // What the catalogue holds of AUDITOR: its row, its parameters, its
  // privileges.
  const auto catalogue = [this] {
    Lines rows;
    for (const char* sql :
         {"SELECT USER_NAME || ' ' || PASSWORD_STATUS FROM RDBII_SYSTEM.RDBII_USER WHERE USER_NAME = 'AUDITOR'",
          "SELECT P.PARAMETER_NAME || '=' || P.PARAMETER_VALUE FROM RDBII_SYSTEM.RDBII_PARAMETER P, "
          "RDBII_SYSTEM.RDBII_USER U WHERE P.USER_CODE = U.USER_CODE AND U.USER_NAME = 'AUDITOR' ORDER BY 1",
          "SELECT PRIVILEGE_TYPE || ' ' || IS_GRANTABLE FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE GRANTEE = 'AUDITOR'"})
      for (TovSQLQuery& q = connection->OpenSQL(sql); !q.Eof(); q.Next()) rows.push_back(q.AsString(size_t{0}));
    return rows;
  };
  const Lines before = catalogue();
  // The baseline: password status "L", two parameters and one grantable SELECT privilege.
  ASSERT_EQ(before, (Lines{"AUDITOR L", "MAX_CONNECTION=2", "PASSWORD_LIMIT_TIME=90", "SELECT YES"}));
  TfrmUser* editor = Open("AUDITOR");
  ASSERT_NE(editor, nullptr);
  const auto change = [&](const std::string& connections) {
    editor->grdUserOpt->SetEditText(1, 1, connections);
    Type(*editor->txtPassword1, "NEWPW");
    Type(*editor->txtPassword2, "NEWPW");
  };

  // The server refuses the CREATE: the DROP goes back with it.
  change("3");
  symfoware::ClearStatementJournal();
  // Only statements matching "^CREATE USER" fail, so the DROP before it is sent and succeeds.
  symfoware::FailStatementsMatching("^CREATE USER", "JYP9999E injected", 1);
  CompileThroughPreview(*editor, true);
  symfoware::ClearStatementFailures();
  Lines journal = Journal();
  // Entries 1 and 3 are the DROP and the failed CREATE; the catalogue matching its earlier state
  // shows the DROP was undone with the failure.
  ASSERT_EQ(journal.size(), 4u) << ::testing::PrintToString(journal);
  EXPECT_EQ(journal[1], "DROP USER AUDITOR");
  EXPECT_EQ(journal[3].rfind("failed: CREATE USER AUDITOR", 0), 0u);
  EXPECT_EQ(catalogue(), before);
  EXPECT_FALSE(editor->IsNew);
  EXPECT_TRUE(editor->Changed);

  // Compiled again: made with its lock and its privilege.
  CompileThroughPreview(*editor);
  EXPECT_EQ(catalogue(), (Lines{"AUDITOR L", "MAX_CONNECTION=3", "PASSWORD_LIMIT_TIME=90", "SELECT YES"}));
  EXPECT_FALSE(editor->Changed);
  EXPECT_NE(LogonError("AUDITOR", "NEWPW").find("JYP5015E"), std::string::npos) << "locked";

  // Dropped elsewhere meanwhile: the DROP fails, the window turns new, and
  // the next compile creates the user.
  connection->ExecSQL(kUserControl);
  connection->ExecSQL("DROP USER AUDITOR");
  change("4");
  symfoware::ClearStatementJournal();
  CompileThroughPreview(*editor, true);
  journal = Journal();
  // Only the control statement and the failed DROP are sent; no CREATE is tried after it.
  ASSERT_EQ(journal.size(), 2u) << ::testing::PrintToString(journal);
  EXPECT_EQ(journal[1], "failed: DROP USER AUDITOR");
  // The window turns new, and the password is typed again before the compile that creates the
  // user.
  EXPECT_TRUE(editor->IsNew);
  EXPECT_EQ(editor->windowTitle().toStdString(), "USER - 新規");
  Type(*editor->txtPassword1, "NEWPW");
  Type(*editor->txtPassword2, "NEWPW");
  symfoware::ClearStatementJournal();
  CompileThroughPreview(*editor);
  EXPECT_EQ(Journal().front(), kUserControl);
  EXPECT_EQ(Journal()[1].rfind("CREATE USER AUDITOR", 0), 0u);
  EXPECT_FALSE(editor->IsNew);
  EXPECT_EQ(LogonError("AUDITOR", "NEWPW"), "");
}

TEST_F(UserEditorTest, CompileChecksStopBeforeAnythingIsSent) {
  TfrmUser* editor = Open("");
  ASSERT_NE(editor, nullptr);
  struct Case {
    const char* name;
    const char* password;
    const char* confirmation;
    const char* message;
  };
  // The cases cover an empty name, an empty password, an empty confirmation and a mismatch; one
  // editor is reused, and the dialog log is cleared after each case.
  const Case cases[] = {
      {"", "A", "A", kNameMissing},
      {"U8", "", "", kPasswordMissing},
      {"U8", "A", "", kPasswordMissing},
      {"U8", "A", "B", kPasswordMismatch},
  };
  symfoware::ClearStatementJournal();
  for (const Case& c : cases) {
    Type(*editor->txtName, c.name);
    Type(*editor->txtPassword1, c.password);
    Type(*editor->txtPassword2, c.confirmation);
    editor->actCompile->trigger();
    EXPECT_EQ(Boxes(), Lines{c.message}) << c.name << "/" << c.password << "/" << c.confirmation;
    env.Dialogs().messages.clear();
  }
  // None of the refused compiles sent a statement.
  EXPECT_TRUE(Journal().empty());

  // A bare PASSWORD line on the source page of an existing user.
  TfrmUser* guest = Open("GUEST");
  ASSERT_NE(guest, nullptr);
  guest->pagObject->setCurrentWidget(guest->tabSource);
  // On the source page, a PASSWORD line with no value is refused before anything is sent.
  guest->txtSource->Lines().Assign({"CREATE USER GUEST", "  WITH DBMS", "PASSWORD", "  FOR USER"});
  guest->actCompile->trigger();
  EXPECT_EQ(Boxes(), Lines{kSourcePasswordMissing});
  EXPECT_TRUE(Journal().empty());
}

TEST_F(UserEditorTest, RevokeRunsEachSelectedLine) {
  TfrmUser* editor = Open("GUEST");
  ASSERT_NE(editor, nullptr);
  editor->lstObj->item(0)->setSelected(true);
  env.Dialogs().QueueMessage(IDYES);
  symfoware::ClearStatementJournal();
  // The queued IDYES answers the confirmation; the selected line's text becomes "REVOKE ... FROM
  // GUEST", and the list is emptied afterwards.
  editor->popRevoke->trigger();
  EXPECT_EQ(Journal(), Lines{"REVOKE SELECT ON TABLE STOCK.ITEM FROM GUEST"});
  EXPECT_EQ(Boxes(), (Lines{"オブジェクト権限を取り消しますか？", "権限を取り消しました。"}));
  EXPECT_EQ(editor->lstObj->count(), 0);
}

TEST_F(UserEditorTest, ScriptsOfAUserAndOfNoUser) {
  std::ostringstream guest;
  // An OS-authenticated user's script is kUserControl, ";", then CREATE USER ... WITH OS, with
  // each line ending in "\r\n".
  GenerateDDL(*connection, okUser, "", "OPERATOR", guest, "", "");
  EXPECT_EQ(guest.str(), std::string(kUserControl) + "\r\n;\r\nCREATE USER OPERATOR\r\n  WITH OS \r\n  FOR USER\r\n;\r\n");
  std::ostringstream none;
  // An unknown name yields empty output, with no message box and no window.
  GenerateDDL(*connection, okUser2, "", "NOBODY", none, "", "");
  EXPECT_EQ(none.str(), "");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Windows<TfrmUser>().empty());
}

}  // namespace
}  // namespace testing_admin
