/*
 * Tests TovCheckListBox, a list whose items each carry two check boxes, L and R, that are tied to
 * each other. CheckListForm shows three items in a dialog and records every OnClickCheckL and
 * OnClickCheckR call as 'L' or 'R' in events, so a test can compare the handler order as a string.
 * Clicks are aimed at the boxes by SlotWidth: the L slot comes first and the R slot next to it,
 * mirrored under right-to-left. The tests cover the tie between the boxes, the grayed cycle,
 * disabled boxes, the Space key, index errors, flags that follow their items, and the SaveState
 * snapshot.
 */
#include "ui/ovchklst.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A shown list of three items.
struct CheckListForm {
  QDialog window;
  // Parented to window, so the dialog deletes it; the form's members are rebuilt for each table
  // case.
  TovCheckListBox* list = new TovCheckListBox(&window);
  // One character per handler call, in firing order, so "RL" means R's handler ran before L's.
  std::vector<char> events;
  CheckListForm() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(list);
    list->addItems({"SELECT", "INSERT", "UPDATE"});
    list->OnClickCheckL = [this](TovCheckListBox&) { events.push_back('L'); };
    list->OnClickCheckR = [this](TovCheckListBox&) { events.push_back('R'); };
    window.show();
    // An active window and list focus let key clicks such as Space reach the list.
    QApplication::setActiveWindow(&window);
    list->setFocus();
  }
  // Clicks the middle of the L slot, or of the R slot one slot further right, on the item's centre
  // line. With slot 16 and item left 0, L is hit at x=8 and R at x=24.
  void ClickBox(TCheckClick box, int index) {
    const QRect item = list->visualItemRect(list->item(index));
    const int slot = list->SlotWidth();
    const int x = item.left() + slot / 2 + (box == TCheckClick::R ? slot : 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, item.center().y()));
  }
};

}  // namespace

// Each case sets item 1's states, AllowGrayed and per-box enabled flags, clicks one box, then
// checks both end states and the event string. Checking R also checks L, and unchecking L also
// unchecks R. A click on a disabled box changes nothing and fires nothing, but the tie still
// writes into a disabled partner box, as the last case shows.
TEST(CheckList, ClicksOnTheBoxesKeepThemTiedAndFireInOrder) {
  constexpr auto L = TCheckClick::L;
  constexpr auto R = TCheckClick::R;
  struct Case {
    TCheckBoxState startL, startR;
    bool allowGrayed, enabledL, enabledR;
    TCheckClick box;
    TCheckBoxState endL, endR;
    const char* events;
  } cases[] = {
      {cbUnchecked, cbUnchecked, false, true, true, R, cbChecked, cbChecked, "RL"},
      {cbChecked, cbChecked, false, true, true, L, cbUnchecked, cbUnchecked, "LR"},
      {cbUnchecked, cbUnchecked, false, true, true, L, cbChecked, cbUnchecked, "L"},
      {cbChecked, cbUnchecked, false, true, true, R, cbChecked, cbChecked, "R"},
      {cbUnchecked, cbUnchecked, true, true, true, L, cbGrayed, cbUnchecked, "L"},
      {cbGrayed, cbUnchecked, true, true, true, L, cbChecked, cbUnchecked, "L"},
      {cbChecked, cbChecked, true, true, true, L, cbUnchecked, cbUnchecked, "LR"},
      {cbGrayed, cbGrayed, true, true, true, R, cbChecked, cbChecked, "RL"},
      {cbChecked, cbChecked, false, true, false, R, cbChecked, cbChecked, ""},
      {cbChecked, cbChecked, false, true, false, L, cbUnchecked, cbUnchecked, "LR"},
      {cbUnchecked, cbUnchecked, false, false, true, L, cbUnchecked, cbUnchecked, ""},
      {cbUnchecked, cbUnchecked, false, false, true, R, cbChecked, cbChecked, "RL"},
  };
  for (const Case& c : cases) {
    // The case's position in the table, printed with each failure.
    const int at = static_cast<int>(&c - cases);
    CheckListForm f;
    f.list->AllowGrayed = c.allowGrayed;
    f.list->SetStateL(1, c.startL);
    f.list->SetStateR(1, c.startR);
    f.list->SetItemEnabledL(1, c.enabledL);
    f.list->SetItemEnabledR(1, c.enabledR);
    // Setters change state silently; only clicks and toggles fire the handlers.
    EXPECT_TRUE(f.events.empty()) << "setters fire nothing";
    f.ClickBox(c.box, 1);
    EXPECT_EQ(f.list->StateL(1), c.endL) << at;
    EXPECT_EQ(f.list->StateR(1), c.endR) << at;
    EXPECT_EQ(std::string(f.events.begin(), f.events.end()), c.events) << at;
    EXPECT_EQ(f.list->StateL(0), cbUnchecked) << "other items stay";
  }
}

// R starts checked. With AllowGrayed, L goes grayed, then checked, then unchecked, and the last
// step unchecks R through the tie. The handler reads both boxes, so the last pair shows the tie is
// applied before OnClickCheckL runs.
TEST(CheckList, GrayedCycleAndTheEventsSeeBothBoxesSet) {
  CheckListForm f;
  f.list->AllowGrayed = true;
  f.list->SetStateR(0, cbChecked);
  std::vector<std::pair<TCheckBoxState, TCheckBoxState>> seen;
  // Replaces the recorder from CheckListForm, so f.events is not filled in this test.
  f.list->OnClickCheckL = [&](TovCheckListBox& l) { seen.emplace_back(l.StateL(0), l.StateR(0)); };
  const TCheckBoxState cycle[] = {cbGrayed, cbChecked, cbUnchecked};
  for (TCheckBoxState next : cycle) {
    f.ClickBox(TCheckClick::L, 0);
    EXPECT_EQ(f.list->StateL(0), next);
  }
  EXPECT_EQ(f.list->StateR(0), cbUnchecked);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.front(), std::make_pair(cbGrayed, cbChecked)) << "grayed L keeps R";
  EXPECT_EQ(seen.back(), std::make_pair(cbUnchecked, cbUnchecked)) << "the tie is done before the events";
}

