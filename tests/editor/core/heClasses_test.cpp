/*
 * Tests the change-notification classes and two string collections. A TListener appends its id and
 * the sender to a shared log, so each test can check how many notifications arrived, in which
 * order and from whom. The notify tests cover three things. First, the BeginUpdate/EndUpdate
 * bracket that holds Changed back. Second, sub-objects that forward to an owner through
 * ChangedProcEvent. Third, a method list that drops the later of two equal entries, and a
 * broadcaster that calls its listeners in the order they were added. The last two tests check a
 * sorted, case-insensitive file extension list and whole-item, case-folded lookup in a string
 * list.
 */
#include "editor/core/heClasses.h"

#include <gtest/gtest.h>

namespace {

// Records who called, in order.
struct TListener : TObject {
  TListener(std::vector<std::pair<int, TObject*>>* log, int id) : Log(log), Id(id) {}
  std::vector<std::pair<int, TObject*>>* Log;
  int Id;
  // Appends rather than counts, so a test can check both the order of the calls and the sender
  // each one passed.
  void Notify(TObject* sender) { Log->push_back({Id, sender}); }
  // Builds an event bound to this listener's Notify; two events built from the same listener
  // compare equal, which the method list test relies on.
  TNotifyEvent Event() { return TNotifyEvent::Of<TListener, &TListener::Notify>(this); }
};

}  // namespace

TEST(NotifyProtocol, UpdateBracketFiresOnceAtTheEnd) {
  std::vector<std::pair<int, TObject*>> log;
  TListener listener{&log, 1};
  TNotifyPersistent object;
  object.OnChange = listener.Event();
  // Outside an update bracket, Changed notifies at once.
  object.Changed();
  EXPECT_EQ(log.size(), 1U);
  object.BeginUpdate();
  // Inside the bracket both calls are held back; the test expects one notification at EndUpdate,
  // not two.
  object.Changed();
  object.Changed();
  EXPECT_EQ(log.size(), 1U);
  object.EndUpdate();
  ASSERT_EQ(log.size(), 2U);
  // The deferred notification names the object itself as sender.
  EXPECT_EQ(log.back().second, &object);
}

TEST(NotifyProtocol, SubObjectReachesTheOwnerOnce) {
  std::vector<std::pair<int, TObject*>> log;
  TListener listener{&log, 1};
  TNotifyPersistent owner;
  TNotifyPersistent sub;
  owner.OnChange = listener.Event();
  // The sub-object reports to the owner's ChangedProc, which passes it on as the owner's own
  // change.
  sub.OnChange = owner.ChangedProcEvent();
  sub.Changed();
  ASSERT_EQ(log.size(), 1U);
  EXPECT_EQ(log[0].second, &owner) << "the owner is the sender";
  // With the receiver itself as sender, ChangedProc sends nothing on.
  owner.ChangedProc(&owner);
  EXPECT_EQ(log.size(), 1U) << "the owner's own ChangedProc does not fire";

  TNotifyCollection collection(&owner);
  collection.OnChange = owner.ChangedProcEvent();
  // The collection forwards a change from another object, here sub, to its OnChange, but not one
  // whose sender is the collection itself.
  collection.ChangedProc(&sub);
  EXPECT_EQ(log.size(), 2U);
  collection.ChangedProc(&collection);
  EXPECT_EQ(log.size(), 2U);
  EXPECT_EQ(collection.GetOwner(), &owner);
}

TEST(NotifyProtocol, MethodListRemovesTheLaterOfTwinEntries) {
  std::vector<std::pair<int, TObject*>> log;
  TListener a{&log, 1};
  TListener b{&log, 2};
  TMethodList list;
  // Add returns the index of the new entry; the first one lands at 0.
  EXPECT_EQ(list.Add(a.Event()), 0);
  list.Add(b.Event());
  // a is now in the list twice, at 0 and at 2; Remove drops the one at 2, leaving a then b.
  list.Add(a.Event());
  list.Remove(a.Event());
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Item(0), a.Event());
  EXPECT_EQ(list.Item(1), b.Event());
  TListener absent{&log, 3};
  // Removing an event that is not in the list changes nothing.
  list.Remove(absent.Event());
  EXPECT_EQ(list.Count(), 2);
}

