// tablecolumncheck: the column rows of the table editor checked before a
// compile builds anything from them, as the server would refuse them.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TTableColumn;

// The first fault of the column rows (the entry row among them) that stops
// a compile: its message and the row (0-based) and grid column to put the
// cursor on; the row is -1 when no row is named at all.
struct TColumnProblem {
  std::string Message;
  int Row = -1;
  int Col = 0;
  friend bool operator==(const TColumnProblem&, const TColumnProblem&) = default;
};
inline constexpr const char* kColumnNameMissing = "列の名前を指定して下さい。";
inline constexpr const char* kColumnTypeMissing = "列の型を指定して下さい。";
inline constexpr const char* kColumnSizeMissing = "列の長さを指定して下さい。";
inline constexpr const char* kNoColumns = "項目列を１つ以上指定して下さい。";
inline constexpr const char* kColumnNameTwice = "列の名前が重複しています。";
inline constexpr const char* kColumnNameTooLong = "列の名前が長すぎます。";
inline constexpr const char* kColumnNameUnusable = "列の名前に使用できない文字が含まれています。";
inline constexpr const char* kColumnSizeNotNumber = "列の長さには数値を指定して下さい。";
inline constexpr const char* kColumnDefaultUnquoted = "文字列型の省略時値は引用符で囲んで下さい。";
// Checks what the server would refuse: a row without a name but with
// other cells, a name twice, a name too long or holding a character no name
// may hold (UsableName; the message names the name and the character), a
// missing type or length, a length or
// scale that is no number, a default of a text type that is no string
// literal (with `autoQuote`, DefaultAutoQuote, only one that begins with a
// quote and is no literal: every other is quoted before the run).
std::optional<TColumnProblem> CheckTableColumns(const std::vector<TTableColumn>& rows, bool autoQuote);
