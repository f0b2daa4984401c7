#include "standin/symfoware/reading/quantified.h"

#include <cctype>
#include <initializer_list>

#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

namespace {

// A row's comparison ranks so (false is true's rank times SQLite's 0).
constexpr int kTrueRank = 2;
constexpr int kUnknownRank = 1;
constexpr int kFalseRank = 0;
// SQLite's values of a condition.
constexpr int kTrueValue = 1;
constexpr int kFalseValue = 0;
// The subquery's one column, which its ORDER BY names by number.
constexpr int kRankColumn = 1;
// The query's one column, as written.
const char kQuantifiedColumn[] = "V";

struct TQuantifierSpelling {
  TQuantifier quantifier;
  const char* word;
};
const TQuantifierSpelling kQuantifierWords[] = {
    {TQuantifier::Any, "ANY"}, {TQuantifier::Some, "SOME"}, {TQuantifier::All, "ALL"}};

// The comparisons a quantifier follows, as their marks are written.
const char* const kQuantifiedSigns[] = {"=", "<>", "!=", "<", "<=", ">", ">="};
const char kComparisonMarks[] = "<>=!";


bool ComparisonMark(const Token& token) {
  return token.kind == Token::Punct && std::string_view(kComparisonMarks).find(token.text[0]) != std::string_view::npos;
}

// Words that stand before an operand, never inside one outside parentheses
// or a CASE: x starts past the last one before its comparison.
bool StartsNoOperand(const Token& token) {
  return IsWordToken(token, {"SELECT", "DISTINCT", "ALL", "WHERE", "HAVING", "ON", "WHEN", "THEN", "ELSE", "AND",
                             "OR", "NOT", "SET", "BY", "RETURNING", "BETWEEN", "IS", "LIKE", "ESCAPE", "IN",
                             "EXISTS", "AS", "USING", "VALUES", "WITH", "FROM", "JOIN", "ANY", "SOME"});
}

std::optional<TQuantifier> QuantifierOf(const Token& token) {
  for (const TQuantifierSpelling& q : kQuantifierWords)
    if (IsWordToken(token, {q.word})) return q.quantifier;
  return std::nullopt;
}

// The index of the ")" closing the "(" at `open`; none when none does.
std::optional<size_t> QuantifiedClosing(const std::vector<Token>& t, size_t open) {
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    if (IsMarkToken(t[i], '(')) ++depth;
    if (IsMarkToken(t[i], ')') && --depth == 0) return i;
  }
  return std::nullopt;
}

// Where x starts, the comparison's first mark at `sign`: past the "(" or
// "," around it, or the word or comparison before it; a CASE ... END and
// what parentheses hold are x's.
size_t OperandStart(const std::vector<Token>& t, size_t sign) {
  int depth = 0;
  int cases = 0;
  for (size_t i = sign; i-- > 0;) {
    const Token& token = t[i];
    if (IsMarkToken(token, ')')) {
      ++depth;
    } else if (IsMarkToken(token, '(')) {
      if (depth == 0) return i + 1;
      --depth;
    } else if (depth > 0) {
      continue;
    } else if (IsWordToken(token, {"END"})) {
      ++cases;
    } else if (IsWordToken(token, {"CASE"})) {
      if (cases == 0) return i + 1;
      --cases;
    } else if (cases == 0 && (IsMarkToken(token, ',') || IsMarkToken(token, ';') || ComparisonMark(token) ||
                              StartsNoOperand(token))) {
      return i + 1;
    }
  }
  return 0;
}

// The text of the tokens [first, last] as written.
std::string_view WrittenSpan(const std::string& text, const std::vector<Token>& t, size_t first, size_t last) {
  return std::string_view(text).substr(t[first].begin, t[last].end - t[first].begin);
}

// A quantified comparison over a query as written: its quantifier at
// `quantifier`.
struct TWrittenComparison {
  TQuantifier quantifier;
  size_t operand, sign, open, close;
};

std::optional<TWrittenComparison> QuantifiedAt(const std::string& text, const std::vector<Token>& t, size_t at) {
  const std::optional<TQuantifier> quantifier = QuantifierOf(t[at]);
  if (!quantifier || at + 2 >= t.size() || !IsMarkToken(t[at + 1], '(') ||
      !IsWordToken(t[at + 2], {"SELECT", "WITH", "VALUES"}))
    return std::nullopt;
  const std::optional<size_t> close = QuantifiedClosing(t, at + 1);
  if (!close) return std::nullopt;
  // One or two marks, touching.
  size_t sign = at;
  while (sign > 0 && at - sign < 2 && ComparisonMark(t[sign - 1]) && (sign == at || t[sign - 1].end == t[sign].begin))
    --sign;
  if (sign == at) return std::nullopt;
  const std::string_view written = WrittenSpan(text, t, sign, at - 1);
  bool known = false;
  for (const char* s : kQuantifiedSigns) known = known || written == s;
  const size_t operand = OperandStart(t, sign);
  if (!known || operand == sign) return std::nullopt;
  return TWrittenComparison{*quantifier, operand, sign, at + 1, *close};
}

std::string QuotedQueryName(TQuantifier quantifier) {
  return std::string("\"") + kQuantifiedQuery + QuantifierWord(quantifier) + '"';
}

