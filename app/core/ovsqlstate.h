// ovsqlstate: where a line-by-line reader of SQL text stands, for the
// readers that must not take what a literal, a quoted name or a comment
// holds for code (the statement split at separator lines, the formatter),
// and the one statement splitter every script, DDL list and way back is
// cut by. Read by the same rules as comment stripping (zarursql).
#pragma once

#include <string>
#include <string_view>
#include <utility>

// Where a reader of SQL text stands at a line's end: inside a string
// literal, a quoted name or a block comment, or outside them all.
struct TSQLTextState {
  bool InString = false;
  bool InName = false;
  bool InComment = false;
  bool Open() const { return InString || InName || InComment; }
  bool InQuotes() const { return InString || InName; }
};

// What reading one line found.
struct TSQLLineScan {
  // The literal or quoted name open at the line's end was opened on it.
  bool OpenedHere = false;
  // The line holds more than blanks and comments.
  bool Code = false;
};

// The state after reading `line` from `state`; one pass over the line.
TSQLLineScan AdvanceSQLState(std::string_view line, TSQLTextState& state);

// A remark line: trimmed of blanks, TABs, CRs and LFs and upper-cased it is
// empty, "REM" or "REMARK", or one of them followed by a blank, TAB, CR or
// LF. Read before quotes and comments: what such a line holds is no SQL.
bool IsRemarkLine(std::string_view line);

// The line ends a statement: trimmed of blanks and control characters it
// equals the separator exactly. An empty separator ends nothing.
bool IsSeparatorLine(std::string_view line, const std::string& separator);

// Reads a run's lines in order and tells which end a statement: a separator
// line (IsSeparatorLine) outside any string literal, quoted name or block
// comment that an earlier line left open. Inside them the line is the
// statement's text, so a commented-out block keeps its separators. Remark
// lines are not read for quotes and comments: "REM don't" opens nothing.
class TStatementSplitter {
 public:
  explicit TStatementSplitter(std::string separator) : separator_(std::move(separator)) {}
  // Whether `line`, the next line, ends the statement; reads it.
  bool EndsStatement(std::string_view line);
  // The same for an entry of a statement list: one holding a line break (a
  // statement its writer made whole) is read line by line as one unit and
  // never ends a statement.
  bool EndsEntry(std::string_view entry);
  // Reads `line` as the statement's text, a separator line included: a
  // line inside one unit a caller keeps whole.
  void Read(std::string_view line);
  // The lines read since the last separator line hold more than remark
  // lines, blanks and comments.
  bool HasCode() const { return code_; }
  // The index (among the lines read) of the line that opens the literal or
  // quoted name still open, or -1.
  int UnclosedQuoteLine() const { return state_.InQuotes() ? openedAt_ : -1; }
  // Whether what is still open is a quoted name rather than a literal.
  bool UnclosedName() const { return state_.InName; }

 private:
  std::string separator_;
  TSQLTextState state_;
  int lines_ = 0;
  int openedAt_ = -1;
  bool code_ = false;
};
