// ovlargememory: the memory of a large result: from the heap while small,
// and once large a mapping of its own in huge pages, so a large result
// costs few page faults and its memory goes back whole, leaving no holes in
// the heap. A page never touched costs its fault and zeroing at first touch
// (on a virtual machine its host's backing too, several times the copying
// of a row's text into it), so a result that grows has the next region it
// will ask for mapped and touched ahead, on a thread of its own, while it
// fills the one before; asked for before it is ready, the asker makes it
// too, from its end. A region made ahead in vain is let go of between two
// of its steps, so its drop waits for one step at most.
#pragma once

#include <atomic>
#include <cstddef>
#include <future>
#include <memory>
#include <vector>

class TovLargeMemory {
 public:
  TovLargeMemory() = default;
  ~TovLargeMemory();
  TovLargeMemory(const TovLargeMemory&) = delete;
  TovLargeMemory& operator=(const TovLargeMemory&) = delete;

  // At least `length` bytes, `length` becoming their length (large ones
  // rounded up to whole huge pages): a region made ahead of that length
  // when there is one.
  char* Allocate(size_t& length);
  static void Free(char* data, size_t length);
  // Gives back the whole huge pages of a large region past its first
  // `used` bytes; its length from then on. A heap length stays whole.
  static size_t Shrink(char* data, size_t length, size_t used);

  // Starts making a region of `length` bytes ready for a later Allocate,
  // unless one of that length is ready or under way; a heap length is not
  // made ahead.
  void MakeAhead(size_t length);
  // Lets go of the regions made ahead and not taken.
  void DropAhead() noexcept;

 private:
  struct TAhead {
    size_t Length;
    char* Data;
    std::shared_ptr<std::atomic<bool>> Dropped;
    std::future<char*> Region;
  };
  std::vector<TAhead> ahead_;
};
