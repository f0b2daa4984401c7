#include "standin/symfoware/catalogue/columntypes.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/rewriter.h"
#include "standin/symfoware/reading/viewtext.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/typing.h"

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
// interval and a fixed-length character string compare by their types'
// collations.
std::string KeptText(const std::vector<Token>& t, size_t type, size_t open, size_t end, const ColumnType& read,
                     const std::string& text) {
  if (const char* collation = TypeCollation(read)) return text + " COLLATE " + collation;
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

// Where each column's name stands in a CREATE TABLE's column list or in
// an ALTER TABLE's ADD forms, in the order written: the statement as
// written and as rewritten name their columns alike. None for other
// statements or a table made from a query.
std::vector<size_t> ColumnNameTokens(TStatementKind kind, const std::vector<Token>& t) {
  std::vector<size_t> at;
  const auto column = [&](size_t i) {
    if (i < t.size() && t[i].kind != Token::Punct && !IsWordToken(t[i], kColumnStartWords)) at.push_back(i);
  };
  const auto list = [&](size_t open) {
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
      if (IsTypeMark(t[i], '(')) ++depth;
      if (IsTypeMark(t[i], ')') && --depth == 0) return;
      if (depth == 1 && (i == open || IsTypeMark(t[i], ','))) column(i + 1);
    }
  };
  if (kind == TStatementKind::CreateTable) {
    // A table made from a query takes its types from the query.
    int depth = 0;
    for (const Token& token : t) {
      if (IsTypeMark(token, '(')) ++depth;
      if (IsTypeMark(token, ')')) --depth;
      if (depth == 0 && IsWordToken(token, {"AS"})) return at;
    }
    // The column list: the first parentheses.
    size_t open = 0;
    while (open < t.size() && !IsTypeMark(t[open], '(')) ++open;
    list(open);
    return at;
  }
  if (kind != TStatementKind::AlterTable) return at;
  // ADD name type, ADD COLUMN name type, ADD (name type, ...).
  for (size_t i = 0; i < t.size(); ++i) {
    if (!IsWordToken(t[i], {"ADD"}) || i + 1 >= t.size()) continue;
    if (IsWordToken(t[i + 1], {"COLUMN"})) {
      column(i + 2);
    } else if (IsTypeMark(t[i + 1], '(')) {
      list(i + 1);
    } else if (i + 2 < t.size() && t[i + 2].kind != Token::Punct) {
      // A bare ADD without a type is a form of its own, refused as such.
      column(i + 1);
    }
  }
  return at;
}

}  // namespace

const char* TypeCollation(const ColumnType& type) {
  if (type.code == kIntervalTypeCode) return kIntervalCollation;
  if (type.code == kFixedCharCode || type.code == kFixedNationalCode) return kBlankPaddedCollation;
  return nullptr;
}

std::vector<TDeclaredColumn> DeclaredColumns(const TStatementReading& reading) {
  std::vector<TDeclaredColumn> columns;
  for (const size_t at : ColumnNameTokens(reading.kind, reading.tokens)) ReadColumnAt(reading.tokens, at, columns);
  return columns;
}

namespace {

// The words that start a column's clause after its DEFAULT.
const std::initializer_list<const char*> kColumnClauseWords = {"NOT",   "NULL",       "PRIMARY",    "UNIQUE",
                                                               "CHECK", "REFERENCES", "CONSTRAINT", "COMMENT"};
// A text literal's prefix of a national or binary string, written against it.
const std::initializer_list<const char*> kLiteralPrefixes = {"N", "X"};
const std::initializer_list<const char*> kUserWords = {"USER", "CURRENT_USER"};
const std::initializer_list<const char*> kYearMonthFields = {"YEAR", "MONTH"};
const char kNextvalWord[] = "NEXTVAL";
// The character types whose length counts a user's name in bytes.
const std::initializer_list<const char*> kUserNameCodes = {"CH", "CV"};

// The datetime value functions, each named by its type's word after the
// prefix.
const std::initializer_list<const char*> kDatetimeFunctions = {"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"};
constexpr std::string_view kCurrentPrefix = "CURRENT_";

bool CodeAmong(const std::string& code, std::initializer_list<const char*> codes) {
  return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return code == c; });
}

