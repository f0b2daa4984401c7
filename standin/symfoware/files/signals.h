// A count every session of a data-source folder maps from one small file
// of its session folder. A program that asks something of the sessions
// that each looks for before its statements (an administrator's end
// request, a table held EXCLUSIVE) moves it once the ask is in place, so
// that a session running statements back to back looks again only when
// it moved, not with a system call before each statement.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace symfoware {

class TFolderSignals {
 public:
  // The count of the records folder open as `dir` (OpenSessionFolder),
  // made there when missing; a folder where it cannot be mapped leaves
  // the session looking every time.
  explicit TFolderSignals(int dir);
  ~TFolderSignals();
  TFolderSignals(const TFolderSignals&) = delete;
  TFolderSignals& operator=(const TFolderSignals&) = delete;

  // Nothing when the count is not mapped.
  std::optional<std::uint64_t> Count() const;
  // Moves the count: an ask is in place for every session to see.
  void Raise() const;

 private:
  std::uint64_t* count_ = nullptr;
};

// A yes-or-no look of a session (does an ask wait for it?) that is made
// again only when the signals moved since its last "no", its last answer
// was "yes", or kLongestTrust has passed since it was made: a count
// mapped from a file someone replaced meanwhile is trusted no longer.
class TSignalledLook {
 public:
  template <class Look>
  bool operator()(const TFolderSignals& board, Look look) {
    const std::optional<std::uint64_t> count = board.Count();
    const auto now = std::chrono::steady_clock::now();
    if (count && seen_ == count && now - lookedAt_ < kLongestTrust) return false;
    const bool yes = look();
    seen_ = yes ? std::nullopt : count;
    lookedAt_ = now;
    return yes;
  }

 private:
  static constexpr std::chrono::milliseconds kLongestTrust{1000};
  std::optional<std::uint64_t> seen_;
  std::chrono::steady_clock::time_point lookedAt_;
};

}  // namespace symfoware
