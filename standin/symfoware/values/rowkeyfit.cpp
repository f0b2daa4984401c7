#include "standin/symfoware/values/rowkeyfit.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "standin/symfoware/reading/correlation.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// The call that takes a sequence's next value, as the rewriter writes it.
constexpr char kNextValueWord[] = "NEXTVAL";

// Items a column list or a row of values usually holds at most.
constexpr size_t kUsualListItems = 16;

using TKeyValue = TValueTokens;

bool KeyMarkAt(const std::vector<Token>& t, size_t i, char c) {
  return i < t.size() && t[i].kind == Token::Punct && t[i].text[0] == c;
}

std::string KeyNameOf(const Token& t) { return t.kind == Token::Quoted ? t.text : FoldName(t.text); }

// The items of the parenthesized list at `open`, split at its commas; the
// token after its ")" goes into `after`.
std::vector<TKeyValue> ListItems(const std::vector<Token>& t, size_t open, size_t& after) {
  std::vector<TKeyValue> items;
  // Room for a usual list at once instead of growing by doubling.
  items.reserve(kUsualListItems);
  int depth = 0;
  size_t first = open + 1;
  for (size_t i = open; i < t.size(); ++i) {
    const bool close = KeyMarkAt(t, i, ')') && depth == 1;
    if (close || (depth == 1 && KeyMarkAt(t, i, ','))) {
      if (i > first) items.push_back({first, i - 1});
      first = i + 1;
    }
    depth += KeyMarkAt(t, i, '(') ? 1 : KeyMarkAt(t, i, ')') ? -1 : 0;
    if (close) {
      after = i + 1;
      return items;
    }
  }
  after = t.size();
  return items;
}

