/*
 * Reads one SQL statement into a TStatementReading: its kind, the tables it names, the index a
 * CREATE INDEX makes, and its number literals with their signs. ReadStatement cuts the text into
 * tokens, or takes tokens already cut, and TReader then fills the reading in a fixed order. Kind
 * comes first because Tables treats CREATE INDEX apart. WITH's query names are gathered before
 * Tables so that those names are not taken for catalogue tables. Numbers works on byte offsets
 * into the same text, so the tokens must be those of that text.
 */
#include "standin/symfoware/reading/reading.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <set>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"

namespace symfoware {

namespace {


// Asking past the last token is allowed and answers false, so callers can look ahead without a
// bounds check.
bool WordAt(const std::vector<Token>& tokens, size_t i, std::initializer_list<const char*> words) {
  return i < tokens.size() && IsWordToken(tokens[i], words);
}

// Words that end a FROM list at their own level of parentheses.
bool EndsFromList(const Token& token) {
  return IsWordToken(token, {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "LIMIT",
                             "WINDOW", "SET", "VALUES", "SELECT", "FOR", "WITH", "OFFSET", "FETCH"});
}

// Words that can stand where a table may but are none.
bool IsNoTable(const Token& token) {
  return IsWordToken(token, {"SELECT", "WITH", "VALUES", "LATERAL", "ONLY", "IF", "TABLE", "DEFAULT", "NOT", "EXISTS"});
}

// Words after which a "-" is a sign: they end no operand.
bool BeforeOperand(const Token& token) {
  return IsWordToken(token, {"SELECT", "VALUES", "WHERE", "AND", "OR", "NOT", "THEN", "ELSE", "WHEN", "SET", "BY",
                             "IN", "BETWEEN", "DEFAULT", "CASE", "ON", "HAVING", "RETURN", "LIKE", "IS", "AS"});
}

// The index of the ")" that closes the "(" at `open`, or the end.
size_t ClosingAt(const std::vector<Token>& tokens, size_t open) {
  // Depth counts from the "(" at `open` itself. For "( a ( b ) )" with open 0, depth goes 1, 2, 1
  // and reaches 0 at index 5, which is returned.
  int depth = 0;
  for (size_t i = open; i < tokens.size(); ++i) {
    if (IsMarkAt(tokens, i, '(')) ++depth;
    if (IsMarkAt(tokens, i, ')') && --depth == 0) return i;
  }
  return tokens.size();
}

// The names WITH gives its queries; a table named so is none of the catalogue's.
std::set<std::string> WithNames(const std::vector<Token>& tokens) {
  std::set<std::string> names;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!WordAt(tokens, i, {"WITH"})) continue;
    size_t j = i + 1;
    if (WordAt(tokens, j, {"RECURSIVE"})) ++j;
    // name [(columns)] AS (query) [, ...]; "WITH OPTION" and the like are none.
    while (j < tokens.size() && tokens[j].kind != Token::Punct) {
      const size_t name = j++;
      if (IsMarkAt(tokens, j, '(')) j = ClosingAt(tokens, j) + 1;
      // A name without "AS (" after it ends the list unrecorded, so "WITH OPTION LIMIT(5)" adds no
      // name.
      if (!WordAt(tokens, j, {"AS"}) || !IsMarkAt(tokens, j + 1, '(')) break;
      // Folded the same way TakeName folds, so the lookup there compares like with like.
      names.insert(tokens[name].kind == Token::Quoted ? tokens[name].text : FoldName(tokens[name].text));
      j = ClosingAt(tokens, j + 1) + 1;
      if (!IsMarkAt(tokens, j, ',')) break;
      ++j;
    }
  }
  return names;
}

// Holds references to the reading and to its token vector, so the tokens must be in place before
// construction and the reader must not outlive the reading.
class TReader {
 public:
  TReader(const std::string& sql, TStatementReading& out) : sql_(sql), out_(out), tokens_(out.tokens) {}

  void Read() {
    Kind();
    withNames_ = WithNames(tokens_);
    Tables();
    Numbers();
  }

