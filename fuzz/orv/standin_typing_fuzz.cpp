// Typed values as the stand-in computes them, against a model of the
// server's answer: an interval times or divided by a decimal (exact,
// rounded half away from zero to its last unit, or refused past its
// leading field), two intervals compared by value in their collation, the
// SUM and AVG of a few (and the SUM of the distinct ones), a date literal
// (and a string compared with a date) checked against the calendar and
// its fields extracted, a string compared with an interval read as a
// literal of its fields, SUBSTRING by the standard's start and length, TRIM
// of one character, a quantified comparison (x <op> ANY | SOME | ALL over
// rows with NULLs, or none) as the reading writes it for SQLite. A literal
// the statement's reading refuses is the one the function refuses, whether
// a row reaches it or not.
// The input's bytes choose the values; any difference aborts.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/intervals.h"
#include "standin/symfoware/reading/quantified.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/values/typedfunctions.h"
#include "standin/symfoware/values/typing.h"

namespace {

using TWide = __int128;

constexpr TWide kSecondNanos = 1'000'000'000;
constexpr TWide kDayNanos = kSecondNanos * 86400;
constexpr TWide kMonthsInYear = 12;
// The most a leading field holds, plus one.
constexpr TWide kLeadingLimit = 1'000'000'000;
constexpr int kMostMultiplierDigits = 12;
constexpr int kMostTextCharacters = 8;
constexpr int kPositionSpan = 16;  // starts and lengths from -kPositionSpan/2 on

// Takes the input's bytes one by one; zeros once they run out.
class TBytes {
 public:
  TBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned long long Wide(int bytes) {
    unsigned long long value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | Next();
    return value;
  }
  bool Done() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct TAnswer {
  bool refused = false;
  std::optional<std::string> text;  // nothing for NULL
};

// One value of `sql` with its text parameters bound.
TAnswer Ask(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) std::abort();
  for (size_t i = 0; i < texts.size(); ++i)
    sqlite3_bind_text(statement, static_cast<int>(i + 1), texts[i].c_str(), static_cast<int>(texts[i].size()),
                      SQLITE_TRANSIENT);
  TAnswer answer;
  const int step = sqlite3_step(statement);
  if (step == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
    answer.text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  answer.refused = step != SQLITE_ROW;
  sqlite3_finalize(statement);
  return answer;
}

std::string WideText(TWide value) {
  if (value == 0) return "0";
  std::string digits;
  for (TWide rest = value < 0 ? -value : value; rest > 0; rest /= 10)
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
  return (value < 0 ? "-" : "") + digits;
}

// An interval's kept text from a signed count of months or nanoseconds.
std::string KeptOf(TWide count, bool yearMonth) {
  symfoware::TInterval value;
  value.yearMonth = yearMonth;
  value.negative = count < 0;
  const TWide magnitude = count < 0 ? -count : count;
  value.whole = static_cast<unsigned long long>(yearMonth ? magnitude : magnitude / kSecondNanos);
  value.nanos = yearMonth ? 0 : static_cast<unsigned long long>(magnitude % kSecondNanos);
  return symfoware::KeptIntervalText(value);
}

// A count within an interval's range.
TWide CountOf(TBytes& in, bool yearMonth) {
  const TWide limit = kLeadingLimit * (yearMonth ? kMonthsInYear : kDayNanos);
  const TWide magnitude = static_cast<TWide>(in.Wide(8)) * static_cast<TWide>(in.Wide(2) + 1) % limit;
  return in.Next() % 2 ? -magnitude : magnitude;
}

// (a * n / d) rounded half away from zero, d > 0.
TWide RoundedQuotient(TWide a, TWide d) {
  const TWide magnitude = (a < 0 ? -a : a), whole = magnitude / d, rest = magnitude % d;
  const TWide rounded = whole + (2 * rest >= d ? 1 : 0);
  return a < 0 ? -rounded : rounded;
}

void CheckScaling(sqlite3* db, TBytes& in) {
  const bool yearMonth = in.Next() % 2;
  const bool divide = in.Next() % 2;
  const TWide count = CountOf(in, yearMonth);
  // A multiplier of up to kMostMultiplierDigits digits, some after its point.
  const int digits = 1 + static_cast<int>(in.Next() % kMostMultiplierDigits);
  const int scale = static_cast<int>(in.Next() % static_cast<unsigned>(digits + 1));
  TWide numerator = 0, power = 1;
  for (int i = 0; i < digits; ++i) numerator = numerator * 10 + in.Next() % 10;
  for (int i = 0; i < scale; ++i) power *= 10;
  const bool negative = in.Next() % 2;
  std::string written = WideText(numerator);
  written.insert(0, static_cast<size_t>(std::max(0, scale + 1 - static_cast<int>(written.size()))), '0');
  if (scale > 0) written.insert(written.size() - static_cast<size_t>(scale), ".");
  if (negative) written.insert(0, "-");
  const TAnswer answer = Ask(db, std::string("SELECT STANDIN_INTERVAL_ARITH('") + (divide ? '/' : '*') +
                                     "', ?, ?, 0, 0)",
                             {KeptOf(count, yearMonth), written});
  if (divide && numerator == 0) {
    if (!answer.refused) std::abort();
    return;
  }
  const TWide signedCount = negative ? -count : count;
  const TWide model = divide ? RoundedQuotient(signedCount * power, numerator)
                             : RoundedQuotient(signedCount * numerator, power);
  const TWide limit = kLeadingLimit * (yearMonth ? kMonthsInYear : kDayNanos);
  if (model >= limit || model <= -limit) {
    if (!answer.refused) std::abort();
    return;
  }
  if (answer.refused || answer.text != KeptOf(model, yearMonth)) std::abort();
}

void CheckComparison(sqlite3* db, TBytes& in) {
  const bool yearMonth = in.Next() % 2;
  const TWide a = CountOf(in, yearMonth), b = in.Next() % 4 == 0 ? a : CountOf(in, yearMonth);
  const TAnswer answer =
      Ask(db, std::string("SELECT (? COLLATE ") + symfoware::kIntervalCollation + " < ?) || (? = ? COLLATE " +
                  symfoware::kIntervalCollation + ")",
          {KeptOf(a, yearMonth), KeptOf(b, yearMonth), KeptOf(a, yearMonth), KeptOf(b, yearMonth)});
  const std::string model = std::string(a < b ? "1" : "0") + (a == b ? "1" : "0");
  if (answer.refused || answer.text != model) std::abort();
}

// SUM and AVG of a few intervals of one class, the average rounded half
// away from zero to the last unit.
void CheckTotals(sqlite3* db, TBytes& in) {
  const bool yearMonth = in.Next() % 2;
  const size_t count = 1 + in.Next() % 4;
  std::string rows;
  std::vector<std::string> texts;
  TWide sum = 0;
  std::vector<TWide> values;
  TWide distinctSum = 0;
  for (size_t i = 0; i < count; ++i) {
    // Small enough that their sum stays within the range; now and then
    // one seen before.
    const bool again = !values.empty() && in.Next() % 2;
    const TWide value = again ? values[in.Next() % values.size()] : CountOf(in, yearMonth) / 8;
    if (std::find(values.begin(), values.end(), value) == values.end()) distinctSum += value;
    values.push_back(value);
    sum += value;
    texts.push_back(KeptOf(value, yearMonth));
    rows += std::string(i == 0 ? "" : " UNION ALL ") + "SELECT ? AS V";
  }
  const TAnswer total = Ask(db, "SELECT STANDIN_INTERVAL_SUM(V) FROM (" + rows + ")", texts);
  const TAnswer average = Ask(db, "SELECT STANDIN_INTERVAL_AVG(V) FROM (" + rows + ")", texts);
  // Distinct intervals, each value once.
  const TAnswer distinct = Ask(db, "SELECT STANDIN_INTERVAL_SUM(DISTINCT V) FROM (" + rows + ")", texts);
  if (total.refused || total.text != KeptOf(sum, yearMonth)) std::abort();
  if (distinct.refused || distinct.text != KeptOf(distinctSum, yearMonth)) std::abort();
  if (average.refused || average.text != KeptOf(RoundedQuotient(sum, static_cast<TWide>(count)), yearMonth))
    std::abort();
}

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Whether the statement's reading refuses `call`('<text>'), the literal
// in a condition no row reaches.
bool ReadingRefuses(const std::string& call, const std::string& text) {
  std::string literal = "'";
  for (const char c : text) literal.append(c == '\'' ? 2 : 1, c);
  try {
    symfoware::RefuseLiteralValues("SELECT 1 WHERE 1 = 0 AND X = " + call + '(' + literal + "')");
  } catch (const platform::SqlError&) {
    return true;
  }
  return false;
}

void CheckDate(sqlite3* db, TBytes& in) {
  const int year = static_cast<int>(in.Wide(2) % 10001), month = static_cast<int>(in.Next() % 14),
            day = static_cast<int>(in.Next() % 33);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  const bool valid = year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
  const TAnswer literal = Ask(db, "SELECT STANDIN_DATETIME_OF_DATE(?)", {text});
  const TAnswer extracted = Ask(db, "SELECT STANDIN_EXTRACT('DAY', ?)", {text});
  // A string compared with a date is read as its literal, or refused.
  const TAnswer compared = Ask(db, "SELECT STANDIN_DATETIME_TEXT_DATE(?)", {text});
  // A date's text is no timestamp's.
  const TAnswer timestamp = Ask(db, "SELECT STANDIN_DATETIME_TEXT_TIMESTAMP(?)", {text});
  if (literal.refused == valid || extracted.refused == valid || compared.refused == valid || !timestamp.refused)
    std::abort();
  if (ReadingRefuses("STANDIN_DATETIME_OF_DATE", text) == valid ||
      ReadingRefuses("STANDIN_DATETIME_TEXT_DATE", text) == valid ||
      !ReadingRefuses("STANDIN_DATETIME_TEXT_TIMESTAMP", text))
    std::abort();
  if (valid && (literal.text != text || extracted.text != std::to_string(day) || compared.text != text)) std::abort();
}

// A string compared with an interval of YEAR, YEAR TO MONTH, DAY or DAY TO
// SECOND: its value as a literal of those fields writes it, of any
// leading precision; refused where a field is past its range, a field is
// missing or one follows it.
void CheckIntervalText(sqlite3* db, TBytes& in) {
  struct TFields {
    int code;
    bool yearMonth, range;
  };
  constexpr TFields kFields[] = {{1, true, false}, {7, true, true}, {3, false, false}, {10, false, true}};
  const TFields fields = kFields[in.Next() % std::size(kFields)];
  const bool negative = in.Next() % 2;
  const TWide leading = static_cast<TWide>(in.Wide(4)) % kLeadingLimit;
  // The trailing fields, now and then past their range.
  const int month = static_cast<int>(in.Next() % 13);
  const int hour = static_cast<int>(in.Next() % 25), minute = static_cast<int>(in.Next() % 61),
            second = static_cast<int>(in.Next() % 61);
  const bool extra = in.Next() % 8 == 0;
  std::string text = (negative ? "-" : "") + WideText(leading);
  TWide count = fields.yearMonth ? leading * kMonthsInYear : leading * kDayNanos;
  bool valid = !extra;
  if (fields.range && fields.yearMonth) {
    text += '-' + std::to_string(month);
    count += month;
    valid = valid && month < kMonthsInYear;
  } else if (fields.range) {
    char rest[16];
    std::snprintf(rest, sizeof rest, " %02d:%02d:%02d", hour, minute, second);
    text += rest;
    count += ((static_cast<TWide>(hour) * 60 + minute) * 60 + second) * kSecondNanos;
    valid = valid && hour < 24 && minute < 60 && second < 60;
  }
  if (extra) text += fields.yearMonth ? "-1" : " 1";
  const std::string function = std::string(symfoware::kIntervalTextFunction) + '_' + std::to_string(fields.code);
  const TAnswer answer = Ask(db, "SELECT " + function + "(?)", {text});
  if (answer.refused == valid || ReadingRefuses(function, text) == valid) std::abort();
  if (valid && answer.text != KeptOf(negative ? -count : count, fields.yearMonth)) std::abort();
}

// A short text of ASCII letters, blanks and a character of three bytes.
std::vector<std::string> CharactersFrom(TBytes& in, int most) {
  const char* const kAlphabet[] = {"x", "y", " ", "a", "\xe6\x97\xa5"};
  std::vector<std::string> characters(in.Next() % static_cast<unsigned>(most + 1));
  for (std::string& c : characters) c = kAlphabet[in.Next() % std::size(kAlphabet)];
  return characters;
}

std::string Joined(const std::vector<std::string>& characters, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) text += characters[i];
  return text;
}

void CheckSubstring(sqlite3* db, TBytes& in) {
  const std::vector<std::string> characters = CharactersFrom(in, kMostTextCharacters);
  const long long start = static_cast<long long>(in.Next() % kPositionSpan) - kPositionSpan / 2;
  const bool given = in.Next() % 2;
  const long long length = static_cast<long long>(in.Next() % kPositionSpan) - kPositionSpan / 4;
  const std::string text = Joined(characters, 0, characters.size());
  const TAnswer answer =
      Ask(db, "SELECT STANDIN_SUBSTRING(?, " + std::to_string(start) + (given ? ", " + std::to_string(length) : "") + ")",
          {text});
  if (given && length < 0) {
    if (!answer.refused) std::abort();
    return;
  }
  const long long count = static_cast<long long>(characters.size());
  const long long first = std::max(start, 1LL), end = given ? std::min(start + length, count + 1) : count + 1;
  const std::string model =
      first < end ? Joined(characters, static_cast<size_t>(first - 1), static_cast<size_t>(end - 1)) : std::string();
  if (answer.refused || answer.text != model) std::abort();
}

void CheckTrim(sqlite3* db, TBytes& in) {
  const std::vector<std::string> characters = CharactersFrom(in, kMostTextCharacters);
  const std::vector<std::string> trimmed = CharactersFrom(in, 2);
  const char* const kSides[] = {"BOTH", "LEADING", "TRAILING"};
  const std::string side = kSides[in.Next() % std::size(kSides)];
  const TAnswer answer = Ask(db, "SELECT STANDIN_TRIM('" + side + "', ?, ?)",
                             {Joined(characters, 0, characters.size()), Joined(trimmed, 0, trimmed.size())});
  if (trimmed.size() != 1) {
    if (!answer.refused) std::abort();
    return;
  }
  size_t from = 0, to = characters.size();
  if (side != "TRAILING")
    while (from < to && characters[from] == trimmed[0]) ++from;
  if (side != "LEADING")
    while (to > from && characters[to - 1] == trimmed[0]) --to;
  if (answer.refused || answer.text != Joined(characters, from, to)) std::abort();
}

// x <op> ANY | SOME | ALL (a query of a few small integers or NULLs, now
// and then none) against the standard's three-valued answer.
void CheckQuantified(sqlite3* db, TBytes& in) {
  constexpr unsigned kValues = 4;  // 0 .. kValues - 1, kValues for NULL
  const char* const kSigns[] = {"=", "<>", "!=", "<", "<=", ">", ">="};
  const char* const kQuantifiers[] = {"ANY", "SOME", "ALL"};
  const std::string sign = kSigns[in.Next() % std::size(kSigns)];
  const std::string quantifier = kQuantifiers[in.Next() % std::size(kQuantifiers)];
  const auto value = [&in]() -> std::optional<unsigned> {
    const unsigned v = in.Next() % (kValues + 1);
    return v == kValues ? std::nullopt : std::optional(v);
  };
  const std::optional<unsigned> x = value();
  const size_t count = in.Next() % 4;
  std::string rows = "SELECT NULL AS V WHERE 1 = 0";
  bool someTrue = false, someFalse = false, someUnknown = false;
  for (size_t i = 0; i < count; ++i) {
    const std::optional<unsigned> row = value();
    rows += " UNION ALL SELECT " + (row ? std::to_string(*row) : std::string("NULL"));
    if (!x || !row) {
      someUnknown = true;
      continue;
    }
    const bool holds = sign == "=" ? *x == *row : (sign == "<>" || sign == "!=") ? *x != *row : sign == "<" ? *x < *row
                       : sign == "<=" ? *x <= *row : sign == ">" ? *x > *row : *x >= *row;
    (holds ? someTrue : someFalse) = true;
  }
  const std::optional<std::string> model =
      quantifier == "ALL" ? (someFalse ? std::optional<std::string>("0") : someUnknown ? std::nullopt : std::optional<std::string>("1"))
                          : (someTrue ? std::optional<std::string>("1") : someUnknown ? std::nullopt : std::optional<std::string>("0"));
  const std::string written = "SELECT " + (x ? std::to_string(*x) : std::string("NULL")) + ' ' + sign + ' ' +
                              quantifier + " (SELECT V FROM (" + rows + "))";
  const std::string run = symfoware::WithQuantifiedComparisons(written);
  const TAnswer answer = Ask(db, run, {});
  if (run == written || answer.refused || answer.text != model) std::abort();
  // Written back as it was.
  if (symfoware::QuantifiedWritten(run) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) std::abort();
  symfoware::RegisterIntervalValues(db);
  symfoware::RegisterExactArithmetic(db);
  symfoware::RegisterTypedFunctions(db);
  TBytes in(data, size);
  using TCheck = void (*)(sqlite3*, TBytes&);
  const TCheck checks[] = {CheckScaling, CheckComparison, CheckDate,        CheckSubstring,
                           CheckTrim,    CheckTotals,     CheckIntervalText, CheckQuantified};
  while (!in.Done()) checks[in.Next() % std::size(checks)](db, in);
  sqlite3_close(db);
  return 0;
}
