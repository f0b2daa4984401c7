// A NOT NULL column added by ALTER TABLE: on a table without rows it is
// the table's as if CREATE TABLE had made it, with a DEFAULT the rows there
// take it, and on a table with rows and no DEFAULT it is refused and
// nothing changes; what else the table has stays as it was.
#include <gtest/gtest.h>

#include <QSqlDatabase>

#include <memory>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/files/sqlite.h"
#include "statements_fixture.h"

namespace {

using testing_odbc::DirectQuery;
using testing_odbc::RunFailure;
using testing_statements::Rows;
using testing_statements::Statements;

const char kNullRefused[] = "JYP5012E NULL値は格納できません: ";

// The catalogue rows of a table of SALES's columns, each one line.
std::string Columns(const std::string& table) {
  return "SELECT C.COLUMN_NAME || ':' || C.ORDINAL_POSITION || ':' || C.DATA_TYPE || ':' || C.NULLABLE || ':' || "
         "IFNULL(C.CHAR_MAX_LENGTH, '') || ':' || IFNULL(C.CHAR_OCTET_LENGTH, '') || ':' || "
         "IFNULL(C.NUMERIC_PRECISION, '') || ':' || IFNULL(C.NUMERIC_SCALE, '') || ':' || IFNULL(C.NUMERIC_RADIX, '') "
         "|| ':' || IFNULL(C.DEFAULT_VALUE, '') FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T WHERE "
         "C.TABLE_CODE = T.TABLE_CODE AND T.SCHEMA_NAME = 'SALES' AND T.TABLE_NAME = '" +
         table + "' ORDER BY C.ORDINAL_POSITION";
}

// Everything else the catalogue and SQLite hold of SALES.T and the tables
// around it: keys, indexes, grants, the foreign keys to and from it, its
// storage and the definitions SQLite keeps but the table's own.
const char kAround[] =
    "SELECT 'K', CONSTRAINT_CODE || CONSTRAINT_TYPE FROM RDBII_SYSTEM.RDBII_CONSTRAINT "
    "UNION ALL SELECT 'U', TABLE_CODE || ':' || COLUMN_CODE || ':' || OBJECT_CODE || LIST_TYPE || ORDINAL_POSITION "
    "FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE "
    "UNION ALL SELECT 'R', CONSTRAINT_NAME || REF_TABLE_NAME || REF_COLUMN_NAME FROM "
    "RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT "
    "UNION ALL SELECT 'I', INDEX_DSO_NAME FROM RDBII_SYSTEM.RDBII_INDEX "
    "UNION ALL SELECT 'P', GRANTEE || PRIVILEGE_TYPE || TABLE_CODE FROM RDBII_SYSTEM.RDBII_PRIVILEGES "
    "UNION ALL SELECT 'X', TABLE_CODE || TABLE_TYPE || IFNULL(DBSPACE_NAME, '') FROM RDBII_SYSTEM.RDBII_TABLE_EX "
    "UNION ALL SELECT 'S', type || name || IFNULL(sql, '') FROM SALES.sqlite_master WHERE name NOT IN ('T', 'W') "
    "ORDER BY 1, 2";

// SALES.T, empty, with a key that is a foreign key to P, an index, a grant
// and a table C whose foreign key references it.
class AddRequired : public Statements {
 protected:
  void SetUp() override {
    Statements::SetUp();
    for (const char* sql : {
             "CREATE TABLE SALES.P (K INTEGER NOT NULL PRIMARY KEY)",
             "CREATE TABLE SALES.T (K INTEGER NOT NULL PRIMARY KEY, FOREIGN KEY (K) REFERENCES SALES.P)",
             "CREATE TABLE SALES.C (TK INTEGER, FOREIGN KEY (TK) REFERENCES SALES.T)",
             "CREATE INDEX SALES.TI ON T (K)",
             "GRANT SELECT, INSERT ON SALES.T TO PUBLIC",
             "INSERT INTO SALES.P VALUES (1)",
         })
      EXPECT_EQ(RunFailure(*session_, sql), "") << sql;
    around_ = DirectQuery(*session_, kAround);
    columns_ = DirectQuery(*session_, Columns("T"));
  }

  // The refusal as the session words it.
  static std::string Refused(const std::string& column) {
    return symfoware::StandinMessage(kNullRefused + std::string("T.") + column);
  }

