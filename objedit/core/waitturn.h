// waitturn: a held run that waits its turn. A hold another program's
// write keeps out fails with the server's lock wait before anything of the
// run is done; it is tried again, the wait shown and naming the program,
// until the hold is had or the user stops waiting.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TTableCompilePort;

// Whether `reason` is the server's lock wait that ran out.
bool IsLockWait(const std::string& reason);

// RunHeld of `tables` that waits its turn for `table` (as a statement
// writes it); when the user stopped waiting, `reason` says so after the
// wait's last text.
bool RunHeldInTurn(TTableCompilePort& port, const std::string& table, const std::vector<std::string>& tables,
                   const std::function<bool(std::string& reason)>& run, std::string& reason);
