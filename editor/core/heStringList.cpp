/*
 * Keeps text rows whose items either point into one shared UTF-8 block (FText) as an offset and
 * length or own a cell string of their own, with state, object and cached text in a per-item extra
 * record made only when needed. Every change is bracketed by Changing and Changed, which reach the
 * OnChanging and OnChange callbacks only while FUpdateCount is zero. LoadText replaces the block
 * and drops the items; AddSpan or Rebuild then lay items over it.
 */
#include "editor/core/heStringList.h"

#include <algorithm>
#include <utility>

#include <QString>

namespace {

const char* const kListIndexError = "リストのインデックスが範囲を超えています (%1)";
// Growth steps when the list is full.
constexpr int kLargeCapacity = 64;
// Grow picks its step from these. A capacity of 100 grows by 25 to 125, 10 grows by 16 to 26, and
// 0 grows by 4.
constexpr int kMediumCapacity = 8;
constexpr int kLargeGrowthDivisor = 4;
constexpr int kMediumGrowth = 16;
constexpr int kSmallGrowth = 4;

}  // namespace

// %1 is replaced by the index that failed the check.
EStringListError ListIndexError(int index) {
  return EStringListError(QString(kListIndexError).arg(index).toStdString());
}

TheStringList::~TheStringList() {
  // Once the callbacks are emptied, any later Changing or Changed reaches no listener.
  OnChange = {};
  OnChanging = {};
}

void TheStringList::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TheStringList::Changing() {
  if (FUpdateCount == 0 && OnChanging) OnChanging(this);
}

static_assert(sizeof(TheStringItem) == 24, "an item a row: keep it small");

namespace {

// An item of the block's bytes; bytes too many for a span become the
// item's own text.
void SetSpan(TheStringItem& item, const std::string& block, size_t offset, size_t length) {
  // When offset or length does not fit the item's span fields, the bytes are decoded into an owned
  // string instead.
  if (TheStringItem::Packs(offset, length)) {
    item.SetSpan(offset, length);
  } else {
    item.Extra().FString = std::make_unique<TCellString>(TCellString::FromUtf8({block.data() + offset, length}));
  }
}

void SetOwnText(TheStringItem& item, TCellString s) {
  item.Extra().FString = std::make_unique<TCellString>(std::move(s));
  // kNoSpan marks the item as owning its text, so it no longer reads from the block.
  item.FSpan = TheStringItem::kNoSpan;
}

}  // namespace

// A span item is decoded on first call and the string is stored in its extra record.
const TCellString& TheStringList::Get(int index) const {
  const TheStringItem& item = Item(index);
  if (const TCellString* own = item.String()) return *own;
  TheStringItem::TExtra& extra = item.Extra();
  extra.FString = std::make_unique<TCellString>(TCellString::FromUtf8({FText.data() + item.Offset(), item.Length()}));
  return *extra.FString;
}

// Nothing is decoded. A span's view points into FText and lasts only until LoadText or Clear
// replaces the block.
std::string_view TheStringList::Bytes(int index) const {
  const TheStringItem& item = Item(index);
  if (const TCellString* own = item.String()) return own->Utf8();
  return {FText.data() + item.Offset(), item.Length()};
}

// Span text is decoded into the caller's `scratch` without being cached, so the result lasts only
// as long as `scratch` is unchanged.
const TCellString& TheStringList::Peek(int index, TCellString& scratch) const {
  const TheStringItem& item = Item(index);
  if (const TCellString* own = item.String()) return *own;
  scratch.Assign({FText.data() + item.Offset(), item.Length()});
  return scratch;
}

void TheStringList::Put(int index, TCellString s) {
  TheStringItem& item = Item(index);
  Changing();
  SetOwnText(item, std::move(s));
  Changed();
}

// Items without an extra record all share one empty string.
const std::string& TheStringList::States(int index) const {
  static const std::string kNoState;
  const TheStringItem& item = Item(index);
  return item.FExtra ? item.FExtra->FState : kNoState;
}

void TheStringList::SetStates(int index, const std::string& state) {
  TheStringItem& item = Item(index);
  // An empty state is stored only on an item that already has an extra record, so clearing a state
  // makes no record.
  if (!state.empty() || item.FExtra) item.Extra().FState = state;
}

void TheStringList::SetObjects(int index, TObject* object) {
  TheStringItem& item = Item(index);
  if (object != nullptr || item.FExtra) item.Extra().FObject = object;
}

