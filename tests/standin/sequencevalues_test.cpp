// A sequence's values as a server hands them out: one call, one number,
// whatever column it feeds; a number once handed out never comes again,
// whatever became of the transaction that took it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "statements_fixture.h"
#include "tests/common/child_steps.h"

namespace {

using testing_odbc::AnswerOf;
using testing_odbc::RunFailure;
using testing_statements::Rows;
using testing_statements::Statements;

// The tables a sequence feeds: its value into a key that is SQLite's row
// number, into a plain column, and as the default of each.
struct TFed {
  const char* table;
  const char* definition;
  const char* insert;  // one row, taking one value
};
const TFed kFed[] = {
    {"KEYED", "ID INTEGER NOT NULL, N CHAR(1), PRIMARY KEY (ID)", "INSERT INTO SALES.KEYED VALUES (SALES.SQ.NEXTVAL, 'x')"},
    {"NAMED", "ID INTEGER NOT NULL, N CHAR(1), PRIMARY KEY (ID)",
     "INSERT INTO SALES.NAMED (N, ID) VALUES ('x', SALES.SQ.NEXTVAL)"},
    {"PLAIN", "ID INTEGER, N CHAR(1)", "INSERT INTO SALES.PLAIN VALUES (SALES.SQ.NEXTVAL, 'x')"},
    {"KEYDEF", "ID INTEGER DEFAULT SALES.SQ.NEXTVAL NOT NULL, N CHAR(1), PRIMARY KEY (ID)",
     "INSERT INTO SALES.KEYDEF (N) VALUES ('x')"},
    {"PLAINDEF", "ID INTEGER DEFAULT SALES.SQ.NEXTVAL, N CHAR(1)", "INSERT INTO SALES.PLAINDEF (N) VALUES ('x')"},
    {"SELECTED", "ID INTEGER NOT NULL, N CHAR(1), PRIMARY KEY (ID)",
     "INSERT INTO SALES.SELECTED SELECT SALES.SQ.NEXTVAL, 'x' FROM RDBII_SYSTEM.RDBII_ASSISTTABLE"},
};

class SequenceValues : public Statements {
 protected:
  void SetUp() override {
    Statements::SetUp();
    ASSERT_EQ(RunFailure(*session_, "CREATE SEQUENCE SALES.SQ"), "");
    for (const TFed& fed : kFed)
      ASSERT_EQ(RunFailure(*session_, std::string("CREATE TABLE SALES.") + fed.table + " (" + fed.definition + ")"),
                "")
          << fed.table;
  }
  // The next value as a query takes it.
  std::string Next(platform::SqlSession& session) {
    const testing_odbc::TAnswer answer =
        AnswerOf(session, "SELECT SALES.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE");
    EXPECT_EQ(answer.error, "");
    return answer.rows.empty() ? std::string() : answer.rows.front().front();
  }
  // The sequence's current value as the catalogue lists it.
  static Rows Current(platform::SqlSession& session) {
    return AnswerOf(session, "SELECT SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ").rows;
  }
  Rows Ids(const char* table) {
    return AnswerOf(*session_, std::string("SELECT ID FROM SALES.") + table + " ORDER BY ID").rows;
  }
};

// Each form takes one number a row, in AutoCommit: the row keeps the very
// number the sequence gave, the next call the one after it.
TEST_F(SequenceValues, EachRowTakesOneNumberWhateverColumnItFeeds) {
  long long expected = 1;
  for (const TFed& fed : kFed) {
    SCOPED_TRACE(fed.table);
    for (int row = 0; row < 3; ++row) {
      ASSERT_EQ(RunFailure(*session_, fed.insert), "");
      ++expected;
    }
    const Rows ids = Ids(fed.table);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids, (Rows{{std::to_string(expected - 3)}, {std::to_string(expected - 2)}, {std::to_string(expected - 1)}}));
    EXPECT_EQ(Next(*session_), std::to_string(expected));
    ++expected;
  }
  // Rows of several values at once take one number each too.
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.KEYED VALUES (SALES.SQ.NEXTVAL, 'a'), (SALES.SQ.NEXTVAL, 'b')"),
            "");
  EXPECT_EQ(Next(*session_), std::to_string(expected + 2));
}

// A transaction that took numbers and rolled back gives none of them back,
// over a key, a plain column, a default and a query: the next call goes on
// after the last number handed out, and the catalogue's current value
// with it once a value is taken again.
TEST_F(SequenceValues, ARollbackGivesNoNumberBack) {
  long long handed = 0;
  for (const TFed& fed : kFed) {
    SCOPED_TRACE(fed.table);
    ASSERT_TRUE(session_->Database().transaction());
    for (int row = 0; row < 2; ++row) ASSERT_EQ(RunFailure(*session_, fed.insert), "");
    handed += 2;
    ASSERT_TRUE(session_->Database().rollback());
    EXPECT_EQ(Ids(fed.table), Rows{});
    EXPECT_EQ(Next(*session_), std::to_string(++handed));
    EXPECT_EQ(AnswerOf(*session_, "SELECT SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ").rows,
              (Rows{{std::to_string(handed)}}));
  }
}

