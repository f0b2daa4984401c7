// ovrecordlist: the record list of a large result, held in segments of one
// huge page each, so that it grows without moving what it holds: a list
// that doubles copies every record read so far into memory never touched
// before, and for a while holds them twice. The segment after the one being
// filled can be made present ahead. Below one segment the list is a single
// block of the heap that doubles, so a one-row result costs little.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "platform/memory.h"
#include "ui/core/ovlargememory.h"

template <class T>
class TovRecordList {
  static_assert(std::is_trivially_copyable_v<T>, "records are moved as bytes");

 public:
  static constexpr size_t kSegmentBytes = platform::kHugePage;
  static constexpr size_t kSegmentRecords = kSegmentBytes / sizeof(T);
  static_assert(std::has_single_bit(kSegmentRecords), "a record's place is found by shifts");

  explicit TovRecordList(TovLargeMemory& memory) : memory_(memory) {}
  ~TovRecordList() { clear(); }
  TovRecordList(const TovRecordList&) = delete;
  TovRecordList& operator=(const TovRecordList&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t index) { return segments_[index / kSegmentRecords][index % kSegmentRecords]; }
  const T& operator[](size_t index) const { return segments_[index / kSegmentRecords][index % kSegmentRecords]; }
  T& at(size_t index) {
    if (index >= size_) throw std::out_of_range("record list");
    return (*this)[index];
  }
  const T& at(size_t index) const { return const_cast<TovRecordList&>(*this).at(index); }

  // Appends the record; when `ahead`, a growth that brings a full segment
  // nearer has the next segment made ahead. Records are taken by value: one
  // may be the list's own, which a growth or a shift moves.
  T& push_back(T record, bool ahead = false) {
    if (size_ == capacity_) Grow(ahead);
    T* slot = &(*this)[size_++];
    return *new (slot) T(record);
  }

  void insert(size_t index, T record) {
    if (index >= size_) {
      push_back(record);
      return;
    }
    push_back((*this)[size_ - 1]);
    // Each record from the last one down to `index` takes the place after
    // it, a segment's part at a time.
    for (size_t i = size_ - 2; i > index;) {
      const size_t start = i / kSegmentRecords * kSegmentRecords;
      if (start == i) {
        (*this)[i] = (*this)[i - 1];
        --i;
        continue;
      }
      const size_t from = std::max(index, start);
      T* at = &(*this)[from];
      std::memmove(static_cast<void*>(at + 1), at, (i - from) * sizeof(T));
      i = from;
    }
    (*this)[index] = record;
  }

  void erase(size_t index) {
    // Each record past `index` takes the place before it.
    for (size_t i = index; i + 1 < size_;) {
      const size_t end = std::min((i / kSegmentRecords + 1) * kSegmentRecords, size_);
      if (i + 1 == end) {
        (*this)[i] = (*this)[i + 1];
        ++i;
        continue;
      }
      T* at = &(*this)[i];
      std::memmove(static_cast<void*>(at), at + 1, (end - i - 1) * sizeof(T));
      i = end - 1;
    }
    --size_;
  }

  // Removes the records `remove` holds true of, asked of each once in order;
  // the rest keep their order.
  template <class Remove>
  void erase_if(Remove remove) {
    size_t kept = 0;
    for (size_t i = 0; i < size_; ++i) {
      const T record = (*this)[i];
      if (!remove(record)) (*this)[kept++] = record;
    }
    size_ = kept;
  }

  // Empty, its memory given back.
  void clear() {
    for (size_t i = 0; i < segments_.size(); ++i)
      TovLargeMemory::Free(reinterpret_cast<char*>(segments_[i]), (i == 0 ? firstRoom_ : kSegmentRecords) * sizeof(T));
    segments_.clear();
    firstRoom_ = 0;
    capacity_ = 0;
    size_ = 0;
  }

 private:
  static constexpr size_t kFirstRecords = 8;

  T* Allocate(size_t records) {
    size_t length = records * sizeof(T);
    return reinterpret_cast<T*>(memory_.Allocate(length));
  }

  void Grow(bool ahead) {
    segments_.reserve(segments_.size() + 1);
    if (segments_.empty()) {
      segments_.push_back(Allocate(kFirstRecords));
      firstRoom_ = kFirstRecords;
    } else if (firstRoom_ < kSegmentRecords) {
      const size_t room = std::min(firstRoom_ * 2, kSegmentRecords);
      T* block = Allocate(room);
      std::memcpy(static_cast<void*>(block), segments_[0], size_ * sizeof(T));
      TovLargeMemory::Free(reinterpret_cast<char*>(segments_[0]), firstRoom_ * sizeof(T));
      segments_[0] = block;
      firstRoom_ = room;
    } else {
      segments_.push_back(Allocate(kSegmentRecords));
    }
    // From half a segment on, every growth takes a whole one.
    capacity_ = firstRoom_ + (segments_.size() - 1) * kSegmentRecords;
    if (ahead && firstRoom_ * 2 >= kSegmentRecords) memory_.MakeAhead(kSegmentBytes);
  }

  TovLargeMemory& memory_;
  std::vector<T*> segments_;
  size_t firstRoom_ = 0;
  size_t capacity_ = 0;
  size_t size_ = 0;
};
