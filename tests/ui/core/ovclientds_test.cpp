/*
 * Exercises the client data set end to end: a query result is read into a local record cache,
 * browsed in packets, and edited, inserted into and deleted from as cached changes. Those changes
 * are then either cancelled or written back through a resolver, which plans UPDATE, INSERT and
 * DELETE statements from each record's original and current values. The fixture builds schema S
 * with table T and view V, opens data_ over query_ with resolver_, and checks the table afterwards
 * with independent queries through Select. Further tests cover typed-text checks, copy and paste
 * through bookmark selections, results spanning many record-list segments, the statement journal
 * and data-link notifications.
 */
#include "ui/core/ovclientds.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include <algorithm>
#include <functional>
#include <numeric>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/cpu_clock.h"
#include "tests/standin/grid_fixture.h"
#include "tests/standin/odbc_fixture.h"
#include "ui/core/ovresolver.h"
#include "ui/core/rdatacore.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A stand-in schema with a table of every kind of value, identical rows,
// a null, and a view over the table.
class ClientDataSetTest : public ::testing::Test {
 protected:
  // The two identical (3, 'twin') rows let tests show that a change whose WHERE would match more
  // than one row is refused, row 1's null NOTE drives the IS NULL form of the WHERE, and row 2's
  // tab is a value that copying must carry inside a tab-separated line.
  void SetUp() override {
    testing_grids::ConnectStandin(odbc_, connection_);
    Exec("CREATE SCHEMA S");
    Exec("CREATE TABLE S.T (ID INTEGER, NAME VARCHAR(20), PRICE DECIMAL(9,2), NOTE VARCHAR(40))");
    Exec("INSERT INTO S.T VALUES (1, 'pen', 0.5, NULL)");
    Exec("INSERT INTO S.T VALUES (2, 'ink', 2, 'a\tb')");
    Exec("INSERT INTO S.T VALUES (3, 'twin', 1, 'x')");
    Exec("INSERT INTO S.T VALUES (3, 'twin', 1, 'x')");
    Exec("CREATE VIEW S.V AS SELECT ID, NAME FROM S.T");
  }

  // Runs a statement that returns no result on its own query over the shared connection, so data_
  // and query_ are left as they are.
  void Exec(const std::string& sql) {
    TovSQLQuery q(&connection_);
    q.SetSQL(sql);
    q.ExecSQL();
  }

  // Reads the whole result as strings, writing "<null>" for a null so that a null and an empty
  // text stay distinct; this shows what the table holds, whatever data_ has cached.
  Rows Select(const std::string& sql) {
    TovSQLQuery q(&connection_);
    q.SetSQL(sql);
    q.Open();
    Rows rows;
    for (; !q.Eof(); q.Next()) {
      std::vector<std::string> row;
      for (size_t i = 0; i < q.Fields().size(); ++i) row.push_back(q.Value(i).isNull() ? "<null>" : q.AsString(i));
      rows.push_back(row);
    }
    return rows;
  }

  // Each call sets new SQL on the fixture's query_ and opens data_ over it with resolver_, so a
  // test can start again from a fresh read of the table.
  void OpenTable(const std::string& sql = "SELECT ID, NAME, PRICE, NOTE FROM S.T ORDER BY ID") {
    query_.SetSQL(sql);
    data_.Open(query_, &resolver_);
  }

  testing_odbc::OdbcFixture odbc_;
  TovSQLConnection connection_;
  // query_ and resolver_ are built from connection_, so connection_ has to be declared before
  // them.
  TovSQLQuery query_{&connection_};
  TovSQLResolver resolver_{connection_};
  TovClientDataSet data_;
};

// Changes both change tables make: an edit, an insert and a delete, all
// cached; and a delete of the last record.
void EditInsertAndDelete(TovClientDataSet& d) {
  // Starting on the first record, this edits its NAME, appends a record holding only ID 8, then
  // deletes the second record, leaving three cached changes and nothing written.
  d.SetFieldText(1, "gone");
  d.Post();
  d.Append();
  d.SetFieldText(0, "8");
  d.Post();
  d.First();
  d.Next();
  d.Delete();
}

// Under ORDER BY ID, NOTE the last record is one of the identical twins, so the delete can match
// two rows.
void DeleteLast(TovClientDataSet& d) {
  d.Last();
  d.Delete();
}

TEST_F(ClientDataSetTest, FieldsFromTheQuery) {
  OpenTable("SELECT ID, NAME, PRICE, ID + 1 AS NEXT_ID FROM S.T");
  ASSERT_EQ(data_.FieldCount(), 4);
  const TovField& name = data_.Fields()[1];
  EXPECT_EQ(name.DataType, TFieldType::ftString);
  EXPECT_EQ(name.DisplayWidth, 20);
  EXPECT_EQ(data_.Fields()[0].Alignment, TAlignment::taRightJustify);
  // The width comes from DECIMAL(9,2): nine digits, plus a sign and a point, gives 11.
  EXPECT_EQ(data_.Fields()[2].DisplayWidth, 11) << "precision 9, sign and point";
  EXPECT_FALSE(name.ReadOnly);
  EXPECT_TRUE(data_.Fields()[3].ReadOnly) << "computed";
  EXPECT_TRUE(data_.CanModify());
  EXPECT_EQ(DefaultDisplayWidth(TFieldType::ftDateTime, -1, -1), 18);
  // The text is the value as the query returns it, "0.5", not padded out to the scale of 2.
  EXPECT_EQ(data_.FieldText(2), "0.5");
  EXPECT_TRUE(data_.IsNull(3) == false);
}

// A result read from a view can't be changed: Edit and Insert raise EDatabaseError instead of
// starting an edit.
TEST_F(ClientDataSetTest, ViewResultIsReadOnly) {
  OpenTable("SELECT ID, NAME FROM S.V");
  EXPECT_FALSE(data_.CanModify());
  EXPECT_THROW(data_.Edit(), EDatabaseError);
  EXPECT_THROW(data_.Insert(), EDatabaseError);
}

TEST_F(ClientDataSetTest, PacketsNavigationAndStableBookmarks) {
  // Adds IDs 10 to 259, which is 250 rows, so together with the fixture's four the result holds
  // 254.
  for (int i = 10; i < 260; ++i) Exec("INSERT INTO S.T VALUES (" + std::to_string(i) + ", 'n', 1, NULL)");
  // Ten records per fetch, so opening reads only the first packet and later moves fetch more as
  // they need them.
  data_.PacketRecords = 10;
  OpenTable();
  EXPECT_FALSE(data_.AllFetched());
  EXPECT_EQ(data_.RecNo(), 1);
  // Moving 25 records from record 1 crosses two packet edges; the call returns how far it moved,
  // and at the end a move of 1 returns 0.
  EXPECT_EQ(data_.MoveBy(25), 25);
  EXPECT_EQ(data_.RecNo(), 26);
  data_.Last();
  EXPECT_TRUE(data_.AllFetched());
  EXPECT_TRUE(data_.Eof());
  EXPECT_EQ(data_.RecordCount(), 254);
  EXPECT_EQ(data_.AsString(0), "259");
  EXPECT_EQ(data_.MoveBy(1), 0);
  EXPECT_TRUE(data_.Eof());

  // Under ORDER BY ID the IDs run 1, 2, 3, 3, 10, so record 3 is the first twin and record 5 is ID
  // 10.
  data_.SetRecNo(3);
  const TBookmark third = data_.Bookmark();
  data_.SetRecNo(5);
  const TBookmark fifth = data_.Bookmark();
  EXPECT_LT(data_.CompareBookmarks(third, fifth), 0);
  data_.SetRecNo(4);
  data_.Insert();
  data_.SetFieldText(0, "100");
  data_.Post();
  data_.First();
  data_.Delete();
  // The insert at record 4 lands after the bookmarked record and the delete of ID 1 lands before
  // it, so the record moves from position 3 to 2 and the bookmark still finds it; bookmarks follow
  // records, not positions.
  data_.GotoBookmark(third);
  EXPECT_EQ(data_.AsString(0), "3");
  EXPECT_EQ(data_.RecNo(), 2);
  EXPECT_LT(data_.CompareBookmarks(third, fifth), 0);
  EXPECT_GT(data_.CompareBookmarks(fifth, data_.Bookmark()), 0);
}

