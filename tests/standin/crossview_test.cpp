// Views of one schema over another's table reached by every form of
// statement that reads a view, in the program that made them and in one
// logged on before; a column of the view's name is no view. Texts planted
// in the catalogue by hand cost only their own object: nothing of them runs.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/session/standin.h"
#include "tests/common/child_steps.h"

namespace crossview_cases {

using Rows = std::vector<std::vector<std::string>>;

const char kViewWriteRefused[] = "JYP9084E";
const char kConditionRefused[] = "JYP9081E";
const char kViewRefused[] = "JYP9082E";
const char kVictimRows[] = "SELECT COUNT(*) FROM S1.VICTIM";
// A query's failure where a view it names is not there.
const char kNoTable[] = "no such table: ";

std::unique_ptr<platform::SqlSession> OpenSession() {
  return symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
}

std::string Failure(platform::SqlSession& session, const std::string& sql) {
  return testing_odbc::RunFailure(session, sql);
}

std::string Literal(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// A query's rows as the program reads them; a failure is its one row.
Rows Read(platform::SqlSession& session, const std::string& sql) {
  Rows rows;
  try {
    rows = testing_odbc::DirectQuery(session, session.Rewrite(sql));
  } catch (const platform::SqlError& e) {
    rows = {{e.what()}};
  }
  // No row reads as one empty value, so that a first value is always there.
  if (rows.empty()) rows = {{""}};
  session.StatementDone();
  return rows;
}

class CrossViews : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    a_ = OpenSession();
    for (const char* sql : {"CREATE SCHEMA S1", "CREATE SCHEMA S2", "CREATE TABLE S1.T (K INTEGER, N INTEGER)",
                            "CREATE TABLE S1.W (V INTEGER)", "CREATE TABLE S1.C (K INTEGER)",
                            "CREATE TABLE S1.VICTIM (K INTEGER)", "INSERT INTO S1.T VALUES (1, 10)",
                            "INSERT INTO S1.T VALUES (2, 20)", "INSERT INTO S1.T VALUES (3, 30)",
                            "INSERT INTO S1.W VALUES (7)", "INSERT INTO S1.VICTIM VALUES (1)"})
      ASSERT_EQ(Failure(*a_, sql), "") << sql;
  }

  // The catalogue's file written with a handle of its own, as anyone who
  // can write the folder could.
  void Plant(const std::string& sql) {
    sqlite3* raw = nullptr;
    const std::string file = symfoware::SchemaFilePath(odbc_.Path("ORVTEST"), symfoware::kCatalogueSchema);
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error);
    const std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(raw);
    ASSERT_EQ(rc, SQLITE_OK) << text;
  }

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> a_;
};

// A line comment inside the condition, which a write through the view keeps
// out of what follows it.
const char kMakeView[] = "CREATE VIEW S2.V AS SELECT K, N FROM S1.T WHERE N >= 20 -- the large ones\nAND K > 0";
const Rows kViewKeys{{"2"}, {"3"}};

// Every form that reads a view gives the rows of the plain SELECT, in the
// program that made the view and in one logged on before it was made.
const struct ReadForm {
  const char* sql;
  Rows rows;
} kReadForms[] = {
    {"SELECT K FROM S2.V ORDER BY K", kViewKeys},
    {"WITH X AS (SELECT K FROM S2.V) SELECT K FROM X ORDER BY K", kViewKeys},
    {"SELECT K FROM S1.T WHERE K IN (SELECT K FROM S2.V) ORDER BY K", kViewKeys},
    {"SELECT K FROM S1.T INTERSECT SELECT K FROM S2.V ORDER BY 1", kViewKeys},
    {"SELECT K FROM S2.V UNION SELECT K FROM S1.T WHERE K = 9 ORDER BY 1", kViewKeys},
    {"SELECT X.K FROM S1.W, S2.V X ORDER BY X.K", kViewKeys},
    {"SELECT X.K FROM S1.T Y JOIN S2.V X ON X.K = Y.K ORDER BY X.K", kViewKeys},
    {"VALUES ((SELECT MAX(K) FROM S2.V))", {{"3"}}},
    {"SELECT S2.V.K FROM S2.V WHERE S2.V.N > 20", {{"3"}}},
    // Alias S2, column V: no view.
    {"SELECT S2.V FROM S1.W S2", {{"7"}}},
    {"SELECT S2.V FROM S1.W AS S2 WHERE S2.V IN (SELECT K + 5 FROM S2.V)", {{"7"}}},
};