// Two slots plus 5 pixels lands past both boxes, on the item's text.
TEST(CheckList, ClickOnTheTextTogglesNothing) {
  CheckListForm f;
  const QRect item = f.list->visualItemRect(f.list->item(0));
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {},
                    QPoint(item.left() + 2 * f.list->SlotWidth() + 5, item.center().y()));
  EXPECT_EQ(f.list->StateL(0), cbUnchecked);
  EXPECT_TRUE(f.events.empty());
}

// First Space checks L of row 2 (event "L"). SetCheckedR then checks R silently. Second Space
// unchecks L, which unchecks R through the tie ("LR"), giving "LLR".
TEST(CheckList, SpaceTogglesTheLeftBoxOfTheCurrentItem) {
  CheckListForm f;
  f.list->setCurrentRow(2);
  QTest::keyClick(f.list, Qt::Key_Space);
  EXPECT_TRUE(f.list->CheckedL(2));
  EXPECT_FALSE(f.list->CheckedR(2));
  f.list->SetCheckedR(2, true);
  QTest::keyClick(f.list, Qt::Key_Space);
  EXPECT_FALSE(f.list->CheckedL(2));
  EXPECT_FALSE(f.list->CheckedR(2));
  EXPECT_EQ(std::string(f.events.begin(), f.events.end()), "LLR");
}

// Reads and setters throw EListError with the index in its message, while ToggleL and ToggleR
// outside the list return without firing.
TEST(CheckList, ABadIndexRaisesTheListsMessage) {
  CheckListForm f;
  for (int index : {-1, 3, 10}) {
    try {
      f.list->StateL(index);
      ADD_FAILURE() << index;
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "リストのインデックスが範囲を超えています (" + std::to_string(index) + ")");
    }
  }
  EXPECT_THROW(f.list->SetCheckedR(3, true), EListError);
  EXPECT_THROW(f.list->SetItemEnabledL(7, false), EListError);
  f.list->ToggleL(3);
  f.list->ToggleR(-1);
  EXPECT_TRUE(f.events.empty()) << "a toggle outside the list does nothing";
}

// Inserting at row 0 shifts item 1 to row 2; its states, enabled flags and data move with it, and
// the new item at row 1 starts unchecked.
TEST(CheckList, FlagsAndDataStayWithTheirItems) {
  CheckListForm f;
  EXPECT_EQ(f.list->StateR(1), cbUnchecked);
  EXPECT_TRUE(f.list->ItemEnabledL(1));
  f.list->SetStateL(1, cbGrayed);
  f.list->SetStateR(1, cbChecked);
  f.list->SetItemEnabledR(1, false);
  f.list->SetItemData(1, 42);
  f.list->insertItem(0, "DELETE");
  f.list->setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(f.list->StateL(2), cbGrayed);
  EXPECT_EQ(f.list->StateR(2), cbChecked);
  EXPECT_FALSE(f.list->ItemEnabledR(2));
  EXPECT_TRUE(f.list->ItemEnabledL(2));
  EXPECT_EQ(f.list->ItemData(2), 42);
  EXPECT_EQ(f.list->StateL(1), cbUnchecked);
}

// Under right-to-left the L slot is at the right edge and the R slot one slot to its left.
TEST(CheckList, RightToLeftPutsTheBoxesOnTheRight) {
  CheckListForm f;
  f.list->setLayoutDirection(Qt::RightToLeft);
  const QRect item = f.list->visualItemRect(f.list->item(0));
  const int slot = f.list->SlotWidth();
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, QPoint(item.right() - slot / 2, item.center().y()));
  EXPECT_TRUE(f.list->CheckedL(0));
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {},
                    QPoint(item.right() - slot - slot / 2, item.center().y()));
  EXPECT_TRUE(f.list->CheckedR(0));
}

// ItemModified compares an item with the last SaveState. Going back to the saved state counts as
// unchanged; rows added later and indices outside the list count as modified. With AutoSave,
// gaining focus takes a new snapshot.
TEST(CheckList, SnapshotTellsWhichItemsChanged) {
  CheckListForm f;
  f.list->SetCheckedL(0, true);
  f.list->SaveState();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.list->ItemModified(i)) << i;
  f.list->SetStateR(1, cbGrayed);
  EXPECT_TRUE(f.list->ItemModified(1));
  f.list->SetStateR(1, cbUnchecked);
  EXPECT_FALSE(f.list->ItemModified(1));
  f.list->addItem("DELETE");
  EXPECT_TRUE(f.list->ItemModified(3)) << "added after the snapshot";
  EXPECT_TRUE(f.list->ItemModified(4)) << "outside the list";
  EXPECT_TRUE(f.list->ItemModified(-1));

  f.list->AutoSave = true;
  f.list->SetCheckedL(2, true);
  f.list->clearFocus();
  f.list->setFocus();
  EXPECT_FALSE(f.list->ItemModified(2)) << "entering with AutoSave takes the snapshot";
}