// What needs no fit: an integer as written, with its sign, or NULL.
bool FitsAsWritten(const std::vector<Token>& t, const TKeyValue& value) {
  size_t at = value.first;
  if (at < value.second && (KeyMarkAt(t, at, '-') || KeyMarkAt(t, at, '+'))) ++at;
  if (at != value.second) return false;
  const Token& v = t[at];
  return IsWordToken(v, {"NULL", "DEFAULT"}) ||
         (v.kind == Token::Word && std::all_of(v.text.begin(), v.text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

TWrittenValues InsertedValues(const TStatementReading& reading) {
  const std::vector<Token>& t = reading.tokens;
  TWrittenValues written;
  if (reading.tables.empty() || reading.tables.front().token == 0 ||
      !IsWordToken(t[reading.tables.front().token - 1], {"INTO"}))
    return written;
  const TTableReference& table = reading.tables.front();
  size_t at = table.token + (table.name.schema.empty() ? 1 : 3);
  std::vector<std::string> columns;
  if (KeyMarkAt(t, at, '(')) {
    const std::vector<TKeyValue> listed = ListItems(t, at, at);
    columns.reserve(listed.size());
    for (const TKeyValue& column : listed) columns.push_back(KeyNameOf(t[column.first]));
  }
  if (at < t.size() && IsWordToken(t[at], {"SELECT", "WITH"})) {
    written.table = &table;
    written.query = TKeyValue{at, KeyMarkAt(t, t.size() - 1, ';') ? t.size() - 2 : t.size() - 1};
    written.columns = std::move(columns);
    return written;
  }
  if (at >= t.size() || !IsWordToken(t[at], {"VALUES"})) return written;
  written.table = &table;
  written.valuesWord = at;
  for (++at; KeyMarkAt(t, at, '(');) {
    const size_t open = at;
    const std::vector<TKeyValue> row = ListItems(t, at, at);
    written.rowMarks.push_back({open, at - 1});
    if (columns.empty()) written.rows.push_back(row);
    written.named.reserve(written.named.size() + std::min(row.size(), columns.size()));
    for (size_t i = 0; i < row.size() && i < columns.size(); ++i) written.named.push_back({columns[i], row[i]});
    if (!KeyMarkAt(t, at, ',')) break;
    ++at;
  }
  return written;
}

TWrittenValues UpdatedValues(const TStatementReading& reading) {
  const std::vector<Token>& t = reading.tokens;
  TWrittenValues written;
  const std::optional<size_t> target = WrittenTableToken(reading);
  if (reading.kind != TStatementKind::Update || !target) return written;
  const auto table = std::find_if(reading.tables.begin(), reading.tables.end(),
                                  [&](const TTableReference& ref) { return ref.token == *target; });
  if (table == reading.tables.end()) return written;
  written.table = &*table;
  size_t at = table->token;
  while (at < t.size() && !IsWordToken(t[at], {"SET"})) ++at;
  // "<column> = <value>" items up to the WHERE, outside parentheses.
  int depth = 0;
  size_t first = at + 1;
  for (size_t i = first; i <= t.size(); ++i) {
    const bool end = i == t.size() || (depth == 0 && (KeyMarkAt(t, i, ';') || IsWordToken(t[i], {"WHERE", "FROM"})));
    if (end || (depth == 0 && KeyMarkAt(t, i, ','))) {
      if (i > first + 2 && t[first].kind != Token::Punct && KeyMarkAt(t, first + 1, '='))
        written.named.push_back({KeyNameOf(t[first]), {first + 2, i - 1}});
      first = i + 1;
    }
    if (end) break;
    depth += KeyMarkAt(t, i, '(') ? 1 : KeyMarkAt(t, i, ')') ? -1 : 0;
  }
  return written;
}

// The table's number of columns.
const char kColumnCountSql[] = "SELECT count(*) FROM main.pragma_table_info(?1, ?2)";
// The name the rows of a query written into a key are read under, and
// that of each of its columns, numbered.
const char kKeyedRows[] = "STANDIN_KEYED";
const char kKeyedColumn[] = "STANDIN_C";

// The query's rows read again with the key's column fitted:
// WITH <rows>(<columns>) AS (<query>) SELECT <columns, the key's fitted> FROM <rows>.
void FitQueryKey(sqlite3* db, const std::vector<Token>& t, const TWrittenValues& written, const std::string& schema,
                 const std::pair<int, std::string>& key, const std::string& named, std::vector<TSplice>& splices) {
  size_t count = written.columns.size();
  size_t keyAt = static_cast<size_t>(key.first);
  if (count == 0) {
    SqliteStatement columns(db, kColumnCountSql);
    if (!columns.Ok()) return;
    columns.Bind(1, written.table->name.name);
    columns.Bind(2, schema);
    if (columns.Step() != SQLITE_ROW) return;
    count = static_cast<size_t>(columns.Int(0));
  } else {
    keyAt = static_cast<size_t>(std::find(written.columns.begin(), written.columns.end(), key.second) -
                                written.columns.begin());
  }
  if (keyAt >= count) return;
  std::string declared, selected;
  for (size_t i = 0; i < count; ++i) {
    const std::string column = kKeyedColumn + std::to_string(i + 1);
    declared += (i ? ", " : "") + column;
    selected += (i ? ", " : "") + (i == keyAt ? std::string(kRowKeyFitFunction) + '(' + column + named : column);
  }
  splices.push_back({t[written.query->first].begin, t[written.query->first].begin,
                     "WITH " + std::string(kKeyedRows) + " (" + declared + ") AS ("});
  splices.push_back({t[written.query->second].end, t[written.query->second].end,
                     ") SELECT " + selected + " FROM " + kKeyedRows});
}

// The columns of a table that keep numbers as integers or doubles, with
// the digits each keeps after the point: SMALLINT and INTEGER none, a
// DECIMAL or NUMERIC no wider than a double its scale (a wider one keeps
// its digits as text).
const char kRoundedColumnsSql[] =
    "SELECT C.COLUMN_NAME, C.ORDINAL_POSITION, CASE WHEN C.DATA_TYPE IN ('SI', 'IN') THEN 0 ELSE C.NUMERIC_SCALE "
    "END FROM RDBII_SYSTEM.RDBII_COLUMN C JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE "
    "WHERE T.SCHEMA_NAME = ?1 AND T.TABLE_NAME = ?2 AND (C.DATA_TYPE IN ('SI', 'IN') OR (C.DATA_TYPE IN ('DE', 'NU') "
    "AND C.NUMERIC_PRECISION <= ?3))";

}  // namespace

const TNumberLiteral* NumberLiteralOf(const TStatementReading& reading, TValueTokens value) {
  const std::vector<Token>& t = reading.tokens;
  while (value.first < value.second && KeyMarkAt(t, value.first, '(') && KeyMarkAt(t, value.second, ')')) {
    size_t after = 0;
    ListItems(t, value.first, after);
    if (after != value.second + 1) break;  // "(a) + (b)": the first closes before the end
    ++value.first;
    --value.second;
  }
  for (const TNumberLiteral& number : reading.numbers)
    if (number.begin == t[value.first].begin && number.wholeEnd == t[value.second].end) return &number;
  return nullptr;
}

namespace {

// A name that may follow a value as its column's name.
bool IsAliasToken(const Token& t) {
  return t.kind == Token::Quoted ||
         (t.kind == Token::Word && std::isalpha(static_cast<unsigned char>(t.text[0])) &&
          !IsWordToken(t, {"END", "NULL", "AND", "OR", "NOT", "IS", "ELSE", "THEN"}));
}

// Where the query's own SELECT starts, past the WITH before it: WITH
// [RECURSIVE] <name> [(<columns>)] AS [[NOT] MATERIALIZED] (<query>), ...;
// the query's end + 1 where it does not read so.
size_t PastWith(const std::vector<Token>& t, const TKeyValue& query) {
  size_t at = query.first;
  if (!IsWordToken(t[at], {"WITH"})) return at;
  const size_t end = query.second + 1;
  if (++at < end && IsWordToken(t[at], {"RECURSIVE"})) ++at;
  while (at < end) {
    ++at;  // the name
    if (KeyMarkAt(t, at, '(')) at = ClosingToken(t, at);
    if (at >= end || !IsWordToken(t[at], {"AS"})) return end;
    ++at;
    if (at < end && IsWordToken(t[at], {"NOT"})) ++at;
    if (at < end && IsWordToken(t[at], {"MATERIALIZED"})) ++at;
    if (!KeyMarkAt(t, at, '(')) return end;
    at = ClosingToken(t, at);
    if (!KeyMarkAt(t, at, ',')) return at;
    ++at;
  }
  return end;
}

// The select lists of the query: of its first SELECT (past a WITH) and of
// each SELECT its UNION, EXCEPT or INTERSECT joins at the same depth.
std::vector<std::vector<TKeyValue>> SelectedLists(const std::vector<Token>& t, const TKeyValue& query) {
  std::vector<std::vector<TKeyValue>> lists;
  const size_t start = PastWith(t, query);
  if (start > query.second || !IsWordToken(t[start], {"SELECT"})) return lists;
  int depth = 0;
  std::vector<TKeyValue>* list = nullptr;
  size_t first = 0;
  for (size_t i = start; i <= query.second + 1; ++i) {
    const bool end = i > query.second;
    if (!end && depth == 0 && IsWordToken(t[i], {"SELECT"})) {
      lists.emplace_back();
      list = &lists.back();
      first = i + 1;
      if (first <= query.second && IsWordToken(t[first], {"DISTINCT", "ALL"})) ++first;
      continue;
    }
    const bool listEnd = end || (depth == 0 && (IsWordToken(t[i], {"FROM", "WHERE", "GROUP", "HAVING", "ORDER",
                                                                     "UNION", "EXCEPT", "INTERSECT", "LIMIT"})));
    if (list && (listEnd || (depth == 0 && KeyMarkAt(t, i, ',')))) {
      if (i > first) list->push_back({first, i - 1});
      first = i + 1;
      if (listEnd) list = nullptr;
    }
    if (end) break;
    depth += KeyMarkAt(t, i, '(') ? 1 : KeyMarkAt(t, i, ')') ? -1 : 0;
  }
  return lists;
}

}  // namespace

std::vector<std::vector<TValueTokens>> SelectedValues(const std::vector<Token>& t, const TValueTokens& query) {
  std::vector<std::vector<TKeyValue>> lists = SelectedLists(t, query);
  for (std::vector<TKeyValue>& list : lists)
    for (TKeyValue& value : list) {
      // A column's name given in the list is no part of its value.
      if (value.second >= value.first + 2 && IsWordToken(t[value.second - 1], {"AS"}))
        value.second -= 2;
      else if (value.second > value.first && IsAliasToken(t[value.second]) &&
               (t[value.second - 1].kind != Token::Punct || KeyMarkAt(t, value.second - 1, ')')))
        --value.second;
    }
  return lists;
}

TWrittenValues WrittenValues(const TStatementReading& reading) {
  if (reading.kind == TStatementKind::Insert) return InsertedValues(reading);
  if (reading.kind == TStatementKind::Update) return UpdatedValues(reading);
  return {};
}

void AddWideLiteralFits(sqlite3* db, const TStatementNames& names, const TStatementReading& reading,
                        const std::string& sql, std::vector<TSplice>& splices) {
  if (reading.kind != TStatementKind::Insert && reading.kind != TStatementKind::Update) return;
  const auto digitsOf = [&](const TNumberLiteral& number) {
    return std::string_view(sql).substr(number.digits, number.end - number.digits);
  };
  // Only a number wider than a double is fitted.
  if (std::none_of(reading.numbers.begin(), reading.numbers.end(),
                   [&](const TNumberLiteral& number) { return LosesDigits(digitsOf(number)); }))
    return;
  const TWrittenValues written = WrittenValues(reading);
  if (!written.table) return;
  // The wide literals, each with its column's name or place; a value that
  // holds one in an expression, with no literal.
  struct TWide {
    const TNumberLiteral* number;
    std::string column;
    size_t place;
    TKeyValue value;
  };
  std::vector<TWide> wide;
  const std::vector<Token>& t = reading.tokens;
  const auto add = [&](const TKeyValue& value, std::string column, size_t place) {
    if (const TNumberLiteral* number = NumberLiteralOf(reading, value)) {
      if (LosesDigits(digitsOf(*number))) wide.push_back({number, std::move(column), place, value});
      return;
    }
    if (std::any_of(reading.numbers.begin(), reading.numbers.end(), [&](const TNumberLiteral& number) {
          return number.begin >= t[value.first].begin && number.wholeEnd <= t[value.second].end &&
                 LosesDigits(digitsOf(number));
        }))
      wide.push_back({nullptr, std::move(column), place, value});
  };
  for (const auto& [column, value] : written.named) add(value, column, 0);
  for (const std::vector<TKeyValue>& row : written.rows)
    for (size_t i = 0; i < row.size(); ++i) add(row[i], {}, i + 1);
  if (written.query)
    for (const std::vector<TKeyValue>& row : SelectedValues(reading.tokens, *written.query))
      for (size_t i = 0; i < row.size(); ++i) {
        if (i < written.columns.size())
          add(row[i], written.columns[i], 0);
        else if (written.columns.empty())
          add(row[i], {}, i + 1);
      }
  if (wide.empty()) return;
  const TQualifiedName& name = written.table->name;
  SqliteStatement columns(db, kRoundedColumnsSql);
  if (!columns.Ok()) return;
  columns.Bind(1, name.schema.empty() ? names.Home(reading) : name.schema);
  columns.Bind(2, name.name);
  columns.Bind(3, static_cast<long long>(kDoubleDigits));
  struct TRounded {
    std::string column;
    size_t place;
    long long scale;
  };
  std::vector<TRounded> rounded;
  while (columns.Step() == SQLITE_ROW)
    rounded.push_back({columns.Text(0), static_cast<size_t>(columns.Int(1)), columns.Int(2)});
  for (const TWide& w : wide) {
    const auto column = std::find_if(rounded.begin(), rounded.end(), [&](const TRounded& r) {
      return w.column.empty() ? r.place == w.place : r.column == w.column;
    });
    if (column == rounded.end()) continue;
    // An expression is reckoned from the literal's exact digits and rounded
    // to the column's scale by a CAST, as wide as a decimal goes: the
    // column then takes or refuses the value as any other.
    if (!w.number) {
      splices.push_back({t[w.value.first].begin, t[w.value.first].begin, "CAST(("});
      splices.push_back({t[w.value.second].end, t[w.value.second].end,
                         ") AS DECIMAL(" + std::to_string(kMostDecimalDigits) + ", " + std::to_string(column->scale) +
                             "))"});
      continue;
    }
    std::optional<TDecimal> value = ParseDecimal(digitsOf(*w.number));
    if (!value) continue;
    value->Negative = w.number->negative;
    // Still too wide, it is the column's to refuse: written as text, as
    // every such literal is, it is read as the number it is.
    splices.push_back({w.number->begin, w.number->wholeEnd, RoundedWideLiteral(std::move(*value), column->scale)});
  }
}

void AddRowKeyFits(sqlite3* db, const TStatementNames& names, const TStatementReading& reading,
                   const TWrittenValues& written, std::vector<TSplice>& splices) {
  if (!written.table) return;
  const std::vector<Token>& t = reading.tokens;
  // Only a value that may be no integer needs the key looked up.
  bool plain = std::all_of(written.named.begin(), written.named.end(),
                           [&](const auto& named) { return FitsAsWritten(t, named.second); });
  for (const std::vector<TKeyValue>& row : written.rows)
    plain = plain && std::all_of(row.begin(), row.end(), [&](const TKeyValue& v) { return FitsAsWritten(t, v); });
  if (plain && !written.query) return;
  const TQualifiedName& name = written.table->name;
  const std::string& schema = name.schema.empty() ? names.Home(reading) : name.schema;
  const std::optional<std::pair<int, std::string>>& key = names.RowNumberKey(schema, name.name);
  if (!key) return;
  const std::string named = ", " + TextLiteral(name.name) + ", " + TextLiteral(key->second) + ')';
  if (written.query) return FitQueryKey(db, t, written, schema, *key, named, splices);
  bool drawn = false;
  const auto fit = [&](const TKeyValue& value) {
    if (FitsAsWritten(t, value)) return;
    splices.push_back({t[value.first].begin, t[value.first].begin, std::string(kRowKeyFitFunction) + '('});
    splices.push_back({t[value.second].end, t[value.second].end, named});
    for (size_t i = value.first; i <= value.second; ++i) drawn = drawn || IsWordToken(t[i], {kNextValueWord});
  };
  for (const auto& [column, value] : written.named)
    if (column == key->second) fit(value);
  for (const std::vector<TKeyValue>& row : written.rows)
    if (static_cast<size_t>(key->first) < row.size()) fit(row[static_cast<size_t>(key->first)]);
  // SQLite reckons the key of a row of one VALUES twice where the table has
  // a BEFORE INSERT trigger (the checks' own): a sequence's next value
  // there would take two numbers. Rows of a query are reckoned once.
  if (!drawn || !written.valuesWord || written.rowMarks.size() != 1) return;
  const auto [open, close] = written.rowMarks.front();
  splices.push_back({t[*written.valuesWord].begin, t[*written.valuesWord].end, "SELECT"});
  splices.push_back({t[open].begin, t[open].end, {}});
  splices.push_back({t[close].begin, t[close].end, {}});
}

}  // namespace symfoware
