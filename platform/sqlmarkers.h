// Lexical view of an SQL text shared by the SQL backends: which parts are
// code and which are literals, quoted names or comments, and the turning
// of ":NAME" parameter markers into positional "?" markers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class SqlSpanKind { Code, Literal, QuotedName, Comment };

// A half-open byte range [begin, end) of an SQL text.
struct SqlSpan {
  SqlSpanKind kind;
  size_t begin;
  size_t end;
};

// A character of an unquoted name or keyword (or of a number). Asked of
// every byte of a statement by its readers: inline.
inline bool IsSqlNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 are parts of multi-byte characters, which names may hold.
  constexpr unsigned char kFirstMultiByte = 0x80;
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '_' || c == '$' ||
         c == '#' || u >= kFirstMultiByte;
}
// Whether `text` is `word`, ASCII letters in any case.
bool SameSqlWord(std::string_view text, std::string_view word);
// A character as SameSqlWord compares it: an ASCII letter upper case.
constexpr char SqlWordUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Splits the text into consecutive spans covering it completely. A literal
// runs from "'" to the closing "'" ('' inside stays in it), a quoted name
// from '"' to '"', a comment from "--" to the end of the line or from "/*"
// to "*/"; an unterminated one runs to the end of the text.
std::vector<SqlSpan> SplitSqlSpans(std::string_view sql);

// The text with every ":NAME" marker in code replaced by "?", and the
// marker names in order of occurrence: a name used three times appears
// three times, so each occurrence is bound on its own.
struct PositionalSql {
  std::string text;
  std::vector<std::string> names;
};
PositionalSql ConvertMarkers(const std::string& sql);

}  // namespace platform
