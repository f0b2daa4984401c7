/*
 * Holds the generator's rule model and produces the values, row by row. Catalogue type codes
 * become type names and numeric ranges. AssignDefaultRule picks a rule from a column's default,
 * key membership and nullability, and ApplyConstraintHint then refines it from single-column
 * foreign keys and simple check conditions. Before generation, LoadTemplateWords fills the word
 * lists and BuildLinkQueries groups link columns by table. For each row, RowValues asks
 * ColumnValue for every column, and every draw goes through one TDataGenRandom, so the order of
 * the calls decides the values a given engine state yields.
 */
#include "tools/core/fdatagencore.h"

#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "app/core/zarurnum.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

const std::vector<std::string> DataGenRuleNames = {"未指定",         "連番",   "連番(日付)", "乱数値(数値)",
                                                   "乱数値(文字)",   "乱数値(日時)", "選択値",     "固定値",
                                                   "テンプレート",   "リンクテーブル値", "親テーブル値"};
// Indexed by StrType, as ColumnRuleSummary reads it.
const std::vector<std::string> DataGenStringKindNames = {"英字のみ", "数字のみ", "英数字",     "全角文字",
                                                         "URL",      "メールアドレス", "電話番号", "郵便番号"};
const std::vector<std::string> DataGenDateKindNames = {"日時 ( 時刻はランダムにセット )",
                                                       "日付のみ ( 時刻は 0 時固定 )"};

