#include "standin/symfoware/catalogue/assignedliterals.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/rowkeyfit.h"

namespace symfoware {

namespace {

// The string literal that is the whole of a value, in parentheses or
// not; none for any other value.
std::optional<size_t> LoneLiteral(const std::vector<Token>& t, TValueTokens value) {
  while (value.first + 1 < value.second && IsMarkAt(t, value.first, '(') &&
         ClosingToken(t, value.first) == value.second + 1) {
    ++value.first;
    --value.second;
  }
  if (value.first != value.second || !IsLiteralToken(t[value.first])) return std::nullopt;
  return value.first;
}

// The type of the typed literal written as the string at token `at`;
// Unknown for a literal written as a plain string.
TTyped LiteralTyped(const std::vector<Token>& t, size_t at, const std::vector<TTypedLiteral>& typed) {
  if (typed.empty()) return {};
  const auto before = static_cast<size_t>(
      std::count_if(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), [&](const Token& token) {
        return token.text == t[at].text;
      }));
  for (const TTypedLiteral& literal : typed)
    if (literal.text == t[at].text && literal.before == before) return TypeOfDeclared(literal.type).value_or(TTyped{});
  return {};
}

}  // namespace

TAssignedLiterals AssignedLiterals(const TStatementNames& names, const TStatementReading& reading,
                                   const TWrittenValues& written, const std::vector<TTypedLiteral>& typed) {
  TAssignedLiterals assigned;
  if (!written.table) return assigned;
  const std::vector<Token>& t = reading.tokens;
  // Only a statement with a literal looks further.
  if (reading.numbers.empty() &&
      std::none_of(t.begin(), t.end(), [](const Token& token) { return IsLiteralToken(token); }))
    return assigned;
  // Each lone literal with its column's name, or its place where none is named.
  struct TFound {
    size_t token, last;
    const TNumberLiteral* number;
    std::string column;
    long long place;
  };
  std::vector<TFound> found;
  found.reserve(written.named.size() + (written.rows.empty() ? 0 : written.rows.front().size()));
  const auto add = [&](const TValueTokens& value, const std::string& column, size_t place) {
    if (const std::optional<size_t> literal = LoneLiteral(t, value)) {
      found.push_back({*literal, *literal, nullptr, column, static_cast<long long>(place)});
      return;
    }
    const TNumberLiteral* number = NumberLiteralOf(reading, value);
    if (!number) return;
    // Its pieces: the digits (or point) first, an exponent's last.
    size_t first = value.first;
    while (first < value.second && t[first].begin != number->digits) ++first;
    size_t last = first;
    while (last < value.second && t[last].end != number->end) ++last;
    if (t[first].begin == number->digits && t[last].end == number->end)
      found.push_back({first, last, number, column, static_cast<long long>(place)});
  };
  for (const auto& [column, value] : written.named) add(value, column, 0);
  for (const std::vector<TValueTokens>& row : written.rows)
    for (size_t i = 0; i < row.size(); ++i) add(row[i], {}, i + 1);
  if (written.query)
    for (const std::vector<TValueTokens>& row : SelectedValues(t, *written.query))
      for (size_t i = 0; i < row.size(); ++i) {
        if (i < written.columns.size())
          add(row[i], written.columns[i], 0);
        else if (written.columns.empty())
          add(row[i], {}, i + 1);
      }
  if (found.empty()) return assigned;
  assigned.reserve(found.size());
  const TQualifiedName& name = written.table->name;
  // Read where the catalogue is read: a transaction that has written rows
  // holds nothing of it for a statement new to it.
  for (const TTypedColumn& c : names.TypedColumns(name.schema.empty() ? names.Home(reading) : name.schema, name.name))
    for (const TFound& f : found) {
      if (f.column.empty() ? f.place != c.place : f.column != c.column) continue;
      assigned.push_back({f.token, f.last, f.number != nullptr, f.number && f.number->negative, c.code,
                          SizeValue(c.length), SizeValue(c.precision), SizeValue(c.scale),
                          SizeValue(c.qualifier), c.table + '.' + c.column,
                          f.number ? TTyped{} : LiteralTyped(t, f.token, typed), c.kind, c.check});
    }
  return assigned;
}

