// ovpaste: the question every result copy to the clipboard asks first, and
// its texts: the separator (and the titles, where a copy has them) remembered
// in the options, asked for only when the options say so.
#pragma once

#include <optional>

inline constexpr char kCopyQuestion[] = "結果をクリップボードにコピーしますか？";
inline constexpr char kCopyTitleItem[] = "見出しを出力する";
inline constexpr char kCopyCommaItem[] = "カンマ区切りにする(非チェック時はタブ区切り)";
inline constexpr char kCopied[] = "クリップボードに出力しました。";

struct TPasteAnswer {
  bool Comma;  // "," between cells, else TAB
  bool Title;  // as given when the copy was not asked about
};

// The separator kept in PasteColumn and the given titles choice; when
// PasteDialog is on both are asked for first (the titles check only when
// `title` is given), and None is the answer No. The separator goes back to
// PasteColumn.
std::optional<TPasteAnswer> AskPaste(std::optional<bool> title = std::nullopt);