// Another program that took numbers in a transaction and ended without
// its commit (killed): its numbers stay handed out, and a program that
// opens the data source afterwards goes on after them.
TEST_F(SequenceValues, NumbersOfAProgramKilledInItsTransactionStayHandedOut) {
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto other = Open();
    other->Database().transaction();
    for (const TFed& fed : kFed)
      if (!RunFailure(*other, fed.insert).empty()) ::_exit(1);
    // Killed where it stands: no rollback, no commit.
    if (!steps.TellParent()) ::_exit(2);
    steps.AwaitParent();
    ::_exit(0);
  }
  ASSERT_TRUE(steps.AwaitChild());
  // Another program sees the numbers handed out while they are, and after.
  EXPECT_EQ(Current(*session_), (Rows{{std::to_string(std::size(kFed))}}));
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(Current(*session_), (Rows{{std::to_string(std::size(kFed))}}));
  auto later = Open();
  EXPECT_EQ(Current(*later), (Rows{{std::to_string(std::size(kFed))}}));
  for (const TFed& fed : kFed) EXPECT_EQ(Ids(fed.table), Rows{}) << fed.table;
  EXPECT_EQ(Next(*later), std::to_string(std::size(kFed) + 1));
  EXPECT_EQ(Next(*session_), std::to_string(std::size(kFed) + 2));
}

// The catalogue's current value is the last number handed out, at once,
// to the program that took it and to another: in AutoCommit, in a
// transaction still open and after it rolled back, before any number is
// taken again; the sequence editor's and the object list's read (a join,
// the column qualified) alike. A sequence no number was taken of has none.
TEST_F(SequenceValues, TheCatalogueShowsTheLastNumberHandedOutAtOnce) {
  auto other = Open();
  EXPECT_EQ(Current(*other), Rows{});
  long long handed = 0;
  for (const TFed& fed : kFed) {
    SCOPED_TRACE(fed.table);
    ASSERT_EQ(RunFailure(*session_, fed.insert), "");
    const Rows autoCommitted{{std::to_string(++handed)}};
    EXPECT_EQ(Current(*session_), autoCommitted);
    EXPECT_EQ(Current(*other), autoCommitted);
    ASSERT_TRUE(session_->Database().transaction());
    ASSERT_EQ(RunFailure(*session_, fed.insert), "");
    const Rows taken{{std::to_string(++handed)}};
    EXPECT_EQ(Current(*session_), taken);
    EXPECT_EQ(Current(*other), taken);
    ASSERT_TRUE(session_->Database().rollback());
    EXPECT_EQ(Current(*session_), taken);
    EXPECT_EQ(Current(*other), taken);
  }
  const std::string listed =
      "SELECT A.SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ A, RDBII_SYSTEM.RDBII_SEQUENCE B WHERE A.DB_CODE = "
      "B.DB_CODE AND A.SEQ_CODE = B.SEQUENCE_CODE AND B.SCHEMA_NAME = 'SALES' AND B.SEQUENCE_NAME = 'SQ'";
  EXPECT_EQ(AnswerOf(*other, listed).rows, (Rows{{std::to_string(handed)}}));
  EXPECT_EQ(AnswerOf(*other, "SELECT RDBII_SYSTEM.RDBII_OBJECT_SEQ.SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ").rows,
            (Rows{{std::to_string(handed)}}));
  EXPECT_EQ(Next(*other), std::to_string(handed + 1));
  ASSERT_EQ(RunFailure(*session_, "CREATE SEQUENCE SALES.UNTAKEN"), "");
  EXPECT_EQ(AnswerOf(*session_, "SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ").rows, (Rows{{"1"}}));
}


// Tables of one row's numbers: PAIR takes two sequences' values in any
// column, SRC gives a query three rows, KP keys its rows by a number.
class SequenceRows : public Statements {
 protected:
  void SetUp() override {
    Statements::SetUp();
    for (const char* ddl : {"CREATE TABLE SALES.PAIR (A INTEGER, B INTEGER, C INTEGER)",
                            "CREATE TABLE SALES.SRC (N INTEGER)",
                            "INSERT INTO SALES.SRC VALUES (1), (2), (3)",
                            "CREATE TABLE SALES.KP (ID INTEGER NOT NULL, A INTEGER, C INTEGER, PRIMARY KEY (ID))",
                            "CREATE TABLE SALES.DF (ID INTEGER DEFAULT SALES.SQ.NEXTVAL, A INTEGER, C INTEGER)",
                            "CREATE TABLE SALES.KD (ID INTEGER DEFAULT SALES.SQ.NEXTVAL NOT NULL, A INTEGER, C INTEGER, "
                            "PRIMARY KEY (ID))",
                            "CREATE TABLE SALES.PD (ID INTEGER NOT NULL, A INTEGER DEFAULT SALES.SQ.NEXTVAL, C INTEGER, "
                            "PRIMARY KEY (ID))"})
      ASSERT_EQ(RunFailure(*session_, ddl), "") << ddl;
  }
  // Each case meets sequences no number was taken of: SQ from 1, SQ2 from 100.
  void FreshSequences() {
    for (const char* ddl : {"DROP SEQUENCE SALES.SQ", "DROP SEQUENCE SALES.SQ2"}) RunFailure(*session_, ddl);
    for (const char* ddl : {"DELETE FROM SALES.PAIR", "DELETE FROM SALES.KP", "DELETE FROM SALES.DF", "DELETE FROM SALES.KD",
                            "DELETE FROM SALES.PD",
                            "CREATE SEQUENCE SALES.SQ", "CREATE SEQUENCE SALES.SQ2 START WITH 100"})
      ASSERT_EQ(RunFailure(*session_, ddl), "") << ddl;
  }
  std::string Next(const char* sequence) {
    return AnswerOf(*session_, std::string("SELECT SALES.") + sequence + ".NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE")
        .rows.at(0)
        .at(0);
  }
};

