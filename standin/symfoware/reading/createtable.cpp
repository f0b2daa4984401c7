#include "standin/symfoware/reading/createtable.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

constexpr char kQuote = '\'';
// Refusals for a malformed temporary table clause and for a constraint reference; the latter has
// the text where reading stopped appended by ConstraintReader::Refuse.
constexpr const char* kBadTemporary = "JYP9067E 一時表の定義が正しくありません";
constexpr const char* kBadReference = "JYP9061E 参照制約の指定に誤りがあります: ";

bool KeywordIs(const Token& t, std::string_view word) {
  return t.kind == Token::Word && platform::SameSqlWord(t.text, word);
}
// Used for the numbers in a temporary table's space list and after DEFAULT DBSPACE.
bool IsDigits(const Token& t) {
  return t.kind == Token::Word &&
         std::all_of(t.text.begin(), t.text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A COMMENT clause at token i: the word and a literal.
bool CommentClauseAt(const std::vector<Token>& tokens, size_t i) {
  // The literal must follow COMMENT directly; a COMMENT with no literal after it is no clause here
  // and stays among the tokens.
  return i + 1 < tokens.size() && KeywordIs(tokens[i], "COMMENT") && IsLiteralToken(tokens[i + 1]);
}

// The tokens of [from, to) without the COMMENT clauses, which their own
// reader takes out.
std::vector<Token> ClausesPast(const std::vector<Token>& tokens, size_t from, size_t to) {
  // The copied tokens keep their begin and end offsets, so callers can still splice the original
  // text by them.
  std::vector<Token> clauses;
  for (size_t i = from; i < to; ++i) {
    if (CommentClauseAt(tokens, i)) {
      ++i;
      continue;
    }
    clauses.push_back(tokens[i]);
  }
  return clauses;
}

}  // namespace

// Skips leading blanks, passes each following character of `sql` through SqlWordUpper and compares
// it with `word` as given, then requires the word to end there. "  createx" does not start with
// CREATE because "x" can continue a name.
bool StartsWithWord(std::string_view sql, std::string_view word) {
  const size_t at = sql.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos || sql.size() < at + word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (platform::SqlWordUpper(sql[at + k]) != word[k]) return false;
  return sql.size() == at + word.size() || !platform::IsSqlNameChar(sql[at + word.size()]);
}

bool StartsWithAnyWord(std::string_view sql, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return StartsWithWord(sql, word); });
}

TCreateHead CreateHeadOf(const std::vector<Token>& tokens) {
  using Kind = TCreateHead::Kind;
  // The index check makes a short token list fall through to the default head instead of reading
  // past its end.
  const auto at = [&](size_t i, std::string_view word) { return i < tokens.size() && KeywordIs(tokens[i], word); };
  if (!at(0, "CREATE")) return {};
  // The second value is the first token past the head: 2 for CREATE TABLE or CREATE VIEW, 4 for
  // CREATE GLOBAL TEMPORARY TABLE.
  if (at(1, "TABLE")) return {Kind::Table, 2};
  if (at(1, "VIEW")) return {Kind::View, 2};
  if (at(1, "GLOBAL") && at(2, "TEMPORARY") && at(3, "TABLE")) return {Kind::TemporaryTable, 4};
  return {};
}

// Literals come from the tokenizer as word tokens, and only their leading quote tells them apart.
bool IsLiteralToken(const Token& t) { return t.kind == Token::Word && t.text.front() == kQuote; }

std::string LiteralValue(const Token& t) {
  // A text shorter than two characters has no body between its quotes.
  if (t.text.size() < 2) return {};
  // Copied a run between doubled quotes at a time: a long value costs a
  // copy, not a step a character.
  const std::string_view body = std::string_view(t.text).substr(1, t.text.size() - 2);
  std::string value;
  value.reserve(body.size());
  for (size_t from = 0; from < body.size();) {
    // The next quote found is the first of a doubled pair, and the step of 2 skips its partner.
    // With no quote left, the body's last index makes the append take the rest. The body "it''s"
    // gives "it'" and then "s", so "it's".
    const size_t quote = std::min(body.find(kQuote, from), body.size() - 1);
    value.append(body.substr(from, quote + 1 - from));
    from = quote + 2;
  }
  return value;
}

