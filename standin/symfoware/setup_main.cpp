// symfoware-setup: builds a stand-in data source from an SQL script and
// registers it in an ODBC ini folder.
//
//   symfoware-setup ODBC_DIR DATA_SOURCE FOLDER SCRIPT ADMIN/PASSWORD [USER/PASSWORD ...]
//
// The administrator runs the script, so the schemas it creates are his.
// ODBC_DIR receives odbcinst.ini and odbc.ini naming the data source
// beside the others it names; point ODBCSYSINI at it and ODBCINI at its
// odbc.ini.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <malloc.h>
#include <sqlite3.h>

#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlmarkers.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/files/sqliteheap.h"
#include "standin/symfoware/session/sqltrace.h"
#include "standin/symfoware/session/standin.h"

namespace {

constexpr int kFixedArguments = 6;
// SQLite's spill size that keeps a statement journal in memory whatever its size.
constexpr int kStatementJournalInMemory = -1;
// The free memory the heap keeps at its top before giving it back: the
// script's statements make and free blocks by the thousand, and below this
// the heap would give back and fault in the same pages again and again.
constexpr int kKeptFreeHeapTop = 16 << 20;

struct Credentials {
  std::string user;
  std::string password;
};

Credentials SplitCredentials(const std::string& text) {
  size_t slash = text.find('/');
  if (slash == std::string::npos) return {text, ""};
  return {text.substr(0, slash), text.substr(slash + 1)};
}

// Statements of the script, split at ";" outside literals and comments.
std::vector<std::string> SplitScript(const std::string& script) {
  std::vector<std::string> statements;
  std::string current;
  for (const platform::SqlSpan& span : platform::SplitSqlSpans(script)) {
    if (span.kind == platform::SqlSpanKind::Comment) continue;
    for (size_t i = span.begin; i < span.end; ++i) {
      if (span.kind == platform::SqlSpanKind::Code && script[i] == ';') {
        statements.push_back(current);
        current.clear();
      } else {
        current.push_back(script[i]);
      }
    }
  }
  statements.push_back(current);
  std::vector<std::string> nonEmpty;
  for (const std::string& s : statements)
    if (s.find_first_not_of(" \t\r\n") != std::string::npos) nonEmpty.push_back(s);
  return nonEmpty;
}

// NEXT_OBJECT_CODE() in the script hands out object codes for the
// catalogue rows it writes itself (routines, sequences, triggers ...): the
// counter is read at a statement's first call and written back after it,
// so a statement that calls none costs nothing more.
struct ObjectCodes {
  symfoware::TDescribeStatements& counter;
  std::optional<long long> next;
};

void NextObjectCodeFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  auto* codes = static_cast<ObjectCodes*>(sqlite3_user_data(ctx));
  try {
    if (!codes->next) codes->next = symfoware::ReadObjectCounter(codes->counter);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
    return;
  }
  sqlite3_result_int64(ctx, (*codes->next)++);
}

// Runs the script in one transaction, its schemas' files attached in it;
// each table, view and index is described as its statement makes it,
// before a later statement can look up its code.
void RunScript(platform::SqlSession& session, const std::string& script) {
  QSqlDatabase& db = session.Database();
  // The set-up writes catalogue rows of its own beside its DDL.
  const symfoware::TOwnStatements own(symfoware::SqliteHandle(db));
  symfoware::TDescribeStatements counter(db);
  ObjectCodes codes{counter, std::nullopt};
  sqlite3_create_function_v2(symfoware::SqliteHandle(db), "NEXT_OBJECT_CODE", 0, SQLITE_UTF8, &codes,
                             NextObjectCodeFunction, nullptr, nullptr, nullptr);
  // The catalogue's pages stay in memory until the commit: one spilled to
  // its file before would be read back for each later statement that reads
  // it. A schema's own pages (a new table's or index's first page, written
  // once) go to its file once its cache is full, as SQLite's default: kept,
  // they would hold memory of all the schemas' size until the commit.
  symfoware::Run(db, std::string("PRAGMA \"") + symfoware::kCatalogueSchema +
                         "\".cache_spill = " + std::to_string(std::numeric_limits<int>::max()));
  symfoware::Run(db, "BEGIN");
  for (const std::string& statement : SplitScript(script)) {
    // A statement refused as it is read is named as one SQLite refuses.
    std::string text;
    try {
      text = session.Rewrite(statement);
    } catch (const platform::SqlError& e) {
      throw platform::SqlError(std::string(e.what()) + "\n" + statement);
    }
    if (session.Intercept(text)) continue;
    codes.next.reset();
    QSqlQuery query(db);
    if (!query.exec(QString::fromStdString(text)))
      throw platform::SqlError(session.ErrorText(query) + "\n" + statement);
    query.finish();
    if (codes.next) {
      symfoware::WriteObjectCounter(counter, *codes.next);
      counter.Finish();
    }
    session.Executed(statement, {}, query);
  }
  symfoware::Run(db, "COMMIT");
}

