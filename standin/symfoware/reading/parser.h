// The reader of the statements the stand-in's catalogue keeps alone (storage
// structures, routines, triggers): the text cut into words, quoted names,
// literals and marks, and a parser that takes them one by one and refuses
// what it cannot read with the server's syntax error at that place.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace symfoware {

// An unquoted name as the server reads it: each character mapped to its
// simple upper case, one for one, so a name never changes its length.
std::string FoldName(const std::string& name);

// Where a statement's first word starts: past the blanks and the comments
// (block and line) before it.
size_t StatementStart(const std::string& sql);
// The statement from its first word on.
std::string StatementBody(const std::string& sql);

// A name as the statement wrote it, unquoted: upper case unless quoted.
struct TQualifiedName {
  std::string schema;  // empty when not given
  std::string name;
};

// A literal is a Word whose text keeps its quotes; a quoted name is Quoted
// with its quotes taken off. Comments are left out.
struct Token {
  enum Kind { Word, Quoted, Punct } kind;
  std::string text;
  size_t begin;  // byte offsets into the statement
  size_t end;
};

std::vector<Token> Tokens(const std::string& sql);
// The tokens of the text from the token `first` of `tokens` on, placed in
// that text: Tokens of it, without cutting it again.
std::vector<Token> TokensFrom(const std::vector<Token>& tokens, size_t first);

// Whether the token is the mark `c`; asked by every pass over tokens.
inline bool IsMarkToken(const Token& token, char c) { return token.kind == Token::Punct && token.text[0] == c; }
// Whether there is a token at `i` and it is the mark `c`.
inline bool IsMarkAt(const std::vector<Token>& tokens, size_t i, char c) {
  return i < tokens.size() && IsMarkToken(tokens[i], c);
}

// The tokens' kinds and places alone, for a pass that reads their bytes
// where they stand: a word's and a mark's text is its place's.
struct TTokenPlace {
  Token::Kind kind;
  size_t begin;
  size_t end;
};
std::vector<TTokenPlace> TokenPlaces(const std::string& sql);

// The table, view or index a CREATE statement makes, with names as the
// server reads them; nothing for any other statement.
// One key of an index as written: a column of the table or an expression
// of its columns (indexkeys.h reads them).
struct TIndexKey {
  std::string text;    // as written, without its order and what follows it
  std::string column;  // the column's name when the key is one, else empty
  bool descending = false;
  std::vector<Token> tokens;  // of `text`, for the expression's check
};

struct TMadeObject {
  enum Kind { Table, View, Index } kind;
  TQualifiedName object;
  std::string table;  // an index's table
  std::vector<TIndexKey> keys;  // an index's, as written
  // A table the statement defines itself (no IF NOT EXISTS) without the
  // word UNIQUE: SQLite holds no UNIQUE key of it.
  bool withoutUniqueKeys = false;
  // IF NOT EXISTS: SQLite made nothing where the name was taken already.
  bool ifNotExists = false;
};
std::optional<TMadeObject> MadeObject(const std::string& sql);
// The same for `sql` cut into `tokens` already.
std::optional<TMadeObject> MadeObject(const std::string& sql, const std::vector<Token>& tokens);
std::string Upper(std::string text);

class Parser {
 public:
  explicit Parser(const std::string& sql);
  // The statement cut into its tokens already.
  Parser(const std::string& sql, std::vector<Token> tokens);

  bool AtKeyword(const char* word, size_t ahead = 0) const;
  bool AtPunct(char c, size_t ahead = 0) const;
  // A word or quoted name, not a literal nor a mark.
  bool AtName(size_t ahead = 0) const;
  bool AtLiteral() const;
  bool AtNumber() const;
  // Nothing left but a closing ";".
  bool AtEnd() const;
  bool Accept(const char* word);
  bool Accept(char c);
  void Expect(const char* word);
  void Expect(char c);
  // A name: upper case unless quoted.
  std::string Name();
  TQualifiedName QualifiedName();
  std::vector<std::string> NameList();
  // The text between a parenthesis and its partner, as written.
  std::string Parenthesised();
  // "(<digits>)".
  std::string Number();
  // A bare run of digits.
  std::string Digits();
  // A literal's value: quotes taken off, doubled quotes single.
  std::string Literal();
  // "10M", "800K", "64".
  std::string Size();
  // The count of "?" marks in parentheses.
  size_t Marks();
  void End();
  // Where the next token starts in the statement (its length at the end).
  size_t Offset() const;
  // Steps over the next token, whatever it is.
  void TakeOne();
  // The tokens from here to the end; the parser is then at the end.
  std::vector<Token> TakeRest();
  [[noreturn]] void Fail() const;

 private:
  const std::string& sql_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

}  // namespace symfoware