// Quoted names are kept as written and bare words go through FoldName; literals and punctuation
// are no names.
std::optional<std::string> TokenName(const Token& t) {
  if (t.kind == Token::Quoted) return t.text;
  if (t.kind != Token::Word || IsLiteralToken(t)) return std::nullopt;
  return FoldName(t.text);
}

// Returns the index past the ")" that closes the "(" at `open`, or the list's size when it never
// closes. For "( a ( b ) ) c" from 0 the result is 6.
size_t ClosingToken(const std::vector<Token>& tokens, size_t open) {
  int depth = 0;
  for (size_t i = open; i < tokens.size(); ++i) {
    if (IsMarkToken(tokens[i], '(')) ++depth;
    if (IsMarkToken(tokens[i], ')') && --depth == 0) return i + 1;
  }
  return tokens.size();
}

std::vector<TSplice> JoinedSplices(std::vector<TSplice> splices) {
  // Sorted by begin, then end. The stable sort keeps equal ranges in the order they were given,
  // and that order is the order their texts are joined in.
  std::stable_sort(splices.begin(), splices.end(), [](const TSplice& a, const TSplice& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
  });
  std::vector<TSplice> joined;
  for (TSplice& splice : splices) {
    // A splice that starts inside the previous one is merged into it, with the texts concatenated.
    // Ranges that merely touch stay separate, so an insertion at the end of a removal keeps its
    // own entry.
    if (!joined.empty() && splice.begin < joined.back().end) {
      joined.back().end = std::max(joined.back().end, splice.end);
      joined.back().text += splice.text;
      continue;
    }
    joined.push_back(std::move(splice));
  }
  return joined;
}

namespace {

// The COMMENT clauses taken out: inside the first parentheses a column's,
// outside them the object's. With `stopAtAs` the scan ends at the first AS
// outside parentheses (a view's query keeps its words).
TableComments ScanComments(const std::vector<Token>& tokens, bool stopAtAs) {
  TableComments out;
  int depth = 0;
  std::string column;
  bool columnNext = false;  // the next token names a column
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (stopAtAs && depth == 0 && KeywordIs(t, "AS")) break;
    // The column is the first token of each item in the first parentheses; a token that is no name
    // is kept as its raw text.
    if (columnNext) column = TokenName(t).value_or(t.text);
    columnNext = false;
    if (CommentClauseAt(tokens, i)) {
      const std::string value = LiteralValue(tokens[i + 1]);
      // A clause at depth 1 belongs to the latest column. One at depth 0 belongs to the object,
      // with a later one replacing an earlier. Deeper ones are only taken out.
      if (depth == 1) out.columns.emplace_back(column, value);
      if (depth == 0) out.table = value;
      // Each clause is removed from COMMENT to the literal's end, and the literal's token is
      // skipped.
      out.splices.push_back({t.begin, tokens[++i].end, {}});
      continue;
    }
    // Only the "(" that opens depth 1, or a comma at that depth, makes the next token a column.
    if (IsMarkToken(t, '(') && ++depth == 1) columnNext = true;
    if (IsMarkToken(t, ')')) --depth;
    if (IsMarkToken(t, ',') && depth == 1) columnNext = true;
  }
  return out;
}

// The count of tokens at the end that read `words` and an optional ";".
size_t TailWords(const std::vector<Token>& tokens, std::initializer_list<std::string_view> words) {
  // The optional ";" is counted too. For N tokens ending "WITH CHECK OPTION ;", end is N-1,
  // matching starts at N-4 and the result is 4.
  size_t end = tokens.size();
  if (end > 0 && IsMarkToken(tokens[end - 1], ';')) --end;
  if (end < words.size()) return 0;
  size_t i = end - words.size();
  for (const std::string_view word : words)
    if (!KeywordIs(tokens[i++], word)) return 0;
  return tokens.size() - (end - words.size());
}

bool IsTableHead(TCreateHead::Kind kind) {
  return kind == TCreateHead::Kind::Table || kind == TCreateHead::Kind::TemporaryTable;
}

}  // namespace

