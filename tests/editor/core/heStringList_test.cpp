/*
 * Tests TheStringList: its change events, the fields it keeps for each item, its index checks, its
 * capacity growth, and lines stored as spans into one loaded block of text. TEventCounter hooks
 * OnChanging and OnChange and counts the calls, so a test can check how many notifications an
 * edit, or a bracket of edits, produced. Besides its text, each item holds an object pointer, a
 * state string and two data words. The tests check that these travel with their item and start
 * zeroed.
 */
#include "editor/core/heStringList.h"

#include <gtest/gtest.h>

#include <functional>
#include "cell_text.h"

namespace {

using testing_editor::T;

// Counts the events of a list.
struct TEventCounter : TObject {
  int Changing = 0;
  int Changed = 0;
  void OnChanging(TObject*) { ++Changing; }
  void OnChanged(TObject*) { ++Changed; }
  // Points both list events at this counter; call it before the edits that are to be counted.
  void Watch(TheStringList& list) {
    list.OnChanging = TNotifyEvent::Of<TEventCounter, &TEventCounter::OnChanging>(this);
    list.OnChange = TNotifyEvent::Of<TEventCounter, &TEventCounter::OnChanged>(this);
  }
};

}  // namespace

TEST(LineList, EditsFireChangingThenChanged) {
  TheStringList list;
  TEventCounter events;
  events.Watch(list);
  // Add returns the index of the new line.
  EXPECT_EQ(list.Add(T("a")), 0);
  list.Insert(0, T("b"));
  list.Put(1, T("c"));
  list.Delete(0);
  // The four edits fire four Changing and four Changed events.
  EXPECT_EQ(events.Changing, 4);
  EXPECT_EQ(events.Changed, 4);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Get(0).Utf8(), "c");

  // With nested brackets only the outer EndUpdate sends events: one pair for both adds, taking the
  // counts from 4 to 5.
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(T("d"));
  list.Add(T("e"));
  list.EndUpdate();
  list.EndUpdate();
  EXPECT_EQ(events.Changing, 5) << "one bracket, one pair";
  EXPECT_EQ(events.Changed, 5);
}