namespace {

constexpr const char* kUpperLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kIntervalCode = "IT";
const std::string kIntervalName = "INTERVAL";
// Digits come first, so a draw below kDigitCount gives only digits and a draw below 36 gives
// digits or capital letters.
constexpr const char* kAlphaNumerics = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// dsFullWidth draws from these entries with equal chance; the last entry is the ideographic space.
const std::vector<std::string> kFullWidthChars = {
    "０", "１", "２", "３", "４", "５", "６", "７", "８", "９", "あ", "い", "う", "え", "お", "か", "き", "く",
    "け", "こ", "さ", "し", "す", "せ", "そ", "た", "ち", "つ", "て", "と", "な", "に", "ぬ", "ね", "の", "は",
    "ま", "や", "ら", "わ", "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ",
    "ソ", "タ", "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ", "マ", "ヤ", "ラ", "ワ", "　"};
// Endings of the generated URLs and mail addresses, one drawn per value.
const std::vector<std::string> kDomainEndings = {".com", ".co.jp", ".ne.jp", ".ac.jp", ".jp", ".net"};
// The type names that count as numeric for default rules, allowed kinds and constraint bounds.
const std::vector<std::string> kNumericTypes = {"INTEGER", "SMALLINT", "NUMERIC",         "DECIMAL",
                                                "FLOAT",   "REAL",     "DOUBLE PRECISION"};
constexpr int kAlphabetCount = 26;
constexpr int kDigitCount = 10;
constexpr int kPercent = 100;
// Width passed to CutToWidth for random strings and for full-width text.
constexpr int kMaxTextBytes = 1024;
// 10 to the 18th still fits in int64_t, so every power of ten used for a draw range is capped
// here.
constexpr int kMaxLengthPower = 18;
// The draw range when neither a to value, a length nor a type range is known.
constexpr int64_t kMaxInt32 = 2147483647;
constexpr double kSmallintLowest = -32768;
constexpr double kIntegerLowest = -2147483648.0;
// For a DECIMAL or NUMERIC of unknown scale, the draw divides by 10 to the 0th through 4th power,
// so a value has up to four decimals.
constexpr int kDecimalShiftDraw = 5;
constexpr int kTelephonePatterns = 5;
// Digit groups of telephone numbers and postal codes.
constexpr int kGroup2 = 2;
constexpr int kGroup3 = 3;
constexpr int kGroup4 = 4;
// URL and mail lengths lose this many letters for their fixed parts, keeping at least
// kUrlMinLetters or kMailMinLetters.
constexpr int kUrlLetterSlack = 10;
constexpr int kUrlMinLetters = 3;
constexpr int kMailMinLetters = 4;
constexpr int kDatagenHoursPerDay = 24;
constexpr int kDatagenMinutesPerHour = 60;
constexpr int kSecondsPerDay = 86400;
constexpr const char* kDefaultShortDate = "yyyy/MM/dd";
constexpr const char* kIsoDate = "yyyy-MM-dd";
constexpr const char* kIsoTimestamp = "yyyy-MM-dd hh:mm:ss";
constexpr const char* kIsoTime = "hh:mm:ss";
constexpr const char* kMidnight = " 00:00:00";
constexpr const char* kTemplateExtension = ".txt";
constexpr const char* kNoDefault = "NULL";

// The ISO forms written by hand: Qt's pattern formatting costs more than a
// whole row's other values.
std::string IsoDate(const QDate& day) {
  // Sixteen bytes hold "yyyy-MM-dd" and its terminating zero.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year(), day.month(), day.day());
  return text;
}
// Appends " hh:mm:ss" to the date, zero-padded and with whole seconds.
std::string IsoTimestamp(const QDateTime& stamp) {
  const QTime time = stamp.time();
  char text[16];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d", time.hour(), time.minute(), time.second());
  return IsoDate(stamp.date()) + text;
}

// Matches "TIMESTAMP" and every type name that starts with it.
bool IsTimestamp(const std::string& type) { return type.rfind("TIMESTAMP", 0) == 0; }
bool IsDateLike(const std::string& type) { return type == "DATE" || IsTimestamp(type); }
bool IsNationalType(const std::string& type) { return type == "NCHAR" || type == "NCHAR VARYING"; }
bool IsCharType(const std::string& type) { return type == "CHAR" || type == "CHAR VARYING"; }


// Multiplies up from 1, so an exponent of 0 or less gives 1; callers keep the exponent at 18 or
// below.
int64_t Power10(int exponent) {
  int64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= kDigitCount;
  return result;
}

// Counts UTF-8 code points by skipping continuation bytes: "あA" is four bytes and two characters.
int CharacterCount(const std::string& text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Only ASCII capitals change; multibyte characters pass untouched.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A k-digit number, never all zeros.
std::string Digits(TDataGenRandom& random, int k) {
  // Next(10^k - 1) + 1 lies in 1 to 10^k - 1, and the text is padded with zeros to k digits: for k
  // = 3, a drawn 6 gives "007".
  std::string text = std::to_string(random.Next(Power10(k) - 1) + 1);
  return std::string(static_cast<size_t>(k) - std::min<size_t>(text.size(), static_cast<size_t>(k)), '0') + text;
}

// NextReal lies below 1, so the added seconds, truncated to whole seconds, stay within the day.
QDateTime DayPlusRandomTime(const QDate& day, TDataGenRandom& random) {
  return QDateTime(day, QTime(0, 0)).addSecs(static_cast<qint64>(random.NextReal() * kSecondsPerDay));
}

std::string ShortDate(const QDate& day, const TDataGenRowInput& input) {
  // An empty or default format takes the hand-written ISO date with slashes in place of dashes;
  // any other format goes through Qt.
  if (input.ShortDateFormat.empty() || input.ShortDateFormat == kDefaultShortDate) {
    std::string text = IsoDate(day);
    std::replace(text.begin(), text.end(), '-', '/');
    return text;
  }
  return day.toString(QString::fromStdString(input.ShortDateFormat.empty() ? std::string(kDefaultShortDate)
                                                                             : input.ShortDateFormat))
      .toStdString();
}

// For example, row 4 with increment 2 and from 1 gives 9. With StrFull on a CHAR(5) and prefix
// "A", the zeros are 5 - 1 - 1 = 3, giving "A0009". The prefix is counted in characters for NCHAR,
// in DisplayWidth for CHAR and as nothing otherwise. The padding is worked out before the
// full-width conversion, and a negative count pads nothing.
std::string SequenceValue(const TColParams& col, int64_t row) {
  const TDataGenColumn& rule = col.Rule;
  const std::string number = DataGenNumberText(static_cast<double>(row) * rule.Marume + rule.NumFrom);
  const std::string prefix = rule.FlgPrefix ? rule.StrPrefix : std::string();
  std::string text;
  if (rule.StrFull) {
    int prefixLength = 0;
    if (rule.FlgPrefix) {
      if (IsNationalType(col.TypeName)) prefixLength = CharacterCount(prefix);
      else if (IsCharType(col.TypeName))
        prefixLength = DisplayWidth(prefix);
    }
    const int zeros = col.Length - static_cast<int>(number.size()) - prefixLength;
    text = prefix + std::string(static_cast<size_t>(std::max(zeros, 0)), '0') + number;
  } else {
    text = prefix + number;
  }
  return IsNationalType(col.TypeName) ? ToFullWidth(text) : text;
}

std::string DateSequenceValue(const TColParams& col, int64_t row, TDataGenRandom& random,
                              const TDataGenRowInput& input) {
  // The random draw happens only in the last branch, so DATE and date-only columns take nothing
  // from `random`.
  const QDate first = col.Rule.DateFrom.date();
  const QDate day = first.addDays(row);
  if (col.TypeName == "DATE") return ShortDate(day, input);
  // Random times stay on the first day: the row number moves only the date-only form.
  if (col.Rule.DateType == kDataGenDateOnly) return IsoDate(day) + kMidnight;
  return IsoTimestamp(DayPlusRandomTime(first, random));
}

// The decimals come from the unit's text. A Marume of 0.25 gives decimals 2, unit 25 and scale
// 100. From 0 to 10 the range is 1000; a drawn 437 is floored to 425 and written as 4.25.
std::string RandomNumberValue(const TColParams& col, TDataGenRandom& random) {
  const TDataGenColumn& rule = col.Rule;
  int decimals = 0;
  int64_t unit = 0;
  if (rule.Marume != 0) {
    const std::string unitText = DataGenNumberText(rule.Marume);
    const size_t point = unitText.find('.');
    decimals = point == std::string::npos ? 0 : static_cast<int>(unitText.size() - point - 1);
    unit = static_cast<int64_t>(std::trunc(rule.Marume * static_cast<double>(Power10(decimals))));
    // A unit too fine for its own text counts as no unit.
    if (unit == 0) decimals = 0;
  }
  // A DECIMAL or NUMERIC of known scale without a unit draws in steps of
  // its last decimal, so no value has more decimals than the column keeps.
  const std::optional<TDataGenTypeRange> type = DataGenTypeRange(col);
  // The column's own steps apply only without a user unit and only for a known positive scale.
  const bool columnSteps = unit == 0 && type && type->Decimals > 0;
  if (columnSteps) decimals = type->Decimals;
  // The draw covers the user's range in steps of the last decimal; without
  // one, what the column holds from the from value on, as wide as 64 bits
  // allow (a finer step over a larger span is drawn from its start).
  const double scale = static_cast<double>(Power10(decimals));
  const auto drawn = [](double span, int64_t widest) {
    return static_cast<int64_t>(std::clamp(std::trunc(span), 0.0, static_cast<double>(widest)));
  };
  int64_t range = 0;
  // When the to value is 0, a declared length comes before the type range: 10^(Length + decimals),
  // capped at 10^18.
  if (rule.NumTo != 0) range = drawn((rule.NumTo - rule.NumFrom) * scale, Power10(kMaxLengthPower));
  else if (col.Length > 0)
    range = Power10(std::min(col.Length + decimals, kMaxLengthPower));
  else if (type)
    range = drawn((type->Above - rule.NumFrom) * scale, columnSteps ? Power10(kMaxLengthPower) : kMaxInt32);
  else
    range = kMaxInt32;
  // Next gives 0 to range - 1, so the from value is the least result and the to value is never
  // reached.
  int64_t r = random.Next(range);
  if (unit != 0) {
    r = (r / unit) * unit;
    return DataGenNumberText(static_cast<double>(r) / scale + rule.NumFrom);
  }
  if (columnSteps) return DataGenNumberText(static_cast<double>(r) / scale + rule.NumFrom);
  // A DECIMAL of scale 0 keeps whole numbers; one of unknown scale takes up to four decimals.
  if (col.TypeName == "DECIMAL" || col.TypeName == "NUMERIC") {
    // A known range means a scale of 0, so Next(1) gives 0 and the value stays whole; an unknown
    // scale divides by 10^0 to 10^4.
    const int shifts = type ? 1 : kDecimalShiftDraw;
    return DataGenNumberText(static_cast<double>(r) / static_cast<double>(Power10(static_cast<int>(random.Next(shifts)))) +
                             rule.NumFrom);
  }
  return DataGenNumberText(static_cast<double>(r) + rule.NumFrom);
}

std::string RandomStringValue(const TColParams& col, TDataGenRandom& random) {
  const TDataGenColumn& rule = col.Rule;
  std::string text;
  // For example, pattern 3 gives "0" with two digits, "-" with three, then "-" with four: the
  // 0dd-ddd-dddd form.
  if (rule.StrType == dsTelephone) {
    // Each group is drawn in its own statement so that the draws keep their order.
    const auto group = [&](int digits) { text += Digits(random, digits); };
    switch (random.Next(kTelephonePatterns)) {
      case 0: text = "03-"; group(kGroup4); break;
      case 1: text = "04-"; group(kGroup4); break;
      case 2: text = "06-"; group(kGroup4); break;
      case 3: text = "0"; group(kGroup2); text += "-"; group(kGroup3); break;
      default: text = "0"; group(kGroup3); text += "-"; group(kGroup2); break;
    }
    text += "-";
    group(kGroup4);
  } else if (rule.StrType == dsPostal) {
    // The postal form: three digits, a dash, four digits.
    text = Digits(random, kGroup3) + "-";
    text += Digits(random, kGroup4);
  } else {
    // StrFull uses the full column length. Otherwise the length is drawn from 1 to the digit count
    // the user gave, which applies to kinds up to dsFullWidth in enum order, or from 1 to the
    // column length. Text that stoll cannot read counts as no digit count, and a length of 0 gives
    // 1.
    int64_t n = col.Length;
    if (!rule.StrFull) {
      int64_t greatest = 0;
      try {
        greatest = rule.StrDigit.empty() ? 0 : std::stoll(rule.StrDigit);
      } catch (const std::exception&) {
        greatest = 0;
      }
      const int64_t m = greatest >= 1 && rule.StrType <= dsFullWidth ? greatest : col.Length;
      n = random.Next(m) + 1;
    }
    // Full-width text is halved, with at least one character; URL and mail lose kUrlLetterSlack
    // letters down to their minimum.
    if (rule.StrType == dsFullWidth) n = std::max<int64_t>(1, n / 2);
    else if (rule.StrType == dsUrl)
      n = std::max<int64_t>(kUrlMinLetters, n - kUrlLetterSlack);
    else if (rule.StrType == dsMail)
      n = std::max<int64_t>(kMailMinLetters, n - kUrlLetterSlack);
    for (int64_t i = 0; i < n; ++i) {
      switch (rule.StrType) {
        case dsDigits: text += kAlphaNumerics[random.Next(kDigitCount)]; break;
        case dsAlphaNumerics: text += kAlphaNumerics[random.Next(kDigitCount + kAlphabetCount)]; break;
        case dsFullWidth:
          text += kFullWidthChars[static_cast<size_t>(random.Next(static_cast<int64_t>(kFullWidthChars.size())))];
          break;
        // The letter kind, URL and mail all draw capital letters here; URL and mail lower them
        // below.
        default: text += kUpperLetters[random.Next(kAlphabetCount)]; break;
      }
    }
    if (rule.StrType == dsUrl) {
      text = "www." + LowerAscii(text) +
             kDomainEndings[static_cast<size_t>(random.Next(static_cast<int64_t>(kDomainEndings.size())))];
    } else if (rule.StrType == dsMail) {
      // k lies in 0 to size - 2, and mail text has at least four letters. For "abcd" with k = 0
      // the result is "ab@bcd" followed by a drawn ending.
      const size_t k = static_cast<size_t>(random.Next(static_cast<int64_t>(text.size()) - 1));
      // The character at k + 2 stands on both sides of the "@".
      text = LowerAscii(text.substr(0, k + 2) + "@" + text.substr(k + 1)) +
             kDomainEndings[static_cast<size_t>(random.Next(static_cast<int64_t>(kDomainEndings.size())))];
    }
  }
  // Every string kind is cut to kMaxTextBytes, then turned full-width for national types.
  text = CutToWidth(text, kMaxTextBytes);
  return IsNationalType(col.TypeName) ? ToFullWidth(text) : text;
}

std::string RandomDateValue(const TColParams& col, TDataGenRandom& random, const TDataGenRowInput& input) {
  const TDataGenColumn& rule = col.Rule;
  // A TIME value is written without zero padding, as "7:5:30", while date-only gives midnight.
  // Hours, minutes and seconds are drawn in that order.
  if (col.TypeName == "TIME") {
    if (rule.DateType == kDataGenDateOnly) return "00:00:00";
    const int64_t hours = random.Next(kDatagenHoursPerDay);
    const int64_t minutes = random.Next(kDatagenMinutesPerHour);
    const int64_t seconds = random.Next(kDatagenMinutesPerHour);
    return std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds);
  }
  const QDate first = rule.DateFrom.date();
  // Next(daysTo) gives 0 to days - 1, so the to date itself is never drawn. A to date equal to or
  // before the from date makes Next give 0, which yields the from date. The day is drawn before
  // the time.
  const QDate day = first.addDays(random.Next(first.daysTo(rule.DateTo.date())));
  if (col.TypeName == "DATE") return ShortDate(day, input);
  if (rule.DateType == kDataGenDateOnly) return IsoDate(day) + kMidnight;
  return IsoTimestamp(DayPlusRandomTime(day, random));
}

// One word comes from each non-empty list, with TempSep only between two words.
std::string TemplateValue(const TColParams& col, TDataGenRandom& random) {
  std::string text;
  if (!col.Words1.empty())
    text = col.Words1[static_cast<size_t>(random.Next(static_cast<int64_t>(col.Words1.size())))];
  if (!col.Words2.empty()) {
    const std::string& word = col.Words2[static_cast<size_t>(random.Next(static_cast<int64_t>(col.Words2.size())))];
    text += (text.empty() ? std::string() : col.Rule.TempSep) + word;
  }
  // Columns without a declared length are not cut.
  return col.Length > 0 ? CutToWidth(text, col.Length) : text;
}

// The formats are tried in order, the user's short date first. A time-only match is put on a fixed
// base day. Text that matches no format throws, and the exception goes through ColumnValue to the
// caller.
QDateTime ParseDateTime(const std::string& text, const TDataGenRowInput& input) {
  const QString value = QString::fromStdString(text).trimmed();
  const QString shortDate =
      QString::fromStdString(input.ShortDateFormat.empty() ? std::string(kDefaultShortDate) : input.ShortDateFormat);
  for (const QString& format : {shortDate + " hh:mm:ss", shortDate + " h:m:s", QString(kIsoTimestamp), shortDate,
                                QString(kIsoDate), QString("h:m:s"), QString(kIsoTime)}) {
    QDateTime parsed = QDateTime::fromString(value, format);
    if (parsed.isValid()) return parsed;
    const QTime time = QTime::fromString(value, format);
    if (time.isValid()) return QDateTime(QDate(1899, 12, 30), time);
  }
  throw std::runtime_error("'" + text + "' is not a valid date and time");
}

}  // namespace

