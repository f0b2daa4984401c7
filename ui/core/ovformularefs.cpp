#include "ui/core/ovformularefs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "platform/qstr.h"
#include "ui/core/ovcellnames.h"

// Formulas are lexed into tokens that cover every character; references
// are a sheet prefix and/or an area (cell, range of cells, of whole columns
// or of whole rows). Only references are written anew.

namespace formula_refs {

constexpr std::string_view kRefError = "#REF!";
constexpr size_t kMaxColumnLetters = 3;  // "XFD"

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Names run over ASCII letters, digits, "_", ".", "\" and "$" and every
// character beyond ASCII.
bool IsNameChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '\\' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameStart(char c) { return IsNameChar(c) && !IsDigit(c) && c != '.'; }

enum class TKind { Other, Prefix, Name, Number, Bracket };

struct TToken {
  TKind Kind = TKind::Other;
  size_t Begin = 0, End = 0;
  TSheetSpan Span;        // a prefix's sheets
  bool External = false;  // a prefix of another book
};

TSheetSpan SpanOf(std::string_view names) {
  const size_t colon = names.find(':');
  if (colon == std::string_view::npos) return {std::string(names), {}};
  return {std::string(names.substr(0, colon)), std::string(names.substr(colon + 1))};
}

// The end of a run enclosed in `quote` from `at` (the opening quote), a
// doubled quote standing for one; the formula's end when unclosed.
size_t QuotedEnd(std::string_view f, size_t at, char quote) {
  for (size_t i = at + 1; i < f.size(); ++i) {
    if (f[i] != quote) continue;
    if (i + 1 < f.size() && f[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return f.size();
}

std::string Unquoted(std::string_view inner) {
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
  }
  return out;
}

size_t NameEnd(std::string_view f, size_t at) {
  while (at < f.size() && IsNameChar(f[at])) ++at;
  return at;
}

// A book's or a table's brackets, nested, "'" escaping the next character.
size_t BracketEnd(std::string_view f, size_t at) {
  int depth = 0;
  for (size_t i = at; i < f.size(); ++i) {
    if (f[i] == '\'') {
      ++i;
    } else if (f[i] == '[') {
      ++depth;
    } else if (f[i] == ']' && --depth == 0) {
      return i + 1;
    }
  }
  return f.size();
}

size_t NumberEnd(std::string_view f, size_t at) {
  while (at < f.size() && (IsDigit(f[at]) || f[at] == '.')) ++at;
  if (at < f.size() && (f[at] == 'E' || f[at] == 'e')) {
    size_t exponent = at + 1;
    if (exponent < f.size() && (f[exponent] == '+' || f[exponent] == '-')) ++exponent;
    if (exponent < f.size() && IsDigit(f[exponent])) at = exponent;
    while (at < f.size() && IsDigit(f[at])) ++at;
  }
  return at;
}

// The error values a formula may hold, each ending where its own text
// ends: "#N/A/A1" is the error and a division by A1.
constexpr std::string_view kErrorValues[] = {"#N/A",   "#REF!",   "#DIV/0!",       "#NAME?",
                                             "#NULL!", "#NUM!",   "#VALUE!",       "#GETTING_DATA"};

bool SameAsciiText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The end of the error value at `at`; a "#" that starts none stands alone.
size_t ErrorEnd(std::string_view f, size_t at) {
  for (const std::string_view error : kErrorValues) {
    if (SameAsciiText(f.substr(at, error.size()), error)) return at + error.size();
  }
  return at + 1;
}

std::vector<TToken> Lex(std::string_view f) {
  std::vector<TToken> tokens;
  auto push = [&](TKind kind, size_t begin, size_t end) -> TToken& {
    TToken& t = tokens.emplace_back();
    t.Kind = kind;
    t.Begin = begin;
    t.End = end;
    // A sheet right after a book's brackets belongs to that book.
    if (kind == TKind::Prefix && tokens.size() > 1 && tokens[tokens.size() - 2].Kind == TKind::Bracket) {
      t.External = true;
    }
    return t;
  };
  for (size_t i = 0; i < f.size();) {
    const char c = f[i];
    if (c == '"') {
      const size_t end = QuotedEnd(f, i, '"');
      push(TKind::Other, i, end);
      i = end;
    } else if (c == '\'') {
      const size_t end = QuotedEnd(f, i, '\'');
      if (end < f.size() && f[end] == '!' && end - i >= 2) {
        const std::string_view inner = f.substr(i + 1, end - i - 2);
        TToken& t = push(TKind::Prefix, i, end + 1);
        t.Span = SpanOf(Unquoted(inner));
        t.External = t.External || inner.starts_with('[');
        i = end + 1;
      } else {
        push(TKind::Other, i, end);
        i = end;
      }
    } else if (c == '[') {
      const size_t end = BracketEnd(f, i);
      push(TKind::Bracket, i, end);
      i = end;
    } else if (c == '#') {
      const size_t end = ErrorEnd(f, i);
      push(TKind::Other, i, end);
      i = end;
    } else if (IsDigit(c) || (c == '.' && i + 1 < f.size() && IsDigit(f[i + 1]))) {
      const size_t end = NumberEnd(f, i);
      push(TKind::Number, i, end);
      i = end;
    } else if (IsNameStart(c)) {
      const size_t end = NameEnd(f, i);
      if (end < f.size() && f[end] == '!') {
        push(TKind::Prefix, i, end + 1).Span = {std::string(f.substr(i, end - i)), {}};
        i = end + 1;
        continue;
      }
      if (end + 1 < f.size() && f[end] == ':' && IsNameStart(f[end + 1])) {
        const size_t last = NameEnd(f, end + 1);
        if (last < f.size() && f[last] == '!') {
          push(TKind::Prefix, i, last + 1).Span = {std::string(f.substr(i, end - i)),
                                                   std::string(f.substr(end + 1, last - end - 1))};
          i = last + 1;
          continue;
        }
      }
      push(TKind::Name, i, end);
      i = end;
    } else {
      push(TKind::Other, i, i + 1);
      ++i;
    }
  }
  return tokens;
}

// One end of an area: a cell, a whole column or a whole row; a part is 0
// when the end has none.
struct TEnd {
  int Row = 0, Column = 0;
  bool AbsoluteRow = false, AbsoluteColumn = false;
};

bool ParseNumber(std::string_view text, int& value) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// "$A$1", "B2", "$C", "D", "$3", "4" as the parts they name.
bool ParseEnd(std::string_view text, TEnd& end) {
  size_t i = 0;
  end.AbsoluteColumn = i < text.size() && text[i] == '$';
  if (end.AbsoluteColumn) ++i;
  const size_t letters = i;
  while (i < text.size() && IsLetter(text[i])) ++i;
  if (i - letters > kMaxColumnLetters) return false;
  if (i > letters) {
    std::string column(text.substr(letters, i - letters));
    std::transform(column.begin(), column.end(), column.begin(), [](char ch) { return static_cast<char>(std::toupper(ch)); });
    end.Column = ColumnIndex(column);
    if (end.Column == 0) return false;
  } else {
    // No column: "$3" is a row, its "$" the row's.
    end.AbsoluteRow = end.AbsoluteColumn;
    end.AbsoluteColumn = false;
  }
  if (i < text.size() && text[i] == '$') {
    if (end.Column == 0) return false;
    end.AbsoluteRow = true;
    ++i;
  }
  if (i == text.size()) return end.Column != 0 && !end.AbsoluteRow;
  return ParseNumber(text.substr(i), end.Row) && end.Row >= 1 && end.Row <= kMaxSheetRows;
}

bool IsCell(const TEnd& e) { return e.Row != 0 && e.Column != 0; }
bool IsColumn(const TEnd& e) { return e.Row == 0 && e.Column != 0; }
bool IsRow(const TEnd& e) { return e.Row != 0 && e.Column == 0; }

std::string EndText(const TEnd& e) {
  std::string out;
  if (e.Column != 0) {
    if (e.AbsoluteColumn) out += '$';
    out += ColumnName(e.Column);
  }
  if (e.Row != 0) {
    if (e.AbsoluteRow) out += '$';
    out += std::to_string(e.Row);
  }
  return out;
}

// A reference found in a formula: its prefix, its area's ends and where
// it lies in the formula.
struct TReference {
  const TToken* Prefix = nullptr;
  std::vector<TEnd> Ends;  // one or two; none when the prefix names no area
  size_t Begin = 0, End = 0;
  size_t AreaBegin = 0;
  std::string_view Function;  // of the innermost call it stands in; empty when none
};

bool IsText(std::string_view f, const TToken& t, std::string_view text) {
  return f.substr(t.Begin, t.End - t.Begin) == text;
}

// The calls open at each token: a "(" right after a name opens that
// function's call, any other "(" a bracket of no function.
class TCallStack {
 public:
  void Pass(std::string_view f, const std::vector<TToken>& tokens, size_t k) {
    const TToken& t = tokens[k];
    if (t.Kind != TKind::Other) return;
    if (IsText(f, t, "(")) {
      const bool called = k > 0 && tokens[k - 1].Kind == TKind::Name && tokens[k - 1].End == t.Begin;
      calls_.push_back(called ? f.substr(tokens[k - 1].Begin, tokens[k - 1].End - tokens[k - 1].Begin)
                              : std::string_view());
    } else if (IsText(f, t, ")") && !calls_.empty()) {
      calls_.pop_back();
    }
  }
  std::string_view Innermost() const { return calls_.empty() ? std::string_view() : calls_.back(); }

 private:
  std::vector<std::string_view> calls_;
};

// The token's end when it may start an area ("A1", "$B", "$3", "4").
bool EndAt(std::string_view f, const std::vector<TToken>& tokens, size_t k, TEnd& end) {
  if (k >= tokens.size()) return false;
  const TToken& t = tokens[k];
  if (t.Kind != TKind::Name && t.Kind != TKind::Number) return false;
  if (!ParseEnd(f.substr(t.Begin, t.End - t.Begin), end)) return false;
  // A name before "(" is a function, before "[" a table.
  const bool called = t.End < f.size() && (f[t.End] == '(' || f[t.End] == '[');
  return !called;
}

bool IsColon(std::string_view f, const std::vector<TToken>& tokens, size_t k) {
  return k < tokens.size() && tokens[k].Kind == TKind::Other && f.substr(tokens[k].Begin, 1) == ":" &&
         tokens[k].End == tokens[k].Begin + 1;
}

// Rewrites each reference of `f` by `rewrite` (its replacement text, or
// none to keep it as written).
template <typename Rewrite>
std::string RewriteReferences(std::string_view f, Rewrite rewrite) {
  const std::vector<TToken> tokens = Lex(f);
  std::string out;
  out.reserve(f.size());
  TCallStack calls;
  for (size_t k = 0; k < tokens.size();) {
    TReference ref;
    ref.Function = calls.Innermost();
    size_t a = k;
    if (tokens[k].Kind == TKind::Prefix) {
      ref.Prefix = &tokens[k];
      ++a;
    }
    TEnd first, second;
    size_t next = a;
    if (EndAt(f, tokens, a, first)) {
      if (IsColon(f, tokens, a + 1) && EndAt(f, tokens, a + 2, second) &&
          ((IsCell(first) && IsCell(second)) || (IsColumn(first) && IsColumn(second)) ||
           (IsRow(first) && IsRow(second)))) {
        ref.Ends = {first, second};
        next = a + 3;
      } else if (IsCell(first)) {
        ref.Ends = {first};
        next = a + 1;
      }
    }
    // A sheet's own name ("Sheet1!Total") goes with its prefix.
    if (ref.Prefix && ref.Ends.empty() && a < tokens.size() && tokens[a].Kind == TKind::Name) next = a + 1;
    if (!ref.Prefix && ref.Ends.empty()) {
      out.append(f.substr(tokens[k].Begin, tokens[k].End - tokens[k].Begin));
      calls.Pass(f, tokens, k);
      ++k;
      continue;
    }
    ref.Begin = tokens[k].Begin;
    ref.End = tokens[next - 1].End;
    ref.AreaBegin = a < tokens.size() ? tokens[a].Begin : f.size();
    const std::string_view original = f.substr(ref.Begin, ref.End - ref.Begin);
    const std::optional<std::string> replaced = rewrite(ref, original);
    out.append(replaced ? std::string_view(*replaced) : original);
    k = next;
  }
  return out;
}

// A name the spreadsheet program would read as a cell or an R1C1
// reference rather than a sheet.
bool ReadsAsReference(const std::string& name) {
  TEnd end;
  if (ParseEnd(name, end) && IsCell(end)) return true;
  size_t i = 0;
  auto part = [&](char upper) {
    if (i < name.size() && std::toupper(static_cast<unsigned char>(name[i])) == upper) {
      ++i;
      while (i < name.size() && IsDigit(name[i])) ++i;
      return true;
    }
    return false;
  };
  const bool row = part('R');
  const bool column = part('C');
  return (row || column) && i == name.size();
}

// Functions that take a reference over a span of sheets, as the
// spreadsheet program has them.
constexpr std::string_view kSpanFunctions[] = {"AVERAGE", "AVERAGEA", "COUNT",  "COUNTA", "MAX",     "MAXA",
                                               "MIN",     "MINA",     "PRODUCT", "STDEV", "STDEVA",  "STDEVP",
                                               "STDEVPA", "SUM",      "VAR",    "VARA",   "VARP",    "VARPA",
                                               "STDEV.S", "STDEV.P",  "VAR.S",  "VAR.P"};
constexpr std::string_view kNewFunctionPrefix = "_xlfn.";
// A function takes at most 255 arguments; a span listed sheet by sheet
// keeps room for the function's others.
constexpr size_t kMaxListedSheets = 200;

bool TakesSheetSpans(std::string_view function) {
  if (function.size() > kNewFunctionPrefix.size() && SameAsciiText(function.substr(0, kNewFunctionPrefix.size()), kNewFunctionPrefix)) {
    function.remove_prefix(kNewFunctionPrefix.size());
  }
  return std::any_of(std::begin(kSpanFunctions), std::end(kSpanFunctions),
                     [&](std::string_view f) { return SameAsciiText(f, function); });
}

bool NeedsQuotes(const std::string& name) {
  if (name.empty() || IsDigit(name[0]) || name[0] == '.') return true;
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '.';
  });
  if (!plain) return true;
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  return upper == "TRUE" || upper == "FALSE" || ReadsAsReference(name);
}

std::string Quoted(const std::string& names) {
  std::string out = "'";
  for (char c : names) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The area of a reference as a span of sheets takes it: whole columns or
// rows get their explicit ends ("E:E" is "E$1:E$1048576"), the one form of
// them in a span that every spreadsheet program reads.
std::string SpanArea(const TReference& ref, std::string_view original) {
  const std::string_view written = original.substr(ref.Prefix->End - ref.Begin);
  if (ref.Ends.size() != 2 || IsCell(ref.Ends[0])) return std::string(written);
  TEnd first = ref.Ends[0], last = ref.Ends[1];
  if (IsColumn(first)) {
    first.Row = 1;
    last.Row = kMaxSheetRows;
    first.AbsoluteRow = last.AbsoluteRow = true;
  } else {
    first.Column = 1;
    last.Column = kMaxSheetColumns;
    first.AbsoluteColumn = last.AbsoluteColumn = true;
  }
  return EndText(first) + ":" + EndText(last);
}

// ---- structured references ----

bool SameTableName(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

// A column name inside a structured reference: "'" escapes the next
// character ("'[", "']", "'#", "''").
constexpr std::string_view kColumnSpecials = "[]#'";
std::string UnescapedColumn(std::string_view item) {
  std::string out;
  for (size_t i = 0; i < item.size(); ++i) {
    if (item[i] == '\'' && i + 1 < item.size()) ++i;
    out += item[i];
  }
  return out;
}
std::string EscapedColumn(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (kColumnSpecials.find(c) != std::string_view::npos) out += '\'';
    out += c;
  }
  return out;
}

// One item of a structured reference: a keyword ("#Headers"), a column,
// or "@" and a column of this row.
std::string RenamedItem(std::string_view item, const TTableRefChange& change) {
  if (item.starts_with('#')) return std::string(item);
  if (item.starts_with('@')) {
    std::string_view rest = item.substr(1);
    if (rest.starts_with('[') && rest.ends_with(']')) return "@[" + RenamedItem(rest.substr(1, rest.size() - 2), change) + "]";
    return "@" + RenamedItem(rest, change);
  }
  const std::string name = UnescapedColumn(item);
  for (const auto& [from, to] : change.Columns) {
    if (SameTableName(name, from)) return EscapedColumn(to);
  }
  return std::string(item);
}

// A table's brackets with the change's columns renamed: "[件数]", or
// items in brackets of their own joined by "," and ":".
std::string RenamedColumns(std::string_view bracket, const TTableRefChange& change) {
  if (change.Columns.empty() || bracket.size() < 2 || !bracket.ends_with(']')) return std::string(bracket);
  const std::string_view inner = bracket.substr(1, bracket.size() - 2);
  if (!inner.starts_with('[')) return "[" + RenamedItem(inner, change) + "]";
  std::string out = "[";
  for (size_t i = 0; i < inner.size();) {
    if (inner[i] != '[') {
      out += inner[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < inner.size() && inner[end] != ']') end += inner[end] == '\'' ? 2 : 1;
    if (end >= inner.size()) {
      out.append(inner.substr(i));
      break;
    }
    out += "[" + RenamedItem(inner.substr(i + 1, end - i - 1), change) + "]";
    i = end + 1;
  }
  return out + "]";
}

}  // namespace formula_refs

std::string SheetPrefix(const TSheetSpan& span) {
  using namespace formula_refs;
  const bool quote = NeedsQuotes(span.First) || (!span.Last.empty() && NeedsQuotes(span.Last));
  const std::string names = span.Last.empty() ? span.First : span.First + ":" + span.Last;
  return (quote ? Quoted(names) : names) + "!";
}

std::string MapFormulaSheets(std::string_view formula, const TSheetMapper& map) {
  using namespace formula_refs;
  return RewriteReferences(formula, [&](const TReference& ref, std::string_view original) -> std::optional<std::string> {
    if (!ref.Prefix || ref.Prefix->External) return std::nullopt;
    const std::optional<TSheetSpan> mapped = map(ref.Prefix->Span);
    if (!mapped) return std::string(kRefError);
    const bool spread = ref.Prefix->Span.Last.empty() && !mapped->Last.empty();
    if (spread && !TakesSheetSpans(ref.Function)) return std::string(kRefError);
    if (*mapped == ref.Prefix->Span) return std::nullopt;
    const std::string area = mapped->Last.empty() ? std::string(original.substr(ref.Prefix->End - ref.Begin))
                                                  : SpanArea(ref, original);
    const bool quoted = NeedsQuotes(mapped->First) || (!mapped->Last.empty() && NeedsQuotes(mapped->Last));
    if (!spread || !quoted || mapped->Sheets.empty() || mapped->Sheets.size() > kMaxListedSheets) {
      return SheetPrefix(*mapped) + area;
    }
    std::string listed;
    for (const std::string& sheet : mapped->Sheets) listed += (listed.empty() ? "" : ",") + SheetPrefix({sheet, {}, {}}) + area;
    return listed;
  });
}

std::string MoveFormula(std::string_view formula, int rows, int columns) {
  using namespace formula_refs;
  return RewriteReferences(formula, [&](const TReference& ref, std::string_view original) -> std::optional<std::string> {
    if (ref.Ends.empty() || (rows == 0 && columns == 0)) return std::nullopt;
    std::string area;
    for (TEnd end : ref.Ends) {
      const bool hasRow = end.Row != 0;
      const bool hasColumn = end.Column != 0;
      if (hasRow && !end.AbsoluteRow) end.Row += rows;
      if (hasColumn && !end.AbsoluteColumn) end.Column += columns;
      const bool off = (hasRow && (end.Row < 1 || end.Row > kMaxSheetRows)) ||
                       (hasColumn && (end.Column < 1 || end.Column > kMaxSheetColumns));
      // Another book's reference keeps its book and sheet, as the
      // spreadsheet programs write it ("[1]Sheet1!#REF!").
      if (off) {
        const bool external = ref.Prefix && ref.Prefix->External;
        return std::string(external ? original.substr(0, ref.AreaBegin - ref.Begin) : "") + std::string(kRefError);
      }
      if (!area.empty()) area += ':';
      area += EndText(end);
    }
    return std::string(original.substr(0, ref.AreaBegin - ref.Begin)) + area;
  });
}

bool ReadsOnlyOtherBooks(std::string_view formula) {
  using namespace formula_refs;
  bool local = false;
  size_t external = 0;
  RewriteReferences(formula, [&](const TReference& ref, std::string_view) -> std::optional<std::string> {
    if (ref.Prefix && ref.Prefix->External)
      ++external;
    else
      local = true;
    return std::nullopt;
  });
  if (local) return false;
  // A name of this book (a defined name, a table) is an input of its own;
  // one of another book ("[1]!Total") is that book's.
  const std::vector<TToken> tokens = Lex(formula);
  for (size_t k = 0; k < tokens.size(); ++k) {
    const TToken& t = tokens[k];
    if (t.Kind != TKind::Name) continue;
    const std::string_view text = formula.substr(t.Begin, t.End - t.Begin);
    const bool called = t.End < formula.size() && formula[t.End] == '(';
    const bool qualified = k > 0 && tokens[k - 1].Kind == TKind::Prefix;
    const bool otherBooks = k > 1 && IsText(formula, tokens[k - 1], "!") && tokens[k - 2].Kind == TKind::Bracket;
    const bool constant = SameAsciiText(text, "TRUE") || SameAsciiText(text, "FALSE");
    // The ends of references, read above.
    TEnd end;
    if (ParseEnd(text, end) && !called) continue;
    if (otherBooks) ++external;
    if (!called && !qualified && !otherBooks && !constant) return false;
  }
  return external != 0;
}

std::string MapTableReferences(std::string_view formula, const std::vector<TTableRefChange>& changes) {
  using namespace formula_refs;
  const std::vector<TToken> tokens = Lex(formula);
  std::string out;
  out.reserve(formula.size());
  for (size_t k = 0; k < tokens.size(); ++k) {
    const TToken& t = tokens[k];
    const std::string_view text = formula.substr(t.Begin, t.End - t.Begin);
    // A name after a sheet or another book ("[1]!Total") is none of this
    // book's tables.
    const bool qualified = k > 0 && (tokens[k - 1].Kind == TKind::Prefix || IsText(formula, tokens[k - 1], "!"));
    const TTableRefChange* change = nullptr;
    if (t.Kind == TKind::Name && !qualified) {
      for (const TTableRefChange& c : changes)
        if (SameTableName(text, c.Table)) change = &c;
    }
    const bool bracket = k + 1 < tokens.size() && tokens[k + 1].Kind == TKind::Bracket && tokens[k + 1].Begin == t.End;
    const bool called = !bracket && t.End < formula.size() && formula[t.End] == '(';
    if (!change || called) {
      out.append(text);
      continue;
    }
    if (change->NewName.empty()) {
      out.append(kRefError);
    } else {
      out.append(change->NewName);
      if (bracket) out.append(RenamedColumns(formula.substr(tokens[k + 1].Begin, tokens[k + 1].End - tokens[k + 1].Begin), *change));
    }
    if (bracket) ++k;
  }
  return out;
}
