#include "standin/symfoware/reading/grouping.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/correlation.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/quantified.h"

namespace symfoware {

namespace {
namespace grouping {

const char kUngrouped[] = "JYP9093E グループ化されていない列は集合関数の外には指定できません: ";

const char* const kAggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
// SQLite also has these as functions of several values, which aggregate nothing.
const char* const kAlsoScalar[] = {"MIN", "MAX"};
// Words of an expression that name no column: operators, CASE, the
// special values, and the words of types (after CAST's AS) and intervals.
const char* const kNoColumnWords[] = {
    "ALL",       "AND",      "ANY",        "AS",       "ASC",          "BETWEEN",           "BOTH",
    "BY",        "CASE",     "CAST",       "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER",
    "DESC",      "DISTINCT", "ELSE",       "END",      "ESCAPE",       "EXISTS",            "FALSE",
    "FOR",       "FROM",     "IN",         "IS",       "LEADING",      "LIKE",              "LOCALTIME",
    "LOCALTIMESTAMP", "NOT", "NULL",       "OR",       "SESSION_USER", "SOME",              "SYSTEM_USER",
    "THEN",      "TRAILING", "TRUE",       "UNKNOWN",  "USER",         "WHEN",              "CHAR",
    "CHARACTER", "VARCHAR",  "NCHAR",      "NATIONAL", "VARYING",      "DECIMAL",           "NUMERIC",
    "INTEGER",   "INT",      "SMALLINT",   "REAL",     "FLOAT",        "DOUBLE",            "PRECISION",
    "DATE",      "TIME",     "TIMESTAMP",  "INTERVAL", "YEAR",         "MONTH",             "DAY",
    "HOUR",      "MINUTE",   "SECOND",     "TO",       "BLOB",         "BINARY",            "LARGE",
    "OBJECT",    "ZONE",     "WITH",       "WITHOUT"};
// Words at a query block's own level that end its select list, its GROUP
// BY or its HAVING.
const char* const kClauseWords[] = {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "WINDOW"};
const char* const kSetWords[] = {"UNION", "EXCEPT", "INTERSECT"};
// Before the parenthesis of a block whose rows are a table's: such a block
// reads no outer query's columns.
const char* const kSourceWords[] = {"FROM", "JOIN", "AS", "UNION", "EXCEPT", "INTERSECT"};

// Words of a FROM clause after a table that are no correlation name.
const char* const kJoinWords[] = {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL",
                                  "ON", "USING", "WHERE", "GROUP", "HAVING", "ORDER", "WINDOW"};

using TokenList = std::vector<Token>;

// Token indices [begin, end).
struct Span {
  size_t begin = 0;
  size_t end = 0;
};

template <size_t N>
bool Among(const Token& t, const char* const (&words)[N]) {
  if (t.kind != Token::Word) return false;
  return std::any_of(std::begin(words), std::end(words),
                     [&](const char* w) { return strcasecmp(t.text.c_str(), w) == 0; });
}

bool Mark(const TokenList& t, size_t i, char c) {
  return i < t.size() && t[i].kind == Token::Punct && t[i].text[0] == c;
}

bool Literal(const Token& t) {
  return t.kind == Token::Word && (t.text[0] == '\'' || std::isdigit(static_cast<unsigned char>(t.text[0])));
}

bool NameToken(const Token& t) { return t.kind == Token::Quoted || (t.kind == Token::Word && !Literal(t)); }

// A word or quoted name that may name a column.
bool ColumnWord(const TokenList& t, size_t i) {
  return i < t.size() && NameToken(t[i]) && !Among(t[i], kNoColumnWords);
}

std::string PartName(const Token& t) { return t.kind == Token::Quoted ? t.text : FoldName(t.text); }

bool OpensQuery(const TokenList& t, size_t i) {
  return Mark(t, i, '(') && i + 1 < t.size() && IsWordToken(t[i + 1], {"SELECT", "WITH"});
}

// An aggregate's call at `i`.
bool Aggregate(const TokenList& t, size_t i) {
  if (!Mark(t, i + 1, '(') || !Among(t[i], kAggregates)) return false;
  if (!Among(t[i], kAlsoScalar)) return true;
  const size_t close = ClosingToken(t, i + 1);
  for (size_t j = i + 2; j + 1 < close; ++j) {
    if (Mark(t, j, '(')) j = ClosingToken(t, j) - 1;
    else if (Mark(t, j, ',')) return false;
  }
  return true;
}

// A quantified comparison as SQLite runs it, its CASE at `i`: x stands at
// the level of the CASE (its columns and aggregates are the block's), the
// query is a subquery of it, and the rest is the stand-in's.
std::optional<TQuantifiedForm> QuantifiedCase(const TokenList& t, size_t i) {
  return IsWordToken(t[i], {"CASE"}) ? QuantifiedFormAt(t, i) : std::nullopt;
}

// The parts of a column's name: its qualifiers, then its own.
using ColumnRef = std::vector<std::string>;

std::string Written(const ColumnRef& ref) {
  std::string text;
  for (const std::string& part : ref) text += (text.empty() ? "" : ".") + part;
  return text;
}

// The columns the span reads itself: none inside an aggregate or a
// subquery (with `nested`, those too), no alias or type after AS, no
// function's name.
std::vector<ColumnRef> ColumnsIn(const TokenList& t, Span s, bool nested = false) {
  std::vector<ColumnRef> refs;
  for (size_t i = s.begin; i < s.end; ++i) {
    if (const std::optional<TQuantifiedForm> form = QuantifiedCase(t, i)) {
      for (const Span part : {Span{form->operand, form->sign}, Span{form->open, form->close + 1}})
        for (ColumnRef& ref : ColumnsIn(t, part, nested)) refs.push_back(std::move(ref));
      i = form->end;
      continue;
    }
    if (nested && (OpensQuery(t, i) || Aggregate(t, i))) continue;
    if (OpensQuery(t, i)) {
      i = ClosingToken(t, i) - 1;
    } else if (Aggregate(t, i)) {
      i = ClosingToken(t, i + 1) - 1;
    } else if (IsWordToken(t[i], {"AS"})) {
      ++i;
    } else if (ColumnWord(t, i) && !Mark(t, i + 1, '(') && (i == 0 || !Mark(t, i - 1, '.'))) {
      // X'0A' and the like: a prefix glued to a literal.
      if (i + 1 < t.size() && Literal(t[i + 1]) && t[i].end == t[i + 1].begin) continue;
      ColumnRef ref{PartName(t[i])};
      size_t j = i;
      while (Mark(t, j + 1, '.') && j + 2 < t.size() && NameToken(t[j + 2])) {
        j += 2;
        ref.push_back(PartName(t[j]));
      }
      i = j;
      // "T.*" and a routine's call read no one column.
      if (!Mark(t, j + 1, '.') && !Mark(t, j + 1, '(')) refs.push_back(std::move(ref));
    }
  }
  return refs;
}

// The span cut at the commas of its own level.
std::vector<Span> Items(const TokenList& t, Span s) {
  std::vector<Span> items;
  size_t start = s.begin;
  for (size_t i = s.begin; i < s.end; ++i) {
    if (Mark(t, i, '(')) {
      i = ClosingToken(t, i) - 1;
    } else if (Mark(t, i, ',')) {
      items.push_back({start, i});
      start = i + 1;
    }
  }
  if (start < s.end) items.push_back({start, s.end});
  return items;
}

bool SameTokens(const TokenList& t, Span a, Span b) {
  if (a.end - a.begin != b.end - b.begin) return false;
  for (size_t k = 0; k < a.end - a.begin; ++k) {
    const Token& x = t[a.begin + k];
    const Token& y = t[b.begin + k];
    const bool same = x.kind == Token::Word ? strcasecmp(x.text.c_str(), y.text.c_str()) == 0 : x.text == y.text;
    if (x.kind != y.kind || !same) return false;
  }
  return true;
}

// A select item's number written alone ("GROUP BY 2").
std::optional<size_t> Position(const TokenList& t, Span s) {
  // More digits than any select list has items.
  constexpr size_t kMostDigits = 6;
  if (s.end - s.begin != 1) return std::nullopt;
  const std::string& text = t[s.begin].text;
  if (t[s.begin].kind != Token::Word || text.size() > kMostDigits ||
      !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  return std::stoul(text);
}

// A select item: its expression, and the name given to it.
struct SelectItem {
  Span expression;
  std::optional<std::string> alias;
};

SelectItem ItemOf(const TokenList& t, Span s) {
  if (s.end - s.begin >= 2) {
    const size_t last = s.end - 1;
    const bool named = ColumnWord(t, last);
    if (named && IsWordToken(t[last - 1], {"AS"})) return {{s.begin, last - 1}, PartName(t[last])};
    if (named && (Mark(t, last - 1, ')') || t[last - 1].kind != Token::Punct))
      return {{s.begin, last}, PartName(t[last])};
  }
  return {s, std::nullopt};
}

// One query block from its SELECT: its clauses at its own level.
struct Block {
  Span list;
  Span from;
  std::optional<Span> groupBy;
  std::optional<Span> having;
  bool window = false;
  // Inside an expression: a column may be an outer query's.
  bool outerColumns = false;
  // Where the block ends: its ")", a set operator or the statement's end.
  size_t end = 0;
};

Block ReadBlock(const TokenList& t, size_t select) {
  Block b;
  std::vector<size_t> clauses;
  size_t end = t.size();
  for (size_t i = select + 1; i < t.size(); ++i) {
    if (Mark(t, i, '(')) {
      i = ClosingToken(t, i) - 1;
      continue;
    }
    if (Mark(t, i, ')') || Mark(t, i, ';') || Among(t[i], kSetWords)) {
      end = i;
      break;
    }
    if (IsWordToken(t[i], {"OVER"})) b.window = true;
    const bool needsBy = IsWordToken(t[i], {"GROUP", "ORDER"});
    if (Among(t[i], kClauseWords) && (!needsBy || (i + 1 < t.size() && IsWordToken(t[i + 1], {"BY"}))))
      clauses.push_back(i);
  }
  const bool quantified = select + 1 < end && IsWordToken(t[select + 1], {"DISTINCT", "ALL"});
  b.list = {quantified ? select + 2 : select + 1, clauses.empty() ? end : clauses.front()};
  for (size_t k = 0; k < clauses.size(); ++k) {
    const size_t at = clauses[k];
    const size_t next = k + 1 < clauses.size() ? clauses[k + 1] : end;
    if (IsWordToken(t[at], {"FROM"})) b.from = {at + 1, next};
    if (IsWordToken(t[at], {"GROUP"})) b.groupBy = Span{at + 2, next};
    if (IsWordToken(t[at], {"HAVING"})) b.having = Span{at + 1, next};
  }
  b.outerColumns = select > 1 && Mark(t, select - 1, '(') && !Among(t[select - 2], kSourceWords);
  b.end = end;
  return b;
}

// The names a FROM clause gives its tables' columns: each table's
// correlation name, or the table's own name (with its schema where
// written) without one.
std::vector<TQualifiedName> RangeNames(const TokenList& t, Span from) {
  std::vector<TQualifiedName> names;
  bool itemStarts = true;
  for (size_t i = from.begin; i < from.end; ++i) {
    if (Mark(t, i, '(')) {
      // A derived table: only its correlation name follows.
      i = ClosingToken(t, i) - 1;
      itemStarts = false;
      if (i + 1 < from.end && IsWordToken(t[i + 1], {"AS"})) ++i;
      if (i + 1 < from.end && ColumnWord(t, i + 1) && !Among(t[i + 1], kJoinWords))
        names.push_back({"", PartName(t[++i])});
      continue;
    }
    if (Mark(t, i, ',') || IsWordToken(t[i], {"JOIN"})) {
      itemStarts = true;
      continue;
    }
    if (!itemStarts || !NameToken(t[i])) continue;
    itemStarts = false;
    size_t j = i;
    while (Mark(t, j + 1, '.') && j + 2 < from.end && NameToken(t[j + 2])) j += 2;
    TQualifiedName name{j > i ? PartName(t[j - 2]) : "", PartName(t[j])};
    if (j + 1 < from.end && IsWordToken(t[j + 1], {"AS"})) ++j;
    if (j + 1 < from.end && ColumnWord(t, j + 1) && !Among(t[j + 1], kJoinWords)) name = {"", PartName(t[++j])};
    names.push_back(std::move(name));
    i = j;
  }
  return names;
}

// The same by their last parts, as a column's qualifier names them.
std::vector<std::string> Qualifiers(const TokenList& t, Span from) {
  std::vector<std::string> names;
  for (TQualifiedName& name : RangeNames(t, from)) names.push_back(std::move(name.name));
  return names;
}

// The columns the subqueries of the span (outside its own aggregates)
// read of the block whose FROM names `own`: qualified by one of those
// names where no FROM inside the subquery gives the name again.
std::vector<ColumnRef> CorrelatedIn(const TokenList& t, Span s, const std::vector<std::string>& own) {
  std::vector<ColumnRef> refs;
  for (size_t i = s.begin; i < s.end; ++i) {
    if (const std::optional<TQuantifiedForm> form = QuantifiedCase(t, i)) {
      for (const Span part : {Span{form->operand, form->sign}, Span{form->open, form->close + 1}})
        for (ColumnRef& ref : CorrelatedIn(t, part, own)) refs.push_back(std::move(ref));
      i = form->end;
      continue;
    }
    if (Aggregate(t, i)) {
      i = ClosingToken(t, i + 1) - 1;
      continue;
    }
    if (!OpensQuery(t, i)) continue;
    const Span inner{i + 1, ClosingToken(t, i) - 1};
    std::vector<std::string> shadowed;
    for (size_t k = inner.begin; k < inner.end; ++k)
      if (IsWordToken(t[k], {"SELECT"}))
        for (std::string& name : Qualifiers(t, ReadBlock(t, k).from)) shadowed.push_back(std::move(name));
    const auto among = [](const std::vector<std::string>& names, const std::string& name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (ColumnRef& ref : ColumnsIn(t, inner, true))
      if (ref.size() > 1 && among(own, ref[ref.size() - 2]) && !among(shadowed, ref[ref.size() - 2]))
        refs.push_back(std::move(ref));
    i = inner.end;
  }
  return refs;
}

// Whether the span holds an aggregate of its own block.
bool HasAggregate(const TokenList& t, Span s) {
  for (size_t i = s.begin; i < s.end; ++i) {
    if (const std::optional<TQuantifiedForm> form = QuantifiedCase(t, i)) {
      if (HasAggregate(t, {form->operand, form->sign})) return true;
      i = form->end;
    } else if (OpensQuery(t, i)) i = ClosingToken(t, i) - 1;
    else if (Aggregate(t, i)) return true;
  }
  return false;
}

void CheckBlock(const TokenList& t, size_t select) {
  const Block b = ReadBlock(t, select);
  // A block grouped by GROUP BY or by an aggregate of its own. An
  // aggregate in GROUP BY, or HAVING in a block that groups nothing, gets
  // SQLite's own refusal in the server's words.
  if (b.window || (b.groupBy && HasAggregate(t, *b.groupBy))) return;
  if (!b.groupBy && !HasAggregate(t, b.list) && !(b.having && HasAggregate(t, *b.having))) return;
  // What GROUP BY names: columns by name (with their correlation names
  // when written), select items by position, and expressions a select
  // item repeats.
  std::vector<ColumnRef> names;
  std::vector<size_t> positions;
  std::vector<Span> expressions;
  if (b.groupBy)
    for (const Span& item : Items(t, *b.groupBy)) {
      const std::vector<ColumnRef> refs = ColumnsIn(t, item);
      if (const std::optional<size_t> position = Position(t, item))
        positions.push_back(*position);
      else if (refs.size() == 1 && item.end - item.begin == 2 * refs.front().size() - 1)
        names.push_back(refs.front());
      else
        expressions.push_back(item);
    }
  // A column is grouped by its name; where both name a correlation, by the
  // same one (an unqualified name may be any table's).
  const auto grouped = [&](const ColumnRef& ref) {
    return std::any_of(names.begin(), names.end(), [&](const ColumnRef& name) {
      return name.back() == ref.back() &&
             (name.size() == 1 || ref.size() == 1 || name[name.size() - 2] == ref[ref.size() - 2]);
    });
  };
  // A column an outer query may give is checked only where the block's own
  // FROM names its qualifier.
  const std::vector<std::string> own = b.outerColumns ? Qualifiers(t, b.from) : std::vector<std::string>();
  const auto ownColumn = [&](const ColumnRef& ref) {
    return !b.outerColumns || (ref.size() > 1 && std::find(own.begin(), own.end(), ref[ref.size() - 2]) != own.end());
  };
  // A subquery's column of this block's FROM is one of this block's.
  const std::vector<std::string> qualifiers = Qualifiers(t, b.from);
  const auto refuseIn = [&](Span s, const std::vector<std::string>& aliases) {
    for (const ColumnRef& ref : ColumnsIn(t, s))
      if (ownColumn(ref) && !grouped(ref) &&
          (ref.size() > 1 || std::find(aliases.begin(), aliases.end(), ref.back()) == aliases.end()))
        throw platform::SqlError(StandinMessage(kUngrouped + Written(ref)));
    for (const ColumnRef& ref : CorrelatedIn(t, s, qualifiers))
      if (!grouped(ref)) throw platform::SqlError(StandinMessage(kUngrouped + Written(ref)));
  };
  const std::vector<Span> items = Items(t, b.list);
  std::vector<std::string> aliases;
  for (size_t k = 0; k < items.size(); ++k) {
    const SelectItem item = ItemOf(t, items[k]);
    if (item.alias) aliases.push_back(*item.alias);
    const bool byPosition = std::find(positions.begin(), positions.end(), k + 1) != positions.end();
    // GROUP BY names the tables' columns, never a select item's name.
    if (byPosition ||
        std::any_of(expressions.begin(), expressions.end(),
                    [&](const Span& e) { return SameTokens(t, e, item.expression); }))
      continue;
    refuseIn(item.expression, {});
  }
  if (b.having) refuseIn(*b.having, aliases);
}

// A statement without these groups nothing.
bool MayGroup(const TokenList& t) {
  for (size_t i = 0; i < t.size(); ++i)
    if (IsWordToken(t[i], {"GROUP", "HAVING"}) || Aggregate(t, i)) return true;
  return false;
}

}  // namespace grouping
}  // namespace

void RefuseUngroupedColumns(const TStatementReading& reading) {
  const std::vector<Token>& t = reading.tokens;
  // A routine's text is kept, not run.
  if (IsWrittenStatement(t) || !grouping::MayGroup(t)) return;
  for (size_t i = 0; i < t.size(); ++i) {
    // A quantified comparison's own SELECT is none of the statement's: its
    // x is the block's around it.
    if (i >= 2 && grouping::QuantifiedCase(t, i - 2)) continue;
    if (IsWordToken(t[i], {"SELECT"})) grouping::CheckBlock(t, i);
  }
}

std::vector<TQualifiedName> RangeNamesAt(const TStatementReading& reading, size_t at) {
  const std::vector<Token>& t = reading.tokens;
  std::vector<TQualifiedName> names;
  // The blocks around `at`, innermost first: a later SELECT's block that
  // holds it lies inside an earlier one's.
  std::optional<size_t> inner;  // the SELECT of the block taken last
  for (size_t k = std::min(at, t.size()); k-- > 0;) {
    if (!IsWordToken(t[k], {"SELECT"})) continue;
    const grouping::Block b = grouping::ReadBlock(t, k);
    if (at >= b.end) continue;
    // A query among the tables of a FROM list sees none of them.
    constexpr size_t kBeforeOpen = 2;
    if (inner && *inner > b.from.begin && *inner < b.from.end && grouping::Mark(t, *inner - kBeforeOpen, ','))
      return names;
    for (TQualifiedName& name : grouping::RangeNames(t, b.from)) names.push_back(std::move(name));
    // A table's rows (FROM's, WITH's, a whole statement's) see no outer query.
    if (!b.outerColumns) return names;
    inner = k;
  }
  // An UPDATE's or DELETE's rows, by their correlation name or their table.
  const std::optional<size_t> written = WrittenTableToken(reading);
  if (!written) return names;
  for (const TTableReference& table : reading.tables) {
    if (table.token != *written) continue;
    const size_t after = table.token + (table.name.schema.empty() ? 1 : 3);
    if (!CorrelationAt(t, after, reading.kind))
      names.push_back(table.name);
    else
      names.push_back({"", grouping::PartName(t[IsWordToken(t[after], {"AS"}) ? after + 1 : after])});
    break;
  }
  return names;
}

}  // namespace symfoware
