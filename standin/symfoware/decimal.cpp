/*
 * Keeps exact decimal numbers as digit strings, and rewrites SQL so that SQLite does not round
 * long numbers to doubles. ParseDecimal reads text into a TDecimal of sign, whole digits and
 * fraction digits. Every result is normalised, so the other functions can compare and combine the
 * digits directly. RegisterExactDecimals gives a connection a collation that orders such texts by
 * value, along with exact aggregates and arithmetic. WithExactDecimals quotes literals that would
 * lose digits, and in CREATE TABLE and ALTER TABLE it retypes wide DECIMAL and NUMERIC columns as
 * text with that collation, before WithExactExpressions sees the statement.
 */
#include "standin/symfoware/decimal.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlmarkers.h"
#include "standin/symfoware/exactaggregate.h"
#include "standin/symfoware/exactexpr.h"
#include "standin/symfoware/reading.h"

namespace symfoware {

namespace {

// An exponent beyond this writes no number any column holds.
constexpr long long kLargestExponent = 4096;
constexpr int kExponentBase = 10;
// SQLite keeps an integer literal of up to this many digits exact.
constexpr size_t kExactIntegerDigits = 18;
const char kNumberBlanks[] = " \t\r\n";

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Brings a number to the form every comparison and sum expects: "007.50" becomes Whole "7" and
// Fraction "5"; a zero leaves both empty and loses its sign, so -0 equals 0.
void NormaliseDecimal(TDecimal& number) {
  const size_t first = number.Whole.find_first_not_of('0');
  number.Whole.erase(0, first == std::string::npos ? number.Whole.size() : first);
  const size_t last = number.Fraction.find_last_not_of('0');
  number.Fraction.resize(last == std::string::npos ? 0 : last + 1);
  if (number.Whole.empty() && number.Fraction.empty()) number.Negative = false;
}

// Numbers compare by value, so "9.5" comes before "10" and "1.0" equals "1"; two texts that are
// not numbers compare bytewise. The first argument is the collation's unused context.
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

// Whether a literal of these digits would lose some as SQLite reads it.
bool LosesDigits(std::string_view literal) {
  const bool exact = literal.find_first_of(".eE") == std::string_view::npos;
  size_t digits = 0;
  // Leading zeros are not counted, and the exponent ends the count: "0012.50e3" counts 4 digits,
  // weighed against kDoubleDigits because it has a point.
  bool significant = false;
  for (const char c : literal) {
    if (c == 'e' || c == 'E') break;
    if (!IsDecimalDigit(c)) continue;
    significant = significant || c != '0';
    if (significant) ++digits;
  }
  return digits > (exact ? kExactIntegerDigits : static_cast<size_t>(kDoubleDigits));
}

// Where the number literal starting at `at` ends.
size_t LiteralEnd(const std::string& text, size_t at, size_t end) {
  while (at < end && IsDecimalDigit(text[at])) ++at;
  if (at < end && text[at] == '.') ++at;
  while (at < end && IsDecimalDigit(text[at])) ++at;
  if (at < end && (text[at] == 'e' || text[at] == 'E')) {
    size_t exponent = at + 1;
    if (exponent < end && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    // An exponent counts only with a digit after its optional sign: in "1e+x" the literal ends
    // before the "e".
    if (exponent < end && IsDecimalDigit(text[exponent])) {
      at = exponent;
      while (at < end && IsDecimalDigit(text[at])) ++at;
    }
  }
  return at;
}

// strchr also finds the string's terminating null, so '\0' has to be ruled out on its own.
bool IsNumberBlank(char c) { return std::strchr(kNumberBlanks, c) != nullptr && c != '\0'; }

// Whether the "-" or "+" at `at` is a sign, not a subtraction or an
// addition: after an opening, a comma or an operator of the same code span
// (one that starts it follows a literal or a quoted name).
bool SignAt(const std::string& text, size_t at, size_t begin) {
  // In "a - 1" the character before the "-" is "a", so it is a subtraction; in "= -1" or "(-1" it
  // is a sign. A "-" at the span's first character is never a sign.
  if (at <= begin || (text[at] != '-' && text[at] != '+')) return false;
  size_t before = at;
  while (before > begin && IsNumberBlank(text[before - 1])) --before;
  return before > begin && std::strchr("(,=<>+-*/|", text[before - 1]) != nullptr;
}

// A literal with the signs written before it, apart from its digits
// ("- 1", "-(1)", "-(-(1))"): where the whole starts and ends, and whether
// it is negative. Parentheses count only with a sign before them.
struct TSignedLiteral {
  size_t from, to;
  bool negative;
};

// Widens outward one step per loop. A sign before the literal is taken in, and a "-" flips
// negative. A "(" before with a ")" after is taken in only when a sign stands before that "(". For
// "=-(-(1))" it takes in the inner parentheses, the inner "-", the outer parentheses and the outer
// "-", ending with from 1 and to 8, and the two minuses cancel.
TSignedLiteral SignedLiteral(const std::string& text, size_t begin, size_t end, size_t at, size_t literalEnd) {
  TSignedLiteral whole{at, literalEnd, false};
  for (;;) {
    size_t before = whole.from;
    while (before > begin && IsNumberBlank(text[before - 1])) --before;
    if (before <= begin + 1) return whole;
    if (SignAt(text, before - 1, begin)) {
      whole.from = before - 1;
      whole.negative = whole.negative != (text[before - 1] == '-');
      continue;
    }
    if (text[before - 1] != '(') return whole;
    size_t after = whole.to;
    while (after < end && IsNumberBlank(text[after])) ++after;
    size_t sign = before - 1;
    while (sign > begin && IsNumberBlank(text[sign - 1])) --sign;
    if (after >= end || text[after] != ')' || sign <= begin || !SignAt(text, sign - 1, begin)) return whole;
    whole.from = before - 1;
    whole.to = after + 1;
  }
}

// Number literals of one code span that SQLite would round, as text, with
// the signs before them.
std::string QuotedLongLiterals(const std::string& text, size_t begin, size_t end) {
  // Each literal that LosesDigits becomes a string literal of its digits, with its signs and
  // guarding parentheses folded into a leading "-": "x = -(12345678901234567890)" becomes "x =
  // '-12345678901234567890'".
  std::string out;
  size_t copied = begin;
  for (size_t at = begin; at < end;) {
    const bool starts = IsDecimalDigit(text[at]) || (text[at] == '.' && at + 1 < end && IsDecimalDigit(text[at + 1]));
    // Digits that continue a name or follow a point, as in "T1" or "A.5", do not start a literal.
    if (!starts || (at > begin && (platform::IsSqlNameChar(text[at - 1]) || text[at - 1] == '.'))) {
      ++at;
      continue;
    }
    const size_t literalEnd = LiteralEnd(text, at, end);
    // Digits run into name characters, as in "1ABC", are not a number; the characters after them
    // are then skipped as part of a name.
    if (literalEnd < end && platform::IsSqlNameChar(text[literalEnd])) {
      at = literalEnd + 1;
      continue;
    }
    if (LosesDigits(std::string_view(text).substr(at, literalEnd - at))) {
      const TSignedLiteral whole = SignedLiteral(text, begin, end, at, literalEnd);
      out.append(text, copied, whole.from - copied);
      out += '\'' + std::string(whole.negative ? "-" : "") + text.substr(at, literalEnd - at) + '\'';
      copied = whole.to;
      at = whole.to;
      continue;
    }
    at = literalEnd;
  }
  out.append(text, copied, end - copied);
  return out;
}

// The code span's DECIMAL and NUMERIC types of more digits than a double
// holds, declared kept as text. A type follows a column's name: a word
// after "(" or "," is a name, one after AS a cast's type; at the span's
// start it follows the quoted name before it, when there is one.
QString WithTextDecimals(const QString& code, bool afterName) {
  // A DECIMAL(p,s) after a column's name, with p above kDoubleDigits, becomes kDecimalTextType
  // with the same "(p,s)" and a COLLATE of kDecimalCollation. A smaller precision, or a type after
  // AS, stays as written. A type with no precision is weighed as kDefaultDecimalPrecision.
  static const QRegularExpression kType(
      QStringLiteral("\\b(DECIMAL|DEC|NUMERIC)\\b(?:\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"),
      QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype copied = 0;
  for (auto it = kType.globalMatch(code); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    qsizetype before = m.capturedStart();
    while (before > 0 && code[before - 1].isSpace()) --before;
    qsizetype word = before;
    while (word > 0 && (code[word - 1].isLetterOrNumber() || code[word - 1] == '_')) --word;
    // A type straight after punctuation, as in "(DECIMAL", has no word before it and stays as
    // written.
    const bool typed = before == 0 ? afterName
                                   : word < before && code.mid(word, before - word).compare(QLatin1String("AS"),
                                                                                            Qt::CaseInsensitive) != 0;
    const long long precision = m.captured(2).isEmpty() ? kDefaultDecimalPrecision : m.captured(2).toLongLong();
    if (!typed || precision <= kDoubleDigits) continue;
    const bool numeric = m.captured(1).compare(QLatin1String("NUMERIC"), Qt::CaseInsensitive) == 0;
    QString type = QLatin1String(numeric ? kNumericTextType : kDecimalTextType);
    if (!m.captured(2).isEmpty())
      type += '(' + m.captured(2) + (m.captured(3).isEmpty() ? QString() : ',' + m.captured(3)) + ')';
    out += code.mid(copied, m.capturedStart() - copied) + type + " COLLATE " + kDecimalCollation;
    copied = m.capturedEnd();
  }
  return out + code.mid(copied);
}

// Read past the comments before the statement: a type the catalogue keeps
// as exact text must be one SQLite keeps as text too.
bool DeclaresColumns(const std::string& sql) {
  // Most statements name no exact type at all; they need no reading here.
  const auto names = [&](std::string_view word) {
    // Upper-cases each character of the statement before matching, so "numeric" is found too; a
    // hit inside a longer word is sorted out by the reading below.
    return std::search(sql.begin(), sql.end(), word.begin(), word.end(), [](char a, char b) {
             return std::toupper(static_cast<unsigned char>(a)) == b;
           }) != sql.end();
  };
  if (!names("DEC") && !names("NUMERIC")) return false;
  const TStatementReading reading = ReadStatement(sql);
  // Only CREATE TABLE and ALTER TABLE declare columns, and then one of the three type words must
  // stand as a token of its own.
  if (reading.kind != TStatementKind::CreateTable && reading.kind != TStatementKind::AlterTable) return false;
  for (const Token& token : reading.tokens)
    if (IsWordToken(token, {"DEC", "DECIMAL", "NUMERIC"})) return true;
  return false;
}

// Whether the text holds a run of more digits than a double holds.
bool HoldsLongNumber(const std::string& sql) {
  // A point does not end a run, so "1234567.8901234" counts as 14 digits; any other character
  // starts the count again.
  size_t run = 0;
  for (const char c : sql) {
    if (IsDecimalDigit(c)) {
      if (++run > static_cast<size_t>(kDoubleDigits)) return true;
    } else if (c != '.') {
      run = 0;
    }
  }
  return false;
}

}  // namespace

// Accepts an optional sign, digits with an optional point, and an optional exponent, with blanks
// only around the whole. There must be a digit before any exponent, and one after the exponent's
// sign. " -1.25e2 " gives Whole "125" with Negative set.
std::optional<TDecimal> ParseDecimal(std::string_view text) {
  const size_t first = text.find_first_not_of(kNumberBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kNumberBlanks) - first + 1);
  TDecimal number;
  size_t at = 0;
  if (text[at] == '+' || text[at] == '-') number.Negative = text[at++] == '-';
  while (at < text.size() && IsDecimalDigit(text[at])) number.Whole += text[at++];
  if (at < text.size() && text[at] == '.')
    for (++at; at < text.size() && IsDecimalDigit(text[at]);) number.Fraction += text[at++];
  if (number.Whole.empty() && number.Fraction.empty()) return std::nullopt;
  long long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at >= text.size() || !IsDecimalDigit(text[at])) return std::nullopt;
    for (; at < text.size() && IsDecimalDigit(text[at]); ++at) {
      exponent = exponent * kExponentBase + (text[at] - '0');
      // Checked at each digit, so the value stays far from overflow; the bound also limits how
      // many zeros the shift below adds.
      if (exponent > kLargestExponent) return std::nullopt;
    }
    if (negative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;
  // The point moves by the exponent.
  if (exponent > 0) {
    const size_t moved = static_cast<size_t>(exponent);
    // For 1.5e3, the Fraction "5" is padded to "500" and moved whole into Whole, giving "1500".
    number.Fraction.resize(std::max(number.Fraction.size(), moved), '0');
    number.Whole += number.Fraction.substr(0, moved);
    number.Fraction.erase(0, moved);
  } else if (exponent < 0) {
    const size_t moved = static_cast<size_t>(-exponent);
    // For 12.5e-3, Whole is padded to "012", moved in front of the Fraction as "0125", and left
    // empty, giving 0.0125.
    number.Whole.insert(0, std::string(moved > number.Whole.size() ? moved - number.Whole.size() : 0, '0'));
    number.Fraction.insert(0, number.Whole.substr(number.Whole.size() - moved));
    number.Whole.resize(number.Whole.size() - moved);
  }
  NormaliseDecimal(number);
  return number;
}

// An empty Whole is written "0", so a half reads "0.5" and a normalised zero reads "0".
std::string DecimalText(const TDecimal& number) {
  std::string text = number.Negative ? "-" : "";
  text += number.Whole.empty() ? "0" : number.Whole;
  if (!number.Fraction.empty()) text += '.' + number.Fraction;
  return text;
}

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

// Relies on the normalised form. With no leading zeros, a longer Whole is the larger; with no
// trailing zeros, Fractions compare as text ("5" after "49", as 0.5 > 0.49). Negatives reverse the
// order of magnitudes.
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
  if (a.Negative != b.Negative) {
    // The smaller magnitude from the larger, with the larger's sign.
    TDecimal left = a, right = b;
    left.Negative = right.Negative = false;
    const bool swap = CompareDecimals(left, right) < 0;
    const TDecimal& big = swap ? right : left;
    const TDecimal& small = swap ? left : right;
    const size_t fraction = std::max(big.Fraction.size(), small.Fraction.size());
    const size_t whole = big.Whole.size();
    // Both numbers are laid out as digits aligned on the point: 1.5 + -2.25 puts "225" over "150",
    // which gives "075" with the sign of -2.25, so -0.75.
    const std::string x = big.Whole + big.Fraction + std::string(fraction - big.Fraction.size(), '0');
    const std::string y = std::string(whole - small.Whole.size(), '0') + small.Whole + small.Fraction +
                          std::string(fraction - small.Fraction.size(), '0');
    std::string digits(x.size(), '0');
    int borrow = 0;
    for (size_t i = x.size(); i-- > 0;) {
      int d = (x[i] - '0') - (y[i] - '0') - borrow;
      borrow = d < 0 ? 1 : 0;
      // A borrow adds the base back: 2 - 5 becomes 12 - 5 = 7, with 1 borrowed from the next
      // digit.
      digits[i] = static_cast<char>('0' + d + borrow * kExponentBase);
    }
    TDecimal out{(swap ? b : a).Negative, digits.substr(0, whole), digits.substr(whole)};
    NormaliseDecimal(out);
    return out;
  }
  // With equal signs the result keeps a's sign, and a final carry adds a digit: 9.5 + 0.7 sums
  // "95" and "07" to "02" with a carry, giving "102", which is 10.2.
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

// Digit-by-digit long multiplication of both numbers' digits read as integers; the product has as
// many fraction digits as both together. 1.5 × 0.2 is "15" × "2" = "030" with two fraction digits,
// so 0.3.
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

// Nothing for a zero divisor. The dividend's digits are brought down one at a time, then zeros,
// and each quotient digit is found by repeated subtraction. Past the dividend, it stops once the
// remainder is zero or kQuotientDigits significant digits are made. For 1 / 8 it brings down "1",
// then three zeros, giving "0125" with scale 3, which is 0.125.
std::optional<TDecimal> DividedDecimals(const TDecimal& a, const TDecimal& b) {
  if (b.Whole.empty() && b.Fraction.empty()) return std::nullopt;
  // a / b = (A / B) * 10^(scale of b - scale of a), A and B their digits
  // as integers: A's digits, then zeros, divided one at a time.
  const std::string dividend = a.Whole + a.Fraction;
  const TDecimal divisor{false, b.Whole + b.Fraction, {}};
  TDecimal remainder;
  std::string quotient;
  size_t significant = 0, extra = 0;
  for (size_t at = 0;; ++at) {
    const bool past = at >= dividend.size();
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
  // A divisor with more fraction digits shifts the point right: 600 / 0.25 gives "024" with scale
  // -2, so "02400", which is 2400.
  if (scale < 0) quotient.append(static_cast<size_t>(-scale), '0');
  const size_t fraction = static_cast<size_t>(std::max(0LL, scale));
  if (quotient.size() < fraction) quotient.insert(0, fraction - quotient.size(), '0');
  TDecimal out{a.Negative != b.Negative, quotient.substr(0, quotient.size() - fraction),
               quotient.substr(quotient.size() - fraction)};
  NormaliseDecimal(out);
  return out;
}

void RegisterExactDecimals(sqlite3* db) {
  sqlite3_create_collation_v2(db, kDecimalCollation, SQLITE_UTF8, nullptr, CompareCollated, nullptr);
  RegisterExactAggregates(db);
  RegisterExactArithmetic(db);
}

// A statement with no exact type and no long digit run goes straight on. Otherwise only code spans
// are rewritten and other spans are copied as they stand. afterName tells whether a quoted name
// has just ended, so in "AMOUNT" DECIMAL(30) the type counts as a column's.
std::string WithExactDecimals(sqlite3* db, const std::string& sql) {
  const bool declares = DeclaresColumns(sql);
  if (!declares && !HoldsLongNumber(sql)) return WithExactExpressions(db, sql);
  std::string out;
  bool afterName = false;
  for (const platform::SqlSpan& span : platform::SplitSqlSpans(sql)) {
    if (span.kind != platform::SqlSpanKind::Code) {
      out.append(sql, span.begin, span.end - span.begin);
      afterName = span.kind == platform::SqlSpanKind::QuotedName;
      continue;
    }
    std::string code = QuotedLongLiterals(sql, span.begin, span.end);
    if (declares) code = WithTextDecimals(QString::fromStdString(code), afterName).toStdString();
    out += code;
    afterName = false;
  }
  return WithExactExpressions(db, out);
}

}  // namespace symfoware
