/*
 * Builds the answer for a clipboard copy from the stored separator and the caller's titles choice,
 * may confirm both in a message with check boxes, and writes the chosen separator back to the
 * options.
 */
#include "app/core/ovpaste.h"

#include "app/core/ovoptions.h"
#include "app/core/zarur.h"

namespace {

constexpr int kCommaColumn = 1;
constexpr int kTabColumn = 0;

}  // namespace

std::optional<TPasteAnswer> AskPaste(std::optional<bool> title) {
  // A stored PasteColumn of 1 means comma; any other value reads as tab and is saved back as 0.
  TPasteAnswer answer{AppOption.PasteColumn == kCommaColumn, title.value_or(false)};
  if (AppOption.PasteDialog) {
    TCheckList checks;
    if (title) checks.push_back({kCopyTitleItem, answer.Title});
    checks.push_back({kCopyCommaItem, answer.Comma});
    if (MsgBoxWithChecks(kCopyQuestion, MB_YESNO | MB_ICONQUESTION, checks) != IDYES) return std::nullopt;
    // The comma check is always the last one, and the titles check is the first only when it was
    // added.
    answer.Comma = checks.back().checked;
    if (title) answer.Title = checks.front().checked;
  }
  AppOption.PasteColumn = answer.Comma ? kCommaColumn : kTabColumn;
  return answer;
}