// An unknown code gives an empty name. INTERVAL takes its qualifier from the radix and precision,
// or stays bare when the qualifier is empty.
std::string DataGenTypeName(const std::string& code, int radix, int precision) {
  static const std::map<std::string, std::string> names = {
      {"CH", "CHAR"},     {"CV", "CHAR VARYING"}, {"CN", "NCHAR"},  {"NV", "NCHAR VARYING"},
      {"IN", "INTEGER"},  {"SI", "SMALLINT"},     {"NU", "NUMERIC"}, {"DE", "DECIMAL"},
      {"FL", "FLOAT"},    {"DP", "DOUBLE PRECISION"}, {"RE", "REAL"}, {"TM", "TIMESTAMP"},
      {"DT", "DATE"},     {"TI", "TIME"},         {"BL", "BLOB"}};
  if (code == kIntervalCode) {
    const std::string qualifier = IntervalQualifierText(radix, std::to_string(precision), {});
    return qualifier.empty() ? kIntervalName : kIntervalName + (" " + qualifier);
  }
  auto it = names.find(code);
  return it == names.end() ? std::string() : it->second;
}

bool DataGenIsNumericType(const std::string& typeName) {
  return std::find(kNumericTypes.begin(), kNumericTypes.end(), typeName) != kNumericTypes.end();
}