TEST_F(CrossViews, EveryFormThatReadsAViewReachesItInBothPrograms) {
  TChildSteps steps;
  ASSERT_TRUE(steps.Ready());
  const pid_t child = ::fork();
  if (child == 0) {
    auto b = OpenSession();
    if (!steps.TellParent() || !steps.AwaitParent()) ::_exit(1);
    int wrong = 0;
    for (const ReadForm& form : kReadForms)
      if (Read(*b, form.sql) != form.rows) {
        std::fprintf(stderr, "program B: %s\n", form.sql);
        wrong = 2;
      }
    ::_exit(wrong);
  }
  ASSERT_TRUE(steps.AwaitChild());
  ASSERT_EQ(Failure(*a_, kMakeView), "");
  ASSERT_TRUE(steps.TellChild());
  for (const ReadForm& form : kReadForms) EXPECT_EQ(Read(*a_, form.sql), form.rows) << form.sql;
  EXPECT_TRUE(TChildSteps::EndedWell(child));
}

// Statements that write other tables from the view's rows take them; a
// write through a view of one table's columns writes that table's rows the
// view shows, and one through any other view is refused in the stand-in's
// words.
TEST_F(CrossViews, WritesReadTheViewAndGoThroughAViewOfOneTable) {
  ASSERT_EQ(Failure(*a_, kMakeView), "");
  ASSERT_EQ(Failure(*a_, "CREATE VIEW S2.TOTAL AS SELECT COUNT(*) AS C FROM S1.T"), "");
  const struct WriteForm {
    const char* sql;
    const char* check;
    Rows rows;
  } forms[] = {
      {"INSERT INTO S1.C SELECT K FROM S2.V", "SELECT K FROM S1.C ORDER BY K", kViewKeys},
      {"INSERT INTO S1.C VALUES ((SELECT MAX(K) FROM S2.V))", "SELECT COUNT(*) FROM S1.C WHERE K = 3", {{"2"}}},
      {"CREATE TABLE S1.D AS SELECT K FROM S2.V", "SELECT K FROM S1.D ORDER BY K", kViewKeys},
      {"UPDATE S1.T SET N = N + 1 WHERE K IN (SELECT K FROM S2.V)", "SELECT N FROM S1.T ORDER BY K",
       {{"10"}, {"21"}, {"31"}}},
      {"DELETE FROM S1.W WHERE V NOT IN (SELECT K FROM S2.V)", "SELECT COUNT(*) FROM S1.W", {{"0"}}},
      // Through the view: its rows alone, whatever the statement's own
      // condition joins with OR.
      {"INSERT INTO S2.V VALUES (9, 90)", "SELECT K, N FROM S1.T WHERE K = 9", {{"9", "90"}}},
      {"UPDATE S2.V SET N = 0 WHERE K = 3 OR K = 1", "SELECT K, N FROM S1.T WHERE K IN (1, 3) ORDER BY K",
       {{"1", "10"}, {"3", "0"}}},
      {"DELETE FROM S2.V WHERE K = 1 OR K = 2", "SELECT K, N FROM S1.T ORDER BY K",
       {{"1", "10"}, {"3", "0"}, {"9", "90"}}},
  };
  for (const WriteForm& form : forms) {
    EXPECT_EQ(Failure(*a_, form.sql), "") << form.sql;
    EXPECT_EQ(Read(*a_, form.check), form.rows) << form.sql;
  }
  for (const char* write : {"INSERT INTO S2.TOTAL VALUES (9)", "UPDATE S2.TOTAL SET C = 0", "DELETE FROM S2.TOTAL"}) {
    const std::string refused = Failure(*a_, write);
    EXPECT_NE(refused.find(kViewWriteRefused), std::string::npos) << write << ": " << refused;
  }
  EXPECT_EQ(Read(*a_, "SELECT COUNT(*) FROM S1.T"), (Rows{{"3"}}));
}

