// The line that ends each statement of a generated DDL script.
#pragma once

namespace testing_objedit {

inline constexpr const char* kSep = "/";

}  // namespace testing_objedit
