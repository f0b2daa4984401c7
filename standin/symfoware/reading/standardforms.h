// The function the rewriter turns EXTRACT(<field> FROM <value>) into,
// registered on every stand-in connection (functions.h).
#pragma once

namespace symfoware {

// STANDIN_EXTRACT('<field>', value): YEAR, MONTH, DAY, HOUR, MINUTE or
// SECOND of a date, time or timestamp.
inline constexpr char kExtractFunction[] = "STANDIN_EXTRACT";

}  // namespace symfoware