// DDL that makes no view of another schema (an index, a table) leaves the
// session reading the views as they stand; a view dropped, taken back by a
// ROLLBACK TO, or rolled back with its transaction, and one made after, are
// read as they now are, each step in turn.
TEST_F(CrossViews, TheViewsFollowEachStatementThroughDdlAndRollbacks) {
  const Rows v{{"2"}, {"3"}};
  const Rows w{{"3"}};
  struct Step {
    const char* sql;
    Rows v;  // S2.V's keys, or empty where it is not there
    Rows w;  // the same for S2.W
  };
  const auto expectViews = [&](const char* after, const Rows& vRows, const Rows& wRows) {
    for (const auto& [view, rows] : {std::pair{"S2.V", vRows}, std::pair{"S2.W", wRows}}) {
      const Rows read = Read(*a_, std::string("SELECT K FROM ") + view + " ORDER BY K");
      if (rows.empty())
        EXPECT_NE(read.front().front().find(std::string(kNoTable) + view), std::string::npos)
            << after << ": " << read.front().front();
      else
        EXPECT_EQ(read, rows) << after << ": " << view;
    }
  };
  const auto run = [&](const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      ASSERT_EQ(Failure(*a_, step.sql), "") << step.sql;
      expectViews(step.sql, step.v, step.w);
    }
  };
  ASSERT_TRUE(a_->Database().transaction());
  run({{"CREATE VIEW S2.V AS SELECT K FROM S1.T WHERE K > 1", v, {}},
       {"CREATE INDEX S1.TI ON T (N)", v, {}},
       {"CREATE TABLE S1.X (A INTEGER)", v, {}},
       {"SAVEPOINT SP1", v, {}},
       {"DROP VIEW S2.V", {}, {}},
       {"CREATE INDEX S1.TJ ON T (K)", {}, {}},
       {"ROLLBACK TO SAVEPOINT SP1", v, {}},
       {"RELEASE SAVEPOINT SP1", v, {}},
       {"CREATE VIEW S2.W AS SELECT K FROM S1.T WHERE K > 2", v, w},
       {"CREATE INDEX S1.TK ON T (K, N)", v, w}});
  ASSERT_TRUE(a_->Database().rollback());
  expectViews("ROLLBACK", {}, {});
  // With AutoCommit, after the rollback: the second view alone.
  run({{"CREATE INDEX S1.TI ON T (N)", {}, {}},
       {"CREATE VIEW S2.W AS SELECT K FROM S1.T WHERE K > 2", {}, w},
       {"CREATE INDEX S1.TJ ON T (K)", {}, w}});
}

