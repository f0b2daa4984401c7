// One reading of a statement, made once: what kind it is, the tables it
// names (told apart from columns by where they stand), its number literals
// with their signs, and whether comments come before it. The stand-in's
// passes work from this reading instead of matching the raw text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/parser.h"

namespace symfoware {

// An ASCII digit, whatever the locale says.
inline bool IsDigitByte(char c) { return c >= '0' && c <= '9'; }

enum class TStatementKind {
  Other,
  Select,  // also a statement starting WITH
  Insert,
  Update,
  Delete,
  CreateTable,  // also GLOBAL TEMPORARY
  CreateView,
  CreateIndex,
  CreateSchema,
  DropSchema,
  AlterTable,
  Drop,
};

// A table or view the statement names where only a table can stand: after
// FROM, JOIN, INTO, UPDATE, TABLE, VIEW, INDEX ... ON, and in a FROM list,
// in subqueries and WITH too. A column reference (alias.column) is never one.
struct TTableReference {
  TQualifiedName name;  // folded unless quoted; schema empty when not given
  bool quotedName = false;
  size_t begin = 0;  // byte offsets of the whole reference in the statement
  size_t end = 0;
  size_t token = 0;  // the index of its first token
};

// A number literal; a "-" or "+" before it (across blanks, or before the
// parentheses that hold the literal alone, again before those) is its
// sign, not a subtraction.
struct TNumberLiteral {
  size_t begin = 0;  // the first sign when there is one, else the first digit
  size_t digits = 0;  // the first digit (or point)
  size_t end = 0;
  // Past the parentheses between the sign and the literal, when any.
  size_t wholeEnd = 0;
  bool negative = false;
};

struct TStatementReading {
  TStatementKind kind = TStatementKind::Other;
  size_t start = 0;  // the first word, past blanks and comments
  bool commented = false;  // a comment comes before the first word
  // The words, quoted names, literals and marks; comments left out. Empty
  // when the text cannot be cut into words (an open quote): SQLite refuses it.
  std::vector<Token> tokens;
  std::vector<TTableReference> tables;  // WITH's own names left out
  // The index a CREATE INDEX makes (no table): name empty for other kinds.
  TTableReference index;
  std::vector<TNumberLiteral> numbers;
};

TStatementReading ReadStatement(const std::string& sql);
// The same for `sql` cut into `tokens` already, as Tokens cuts it.
TStatementReading ReadStatement(const std::string& sql, std::vector<Token> tokens);

// Where the number literal whose digits (or point) start at `at` ends, as
// SQLite reads one: digits, a point, digits, an exponent with its sign.
size_t NumberLiteralEnd(std::string_view sql, size_t at);

// Whether the token is a word among `words` (upper case), unquoted. Asked
// of every token by most passes: inline in each, where its words are known
// and most tokens are passed at their first letter.
[[gnu::always_inline]] inline bool IsWordToken(const Token& token, std::initializer_list<const char*> words) {
  if (token.kind != Token::Word) return false;
  // Asked of every token by most passes: one walk of each word, which
  // most leave at their first letter.
  const std::string& text = token.text;
  // A literal or a number is no word: none starts with a quote or a digit.
  if (text.empty() || text[0] == '\'' || IsDigitByte(text[0])) return false;
  const char first = platform::SqlWordUpper(text[0]);
  for (const char* word : words) {
    if (platform::SqlWordUpper(word[0]) != first) continue;
    size_t i = 1;
    while (i < text.size() && word[i] != '\0' && platform::SqlWordUpper(text[i]) == platform::SqlWordUpper(word[i]))
      ++i;
    if (i == text.size() && word[i] == '\0') return true;
  }
  return false;
}

// CREATE PROCEDURE, FUNCTION or TRIGGER, or CALL: a statement the
// catalogue keeps or answers as written.
bool IsWrittenStatement(const std::vector<Token>& tokens);

// The statement without the comments after its last word.
std::string WithoutTrailingComments(std::string text);

}  // namespace symfoware