 private:
  void Kind() {
    const auto at = [&](size_t i, std::initializer_list<const char*> words) { return WordAt(tokens_, i, words); };
    TStatementKind& kind = out_.kind;
    if (at(0, {"SELECT", "WITH"}) || IsMarkAt(tokens_, 0, '('))
      kind = TStatementKind::Select;
    else if (at(0, {"INSERT"}))
      kind = TStatementKind::Insert;
    else if (at(0, {"UPDATE"}))
      kind = TStatementKind::Update;
    else if (at(0, {"DELETE"}))
      kind = TStatementKind::Delete;
    else if (at(0, {"ALTER"}) && at(1, {"TABLE"}))
      kind = TStatementKind::AlterTable;
    else if (at(0, {"DROP"}))
      kind = at(1, {"SCHEMA"}) ? TStatementKind::DropSchema : TStatementKind::Drop;
    else if (at(0, {"CREATE"})) {
      // "CREATE GLOBAL TEMPORARY TABLE" looks at token 3, "CREATE UNIQUE INDEX" at token 2, and
      // anything else at token 1. Kind stays Other when none of the four words stands there.
      const size_t next = at(1, {"GLOBAL"}) && at(2, {"TEMPORARY"}) ? 3 : at(1, {"UNIQUE"}) ? 2 : 1;
      if (at(next, {"TABLE"})) kind = TStatementKind::CreateTable;
      if (at(next, {"VIEW"})) kind = TStatementKind::CreateView;
      if (at(next, {"INDEX"})) kind = TStatementKind::CreateIndex;
      if (at(next, {"SCHEMA"})) kind = TStatementKind::CreateSchema;
    }
  }

  // A table named at token i, when one is: its name and the token after it.
  size_t TakeTable(size_t i) { return TakeName(i, out_.tables); }

  size_t TakeName(size_t i, std::vector<TTableReference>& into) {
    // Skips "IF NOT EXISTS" and "IF EXISTS", as in "DROP TABLE IF EXISTS t", before the name.
    if (WordAt(tokens_, i, {"IF"})) {
      ++i;
      if (WordAt(tokens_, i, {"NOT"})) ++i;
      if (WordAt(tokens_, i, {"EXISTS"})) ++i;
    }
    if (i >= tokens_.size() || tokens_[i].kind == Token::Punct || IsNoTable(tokens_[i])) return i;
    // A word whose first byte is ASCII but not a letter, such as a digit or "?", names no table. A
    // first byte of 0x80 or above is still taken as a name.
    if (tokens_[i].kind == Token::Word && !std::isalpha(static_cast<unsigned char>(tokens_[i].text[0])) &&
        static_cast<unsigned char>(tokens_[i].text[0]) < 0x80)
      return i;  // a literal or number
    TTableReference ref;
    ref.begin = tokens_[i].begin;
    ref.token = i;
    const auto nameOf = [](const Token& t) { return t.kind == Token::Quoted ? t.text : FoldName(t.text); };
    ref.name.name = nameOf(tokens_[i]);
    ref.quotedName = tokens_[i].kind == Token::Quoted;
    ref.end = tokens_[i].end;
    // "s . t" gives schema s and name t. The reference then ends at t, and the index after t is
    // returned.
    if (IsMarkAt(tokens_, i + 1, '.') && i + 2 < tokens_.size() && tokens_[i + 2].kind != Token::Punct) {
      ref.name.schema = ref.name.name;
      ref.name.name = nameOf(tokens_[i + 2]);
      ref.quotedName = tokens_[i + 2].kind == Token::Quoted;
      ref.end = tokens_[i + 2].end;
      i += 2;
    }
    // Only an unqualified name is matched against WITH's names; a schema-qualified one is always
    // recorded.
    if (!ref.name.schema.empty() || !withNames_.count(ref.name.name)) into.push_back(ref);
    return i + 1;
  }

