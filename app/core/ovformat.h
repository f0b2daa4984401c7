// ovformat: the SQL formatter. One pass over the text with a small state
// machine and no parser: clauses of SELECT, INSERT, UPDATE and DELETE start
// lines in a fixed keyword column, list items and conditions go one per
// line, and the blocks of stored routines are indented. Comments, quoted
// strings and quoted names are copied byte for byte. The FORMAT options
// (FormatOption) are read at every call. FormatSQLBlock prepares a routine's
// source text for it.
#pragma once

#include <string>
#include <string_view>

// The text laid out; the line breaks the formatter writes are CR LF, lines
// read as the SQL window reads them (a CR alone breaks none). A line holding
// the `Separator` option alone (or `separator`, that of the window whose
// statements these are) stays a line of its own, and no other line comes
// to hold it alone: the window cuts the result into the same statements.
std::string FormatSQL(std::string_view text);
std::string FormatSQL(std::string_view text, const std::string& separator);

// Lays out a routine's declaration text as its source window shows it:
// line breaks around the word "BEGIN", before the first word "COMMENT",
// after every ";" and after "END  ", blanks at the lines' ends dropped, then
// the SQL formatter. All of it acts on the code alone: literals, quoted
// names and comments stay byte for byte, and what they hold stays theirs.
// The `Separator` option is never left alone on a line the text did not
// have, so the compile runs the routine as one statement.
void FormatSQLBlock(std::string& sql);