void TheStringList::SetCapacity(int capacity) {
  // Capacity never falls below the count. A smaller request first shrinks the vector's storage.
  FCapacity = std::max(capacity, GetCount());
  if (static_cast<size_t>(FCapacity) < FList.capacity()) FList.shrink_to_fit();
  FList.reserve(static_cast<size_t>(FCapacity));
}

void TheStringList::Grow() {
  int delta = kSmallGrowth;
  if (FCapacity > kLargeCapacity) delta = FCapacity / kLargeGrowthDivisor;
  else if (FCapacity > kMediumCapacity) delta = kMediumGrowth;
  SetCapacity(FCapacity + delta);
}

int TheStringList::Add(TCellString s) {
  const int index = GetCount();
  Insert(index, std::move(s));
  return index;
}

void TheStringList::Insert(int index, TCellString s) {
  // The upper bound is the count itself, so index == count appends.
  CheckIndex(index, GetCount());
  Changing();
  if (GetCount() == FCapacity) Grow();
  TheStringItem item;
  SetOwnText(item, std::move(s));
  FList.insert(FList.begin() + index, std::move(item));
  Changed();
}

void TheStringList::LoadText(std::string text) {
  // BeginUpdate silences the Clear inside, so listeners hear one Changing and one Changed for the
  // whole load.
  BeginUpdate();
  // The items alone: a list with more to clear (an undo history) clears it
  // itself when it means to.
  TheStringList::Clear();
  FText = std::move(text);
  EndUpdate();
}

int TheStringList::AddSpan(size_t offset, size_t length) {
  Changing();
  if (GetCount() == FCapacity) Grow();
  SetSpan(FList.emplace_back(), FText, offset, length);
  Changed();
  return GetCount() - 1;
}

bool TheStringList::SpanOf(int index, size_t& offset) const {
  const TheStringItem& item = Item(index);
  // Items that own their text report an offset of 0.
  offset = item.IsSpan() ? item.Offset() : 0;
  return item.IsSpan();
}

void TheStringList::TBuilder::Keep(int index) {
  if (index < 0 || index >= static_cast<int>(FOld.size())) throw ListIndexError(index);
  // The old item is moved out of FOld, so each index should be kept only once.
  FNew.push_back(std::move(FOld[static_cast<size_t>(index)]));
}

void TheStringList::TBuilder::AddSpan(size_t offset, size_t length) { SetSpan(FNew.emplace_back(), FText, offset, length); }

void TheStringList::TBuilder::Add(TCellString s) { SetOwnText(FNew.emplace_back(), std::move(s)); }

void TheStringList::Rebuild(const std::function<void(TBuilder&)>& build) {
  Changing();
  TBuilder builder(FList, FText);
  builder.FNew.reserve(FList.size());
  // `build` appends items in their new order. Items that are not kept are dropped when FList is
  // replaced.
  build(builder);
  FList = std::move(builder.FNew);
  FCapacity = static_cast<int>(FList.capacity());
  Changed();
}

void TheStringList::Delete(int index) {
  CheckIndex(index, GetCount() - 1);
  Changing();
  FList.erase(FList.begin() + index);
  Changed();
}

void TheStringList::Exchange(int index1, int index2) {
  CheckIndex(index1, GetCount() - 1);
  CheckIndex(index2, GetCount() - 1);
  Changing();
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
  Changed();
}

void TheStringList::Clear() {
  // The block is dropped even for an empty list, and in that case no notice fires.
  FText = {};
  if (GetCount() == 0) return;
  Changing();
  std::vector<TheStringItem>().swap(FList);
  FCapacity = 0;
  Changed();
}

void TheStringList::BeginUpdate() {
  // Only the outermost pair acts. Begin, Begin, End, End gives one Changing at the first call and
  // one Changed at the last.
  if (FBaseUpdateCount++ == 0) SetUpdateState(true);
}

void TheStringList::EndUpdate() {
  if (--FBaseUpdateCount == 0) SetUpdateState(false);
}

void TheStringList::SetUpdateState(bool updating) {
  if (updating) {
    // Changing fires before the count rises and Changed after it falls, since both are silent
    // while the count is nonzero.
    Changing();
    ++FUpdateCount;
  } else {
    --FUpdateCount;
    Changed();
  }
}