TEST_F(ClientDataSetTest, ChangesApplyOrCancel) {
  const Rows start = Select("SELECT ID, NAME, PRICE, NOTE FROM S.T ORDER BY ID, NOTE");
  // errors is both the expected result of ApplyUpdates and the number of changes left cached; rows
  // is what the table holds afterwards as Select reads it.
  struct Case {
    const char* name;
    std::function<void(TovClientDataSet&)> change;
    bool apply;
    int errors;
    Rows rows;
  } cases[] = {
      {"edit",
       [](TovClientDataSet& d) {
         d.SetFieldText(1, "pencil");
         d.Post();
       },
       true, 0, {{"1", "pencil", "0.5", "<null>"}, {"2", "ink", "2", "a\tb"}, {"3", "twin", "1", "x"}, {"3", "twin", "1", "x"}}},
      {"edit null original",
       [](TovClientDataSet& d) {
         d.SetFieldText(3, "noted");
         d.Post();
       },
       true, 0, {{"1", "pen", "0.5", "noted"}, {"2", "ink", "2", "a\tb"}, {"3", "twin", "1", "x"}, {"3", "twin", "1", "x"}}},
      {"insert",
       [](TovClientDataSet& d) {
         d.Append();
         d.SetFieldText(0, "9");
         d.SetFieldText(1, "new");
         d.Post();
       },
       true, 0, {{"1", "pen", "0.5", "<null>"}, {"2", "ink", "2", "a\tb"}, {"3", "twin", "1", "x"}, {"3", "twin", "1", "x"}, {"9", "new", "<null>", "<null>"}}},
      {"delete",
       [](TovClientDataSet& d) {
         d.Next();
         d.Delete();
       },
       true, 0, {{"1", "pen", "0.5", "<null>"}, {"3", "twin", "1", "x"}, {"3", "twin", "1", "x"}}},
      {"edit of one of identical rows",
       [](TovClientDataSet& d) {
         // Under ORDER BY ID, NOTE the last record is a twin, so the edit can't single out one
         // row; it is refused and the table stays as it started.
         d.Last();
         d.SetFieldText(1, "one");
         d.Post();
       },
       true, 1, start},
      {"delete of one of identical rows",
       DeleteLast,
       true, 1, start},
      {"cancelled edit, insert and delete",
       EditInsertAndDelete,
       false, 0, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reopens data_, so it starts with no cached changes and a fresh read of the
    // restored rows.
    OpenTable("SELECT ID, NAME, PRICE, NOTE FROM S.T ORDER BY ID, NOTE");
    std::vector<std::string> reconciled;
    data_.OnReconcileError = [&](TUpdateKind, const std::string& message) { reconciled.push_back(message); };
    c.change(data_);
    if (c.apply) {
      EXPECT_EQ(data_.ApplyUpdates(0), c.errors);
      EXPECT_EQ(data_.ChangeCount(), c.errors) << "a failed change stays cached";
      EXPECT_EQ(reconciled.size(), static_cast<size_t>(c.errors));
    } else {
      // Cancelling undoes all three changes of EditInsertAndDelete: the edited name comes back,
      // the appended record goes and the deleted one returns, so there are four records again.
      data_.CancelUpdates();
      EXPECT_EQ(data_.ChangeCount(), 0);
      data_.First();
      EXPECT_EQ(data_.AsString(1), "pen");
      EXPECT_EQ(data_.RecordCount(), 4);
    }
    // Drops any refused changes still cached before the table is checked and the next case reopens
    // data_.
    data_.CancelUpdates();
    EXPECT_EQ(Select("SELECT ID, NAME, PRICE, NOTE FROM S.T ORDER BY ID, NOTE"), c.rows);
    // Back to the start for the next case.
    Exec("DELETE FROM S.T");
    Exec("INSERT INTO S.T VALUES (1, 'pen', 0.5, NULL)");
    Exec("INSERT INTO S.T VALUES (2, 'ink', 2, 'a\tb')");
    Exec("INSERT INTO S.T VALUES (3, 'twin', 1, 'x')");
    Exec("INSERT INTO S.T VALUES (3, 'twin', 1, 'x')");
  }
}

TEST_F(ClientDataSetTest, AReconcileHandlerMayCancelAndReadAgain) {
  OpenTable("SELECT ID, NAME, PRICE, NOTE FROM S.T ORDER BY ID, NOTE");
  int reconciled = 0;
  data_.OnReconcileError = [&](TUpdateKind, const std::string&) {
    ++reconciled;
    data_.CancelUpdates();
    data_.Refresh();
  };
  // Neither twin can be changed alone: a failed delete and a failed edit.
  data_.Last();
  data_.Delete();
  data_.Last();
  data_.SetFieldText(1, "one");
  data_.Post();
  // Both changes are tried and both fail. Because the handler cancels and refreshes, the cache
  // ends with no changes, the deleted twin is back (four records) and the edit is gone.
  EXPECT_EQ(data_.ApplyUpdates(-1), 2);
  EXPECT_EQ(reconciled, 2) << "after the pass, once per failure";
  EXPECT_EQ(data_.ChangeCount(), 0);
  EXPECT_EQ(data_.RecordCount(), 4);
  data_.Last();
  EXPECT_EQ(data_.AsString(1), "twin");
}

// With AutoCommit a change counts as written only once committed: a commit
// that fails (another connection reads the table's file as it commits)
// fails the change, which stays cached and is reconciled, and the table
// keeps its row; applied again, it is written.
TEST_F(ClientDataSetTest, AChangeWhoseCommitFailsIsAFailedChange) {
  // Keeps the lock wait short so that a commit blocked by the reader below fails quickly.
  constexpr int kWaitMillis = 50;  // the server's wait, cut short
  sqlite3_busy_timeout(symfoware::SqliteHandle(connection_.Session().Database()), kWaitMillis);
  OpenTable();
  // Commits after each record is written, so a failing commit becomes that record's failure.
  data_.AfterUpdateRecord = [this](TUpdateKind) { CommitAppliedChange(connection_); };
  std::vector<std::string> reconciled;
  data_.OnReconcileError = [&](TUpdateKind, const std::string& message) { reconciled.push_back(message); };
  // With a transaction open, the change stays uncommitted until the AfterUpdateRecord hook commits
  // it.
  connection_.BeginTrans();
  data_.First();
  data_.SetFieldText(1, "quill");
  data_.Post();
  sqlite3* reader = nullptr;
  // A second, separate SQLite connection that attaches the schema's file directly.
  ASSERT_EQ(sqlite3_open(":memory:", &reader), SQLITE_OK);
  // Attached under the schema's name, as its view reads it.
  const std::string read = "ATTACH '" + symfoware::SchemaFilePath(odbc_.Path("ORVTEST"), "S") +
                           "' AS S; BEGIN; SELECT COUNT(*) FROM S.T";
  // BEGIN followed by a SELECT leaves a read transaction open on the file until reader is closed;
  // the test expects this to make the commit fail within the wait.
  EXPECT_EQ(sqlite3_exec(reader, read.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(reader);
  EXPECT_EQ(data_.ApplyUpdates(-1), 1);
  // Closing the reader ends its read, so the retry below can commit.
  sqlite3_close(reader);
  EXPECT_EQ(data_.ChangeCount(), 1);
  ASSERT_EQ(reconciled.size(), 1u);
  EXPECT_NE(reconciled[0].find("JYP5006E"), std::string::npos) << reconciled[0];
  // The failed commit kept nothing: the row still holds its old name.
  EXPECT_EQ(Select("SELECT NAME FROM S.T WHERE ID = 1"), Rows{{"pen"}});
  // The change that failed is still cached, so a second pass writes it.
  EXPECT_EQ(data_.ApplyUpdates(-1), 0);
  EXPECT_EQ(Select("SELECT NAME FROM S.T WHERE ID = 1"), Rows{{"quill"}});
}

TEST_F(ClientDataSetTest, RejectedValuesAndStates) {
  OpenTable();
  EXPECT_EQ(data_.State(), TDataSetState::dsBrowse);
  // "abc" is no integer: SetFieldText raises, and the check runs before any edit begins.
  EXPECT_THROW(data_.SetFieldText(0, "abc"), EDatabaseError);
  EXPECT_EQ(data_.State(), TDataSetState::dsBrowse) << "a rejected value starts no edit";
  // A valid text typed while browsing puts the data set into edit on its own.
  data_.SetFieldText(0, "7");
  EXPECT_EQ(data_.State(), TDataSetState::dsEdit);
  EXPECT_TRUE(data_.Modified());
  data_.Cancel();
  EXPECT_EQ(data_.AsString(0), "1");
  // Insert opens a new record at the current position, so it becomes record 1; Cancel removes it
  // again.
  data_.Insert();
  EXPECT_EQ(data_.State(), TDataSetState::dsInsert);
  EXPECT_EQ(data_.RecNo(), 1);
  data_.Cancel();
  EXPECT_EQ(data_.RecordCount(), 4);
}

// The check before a typed value is stored: a text of the field's type
// that the field can hold passes; any other gets the field's message, which
// SetFieldText raises.
TEST_F(ClientDataSetTest, TypedTextsAreCheckedAgainstTheirFieldsTypeAndSize) {
  // One column of each kind to check: SMALLINT and INTEGER bounds, DECIMAL(5,2) digits, DOUBLE
  // range, DATE and TIMESTAMP forms, and a VARCHAR.
  Exec("CREATE TABLE S.K (SM SMALLINT, I INTEGER, DE DECIMAL(5,2), DB DOUBLE PRECISION, DA DATE, TS TIMESTAMP, "
       "V VARCHAR(5))");
  OpenTable("SELECT SM, I, DE, DB, DA, TS, V FROM S.K");
  struct Case {
    int field;
    const char* text;
    // Integer cases sit on either side of the 16-bit and 32-bit bounds. Spaces around a number,
    // and an empty text, are taken; 1.5 is not. DECIMAL(5,2) allows three integer digits, so 1000
    // is refused. nan and infinities are refused, and a DATE must use dashes and be a real day.
    bool taken;
  } cases[] = {
      {0, "32767", true},         {0, "32768", false},         {0, "-32768", true},
      {0, "-32769", false},       {1, "2147483647", true},     {1, "2147483648", false},
      {1, "-2147483648", true},   {1, "-2147483649", false},   {1, "abc", false},
      {1, "数量", false},         {1, " 12 ", true},           {1, "1.5", false},
      {1, "", true},              {2, "999.99", true},         {2, "999.999", true},
      {2, "1000", false},         {2, "-1000", false},         {2, "123456789012345678901", false},
      {2, "nan", false},          {2, "inf", false},           {3, "1e300", true},
      {3, "-inf", false},         {4, "2001-02-03", true},     {4, "20010203", false},
      {4, "2001-02-30", false},   {4, "数量", false},          {5, "2001-02-03 10:11:12", true},
      {5, "12345678901234", false}, {6, "any text", true},
  };
  for (const Case& c : cases) {
    const std::string& name = data_.Fields()[static_cast<size_t>(c.field)].FieldName;
    SCOPED_TRACE(name + " " + c.text);
    // Returns no value when the text is taken, otherwise the message SetFieldText would raise.
    const std::optional<std::string> error = data_.FieldTextError(c.field, c.text);
    EXPECT_EQ(!error, c.taken);
    if (c.taken) continue;
    EXPECT_EQ(error, "'" + std::string(c.text) + "' は次のフィールドの値として正しくありません: " + name);
    EXPECT_THROW(data_.SetFieldText(c.field, c.text), EDatabaseError);
    // A refused text leaves the data set browsing, with no edit started.
    EXPECT_EQ(data_.State(), TDataSetState::dsBrowse);
  }
}

TEST_F(ClientDataSetTest, AChangeToAColumnNoStatementWritesIsRefusedWhole) {
  OpenTable("SELECT ID, NAME, ID + 1 AS NEXT_ID FROM S.T ORDER BY ID, NOTE");
  ASSERT_TRUE(data_.Fields()[2].ReadOnly) << "computed";
  // Clears the flag on the field definition, so the computed column can be typed into even though
  // no statement can write it.
  data_.FieldDef(2).ReadOnly = false;
  std::vector<std::string> reconciled;
  data_.OnReconcileError = [&](TUpdateKind, const std::string& message) { reconciled.push_back(message); };
  // Record 1 changes NAME and NEXT_ID, record 2 changes only NAME, and the appended record sets ID
  // and NEXT_ID; the first and last involve the unwritable column.
  data_.SetFieldText(1, "pencil");
  data_.SetFieldText(2, "99");
  data_.Post();
  data_.Next();
  data_.SetFieldText(1, "ink2");
  data_.Post();
  data_.Append();
  data_.SetFieldText(0, "9");
  data_.SetFieldText(2, "10");
  data_.Post();
  // The two records touching NEXT_ID are refused in full, NAME included, while record 2 is
  // written; the check below shows ink2 written and pen kept.
  EXPECT_EQ(data_.ApplyUpdates(-1), 2);
  EXPECT_EQ(data_.ChangeCount(), 2) << "the refused records stay cached";
  EXPECT_EQ(reconciled, (std::vector<std::string>(2, "列 NEXT_ID の値は表に書き込めないため, 反映できません。")));
  data_.CancelUpdates();
  EXPECT_EQ(Select("SELECT ID, NAME FROM S.T ORDER BY ID, NOTE"),
            (Rows{{"1", "pen"}, {"2", "ink2"}, {"3", "twin"}, {"3", "twin"}}));

  // A column made read-only after its edit is not written either.
  reconciled.clear();
  data_.First();
  data_.SetFieldText(1, "pencil");
  data_.Post();
  // ReadOnly is checked when the change is applied, not when it is posted, so an edit made before
  // the flag was set is refused too.
  data_.FieldDef(1).ReadOnly = true;
  EXPECT_EQ(data_.ApplyUpdates(-1), 1);
  EXPECT_EQ(reconciled, std::vector<std::string>{"列 NAME の値は表に書き込めないため, 反映できません。"});
  EXPECT_EQ(Select("SELECT NAME FROM S.T WHERE ID = 1"), (Rows{{"pen"}}));
}

// Field 1's original is null, and the table name has a double quote inside it, which the quoted
// identifier doubles.
TEST(ResolverPlan, QuotedNamesParametersAndNulls) {
  std::vector<TovField> fields(3);
  const char* columns[] = {"id", "名前", "MEMO"};
  for (int i = 0; i < 3; ++i) {
    fields[i].Index = i;
    fields[i].FieldName = columns[i];
    fields[i].BaseSchema = "sch";
    fields[i].BaseTable = "表\"1";
    fields[i].BaseColumn = columns[i];
  }
  fields[0].DataType = TFieldType::ftInteger;
  fields[1].DataType = TFieldType::ftString;
  fields[2].DataType = TFieldType::ftMemo;
  // Each value is a null flag and a text; 名前 is null in the original and "x" in the current.
  const TRecordValues original{{false, "1"}, {true, ""}, {false, "long"}};
  const TRecordValues current{{false, "1"}, {false, "x"}, {false, "long"}};

  const TResolverPlan update = PlanUpdate(TUpdateKind::ukModify, fields, original, current);
  // Only the changed column is set. The WHERE compares id by value and the null 名前 with IS NULL,
  // taking no parameter; the memo column is not compared.
  EXPECT_EQ(update.Change.SQL, "UPDATE \"sch\".\"表\"\"1\" SET \"名前\" = :P1 WHERE \"id\" = :P2 AND \"名前\" IS NULL");
  ASSERT_EQ(update.Change.Params.size(), 2U);
  EXPECT_EQ(update.Change.Params[0], QVariant(QString("x")));
  // The integer field's text is bound as a 64-bit integer, and the string as a QString.
  EXPECT_EQ(update.Change.Params[1], QVariant(qlonglong{1}));
  // The count query repeats the update's WHERE, with its parameters numbered again from :P1.
  EXPECT_EQ(update.Count.SQL, "SELECT COUNT(*) FROM \"sch\".\"表\"\"1\" WHERE \"id\" = :P1 AND \"名前\" IS NULL");

  EXPECT_EQ(PlanUpdate(TUpdateKind::ukDelete, fields, original, original).Change.SQL,
            "DELETE FROM \"sch\".\"表\"\"1\" WHERE \"id\" = :P1 AND \"名前\" IS NULL");
  EXPECT_EQ(PlanUpdate(TUpdateKind::ukInsert, fields, original, current).Change.SQL,
            "INSERT INTO \"sch\".\"表\"\"1\" (\"id\", \"名前\", \"MEMO\") VALUES (:P1, :P2, :P3)");
  // When original and current are equal, the plan has no statement.
  EXPECT_TRUE(PlanUpdate(TUpdateKind::ukModify, fields, original, original).Change.SQL.empty())
      << "nothing changed, nothing written";
}

TEST_F(ClientDataSetTest, CopyPastesBackEveryRow) {
  // A fifth row holding a double quote and both CR LF and bare CR line breaks, so copying has to
  // quote and carry them.
  Exec("INSERT INTO S.T VALUES (4, 'q\"uote', 3, 'l1\r\nl2\rl3')");
  OpenTable();
  TBookmarkList selected([this](TBookmark a, TBookmark b) { return data_.CompareBookmarks(a, b); });
  selected.SetLinkActive(true);
  for (data_.First(); !data_.Eof(); data_.Next()) selected.SetSelected(data_.Bookmark(), true);
  data_.First();
  // Copies fields 0 to 3 of every selected record into one text; moving through the records for
  // this leaves data_ on the record it started on.
  const std::string text = SelectedRecordsText(data_, selected, {0, 1, 2, 3}, {true, 0, 0});
  EXPECT_EQ(data_.RecNo(), 1) << "the current record stays";

  data_.Last();
  // Pasting at the last record appends one record for each line of the text.
  PasteRecords(data_, text);
  EXPECT_EQ(data_.State(), TDataSetState::dsInsert) << "an empty record waits after the last line";
  data_.Cancel();
  EXPECT_EQ(data_.ApplyUpdates(0), 0);
  const Rows rows = Select("SELECT ID, NAME, PRICE, NOTE FROM S.T ORDER BY ID, NAME, NOTE");
  // Five original rows and five pasted ones; sorted, each original sits beside its copy.
  ASSERT_EQ(rows.size(), 10U);
  for (size_t i = 0; i < rows.size(); i += 2) {
    if (rows[i][0] == "4") continue;  // its line breaks change, below
    EXPECT_EQ(rows[i + 1], rows[i]) << "the pasted twin of row " << rows[i][0];
  }
  const Rows pasted = Select("SELECT NOTE FROM S.T WHERE ID = 4 ORDER BY NOTE");
  // The pasted note, with LF only, sorts before the original because LF comes before CR.
  EXPECT_EQ(pasted, (Rows{{"l1\nl2\nl3"}, {"l1\r\nl2\rl3"}})) << "line breaks inside values come back as LF";
}

TEST_F(ClientDataSetTest, PasteStopsAtARejectedValueAndDeletesSelected) {
  OpenTable();
  data_.Last();
  // The second line's ID "bad" is refused: the paste stops there, so 7 stays as a cached insert
  // and 8 is never pasted.
  EXPECT_THROW(PasteRecords(data_, "7\tseven\r\nbad\tx\r\n8\teight\r\n"), EDatabaseError);
  // The refused line may leave a record still open for insert; cancelling it keeps the pending
  // record out of the apply.
  if (data_.State() != TDataSetState::dsBrowse) data_.Cancel();
  EXPECT_EQ(data_.ApplyUpdates(0), 0);
  EXPECT_EQ(Select("SELECT NAME FROM S.T WHERE ID >= 7"), (Rows{{"seven"}}));

  TBookmarkList selected([this](TBookmark a, TBookmark b) { return data_.CompareBookmarks(a, b); });
  data_.First();
  selected.SetSelected(data_.Bookmark(), true);
  data_.Next();
  selected.SetSelected(data_.Bookmark(), true);
  // Deletes the records with IDs 1 and 2 and clears the selection.
  DeleteSelectedRecords(data_, selected);
  EXPECT_EQ(selected.Count(), 0U);
  EXPECT_EQ(data_.ApplyUpdates(0), 0);
  EXPECT_EQ(Select("SELECT ID FROM S.T ORDER BY ID"), (Rows{{"3"}, {"3"}, {"7"}}));
}

// Deleting selected records takes one pass: half of 20,000 go at once, the
// rest stay in order, and cancelling brings each back where it stood.
TEST_F(ClientDataSetTest, DeletingManySelectedRecordsIsOnePassAndCancelsBackInPlace) {
  constexpr int kRecords = 20000;
  constexpr int kSecondsAtMost = 2;
  Exec("CREATE TABLE S.N (ID INTEGER)");
  // A recursive query inserts IDs 1 to 20,000 in a single statement.
  Exec("INSERT INTO S.N WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < " +
       std::to_string(kRecords) + ") SELECT X FROM C");
  OpenTable("SELECT ID FROM S.N ORDER BY ID");
  // Reading to the end first means RecordCount counts the whole result.
  data_.Last();
  ASSERT_EQ(data_.RecordCount(), kRecords);
  TBookmarkList selected([this](TBookmark a, TBookmark b) { return data_.CompareBookmarks(a, b); });
  for (data_.First(); !data_.Eof(); data_.Next())
    if (std::stoi(data_.FieldText(0)) % 2 == 0) selected.SetSelected(data_.Bookmark(), true);
  // Process CPU time, not wall time, is what the two-second bound is measured against.
  const auto started = TProcessCpuClock::now();
  DeleteSelectedRecords(data_, selected);
  EXPECT_LT(TProcessCpuClock::now() - started, std::chrono::seconds(kSecondsAtMost));
  EXPECT_EQ(selected.Count(), 0U);
  ASSERT_EQ(data_.RecordCount(), kRecords / 2);
  EXPECT_EQ(data_.ChangeCount(), kRecords / 2);
  int expected = 1;
  bool inOrder = true;
  // The even IDs are gone, so the survivors should run 1, 3, 5 and so on.
  for (data_.First(); !data_.Eof(); data_.Next(), expected += 2) inOrder = inOrder && std::stoi(data_.FieldText(0)) == expected;
  EXPECT_TRUE(inOrder);
  data_.CancelUpdates();
  ASSERT_EQ(data_.RecordCount(), kRecords);
  expected = 1;
  for (data_.First(); !data_.Eof(); data_.Next(), ++expected) inOrder = inOrder && std::stoi(data_.FieldText(0)) == expected;
  EXPECT_TRUE(inOrder) << "cancelled deletions come back in place";
}

// A result of several segments of the record list and many chunks of
// blocks: every value reads back as fetched, across each edge, and a
// record inserted, one deleted and a pass of deletions at the edges keep
// the rest in order; cancelled, each comes back where it stood.
TEST_F(ClientDataSetTest, ALargeResultReadsBackEveryValueAcrossItsSegments) {
  // kSegment records fill one segment, and the result is two and a quarter segments long, so it
  // crosses two segment edges.
  constexpr size_t kSegment = TovRecordList<int[4]>::kSegmentRecords;
  constexpr size_t kRecords = 2 * kSegment + kSegment / 4;
  Exec("CREATE TABLE S.N (ID INTEGER, NAME VARCHAR(20))");
  Exec("INSERT INTO S.N WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < " +
       std::to_string(kRecords) + ") SELECT X, CASE WHEN X % 5 = 0 THEN NULL ELSE 'n' || X END FROM C");
  OpenTable("SELECT ID, NAME FROM S.N ORDER BY ID");
  ASSERT_EQ(data_.RecordCount(), static_cast<int>(kRecords));
  // True when the record at index doesn't hold the given ID, a NAME null exactly when the ID is a
  // multiple of 5, and "n" plus the ID otherwise (empty text when null).
  const auto wrong = [this](size_t index, size_t id) {
    const bool null = id % 5 == 0;
    return data_.FieldTextAt(index, 0) != std::to_string(id) || data_.IsNullAt(index, 1) != null ||
           data_.FieldTextAt(index, 1) != (null ? "" : "n" + std::to_string(id));
  };
  // Returns the first loaded index whose values don't match idAt(index), or SIZE_MAX when every
  // index matches.
  const auto firstWrong = [&](const std::function<size_t(size_t)>& idAt) {
    for (size_t i = 0; i < data_.LoadedCount(); ++i)
      if (wrong(i, idAt(i))) return i;
    return SIZE_MAX;
  };
  EXPECT_EQ(firstWrong([](size_t i) { return i + 1; }), SIZE_MAX);

  // RecNo counts from 1, so the insert lands at index kSegment - 1, the last place in the first
  // segment, and pushes ID kSegment across into the second.
  data_.SetRecNo(static_cast<int>(kSegment));
  data_.Insert();
  data_.SetFieldText(0, "0");
  data_.Post();
  // The new record (ID 0, no name) stands at the segment's last place.
  EXPECT_EQ(firstWrong([](size_t i) { return i < kSegment - 1 ? i + 1 : (i == kSegment - 1 ? 0 : i); }), SIZE_MAX);
  // Deletes the inserted record, then the one at index 2 * kSegment, which holds ID 2 * kSegment +
  // 1.
  data_.Delete();
  data_.SetRecNo(static_cast<int>(2 * kSegment + 1));
  data_.Delete();
  TBookmarkList selected([this](TBookmark a, TBookmark b) { return data_.CompareBookmarks(a, b); });
  // These indices sit at both sides of the first segment edge and at the second edge, and they
  // hold IDs 1, kSegment, kSegment + 1 and 2 * kSegment.
  for (const size_t at : {size_t{0}, kSegment - 1, kSegment, 2 * kSegment - 1})
    selected.SetSelected(data_.BookmarkAt(at), true);
  DeleteSelectedRecords(data_, selected);
  // Gone: IDs 1, kSegment, kSegment + 1, 2 * kSegment, 2 * kSegment + 1.
  const std::vector<size_t> gone{1, kSegment, kSegment + 1, 2 * kSegment, 2 * kSegment + 1};
  ASSERT_EQ(data_.LoadedCount(), kRecords - gone.size());
  EXPECT_EQ(firstWrong([&gone](size_t i) {
              // Works out the ID expected at index i by stepping past each gone ID in ascending
              // order; for example index 0 starts at 1, which is at least 1, so it holds ID 2.
              size_t id = i + 1;
              for (const size_t g : gone) id += id >= g ? 1 : 0;
              return id;
            }),
            SIZE_MAX);
  // Cancelling undoes the insert, both deletes and the selected deletions, so every original
  // record comes back in place.
  data_.CancelUpdates();
  ASSERT_EQ(data_.LoadedCount(), kRecords);
  EXPECT_EQ(firstWrong([](size_t i) { return i + 1; }), SIZE_MAX) << "each back in place";
}

// Writing the changes reports its progress before each row; stopping it
// keeps what was not written pending for the next pass.
TEST_F(ClientDataSetTest, ApplyingReportsEachRowAndAStopKeepsTheRestPending) {
  Exec("CREATE TABLE S.N (ID INTEGER)");
  Exec("INSERT INTO S.N VALUES (1), (2), (3), (4)");
  OpenTable("SELECT ID FROM S.N ORDER BY ID");
  TBookmarkList selected([this](TBookmark a, TBookmark b) { return data_.CompareBookmarks(a, b); });
  for (data_.First(); !data_.Eof(); data_.Next()) selected.SetSelected(data_.Bookmark(), true);
  DeleteSelectedRecords(data_, selected);
  ASSERT_EQ(data_.ChangeCount(), 4);
  constexpr int kWrittenBeforeStop = 2;
  std::vector<std::pair<int, int>> asked;
  // Called before each row with how many rows are written and how many in all; returning false
  // stops the pass.
  data_.OnApplyProgress = [&asked](int done, int total) {
    asked.emplace_back(done, total);
    return done < kWrittenBeforeStop;
  };
  // The calls see 0 and 1 and let the pass go on, then see 2 and stop it, so two rows are written.
  // A stop is not an error, and the pass returns 0.
  EXPECT_EQ(data_.ApplyUpdates(0), 0);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}}));
  EXPECT_EQ(data_.ChangeCount(), 4 - kWrittenBeforeStop);
  EXPECT_EQ(Select("SELECT COUNT(*) FROM S.N"), (Rows{{"2"}}));
  data_.OnApplyProgress = nullptr;
  // With no handler, the two remaining deletions are written.
  EXPECT_EQ(data_.ApplyUpdates(0), 0);
  EXPECT_EQ(data_.ChangeCount(), 0);
  EXPECT_EQ(Select("SELECT COUNT(*) FROM S.N"), (Rows{{"0"}}));
}

