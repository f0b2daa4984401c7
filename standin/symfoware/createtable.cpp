/*
 * Takes apart the text of CREATE TABLE, CREATE GLOBAL TEMPORARY TABLE and CREATE VIEW statements,
 * lifting out the clauses SQLite is not given: COMMENT clauses, a view's closing WITH CHECK
 * OPTION, a temporary table's ON COMMIT and space clauses, and foreign key constraints, with CHECK
 * constraints read as well. Each Take function returns nothing when the statement is not of its
 * kind or holds nothing to take. It returns the rebuilt SQL otherwise, with what was taken. The
 * rebuilt text is cut from the original by the tokens' byte offsets (begin, end), so whatever
 * stays is copied exactly as written. ConstraintReader holds one statement's text and tokens and
 * throws the reference refusal, quoting the text from the failing token, when a constraint cannot
 * be read.
 */
#include "standin/symfoware/createtable.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/parser.h"
#include "standin/symfoware/sqlite.h"

namespace symfoware {

namespace {

constexpr char kQuote = '\'';
// Thrown with no detail by TakeTemporaryClauses and SpaceList for any temporary table text they
// cannot read.
constexpr const char* kBadTemporary = "一時表の定義が正しくありません";
// Followed by the statement's text from the token where reading failed, up to that line's end (see
// Refuse).
constexpr const char* kBadReference = "JYP9061E 参照制約の指定に誤りがあります: ";

bool KeywordIs(const Token& t, std::string_view word) {
  return t.kind == Token::Word && platform::SameSqlWord(t.text, word);
}
bool IsMark(const Token& t, char mark) { return t.kind == Token::Punct && t.text[0] == mark; }
// The tokenizer keeps a string literal as a Word token with its quotes, so its first character
// marks it.
bool IsLiteral(const Token& t) { return t.kind == Token::Word && t.text.front() == kQuote; }
bool IsDigits(const Token& t) {
  return t.kind == Token::Word &&
         std::all_of(t.text.begin(), t.text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A literal's value: its quotes taken off, doubled quotes single.
std::string LiteralValue(const Token& t) {
  // Each doubled quote keeps one quote and skips the next character: "'a''b'" reads a, then the
  // quote (skipping its pair), then b, giving "a'b".
  std::string value;
  for (size_t i = 1; i + 1 < t.text.size(); ++i) {
    value += t.text[i];
    if (t.text[i] == kQuote) ++i;
  }
  return value;
}

// A name token as the server reads it: unquoted in upper case.
std::optional<std::string> NameRead(const Token& t) {
  // A quoted name keeps its case, a word goes through FoldName, and a literal is no name at all.
  if (t.kind == Token::Quoted) return t.text;
  if (t.kind != Token::Word || IsLiteral(t)) return std::nullopt;
  return FoldName(t.text);
}

// The index past the parenthesis that closes the one at `open`.
size_t ClosingOf(const std::vector<Token>& tokens, size_t open) {
  // Counts depth from `open`, so the result is one past the matching ")": for "( a ( b ) ) c" from
  // 0 it is 6. An unclosed list gives tokens.size().
  int depth = 0;
  for (size_t i = open; i < tokens.size(); ++i) {
    if (IsMark(tokens[i], '(')) ++depth;
    if (IsMark(tokens[i], ')') && --depth == 0) return i + 1;
  }
  return tokens.size();
}

// The first token at or past byte `from`.
size_t FirstTokenFrom(const std::vector<Token>& tokens, size_t from) {
  size_t i = 0;
  while (i < tokens.size() && tokens[i].begin < from) ++i;
  return i;
}

bool StartsWithCreate(const std::string& sql) { return StartsWithWord(sql, "CREATE"); }

// The length of the statement's head when it is `words` (upper case) each
// after blanks, the last with one blank after it; nothing otherwise.
std::optional<size_t> CreateHeadLength(std::string_view sql, std::initializer_list<std::string_view> words) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t at = 0, left = words.size();
  while (at < sql.size() && blank(sql[at])) ++at;
  for (const std::string_view word : words) {
    // Makes sure the character after the word exists before it is tested as a blank.
    if (sql.size() < at + word.size() + 1) return std::nullopt;
    for (size_t k = 0; k < word.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(sql[at + k])) != word[k]) return std::nullopt;
    at += word.size();
    if (!blank(sql[at])) return std::nullopt;
    if (--left == 0) break;
    while (at < sql.size() && blank(sql[at])) ++at;
  }
  return at + 1;
}

// "CREATE [GLOBAL TEMPORARY] TABLE ": its length.
std::optional<size_t> CreateTableHead(const std::string& sql) {
  if (!StartsWithCreate(sql)) return std::nullopt;
  // The plain head is tried first; the temporary form only when the plain one does not match.
  if (const std::optional<size_t> plain = CreateHeadLength(sql, {"CREATE", "TABLE"})) return plain;
  return CreateHeadLength(sql, {"CREATE", "GLOBAL", "TEMPORARY", "TABLE"});
}

}  // namespace

// `word` must be given in upper case, since only the statement's characters are upper-cased. Only
// spaces, tabs and line ends are skipped before it, and the word must end the text or be followed
// by a character that cannot go on a name, so CREATED does not read as CREATE.
bool StartsWithWord(std::string_view sql, std::string_view word) {
  const size_t at = sql.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos || sql.size() < at + word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(sql[at + k])) != word[k]) return false;
  return sql.size() == at + word.size() || !platform::IsSqlNameChar(sql[at + word.size()]);
}