// Above is exclusive. A DECIMAL(5,2) has scale 2, Above 10^3 = 1000, step 0.01 and lowest -999.99.
// The scale is clamped to 0 through the precision, and a DECIMAL or NUMERIC without a precision
// has no range.
std::optional<TDataGenTypeRange> DataGenTypeRange(const TColParams& col) {
  if (col.TypeName == "SMALLINT") return TDataGenTypeRange{kSmallintLowest, -kSmallintLowest, 0};
  if (col.TypeName == "INTEGER") return TDataGenTypeRange{kIntegerLowest, -kIntegerLowest, 0};
  if ((col.TypeName != "DECIMAL" && col.TypeName != "NUMERIC") || col.Precision <= 0) return std::nullopt;
  const int scale = std::clamp(col.Scale, 0, col.Precision);
  const double above = std::pow(static_cast<double>(kDigitCount), col.Precision - scale);
  const double step = std::pow(static_cast<double>(kDigitCount), -scale);
  return TDataGenTypeRange{-(above - step), above, scale};
}

void AssignDefaultRule(TColParams& col, bool inKey, const QDateTime& now) {
  TDataGenColumn& rule = col.Rule;
  const std::string& type = col.TypeName;
  // The catalogue writes "NULL" for a column without a default.
  const QString defaultText = QString::fromStdString(TrimBlanks(col.DefaultText));
  // The rule is picked in this order: a real default gives a fixed value, then key columns, then
  // NOT NULL columns by type, then nullable text and numbers. Any other column, such as a nullable
  // DATE, keeps its rule. The untrimmed default text goes into Variable.
  if (!defaultText.isEmpty() && defaultText.compare(kNoDefault, Qt::CaseInsensitive) != 0) {
    rule.SetType = dgFixed;
    rule.Variable = {col.DefaultText};
  } else if (inKey) {
    if (IsDateLike(type)) {
      rule.SetType = dgDateSequence;
      rule.DateType = kDataGenDateOnly;
      rule.DateFrom = now;
    } else {
      // Key sequences start at 1 and step by 1. They are zero-filled for every non-numeric type,
      // so text keys keep one width.
      rule.SetType = dgSequence;
      rule.NumFrom = 1;
      rule.Marume = 1;
      rule.StrFull = !DataGenIsNumericType(type);
    }
  } else if (col.NotNull) {
    if (DataGenIsNumericType(type)) rule.SetType = dgRandomNumber;
    else if (type == "DATE" || type == "TIME" || IsTimestamp(type))
      rule.SetType = dgRandomDate;
    else
      rule.SetType = dgRandomString;
  } else if (IsCharType(type) || IsNationalType(type)) {
    rule.SetType = dgRandomString;
  } else if (DataGenIsNumericType(type)) {
    // Test data without numbers tests nothing: a nullable number gets one
    // as a nullable text gets a text.
    rule.SetType = dgRandomNumber;
  }
}

