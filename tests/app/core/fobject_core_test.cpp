/*
 * Tests the core routines of the first file through small fakes and tables of cases.
 * RecordingConnection logs every begin, commit, rollback and statement, and can be told to fail
 * any of them, so each transaction rule is checked by its exact sequence of events and the state
 * it leaves. FakeCatalogue answers probes from a set of known values and records what was asked.
 * Each case builds fresh fakes, so nothing carries over between rows. The other tests feed literal
 * lines to the script splitter, report parsers, caption builder and sorter and compare the output.
 */
#include "app/core/fobjectcore.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A connection that records what the SQL routines ask of it.
class RecordingConnection : public TTransactionPort {
 public:
  bool InTransaction() const override { return inTransaction; }
  // Each call logs its event before it may throw, so a failed begin or commit still shows in
  // events.
  void BeginTrans() override {
    events.push_back("begin");
    if (failBegin) throw std::runtime_error("begin failed");
    inTransaction = true;
  }
  void CommitTrans() override {
    events.push_back("commit");
    if (failCommit) throw std::runtime_error("commit failed");
    inTransaction = false;
  }
  // The flag is cleared before the throw, so a failing rollback still leaves the connection
  // outside a transaction, as the failing-rollback case expects.
  void RollbackTrans() override {
    events.push_back("rollback");
    inTransaction = false;
    if (failRollback) throw std::runtime_error("rollback failed");
  }
  // Not an override: the tests reach it through lambdas, so statements show up as "exec " plus the
  // SQL among the transaction events.
  void Execute(const std::string& sql) {
    events.push_back("exec " + sql);
    if (failExecute) throw std::runtime_error("statement failed");
  }

  bool inTransaction = false;
  bool failBegin = false;
  bool failCommit = false;
  bool failRollback = false;
  bool failExecute = false;
  Lines events;
};

// The last three flags default to false, so most rows give only the first six fields.
struct TransactionRuleCase {
  const char* name;
  bool autoCommit;
  bool inTransaction;
  std::string sql;
  Lines events;
  bool inTransactionAfter;
  bool failCommit = false;
  bool failExecute = false;
  bool throws = false;
};

TEST(ExecTransactionRule, TableOfCases) {
  // Traced first row: autocommit with nothing open gives begin, exec X, commit, then a new begin,
  // so the connection ends inside a transaction. The rows show that only the exact upper-case
  // words COMMIT and ROLLBACK, with no semicolon, are handled as control words.
  const TransactionRuleCase cases[] = {
      {"first statement, autocommit", true, false, "X", {"begin", "exec X", "commit", "begin"}, true},
      {"first statement, manual", false, false, "X", {"begin", "exec X"}, true},
      {"open transaction, manual", false, true, "X", {"exec X"}, true},
      {"open transaction left by another routine is committed first", true, true, "X",
       {"commit", "begin", "exec X", "commit", "begin"}, true},
      {"COMMIT on a fresh connection only begins", false, false, "COMMIT", {"begin"}, true},
      {"COMMIT, manual", false, true, "COMMIT", {"commit", "begin"}, true},
      {"ROLLBACK, manual", false, true, "ROLLBACK", {"rollback", "begin"}, true},
      {"ROLLBACK with autocommit commits", true, true, "ROLLBACK", {"commit", "begin"}, true},
      {"lower-case commit is a statement", false, true, "commit", {"exec commit"}, true},
      {"COMMIT with a semicolon is a statement", false, true, "COMMIT;", {"exec COMMIT;"}, true},
      {"failing statement leaves the transaction", true, true, "X", {"commit", "begin", "exec X"}, true, false, true,
       true},
      // The one before the statement is swallowed; the statement's own is
      // its failure.
      {"a failing commit after the statement fails it", true, true, "X", {"commit", "exec X", "commit"}, true, true,
       false, true},
  };
  for (const TransactionRuleCase& c : cases) {
    RecordingConnection tx;
    tx.inTransaction = c.inTransaction;
    tx.failCommit = c.failCommit;
    tx.failExecute = c.failExecute;
    bool threw = false;
    try {
      // The lambda runs the statement on the same recorder, so its exec falls between the rule's
      // begin and commit events.
      ExecWithTransactionRule(tx, c.autoCommit, c.sql, [&](const std::string& s) { tx.Execute(s); });
    } catch (const std::runtime_error&) {
      threw = true;
    }
    EXPECT_EQ(tx.events, c.events) << c.name;
    EXPECT_EQ(tx.inTransaction, c.inTransactionAfter) << c.name;
    EXPECT_EQ(threw, c.throws) << c.name;
  }
}

