/*
 * Reads an ALTER TABLE's tokens into a TAlterTable. ReadAlterTable checks the ALTER TABLE head and
 * reads the table's name, with or without a schema. ReadChange then sorts what follows into one of
 * the Change forms. Both move an AlterReader, a cursor over the tokens that stops short of a
 * closing ";" and slices the original sql by token offsets, so definitions and constraints keep
 * their text as written. A form that does not match leaves the change Unknown, with the text after
 * the name still kept.
 */
#include "standin/symfoware/reading/altertable.h"

#include <initializer_list>
#include <utility>

#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

namespace {

using Change = TAlterTable::Change;

// Reads the tokens after the table's name, a closing ";" left out.
class AlterReader {
 public:
  AlterReader(const std::string& sql, const std::vector<Token>& tokens, size_t from)
      : sql_(sql), tokens_(tokens), at_(from), end_(tokens.size()) {
    // Dropping a final ";" here lets every AtEnd check mean the statement's real end, so "COMMENT
    // OFF;" still reads as complete.
    if (end_ > at_ && tokens_[end_ - 1].kind == Token::Punct && tokens_[end_ - 1].text == ";") --end_;
  }

  bool AtEnd() const { return at_ >= end_; }
  bool Word(const char* word) {
    if (AtEnd() || !IsWordToken(tokens_[at_], {word})) return false;
    ++at_;
    return true;
  }
  bool AtWord(std::initializer_list<const char*> words, size_t ahead = 0) const {
    return at_ + ahead < end_ && IsWordToken(tokens_[at_ + ahead], words);
  }
  bool MarkAt(size_t i, char mark) const {
    return i < end_ && tokens_[i].kind == Token::Punct && tokens_[i].text[0] == mark;
  }
  bool Mark(char mark) {
    if (!MarkAt(at_, mark)) return false;
    ++at_;
    return true;
  }
  std::optional<std::string> Name() {
    if (AtEnd()) return std::nullopt;
    std::optional<std::string> name = TokenName(tokens_[at_]);
    if (name) ++at_;
    return name;
  }
  // OFF or a literal: whether one was read, the literal's value into `comment`.
  bool Comment(std::optional<std::string>& comment) {
    if (Word("OFF")) return true;
    if (AtEnd() || !IsLiteralToken(tokens_[at_])) return false;
    comment = LiteralValue(tokens_[at_++]);
    return true;
  }
  // The text of the tokens [from, to) as written.
  std::string Text(size_t from, size_t to) const {
    // Slices from the first token's begin to the last token's end, so whatever was written between
    // the tokens comes along; an empty range gives an empty string.
    if (from >= to) return {};
    return sql_.substr(tokens_[from].begin, tokens_[to - 1].end - tokens_[from].begin);
  }
  // The text from here to the end; the reader is then at the end.
  std::string Rest() {
    const std::string rest = Text(at_, end_);
    at_ = end_;
    return rest;
  }
  // The text inside the parentheses here, which are stepped over; nothing
  // when there are none or they never close.
  std::optional<std::string> Parenthesised() {
    if (!MarkAt(at_, '(')) return std::nullopt;
    // Every "(" from here raises the depth, and the loop returns at the ")" that brings it back to
    // zero. For "(b CHAR(2))" the depth goes 1, 2, 1, 0, the text "b CHAR(2)" is returned and the
    // reader is left past the last ")".
    int depth = 0;
    for (size_t i = at_; i < end_; ++i) {
      if (MarkAt(i, '(')) ++depth;
      if (!MarkAt(i, ')') || --depth > 0) continue;
      const std::string inside = Text(at_ + 1, i);
      at_ = i + 1;
      return inside;
    }
    return std::nullopt;
  }
  size_t At() const { return at_; }
  size_t End() const { return end_; }