// The comparison as SQLite runs it (quantified.h).
std::string RunForm(TQuantifier quantifier, std::string_view operand, std::string_view sign, std::string_view query) {
  const std::string name = QuotedQueryName(quantifier);
  const std::string column = std::string("\"") + kQuantifiedColumn + '"';
  const bool all = quantifier == TQuantifier::All;
  std::string form = "CASE (SELECT COALESCE((";
  form.append(operand).append(" ").append(sign).append(" ");
  form += name + '.' + column + ") * " + std::to_string(kTrueRank) + ", " + std::to_string(kUnknownRank) +
          ") FROM (WITH " + name + '(' + column + ") AS ";
  form.append(query);
  form += " SELECT * FROM " + name + ") AS " + name + " ORDER BY " + std::to_string(kRankColumn) +
          (all ? "" : " DESC") + ") WHEN " + std::to_string(all ? kFalseRank : kTrueRank) + " THEN " +
          std::to_string(all ? kFalseValue : kTrueValue) + " WHEN " + std::to_string(kUnknownRank) +
          " THEN NULL ELSE " + std::to_string(all ? kTrueValue : kFalseValue) + " END";
  return form;
}

// Whether the text may hold a quantifier's word: most statements hold none.
bool MayHoldQuantifier(const std::string& sql) {
  for (size_t i = 0; i + 2 < sql.size(); ++i) {
    const auto upper = [&](size_t k) { return platform::SqlWordUpper(sql[i + k]); };
    if ((upper(0) == 'A' && ((upper(1) == 'N' && upper(2) == 'Y') || (upper(1) == 'L' && upper(2) == 'L'))) ||
        (upper(0) == 'S' && upper(1) == 'O' && upper(2) == 'M'))
      return true;
  }
  return false;
}

}  // namespace

const char* QuantifierWord(TQuantifier quantifier) {
  for (const TQuantifierSpelling& q : kQuantifierWords)
    if (q.quantifier == quantifier) return q.word;
  return "";
}

std::string WithQuantifiedComparisons(const std::string& sql) {
  if (!MayHoldQuantifier(sql)) return sql;
  // The last comparison first: its query holds none, and x, before it, may
  // hold those written already.
  std::string text = sql;
  for (;;) {
    const std::vector<Token> t = Tokens(text);
    std::optional<TWrittenComparison> last;
    for (size_t i = t.size(); i-- > 0 && !last;) last = QuantifiedAt(text, t, i);
    if (!last) return text;
    const std::string form =
        RunForm(last->quantifier, WrittenSpan(text, t, last->operand, last->sign - 1),
                WrittenSpan(text, t, last->sign, last->open - 2), WrittenSpan(text, t, last->open, last->close));
    text = text.substr(0, t[last->operand].begin) + form + text.substr(t[last->close].end);
  }
}

std::optional<TQuantifiedForm> QuantifiedFormAt(const std::vector<Token>& t, size_t at) {
  const auto word = [&t](size_t i, const char* w) { return i < t.size() && IsWordToken(t[i], {w}); };
  if (!word(at, "CASE") || !IsMarkAt(t, at + 1, '(') || !word(at + 2, "SELECT") || !word(at + 3, "COALESCE") ||
      !IsMarkAt(t, at + 4, '(') || !IsMarkAt(t, at + 5, '('))
    return std::nullopt;
  TQuantifiedForm form;
  form.operand = at + 6;
  // "Q"."V" after x's comparison, outside x's parentheses.
  const auto named = [&](size_t i) -> std::optional<TQuantifier> {
    if (i >= t.size() || t[i].kind != Token::Quoted) return std::nullopt;
    for (const TQuantifierSpelling& q : kQuantifierWords)
      if (t[i].text == std::string(kQuantifiedQuery) + q.word) return q.quantifier;
    return std::nullopt;
  };
  int depth = 0;
  size_t value = form.operand;
  for (; value < t.size(); ++value) {
    if (IsMarkAt(t, value, '(')) ++depth;
    if (IsMarkAt(t, value, ')') && --depth < 0) return std::nullopt;
    if (depth == 0 && named(value) && IsMarkAt(t, value + 1, '.') && value + 2 < t.size() &&
        t[value + 2].kind == Token::Quoted && t[value + 2].text == kQuantifiedColumn)
      break;
  }
  if (value >= t.size()) return std::nullopt;
  form.quantifier = *named(value);
  form.value = value;
  form.sign = value;
  while (form.sign > form.operand && ComparisonMark(t[form.sign - 1])) --form.sign;
  if (form.sign == value || form.sign == form.operand) return std::nullopt;
  // WITH "Q"("V") AS (<query>)
  size_t with = value + 3;
  while (with < t.size() && !word(with, "WITH")) ++with;
  const size_t as = with + 5;
  if (!word(as, "AS") || !IsMarkAt(t, as + 1, '(')) return std::nullopt;
  form.open = as + 1;
  const std::optional<size_t> close = QuantifiedClosing(t, form.open);
  if (!close) return std::nullopt;
  form.close = *close;
  form.end = form.close + 1;
  while (form.end < t.size() && !word(form.end, "END")) ++form.end;
  if (form.end >= t.size()) return std::nullopt;
  return form;
}

std::string QuantifiedWritten(const std::string& text, bool* changed) {
  if (changed) *changed = false;
  if (text.find(kQuantifiedQuery) == std::string::npos) return text;
  const std::vector<Token> t = Tokens(text);
  for (size_t at = 0; at < t.size(); ++at) {
    const std::optional<TQuantifiedForm> form = QuantifiedFormAt(t, at);
    if (!form) continue;
    if (changed) *changed = true;
    // x and the query may hold comparisons so written, and what follows.
    return text.substr(0, t[at].begin) +
           QuantifiedWritten(std::string(WrittenSpan(text, t, form->operand, form->sign - 1))) + ' ' +
           std::string(WrittenSpan(text, t, form->sign, form->value - 1)) + ' ' + QuantifierWord(form->quantifier) + ' ' +
           QuantifiedWritten(std::string(WrittenSpan(text, t, form->open, form->close))) +
           QuantifiedWritten(text.substr(t[form->end].end));
  }
  return text;
}

}  // namespace symfoware
