/*
 * Keeps the editor's option objects telling their owners about changes. Each notifying object
 * counts nested BeginUpdate/EndUpdate pairs and fires only when the count is back at zero, so a
 * batch of edits ends in a single notification. ChangedProcEvent wraps an object's ChangedProc as
 * an event, so a sub-object's OnChange can feed its owner's Changed. Collections send every item
 * change through their Update hook, and TNotifyEventList passes one change on to many listeners.
 * TStringList keeps its strings sorted without regard to case, and keeps a folded hash set and a
 * bit filter so membership tests stay cheap.
 */
#include "editor/core/heClasses.h"

#include <algorithm>
#include <array>

// OnChange is held back while any update bracket is open, and an empty OnChange is skipped.
void TNotifyPersistent::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TNotifyPersistent::BeginUpdate() { ++FUpdateCount; }

// Every closing call tries to notify, so the outermost EndUpdate fires OnChange once, even when
// nothing changed inside the bracket.
void TNotifyPersistent::EndUpdate() {
  --FUpdateCount;
  Changed();
}

// A report whose sender is this object itself is dropped, so hooking an object's OnChange to its
// own ChangedProcEvent does not recurse.
void TNotifyPersistent::ChangedProc(TObject* sender) {
  if (sender != this) Changed();
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

// An item with no collection reports nowhere.
void TCollectionItem::Changed() {
  if (FCollection) FCollection->Changed();
}

TCollection::~TCollection() {
  // Items may report into the collection while they go.
  FUpdateCount = 1;
  // With the count held above zero, Changed skips Update while the items are destroyed.
  FItems.clear();
}

TCollectionItem* TCollection::AddItem(std::unique_ptr<TCollectionItem> item) {
  // Only the owning pointer moves when the vector grows, so the returned item keeps its address
  // until it is deleted.
  FItems.push_back(std::move(item));
  Changed();
  return FItems.back().get();
}

void TCollection::Delete(int index) {
  Item(index);  // throws for an index outside the items
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TCollection::Clear() {
  // Clearing an empty collection sends no notification.
  if (FItems.empty()) return;
  // The bracket turns the whole clear into a single Update at EndUpdate.
  BeginUpdate();
  FItems.clear();
  EndUpdate();
}

void TCollection::EndUpdate() {
  --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  // Update gets a null item, so the change is reported for the collection as a whole.
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TNotifyCollection::ChangedProc(TObject* sender) {
  if (sender != this) Changed();
}

void TNotifyCollection::Update(TCollectionItem*) {
  // The item argument is ignored, and the sender passed to OnChange is the collection.
  if (OnChange) OnChange(this);
}

int TMethodList::Add(const TNotifyEvent& method) {
  FItems.push_back(std::make_unique<TNotifyEvent>(method));
  return Count() - 1;
}

void TMethodList::Remove(const TNotifyEvent& method) {
  // The search runs from the back, so of several equal entries the newest is removed;
  // std::next(it).base() turns the reverse iterator into the forward iterator of that same
  // element.
  const auto it = std::find_if(FItems.rbegin(), FItems.rend(), [&](const auto& m) { return *m == method; });
  if (it != FItems.rend()) FItems.erase(std::next(it).base());
}

void TNotifyEventList::Changed() {
  if (UpdateCount() != 0) return;
  // Each listener gets the list's owner as sender, not the list itself.
  for (int i = 0; i < FList.Count(); ++i) FList.Item(i)(FOwner);
}

namespace {

// Letters fold as the "C" locale folds them: ASCII only.
int FoldAscii(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// The text with its ASCII letters folded as CompareText folds them.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
  return folded;
}

// Words this long are folded on the stack when looked up.
constexpr size_t kShortWord = 64;

// The filter bit of a length with a first and last folded byte.
size_t FilterBit(std::string_view s, size_t bits) {
  constexpr size_t kLengthFactor = 0x9E37;
  constexpr size_t kFirstFactor = 0x85EB;
  const auto fold = [](char c) { return static_cast<size_t>(FoldAscii(static_cast<unsigned char>(c))); };
  // An empty string counts 0 for both ends. Folding makes "ab" and "AB" share a bit, and the
  // result always lies in [0, bits).
  const size_t first = s.empty() ? 0 : fold(s.front());
  const size_t last = s.empty() ? 0 : fold(s.back());
  return (s.size() * kLengthFactor + first * kFirstFactor + last) % bits;
}

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
  // For example, "abc" against "ABD" first differs at the third byte, where 'C' < 'D', giving -1.
  // "ab" against "abc" matches over the shorter length, and the shorter string sorts first.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = FoldAscii(static_cast<unsigned char>(a[i]));
    const int cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Halves the items, which Add keeps in CompareText order. On a miss, index is the insertion point:
// with items {"a","c"} and s "b", mid 0 gives low 1, mid 1 gives high 0, so index is 1.
bool TStringList::Find(std::string_view s, int& index) const {
  int low = 0;
  int high = Count() - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int c = CompareText(FItems[static_cast<size_t>(mid)], s);
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0) low = mid + 1;
    else high = mid - 1;
  }
  index = low;
  return false;
}

bool TStringList::Contains(std::string_view s) const {
  // Strings longer than any item, or whose filter bit is unset, are turned away without hashing.
  if (s.size() > FLongest || !FFilter.test(FilterBit(s, kFilterBits))) return false;
  if (s.size() > kShortWord) return FFolded.contains(Folded(s));
  // Here s.size() is at most kShortWord, so the fold fits. The set's transparent hash and
  // std::equal_to<> look up the view without building a string.
  std::array<char, kShortWord> folded;
  std::transform(s.begin(), s.end(), folded.begin(),
                 [](char c) { return static_cast<char>(FoldAscii(static_cast<unsigned char>(c))); });
  return FFolded.contains(std::string_view(folded.data(), s.size()));
}

void TStringList::ClearFolded() {
  FFolded.clear();
  FFilter.reset();
  FLongest = 0;
}

int TStringList::Add(const std::string& s) {
  int index = 0;
  // A duplicate, ignoring case, returns the existing index and stores or notifies nothing.
  if (Find(s, index)) return index;
  // The longest length, the filter and the folded set must cover every item, or Contains would
  // turn that item away.
  FLongest = std::max(FLongest, s.size());
  FFilter.set(FilterBit(s, kFilterBits));
  FFolded.insert(Folded(s));
  FItems.insert(FItems.begin() + index, s);
  Changed();
  return index;
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  ClearFolded();
  Changed();
}

void TStringList::Assign(const std::vector<std::string>& strings) {
  // The adds run inside the bracket, so OnChange fires once at EndUpdate, even for an empty
  // vector. Of strings equal without regard to case, only the first is kept.
  BeginUpdate();
  // The old items' folded forms go with them.
  FItems.clear();
  ClearFolded();
  for (const std::string& s : strings) Add(s);
  EndUpdate();
}

void TStringList::EndUpdate() {
  --FUpdateCount;
  Changed();
}

void TStringList::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TFileExtComponent::AfterConstruction() {
  // Runs from Make after construction, so a subclass's CreateFileExtList and InitFileExtList take
  // effect; the list does not exist before this call.
  FFileExtList = CreateFileExtList();
  InitFileExtList();
}

std::unique_ptr<TStringList> TFileExtComponent::CreateFileExtList() { return std::make_unique<TStringList>(); }

void TFileExtComponent::SetFileExtList(const std::vector<std::string>& extensions) { FFileExtList->Assign(extensions); }

bool TFileExtComponent::HasFileExt(const std::string& extension) const {
  int index = 0;
  // The match ignores case, as Find compares with CompareText.
  return FFileExtList->Find(extension, index);
}
