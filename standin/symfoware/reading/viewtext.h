// A CREATE VIEW read from its tokens: where its query starts and ends, and
// the text SQLite makes the view from, the server's own clauses taken off.
// The texts of definitions as the user wrote them, which the catalogue
// keeps: a view's query, a CHECK's condition.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/parser.h"

namespace symfoware {

// The first AS outside parentheses that is a word (a quoted name, a
// literal or a comment is none): the query follows it.
std::optional<size_t> ViewAsToken(const std::vector<Token>& tokens);

// The query of a CREATE VIEW text (cut into `tokens`) from that AS to its
// last word (a closing ";" and comments after it left out); the text whole
// when it has no AS.
std::string ViewQuery(const std::string& createText, const std::vector<Token>& tokens);

// A CREATE VIEW (`tokens` of `sql`) as SQLite makes it: from its first
// word on, its COMMENT clauses and closing WITH CHECK OPTION taken off.
// Nothing for any other statement.
struct TPlainView {
  std::string text;
  std::vector<Token> tokens;  // of `text`
  ViewClauses clauses;
};
std::optional<TPlainView> PlainView(const std::string& sql, const std::vector<Token>& tokens);

// A part of a statement as the user wrote it, as the server reads it:
// unquoted words in upper case; quoted names, literals, comments and the
// blanks as written. Whatever the stand-in rewrites for SQLite to run, the
// catalogue describes a definition by this text.
std::string AsServerReads(const std::string& written);

// The query of a CREATE VIEW `written` as the user wrote it, its server
// clauses taken off, as the catalogue describes the view; nothing when
// `written` is no CREATE VIEW.
std::optional<std::string> WrittenViewQuery(const std::string& written);
// The same of a plain view read already from the text as written.
std::string WrittenViewQuery(const TPlainView& view);

// The conditions of the CHECK constraints `constraints` (of a CREATE TABLE
// or of the one form an ALTER TABLE adds, as rewritten) as the statement
// `written` writes them, in their order; nothing when `written` holds
// other constraints than those (it is no such statement).
std::optional<std::vector<std::string>> WrittenCheckConditions(const std::vector<TableConstraint>& constraints,
                                                               const std::string& written);

}  // namespace symfoware