TEST(ClientDataSetOdbc, BaseTableFromTheDriver) {
  testing_odbc::OdbcFixture odbc;
  TovSQLConnection connection;
  connection.UserName = "scott";
  connection.Password = "tiger";
  connection.DataSource = "lite";
  // Connects through the data source rather than the fixture, then opens data without a resolver,
  // so the base table and column come from the driver.
  connection.Connect();
  TovSQLQuery ddl(&connection);
  ddl.SetSQL("CREATE TABLE ITEM (CODE VARCHAR(10), QTY INTEGER)");
  ddl.ExecSQL();
  TovSQLQuery query(&connection);
  query.SetSQL("SELECT CODE, QTY, QTY * 2 AS TWICE FROM ITEM");
  TovClientDataSet data;
  data.Open(query, nullptr);
  EXPECT_EQ(data.Fields()[0].BaseTable, "ITEM");
  EXPECT_EQ(data.Fields()[1].BaseColumn, "QTY");
  EXPECT_TRUE(data.Fields()[2].ReadOnly) << "computed";
}

TEST_F(ClientDataSetTest, EmptyResultAndValuesAsTexts) {
  OpenTable("SELECT ID, NAME FROM S.T WHERE ID < 0");
  EXPECT_TRUE(data_.IsEmpty());
  // The empty result has ended, so Last fetches nothing more.
  data_.Last();
  EXPECT_EQ(data_.RecordCount(), 0) << "an ended result is never read again";
  OpenTable("SELECT ID, PRICE, NOTE, PRICE * 3 FROM S.T ORDER BY ID");
  const std::vector<std::string> first{"1", "0.5", "", "1.5"};
  // The null NOTE reads as an empty text, and only IsNull tells it apart; PRICE * 3 of 0.5 reads
  // "1.5".
  for (int i = 0; i < 4; ++i) EXPECT_EQ(data_.AsString(i), first[static_cast<size_t>(i)]);
  EXPECT_TRUE(data_.IsNull(2));
  data_.Next();
  EXPECT_EQ(data_.AsString(2), "a\tb");
  EXPECT_EQ(data_.RecordCount(), 4);
}