void WriteFile(const QString& path, const std::string& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("cannot write " + path.toStdString());
  file.write(text.data(), static_cast<qint64>(text.size()));
}

void RegisterDataSource(const QString& odbcDir, const std::string& dataSource, const std::string& folder) {
  QDir().mkpath(odbcDir);
  std::string driver = symfoware::kStandinDriverName;
  WriteFile(QDir(odbcDir).filePath("odbcinst.ini"),
            "[" + driver + "]\nDescription=" + driver + " (embedded in orv)\n");
  // The client SQL trace is on: its files go to the folder's "trace".
  const std::string trace = folder + "/trace";
  QDir().mkpath(QString::fromStdString(trace));
  // The other data sources of the file stay as they are; an entry of this
  // name is replaced.
  const QString odbcIni = QDir(odbcDir).filePath("odbc.ini");
  std::string kept;
  QFile existing(odbcIni);
  if (existing.open(QIODevice::ReadOnly)) {
    bool ours = false;
    for (const QByteArray& line : existing.readAll().split('\n')) {
      const QByteArray head = line.trimmed();
      if (head.startsWith('[')) ours = QString::fromUtf8(head).compare("[" + QString::fromStdString(dataSource) + "]",
                                                                      Qt::CaseInsensitive) == 0;
      if (!ours && !line.isEmpty()) kept += line.toStdString() + "\n";
    }
  }
  if (!kept.empty()) kept += "\n";
  WriteFile(odbcIni, kept + "[" + dataSource + "]\nDriver=" + driver + "\nDescription=" + dataSource +
                         "\nDatabase=" + folder + "\n" + symfoware::kTraceAttribute + "=" + trace + "\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  // The script is one transaction of many statements: what each statement
  // (or the upkeep's savepoint around it) may have to undo is kept in
  // memory, never in a file written page by page. Only before SQLite's
  // first use can this be set.
  sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kStatementJournalInMemory);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeHeapTop);
  // Never destroyed: SQLite may free blocks as the program ends.
  symfoware::UseSqliteHeap(*new symfoware::TSqliteHeap);
  // No application object: the program runs no event loop, and Qt loads
  // its SQL driver without one. Making one costs more than the catalogue's
  // rows.
  if (argc < kFixedArguments) {
    std::cerr
        << "usage: symfoware-setup ODBC_DIR DATA_SOURCE FOLDER SCRIPT ADMIN/PASSWORD [USER/PASSWORD ...]\n";
    return 2;
  }
  QString odbcDir = QString::fromLocal8Bit(argv[1]);
  std::string dataSource = argv[2];
  std::string folder = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath().toStdString();
  QFile scriptFile(QString::fromLocal8Bit(argv[4]));
  Credentials admin = SplitCredentials(argv[5]);
  try {
    if (!scriptFile.open(QIODevice::ReadOnly))
      throw std::runtime_error("cannot read " + scriptFile.fileName().toStdString());
    std::string script = scriptFile.readAll().toStdString();
    auto session = symfoware::CreateStandinFolder(folder, dataSource, admin.user, admin.password, "",
                                                  symfoware::TStatementLocks::None);
    for (int i = kFixedArguments; i < argc; ++i) {
      Credentials user = SplitCredentials(argv[i]);
      symfoware::AddUser(session->Database(), user.user, user.password);
    }
    RunScript(*session, script);
    RegisterDataSource(odbcDir, dataSource, folder);
  } catch (const std::exception& e) {
    std::cerr << "symfoware-setup: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
