/*
 * Reads number texts into a sign, whole digits and fraction digits, keeps them in one normal form,
 * and computes with them digit by digit (compare, add, multiply, divide, round) so no double is
 * involved. NormaliseDecimal ends every producing function, and CompareDecimals relies on that
 * form: no leading whole zeros, no trailing fraction zeros, and zero never negative. The collation
 * registered here parses both texts and compares them as numbers. AddExactDecimals turns number
 * literals too wide for a double into quoted text splices, and RoundedWideLiteral does the same
 * for a rounded literal when it is still too wide.
 */
#include "standin/symfoware/values/decimal.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlmarkers.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/exactaggregate.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/integerarith.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

namespace {

// An exponent beyond this writes no number any column holds.
constexpr long long kLargestExponent = 4096;
// Also the radix of the carries and borrows in the digit-by-digit arithmetic below.
constexpr int kExponentBase = 10;
// SQLite keeps an integer literal of up to this many digits exact.
constexpr size_t kExactIntegerDigits = 18;
const char kNumberBlanks[] = " \t\r\n";

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Strips leading whole zeros and trailing fraction zeros, and drops the sign of zero so "-0.00"
// and "0" compare equal. Example: Whole "007" and Fraction "50" become "7" and "5".
void NormaliseDecimal(TDecimal& number) {
  const size_t first = number.Whole.find_first_not_of('0');
  number.Whole.erase(0, first == std::string::npos ? number.Whole.size() : first);
  const size_t last = number.Fraction.find_last_not_of('0');
  number.Fraction.resize(last == std::string::npos ? 0 : last + 1);
  if (number.Whole.empty() && number.Fraction.empty()) number.Negative = false;
}

// The collation callback: "10" against "9.5" gives 1 even though the bytes order them the other
// way. Two non-numbers fall back to byte order, clamped to -1, 0 or 1.
int CompareCollated(void*, int leftSize, const void* left, int rightSize, const void* right) {
  const std::string_view a(static_cast<const char*>(left), static_cast<size_t>(leftSize));
  const std::string_view b(static_cast<const char*>(right), static_cast<size_t>(rightSize));
  const std::optional<TDecimal> x = ParseDecimal(a), y = ParseDecimal(b);
  // A number comes before a text that is none, as SQLite orders them.
  if (x && y) return CompareDecimals(*x, *y);
  if (x || y) return x ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

std::optional<TDecimal> ParseDecimal(std::string_view text) {
  // After trimming, the text holds at least one character, so the sign test below may index it.
  const size_t first = text.find_first_not_of(kNumberBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kNumberBlanks) - first + 1);
  TDecimal number;
  size_t at = 0;
  if (text[at] == '+' || text[at] == '-') number.Negative = text[at++] == '-';
  while (at < text.size() && IsDecimalDigit(text[at])) number.Whole += text[at++];
  if (at < text.size() && text[at] == '.')
    for (++at; at < text.size() && IsDecimalDigit(text[at]);) number.Fraction += text[at++];
  // A lone sign, a lone point or a bare exponent is no number.
  if (number.Whole.empty() && number.Fraction.empty()) return std::nullopt;
  long long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at >= text.size() || !IsDecimalDigit(text[at])) return std::nullopt;
    for (; at < text.size() && IsDecimalDigit(text[at]); ++at) {
      exponent = exponent * kExponentBase + (text[at] - '0');
      // Checked on each digit, so the accumulation stays far from overflowing long long.
      if (exponent > kLargestExponent) return std::nullopt;
    }
    if (negative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;
  // The point moves by the exponent.
  if (exponent > 0) {
    const size_t moved = static_cast<size_t>(exponent);
    number.Fraction.resize(std::max(number.Fraction.size(), moved), '0');
    number.Whole += number.Fraction.substr(0, moved);
    number.Fraction.erase(0, moved);
  } else if (exponent < 0) {
    // Example "12.5e-3": Whole is padded to "012", all three digits move to the front of Fraction
    // ("0125"), and Whole becomes empty: 0.0125.
    const size_t moved = static_cast<size_t>(-exponent);
    number.Whole.insert(0, std::string(moved > number.Whole.size() ? moved - number.Whole.size() : 0, '0'));
    number.Fraction.insert(0, number.Whole.substr(number.Whole.size() - moved));
    number.Whole.resize(number.Whole.size() - moved);
  }
  NormaliseDecimal(number);
  return number;
}

// std::from_chars ignores the locale; on a text it cannot read it leaves value untouched, so the
// answer is 0.
double PlainDouble(std::string_view plain) {
  double value = 0;
  std::from_chars(plain.data(), plain.data() + plain.size(), value);
  return value;
}

// An empty Whole writes "0", so zero is "0" and one half is "0.5".
std::string DecimalText(const TDecimal& number) {
  std::string text = number.Negative ? "-" : "";
  text += number.Whole.empty() ? "0" : number.Whole;
  if (!number.Fraction.empty()) text += '.' + number.Fraction;
  return text;
}

// A negative scale keeps no fraction digits. Rounding works on the magnitude, so the sign stays as
// it was. Example: 9.995 at scale 2 turns "999" into "000" with the carry, grows to "1000" and
// normalises to 10.
TDecimal RoundedDecimal(TDecimal number, long long scale) {
  const size_t kept = static_cast<size_t>(std::max(0LL, scale));
  if (number.Fraction.size() <= kept) return number;
  const bool up = number.Fraction[kept] >= '5';
  std::string digits = number.Whole + number.Fraction.substr(0, kept);
  if (up) {
    size_t at = digits.size();
    while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
    if (at == 0)
      digits.insert(0, 1, '1');
    else
      ++digits[at - 1];
  }
  number.Whole = digits.substr(0, digits.size() - kept);
  number.Fraction = digits.substr(digits.size() - kept);
  NormaliseDecimal(number);
  return number;
}

// Relies on the normal form: a longer whole part is larger. Fractions without trailing zeros order
// by plain string comparison ("5" after "45", as 0.5 is after 0.45).
int CompareDecimals(const TDecimal& a, const TDecimal& b) {
  if (a.Negative != b.Negative) return a.Negative ? -1 : 1;
  int magnitude = 0;
  if (a.Whole.size() != b.Whole.size())
    magnitude = a.Whole.size() < b.Whole.size() ? -1 : 1;
  else if (const int whole = a.Whole.compare(b.Whole); whole != 0)
    magnitude = whole < 0 ? -1 : 1;
  else if (const int fraction = a.Fraction.compare(b.Fraction); fraction != 0)
    magnitude = fraction < 0 ? -1 : 1;
  return a.Negative ? -magnitude : magnitude;
}

TDecimal AddDecimals(const TDecimal& a, const TDecimal& b) {
  // With the magnitudes ordered, the larger's whole part is at least as long, so the padding below
  // never underflows.
  if (a.Negative != b.Negative) {
    // The smaller magnitude from the larger, with the larger's sign.
    TDecimal left = a, right = b;
    left.Negative = right.Negative = false;
    const bool swap = CompareDecimals(left, right) < 0;
    const TDecimal& big = swap ? right : left;
    const TDecimal& small = swap ? left : right;
    const size_t fraction = std::max(big.Fraction.size(), small.Fraction.size());
    const size_t whole = big.Whole.size();
    const std::string x = big.Whole + big.Fraction + std::string(fraction - big.Fraction.size(), '0');
    const std::string y = std::string(whole - small.Whole.size(), '0') + small.Whole + small.Fraction +
                          std::string(fraction - small.Fraction.size(), '0');
    std::string digits(x.size(), '0');
    int borrow = 0;
    // A negative column digit borrows one from the next column and gets ten added back.
    for (size_t i = x.size(); i-- > 0;) {
      int d = (x[i] - '0') - (y[i] - '0') - borrow;
      borrow = d < 0 ? 1 : 0;
      digits[i] = static_cast<char>('0' + d + borrow * kExponentBase);
    }
    // Whether the larger magnitude is b (swap) or a picks the result's sign.
    TDecimal out{(swap ? b : a).Negative, digits.substr(0, whole), digits.substr(whole)};
    NormaliseDecimal(out);
    return out;
  }
  // Same signs: both operands are padded to a common width, added, and the result keeps a's sign.
  const size_t fraction = std::max(a.Fraction.size(), b.Fraction.size());
  const size_t whole = std::max(a.Whole.size(), b.Whole.size());
  const auto aligned = [&](const TDecimal& n) {
    return std::string(whole - n.Whole.size(), '0') + n.Whole + n.Fraction + std::string(fraction - n.Fraction.size(), '0');
  };
  const std::string x = aligned(a), y = aligned(b);
  std::string digits(x.size(), '0');
  int carry = 0;
  for (size_t i = x.size(); i-- > 0;) {
    const int d = (x[i] - '0') + (y[i] - '0') + carry;
    carry = d / kExponentBase;
    digits[i] = static_cast<char>('0' + d % kExponentBase);
  }
  if (carry) digits.insert(0, 1, '1');
  TDecimal out{a.Negative, digits.substr(0, digits.size() - fraction), digits.substr(digits.size() - fraction)};
  NormaliseDecimal(out);
  return out;
}

// Goes through the decimal text, so the least long long needs no negation.
TDecimal DecimalOfInteger(long long value) {
  TDecimal d;
  const std::string digits = std::to_string(value);
  d.Negative = value < 0;
  d.Whole = digits.substr(d.Negative ? 1 : 0);
  NormaliseDecimal(d);
  return d;
}

TDecimal NegatedDecimal(TDecimal d) {
  if (!d.Whole.empty() || !d.Fraction.empty()) d.Negative = !d.Negative;
  return d;
}

// Schoolbook multiplication over the digits with the point ignored. Each product lands in column
// i+j+1 and its carry moves to i+j at once. The point is then placed by the sum of the fraction
// lengths. Example: 1.2 * 3 computes "036" and places one fraction digit, giving 3.6.
TDecimal MultipliedDecimals(const TDecimal& a, const TDecimal& b) {
  const std::string x = a.Whole + a.Fraction, y = b.Whole + b.Fraction;
  std::vector<int> digits(x.size() + y.size(), 0);
  for (size_t i = x.size(); i-- > 0;)
    for (size_t j = y.size(); j-- > 0;) {
      int& at = digits[i + j + 1];
      at += (x[i] - '0') * (y[j] - '0');
      digits[i + j] += at / kExponentBase;
      at %= kExponentBase;
    }
  std::string text;
  for (const int d : digits) text += static_cast<char>('0' + d);
  const size_t fraction = a.Fraction.size() + b.Fraction.size();
  TDecimal out{a.Negative != b.Negative, text.substr(0, text.size() - fraction), text.substr(text.size() - fraction)};
  NormaliseDecimal(out);
  return out;
}

// Long division: one dividend digit, then zeros, enters the remainder at each step. Each quotient
// digit counts how many times the divisor can be subtracted. Example 1 / 8: the quotient digits
// are "0125" with three zeros appended, giving 0.125.
std::optional<TDecimal> DividedDecimals(const TDecimal& a, const TDecimal& b) {
  if (b.Whole.empty() && b.Fraction.empty()) return std::nullopt;
  // a / b = (A / B) * 10^(scale of b - scale of a), A and B their digits
  // as integers: A's digits, then zeros, divided one at a time.
  const std::string dividend = a.Whole + a.Fraction;
  // Its digits as an integer, without the zeros a fraction below one
  // starts with: the comparisons below go by length first.
  TDecimal divisor{false, b.Whole + b.Fraction, {}};
  NormaliseDecimal(divisor);
  TDecimal remainder;
  std::string quotient;
  size_t significant = 0, extra = 0;
  for (size_t at = 0;; ++at) {
    const bool past = at >= dividend.size();
    // Past the dividend's digits, stops once the remainder is zero with a digit written, or once
    // the significant-digit limit is reached, which cuts toward zero.
    if (past && ((remainder.Whole.empty() && !quotient.empty()) || significant >= kQuotientDigits)) break;
    remainder.Whole += past ? '0' : dividend[at];
    extra += past ? 1 : 0;
    NormaliseDecimal(remainder);
    char digit = '0';
    for (; CompareDecimals(remainder, divisor) >= 0; ++digit)
      remainder = AddDecimals(remainder, NegatedDecimal(divisor));
    quotient += digit;
    if (significant > 0 || digit != '0') ++significant;
  }
  // The quotient's digits after the point: those appended, and the shift.
  const long long scale = static_cast<long long>(extra + a.Fraction.size()) - static_cast<long long>(b.Fraction.size());
  // A negative scale means whole zeros are owed. Example: 1 / 0.01 has quotient "1" and scale -2,
  // giving 100.
  if (scale < 0) quotient.append(static_cast<size_t>(-scale), '0');
  const size_t fraction = static_cast<size_t>(std::max(0LL, scale));
  // Leading zeros so the fraction has its full scale, as for "0125" with scale 3.
  if (quotient.size() < fraction) quotient.insert(0, fraction - quotient.size(), '0');
  TDecimal out{a.Negative != b.Negative, quotient.substr(0, quotient.size() - fraction),
               quotient.substr(quotient.size() - fraction)};
  NormaliseDecimal(out);
  return out;
}

void RegisterExactDecimals(sqlite3* db) {
  // No user data and no destructor are given; CompareCollated needs neither.
  sqlite3_create_collation_v2(db, kDecimalCollation, SQLITE_UTF8, nullptr, CompareCollated, nullptr);
  RegisterExactAggregates(db);
  RegisterExactArithmetic(db);
  RegisterIntegerArithmetic(db);
}

// Counts significant digits before any exponent, leading zeros excluded and trailing ones
// included. A literal with neither point nor exponent is allowed 18; any other literal is allowed
// kDoubleDigits. Example: "1.0000000000000000" has 17 and loses digits.
bool LosesDigits(std::string_view literal) {
  const bool exact = literal.find_first_of(".eE") == std::string_view::npos;
  size_t digits = 0;
  bool significant = false;
  for (const char c : literal) {
    if (c == 'e' || c == 'E') break;
    if (!IsDecimalDigit(c)) continue;
    significant = significant || c != '0';
    if (significant) ++digits;
  }
  return digits > (exact ? kExactIntegerDigits : static_cast<size_t>(kDoubleDigits));
}

std::string RoundedWideLiteral(TDecimal number, long long scale) {
  const bool minus = number.Negative;
  // Rounding to zero drops the minus through NormaliseDecimal. So "-0.001" at scale 2 writes "0",
  // and the line below makes it "-0".
  const std::string text = DecimalText(RoundedDecimal(std::move(number), scale));
  // Still too wide after rounding: handed to TextLiteral instead of being left as a number.
  if (LosesDigits(text)) return TextLiteral(text);
  return minus && text.front() != '-' ? '-' + text : text;
}

// Each qualifying literal gets a splice over begin..wholeEnd. It holds its digits in single
// quotes, with a minus when the literal is negative.
void AddExactDecimals(const std::string& sql, const TStatementReading& reading, std::vector<TSplice>& splices) {
  for (const TNumberLiteral& number : reading.numbers) {
    const std::string_view digits = std::string_view(sql).substr(number.digits, number.end - number.digits);
    // A number glued to a name is part of it.
    const bool glued = (number.digits > 0 && (platform::IsSqlNameChar(sql[number.digits - 1]) || sql[number.digits - 1] == '.')) ||
                       (number.end < sql.size() && platform::IsSqlNameChar(sql[number.end]));
    // A literal already written as its column keeps it (rowkeyfit.h); what
    // goes in before it leaves it.
    const bool written = std::any_of(splices.begin(), splices.end(), [&](const TSplice& splice) {
      // Only a splice with a non-empty span starting at the literal counts.
      return splice.begin == number.begin && splice.end > splice.begin;
    });
    if (glued || written || !LosesDigits(digits)) continue;
    splices.push_back({number.begin, number.wholeEnd,
                       '\'' + std::string(number.negative ? "-" : "") + std::string(digits) + '\''});
  }
}

}  // namespace symfoware
