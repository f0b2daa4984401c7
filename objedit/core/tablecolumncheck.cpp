/*
 * Checks the rows of a column grid before a table is defined, stopping at the first problem. It
 * returns the problem's message, its row and the grid column to point at. Blank rows are skipped,
 * and a grid with no named column is reported with row -1. Default values of character types are
 * checked for quoting, or accepted unquoted when autoQuote is set or the value needs no quotes.
 */
#include "objedit/core/tablecolumncheck.h"

#include <algorithm>

#include "app/core/zarur.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/objeditcore.h"

namespace {

bool Digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A length, or a precision and a scale: "10", "5,2".
bool SizeText(const std::string& size) {
  // Both parts must be digits after trimming, so "5," and ",2" fail.
  const size_t comma = size.find(',');
  if (comma == std::string::npos) return Digits(Trim(size));
  return Digits(Trim(size.substr(0, comma))) && Digits(Trim(size.substr(comma + 1)));
}

bool IsTextType(const std::string& type) { return UpperCase(type).find("CHAR") != std::string::npos; }

// One string literal: quoted at both ends, every quote inside doubled.
bool StringLiteral(const std::string& text) {
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != '\'') continue;
    // A quote must be doubled and cannot be the closing quote. For example, 'it''s' passes, while
    // 'a'b' fails at the lone quote.
    if (i + 2 >= text.size() || text[i + 1] != '\'') return false;
    ++i;
  }
  return true;
}

// The defaults a text column takes without quotes: NULL, a number, the user.
bool BareTextDefault(const std::string& value) {
  static const std::vector<std::string> kWords{"NULL", "USER", "CURRENT_USER", "SESSION_USER", "SYSTEM_USER"};
  // Values that AutoQuoteDefault returns unchanged are taken as needing no quotes.
  return std::find(kWords.begin(), kWords.end(), UpperCase(value)) != kWords.end() || AutoQuoteDefault(value) == value;
}

}  // namespace

std::optional<TColumnProblem> CheckTableColumns(const std::vector<TTableColumn>& rows, bool autoQuote) {
  // Types whose length cannot be left out.
  static const std::vector<std::string> kLengthTypes{"VARCHAR2", "NVARCHAR2", "RAW"};
  bool named = false;
  std::vector<std::string> names;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TTableColumn& r = rows[i];
    const int row = static_cast<int>(i);
    const std::string name = Trim(r.Name);
    if (name.empty() && (!r.Type.empty() || !r.Size.empty() || r.NotNull || !r.Default.empty()))
      return TColumnProblem{kColumnNameMissing, row, kColName};
    if (name.empty()) continue;
    named = true;
    if (std::find(names.begin(), names.end(), name) != names.end())
      return TColumnProblem{kColumnNameTwice, row, kColName};
    names.push_back(name);
    if (!NameFits(name)) return TColumnProblem{kColumnNameTooLong, row, kColName};
    if (!UsableName(name)) return TColumnProblem{UnusableNameMessage(kColumnNameUnusable, name), row, kColName};
    if (r.Type.empty()) return TColumnProblem{kColumnTypeMissing, row, kColType};
    // The type is matched exactly as typed, without trimming or case change.
    if (r.Size.empty() && std::find(kLengthTypes.begin(), kLengthTypes.end(), r.Type) != kLengthTypes.end())
      return TColumnProblem{kColumnSizeMissing, row, kColSize};
    if (!r.Size.empty() && !SizeText(r.Size)) return TColumnProblem{kColumnSizeNotNumber, row, kColSize};
    const std::string value = Trim(r.Default);
    const bool literal = !value.empty() && value.front() == '\'';
    // Only types containing CHAR, in any case, are checked, such as VARCHAR2 or NCHAR. A value
    // starting with a quote must be one whole literal, and defaults of other types pass unchecked.
    if (IsTextType(r.Type) && !value.empty() && !(literal ? StringLiteral(value) : autoQuote || BareTextDefault(value)))
      return TColumnProblem{kColumnDefaultUnquoted, row, kColDefault};
  }
  if (!named) return TColumnProblem{kNoColumns, -1, kColName};
  return std::nullopt;
}