// Every NEXTVAL of one sequence in one row gives that row's one number,
// wherever it stands in the row and in whatever order SQLite reckons the
// columns; another sequence draws its own; each row of several draws
// anew. In AutoCommit the rows keep the numbers; a transaction rolled back
// keeps none of its rows and gives none of its numbers back.
TEST_F(SequenceRows, OneNumberPerRowPerSequence) {
  const std::string pair = "SELECT A, B, C FROM SALES.PAIR ORDER BY C, A";
  struct Case {
    const char* before;  // plain rows the statement works on, or nullptr
    const char* statement;
    std::string check;  // the rows read back; empty: the statement's own answer
    Rows rows;
    const char* nextSq;
    const char* nextSq2;
  } cases[] = {
      {nullptr, "INSERT INTO SALES.PAIR VALUES (SALES.SQ.NEXTVAL, SALES.SQ.NEXTVAL, 0)", pair, {{"1", "1", "0"}}, "2",
       "100"},
      {nullptr,
       "INSERT INTO SALES.PAIR VALUES (SALES.SQ.NEXTVAL, SALES.SQ.NEXTVAL, 1), (SALES.SQ.NEXTVAL + 10, "
       "SALES.SQ.NEXTVAL, 2), (SALES.SQ.NEXTVAL, 7, 3)",
       pair,
       {{"1", "1", "1"}, {"12", "2", "2"}, {"3", "7", "3"}},
       "4",
       "100"},
      {nullptr, "INSERT INTO SALES.PAIR VALUES (SALES.SQ.NEXTVAL, SALES.SQ2.NEXTVAL, SALES.SQ.NEXTVAL)", pair,
       {{"1", "100", "1"}}, "2", "101"},
      {nullptr,
       "INSERT INTO SALES.PAIR (C, B, A) VALUES (SALES.SQ.NEXTVAL, SALES.SQ2.NEXTVAL, SALES.SQ.NEXTVAL * 2), "
       "(SALES.SQ2.NEXTVAL, SALES.SQ.NEXTVAL, SALES.SQ2.NEXTVAL)",
       pair,
       {{"2", "100", "1"}, {"101", "2", "101"}},
       "3",
       "102"},
      {nullptr, "INSERT INTO SALES.PAIR SELECT SALES.SQ.NEXTVAL, SALES.SQ.NEXTVAL, N FROM SALES.SRC", pair,
       {{"1", "1", "1"}, {"2", "2", "2"}, {"3", "3", "3"}}, "4", "100"},
      {nullptr, "INSERT INTO SALES.PAIR (C, B, A) SELECT N, SALES.SQ2.NEXTVAL, SALES.SQ.NEXTVAL + SALES.SQ2.NEXTVAL FROM SALES.SRC", pair,
       {{"101", "100", "1"}, {"103", "101", "2"}, {"105", "102", "3"}}, "4", "103"},
      {nullptr, "SELECT SALES.SQ.NEXTVAL, N, SALES.SQ.NEXTVAL + 10, SALES.SQ2.NEXTVAL FROM SALES.SRC", "",
       {{"1", "1", "11", "100"}, {"2", "2", "12", "101"}, {"3", "3", "13", "102"}}, "4", "103"},
      {nullptr,
       "SELECT SALES.SQ.NEXTVAL + 0.5, SALES.SQ.NEXTVAL * 1.5, CAST(SALES.SQ.NEXTVAL AS DECIMAL(5, 1)), "
       "SUBSTRING(CAST(SALES.SQ.NEXTVAL AS CHAR(3)) FROM 1 FOR 1) FROM SALES.SRC",
       "",
       {{"1.5", "1.5", "1", "1"}, {"2.5", "3", "2", "2"}, {"3.5", "4.5", "3", "3"}},
       "4",
       "100"},
      {nullptr, "SELECT SALES.SQ.NEXTVAL, SALES.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE", "", {{"1", "1"}},
       "2", "100"},
      {"INSERT INTO SALES.PAIR VALUES (0, 0, 1), (0, 0, 2), (0, 0, 3)",
       "UPDATE SALES.PAIR SET B = SALES.SQ.NEXTVAL, A = SALES.SQ.NEXTVAL * 2", pair,
       {{"2", "1", "1"}, {"4", "2", "2"}, {"6", "3", "3"}}, "4", "100"},
      {"INSERT INTO SALES.PAIR VALUES (0, 0, 1), (0, 0, 2), (0, 0, 3)",
       "UPDATE SALES.PAIR SET A = SALES.SQ.NEXTVAL, B = SALES.SQ.NEXTVAL WHERE C > 1", pair,
       {{"0", "0", "1"}, {"1", "1", "2"}, {"2", "2", "3"}}, "3", "100"},
      {"INSERT INTO SALES.PAIR VALUES (0, 0, 1), (0, 0, 2)",
       "UPDATE SALES.PAIR SET C = SALES.SQ2.NEXTVAL, A = SALES.SQ.NEXTVAL, B = SALES.SQ.NEXTVAL", pair,
       {{"1", "1", "100"}, {"2", "2", "101"}}, "3", "102"},
      // A key that is SQLite's row number, and a default's number.
      {nullptr, "INSERT INTO SALES.KP VALUES (SALES.SQ.NEXTVAL, SALES.SQ.NEXTVAL, 1)", "SELECT ID, A, C FROM SALES.KP",
       {{"1", "1", "1"}}, "2", "100"},
      {nullptr, "INSERT INTO SALES.KP (C, A, ID) VALUES (1, SALES.SQ.NEXTVAL, SALES.SQ.NEXTVAL), (2, SALES.SQ2.NEXTVAL, SALES.SQ.NEXTVAL)",
       "SELECT ID, A, C FROM SALES.KP ORDER BY ID", {{"1", "1", "1"}, {"2", "100", "2"}}, "3", "101"},
      {nullptr, "INSERT INTO SALES.KP SELECT SALES.SQ.NEXTVAL, SALES.SQ.NEXTVAL, N FROM SALES.SRC",
       "SELECT ID, A, C FROM SALES.KP ORDER BY ID", {{"1", "1", "1"}, {"2", "2", "2"}, {"3", "3", "3"}}, "4", "100"},
      {"INSERT INTO SALES.KP VALUES (7, 0, 1), (8, 0, 2)", "UPDATE SALES.KP SET ID = SALES.SQ.NEXTVAL + 10, A = SALES.SQ.NEXTVAL",
       "SELECT ID, A, C FROM SALES.KP ORDER BY ID", {{"11", "1", "1"}, {"12", "2", "2"}}, "3", "100"},
      {nullptr, "INSERT INTO SALES.DF (A, C) VALUES (SALES.SQ2.NEXTVAL, 1), (SALES.SQ2.NEXTVAL, 2)",
       "SELECT ID, A, C FROM SALES.DF ORDER BY C", {{"1", "100", "1"}, {"2", "101", "2"}}, "3", "102"},
      {nullptr, "INSERT INTO SALES.DF (C) SELECT N FROM SALES.SRC", "SELECT ID, C FROM SALES.DF ORDER BY C",
       {{"1", "1"}, {"2", "2"}, {"3", "3"}}, "4", "100"},
      {nullptr, "INSERT INTO SALES.DF (A, C) WITH W (M) AS (SELECT N FROM SALES.SRC) SELECT SALES.SQ.NEXTVAL, M FROM W",
       "SELECT ID, A, C FROM SALES.DF ORDER BY C", {{"1", "1", "1"}, {"2", "2", "2"}, {"3", "3", "3"}}, "4", "100"},
  };
  for (const bool rolledBack : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(rolledBack ? "rolled back: " : "AutoCommit: ") + c.statement);
      FreshSequences();
      if (c.before) {
        ASSERT_EQ(RunFailure(*session_, c.before), "");
      }
      if (rolledBack) {
        ASSERT_TRUE(session_->Database().transaction());
      }
      const testing_odbc::TAnswer answer = AnswerOf(*session_, c.statement);
      ASSERT_EQ(answer.error, "");
      EXPECT_EQ(c.check.empty() ? answer.rows : AnswerOf(*session_, c.check).rows, c.rows);
      if (rolledBack) {
        ASSERT_TRUE(session_->Database().rollback());
        if (!c.check.empty() && !c.before) {
          EXPECT_EQ(AnswerOf(*session_, c.check).rows, Rows{});
        }
      }
      EXPECT_EQ(Next("SQ"), c.nextSq);
      EXPECT_EQ(Next("SQ2"), c.nextSq2);
    }
  }
}

