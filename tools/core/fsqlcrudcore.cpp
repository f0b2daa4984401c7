#include "tools/core/fsqlcrudcore.h"

#include <QChar>

#include <algorithm>
#include <cctype>

#include "app/core/zarur.h"
#include "tools/core/fsqlcatchcore.h"

namespace {

enum class TState { Normal, Number, BlockComment, LineComment, String, QuotedName };

constexpr unsigned char kFirstWide = 0x80;
constexpr unsigned char kTwoByteLead = 0xC0;
constexpr unsigned char kThreeByteLead = 0xE0;
constexpr unsigned char kFourByteLead = 0xF0;
constexpr unsigned char kPastFourByteLead = 0xF8;
constexpr unsigned char kContinuationBits = 0x3F;
// A lead byte keeps the bits below its length's marker: 0x7F shifted by the length.
constexpr unsigned char kLeadBits = 0x7F;
constexpr int kContinuationShift = 6;
constexpr char kSelectStar[] = "SELECT*";
constexpr char kSelect[] = "SELECT";

struct TCharAt {
  size_t Length;
  char32_t Code;
};

// The character at `at`: a whole UTF-8 sequence, or one byte that is not
// valid UTF-8 (taken as no letter).
TCharAt CharAt(const std::string& text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 1;
  char32_t code = lead;
  if (lead >= kTwoByteLead && lead < kPastFourByteLead) {
    length = lead >= kFourByteLead ? 4 : lead >= kThreeByteLead ? 3 : 2;
    code = lead & (kLeadBits >> length);
  } else if (lead >= kFirstWide) {
    return {1, 0};
  }
  if (at + length > text.size()) return {text.size() - at, 0};
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & ~kContinuationBits) != kFirstWide) return {1, 0};
    code = (code << kContinuationShift) | (next & kContinuationBits);
  }
  return {length, code};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A character a name may hold, so that a digit after it belongs to the name.
bool IsNameChar(char32_t code) {
  if (code < kFirstWide) {
    const auto c = static_cast<char>(code);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '$' || c == '#';
  }
  return QChar::isLetterOrNumber(code);
}

// Upper-cased as UpperCase does; an ASCII text, as traces mostly are, in place.
void UpperInPlace(std::string& text) {
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= kFirstWide; })) {
    text = UpperCase(text);
    return;
  }
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string UpperText(std::string text) {
  UpperInPlace(text);
  return text;
}

// An ASCII character that starts no comment, literal or quoted name.
bool IsPlain(char c) {
  return static_cast<unsigned char>(c) < kFirstWide && !IsDigit(c) && c != '-' && c != '/' && c != '\'' && c != '"';
}

// The character after `at`, or NUL at the end.
char Next(const std::string& text, size_t at) { return at + 1 < text.size() ? text[at + 1] : '\0'; }

bool SqlcrudStartsWith(const std::string& text, size_t at, const char* head) {
  return text.compare(at, std::char_traits<char>::length(head), head) == 0;
}

}  // namespace