// The clauses of the column whose definition goes on at `from`, which end
// at its list's comma or parenthesis: where its DEFAULT stands (`end` when
// none) and where they end.
struct TColumnClauses {
  size_t defaultAt;
  size_t end;
};
TColumnClauses ClausesFrom(const std::vector<Token>& t, size_t from) {
  std::optional<size_t> at;
  int depth = 0;
  size_t i = from;
  for (; i < t.size(); ++i) {
    if (depth == 0 && (IsTypeMark(t[i], ',') || IsTypeMark(t[i], ')'))) break;
    depth += IsTypeMark(t[i], '(') ? 1 : IsTypeMark(t[i], ')') ? -1 : 0;
    if (depth == 0 && !at && IsWordToken(t[i], {"DEFAULT"})) at = i;
  }
  return {at.value_or(i), i};
}

// A DEFAULT's option as written, read from its tokens [at, end).
enum class TDefaultForm { Null, Literal, Datetime, Interval, DatetimeFunction, User, Sequence, Other };
struct TDefaultOption {
  TDefaultForm form = TDefaultForm::Other;
  TKind datetime = TKind::Unknown;  // the type of a Datetime or DatetimeFunction
  bool yearMonth = false;  // an interval literal's class
  bool binary = false;  // a literal of bits (X'...'), which no column type here takes
  size_t end = 0;  // past the option with its parentheses
};

// The index past an interval literal's qualifier that starts at `i`: a
// field with its precisions, and TO another with its own; `i` when no
// field stands there.
size_t QualifierEnd(const std::vector<Token>& t, size_t i, size_t end) {
  const auto field = [&](size_t at) {
    if (at >= end || !IsWordToken(t[at], kIntervalFieldWords)) return at;
    ++at;
    return at < end && IsTypeMark(t[at], '(') ? ClosingToken(t, at) : at;
  };
  const size_t first = field(i);
  if (first == i || first >= end || !IsWordToken(t[first], {kIntervalTo})) return first;
  const size_t last = field(first + 1);
  return last == first + 1 ? i : last;
}

// The index past the form at `p`, of the tokens [p, end), with what it is;
// `p` for no form the server takes as a default.
size_t FormEnd(const std::vector<Token>& t, const std::vector<TNumberLiteral>& numbers, size_t p, size_t end,
               TDefaultOption& o) {
  const auto word = [&](size_t i, std::initializer_list<const char*> words) {
    return i < end && IsWordToken(t[i], words);
  };
  const auto literal = [&](size_t i) { return i < end && IsLiteralToken(t[i]); };
  const auto mark = [&](size_t i, char c) { return i < end && IsTypeMark(t[i], c); };
  const auto name = [&](size_t i) { return i < end && TokenName(t[i]).has_value(); };
  if (p >= end) return p;
  if (word(p, {"NULL"})) {
    o.form = TDefaultForm::Null;
    return p + 1;
  }
  if (literal(p) || (word(p, kLiteralPrefixes) && literal(p + 1) && t[p].end == t[p + 1].begin)) {
    o.form = TDefaultForm::Literal;
    o.binary = word(p, {"X"});
    return literal(p) ? p + 1 : p + 2;
  }
  const auto number = std::find_if(numbers.begin(), numbers.end(),
                                   [&](const TNumberLiteral& n) { return n.begin == t[p].begin; });
  if (number != numbers.end()) {
    o.form = TDefaultForm::Literal;
    size_t q = p;
    while (q < end && t[q].begin < number->end) ++q;
    return q;
  }
  // A datetime literal's word, or a datetime value function's: the column
  // takes its value only of the same type.
  const bool function = word(p, kDatetimeFunctions);
  const std::string_view named = std::string_view(t[p].text).substr(function ? kCurrentPrefix.size() : 0);
  if (const std::optional<TKind> datetime = t[p].kind == Token::Word ? DatetimeNamed(named) : std::nullopt) {
    if (!function && !literal(p + 1)) return p;
    o.form = function ? TDefaultForm::DatetimeFunction : TDefaultForm::Datetime;
    o.datetime = *datetime;
    return function ? p + 1 : p + 2;
  }
  if (word(p, {"INTERVAL"})) {
    size_t q = p + 1;
    if (mark(q, '-') || mark(q, '+')) ++q;
    if (!literal(q)) return p;
    const size_t qualified = QualifierEnd(t, q + 1, end);
    if (qualified == q + 1) return p;
    o.form = TDefaultForm::Interval;
    o.yearMonth = word(q + 1, kYearMonthFields);
    return qualified;
  }
  if (word(p, kUserWords)) {
    o.form = TDefaultForm::User;
    return p + 1;
  }
  // schema.sequence.NEXTVAL
  if (name(p) && mark(p + 1, '.') && name(p + 2) && mark(p + 3, '.') && word(p + 4, {kNextvalWord})) {
    o.form = TDefaultForm::Sequence;
    return p + 5;
  }
  return p;
}