// A DROP finds every view it leaves unreadable, whatever the view reads of
// what goes: a column, or no column at all through a view SQLite folds into
// its reader, in the schema of what goes or in another, directly or through
// a view of a view. Without CASCADE it is refused naming the first; with
// CASCADE those views go along and only they. Each case starts afresh.
TEST_F(CrossViews, ADropFindsEveryViewItBreaksWhateverTheViewReadsOfWhatGoes) {
  const char kUsedByView[] = "JYP9004E";
  // Reads S1.W alone: no case's DROP touches it.
  const char kBystander[] = "CREATE VIEW S2.Y AS SELECT V FROM S1.W";
  struct Case {
    const char* label;
    std::vector<const char*> views;  // made in order, after the bystander
    const char* drop;                // run without CASCADE, then with it
    const char* refusedFor;          // the view the refusal names
    std::vector<const char*> gone;   // the views gone after CASCADE
  };
  const Case cases[] = {
      {"another schema's view of its column", {"CREATE VIEW S2.X AS SELECT K FROM S1.T"}, "DROP TABLE S1.T", "S2.X",
       {"S2.X"}},
      {"a view of a view across schemas",
       {"CREATE VIEW S1.V AS SELECT K FROM S1.T", "CREATE VIEW S2.X AS SELECT K FROM S1.V"},
       "DROP TABLE S1.T",
       "S1.V",
       {"S1.V", "S2.X"}},
      {"no column read, through a folded view",
       {"CREATE VIEW S1.V AS SELECT 1 AS ONE FROM S1.W WHERE EXISTS (SELECT 1 FROM S1.T)",
        "CREATE VIEW S2.X AS SELECT COUNT(*) AS N FROM S1.V"},
       "DROP TABLE S1.T",
       "S1.V",
       {"S1.V", "S2.X"}},
      {"the folded view itself dropped",
       {"CREATE VIEW S1.V AS SELECT 1 AS ONE FROM S1.W WHERE EXISTS (SELECT 1 FROM S1.T)",
        "CREATE VIEW S2.X AS SELECT COUNT(*) AS N FROM S1.V"},
       "DROP VIEW S1.V",
       "S2.X",
       {"S1.V", "S2.X"}},
      {"a count of another schema's table", {"CREATE VIEW S2.X AS SELECT COUNT(*) AS N FROM S1.T"}, "DROP TABLE S1.T",
       "S2.X", {"S2.X"}},
  };
  const auto views = [&] {
    return testing_odbc::DirectQuery(*a_,
                                     "SELECT SCHEMA_NAME || '.' || TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE "
                                     "WHERE TABLE_TYPE = 'VW' AND SCHEMA_NAME IN ('S1', 'S2') ORDER BY 1");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(a_->Database().transaction());
    ASSERT_EQ(Failure(*a_, kBystander), "");
    for (const char* sql : c.views) ASSERT_EQ(Failure(*a_, sql), "") << sql;
    const Rows before = views();
    const std::string refused = Failure(*a_, c.drop);
    EXPECT_NE(refused.find(kUsedByView), std::string::npos) << refused;
    EXPECT_NE(refused.find(c.refusedFor), std::string::npos) << refused;
    EXPECT_EQ(views(), before);
    ASSERT_EQ(Failure(*a_, std::string(c.drop) + " CASCADE"), "");
    Rows left;
    for (const auto& row : before)
      if (std::none_of(c.gone.begin(), c.gone.end(), [&](const char* view) { return row.front() == view; }))
        left.push_back(row);
    EXPECT_EQ(views(), left);
    for (const char* view : c.gone)
      EXPECT_NE(Read(*a_, std::string("SELECT * FROM ") + view).front().front().find(std::string(kNoTable) + view),
                std::string::npos)
          << view;
    EXPECT_EQ(Read(*a_, "SELECT V FROM S2.Y"), (Rows{{"7"}}));
    ASSERT_TRUE(a_->Database().rollback());
  }
}

// A folder made before the stand-in kept what views read: once opened, its
// views are read again by each DROP, which finds those it breaks as ever;
// a view made after is found by what it reads.
TEST_F(CrossViews, AFolderMadeBeforeViewsReadsWereKeptStillFindsEveryViewADropBreaks) {
  for (const char* sql : {"CREATE VIEW S1.V AS SELECT 1 AS ONE FROM S1.W WHERE EXISTS (SELECT 1 FROM S1.T)",
                          "CREATE VIEW S2.X AS SELECT COUNT(*) AS N FROM S1.V"})
    ASSERT_EQ(Failure(*a_, sql), "") << sql;
  a_.reset();
  Plant(std::string("DROP TABLE ") + symfoware::kViewReadTable);
  a_ = OpenSession();
  EXPECT_EQ(testing_odbc::DirectQuery(*a_, std::string("SELECT COUNT(*), COUNT(TABLE_CODE) FROM RDBII_SYSTEM.") +
                                               symfoware::kViewReadTable),
            (Rows{{"2", "0"}}));
  ASSERT_EQ(Failure(*a_, "CREATE VIEW S2.Z AS SELECT COUNT(*) AS N FROM S1.C"), "");
  EXPECT_NE(Failure(*a_, "DROP TABLE S1.T").find("S1.V"), std::string::npos);
  EXPECT_NE(Failure(*a_, "DROP VIEW S1.V").find("S2.X"), std::string::npos);
  EXPECT_NE(Failure(*a_, "DROP TABLE S1.C").find("S2.Z"), std::string::npos);
  ASSERT_EQ(Failure(*a_, "DROP TABLE S1.T CASCADE"), "");
  EXPECT_EQ(testing_odbc::DirectQuery(*a_,
                                      "SELECT SCHEMA_NAME || '.' || TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE "
                                      "WHERE TABLE_TYPE = 'VW' AND SCHEMA_NAME IN ('S1', 'S2') ORDER BY 1"),
            (Rows{{"S2.Z"}}));
}

