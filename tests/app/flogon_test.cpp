/*
 * Tests the logon dialog TfrmLogon and its static LogonDatabase entry. Saved logons live in the
 * settings registry under kDatabaseKey. Each has a subkey holding UserID, Database and a scrambled
 * Password. Beside them sit a Sort value of subkey names, each ended by CRLF, and the last logon's
 * UserID and Database. The LogonTest fixture creates an ODBC data source for each test and records
 * message boxes through TempSettings. It drives modal dialogs from a queue of steps run by timers
 * inside LogonDatabase's event loop, and a successful logon hands its connected data module to the
 * receiver set with SetLogonReceiver.
 */
#include "app/flogon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <functional>

#include "app/core/dsymfoware.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "standin/symfoware/files/sqlite.h"
#include "tests/platform/temp_settings.h"
#include "tests/standin/kept_modes.h"
#include "tests/standin/odbc_fixture.h"

namespace {

using Names = std::vector<std::string>;

// The result follows Sort, matching keys without regard to case but keeping Sort's spelling. It
// drops Sort entries that have no key and appends keys Sort lacks, in their given order.
TEST(SavedLogonOrder, KeepsSortOrderDropsVanishedKeysAndAppendsNewOnes) {
  struct Case {
    Names sort, keys, expected;
  };
  const Case cases[] = {
      {{"DB002", "DB000"}, {"DB000", "DB001", "DB002"}, {"DB002", "DB000", "DB001"}},
      {{"DB005", "DB001"}, {"DB001"}, {"DB001"}},
      {{"db001", "DB009"}, {"DB001", "DB003"}, {"db001", "DB003"}},
      {{}, {"DB001", "DB000"}, {"DB001", "DB000"}},
      {{"DB000"}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SavedLogonOrder(c.sort, c.keys), c.expected);
}

// FreeLogonKey gives the lowest DB number not taken, compared without case, with at least three
// digits, so after DB000 to DB999 it gives DB1000.
TEST(FreeLogonKey, TakesTheFirstGapIgnoringCase) {
  EXPECT_EQ(FreeLogonKey({}), "DB000");
  EXPECT_EQ(FreeLogonKey({"DB000", "DB002"}), "DB001");
  EXPECT_EQ(FreeLogonKey({"db000", "Db001"}), "DB002");
  Names thousand;
  for (int i = 0; i < 1000; ++i) thousand.push_back(Format("DB%.3d", {i}));
  EXPECT_EQ(FreeLogonKey(thousand), "DB1000");
  // Sort text splits at CRLF, and joining puts a CRLF after every name, the last one too.
  EXPECT_EQ(SplitSortList("DB001\r\nDB000\r\n"), (Names{"DB001", "DB000"}));
  EXPECT_EQ(JoinSortList({"DB001", "DB000"}), "DB001\r\nDB000\r\n");
}

// Registry, dialogs and ODBC configuration of one test.
class LogonTest : public ::testing::Test {
 protected:
  // The tests log on as ADMIN with "secret" against this data source.
  void SetUp() override { odbc_.CreateStandin("ADMIN", "secret"); }
  // Receivers capture a test's locals by reference, so clearing the receiver keeps a later logon
  // from writing to them after the test has ended.
  void TearDown() override { SetLogonReceiver({}); }

  static void SaveLogon(const std::string& key, const std::string& user, const std::string& database,
                        const std::string& password) {
    // Stores a logon the way the dialog does, with the password scrambled; OpenKey with true
    // creates the subkey if it is missing.
    AppRegistry.OpenKey(std::string(kDatabaseKey) + "\\" + key, true);
    AppRegistry.WriteString("UserID", user);
    AppRegistry.WriteString("Database", database);
    AppRegistry.WriteString("Password", ScramblePassword(password));
    AppRegistry.CloseKey();
  }
  static void WriteDatabaseValue(const std::string& name, const std::string& value) {
    AppRegistry.OpenKey(kDatabaseKey, true);
    AppRegistry.WriteString(name, value);
    AppRegistry.CloseKey();
  }
  static std::string ReadValue(const std::string& key, const std::string& name) {
    // "<no key>" tells a missing key apart from an empty or missing value.
    if (!AppRegistry.OpenKeyReadOnly(key)) return "<no key>";
    std::string value = AppRegistry.ReadString(name);
    AppRegistry.CloseKey();
    return value;
  }
  static Names SavedKeys() {
    AppRegistry.OpenKeyReadOnly(kDatabaseKey);
    Names keys = AppRegistry.GetKeyNames();
    AppRegistry.CloseKey();
    return keys;
  }
  static Names ListUsers(const TfrmLogon& dialog) {
    Names users;
    for (int i = 0; i < dialog.lstUserID->topLevelItemCount(); ++i)
      users.push_back(dialog.lstUserID->topLevelItem(i)->text(kColUser).toStdString());
    return users;
  }

  // Runs `step` on each logon dialog that LogonDatabase shows, in turn.
  void OnDialogs(std::vector<std::function<void(TfrmLogon&)>> steps) {
    // Call this before LogonDatabase: the first NextDialog runs from a zero timer, which fires
    // only once LogonDatabase's modal loop is running.
    steps_ = std::move(steps);
    QTimer::singleShot(0, [this] { NextDialog(); });
  }
  void NextDialog() {
    // A new dialog may sit at the address of the one before it; the guarded
    // pointer tells them apart, as it is cleared when that one goes.
    auto* dialog = qobject_cast<TfrmLogon*>(QApplication::activeModalWidget());
    // While no new logon dialog is modal, as before it shows or while the previous one closes, the
    // check repeats every millisecond.
    if (!dialog || dialog == last_.data()) {
      QTimer::singleShot(1, [this] { NextDialog(); });
      return;
    }
    last_ = dialog;
    // The step is copied out before the erase because it runs after the vector has changed.
    auto step = steps_.front();
    steps_.erase(steps_.begin());
    step(*dialog);
    // Polling resumes only while steps remain, so each dialog shown gets exactly one step.
    if (!steps_.empty()) QTimer::singleShot(0, [this] { NextDialog(); });
  }

  testing_support::TempSettings settings_;
  testing_odbc::OdbcFixture odbc_;
  std::vector<std::function<void(TfrmLogon&)>> steps_;
  QPointer<TfrmLogon> last_;
};

TEST_F(LogonTest, ListsOnlySymfowareDataSourcesAndSavedLogonsInSortOrder) {
  SaveLogon("DB000", "ADMIN", "ORVTEST", "secret");
  SaveLogon("DB001", "GUEST", "SYMREAL", "g");
  SaveLogon("DB003", "NEW", "ORVTEST", "n");
  WriteDatabaseValue("Sort", "DB001\r\nDB002\r\nDB000\r\n");
  WriteDatabaseValue("UserID", "admin");
  WriteDatabaseValue("Database", "orvtest");

  TfrmLogon dialog(nullptr);
  dialog.txtUserID->setText("admin");
  dialog.cmbDatabase->setEditText("ORVTEST");
  dialog.LoadLogonList();
  Names sources;
  for (int i = 0; i < dialog.cmbDatabase->count(); ++i)
    sources.push_back(dialog.cmbDatabase->itemText(i).toStdString());
  EXPECT_EQ(sources, (Names{"ORVTEST", "ORVTEST2", "SYMREAL", "NOFOLDER"}));
  EXPECT_EQ(dialog.cmbDatabase->currentText(), "ORVTEST");
  // DB002 vanished, DB003 is not in Sort yet.
  EXPECT_EQ(ListUsers(dialog), (Names{"GUEST", "ADMIN", "NEW"}));
  // The saved password of the typed user and data source (case ignored).
  EXPECT_EQ(dialog.txtPassword->text(), "secret");
  // OK is enabled because both user and password hold text.
  EXPECT_TRUE(dialog.actOk->isEnabled());
}

// A hand edit or another version left values of another type: they read
// as empty and the other saved logons still list.
TEST_F(LogonTest, SavedValuesOfAnotherTypeReadAsEmpty) {
  SaveLogon("DB000", "ADMIN", "ORVTEST", "secret");
  SaveLogon("DB001", "GUEST", "SYMREAL", "g");
  AppRegistry.OpenKey(std::string(kDatabaseKey) + "\\DB001", true);
  // These integers replace the strings that SaveLogon wrote, as do the Sort and UserID integers at
  // the list key below.
  AppRegistry.WriteInteger("UserID", 5);
  AppRegistry.WriteInteger("Password", 6);
  AppRegistry.OpenKey(kDatabaseKey, true);
  AppRegistry.WriteInteger("Sort", 7);
  AppRegistry.WriteInteger("UserID", 8);
  AppRegistry.CloseKey();

  TfrmLogon dialog(nullptr);
  ASSERT_NO_THROW(dialog.LoadLogonList());
  // DB001's user reads as "", and with Sort unreadable the keys list in their own order.
  EXPECT_EQ(ListUsers(dialog), (Names{"ADMIN", ""}));
}

// The dialog sits in the middle of the main window, also when the window
// system places that window only after the dialog has shown (as at start).
TEST_F(LogonTest, TheDialogStaysCentredOnItsOwner) {
  // The owner on the screen: a dialog centred on it is on the screen too.
  QWidget owner;
  owner.setGeometry(100, 80, 600, 560);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  // Centred means the two frame centres differ by at most two pixels across and down together.
  const auto centred = [&owner](const TfrmLogon& d) {
    return (d.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2;
  };
  bool atFirst = false;
  bool afterMove = false;
  OnDialogs({[&](TfrmLogon& d) {
    atFirst = centred(d);
    // processEvents delivers the move, so the dialog can follow before it is checked.
    owner.move(160, 150);
    QCoreApplication::processEvents();
    afterMove = centred(d);
    d.actCancel->trigger();
  }});
  // An empty request without automatic logon opens the dialog at once; the step cancels it, so the
  // call gives false.
  EXPECT_FALSE(TfrmLogon::LogonDatabase("", "", "", false, &owner));
  EXPECT_TRUE(atFirst);
  EXPECT_TRUE(afterMove);
}

TEST_F(LogonTest, SavesANewLogonUnderTheFirstFreeNumber) {
  // DB000 and DB002 are taken, so the new logon must go under DB001.
  SaveLogon("DB000", "ADMIN", "ORVTEST", "a");
  SaveLogon("DB002", "GUEST", "ORVTEST", "g");
  TfrmLogon dialog(nullptr);
  dialog.LoadLogonList();
  dialog.chkSave->setChecked(true);
  // Differs from a saved user only in case: the save compares exactly.
  dialog.txtUserID->setText("admin");
  dialog.txtPassword->setText("pw");
  dialog.cmbDatabase->setEditText("ORVTEST");
  dialog.SaveLogonList(true);

  std::string key = std::string(kDatabaseKey) + "\\DB001";
  EXPECT_EQ(ReadValue(key, "UserID"), "admin");
  EXPECT_EQ(ReadValue(key, "Database"), "ORVTEST");
  EXPECT_EQ(UnscramblePassword(ReadValue(key, "Password")), "pw");
  // Sort keeps the listed order, and this save does not add the new key to it.
  EXPECT_EQ(ReadValue(kDatabaseKey, "Sort"), "DB000\r\nDB002\r\n");
  EXPECT_EQ(ReadValue(kDatabaseKey, "UserID"), "admin");

  // A listed entry gets the typed password and nothing else changes.
  dialog.txtUserID->setText("GUEST");
  dialog.txtPassword->setText("new");
  // "orvtest" matches DB002's "ORVTEST" without regard to case, so DB002 is updated in place: its
  // data source keeps its spelling and no fourth key appears.
  dialog.cmbDatabase->setEditText("orvtest");
  dialog.SaveLogonList(true);
  EXPECT_EQ(UnscramblePassword(ReadValue(std::string(kDatabaseKey) + "\\DB002", "Password")), "new");
  EXPECT_EQ(ReadValue(std::string(kDatabaseKey) + "\\DB002", "Database"), "ORVTEST");
  EXPECT_EQ(SavedKeys().size(), 3u);
}

// The import keeps the list's order before it reloads it, and stores the
// typed password of a listed entry only when the user chose to save it.
TEST_F(LogonTest, TheImportStoresATypedPasswordOnlyWhenSaveIsChosen) {
  SaveLogon("DB000", "GUEST", "ORVTEST", "old");
  TfrmLogon dialog(nullptr);
  dialog.LoadLogonList();
  dialog.txtUserID->setText("GUEST");
  dialog.cmbDatabase->setEditText("ORVTEST");
  const std::string key = std::string(kDatabaseKey) + "\\DB000";
  // The same typed password is imported first without and then with Save checked, and the import
  // leaves the checkbox as it was.
  for (const bool save : {false, true}) {
    dialog.chkSave->setChecked(save);
    dialog.txtPassword->setText("typed");
    dialog.actImport->trigger();
    EXPECT_EQ(UnscramblePassword(ReadValue(key, "Password")), save ? "typed" : "old") << save;
    EXPECT_EQ(dialog.chkSave->isChecked(), save);
    // Each import writes Sort, whether or not it stores the password.
    EXPECT_EQ(ReadValue(kDatabaseKey, "Sort"), "DB000\r\n");
  }
  EXPECT_EQ(settings_.Dialogs().messages.size(), 2u) << "no older edition: the import says so";
}

TEST_F(LogonTest, MovesAndDeletesEntries) {
  SaveLogon("DB000", "A", "ORVTEST", "a");
  SaveLogon("DB001", "B", "ORVTEST", "b");
  SaveLogon("DB002", "C", "ORVTEST", "c");
  TfrmLogon dialog(nullptr);
  dialog.LoadLogonList();
  // Up is off with nothing selected and again with the top entry selected; selecting an entry
  // fills in its user and unscrambled password.
  EXPECT_FALSE(dialog.actUp->isEnabled());
  dialog.lstUserID->setCurrentItem(dialog.lstUserID->topLevelItem(0));
  EXPECT_EQ(dialog.txtUserID->text(), "A");
  EXPECT_EQ(dialog.txtPassword->text(), "a");
  EXPECT_FALSE(dialog.actUp->isEnabled());
  dialog.actDown->trigger();
  EXPECT_EQ(ListUsers(dialog), (Names{"B", "A", "C"}));
  dialog.actDown->trigger();
  EXPECT_EQ(ListUsers(dialog), (Names{"B", "C", "A"}));
  // Down is off once the selected entry is last.
  EXPECT_FALSE(dialog.actDown->isEnabled());
  dialog.actUp->trigger();
  EXPECT_EQ(ListUsers(dialog), (Names{"B", "A", "C"}));
  // The order reaches the registry only with a save.
  EXPECT_EQ(ReadValue(kDatabaseKey, "Sort"), "");

  // Delete removes the selected entry, "A" after the moves, and removes its registry key at once,
  // unlike the new order.
  QTest::keyClick(dialog.lstUserID, Qt::Key_Delete);
  EXPECT_EQ(ListUsers(dialog), (Names{"B", "C"}));
  EXPECT_EQ(SavedKeys(), (Names{"DB001", "DB002"}));
}

TEST_F(LogonTest, AnEmptyUserOrDataSourceIsRefusedWithAWarning) {
  TfrmLogon dialog(nullptr);
  // A user of blanks alone still enables OK; the check made when OK is pressed trims it and finds
  // it empty.
  dialog.txtUserID->setText("  ");
  dialog.txtPassword->setText("pw");
  EXPECT_TRUE(dialog.actOk->isEnabled());
  dialog.actOk->trigger();
  dialog.txtUserID->setText(" ADMIN ");
  dialog.cmbDatabase->setEditText("  ");
  dialog.actOk->trigger();
  // Each refusal shows one warning box, the first about the user and the second about the data
  // source, and the dialog stays open and rejected.
  ASSERT_EQ(settings_.Dialogs().messages.size(), 2u);
  EXPECT_EQ(settings_.Dialogs().messages[0].text, "ユーザー名を入力して下さい。");
  EXPECT_EQ(settings_.Dialogs().messages[0].flags, unsigned(MB_ICONWARNING));
  EXPECT_EQ(settings_.Dialogs().messages[1].text, "データベースを入力して下さい。");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The user field is left trimmed after the check.
  EXPECT_EQ(dialog.txtUserID->text(), "ADMIN");
  // OK needs both a user and a password.
  dialog.txtPassword->clear();
  EXPECT_FALSE(dialog.actOk->isEnabled());
}

TEST_F(LogonTest, AutomaticLogonHandsOverTheConnectedDataModule) {
  std::unique_ptr<TdmSymfoware> received;
  SetLogonReceiver([&](std::unique_ptr<TdmSymfoware> module) { received = std::move(module); });
  // Each value is trimmed before use, and the data source is upper-cased while the user keeps its
  // case.
  EXPECT_TRUE(TfrmLogon::LogonDatabase(" orvtest ", " admin ", "secret", true));
  ASSERT_TRUE(received);
  EXPECT_TRUE(received->Connection.Connected());
  // The user keeps its typed case here; the connection window settles it
  // against the catalogue.
  EXPECT_EQ(received->GetUserName() + " @ " + received->GetDataSourceName(), "admin @ ORVTEST");
  EXPECT_EQ(received->Connection.DefaultDatabase, "ORVTEST");
  // The last logon is remembered under kDatabaseKey, trimmed, with the data source upper-cased.
  EXPECT_EQ(ReadValue(kDatabaseKey, "UserID"), "admin");
  EXPECT_EQ(ReadValue(kDatabaseKey, "Database"), "ORVTEST");
  EXPECT_TRUE(settings_.Dialogs().messages.empty());
}

// Settings that cannot be saved (here a file where their folder belongs)
// are said once; the logon still succeeds and nothing ends the program.
TEST_F(LogonTest, ALogonWhoseSettingsCannotBeSavedSucceedsAndSaysSoOnce) {
  // After the parent folder is made, a plain file takes the store folder's path, so the settings
  // cannot be written at logon.
  const std::string store = settings_.UserStore();
  const std::string folder = store.substr(0, store.rfind('/'));
  QDir().mkpath(QString::fromStdString(folder.substr(0, folder.rfind('/'))));
  QFile blocker(QString::fromStdString(folder));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  std::unique_ptr<TdmSymfoware> received;
  SetLogonReceiver([&](std::unique_ptr<TdmSymfoware> module) { received = std::move(module); });
  EXPECT_TRUE(TfrmLogon::LogonDatabase("ORVTEST", "ADMIN", "secret", true));
  EXPECT_TRUE(received);
  // The one message is the notice that the settings could not be saved, and no other box appears.
  ASSERT_EQ(settings_.Dialogs().messages.size(), 1u);
  EXPECT_NE(settings_.Dialogs().messages[0].text.find("保存できません"), std::string::npos);
}

// A data source an older stand-in left open to all, on a file system that
// keeps its own modes: each logon succeeds, and its user reads the
// server's warning whole, once.
TEST_F(LogonTest, TheServersWarningAtLogonIsShownWholeOnce) {
  // The data source folder is opened to group and others.
  const std::string folder = odbc_.Path("ORVTEST");
  constexpr mode_t kOpenToAllMode = 0755;
  ASSERT_EQ(::chmod(folder.c_str(), kOpenToAllMode), 0);
  const std::string warning = symfoware::StandinMessage(
      "JYP9095W ファイルシステムが権限の変更を受け付けないため、データソースを利用者だけのものにできません: " + folder);
  for (size_t logon = 1; logon <= 2; ++logon) {
    SCOPED_TRACE("logon " + std::to_string(logon));
    std::unique_ptr<TdmSymfoware> received;
    SetLogonReceiver([&](std::unique_ptr<TdmSymfoware> module) { received = std::move(module); });
    // modesKeptUnder is set only around the logon, so nothing after it sees the kept modes.
    testing_modes::modesKeptUnder = folder;
    const bool logged = TfrmLogon::LogonDatabase("ORVTEST", "ADMIN", "secret", true);
    testing_modes::modesKeptUnder.clear();
    EXPECT_TRUE(logged);
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->Connection.Connected());
    // Messages add up over the loop, so one more per logon shows the warning once each time, its
    // whole text matching.
    ASSERT_EQ(settings_.Dialogs().messages.size(), logon);
    EXPECT_EQ(settings_.Dialogs().messages.back().text, warning);
    // The 0xF0 mask keeps only the icon bits of the message-box flags.
    EXPECT_EQ(settings_.Dialogs().messages.back().flags & 0xF0u, unsigned(MB_ICONWARNING));
  }
}

TEST_F(LogonTest, AFailedAutomaticLogonShowsTheErrorThenTheFilledDialog) {
  bool shown = false;
  OnDialogs({[&](TfrmLogon& d) {
    shown = true;
    EXPECT_EQ(d.txtUserID->text(), "ADMIN");
    EXPECT_EQ(d.txtPassword->text(), "wrong");
    EXPECT_EQ(d.cmbDatabase->currentText(), "ORVTEST");
    d.actCancel->trigger();
  }});
  // The error box comes first, then the dialog filled with the request, its data source
  // upper-cased; cancelling it makes the call false.
  EXPECT_FALSE(TfrmLogon::LogonDatabase("orvtest", "ADMIN", "wrong", true));
  EXPECT_TRUE(shown);
  ASSERT_EQ(settings_.Dialogs().messages.size(), 1u);
  EXPECT_NE(settings_.Dialogs().messages[0].text.find("パスワードが誤っています"), std::string::npos);
  EXPECT_EQ(settings_.Dialogs().messages[0].flags & 0xF0u, unsigned(MB_ICONERROR));
  // A failed logon stores no last logon, so kDatabaseKey is never created.
  EXPECT_EQ(ReadValue(kDatabaseKey, "UserID"), "<no key>");
}

TEST_F(LogonTest, AWrongPasswordKeepsTheDialogUntilTheLogonSucceeds) {
  std::unique_ptr<TdmSymfoware> received;
  SetLogonReceiver([&](std::unique_ptr<TdmSymfoware> module) { received = std::move(module); });
  // The first step enters a wrong password with Save checked and really clicks OK. The error
  // closes that dialog, and a new one, taken by the second step, still holds the typed password.
  OnDialogs({[](TfrmLogon& d) {
               d.txtUserID->setText("ADMIN");
               d.txtPassword->setText("wrong");
               d.cmbDatabase->setEditText("ORVTEST");
               d.chkSave->setChecked(true);
               QTest::mouseClick(d.btnOk, Qt::LeftButton);
             },
             [](TfrmLogon& d) {
               EXPECT_EQ(d.txtPassword->text(), "wrong");
               d.txtPassword->setText("secret");
               d.chkSave->setChecked(true);
               d.actOk->trigger();
             }});
  EXPECT_TRUE(TfrmLogon::LogonDatabase("", "", "", false));
  ASSERT_TRUE(received);
  EXPECT_EQ(received->GetUserName(), "ADMIN");
  // The one message is the error from the wrong password.
  EXPECT_EQ(settings_.Dialogs().messages.size(), 1u);
  // Only the successful logon was saved.
  EXPECT_EQ(SavedKeys(), (Names{"DB000"}));
  EXPECT_EQ(UnscramblePassword(ReadValue(std::string(kDatabaseKey) + "\\DB000", "Password")), "secret");
}

TEST_F(LogonTest, CancelLeavesTheSavedOrderAndRemembersTheLastLogon) {
  SaveLogon("DB000", "A", "ORVTEST", "a");
  SaveLogon("DB001", "B", "ORVTEST", "b");
  WriteDatabaseValue("Sort", "DB000\r\nDB001\r\n");
  WriteDatabaseValue("UserID", "b");
  WriteDatabaseValue("Database", "orvtest");
  OnDialogs({[](TfrmLogon& d) {
    // The last logon is filled in with its saved password.
    EXPECT_EQ(d.txtUserID->text(), "b");
    EXPECT_EQ(d.cmbDatabase->currentText(), "ORVTEST");
    EXPECT_EQ(d.txtPassword->text(), "b");
    // The dialog that LogonDatabase shows hides the import button.
    EXPECT_TRUE(d.btnImport->isHidden());
    d.lstUserID->setCurrentItem(d.lstUserID->topLevelItem(0));
    d.actDown->trigger();
    d.actCancel->trigger();
  }});
  EXPECT_FALSE(TfrmLogon::LogonDatabase("", "", "", false));
  // The move made in the dialog is dropped on cancel, so Sort keeps its stored text.
  EXPECT_EQ(ReadValue(kDatabaseKey, "Sort"), "DB000\r\nDB001\r\n");
}

}  // namespace

namespace {
// Return moves focus from field to field instead of accepting the dialog, and text typed into the
// data source appears upper-cased.
TEST_F(LogonTest, EnterWalksTheFieldsAndTheDataSourceIsUpperCase) {
  TfrmLogon dialog(nullptr);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  dialog.txtUserID->setFocus();
  QTest::keyClicks(dialog.txtUserID, "admin");
  QTest::keyClick(dialog.txtUserID, Qt::Key_Return);
  EXPECT_TRUE(dialog.txtPassword->hasFocus());
  EXPECT_TRUE(dialog.isVisible()) << "Enter in a field does not press the default button";
  QTest::keyClick(dialog.txtPassword, Qt::Key_Return);
  EXPECT_TRUE(dialog.cmbDatabase->hasFocus());
  QTest::keyClicks(dialog.cmbDatabase, "orvtest");
  EXPECT_EQ(dialog.cmbDatabase->currentText(), "ORVTEST");
}
}  // namespace