std::optional<TableComments> TakeTableComments(const std::vector<Token>& tokens) {
  if (!IsTableHead(CreateHeadOf(tokens).kind)) return std::nullopt;
  // A table made from a query has its clauses before the query's AS.
  TableComments out = ScanComments(tokens, true);
  // A table with no COMMENT clause has nothing to take out.
  if (out.splices.empty()) return std::nullopt;
  return out;
}

std::optional<ViewClauses> TakeViewClauses(const std::vector<Token>& tokens) {
  if (CreateHeadOf(tokens).kind != TCreateHead::Kind::View) return std::nullopt;
  ViewClauses out;
  out.comments = ScanComments(tokens, true);
  // The clause closes the query, which is kept as written up to its last word.
  const size_t tail = TailWords(tokens, {"WITH", "CHECK", "OPTION"});
  if (tail > 0 && tail < tokens.size()) {
    out.checkOption = true;
    // Removes from the end of the query's last token to the statement's end, so the blank before
    // WITH and any ";" go as well.
    out.comments.splices.push_back({tokens[tokens.size() - tail - 1].end, tokens.back().end, {}});
  }
  return out;
}

namespace {

// "ON <space> <users>, ..." or "ON DEFAULT DBSPACE <n>" from `i` to the end
// (a closing ";" aside): the spaces named, none for the server's default.
std::vector<std::pair<std::string, std::string>> SpaceList(const std::vector<Token>& tokens, size_t i) {
  // Every refusal of the list is the same temporary-table error.
  const auto bad = [] { return platform::SqlError(StandinMessage(kBadTemporary)); };
  size_t end = tokens.size();
  if (end > i && IsMarkToken(tokens[end - 1], ';')) --end;
  std::vector<std::pair<std::string, std::string>> spaces;
  // No tokens past ON COMMIT ... ROWS means no spaces were given.
  if (i == end) return spaces;
  if (!KeywordIs(tokens[i], "ON") || ++i == end) throw bad();
  // Exactly DEFAULT DBSPACE and a number chooses the server's default, which gives an empty list.
  if (end - i == 3 && KeywordIs(tokens[i], "DEFAULT") && KeywordIs(tokens[i + 1], "DBSPACE") && IsDigits(tokens[i + 2]))
    return spaces;
  // Each step reads a name and its number, then needs a comma or the end; the step of 3 passes
  // over the comma. "ON S1 10, S2 20" gives (S1, 10) and (S2, 20).
  for (;; i += 3) {
    if (end - i < 2 || !TokenName(tokens[i]) || !IsDigits(tokens[i + 1]))
      throw bad();
    // Both values keep the tokens' raw text, not the folded name.
    spaces.emplace_back(tokens[i].text, tokens[i + 1].text);
    if (i + 2 == end) return spaces;
    if (!IsMarkToken(tokens[i + 2], ',')) throw bad();
  }
}

// The words ON COMMIT PRESERVE|DELETE ROWS.
constexpr size_t kCommitClauseWords = 4;

// Where the clauses past a CREATE TABLE's columns lie, [first, second): from
// its column list to its end, or made from a query, from its name and list
// to the AS. Nothing when the columns are not closed.
std::optional<std::pair<size_t, size_t>> ClauseRange(const std::vector<Token>& tokens, const TCreateHead& head) {
  if (const std::optional<TTableFromQueryForm> form = TableFromQueryFormOf(tokens))
    return std::pair{form->clauses, form->as};
  // Without a query, the clauses start past the first parenthesised list after the head and run to
  // the statement's end. A list whose closing token is not ")" counts as unclosed.
  size_t open = head.next;
  while (open < tokens.size() && !IsMarkToken(tokens[open], '(')) ++open;
  if (open == tokens.size()) return std::nullopt;
  const size_t past = ClosingToken(tokens, open);
  if (!IsMarkToken(tokens[past - 1], ')')) return std::nullopt;
  return std::pair{past, tokens.size()};
}

}  // namespace