// A statement that runs again draws new numbers, the same prepared one too.
TEST_F(SequenceRows, EachRunDrawsAnew) {
  FreshSequences();
  for (int run = 0; run < 3; ++run)
    ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.PAIR VALUES (SALES.SQ.NEXTVAL, SALES.SQ.NEXTVAL, 5)"), "");
  EXPECT_EQ(AnswerOf(*session_, "SELECT A, B FROM SALES.PAIR ORDER BY A").rows,
            (Rows{{"1", "1"}, {"2", "2"}, {"3", "3"}}));
}

// Where the server takes no NEXTVAL, the statement is refused as read,
// naming the place; nothing is drawn.
TEST_F(SequenceRows, ANextValueWhereNoneIsTakenIsRefusedNamingThePlace) {
  FreshSequences();
  const auto refused = [](const std::string& place) {
    return "JYP9129E 順序のNEXTVALはこの位置には指定できません(" + place + "): SALES.SQ.NEXTVAL";
  };
  struct Case {
    const char* statement;
    std::string refusal;
  } cases[] = {
      {"SELECT N FROM SALES.SRC WHERE N < SALES.SQ.NEXTVAL", refused("WHERE句")},
      {"DELETE FROM SALES.SRC WHERE N = SALES.SQ.NEXTVAL", refused("WHERE句")},
      {"UPDATE SALES.PAIR SET A = 1 WHERE B = SALES.SQ.NEXTVAL", refused("WHERE句")},
      {"SELECT N FROM SALES.SRC WHERE N IN (SELECT SALES.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE)",
       refused("WHERE句")},
      {"SELECT COUNT(*) FROM SALES.SRC GROUP BY N HAVING COUNT(*) < SALES.SQ.NEXTVAL", refused("HAVING句")},
      {"SELECT COUNT(*) FROM SALES.SRC GROUP BY N + SALES.SQ.NEXTVAL", refused("GROUP BY句")},
      {"SELECT N, SALES.SQ.NEXTVAL FROM SALES.SRC GROUP BY N", refused("GROUP BY句を指定した問合せ")},
      {"SELECT N FROM SALES.SRC ORDER BY SALES.SQ.NEXTVAL", refused("ORDER BY句")},
      {"SELECT X.N FROM SALES.SRC X JOIN SALES.SRC Y ON X.N = SALES.SQ.NEXTVAL", refused("ON句")},
      {"SELECT SUM(SALES.SQ.NEXTVAL) FROM SALES.SRC", refused("集合関数の引数")},
      {"SELECT COUNT(DISTINCT SALES.SQ.NEXTVAL) FROM SALES.SRC", refused("集合関数の引数")},
      {"INSERT INTO SALES.PAIR SELECT MAX(SALES.SQ.NEXTVAL), 1, 2 FROM SALES.SRC", refused("集合関数の引数")},
      {"SELECT DISTINCT SALES.SQ.NEXTVAL FROM SALES.SRC", refused("DISTINCTを指定した問合せ")},
      {"SELECT (SELECT SALES.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE) FROM SALES.SRC", refused("副問合せ")},
      {"SELECT X FROM (SELECT SALES.SQ.NEXTVAL X FROM SALES.SRC) D", refused("副問合せ")},
      {"WITH W (X) AS (SELECT SALES.SQ.NEXTVAL FROM SALES.SRC) SELECT X FROM W", refused("副問合せ")},
      {"INSERT INTO SALES.PAIR VALUES ((SELECT SALES.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE), 1, 2)",
       refused("副問合せ")},
      {"UPDATE SALES.PAIR SET A = (SELECT SALES.SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE)", refused("副問合せ")},
      {"SELECT SALES.SQ.NEXTVAL FROM SALES.SRC UNION ALL SELECT N FROM SALES.SRC", refused("UNION")},
      {"INSERT INTO SALES.PAIR SELECT N, N, N FROM SALES.SRC UNION SELECT SALES.SQ.NEXTVAL, 1, 2 FROM SALES.SRC",
       refused("UNION")},
      {"SELECT CASE WHEN N > 1 THEN SALES.SQ.NEXTVAL ELSE 0 END FROM SALES.SRC", refused("CASE式")},
      {"SELECT COALESCE(N, SALES.SQ.NEXTVAL) FROM SALES.SRC", refused("COALESCE")},
      {"SELECT N = 1 AND SALES.SQ.NEXTVAL > 0, SALES.SQ.NEXTVAL FROM SALES.SRC", refused("述語")},
      {"INSERT INTO SALES.PAIR VALUES (1, (N IN (2, SALES.SQ.NEXTVAL)), 3)", refused("述語")},
      {"UPDATE SALES.PAIR SET A = 1, B = (C = 1 OR SALES.SQ.NEXTVAL > 2)", refused("述語")},
      {"CREATE VIEW SALES.V (X) AS SELECT SALES.SQ.NEXTVAL FROM SALES.SRC", refused("ビューの定義")},
      {"CREATE TABLE SALES.CK (A INTEGER, CHECK (A < SALES.SQ.NEXTVAL))", refused("CHECK制約")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(RunFailure(*session_, c.statement), "[Symfoware Stand-in] " + c.refusal);
  }
  EXPECT_EQ(Next("SQ"), "1");
  EXPECT_EQ(AnswerOf(*session_, "SELECT N FROM SALES.SRC ORDER BY N").rows, (Rows{{"1"}, {"2"}, {"3"}}));
}


// A column whose DEFAULT takes a sequence's next value, left out of a row
// that takes that sequence's next value itself, holds the row's one
// number: of a VALUES row, one of several and a query's, in a plain
// column and in the key, the default on the key too. Another sequence
// draws its own; a column given its value takes no default.
TEST_F(SequenceRows, ADefaultOfTheRowsSequenceHoldsTheRowsNumber) {
  struct Case {
    const char* statement;
    const char* table;
    Rows rows;  // ID, A, C by C
    const char* nextSq;
    const char* nextSq2;
  } cases[] = {
      {"INSERT INTO SALES.DF (A, C) VALUES (SALES.SQ.NEXTVAL, 1)", "DF", {{"1", "1", "1"}}, "2", "100"},
      {"INSERT INTO SALES.DF (A, C) VALUES (SALES.SQ.NEXTVAL, 1), (SALES.SQ.NEXTVAL + 10, 2), (7, 3)", "DF",
       {{"1", "1", "1"}, {"2", "12", "2"}, {"3", "7", "3"}}, "4", "100"},
      {"INSERT INTO SALES.DF (C, A) SELECT N, SALES.SQ.NEXTVAL FROM SALES.SRC", "DF",
       {{"1", "1", "1"}, {"2", "2", "2"}, {"3", "3", "3"}}, "4", "100"},
      {"INSERT INTO SALES.DF (A, C) VALUES (SALES.SQ2.NEXTVAL, 1)", "DF", {{"1", "100", "1"}}, "2", "101"},
      {"INSERT INTO SALES.DF (ID, A, C) VALUES (5, SALES.SQ.NEXTVAL, 1)", "DF", {{"5", "1", "1"}}, "2", "100"},
      {"INSERT INTO SALES.DF (A, C) VALUES (0, 1), (0, 2)", "DF", {{"1", "0", "1"}, {"2", "0", "2"}}, "3", "100"},
      {"INSERT INTO SALES.KD (A, C) VALUES (SALES.SQ.NEXTVAL, 1)", "KD", {{"1", "1", "1"}}, "2", "100"},
      {"INSERT INTO SALES.KD (A, C) VALUES (SALES.SQ.NEXTVAL, 1), (SALES.SQ.NEXTVAL, 2)", "KD",
       {{"1", "1", "1"}, {"2", "2", "2"}}, "3", "100"},
      {"INSERT INTO SALES.KD (C, A) SELECT N, SALES.SQ.NEXTVAL * 10 FROM SALES.SRC", "KD",
       {{"1", "10", "1"}, {"2", "20", "2"}, {"3", "30", "3"}}, "4", "100"},
      {"INSERT INTO SALES.PD (ID, C) VALUES (SALES.SQ.NEXTVAL, 1)", "PD", {{"1", "1", "1"}}, "2", "100"},
      {"INSERT INTO SALES.PD (C, ID) VALUES (1, SALES.SQ.NEXTVAL), (2, SALES.SQ.NEXTVAL + 10)", "PD",
       {{"1", "1", "1"}, {"12", "2", "2"}}, "3", "100"},
      {"INSERT INTO SALES.PD (C, ID) SELECT N, SALES.SQ.NEXTVAL FROM SALES.SRC", "PD",
       {{"1", "1", "1"}, {"2", "2", "2"}, {"3", "3", "3"}}, "4", "100"},
  };
  for (const bool transaction : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(transaction ? "in a transaction: " : "AutoCommit: ") + c.statement);
      FreshSequences();
      if (transaction) {
        ASSERT_TRUE(session_->Database().transaction());
      }
      // Decided in full, then by its kept decision: each run its own numbers.
      ASSERT_EQ(RunFailure(*session_, c.statement), "");
      const std::string check = std::string("SELECT ID, A, C FROM SALES.") + c.table + " ORDER BY C";
      EXPECT_EQ(AnswerOf(*session_, check).rows, c.rows);
      ASSERT_EQ(RunFailure(*session_, std::string("DELETE FROM SALES.") + c.table), "");
      FreshSequences();
      ASSERT_EQ(RunFailure(*session_, c.statement), "");
      if (transaction) {
        ASSERT_TRUE(session_->Database().commit());
      }
      EXPECT_EQ(AnswerOf(*session_, check).rows, c.rows);
      EXPECT_EQ(Next("SQ"), c.nextSq);
      EXPECT_EQ(Next("SQ2"), c.nextSq2);
    }
  }
}

