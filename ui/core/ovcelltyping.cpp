#include "ui/core/ovworkbook.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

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
std::vector<QString> DateFormats() {
  std::vector<QString> formats = {"yyyy-MM-dd"};
  if (!ShortDateFormat.empty() && Q(ShortDateFormat) != formats[0]) formats.push_back(Q(ShortDateFormat));
  return formats;
}
const char* const kTimeFormats[] = {" HH:mm:ss", " HH:mm:ss.zzz", " HH:mm"};

double SerialOf(const QDateTime& moment) {
  return static_cast<double>(kSerialEpoch.daysTo(moment.date())) +
         moment.time().msecsSinceStartOfDay() / kMillisecondsPerDay;
}

std::optional<TCellValue> DateOf(const std::string& text) {
  // Every date text starts with its year; the rest need no parsing.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const QString q = Q(text);
  for (const QString& format : DateFormats()) {
    const QDate date = QDate::fromString(q, format);
    if (date.isValid()) {
      if (date < kFirstSerialDate) return std::nullopt;
      return TCellValue{TCellValue::TKind::Date, SerialOf(QDateTime(date, QTime(0, 0))), {}};
    }
    for (const char* time : kTimeFormats) {
      const QDateTime moment = QDateTime::fromString(q, format + time);
      if (moment.isValid()) {
        if (moment.date() < kFirstSerialDate) return std::nullopt;
        return TCellValue{TCellValue::TKind::DateTime, SerialOf(moment), {}};
      }
    }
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
