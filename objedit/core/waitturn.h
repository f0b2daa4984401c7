// waitturn: a held run that waits its turn. A hold another program's
// write keeps out, or a statement of the run that meets such a write,
// fails with the server's lock wait; the run is rolled back whole and tried
// again from its start, the wait shown and naming the program, until it
// gets through or the user stops waiting.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// A program that runs statements as one transaction holding tables, and
// shows a wait for them.
class THeldRunPort {
 public:
  virtual ~THeldRunPort() = default;
  // Runs `run` as one transaction that holds each of `tables` (written as
  // a statement writes them) against other programs' writes from its
  // start: every statement and read inside it is made in that
  // transaction. Committed when `run` returns true; rolled back when it
  // returns false or raises (its text the reason), and then false.
  virtual bool RunHeld(const std::vector<std::string>& tables, const std::function<bool(std::string& reason)>& run,
                       std::string& reason) = 0;
  // Another program holds `table` (its lock wait's text `held`, which
  // names it) and a held run waits its turn, `waited` so far: shows the
  // wait and whether to go on waiting (false once the user stops it).
  // Without a user to ask, a wait is not gone on with.
  virtual bool WaitForTurn(const std::string& table, const std::string& held, std::chrono::seconds waited) {
    (void)table, (void)held, (void)waited;
    return false;
  }
  // The wait that WaitForTurn showed is over.
  virtual void TurnCame() {}
};

// Whether `reason` is the server's lock wait that ran out.
bool IsLockWait(const std::string& reason);

// RunHeld of `tables` that waits its turn for `table` (as a statement
// writes it). A run that meets the server's lock wait anywhere returns
// false with its text: it is then rolled back and run again, so it sets
// its own state afresh each time it starts. When the user stopped
// waiting, `reason` says so after the wait's last text.
bool RunHeldInTurn(THeldRunPort& port, const std::string& table, const std::vector<std::string>& tables,
                   const std::function<bool(std::string& reason)>& run, std::string& reason);