// A sequence's current value is no form of the server's: a reference to
// it is refused as read, naming it as written, wherever it stands;
// nothing is drawn or written.
TEST_F(SequenceRows, ACurrentValueReferenceIsRefusedNamingIt) {
  FreshSequences();
  const std::string refusal =
      "[Symfoware Stand-in] JYP9130E 順序のCURRVALは指定できません(順序の値は <順序名>.NEXTVAL で取り出し、現在値は "
      "RDBII_SYSTEM.RDBII_OBJECT_SEQ の SEQ_NUM で参照してください): ";
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT SALES.SQ.CURRVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE", "SALES.SQ.CURRVAL"},
      {"SELECT sq.currval FROM RDBII_SYSTEM.RDBII_ASSISTTABLE", "SQ.CURRVAL"},
      {"SELECT \"SALES\".\"sq\" . CURRVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE", "SALES.\"sq\".CURRVAL"},
      {"INSERT INTO SALES.PAIR VALUES (SALES.SQ.NEXTVAL, SALES.SQ.CURRVAL, 1)", "SALES.SQ.CURRVAL"},
      {"UPDATE SALES.PAIR SET A = SQ.CURRVAL", "SQ.CURRVAL"},
      {"DELETE FROM SALES.PAIR WHERE A = SALES.SQ.CURRVAL", "SALES.SQ.CURRVAL"},
      {"CREATE TABLE SALES.CV (A INTEGER DEFAULT SALES.SQ.CURRVAL)", "SALES.SQ.CURRVAL"},
  };
  for (const auto& [statement, named] : cases) {
    SCOPED_TRACE(statement);
    EXPECT_EQ(RunFailure(*session_, statement), refusal + named);
  }
  EXPECT_EQ(Next("SQ"), "1");
  EXPECT_EQ(AnswerOf(*session_, "SELECT COUNT(*) FROM SALES.PAIR").rows, (Rows{{"0"}}));
}

