// A CREATE VIEW read from its tokens: where its query starts and ends, and
// the text SQLite makes the view from, the server's own clauses taken off.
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

// The query of a CREATE VIEW `written` as the user wrote it, its server
// clauses taken off, as the catalogue describes the view; nothing when
// `written` is no CREATE VIEW.
std::optional<std::string> WrittenViewQuery(const std::string& written);

}  // namespace symfoware
