// Cell strings written as UTF-8 literals in the tests.
#pragma once

#include "editor/core/heCells.h"

namespace testing_editor {

inline TCellString T(const char* s) { return TCellString::FromUtf8(s); }

}  // namespace testing_editor
