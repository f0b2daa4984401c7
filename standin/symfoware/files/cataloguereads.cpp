#include "standin/symfoware/files/cataloguereads.h"

#include <sqlite3.h>

#include <utility>

#include "standin/symfoware/files/names.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// The connection beside writes its own TEMP objects before it reads alone.
const char kWritable[] = "PRAGMA query_only = OFF";
const char kReadOnly[] = "PRAGMA query_only = ON";

}  // namespace

TCatalogueReads::TCatalogueReads(QSqlDatabase& session, std::string folder, std::function<void(QSqlDatabase&)> opened)
    : db_(session), session_(SqliteHandle(session)), folder_(std::move(folder)), opened_(std::move(opened)) {}

TCatalogueReads::~TCatalogueReads() = default;

bool TCatalogueReads::Aside() const {
  return sqlite3_get_autocommit(session_) == 0 && sqlite3_txn_state(session_, kCatalogueSchema) == SQLITE_TXN_NONE &&
         WritesFiles(session_);
}

QSqlDatabase& TCatalogueReads::Database() {
  if (!Aside()) return db_;
  if (!aside_) {
    // The folder as the logon took it: never a link, nor another account's
    // (its warnings were given at the logon).
    CheckDataSourceFolder(folder_);
    auto aside = std::make_unique<SqliteCatalogue>(folder_);
    QSqlDatabase& beside = aside->Database();
    Run(beside, kWritable);
    opened_(beside);
    Run(beside, kReadOnly);
    asideHandle_ = SqliteHandle(beside);
    aside_ = std::move(aside);
  }
  return aside_->Database();
}

sqlite3* TCatalogueReads::Handle() {
  QSqlDatabase& db = Database();
  return &db == &db_ ? session_ : asideHandle_;
}

}  // namespace symfoware
