/*
 * Cuts a statement into words, quoted names and one-byte marks with their byte places, skipping
 * blanks and comments, and reads a CREATE statement into the table, view or index it makes.
 * ScanTokens is the one scanner: Tokens keeps each token's text, while TokenPlaces keeps only
 * kinds and places. Parser walks a token list by its position pos_. The At methods look without
 * moving, Accept moves only on a match, and Expect and the readers call Fail, which throws
 * SqlError quoting the statement from the current token on. Parser holds a reference to the
 * statement, so that string must outlive it.
 */
#include "standin/symfoware/reading/parser.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <regex>
#include <string_view>

#include <QString>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/indexkeys.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

using platform::SqlError;

// A statement's bytes per token, at fewest about (a list of values has a
// mark every other token), for sizing its list of tokens.
constexpr size_t kBytesPerToken = 3;

// Every byte from here up counts as a word byte, so the bytes of a multibyte UTF-8 character stay
// inside one word.
constexpr unsigned char kFirstNonAscii = 0x80;

// ASCII by its ranges, which every locale gives it: a statement's every
// byte is asked.
bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '#' || c >= kFirstNonAscii;
}

bool IsSpaceByte(unsigned char c) {
  // Below 0x80 only the space and tab through carriage return count as blanks, whatever the
  // locale; higher bytes are left to std::isspace.
  return c < kFirstNonAscii ? c == ' ' || (c >= '\t' && c <= '\r') : std::isspace(c) != 0;
}

// The end of a comment that starts at i, or i when none does.
size_t CommentEnd(const std::string& sql, size_t i) {
  // Asked at every byte between tokens: most start no comment by their first.
  if (sql[i] != '-' && sql[i] != '/') return i;
  // A line comment takes its newline with it; one with no newline runs to the end of the text.
  if (sql.compare(i, 2, "--") == 0) {
    const size_t eol = sql.find('\n', i);
    return eol == std::string::npos ? sql.size() : eol + 1;
  }
  if (sql.compare(i, 2, "/*") == 0) {
    const size_t close = sql.find("*/", i + 2);
    return close == std::string::npos ? sql.size() : close + 2;
  }
  // A lone "-" or "/" starts no comment, so in "a-b" the scanner makes "-" a mark.
  return i;
}

}  // namespace

namespace {

// Cuts `sql` into tokens, each handed to `take` as its kind and place: a
// quoted name's or string's place holds its quotes.
template <class TTake>
void ScanTokens(const std::string& sql, TTake&& take) {
  size_t i = 0;
  while (i < sql.size()) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    // skip differs from i only when a comment starts here.
    if (const size_t skip = c == '-' || c == '/' ? CommentEnd(sql, i) : i; skip != i) {
      i = skip;
    } else if (IsSpaceByte(c)) {
      ++i;
    } else if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == static_cast<char>(c)) {
          // A doubled quote stands inside the quoted text: in 'it''s' the scan steps over "''" and
          // stops at the last quote.
          if (j + 1 < sql.size() && sql[j + 1] == static_cast<char>(c)) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // An unclosed quote is refused, quoting the text from its opening quote on.
      if (j >= sql.size()) throw SqlError(StandinMessage(kSyntaxErrorText + sql.substr(i)));
      // A string literal becomes a Word that keeps its quotes; only a double-quoted name becomes
      // Quoted.
      take(c == '"' ? Token::Quoted : Token::Word, i, j + 1);
      i = j + 1;
    } else if (IsWordByte(c)) {
      size_t j = i;
      while (j < sql.size() && IsWordByte(static_cast<unsigned char>(sql[j]))) ++j;
      take(Token::Word, i, j);
      i = j;
    } else {
      // Every other byte is a mark of its own, so "<=" and "!=" come out as two marks each.
      take(Token::Punct, i, i + 1);
      ++i;
    }
  }
}

}  // namespace

std::vector<Token> Tokens(const std::string& sql) {
  std::vector<Token> tokens;
  // Room for a statement's usual tokens at once instead of growing by doubling.
  tokens.reserve(sql.size() / kBytesPerToken + 1);
  ScanTokens(sql, [&](Token::Kind kind, size_t begin, size_t end) {
    // Each made in its place in the list, its text written there once.
    Token& token = tokens.emplace_back();
    token.kind = kind;
    token.begin = begin;
    token.end = end;
    if (kind != Token::Quoted) {
      token.text.assign(sql, begin, end - begin);
      return;
    }
    // A quoted name is its text between the quotes, a doubled one made one.
    for (size_t j = begin + 1; j + 1 < end; ++j) {
      token.text += sql[j];
      if (sql[j] == '"') ++j;
    }
  });
  return tokens;
}

std::vector<Token> TokensFrom(const std::vector<Token>& tokens, size_t first) {
  // A first past the end gives no tokens.
  if (first >= tokens.size()) return {};
  // Offsets are shifted so that token first starts at 0, matching sql.substr of its begin; the
  // texts are unchanged.
  const size_t start = tokens[first].begin;
  std::vector<Token> from(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end());
  for (Token& token : from) {
    token.begin -= start;
    token.end -= start;
  }
  return from;
}

