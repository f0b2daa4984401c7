// The user, role and schema list as the running program opens it from
// "管理(&A)", on the stand-in sample: its pages, the editors it opens, its
// drops in passes and its script files.
#include <QFile>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>

#include "admin/fuser.h"
#include "admin/fusrlist.h"
#include "app/core/fobjcmdcore.h"
#include "objedit/frole.h"
#include "objedit/fschema.h"
#include "platform/windowinput.h"
#include "tests/admin/admin_fixture.h"
#include "tests/platform/escape_at.h"
#include "ui/ovcomctrls.h"
#include "tests/admin/objectlist_drops.h"
#include "ui/ovgrid.h"

namespace testing_admin {
namespace {

// Every test starts logged on, with ";" as the statement separator and the user list already
// opened through the admin menu action. `connection` is the logon's window and `list` is the
// opened list, which each test checks for null first.
class UserListTest : public AdminProgram {
 protected:
  // Logon comes first because the list is opened for a connection window. The ";" separator is
  // what puts the lone ";" lines into the compiled and scripted text the tests expect.
  UserListTest() {
    connection = Logon();
    AppOption.Separator = ";";
    list = OpenFromMenu<TfrmUserList>(kAdminUserAction);
  }
  // The output hook set in ScriptFilesOfTheSelectedRows captures that test's locals by reference,
  // so it is cleared here and no later test can call it once those locals are gone.
  ~UserListTest() override { SetScriptOutputDialog(nullptr); }

  // Pages are found by the image number kept as tab data, not by their position. An image that no
  // tab carries leaves the page unchanged.
  void ShowPage(int image) {
    for (int i = 0; i < list->pagUsrList->count(); ++i)
      if (list->pagUsrList->tabData(i).toInt() == image) list->pagUsrList->setCurrentIndex(i);
  }
  // Each row becomes its image number followed by every column's text, all joined by '|'. An empty
  // column shows as "||", as in "2|AUDITOR|...|L||0".
  Lines Rows() const {
    Lines rows;
    for (int i = 0; i < list->lstObject->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = list->lstObject->topLevelItem(i);
      std::string text = std::to_string(TfrmUserList::RowImage(*row));
      for (int c = 0; c < row->columnCount(); ++c) {
        text += '|';
        text += row->text(c).toStdString();
      }
      rows.push_back(text);
    }
    return rows;
  }
  Lines Names() const { return ListNames(*list->lstObject); }
  void Select(const Lines& names) { SelectNames(*list->lstObject, names); }
  // A file that cannot be opened reads as "missing " plus its path, so a failed comparison names
  // the file instead of showing an empty string.
  static std::string Read(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "missing " + path;
  }

  TfrmObject* connection = nullptr;
  TfrmUserList* list = nullptr;
};

TEST_F(UserListTest, ThePagesListUsersRolesAndSchemas) {
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->windowTitle().toStdString(), "ユーザー情報 - ORVUSER @ ORVSAMPLE");
  const Lines users = Rows();
  ASSERT_EQ(users.size(), 4u);
  EXPECT_EQ(users[0], "2|AUDITOR|DB：Symfoware/RDBで管理|U：利用者|L||0");
  EXPECT_EQ(users[2], "2|OPERATOR|OS：OSで管理|U：利用者|O||0");
  // The search for '|' starts at 2 to pass the one after the one-digit image. In "3|ORVUSER|..."
  // it finds the '|' at 9, so the prefix is "3|ORVUSER". Image 3 marks the logged-on user; the
  // other users carry 2.
  EXPECT_EQ(users[3].substr(0, users[3].find('|', 2)), "3|ORVUSER") << "the login user";

  ShowPage(kRolePageImage);
  EXPECT_EQ(list->lstObject->columnCount(), 3);
  EXPECT_EQ(Names(), (Lines{"GUEST_OWN", "SALES_READER"}));
  // The 17 characters are "68|" (3), "GUEST_OWN" (9), "|" (1) and the first four letters of the
  // next column (4).
  EXPECT_EQ(Rows()[0].substr(0, 17), "68|GUEST_OWN|GUES");

  ShowPage(kSchemaPageImage);
  EXPECT_EQ(Names(), (Lines{"HR", "SALES", "STOCK"}));
  EXPECT_TRUE(Boxes().empty());

