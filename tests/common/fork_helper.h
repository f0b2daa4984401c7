// Children forked, one after another or beside each other, from a helper
// process that stays as the test was when it made it. A child forked from the test process
// itself copies every page of the test's heap it touches, and the test
// copies them back as it goes on; the helper's heap is tidied once, never
// changes, and is shared by all its children.
#pragma once

#include <malloc.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

class TForkHelper {
 public:
  // `body(n)` runs in the child of case `n`, which exits with what it returns.
  explicit TForkHelper(std::function<int(int)> body) {
    if (::pipe(toHelper_) != 0 || ::pipe(fromHelper_) != 0) return;
    helper_ = ::fork();
    if (helper_ != 0) {
      CloseBoth(toHelper_[0], fromHelper_[1]);
      return;
    }
    CloseBoth(toHelper_[1], fromHelper_[0]);
    // What the test freed is handed back, so that no child walks or copies it.
    ::malloc_trim(0);
    for (TAsk ask; Read(toHelper_[0], ask);) {
      int answer = -1;
      if (ask.what == TAsk::kStart) {
        answer = ::fork();
        if (answer == 0) {
          CloseBoth(toHelper_[0], fromHelper_[1]);
          ::_exit(body(ask.value));
        }
      } else if (::waitpid(ask.value, &answer, 0) != ask.value) {
        answer = -1;
      }
      if (!Write(fromHelper_[1], answer)) break;
    }
    ::_exit(0);
  }
  ~TForkHelper() {
    CloseBoth(toHelper_[1], fromHelper_[0]);
    if (helper_ > 0) ::waitpid(helper_, nullptr, 0);
  }
  TForkHelper(const TForkHelper&) = delete;
  TForkHelper& operator=(const TForkHelper&) = delete;

  bool Ready() const { return helper_ > 0; }
  // Case `n` run in a child of the helper, waited for: the child's wait
  // status, -1 when it could not be run.
  int Run(int n) const {
    const pid_t child = Start(n);
    return child > 0 ? Wait(child) : -1;
  }
  // Case `n` started in a child of the helper, which goes on beside the
  // test: its id, -1 when it could not be started.
  pid_t Start(int n) const { return Ask({TAsk::kStart, n}); }
  // A child Start started, waited for: its wait status, -1 when it could
  // not be waited for.
  int Wait(pid_t child) const { return Ask({TAsk::kWait, child}); }

 private:
  struct TAsk {
    enum TWhat { kStart, kWait } what = kStart;
    int value = 0;
  };
  int Ask(const TAsk& ask) const {
    int answer = -1;
    return Write(toHelper_[1], ask) && Read(fromHelper_[0], answer) ? answer : -1;
  }
  template <class T>
  static bool Write(int fd, const T& value) {
    return ::write(fd, &value, sizeof value) == sizeof value;
  }
  template <class T>
  static bool Read(int fd, T& value) {
    return ::read(fd, &value, sizeof value) == sizeof value;
  }
  static void CloseBoth(int& a, int& b) {
    for (int* fd : {&a, &b})
      if (*fd >= 0) ::close(*fd), *fd = -1;
  }

  int toHelper_[2] = {-1, -1};
  int fromHelper_[2] = {-1, -1};
  pid_t helper_ = -1;
};
