#include "standin/symfoware/session/standin.h"

#include "platform/odbcenv.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/sqltrace.h"
#include "standin/symfoware/session/standinsession.h"

namespace symfoware {

namespace {

using platform::SqlError;

const char kDatabaseAttribute[] = "Database";
// Prefix of the refusal message; OpenStandinSession appends the data source's name.
const char kNoFolder[] = "データソースにデータベースのフォルダが指定されていません: ";

}  // namespace

std::unique_ptr<platform::SqlSession> OpenStandinFolder(const std::string& folder, const std::string& user,
                                                        const std::string& password, const std::string& traceFolder,
                                                        TStatementLocks statementLocks) {
  return std::make_unique<StandinSession>(folder, user, password, traceFolder, statementLocks);
}

std::unique_ptr<platform::SqlSession> CreateStandinFolder(const std::string& folder, const std::string& dataSource,
                                                          const std::string& admin, const std::string& password,
                                                          const std::string& traceFolder,
                                                          TStatementLocks statementLocks) {
  // The folder is created before the session exists, so a creation failure raises with no session
  // open; the session then logs on as the administrator the folder was made with.
  return std::make_unique<StandinSession>(CreateDataSourceFolder(folder, dataSource, admin, password), traceFolder,
                                          statementLocks);
}

std::unique_ptr<platform::SqlSession> OpenStandinSession(const std::string& dataSource, const std::string& user,
                                                         const std::string& password) {
  std::optional<std::string> folder = platform::OdbcDataSourceAttribute(dataSource, kDatabaseAttribute);
  // A missing attribute and an empty one are refused alike.
  if (!folder || folder->empty()) throw SqlError(StandinMessage(kNoFolder + dataSource));
  // A data source without a trace attribute passes an empty trace folder, so no trace is written.
  return OpenStandinFolder(*folder, user, password,
                           platform::OdbcDataSourceAttribute(dataSource, kTraceAttribute).value_or(""));
}

}  // namespace symfoware
