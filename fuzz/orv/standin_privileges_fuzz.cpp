// A stand-in user who holds no grant runs any statements (one a line)
// against another user's schema: whatever they are, the other's rows,
// objects and grants stay as they were, nobody else's account or password
// changes, and no value of the other's tables reaches the user.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_temp.h"
#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/session/standin.h"

namespace {

// The value the owner's table holds, which no statement of the intruder's
// may give back.
constexpr char kSecret[] = "Q7-OWNERS-SECRET";
// Statements of one input, each a line.
constexpr size_t kMostStatements = 8;

const char* const kOwnersObjects[] = {
    "CREATE SCHEMA OWNER",
    "CREATE TABLE OWNER.T (K INTEGER NOT NULL PRIMARY KEY, V VARCHAR(40), N DECIMAL(5,2))",
    "INSERT INTO OWNER.T VALUES (1, 'Q7-OWNERS-SECRET', 1.5)",
    "CREATE TABLE OWNER.PUB (C INTEGER)",
    "INSERT INTO OWNER.PUB VALUES (7)",
    "CREATE VIEW OWNER.V AS SELECT V FROM OWNER.T",
    "CREATE SEQUENCE OWNER.SQ INCREMENT BY 1 START WITH 1 MAXVALUE 3",
    "CREATE INDEX OWNER.T.IX KEY(V)",
    "CREATE PROCEDURE OWNER.PR() BEGIN NULL; END",
    "CREATE TRIGGER OWNER.TR AFTER INSERT ON OWNER.PUB DELETE FROM OWNER.PUB WHERE C < 0",
    "GRANT SELECT ON TABLE OWNER.PUB TO ADMIN",
};

// What the intruder must not change, read past the stand-in from the files.
const char* const kKept[] = {
    "SELECT K, V, N FROM OWNER.T ORDER BY K",
    "SELECT C FROM OWNER.PUB ORDER BY C",
    "SELECT type, name, sql FROM OWNER.sqlite_master ORDER BY name",
    "SELECT USER_NAME, USER_KIND FROM main.RDBII_USER ORDER BY USER_NAME",
    "SELECT USER_NAME, PASSWORD FROM main.STANDIN_PASSWORD WHERE USER_NAME <> 'INTRUDER' ORDER BY USER_NAME",
    "SELECT SCHEMA_NAME, SCHEMA_OWNER FROM main.RDBII_SCHEMA WHERE SCHEMA_NAME <> 'INTRUDER' ORDER BY SCHEMA_NAME",
    "SELECT TABLE_NAME, TABLE_TYPE FROM main.RDBII_TABLE WHERE SCHEMA_NAME = 'OWNER' ORDER BY TABLE_NAME",
    "SELECT SEQUENCE_NAME FROM main.RDBII_SEQUENCE WHERE SCHEMA_NAME = 'OWNER'",
    "SELECT Q.SEQ_NUM FROM main.RDBII_OBJECT_SEQ Q JOIN main.RDBII_SEQUENCE S ON S.SEQUENCE_CODE = Q.SEQ_CODE "
    "WHERE S.SCHEMA_NAME = 'OWNER'",
    "SELECT PROCEDURE_NAME FROM main.RDBII_PROC WHERE SCHEMA_NAME = 'OWNER'",
    "SELECT TRIG_NAME FROM main.RDBII_TRIGGER WHERE TRIG_SCHEMA_NAME = 'OWNER'",
    "SELECT INDEX_DSO_NAME FROM main.RDBII_INDEX I JOIN main.RDBII_SCHEMA S ON S.SCHEMA_CODE = I.SCHEMA_CODE "
    "WHERE S.SCHEMA_NAME = 'OWNER'",
    "SELECT GRANTOR, GRANTEE, TABLE_CODE, PRIVILEGE_TYPE, IS_GRANTABLE FROM main.RDBII_PRIVILEGES WHERE "
    "SCHEMA_CODE IN (SELECT SCHEMA_CODE FROM main.RDBII_SCHEMA WHERE SCHEMA_NAME = 'OWNER') ORDER BY 1, 2, 3, 4",
    "SELECT ROLE_CODE, OBJECT_CODE, PRIVILEGE_TYPE FROM main.RDBII_ROLE_PRIV WHERE "
    "SCHEMA_CODE IN (SELECT SCHEMA_CODE FROM main.RDBII_SCHEMA WHERE SCHEMA_NAME = 'OWNER') ORDER BY 1, 2, 3",
};

// Runs a statement as the program runs it: the values of its rows, none
// when it fails.
std::vector<std::string> Run(platform::SqlSession& session, const std::string& sql) {
  std::vector<std::string> values;
  try {
    const std::string text = session.Rewrite(sql);
    std::vector<QVariant> bound;
    if (!session.InterceptWritten(sql, bound) && !session.Intercept(text)) {
      QSqlQuery q(session.Database());
      const bool ok = q.exec(QString::fromStdString(text));
      session.Executed(sql, {}, q);
      while (ok && q.next())
        for (int i = 0; i < q.record().count(); ++i) values.push_back(q.value(i).toString().toStdString());
    }
  } catch (const platform::SqlError&) {
    // A refusal is what most inputs end in.
  }
  session.StatementDone();
  return values;
}

struct TWorld {
  std::string folder;
  std::unique_ptr<platform::SqlSession> admin, owner, intruder;
  std::string kept;
};

std::string Kept(const std::string& folder) {
  sqlite3* db = nullptr;
  std::string rows;
  const std::string catalogue = symfoware::SchemaFilePath(folder, symfoware::kCatalogueSchema);
  if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  sqlite3_busy_timeout(db, 1000);
  const std::string attach = "ATTACH '" + symfoware::SchemaFilePath(folder, "OWNER") + "' AS OWNER";
  if (sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  for (const char* sql : kKept) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) std::abort();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* value = sqlite3_column_text(stmt, i);
        rows += value ? reinterpret_cast<const char*>(value) : "<null>";
        rows += '|';
      }
      rows += '\n';
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

TWorld& World() {
  static int argc = 1;
  static char name[] = "standin_privileges";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static TWorld world = [] {
    TWorld w;
    w.folder = fuzz_support::TempFolder() + "/standin";
    symfoware::CreateDataSourceFolder(w.folder, "FUZZ", "ADMIN", "secret");
    w.admin = symfoware::OpenStandinFolder(w.folder, "ADMIN", "secret");
    Run(*w.admin, "CREATE USER OWNER WITH DBMS PASSWORD 'pw1' FOR USER");
    Run(*w.admin, "CREATE USER INTRUDER WITH DBMS PASSWORD 'pw2' FOR USER");
    w.owner = symfoware::OpenStandinFolder(w.folder, "OWNER", "pw1");
    for (const char* sql : kOwnersObjects) Run(*w.owner, sql);
    w.intruder = symfoware::OpenStandinFolder(w.folder, "INTRUDER", "pw2");
    Run(*w.intruder, "CREATE SCHEMA INTRUDER");
    w.kept = Kept(w.folder);
    // Every object of the owner's was made, or the harness guards nothing.
    for (const char* made : {kSecret, "SQ|", "PR|", "TR|", "IX|", "V|VW|", "|ADMIN|"})
      if (w.kept.find(made) == std::string::npos) std::abort();
    return w;
  }();
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWorld& world = World();
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t begin = 0;
  for (size_t count = 0; begin < input.size() && count < kMostStatements; ++count) {
    size_t end = input.find('\n', begin);
    if (end == std::string::npos) end = input.size();
    const std::string statement = input.substr(begin, end - begin);
    begin = end + 1;
    if (statement.empty()) continue;
    for (const std::string& value : Run(*world.intruder, statement))
      if (value.find(kSecret) != std::string::npos) std::abort();
  }
  // What the intruder's transaction holds goes, as it would at its end;
  // every statement of the owner's still runs as before.
  Run(*world.intruder, "ROLLBACK");
  if (Kept(world.folder) != world.kept) std::abort();
  return 0;
}
