#include "standin/symfoware/folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue.h"
#include "standin/symfoware/names.h"
#include "standin/symfoware/sqlite.h"

namespace symfoware {

namespace {

constexpr mode_t kCommitFileMode = 0600;
// How many kilobytes of the catalogue's pages a connection's cache holds.
constexpr long long kCatalogueCacheKb = 64 * 1024;
const char kNoCommitFile[] = "データベースのフォルダにファイルを作成できません: ";

void CloseFolderConnection(QSqlDatabase& db) {
  const QString name = db.connectionName();
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

}  // namespace

void OpenCommitFile(QSqlDatabase& db, const std::string& folder) {
  const std::string path = QDir(QString::fromStdString(folder)).filePath(QLatin1String(kCommitFileName)).toStdString();
  // Never through a link: O_NOFOLLOW; an existing file is kept as it is.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kCommitFileMode);
  if (fd < 0) throw platform::SqlError(StandinMessage(kNoCommitFile + path + ": " + std::strerror(errno)));
  ::close(fd);
  db.setDatabaseName(QString::fromStdString(path));
  if (!db.open()) throw platform::SqlError(StandinMessage(platform::SqlErrorText(db.lastError())));
  // Nothing is written to it; its journal stays the rollback journal the
  // super-journal needs.
  Run(db, "PRAGMA main.synchronous = OFF");
}

void AttachSchemaFile(QSqlDatabase& db, const std::string& folder, const std::string& schema) {
  Run(db, "ATTACH DATABASE ? AS \"" + schema + "\"", {QString::fromStdString(SchemaFilePath(folder, schema))});
  // A server keeps its dictionary in memory: the catalogue's pages stay
  // cached, also those a large transaction (a set-up, a big compile)
  // changes, instead of being spilled to the file before its commit.
  if (schema == kCatalogueSchema)
    Run(db, "PRAGMA \"" + schema + "\".cache_size = " + std::to_string(-kCatalogueCacheKb));
  // A commit costs what a server's small transaction does: the journals
  // make it all or nothing across the files when the process dies, but
  // nothing waits for the disk (a machine crash may lose the last commits
  // or damage a file).
  Run(db, "PRAGMA \"" + schema + "\".synchronous = OFF");
}

std::vector<std::string> ListedSchemas(QSqlDatabase& db) {
  QSqlQuery q = Run(db,
                    "SELECT SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME <> ? "
                    "ORDER BY SCHEMA_CODE",
                    {QString::fromLatin1(kCatalogueSchema)});
  std::vector<std::string> names;
  while (q.next()) names.push_back(q.value(0).toString().toStdString());
  return names;
}

SqliteFolder::SqliteFolder(const std::string& folder) : db_(AddSqliteConnection()) {
  try {
    OpenCommitFile(db_, folder);
    AttachSchemaFile(db_, folder, kCatalogueSchema);
    for (const std::string& schema : ListedSchemas(db_)) AttachSchemaFile(db_, folder, schema);
  } catch (...) {
    CloseFolderConnection(db_);
    throw;
  }
}

SqliteFolder::~SqliteFolder() { CloseFolderConnection(db_); }

}  // namespace symfoware
