// The text of a double as a result row gives it: the shortest that reads
// back as the same number, in the plain or the exponent form, whichever is
// shorter, the plain one on a tie (std::to_chars's own form). A number of a
// few decimals, as most stored amounts and rates are, is written without
// the general search for its shortest digits. An integer's text is written
// two digits at a time, back from the end of its room.
#pragma once

#include <cstddef>
#include <cstdint>

namespace symfoware {

inline constexpr size_t kDoubleTextBytes = 32;

// Writes the text at `out`, which has room for kDoubleTextBytes; returns
// the end of what it wrote.
char* WriteDoubleText(char* out, double value);

// The most an integer's text takes: a sign and 19 digits.
inline constexpr size_t kIntegerTextBytes = 20;

// Writes the decimal text of `value` to end at `end`, which has room for
// kIntegerTextBytes before it; returns where it starts.
char* WriteIntegerText(char* end, std::int64_t value);

}  // namespace symfoware