// A record's field ends take fewer bytes while its text is short: values
// on both sides of each width's limit, nulls among them, read back whole,
// also once an edit made the record long and after the edit is cancelled.
TEST_F(ClientDataSetTest, RecordsOfEveryLengthReadBackWhole) {
  Exec("CREATE TABLE S.W (ID INTEGER, A VARCHAR(80000), B VARCHAR(8))");
  // The text of a record is the ID's digit, A and B ("z" or null): the ends
  // widen at 128 and 32,768 bytes of text.
  const std::vector<size_t> lengths{0, 125, 126, 32765, 32766, 70000};
  const auto text = [](size_t length) {
    std::string a(length, 'a');
    // Letters cycle a to z, so a piece dropped or shifted anywhere changes the text.
    for (size_t i = 0; i < length; ++i) a[i] = static_cast<char>('a' + i % 26);
    return a;
  };
  for (size_t i = 0; i < lengths.size(); ++i)
    Exec("INSERT INTO S.W VALUES (" + std::to_string(i) + ", '" + text(lengths[i]) + "', " +
         (i % 2 ? "NULL" : "'z'") + ")");
  // ID 9 sorts last and has both texts null.
  Exec("INSERT INTO S.W VALUES (9, NULL, NULL)");
  OpenTable("SELECT ID, A, B FROM S.W ORDER BY ID");
  ASSERT_EQ(data_.RecordCount(), static_cast<int>(lengths.size()) + 1);
  for (size_t i = 0; i < lengths.size(); ++i) {
    SCOPED_TRACE(lengths[i]);
    EXPECT_EQ(data_.FieldTextAt(i, 0), std::to_string(i));
    EXPECT_EQ(data_.FieldTextAt(i, 1), text(lengths[i]));
    EXPECT_FALSE(data_.IsNullAt(i, 1));
    EXPECT_EQ(data_.IsNullAt(i, 2), i % 2 != 0);
    EXPECT_EQ(data_.FieldTextAt(i, 2), i % 2 ? "" : "z");
  }
  EXPECT_TRUE(data_.IsNullAt(lengths.size(), 1));
  EXPECT_TRUE(data_.IsNullAt(lengths.size(), 2));

  data_.First();
  // Grows the empty A of the first record to 40,000 characters, taking it past both limits.
  data_.SetFieldText(1, text(40000));
  data_.Post();
  data_.Next();
  EXPECT_EQ(data_.FieldTextAt(0, 1), text(40000));
  EXPECT_EQ(data_.FieldTextAt(0, 2), "z");
  data_.CancelUpdates();
  // After cancelling, A is the empty text the row started with, not a null.
  EXPECT_EQ(data_.FieldTextAt(0, 1), "");
  EXPECT_FALSE(data_.IsNullAt(0, 1)) << "an empty text is no null";
  EXPECT_EQ(data_.FieldTextAt(0, 2), "z");
}

