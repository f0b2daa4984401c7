#include "standin/symfoware/columntypes.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue.h"
#include "standin/symfoware/createtable.h"
#include "standin/symfoware/decimal.h"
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
// The types with a length, those of them that count characters of two
// bytes, the words that may go on with their names (CHAR VARYING,
// NATIONAL CHARACTER), and the types with a precision and scale.
const std::initializer_list<const char*> kCharacterTypeWords = {"CHAR",  "CHARACTER", "VARCHAR",
                                                                "NCHAR", "NATIONAL",  "NVARCHAR"};
const std::initializer_list<const char*> kNationalTypeWords = {"NCHAR", "NATIONAL", "NVARCHAR"};
const std::initializer_list<const char*> kCharacterNameWords = {"CHAR", "CHARACTER", "VARYING"};
const std::initializer_list<const char*> kExactTypeWords = {"DECIMAL", "DEC", "NUMERIC"};
// The longest value the stand-in keeps (SQLite's own bound): a character
// column declared longer could never be filled.
constexpr long long kMostTextBytes = 1'000'000'000;

bool IsTypeMark(const Token& token, char c) { return token.kind == Token::Punct && token.text[0] == c; }

// The numbers (digits alone, so never negative), comma-separated, in the
// parentheses that open at `open`; nothing when anything else stands there
// or a number is past any bound.
std::optional<std::vector<long long>> SizesAt(const std::vector<Token>& t, size_t open) {
  std::vector<long long> sizes;
  for (size_t i = open + 1; i + 1 < t.size(); i += 2) {
    const std::string& text = t[i].text;
    long long size = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (t[i].kind != Token::Word || failed != std::errc() || end != text.data() + text.size()) return std::nullopt;
    sizes.push_back(size);
    if (IsTypeMark(t[i + 1], ')')) return sizes;
    if (!IsTypeMark(t[i + 1], ',')) return std::nullopt;
  }
  return std::nullopt;
}

// The type whose first word is at `type`, of the column named by `column`:
// refused when its length, precision or scale is one its type cannot have.
void CheckSizeAt(const std::vector<Token>& t, size_t type, const Token& column) {
  const bool character = IsWordToken(t[type], kCharacterTypeWords);
  if (!character && !IsWordToken(t[type], kExactTypeWords)) return;
  size_t open = type + 1;
  while (character && open < t.size() && IsWordToken(t[open], kCharacterNameWords)) ++open;
  if (open >= t.size() || !IsTypeMark(t[open], '(')) return;  // the type's default size
  const std::optional<std::vector<long long>> sizes = SizesAt(t, open);
  bool fits = sizes && sizes->front() >= 1;
  if (fits && character) {
    const long long most =
        IsWordToken(t[type], kNationalTypeWords) ? kMostTextBytes / kNationalCharBytes : kMostTextBytes;
    fits = sizes->size() == 1 && sizes->front() <= most;
  } else if (fits) {
    // DECIMAL(precision[, scale]): the scale within the precision.
    fits = sizes->size() <= 2 && sizes->front() <= kMostDecimalDigits &&
           (sizes->size() == 1 || sizes->back() <= sizes->front());
  }
  if (!fits) throw platform::SqlError(StandinMessage(kBadColumnSize + TokenName(column).value_or(column.text)));
}

// The column whose name is at i: refused when no type of the server's
// follows it, or a size that type cannot have.
void CheckColumnAt(const std::vector<Token>& t, size_t i) {
  if (i >= t.size() || t[i].kind == Token::Punct || IsWordToken(t[i], kColumnStartWords)) return;
  if (i + 1 >= t.size() || IsTypeMark(t[i + 1], ',') || IsTypeMark(t[i + 1], ')'))
    throw platform::SqlError(StandinMessage(kUnknownColumnType + std::string(kNoColumnType)));
  if (t[i + 1].kind == Token::Punct || !IsWordToken(t[i + 1], kTypeWords))
    throw platform::SqlError(StandinMessage(kUnknownColumnType + t[i + 1].text));
  CheckSizeAt(t, i + 1, t[i]);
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