std::optional<TTableFromQueryForm> TableFromQueryFormOf(const std::vector<Token>& tokens) {
  const TCreateHead head = CreateHeadOf(tokens);
  if (!IsTableHead(head.kind)) return std::nullopt;
  // The AS outside parentheses: a table declared with its columns has none.
  size_t as = head.next;
  for (int depth = 0; as < tokens.size(); ++as) {
    if (IsMarkToken(tokens[as], '(')) ++depth;
    if (IsMarkToken(tokens[as], ')')) --depth;
    if (depth == 0 && KeywordIs(tokens[as], "AS")) break;
  }
  if (as == tokens.size()) return std::nullopt;
  const auto refuse = [&](size_t at) {
    return platform::SqlError(StandinMessage(kSyntaxErrorText + tokens[at].text));
  };
  TTableFromQueryForm form;
  form.as = as;
  // Past the head, the name must be one name token, or two joined by "."; any other token there is
  // refused with a syntax error that names it.
  size_t i = head.next;
  if (i == as || !TokenName(tokens[i])) throw refuse(i);
  form.nameBegin = i++;
  if (IsMarkToken(tokens[i], '.')) {
    if (++i == as || !TokenName(tokens[i])) throw refuse(i);
    ++i;
  }
  form.nameEnd = i;
  if (IsMarkToken(tokens[i], '(')) {
    // Names, each with its COMMENT clause, closed before the AS.
    const size_t close = ClosingToken(tokens, i);
    // Each name may carry a COMMENT clause, and a "," or the closing ")" must follow. An empty
    // "()" fails at once because ")" is no name, and a trailing "," fails at the ")" after it.
    for (size_t k = i + 1;; ++k) {
      const std::optional<std::string> name = TokenName(tokens[k]);
      if (!name) throw refuse(k);
      form.columns.push_back(*name);
      if (CommentClauseAt(tokens, ++k)) k += 2;
      if (k + 1 == close) break;
      if (!IsMarkToken(tokens[k], ',')) throw refuse(k);
    }
    i = close;
  }
  form.clauses = i;
  // Past its columns a table takes its space alone; a temporary table's
  // clauses are read by their own reader.
  if (head.kind == TCreateHead::Kind::Table) {
    // Between the name or list and AS, COMMENT clauses aside, a plain table may hold only ON and a
    // name; the first other token is refused. A temporary table's clauses are left to
    // TakeTemporaryClauses.
    const std::vector<Token> rest = ClausesPast(tokens, i, as);
    const size_t taken = rest.size() >= 2 && KeywordIs(rest[0], "ON") && TokenName(rest[1]) ? 2 : 0;
    if (rest.size() > taken) throw platform::SqlError(StandinMessage(kSyntaxErrorText + rest[taken].text));
  }
  return form;
}

TTableClauses TakeTableClauses(const std::string& sql, const std::vector<Token>& tokens) {
  // Runs first, so a malformed table-from-query form is refused before the other readers run. Such
  // a table's list holds names only, so it has no constraints to read.
  const bool fromQuery = TableFromQueryFormOf(tokens).has_value();
  TTableClauses clauses;
  clauses.comments = TakeTableComments(tokens);
  if (!fromQuery) clauses.constraints = TakeTableConstraints(sql, tokens);
  clauses.temporary = TakeTemporaryClauses(tokens);
  clauses.on = TakeTableSpace(tokens);
  return clauses;
}

std::optional<TemporaryTable> TakeTemporaryClauses(const std::vector<Token>& tokens) {
  const TCreateHead head = CreateHeadOf(tokens);
  if (head.kind != TCreateHead::Kind::TemporaryTable) return std::nullopt;
  const std::optional<std::pair<size_t, size_t>> range = ClauseRange(tokens, head);
  // A temporary table must have clauses past its columns, at least ON COMMIT ... ROWS.
  if (!range || range->first >= range->second) throw platform::SqlError(StandinMessage(kBadTemporary));
  const auto [past, end] = *range;
  const std::vector<Token> clauses = ClausesPast(tokens, past, end);
  // The first four clause tokens must read ON COMMIT, then PRESERVE or DELETE, then ROWS; the
  // space list starts at index 4.
  if (clauses.size() < kCommitClauseWords || !KeywordIs(clauses[0], "ON") || !KeywordIs(clauses[1], "COMMIT") ||
      !KeywordIs(clauses[3], "ROWS"))
    throw platform::SqlError(StandinMessage(kBadTemporary));
  const bool preserve = KeywordIs(clauses[2], "PRESERVE");
  if (!preserve && !KeywordIs(clauses[2], "DELETE")) throw platform::SqlError(StandinMessage(kBadTemporary));
  TemporaryTable out;
  // Rewrites the head as CREATE TABLE. Removes everything from the end of the token before the
  // clauses to the end of the range's last token, which takes a final ";" too when the table has a
  // column list.
  out.splices = {{tokens[0].begin, tokens[head.next - 1].end, "CREATE TABLE"},
                 {tokens[past - 1].end, tokens[end - 1].end, {}}};
  out.preserveRows = preserve;
  out.spaces = SpaceList(clauses, kCommitClauseWords);
  return out;
}

