#include "standin/symfoware/values/exprwords.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/standardforms.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/typing.h"

namespace symfoware::exprwords {

namespace {

bool IsExactFunction(const Token& token) {
  return token.kind == Token::Word && ExactFunctionOf(token.text) != nullptr;
}

// The marks a form HoldsExpressions looks for starts at.
constexpr std::string_view kExpressionMarks = "+-*/%<>=|(";
// The words besides the functions' that start one; a set operation's
// columns share one type.
const char* const kExpressionWords[] = {"BETWEEN", "IN", "CAST", "CASE", "LIKE", "UNION", "INTERSECT", "EXCEPT"};

// Whether a word is one of kExpressionWords or of the functions typed by
// their arguments (string, value and rounding functions): one look-up in
// place of a walk of each list, asked of every word of a statement.
bool IsExpressionWord(const std::string& word) {
  static const std::unordered_set<std::string_view> words = [] {
    std::unordered_set<std::string_view> all;
    all.insert(std::begin(kExpressionWords), std::end(kExpressionWords));
    all.insert(std::begin(kStringFunctions), std::end(kStringFunctions));
    all.insert(std::begin(kValueFunctions), std::end(kValueFunctions));
    all.insert(std::begin(kRoundingFunctions), std::end(kRoundingFunctions));
    return all;
  }();
  // Longer than any of them.
  constexpr size_t kWordRoom = 32;
  if (word.size() > kWordRoom) return false;
  std::array<char, kWordRoom> upper;
  std::transform(word.begin(), word.end(), upper.begin(), platform::SqlWordUpper);
  return words.contains(std::string_view(upper.data(), word.size()));
}

}  // namespace

bool HoldsExpressions(const std::vector<Token>& t) {
  // An INSERT's query, and a word among its values (a column of the
  // query, CURRENT_DATE, a function), give its columns values of their
  // own types.
  const bool inserting = !t.empty() && IsExprWord(t.front(), {"INSERT"});
  bool values = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (inserting && IsExprWord(t[i], {"SELECT"})) return true;
    if (inserting && IsExprWord(t[i], {"VALUES"})) values = true;
    else if (values && IsNameToken(t[i]) && !IsNumberWord(t[i]) && !IsExprWord(t[i], {"NULL", "DEFAULT"})) return true;
    const Token& token = t[i];
    // A quoted name, a literal and a number start none of the forms.
    if (token.kind == Token::Quoted || IsExprLiteral(token) || IsNumberWord(token)) continue;
    // A value function, a CAST, a CASE, a typed value's call (a literal's,
    // EXTRACT), a BETWEEN or an IN list, a function over strings: typed by
    // their operands.
    if (token.kind == Token::Word) {
      if (TypeOfCall(token.text) || platform::SameSqlWord(token.text, kExtractFunction) || IsExactFunction(token) ||
          IsExpressionWord(token.text))
        return true;
      continue;
    }
    if (!IsSignOf(token, kExpressionMarks)) continue;
    if (IsSignOf(token, "+-*/%") && i > 0 &&
        (t[i - 1].kind == Token::Quoted || IsExprMark(t[i - 1], ')') ||
         (t[i - 1].kind == Token::Word && !IsExprWord(t[i - 1], kNotOperands))))
      return true;
    if (IsExprMark(token, '-') && i + 1 < t.size() &&
        (t[i + 1].kind == Token::Quoted || IsExprMark(t[i + 1], '(') ||
         (t[i + 1].kind == Token::Word && !IsNumberWord(t[i + 1]) && !IsExprLiteral(t[i + 1]))))
      return true;
    // A comparison (of two types a server may not compare), a
    // concatenation, a parenthesised query.
    if (IsSignOf(token, "<>=")) return true;
    if (IsExprMark(token, '|')) return true;
    if (IsExprMark(token, '(') && i + 1 < t.size() && IsExprWord(t[i + 1], {"SELECT"})) return true;
  }
  return false;
}


}  // namespace symfoware::exprwords
