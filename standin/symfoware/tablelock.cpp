#include "standin/symfoware/tablelock.h"

#include <sqlite3.h>

#include <optional>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue.h"
#include "standin/symfoware/privileges.h"
#include "standin/symfoware/reading.h"
#include "standin/symfoware/sqlite.h"
#include "standin/symfoware/upkeep.h"
#include "standin/symfoware/upkeepparts.h"

namespace symfoware {

namespace {

using platform::SqlError;

// Schema and table.
constexpr size_t kQualifiedParts = 2;

// The refusal of a statement that is no LOCK TABLE of the server's form,
// naming where reading stopped.
[[noreturn]] void RefuseLockSyntax(upkeep::TokenReader& r) {
  const std::optional<QString> at = r.Next();
  throw SqlError(StandinMessage(kSyntaxErrorText + (at ? at->toStdString() : std::string(kSyntaxErrorAtEnd))));
}

[[noreturn]] void RefuseMissingTable(const std::string& shown) {
  throw SqlError(StandinMessage(ServerErrorText(kSqliteNoTable + shown)));
}

}  // namespace

bool IsLockTable(const std::vector<Token>& tokens) {
  return tokens.size() > 1 && IsWordToken(tokens[0], {"LOCK"}) && IsWordToken(tokens[1], {"TABLE"});
}

bool LockTable(QSqlDatabase& db, TPrivileges& privileges, const std::vector<QString>& words) {
  upkeep::TokenReader r(words);
  if (!r.Take({"LOCK", "TABLE"})) return false;
  std::vector<std::string> name;
  do {
    if (r.AtEnd() || r.Is(".")) RefuseLockSyntax(r);
    name.push_back(NameOf(*r.Next()).toStdString());
  } while (name.size() < kQualifiedParts && r.Take("."));
  if (!r.Take("IN") || !(r.Take("SHARE") || r.Take("EXCLUSIVE")) || !r.Take("MODE") || !r.AtEnd())
    RefuseLockSyntax(r);
  const std::string schema = name.size() == kQualifiedParts ? name.front() : std::string();
  const std::string& table = name.back();
  const std::string shown = schema.empty() ? table : schema + '.' + table;
  // The statement's rewriting put the user's schema before a bare name;
  // one still bare names no table of a schema.
  if (schema.empty()) RefuseMissingTable(shown);
  privileges.CheckAnyPrivilege(schema, table);
  // A write that changes nothing takes the file's write lock, after the
  // session's wait when another holds it, and keeps it to the
  // transaction's end.
  try {
    Run(db, "DELETE FROM " + QuotedName(schema) + '.' + QuotedName(table) + " WHERE 0");
  } catch (const SqlError& e) {
    if (IsLockFailure(e.what())) throw;
    // A view, or a table gone meanwhile, holds no rows of its own.
    if (sqlite3_table_column_metadata(SqliteHandle(db), schema.c_str(), table.c_str(), nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr) != SQLITE_OK)
      RefuseMissingTable(shown);
    throw SqlError(StandinMessage(ServerErrorText(e.what())));
  }
  return true;
}

}  // namespace symfoware