bool StartsWithAnyWord(std::string_view sql, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return StartsWithWord(sql, word); });
}

namespace {

// The COMMENT clauses of `sql` taken out: inside the first parentheses a
// column's, outside them the object's. With `stopAtAs` the scan ends at the
// first AS outside parentheses (a view's query keeps its words).
TableComments ScanComments(const std::string& sql, const std::vector<Token>& tokens, bool stopAtAs, bool& found) {
  TableComments out;
  found = false;
  int depth = 0;
  // Each COMMENT clause appends the text from here to the COMMENT word and then skips the literal,
  // so only the keyword and the literal leave the text.
  size_t copied = 0;  // bytes of `sql` taken into `out.sql` or dropped
  std::string column;
  bool columnNext = false;  // the next token names a column
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (stopAtAs && depth == 0 && KeywordIs(t, "AS")) break;
    if (columnNext) column = t.text;
    columnNext = false;
    if (KeywordIs(t, "COMMENT") && i + 1 < tokens.size() && IsLiteral(tokens[i + 1])) {
      const std::string value = LiteralValue(tokens[i + 1]);
      if (depth == 1) out.columns.emplace_back(column, value);
      if (depth == 0) out.table = value;
      found = true;
      out.sql += sql.substr(copied, t.begin - copied);
      copied = tokens[++i].end;
      continue;
    }
    // Only the first level's "(" marks a column name; deeper parentheses just raise the depth.
    if (IsMark(t, '(') && ++depth == 1) columnNext = true;
    if (IsMark(t, ')')) --depth;
    if (IsMark(t, ',') && depth == 1) columnNext = true;
  }
  out.sql += sql.substr(copied);
  return out;
}

// The count of tokens at the end that read `words` and an optional ";".
size_t TailWords(const std::vector<Token>& tokens, std::initializer_list<std::string_view> words) {
  // Example: for tokens ending WITH CHECK OPTION ";" it returns 4, the ";" included; it returns 0
  // when the words are not there.
  size_t end = tokens.size();
  if (end > 0 && IsMark(tokens[end - 1], ';')) --end;
  if (end < words.size()) return 0;
  size_t i = end - words.size();
  for (const std::string_view word : words)
    if (!KeywordIs(tokens[i++], word)) return 0;
  return tokens.size() - (end - words.size());
}

}  // namespace

std::optional<TableComments> TakeTableComments(const std::string& sql) {
  if (!CreateTableHead(sql)) return std::nullopt;
  bool found = false;
  TableComments out = ScanComments(sql, Tokens(sql), false, found);
  if (!found) return std::nullopt;
  return out;
}

std::optional<ViewClauses> TakeViewClauses(const std::string& sql) {
  // Unlike TakeTableComments, this returns clauses for every CREATE VIEW, with or without
  // comments.
  if (!StartsWithCreate(sql) || !CreateHeadLength(sql, {"CREATE", "VIEW"})) return std::nullopt;
  const std::vector<Token> tokens = Tokens(sql);
  bool found = false;
  ViewClauses out;
  out.comments = ScanComments(sql, tokens, true, found);
  // The clause closes the query, which is copied as written: it stands as
  // far from the end in the text without the comments.
  const size_t tail = TailWords(tokens, {"WITH", "CHECK", "OPTION"});
  // tail < tokens.size() requires a token before WITH. The cut is counted back from the end, which
  // holds in the comment-free text, because the scan stopped at AS and changed nothing after it.
  if (tail > 0 && tail < tokens.size()) {
    out.checkOption = true;
    const size_t cut = sql.size() - tokens[tokens.size() - tail - 1].end;
    out.comments.sql.erase(out.comments.sql.size() - cut);
  }
  out.sql = out.comments.sql;
  return out;
}

