// Texts the catalogue keeps that each session builds objects of its own
// from (a CHECK that ALTER TABLE added, a view of another schema's table).
// Anyone who can write the catalogue's file can plant such a text, so it is
// read and checked here before any of it reaches SQLite: a condition is one
// expression, a view's query one SELECT, and neither calls the stand-in's
// own functions.
#pragma once

#include <optional>
#include <string>

struct sqlite3;

namespace symfoware {

// What the stand-in writes after a condition it runs: a line comment the
// condition ends with ends there.
inline constexpr char kConditionEnd[] = "\n";

// The stand-in's refusal (its code and words) of a CHECK condition as the
// stand-in runs it that is not one plain expression (a statement's end, a
// subquery, a comment left open, a call of one of the stand-in's own
// functions that `db` does not hold as a value's alone, as SQLite would let
// a table's CHECK call it: its triggers', a sequence's), naming `what`;
// nothing for a sound one.
std::optional<std::string> ConditionFault(sqlite3* db, const std::string& condition, const std::string& what);

// The CREATE TEMP VIEW of the view `name` from the text the catalogue keeps
// for it ("CREATE TEMP VIEW <name> [(<columns>)] AS <query>"), with the name
// as the stand-in quotes it; nothing when the text is anything else or its
// query is not one read-only SELECT.
std::optional<std::string> CheckedCrossView(sqlite3* db, const std::string& stored, const std::string& name);

}  // namespace symfoware
