// ovsqlbldtext: what the SQL builder checks in a statement's text before
// it reads it into boxes and rows, and the cell texts it reads from it
// with their literals as written.
#pragma once

#include <optional>
#include <string>

// False for a statement the builder cannot show without changing what it
// means: an outer, inner, cross or natural join written as such, a join
// inside parentheses, a SELECT DISTINCT or ALL, a view whose query names its
// columns with AS, or a statement keyword inside a literal or a quoted name
// or part of a longer word ("SELECTBY").
bool BuilderCanShow(const std::string& text);

// The statement with each plain "JOIN t ON c" of its FROM list written as
// the inner join it is: ", t" in the list and c joined to the WHERE
// condition by AND (a condition with OR in parentheses). Nothing when a
// JOIN has no ON or comes after WHERE.
std::optional<std::string> WithInnerJoinsAsConditions(const std::string& text);

// The expression or table of a select item or table reference read with
// its AS ("a.X AS" of "a.X AS ID"), without it.
std::string WithoutAs(const std::string& text);

// Line breaks outside quotes to blanks, then trimmed: a condition cell
// holds one line, its literals as written.
std::string OneLine(const std::string& text);