// Numbers, dates and times are held two characters a byte: values of odd
// and even lengths, signs, exponents and fractions read back as the query
// gives them, and typed texts with characters outside those (a plus, a
// capital E, spaces) exactly as typed, also as the originals a change
// writes back.
TEST_F(ClientDataSetTest, NumbersDatesAndTimesReadBackAsGivenAndTyped) {
  Exec("CREATE TABLE S.N (ID INTEGER, DE DECIMAL(9,2), DB DOUBLE PRECISION, DA DATE, TI TIME, TS TIMESTAMP)");
  Exec("INSERT INTO S.N VALUES (7, 0.5, 1e300, DATE'2001-02-03', TIME'10:11:12', TIMESTAMP'2001-02-03 10:11:12')");
  Exec("INSERT INTO S.N VALUES (-12, -1234567.89, -0.00000015, NULL, NULL, TIMESTAMP'1999-12-31 23:59:59.5')");
  Exec("INSERT INTO S.N VALUES (123456, 0, -2.5e-300, DATE'9999-12-31', TIME'00:00:00', NULL)");
  const std::string select = "SELECT ID, DE, DB, DA, TI, TS FROM S.N ORDER BY ID";
  // The direct query's texts are the reference that data_'s held values must match.
  const Rows given = Select(select);
  OpenTable(select);
  ASSERT_EQ(data_.RecordCount(), static_cast<int>(given.size()));
  // One record's values as texts, "<null>" for a null, in the same form Select gives.
  const auto held = [this](size_t record) {
    std::vector<std::string> row;
    for (int i = 0; i < data_.FieldCount(); ++i)
      row.push_back(data_.IsNullAt(record, i) ? "<null>" : data_.FieldTextAt(record, i));
    return row;
  };
  for (size_t r = 0; r < given.size(); ++r) EXPECT_EQ(held(r), given[r]) << r;

  struct Case {
    int field;
    const char* text;
  } typed[] = {
      {0, "+5"},   {0, " 12 "}, {0, "7"},     {1, "-0.25"},  {1, "+.5"}, {2, "1E5"}, {2, "1e-5"},
      {2, "-3"},   {3, " 2001-02-03"},          {4, "23:59:59"}, {5, "2001-02-03 10:11:12"},
  };
  for (const Case& c : typed) {
    SCOPED_TRACE(std::to_string(c.field) + " '" + c.text + "'");
    data_.First();
    const std::vector<std::string> before = held(0);
    data_.SetFieldText(c.field, c.text);
    data_.Post();
    // Moving to another record takes the read of record 0 off the current one.
    data_.Last();
    std::vector<std::string> expected = before;
    expected[static_cast<size_t>(c.field)] = c.text;
    EXPECT_EQ(held(0), expected);
    data_.CancelUpdates();
    EXPECT_EQ(held(0), given[0]) << "the original comes back";
  }
}

