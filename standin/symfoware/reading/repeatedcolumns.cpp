#include "standin/symfoware/reading/repeatedcolumns.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

const char kRepeatedColumn[] = "JYP9051E 同じ列が複数回指定されています: ";

// Columns a statement usually names at most: its list's room made at once.
constexpr size_t kUsualColumns = 16;

bool IsListMark(const Token& token, char c) { return token.kind == Token::Punct && token.text[0] == c; }

// The column a name token reads: an unquoted one folded, a quoted one as
// written.
std::string ColumnOf(const Token& token) { return token.kind == Token::Quoted ? token.text : FoldName(token.text); }

// Reads the name at i (its last part when qualified) into `columns`; the
// index of its last token.
size_t ReadName(const std::vector<Token>& t, size_t i, std::vector<std::string>& columns) {
  while (i + 2 < t.size() && IsListMark(t[i + 1], '.') && t[i + 2].kind != Token::Punct) i += 2;
  columns.push_back(ColumnOf(t[i]));
  return i;
}

// Refused naming the first column that repeats one before it.
void RefuseRepeats(const std::vector<std::string>& columns) {
  // The places in the order of their names, each name's in the order written.
  std::vector<size_t> order(columns.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int compared = columns[a].compare(columns[b]);
    return compared != 0 ? compared < 0 : a < b;
  });
  std::optional<size_t> repeat;
  for (size_t k = 1; k < order.size(); ++k)
    if (columns[order[k]] == columns[order[k - 1]]) repeat = std::min(repeat.value_or(order[k]), order[k]);
  if (repeat) throw platform::SqlError(StandinMessage(kRepeatedColumn + std::string("\"") + columns[*repeat] + "\""));
}

// INSERT INTO t (a, b, ...): the names between the parentheses that follow
// the table's name, unless a query opens them.
std::vector<std::string> InsertColumns(const std::vector<Token>& t) {
  std::vector<std::string> columns;
  columns.reserve(kUsualColumns);
  size_t open = 0;
  while (open < t.size() && !IsListMark(t[open], '(')) {
    if (IsWordToken(t[open], {"VALUES", "SELECT", "WITH", "DEFAULT"})) return columns;
    ++open;
  }
  if (open + 1 >= t.size() || IsWordToken(t[open + 1], {"SELECT", "WITH", "VALUES"})) return columns;
  for (size_t i = open + 1; i < t.size() && !IsListMark(t[i], ')'); ++i)
    if (t[i].kind != Token::Punct) i = ReadName(t, i, columns);
  return columns;
}

// UPDATE t SET a = ..., b = ...: the name that starts each assignment of
// the SET clause; a parenthesised list of names is read whole.
std::vector<std::string> UpdateColumns(const std::vector<Token>& t) {
  std::vector<std::string> columns;
  columns.reserve(kUsualColumns);
  size_t i = 0;
  while (i < t.size() && !IsWordToken(t[i], {"SET"})) ++i;
  int depth = 0;
  bool itemStart = true;
  for (++i; i < t.size(); ++i) {
    const Token& token = t[i];
    if (depth == 0 && IsWordToken(token, {"WHERE", "FROM", "RETURNING"})) break;
    if (itemStart && IsListMark(token, '(')) {
      for (++i; i < t.size() && !IsListMark(t[i], ')'); ++i)
        if (t[i].kind != Token::Punct) i = ReadName(t, i, columns);
      itemStart = false;
      continue;
    }
    if (itemStart && token.kind != Token::Punct) {
      i = ReadName(t, i, columns);
      itemStart = false;
      continue;
    }
    itemStart = false;
    if (IsListMark(token, '(')) ++depth;
    if (IsListMark(token, ')')) --depth;
    if (depth == 0 && IsListMark(token, ',')) itemStart = true;
  }
  return columns;
}

}  // namespace

void RefuseRepeatedColumns(const TStatementReading& reading) {
  if (reading.kind == TStatementKind::Insert) RefuseRepeats(InsertColumns(reading.tokens));
  if (reading.kind == TStatementKind::Update) RefuseRepeats(UpdateColumns(reading.tokens));
}

}  // namespace symfoware
