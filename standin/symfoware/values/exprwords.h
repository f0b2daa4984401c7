// The words and marks the typed rewrite of a row statement (exactexpr.h)
// tells its expressions' parts by, and the look at a statement's tokens
// that tells whether it holds anything that rewrite may touch.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/parser.h"

namespace symfoware::exprwords {

// Words that end an operand: clauses and the operators spelled as words.
// A sign after one of them is a sign, not a subtraction.
inline constexpr const char* const kNotOperands[] = {
    "SELECT", "FROM",     "WHERE", "GROUP",  "BY",     "HAVING", "ORDER",  "ASC",     "DESC",   "AND",
    "OR",     "NOT",      "IS",    "IN",     "BETWEEN", "LIKE",  "ESCAPE", "AS",      "ON",     "USING",
    "JOIN",   "INNER",    "LEFT",  "RIGHT",  "OUTER",  "CROSS",  "FULL",   "NATURAL", "UNION",  "ALL",
    "DISTINCT", "EXCEPT", "INTERSECT", "LIMIT", "OFFSET", "SET", "VALUES", "INTO",    "INSERT", "UPDATE",
    "DELETE", "WITH",     "WHEN",  "THEN",   "ELSE",   "END",    "COLLATE", "EXISTS", "ANY",    "SOME",
    "FETCH",  "FIRST",    "ROWS",  "ONLY",   "RETURNING", "GLOB", "REGEXP", "MATCH",  "NULLS",  "WINDOW"};
// Words that end an item of a select list.
inline constexpr const char* const kItemEnds[] = {"FROM",  "WHERE",     "GROUP", "HAVING", "ORDER",
                                 "LIMIT", "UNION",     "EXCEPT", "INTERSECT", "WINDOW"};
// Clause words after which a sequence of sources follows, not values.
inline constexpr const char* const kSourceClauses[] = {"FROM",  "JOIN",  "INTO",   "UPDATE",
                                                       "WITH", "UNION", "EXCEPT", "INTERSECT"};
// Words before a parenthesised query that is no single value.
inline constexpr const char* const kQueryTakers[] = {"IN", "EXISTS", "ANY", "SOME", "ALL"};
// Functions whose value is one of their arguments' or made of them: their
// result is an exact number where an argument is.
inline constexpr const char* const kValueFunctions[] = {"COALESCE", "NVL", "NULLIF", "MAX", "MIN",
                                                        "SUM",      "AVG", "ABS",    "ROUND"};
// Functions whose value is one of their arguments': of their arguments'
// type where all share one.
inline constexpr const char* const kKindKeepingFunctions[] = {"COALESCE", "NVL", "NULLIF", "MAX", "MIN"};
// Words a condition's comparison follows (or a parenthesis).
inline constexpr const char* const kConditionStarts[] = {"WHERE", "HAVING", "ON", "WHEN", "AND", "OR", "NOT"};
// Functions over character strings (SUBSTRING, TRIM and POSITION as the
// rewriting writes them): a number, date, time, timestamp or interval is
// cast first.
inline constexpr const char* const kStringFunctions[] = {
    "UPPER",   "LOWER",       "STANDIN_SUBSTRING", "SUBSTRING",    "STANDIN_TRIM", "STANDIN_POSITION", "TRIM",
    "LTRIM",   "RTRIM",       "REPLACE",           "CHAR_LENGTH",  "CHARACTER_LENGTH", "OCTET_LENGTH", "RPAD", "LPAD"};
// Of those, the ones some of whose arguments are numbers (a start, a
// length), by the arguments that are strings: bit n for the n-th.
struct TStringArguments {
  const char* function;
  unsigned strings;
};
inline constexpr unsigned kFirstOnly = 1U, kFirstAndThird = 5U, kEvery = ~0U;
inline constexpr unsigned kArgumentBits = 32;
inline constexpr TStringArguments kNumberArguments[] = {
    {"STANDIN_SUBSTRING", kFirstOnly}, {"SUBSTRING", kFirstOnly}, {"RPAD", kFirstAndThird}, {"LPAD", kFirstAndThird}};
// The prefix of the stand-in's own names for a standard form, which a
// refusal names without it.
inline constexpr const char kStandinPrefix[] = "STANDIN_";
// The statements whose expressions are made exact.
inline constexpr const char* const kRowStatements[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"};

template <size_t N>
inline bool IsExprWord(const Token& token, const char* const (&words)[N]) {
  if (token.kind != Token::Word) return false;
  // Asked of every token: most words are told apart by their first letter.
  const char first = platform::SqlWordUpper(token.text[0]);
  for (const char* word : words)
    if (platform::SqlWordUpper(word[0]) == first && platform::SameSqlWord(token.text, word)) return true;
  return false;
}

inline bool IsExprMark(const Token& token, char c) { return token.kind == Token::Punct && token.text[0] == c; }

inline bool IsExprLiteral(const Token& token) { return token.kind == Token::Word && token.text[0] == '\''; }

// Whether the token is one of the marks `signs`.
inline bool IsSignOf(const Token& token, std::string_view signs) {
  return token.kind == Token::Punct && signs.find(token.text[0]) != std::string_view::npos;
}

// Whether the token is a name, quoted or not.
inline bool IsNameToken(const Token& token) {
  return token.kind == Token::Quoted || (token.kind == Token::Word && !IsExprLiteral(token));
}

inline bool IsNumberWord(const Token& token) {
  return token.kind == Token::Word && token.text[0] >= '0' && token.text[0] <= '9';
}

// Whether the tokens hold what the rewrite may touch: arithmetic after an
// operand, a minus before one that is no number, a comparison, LIKE, a
// value, string or rounding function, a CAST, a CASE, a parenthesised
// query, or a typed value's call (a literal's, EXTRACT), a set operation;
// an INSERT's query or a name among its values.
bool HoldsExpressions(const std::vector<Token>& t);

}  // namespace symfoware::exprwords