TAssignedLiterals SplicedLiterals(const TAssignedLiterals& assigned, const std::vector<Token>& read,
                                  const std::vector<TSplice>& splices, const std::vector<Token>& spliced) {
  // Where a token of the reading is in the spliced text; none where a
  // splice took it.
  const auto place = [&](size_t at_read) -> std::optional<size_t> {
    const Token& token = read[at_read];
    long long at = static_cast<long long>(token.begin);
    for (const TSplice& splice : splices) {
      if (splice.end <= token.begin)
        at += static_cast<long long>(splice.text.size()) - static_cast<long long>(splice.end - splice.begin);
      else if (splice.begin <= token.begin)
        return std::nullopt;
    }
    const auto there = std::lower_bound(spliced.begin(), spliced.end(), static_cast<size_t>(at),
                                        [](const Token& t, size_t begin) { return t.begin < begin; });
    if (there == spliced.end() || there->begin != static_cast<size_t>(at) || there->text != token.text)
      return std::nullopt;
    return static_cast<size_t>(there - spliced.begin());
  };
  TAssignedLiterals moved;
  for (const TAssignedLiteral& literal : assigned) {
    const std::optional<size_t> first = place(literal.token);
    const std::optional<size_t> last = literal.last == literal.token ? first : place(literal.last);
    // A number's pieces stay together, or it is left to its row.
    if (!first || !last || *last - *first != literal.last - literal.token) continue;
    TAssignedLiteral placed = literal;
    placed.token = *first;
    placed.last = *last;
    moved.push_back(std::move(placed));
  }
  return moved;
}

TAssignedChecks::~TAssignedChecks() {
  for (sqlite3_stmt* held : held_) sqlite3_finalize(held);
  sqlite3_close(db_);
}

sqlite3_stmt* TAssignedChecks::Reading(size_t count) {
  if (!db_ && sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string failure = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(SQLITE_NOMEM);
    sqlite3_close(db_);
    db_ = nullptr;
    throw platform::SqlError(StandinMessage(failure));
  }
  sqlite3_stmt*& held = held_[count - 1];
  if (held) return held;
  std::string select = "SELECT ?";
  for (size_t i = 1; i < count; ++i) select += ", ?";
  if (sqlite3_prepare_v3(db_, select.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &held, nullptr) != SQLITE_OK) {
    sqlite3_finalize(held);
    held = nullptr;
    throw platform::SqlError(StandinMessage(sqlite3_errmsg(db_)));
  }
  return held;
}

std::optional<std::string> TAssignedChecks::Refusal(const std::vector<Token>& tokens,
                                                    const TAssignedLiterals& assigned) {
  // The literals still written as literals, in the statement's order.
  std::array<const TAssignedLiteral*, kMostRead> batch{};
  size_t count = 0;
  const auto check = [&]() -> std::optional<std::string> {
    sqlite3_stmt* stmt = Reading(count);
    for (size_t i = 0; i < count; ++i)
      BindText(stmt, static_cast<int>(i) + 1, values_[i], SQLITE_STATIC);
    const int stepped = sqlite3_step(stmt);
    // Each a value of the step's row, which the check may read as a
    // number: the connection is this session's alone, and the row goes
    // with the reset.
    const char* refusal = nullptr;
    size_t refused = 0;
    for (size_t i = 0; stepped == SQLITE_ROW && i < count && !refusal; ++i) {
      const TAssignedLiteral& literal = *batch[i];
      sqlite3_value* value = sqlite3_column_value(stmt, static_cast<int>(i));
      // SQLite reads a number literal's text as its INTEGER, or a REAL.
      if (literal.number) sqlite3_value_numeric_type(value);
      refusal = ColumnValueRefusal(value, literal.check);
      refused = i;
    }
    const std::string failure = stepped == SQLITE_ROW ? std::string() : sqlite3_errmsg(db_);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (stepped != SQLITE_ROW) throw platform::SqlError(StandinMessage(failure));
    count = 0;
    if (refusal) return StandinMessage(refusal + batch[refused]->named);
    return std::nullopt;
  };
  for (const TAssignedLiteral& literal : assigned) {
    if (literal.last >= tokens.size()) continue;
    // A typed literal's type is its own whatever its text: its column
    // refuses it as its row would.
    if (AssignedAs(literal.column, literal.typed) == TAssignment::OtherType)
      return StandinMessage(kNotOfColumnType + literal.named);
    if (!literal.number) {
      if (!IsLiteralToken(tokens[literal.token])) continue;
      values_[count] = LiteralValue(tokens[literal.token]);
    } else {
      const Token& first = tokens[literal.token];
      if (first.kind != Token::Word || (!IsDigitByte(first.text[0]) && first.text[0] != '.')) continue;
      std::string& value = values_[count];
      value.clear();
      if (literal.negative) value += '-';
      for (size_t i = literal.token; i <= literal.last; ++i) value += tokens[i].text;
    }
    // Decided by its text alone, after the literals before it.
    if (const std::optional<const char*> decided = LiteralRefusal(values_[count], literal.number, literal.check)) {
      if (!*decided) continue;
      if (count > 0)
        if (std::optional<std::string> refusal = check()) return refusal;
      return StandinMessage(*decided + literal.named);
    }
    batch[count++] = &literal;
    if (count == kMostRead)
      if (std::optional<std::string> refusal = check()) return refusal;
  }
  if (count > 0) return check();
  return std::nullopt;
}

}  // namespace symfoware
