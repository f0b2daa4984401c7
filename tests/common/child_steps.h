// A second program in a child process, stepped in turn with its parent:
// each side says when it has done a step and waits for the other's word,
// over a pipe each way.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

class TChildSteps {
 public:
  TChildSteps() : ready_(::pipe(toChild_) == 0 && ::pipe(toParent_) == 0) {}
  ~TChildSteps() {
    for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]})
      if (fd >= 0) ::close(fd);
  }
  TChildSteps(const TChildSteps&) = delete;
  TChildSteps& operator=(const TChildSteps&) = delete;

  bool Ready() const { return ready_; }
  // The child's side.
  bool TellParent() const { return Say(toParent_[1]); }
  bool AwaitParent() const { return Hear(toChild_[0]); }
  // The same while the child goes on: `meanwhile` runs between short
  // looks (a program idle in its event loop).
  template <class F>
  bool AwaitParentWhile(F&& meanwhile) const {
    return AwaitWhile(toChild_[0], std::forward<F>(meanwhile));
  }
  // The parent's side.
  bool TellChild() const { return Say(toChild_[1]); }
  bool AwaitChild() const { return Hear(toParent_[0]); }
  template <class F>
  bool AwaitChildWhile(F&& meanwhile) const {
    return AwaitWhile(toParent_[0], std::forward<F>(meanwhile));
  }
  // Waits for the child; whether it ended with 0.
  static bool EndedWell(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && ExitedWell(status);
  }
  // Whether the child has not ended yet; an ended one is left to EndedWell.
  static bool StillRunning(pid_t child) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }
  // Whether a wait status is that of an end with 0.
  static bool ExitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

 private:
  template <class F>
  static bool AwaitWhile(int fd, F&& meanwhile) {
    pollfd word{fd, POLLIN, 0};
    while (::poll(&word, 1, kLookMillis) == 0) meanwhile();
    return Hear(fd);
  }
  static bool Say(int fd) { return ::write(fd, "x", 1) == 1; }
  static bool Hear(int fd) {
    char word = 0;
    return ::read(fd, &word, 1) == 1;
  }

  static constexpr int kLookMillis = 10;
  int toChild_[2] = {-1, -1};
  int toParent_[2] = {-1, -1};
  bool ready_;
};