// The option after the DEFAULT at `at`, of the column's clauses ending at
// `end`: what a form the server does not take is runs to the next clause.
TDefaultOption ReadDefaultOption(const std::vector<Token>& t, const std::vector<TNumberLiteral>& numbers, size_t at,
                                 size_t end) {
  size_t open = 0;
  while (at + open < end && IsTypeMark(t[at + open], '(')) ++open;
  TDefaultOption o;
  size_t q = FormEnd(t, numbers, at + open, end, o);
  for (size_t closed = 0; o.form != TDefaultForm::Other && closed < open; ++closed, ++q)
    if (q >= end || !IsTypeMark(t[q], ')')) o.form = TDefaultForm::Other;
  if (o.form != TDefaultForm::Other && (q >= end || IsWordToken(t[q], kColumnClauseWords))) {
    o.end = q;
    return o;
  }
  o.form = TDefaultForm::Other;
  int depth = 0;
  for (q = at; q < end && !(depth == 0 && q > at && IsWordToken(t[q], kColumnClauseWords)); ++q)
    depth += IsTypeMark(t[q], '(') ? 1 : IsTypeMark(t[q], ')') ? -1 : 0;
  o.end = q;
  return o;
}

// Whether the column's type may take a default of the option's form, by
// the server's assignment rules, its type as SQLite is to keep it typed as
// a value computed into it is (typing.h); a literal's value is checked
// apart.
bool FormFits(const TDefaultOption& o, const TDeclaredColumn& column) {
  const ColumnType& type = column.type;
  const TKind kind = TypeOfDeclared(column.text).value_or(TTyped{}).kind;
  switch (o.form) {
    case TDefaultForm::Datetime:
    case TDefaultForm::DatetimeFunction:
      return kind == o.datetime;
    case TDefaultForm::Interval: {
      if (type.code != kIntervalTypeCode) return false;
      const std::optional<TIntervalQualifier> fields = IntervalFieldsOfCode(type.qualifier.toInt());
      return fields && (fields->first == TIntervalField::Year || fields->first == TIntervalField::Month) == o.yearMonth;
    }
    case TDefaultForm::User:
      return CodeAmong(type.code, kUserNameCodes) && type.length.toInt() >= kMostNameBytes;
    case TDefaultForm::Sequence:
      return kind == TKind::Number;
    default:
      return !o.binary;
  }
}

