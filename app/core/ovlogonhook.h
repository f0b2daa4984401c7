// ovlogonhook: what the object editors do at each logon, once the
// connection window is up: they look for table rebuilds left part-way.
#pragma once

#include <functional>

class TovConnectionWindow;

using TLogonHook = std::function<void(TovConnectionWindow& window)>;

// Installs the hook (one; a later one replaces it, an empty one removes it).
void SetLogonHook(TLogonHook hook);
// Runs the hook for a new logon, if any. A hook that raises is shown as an
// error message: the logon stands.
void RunLogonHook(TovConnectionWindow& window);