TEST(LineList, ClearOfAnEmptyListFiresNothing) {
  TheStringList list;
  TEventCounter events;
  events.Watch(list);
  // Clearing an empty list is no change, so it sends nothing.
  list.Clear();
  EXPECT_EQ(events.Changing + events.Changed, 0);
  list.Add(T("a"));
  list.Clear();
  // There are two Changed events, one for the Add and one for the Clear, and the Clear also frees
  // the storage, leaving capacity 0.
  EXPECT_EQ(events.Changed, 2);
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(LineList, NewItemsAreZeroedAndExchangeKeepsEveryField) {
  TheStringList list;
  TObject object;
  list.Add(T("a"));
  list.Add(T("b"));
  // Only item 0 gets fields set; item 1 keeps the zeroed defaults.
  list.SetObjects(0, &object);
  list.SetStates(0, "state");
  list.SetDataA(0, 0x12345678);
  list.SetDataB(0, 0x9ABCDEF0);
  // Exchange swaps all five fields, so the defaults now sit at index 0.
  list.Exchange(0, 1);
  EXPECT_EQ(list.Get(1).Utf8(), "a");
  EXPECT_EQ(list.Objects(1), &object);
  EXPECT_EQ(list.States(1), "state");
  EXPECT_EQ(list.DataA(1), 0x12345678U);
  EXPECT_EQ(list.DataB(1), 0x9ABCDEF0U);
  EXPECT_EQ(list.Get(0).Utf8(), "b");
  EXPECT_EQ(list.Objects(0), nullptr);
  EXPECT_EQ(list.States(0), "");
  EXPECT_EQ(list.DataA(0), 0U);
  EXPECT_EQ(list.DataB(0), 0U);

  // Inserting before item 1 gives a new, zeroed item and pushes the old item 1, with its data
  // words, to index 2.
  list.Insert(1, T("new"));
  EXPECT_EQ(list.Objects(1), nullptr);
  EXPECT_EQ(list.DataA(1), 0U);
  EXPECT_EQ(list.DataA(2), 0x12345678U) << "the words move with their item";
}

TEST(LineList, IndexOutsideTheListRaisesAndChangesNothing) {
  TheStringList list;
  TEventCounter events;
  events.Watch(list);
  list.Add(T("a"));
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  // With one item, every index here is out of range; the insert case uses 2, past the count. Each
  // message ends with the bad index in parentheses.
  const Case cases[] = {
      {"get", [&] { list.Get(1); }, "リストのインデックスが範囲を超えています (1)"},
      {"put", [&] { list.Put(-1, T("x")); }, "リストのインデックスが範囲を超えています (-1)"},
      {"insert beyond count", [&] { list.Insert(2, T("x")); }, "リストのインデックスが範囲を超えています (2)"},
      {"delete", [&] { list.Delete(1); }, "リストのインデックスが範囲を超えています (1)"},
      {"exchange", [&] { list.Exchange(0, 3); }, "リストのインデックスが範囲を超えています (3)"},
      {"word", [&] { list.DataA(5); }, "リストのインデックスが範囲を超えています (5)"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << " did not raise";
    } catch (const EStringListError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Get(0).Utf8(), "a");
  // Only the first Add fired Changing, so a rejected call fires no Changing.
  EXPECT_EQ(events.Changing, 1);
}

TEST(LineList, GrowthSteps) {
  TheStringList list;
  std::vector<int> capacities;
  // Records the new capacity each time it changes while 95 items are added one at a time.
  for (int i = 0; i < 95; ++i) {
    const int before = list.GetCapacity();
    list.Add(T("x"));
    if (list.GetCapacity() != before) capacities.push_back(list.GetCapacity());
  }
  // Capacity grows in steps of 4 up to 12 and then 16 at a time; the last one recorded equals the
  // item count, 95.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
}

TEST(LineList, SpansOfTheLoadedBlockKeepTheirFieldsAndTheirBytes) {
  TheStringList list;
  // The last line is longer than a span can say: it becomes a text of its own.
  const size_t longLength = TheStringItem::kMaxSpanLength + 1;
  // One block: two ASCII bytes, a three-byte sequence, and longLength bytes of x. The AddSpan
  // calls below cut it into three spans by byte offset and length.
  list.LoadText("ab\xE3\x81\x82" + std::string(longLength, 'x'));
  list.AddSpan(0, 2);
  list.AddSpan(2, 3);
  list.AddSpan(5, longLength);
  size_t offset = 0;
  // SpanOf says whether an item is a span and, if it is, gives its byte offset in the block; item
  // 1 starts at byte 2.
  EXPECT_TRUE(list.SpanOf(1, offset));
  EXPECT_EQ(offset, 2U);
  // Item 2 is too long for a span, so it holds its own text, yet all of its bytes are kept.
  EXPECT_FALSE(list.SpanOf(2, offset));
  EXPECT_EQ(list.Bytes(2).size(), longLength);
  EXPECT_EQ(list.Bytes(1), "\xE3\x81\x82");
  // Fields set on a span, and its cells once read, leave it a span.
  TObject object;
  list.SetObjects(1, &object);
  list.SetStates(1, "s");
  // Item 1's three bytes read as two cells, and reading them does not turn the span into text of
  // its own.
  EXPECT_EQ(list.Get(1).Length(), 2);
  EXPECT_TRUE(list.SpanOf(1, offset));
  EXPECT_EQ(list.Objects(1), &object);
  EXPECT_EQ(list.States(1), "s");
  list.SetStates(1, "");
  // Clearing the fields gives back the defaults, and item 0 beside it is untouched.
  list.SetObjects(1, nullptr);
  EXPECT_EQ(list.States(1), "");
  EXPECT_EQ(list.Objects(1), nullptr);
  EXPECT_EQ(list.Bytes(0), "ab");
  EXPECT_EQ(list.States(0), "");
  EXPECT_EQ(list.Objects(0), nullptr);
  // Put gives the item text of its own, so it is no longer a span.
  list.Put(1, T("own"));
  EXPECT_FALSE(list.SpanOf(1, offset));
  EXPECT_EQ(list.Bytes(1), "own");
}