// The value of the default a literal alone writes in the rewritten
// statement (a number with its sign, a text, a datetime's or an interval's
// kept text, in parentheses or not) after the DEFAULT at `at`; nothing for
// another default.
std::optional<std::string> LiteralDefault(const std::string& sql, const TStatementReading& reading, size_t at) {
  const std::vector<Token>& t = reading.tokens;
  size_t open = 0;
  while (at + 1 + open < t.size() && IsTypeMark(t[at + 1 + open], '(')) ++open;
  const size_t first = at + 1 + open;
  if (first >= t.size()) return std::nullopt;
  std::string value;
  size_t last = first;
  if (IsLiteralToken(t[first])) {
    value = LiteralValue(t[first]);
  } else {
    const auto number = std::find_if(reading.numbers.begin(), reading.numbers.end(),
                                     [&](const TNumberLiteral& n) { return n.begin == t[first].begin; });
    if (number == reading.numbers.end()) return std::nullopt;
    if (number->negative) value += '-';
    value.append(sql, number->digits, number->end - number->digits);
    while (last + 1 < t.size() && t[last + 1].end <= number->end) ++last;
  }
  // Only the value stands in its parentheses.
  for (size_t closed = 0; closed < open; ++closed)
    if (++last >= t.size() || !IsTypeMark(t[last], ')')) return std::nullopt;
  return value;
}

// Whether a column of the type takes the value as a row leaving it out
// would give it.
bool ValueFits(sqlite3* db, const std::string& value, const ColumnType& type) {
  if (type.code == kIntervalTypeCode) {
    std::optional<TIntervalQualifier> qualifier = IntervalFieldsOfCode(type.qualifier.toInt());
    if (!qualifier) return false;
    qualifier->leading = type.precision.isValid() ? type.precision.toInt() : kDefaultIntervalLeading;
    qualifier->fraction = type.scale.isValid() ? type.scale.toInt() : kDefaultIntervalFraction;
    return ColumnInterval(value, *qualifier).fault == TIntervalFault::None;
  }
  SqliteStatement held(db, "SELECT ?");
  if (!held.Ok()) throw platform::SqlError(StandinMessage(held.Error()));
  held.Bind(1, value);
  if (held.Step() != SQLITE_ROW) throw platform::SqlError(StandinMessage(held.Error()));
  // A value of its own, which the check may read as a number.
  const std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)> kept(sqlite3_value_dup(held.Value(0)),
                                                                           &sqlite3_value_free);
  if (!kept) throw platform::SqlError(StandinMessage(sqlite3_errmsg(db)));
  return !ColumnValueRefusal(kept.get(), type.code, type.length, type.precision, type.scale, type.qualifier);
}

// Whether the word DEFAULT stands anywhere in `written`, in any case: a
// statement is read again as written only where one may stand, and most
// tables have none.
bool MayHoldDefault(const std::string& written) {
  constexpr std::string_view kDefault = "DEFAULT";
  const auto sameLetter = [](char a, char b) { return platform::SqlWordUpper(a) == b; };
  return std::search(written.begin(), written.end(), kDefault.begin(), kDefault.end(), sameLetter) != written.end();
}

}  // namespace

