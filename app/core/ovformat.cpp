#include "app/core/ovformat.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/ovlinebreak.h"
#include "app/core/ovoptions.h"
#include "app/core/ovreserved.h"
#include "app/core/ovsqlstate.h"
#include "app/core/zarur.h"

namespace {

// Clause keywords are padded to this width; the item follows one blank later.
constexpr size_t kKeywordColumn = 6;
// Continuation indents by clause type.
constexpr int kListIndent = 6;
constexpr int kInsertIndent = 7;
constexpr int kSortIndentRight = 9;
constexpr int kSortIndentLeft = 8;
// Option values.
constexpr int kUpperCase = 0;
constexpr int kLowerCase = 1;
constexpr int kRightAligned = 0;
constexpr int kAtLineEnd = 1;
constexpr int kInline = 1;

enum class Mode { None, Select, Insert, Update, Delete };
enum class Clause { None, SelectList, SetList, InsertInto, Values, Table, Condition, GroupBy, Having, OrderBy };
// How a clause keyword takes its column: padded to kKeywordColumn, one blank
// in front when right-aligned (GROUP BY, ORDER BY), or as it stands.
enum class Pad { Column, Sort, None };

enum class Kw {
  Select, From, Where, Group, Order, By, Having, Left, Right, Inner, Outer, Join, On, Insert, Into, Values,
  Update, Set, Delete, Union, For, And, Or, Between, Create, Declare, Is, Begin, Exception, When, End, If,
  Loop, Then, Else, ElseIf, While, Cursor
};

const std::unordered_map<std::string_view, Kw>& Keywords() {
  static const std::unordered_map<std::string_view, Kw> words = {
      {"SELECT", Kw::Select}, {"FROM", Kw::From},         {"WHERE", Kw::Where},       {"GROUP", Kw::Group},
      {"ORDER", Kw::Order},   {"BY", Kw::By},             {"HAVING", Kw::Having},     {"LEFT", Kw::Left},
      {"RIGHT", Kw::Right},   {"INNER", Kw::Inner},       {"OUTER", Kw::Outer},       {"JOIN", Kw::Join},
      {"ON", Kw::On},         {"INSERT", Kw::Insert},     {"INTO", Kw::Into},         {"VALUES", Kw::Values},
      {"UPDATE", Kw::Update}, {"SET", Kw::Set},           {"DELETE", Kw::Delete},     {"UNION", Kw::Union},
      {"FOR", Kw::For},       {"AND", Kw::And},           {"OR", Kw::Or},             {"BETWEEN", Kw::Between},
      {"CREATE", Kw::Create}, {"DECLARE", Kw::Declare},   {"IS", Kw::Is},             {"BEGIN", Kw::Begin},
      {"EXCEPTION", Kw::Exception}, {"WHEN", Kw::When},   {"END", Kw::End},           {"IF", Kw::If},
      {"LOOP", Kw::Loop},     {"THEN", Kw::Then},         {"ELSE", Kw::Else},         {"ELSEIF", Kw::ElseIf},
      {"WHILE", Kw::While},   {"CURSOR", Kw::Cursor}};
  return words;
}

bool IsDelimiter(char c) {
  switch (c) {
    case '\t': case '\n': case '\r': case ' ': case '"': case '\'': case '(': case ')': case '*': case ',':
    case '-': case '/': case ';': case '<': case '=': case '>':
      return true;
    default:
      return false;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// The digits and point of a number written with an exponent, up to its E.
bool IsMantissa(std::string_view word) {
  if (word.size() < 2 || (word.back() != 'E' && word.back() != 'e') || !(IsAsciiDigit(word[0]) || word[0] == '.'))
    return false;
  word.remove_suffix(1);
  return std::all_of(word.begin(), word.end(), [](char c) { return IsAsciiDigit(c) || c == '.'; });
}

// Where the literal or quoted name opening at `at` ends, past its closing
// quote: a doubled quote stands for the quote itself and keeps it open.
size_t QuotedEnd(std::string_view text, size_t at) {
  const char quote = text[at];
  size_t close = text.find(quote, at + 1);
  while (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == quote)
    close = text.find(quote, close + 2);
  return close == std::string_view::npos ? text.size() : close + 1;
}
// Where the block comment opening at `at` ends, past its "*/".
size_t BlockCommentEnd(std::string_view text, size_t at) {
  const size_t close = text.find("*/", at + 2);
  return close == std::string_view::npos ? text.size() : close + 2;
}
// Characters operators are made of. Written next to each other they are one
// operator ("!=", "<>", "||", ":="), written apart several.
bool IsOperatorChar(char c) {
  return std::string_view("<>=!^|~@&+-*/%:?").find(c) != std::string_view::npos;
}
// A line break as the SQL window reads lines: LF, or CR LF. A CR alone
// breaks no line there, so it is a blank here.
bool LineBreakAt(std::string_view text, size_t at) {
  return text[at] == '\n' || (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
}
// Where the line holding `at` ends: at its line break, or at the text's end.
size_t LineEnd(std::string_view text, size_t at) {
  const size_t lf = text.find('\n', at);
  if (lf == std::string_view::npos) return text.size();
  return lf > at && text[lf - 1] == '\r' ? lf - 1 : lf;
}
bool AtInputLineStart(std::string_view text, size_t at) { return at == 0 || text[at - 1] == '\n'; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters change: the bytes of wide characters stay as they are.
std::string Cased(std::string_view word, int trans) {
  std::string result(word);
  if (trans == kUpperCase)
    std::transform(result.begin(), result.end(), result.begin(), AsciiUpper);
  else if (trans == kLowerCase)
    std::transform(result.begin(), result.end(), result.begin(), AsciiLower);
  return result;
}

// Keeps a layout from making a line that holds the statement separator
// alone: the SQL window and the script runs would end a statement there
// that the text did not end. Such a line joins the line before it, after a
// blank, unless that line takes no more text (it ends in a "--" comment, is
// a remark line, or is a separator line of the text); then what follows
// joins it instead.
class TSeparatorGuard {
 public:
  explicit TSeparatorGuard(std::string separator) : separator_(std::move(separator)) {}

  const std::string& Separator() const { return separator_; }
  // A separator line of the text starts at `start` of the output.
  void Keep(size_t start) { kept_ = start; }
  bool Kept(size_t start) const { return start == kept_; }
  // The output line ending at `end` takes no more text.
  void Seal(size_t end) { sealed_ = end; }
  // The output line from `start` holds the separator alone, or reads as a
  // remark line, and the text had no such line there.
  bool Lone(const std::string& out, size_t start) const {
    if (Kept(start)) return false;
    const std::string_view line = std::string_view(out).substr(start);
    const std::string_view first = line.substr(0, line.find('\n'));
    return IsSeparatorLine(line, separator_) ||
           (first.find_first_not_of(" \t\r\n") != std::string_view::npos && IsRemarkLine(first));
  }
  // Joins the line from `start`, which follows a line break of the layout,
  // to the layout's line before it, from `previous`; false when that line
  // takes no more text. A line of the layout holds a line feed only inside
  // a literal or a comment: the window reads the line after it as theirs.
  bool JoinUp(std::string& out, size_t start, size_t previous) {
    if (start < kLineBreakSize || out.compare(start - kLineBreakSize, kLineBreakSize, kLineBreak) != 0)
      return false;
    const size_t end = start - kLineBreakSize;
    if (end == sealed_) return false;
    const size_t lf = end == 0 ? std::string::npos : out.rfind('\n', end - 1);
    const size_t before = lf == std::string::npos ? 0 : lf + 1;
    const std::string_view line = std::string_view(out).substr(before, end - before);
    const size_t first = std::min(out.size(), out.find_first_not_of(' ', start));
    const std::string tail = " " + out.substr(first);
    if ((before <= previous && IsRemarkLine(line)) || IsSeparatorLine(std::string(line) + tail, separator_))
      return false;
    out.replace(end, std::string::npos, tail);
    // A comment's end in the moved text moves with it.
    if (sealed_ != std::string::npos && sealed_ >= first) sealed_ = sealed_ - first + end + 1;
    return true;
  }

 private:
  std::string separator_;
  size_t kept_ = std::string::npos;
  size_t sealed_ = std::string::npos;
};

class TFormatPass {
 public:
  TFormatPass(std::string_view in, std::string separator)
      : opt_(FormatOption), guard_(std::move(separator)), in_(in) {
    out_.reserve(in.size() + in.size() / 2);
  }

  std::string Run() {
    while (at_ < in_.size()) Step();
    FlushPending();
    if (guard_.Lone(out_, lineStart_)) guard_.JoinUp(out_, lineStart_, previousLineStart_);
    return std::move(out_);
  }

 private:
  const TFormatOption opt_;
  TSeparatorGuard guard_;
  const std::string_view in_;
  size_t at_ = 0;
  std::string out_;
  size_t lineStart_ = 0;     // where the current output line starts
  size_t previousLineStart_ = 0;
  size_t protectedEnd_ = 0;  // copied text ends here: trimming never reaches below
  std::string pending_;      // the condition or SET item being collected
  std::string upper_;        // the current word upper-cased
  Mode mode_ = Mode::None;
  Clause clause_ = Clause::None;
  int blockIndent_ = 0;
  bool blank_ = false;  // the input had a blank (or line break) since the last piece
  bool inParen_ = false;
  bool insertParen_ = false;
  bool joinSeen_ = false;
  bool betweenSeen_ = false;
  bool inException_ = false;
  bool whenSeen_ = false;
  bool inDeclare_ = false;
  bool beforeFirstBegin_ = true;
  bool forSeen_ = false;
  bool whileSeen_ = false;
  bool cursorSeen_ = false;
  bool endSeen_ = false;
  bool commentOnSeen_ = false;  // COMMENT ON: its IS opens no routine

  char Peek(size_t offset) const { return at_ + offset < in_.size() ? in_[at_ + offset] : '\0'; }
  bool LineEmpty() const { return out_.size() == lineStart_; }
  bool Statement() const { return mode_ != Mode::None; }
  bool Collecting() const {
    return clause_ == Clause::SetList || clause_ == Clause::Condition || clause_ == Clause::Having;
  }

  void Step() {
    const char c = in_[at_];
    if (AtLineStart() && SeparatorLine()) {
      EndWithSeparator();
    } else if (AtLineStart() && RemarkLine()) {
      CopyRemarkLine();
    } else if (LineBreakAt(in_, at_)) {
      InputLineBreak();
    } else if (IsBlank(c) || c == '\r') {
      ++at_;
      blank_ = true;
    } else if (c == '\'' || c == '"') {
      Quoted();
    } else if (c == '-' && Peek(1) == '-') {
      LineComment();
    } else if (c == '/' && Peek(1) == '*') {
      BlockComment();
    } else if (c == '/' && SlashLine()) {
      EndWithSlash();
    } else if (IsDelimiter(c)) {
      ++at_;
      Character(c);
    } else {
      const size_t start = at_;
      while (at_ < in_.size() && !IsDelimiter(in_[at_])) ++at_;
      // The sign of a number's exponent is no operator: 1.5E-3 is one word.
      const std::string_view word = in_.substr(start, at_ - start);
      if (IsMantissa(word) && (Peek(0) == '+' || Peek(0) == '-') && IsAsciiDigit(Peek(1))) {
        ++at_;
        while (at_ < in_.size() && !IsDelimiter(in_[at_])) ++at_;
      }
      Word(in_.substr(start, at_ - start));
    }
  }

  // ---- output ----

  void Put(std::string_view text) {
    if (LineEmpty()) out_.append(static_cast<size_t>(blockIndent_), ' ');
    out_ += text;
  }
  // Ends the output line; a line of blanks alone is taken back instead, so
  // that line breaks never pile up. False when the line stays open: it holds
  // the separator alone and nothing before takes it, so what follows must.
  bool BreakLine() {
    blank_ = false;
    joinSeen_ = false;
    if (protectedEnd_ <= lineStart_ && out_.find_first_not_of(' ', lineStart_) == std::string::npos) {
      out_.resize(lineStart_);
      return true;
    }
    if (guard_.Lone(out_, lineStart_)) {
      if (!guard_.JoinUp(out_, lineStart_, previousLineStart_)) {
        if (out_.back() != ' ') out_ += ' ';
        return false;
      }
      lineStart_ = previousLineStart_;
      protectedEnd_ = std::min(protectedEnd_, out_.size());
    }
    size_t end = out_.size();
    while (end > protectedEnd_ && out_[end - 1] == ' ') --end;
    out_.resize(end);
    out_ += kLineBreak;
    previousLineStart_ = lineStart_;
    lineStart_ = out_.size();
    return true;
  }
  int ContinuationIndent(bool afterComment) const {
    int indent = 0;
    switch (clause_) {
      case Clause::None: return 0;
      case Clause::InsertInto: case Clause::Values: indent = kInsertIndent; break;
      case Clause::GroupBy: case Clause::OrderBy:
        indent = opt_.ReservePos == kRightAligned ? kSortIndentRight : kSortIndentLeft;
        break;
      default: indent = kListIndent;
    }
    const bool extra = opt_.CommaPos == kAtLineEnd || (opt_.AndPos == kAtLineEnd && Collecting()) ||
                       (afterComment && opt_.CommaPos != kAtLineEnd);
    return indent + (extra ? 1 : 0);
  }
  void ContinuationLine(bool afterComment = false) {
    if (!BreakLine() || !Statement()) return;
    out_.append(static_cast<size_t>(blockIndent_ + ContinuationIndent(afterComment)), ' ');
  }
  // The blank the input had before this piece, unless the line starts here or
  // one is there already (none after a list comma either).
  void PutBlank() {
    if (blank_ && !LineEmpty() && out_.back() != ' ' && !(Statement() && out_.back() == ',')) out_ += ' ';
    blank_ = false;
  }
  void PutItem(std::string_view text) {
    if (Statement() && !LineEmpty() && out_.back() == ')') blank_ = true;
    PutBlank();
    Put(text);
  }

  std::string KeywordText(std::string_view typed) const { return Cased(typed, opt_.ReserveTrans); }
  std::string WordText(std::string_view typed) const {
    // A word spelt like the separator in another case is no separator: in
    // the separator's case, alone on a line, it would become one.
    if (upper_ == Cased(guard_.Separator(), kUpperCase)) return std::string(typed);
    const bool reserved = Keywords().contains(upper_) || IsReservedWord(upper_);
    return Cased(typed, reserved ? opt_.ReserveTrans : opt_.ItemTrans);
  }
  // A clause keyword at the head of a new line, in the keyword column.
  void ClauseLine(std::string_view typed, Pad pad = Pad::Column) {
    FlushPending();
    BreakLine();
    std::string text = KeywordText(typed);
    const bool right = opt_.ReservePos == kRightAligned;
    if (pad == Pad::Column && text.size() < kKeywordColumn)
      text.insert(right ? 0 : text.size(), kKeywordColumn - text.size(), ' ');
    else if (pad == Pad::Sort && right)
      text.insert(0, 1, ' ');
    Put(text + " ");
  }

  // ---- the collected condition text ----

  // The last character of the condition so far; a list comma counts as a
  // blank, as no blank follows it.
  char LastCollected() const {
    if (!pending_.empty()) return pending_.back();
    return LineEmpty() || out_.back() == ',' ? ' ' : out_.back();
  }
  // Whether the piece starting at input position `at` continues an
  // operator the input wrote without a blank ("!" then "=").
  bool GluedAt(size_t at) const {
    return !blank_ && at > 0 && at < in_.size() && IsOperatorChar(in_[at - 1]) && IsOperatorChar(in_[at]);
  }
  // A word after ")" gets its blank too: "F(X) IS NULL", not "F(X)IS NULL".
  void CollectWord(std::string_view text, bool quoted = false, bool glued = false) {
    const char last = LastCollected();
    // A qualified name stays whole where a part of it is quoted.
    const bool qualified = (quoted && last == '.') || (last == '"' && text.starts_with('.'));
    if (!glued && last != '(' && last != ' ' && !qualified) pending_ += ' ';
    pending_ += text;
  }
  // An operator keeps its characters together as the input has them, and
  // characters the input wrote apart stay apart: joined they would make
  // another operator, or "--" and "/*" that turn the rest into a comment.
  void CollectCharacter(char c, bool glued) {
    const char last = LastCollected();
    const bool apart = !glued && IsOperatorChar(last) && IsOperatorChar(c);
    const bool joins = glued || (!apart && (last == '(' || last == '-' || last == '/' || last == '<' || last == '>'));
    if (c != '(' && c != ')' && last != ' ' && !joins) pending_ += ' ';
    pending_ += c;
  }
  void FlushPending() {
    if (pending_.empty()) return;
    Put(pending_);
    protectedEnd_ = out_.size() - (pending_.size() - pending_.find_last_not_of(' ') - 1);
    pending_.clear();
  }

  // ---- comments, strings and line breaks ----

  // True when the rest of the input line is blanks and a "--" comment.
  bool CommentFollowsOnLine() const {
    size_t p = at_;
    while (p < in_.size() && IsBlank(in_[p])) ++p;
    return in_.substr(p).starts_with("--");
  }
  void ConsumeLineBreak() {
    if (Peek(0) == '\r' && Peek(1) == '\n') ++at_;
    ++at_;
  }
  void InputLineBreak() {
    ConsumeLineBreak();
    if (!Statement()) {
      BreakLine();
      return;
    }
    size_t p = at_;
    while (p < in_.size() && IsBlank(in_[p])) ++p;
    const std::string_view rest = in_.substr(p);
    if (rest.starts_with("--") || rest.starts_with("/*")) {
      FlushPending();
      ContinuationLine();
    } else {
      blank_ = true;
    }
  }
  // A blank before the comment, unless it would make a word REM heading the
  // line a remark that hides the comment from the window.
  void BeforeComment() {
    FlushPending();
    if (!LineEmpty() && out_.back() != ' ' && !IsRemarkLine(std::string_view(out_).substr(lineStart_)))
      out_ += ' ';
    blank_ = false;
  }
  void LineComment() {
    BeforeComment();
    const size_t start = at_;
    at_ = LineEnd(in_, at_);
    Put(in_.substr(start, at_ - start));
    protectedEnd_ = out_.size();
    if (at_ == in_.size()) return;
    guard_.Seal(out_.size());
    // The line break ends the comment whatever follows: text after it must
    // not join the comment.
    ConsumeLineBreak();
    ContinuationLine(true);
  }
  void BlockComment() {
    BeforeComment();
    const size_t end = BlockCommentEnd(in_, at_);
    // Byte for byte, its line breaks as written.
    Put(in_.substr(at_, end - at_));
    at_ = end;
    protectedEnd_ = out_.size();
  }
  // Quoted texts are copied byte for byte: their line breaks and TABs are data.
  void Quoted() {
    const size_t start = at_;
    at_ = QuotedEnd(in_, start);
    const std::string_view text = in_.substr(start, at_ - start);
    // A literal written right after a word is one with it (N'..', X'..').
    const bool glued = start > 0 && !IsDelimiter(in_[start - 1]);
    if (Statement() && Collecting()) {
      CollectWord(text, true, glued);
      blank_ = false;
      return;
    }
    PutItem(text);
    protectedEnd_ = out_.size();
  }

  // ---- statement ends ----

  bool AtLineStart() const { return AtInputLineStart(in_, at_); }
  // The input line starting here.
  std::string_view InputLine() const { return in_.substr(at_, LineEnd(in_, at_) - at_); }
  // A separator line: the SQL window and the script runner end a statement
  // there, so it stays a line of its own.
  bool SeparatorLine() const { return IsSeparatorLine(InputLine(), guard_.Separator()); }
  // A remark line that is not empty: no SQL, and dropped at a statement's
  // edges by the run, so it keeps a line of its own and its text as typed.
  bool RemarkLine() const {
    const std::string_view line = InputLine();
    return line.find_first_not_of(" \t\r\n") != std::string_view::npos && IsRemarkLine(line);
  }
  void CopyRemarkLine() {
    const std::string_view line = InputLine();
    at_ += line.size();
    FlushPending();
    BreakLine();
    guard_.Keep(lineStart_);
    out_ += TrimBlanks(std::string(line));
    protectedEnd_ = out_.size();
    if (at_ == in_.size()) return;
    guard_.Seal(out_.size());
    ConsumeLineBreak();
    ContinuationLine();
  }
  // The line as typed but for its outer blanks: control characters the
  // window passes over stay the text's.
  void EndWithSeparator() {
    const std::string line = TrimBlanks(std::string(InputLine()));
    at_ += InputLine().size();
    commentOnSeen_ = endSeen_ = false;
    FlushPending();
    BreakLine();
    EndStatement();
    guard_.Keep(lineStart_);
    out_ += line;
    guard_.Seal(out_.size());
    blank_ = false;
  }
  // A "/" alone on its line.
  bool SlashLine() const { return AtLineStart() && LineEnd(in_, at_ + 1) == at_ + 1; }
  void EndStatement() {
    mode_ = Mode::None;
    clause_ = Clause::None;
    inParen_ = insertParen_ = betweenSeen_ = false;
  }
  void EndWithSlash() {
    ++at_;
    commentOnSeen_ = false;
    FlushPending();
    BreakLine();
    EndStatement();
    Put("/");
  }

  // ---- delimiters ----

  void Character(char c) {
    if (!Statement()) {
      PutBlank();
      Put(std::string_view(&c, 1));
      if (c == ';' && endSeen_) BreakLine();
      if (c == ';') commentOnSeen_ = false;
      endSeen_ = false;
      return;
    }
    if (c == ';') {
      FlushPending();
      blank_ = false;
      Put(";");
      EndStatement();
      return;
    }
    if (Collecting()) {
      CollectingCharacter(c);
      return;
    }
    switch (c) {
      case ',':
        blank_ = false;
        if (inParen_)
          Put(", ");
        else
          ListComma();
        return;
      case '(':
        OpenParenthesis();
        return;
      case ')':
        PutBlank();
        Put(")");
        if (inParen_) {
          inParen_ = false;
        } else if (insertParen_) {
          insertParen_ = false;
          if (clause_ == Clause::InsertInto) BreakLine();
        }
        return;
      default:
        PutBlank();
        Put(std::string_view(&c, 1));
    }
  }
  void CollectingCharacter(char c) {
    const bool glued = GluedAt(at_ - 1);
    blank_ = false;
    if (c == ',' && clause_ == Clause::SetList && !inParen_) {
      FlushPending();
      ListComma();
      return;
    }
    if (c == '(') inParen_ = true;
    if (c == ')') inParen_ = false;
    CollectCharacter(c, glued);
  }
  void OpenParenthesis() {
    if (clause_ == Clause::InsertInto && !insertParen_) {
      if (BreakLine()) out_.append(static_cast<size_t>(blockIndent_ + kInsertIndent), ' ');
      out_ += '(';
      insertParen_ = true;
      return;
    }
    PutBlank();
    Put("(");
    if (clause_ == Clause::Values && !insertParen_)
      insertParen_ = true;
    else
      inParen_ = true;
  }
  void ListComma() {
    blank_ = false;
    if (opt_.ItemReturn == kInline) {
      Put(", ");
    } else if (opt_.CommaPos != kAtLineEnd) {
      ContinuationLine();
      out_ += ',';
    } else {
      Put(",");
      if (!CommentFollowsOnLine()) ContinuationLine();
    }
  }

  // ---- words ----

  // The next word after blanks and line breaks, when it is `word` (any case).
  bool NextWordIs(std::string_view word, std::string_view& typed) const {
    size_t p = at_;
    while (p < in_.size() && (IsBlank(in_[p]) || in_[p] == '\r' || in_[p] == '\n')) ++p;
    size_t end = p;
    while (end < in_.size() && !IsDelimiter(in_[end])) ++end;
    if (end - p != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (AsciiUpper(in_[p + i]) != word[i]) return false;
    typed = in_.substr(p, end - p);
    return true;
  }
  // Joins the following word `second` to this keyword when it comes next.
  bool Pair(std::string_view first, std::string_view second, std::string& typed) {
    std::string_view next;
    if (!NextWordIs(second, next)) return false;
    typed = std::string(first) + " " + std::string(next);
    at_ = static_cast<size_t>(next.data() + next.size() - in_.data());
    return true;
  }
  bool OutputEndsWithFor() const {
    size_t end = out_.find_last_not_of(' ');
    if (end == std::string::npos || end < 2) return false;
    const size_t start = end - 2;
    if (start > 0 && !IsDelimiter(out_[start - 1])) return false;
    return AsciiUpper(out_[start]) == 'F' && AsciiUpper(out_[start + 1]) == 'O' && AsciiUpper(out_[end]) == 'R';
  }

  void Word(std::string_view word) {
    upper_.assign(word);
    std::transform(upper_.begin(), upper_.end(), upper_.begin(), AsciiUpper);
    const auto found = Keywords().find(upper_);
    const std::optional<Kw> keyword =
        found == Keywords().end() ? std::nullopt : std::optional<Kw>(found->second);
    if (keyword && ClauseKeyword(*keyword, word)) return;
    if (!Statement()) {
      ProceduralWord(keyword, word);
      return;
    }
    if (keyword == Kw::Between) betweenSeen_ = true;
    if (Collecting()) {
      CollectWord(WordText(word), false, GluedAt(static_cast<size_t>(word.data() - in_.data())));
      blank_ = false;
    } else {
      PutItem(WordText(word));
    }
  }

  bool ClauseKeyword(Kw kw, std::string_view word) {
    const bool selecting = mode_ == Mode::Select;
    std::string pair;
    switch (kw) {
      case Kw::Select:
        // A subquery counts its parentheses afresh.
        ClauseLine(word);
        clause_ = Clause::SelectList;
        mode_ = Mode::Select;
        inParen_ = false;
        return true;
      case Kw::From:
        if (!selecting && mode_ != Mode::Delete) return false;
        ClauseLine(word);
        clause_ = Clause::Table;
        return true;
      case Kw::Where:
        if (!Statement()) return false;
        ClauseLine(word);
        clause_ = Clause::Condition;
        return true;
      case Kw::Group:
      case Kw::Order:
        if (!selecting || !Pair(word, "BY", pair)) return false;
        ClauseLine(pair, Pad::Sort);
        clause_ = kw == Kw::Group ? Clause::GroupBy : Clause::OrderBy;
        return true;
      case Kw::Having:
        if (!selecting) return false;
        ClauseLine(word);
        clause_ = Clause::Having;
        return true;
      case Kw::Left:
      case Kw::Right:
      case Kw::Inner:
      case Kw::Outer:
        if (!selecting) return false;
        JoinWord(word, true);
        return true;
      case Kw::Join:
        if (!selecting) return false;
        JoinWord(word, false);
        return true;
      case Kw::On:
        if (!selecting || !joinSeen_) return false;
        ClauseLine(word);
        clause_ = Clause::Condition;
        return true;
      case Kw::Insert:
        if (!Pair(word, "INTO", pair)) return false;
        ClauseLine(pair, Pad::None);
        clause_ = Clause::InsertInto;
        mode_ = Mode::Insert;
        insertParen_ = inParen_ = false;
        return true;
      case Kw::Values:
        if (mode_ != Mode::Insert) return false;
        ClauseLine(word);
        clause_ = Clause::Values;
        insertParen_ = inParen_ = false;
        return true;
      case Kw::Update:
        if (OutputEndsWithFor()) return false;
        ClauseLine(word);
        clause_ = Clause::Table;
        mode_ = Mode::Update;
        return true;
      case Kw::Set:
        if (mode_ != Mode::Update) return false;
        ClauseLine(word);
        clause_ = Clause::SetList;
        return true;
      case Kw::Delete:
        ClauseLine(word);
        clause_ = Clause::Table;
        mode_ = Mode::Delete;
        return true;
      case Kw::Union:
        if (!Statement()) return false;
        ClauseLine(word);
        clause_ = Clause::SelectList;
        mode_ = Mode::Select;
        return true;
      case Kw::For:
        if (!selecting && mode_ != Mode::Update) return false;
        ClauseLine(word);
        clause_ = Clause::Table;
        return true;
      case Kw::And:
      case Kw::Or:
        return Conjunction(kw, word);
      default:
        return false;
    }
  }

  void JoinWord(std::string_view word, bool remember) {
    if (joinSeen_) {
      FlushPending();
      PutBlank();
      Put(KeywordText(word) + " ");
    } else {
      ClauseLine(word);
    }
    joinSeen_ = remember;
    clause_ = Clause::Table;
  }

  bool Conjunction(Kw kw, std::string_view word) {
    if (!Statement() || (clause_ != Clause::Condition && clause_ != Clause::Having)) return false;
    if (kw == Kw::And && betweenSeen_) {
      betweenSeen_ = false;
      return false;
    }
    if (inParen_ || opt_.ItemReturn == kInline) {
      if (LastCollected() != ' ') pending_ += ' ';
      pending_ += KeywordText(word) + " ";
    } else if (opt_.AndPos == kAtLineEnd) {
      FlushPending();
      if (!LineEmpty() && out_.back() != ' ') out_ += ' ';
      Put(KeywordText(word));
      if (!CommentFollowsOnLine()) ContinuationLine();
    } else {
      ClauseLine(word);
    }
    blank_ = false;
    return true;
  }

  // ---- procedural text ----

  void Dedent(int steps) { blockIndent_ = std::max(0, blockIndent_ - steps * opt_.Indent); }
  void Grow() { blockIndent_ += opt_.Indent; }
  void OwnLine(std::string_view word) {
    BreakLine();
    Put(KeywordText(word));
    BreakLine();
  }
  void Plain(std::string_view word) {
    PutBlank();
    Put(WordText(word));
  }

  void ProceduralWord(std::optional<Kw> keyword, std::string_view word) {
    const bool afterEnd = endSeen_;
    endSeen_ = false;
    if (!keyword) {
      std::string_view on;
      if (upper_ == "COMMENT" && NextWordIs("ON", on)) commentOnSeen_ = true;
      Plain(word);
      return;
    }
    std::string pair;
    switch (*keyword) {
      case Kw::Create:
        BreakLine();
        blockIndent_ = 0;
        inException_ = whenSeen_ = inDeclare_ = forSeen_ = whileSeen_ = cursorSeen_ = commentOnSeen_ = false;
        beforeFirstBegin_ = true;
        Put(KeywordText(word));
        return;
      case Kw::Declare:
        OwnLine(word);
        Grow();
        inDeclare_ = true;
        return;
      case Kw::Is:
        if (cursorSeen_ || commentOnSeen_ || blockIndent_ != 0) {
          cursorSeen_ = commentOnSeen_ = false;
          Plain(word);
          return;
        }
        OwnLine(word);
        Grow();
        return;
      case Kw::Begin:
        if (beforeFirstBegin_)
          blockIndent_ = 0;
        else if (inDeclare_)
          Dedent(1);
        OwnLine(word);
        Grow();
        beforeFirstBegin_ = inDeclare_ = false;
        return;
      case Kw::Exception:
        Dedent(1);
        OwnLine(word);
        Grow();
        inException_ = true;
        whenSeen_ = false;
        return;
      case Kw::When:
        if (!inException_) break;
        if (whenSeen_) Dedent(1);
        whenSeen_ = true;
        BreakLine();
        Put(KeywordText(word));
        return;
      case Kw::End:
        if (Pair(word, "IF", pair) || Pair(word, "LOOP", pair)) {
          Dedent(1);
        } else {
          pair = word;
          Dedent(inException_ && whenSeen_ ? 2 : 1);
          if (inException_ && whenSeen_) inException_ = whenSeen_ = false;
        }
        BreakLine();
        Put(KeywordText(pair));
        endSeen_ = true;
        return;
      case Kw::If:
        if (afterEnd) break;
        BreakLine();
        Put(KeywordText(word));
        return;
      case Kw::Loop:
        if (forSeen_ || whileSeen_)
          Plain(word);
        else
          OwnLine(word);
        BreakLine();
        Grow();
        forSeen_ = whileSeen_ = false;
        return;
      case Kw::Then:
        Plain(word);
        Grow();
        BreakLine();
        return;
      case Kw::Else:
        Dedent(1);
        OwnLine(word);
        Grow();
        return;
      case Kw::ElseIf:
        Dedent(1);
        BreakLine();
        Put(KeywordText(word));
        return;
      case Kw::For: forSeen_ = true; break;
      case Kw::While: whileSeen_ = true; break;
      case Kw::Cursor: cursorSeen_ = true; break;
      default: break;
    }
    Plain(word);
  }
};


// Where the piece of routine text starting at `at` ends: a literal, a
// quoted name (a doubled quote stays inside) or a comment whole, else the
// code up to the next of them or past its line's end. `code` tells which it
// was.
size_t PieceEnd(std::string_view text, size_t at, bool& code) {
  code = false;
  const char c = text[at];
  if (c == '\'' || c == '"') return QuotedEnd(text, at);
  if (text.substr(at).starts_with("--")) return LineEnd(text, at);
  if (text.substr(at).starts_with("/*")) return BlockCommentEnd(text, at);
  code = true;
  size_t end = at;
  while (end < text.size() && text[end] != '\'' && text[end] != '"' && !text.substr(end).starts_with("--") &&
         !text.substr(end).starts_with("/*") && (end == at || text[end - 1] != '\n'))
    ++end;
  return end;
}


// The routine text with its block words on lines of their own, written from
// the code alone: what a literal, a quoted name or a comment holds is
// copied byte for byte, so a ";" or "BEGIN" in them changes nothing.
class TBlockLayout {
 public:
  TBlockLayout(std::string_view text, std::string separator) : in_(text), guard_(std::move(separator)) {
    out_.reserve(text.size() + text.size() / 4);
  }

  std::string Run() {
    bool code = false;
    for (size_t at = 0; at < in_.size();) {
      if (AtInputLineStart(in_, at) && RemarkLineAt(at)) {
        at = CopyRemarkLine(at);
        continue;
      }
      const size_t end = PieceEnd(in_, at, code);
      if (code) {
        Code(at, end);
      } else {
        out_.append(in_.substr(at, end - at));
        kept_ = out_.size();
        if (in_.substr(at).starts_with("--")) guard_.Seal(out_.size());
      }
      at = end;
    }
    TrimLineEnd();
    if (guard_.Lone(out_, lineStart_)) guard_.JoinUp(out_, lineStart_, previousLineStart_);
    return std::move(out_);
  }

 private:
  std::string_view in_;
  TSeparatorGuard guard_;
  std::string out_;
  size_t kept_ = 0;       // copied text ends here: trimming never reaches below
  size_t lineStart_ = 0;  // where the line the layout started last starts
  size_t previousLineStart_ = 0;
  bool commentSeen_ = false;

  bool LineStart() const { return out_.empty() || out_.back() == '\n'; }
  // A remark line that is not empty starts at `at`: no SQL, so what it
  // holds opens no literal and no comment.
  bool RemarkLineAt(size_t at) const {
    const std::string_view line = in_.substr(at, LineEnd(in_, at) - at);
    return line.find_first_not_of(" \t\r\n") != std::string_view::npos && IsRemarkLine(line);
  }
  // Copies the remark line at `at` on a line of its own; where it ends.
  size_t CopyRemarkLine(size_t at) {
    const size_t end = LineEnd(in_, at);
    if (!LineStart()) Break();
    guard_.Keep(out_.size());
    out_ += TrimBlanks(std::string(in_.substr(at, end - at)));
    kept_ = out_.size();
    return end;
  }
  void TrimLineEnd() {
    size_t end = out_.size();
    while (end > kept_ && IsBlank(out_[end - 1])) --end;
    out_.resize(end);
  }
  // Ends the line, unless it holds the separator alone and nothing before
  // takes it: then it stays open for what follows.
  void Break() {
    TrimLineEnd();
    if (guard_.Kept(lineStart_)) {
      guard_.Seal(out_.size());
    } else if (guard_.Lone(out_, lineStart_)) {
      if (!guard_.JoinUp(out_, lineStart_, previousLineStart_)) {
        out_ += ' ';
        return;
      }
      lineStart_ = previousLineStart_;
    }
    out_ += kLineBreak;
    previousLineStart_ = lineStart_;
    lineStart_ = out_.size();
  }
  // Whether `word` (upper case) stands at `at` as a whole word.
  bool WordAt(size_t at, size_t end, std::string_view word) const {
    if (end - at < word.size() || (at > 0 && !IsDelimiter(in_[at - 1]))) return false;
    if (at + word.size() < in_.size() && !IsDelimiter(in_[at + word.size()])) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (AsciiUpper(in_[at + i]) != word[i]) return false;
    return true;
  }

  void Code(size_t at, size_t end) {
    while (at < end) {
      const char c = in_[at];
      const size_t lineEnd = LineEnd(in_, at);
      if (AtInputLineStart(in_, at) && lineEnd <= end &&
          IsSeparatorLine(in_.substr(at, lineEnd - at), guard_.Separator())) {
        // The text's separator line stays whole: a ";" in it breaks nothing.
        if (!LineStart()) Break();
        guard_.Keep(out_.size());
        out_ += TrimBlanks(std::string(in_.substr(at, lineEnd - at)));
        at = lineEnd;
      } else if (LineBreakAt(in_, at)) {
        at += c == '\r' ? 2 : 1;
        Break();
      } else if (IsBlank(c) || c == '\r') {
        if (!LineStart()) out_ += c == '\r' ? ' ' : c;
        ++at;
      } else if (c == ';') {
        out_ += c;
        Break();
        ++at;
      } else if (WordAt(at, end, "BEGIN")) {
        if (!LineStart()) Break();
        out_.append(in_.substr(at, kBegin.size()));
        Break();
        at += kBegin.size();
      } else if (!commentSeen_ && WordAt(at, end, "COMMENT")) {
        commentSeen_ = true;
        if (!LineStart()) Break();
        out_.append(in_.substr(at, kComment.size()));
        at += kComment.size();
      } else if (WordAt(at, end, "END") && in_.substr(at + kEnd.size()).starts_with("  ")) {
        out_.append(in_.substr(at, kEnd.size()));
        Break();
        at += kEnd.size() + 2;
      } else {
        out_ += c;
        ++at;
      }
    }
  }

  static constexpr std::string_view kBegin = "BEGIN";
  static constexpr std::string_view kComment = "COMMENT";
  static constexpr std::string_view kEnd = "END";
};

}  // namespace

std::string FormatSQL(std::string_view text) { return FormatSQL(text, AppOption.Separator); }

std::string FormatSQL(std::string_view text, const std::string& separator) {
  return TFormatPass(text, separator).Run();
}

void FormatSQLBlock(std::string& sql) {
  if (TrimBlanks(sql).empty()) return;
  sql = FormatSQL(TBlockLayout(sql, AppOption.Separator).Run());
}