  Rows around_;
  Rows columns_;
};

// On the empty table the column is NOT NULL as CREATE TABLE makes it; a
// row leaving it NULL is refused as any NOT NULL column refuses it, one
// giving it a value taken; the table keeps all it had, and its keys hold.
TEST_F(AddRequired, ANotNullColumnAddedToAnEmptyTableIsRequiredAsIfCreatedWithIt) {
  struct Case {
    const char* alter;
    const char* definition;  // the same column in a CREATE TABLE
    const char* column;
    const char* given;  // a value for it
  };
  const Case cases[] = {
      {"ALTER TABLE \"SALES\".\"T\" ADD(\"N\" INTEGER NOT NULL)", "N INTEGER NOT NULL", "N", "5"},
      {"ALTER TABLE SALES.T ADD V VARCHAR(8) NOT NULL -- trailing words", "V VARCHAR(8) NOT NULL", "V", "'v'"},
      {"ALTER TABLE SALES.T ADD COLUMN D DECIMAL(7,2)\nNOT NULL", "D DECIMAL(7,2) NOT NULL", "D", "12.5"},
      {"alter table sales.t add(dt date not null)", "DT DATE NOT NULL", "DT", "DATE'2024-02-29'"},
  };
  // Another program's session, open before: it reads the table's new definition.
  const std::unique_ptr<platform::SqlSession> other = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alter);
    ASSERT_EQ(RunFailure(*other, "SELECT * FROM SALES.T"), "");
    ASSERT_EQ(RunFailure(*session_, c.alter), "");
    ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.W (K INTEGER NOT NULL PRIMARY KEY, " +
                                        std::string(c.definition) + ")"),
              "");
    const Rows made = DirectQuery(*session_, Columns("W"));
    ASSERT_EQ(RunFailure(*session_, "DROP TABLE SALES.W"), "");
    EXPECT_EQ(DirectQuery(*session_, Columns("T")), made);
    EXPECT_EQ(made.size(), columns_.size() + 1);
    const std::string column = c.column;
    EXPECT_EQ(RunFailure(*session_, "INSERT INTO SALES.T (K) VALUES (1)"), Refused(column));
    EXPECT_EQ(RunFailure(*other, "INSERT INTO SALES.T (K) VALUES (1)"), Refused(column));
    EXPECT_EQ(RunFailure(*session_, "INSERT INTO SALES.T VALUES (1, " + std::string(c.given) + ")"), "");
    EXPECT_EQ(RunFailure(*session_, "UPDATE SALES.T SET " + column + " = NULL"), Refused(column));
    EXPECT_EQ(DirectQuery(*session_, "SELECT COUNT(*) FROM SALES.T WHERE " + column + " IS NOT NULL"), Rows{{"1"}});
    EXPECT_EQ(DirectQuery(*session_, kAround), around_);
    // The keys to and from it hold as before.
    EXPECT_NE(RunFailure(*session_, "INSERT INTO SALES.T VALUES (2, " + std::string(c.given) + ")"), "");
    EXPECT_NE(RunFailure(*session_, "INSERT INTO SALES.T VALUES (1, " + std::string(c.given) + ")"), "");
    ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.C VALUES (1)"), "");
    EXPECT_NE(RunFailure(*session_, "DELETE FROM SALES.T"), "");
    // Back to the empty table of one column for the next case.
    for (const std::string& sql : {std::string("DELETE FROM SALES.C"), std::string("DELETE FROM SALES.T"),
                                   "ALTER TABLE SALES.T DROP COLUMN " + column})
      ASSERT_EQ(RunFailure(*session_, sql), "") << sql;
    EXPECT_EQ(DirectQuery(*session_, Columns("T")), columns_);
  }
}

// With a DEFAULT the rows there take it, as CREATE TABLE lists it; without
// one a table with rows refuses the column, in AutoCommit and in a
// transaction alike, and its rows and catalogue stay as they were.
TEST_F(AddRequired, OnATableWithRowsTheColumnNeedsADefault) {
  ASSERT_EQ(RunFailure(*session_, "INSERT INTO SALES.T VALUES (1)"), "");
  const Rows rows = DirectQuery(*session_, "SELECT * FROM SALES.T");
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction);
    if (inTransaction) {
      ASSERT_TRUE(session_->Database().transaction());
    }
    EXPECT_EQ(RunFailure(*session_, "ALTER TABLE SALES.T ADD(N INTEGER NOT NULL)"), Refused("N"));
    EXPECT_EQ(RunFailure(*session_, "ALTER TABLE SALES.T ADD V VARCHAR(4) DEFAULT NULL NOT NULL"), Refused("V"));
    // A column added before it in the same statement goes with it.
    EXPECT_EQ(RunFailure(*session_, "ALTER TABLE SALES.T\r\nADD(A INTEGER)\r\nADD(\"n\" INTEGER NOT NULL)"), Refused("n"));
    EXPECT_EQ(DirectQuery(*session_, Columns("T")), columns_);
    EXPECT_EQ(DirectQuery(*session_, "SELECT * FROM SALES.T"), rows);
    EXPECT_EQ(DirectQuery(*session_, kAround), around_);
    if (inTransaction) {
      ASSERT_TRUE(session_->Database().commit());
    }
  }
  ASSERT_EQ(RunFailure(*session_, "ALTER TABLE SALES.T ADD(N DECIMAL(5,1) DEFAULT 2.5 NOT NULL)"), "");
  ASSERT_EQ(RunFailure(*session_, "CREATE TABLE SALES.W (K INTEGER NOT NULL PRIMARY KEY, N DECIMAL(5,1) DEFAULT 2.5 "
                                  "NOT NULL)"),
            "");
  EXPECT_EQ(DirectQuery(*session_, Columns("T")), DirectQuery(*session_, Columns("W")));
  ASSERT_EQ(RunFailure(*session_, "DROP TABLE SALES.W"), "");
  EXPECT_EQ(DirectQuery(*session_, "SELECT K, N FROM SALES.T"), (Rows{{"1", "2.5"}}));
  EXPECT_EQ(RunFailure(*session_, "UPDATE SALES.T SET N = NULL"), Refused("N"));
  EXPECT_EQ(DirectQuery(*session_, kAround), around_);
}

}  // namespace