TEST(NotifyProtocol, BroadcasterCallsListenersInOrderWithItsOwner) {
  std::vector<std::pair<int, TObject*>> log;
  TListener l1{&log, 1}, l2{&log, 2}, l3{&log, 3};
  TPersistent owner;
  TNotifyEventList broadcaster(&owner);
  broadcaster.Add(l1.Event());
  broadcaster.Add(l2.Event());
  broadcaster.Add(l3.Event());
  broadcaster.BeginUpdate();
  // Two changes in one bracket still reach each listener once, and the sender each one sees is the
  // broadcaster's owner, not the nullptr passed in.
  broadcaster.ChangedProc(nullptr);
  broadcaster.ChangedProc(nullptr);
  broadcaster.EndUpdate();
  const std::vector<std::pair<int, TObject*>> expected{{1, &owner}, {2, &owner}, {3, &owner}};
  EXPECT_EQ(log, expected);
  broadcaster.Remove(l2.Event());
  log.clear();
  // After Remove, the remaining listeners keep their relative order.
  broadcaster.Changed();
  EXPECT_EQ(log, (std::vector<std::pair<int, TObject*>>{{1, &owner}, {3, &owner}}));
}

TEST(FileExtList, SortedCaseInsensitiveWithoutDuplicates) {
  auto component = Make<TFileExtComponent>();
  // Four entries go in, but ".SQL" twins ".sql" without regard to case, which leaves three in
  // sorted order; the test checks .ddl and then the first spelling, .sql.
  component->SetFileExtList({".sql", ".TXT", ".SQL", ".ddl"});
  // Adding another twin inserts nothing and returns the index of the entry already held.
  EXPECT_EQ(component->FileExtList().Add(".Sql"), 1) << "a duplicate gives the index of its twin";
  ASSERT_EQ(component->FileExtList().Count(), 3);
  EXPECT_EQ(component->FileExtList()[0], ".ddl");
  EXPECT_EQ(component->FileExtList()[1], ".sql");
  EXPECT_TRUE(component->HasFileExt(".Sql"));
  EXPECT_TRUE(component->HasFileExt(".txt"));
  EXPECT_FALSE(component->HasFileExt(".pas"));
}

TEST(StringList, ContainsFoldsCaseAndSeesOnlyWholeItems) {
  TStringList list;
  list.Assign({"SELECT", "as", "From"});
  const struct {
    const char* word;
    bool held;
  } cases[] = {{"select", true}, {"AS", true},     {"from", true},   {"FROM", true}, {"fro", false},
               {"froms", false}, {"xselect", false}, {"SELECTS", false}, {"a", false},  {"", false},
               {"b", false},     {"_as", false}};
  // Only a whole item matches: prefixes, longer words and words with extra letters in front all
  // miss, even when the letters agree apart from case.
  for (const auto& c : cases) EXPECT_EQ(list.Contains(c.word), c.held) << c.word;
  // An empty string matches only once an empty item is held, and adding it leaves the other items
  // found.
  list.Add("");
  EXPECT_TRUE(list.Contains(""));
  EXPECT_TRUE(list.Contains("as"));
  // Clear empties the lookup as well as the items.
  list.Clear();
  EXPECT_FALSE(list.Contains("select"));
  EXPECT_FALSE(list.Contains(""));
  list.Add("z");
  EXPECT_TRUE(list.Contains("Z"));
  EXPECT_FALSE(list.Contains("select"));
  // A new word list replaces the old one for lookups too.
  list.Assign({"WHERE", "a_rather_long_reserved_word_of_more_than_sixty_four_letters_in_all_x"});
  EXPECT_FALSE(list.Contains("z"));
  EXPECT_TRUE(list.Contains("where"));
  // A word of more than sixty-four letters is matched in full, and a twin that differs only in its
  // last letter is not found.
  EXPECT_TRUE(list.Contains("A_RATHER_LONG_RESERVED_WORD_OF_MORE_THAN_SIXTY_FOUR_LETTERS_IN_ALL_X"));
  EXPECT_FALSE(list.Contains("A_RATHER_LONG_RESERVED_WORD_OF_MORE_THAN_SIXTY_FOUR_LETTERS_IN_ALL_Y"));
}
