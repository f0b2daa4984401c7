#include "ui/core/ovrecordlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct TItem {
  std::uint64_t Number;
  std::uint64_t Check;
  bool operator==(const TItem&) const = default;
};

TItem Item(std::uint64_t number) { return {number, ~number}; }

using TList = TovRecordList<TItem>;
constexpr size_t kSegment = TList::kSegmentRecords;

bool SameAs(const TList& list, const std::vector<TItem>& model) {
  if (list.size() != model.size()) return false;
  for (size_t i = 0; i < model.size(); ++i)
    if (!(list[i] == model[i])) return false;
  return true;
}

// Inserts and erases on both sides of each segment's edge, at the ends and
// within the first block while it is the only one (growing it with one of
// its own records), each compared with a
// vector doing the same; a pass that removes every third record keeps the
// rest in order, and a cleared list starts again from nothing.
TEST(RecordListTest, InsertsAndErasesAcrossSegmentsKeepEveryRecordInPlace) {
  TovLargeMemory memory;
  TList list(memory);
  std::vector<TItem> model;
  std::uint64_t next = 0;
  const auto append = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const TItem item = Item(next++);
      list.push_back(item, true);
      model.push_back(item);
    }
  };
  append(8);
  // A full block grows under an insert of one of its own records.
  list.insert(0, list[7]);
  model.insert(model.begin(), Item(7));
  list.erase(3);
  model.erase(model.begin() + 3);
  ASSERT_TRUE(SameAs(list, model)) << "within the first block";

  append(2 * kSegment + kSegment / 2 - model.size());
  const size_t places[] = {0,           1,           kSegment - 1, kSegment, kSegment + 1, 2 * kSegment - 1,
                           2 * kSegment, 2 * kSegment + 7};
  for (const size_t at : places) {
    SCOPED_TRACE(at);
    list.insert(at, Item(next));
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), Item(next++));
    ASSERT_TRUE(SameAs(list, model));
    list.erase(at + 1);
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    ASSERT_TRUE(SameAs(list, model));
  }
  list.insert(list.size(), Item(next));
  model.push_back(Item(next++));
  list.erase(list.size() - 1);
  model.pop_back();
  list.erase(list.size() - 1);
  model.pop_back();
  ASSERT_TRUE(SameAs(list, model)) << "at the end";

  const size_t before = list.size();
  size_t asked = 0;
  list.erase_if([&asked](const TItem& item) { return ++asked, item.Number % 3 == 0; });
  std::erase_if(model, [](const TItem& item) { return item.Number % 3 == 0; });
  EXPECT_EQ(asked, before) << "once each";
  EXPECT_TRUE(SameAs(list, model));
  EXPECT_THROW(list.at(list.size()), std::out_of_range);

  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back(Item(1));
  EXPECT_EQ(list.at(0), Item(1));
}

}  // namespace
