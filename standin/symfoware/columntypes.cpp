#include "standin/symfoware/columntypes.h"

#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/parser.h"
#include "standin/symfoware/sqlite.h"

namespace symfoware {

namespace {

const char kNoColumnType[] = "(なし)";

// The first words of the server's types.
const std::initializer_list<const char*> kTypeWords = {
    "CHAR", "CHARACTER", "VARCHAR", "NCHAR",    "NATIONAL", "NVARCHAR", "DECIMAL", "DEC",  "NUMERIC", "INTEGER",
    "INT",  "SMALLINT",  "REAL",    "DOUBLE",   "FLOAT",    "DATE",     "TIME",    "TIMESTAMP", "INTERVAL", "BLOB"};
// Words that start a constraint where a column may start.
const std::initializer_list<const char*> kColumnStartWords = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"};

bool IsTypeMark(const Token& token, char c) { return token.kind == Token::Punct && token.text[0] == c; }

// The column whose name is at i: refused when no type of the server's
// follows it.
void CheckColumnAt(const std::vector<Token>& t, size_t i) {
  if (i >= t.size() || t[i].kind == Token::Punct || IsWordToken(t[i], kColumnStartWords)) return;
  if (i + 1 >= t.size() || IsTypeMark(t[i + 1], ',') || IsTypeMark(t[i + 1], ')'))
    throw platform::SqlError(StandinMessage(kUnknownColumnType + std::string(kNoColumnType)));
  if (t[i + 1].kind == Token::Punct || !IsWordToken(t[i + 1], kTypeWords))
    throw platform::SqlError(StandinMessage(kUnknownColumnType + t[i + 1].text));
}

}  // namespace

void RefuseUnknownColumnTypes(const TStatementReading& reading) {
  const std::vector<Token>& t = reading.tokens;
  if (reading.kind == TStatementKind::CreateTable) {
    // A table made from a query takes its types from the query.
    int depth = 0;
    for (const Token& token : t) {
      if (IsTypeMark(token, '(')) ++depth;
      if (IsTypeMark(token, ')')) --depth;
      if (depth == 0 && IsWordToken(token, {"AS"})) return;
    }
    // The column list: the first parentheses.
    size_t open = 0;
    while (open < t.size() && !IsTypeMark(t[open], '(')) ++open;
    for (size_t i = open; i < t.size(); ++i) {
      if (IsTypeMark(t[i], '(')) ++depth;
      if (IsTypeMark(t[i], ')') && --depth == 0) return;
      if (depth == 1 && (i == open || IsTypeMark(t[i], ','))) CheckColumnAt(t, i + 1);
    }
    return;
  }
  if (reading.kind != TStatementKind::AlterTable) return;
  // ADD name type, ADD COLUMN name type, ADD (name type, ...).
  for (size_t i = 0; i < t.size(); ++i) {
    if (!IsWordToken(t[i], {"ADD"}) || i + 1 >= t.size()) continue;
    if (IsWordToken(t[i + 1], {"COLUMN"})) {
      CheckColumnAt(t, i + 2);
    } else if (IsTypeMark(t[i + 1], '(')) {
      int depth = 0;
      for (size_t j = i + 1; j < t.size(); ++j) {
        if (IsTypeMark(t[j], '(')) ++depth;
        if (IsTypeMark(t[j], ')') && --depth == 0) break;
        if (depth == 1 && (j == i + 1 || IsTypeMark(t[j], ','))) CheckColumnAt(t, j + 1);
      }
    } else if (i + 2 < t.size() && t[i + 2].kind != Token::Punct) {
      // A bare ADD without a type is a form of its own, refused as such.
      CheckColumnAt(t, i + 1);
    }
  }
}

}  // namespace symfoware
