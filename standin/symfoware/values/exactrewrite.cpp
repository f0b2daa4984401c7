// The typed rewrite's walk (exactrewrite.h): the statement's expressions
// read in place, with their arithmetic, calls, CASE and subqueries.
#include "standin/symfoware/values/exactrewrite.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/routinedef.h"

namespace symfoware::exactrewrite {

// Takes the column sets the reading found (exact, narrow decimal, approximate, kinds, shared,
// assigned, routines) and keeps them for the walk. inserting_ holds only when the first token is
// the word INSERT; it decides whether Run collects insert targets.
TExactRewrite::TExactRewrite(const std::string& sql, std::vector<Token> tokens, const TColumnsRead& columns)
    : sql_(sql), t_(std::move(tokens)), columns_(columns.exact), decimals_(columns.decimals),
      approximate_(columns.approximate), kinds_(columns.kinds), shared_(columns.shared), assigned_(columns.assigned),
      assignedTable_(columns.assignedTable), insertedOrder_(columns.insertedOrder),
      inserting_(!t_.empty() && IsExprWord(t_.front(), {"INSERT"})), routines_(columns.routines) {}

// With no tokens the statement is returned as it came. For an INSERT the targets are collected
// first, so that Sequence can check each inserted value against its column while it walks. The
// text before the first token and after the last one is kept verbatim around the rewritten range,
// which starts in the Values place.
std::string TExactRewrite::Run() {
  if (t_.empty()) return sql_;
  if (inserting_) insertTargets_ = InsertTargets();
  return sql_.substr(0, t_.front().begin) + Sequence(0, t_.size(), TPlace::Values) + sql_.substr(t_.back().end);
}

// Holds the date, time, timestamp or interval kinds of the select items that NameTyped recorded
// during Run, for names that kinds_ did not already hold.
const TColumnKinds& TExactRewrite::NamedKinds() const { return named_; }

const std::set<size_t>& TExactRewrite::ItemsToOrder() const { return toOrder_; }
// Sequence consults itemsToOrder_: a select item starting at one of these token indexes is marked
// ordered and written in its CAST form. It must therefore be set before Run to take effect.
void TExactRewrite::OrderItems(const std::set<size_t>& items) { itemsToOrder_ = items; }

// Takes byte offsets into the statement as a half-open range [from, to). from must not exceed to,
// because the length is an unsigned difference.
std::string TExactRewrite::Between(size_t from, size_t to) const { return sql_.substr(from, to - from); }

// A name is exact when the exact columns hold its text. A literal is exact when its text, without
// its first and last characters, parses as a decimal whose whole and fraction digits together
// number more than kDoubleDigits. Any other token is never exact.
bool TExactRewrite::ExactToken(const Token& token) const {
  if (IsNameToken(token)) return columns_.count(token.text) != 0;
  if (!IsExprLiteral(token)) return false;
  const std::optional<TDecimal> number = ParseDecimal(std::string_view(token.text).substr(1, token.text.size() - 2));
  return number && (number->Whole.size() + number->Fraction.size()) > static_cast<size_t>(kDoubleDigits);
}

bool TExactRewrite::ExactAt(size_t i) const { return ExactToken(t_[i]); }

// A name that is not a number is a narrow decimal when decimals_ holds it. Otherwise only a '.'
// followed by a number word marks a decimal literal. For "1.5" (tokens 1, ., 5) the '.' counts.
// When the number after the '.' carries an exponent, or the number before it does, the literal is
// read as a double instead.
bool TExactRewrite::DecimalAt(size_t i) const {
  const Token& token = t_[i];
  if (IsNameToken(token) && !IsNumberWord(token)) return decimals_.contains(token.text);
  if (!IsExprMark(token, '.') || i + 1 >= t_.size() || !IsNumberWord(t_[i + 1])) return false;
  return !Exponent(t_[i + 1]) && (i == 0 || !IsNumberWord(t_[i - 1]) || !Exponent(t_[i - 1]));
}

// A number word with an exponent ("2e3") is a double literal; a name is approximate when
// approximate_ holds it.
bool TExactRewrite::ApproximateAt(size_t i) const {
  const Token& token = t_[i];
  if (IsNumberWord(token)) return Exponent(token);
  return IsNameToken(token) && approximate_.contains(token.text);
}

// Any e or E anywhere in the token's text counts as an exponent.
bool TExactRewrite::Exponent(const Token& number) { return number.text.find_first_of("eE") != std::string::npos; }

// Answers true on the first index in [first, last) that passes the member test; an empty range
// gives false.
bool TExactRewrite::Within(size_t first, size_t last, TTokenTest test) const {
  for (size_t i = first; i < last; ++i)
    if ((this->*test)(i)) return true;
  return false;
}

bool TExactRewrite::ExactWithin(size_t first, size_t last) const {
  return Within(first, last, &TExactRewrite::ExactAt);
}

// Counts parentheses from the '(' at open; for "( a ( b ) )" the depth goes 1, 2, 1, 0, and the
// last ')' is returned. When the parentheses never balance before end, end itself comes back, and
// callers read that as "no closing".
size_t TExactRewrite::Closing(size_t open, size_t end) const {
  int depth = 0;
  for (size_t i = open; i < end; ++i) {
    if (IsExprMark(t_[i], '(')) ++depth;
    if (IsExprMark(t_[i], ')') && --depth == 0) return i;
  }
  return end;
}

// Counts commas at the top level only, plus one. For "f(a, g(b, c))" the inner comma sits at depth
// 1, so the count is 2. Empty parentheses give 0.
size_t TExactRewrite::Arguments(size_t open, size_t close) const {
  if (open + 1 == close) return 0;
  size_t count = 1;
  int depth = 0;
  for (size_t i = open + 1; i < close; ++i) {
    if (IsExprMark(t_[i], '(')) ++depth;
    if (IsExprMark(t_[i], ')')) --depth;
    if (depth == 0 && IsExprMark(t_[i], ',')) ++count;
  }
  return count;
}

// Nested CASEs raise the depth, so each END closes the innermost open CASE. The END matching the
// CASE at `at` is returned, or end when none matches.
size_t TExactRewrite::CaseEnd(size_t at, size_t end) const {
  int depth = 0;
  for (size_t i = at; i < end; ++i) {
    if (IsExprWord(t_[i], {"CASE"})) ++depth;
    if (IsExprWord(t_[i], {"END"}) && --depth == 0) return i;
  }
  return end;
}

// Only tokens after a THEN or ELSE are tested, until the next WHEN. The CASE operand and the WHEN
// conditions therefore never make the result true.
bool TExactRewrite::InResults(size_t first, size_t last, TTokenTest test) const {
  bool result = false;
  for (size_t i = first; i < last; ++i) {
    if (IsExprWord(t_[i], {"THEN", "ELSE"})) result = true;
    if (IsExprWord(t_[i], {"WHEN"})) result = false;
    if (result && (this->*test)(i)) return true;
  }
  return false;
}

// Stops at the first FROM outside parentheses, so a subquery's own FROM does not end the list.
// Tokens inside nested parentheses before that point are still tested.
bool TExactRewrite::InSelectList(size_t first, size_t last, TTokenTest test) const {
  int depth = 0;
  for (size_t i = first; i < last; ++i) {
    if (IsExprMark(t_[i], '(')) ++depth;
    if (IsExprMark(t_[i], ')')) --depth;
    if (depth == 0 && IsExprWord(t_[i], {"FROM"})) return false;
    if ((this->*test)(i)) return true;
  }
  return false;
}

// Walks tokens [first, last), reading one additive expression at each operand start. Text between
// rewritten expressions is copied verbatim from `copied` onward, so spacing and layout survive.
// `place` switches as SELECT, source clauses and item ends pass. When one expression spans the
// whole range, `whole` receives its type.
std::string TExactRewrite::Sequence(size_t first, size_t last, TPlace place, TTyped* whole) {
  std::string out;
  size_t copied = first < last ? t_[first].begin : 0;
  // The select list's item being read, from its first token, and whether
  // its text changed: it is named by its text as written unless it has a
  // name.
  std::optional<size_t> item;
  bool itemChanged = false;
  // The item's expression and the token past it, when the expression
  // starts the item.
  std::optional<std::pair<TExpression, size_t>> itemTyped;
  // The select lists of the queries a set operation joins here, and its
  // operators; the column of an UPDATE's SET whose value is read next.
  TMembers members;
  bool setting = false;
  // The column a SET item assigns, and where its value begins.
  const Token* assignTo = nullptr;
  size_t assignedAt = 0;
  // Closes the select item at `end` (a comma, an item-ending word, a source clause or the range
  // end). It records the item's type under its name, adds the item to the current set-operation
  // select list, and names a rewritten item by its written text.
  const auto endItem = [&](size_t end) {
    const bool named = item && Named(*item, end);
    // In "a + b AS s" the expression ends two tokens before end; in "a + b s" it ends one token
    // before.
    const size_t expressionEnd = named ? (IsExprWord(t_[end - 2], {"AS"}) ? end - 2 : end - 1) : end;
    // The item's type is its expression's only when the expression runs exactly up to its name or
    // end, not when it is just the item's first part.
    const bool whole = item && itemTyped && itemTyped->second == expressionEnd;
    if (whole && named) NameTyped(t_[end - 1].text, itemTyped->first.typed);
    // An item is added only once members holds a select list for it.
    if (item && end > *item && !members.items.empty())
      members.items.back().push_back(
          {whole ? std::optional(itemTyped->first) : std::nullopt, *item, Between(t_[*item].begin, t_[end - 1].end)});
    itemTyped.reset();
    // An item holding a date, time or timestamp literal, a standard form
    // or a quantified comparison is named by it as written, not by the
    // form that keeps its type or that SQLite runs.
    bool quantified = false;
    const std::string run =
        item && end > *item ? QuantifiedWritten(Between(t_[*item].begin, t_[end - 1].end), &quantified) : std::string();
    const std::string name = FormsWritten(run);
    const bool forms = name != run;
    // An item an INSERT writes is read by its place alone: it needs no name.
    if (item && (itemChanged || forms || quantified) && !Named(*item, end) && !insertTargets_.contains(*item)) {
      // The text up to the item's end is copied, then " AS " and the quoted written name are
      // appended. copied moves past the item so its text is not copied twice.
      out += Between(copied, t_[end - 1].end) + " AS " + QuotedName(name);
      copied = t_[end - 1].end;
    }
    item.reset();
    itemChanged = false;
  };
  for (size_t i = first; i < last;) {
    const Token& token = t_[i];
    // In a select list a comma, an item-ending word or a source clause closes the item. The next
    // token that is not SELECT, DISTINCT or ALL starts a new item.
    if (place == TPlace::SelectList) {
      if (IsExprMark(token, ',') || IsExprWord(token, kItemEnds) || IsExprWord(token, kSourceClauses)) endItem(i);
      else if (!item && !IsExprWord(token, {"SELECT", "DISTINCT", "ALL"})) item = i;
    }
    // Commas and words that cannot be operands are passed to NoteMember, then choose the place.
    // SELECT opens a select list and a source clause opens sources. In a select list an
    // item-ending word returns to values. Elsewhere any such word other than DISTINCT, ALL or AS
    // returns to values, so a WHERE after FROM's tables does.
    if (IsExprWord(token, kNotOperands) || IsExprMark(token, ',')) {
      NoteMember(i, members, setting);
      if (IsExprWord(token, {"SELECT"})) place = TPlace::SelectList;
      else if (IsExprWord(token, kSourceClauses)) place = TPlace::Sources;
      else if (place == TPlace::SelectList ? IsExprWord(token, kItemEnds)
                                           : !IsExprWord(token, {"DISTINCT", "ALL", "AS"}) && !IsExprMark(token, ','))
        place = TPlace::Values;
      ++i;
      continue;
    }
    const size_t at = i;
    // For "col = value" in an UPDATE's SET, the column is remembered together with the index where
    // its value begins.
    if (setting && IsNameToken(token) && i + 2 < last && IsExprMark(t_[i + 1], '=')) {
      assignTo = &token;
      assignedAt = i + 2;
    }
    // Additive moves i past the expression it reads. When nothing is read there, the token is
    // skipped and its text is copied unchanged later.
    std::optional<TExpression> e = Additive(i, last, place);
    if (!e) {
      ++i;
      continue;
    }
    CheckComparison(at, *e, i, last, place);
    // The value is checked against the SET column only when an expression starts exactly at the
    // value's first token.
    if (assignTo && at == assignedAt) {
      CheckAssigned(assignTo->text, Assigned(assignTo->text), *e, at, i);
      assignTo = nullptr;
    }
    // An INSERT value is checked only when the expression covers exactly the range recorded for
    // its target column.
    if (const auto target = insertTargets_.find(at); target != insertTargets_.end() && target->second.end == i)
      CheckAssigned(target->second.column, Assigned(target->second.column), *e, at, i);
    // Only the expression that starts a select item is kept for endItem. It is marked ordered when
    // OrderItems listed that item.
    if (place == TPlace::SelectList && item == at) {
      if (itemsToOrder_.contains(at)) e->ordered = true;
      itemTyped.emplace(*e, i);
    }
    if (whole && at == first && i == last) *whole = e->typed;
    // Text is replaced only when the expression changed or must be written in its ordered form.
    // All other text stays as written.
    if (e->ordered || e->text != Between(e->begin, e->end)) {
      out += Between(copied, t_[at].begin) + Written(*e);
      copied = e->end;
      itemChanged = true;
    }
  }
  // The last select item has no closing comma, so it is closed at the range's end.
  if (place == TPlace::SelectList) endItem(last);
  CheckSetOperation(members);
  // The text from the last splice through the last token is appended; an empty range yields an
  // empty string.
  if (first < last) out += Between(copied, t_[last - 1].end);
  return out;
}

// An ordered expression is wrapped as a CAST to kDecimalTextType with the collation
// kDecimalCollation; any other expression keeps its text.
std::string TExactRewrite::Written(const TExpression& e) {
  return e.ordered ? "CAST(" + e.text + " AS " + kDecimalTextType + ") COLLATE " + kDecimalCollation : e.text;
}

// An item of fewer than two tokens has no name. "SUM(x) total" is named because `total` follows a
// ')'. "a b" is named because `a` is an operand word. END also counts as ending an operand, so
// "CASE ... END c" is named.
bool TExactRewrite::Named(size_t first, size_t end) const {
  if (end < first + 2) return false;
  const Token& name = t_[end - 1];
  const Token& before = t_[end - 2];
  if (IsExprWord(before, {"AS"})) return true;
  const bool isName = name.kind == Token::Quoted || (IsNameToken(name) && !IsNumberWord(name) &&
                                                     !IsExprWord(name, kNotOperands));
  const bool afterOperand = IsExprMark(before, ')') || before.kind == Token::Quoted ||
                            (before.kind == Token::Word && (!IsExprWord(before, kNotOperands) ||
                                                            IsExprWord(before, {"END"})));
  return isName && afterOperand;
}

// + and - bind loosest: each of their operands is a chain of *, / and %.
std::optional<TExpression> TExactRewrite::Additive(size_t& i, size_t last, TPlace place) {
  return Chain(i, last, place, "+-");
}

// Folds left to right. "a - b * c" reads b * c as one multiplicative operand first, then makes
// Binary('-', a, b*c). When no operand follows a sign, the loop stops and leaves i on that sign.
std::optional<TExpression> TExactRewrite::Chain(size_t& i, size_t last, TPlace place, const char* signs) {
  const bool additive = signs[0] == '+';
  std::optional<TExpression> left = additive ? Chain(i, last, place, "*/%") : Concatenation(i, last, place);
  while (left && i + 1 < last && IsSignOf(t_[i], signs)) {
    size_t next = i + 1;
    std::optional<TExpression> right = additive ? Chain(next, last, place, "*/%") : Concatenation(next, last, place);
    if (!right) break;
    left = Binary(t_[i].text[0], *left, *right);
    i = next;
  }
  return left;
}

// "||" arrives as two '|' tokens and binds tighter than *, / and %. When either side is refused as
// a string argument, the whole concatenation is refused. The result is text, exact when either
// side is, and never ordered.
std::optional<TExpression> TExactRewrite::Concatenation(size_t& i, size_t last, TPlace place) {
  std::optional<TExpression> left = Unary(i, last, place);
  while (left && i + 2 < last && IsExprMark(t_[i], '|') && IsExprMark(t_[i + 1], '|')) {
    size_t next = i + 2;
    std::optional<TExpression> right = Unary(next, last, place);
    if (!right) break;
    const char* refused = StringArgumentRefusal(left->typed);
    if (!refused) refused = StringArgumentRefusal(right->typed);
    if (refused) throw platform::SqlError(StandinMessage(refused + KindName(*left) + " || " + KindName(*right)));
    left = TExpression{left->text + Between(left->end, right->begin) + right->text, left->begin, right->end,
                       left->exact || right->exact, false, {TKind::Text}};
    i = next;
  }
  return left;
}

// Temporal operands go to TemporalBinary. Otherwise both sides must be numbers, and the class
// picks the call. Exact values use the exact functions, with kExactRemainder for %. Integers use
// the integer function when one exists for the sign. Narrow decimals use the decimal function,
// except for %. / and % use SQLite's division functions. Anything else keeps the plain operator.
// For narrow d, "d * 2" becomes the decimal function, while "d / 3" is exact.
TExpression TExactRewrite::Binary(char sign, const TExpression& left, const TExpression& right) const {
  if (IsTemporal(left.typed.kind) || IsTemporal(right.typed.kind)) {
    // A string is no date to move, whatever its text reads as.
    if (!NumbersTaken(left.typed, right.typed))
      throw platform::SqlError(StandinMessage(kTextMoved + KindName(left) + ' ' + sign + ' ' + KindName(right)));
    return TemporalBinary(sign, left, right);
  }
  if (!NumbersTaken(left.typed, right.typed))
    throw platform::SqlError(StandinMessage(kTextArithmetic + KindName(left) + ' ' + sign + ' ' + KindName(right)));
  const bool approximate = left.approximate || right.approximate;
  // Narrow decimals by their digits; beside a double, as doubles.
  const bool decimal = (left.decimal || right.decimal) && !approximate;
  // A quotient of decimals is a decimal of the digits a quotient keeps
  // (decimal.h), as over wider ones: never a double.
  const bool exact = left.exact || right.exact || (decimal && sign == '/');
  // Two integers give an INTEGER, within its range.
  const bool integer = left.typed.integer && right.typed.integer && !exact && !decimal && !approximate &&
                       !IntegerArithmeticFunction(sign).empty();
  const std::string function = exact                   ? (sign == '%' ? kExactRemainder : ArithmeticFunction(sign))
                               : integer                ? IntegerArithmeticFunction(sign)
                               : decimal && sign != '%' ? DecimalArithmeticFunction(sign)
                               : sign == '/'            ? SqliteDivisionFunction(TDivision::Quotient)
                               : sign == '%'            ? SqliteDivisionFunction(TDivision::Remainder)
                                                        : std::string();
  // Numbers, or values whose type is not shown, give a number.
  TExpression e{function.empty() ? left.text + Between(left.end, right.begin) + right.text
                                 : function + '(' + left.text + ", " + right.text + ')',
                left.begin, right.end, exact, exact, {TKind::Number, 0, integer}};
  e.decimal = decimal;
  e.approximate = approximate;
  return e;
}

// Signs nest, so "- -x" reads the inner sign first. A date, time or timestamp operand is refused,
// and so is text. A minus over an interval multiplies it by -1, with its begin moved back to the
// sign.
std::optional<TExpression> TExactRewrite::Unary(size_t& i, size_t last, TPlace place) {
  if (i + 1 < last && (IsExprMark(t_[i], '-') || IsExprMark(t_[i], '+'))) {
    const size_t sign = i;
    size_t next = i + 1;
    std::optional<TExpression> operand = Unary(next, last, place);
    if (!operand) return std::nullopt;
    i = next;
    if (IsDatetime(operand->typed.kind))
      throw platform::SqlError(StandinMessage(kIntervalArithmetic + t_[sign].text + ' ' + KindName(*operand)));
    if (!NumbersTaken(operand->typed, {}))
      throw platform::SqlError(StandinMessage(kTextArithmetic + t_[sign].text + ' ' + KindName(*operand)));
    if (operand->typed.kind == TKind::Interval && IsExprMark(t_[sign], '-')) {
      TExpression negated =
          TemporalBinary('*', *operand, TExpression{"-1", operand->end, operand->end, false, false, {TKind::Number}});
      negated.begin = t_[sign].begin;
      return negated;
    }
    // For an exact column c, "-c" becomes the exact subtraction (0, c).
    if (IsExprMark(t_[sign], '-') && operand->exact)
      return TExpression{ArithmeticFunction('-') + "(0, " + operand->text + ')', t_[sign].begin, operand->end, true,
                         true, {TKind::Number}};
    // A minus before an integer's value (not a literal's, which it signs)
    // gives an INTEGER, within its range.
    if (IsExprMark(t_[sign], '-') && operand->typed.integer && !IsNumberWord(t_[sign + 1]))
      return TExpression{IntegerArithmeticFunction('-') + '(' + operand->text + ')', t_[sign].begin, operand->end,
                         false, false, operand->typed};
    // A literal keeps its sign as written: in "-5" the next token is a number word, so no function
    // is called.
    TExpression signed_{Between(t_[sign].begin, operand->begin) + operand->text, t_[sign].begin, operand->end,
                        operand->exact, operand->ordered, {TKind::Number, 0, operand->typed.integer}};
    signed_.decimal = operand->decimal;
    signed_.approximate = operand->approximate;
    return signed_;
  }
  return Operand(i, last, place);
}

// Empty parentheses keep their text and have no type. Inside them the exact, decimal and
// approximate classes come from any token between the parentheses, nested ones included. The
// spacing after '(' and before ')' is kept.
TExpression TExactRewrite::Parenthesised(size_t open, size_t close, TPlace place) {
  if (open + 1 == close) return {Between(t_[open].begin, t_[close].end), t_[open].begin, t_[close].end};
  // A part of a select list's item is no item.
  TTyped typed;
  const std::string inside = Sequence(open + 1, close, place == TPlace::SelectList ? TPlace::Values : place, &typed);
  TExpression e{Between(t_[open].begin, t_[open + 1].begin) + inside + Between(t_[close - 1].end, t_[close].end),
                t_[open].begin, t_[close].end, ExactWithin(open, close), false, typed};
  e.decimal = Within(open, close, &TExactRewrite::DecimalAt);
  e.approximate = Within(open, close, &TExactRewrite::ApproximateAt);
  return e;
}

std::optional<TExpression> TExactRewrite::Operand(size_t& i, size_t last, TPlace place) {
  const Token& token = t_[i];
  if (IsExprMark(token, '(')) {
    const size_t close = Closing(i, last);
    if (close == last) return std::nullopt;
    // A subquery is walked as values. Only a subquery used as a value takes its select list's
    // type. One used as a source, or after a word in kQueryTakers, is reset to its text and range
    // alone.
    const bool query = IsExprWord(t_[i + 1], {"SELECT", "WITH", "VALUES"});
    TExpression e = Parenthesised(i, close, query ? TPlace::Values : place);
    // A query of one value in an expression; not a source, nor IN's list.
    const bool value = query && place != TPlace::Sources && !(i > 0 && IsExprWord(t_[i - 1], kQueryTakers));
    if (value) TypedAsItsValue(e, i, close);
    if (query && !value) e = TExpression{e.text, e.begin, e.end};
    i = close + 1;
    return e;
  }
  // A quantified form is tried first. A CASE without a matching END is no operand. The CASE is
  // exact, and then ordered, when a THEN or ELSE branch holds an exact token.
  if (IsExprWord(token, {"CASE"})) {
    if (std::optional<TExpression> quantified = Quantified(i, last)) return quantified;
    const size_t end = CaseEnd(i, last);
    if (end == last) return std::nullopt;
    CheckCaseOperand(i, end);
    TExpression e{Between(token.begin, t_[i + 1].begin) + Sequence(i + 1, end, TPlace::Values) +
                      Between(t_[end - 1].end, t_[end].end),
                  token.begin, t_[end].end, InResults(i + 1, end), false};
    e.ordered = e.exact;
    e.decimal = InResults(i + 1, end, &TExactRewrite::DecimalAt);
    e.approximate = InResults(i + 1, end, &TExactRewrite::ApproximateAt);
    e.typed = CaseType(i, end);
    Collated(e);
    i = end + 1;
    return e;
  }
  const bool word = token.kind == Token::Word || token.kind == Token::Quoted;
  // A number written as ".5" starts with the '.', so two tokens are taken.
  const bool fraction = IsExprMark(token, '.') && i + 1 < last && IsNumberWord(t_[i + 1]);
  if ((!word && !IsExprMark(token, '?') && !fraction) || IsExprWord(token, kNotOperands)) return std::nullopt;
  const size_t first = i;
  i += fraction ? 2 : 1;
  // A qualified name, or a number's fraction and exponent.
  while (i + 1 < last && IsExprMark(t_[i], '.') && IsNameToken(t_[i + 1])) i += 2;
  const Token& before = t_[i - 1];
  // An exponent's sign splits a number: "1.5e-3" ends in "5e", then "-" and "3", and those two are
  // taken as well.
  if (IsNumberWord(t_[first]) && (before.text.back() == 'e' || before.text.back() == 'E') && i + 1 < last &&
      (IsExprMark(t_[i], '+') || IsExprMark(t_[i], '-')) && IsNumberWord(t_[i + 1]))
    i += 2;
  TExpression e{Between(t_[first].begin, t_[i - 1].end), t_[first].begin, t_[i - 1].end, ExactWithin(first, i)};
  e.typed = WordKind(first, i);
  e.decimal = Within(first, i, &TExactRewrite::DecimalAt);
  e.approximate = Within(first, i, &TExactRewrite::ApproximateAt);
  // Only a single-token operand that comparedTexts_ lists is wrapped in the compared-text function
  // for its recorded type, and it takes that type.
  if (const auto compared = comparedTexts_.find(first); compared != comparedTexts_.end() && i == first + 1) {
    e.text = ComparedTextFunctionOf(compared->second, e) + '(' + e.text + ')';
    e.typed = compared->second;
    Collated(e);
  }
  // Literals, quoted names and words not followed by '(' are plain operands.
  if (token.kind != Token::Word || IsExprLiteral(token) || i >= last || !IsExprMark(t_[i], '(')) return e;
  // A call's type comes from the rules below, not from its name as a column.
  e.typed = {};
  // A call, with its window when it has one.
  const size_t close = Closing(i, last);
  // When the call's parentheses never close, only the name is read and i stays on the '('.
  if (close == last) return e;
  // A CAST's value has the type it casts to.
  std::optional<TTyped> cast;
  // A rounding or datetime CAST replaces the whole call. Any other CAST gives the type it names.
  if (IsExprWord(token, {"CAST"})) {
    std::optional<TExpression> rounding = RoundingCast(i, close);
    if (!rounding) rounding = DatetimeCast(i, close);
    if (rounding) {
      i = close + 1;
      return rounding;
    }
    cast = CastType(i, close);
  }
  const TExpression arguments = Parenthesised(i, close, TPlace::Values);
  // The server's MAX and MIN are aggregates of one value; SQLite's of
  // several values are its own.
  if (IsExprWord(token, {"MAX", "MIN"}) && Arguments(i, close) > 1)
    throw platform::SqlError(StandinMessage(kWrongArgumentCount + Upper(token.text) + "(" +
                                            Between(t_[i + 1].begin, t_[close - 1].end) + ")"));
  if (IsExprWord(token, kStringFunctions)) RefuseArguments(token, i, close, NumberArgumentRefusal, StringsOf(token));
  const bool adding = IsExprWord(token, {"SUM", "AVG"});
  if (adding || ExactFunctionOf(token.text) || IsExprWord(token, kRoundingFunctions))
    RefuseArguments(token, i, close, adding ? AddedArgumentRefusal : NumberArgumentRefusal);
  const std::optional<TRoutineResult> routine = cast ? std::nullopt : RoutineResult(first);
  // The first rule that applies sets the type: the CAST's type, then the call's own type, then a
  // routine's result, then kind-keeping functions, then COUNT.
  if (cast) e.typed = *cast;
  else if (const std::optional<TTyped> typed = TypeOfCall(token.text)) e.typed = *typed;
  else if (routine) e.typed = routine->typed;
  else if (IsExprWord(token, kKindKeepingFunctions)) e.typed = SharedArgumentsType(token, i, close);
  else if (IsExprWord(token, {"COUNT"})) e.typed = kIntegerTyped;
  // SUM of integers is an INTEGER, within its range.
  if (IsExprWord(token, {"SUM"}) && !arguments.exact && !arguments.decimal && !arguments.approximate)
    if (const TTyped summed = SharedArgumentsType(token, i, close); summed.integer) {
      e.text = kIntegerSumFunction;
      e.typed = summed;
    }
  // SUM and AVG of intervals add their values, not SQLite's numbers.
  if (IsExprWord(token, {"SUM", "AVG"}))
    if (const TTyped summed = ArgumentsKind(i, close); summed.kind == TKind::Interval) {
      e.text = IsExprWord(token, {"SUM"}) ? kIntervalSumFunction : kIntervalAverageFunction;
      e.typed = summed;
    }
  if (platform::SameSqlWord(token.text, kExtractFunction)) e.text = ExtractFunction(i, close);
  // A value of its arguments' keeps their class; a rounding function's
  // is a double.
  const bool valued = IsExprWord(token, kValueFunctions);
  e.decimal = valued && arguments.decimal;
  e.approximate = valued ? arguments.approximate : IsExprWord(token, kRoundingFunctions);
  // A user's function's value reads as a column of its type.
  if (routine) {
    e.decimal = routine->decimal;
    e.approximate = routine->approximate;
  }
  // SUM and AVG of narrow decimals add their digits, not their doubles.
  if (adding && e.decimal && !e.approximate && !arguments.exact && e.typed.kind != TKind::Interval)
    e.text = IsExprWord(token, {"SUM"}) ? kDecimalSumFunction : kDecimalAverageFunction;
  // The exact function replaces the name when any argument token is exact. MOD with two non-exact
  // arguments uses SQLite's modulo division instead. A rounding function over exact arguments is
  // refused.
  const char* const exactFunction = arguments.exact ? ExactFunctionOf(token.text) : nullptr;
  const bool exactCall = exactFunction != nullptr;
  if (exactCall) e.text = exactFunction;
  if (!arguments.exact && IsExprWord(token, {"MOD"}) && Arguments(i, close) == static_cast<size_t>(kArithmeticArguments))
    e.text = SqliteDivisionFunction(TDivision::Modulo);
  if (arguments.exact && IsExprWord(token, kRoundingFunctions))
    throw platform::SqlError(StandinMessage(kRoundingFunction + Upper(token.text)));
  // The arguments are appended with the text between the name and '(' kept.
  e.text += Between(e.end, arguments.begin) + arguments.text;
  e.end = arguments.end;
  e.exact = e.exact || arguments.exact;
  // The call is ordered only when it is an exact call or a value function with exact arguments. A
  // routine's own result overrides both its exactness and its order.
  e.ordered = (exactCall || IsExprWord(token, kValueFunctions)) && arguments.exact;
  if (routine) e.exact = e.ordered = routine->exact;
  i = close + 1;
  // FILTER is read before OVER, and either may be absent. "OVER w" takes one token; a
  // parenthesised clause is walked as values. An unclosed clause ends the call there.
  for (const char* clause : {"FILTER", "OVER"}) {
    if (i >= last || !IsExprWord(t_[i], {clause})) continue;
    const size_t after = i + 1;
    size_t to = after < last && IsExprMark(t_[after], '(') ? Closing(after, last) : after;
    if (to >= last) break;
    const TExpression window = IsExprMark(t_[after], '(') ? Parenthesised(after, to, TPlace::Values)
                                                         : TExpression{Between(t_[after].begin, t_[after].end),
                                                                       t_[after].begin, t_[after].end};
    e.text += Between(e.end, window.begin) + window.text;
    e.end = window.end;
    i = to + 1;
  }
  Collated(e);
  return e;
}

// A scalar subquery takes its classes from its select list, up to the first top-level FROM. It is
// exact and ordered when any token there is exact.
void TExactRewrite::TypedAsItsValue(TExpression& e, size_t open, size_t close) {
  e.ordered = InSelectList(open + 1, close);
  e.exact = e.ordered;
  e.decimal = InSelectList(open + 1, close, &TExactRewrite::DecimalAt);
  e.approximate = InSelectList(open + 1, close, &TExactRewrite::ApproximateAt);
  e.typed = SelectedType(open + 1, close);
  Collated(e);
}

// The operand before the comparison sign must read as one complete additive expression; otherwise
// nothing is returned and the CASE is read normally. The compared value spans
// kQuantifiedValueTokens tokens but takes the subquery's type and parenthesis range. The text is
// rebuilt from the written forms of both sides and the walked subquery.
std::optional<TExpression> TExactRewrite::Quantified(size_t& i, size_t last) {
  const std::optional<TQuantifiedForm> form = QuantifiedFormAt(t_, i);
  if (!form || form->end >= last) return std::nullopt;
  size_t operandEnd = form->operand;
  std::optional<TExpression> left = Additive(operandEnd, form->sign, TPlace::Values);
  if (!left || operandEnd != form->sign) return std::nullopt;
  const size_t valueEnd = form->value + kQuantifiedValueTokens;
  TExpression value{Between(t_[form->value].begin, t_[valueEnd - 1].end), t_[form->open].begin,
                    t_[form->close].end};
  TypedAsItsValue(value, form->open, form->close);
  const bool leftLiteral = left->end == t_[form->operand].end && IsExprLiteral(t_[form->operand]);
  CompareWith(*left, leftLiteral,
              Between(t_[form->sign].begin, t_[form->value - 1].end) + ' ' + QuantifierWord(form->quantifier),
              form->value, valueEnd, value);
  const TExpression query = Parenthesised(form->open, form->close, TPlace::Values);
  TExpression e{Between(t_[i].begin, left->begin) + Written(*left) + Between(left->end, t_[form->value].begin) +
                    Written(value) + Between(t_[valueEnd - 1].end, t_[form->open].begin) + query.text +
                    Between(t_[form->close].end, t_[form->end].end),
                t_[i].begin, t_[form->end].end};
  i = form->end + 1;
  return e;
}

void TExactRewrite::Collated(TExpression& e) {
  // Only intervals get the collation. The trailing space keeps it apart from whatever text
  // follows.
  if (e.typed.kind == TKind::Interval) e.text += std::string(" COLLATE ") + kIntervalCollation + ' ';
}

// Only a query starting with SELECT is typed, and only by its first item. After the item's
// optional AS and name, the item must end the range or be followed by a word in kItemEnds;
// anything else gives no type.
TTyped TExactRewrite::SelectedType(size_t first, size_t last) {
  if (!IsExprWord(t_[first], {"SELECT"})) return {};
  size_t at = first + 1;
  if (at < last && IsExprWord(t_[at], {"DISTINCT", "ALL"})) ++at;
  const std::optional<TExpression> item = at < last ? Additive(at, last, TPlace::Values) : std::nullopt;
  if (!item) return {};
  // Its name, if any, then the end of the select list.
  if (at < last && IsExprWord(t_[at], {"AS"})) ++at;
  if (at < last && IsNameToken(t_[at]) && !IsExprWord(t_[at], kNotOperands)) ++at;
  return at == last || IsExprWord(t_[at], kItemEnds) ? item->typed : TTyped{};
}

bool TExactRewrite::SetQuantified(size_t open, size_t close) const {
  // Holds when the token right after the '(' at open is DISTINCT or ALL.
  return open + 1 < close && IsExprWord(t_[open + 1], {"DISTINCT", "ALL"});
}

// Names the fields of a difference between two values of one kind: a date difference is in DAY, a
// time difference in HOUR TO SECOND, a timestamp difference in DAY TO SECOND. Any other kind has
// none.
const char* TExactRewrite::DifferenceFields(TKind kind) {
  switch (kind) {
    case TKind::Date: return "DAY";
    case TKind::Time: return "HOUR TO SECOND";
    case TKind::Timestamp: return "DAY TO SECOND";
    default: return nullptr;
  }
}

// Uses the type's name, else the expression's text in its written forms.
std::string TExactRewrite::KindName(const TExpression& e) const {
  const std::string name = TypeName(e.typed);
  return name.empty() ? FormsWritten(Between(e.begin, e.end)) : name;
}

// ArithmeticResult gives the result's type. When it gives none, the operation is refused.
TExpression TExactRewrite::TemporalBinary(char sign, const TExpression& left, const TExpression& right) const {
  const std::optional<TTyped> typed = ArithmeticResult(sign, left.typed, right.typed);
  if (!typed) {
    std::string refusal = kIntervalArithmetic;
    // Two dates, times or timestamps apart are an interval of the fields
    // written after their difference: the form the server takes is named
    // before the form written.
    // Named as the user wrote them; by their types where the stand-in's
    // own calls stand for what was written.
    if (const char* fields = sign == '-' && left.typed.kind == right.typed.kind ? DifferenceFields(left.typed.kind)
                                                                               : nullptr) {
      // For two dates d1 - d2, "(d1 - d2) DAY" is inserted before the last kFormSeparator in the
      // message. When the written text still holds exprwords::kStandinPrefix, the operands are
      // named by their types instead.
      std::string operands = FormsWritten(Between(left.begin, right.end));
      if (operands.find(exprwords::kStandinPrefix) != std::string::npos)
        operands = KindName(left) + " - " + KindName(right);
      refusal.insert(refusal.rfind(kFormSeparator), kDifferenceHead + ("(" + operands + ") ") + fields + kDifferenceTail);
    }
    refusal += KindName(left) + ' ' + sign + ' ' + KindName(right);
    throw platform::SqlError(StandinMessage(refusal));
  }
  // The sign is passed as a quoted character, followed by both operands and each one's field code.
  std::string text = std::string(kIntervalArithmeticFunction) + "('" + sign + "', " + left.text + ", " + right.text +
                     ", " + std::to_string(left.typed.fields) + ", " + std::to_string(right.typed.fields) + ')';
  TExpression e{std::move(text), left.begin, right.end};
  e.typed = *typed;
  Collated(e);
  return e;
}

void TExactRewrite::NameTyped(const std::string& name, const TTyped& typed) {
  // Only temporal and interval kinds are recorded, and never for a name that kinds_ already types.
  if (IsTemporal(typed.kind) && !kinds_.contains(name)) named_.emplace(name, typed);
}

// The type CAST's parentheses at [open, close] cast to; nothing for a
// type of none of typing.h's kinds.
std::optional<TTyped> TExactRewrite::CastType(size_t open, size_t close) const {
  // The depth skips an AS inside nested parentheses. CAST(CAST(x AS INT) AS DECIMAL(10,2)) finds
  // the second AS, whose type text runs up to the closing ')'.
  int depth = 0;
  for (size_t at = open + 1; at + 1 < close; ++at) {
    if (IsExprMark(t_[at], '(')) ++depth;
    if (IsExprMark(t_[at], ')')) --depth;
    if (depth == 0 && IsExprWord(t_[at], {"AS"})) return TypeOfDeclared(Between(t_[at + 1].begin, t_[close - 1].end));
  }
  return std::nullopt;
}

std::optional<TRoutineResult> TExactRewrite::RoutineResult(size_t name) const {
  // Counted from the name, "name ( 'schema' , 'routine'" puts the two literals at offsets 2 and 4.
  // The call is looked up by their values; any other shape, or an unknown pair, gives nothing.
  constexpr size_t kSchemaAt = 2, kNameAt = 4;
  if (!IsExprWord(t_[name], {kRoutineFunction}) || name + kNameAt >= t_.size() ||
      !IsExprLiteral(t_[name + kSchemaAt]) || !IsExprLiteral(t_[name + kNameAt]))
    return std::nullopt;
  const auto result = routines_.find({LiteralValue(t_[name + kSchemaAt]), LiteralValue(t_[name + kNameAt])});
  return result == routines_.end() ? std::nullopt : std::optional<TRoutineResult>(result->second);
}

}  // namespace symfoware::exactrewrite
