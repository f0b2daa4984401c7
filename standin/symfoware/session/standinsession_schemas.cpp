// Schema DDL as part of the transaction it runs in: a schema's file is
// made and attached in it, and its catalogue rows go with its commit or
// its rollback, all files at once. A file the catalogue does not list (a
// schema made and rolled back, or dropped) is removed after the end, under
// the catalogue's write lock, so that nobody is making one of its name.
#include <sqlite3.h>

#include <QSqlQuery>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "standin/symfoware/session/standinsession.h"

namespace symfoware {

namespace {

using platform::SqlError;

const char kTooManySchemas[] = "JYP9001E スタンドインのデータソースに作成できるスキーマは9個までです。";
const char kSchemaExists[] = "JYP9002E スキーマは既に存在します: ";
const char kSchemaNotEmpty[] = "JYP9021E スキーマにオブジェクトが存在するため削除できません: ";
const char kSchemaDroppedMeanwhile[] = "JYP9060E スキーマは別のプログラムが削除したため、この取引では作成できません: ";
const char kCommitFirst[] = " (COMMIT または ROLLBACK の後に実行してください)";
const char kSchemaSavepoint[] = "STANDIN_SCHEMA";

bool Listed(const std::vector<std::string>& listed, const std::string& name) {
  return std::find(listed.begin(), listed.end(), name) != listed.end();
}

}  // namespace

bool StandinSession::InterceptCreateSchema(const std::vector<Token>& tokens, const std::string& sql) {
  const std::optional<TSchemaStatement> made = CreateSchemaStatement(tokens);
  if (!made) return false;
  std::vector<std::string> schemas = UserSchemas();
  const std::string& name = made->name;
  if (name == kCatalogueSchema || Listed(schemas, name)) throw SqlError(StandinMessage(kSchemaExists + name));
  schemas.push_back(kCatalogueSchema);
  RefuseSchemaTwin(name, schemas);
  if (static_cast<int>(schemas.size()) > kMaxUserSchemas) throw SqlError(StandinMessage(kTooManySchemas));
  WholeSchemaStatement(sql, [&] {
    // Until its transaction ends, the file is one the catalogue may not list.
    unsettledSchemaFiles_.insert(name);
    // A file of the name dropped earlier in this transaction is attached
    // still, its objects gone with the drop. One another program dropped
    // meanwhile is no longer the folder's: it goes, unless this
    // transaction has read it. Any file of the name not attached is a
    // leftover of a schema the catalogue lists no more, which nobody makes
    // while this transaction holds the catalogue.
    sqlite3* db = handle_;
    if (sqlite3_db_filename(db, name.c_str()) && !AttachedFileNamed(db, folder_, name)) {
      if (sqlite3_txn_state(db, name.c_str()) != SQLITE_TXN_NONE)
        throw SqlError(StandinMessage(kSchemaDroppedMeanwhile + name + kCommitFirst));
      Detach(name);
    }
    if (!sqlite3_db_filename(db, name.c_str())) {
      if (!RemoveSchemaFile(folder_, name) || !CreatePrivateFile(SchemaFilePath(folder_, name)))
        throw SqlError(kSqliteCannotOpen);
      Attach(name);
    }
    QSqlQuery database = Run("SELECT DB_CODE, DB_NAME FROM RDBII_SYSTEM.RDBII_DATABASE");
    database.next();
    const QVariant dbCode = database.value(0), dbName = database.value(1);
    database.finish();
    const long long code = NextObjectCode(Database());
    Run("INSERT INTO RDBII_SYSTEM.RDBII_SCHEMA VALUES (?, ?, ?, ?, ?, ?)",
        {dbCode, dbName, code, QString::fromStdString(name), QString::fromStdString(user_), QString::fromStdString(CatalogueTime())});
    if (!made->comment.empty())
      Run("INSERT INTO RDBII_SYSTEM.RDBII_COMMENT VALUES (?, ?, 0, 0, 0, 'SC', ?)", {dbCode, code, QString::fromStdString(made->comment)});
  });
  return true;
}

bool StandinSession::InterceptDropSchema(const std::vector<Token>& tokens, const std::string& sql) {
  const std::optional<TSchemaStatement> dropped = DropSchemaStatement(tokens);
  if (!dropped) return false;
  const QString name = QString::fromStdString(dropped->name);
  if (!Listed(UserSchemas(), dropped->name)) throw SqlError(StandinMessage(kNoSuchSchema + dropped->name));
  const std::vector<TSchemaObject> objects = SchemaObjects(Database(), name);
  if (!objects.empty() && !dropped->cascade) throw SqlError(StandinMessage(kSchemaNotEmpty + dropped->name));
  WholeSchemaStatement(sql, [&] {
    const auto quoted = [](const QString& n) { return '"' + QString(n).replace('"', QLatin1String("\"\"")) + '"'; };
    // Its objects go from its file in the transaction: a file the commit
    // leaves behind (a power cut before its removal) holds none.
    for (const auto& [kind, object] : objects) {
      // A table's CASCADE may have taken its triggers and views already.
      const std::vector<TSchemaObject> still = SchemaObjects(Database(), name);
      if (std::find(still.begin(), still.end(), TSchemaObject{kind, object}) != still.end())
        upkeep_->Drop({QStringLiteral("DROP"), kind, quoted(name), QStringLiteral("."), quoted(object),
                       QStringLiteral("CASCADE")});
    }
    QSqlQuery code = Run("SELECT SCHEMA_CODE FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME = ?", {name});
    const QVariant schemaCode = code.next() ? code.value(0) : QVariant();
    code.finish();
    Run("DELETE FROM RDBII_SYSTEM.RDBII_COMMENT WHERE SCHEMA_CODE = ? AND COMMENT_TYPE = 'SC'", {schemaCode});
    Run("DELETE FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_CODE = ?", {schemaCode});
    unsettledSchemaFiles_.insert(dropped->name);
  });
  return true;
}

template <class F>
void StandinSession::WholeSchemaStatement(const std::string& sql, F&& work) {
  sqlite3* db = handle_;
  // Without the program's transaction the statement is one of its own,
  // holding the catalogue before it reads it; a failure there ends it
  // whole (Intercept rolls back what it began).
  const bool alone = sqlite3_get_autocommit(db) != 0;
  if (alone) {
    Run("BEGIN");
    HoldCatalogue(sql);
  }
  Run(std::string("SAVEPOINT ") + kSchemaSavepoint);
  try {
    work();
    Run(std::string("RELEASE ") + kSchemaSavepoint);
  } catch (...) {
    // After some failures (a full disk among them) SQLite has ended the
    // whole transaction itself: no savepoint is left to go back to.
    if (sqlite3_get_autocommit(db) == 0) {
      sqlite3_exec(db, (std::string("ROLLBACK TO ") + kSchemaSavepoint).c_str(), nullptr, nullptr, nullptr);
      sqlite3_exec(db, (std::string("RELEASE ") + kSchemaSavepoint).c_str(), nullptr, nullptr, nullptr);
    }
    throw;
  }
  if (!alone) return;
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) throw SqlError(Worded(sqlite3_errmsg(db), sql));
  SettleSchemaFiles();
}

