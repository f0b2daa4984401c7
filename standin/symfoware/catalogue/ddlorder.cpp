#include "standin/symfoware/catalogue/ddlorder.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

namespace {

// A write that changes no row: SQLite takes the file's write lock for it
// all the same, and keeps it until the transaction ends.
const char kCatalogueHold[] = "DELETE FROM RDBII_SYSTEM.RDBII_DATABASE WHERE 0";

}  // namespace

bool StartsCatalogueDdl(std::string_view text) {
  return StartsWithAnyWord(text, {"CREATE", "DROP", "ALTER", "GRANT", "REVOKE"});
}

bool IsCatalogueDdl(const std::vector<Token>& tokens) {
  return !tokens.empty() && tokens.front().kind == Token::Word && StartsCatalogueDdl(tokens.front().text);
}

bool TakesSequenceValue(const std::vector<Token>& tokens) {
  for (size_t at = 0; at + 1 < tokens.size(); ++at)
    if (IsWordToken(tokens[at], {"NEXTVAL"}) && tokens[at + 1].text == "(") return true;
  return false;
}

bool MayWriteCatalogue(const std::string& sql) {
  static constexpr std::string_view kSequenceValue = "NEXTVAL";
  const std::string_view body = std::string_view(sql).substr(std::min(StatementStart(sql), sql.size()));
  if (StartsCatalogueDdl(body)) return true;
  // Found from each place its first letter is at, in either case, as
  // memchr finds those; folded in place, as the word is ASCII.
  const auto same = [](char a, char b) { return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b; };
  const char first = kSequenceValue.front();
  for (const char written : {first, static_cast<char>(first - 'A' + 'a')})
    for (size_t at = body.find(written); at != std::string_view::npos; at = body.find(written, at + 1))
      if (body.size() - at >= kSequenceValue.size() &&
          std::equal(kSequenceValue.begin(), kSequenceValue.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                     [&](char wanted, char c) { return same(c, wanted); }))
        return true;
  return false;
}

bool WritesCatalogue(const std::vector<Token>& tokens) {
  if (IsCatalogueDdl(tokens)) return true;
  // [<schema> .] <sequence> . NEXTVAL
  constexpr size_t kReferenceTokens = 2;
  for (size_t at = kReferenceTokens; at < tokens.size(); ++at)
    if (IsWordToken(tokens[at], {"NEXTVAL"}) && tokens[at - 1].text == ".") return true;
  return false;
}

bool HoldsCatalogue(sqlite3* db) { return sqlite3_txn_state(db, kCatalogueSchema) == SQLITE_TXN_WRITE; }

std::optional<std::string> TakeCatalogue(sqlite3* db) {
  const TOwnStatements own(db);
  if (sqlite3_exec(db, kCatalogueHold, nullptr, nullptr, nullptr) == SQLITE_OK) return std::nullopt;
  return std::string(sqlite3_errmsg(db));
}

std::optional<std::string> TakeTableFile(sqlite3* db, const std::string& schema, const std::string& table) {
  // Held since an earlier write of the transaction: nothing to compile.
  if (sqlite3_txn_state(db, schema.c_str()) == SQLITE_TXN_WRITE) return std::nullopt;
  const TOwnStatements own(db);
  const std::string hold = "DELETE FROM " + QuotedName(schema) + '.' + QuotedName(table) + " WHERE 0";
  if (sqlite3_exec(db, hold.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return std::nullopt;
  std::string failure = sqlite3_errmsg(db);
  if (IsLockFailure(failure)) return failure;
  // A table not made yet, or a view, has no rows to write: the file's
  // header is written instead, as nothing of the stand-in's reads it.
  const std::string header = "PRAGMA " + QuotedName(schema) + ".user_version = 0";
  if (sqlite3_exec(db, header.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return std::nullopt;
  failure = sqlite3_errmsg(db);
  if (!IsLockFailure(failure)) return std::nullopt;
  return failure;
}

}  // namespace symfoware