// The call a sequence's reference is run as is no user's to write: it is
// refused as a function the server does not have, naming the call as
// written and the reference to write, wherever it stands, before any
// number is drawn or row written.
TEST_F(SequenceRows, TheCallASequenceIsRunAsIsRefusedNamingTheReferenceToWrite) {
  FreshSequences();
  const std::string head = "[Symfoware Stand-in] JYP9050E 関数が存在しません(";
  const std::string tail = " を指定してください): ";
  const std::string fromOneRow = " FROM RDBII_SYSTEM.RDBII_ASSISTTABLE";
  const std::pair<std::string, std::string> cases[] = {
      {"SELECT NEXTVAL('SALES', 'SQ')" + fromOneRow, "SALES.SQ.NEXTVAL" + tail + "NEXTVAL('SALES', 'SQ')"},
      {"SELECT nextval('', 'SQ') + 1" + fromOneRow, "SQ.NEXTVAL" + tail + "nextval('', 'SQ')"},
      {"SELECT \"NEXTVAL\"('SALES', 'SQ')" + fromOneRow, "SALES.SQ.NEXTVAL" + tail + "\"NEXTVAL\"('SALES', 'SQ')"},
      {"SELECT NEXTVAL(1)" + fromOneRow, "<順序名>.NEXTVAL" + tail + "NEXTVAL(1)"},
      {"INSERT INTO SALES.KP VALUES (NEXTVAL('SALES', 'SQ'), 1, 1)",
       "SALES.SQ.NEXTVAL" + tail + "NEXTVAL('SALES', 'SQ')"},
      {"UPDATE SALES.SRC SET N = NEXTVAL('SALES', 'SQ2')", "SALES.SQ2.NEXTVAL" + tail + "NEXTVAL('SALES', 'SQ2')"},
      {"DELETE FROM SALES.SRC WHERE N = NEXTVAL('SALES', 'SQ')", "SALES.SQ.NEXTVAL" + tail + "NEXTVAL('SALES', 'SQ')"},
      {"CREATE TABLE SALES.HAND (ID INTEGER DEFAULT NEXTVAL('SALES', 'SQ'))",
       "SALES.SQ.NEXTVAL" + tail + "NEXTVAL('SALES', 'SQ')"},
      {"CREATE VIEW SALES.HV (N) AS SELECT NEXTVAL('SALES', 'SQ')" + fromOneRow,
       "SALES.SQ.NEXTVAL" + tail + "NEXTVAL('SALES', 'SQ')"},
  };
  for (const auto& [statement, named] : cases) {
    SCOPED_TRACE(statement);
    EXPECT_EQ(RunFailure(*session_, statement), head + named);
  }
  EXPECT_EQ(Next("SQ"), "1");
  EXPECT_EQ(Next("SQ2"), "100");
  EXPECT_EQ(AnswerOf(*session_, "SELECT N FROM SALES.SRC ORDER BY N").rows, (Rows{{"1"}, {"2"}, {"3"}}));
  EXPECT_EQ(AnswerOf(*session_, "SELECT COUNT(*) FROM SALES.KP").rows, (Rows{{"0"}}));
  // Its word elsewhere is no call: a string, a table of the user's schema.
  EXPECT_EQ(AnswerOf(*session_, "SELECT 'NEXTVAL(''SALES'', ''SQ'')'" + fromOneRow).rows,
            (Rows{{"NEXTVAL('SALES', 'SQ')"}}));
  EXPECT_EQ(RunFailure(*session_, "INSERT INTO NEXTVAL (A) VALUES (1)"),
            "[Symfoware Stand-in] JYP7202E 表またはビューが存在しません: ADMIN.NEXTVAL");
}