void CheckDefaults(sqlite3* db, const std::string& written, const std::string& sql, const TStatementReading& reading,
                   const std::vector<TDeclaredColumn>& columns, std::vector<TSplice>& splices) {
  if (columns.empty() || !MayHoldDefault(written)) return;
  const TStatementReading asWritten = ReadStatement(written);
  const std::vector<Token>& w = asWritten.tokens;
  const std::vector<size_t> names = ColumnNameTokens(asWritten.kind, w);
  const std::vector<Token>& t = reading.tokens;
  for (size_t k = 0; k < columns.size() && k < names.size(); ++k) {
    const TDeclaredColumn& column = columns[k];
    const TColumnClauses clauses = ClausesFrom(w, names[k] + 1);
    if (clauses.defaultAt >= clauses.end) continue;
    const TDefaultOption option = ReadDefaultOption(w, asWritten.numbers, clauses.defaultAt + 1, clauses.end);
    const size_t optionEnd = option.end > clauses.defaultAt + 1 ? w[option.end - 1].end : w[clauses.defaultAt].end;
    if (option.form == TDefaultForm::Other)
      throw platform::SqlError(StandinMessage(
          kNoDefaultForm + written.substr(w[clauses.defaultAt].begin, optionEnd - w[clauses.defaultAt].begin)));
    // The same DEFAULT as rewritten.
    size_t i = 0;
    while (i < t.size() && t[i].begin < column.end) ++i;
    const TColumnClauses rewritten = ClausesFrom(t, i);
    const size_t at = rewritten.defaultAt < rewritten.end ? rewritten.defaultAt : t.size();
    const bool literal = option.form == TDefaultForm::Literal || option.form == TDefaultForm::Datetime ||
                         option.form == TDefaultForm::Interval;
    const std::optional<std::string> value = literal && at < t.size() ? LiteralDefault(sql, reading, at) : std::nullopt;
    if (!FormFits(option, column) || (value && !ValueFits(db, *value, column.type)))
      throw platform::SqlError(StandinMessage(kMisfitDefault +
                                              written.substr(w[names[k]].begin, optionEnd - w[names[k]].begin)));
    // A date, time or timestamp written in another text than its column
    // keeps is kept in that one: a row an added column gives its default
    // reads it as SQLite keeps it.
    if (const std::optional<std::string> kept = value ? KeptDatetimeText(column.type.code, *value) : std::nullopt) {
      size_t literal = at + 1;
      while (literal < t.size() && IsTypeMark(t[literal], '(')) ++literal;
      if (literal < t.size() && IsLiteralToken(t[literal]))
        splices.push_back({t[literal].begin, t[literal].end, '\'' + *kept + '\''});
    }
    if (option.form != TDefaultForm::User || at >= t.size()) continue;
    size_t user = at + 1;
    while (user < t.size() && IsTypeMark(t[user], '(')) ++user;
    if (user < t.size() && IsWordToken(t[user], kUserWords))
      splices.push_back({t[user].begin, t[user].end,
                         std::string("(") +
                             (IsWordToken(t[user], {"USER"}) ? kUserDefaultFunction : kCurrentUserDefaultFunction) +
                             "())"});
  }
}

TColumnDefaults WrittenDefaults(const std::string& written) {
  TColumnDefaults defaults;
  if (!MayHoldDefault(written)) return defaults;
  const TStatementReading asWritten = ReadStatement(written);
  const std::vector<Token>& w = asWritten.tokens;
  for (const size_t name : ColumnNameTokens(asWritten.kind, w)) {
    const TColumnClauses clauses = ClausesFrom(w, name + 1);
    const std::optional<std::string> column = TokenName(w[name]);
    if (clauses.defaultAt >= clauses.end || !column) continue;
    const TDefaultOption option = ReadDefaultOption(w, asWritten.numbers, clauses.defaultAt + 1, clauses.end);
    // The parentheses around the whole option are none of its text.
    size_t first = clauses.defaultAt + 1, end = option.end;
    while (first + 1 < end && IsTypeMark(w[first], '(') && IsTypeMark(w[end - 1], ')')) ++first, --end;
    if (option.form == TDefaultForm::Other || end <= first) continue;
    defaults[*column] = AsServerReads(written.substr(w[first].begin, w[end - 1].end - w[first].begin));
  }
  return defaults;
}

std::string WrittenDefault(const std::string& stored) {
  std::string text = stored;
  for (const auto& [function, word] : {std::pair{kUserDefaultFunction, "USER"},
                                       std::pair{kCurrentUserDefaultFunction, "CURRENT_USER"}}) {
    const std::string call = std::string(function) + "()";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at))
      text.replace(at, call.size(), word);
  }
  return WrittenSequenceValues(text);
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