void NormaliseLiterals(const std::string& sql, std::string& out) {
  out.clear();
  out.reserve(sql.size());
  TState state = TState::Normal;
  size_t literalStart = 0;  // where the open number or string begins in `out`
  bool afterNameChar = false;
  size_t p = 0;
  while (p < sql.size()) {
    const char c = sql[p];
    if (state == TState::Number) {
      if (IsDigit(c)) {
        out += c;
        ++p;
        continue;
      }
      out.resize(literalStart);
      out += '0';
      state = TState::Normal;
    }
    if (static_cast<unsigned char>(c) >= kFirstWide) {
      const TCharAt ch = CharAt(sql, p);
      out.append(sql, p, ch.Length);
      p += ch.Length;
      if (state == TState::Normal) afterNameChar = IsNameChar(ch.Code);
      continue;
    }
    switch (state) {
      case TState::Normal:
        if (IsPlain(c)) {
          // A run of characters that start nothing is taken whole.
          size_t end = p + 1;
          while (end < sql.size() && IsPlain(sql[end])) ++end;
          out.append(sql, p, end - p);
          afterNameChar = IsNameChar(static_cast<unsigned char>(sql[end - 1]));
          p = end;
          continue;
        }
        if (c == '-' && Next(sql, p) == '-') {
          state = TState::LineComment;
        } else if (c == '/' && Next(sql, p) == '*') {
          state = TState::BlockComment;
          afterNameChar = false;
          out += "/*";
          p += 2;
          continue;
        } else if (c == '\'') {
          state = TState::String;
          literalStart = out.size();
        } else if (c == '"') {
          state = TState::QuotedName;
        } else if (IsDigit(c) && !afterNameChar) {
          state = TState::Number;
          literalStart = out.size();
        }
        afterNameChar = state == TState::Normal && IsNameChar(static_cast<unsigned char>(c));
        break;
      case TState::LineComment:
        if (c == '\r' || c == '\n') state = TState::Normal;
        break;
      case TState::BlockComment:
        if (c == '*' && Next(sql, p) == '/') {
          out += "*/";
          p += 2;
          state = TState::Normal;
          continue;
        }
        break;
      case TState::String:
        if (c == '\'') {
          out.resize(literalStart + 1);
          state = TState::Normal;
        }
        break;
      case TState::QuotedName:
        if (c == '"') state = TState::Normal;
        break;
      case TState::Number:
        break;
    }
    out += c;
    ++p;
  }
  if (state == TState::Number) {
    out.resize(literalStart);
    out += '0';
  }
}

std::string StatementKind(const std::string& sql) {
  const size_t blank = sql.find(' ');
  if (blank == 0 || blank == std::string::npos) return "";
  const std::string word = UpperText(sql.substr(0, blank));
  return word.rfind(kSelectStar, 0) == 0 ? kSelect : word;
}

std::optional<TAccessKind> AccessKindOf(const std::string& sql) {
  const std::string kind = StatementKind(sql);
  if (kind == "INSERT") return TAccessKind::Insert;
  if (kind == kSelect) return TAccessKind::Select;
  if (kind == "UPDATE") return TAccessKind::Update;
  if (kind == "DELETE") return TAccessKind::Delete;
  return std::nullopt;
}

std::vector<std::string> ChosenTables(const std::vector<TTableEntry>& entries) {
  std::vector<std::string> tables;
  const bool all = !entries.empty() && entries.front().Ticked;
  for (size_t i = 1; i < entries.size(); ++i)
    if (all || entries[i].Ticked) tables.push_back(UpperCase(Trim(entries[i].Name)));
  return tables;
}

bool NoTableTicked(const std::vector<TTableEntry>& entries) {
  return std::none_of(entries.begin(), entries.end(), [](const TTableEntry& e) { return e.Ticked; });
}

TAccessStatements::TAccessStatements(std::initializer_list<TTracedStatement> records) {
  for (const TTracedStatement& record : records) Add(record);
}

void TAccessStatements::Add(TTracedStatement record) {
  if (Holds(record.SQL)) return;
  statements_.push_back(std::move(record));
  seen_.insert(statements_.back().SQL);
}

namespace {

// Where the table an INSERT, UPDATE or DELETE writes is named: past its
// first word and the INTO or FROM that may follow it.
size_t WrittenTableAt(const std::string& sql, TAccessKind kind) {
  const auto blanksFrom = [&](size_t at) { return std::min(sql.find_first_not_of(" \t\r\n", at), sql.size()); };
  size_t at = blanksFrom(sql.find(' '));
  const char* joining = kind == TAccessKind::Insert ? "INTO" : kind == TAccessKind::Delete ? "FROM" : nullptr;
  if (joining && SqlcrudStartsWith(sql, at, joining)) {
    const size_t past = at + std::char_traits<char>::length(joining);
    if (past < sql.size() && std::isspace(static_cast<unsigned char>(sql[past])) != 0) at = blanksFrom(past);
  }
  return at;
}

// The statement names `key` whole at `at`: a longer name that begins with
// it (S.BIG_COPY for S.BIG) is another table.
bool NamesWholeAt(const std::string& sql, size_t at, const std::string& key) {
  if (!SqlcrudStartsWith(sql, at, key.c_str())) return false;
  const size_t past = at + key.size();
  if (past >= sql.size()) return true;
  const unsigned char c = static_cast<unsigned char>(sql[past]);
  return c < kFirstWide && std::isalnum(c) == 0 && c != '_' && c != '$' && c != '#';
}

}  // namespace