std::vector<TTokenPlace> TokenPlaces(const std::string& sql) {
  std::vector<TTokenPlace> places;
  places.reserve(sql.size() / kBytesPerToken + 1);
  ScanTokens(sql, [&](Token::Kind kind, size_t begin, size_t end) { places.push_back({kind, begin, end}); });
  return places;
}

std::string FoldName(const std::string& name) {
  // An ASCII name is folded in one walk of its copy.
  std::string upper(name);
  bool ascii = true;
  for (char& c : upper) {
    ascii = ascii && static_cast<unsigned char>(c) < kFirstNonAscii;
    c = platform::SqlWordUpper(c);
  }
  if (ascii) return upper;
  std::u32string folded;
  // QString::fromStdString decodes the bytes as UTF-8; each code point then takes QChar::toUpper,
  // and the result is encoded back.
  for (const char32_t c : QString::fromStdString(name).toUcs4()) folded.push_back(QChar::toUpper(c));
  return QString::fromUcs4(folded.data(), static_cast<qsizetype>(folded.size())).toStdString();
}

size_t StatementStart(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size()) {
    if (IsSpaceByte(static_cast<unsigned char>(sql[i]))) {
      ++i;
    } else if (const size_t skip = CommentEnd(sql, i); skip != i) {
      i = skip;
    } else {
      break;
    }
  }
  return i;
}

std::string StatementBody(const std::string& sql) {
  const size_t start = StatementStart(sql);
  // At 0 the whole statement is copied.
  return start == 0 ? sql : sql.substr(start);
}

std::optional<TMadeObject> MadeObject(const std::string& sql) {
  // The cheap word check comes before cutting the text. A statement that cannot be cut, such as
  // one with an unclosed quote, makes nothing instead of throwing.
  if (!StartsWithWord(std::string_view(sql).substr(StatementStart(sql)), "CREATE")) return std::nullopt;
  try {
    return MadeObject(sql, Tokens(sql));
  } catch (const SqlError&) {
    return std::nullopt;  // what cannot be cut into words made nothing
  }
}

std::optional<TMadeObject> MadeObject(const std::string& sql, const std::vector<Token>& tokens) {
  if (tokens.empty() || tokens.front().kind != Token::Word || Upper(tokens.front().text) != "CREATE")
    return std::nullopt;
  try {
    Parser p(sql, tokens);
    p.Expect("CREATE");
    TMadeObject made{TMadeObject::Table, {}, {}, {}};
    // GLOBAL must be followed by TEMPORARY, and then one of VIEW, INDEX or TABLE.
    if (p.Accept("GLOBAL")) p.Expect("TEMPORARY");
    if (p.Accept("VIEW")) {
      made.kind = TMadeObject::View;
    } else if (p.Accept("INDEX")) {
      made.kind = TMadeObject::Index;
    } else if (!p.Accept("TABLE")) {
      return std::nullopt;
    }
    made.ifNotExists = p.Accept("IF");
    if (made.ifNotExists) {
      p.Expect("NOT");
      p.Expect("EXISTS");
    }
    // The word UNIQUE is looked for among all the statement's tokens, not just those after the
    // name.
    made.withoutUniqueKeys = made.kind == TMadeObject::Table && !made.ifNotExists &&
                             std::none_of(tokens.begin(), tokens.end(),
                                          [](const Token& t) { return IsWordToken(t, {"UNIQUE"}); });
    made.object = p.QualifiedName();
    if (made.kind == TMadeObject::Index) {
      if (!p.Accept("ON")) return std::nullopt;  // the server's own form is a storage statement
      made.table = p.QualifiedName().name;
      // The keys are read from the raw text between the parentheses after the table's name.
      made.keys = IndexKeyList(p.Parenthesised());
    }
    return made;
  } catch (const SqlError&) {
    return std::nullopt;  // what cannot be read made nothing
  }
}

std::string Upper(std::string text) {
  // ASCII letters alone, whatever the locale: a name keeps its length.
  for (char& c : text) c = platform::SqlWordUpper(c);
  return text;
}

Parser::Parser(const std::string& sql) : sql_(sql), tokens_(Tokens(sql)) {}

Parser::Parser(const std::string& sql, std::vector<Token> tokens) : sql_(sql), tokens_(std::move(tokens)) {}

bool Parser::AtKeyword(const char* word, size_t ahead) const {
  const size_t at = pos_ + ahead;
  // The token is upper-cased before comparing, so `word` must be given in upper case.
  return at < tokens_.size() && tokens_[at].kind == Token::Word && Upper(tokens_[at].text) == word;
}

bool Parser::AtPunct(char c, size_t ahead) const {
  const size_t at = pos_ + ahead;
  return at < tokens_.size() && tokens_[at].kind == Token::Punct && tokens_[at].text[0] == c;
}

bool Parser::AtName(size_t ahead) const {
  const size_t at = pos_ + ahead;
  return at < tokens_.size() && tokens_[at].kind != Token::Punct && tokens_[at].text[0] != '\'';
}