  // One window per logon.
  EXPECT_EQ(OpenFromMenu<TfrmUserList>(kAdminUserAction), list);
}

// The tree pop-up brings the logon's list forward; the combo moves it to
// another logon, whose user stands out.
TEST_F(UserListTest, FromTheTreePopUpAndAcrossLogons) {
  ASSERT_NE(list, nullptr);
  // The tree's own command must bring this logon's open list forward rather than open another.
  connection->Action("actUser")->trigger();
  ASSERT_EQ(Windows<TfrmUserList>().size(), 1u);
  // A second logon, as GUEST, owned by the main window. Its command opens a second list, since
  // there is one list per logon.
  auto* guest = new TfrmObject(main.get(), "guest", "GUEST", testing_tools::kSampleDataSource);
  guest->Action("actUser")->trigger();
  ASSERT_EQ(Windows<TfrmUserList>().size(), 2u);
  // Refilling the combo lists both open logons, so index 1 is the guest logon and choosing it
  // moves the list there.
  list->DBChange(nullptr);
  ASSERT_EQ(list->cmbDBName->count(), 2);
  list->cmbDBName->setCurrentIndex(1);
  EXPECT_EQ(list->ConnectionWindow, static_cast<TovConnectionWindow*>(guest));
  EXPECT_EQ(list->windowTitle().toStdString(), "ユーザー情報 - GUEST @ ORVSAMPLE");
  // After the move, GUEST carries image 3 as the logged-on user and ORVUSER falls back to 2.
  EXPECT_EQ(Rows()[1].substr(0, 8), "3|GUEST|");
  EXPECT_EQ(Rows()[3].substr(0, 10), "2|ORVUSER|");
}

TEST_F(UserListTest, RowsOpenTheirEditorsWhichCompile) {
  ASSERT_NE(list, nullptr);
  Select({"GUEST"});
  QTest::keyClick(list->lstObject, Qt::Key_Return);
  ASSERT_EQ(Windows<TfrmUser>().size(), 1u);
  TfrmUser* editor = Windows<TfrmUser>().front();
  EXPECT_EQ(editor->windowTitle().toStdString(), "USER - GUEST @ ORVSAMPLE");
  EXPECT_TRUE(list->lstObject->selectedItems().isEmpty()) << "an opened row is deselected";

  editor->chkLock->click();
  // The journal is emptied after the lock box is ticked, so it holds only what compiling runs.
  symfoware::ClearStatementJournal();
  // The preview shows the statements with the separator lines. The journal holds the same
  // statements as they were run, each as one CRLF-joined string without separators.
  EXPECT_EQ(CompileThroughPreview(*editor),
            (Lines{kUserControl, ";", "ALTER USER GUEST", "  WITH DBMS PASSWORD LOCK", "  FOR USER",
                   "  MAX_CONNECTION = 10", ";"}));
  EXPECT_EQ(Journal(), (Lines{kUserControl, "ALTER USER GUEST\r\n  WITH DBMS PASSWORD LOCK\r\n  FOR USER\r\n  "
                                            "MAX_CONNECTION = 10"}));
  // Refreshing rereads the users, so GUEST's row now shows the same lock column value as
  // AUDITOR's.
  list->actRefresh->trigger();
  EXPECT_EQ(Rows()[1], "2|GUEST|DB：Symfoware/RDBで管理|U：利用者|L||0");

  ShowPage(kRolePageImage);
  Select({"SALES_READER"});
  list->actOpen->trigger();
  ASSERT_EQ(Windows<TfrmRole>().size(), 1u);
  ShowPage(kSchemaPageImage);
  Select({"HR"});
  list->actOpen->trigger();
  ASSERT_EQ(Windows<TfrmSchema>().size(), 1u);
  list->actNew->trigger();
  EXPECT_EQ(Windows<TfrmSchema>().size(), 2u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(UserListTest, DropsRunInPassesWhenErrorsAreIgnored) {
  ASSERT_NE(list, nullptr);
  // Both roles are made again before each case. A role left by the case before makes CREATE ROLE
  // throw, which is ignored, and Reload then puts both roles on the role page.
  CheckDropsInPasses(*list->lstObject, env, "R1", "R2", "DROP ROLE ", [&] {
    for (const char* role : {"R1", "R2"}) {
      try {
        connection->ExecSQL(std::string("CREATE ROLE ") + role);
      } catch (const std::exception&) {
        // still there from the case before
      }
    }
    ShowPage(kRolePageImage);
    list->Reload(nullptr);
  });
}

TEST_F(UserListTest, EscapeStopsADropBeforeTheNextRow) {
  ASSERT_NE(list, nullptr);
  for (const char* role : {"R1", "R2"}) connection->ExecSQL(std::string("CREATE ROLE ") + role);
  ShowPage(kRolePageImage);
  Select({"R1", "R2"});
  symfoware::ClearStatementJournal();
  // Esc is seen before the second row.
  std::unique_ptr<platform::WindowInput> before = platform::SetInput(std::make_unique<testing_support::EscapeAt>(2));
  // The answer Yes is queued for the question that the drop asks first.
  env.Dialogs().QueueMessage(IDYES);
  list->actDelete->trigger();
  platform::SetInput(std::move(before));
  EXPECT_EQ(Journal(), Lines{"DROP ROLE R1"});
  EXPECT_EQ(Names(), (Lines{"GUEST_OWN", "R2", "SALES_READER"}));
  EXPECT_EQ(list->lstObject->selectedItems().size(), 1);
  // Even a drop stopped by Esc ends with the deleted message after the question.
  EXPECT_EQ(Boxes(), (Lines{"オブジェクトを削除しますか？", "オブジェクトが削除されました。"}));
}

TEST_F(UserListTest, ScriptFilesOfTheSelectedRows) {
  ASSERT_NE(list, nullptr);
  // A folder path ending in "/" makes each row its own file, NAME.SQL, in that folder.
  const std::string folder = env.Path("out") + "/";
  std::string target = folder;
  // Replaces the output dialog. It answers with `target`, read by reference so that later changes
  // of `target` take effect, and returns true as the user's OK.
  SetScriptOutputDialog([&](TovConnectionWindow&, std::string& chosen, std::string&) {
    chosen = target;
    return true;
  });
  // The password shows as blanks, and the role grant is part of the user's own DDL; the object
  // grant in guestGrant is what GrantMode places.
  const std::string guestDdl = std::string(kUserControl) +
                               "\r\n;\r\nCREATE USER GUEST\r\n  WITH DBMS PASSWORD '          '\r\n  FOR USER\r\n"
                               "  MAX_CONNECTION = 10\r\n;\r\nGRANT SALES_READER TO GUEST\r\n;\r\n";
  const std::string guestGrant = "GRANT SELECT ON TABLE STOCK.ITEM TO GUEST\r\n;\r\n";
  const std::string operatorDdl =
      std::string(kUserControl) + "\r\n;\r\nCREATE USER OPERATOR\r\n  WITH OS \r\n  FOR USER\r\n;\r\n";

  // GrantMode 0: the grants follow each user's script; one file per row.
  ScriptOption.Grant = true;
  ScriptOption.GrantMode = 0;
  // With SameName on, each file is written anew. GrantMode 0 appends the grants to each user's own
  // file, and OPERATOR, which has no grants, gets none.
  ScriptOption.SameName = true;
  Select({"GUEST", "OPERATOR"});
  list->actScript->trigger();
  EXPECT_EQ(Boxes(), Lines{"スクリプトが出力されました。"});
  EXPECT_EQ(Read(folder + "GUEST.SQL"), guestDdl + guestGrant);
  EXPECT_EQ(Read(folder + "OPERATOR.SQL"), operatorDdl);

  // GrantMode 1 with SubDir: the kind's folder, a grant file per row.
  env.Dialogs().messages.clear();
  ScriptOption.SubDir = true;
  ScriptOption.GrantMode = 1;
  Select({"GUEST"});
  list->actScript->trigger();
  EXPECT_EQ(Read(folder + "USER/GUEST.SQL"), guestDdl);
  EXPECT_EQ(Read(folder + "GRANT/GUEST.SQL"), guestGrant);

  // GrantMode 2: one grant file, appended to without SameName.
  ScriptOption.GrantMode = 2;
  // GrantMode 2 collects the grants in one _GRANT.SQL beside the scripts, and with SameName off
  // both files are appended to. Two rounds give the grant file two copies, and GUEST.SQL, which
  // already held one copy from the step before, ends with three.
  ScriptOption.SameName = false;
  for (int round = 0; round < 2; ++round) {
    Select({"GUEST"});
    list->actScript->trigger();
  }
  EXPECT_EQ(Read(folder + "USER/_GRANT.SQL"), guestGrant + guestGrant);
  EXPECT_EQ(Read(folder + "USER/GUEST.SQL"), guestDdl + guestDdl + guestDdl) << "kept and appended to";

  // One script; roles carry no grant statements, schemas no script.
  target = env.Path("all.sql");
  ScriptOption.OneScript = true;
  ScriptOption.SameName = true;
  ShowPage(kRolePageImage);
  Select({"SALES_READER"});
  list->actScript->trigger();
  const std::string roles = Read(target);
  // rfind at position 0 tests that the file begins with the role's CREATE.
  EXPECT_EQ(roles.rfind("CREATE ROLE SALES_READER", 0), 0u) << roles;
  EXPECT_EQ(roles.find("TO GUEST\r\n;\r\nGRANT SELECT ON TABLE STOCK"), std::string::npos);
  ScriptOption.OneScript = false;
  target = folder;
  ShowPage(kSchemaPageImage);
  Select({"HR"});
  list->actScript->trigger();
  // A schema yields an empty file, not a missing one: Read gives "" only when the file opened.
  EXPECT_EQ(Read(folder + "HR.SQL"), "");
}

}  // namespace
}  // namespace testing_admin
