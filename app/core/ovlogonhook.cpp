/*
 * Keeps one installed hook of each of three kinds in a function-local static and runs it on
 * demand: the logon hook with its errors turned into a message box, the delete check that yields
 * an empty refusal when no hook is set, and the drop wrapper that falls back to running the bare
 * drop.
 */
#include "app/core/ovlogonhook.h"

#include <exception>

#include "app/core/ovabort.h"
#include "app/core/zarur.h"

namespace {

// Built on first use, so a hook set during another file's static initialisation still finds the
// holder ready; empty until a setter stores one.
TLogonHook& InstalledLogonHook() {
  static TLogonHook hook;
  return hook;
}

TTableDeleteHook& InstalledTableDeleteHook() {
  static TTableDeleteHook hook;
  return hook;
}

TTableDropHook& InstalledTableDropHook() {
  static TTableDropHook hook;
  return hook;
}

}  // namespace

// Moving an empty function in clears the hook, so RunLogonHook does nothing from then on.
void SetLogonHook(TLogonHook hook) { InstalledLogonHook() = std::move(hook); }

void RunLogonHook(TovConnectionWindow& window) {
  const TLogonHook& hook = InstalledLogonHook();
  if (!hook) return;
  try {
    hook(window);
  } catch (const EAbort&) {
    // Said already.
  } catch (const std::exception& e) {
    // Only std::exception and its kin become a message here; anything else thrown leaves this
    // call.
    MsgBox(e.what(), MB_ICONERROR);
  }
}

void SetTableDeleteHook(TTableDeleteHook hook) { InstalledTableDeleteHook() = std::move(hook); }

std::string TableDeleteRefusal(TovConnectionWindow& window, const std::string& schema, const std::string& table) {
  const TTableDeleteHook& hook = InstalledTableDeleteHook();
  // Empty means the delete may go on, both as the hook's answer and when no hook is installed.
  return hook ? hook(window, schema, table) : std::string();
}

void SetTableDropHook(TTableDropHook hook) { InstalledTableDropHook() = std::move(hook); }

void DropTable(TovConnectionWindow& window, const std::string& schema, const std::string& table,
               const std::function<void()>& drop) {
  const TTableDropHook& hook = InstalledTableDropHook();
  // With a hook, whether and when `drop` runs is the hook's choice.
  if (hook)
    hook(window, schema, table, drop);
  else
    drop();
}