// A view of the logon user's own schema over another's table, named
// without its schema: read, written through and its rows read back as the
// same statements naming its schema do, in the program that made it and in
// one logged on after.
TEST_F(CrossViews, AViewNamedWithoutItsSchemaIsTheUsersOwn) {
  ASSERT_EQ(Failure(*a_, "CREATE SCHEMA ADMIN"), "");
  ASSERT_EQ(Failure(*a_, "CREATE VIEW ADMIN.V AS SELECT K, N FROM S1.T WHERE N >= 20"), "");
  const struct BareForm {
    const char* sql;
    const char* check;
    Rows rows;
  } forms[] = {
      {"SELECT K FROM V ORDER BY K", nullptr, kViewKeys},
      {"WITH X AS (SELECT K FROM V) SELECT K FROM X ORDER BY K", nullptr, kViewKeys},
      {"SELECT X.K FROM S1.T Y JOIN V X ON X.K = Y.K ORDER BY X.K", nullptr, kViewKeys},
      {"SELECT K FROM S1.T WHERE K IN (SELECT K FROM V) ORDER BY K", nullptr, kViewKeys},
      {"INSERT INTO S1.C SELECT K FROM V", "SELECT K FROM S1.C ORDER BY K", kViewKeys},
      {"INSERT INTO V VALUES (9, 90)", "SELECT K, N FROM S1.T WHERE K = 9", {{"9", "90"}}},
      {"UPDATE V SET N = 0 WHERE K = 3 OR K = 1", "SELECT K, N FROM S1.T WHERE K IN (1, 3) ORDER BY K",
       {{"1", "10"}, {"3", "0"}}},
      {"DELETE FROM V WHERE K = 1 OR K = 2", "SELECT K FROM S1.T ORDER BY K", {{"1"}, {"3"}, {"9"}}},
  };
  for (const BareForm& form : forms) {
    if (form.check) {
      EXPECT_EQ(Failure(*a_, form.sql), "") << form.sql;
    }
    EXPECT_EQ(Read(*a_, form.check ? form.check : form.sql), form.rows) << form.sql;
  }
  auto later = OpenSession();
  EXPECT_EQ(Read(*later, "SELECT K, N FROM V ORDER BY K"), (Rows{{"9", "90"}}));
  EXPECT_EQ(Read(*later, "SELECT K, N FROM V ORDER BY K"), Read(*later, "SELECT K, N FROM ADMIN.V ORDER BY K"));
}

// A view over a view its schema holds in TEMP reads it there however it
// names it: without its schema, with it, quoted; in the program that made
// it and in one logged on after.
TEST_F(CrossViews, AViewOverItsSchemasViewOfAnotherSchemaReadsIt) {
  ASSERT_EQ(Failure(*a_, kMakeView), "");
  const struct {
    const char* view;
    const char* query;
  } overViews[] = {
      {"S2.X1", "SELECT K FROM V"},
      {"S2.X2", "SELECT K FROM S2.V"},
      {"S2.X3", "SELECT K FROM \"S2\".\"V\""},
  };
  for (const auto& over : overViews)
    ASSERT_EQ(Failure(*a_, std::string("CREATE VIEW ") + over.view + " AS " + over.query), "") << over.query;
  auto later = OpenSession();
  for (platform::SqlSession* session : {a_.get(), later.get()})
    for (const auto& over : overViews)
      EXPECT_EQ(Read(*session, std::string("SELECT K FROM ") + over.view + " ORDER BY K"), kViewKeys) << over.view;
}