// What the user sees reported done is committed first with AutoCommit, and
// nothing of a failing statement stays open; without AutoCommit it stays
// in the open transaction.
TEST(CommittedStatementRule, CommitsBeforeDoneAndLeavesNothingOfAFailureOpen) {
  // The error is compared with what() text, so a rollback failure must be reported joined to the
  // statement's message with "\r\n".
  struct Case {
    const char* name;
    bool autoCommit;
    bool inTransaction;
    Lines events;
    bool inTransactionAfter;
    bool failCommit = false;
    bool failExecute = false;
    bool failRollback = false;
    std::string error = {};  // empty: no failure
  };
  const Case cases[] = {
      {"autocommit", true, false, {"begin", "exec X", "commit"}, false},
      {"autocommit commits what was left open first", true, true, {"commit", "begin", "exec X", "commit"}, false},
      {"manual begins and leaves open", false, false, {"begin", "exec X"}, true},
      {"manual goes on in the open transaction", false, true, {"exec X"}, true},
      {"a failing commit is the statement's failure", true, false, {"begin", "exec X", "commit"}, true, true, false,
       false, "commit failed"},
      {"a failing statement is rolled back", true, false, {"begin", "exec X", "rollback"}, false, false, true, false,
       "statement failed"},
      {"a failing rollback is named after the statement", true, false, {"begin", "exec X", "rollback"}, false, false,
       true, true, "statement failed\r\nrollback failed"},
      {"manual leaves a failure in the open transaction", false, true, {"exec X"}, true, false, true, false,
       "statement failed"},
  };
  for (const Case& c : cases) {
    RecordingConnection tx;
    tx.inTransaction = c.inTransaction;
    tx.failExecute = c.failExecute;
    tx.failRollback = c.failRollback;
    std::string error;
    try {
      // Only the statement's own commit fails.
      ExecCommitted(tx, c.autoCommit, [&] {
        tx.Execute("X");
        tx.failCommit = c.failCommit;
      });
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(tx.events, c.events) << c.name;
    EXPECT_EQ(tx.inTransaction, c.inTransactionAfter) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// With autocommit an open transaction is committed and a new one begun. Without it the connection
// is not touched.
TEST(QueryTransactionRule, CommitsAndBeginsOnlyWithAutoCommitAndPropagatesFailures) {
  struct Case {
    bool autoCommit;
    bool inTransaction;
    Lines events;
  };
  const Case cases[] = {
      {true, true, {"commit", "begin"}},
      {true, false, {"begin"}},
      {false, true, {}},
      {false, false, {}},
  };
  for (const Case& c : cases) {
    RecordingConnection tx;
    tx.inTransaction = c.inTransaction;
    BeginQueryTransaction(tx, c.autoCommit);
    EXPECT_EQ(tx.events, c.events) << c.autoCommit << c.inTransaction;
  }
  // With autocommit set and a transaction open, the commit runs first. Its exception must reach
  // the caller rather than be swallowed.
  RecordingConnection failing;
  failing.inTransaction = true;
  failing.failCommit = true;
  EXPECT_THROW(BeginQueryTransaction(failing, true), std::runtime_error);
}

TEST(ScriptBatches, SeparatorLinesSplitAndEmptyBatchesAreSkipped) {
  // Each kept line gets "\r\n" appended. A batch that holds only separators or blank lines is
  // dropped, so the result here has two entries.
  EXPECT_EQ(ScriptBatches({"A", ";", "", ";", "B"}, ";"), (Lines{"A\r\n", "B\r\n"}));
  // A line counts as a separator when it holds only the separator once spaces and tabs are
  // trimmed. "B;" has trailing text, so it stays inside its batch.
  EXPECT_EQ(ScriptBatches({"A", "  ;\t", "B;", "C"}, ";"), (Lines{"A\r\n", "B;\r\nC\r\n"}));
  EXPECT_EQ(ScriptBatches({"SELECT 1", "FROM T", "/", "X"}, "/"), (Lines{"SELECT 1\r\nFROM T\r\n", "X\r\n"}));
  // A batch made only of whitespace is skipped too, so the result is empty.
  EXPECT_EQ(ScriptBatches({" ", ";"}, ";"), Lines{});
}

// A script is cut as the SQL window cuts it: what a literal, a quoted name,
// a block comment or an entry kept whole holds never runs on its own.
TEST(ScriptBatches, SeparatorLinesInsideTextOrAWholeEntryAreText) {
  const struct {
    const char* what;
    Lines lines;
    Lines batches;
  } cases[] = {
      {"a block comment", {"CREATE TRIGGER S1.TR", "/*", ";", "DELETE FROM S1.VICTIM", ";", "*/", "X;", ";", "B"},
       {"CREATE TRIGGER S1.TR\r\n/*\r\n;\r\nDELETE FROM S1.VICTIM\r\n;\r\n*/\r\nX;\r\n", "B\r\n"}},
      {"a literal", {"A 'x", ";", "y'", ";"}, {"A 'x\r\n;\r\ny'\r\n"}},
      {"an entry holding line breaks", {"A\r\n;\r\nDELETE FROM S1.VICTIM", ";", "B"},
       {"A\r\n;\r\nDELETE FROM S1.VICTIM\r\n", "B\r\n"}},
      {"a line comment opens nothing", {"A -- it's", ";", "B"}, {"A -- it's\r\n", "B\r\n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScriptBatches(c.lines, ";"), c.batches) << c.what;
}

// Answers the probes from a set of existing tables, parameters and users.
struct FakeCatalogue {
  // Probe looks only at values[0] and ignores the SQL text. asked records each probed value in
  // order, so tests can check which probes ran.
  std::vector<std::string> rows;  // the values whose query finds a row
  Lines asked;
  TRowExists Probe() {
    return [this](const std::string&, const Lines& values) {
      asked.push_back(values.at(0));
      return std::find(rows.begin(), rows.end(), values.at(0)) != rows.end();
    };
  }
};

TEST(CatalogLevelProbe, LevelsByTheDictionaryTablesAndTheParameter) {
  struct Case {
    std::vector<std::string> rows;
    TCatalogLevel level;
  };
  // Without RDBII_TABLE_EX the result is {9, 9, false}, whatever else exists. The second field
  // reaches 11 only when both RDBII_LOGMNG and CHOOSE_TID_UNION are present.
  const Case cases[] = {
      {{}, {9, 9, false}},
      {{"RDBII_LOGMNG", "CHOOSE_TID_UNION"}, {9, 9, false}},
      {{"RDBII_TABLE_EX"}, {10, 10, false}},
      {{"RDBII_TABLE_EX", "CHOOSE_TID_UNION"}, {10, 10, false}},
      {{"RDBII_TABLE_EX", "RDBII_LOGMNG", "CHOOSE_TID_UNION"}, {10, 11, false}},
      {{"RDBII_TABLE_EX", "RDBII_LOGMNG"}, {10, 10, true}},
  };
  for (const Case& c : cases) {
    FakeCatalogue catalogue{c.rows, {}};
    EXPECT_EQ(ProbeCatalogLevel(catalogue.Probe()), c.level) << ::testing::PrintToString(c.rows);
  }
  FakeCatalogue level9{{}, {}};
  ProbeCatalogLevel(level9.Probe());
  // With the first table missing, exactly one probe is made, so the later probes are skipped.
  EXPECT_EQ(level9.asked, Lines{"RDBII_TABLE_EX"});
}

TEST(CatalogUserName, KeepsTheCaseTheCatalogueKnows) {
  struct Case {
    std::vector<std::string> users;
    std::string typed;
    std::string name;
  };
  // The catalogue's spelling wins when only one case exists. When both spellings exist, the typed
  // one is kept. When none is found, the typed name comes back unchanged.
  const Case cases[] = {
      {{"SCOTT"}, "scott", "SCOTT"},
      {{"scott"}, "scott", "scott"},
      {{"SCOTT", "scott"}, "scott", "scott"},
      {{"SCOTT"}, "SCOTT", "SCOTT"},
      {{}, "Scott", "Scott"},
  };
  for (const Case& c : cases) {
    FakeCatalogue catalogue{c.users, {}};
    EXPECT_EQ(CatalogUserName(catalogue.Probe(), c.typed), c.name) << c.typed;
  }
}

TEST(TaskButtonCaption, CutToTenColumnsWhenWiderThanTwelve) {
  // Spaces are removed before measuring. "ABCDE@FGHIJK" is 12 columns and kept. "ABCDE@FGHIJKL" is
  // 13, so it is cut to 10 columns and an ellipsis is added.
  EXPECT_EQ(TaskButtonCaption("USER", "DSN"), "USER@DSN");
  EXPECT_EQ(TaskButtonCaption("ABCDE", "FGHIJK"), "ABCDE@FGHIJK");
  EXPECT_EQ(TaskButtonCaption("ABCDE", "FGHIJKL"), "ABCDE@FGHI…");
  EXPECT_EQ(TaskButtonCaption("A B", "C D"), "AB@CD");
  // Wide characters count two columns and are never split.
  EXPECT_EQ(TaskButtonCaption("利用者", "ABCDEF"), "利用者@ABC…");
  EXPECT_EQ(TaskButtonCaption("利用者", "ABCDE"), "利用者@ABCDE");
}

// The base DSO value has spaces around it that must be trimmed. The index block has its own DSI
// list, which must not be read as the table's.
const Lines kTableReport{
    "RDB definition information",
    "Table name    ...... HR.EMP",
    "  Base DSO name ...... EMP_DSO  ",
    "",
    "DSI information",
    "No.  DSI name",
    "1 EMP_DSI1",
    "2 EMP_DSI2",
    "",
    "No. 1         DSI name ...... EMP_DSI1",
    "Allocation information",
    "",
    "Index information",
    "DSO name ...... EMP_IX1",
    "DSI information",
    "No.  DSI name",
    "1 EMP_IX1_DSI",
    "",
    "No. 1         DSI name ...... EMP_IX1_DSI",
    "rdbprtが正常終了しました 復帰コード 00",
};

TEST(ToolReports, BaseDsoAndTheFirstDsiListOfATableReport) {
  // Only the first "DSI information" list counts: EMP_IX1_DSI, from the index block, is absent.
  EXPECT_EQ(BaseDsoName(kTableReport), "EMP_DSO");
  EXPECT_EQ(TableDsiNames(kTableReport), (Lines{"EMP_DSI1", "EMP_DSI2"}));
  // With no space after the dots, no name is taken.
  EXPECT_EQ(BaseDsoName({"Base DSO name ......EMP"}), std::nullopt);
  EXPECT_EQ(TableDsiNames({"no list here"}), Lines{});
  // A list cut short by the end of the report gives what is there.
  EXPECT_EQ(TableDsiNames({"DSI information", "No.  DSI name", "1 A"}), Lines{});
}

TEST(ToolReports, DataDsisOfDsiInformationReports) {
  const Lines report{"Database space : SPACE1", "DSI       : EMP_DSI1", "  Schema  : HR", "  Table   : EMP",
                     "  DATA    : 2048K",       "DSI       : EMP_IX1_DSI", "  Schema  : HR", "  Table   : EMP",
                     "  BASE    : 256K",        "rdbinfが正常終了しました 復帰コード 00"};
  Lines names;
  // The names are appended to the vector given. Only a DSI whose entry has a DATA line is added,
  // so EMP_IX1_DSI, which has BASE, is left out.
  AddDataDsiNames(report, names);
  EXPECT_EQ(names, Lines{"EMP_DSI1"});
}

TEST(SortUnique, SortsIgnoringCaseAndKeepsTheFirstOfEqualLines) {
  // "A" and "a" compare equal, as do "b" and "B". The earlier of each pair survives, giving A, b,
  // c.
  Lines lines{"b", "A", "B", "a", "c"};
  SortUnique(lines);
  EXPECT_EQ(lines, (Lines{"A", "b", "c"}));
}

}  // namespace
