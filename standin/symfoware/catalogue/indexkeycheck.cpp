#include "standin/symfoware/catalogue/indexkeycheck.h"

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

namespace {

const char kNotOfAKey[] = "JYP9088E インデックスのキーには表の列、定数と決定的な関数だけを指定できます: ";

// The special values: one word, read as the statement runs, never a
// column's name unless quoted.
const std::initializer_list<const char*> kSpecialValues = {
    "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "LOCALTIME",  "LOCALTIMESTAMP",
    "USER",         "CURRENT_USER", "SESSION_USER",      "SYSTEM_USER"};

bool IsExpressionMark(const Token& t, char c) { return t.kind == Token::Punct && t.text[0] == c; }

bool IsExpressionNumber(const Token& t) {
  return t.kind == Token::Word && t.text[0] >= '0' && t.text[0] <= '9';
}

}  // namespace

void RefuseIndexKeys(sqlite3* db, const std::string& schema, const std::string& table,
                     const std::vector<TIndexKey>& keys) {
  // The table's columns as a reading of all of them names them, compiled
  // and never run (a read of the table's file would stay with a
  // transaction to its end), and only for a key that is an expression.
  std::optional<std::set<std::string>> read;
  const auto columns = [&]() -> const std::set<std::string>& {
    if (!read) {
      read.emplace();
      const SqliteStatement reading(db, "SELECT * FROM " + QuotedName(schema) + '.' + QuotedName(table));
      if (reading.Ok())
        for (std::string& name : reading.ColumnNames()) read->insert(std::move(name));
    }
    return *read;
  };
  for (const TIndexKey& key : keys) {
    const std::vector<Token>& t = key.tokens;
    // A column key's column is SQLite's to find, as any other statement's;
    // a special value alone is a key of no column.
    if (!key.column.empty()) {
      if (t.size() == 1 && t[0].kind == Token::Word && IsWordToken(t[0], kSpecialValues))
        throw platform::SqlError(StandinMessage(kNotOfAKey + t[0].text));
      continue;
    }
    for (size_t i = 0; i < t.size(); ++i) {
      const Token& token = t[i];
      const bool call = i + 1 < t.size() && IsExpressionMark(t[i + 1], '(');
      bool fits = false;
      if (token.kind == Token::Punct)
        fits = !IsExpressionMark(token, '?') && !IsExpressionMark(token, ';') && !IsExpressionMark(token, '.');
      else if (IsLiteralToken(token) || IsExpressionNumber(token))
        fits = true;
      else if (call)
        fits = token.kind == Token::Word && IsWordToken(token, {"UPPER", "LOWER", "TRIM", "LTRIM", "RTRIM", "SUBSTR",
                                                                 "LENGTH", "ABS", "COALESCE", "NULLIF"});
      else if (token.kind == Token::Word && IsWordToken(token, {"CASE", "WHEN", "THEN", "ELSE", "END", "AND", "OR",
                                                                "NOT", "IS", "NULL"}))
        fits = true;
      else
        fits = !(i + 1 < t.size() && IsExpressionMark(t[i + 1], '.')) &&
               (columns().empty() || columns().count(*TokenName(token)) != 0);
      if (!fits) throw platform::SqlError(StandinMessage(kNotOfAKey + token.text));
    }
  }
}

}  // namespace symfoware
