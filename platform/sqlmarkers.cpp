/*
 * Finds the named parameter markers of a statement and turns them into positional ones.
 * SplitSqlSpans cuts the text into spans of plain code, string literals, quoted names and
 * comments. ConvertMarkers copies every span except code unchanged, and inside code replaces each
 * :name with ? while recording the names in order. A colon inside quotes or a comment is therefore
 * never taken for a marker.
 */
#include "platform/sqlmarkers.h"

#include <strings.h>

namespace platform {
namespace {

// The end of a span that starts at `pos` with the opening character(s)
// already recognised.
size_t EndOfQuoted(std::string_view sql, size_t pos, char quote) {
  // Scanning starts after the opening quote, and a doubled quote is an escaped quote that stays
  // inside the span, so 'it''s' ends after its last quote. An unclosed span runs to the end of the
  // text.
  size_t i = pos + 1;
  while (i < sql.size()) {
    if (sql[i] == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

size_t EndOfLineComment(std::string_view sql, size_t pos) {
  size_t eol = sql.find('\n', pos);
  return eol == std::string::npos ? sql.size() : eol;
}

size_t EndOfBlockComment(std::string_view sql, size_t pos) {
  size_t close = sql.find("*/", pos + 2);
  return close == std::string::npos ? sql.size() : close + 2;
}

}  // namespace

bool SameSqlWord(std::string_view text, std::string_view word) {
  // Requires equal length and compares ignoring case: select matches SELECT but not SELECTS.
  return text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

std::vector<SqlSpan> SplitSqlSpans(std::string_view sql) {
  std::vector<SqlSpan> spans;
  size_t codeStart = 0;
  auto closeCode = [&](size_t at) {
    // Only a nonempty stretch of plain code becomes a span.
    if (at > codeStart) spans.push_back({SqlSpanKind::Code, codeStart, at});
  };
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    SqlSpanKind kind;
    size_t end;
    if (c == '\'') {
      kind = SqlSpanKind::Literal;
      end = EndOfQuoted(sql, i, '\'');
    } else if (c == '"') {
      kind = SqlSpanKind::QuotedName;
      end = EndOfQuoted(sql, i, '"');
    } else if (c == '-' && next == '-') {
      kind = SqlSpanKind::Comment;
      end = EndOfLineComment(sql, i);
    } else if (c == '/' && next == '*') {
      kind = SqlSpanKind::Comment;
      end = EndOfBlockComment(sql, i);
    } else {
      ++i;
      continue;
    }
    closeCode(i);
    spans.push_back({kind, i, end});
    i = end;
    codeStart = end;
  }
  closeCode(sql.size());
  return spans;
}

PositionalSql ConvertMarkers(const std::string& sql) {
  PositionalSql result;
  // Most statements hold no colon at all, so no marker.
  if (sql.find(':') == std::string::npos) {
    result.text = sql;
    return result;
  }
  result.text.reserve(sql.size());
  for (const SqlSpan& span : SplitSqlSpans(sql)) {
    if (span.kind != SqlSpanKind::Code) {
      result.text.append(sql, span.begin, span.end - span.begin);
      continue;
    }
    size_t i = span.begin;
    while (i < span.end) {
      unsigned char next = i + 1 < span.end ? static_cast<unsigned char>(sql[i + 1]) : 0;
      // "::" is no marker (and its second colon starts none).
      if (sql[i] == ':' && next == ':') {
        result.text.append("::");
        i += 2;
        continue;
      }
      // A lone colon, or a colon before a character that IsSqlNameChar rejects, is copied as plain
      // text.
      if (sql[i] != ':' || !IsSqlNameChar(static_cast<char>(next))) {
        result.text.push_back(sql[i]);
        ++i;
        continue;
      }
      size_t nameEnd = i + 1;
      while (nameEnd < span.end && IsSqlNameChar(sql[nameEnd])) ++nameEnd;
      // For example, id = :id AND n = :n gives the names id and n and the text id = ? AND n = ?.
      result.names.push_back(sql.substr(i + 1, nameEnd - i - 1));
      result.text.push_back('?');
      i = nameEnd;
    }
  }
  return result;
}

}  // namespace platform
