// ovlogonhook: what the object editors do at each logon, once the
// connection window is up: they look for table rebuilds left part-way; and
// what they say of a table another program rebuilds before it is deleted,
// and how its drop is run so that such a program is seen up to the drop.
#pragma once

#include <functional>
#include <stdexcept>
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

// A table's delete refused where its drop runs; what() is the refusal.
class ETableDeleteRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Runs `drop`, the table's DROP, as the installed hook runs it: in one
// transaction holding the table, checked there again (raising
// ETableDeleteRefused). With no hook, `drop` alone.
using TTableDropHook = std::function<void(TovConnectionWindow& window, const std::string& schema,
                                          const std::string& table, const std::function<void()>& drop)>;
void SetTableDropHook(TTableDropHook hook);
void DropTable(TovConnectionWindow& window, const std::string& schema, const std::string& table,
               const std::function<void()>& drop);