  void Tables() {
    struct Level {
      bool query;
      bool fromList;
    };
    // One level per open parenthesis. A level is a query only when SELECT or WITH follows its "(",
    // and the outermost level is always one.
    std::vector<Level> levels{{true, false}};
    const bool createIndex = out_.kind == TStatementKind::CreateIndex;
    // REVOKE ... FROM names users and roles.
    const bool privileges = WordAt(tokens_, 0, {"GRANT", "REVOKE"});
    if (createIndex) {
      std::vector<TTableReference> index;
      // The name after the first INDEX goes into a local list, so the index is kept apart from the
      // tables.
      for (size_t i = 0; i < tokens_.size() && index.empty(); ++i)
        if (IsWordToken(tokens_[i], {"INDEX"})) TakeName(i + 1, index);
      if (!index.empty()) out_.index = index.front();
    }
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const Token& t = tokens_[i];
      Level& level = levels.back();
      if (IsMarkAt(tokens_, i, '(')) {
        levels.push_back({WordAt(tokens_, i + 1, {"SELECT", "WITH"}), false});
      } else if (IsMarkAt(tokens_, i, ')')) {
        // A stray ")" never pops the outermost level.
        if (levels.size() > 1) levels.pop_back();
      } else if (IsMarkAt(tokens_, i, ',') && level.fromList) {
        TakeTable(i + 1);
      } else if (t.kind != Token::Word) {
        continue;
      } else if (level.query && !privileges && IsWordToken(t, {"FROM", "JOIN", "INTO"})) {
        // Only FROM opens a list in which each comma introduces another table; after JOIN or INTO
        // a comma does not.
        level.fromList = IsWordToken(t, {"FROM"});
        TakeTable(i + 1);
      } else if (EndsFromList(t)) {
        level.fromList = false;
      } else if ((i == 0 && IsWordToken(t, {"UPDATE"})) || IsWordToken(t, {"REFERENCES"}) ||
                 (createIndex && levels.size() == 1 && IsWordToken(t, {"ON"})) ||
                 (IsWordToken(t, {"TABLE", "VIEW"}) && i > 0 &&
                  WordAt(tokens_, i - 1, {"CREATE", "ALTER", "DROP", "TEMPORARY", "LOCK"}))) {
        TakeTable(i + 1);
      }
    }
  }

  size_t LiteralEnd(size_t at) const { return NumberLiteralEnd(sql_, at); }

  // The "-" or "+" before the literal of tokens [first, last], across
  // parentheses that hold it alone, when it is a sign.
  std::optional<size_t> Sign(size_t first, size_t last, size_t& after) const {
    // Walks outward over parentheses that hold the literal alone. For "-(1)" with the literal at
    // token 2, before goes from 2 to 1 and after from 3 to 4. Token 0 is then "-", so 0 is
    // returned.
    size_t before = first;
    after = last + 1;
    while (before > 0 && IsMarkAt(tokens_, before - 1, '(') && IsMarkAt(tokens_, after, ')')) --before, ++after;
    if (before == 0 || !(IsMarkAt(tokens_, before - 1, '-') || IsMarkAt(tokens_, before - 1, '+'))) return std::nullopt;
    const size_t sign = before - 1;
    if (sign == 0) return sign;
    const Token& prior = tokens_[sign - 1];
    // After a mark such as "(" or "=" the "-" is a sign. After a name that ends an operand, as in
    // "a-1", it is a subtraction and nothing is returned.
    if (prior.kind == Token::Punct) return std::strchr("(,=<>+-*/|", prior.text[0]) ? std::optional(sign) : std::nullopt;
    return BeforeOperand(prior) ? std::optional(sign) : std::nullopt;
  }

  void Numbers() {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const Token& t = tokens_[i];
      const bool digit = t.kind == Token::Word && IsDigitByte(t.text[0]);
      // A point starts a literal such as ".5" only when a digit follows it and it is not glued to
      // a preceding word, as in "t.5".
      const bool point = IsMarkAt(tokens_, i, '.') && t.end < sql_.size() && IsDigitByte(sql_[t.end]) &&
                         (i == 0 || tokens_[i - 1].end < t.begin || tokens_[i - 1].kind == Token::Punct);
      if (!digit && !point) continue;
      TNumberLiteral number;
      number.digits = number.begin = t.begin;
      number.end = LiteralEnd(t.begin + (point ? 1 : 0));
      if (point && number.end == t.begin + 1) continue;
      size_t last = i;
      while (last + 1 < tokens_.size() && tokens_[last + 1].begin < number.end) ++last;
      number.wholeEnd = number.end;
      // Signs before signs ("- -1", "-(-(1))") are the literal's too.
      size_t first = i, end = last, after = 0;
      while (const std::optional<size_t> sign = Sign(first, end, after)) {
        // Each "-" flips the sign: in "- -1" the two flips leave the literal positive.
        number.negative = number.negative != IsMarkAt(tokens_, *sign, '-');
        number.begin = tokens_[*sign].begin;
        // wholeEnd reaches past the closing parentheses that were walked over.
        number.wholeEnd = tokens_[after - 1].end;
        first = *sign;
        end = after - 1;
      }
      out_.numbers.push_back(number);
      // Skips the literal's own tokens so that a later token of it is not read as a second
      // literal.
      i = last;
    }
  }

  const std::string& sql_;
  TStatementReading& out_;
  const std::vector<Token>& tokens_;
  std::set<std::string> withNames_;
};

}  // namespace