TEST_F(ClientDataSetTest, AResultOfManyHugePagesReadsBackWhole) {
  // Two hundred thousand rows: the record list and the chunks of their
  // blocks grow past the heap into regions of whole huge pages, each next
  // chunk made ahead while the one before fills; a read that stops halfway
  // lets go of what it made ahead, and the next one goes on from there.
  // Read to its end, the last chunk, a few huge pages long, keeps only
  // those its blocks reach.
  Exec("CREATE TABLE S.D (N INTEGER)");
  for (int n = 0; n < 10; ++n) Exec("INSERT INTO S.D VALUES (" + std::to_string(n) + ")");
  constexpr int kLettersPerStep = 4;
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  Exec("CREATE TABLE S.M (ID INTEGER, NAME VARCHAR(" + std::to_string(letters.size()) + "))");
  // The six copies of S.D each give one digit, with F limited to 0 and 1, so the IDs run 0 to
  // 199,999 once each. The name's length is four times one more than the last digit, e.g. ID 123
  // gets the first 16 letters.
  Exec("INSERT INTO S.M SELECT F.N * 100000 + A.N * 10000 + B.N * 1000 + C.N * 100 + D.N * 10 + E.N, "
       "SUBSTRING('" + letters + "' FROM 1 FOR (E.N + 1) * " + std::to_string(kLettersPerStep) +
       ") FROM S.D A, S.D B, S.D C, S.D D, S.D E, S.D F WHERE F.N < 2");
  constexpr int kRows = 200000;
  constexpr int kHalfway = 150000;
  OpenTable("SELECT ID, NAME FROM S.M ORDER BY ID");
  // Moving to record 150,000 fetches just that far. RecordCount then reads the rest of the result,
  // going on from where that read stopped.
  data_.SetRecNo(kHalfway);
  EXPECT_EQ(data_.LoadedCount(), static_cast<size_t>(kHalfway));
  ASSERT_EQ(data_.RecordCount(), kRows);
  for (int i = 0; i < kRows; ++i) {
    const auto at = static_cast<size_t>(i);
    const std::string name = letters.substr(0, static_cast<size_t>((i % 10 + 1) * kLettersPerStep));
    // FAIL returns at the first wrong row instead of reporting up to 200,000 failures.
    if (data_.FieldTextAt(at, 0) != std::to_string(i) || data_.FieldTextAt(at, 1) != name)
      FAIL() << "row " << i << ": " << data_.FieldTextAt(at, 0) << " " << data_.FieldTextAt(at, 1);
  }
}

