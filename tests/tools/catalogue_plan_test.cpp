// The catalogue SELECTs of the tools that walk many objects, planned by the
// stand-in: every catalogue table whose rows grow with the objects is
// searched through a key, never scanned, so that a query's cost does not
// grow with the catalogue. SQLite plans without statistics here, so a small
// catalogue is planned as a large one is.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

#include "admin/core/fcommentcore.h"
#include "admin/core/fmatrixcore.h"
#include "app/core/fobjtreecore.h"
#include "app/core/ovkinds.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "tests/standin/odbc_fixture.h"
#include "tests/standin/session_script.h"
#include "tools/core/fcompcore.h"

namespace {

const std::string kComparisonFixtures = TEST_FIXTURE_DIR "/standin/comp/";

// Catalogue tables that hold a row per database, schema, user or setting:
// a scan of them does not grow with the objects.
const std::set<std::string> kSmallTables = {"RDBII_DATABASE", "RDBII_SCHEMA", "RDBII_USER", "RDBII_ROLE",
                                            "RDBII_SYS_PRM", "RDBII_OBJECT", "STANDIN_COUNTER"};

// The catalogue table behind a name of a plan line: the name itself, or the
// table that the statement gives that alias.
std::string TableOf(const std::string& name, const std::string& sql) {
  const QRegularExpression aliased(QStringLiteral("RDBII_SYSTEM\\.(\\w+)\\s+(?:AS\\s+)?") +
                                   QRegularExpression::escape(QString::fromStdString(name)) + "\\b");
  const QRegularExpressionMatch m = aliased.match(QString::fromStdString(sql));
  return m.hasMatch() ? m.captured(1).toStdString() : name;
}

// The plan lines that read a growing catalogue table whole.
std::vector<std::string> Scans(platform::SqlSession& session, const std::string& sql) {
  const std::string text = "EXPLAIN QUERY PLAN " + session.Rewrite(sql);
  sqlite3* handle = symfoware::SqliteHandle(session.Database());
  sqlite3_stmt* plan = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(handle, text.c_str(), -1, &plan, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
  constexpr int kDetail = 3;
  static const QRegularExpression kScan(QStringLiteral("^SCAN (\\w+)"));
  std::vector<std::string> scans;
  while (plan && sqlite3_step(plan) == SQLITE_ROW) {
    const QString detail = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, kDetail)));
    const QRegularExpressionMatch m = kScan.match(detail);
    if (!m.hasMatch()) continue;
    const std::string table = TableOf(m.captured(1).toStdString(), sql);
    const bool catalogue = table.rfind("RDBII_", 0) == 0 || table.rfind("STANDIN_", 0) == 0;
    if (catalogue && !kSmallTables.count(table)) scans.push_back(detail.toStdString());
  }
  sqlite3_finalize(plan);
  return scans;
}

class CataloguePlans : public testing::Test {
 protected:
  CataloguePlans() {
    odbc.CreateStandin("ADMIN", "secret");
    session = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    testing_odbc::RunScriptFile(*session, kComparisonFixtures + "first.sql");
  }
  testing_odbc::OdbcFixture odbc;
  std::unique_ptr<platform::SqlSession> session;
};

TEST_F(CataloguePlans, TheToolsSelectsOfOneObjectSearchTheCatalogueByItsKeys) {
  struct Case {
    const char* tool;
    std::string sql;
  };
  const TCompTarget target{"ADMIN", "ORVTEST", "S", "1"};
  std::vector<Case> cases = {
      {"matrix, referenced", MatrixObjectSql(TMatrixPage::Referenced)},
      {"matrix, referencing", MatrixObjectSql(TMatrixPage::Referencing)},
      {"matrix, primary key", kMatrixPrimaryKeySql},
      {"matrix, table columns", MatrixColumnSql(okTable)},
      {"matrix, index columns", MatrixColumnSql(okIndex)},
      {"comment check, procedure", CommentSQL(okProcedure)},
      {"comment check, function", CommentSQL(okFunction)},
  };
  for (const TCompKind kind : kCompKinds)
    cases.push_back({"comparison's listing", CompListingQuery({kind}, target).SQL});
  for (const char* kind : {"TABLE", "VIEW", "INDEX", "SEQUENCE", "TRIGGER"}) {
    for (const int level : {9, 10}) {
      const TListLayout layout = ObjectListLayout(kind, true, level);
      cases.push_back({"object list", ObjectListQuery(layout.Key, level, "ORVTEST", "1", "IN ('S')", "%", kind).SQL});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + ": " + c.sql);
    EXPECT_EQ(Scans(*session, c.sql), std::vector<std::string>());
  }
}

}  // namespace