// For "12.5e+3x" this returns the index of x. For "1e" the exponent has no digit, so the end stays
// at the "e".
size_t NumberLiteralEnd(std::string_view sql, size_t at) {
  while (at < sql.size() && IsDigitByte(sql[at])) ++at;
  if (at < sql.size() && sql[at] == '.') ++at;
  while (at < sql.size() && IsDigitByte(sql[at])) ++at;
  if (at < sql.size() && (sql[at] == 'e' || sql[at] == 'E')) {
    size_t exponent = at + 1;
    if (exponent < sql.size() && (sql[exponent] == '+' || sql[exponent] == '-')) ++exponent;
    if (exponent < sql.size() && IsDigitByte(sql[exponent])) {
      at = exponent;
      while (at < sql.size() && IsDigitByte(sql[at])) ++at;
    }
  }
  return at;
}

bool IsWrittenStatement(const std::vector<Token>& t) {
  return (!t.empty() && IsWordToken(t[0], {"CALL"})) ||
         (t.size() > 1 && IsWordToken(t[0], {"CREATE"}) && IsWordToken(t[1], {"PROCEDURE", "FUNCTION", "TRIGGER"}));
}

namespace {

TStatementReading Started(const std::string& sql) {
  TStatementReading reading;
  reading.start = StatementStart(sql);
  const size_t firstBlank = sql.find_first_not_of(" \t\r\n");
  // True when the first non-blank byte comes before the first word, which means a comment stands
  // there.
  reading.commented = firstBlank != std::string::npos && firstBlank < reading.start;
  return reading;
}

}  // namespace

TStatementReading ReadStatement(const std::string& sql) {
  TStatementReading reading = Started(sql);
  try {
    reading.tokens = Tokens(sql);
  } catch (const platform::SqlError&) {
    // The reading stays Other with no tokens, tables or numbers.
    return reading;  // an open quote: SQLite refuses the text as it is
  }
  TReader(sql, reading).Read();
  return reading;
}

TStatementReading ReadStatement(const std::string& sql, std::vector<Token> tokens) {
  TStatementReading reading = Started(sql);
  // These tokens must be cut from this same `sql`, since Numbers indexes `sql` by their offsets.
  reading.tokens = std::move(tokens);
  TReader(sql, reading).Read();
  return reading;
}

// Comments after a statement's last word are no part of it, as a server
// reads them; SQLite would take them for a second statement. A text of
// comments alone is left whole, for its refusal.
std::string WithoutTrailingComments(std::string text) {
  // Text with no comment opener is returned without being split into spans.
  if (text.find("--") == std::string::npos && text.find("/*") == std::string::npos) return text;
  const std::vector<platform::SqlSpan> spans = platform::SplitSqlSpans(text);
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    if (span->kind == platform::SqlSpanKind::Comment) continue;
    // A code span is cut back to its last non-blank byte, while any other non-comment span ends
    // where it ends. "SELECT 1 -- x" becomes "SELECT 1".
    const size_t end = span->kind == platform::SqlSpanKind::Code
                           ? text.find_last_not_of(" \t\r\n", span->end - 1) + 1
                           : span->end;
    // A code span of blanks alone ends before it begins.
    if (end == 0 || end <= span->begin) continue;
    text.resize(end);
    return text;
  }
  // When only comments and blanks are found, the text comes back unchanged.
  return text;
}

}  // namespace symfoware