// A journal entry as "statement [values] rows", or "! failed" in place of
// the rows when the database refused it (its words are the database's).
std::vector<std::string> JournalLines() {
  std::vector<std::string> lines;
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal()) {
    std::string values;
    // Values are joined with commas, a null shown as "<null>".
    for (const QVariant& v : e.Values)
      values += (values.empty() ? "" : ", ") + (v.isNull() ? std::string("<null>") : v.toString().toStdString());
    lines.push_back(e.Statement + " [" + values + "] " +
                    (e.Error.empty() ? std::to_string(e.RowsAffected) : "! failed"));
  }
  return lines;
}

TEST_F(ClientDataSetTest, ResolverStatementsInTheJournal) {
  // The names are quoted (lowercase and non-ASCII), id is NOT NULL, and the BLOB column b is not
  // part of any statement the cases expect.
  Exec("CREATE TABLE S.\"品目\" (\"id\" INTEGER NOT NULL, \"名前\" VARCHAR(20), \"b\" BLOB)");
  const auto reset = [this] {
    Exec("DELETE FROM S.\"品目\"");
    Exec("INSERT INTO S.\"品目\" VALUES (1, 'pen', x'01')");
    Exec("INSERT INTO S.\"品目\" VALUES (2, NULL, NULL)");
    Exec("INSERT INTO S.\"品目\" VALUES (3, 'twin', NULL)");
    Exec("INSERT INTO S.\"品目\" VALUES (3, 'twin', NULL)");
  };
  const char kSelect[] = "SELECT \"id\", \"名前\", \"b\" FROM S.\"品目\" ORDER BY \"id\"";
  const Rows start{{"1", "pen"}, {"2", "<null>"}, {"3", "twin"}, {"3", "twin"}};
  const std::string table = "\"S\".\"品目\"";
  // Every edit and delete first runs this count with the same WHERE, and the change follows only
  // when it matches a single row. A count shows -1 rows, and the WHERE ends "= :P2", or "IS NULL"
  // when the original name is null.
  const std::string countOf = "SELECT COUNT(*) FROM " + table + " WHERE \"id\" = :P1 AND \"名前\" ";
  struct Case {
    const char* name;
    std::function<void(TovClientDataSet&)> change;
    bool apply;
    int errors;
    std::vector<std::string> statements;
    Rows rows;
  } cases[] = {
      {"edit applied",
       [](TovClientDataSet& d) { d.SetFieldText(1, "pencil"); },
       true, 0,
       {countOf + "= :P2 [1, pen] -1",
        "UPDATE " + table + " SET \"名前\" = :P1 WHERE \"id\" = :P2 AND \"名前\" = :P3 [pencil, 1, pen] 1"},
       {{"1", "pencil"}, {"2", "<null>"}, {"3", "twin"}, {"3", "twin"}}},
      {"edit of a null original",
       [](TovClientDataSet& d) {
         d.Next();
         d.SetFieldText(1, "ink");
       },
       true, 0,
       {countOf + "IS NULL [2] -1",
        "UPDATE " + table + " SET \"名前\" = :P1 WHERE \"id\" = :P2 AND \"名前\" IS NULL [ink, 2] 1"},
       {{"1", "pen"}, {"2", "ink"}, {"3", "twin"}, {"3", "twin"}}},
      {"edit of one of identical rows refused",
       [](TovClientDataSet& d) {
         d.Last();
         d.SetFieldText(1, "one");
       },
       true, 1, {countOf + "= :P2 [3, twin] -1"}, start},
      {"insert applied",
       [](TovClientDataSet& d) {
         d.Append();
         d.SetFieldText(0, "9");
         d.SetFieldText(1, "新");
       },
       true, 0, {"INSERT INTO " + table + " (\"id\", \"名前\") VALUES (:P1, :P2) [9, 新] 1"},
       {{"1", "pen"}, {"2", "<null>"}, {"3", "twin"}, {"3", "twin"}, {"9", "新"}}},
      {"insert the table refuses",
       [](TovClientDataSet& d) {
         d.Append();
         d.SetFieldText(1, "no id");
       },
       true, 1,
       {"INSERT INTO " + table + " (\"名前\") VALUES (:P1) [no id] ! failed"},
       start},
      {"delete applied",
       [](TovClientDataSet& d) { d.Delete(); },
       true, 0,
       {countOf + "= :P2 [1, pen] -1", "DELETE FROM " + table + " WHERE \"id\" = :P1 AND \"名前\" = :P2 [1, pen] 1"},
       {{"2", "<null>"}, {"3", "twin"}, {"3", "twin"}}},
      {"delete of one of identical rows refused",
       DeleteLast,
       true, 1, {countOf + "= :P2 [3, twin] -1"}, start},
      {"edit, insert and delete cancelled",
       EditInsertAndDelete,
       false, 0, {}, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    OpenTable(kSelect);
    std::vector<std::string> reconciled;
    data_.OnReconcileError = [&](TUpdateKind, const std::string& message) { reconciled.push_back(message); };
    c.change(data_);
    // The case lambdas leave the record in edit or insert, so it is posted here.
    if (data_.State() != TDataSetState::dsBrowse) data_.Post();
    // Clearing after the changes are cached leaves only the statements that applying or cancelling
    // runs; cancelling runs none.
    symfoware::ClearStatementJournal();
    if (c.apply) {
      EXPECT_EQ(data_.ApplyUpdates(0), c.errors);
      EXPECT_EQ(data_.ChangeCount(), c.errors) << "a refused change stays cached";
      EXPECT_EQ(reconciled.size(), static_cast<size_t>(c.errors));
    } else {
      data_.CancelUpdates();
      EXPECT_EQ(data_.ChangeCount(), 0);
    }
    EXPECT_EQ(JournalLines(), c.statements);
    data_.CancelUpdates();
    EXPECT_EQ(Select("SELECT \"id\", \"名前\" FROM S.\"品目\" ORDER BY \"id\", \"名前\""), c.rows);
  }
}

TEST_F(ClientDataSetTest, FixtureTableShowsEveryTypeAndCopyPastesBack) {
  // Creates S.ALLTYPES, one column of each kind the grids show.
  testing_grids::CreateGridFixture(connection_, false);
  const std::string columns = testing_grids::kAllTypesColumns;
  OpenTable("SELECT " + columns + " FROM S.ALLTYPES ORDER BY ID");
  const TFieldType types[] = {TFieldType::ftInteger,    TFieldType::ftString,  TFieldType::ftString,
                              TFieldType::ftWideString, TFieldType::ftSmallint, TFieldType::ftBCD,
                              TFieldType::ftFloat,      TFieldType::ftDate,     TFieldType::ftDateTime,
                              TFieldType::ftBlob,       TFieldType::ftString};
  const int widths[] = {11, 4, 40, 4, 6, 7, 22, 10, 18, 20, 4000};
  ASSERT_EQ(data_.FieldCount(), static_cast<int>(std::size(types)));
  for (int i = 0; i < data_.FieldCount(); ++i) {
    SCOPED_TRACE(data_.Fields()[static_cast<size_t>(i)].FieldName);
    EXPECT_EQ(data_.Fields()[static_cast<size_t>(i)].DataType, types[i]);
    EXPECT_EQ(data_.Fields()[static_cast<size_t>(i)].DisplayWidth, widths[i]);
  }
  EXPECT_EQ(data_.FieldText(5), "0.5");
  // FieldText shows BLOB bytes as upper-case hexadecimal, while AsString returns the raw bytes.
  EXPECT_EQ(data_.FieldText(9), "01FF") << "a BLOB shows as hexadecimal";
  EXPECT_EQ(data_.AsString(9), std::string("\x01\xFF", 2));
  data_.Next();
  // The second record is null in every column but ID.
  for (int i = 1; i < data_.FieldCount(); ++i) EXPECT_TRUE(data_.IsNull(i)) << i;
  EXPECT_EQ(data_.RecordCount(), 5 + testing_grids::kFillerRows);

  const std::string all = "SELECT " + columns + " FROM S.ALLTYPES";
  Rows expected = Select(all);
  // Loops over a copy, since push_back on expected would invalidate iterators into it; each row
  // gets a twin with CR LF and CR turned into LF.
  for (Rows::value_type row : Rows(expected)) {
    // A copy carries line breaks inside values as LF.
    for (std::string& value : row)
      value = QString::fromStdString(value).replace("\r\n", "\n").replace('\r', '\n').toStdString();
    expected.push_back(row);
  }
  std::sort(expected.begin(), expected.end());
  TBookmarkList selected([this](TBookmark a, TBookmark b) { return data_.CompareBookmarks(a, b); });
  for (data_.First(); !data_.Eof(); data_.Next()) selected.SetSelected(data_.Bookmark(), true);
  std::vector<int> fields(static_cast<size_t>(data_.FieldCount()));
  std::iota(fields.begin(), fields.end(), 0);
  const std::string text = SelectedRecordsText(data_, selected, fields, {true, 0, 0});
  data_.Last();
  PasteRecords(data_, text);
  // Drops the empty record that waits after the last pasted line.
  data_.Cancel();
  EXPECT_EQ(data_.ApplyUpdates(0), 0);
  Rows rows = Select(all);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, expected);
  TovSQLQuery bytes(&connection_);
  bytes.SetSQL("SELECT B FROM S.ALLTYPES WHERE ID = 1");
  bytes.Open();
  std::vector<std::string> hex;
  // Reads B directly from ID 1's two rows, original and pasted, as hexadecimal, so bytes that are
  // not valid text are compared whole.
  for (; !bytes.Eof(); bytes.Next()) hex.push_back(bytes.Value(0).toByteArray().toHex().toUpper().toStdString());
  EXPECT_EQ(hex, (std::vector<std::string>{"01FF", "01FF"})) << "bytes that are no text come back whole";
}