bool Parser::AtLiteral() const {
  return pos_ < tokens_.size() && tokens_[pos_].kind == Token::Word && tokens_[pos_].text[0] == '\'';
}

bool Parser::AtNumber() const {
  return pos_ < tokens_.size() && tokens_[pos_].kind == Token::Word &&
         std::isdigit(static_cast<unsigned char>(tokens_[pos_].text[0]));
}

// True at the end, or when the only token left is ";".
bool Parser::AtEnd() const { return pos_ == tokens_.size() || (pos_ + 1 == tokens_.size() && AtPunct(';')); }

bool Parser::Accept(const char* word) {
  if (!AtKeyword(word)) return false;
  ++pos_;
  return true;
}

bool Parser::Accept(char c) {
  if (!AtPunct(c)) return false;
  ++pos_;
  return true;
}

void Parser::Expect(const char* word) {
  if (!Accept(word)) Fail();
}

void Parser::Expect(char c) {
  if (!Accept(c)) Fail();
}

std::string Parser::Name() {
  if (!AtName()) Fail();
  const Token& t = tokens_[pos_++];
  // A quoted name keeps its case as written; a bare one is folded.
  return t.kind == Token::Quoted ? t.text : FoldName(t.text);
}

TQualifiedName Parser::QualifiedName() {
  TQualifiedName q{{}, Name()};
  // Only two parts are read: "s.t" gives schema s and name t, while "t" leaves the schema empty.
  if (Accept('.')) q = {q.name, Name()};
  return q;
}

std::vector<std::string> Parser::NameList() {
  Expect('(');
  std::vector<std::string> names{Name()};
  while (Accept(',')) names.push_back(Name());
  Expect(')');
  return names;
}

std::string Parser::Parenthesised() {
  Expect('(');
  const size_t from = pos_;
  int depth = 1;
  // Depth counts nested parentheses: for "(a, f(b))" the loop stops at the last ")".
  for (; pos_ < tokens_.size(); ++pos_) {
    if (AtPunct('(')) ++depth;
    if (AtPunct(')') && --depth == 0) break;
  }
  // An unbalanced list fails with pos_ at the end, so the error names the end of the statement.
  if (depth != 0) Fail();
  // For "()" no token lies inside, and the text is empty. Otherwise it runs from the first inner
  // token up to the closing ")", including any blanks or comments before it.
  const size_t begin = from < pos_ ? tokens_[from].begin : tokens_[pos_].begin;
  const std::string text = sql_.substr(begin, tokens_[pos_].begin - begin);
  ++pos_;
  return text;
}

std::string Parser::Number() {
  Expect('(');
  const std::string n = Digits();
  Expect(')');
  return n;
}

std::string Parser::Digits() {
  // Only an unsigned run of digits passes, and the regex is built on each call.
  if (pos_ >= tokens_.size() || !std::regex_match(tokens_[pos_].text, std::regex("[0-9]+"))) Fail();
  return tokens_[pos_++].text;
}

std::string Parser::Literal() {
  if (!AtLiteral()) Fail();
  const std::string& quoted = tokens_[pos_++].text;
  std::string value;
  // The outer quotes are dropped and each "''" becomes one quote: 'it''s' yields it's.
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    value += quoted[i];
    if (quoted[i] == '\'') ++i;
  }
  return value;
}

std::string Parser::Size() {
  // A trailing unit letter is upper-cased: "10m" yields "10M". The digits and letter form one word
  // token.
  if (pos_ >= tokens_.size() || !std::regex_match(tokens_[pos_].text, std::regex("[0-9]+[KMGkmg]?"))) Fail();
  return Upper(tokens_[pos_++].text);
}

size_t Parser::Marks() {
  Expect('(');
  size_t n = 0;
  // At least one mark is needed: "(?,?,?)" gives 3, and "()" fails.
  do {
    Expect('?');
    ++n;
  } while (Accept(','));
  Expect(')');
  return n;
}

void Parser::End() {
  // One closing ";" is optional, and nothing may follow it.
  Accept(';');
  if (pos_ != tokens_.size()) Fail();
}

size_t Parser::Offset() const { return pos_ < tokens_.size() ? tokens_[pos_].begin : sql_.size(); }

void Parser::TakeOne() {
  if (pos_ >= tokens_.size()) Fail();
  ++pos_;
}

std::vector<Token> Parser::TakeRest() {
  std::vector<Token> rest(tokens_.begin() + static_cast<std::ptrdiff_t>(pos_), tokens_.end());
  pos_ = tokens_.size();
  return rest;
}

void Parser::Fail() const {
  // The message quotes the statement from the failing token to its end, or uses kSyntaxErrorAtEnd
  // when no token is left.
  const std::string near = pos_ < tokens_.size() ? sql_.substr(tokens_[pos_].begin) : kSyntaxErrorAtEnd;
  throw SqlError(StandinMessage(kSyntaxErrorText + near));
}

}  // namespace symfoware