namespace {

// "ON <space> <users>, ..." or "ON DEFAULT DBSPACE <n>" from `i` to the end
// (a closing ";" aside): the spaces named, none for the server's default.
std::vector<std::pair<std::string, std::string>> SpaceList(const std::vector<Token>& tokens, size_t i) {
  // Example: "ON S1 10, S2 20" gives {(S1, 10), (S2, 20)}, the names as written. No clause at all,
  // or "ON DEFAULT DBSPACE 5", gives none.
  const auto bad = [] { return platform::SqlError(StandinMessage(kBadTemporary)); };
  size_t end = tokens.size();
  if (end > i && IsMark(tokens[end - 1], ';')) --end;
  std::vector<std::pair<std::string, std::string>> spaces;
  if (i == end) return spaces;
  if (!KeywordIs(tokens[i], "ON") || ++i == end) throw bad();
  if (end - i == 3 && KeywordIs(tokens[i], "DEFAULT") && KeywordIs(tokens[i + 1], "DBSPACE") && IsDigits(tokens[i + 2]))
    return spaces;
  for (;; i += 3) {
    // Each entry is a name that is not a literal, followed by digits, so entries sit three tokens
    // apart with the comma.
    if (end - i < 2 || !(tokens[i].kind == Token::Quoted || (tokens[i].kind == Token::Word && !IsLiteral(tokens[i]))) ||
        !IsDigits(tokens[i + 1]))
      throw bad();
    spaces.emplace_back(tokens[i].text, tokens[i + 1].text);
    if (i + 2 == end) return spaces;
    if (!IsMark(tokens[i + 2], ',')) throw bad();
  }
}

}  // namespace

std::optional<TemporaryTable> TakeTemporaryClauses(const std::string& sql) {
  // The result keeps the table name and column list as written behind a plain "CREATE TABLE ",
  // dropping GLOBAL TEMPORARY and every clause after the list.
  const std::optional<size_t> head =
      StartsWithCreate(sql) ? CreateHeadLength(sql, {"CREATE", "GLOBAL", "TEMPORARY", "TABLE"}) : std::nullopt;
  if (!head) return std::nullopt;
  const std::vector<Token> tokens = Tokens(sql);
  // The column list ends at the parenthesis that closes the first one.
  size_t open = FirstTokenFrom(tokens, *head);
  while (open < tokens.size() && !IsMark(tokens[open], '(')) ++open;
  const size_t past = ClosingOf(tokens, open);
  // past >= tokens.size() refuses a statement with no "(" or an unclosed list (ClosingOf then
  // gives tokens.size()). At least four tokens must follow the list, for ON COMMIT PRESERVE|DELETE
  // ROWS.
  if (past >= tokens.size() || !IsMark(tokens[past - 1], ')') || tokens.size() - past < 4 ||
      !KeywordIs(tokens[past], "ON") || !KeywordIs(tokens[past + 1], "COMMIT") || !KeywordIs(tokens[past + 3], "ROWS"))
    throw platform::SqlError(StandinMessage(kBadTemporary));
  const bool preserve = KeywordIs(tokens[past + 2], "PRESERVE");
  if (!preserve && !KeywordIs(tokens[past + 2], "DELETE")) throw platform::SqlError(StandinMessage(kBadTemporary));
  TemporaryTable out;
  out.sql = "CREATE TABLE " + sql.substr(*head, tokens[past - 1].end - *head);
  out.preserveRows = preserve;
  out.spaces = SpaceList(tokens, past + 4);
  return out;
}

namespace {

// Reads the constraints of one CREATE TABLE's column list.
class ConstraintReader {
 public:
  // sql_ is kept by reference, and the tokens' byte offsets index into it, so the string must
  // outlive the reader.
  ConstraintReader(const std::string& sql, std::vector<Token> tokens) : sql_(sql), tokens_(std::move(tokens)) {}

  size_t Closing(size_t open) const { return ClosingOf(tokens_, open); }

  // The items of the list that opens at `open`: [first token, end token).
  std::vector<std::pair<size_t, size_t>> Items(size_t open, size_t close) const {
    std::vector<std::pair<size_t, size_t>> items;
    size_t start = open + 1;
    int depth = 0;
    for (size_t i = open + 1; i + 1 < close; ++i) {
      if (IsMark(tokens_[i], '(')) ++depth;
      if (IsMark(tokens_[i], ')')) --depth;
      if (depth == 0 && IsMark(tokens_[i], ',')) {
        items.emplace_back(start, i);
        start = i + 1;
      }
    }
    if (start + 1 < close) items.emplace_back(start, close - 1);
    return items;
  }

