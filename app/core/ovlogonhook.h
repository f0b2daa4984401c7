// ovlogonhook: what the object editors do at each logon, once the
// connection window is up: they look for table rebuilds left part-way; and
// what they say of a table another program rebuilds before it is deleted.
#pragma once

#include <functional>
#include <string>

class TovConnectionWindow;

using TLogonHook = std::function<void(TovConnectionWindow& window)>;

// Installs the hook (one; a later one replaces it, an empty one removes it).
void SetLogonHook(TLogonHook hook);
// Runs the hook for a new logon, if any. A hook that raises is shown as an
// error message: the logon stands.
void RunLogonHook(TovConnectionWindow& window);

// Why a table cannot be deleted now (another program rebuilds it or asks
// about the way back of its rebuild); empty when it can.
using TTableDeleteHook =
    std::function<std::string(TovConnectionWindow& window, const std::string& schema, const std::string& table)>;
void SetTableDeleteHook(TTableDeleteHook hook);
// Empty too when no hook is installed.
std::string TableDeleteRefusal(TovConnectionWindow& window, const std::string& schema, const std::string& table);
