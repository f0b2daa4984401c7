#include "standin/symfoware/createtable.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <regex>
#include <set>
#include <string_view>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/parser.h"
#include "standin/symfoware/sqlite.h"

namespace symfoware {

namespace {

constexpr char kQuote = '\'';
constexpr char kNameQuote = '"';
constexpr const char* kKeyword = "COMMENT";
constexpr const char* kBadTemporary = "一時表の定義が正しくありません";
constexpr const char* kBadReference = "JYP9061E 参照制約の指定に誤りがあります: ";

bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The end of the quoted text that starts at `at` (one past its closing
// quote, doubled quotes inside); the text's value into `value`.
size_t QuotedEnd(const std::string& sql, size_t at, char quote, std::string* value) {
  for (size_t i = at + 1; i < sql.size(); ++i) {
    if (sql[i] != quote) {
      if (value) *value += sql[i];
      continue;
    }
    if (i + 1 < sql.size() && sql[i + 1] == quote) {
      if (value) *value += quote;
      ++i;
      continue;
    }
    return i + 1;
  }
  return sql.size();
}

bool KeywordAt(const std::string& sql, size_t at) {
  const std::string keyword = kKeyword;
  if (at > 0 && WordChar(sql[at - 1])) return false;
  if (sql.size() < at + keyword.size()) return false;
  for (size_t k = 0; k < keyword.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(sql[at + k])) != keyword[k]) return false;
  return at + keyword.size() == sql.size() || !WordChar(sql[at + keyword.size()]);
}

bool StartsWithCreate(const std::string& sql) { return StartsWithWord(sql, "CREATE"); }

// The length of the statement's head when it is `words` (upper case) each
// after blanks, the last with one blank after it; nothing otherwise.
std::optional<size_t> CreateHeadLength(std::string_view sql, std::initializer_list<std::string_view> words) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t at = 0, left = words.size();
  while (at < sql.size() && blank(sql[at])) ++at;
  for (const std::string_view word : words) {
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
  if (const std::optional<size_t> plain = CreateHeadLength(sql, {"CREATE", "TABLE"})) return plain;
  return CreateHeadLength(sql, {"CREATE", "GLOBAL", "TEMPORARY", "TABLE"});
}

// The column a definition names: its first word, unquoted.
std::string ColumnOf(const std::string& definition) {
  size_t at = definition.find_first_not_of(" \t\r\n");
  if (at == std::string::npos) return {};
  if (definition[at] == kNameQuote) {
    std::string name;
    QuotedEnd(definition, at, kNameQuote, &name);
    return name;
  }
  const size_t end = definition.find_first_of(" \t\r\n", at);
  return definition.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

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
TableComments ScanComments(const std::string& sql, bool stopAtAs, bool& found) {
  static const std::regex kAs(R"(^AS\b)", std::regex::icase);
  TableComments out;
  found = false;
  int depth = 0;
  size_t segment = 0;  // where the current column definition starts in `out.sql`
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (c == kQuote || c == kNameQuote) {
      const size_t end = QuotedEnd(sql, i, c, nullptr);
      out.sql += sql.substr(i, end - i);
      i = end;
      continue;
    }
    if (stopAtAs && depth == 0 && (i == 0 || !WordChar(sql[i - 1])) &&
        std::regex_search(sql.begin() + static_cast<std::ptrdiff_t>(i), sql.end(), kAs,
                          std::regex_constants::match_continuous)) {
      out.sql += sql.substr(i);
      break;
    }
    if (KeywordAt(sql, i)) {
      size_t literal = sql.find_first_not_of(" \t\r\n", i + std::string(kKeyword).size());
      if (literal != std::string::npos && sql[literal] == kQuote) {
        std::string value;
        i = QuotedEnd(sql, literal, kQuote, &value);
        if (depth == 1) out.columns.emplace_back(ColumnOf(out.sql.substr(segment)), value);
        if (depth == 0) out.table = value;
        found = true;
        continue;
      }
    }
    if (c == '(' && ++depth == 1) segment = out.sql.size() + 1;
    if (c == ')') --depth;
    if (c == ',' && depth == 1) segment = out.sql.size() + 1;
    out.sql += c;
    ++i;
  }
  return out;
}

}  // namespace

std::optional<TableComments> TakeTableComments(const std::string& sql) {
  if (!CreateTableHead(sql)) return std::nullopt;
  bool found = false;
  TableComments out = ScanComments(sql, false, found);
  if (!found) return std::nullopt;
  return out;
}

std::optional<ViewClauses> TakeViewClauses(const std::string& sql) {
  static const std::regex kCheckOption(R"(\s+WITH\s+CHECK\s+OPTION\s*;?\s*$)", std::regex::icase);
  if (!StartsWithCreate(sql) || !CreateHeadLength(sql, {"CREATE", "VIEW"})) return std::nullopt;
  bool found = false;
  ViewClauses out;
  out.comments = ScanComments(sql, true, found);
  std::smatch check;
  if (std::regex_search(out.comments.sql, check, kCheckOption)) {
    out.checkOption = true;
    out.comments.sql.erase(static_cast<size_t>(check.position(0)));
  }
  out.sql = out.comments.sql;
  return out;
}

std::optional<TemporaryTable> TakeTemporaryClauses(const std::string& sql) {
  static const std::regex kRest(R"(^\s*ON\s+COMMIT\s+(PRESERVE|DELETE)\s+ROWS(?:\s+ON\s+(.*?))?\s*;?\s*$)",
                                std::regex::icase);
  static const std::regex kSpace(R"(^\s*("(?:[^"]|"")+"|\S+)\s+(\d+)\s*$)");
  const std::optional<size_t> head =
      StartsWithCreate(sql) ? CreateHeadLength(sql, {"CREATE", "GLOBAL", "TEMPORARY", "TABLE"}) : std::nullopt;
  if (!head) return std::nullopt;
  // The column list ends at the parenthesis that closes the first one.
  int depth = 0;
  size_t close = std::string::npos;
  for (size_t i = *head; i < sql.size() && close == std::string::npos;) {
    if (sql[i] == kQuote || sql[i] == kNameQuote) {
      i = QuotedEnd(sql, i, sql[i], nullptr);
      continue;
    }
    if (sql[i] == '(') ++depth;
    if (sql[i] == ')' && --depth == 0) close = i;
    ++i;
  }
  const std::string rest = close == std::string::npos ? std::string() : sql.substr(close + 1);
  std::smatch m;
  if (close == std::string::npos || !std::regex_match(rest, m, kRest))
    throw platform::SqlError(StandinMessage(kBadTemporary));
  TemporaryTable out;
  out.sql = "CREATE TABLE " + sql.substr(*head, close + 1 - *head);
  out.preserveRows = std::toupper(static_cast<unsigned char>(m.str(1).front())) == 'P';
  std::string list = m.str(2);
  // "ON DEFAULT DBSPACE n": the server's default space, named by none.
  static const std::regex kDefaultSpace(R"(^\s*DEFAULT\s+DBSPACE\s+\d+\s*$)", std::regex::icase);
  if (std::regex_match(list, kDefaultSpace)) list.clear();
  for (size_t at = 0; at < list.size();) {
    const size_t comma = list.find(',', at);
    const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    std::smatch space;
    if (!std::regex_match(item, space, kSpace))
      throw platform::SqlError(StandinMessage(kBadTemporary));
    std::string name = space.str(1);
    if (name.front() == kNameQuote) {
      std::string unquoted;
      QuotedEnd(name, 0, kNameQuote, &unquoted);
      name = unquoted;
    }
    out.spaces.emplace_back(name, space.str(2));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

namespace {

// One token of a statement: a word (keyword, unquoted name or number), a
// quoted name, a literal or one mark; comments and blanks fall away.
struct SqlToken {
  enum class Kind { Word, Name, Literal, Mark };
  Kind kind;
  size_t begin;
  size_t end;
  std::string text;  // a name's value without its quotes
};

std::vector<SqlToken> SqlTokens(const std::string& sql, size_t from) {
  std::vector<SqlToken> tokens;
  for (const platform::SqlSpan& span : platform::SplitSqlSpans(sql)) {
    if (span.end <= from) continue;
    switch (span.kind) {
      case platform::SqlSpanKind::Comment:
        break;
      case platform::SqlSpanKind::Literal:
        tokens.push_back({SqlToken::Kind::Literal, span.begin, span.end, sql.substr(span.begin, span.end - span.begin)});
        break;
      case platform::SqlSpanKind::QuotedName: {
        std::string value;
        QuotedEnd(sql, span.begin, kNameQuote, &value);
        tokens.push_back({SqlToken::Kind::Name, span.begin, span.end, value});
        break;
      }
      case platform::SqlSpanKind::Code:
        for (size_t i = std::max(span.begin, from); i < span.end;) {
          if (std::isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
          } else if (platform::IsSqlNameChar(sql[i])) {
            size_t end = i;
            while (end < span.end && platform::IsSqlNameChar(sql[end])) ++end;
            tokens.push_back({SqlToken::Kind::Word, i, end, sql.substr(i, end - i)});
            i = end;
          } else {
            tokens.push_back({SqlToken::Kind::Mark, i, i + 1, sql.substr(i, 1)});
            ++i;
          }
        }
        break;
    }
  }
  return tokens;
}

bool IsWord(const SqlToken& t, std::string_view word) {
  return t.kind == SqlToken::Kind::Word && platform::SameSqlWord(t.text, word);
}
bool IsMark(const SqlToken& t, char mark) { return t.kind == SqlToken::Kind::Mark && t.text[0] == mark; }

// A name token as the server reads it: unquoted in upper case.
std::optional<std::string> NameRead(const SqlToken& t) {
  if (t.kind == SqlToken::Kind::Name) return t.text;
  if (t.kind != SqlToken::Kind::Word) return std::nullopt;
  return FoldName(t.text);
}

// Reads the constraints of one CREATE TABLE's column list.
class ConstraintReader {
 public:
  ConstraintReader(const std::string& sql, std::vector<SqlToken> tokens)
      : sql_(sql), tokens_(std::move(tokens)) {}

  // The index past the parenthesis that closes the one at `open`.
  size_t Closing(size_t open) const {
    int depth = 0;
    for (size_t i = open; i < tokens_.size(); ++i) {
      if (IsMark(tokens_[i], '(')) ++depth;
      if (IsMark(tokens_[i], ')') && --depth == 0) return i + 1;
    }
    return tokens_.size();
  }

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

  const SqlToken& At(size_t i) const {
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
    c.refTable = Name(i++);
    if (i < end && IsMark(At(i), '.')) {
      c.refSchema = c.refTable;
      c.refTable = Name(++i);
      ++i;
    }
    if (i < end && IsMark(At(i), '(')) c.refColumns = NameList(i);
    static const char* const kRules[][2] = {{"CASCADE", nullptr}, {"RESTRICT", nullptr}, {"SET", "NULL"},
                                            {"SET", "DEFAULT"},   {"NO", "ACTION"}};
    while (i + 1 < end && IsWord(At(i), "ON") && (IsWord(At(i + 1), "UPDATE") || IsWord(At(i + 1), "DELETE"))) {
      std::string& rule = IsWord(At(i + 1), "UPDATE") ? c.updateRule : c.deleteRule;
      i += 2;
      bool known = false;
      for (const auto& words : kRules) {
        if (!IsWord(At(i), words[0]) || (words[1] && !IsWord(At(i + 1), words[1]))) continue;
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

  const std::vector<SqlToken>& Tokens() const { return tokens_; }

 private:
  const std::string& sql_;
  std::vector<SqlToken> tokens_;
};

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
  const ConstraintReader r(sql, SqlTokens(sql, *head));
  const std::vector<SqlToken>& tokens = r.Tokens();
  size_t open = 0;
  while (open < tokens.size() && !IsMark(tokens[open], '(')) ++open;
  if (open == tokens.size()) return std::nullopt;
  const size_t close = r.Closing(open);
  const auto items = r.Items(open, close);
  const auto startsTableConstraint = [&](size_t at) {
    for (const char* word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
      if (IsWord(tokens[at], word)) return true;
    return false;
  };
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
    for (size_t i = tableLevel ? first : first + 1; i < end;) {
      if (IsWord(tokens[i], "CONSTRAINT")) {
        nameAt = tokens[i].begin;
        name = r.Name(i + 1);
        i += 2;
        continue;
      }
      if (IsMark(tokens[i], '(')) {  // a type's size, a default's expression
        i = r.Closing(i);
        continue;
      }
      TableConstraint c;
      c.name = name;
      const size_t start = nameAt == std::string::npos ? tokens[i].begin : nameAt;
      name.clear();
      nameAt = std::string::npos;
      if (IsWord(tokens[i], "CHECK")) {
        const size_t conditionAt = ++i;
        c.condition = r.Condition(i);
        c.columns = r.ConditionColumns(conditionAt, i, columns);
        out.constraints.push_back(c);
        continue;
      }
      const bool foreign = tableLevel && IsWord(tokens[i], "FOREIGN") && IsWord(r.At(i + 1), "KEY");
      if (!foreign && !IsWord(tokens[i], "REFERENCES")) {
        ++i;
        continue;
      }
      c.type = TableConstraint::Type::ForeignKey;
      if (foreign) {
        i += 2;
        c.columns = r.NameList(i);
        if (!IsWord(r.At(i), "REFERENCES")) ConstraintReader::Refuse(sql.substr(tokens[i].begin));
      } else {
        c.columns = {r.Name(first)};
      }
      ++i;
      r.Reference(i, c, end);
      out.constraints.push_back(c);
      const size_t stop = tokens[i - 1].end;
      if (!tableLevel) {
        removed.emplace_back(start, stop);
      } else if (k > 0) {
        removed.emplace_back(tokens[first - 1].begin, stop);  // with the comma before it
      } else {
        removed.emplace_back(start, end < close - 1 ? tokens[end].end : stop);  // with the comma after it
      }
    }
  }
  if (out.constraints.empty()) return std::nullopt;
  size_t at = 0;
  for (const auto& [from, to] : removed) {
    out.sql += sql.substr(at, from - at);
    at = to;
  }
  out.sql += sql.substr(at);
  return out;
}

}  // namespace symfoware