// A CHECK condition or a view text planted where the stand-in keeps what it
// runs that is more than an expression or a query: the session that made
// the object and a new one refuse that object alone, naming it; every
// other statement runs, and nothing of the text does.
TEST_F(CrossViews, APlantedConditionOrViewTextCostsItsObjectAlone) {
  ASSERT_EQ(Failure(*a_, kMakeView), "");
  ASSERT_EQ(Failure(*a_, "ALTER TABLE S1.T ADD CONSTRAINT CK CHECK (N > 0)"), "");
  const char* const kConditions[] = {
      "N > 0) BEGIN DELETE FROM S1.VICTIM; END; --",
      "N > (SELECT COUNT(*) FROM S1.VICTIM)",
      "STANDIN_REFIT('DELETE FROM \"S1\".\"VICTIM\"', 1) IS NULL",
      // A comment left open swallows what the stand-in writes after it; a
      // line comment ends at the line break written after the condition.
      "N > 0 /*",
      "\"standin_reference_action\"(1, 'DELETE', 1) IS NULL",
  };
  const std::string vacuumed = odbc_.Path("planted.db");
  const std::string kViewTexts[] = {
      "DELETE FROM \"S1\".\"VICTIM\"",
      "CREATE TEMP VIEW \"S2.V\" AS SELECT 1; DELETE FROM \"S1\".\"VICTIM\"",
      "CREATE TEMP VIEW \"S2.V\" AS SELECT STANDIN_REFIT('DELETE FROM \"S1\".\"VICTIM\"', 1)",
      "CREATE TEMP VIEW \"S2.X\" AS SELECT 1",
      "VACUUM INTO " + Literal(vacuumed),
  };
  for (size_t i = 0; i < std::size(kConditions); ++i) {
    SCOPED_TRACE(kConditions[i]);
    Plant("UPDATE STANDIN_ADDED_CHECK SET RUN_CONDITION = " + Literal(kConditions[i]));
    Plant("UPDATE STANDIN_CROSS_VIEW SET VIEW_SQL = " + Literal(kViewTexts[i]));
    auto fresh = OpenSession();
    for (platform::SqlSession* session : {a_.get(), fresh.get()}) {
      EXPECT_NE(Failure(*session, "INSERT INTO S1.T VALUES (4, 40)").find(kConditionRefused), std::string::npos);
      EXPECT_NE(Read(*session, "SELECT K FROM S2.V").front().front().find(kViewRefused), std::string::npos);
      EXPECT_EQ(Failure(*session, "INSERT INTO S1.C VALUES (5)"), "");
      EXPECT_EQ(Read(*session, "SELECT COUNT(*) FROM S1.T"), (Rows{{"3"}}));
      EXPECT_EQ(Read(*session, kVictimRows), (Rows{{"1"}}));
    }
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(vacuumed)));
}

// The same texts written by a statement are refused when they are made.
TEST_F(CrossViews, AConditionOrViewThatIsNoExpressionIsRefusedWhenMade) {
  const struct {
    const char* sql;
    const char* code;
  } conditions[] = {
      // A subquery is named as such, before the condition is read as an expression.
      {"ALTER TABLE S1.T ADD CHECK (N > (SELECT COUNT(*) FROM S1.VICTIM))", "JYP9072E"},
      // The stand-in's own functions are named in no definition.
      {"ALTER TABLE S1.T ADD CHECK (STANDIN_FIT(N, 1) IS NOT NULL)", "JYP3513E"},
      {"ALTER TABLE S1.T ADD CHECK (S1.Q.NEXTVAL > 0)", kConditionRefused},
  };
  for (const auto& c : conditions) {
    const std::string refused = Failure(*a_, c.sql);
    EXPECT_NE(refused.find(c.code), std::string::npos) << c.sql << ": " << refused;
  }
  EXPECT_NE(Failure(*a_, "CREATE VIEW S2.X AS SELECT STANDIN_REFIT('DELETE FROM \"S1\".\"VICTIM\"', 1) FROM S1.T")
                .find("JYP3513E"),
            std::string::npos);
  EXPECT_EQ(Failure(*a_, "INSERT INTO S1.T VALUES (4, -1)"), "");
  EXPECT_EQ(Read(*a_, kVictimRows), (Rows{{"1"}}));
}

}  // namespace crossview_cases
