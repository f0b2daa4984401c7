/*
 * Tests AskPaste, which settles whether pasted text is comma- or tab-separated and whether it
 * carries titles. With PasteDialog off, nothing is asked: the separator follows the stored
 * PasteColumn and titles follow the argument. With PasteDialog on, a scripted question shows a
 * comma check, preceded by a titles check only when a title value is passed; the ticks become the
 * answer and the comma tick is written back to PasteColumn. Answering No yields no answer and
 * leaves PasteColumn as it was.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/ovoptions.h"
#include "app/core/ovpaste.h"
#include "app/core/zarur.h"
#include "tests/platform/gui/qtapp.h"

namespace {

using Captions = std::vector<std::string>;

TEST(AskPaste, KeepsOrAsksForTheSeparatorAndTitles) {
  // The application object must exist before dialogs or options are used.
  TestApp();
  // The options are globals, so they are saved here and put back after the cases.
  const bool savedDialog = AppOption.PasteDialog;
  const int32_t savedColumn = AppOption.PasteColumn;
  struct Case {
    const char* what;
    bool dialog;
    int storedColumn;
    std::optional<bool> title;
    int button;                 // the answer when asked
    std::vector<bool> checks;   // ticked by the user, in the order shown
    Captions shown;             // check captions of the question, none when not asked
    std::optional<TPasteAnswer> answer;
    int columnAfter;
  };
  // With title unset, no titles check is shown and Title comes back false; in the "titles off"
  // case the stored column 1 is overwritten with 0 because comma was unticked.
  const Case cases[] = {
      {"not asked: tab kept", false, 0, std::nullopt, IDYES, {}, {}, TPasteAnswer{false, false}, 0},
      {"not asked: comma and titles as given", false, 1, true, IDYES, {}, {}, TPasteAnswer{true, true}, 1},
      {"asked: comma chosen", true, 0, std::nullopt, IDYES, {true}, {kCopyCommaItem}, TPasteAnswer{true, false}, 1},
      {"asked with titles: titles off, tab chosen", true, 1, true, IDYES, {false, false},
       {kCopyTitleItem, kCopyCommaItem}, TPasteAnswer{false, false}, 0},
      {"asked with titles: titles on, comma chosen", true, 0, false, IDYES, {true, true},
       {kCopyTitleItem, kCopyCommaItem}, TPasteAnswer{true, true}, 1},
      {"No: nothing kept", true, 0, true, IDNO, {false, true}, {kCopyTitleItem, kCopyCommaItem}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    // A fresh script per case, so that answers and recorded messages never carry over between
    // cases.
    platform::ScopedScriptedDialogs scripted;
    AppOption.PasteDialog = c.dialog;
    AppOption.PasteColumn = c.storedColumn;
    // An answer is queued only when a question is expected; its ticks apply to the checks in the
    // order they are shown.
    if (c.dialog) scripted->QueueMessage(c.button, c.checks);
    const std::optional<TPasteAnswer> answer = AskPaste(c.title);
    ASSERT_EQ(answer.has_value(), c.answer.has_value()) << c.what;
    if (answer) {
      EXPECT_EQ(answer->Comma, c.answer->Comma) << c.what;
      EXPECT_EQ(answer->Title, c.answer->Title) << c.what;
    }
    EXPECT_EQ(AppOption.PasteColumn, c.columnAfter) << c.what;
    ASSERT_EQ(scripted->messages.size(), c.dialog ? 1u : 0u) << c.what;
    if (c.dialog) {
      EXPECT_EQ(scripted->messages[0].text, kCopyQuestion) << c.what;
      Captions shown;
      for (const platform::DialogCheck& check : scripted->messages[0].checks) shown.push_back(check.caption);
      EXPECT_EQ(shown, c.shown) << c.what;
    }
    // Every queued answer must have been used, so no question was skipped.
    EXPECT_EQ(scripted->unanswered, 0) << c.what;
  }
  AppOption.PasteDialog = savedDialog;
  AppOption.PasteColumn = savedColumn;
}

}  // namespace