 private:
  const std::string& sql_;
  const std::vector<Token>& tokens_;
  size_t at_;
  size_t end_;
};

// "UNIQUE (<name>, ...)" to the end: its names, none when unreadable.
std::vector<std::string> UniqueKeys(AlterReader& r) {
  std::vector<std::string> keys;
  // Any departure from "(", names split by ",", then ")" at the very end gives no keys rather than
  // a partial list.
  if (!r.Mark('(')) return {};
  do {
    const std::optional<std::string> key = r.Name();
    if (!key) return {};
    keys.push_back(*key);
  } while (r.Mark(','));
  if (!r.Mark(')') || !r.AtEnd()) return {};
  return keys;
}

// What follows the table's name, read into `out`.
void ReadChange(AlterReader& r, TAlterTable& out) {
  // Set before any form is read, so an Unknown change still carries everything after the table's
  // name.
  out.text = r.Text(r.At(), r.End());
  if (r.Word("COMMENT")) {
    if (r.Comment(out.comment) && r.AtEnd()) out.change = Change::TableComment;
    return;
  }
  if (r.Word("MODIFY")) {
    const std::optional<std::string> column = r.Name();
    if (column && r.Word("COMMENT") && r.Comment(out.comment) && r.AtEnd()) {
      out.column = *column;
      out.change = Change::ColumnComment;
    }
    return;
  }
  if (r.Word("DROP")) {
    const bool listed = r.Mark('(');
    if (!listed) r.Word("COLUMN");
    const std::optional<std::string> column = r.Name();
    if (column && (!listed || r.Mark(')')) && r.AtEnd()) {
      out.column = *column;
      out.change = Change::DropColumn;
    }
    return;
  }
  if (!r.Word("ADD")) return;
  // When CONSTRAINT leads, a look-ahead offset of 2 steps over it and a one-token name to reach
  // the constraint's first word.
  const size_t named = r.AtWord({"CONSTRAINT"}) ? 2 : 0;
  if (r.AtWord({"CHECK", "UNIQUE"}, named) || (r.AtWord({"FOREIGN"}, named) && r.AtWord({"KEY"}, named + 1))) {
    out.change = Change::Constraint;
    out.unique = r.AtWord({"UNIQUE"}, named);
    // Taken from before any CONSTRAINT, so the constraint's name stays in the text.
    out.text = r.Text(r.At(), r.End());
    if (!out.unique) return;
    if (named > 0) {
      r.Word("CONSTRAINT");
      r.Name();
    }
    r.Word("UNIQUE");
    out.uniqueKeys = UniqueKeys(r);
    return;
  }
  std::vector<std::string> definitions;
  if (r.MarkAt(r.At(), '(')) {
    // The first parenthesised definition needs no ADD because ADD was already read, and each later
    // one must follow its own ADD. "ADD (a INT) ADD (b CHAR(2))" gives "a INT" and "b CHAR(2)";
    // anything else returns with the change Unknown.
    for (bool more = true; more; more = !r.AtEnd()) {
      const std::optional<std::string> next = definitions.empty() || r.Word("ADD") ? r.Parenthesised() : std::nullopt;
      if (!next) return;
      definitions.push_back(*next);
    }
  } else {
    // Without parentheses, what follows an optional COLUMN is one definition as written; nothing
    // there leaves the change Unknown.
    r.Word("COLUMN");
    if (r.AtEnd()) return;
    definitions.push_back(r.Rest());
  }
  out.definitions = std::move(definitions);
  out.change = Change::AddColumns;
}

}  // namespace

std::optional<TAlterTable> ReadAlterTable(const std::string& sql, const std::vector<Token>& tokens) {
  if (tokens.size() < 3 || !IsWordToken(tokens[0], {"ALTER"}) || !IsWordToken(tokens[1], {"TABLE"}))
    return std::nullopt;
  AlterReader r(sql, tokens, 2);
  TAlterTable out;
  std::optional<std::string> name = r.Name();
  if (!name) return std::nullopt;
  if (r.Mark('.')) {
    out.table.schema = *name;
    name = r.Name();
    if (!name) return std::nullopt;
  }
  out.table.name = *name;
  // A name with nothing after it names no change, so the statement is not read.
  if (r.AtEnd()) return std::nullopt;
  ReadChange(r, out);
  return out;
}

}  // namespace symfoware