void StandinSession::SettleSchemaFiles() noexcept {
  if (unsettledSchemaFiles_.empty() || ended_) return;
  if (RemoveUnlistedSchemaFiles(unsettledSchemaFiles_)) unsettledSchemaFiles_.clear();
}

void StandinSession::SweepSchemaFiles() noexcept {
  try {
    std::vector<std::string> files = SchemaFilesIn(folder_);
    const std::vector<std::string> listed = UserSchemas();
    std::erase_if(files, [&](const std::string& name) { return Listed(listed, name); });
    RemoveUnlistedSchemaFiles(std::set<std::string>(files.begin(), files.end()));
  } catch (const std::exception&) {
    // A leftover stays unlisted, never attached, until a later look.
  }
}

bool StandinSession::RemoveUnlistedSchemaFiles(const std::set<std::string>& names) noexcept {
  sqlite3* db = handle_;
  if (names.empty()) return true;
  // A transaction that has written keeps what it made or dropped to its end.
  if (WritesFiles(db) || HoldsSavepoint(db) || !IdleStatements(db)) return false;
  const bool inTransaction = sqlite3_get_autocommit(db) == 0;
  if (inTransaction && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  bool settled = false;
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
    // Only when the catalogue is free: nothing the user runs waits for it.
    sqlite3_busy_handler(db, nullptr, nullptr);
    const bool held = !TakeCatalogue(db);
    sqlite3_busy_handler(db, &StandinSession::WaitForLock, this);
    try {
      const std::vector<std::string> listed = held ? UserSchemas() : std::vector<std::string>();
      settled = held;
      for (const std::string& name : names) {
        if (!held || Listed(listed, name)) continue;
        // Untouched by this transaction, it may be detached in it.
        if (sqlite3_db_filename(db, name.c_str())) Detach(name);
        settled = RemoveSchemaFile(folder_, name) && settled;
      }
    } catch (const std::exception&) {
      settled = false;
    }
    // Nothing was written: the end only lets go of the catalogue.
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (inTransaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  return settled;
}

}  // namespace symfoware
