// The line break of the texts orv builds for the user, the editor and the
// tools' files: the Windows one, as the other editions write it.
#pragma once

#include <cstddef>

inline constexpr char kLineBreak[] = "\r\n";
inline constexpr size_t kLineBreakSize = sizeof(kLineBreak) - 1;