  const Token& At(size_t i) const {
    // Reading past the last token refuses the statement instead of indexing out of range.
    if (i >= tokens_.size()) Refuse(sql_.substr(tokens_.empty() ? 0 : tokens_.back().begin));
    return tokens_[i];
  }

  std::string Name(size_t i) const {
    const std::optional<std::string> name = NameRead(At(i));
    if (!name) Refuse(sql_.substr(At(i).begin));
    return *name;
  }

  // "(A, B)" from `i`, which is moved past it.
  std::vector<std::string> NameList(size_t& i) const {
    if (!IsMark(At(i), '(')) Refuse(sql_.substr(At(i).begin));
    std::vector<std::string> names;
    do names.push_back(Name(++i));
    while (IsMark(At(++i), ','));
    if (!IsMark(At(i), ')')) Refuse(sql_.substr(At(i).begin));
    ++i;
    return names;
  }

  // The condition inside the parentheses at `i`, which is moved past them.
  std::string Condition(size_t& i) const {
    if (!IsMark(At(i), '(')) Refuse(sql_.substr(At(i).begin));
    const size_t close = Closing(i);
    if (close > tokens_.size() || close <= i + 1) Refuse(sql_.substr(At(i).begin));
    // The condition keeps its original text between the parentheses, trimmed of outer blanks.
    std::string text = sql_.substr(tokens_[i].end, tokens_[close - 1].begin - tokens_[i].end);
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    i = close;
    return text;
  }

  // The names the condition's tokens read that are columns, in the columns' order.
  std::vector<std::string> ConditionColumns(size_t from, size_t to, const std::vector<std::string>& columns) const {
    std::set<std::string> read;
    for (size_t i = from; i < to && i < tokens_.size(); ++i)
      if (const std::optional<std::string> name = NameRead(tokens_[i])) read.insert(*name);
    std::vector<std::string> used;
    for (const std::string& column : columns)
      if (read.count(column)) used.push_back(column);
    return used;
  }

  // REFERENCES <table> [(<columns>)] [ON UPDATE|DELETE <rule>] ... from
  // the token after REFERENCES; `i` is moved past it.
  void Reference(size_t& i, TableConstraint& c, size_t end) const {
    // Reading "S.T" makes the first name the schema, and the extra ++i steps past the table name.
    c.refTable = Name(i++);
    if (i < end && IsMark(At(i), '.')) {
      c.refSchema = c.refTable;
      c.refTable = Name(++i);
      ++i;
    }
    if (i < end && IsMark(At(i), '(')) c.refColumns = NameList(i);
    static const char* const kRules[][2] = {{"CASCADE", nullptr}, {"RESTRICT", nullptr}, {"SET", "NULL"},
                                            {"SET", "DEFAULT"},   {"NO", "ACTION"}};
    // ON UPDATE and ON DELETE may repeat in any order; a later one of the same kind overwrites the
    // earlier. Two-word rules are stored with one blank, e.g. "SET NULL"; an unknown rule is
    // refused.
    while (i + 1 < end && KeywordIs(At(i), "ON") && (KeywordIs(At(i + 1), "UPDATE") || KeywordIs(At(i + 1), "DELETE"))) {
      std::string& rule = KeywordIs(At(i + 1), "UPDATE") ? c.updateRule : c.deleteRule;
      i += 2;
      bool known = false;
      for (const auto& words : kRules) {
        if (!KeywordIs(At(i), words[0]) || (words[1] && !KeywordIs(At(i + 1), words[1]))) continue;
        rule = words[1] ? std::string(words[0]) + " " + words[1] : words[0];
        i += words[1] ? 2 : 1;
        known = true;
        break;
      }
      if (!known) Refuse(sql_.substr(At(i).begin));
    }
  }

  [[noreturn]] static void Refuse(const std::string& at) {
    throw platform::SqlError(StandinMessage(kBadReference + at.substr(0, at.find('\n'))));
  }

  const std::vector<Token>& Tokens() const { return tokens_; }

 private:
  const std::string& sql_;
  std::vector<Token> tokens_;
};

// A cheap text test before tokenizing: it matches these words anywhere, names and literals
// included, so it only filters.
bool MentionsConstraint(const std::string& sql) {
  std::string upper(sql.size(), ' ');
  std::transform(sql.begin(), sql.end(), upper.begin(), [](char c) { return std::toupper(static_cast<unsigned char>(c)); });
  return upper.find("CHECK") != std::string::npos || upper.find("REFERENCES") != std::string::npos ||
         upper.find("FOREIGN") != std::string::npos;
}

}  // namespace

