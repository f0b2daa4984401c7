// Rows of one letter measured against the narrowest wrap width.
#pragma once

#include <string>

#include "editor/core/DAziverLines.h"

namespace testing_editor {

constexpr int kW = TEditorWrapOption::kMinWrapByte;

inline std::string A(int n, char c = 'a') { return std::string(static_cast<size_t>(n), c); }

}  // namespace testing_editor
