#include "standin/symfoware/catalogue/columntypes.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/lengthcheck.h"

namespace symfoware {

namespace {

const char kNoColumnType[] = "(なし)";

// Words that start a constraint where a column may start.
const std::initializer_list<const char*> kColumnStartWords = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"};
// The types with a length, those of them that count characters of two
// bytes, the words that may go on with their names (CHAR VARYING,
// NATIONAL CHARACTER), and the types with a precision and scale.
const std::initializer_list<const char*> kCharacterTypeWords = {"CHAR",  "CHARACTER", "VARCHAR",
                                                                "NCHAR", "NATIONAL",  "NVARCHAR"};
const std::initializer_list<const char*> kNationalTypeWords = {"NCHAR", "NATIONAL", "NVARCHAR"};
const std::initializer_list<const char*> kCharacterNameWords = {"CHAR", "CHARACTER"};
const std::initializer_list<const char*> kVaryingFirstWords = {"CHAR", "CHARACTER", "NATIONAL", "NCHAR"};
const std::initializer_list<const char*> kExactTypeWords = {"DECIMAL", "DEC", "NUMERIC"};
const std::initializer_list<const char*> kIntervalFieldWords = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
// An interval's TO, which the rewriter quotes.
const char kIntervalTo[] = "TO";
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

// The index past the words of the type whose first word is at `type`:
// CHAR VARYING, NATIONAL CHARACTER VARYING, DOUBLE PRECISION, INTERVAL DAY
// TO SECOND, a single word otherwise.
size_t TypeWordsEnd(const std::vector<Token>& t, size_t type) {
  const auto word = [&](size_t i, std::initializer_list<const char*> words) {
    return i < t.size() && IsWordToken(t[i], words);
  };
  size_t i = type + 1;
  if (IsWordToken(t[type], {"NATIONAL"}) && word(i, kCharacterNameWords)) ++i;
  if (IsWordToken(t[type], kVaryingFirstWords) && word(i, {"VARYING"})) return i + 1;
  if (IsWordToken(t[type], {"DOUBLE"}) && word(i, {"PRECISION"})) return i + 1;
  if (IsWordToken(t[type], {"INTERVAL"}) && word(i, kIntervalFieldWords)) {
    ++i;
    const bool to = word(i, {kIntervalTo}) || (i < t.size() && t[i].kind == Token::Quoted && t[i].text == kIntervalTo);
    if (to && word(i + 1, kIntervalFieldWords)) i += 2;
  }
  return i;
}

// The type of the tokens [first, end) as the server names it: its words
// one blank apart, what its parentheses hold glued to them.
std::string TypeText(const std::vector<Token>& t, size_t first, size_t end) {
  std::string text;
  for (size_t i = first; i < end; ++i) {
    const bool name = t[i].kind != Token::Punct;
    if (name && i > first && t[i - 1].kind != Token::Punct) text += ' ';
    text += t[i].kind == Token::Quoted ? '"' + t[i].text + '"' : Upper(t[i].text);
  }
  return text;
}

// Whether an interval type's sizes, as the rewriter leaves them (the
// leading precision, then the fraction digits of a type ending in SECOND,
// whose last field stands before `open`), are ones the server takes.
bool IntervalSizesFit(const std::vector<Token>& t, size_t open, const std::vector<long long>& sizes) {
  const bool second = IsWordToken(t[open - 1], {"SECOND"});
  return sizes.size() <= (second ? 2u : 1u) && sizes.front() >= 1 && sizes.front() <= kMostIntervalLeading &&
         sizes.back() <= kMostIntervalFraction;
}

// Refused when the length, precision or scale in the parentheses at `open`
// is one the type whose first word is at `type` cannot have.
void CheckSizes(const std::vector<Token>& t, size_t type, size_t open, const Token& column) {
  const bool character = IsWordToken(t[type], kCharacterTypeWords);
  const bool interval = IsWordToken(t[type], {"INTERVAL"});
  if (!character && !interval && !IsWordToken(t[type], kExactTypeWords)) return;
  const std::optional<std::vector<long long>> sizes = SizesAt(t, open);
  bool fits = sizes && sizes->front() >= 1;
  if (fits && interval) {
    fits = IntervalSizesFit(t, open, *sizes);
  } else if (fits && character) {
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

// A DECIMAL or NUMERIC asking for more digits than a double holds is kept
// as text (decimal.h), with the precision and scale as written; an
// interval orders by its values' collation (intervalvalues.h).
std::string KeptText(const std::vector<Token>& t, size_t type, size_t open, size_t end, const ColumnType& read,
                     const std::string& text) {
  if (read.code == kIntervalTypeCode) return text + " COLLATE " + kIntervalCollation;
  if (!IsWordToken(t[type], kExactTypeWords) || read.precision.toInt() <= kDoubleDigits) return text;
  const std::string sizes = open < end ? TypeText(t, open, end) : std::string();
  return (IsWordToken(t[type], {"NUMERIC"}) ? kNumericTextType : kDecimalTextType) + sizes + " COLLATE " +
         kDecimalCollation;
}

// The column whose name is at i, when one stands there: refused when no
// type of the server's follows it, or a size that type cannot have.
void ReadColumnAt(const std::vector<Token>& t, size_t i, std::vector<TDeclaredColumn>& out) {
  if (i >= t.size() || t[i].kind == Token::Punct || IsWordToken(t[i], kColumnStartWords)) return;
  if (i + 1 >= t.size() || IsTypeMark(t[i + 1], ',') || IsTypeMark(t[i + 1], ')'))
    throw platform::SqlError(StandinMessage(kUnknownColumnType + std::string(kNoColumnType)));
  const size_t type = i + 1;
  if (t[type].kind == Token::Punct || !IsWordToken(t[type], kServerTypeWords))
    throw platform::SqlError(StandinMessage(kUnknownColumnType + t[type].text));
  const size_t open = TypeWordsEnd(t, type);
  size_t end = open;
  if (open < t.size() && IsTypeMark(t[open], '(')) {
    CheckSizes(t, type, open, t[i]);
    end = ClosingToken(t, open);
  }
  const std::string text = TypeText(t, type, end);
  const std::optional<ColumnType> read = ServerTypeOfDeclaration(QString::fromStdString(text));
  if (!read) throw platform::SqlError(StandinMessage(kUnknownColumnType + text));
  out.push_back({TokenName(t[i]).value_or(t[i].text), *read, t[type].begin, t[end - 1].end,
                 KeptText(t, type, open, end, *read, text)});
}

// The columns of the list whose parenthesis opens at `open`.
void ReadColumnList(const std::vector<Token>& t, size_t open, std::vector<TDeclaredColumn>& out) {
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    if (IsTypeMark(t[i], '(')) ++depth;
    if (IsTypeMark(t[i], ')') && --depth == 0) return;
    if (depth == 1 && (i == open || IsTypeMark(t[i], ','))) ReadColumnAt(t, i + 1, out);
  }
}

}  // namespace

std::vector<TDeclaredColumn> DeclaredColumns(const TStatementReading& reading) {
  const std::vector<Token>& t = reading.tokens;
  std::vector<TDeclaredColumn> columns;
  if (reading.kind == TStatementKind::CreateTable) {
    // A table made from a query takes its types from the query.
    int depth = 0;
    for (const Token& token : t) {
      if (IsTypeMark(token, '(')) ++depth;
      if (IsTypeMark(token, ')')) --depth;
      if (depth == 0 && IsWordToken(token, {"AS"})) return columns;
    }
    // The column list: the first parentheses.
    size_t open = 0;
    while (open < t.size() && !IsTypeMark(t[open], '(')) ++open;
    ReadColumnList(t, open, columns);
    return columns;
  }
  if (reading.kind != TStatementKind::AlterTable) return columns;
  // ADD name type, ADD COLUMN name type, ADD (name type, ...).
  for (size_t i = 0; i < t.size(); ++i) {
    if (!IsWordToken(t[i], {"ADD"}) || i + 1 >= t.size()) continue;
    if (IsWordToken(t[i + 1], {"COLUMN"})) {
      ReadColumnAt(t, i + 2, columns);
    } else if (IsTypeMark(t[i + 1], '(')) {
      ReadColumnList(t, i + 1, columns);
    } else if (i + 2 < t.size() && t[i + 2].kind != Token::Punct) {
      // A bare ADD without a type is a form of its own, refused as such.
      ReadColumnAt(t, i + 1, columns);
    }
  }
  return columns;
}

void RefuseMisfitDefaults(sqlite3* db, const std::string& sql, const TStatementReading& reading,
                          const std::vector<TDeclaredColumn>& columns) {
  const std::vector<Token>& t = reading.tokens;
  for (const TDeclaredColumn& column : columns) {
    size_t i = 0;
    while (i < t.size() && t[i].begin < column.end) ++i;
    // The DEFAULT among the column's clauses, which end at its list's comma
    // or parenthesis.
    int depth = 0;
    for (; i < t.size(); ++i) {
      if (depth == 0 && (IsTypeMark(t[i], ',') || IsTypeMark(t[i], ')'))) break;
      depth += IsTypeMark(t[i], '(') ? 1 : IsTypeMark(t[i], ')') ? -1 : 0;
      if (depth == 0 && IsWordToken(t[i], {"DEFAULT"})) break;
    }
    if (i + 1 >= t.size() || !IsWordToken(t[i], {"DEFAULT"})) continue;
    // The value: a text, or a number with its sign, in parentheses or not.
    size_t first = i + 1, last = first;
    size_t open = 0;
    while (first + open < t.size() && IsTypeMark(t[first + open], '(')) ++open;
    std::string value;
    const size_t at = first + open;
    if (at >= t.size()) continue;
    if (IsLiteralToken(t[at])) {
      value = LiteralValue(t[at]);
      last = at;
    } else {
      const auto number = std::find_if(reading.numbers.begin(), reading.numbers.end(),
                                       [&](const TNumberLiteral& n) { return n.begin == t[at].begin; });
      if (number == reading.numbers.end()) continue;
      if (number->negative) value += '-';
      value.append(sql, number->digits, number->end - number->digits);
      while (last + 1 < t.size() && t[last + 1].end <= number->wholeEnd) ++last;
      while (last + 1 < t.size() && t[last + 1].end <= number->end) ++last;
    }
    // Only the value stands in its parentheses.
    size_t closed = 0;
    while (closed < open && last + 1 < t.size() && IsTypeMark(t[last + 1], ')')) {
      ++closed;
      ++last;
    }
    if (closed != open) continue;
    SqliteStatement held(db, "SELECT ?");
    if (!held.Ok()) continue;
    held.Bind(1, value);
    if (held.Step() != SQLITE_ROW) continue;
    // A value of its own, which the check may read as a number.
    const std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)> kept(sqlite3_value_dup(held.Value(0)),
                                                                             &sqlite3_value_free);
    const ColumnType& type = column.type;
    if (!kept || !ColumnValueRefusal(kept.get(), type.code, type.length, type.precision, type.scale, type.qualifier))
      continue;
    const std::string written = sql.substr(t[i].begin, t[last].end - t[i].begin);
    throw platform::SqlError(StandinMessage(kMisfitDefault + column.name + ' ' +
                                            sql.substr(column.begin, column.end - column.begin) + ' ' + written));
  }
}

void AddDeclaredTypes(const std::string& sql, const std::vector<TDeclaredColumn>& columns,
                      std::vector<TSplice>& splices) {
  for (const TDeclaredColumn& column : columns) {
    if (sql.compare(column.begin, column.end - column.begin, column.text) == 0) continue;
    std::erase_if(splices, [&](const TSplice& s) { return s.begin < column.end && s.end > column.begin; });
    splices.push_back({column.begin, column.end, column.text});
  }
}

}  // namespace symfoware
