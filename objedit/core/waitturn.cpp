#include "objedit/core/waitturn.h"

#include <chrono>


namespace {

// The server's code for a lock waited for in vain.
constexpr const char* kLockWaitCode = "JYP5006E";
constexpr const char* kWaitLineBreak = "\r\n";
constexpr const char* kWaitStopped = "別のプログラムの確定を待つのをやめました。";

}  // namespace

bool IsLockWait(const std::string& reason) { return reason.find(kLockWaitCode) != std::string::npos; }

bool RunHeldInTurn(THeldRunPort& port, const std::string& table, const std::vector<std::string>& tables,
                   const std::function<bool(std::string& reason)>& run, std::string& reason) {
  const auto start = std::chrono::steady_clock::now();
  bool waited = false;
  for (;;) {
    // Whether the hold or a statement of the run met the wait, the run was
    // rolled back whole: nothing of it stands.
    std::string why;
    const bool held = port.RunHeld(tables, run, why);
    if (held || !IsLockWait(why)) {
      if (waited) port.TurnCame();
      reason = why;
      return held;
    }
    waited = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    if (!port.WaitForTurn(table, why, seconds)) {
      port.TurnCame();
      reason = why + kWaitLineBreak + kWaitStopped;
      return false;
    }
  }
}