TEST_F(ClientDataSetTest, LinksLearnOfAnOpenWhileTheirControlsWereDisabled) {
  // Records only activation, change and scroll notifications, in the order they arrive.
  struct Link : TovDataLink {
    void ActiveChanged(bool active) override { calls.push_back(active ? "open" : "closed"); }
    void DataSetChanged() override { calls.push_back("changed"); }
    void DataSetScrolled(int) override { calls.push_back("scrolled"); }
    void EditingChanged() override {}
    void RecordChanged(int) override {}
    std::vector<std::string> calls;
  } link;
  data_.AddDataLink(&link);
  OpenTable();
  data_.DisableControls();
  // While controls are disabled, reopening with other fields and moving reach the link not at all.
  OpenTable("SELECT NAME FROM S.T");
  data_.Next();
  EXPECT_EQ(link.calls, std::vector<std::string>{"open"}) << "nothing while disabled";
  // Enabling reports the reopen once, as an activation, because the fields changed.
  data_.EnableControls();
  EXPECT_EQ(link.calls, (std::vector<std::string>{"open", "open"})) << "the new fields, not a mere change";
  data_.DisableControls();
  data_.Next();
  // With the same fields, a move made while disabled is reported as a change.
  data_.EnableControls();
  EXPECT_EQ(link.calls.back(), "changed");
  // link is local while data_ outlives it, so it is removed before the test returns.
  data_.RemoveDataLink(&link);
}

}  // namespace