std::optional<TableSpace> TakeTableSpace(const std::vector<Token>& tokens) {
  const TCreateHead head = CreateHeadOf(tokens);
  if (head.kind != TCreateHead::Kind::Table) return std::nullopt;
  const std::optional<std::pair<size_t, size_t>> range = ClauseRange(tokens, head);
  if (!range) return std::nullopt;
  const std::vector<Token> clauses = ClausesPast(tokens, range->first, range->second);
  // A trailing ";" is allowed. Otherwise the clauses, COMMENTs aside, must be exactly ON and a
  // name, or nothing is read.
  const size_t words = clauses.size() == 3 && IsMarkToken(clauses[2], ';') ? 2 : clauses.size();
  if (words != 2 || !KeywordIs(clauses[0], "ON")) return std::nullopt;
  const std::optional<std::string> space = TokenName(clauses[1]);
  if (!space) return std::nullopt;
  // The splice runs from ON to the name, so a COMMENT clause written between them falls inside it
  // as well as inside its own splice.
  return TableSpace{{{clauses[0].begin, clauses[1].end, {}}}, *space};
}

namespace {

// Reads the constraints of one CREATE TABLE's column list.
class ConstraintReader {
 public:
  ConstraintReader(const std::string& sql, const std::vector<Token>& tokens) : sql_(sql), tokens_(tokens) {}

  size_t Closing(size_t open) const { return ClosingToken(tokens_, open); }

  // The items of the list that opens at `open`: [first token, end token).
  std::vector<std::pair<size_t, size_t>> Items(size_t open, size_t close) const {
    // Splits at commas at depth 0 between the "(" and the ")" at close-1, and adds the last item
    // only when it is non-empty. "(a INT, CHECK (a > 0))" gives "a INT" and "CHECK (a > 0)", each
    // running up to its comma or ")".
    std::vector<std::pair<size_t, size_t>> items;
    size_t start = open + 1;
    int depth = 0;
    for (size_t i = open + 1; i + 1 < close; ++i) {
      if (IsMarkToken(tokens_[i], '(')) ++depth;
      if (IsMarkToken(tokens_[i], ')')) --depth;
      if (depth == 0 && IsMarkToken(tokens_[i], ',')) {
        items.emplace_back(start, i);
        start = i + 1;
      }
    }
    if (start + 1 < close) items.emplace_back(start, close - 1);
    return items;
  }

  const Token& At(size_t i) const {
    // A read past the tokens is refused with the text from the last token on, so At never returns
    // out of range.
    if (i >= tokens_.size()) Refuse(sql_.substr(tokens_.empty() ? 0 : tokens_.back().begin));
    return tokens_[i];
  }

  std::string Name(size_t i) const {
    const std::optional<std::string> name = TokenName(At(i));
    if (!name) Refuse(sql_.substr(At(i).begin));
    return *name;
  }

  // "(A, B)" from `i`, which is moved past it.
  std::vector<std::string> NameList(size_t& i) const {
    // For "(A, B)" it reads A, sees ",", reads B, sees ")" and leaves `i` past it; any other token
    // in place of "," or ")" is refused.
    if (!IsMarkToken(At(i), '(')) Refuse(sql_.substr(At(i).begin));
    std::vector<std::string> names;
    do names.push_back(Name(++i));
    while (IsMarkToken(At(++i), ','));
    if (!IsMarkToken(At(i), ')')) Refuse(sql_.substr(At(i).begin));
    ++i;
    return names;
  }

