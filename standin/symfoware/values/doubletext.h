// The text of a double as a result row gives it: the shortest that reads
// back as the same number, in the plain or the exponent form, whichever is
// shorter, the plain one on a tie (std::to_chars's own form). A number of a
// few decimals, as most stored amounts and rates are, is written without
// the general search for its shortest digits.
#pragma once

#include <cstddef>

namespace symfoware {

inline constexpr size_t kDoubleTextBytes = 32;

// Writes the text at `out`, which has room for kDoubleTextBytes; returns
// the end of what it wrote.
char* WriteDoubleText(char* out, double value);

}  // namespace symfoware