std::vector<TAccessRow> BuildAccessMatrix(const std::string& owner, const std::vector<std::string>& tables,
                                          const TAccessStatements& statements) {
  std::vector<TAccessRow> rows;
  for (const std::string& table : tables) {
    const std::string key = owner + "." + table;
    for (const TTracedStatement& statement : statements) {
      if (statement.SQL.find(key) == std::string::npos) continue;
      std::optional<TAccessKind> kind = AccessKindOf(statement.SQL);
      if (!kind) continue;
      // A table a writing statement names elsewhere than as its target is read.
      if (*kind != TAccessKind::Select && !NamesWholeAt(statement.SQL, WrittenTableAt(statement.SQL, *kind), key))
        kind = TAccessKind::Select;
      TAccessRow row{table, "", "", "", "", statement.SQL};
      std::string* column = &row.R;
      std::string mark = kAccessMark;
      switch (*kind) {
        case TAccessKind::Insert:
          column = &row.C;
          break;
        case TAccessKind::Select:
          mark = statement.Index ? kIndexRead : kFullRead;
          break;
        case TAccessKind::Update:
          column = &row.U;
          break;
        case TAccessKind::Delete:
          column = &row.D;
          break;
      }
      // Moved in whole: assigning the literal trips a false overlap warning here.
      *column = std::move(mark);
      rows.push_back(row);
    }
  }
  return rows;
}

namespace {

bool Holds(std::string_view line, const char* marker) { return line.find(marker) != std::string_view::npos; }


// What the parse of one file works in: a reader of many files keeps its
// room from one to the next.
struct TSqlcrudScratch {
  std::string Collected;
  std::string Normalised;
};

template <class Lines>
void SqlcrudParseRecords(const Lines& lines, bool normalise, TAccessStatements& statements,
                         TSqlcrudScratch& scratch) {
  const size_t end = lines.size();
  size_t at = 0;
  std::string& collected = scratch.Collected;
  std::string& normalised = scratch.Normalised;
  while ((at = FindStatementStart(lines, at)) < end) {
    at = CollectStatement(lines, at + 1, collected);
    if (at >= end) return;
    if (normalise) NormaliseLiterals(collected, normalised);
    std::string& text = normalise ? normalised : collected;
    const std::optional<TAccessKind> kind = AccessKindOf(text);
    if (!kind) continue;
    UpperInPlace(text);
    bool index = false;
    // A SELECT's search for the next record goes on from its end; a writing
    // statement's index lines (of the reads it makes) are only looked at,
    // up to its end or the next record.
    size_t line = at;
    for (; line < end && !Holds(lines[line], kTraceEndMarker); ++line) {
      if (*kind != TAccessKind::Select && line > at && Holds(lines[line], kStatementMarker)) break;
      index = index || Holds(lines[line], kIndexMarker);
    }
    if (*kind == TAccessKind::Select) at = line;
    // A statement read before keeps what its first record said.
    if (!statements.Holds(text)) statements.Add({text, index});
  }
}

}  // namespace

void ParseAccessRecords(const std::vector<std::string>& lines, bool normalise, TAccessStatements& statements) {
  TSqlcrudScratch scratch;
  SqlcrudParseRecords(lines, normalise, statements, scratch);
}

bool ReadAccessFolder(const std::string& folder, const QDateTime& threshold, bool normalise,
                      TAccessStatements& statements, const std::function<void()>& step) {
  TSqlcrudScratch scratch;
  return ForEachTraceFile(folder, threshold, step, [&](const std::vector<std::string_view>& lines) {
    SqlcrudParseRecords(lines, normalise, statements, scratch);
  });
}