  // The condition inside the parentheses at `i`, which is moved past them.
  std::string Condition(size_t& i) const {
    if (!IsMarkToken(At(i), '(')) Refuse(sql_.substr(At(i).begin));
    const size_t close = Closing(i);
    if (close > tokens_.size() || close <= i + 1) Refuse(sql_.substr(At(i).begin));
    // Takes the source text between the parentheses and trims blanks at both ends, so "( a > 0 )"
    // gives "a > 0".
    std::string text = sql_.substr(tokens_[i].end, tokens_[close - 1].begin - tokens_[i].end);
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    i = close;
    return text;
  }

  // The names the condition's tokens read that are columns, in the columns' order.
  std::vector<std::string> ConditionColumns(size_t from, size_t to, const std::vector<std::string>& columns) const {
    // The set drops repeats, and walking `columns` puts the result in the table's order; literals
    // and punctuation are no names and are skipped.
    std::set<std::string> read;
    for (size_t i = from; i < to && i < tokens_.size(); ++i)
      if (const std::optional<std::string> name = TokenName(tokens_[i])) read.insert(*name);
    std::vector<std::string> used;
    for (const std::string& column : columns)
      if (read.count(column)) used.push_back(column);
    return used;
  }

  // REFERENCES <table> [(<columns>)] [ON UPDATE|DELETE <rule>] ... from
  // the token after REFERENCES; `i` is moved past it.
  void Reference(size_t& i, TableConstraint& c, size_t end) const {
    // A "." makes the first name the schema and the next name the table.
    c.refTable = Name(i++);
    if (i < end && IsMarkToken(At(i), '.')) {
      c.refSchema = c.refTable;
      c.refTable = Name(++i);
      ++i;
    }
    if (i < end && IsMarkToken(At(i), '(')) c.refColumns = NameList(i);
    // Each one- or two-word rule is matched against kRules and stored in one spaced form, such as
    // "SET NULL". A later ON UPDATE or ON DELETE replaces an earlier one, and a rule not in the
    // list is refused.
    static const char* const kRules[][2] = {{"CASCADE", nullptr}, {"RESTRICT", nullptr}, {"SET", "NULL"},
                                            {"SET", "DEFAULT"},   {"NO", "ACTION"}};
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
    // The message stops at the first line break of the text from where reading stopped.
    throw platform::SqlError(StandinMessage(kBadReference + at.substr(0, at.find('\n'))));
  }

 private:
  const std::string& sql_;
  const std::vector<Token>& tokens_;
};

// Without any of these words no constraint can be read, so the column list is not walked.
bool MentionsConstraint(const std::vector<Token>& tokens) {
  return std::any_of(tokens.begin(), tokens.end(),
                     [](const Token& t) { return IsWordToken(t, {"CHECK", "REFERENCES", "FOREIGN"}); });
}

}  // namespace

