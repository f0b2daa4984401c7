// What the data grid's units share: measures of its layout, and the guard
// that turns a failed user action into the standard error box.
#pragma once

#include <exception>

#include "app/core/zarur.h"

namespace dbgrid {

// Space around a title's text, and around a cell's text in a width worked
// out from it.
inline constexpr int kTitlePadding = 4;
inline constexpr int kWidthPadding = 4;

// Runs a user action; a data-set error reaches the user as the standard
// error box instead of leaving the event handler.
template <class F>
void Guarded(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    MsgBox(e.what(), MB_OK | MB_ICONERROR);
  }
}

}  // namespace dbgrid
