// ovsqlstate: where a line-by-line reader of SQL text stands, for the
// readers that must not take what a literal, a quoted name or a comment
// holds for code (the statement split at separator lines, the formatter).
// Read by the same rules as comment stripping (zarursql).
#pragma once

#include <string>
#include <string_view>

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
