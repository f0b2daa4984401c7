// ovsqlstate: where a line-by-line reader of SQL text stands, for the
// readers that must not take what a literal, a quoted name or a comment
// holds for code (the statement split at separator lines). Read by the
// same rules as comment stripping (zarursql).
#pragma once

#include <string>

// Where a reader of SQL text stands at a line's end: inside a string
// literal, a quoted name or a block comment, or outside them all.
struct TSQLTextState {
  bool InString = false;
  bool InName = false;
  bool InComment = false;
  bool Open() const { return InString || InName || InComment; }
};

// The state after reading `line` from `state`.
void AdvanceSQLState(const std::string& line, TSQLTextState& state);