std::optional<TableConstraints> TakeTableConstraints(const std::string& sql, const std::vector<Token>& tokens) {
  const TCreateHead head = CreateHeadOf(tokens);
  if (!IsTableHead(head.kind) || !MentionsConstraint(tokens)) return std::nullopt;
  const ConstraintReader r(sql, tokens);
  size_t open = head.next;
  while (open < tokens.size() && !IsMarkToken(tokens[open], '(')) ++open;
  if (open == tokens.size()) return std::nullopt;
  const size_t close = r.Closing(open);
  const auto items = r.Items(open, close);
  const auto startsTableConstraint = [&](size_t at) {
    for (const char* word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
      if (KeywordIs(tokens[at], word)) return true;
    return false;
  };
  // The table's columns are the first tokens of the items that open no table-level constraint;
  // each CHECK uses them to list the columns it reads.
  std::vector<std::string> columns;
  for (const auto& [first, end] : items)
    if (!startsTableConstraint(first))
      if (const std::optional<std::string> name = TokenName(tokens[first])) columns.push_back(*name);
  TableConstraints out;
  for (size_t k = 0; k < items.size(); ++k) {
    const auto [first, end] = items[k];
    const bool tableLevel = startsTableConstraint(first);
    std::string name;
    size_t nameAt = std::string::npos;
    // In a column item the first token is the column's name and is passed over.
    for (size_t i = tableLevel ? first : first + 1; i < end;) {
      // CONSTRAINT and its name are held for the next constraint, whose splice then starts at
      // CONSTRAINT. Any other token reached below clears them, so a name attaches only to what
      // follows it directly.
      if (KeywordIs(tokens[i], "CONSTRAINT")) {
        nameAt = tokens[i].begin;
        name = r.Name(i + 1);
        i += 2;
        continue;
      }
      if (IsMarkToken(tokens[i], '(')) {  // a type's size, a default's expression
        i = r.Closing(i);
        continue;
      }
      TableConstraint c;
      c.name = name;
      const size_t start = nameAt == std::string::npos ? tokens[i].begin : nameAt;
      name.clear();
      nameAt = std::string::npos;
      // A CHECK is recorded with its condition and offsets but given no splice, so it stays in the
      // text.
      if (KeywordIs(tokens[i], "CHECK")) {
        c.checkAt = tokens[i].begin;
        const size_t conditionAt = ++i;
        c.condition = r.Condition(i);
        c.conditionBegin = tokens[conditionAt].end;
        c.conditionEnd = tokens[i - 1].begin;
        c.columns = r.ConditionColumns(conditionAt, i, columns);
        out.constraints.push_back(c);
        continue;
      }
      // FOREIGN KEY counts only in a table-level item; in a column item only REFERENCES marks a
      // foreign key.
      const bool foreign = tableLevel && KeywordIs(tokens[i], "FOREIGN") && KeywordIs(r.At(i + 1), "KEY");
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
        // A column's REFERENCES keys that column alone.
        c.columns = {r.Name(first)};
      }
      ++i;
      r.Reference(i, c, end);
      out.constraints.push_back(c);
      const size_t stop = tokens[i - 1].end;
      // A column-level reference is cut from its start. A table-level one also takes a comma: the
      // one before it, or, for the first item with another after it, the one after it, so the list
      // stays well formed. "(FOREIGN KEY (a) REFERENCES t, a INT)" leaves "( a INT)".
      if (!tableLevel) {
        out.splices.push_back({start, stop, {}});
      } else if (k > 0) {
        out.splices.push_back({tokens[first - 1].begin, stop, {}});  // with the comma before it
      } else {
        out.splices.push_back({start, end < close - 1 ? tokens[end].end : stop, {}});  // with the comma after it
      }
    }
  }
  // A CHECK, REFERENCES or FOREIGN word that formed no constraint still yields nothing.
  if (out.constraints.empty()) return std::nullopt;
  return out;
}

std::optional<std::vector<std::vector<std::string>>> UniqueKeysOf(const std::string& sql) {
  // Any refusal while reading makes the whole answer nothing rather than a partial key list.
  try {
    const std::vector<Token> tokens = Tokens(sql);
    const TCreateHead head = CreateHeadOf(tokens);
    if (!IsTableHead(head.kind)) return std::nullopt;
    const ConstraintReader r(sql, tokens);
    size_t open = head.next;
    while (open < tokens.size() && !IsMarkToken(tokens[open], '(')) ++open;
    if (open == tokens.size()) return std::nullopt;
    std::vector<std::vector<std::string>> keys;
    for (const auto& [first, end] : r.Items(open, r.Closing(open))) {
      const bool tableLevel = KeywordIs(tokens[first], "CONSTRAINT") || KeywordIs(tokens[first], "UNIQUE") ||
                              KeywordIs(tokens[first], "PRIMARY") || KeywordIs(tokens[first], "CHECK") ||
                              KeywordIs(tokens[first], "FOREIGN");
      for (size_t i = tableLevel ? first : first + 1; i < end;) {
        // Parentheses are skipped whole, so a UNIQUE inside a condition or default is not read.
        if (IsMarkToken(tokens[i], '(')) {  // a type's size, a default's expression, a condition
          i = r.Closing(i);
        } else if (!KeywordIs(tokens[i], "UNIQUE")) {
          ++i;
        } else if (tableLevel) {
          keys.push_back(r.NameList(++i));
        } else {
          keys.push_back({r.Name(first)});
          ++i;
        }
      }
    }
    return keys;
  } catch (const platform::SqlError&) {
    return std::nullopt;
  }
}

}  // namespace symfoware