std::optional<TableConstraints> TakeTableConstraints(const std::string& sql) {
  if (!StartsWithCreate(sql) || !MentionsConstraint(sql)) return std::nullopt;
  const std::optional<size_t> head = CreateTableHead(sql);
  if (!head) return std::nullopt;
  std::vector<Token> all = Tokens(sql);
  // The tokens before the table name are dropped, so the first "(" found is the column list. The
  // byte offsets still index the whole `sql`.
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(FirstTokenFrom(all, *head)));
  const ConstraintReader r(sql, std::move(all));
  const std::vector<Token>& tokens = r.Tokens();
  size_t open = 0;
  while (open < tokens.size() && !IsMark(tokens[open], '(')) ++open;
  if (open == tokens.size()) return std::nullopt;
  const size_t close = r.Closing(open);
  const auto items = r.Items(open, close);
  const auto startsTableConstraint = [&](size_t at) {
    for (const char* word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
      if (KeywordIs(tokens[at], word)) return true;
    return false;
  };
  // Column names are the first token of each item that does not start a table constraint. CHECK
  // conditions are matched against these names.
  std::vector<std::string> columns;
  for (const auto& [first, end] : items)
    if (!startsTableConstraint(first))
      if (const std::optional<std::string> name = NameRead(tokens[first])) columns.push_back(*name);
  TableConstraints out;
  std::vector<std::pair<size_t, size_t>> removed;  // byte ranges SQLite does not get
  for (size_t k = 0; k < items.size(); ++k) {
    const auto [first, end] = items[k];
    const bool tableLevel = startsTableConstraint(first);
    std::string name;
    size_t nameAt = std::string::npos;
    // In a column item the scan starts after the column name.
    for (size_t i = tableLevel ? first : first + 1; i < end;) {
      if (KeywordIs(tokens[i], "CONSTRAINT")) {
        nameAt = tokens[i].begin;
        name = r.Name(i + 1);
        i += 2;
        continue;
      }
      // Skipping a parenthesised part keeps a size or default expression from being read as a
      // constraint.
      if (IsMark(tokens[i], '(')) {  // a type's size, a default's expression
        i = r.Closing(i);
        continue;
      }
      TableConstraint c;
      c.name = name;
      // A removed constraint starts at its CONSTRAINT word when it is named.
      const size_t start = nameAt == std::string::npos ? tokens[i].begin : nameAt;
      name.clear();
      nameAt = std::string::npos;
      // A CHECK is recorded, but its text is not added to `removed`, so it stays in the SQL SQLite
      // gets.
      if (KeywordIs(tokens[i], "CHECK")) {
        const size_t conditionAt = ++i;
        c.condition = r.Condition(i);
        c.columns = r.ConditionColumns(conditionAt, i, columns);
        out.constraints.push_back(c);
        continue;
      }
      const bool foreign = tableLevel && KeywordIs(tokens[i], "FOREIGN") && KeywordIs(r.At(i + 1), "KEY");
      // Types, NOT NULL, PRIMARY KEY and other words are passed over one token at a time.
      if (!foreign && !KeywordIs(tokens[i], "REFERENCES")) {
        ++i;
        continue;
      }
      c.type = TableConstraint::Type::ForeignKey;
      if (foreign) {
        i += 2;
        c.columns = r.NameList(i);
        if (!KeywordIs(r.At(i), "REFERENCES")) ConstraintReader::Refuse(sql.substr(tokens[i].begin));
      } else {
        // A column-level REFERENCES applies to the item's own column.
        c.columns = {r.Name(first)};
      }
      ++i;
      r.Reference(i, c, end);
      out.constraints.push_back(c);
      const size_t stop = tokens[i - 1].end;
      // Example: in "(FOREIGN KEY (A) REFERENCES T, A INT)" the first item is cut through its
      // following comma. A later table-level item is cut from the comma before it, so the list
      // stays well formed either way.
      if (!tableLevel) {
        removed.emplace_back(start, stop);
      } else if (k > 0) {
        removed.emplace_back(tokens[first - 1].begin, stop);  // with the comma before it
      } else {
        removed.emplace_back(start, end < close - 1 ? tokens[end].end : stop);  // with the comma after it
      }
    }
  }
  // A statement with only CHECK constraints still returns here, with its SQL unchanged.
  if (out.constraints.empty()) return std::nullopt;
  size_t at = 0;
  // Items are scanned in order, so the ranges ascend and the kept text can be joined front to
  // back.
  for (const auto& [from, to] : removed) {
    out.sql += sql.substr(at, from - at);
    at = to;
  }
  out.sql += sql.substr(at);
  return out;
}

}  // namespace symfoware
