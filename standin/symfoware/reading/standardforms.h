// The functions the rewriter turns the standard forms into, registered on
// every stand-in connection (values/typedfunctions.h).
#pragma once

namespace symfoware {

// STANDIN_EXTRACT('<field>', value): YEAR, MONTH, DAY, HOUR, MINUTE or
// SECOND of a date, time or timestamp.
inline constexpr char kExtractFunction[] = "STANDIN_EXTRACT";

// A date, time or timestamp literal in a statement the stand-in computes:
// STANDIN_DATETIME_OF_DATE('<text>') and its kin, which keep its type in
// sight (values/typing.h) and check its text.
inline constexpr char kDatetimeOfFunction[] = "STANDIN_DATETIME_OF";

// SUBSTRING(c FROM s [FOR n]) and TRIM([BOTH|LEADING|TRAILING] [x] FROM c)
// as the standard answers them: STANDIN_SUBSTRING(c, s [, n]) and
// STANDIN_TRIM('<side>', c [, x]). SUBSTRING's comma form keeps its name,
// the stand-in's function in place of SQLite's.
inline constexpr char kSubstringFunction[] = "STANDIN_SUBSTRING";
inline constexpr char kSubstringCommaFunction[] = "SUBSTRING";
inline constexpr char kTrimFunction[] = "STANDIN_TRIM";
// POSITION(a IN b) as STANDIN_POSITION(a, b); CHAR_LENGTH and
// CHARACTER_LENGTH under their own names, which SQLite lacks.
inline constexpr char kPositionFunction[] = "STANDIN_POSITION";
inline constexpr const char* kCharLengthFunctions[] = {"CHAR_LENGTH", "CHARACTER_LENGTH"};

}  // namespace symfoware
