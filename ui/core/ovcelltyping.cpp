#include "ui/core/ovworkbook.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "app/core/zarur.h"
#include "platform/qstr.h"

// How a typed or pasted text reads in a cell: a number, a date, a date and
// time, or text.

namespace {

constexpr size_t kMaxSignificantDigits = 15;
// Serial numbers count days from 1899-12-30; before 1900-03-01 the
// spreadsheet's calendar differs from the real one, so such dates stay text.
const QDate kSerialEpoch(1899, 12, 30);
const QDate kFirstSerialDate(1900, 3, 1);
constexpr double kMillisecondsPerDay = 86400.0 * 1000.0;

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view WithoutSign(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return text;
}

std::optional<double> NumberOf(const std::string& text) {
  const std::string_view rest = WithoutSign(text);
  const size_t exponent = rest.find_first_of("eE");
  const std::string_view mantissa = rest.substr(0, exponent);
  if (exponent != std::string_view::npos && !AllDigits(WithoutSign(rest.substr(exponent + 1)))) return std::nullopt;
  const size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction))) return std::nullopt;
  // Leading zeros ("007") and digits past the fifteenth would be lost.
  if (whole.size() > 1 && whole[0] == '0') return std::nullopt;
  const std::string digits = std::string(whole) + std::string(fraction);
  const size_t first = digits.find_first_not_of('0');
  if (first != std::string::npos && digits.find_last_not_of('0') - first + 1 > kMaxSignificantDigits) {
    return std::nullopt;
  }
  const std::string plain = text[0] == '+' ? text.substr(1) : text;
  double value = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The program's date texts: the data set's ISO form and the date format the
// user set, each alone or followed by a time.
std::vector<std::string> DateFormats() {
  std::vector<std::string> formats = {"yyyy-MM-dd"};
  if (!ShortDateFormat.empty() && ShortDateFormat != formats[0]) formats.push_back(ShortDateFormat);
  return formats;
}
const char* const kTimeFormats[] = {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm"};

// The fields of a date or time text read by its format, digit by digit:
// "yyyy" four digits, "yy" two (a year of the 1900s), "MM", "dd", "HH",
// "mm", "ss" two, "zzz" three, "M", "d", "H", "m", "s" one or two; other
// characters stand for themselves. Qt's own parser would ask the system's
// time zone for every text; a format with other letters (month names) is
// left to it.
constexpr std::string_view kFieldLetters = "yMdHmsz";
constexpr int kTwoDigitYearBase = 1900;
constexpr int kDecimalBase = 10;
constexpr size_t kMostFieldDigits = 2, kMostMilliDigits = 3;
struct TFields {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Milli = 0;
};
enum class TRead { Read, NoMatch, OtherFormat };

TRead ReadFields(std::string_view text, std::string_view format, TFields& fields) {
  size_t at = 0;
  for (size_t f = 0; f < format.size();) {
    const char letter = format[f];
    if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
      if (kFieldLetters.find(letter) == std::string_view::npos) return TRead::OtherFormat;
      size_t count = 1;
      while (f + count < format.size() && format[f + count] == letter) ++count;
      f += count;
      size_t least = count, most = count;
      if (letter == 'y' && count != 2 && count != 4) return TRead::OtherFormat;
      if (letter == 'z' && count != 1 && count != kMostMilliDigits) return TRead::OtherFormat;
      if (letter != 'y' && letter != 'z' && count > kMostFieldDigits) return TRead::OtherFormat;
      if (count == 1) most = letter == 'z' ? kMostMilliDigits : kMostFieldDigits;
      int value = 0;
      size_t digits = 0;
      while (digits < most && at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * kDecimalBase + (text[at++] - '0');
        ++digits;
      }
      if (digits < least) return TRead::NoMatch;
      switch (letter) {
        case 'y': fields.Year = count == 2 ? kTwoDigitYearBase + value : value; break;
        case 'M': fields.Month = value; break;
        case 'd': fields.Day = value; break;
        case 'H': fields.Hour = value; break;
        case 'm': fields.Minute = value; break;
        case 's': fields.Second = value; break;
        default: fields.Milli = value; break;
      }
      continue;
    }
    if (letter == '\'') return TRead::OtherFormat;
    if (at >= text.size() || text[at] != letter) return TRead::NoMatch;
    ++at;
    ++f;
  }
  return at == text.size() ? TRead::Read : TRead::NoMatch;
}

QDate DateByFormat(std::string_view text, const std::string& format) {
  TFields fields;
  switch (ReadFields(text, format, fields)) {
    case TRead::Read: return QDate(fields.Year, fields.Month, fields.Day);
    case TRead::NoMatch: return {};
    case TRead::OtherFormat: break;
  }
  return QDate::fromString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), Q(format));
}

QTime TimeOf(std::string_view text) {
  for (const char* format : kTimeFormats) {
    TFields fields;
    if (ReadFields(text, format, fields) == TRead::Read) {
      return QTime(fields.Hour, fields.Minute, fields.Second, fields.Milli);
    }
  }
  return {};
}

// A wall-clock date and time as the serial number the cell holds: no zone
// is asked, so every valid time counts (those a daylight-saving change
// skips too) and no cell costs a look at the system's time zone.
double SerialOf(const QDate& date, const QTime& time) {
  return static_cast<double>(kSerialEpoch.daysTo(date)) + time.msecsSinceStartOfDay() / kMillisecondsPerDay;
}

std::optional<TCellValue> DateOf(const std::string& text) {
  // Every date text starts with its year; the rest need no parsing.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  // A time follows the date after the last blank.
  const size_t blank = text.rfind(' ');
  for (const std::string& format : DateFormats()) {
    const QDate date = DateByFormat(text, format);
    if (date.isValid()) {
      if (date < kFirstSerialDate) return std::nullopt;
      return TCellValue{TCellValue::TKind::Date, SerialOf(date, QTime(0, 0)), {}};
    }
    if (blank == std::string::npos) continue;
    const QDate day = DateByFormat(std::string_view(text).substr(0, blank), format);
    if (!day.isValid()) continue;
    const QTime time = TimeOf(std::string_view(text).substr(blank + 1));
    if (!time.isValid()) continue;
    if (day < kFirstSerialDate) return std::nullopt;
    return TCellValue{TCellValue::TKind::DateTime, SerialOf(day, time), {}};
  }
  return std::nullopt;
}

}  // namespace

TCellValue TypedValue(const std::string& text, bool textFormat) {
  if (text.empty()) return {};
  if (textFormat) return TCellValue::OfText(text);
  if (std::optional<double> number = NumberOf(text)) return TCellValue::OfNumber(*number);
  if (std::optional<TCellValue> date = DateOf(text)) return *date;
  return TCellValue::OfText(text);
}
