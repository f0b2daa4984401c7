// The directory at the start of a reply body: the body's total length,
// then the offsets of its parts from the body's start (0: the part is
// absent).
#pragma once

#include <stdint.h>

inline constexpr uint32_t CLT_BODY_TOTAL = 0;
inline constexpr uint32_t CLT_BODY_STATUS = 8;
inline constexpr uint32_t CLT_BODY_SQLCA = 12;
inline constexpr uint32_t CLT_BODY_DATA = 16;
inline constexpr uint32_t CLT_BODY_NAMES = 20;
inline constexpr uint32_t CLT_BODY_PER_COLUMN = 24;
inline constexpr uint32_t CLT_BODY_EXT = 28;

// The status part: the result byte.
inline constexpr uint32_t CLT_STATUS_RESULT = 5;
// The status part: the row count (u16).
inline constexpr uint32_t CLT_STATUS_ROWS = 14;
// The SQLCA part: the SQLCODE.
inline constexpr uint32_t CLT_SQLCA_CODE = 12;
// The extension part: where its APINF data and SQL-trace data lie.
inline constexpr uint32_t CLT_EXT_APINF = 8;
inline constexpr uint32_t CLT_EXT_SQLTRC = 20;
// A name: a u16 length and a field of this many bytes.
inline constexpr uint32_t CLT_NAME_FIELD = 30;