namespace {

// An optional sign, digits and an optional fraction; no exponent and no leading dot.
constexpr const char* kCheckNumber = R"([-+]?\d+(?:\.\d+)?)";

// The column's name as a condition may write it: bare or in double quotes.
QString ColumnPattern(const std::string& column) {
  // The quoted form doubles the inner double quotes, as the name would be written in SQL.
  const QString name = QString::fromStdString(column);
  return "(?:" + QRegularExpression::escape(name) + "|\"" +
         QRegularExpression::escape(QString(name).replace('"', QLatin1String("\"\""))) + "\")";
}

// The whole condition must match, with blanks around it, in any letter case, and across line
// breaks.
QRegularExpression WholeCondition(const QString& pattern) {
  return QRegularExpression("^\\s*" + pattern + "\\s*$",
                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// The values of "C IN ('A', 2)", unquoted; none for any other condition.
std::vector<std::string> InListValues(const QString& condition, const QString& column) {
  // Each item is a quoted string, with '' turned back into ', or a number, followed by a comma or
  // the end. One item that does not match gives no values, so the caller tries the condition as
  // bounds: "C IN ('A', 2)" gives "A" and "2".
  const QRegularExpressionMatch in = WholeCondition(column + "\\s+IN\\s*\\((.*)\\)").match(condition);
  if (!in.hasMatch()) return {};
  static const QRegularExpression kItem(QString(R"(^\s*(?:'((?:[^']|'')*)'|(%1))\s*(?:,|$))").arg(kCheckNumber));
  std::vector<std::string> values;
  QString rest = in.captured(1);
  while (!rest.trimmed().isEmpty()) {
    const QRegularExpressionMatch item = kItem.match(rest);
    if (!item.hasMatch()) return {};
    values.push_back((item.capturedLength(2) > 0 ? item.captured(2) : item.captured(1).replace("''", "'")).toStdString());
    rest = rest.mid(item.capturedLength(0));
  }
  return values;
}

// The bounds a condition of comparisons of the column with numbers, joined
// by AND, or a BETWEEN sets; false for any other condition.
bool NumberBounds(const QString& condition, const QString& column, double step, TDataGenConstraintHint& hint) {
  // BETWEEN bounds are inclusive. Otherwise every AND part must compare the column with a number.
  // A strict bound moves by one step, so at scale 2 "C > 5" sets Lowest to 5.01 and "C < 10" sets
  // Highest to 9.99. The bounds are written only when every part parses, and then both are
  // replaced, even one the condition leaves unset.
  const QRegularExpressionMatch between =
      WholeCondition(column + QString(R"(\s+BETWEEN\s+(%1)\s+AND\s+(%1))").arg(kCheckNumber)).match(condition);
  if (between.hasMatch()) {
    hint.Lowest = between.captured(1).toDouble();
    hint.Highest = between.captured(2).toDouble();
    return true;
  }
  static const QRegularExpression kAnd(R"(\s+AND\s+)", QRegularExpression::CaseInsensitiveOption);
  // ">=" is listed before ">" and "<=" before "<", so the longer operator matches first.
  const QRegularExpression columnFirst = WholeCondition(column + QString(R"(\s*(>=|>|<=|<)\s*(%1))").arg(kCheckNumber));
  const QRegularExpression numberFirst = WholeCondition(QString(R"((%1)\s*(<=|<)\s*)").arg(kCheckNumber) + column);
  TDataGenConstraintHint read;
  for (const QString& part : condition.split(kAnd)) {
    QString op;
    double value = 0;
    if (const QRegularExpressionMatch m = columnFirst.match(part); m.hasMatch()) {
      op = m.captured(1);
      value = m.captured(2).toDouble();
    } else if (const QRegularExpressionMatch n = numberFirst.match(part); n.hasMatch()) {
      op = n.captured(2) == "<" ? ">" : ">=";  // a < C is C > a
      value = n.captured(1).toDouble();
    } else {
      return false;
    }
    if (op.startsWith('>')) read.Lowest = op == ">" ? value + step : value;
    else read.Highest = op == "<" ? value - step : value;
  }
  hint.Lowest = read.Lowest;
  hint.Highest = read.Highest;
  return true;
}

}  // namespace

TDataGenConstraintHint DataGenConstraintHint(const TColParams& col, const std::vector<TForeignKey>& keys,
                                             const std::vector<TCheckConstraint>& checks) {
  TDataGenConstraintHint hint;
  for (const TForeignKey& key : keys)
    if (key.Columns.size() == 1 && key.Columns.front() == col.ColumnName && key.RefColumns.size() == 1) {
      hint.RefSchema = key.RefSchema;
      hint.RefTable = key.RefTable;
      hint.RefColumn = key.RefColumns.front();
    }
  const QString column = ColumnPattern(col.ColumnName);
  // One step of the column's scale: scale 2 gives 0.01 for the strict bounds.
  const double step = 1.0 / static_cast<double>(Power10(col.Scale));
  for (const TCheckConstraint& check : checks) {
    const QString condition = QString::fromStdString(check.Condition);
    // An IN list goes before bounds, and a later check replaces an earlier one's values.
    if (std::vector<std::string> values = InListValues(condition, column); !values.empty())
      hint.Allowed = std::move(values);
    else
      NumberBounds(condition, column, step, hint);
  }
  return hint;
}

void ApplyConstraintHint(TColParams& col, const TDataGenConstraintHint& hint, bool inKey) {
  TDataGenColumn& rule = col.Rule;
  // Key columns and fixed values keep their rule. After that, a link comes before a pick list, and
  // a pick list before a number range.
  if (inKey || rule.SetType == dgFixed) return;
  if (!hint.RefTable.empty()) {
    rule.SetType = dgLink;
    rule.LinkOwner = hint.RefSchema;
    rule.LinkTable = hint.RefTable;
    rule.LinkColumn = hint.RefColumn;
  } else if (!hint.Allowed.empty()) {
    rule.SetType = dgPick;
    rule.Variable = hint.Allowed;
  } else if (hint.Lowest && DataGenIsNumericType(col.TypeName)) {
    rule.SetType = dgRandomNumber;
    // A range starts only from a lowest bound; a highest bound alone changes nothing. BETWEEN 1
    // AND 10 at scale 0 gives from 1 and to 11, so the draw can reach 10.
    rule.NumFrom = *hint.Lowest;
    // The draw stops short of its to value.
    rule.NumTo = hint.Highest ? *hint.Highest + 1.0 / static_cast<double>(Power10(col.Scale)) : 0;
  }
}

std::vector<int32_t> AllowedKinds(const TColParams& col, bool inKey, bool parentMode) {
  const std::string& type = col.TypeName;
  // BLOB and INTERVAL columns can only be left without a rule.
  if (type == "BLOB" || type.find("INTERVAL") != std::string::npos) return {dgNone};
  std::vector<int32_t> kinds;
  // Only nullable columns may have no rule. Key columns get no random, pick or template kinds, and
  // only parent mode offers dgParent.
  if (!col.NotNull) kinds.push_back(dgNone);
  if (IsDateLike(type)) kinds.push_back(dgDateSequence);
  else if (type != "TIME")
    kinds.push_back(dgSequence);
  kinds.push_back(dgFixed);
  if (!inKey) {
    const bool dateTime = type == "TIME" || IsDateLike(type);
    if (DataGenIsNumericType(type)) kinds.push_back(dgRandomNumber);
    else if (!dateTime)
      kinds.push_back(dgRandomString);
    if (dateTime) kinds.push_back(dgRandomDate);
    kinds.push_back(dgPick);
    kinds.push_back(dgTemplate);
  }
  kinds.push_back(dgLink);
  if (parentMode) kinds.push_back(dgParent);
  return kinds;
}

std::string FixedExpressionText(const std::vector<std::string>& lines) {
  std::string text;
  // Lines are joined with single spaces, trimmed, and one trailing comma is dropped: {"1 +", "2,"}
  // gives "1 + 2".
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  text = TrimBlanks(text);
  if (!text.empty() && text.back() == ',') text.pop_back();
  return text;
}

std::string DataGenNumberText(double value) {
  // The digits a double holds for certain.
  constexpr int kNumberDigits = 15;
  // Whole numbers, the most common, without the formatter.
  constexpr double kExactWhole = 1e15;
  // Whole numbers below 10^15 go through int64_t, so 3.0 gives "3". Fractions, larger numbers and
  // negative zero go to PlainDecimalText with 15 digits.
  if (value == std::trunc(value) && std::fabs(value) < kExactWhole && !(value == 0 && std::signbit(value)))
    return std::to_string(static_cast<int64_t>(value));
  return PlainDecimalText(value, kNumberDigits);
}

std::string DoubleQuotedName(const std::string& name) {
  // Inner double quotes are doubled: a"b becomes "a""b".
  std::string text = "\"";
  for (char c : name) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

std::string BuildInsertSQL(const std::vector<TColParams>& cols, const std::string& schema, const std::string& table,
                           const std::string& target) {
  std::string names;
  std::string values;
  // Columns without a rule are left out, and fixed expressions go into the statement as text.
  // Every other column gets ":COL" with its index in `cols`, so the numbers can have gaps: columns
  // none, random, fixed "1" give (:COL1, 1). A non-empty `target` replaces the schema and table.
  for (size_t i = 0; i < cols.size(); ++i) {
    const TColParams& col = cols[i];
    if (col.Rule.SetType == dgNone) continue;
    const char* separator = names.empty() ? "" : ", ";
    names += separator;
    names += DoubleQuotedName(col.ColumnName);
    values += separator;
    values += col.Rule.SetType == dgFixed ? FixedExpressionText(col.Rule.Variable) : ":COL" + std::to_string(i);
  }
  const std::string into = target.empty() ? DoubleQuotedName(schema) + "." + DoubleQuotedName(table) : target;
  return "INSERT INTO " + into + "(" + names + ") VALUES (" + values + ")";
}

void LoadTemplateWords(std::vector<TColParams>& cols, const std::string& shareDir) {
  // A template that cannot be opened leaves the word list as it was. Lines are read as UTF-8,
  // carriage returns are stripped, and only one trailing empty line is dropped; empty lines in
  // between stay as words.
  auto load = [&](const std::string& name, std::vector<std::string>& words) {
    if (name.empty()) return;
    QFile file(QString::fromStdString(shareDir + kDataGenFolder + "/" + name + kTemplateExtension));
    if (!file.open(QIODevice::ReadOnly)) return;
    words.clear();
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (QString line : lines) {
      if (line.endsWith('\r')) line.chop(1);
      words.push_back(line.toStdString());
    }
    if (!words.empty() && words.back().empty()) words.pop_back();
  };
  for (TColParams& col : cols) {
    if (col.Rule.SetType != dgTemplate) continue;
    load(col.Rule.Temp1, col.Words1);
    load(col.Rule.Temp2, col.Words2);
  }
}

std::vector<std::string> BuildLinkQueries(std::vector<TColParams>& cols) {
  std::vector<std::string> keys;
  std::vector<std::vector<std::string>> fields;
  for (TColParams& col : cols) {
    if (col.Rule.SetType != dgLink) continue;
    // The key is the quoted owner and table, or the table alone without an owner. Link columns
    // with the same key share one query: two columns on T and one on U give queries 0 and 1, with
    // query and field indexes (0,0), (0,1) and (1,0).
    const std::string key = (TrimBlanks(col.Rule.LinkOwner).empty() ? std::string()
                                                                    : QuoteIdent(col.Rule.LinkOwner) + ".") +
                            QuoteIdent(col.Rule.LinkTable);
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end()) {
      keys.push_back(key);
      fields.emplace_back();
      it = keys.end() - 1;
    }
    const auto index = static_cast<size_t>(it - keys.begin());
    col.LinkQueryIndex = static_cast<int32_t>(index);
    col.LinkFieldIndex = static_cast<int32_t>(fields[index].size());
    fields[index].push_back(QuoteIdent(col.Rule.LinkColumn));
  }
  std::vector<std::string> queries;
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string list;
    for (const std::string& field : fields[i]) list += (list.empty() ? "" : ", ") + field;
    queries.push_back("SELECT " + list + " FROM " + keys[i]);
  }
  return queries;
}

int64_t TSeededRandom::Next(int64_t n) {
  // Gives 0 to n - 1, and 0 without a draw when n is 0 or less.
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int64_t>(0, n - 1)(Engine);
}

// A real number from 0 up to, but not including, 1.
double TSeededRandom::NextReal() { return std::uniform_real_distribution<double>(0.0, 1.0)(Engine); }

std::string ToFullWidth(const std::string& text) {
  constexpr unsigned char kFirstVisible = 0x21;
  constexpr unsigned char kLastVisible = 0x7E;
  constexpr char16_t kFullWidthOffset = 0xFEE0;
  constexpr char16_t kIdeographicSpace = 0x3000;
  constexpr char16_t kFirstHalfKana = 0xFF61;
  constexpr char16_t kLastHalfKana = 0xFF9F;
  QString wide;
  QString kana;
  // Half-width katakana go over in runs so that a sound mark joins its kana.
  const auto flushKana = [&] {
    // NFKC joins a half-width kana with the voiced mark that follows it, so the pair becomes one
    // full-width character.
    wide += kana.normalized(QString::NormalizationForm_KC);
    kana.clear();
  };
  for (QChar c : QString::fromStdString(text)) {
    const char16_t code = c.unicode();
    if (code >= kFirstHalfKana && code <= kLastHalfKana) {
      kana += c;
      continue;
    }
    flushKana();
    // Visible ASCII moves by 0xFEE0 to its full-width form, and a space becomes the ideographic
    // space; every other character stays as it is.
    if (code == ' ') wide += QChar(kIdeographicSpace);
    else if (code >= kFirstVisible && code <= kLastVisible)
      wide += QChar(static_cast<char16_t>(code + kFullWidthOffset));
    else
      wide += c;
  }
  flushKana();
  return CutToWidth(wide.toStdString(), kMaxTextBytes);
}

TDataGenValue ColumnValue(const TColParams& col, int64_t row, TDataGenRandom& random, const TDataGenRowInput& input,
                          size_t position) {
  const TDataGenColumn& rule = col.Rule;
  // The null draw comes first for every column, fixed and dgNone included, so each column takes
  // one draw. A NullPar of 10 gives null when a 0 to 99 draw falls below 10.
  if (random.Next(kPercent) < rule.NullPar && rule.SetType != dgFixed) return std::nullopt;
  switch (rule.SetType) {
    case dgSequence: return SequenceValue(col, row);
    case dgDateSequence: return DateSequenceValue(col, row, random, input);
    case dgRandomNumber: return RandomNumberValue(col, random);
    case dgRandomString: return RandomStringValue(col, random);
    case dgRandomDate: return RandomDateValue(col, random, input);
    case dgPick: {
      // The index is drawn before the empty check, so an empty list still takes a draw.
      const int64_t k = random.Next(static_cast<int64_t>(rule.Variable.size()));
      if (rule.Variable.empty()) return std::nullopt;
      return rule.Variable[static_cast<size_t>(k)];
    }
    case dgTemplate: return TemplateValue(col, random);
    case dgLink: {
      // `position` is the column's index in `cols`, which indexes LinkValues. Timestamp and TIME
      // values are read through ParseDateTime and written again in ISO form.
      const TDataGenValue value = position < input.LinkValues.size() ? input.LinkValues[position] : std::nullopt;
      if (!value) return std::nullopt;
      if (IsTimestamp(col.TypeName)) return ParseDateTime(*value, input).toString(kIsoTimestamp).toStdString();
      if (col.TypeName == "TIME") return ParseDateTime(*value, input).toString(kIsoTime).toStdString();
      return value;
    }
    case dgParent: {
      // A parent column not among ParentColumns, or with no field in ParentRow, throws.
      const auto it = std::find(input.ParentColumns.begin(), input.ParentColumns.end(), rule.LinkColumn);
      const auto index = static_cast<size_t>(it - input.ParentColumns.begin());
      if (it == input.ParentColumns.end() || index >= input.ParentRow.size())
        throw std::runtime_error("Field '" + rule.LinkColumn + "' not found");
      return input.ParentRow[index];
    }
    default: return std::nullopt;
  }
}

std::vector<TDataGenValue> RowValues(const std::vector<TColParams>& cols, int64_t row, TDataGenRandom& random,
                                     const TDataGenRowInput& input) {
  std::vector<TDataGenValue> values;
  for (size_t i = 0; i < cols.size(); ++i) {
    // Every column is asked, so the draws keep one order. Only columns that BuildInsertSQL binds
    // as ":COL" keep their value, in column order, matching the parameters of the statement.
    TDataGenValue value = ColumnValue(cols[i], row, random, input, i);
    if (cols[i].Rule.SetType != dgNone && cols[i].Rule.SetType != dgFixed) values.push_back(std::move(value));
  }
  return values;
}