// "<name>.NEXTVAL" is a sequence's value only where a value stands:
// where a table stands it names the table (quoted or not, in every row
// statement, in a FROM list and a join too), and where its qualifier names
// a table in scope there (its correlation name, or its own name without
// one) a column of it, as the server reads a column before a sequence,
// whatever sequence bears the name. Out of that scope (a derived table
// sees no other table of its FROM) it is the sequence's again.
TEST_F(SequenceRows, ANextvalNameWhereATableOrItsColumnStandsIsNoSequence) {
  FreshSequences();
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.NEXTVAL (A INTEGER, NEXTVAL INTEGER, CURRVAL INTEGER)"), "");
  const std::string rows = "SELECT A, NEXTVAL FROM SALES.NEXTVAL ORDER BY A";
  struct Case {
    const char* statement;
    std::string check;  // the rows read back; empty: the statement's own answer
    Rows rows;
  } cases[] = {
      {"INSERT INTO SALES.NEXTVAL (A, NEXTVAL) VALUES (1, 10)", rows, {{"1", "10"}}},
      {"INSERT INTO SALES.\"NEXTVAL\" VALUES (2, 20, 0)", rows, {{"1", "10"}, {"2", "20"}}},
      {"INSERT INTO \"SALES\".nextval (A, NEXTVAL) SELECT N + 2, N * 10 + 20 FROM SALES.SRC WHERE N = 1", rows,
       {{"1", "10"}, {"2", "20"}, {"3", "30"}}},
      {"UPDATE SALES.NEXTVAL SET CURRVAL = A * 100", "SELECT CURRVAL FROM SALES.NEXTVAL ORDER BY A",
       {{"100"}, {"200"}, {"300"}}},
      {"SELECT NEXTVAL, A FROM SALES.NEXTVAL WHERE A < 3 ORDER BY A", "", {{"10", "1"}, {"20", "2"}}},
      {"SELECT SQ.NEXTVAL, SQ.CURRVAL FROM SALES.NEXTVAL SQ ORDER BY SQ.A", "",
       {{"10", "100"}, {"20", "200"}, {"30", "300"}}},
      {"SELECT \"SQ\".NEXTVAL FROM SALES.NEXTVAL AS \"SQ\" WHERE \"SQ\".NEXTVAL > 10 ORDER BY 1", "", {{"20"}, {"30"}}},
      {"SELECT NEXTVAL.NEXTVAL, SALES.NEXTVAL.A FROM SALES.NEXTVAL WHERE A = 1", "", {{"10", "1"}}},
      {"SELECT SQ.NEXTVAL FROM SALES.SRC S JOIN SALES.NEXTVAL SQ ON SQ.A = S.N WHERE S.N = 2", "", {{"20"}}},
      {"SELECT SQ.NEXTVAL FROM SALES.SRC, SALES.NEXTVAL SQ WHERE SQ.A = SALES.SRC.N AND SQ.A = 3", "", {{"30"}}},
      {"SELECT N FROM SALES.SRC WHERE N IN (SELECT SQ.NEXTVAL / 10 FROM SALES.NEXTVAL SQ) ORDER BY N", "",
       {{"1"}, {"2"}, {"3"}}},
      {"SELECT A FROM SALES.NEXTVAL SQ WHERE EXISTS (SELECT 1 FROM SALES.SRC WHERE N * 10 = SQ.NEXTVAL) ORDER BY A", "",
       {{"1"}, {"2"}, {"3"}}},
      {"UPDATE SALES.NEXTVAL SQ SET A = SQ.NEXTVAL + SQ.A WHERE SQ.NEXTVAL = 30", rows,
       {{"1", "10"}, {"2", "20"}, {"33", "30"}}},
      {"DELETE FROM SALES.NEXTVAL AS SQ WHERE SQ.NEXTVAL IN (SELECT N * 10 FROM SALES.SRC WHERE N = 2)", rows,
       {{"1", "10"}, {"33", "30"}}},
      {"DELETE FROM SALES.\"NEXTVAL\" WHERE NEXTVAL.A = 33", rows, {{"1", "10"}}},
      // The sequence itself where no table of the query is named so: a
      // correlation name hides its table's schema and name.
      {"SELECT SALES.SQ.NEXTVAL, SQ.A FROM SALES.NEXTVAL SQ", "", {{"1", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const testing_odbc::TAnswer answer = AnswerOf(*session_, c.statement);
    ASSERT_EQ(answer.error, "");
    EXPECT_EQ(c.check.empty() ? answer.rows : AnswerOf(*session_, c.check).rows, c.rows);
  }
  EXPECT_EQ(RunFailure(*session_, "SELECT D.X FROM SALES.NEXTVAL SQ, (SELECT SQ.NEXTVAL X FROM SALES.SRC) D"),
            "[Symfoware Stand-in] JYP9129E 順序のNEXTVALはこの位置には指定できません(副問合せ): SQ.NEXTVAL");
  EXPECT_EQ(Next("SQ"), "2");
  ASSERT_EQ(RunFailure(*session_, "DROP TABLE SALES.NEXTVAL"), "");
}

// A statement that failed inside a row leaves nothing of that row's
// number to the next statement, whichever of its calls SQLite reckons
// first: the failed row's number is handed out and gone.
TEST_F(SequenceRows, ARowThatFailedHalfwayLeavesNoNumberBehind) {
  FreshSequences();
  ASSERT_EQ(RunFailure(*session_, "CREATE SEQUENCE SALES.ONE START WITH 1 MAXVALUE 1"), "");
  ASSERT_EQ(Next("ONE"), "1");
  // A is reckoned first: SQ's number 1 is drawn, then ONE refuses.
  EXPECT_EQ(RunFailure(*session_, "INSERT INTO SALES.PAIR VALUES (SALES.SQ.NEXTVAL, SALES.ONE.NEXTVAL, SALES.SQ.NEXTVAL)"),
            "[Symfoware Stand-in] JYP9056E 順序の値が上限を超えました。");
  // Now the statement's second call comes first (A is before C).
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.PAIR (C, A) VALUES (SALES.SQ.NEXTVAL, SALES.SQ.NEXTVAL)"), "");
  EXPECT_EQ(AnswerOf(*session_, "SELECT A, C FROM SALES.PAIR").rows, (Rows{{"2", "2"}}));
}

// A sequence named without its schema is one of the user's schema, in
// every row statement: the same sequence so named and named with its
// schema gives a row one number; where the user has no such sequence, the
// statement is refused.
TEST_F(SequenceRows, ASequenceNamedWithoutItsSchemaIsTheUsers) {
  for (const char* ddl : {"CREATE SCHEMA ADMIN", "CREATE SEQUENCE ADMIN.SQ", "CREATE TABLE ADMIN.T (A INTEGER, B INTEGER)"})
    ASSERT_EQ(RunFailure(*session_, ddl), "") << ddl;
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO T VALUES (SQ.NEXTVAL, sq.nextval), (SQ.NEXTVAL, ADMIN.SQ.NEXTVAL)"), "");
  ASSERT_EQ(RunFailure(*session_, "UPDATE T SET B = SQ.NEXTVAL + 10 WHERE A = 2"), "");
  EXPECT_EQ(AnswerOf(*session_, "SELECT A, B FROM T ORDER BY A").rows, (Rows{{"1", "1"}, {"2", "13"}}));
  EXPECT_EQ(AnswerOf(*session_, "SELECT SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE").rows, (Rows{{"4"}}));
  ASSERT_TRUE(session_->Database().transaction());
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO T VALUES (SQ.NEXTVAL, SQ.NEXTVAL)"), "");
  ASSERT_TRUE(session_->Database().rollback());
  EXPECT_EQ(AnswerOf(*session_, "SELECT SQ.NEXTVAL FROM RDBII_SYSTEM.RDBII_ASSISTTABLE").rows, (Rows{{"6"}}));
  EXPECT_EQ(RunFailure(*session_, "DELETE FROM T WHERE A = SQ.NEXTVAL"),
            "[Symfoware Stand-in] JYP9129E 順序のNEXTVALはこの位置には指定できません(WHERE句): SQ.NEXTVAL");
  EXPECT_EQ(RunFailure(*session_, "INSERT INTO T VALUES (NOSUCH.NEXTVAL, 1)"),
            "[Symfoware Stand-in] JYP9010E 順序が存在しません。");
}

}  // namespace
