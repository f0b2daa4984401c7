/*
 * Orders interval columns' kept texts by value through a collation registered with SQLite, and
 * turns a value written into an interval column into its kept text. CompareKept reads both texts
 * as kept intervals and ranks them before comparing values. ColumnInterval first reads a string of
 * the qualifier's fields, falls back to a kept interval's text, then fits the result to the
 * qualifier.
 */
#include "standin/symfoware/values/intervalvalues.h"

#include <algorithm>
#include <cstring>

#include "standin/symfoware/values/intervalarith.h"

namespace symfoware {

namespace {

// Year-month intervals order before day-time ones, and both before a text
// that is no interval (compared byte for byte), so the order is total.
enum TIntervalRank { kYearMonthRank, kDayTimeRank, kOtherRank };

int RankOf(const std::optional<TInterval>& value) {
  if (!value) return kOtherRank;
  return value->yearMonth ? kYearMonthRank : kDayTimeRank;
}

// SQLite hands a collation sized bytes that need not end in a zero byte, so each side is viewed by
// its size.
int CompareKept(void*, int aSize, const void* a, int bSize, const void* b) {
  const std::string_view left(static_cast<const char*>(a), static_cast<size_t>(aSize));
  const std::string_view right(static_cast<const char*>(b), static_cast<size_t>(bSize));
  const std::optional<TInterval> x = ReadKeptInterval(left), y = ReadKeptInterval(right);
  const int rankX = RankOf(x), rankY = RankOf(y);
  // Ranks settle the order first, so a year-month interval is never compared by value with a
  // day-time one.
  if (rankX != rankY) return rankX < rankY ? -1 : 1;
  if (x && y) return CompareIntervals(*x, *y);
  const int bytes = std::memcmp(left.data(), right.data(), std::min(left.size(), right.size()));
  if (bytes != 0) return bytes;
  // With equal leading bytes the shorter text orders first: "ab" before "abc".
  return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

}  // namespace

void RegisterIntervalValues(sqlite3* db) {
  sqlite3_create_collation_v2(db, kIntervalCollation, SQLITE_UTF8, nullptr, CompareKept, nullptr);
  RegisterIntervalArithmetic(db);
}

TColumnInterval ColumnInterval(std::string_view written, const TIntervalQualifier& qualifier) {
  TIntervalRead read = ReadIntervalString(written, qualifier);
  // Only a text not in the qualifier's form is tried as a kept interval; any other fault from the
  // first reading stands.
  if (read.fault == TIntervalFault::NotInterval) {
    read.value = ReadKeptInterval(written);
    read.fault = read.value ? TIntervalFault::None : TIntervalFault::NotInterval;
  }
  if (!read.value) return {std::nullopt, read.fault};
  // Fitting gives the column's rounding, or the fault for a value it cannot hold.
  const TIntervalRead fitted = FittedInterval(*read.value, qualifier);
  if (!fitted.value) return {std::nullopt, fitted.fault};
  return {KeptIntervalText(*fitted.value), TIntervalFault::None};
}

}  // namespace symfoware
