#include "standin/symfoware/values/lengthcheck.h"

#include <sqlite3.h>

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/sqlbackend.h"
#include "platform/textwidth.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/datetimes.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/values/rowkey.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// More shapes than a script alternates; past it the tables each writes
// are looked up again.
constexpr size_t kShapesLookedAt = 256;
const char kCheckFunction[] = "STANDIN_LENGTHS";
const QString kInsertTrigger = QStringLiteral("STANDIN_LENGTH_INSERT ");
const QString kUpdateTrigger = QStringLiteral("STANDIN_LENGTH_UPDATE ");
// A number is kept as its exact column keeps it: an integer column holds
// integers, a DECIMAL or NUMERIC column no more digits after its point than
// its scale; the digits past it are rounded, half away from zero, as the
// server rounds them. SQLite's triggers cannot change the row they fire
// for, nor write a table named with its schema, so a row that does not fit
// is rewritten after its write by a statement of its own.
const char kFitsFunction[] = "STANDIN_FITS";
const char kFitFunction[] = "STANDIN_FIT";
const char kRefitFunction[] = "STANDIN_REFIT";
const QString kFitInsertTrigger = QStringLiteral("STANDIN_LENGTH_FIT_INSERT ");
const QString kFitUpdateTrigger = QStringLiteral("STANDIN_LENGTH_FIT_UPDATE ");
// The fit functions' arguments per column: its value, its scale and
// whether the column keeps its numbers as exact text (after an INSERT, a
// key that is SQLite's row number passes its rule of rowkey.h there).
constexpr int kFitArguments = 3;
// The refit function's: the table's schema and name, and the row.
constexpr int kRefitArguments = 3;
// The row-number key's fit's: its value, the table and the column.
constexpr int kRowKeyFitArguments = 3;
// What every trigger name of the checks starts with.
const QString kTriggerPrefix = QStringLiteral("STANDIN_LENGTH_");
const char* const kNationalCodes[] = {"CN", "NV"};
// The check function's arguments: the table, then for each column its
// name, its limit, the kind of check, its value, and whether a NULL there
// is refused (a key's column too: SQLite lets a NULL into a key; a key that
// is SQLite's row number passes its rule of rowkey.h instead).
constexpr int kColumnArguments = 5;
// The kinds of check and what the limit is to each: a length in display
// columns or in characters, the largest integer (the smallest is one less
// than its negative), the digits before the decimal point.
// A number of no other limit, a date, a time and a timestamp have none;
// an interval's is its fields' number, leading precision and fraction
// digits, one decimal place each (kIntervalLimitBase).
enum TCheckKind {
  kCheckBytes,
  kCheckCharacters,
  kCheckInteger,
  kCheckDecimal,
  kCheckExactDecimal,
  kCheckNumber,
  kCheckDate,
  kCheckTime,
  kCheckTimestamp,
  kCheckInterval
};
struct TIntegerType {
  const char* Code;
  long long Largest;
};
constexpr TIntegerType kIntegerTypes[] = {{"SI", kLargestSmallint}, {"IN", kLargestInteger}};
const char* const kDecimalCodes[] = {"DE", "NU"};
struct TOtherType {
  const char* Code;
  TCheckKind Kind;
};
constexpr TOtherType kOtherTypes[] = {{"FL", kCheckNumber}, {"RE", kCheckNumber}, {"DP", kCheckNumber},
                                      {"DT", kCheckDate},   {"TI", kCheckTime},   {"TM", kCheckTimestamp}};
constexpr double kRadix = 10.0;
constexpr long long kIntervalLimitBase = 10;
// The fit functions' modes: a number column's, one keeping exact text, an
// interval column's, a date, time or timestamp column's (its limit the
// kind of its values; kRowKeyRule and above are a row-number key's rules).
constexpr int kNumberFit = 0;
constexpr int kExactFit = 1;
constexpr int kIntervalFit = -1;
constexpr int kDatetimeFit = -2;
constexpr int kDecimalBase = 10;
// Where the catalogue's checked columns (CheckedColumns) give an interval column's fields.
constexpr int kQualifierColumn = 6;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationBits = 0x80;
// The catalogue's types of the columns a row's checks look at.
constexpr const char* kCheckedTypeCodes[] = {"CH", "CV", "CN", "NV", "SI", "IN", "DE", "NU",
                                             "FL", "RE", "DP", "DT", "TI", "TM", "IT"};

bool CheckedType(const std::string& code) {
  return std::any_of(std::begin(kCheckedTypeCodes), std::end(kCheckedTypeCodes),
                     [&](const char* checked) { return code == checked; });
}

// kCheckedTypeCodes as an SQL list.
std::string CheckedTypeList() {
  std::string list;
  for (const char* code : kCheckedTypeCodes) list += (list.empty() ? "'" : ", '") + std::string(code) + '\'';
  return list;
}

size_t Characters(std::string_view text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & kContinuationMask) != kContinuationBits;
  return count;
}

std::string_view TextOf(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return {text ? text : "", static_cast<size_t>(sqlite3_value_bytes(value))};
}

// The significant digits a double holds for certain: its decimal text to
// this many digits is the number the user wrote.
constexpr int kSignificantDigits = std::numeric_limits<double>::digits10;
// Room for the rest of "d.dddde+xxx": the point, the exponent and the end.
constexpr int kExponentRoom = 16;

// `value` rounded to `scale` digits after the point, half away from zero,
// as its decimal text reads: 1.005 becomes 1.01 although its binary value
// lies a little below.
double RoundedTo(double value, long long scale) {
  if (!std::isfinite(value)) return value;
  char text[kSignificantDigits + kExponentRoom];
  // "d.dddde+x": the digits, then the power of ten of the first (as
  // printf's %.*e writes them).
  const char* const end =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, kSignificantDigits - 1).ptr;
  char digits[kSignificantDigits];
  digits[0] = text[0];
  std::memcpy(digits + 1, text + 2, kSignificantDigits - 1);
  const char* exponent = text + kSignificantDigits + 2;  // past the 'e'
  const bool below = *exponent == '-';
  long long power = 0;
  std::from_chars(exponent + 1, end, power);
  if (below) power = -power;
  // How many of the digits stay before the rounding.
  const long long kept = power + 1 + scale;
  if (kept >= kSignificantDigits) return value;
  if (kept < 0) return 0.0;
  long long whole = 0;
  std::from_chars(digits, digits + kept, whole);
  if (digits[kept] >= '5') ++whole;
  // "<whole>e<-scale>", each a long long's digits and sign at most.
  constexpr size_t kIntegerRoom = std::numeric_limits<long long>::digits10 + 2;
  char rounded[2 * kIntegerRoom + 1];
  char* at = std::to_chars(rounded, rounded + kIntegerRoom, whole).ptr;
  *at++ = 'e';
  at = std::to_chars(at, rounded + sizeof rounded, -scale).ptr;
  double magnitude = 0;
  std::from_chars(rounded, at, magnitude);
  return value < 0 ? -magnitude : magnitude;
}

// Whether an integer column can hold `rounded` as an integer: SQLite's
// integers end at 2^63, a number beyond stays as it is.
bool HeldAsInteger(double rounded) {
  return std::fabs(rounded) < static_cast<double>(std::numeric_limits<sqlite3_int64>::max());
}

// The column's interval qualifier of its check's limit.
TIntervalQualifier IntervalQualifierOf(sqlite3_int64 limit) {
  TIntervalQualifier qualifier =
      IntervalFieldsOfCode(static_cast<int>(limit / (kIntervalLimitBase * kIntervalLimitBase))).value_or(TIntervalQualifier{});
  qualifier.leading = static_cast<int>(limit / kIntervalLimitBase % kIntervalLimitBase);
  qualifier.fraction = static_cast<int>(limit % kIntervalLimitBase);
  return qualifier;
}

// A value written into an interval column as the column keeps it; a
// number is read as the text it was written as, a blob as no interval.
TColumnInterval IntervalOfColumn(sqlite3_value* value, sqlite3_int64 limit) {
  if (sqlite3_value_type(value) == SQLITE_BLOB) return {std::nullopt, TIntervalFault::NotInterval};
  return ColumnInterval(TextOf(value), IntervalQualifierOf(limit));
}

// A value written into a date, time or timestamp column of `kind` (a
// TDatetimeKind) as the column keeps it; nothing for a value that is none
// of its type.
std::optional<std::string> DatetimeOfColumn(sqlite3_value* value, sqlite3_int64 kind) {
  if (sqlite3_value_type(value) != SQLITE_TEXT) return std::nullopt;
  return ColumnDatetimeText(TextOf(value), static_cast<TDatetimeKind>(kind));
}

// Whether a value is as its column of `scale` keeps it: no number with
// more digits after its point, none at all in a column of scale 0 (unless
// no integer can hold it); an interval, a date, a time or a timestamp in
// its one text. Rounding a value that does not fit makes one that does,
// so a row is rewritten once.
bool Fits(sqlite3_value* value, sqlite3_int64 scale, int mode) {
  if (mode == kDatetimeFit) {
    // A value of no date, time or timestamp of the column is the check's to refuse.
    const std::optional<std::string> kept = DatetimeOfColumn(value, scale);
    return !kept || TextOf(value) == *kept;
  }
  if (mode == kIntervalFit) {
    // A text that is no interval of the column is the check's to refuse.
    const std::optional<std::string> kept = IntervalOfColumn(value, scale).text;
    return sqlite3_value_type(value) == SQLITE_NULL || !kept ||
           (sqlite3_value_type(value) == SQLITE_TEXT && TextOf(value) == *kept);
  }
  if (mode == kExactFit) {
    // A text that is no number is the check's to refuse.
    const std::optional<TDecimal> number = ParseDecimal(TextOf(value));
    return sqlite3_value_type(value) == SQLITE_NULL || !number ||
           (sqlite3_value_type(value) == SQLITE_TEXT && TextOf(value) == DecimalText(RoundedDecimal(*number, scale)));
  }
  if (sqlite3_value_type(value) != SQLITE_FLOAT) return true;
  const double d = sqlite3_value_double(value);
  const double rounded = RoundedTo(d, scale);
  if (scale == 0) return !HeldAsInteger(rounded);
  return rounded == d;
}

// A row-number key that came without a value given its default, as the
// stand-in's own statement; the refusal of the row where it has none or
// the default fails.
std::optional<std::string> FilledRowKey(sqlite3_context* context, const TRowKeyMarks::TUnkeyed& unkeyed,
                                        sqlite3_value* key) {
  if (unkeyed.fill.empty()) return unkeyed.refusal;
  sqlite3* db = sqlite3_context_db_handle(context);
  const TOwnStatements own(db);
  SqliteStatement fill(db, unkeyed.fill);
  if (!fill.Ok()) return fill.Error();
  fill.Bind(1, key);
  if (fill.Step() != SQLITE_DONE) return fill.Error();
  return std::nullopt;
}

// STANDIN_FITS(value, scale, exact, ...): 1 when every value fits its column.
// After an INSERT a key that is SQLite's row number passes its rule where
// an integer column passes "not exact", and fails the row that came
// without it (rowkey.h).
void FitsValues(sqlite3_context* context, int argc, sqlite3_value** argv) {
  bool fit = true;
  for (int at = 0; at + kFitArguments <= argc; at += kFitArguments) {
    const int exact = sqlite3_value_int(argv[at + 2]);
    if (exact >= kRowKeyRule)
      if (const std::optional<TRowKeyMarks::TUnkeyed> unkeyed =
              static_cast<TRowKeyMarks*>(sqlite3_user_data(context))->Unkeyed(exact - kRowKeyRule, argv[at]))
        if (const std::optional<std::string> refusal = FilledRowKey(context, *unkeyed, argv[at]))
          return sqlite3_result_error(context, refusal->c_str(), static_cast<int>(refusal->size()));
    fit = fit && Fits(argv[at], sqlite3_value_int64(argv[at + 1]), exact);
  }
  sqlite3_result_int(context, fit ? 1 : 0);
}

// STANDIN_FIT(value, scale, exact): the value as its column keeps it.
void FitValue(sqlite3_context* context, int, sqlite3_value** argv) {
  const sqlite3_int64 scale = sqlite3_value_int64(argv[1]);
  const int mode = sqlite3_value_int(argv[2]);
  if (Fits(argv[0], scale, mode)) return sqlite3_result_value(context, argv[0]);
  if (mode == kIntervalFit || mode == kDatetimeFit) {
    const std::string text =
        mode == kIntervalFit ? *IntervalOfColumn(argv[0], scale).text : *DatetimeOfColumn(argv[0], scale);
    return sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  if (mode == kExactFit) {
    const std::string text = DecimalText(RoundedDecimal(*ParseDecimal(TextOf(argv[0])), scale));
    return sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  const double rounded = RoundedTo(sqlite3_value_double(argv[0]), scale);
  if (scale == 0) return sqlite3_result_int64(context, static_cast<sqlite3_int64>(rounded));
  sqlite3_result_double(context, rounded);
}

// STANDIN_ROWKEY_FIT(value, table, column): SQLite takes no fraction or
// text into its row number, so the key's value is made the integer the
// column's own fit and range check would make of it before SQLite sees it.
void FitRowKey(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const int type = sqlite3_value_type(argv[0]) == SQLITE_BLOB ? SQLITE_BLOB : sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_INTEGER) return sqlite3_result_int64(context, sqlite3_value_int64(argv[0]));
  const double rounded = type == SQLITE_FLOAT ? RoundedTo(sqlite3_value_double(argv[0]), 0) : 0.0;
  if (type == SQLITE_FLOAT && HeldAsInteger(rounded))
    return sqlite3_result_int64(context, static_cast<sqlite3_int64>(rounded));
  const std::string message = std::string(type == SQLITE_FLOAT ? kOutOfRangeValue : kNotOfColumnType) +
                              std::string(TextOf(argv[1])) + '.' + std::string(TextOf(argv[2]));
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// The refits running on this thread, by table and row: a row whose refit
// fires its own refit again is in a column whose storage cannot keep the
// value as its type declares (a file made while such a column was
// declared wrongly), and is refused rather than rewritten without end.
thread_local std::set<std::pair<std::string, sqlite3_int64>> tRunningRefits;

// A refit's UPDATE of the row `row`: its failure's message, if any; the
// first column of a row it returns into `value`.
std::optional<std::string> RunOnRow(sqlite3* db, const std::string& sql, sqlite3_value* row, int& value) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_value(statement, 1, row);
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) value = sqlite3_column_int(statement, 0);
  }
  std::optional<std::string> failure;
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) failure = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  return failure;
}

// STANDIN_REFIT(schema, table, rowid): runs the UPDATE of one row that
// makes its values fit, as the session's checks built it for that table
// (none for a table it built none for); its failure, the range check of a
// rounded value among others, fails the write that fired it. Where the
// table has no update triggers, it checks the rounded values and the row
// as they would. It takes no text to run: what it runs is the stand-in's own.
void RefitRow(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3* db = sqlite3_context_db_handle(context);
  const auto* refits =
      static_cast<const std::map<std::pair<QString, QString>, TLengthChecks::TRefit>*>(sqlite3_user_data(context));
  const QString schema = QString::fromUtf8(TextOf(argv[0])), table = QString::fromUtf8(TextOf(argv[1]));
  const auto refit = refits->find({schema, table});
  if (refit == refits->end()) return sqlite3_result_null(context);
  const TOwnStatements own(db);
  const TLengthChecks::TRefit& statements = refit->second;
  const std::pair<std::string, sqlite3_int64> running{statements.update, sqlite3_value_int64(argv[2])};
  const std::string cannotKeep = kNotOfColumnType + table.toStdString();
  if (!tRunningRefits.insert(running).second)
    return sqlite3_result_error(context, cannotKeep.c_str(), static_cast<int>(cannotKeep.size()));
  int misfit = 0;
  std::optional<std::string> failure =
      RunOnRow(db, statements.checked.empty() ? statements.update : statements.checked, argv[2], misfit);
  if (!failure && misfit) failure = cannotKeep;
  tRunningRefits.erase(running);
  if (!failure) return sqlite3_result_null(context);
  sqlite3_result_error(context, failure->c_str(), static_cast<int>(failure->size()));
}

// Whether a number has more digits before its point than `digits`.
bool PastWholeDigits(double value, sqlite3_int64 digits) {
  return std::fabs(value) >= std::pow(kRadix, static_cast<double>(digits));
}

// Whether a number lies outside its column's type; text that is no number
// is not a number's to refuse.
// Whether an integer lies past an integer column's limit.
bool IntegerPastLimit(sqlite3_int64 n, sqlite3_int64 limit) { return n > limit || n < -limit - 1; }

// The refusal of a text by a character or byte column, or nullptr.
const char* WidthRefusal(std::string_view text, int kind, sqlite3_int64 limit) {
  const size_t width = kind == kCheckCharacters ? Characters(text) : static_cast<size_t>(TextColumns(text));
  return width > static_cast<size_t>(limit) ? kTooLongValue : nullptr;
}

// The refusal of a text by an exact decimal column: its digits before the
// point as written, rounding comes after; or nullptr.
const char* ExactDecimalRefusal(std::string_view text, sqlite3_int64 limit) {
  const std::optional<TDecimal> exact = ParseDecimal(text);
  if (!exact) return kNotOfColumnType;
  return static_cast<sqlite3_int64>(exact->Whole.size()) > limit ? kOutOfRangeValue : nullptr;
}

bool OutOfRange(sqlite3_value* value, int kind, sqlite3_int64 limit) {
  const int type = sqlite3_value_numeric_type(value);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
  if (kind == kCheckInteger) {
    if (type == SQLITE_INTEGER) {
      return IntegerPastLimit(sqlite3_value_int64(value), limit);
    }
    // The value as the column keeps it, rounded to an integer.
    const double d = RoundedTo(sqlite3_value_double(value), 0);
    return d > static_cast<double>(limit) || d < -static_cast<double>(limit) - 1;
  }
  return PastWholeDigits(sqlite3_value_double(value), limit);
}

// The kind of the values of a date, time or timestamp column's check.
TDatetimeKind DatetimeKindOf(int kind) {
  return kind == kCheckDate ? TDatetimeKind::Date : kind == kCheckTime ? TDatetimeKind::Time : TDatetimeKind::Timestamp;
}

// The kind of the values of a date, time or timestamp column of the
// catalogue's type `code`; nothing for another type.
std::optional<TDatetimeKind> DatetimeColumnKind(const std::string& code) {
  for (const TOtherType& t : kOtherTypes)
    if (code == t.Code && t.Kind != kCheckNumber) return DatetimeKindOf(t.Kind);
  return std::nullopt;
}

// Whether a value can be one of a date, time or timestamp column: a text
// of a value of that type as its literal writes it ('2024-01-31' no
// timestamp, '2024-01-31 10:00:00' no date), which the column keeps in
// that value's one text.
bool OfDateType(sqlite3_value* value, int kind) {
  return sqlite3_value_type(value) == SQLITE_TEXT && IsColumnDatetime(TextOf(value), DatetimeKindOf(kind));
}

// The refusal of an interval column's value of `fault`, or nullptr.
const char* IntervalRefusal(TIntervalFault fault) {
  if (fault == TIntervalFault::None) return nullptr;
  return fault == TIntervalFault::Overflow ? kOutOfRangeValue : kNotOfColumnType;
}

// The text an interval column keeps of a value written into it: its type
// names INT, so SQLite's affinity makes a number of a text that reads as
// one, an integer of a number that is one ('1e2' is 100).
std::string IntervalColumnText(sqlite3_value* value) {
  if (sqlite3_value_numeric_type(value) == SQLITE_FLOAT) {
    const double d = sqlite3_value_double(value);
    if (HeldAsInteger(d) && d == std::trunc(d)) return std::to_string(static_cast<sqlite3_int64>(d));
  }
  return std::string(TextOf(value));
}

// The refusal of a value (not NULL) its column's check does not pass, or
// nullptr.
const char* ValueRefusal(sqlite3_value* value, int kind, sqlite3_int64 limit) {
  const bool number = kind == kCheckInteger || kind == kCheckDecimal || kind == kCheckNumber;
  // The column's affinity has made a number of every text that reads as one.
  const int type = sqlite3_value_type(value);
  if (kind == kCheckExactDecimal) return ExactDecimalRefusal(TextOf(value), limit);
  if (number && type != SQLITE_INTEGER && type != SQLITE_FLOAT) return kNotOfColumnType;
  if (kind == kCheckInteger || kind == kCheckDecimal) return OutOfRange(value, kind, limit) ? kOutOfRangeValue : nullptr;
  if (kind == kCheckDate || kind == kCheckTime || kind == kCheckTimestamp)
    return OfDateType(value, kind) ? nullptr : kNotOfColumnType;
  if (kind == kCheckInterval) return IntervalRefusal(IntervalOfColumn(value, limit).fault);
  if (kind == kCheckNumber) return nullptr;
  return WidthRefusal(TextOf(value), kind, limit);
}

// Checks one column's value: false with the statement failed by its
// refusal, named by `table` and `column`.
bool CheckColumn(sqlite3_context* context, TRowKeyMarks& marks, std::string_view table, std::string_view column,
                 sqlite3_int64 limit, int kind, int nullRule, sqlite3_value* value) {
  // A key that is SQLite's row number has its row marked (rowkey.h).
  if (nullRule >= kRowKeyRule) marks.Mark(nullRule - kRowKeyRule, value);
  const char* refusal = sqlite3_value_type(value) == SQLITE_NULL ? (nullRule != 0 ? kNullValue : nullptr)
                                                                 : ValueRefusal(value, kind, limit);
  if (!refusal) return true;
  const std::string message = std::string(refusal) + std::string(table) + '.' + std::string(column);
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
  return false;
}

}  // namespace

// A row's insert check kept by its number, which its call names in place
// of each column's name, limit, kind and rule: the trigger is the row's
// values alone, which every statement inserting into the table compiles.
struct TRowSpecs {
  struct TColumn {
    std::string name;
    sqlite3_int64 limit;
    int kind;
    int rule;
  };
  struct TSpec {
    std::string table;
    std::vector<TColumn> columns;
  };
  std::unique_ptr<TRowKeyMarks> marks;
  std::vector<TSpec> specs;
  std::map<std::string, size_t> numbers;  // a spec's text: its number

  size_t Number(TSpec spec) {
    std::string key = spec.table;
    for (const TColumn& c : spec.columns)
      key += '\0' + c.name + '\0' + std::to_string(c.limit) + ' ' + std::to_string(c.kind) + ' ' + std::to_string(c.rule);
    const auto [at, added] = numbers.emplace(std::move(key), specs.size());
    if (added) specs.push_back(std::move(spec));
    return at->second;
  }
};

namespace {

// Fails the statement with the refusal of the first value longer than its
// column, of the first number its type cannot hold, or of the first NULL
// its column refuses. One call per row keeps the trigger small, which
// every statement writing the table compiles: STANDIN_LENGTHS(<spec>,
// <value>...) of an insert check (TRowSpecs), or STANDIN_LENGTHS(<table>,
// then for each column its name, limit, kind, value and rule).
void CheckValues(sqlite3_context* context, int argc, sqlite3_value** argv) {
  auto& data = *static_cast<TRowSpecs*>(sqlite3_user_data(context));
  if (argc > 0 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
    const sqlite3_int64 number = sqlite3_value_int64(argv[0]);
    if (number < 0 || static_cast<size_t>(number) >= data.specs.size() ||
        data.specs[static_cast<size_t>(number)].columns.size() != static_cast<size_t>(argc - 1))
      return sqlite3_result_error_code(context, SQLITE_MISUSE);
    const TRowSpecs::TSpec& spec = data.specs[static_cast<size_t>(number)];
    for (size_t i = 0; i < spec.columns.size(); ++i) {
      const TRowSpecs::TColumn& c = spec.columns[i];
      if (!CheckColumn(context, *data.marks, spec.table, c.name, c.limit, c.kind, c.rule, argv[i + 1])) return;
    }
    return sqlite3_result_null(context);
  }
  for (int at = 1; at + kColumnArguments <= argc; at += kColumnArguments)
    if (!CheckColumn(context, *data.marks, TextOf(argv[0]), TextOf(argv[at]), sqlite3_value_int64(argv[at + 1]),
                     sqlite3_value_int(argv[at + 2]), sqlite3_value_int(argv[at + 4]), argv[at + 3]))
      return;
  sqlite3_result_null(context);
}

// An interval column's check limit: its fields' number, leading precision
// and fraction digits (the default where the catalogue holds none).
long long IntervalLimit(const QVariant& precision, const QVariant& scale, const QVariant& qualifier) {
  const long long fraction = scale.isNull() ? kDefaultIntervalFraction : scale.toLongLong();
  return (qualifier.toLongLong() * kIntervalLimitBase + precision.toLongLong()) * kIntervalLimitBase + fraction;
}

// The check of a column of the catalogue's type code with its declared
// sizes; none for a type without one.
std::optional<std::pair<TCheckKind, long long>> CheckOf(const std::string& code, const QVariant& length,
                                                        const QVariant& precision, const QVariant& scale,
                                                        const QVariant& qualifier) {
  if (code == kIntervalTypeCode) return std::pair{kCheckInterval, IntervalLimit(precision, scale, qualifier)};
  for (const TIntegerType& t : kIntegerTypes)
    if (code == t.Code) return std::pair{kCheckInteger, t.Largest};
  for (const char* d : kDecimalCodes)
    if (code == d) {
      if (precision.isNull()) return std::pair{kCheckNumber, 0LL};
      const long long whole = precision.toLongLong() - scale.toLongLong();
      if (precision.toLongLong() > kDoubleDigits) return std::pair{kCheckExactDecimal, whole};
      return std::pair{kCheckDecimal, whole};
    }
  for (const TOtherType& t : kOtherTypes)
    if (code == t.Code) return std::pair{t.Kind, 0LL};
  if (length.isNull()) return std::nullopt;
  for (const char* n : kNationalCodes)
    if (code == n) return std::pair{kCheckCharacters, length.toLongLong()};
  return std::pair{kCheckBytes, length.toLongLong()};
}

QString Literal(const QString& text) { return '\'' + QString(text).replace('\'', QLatin1String("''")) + '\''; }

// Trigger texts of one table's columns, gathered as the catalogue lists them.
struct TTableChecks {
  QStringList Updated;  // the check function's column arguments
  // The insert check's columns, their values over NEW, and whether one is
  // a key that is SQLite's row number.
  std::vector<TRowSpecs::TColumn> Inserted;
  QStringList InsertedValues;
  std::vector<QString> Columns;
  bool RowKey = false;
  QStringList Names;
  // Exact columns: the fit functions' arguments over NEW (after an INSERT
  // and an UPDATE), the UPDATE's assignments, the columns' names; the
  // refit's own checks of its rounded values and its fit functions'
  // arguments over the row it wrote.
  QStringList FittedInserted, Fitted, Refits, FittedNames, RefitChecks, Refitted;
};

// SQLite's limit of a function's arguments leaves room for this many
// columns in one call.
constexpr qsizetype kColumnsPerCall = 25;

// And this many in one call of a row's insert check (TRowSpecs).
constexpr qsizetype kRowColumnsPerCall = 100;

// The insert trigger's SELECT list: a call of the check function for each
// of the specs `numbers` over its share of `values`, in turn.
QString RowCheckCalls(const std::vector<size_t>& numbers, const QStringList& values) {
  QStringList calls;
  for (size_t k = 0; k < numbers.size(); ++k)
    calls.push_back(QString::fromLatin1(kCheckFunction) + '(' + QString::number(numbers[k]) + ", " +
                    values.mid(static_cast<qsizetype>(k) * kRowColumnsPerCall, kRowColumnsPerCall).join(", ") + ')');
  return calls.join(", ");
}

// The update trigger's SELECT list: calls of the check function over the columns.
// Joined by `separator` in place of a comma.
QString CheckCalls(const QString& table, const QStringList& columns, const QString& separator = QStringLiteral(", ")) {
  QStringList calls;
  for (qsizetype at = 0; at < columns.size(); at += kColumnsPerCall)
    calls.push_back(QString::fromLatin1(kCheckFunction) + '(' + Literal(table) + ", " +
                    columns.mid(at, kColumnsPerCall).join(", ") + ')');
  return calls.join(separator);
}

// The fit trigger's condition: whether any value of the row does not fit.
QString MisfitCondition(const QStringList& columns) {
  QStringList calls;
  for (qsizetype at = 0; at < columns.size(); at += kColumnsPerCall)
    calls.push_back(QString::fromLatin1(kFitsFunction) + '(' + columns.mid(at, kColumnsPerCall).join(", ") + ')');
  return "NOT (" + calls.join(" AND ") + ')';
}

// The scale an exact column rounds its numbers to, and whether it keeps
// them as text (1) or not (0); an interval column's limit, and a date,
// time or timestamp column's kind, with their modes, their values kept in
// one form; none for another column.
std::optional<std::pair<long long, int>> FittedScale(const std::string& code, const QVariant& precision,
                                                     const QVariant& scale, const QVariant& qualifier) {
  for (const TIntegerType& t : kIntegerTypes)
    if (code == t.Code) return std::pair{0LL, kNumberFit};
  for (const char* d : kDecimalCodes)
    if (code == d && !precision.isNull())
      return std::pair{scale.toLongLong(), precision.toLongLong() > kDoubleDigits ? kExactFit : kNumberFit};
  if (code == kIntervalTypeCode) return std::pair{IntervalLimit(precision, scale, qualifier), kIntervalFit};
  if (const std::optional<TDatetimeKind> kind = DatetimeColumnKind(code))
    return std::pair{static_cast<long long>(*kind), kDatetimeFit};
  return std::nullopt;
}

}  // namespace

QVariant SizeValue(const std::optional<long long>& size) { return size ? QVariant(*size) : QVariant(); }

TColumnCheck ColumnCheckOf(const std::string& code, const QVariant& length, const QVariant& precision,
                           const QVariant& scale, const QVariant& qualifier) {
  const std::optional<std::pair<TCheckKind, long long>> check = CheckOf(code, length, precision, scale, qualifier);
  if (!check) return {};
  return {true, check->first, check->second, scale.toLongLong()};
}

const char* ColumnValueRefusal(sqlite3_value* value, const TColumnCheck& check) {
  if (!check.checked) return nullptr;
  const auto kind = static_cast<TCheckKind>(check.kind);
  if (kind == kCheckInterval)
    return IntervalRefusal(ColumnInterval(IntervalColumnText(value), IntervalQualifierOf(check.limit)).fault);
  if (kind == kCheckInteger || kind == kCheckDecimal || kind == kCheckNumber) sqlite3_value_numeric_type(value);
  if (const char* refusal = ValueRefusal(value, kind, check.limit)) return refusal;
  // The column keeps a number rounded to its scale, which its check sees
  // again: 999.999 rounds past a DECIMAL(5,2).
  if (kind != kCheckDecimal || sqlite3_value_type(value) != SQLITE_FLOAT) return nullptr;
  const double number = sqlite3_value_double(value);
  // Rounding to a scale moves a number by less than one: one of less than
  // half the limit stays within it, without rounding it through its text.
  if (check.scale >= 0 && !PastWholeDigits(2 * (std::fabs(number) + 1), check.limit)) return nullptr;
  return PastWholeDigits(RoundedTo(number, check.scale), check.limit) ? kOutOfRangeValue : nullptr;
}

namespace {

// A number written as digits with a point or none, its minus before them:
// its digits before the point without leading zeros, and whether it has
// a point; none for a number written otherwise.
struct TPlainNumber {
  std::string_view whole;
  bool point = false;
};

std::optional<TPlainNumber> PlainNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const size_t point = text.find('.');
  const std::string_view before = text.substr(0, point);
  const std::string_view after = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) { return std::all_of(part.begin(), part.end(), IsDigitByte); };
  if ((before.empty() && after.empty()) || !digits(before) || !digits(after)) return std::nullopt;
  return TPlainNumber{before.substr(std::min(before.find_first_not_of('0'), before.size())),
                      point != std::string_view::npos};
}

// A number literal's refusal by a number column: SQLite reads one of
// digits alone as its INTEGER when it holds it, one with a point as a
// REAL, which a DECIMAL of more digits before its point than it has takes
// rounded or not.
std::optional<const char*> NumberLiteralRefusal(std::string_view literal, const TColumnCheck& check) {
  const std::optional<TPlainNumber> plain = PlainNumber(literal);
  if (!plain) return std::nullopt;
  const auto kind = static_cast<TCheckKind>(check.kind);
  if (kind == kCheckNumber) return nullptr;
  if (plain->point) {
    // Rounding to its scale moves it by less than one: no digit more.
    if (kind == kCheckDecimal && check.scale >= 0 && check.limit > 0 &&
        static_cast<long long>(plain->whole.size()) < check.limit)
      return nullptr;
    return std::nullopt;
  }
  sqlite3_int64 n = 0;
  const std::from_chars_result read = std::from_chars(literal.data(), literal.data() + literal.size(), n);
  if (read.ec != std::errc() || read.ptr != literal.data() + literal.size()) return std::nullopt;
  if (kind == kCheckInteger) return IntegerPastLimit(n, check.limit) ? kOutOfRangeValue : nullptr;
  return PastWholeDigits(static_cast<double>(n), check.limit) ? kOutOfRangeValue : nullptr;
}

// Whether a column of the catalogue's type `code` keeps a literal its
// check took as SQLite reads it, needing no fit after its row: a string in
// a character column, an integer in an integer one, a plain number of no
// more digits after its point than its DECIMAL's scale, any number in a
// number column of no scale, a date, time or timestamp in its one text.
// False wherever that is not certain (an exact or interval column, a
// string in a number column, a number in a character one, an exponent).
bool KeptAsWritten(const TDecidedRow::TValue& value, const std::string& code, const TColumnCheck& check) {
  if (!check.checked) return true;
  const auto kind = static_cast<TCheckKind>(check.kind);
  const std::string_view number = value.number;
  switch (kind) {
    case kCheckBytes:
    case kCheckCharacters:
      return value.string != nullptr;
    case kCheckNumber:
      return !number.empty();
    case kCheckInteger:
    case kCheckDecimal: {
      const std::optional<TPlainNumber> plain = number.empty() ? std::nullopt : PlainNumber(number);
      if (!plain) return false;
      if (!plain->point) return true;
      const size_t fraction = number.size() - number.find('.') - 1;
      return kind == kCheckDecimal && static_cast<long long>(fraction) <= check.scale;
    }
    case kCheckDate:
    case kCheckTime:
    case kCheckTimestamp: {
      // A date's text holds no quote: one between the literal's own is no date kept as written.
      const std::string_view quoted = value.string ? std::string_view(value.string->text) : std::string_view();
      const std::string_view text = quoted.size() < 2 ? quoted : quoted.substr(1, quoted.size() - 2);
      return value.string && text.find('\'') == std::string_view::npos && !KeptDatetimeText(code, text);
    }
    case kCheckExactDecimal:
    case kCheckInterval:
      return false;
  }
  return false;
}

}  // namespace

std::optional<const char*> LiteralRefusal(std::string_view literal, bool number, const TColumnCheck& check) {
  if (!check.checked) return nullptr;
  const auto kind = static_cast<TCheckKind>(check.kind);
  switch (kind) {
    case kCheckInteger:
    case kCheckDecimal:
    case kCheckNumber:
      return number ? NumberLiteralRefusal(literal, check) : std::nullopt;
    case kCheckBytes:
    case kCheckCharacters:
      return number ? std::nullopt : std::optional(WidthRefusal(literal, kind, check.limit));
    case kCheckDate:
    case kCheckTime:
    case kCheckTimestamp:
      if (number) return std::nullopt;
      return IsColumnDatetime(literal, DatetimeKindOf(kind)) ? nullptr : kNotOfColumnType;
    case kCheckExactDecimal:
      return number ? std::nullopt : std::optional(ExactDecimalRefusal(literal, check.limit));
    case kCheckInterval:
      return std::nullopt;
  }
  return std::nullopt;
}

const char* ColumnValueRefusal(sqlite3_value* value, const std::string& code, const QVariant& length,
                               const QVariant& precision, const QVariant& scale, const QVariant& qualifier) {
  return ColumnValueRefusal(value, ColumnCheckOf(code, length, precision, scale, qualifier));
}

std::optional<std::string> KeptDatetimeText(const std::string& code, std::string_view text) {
  const std::optional<TDatetimeKind> kind = DatetimeColumnKind(code);
  std::optional<std::string> kept = kind ? ColumnDatetimeText(text, *kind) : std::nullopt;
  return kept == text ? std::nullopt : kept;
}

TLengthChecks::TLengthChecks(QSqlDatabase& db, TCatalogueReads& reads)
    : db_(db), reads_(reads), specs_(new TRowSpecs{std::make_unique<TRowKeyMarks>(), {}, {}}), rowKeys_(specs_->marks.get()) {
  sqlite3* handle = SqliteHandle(db_);
  // The connection owns the marks and the specs: they go with the check function.
  // The triggers' functions are called from the session's TEMP triggers
  // alone: SQLite refuses them in anything kept in a schema's file (a
  // CHECK, a DEFAULT, a view, a trigger), whoever's statement reads it.
  const int own = SQLITE_UTF8 | SQLITE_DIRECTONLY;
  sqlite3_create_function_v2(handle, kCheckFunction, -1, own | SQLITE_DETERMINISTIC, specs_, CheckValues, nullptr,
                             nullptr, [](void* specs) { delete static_cast<TRowSpecs*>(specs); });
  sqlite3_create_function_v2(handle, kFitsFunction, -1, own | SQLITE_DETERMINISTIC, rowKeys_, FitsValues, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(handle, kFitFunction, kFitArguments, own | SQLITE_DETERMINISTIC, nullptr, FitValue,
                             nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(handle, kRefitFunction, kRefitArguments, own, &refits_, RefitRow, nullptr, nullptr,
                             nullptr);
  sqlite3_create_function_v2(handle, kRowKeyFitFunction, kRowKeyFitArguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                             nullptr, FitRowKey, nullptr, nullptr, nullptr);
  // Each catalogue row this session writes may change a declared length.
  sqlite3_update_hook(
      handle,
      [](void* self, int, const char* schema, const char*, sqlite3_int64) {
        if (std::strcmp(schema, kCatalogueSchema) == 0) ++static_cast<TLengthChecks*>(self)->ownChanges_;
      },
      this);
}

TLengthChecks::~TLengthChecks() {
  if (db_.isOpen()) sqlite3_update_hook(SqliteHandle(db_), nullptr, nullptr);
}

void TLengthChecks::BeforePrepare(std::string_view sql, const std::string& target,
                                  const std::function<const std::string&()>& shape, bool writesRows,
                                  unsigned long long rollbacks, long long catalogueVersion,
                                  const TDecidedRow* decided) {
  if (!writesRows) {
    lastWritten_.clear();
    return;
  }
  try {
    const long long others = catalogueVersion;
    if (ownChanges_ != syncedOwn_ || rollbacks != syncedRollbacks_ || others != syncedOthers_) {
      // A rollback may have put back triggers of an earlier text under the
      // same names: none of them is known to be this session's latest.
      if (rollbacks != syncedRollbacks_) {
        made_.clear();
        RereadArmed();
      }
      checked_.clear();
      rules_.clear();
      ForgetWrites();
      syncedOwn_ = ownChanges_;
      syncedRollbacks_ = rollbacks;
      syncedOthers_ = others;
      ++syncs_;
    }
    statementStamp_ = stamp_;
    // A statement of tables looked at before costs nothing more once they
    // have their checks, or its row needs none.
    const auto written = [&](const TWrites& writes) {
      if (!Checked(writes.checked, decided)) return false;
      lastWritten_ = writes.written;
      lastChecked_ = writes.checked;
      for (const TWrittenTable& table : lastWritten_) Touch(table, TTouch::Written);
      return true;
    };
    if (!target.empty())
      if (const auto seen = targetWrites_.find(target); seen != targetWrites_.end() && written(seen->second)) {
        lastShape_.clear();
        return;
      }
    // A statement run again, or with other values, costs nothing more once
    // its tables are checked.
    const std::string& shaped = shape();
    if (shaped == lastShape_ && Checked(lastChecked_, decided)) return;
    if (const auto seen = shapeWrites_.find(shaped); seen != shapeWrites_.end() && written(seen->second)) {
      lastShape_ = shaped;
      return;
    }
    bool settled = false, named = false;
    std::vector<TWrittenTable> updated;
    lastWritten_ = WrittenTables(std::string(sql), lastChecked_, updated, settled, named);
    for (const TWrittenTable& table : lastChecked_) {
      if (!checked_.contains(table) && DecidedWithout(table, decided)) continue;
      const bool updates = std::find(updated.begin(), updated.end(), table) != updated.end();
      const auto [at, first] = checked_.emplace(table, false);
      if (first || (updates && !at->second)) at->second = Sync(table.first, table.second, updates);
      Touch(table, TTouch::Written);
    }
    DisarmOldest(lastChecked_);
    lastShape_ = shaped;
    if (!settled) return;
    if (shapeWrites_.size() >= kShapesLookedAt) shapeWrites_.clear();
    shapeWrites_.emplace(shaped, TWrites{lastWritten_, lastChecked_});
    // A statement whose compile stopped before its write (a name SQLite
    // does not know) tells nothing of the others of its start.
    if (!named || target.empty()) return;
    if (targetWrites_.size() >= kShapesLookedAt) targetWrites_.clear();
    targetWrites_.emplace(target, TWrites{lastWritten_, lastChecked_});
  } catch (const platform::SqlError& e) {
    throw platform::SqlError(StandinMessage(e.what()));
  }
}

void TLengthChecks::ForgetWrites() {
  lastShape_.clear();
  shapeWrites_.clear();
  targetWrites_.clear();
}

// The user tables a statement inserts into or updates, as SQLite resolves
// its names: its authorizer names them while the statement is compiled.
// SQLite writes one table for a statement itself, and the only triggers
// there are this stand-in's own, which write nothing (a user's trigger is
// the catalogue's alone: SQLite's own are refused to users): the compile
// stops at the statement's own write, before SQLite codes those triggers
// for nothing.
std::vector<TLengthChecks::TWrittenTable> TLengthChecks::WrittenTables(const std::string& sql,
                                                                       std::vector<TWrittenTable>& checked,
                                                                       std::vector<TWrittenTable>& updated,
                                                                       bool& settled, bool& named) {
  struct TFound {
    std::vector<TWrittenTable> written, checked, updated;
    bool stopped = false;
  } found;
  checked.clear();
  updated.clear();
  const auto collect = [](void* data, int action, const char* table, const char*, const char* schema,
                          const char* inner) {
    const bool checks = action == SQLITE_INSERT || action == SQLITE_UPDATE;
    if ((checks || action == SQLITE_DELETE) && table && schema && std::strcmp(schema, "main") != 0 &&
        std::strcmp(schema, "temp") != 0 && std::strcmp(schema, kCatalogueSchema) != 0) {
      auto* lists = static_cast<TFound*>(data);
      TWrittenTable one{QString::fromUtf8(schema), QString::fromUtf8(table)};
      for (std::vector<TWrittenTable>* list : {&lists->written, checks ? &lists->checked : nullptr,
                                               action == SQLITE_UPDATE ? &lists->updated : nullptr})
        if (list && std::find(list->begin(), list->end(), one) == list->end()) list->push_back(one);
      if (!inner) {
        lists->stopped = true;
        return SQLITE_DENY;
      }
    }
    return SQLITE_OK;
  };
  // A statement that does not compile fails in its own run, with its message.
  const int compiled = ProbeCompile(SqliteHandle(db_), sql, collect, &found);
  settled = found.stopped || compiled == SQLITE_OK || compiled == SQLITE_ERROR;
  named = found.stopped;
  checked = std::move(found.checked);
  updated = std::move(found.updated);
  return std::move(found.written);
}

// The UPDATE that gives a row-number key its default, the row its marker;
// "" when the column has none (SQLite keeps a default of its own for it,
// which it never uses).
QString TLengthChecks::RowKeyFill(const QString& schema, const QString& table, const QString& column) {
  QSqlQuery q = Run(db_, "SELECT dflt_value FROM main.pragma_table_info(?, ?) WHERE name = ?", {table, schema, column});
  if (!q.next() || q.value(0).isNull() || q.value(0).toString().compare("NULL", Qt::CaseInsensitive) == 0) return {};
  return "UPDATE " + Quoted(schema) + '.' + Quoted(table) + " SET " + Quoted(column) + " = (" + q.value(0).toString() +
         ") WHERE rowid = ?";
}

QSqlQuery TLengthChecks::CheckedColumns(const QString& schema, const QString& table) {
  return Run(reads_.Database(),
             "SELECT C.COLUMN_NAME, C.DATA_TYPE, C.CHAR_MAX_LENGTH, C.NUMERIC_PRECISION, "
             "C.NUMERIC_SCALE, C.NULLABLE = 'NO', C.NUMERIC_RADIX FROM " +
                 Qualified("RDBII_TABLE") + " T JOIN " + Qualified("RDBII_COLUMN") +
                 " C ON C.TABLE_CODE = T.TABLE_CODE WHERE T.SCHEMA_NAME = ? AND T.TABLE_NAME = ? "
                 "AND T.TABLE_TYPE <> 'VW' AND C.DATA_TYPE IN (" +
                 CheckedTypeList() + ") ORDER BY C.ORDINAL_POSITION",
             {schema, table});
}

const std::optional<std::vector<TLengthChecks::TColumnRule>>& TLengthChecks::RulesOf(const TWrittenTable& table,
                                                                                     const TTablesRead& read) {
  if (const auto known = rules_.find(table); known != rules_.end()) return known->second;
  const auto& [schema, name] = table;
  std::optional<std::vector<TColumnRule>>& rules = rules_[table];
  // What SQLite gives a column a row leaves out: its default, or a value
  // of its own for a generated one. Names folded as SQLite reads them:
  // ASCII letters in either case.
  std::set<std::string> defaulted;
  for (QSqlQuery info = Run(db_, "SELECT name, dflt_value IS NOT NULL, hidden FROM main.pragma_table_xinfo(?, ?)",
                            {name, schema});
       info.next();) {
    if (info.value(2).toInt() != 0) return rules;
    if (info.value(1).toBool()) defaulted.insert(Upper(info.value(0).toString().toStdString()));
  }
  const std::string schemaName = schema.toStdString(), tableName = name.toStdString();
  const std::optional<std::pair<int, std::string>>& key = read.RowNumberKey(schemaName, tableName);
  std::vector<TColumnRule> checked;
  for (const TTypedColumn& column : read.TypedColumns(schemaName, tableName)) {
    if (!CheckedType(column.code)) continue;
    std::string folded = Upper(column.column);
    const bool hasDefault = defaulted.contains(folded);
    checked.push_back({std::move(folded), column.code, column.check, column.notNull,
                       key && column.column == key->second, hasDefault});
  }
  rules = std::move(checked);
  return rules;
}

bool TLengthChecks::DecidedWithout(const TWrittenTable& table, const TDecidedRow* decided) {
  if (!decided || armed_.contains(table)) return false;
  const std::optional<std::vector<TColumnRule>>& rules = RulesOf(table, *decided->read);
  if (!rules) return false;
  std::vector<bool> listed(rules->size(), false);
  for (const TDecidedRow::TValue& value : decided->values) {
    // Folded as the rules' names are.
    const std::string column = Upper(std::string(value.column));
    const auto rule =
        std::find_if(rules->begin(), rules->end(), [&](const TColumnRule& r) { return r.name == column; });
    if (rule == rules->end()) continue;
    listed[static_cast<size_t>(rule - rules->begin())] = true;
    const bool null = !value.string && value.number.empty();
    if (null ? rule->notNull || rule->rowKey : !KeptAsWritten(value, rule->code, rule->check)) return false;
  }
  // Left out: NULL where NULL is taken, with nothing to fill it.
  for (size_t i = 0; i < rules->size(); ++i) {
    const TColumnRule& rule = (*rules)[i];
    if (!listed[i] && (rule.notNull || rule.rowKey || rule.defaulted)) return false;
  }
  return true;
}

bool TLengthChecks::Checked(const std::vector<TWrittenTable>& tables, const TDecidedRow* decided) {
  return std::all_of(tables.begin(), tables.end(),
                     [&](const TWrittenTable& table) { return checked_.contains(table) || DecidedWithout(table, decided); });
}

// A CHAR or VARCHAR length counts bytes of the database's code set, an
// NCHAR length characters. Text is UTF-8 here; as everywhere in the
// program, a byte count of the code set becomes display columns (a wide
// character two, as its two bytes in Shift-JIS), which is also what the
// program cuts values to. NCHAR counts characters as written. A DECIMAL or
// NUMERIC holds fewer digits before its point than its precision less its
// scale; digits past its scale are the server's to round, not to refuse.
bool TLengthChecks::Sync(const QString& schema, const QString& table, bool updates) {
  TTableChecks checks;
  const std::optional<QString> key = RowNumberKey(db_, schema, table);
  QSqlQuery columns = CheckedColumns(schema, table);
  while (columns.next()) {
    const QString column = columns.value(0).toString();
    const std::optional<std::pair<TCheckKind, long long>> check = CheckOf(
        columns.value(1).toString().toStdString(), columns.value(2), columns.value(3), columns.value(4),
        columns.value(kQualifierColumn));
    if (!check) continue;
    const QString value = "NEW." + Quoted(column);
    const QString head = Literal(column) + ", " + QString::number(check->second) + ", " +
                         QString::number(static_cast<int>(check->first)) + ", ";
    const bool keepsValue = columns.value(5).toBool();
    const QString changed = value + " IS NOT OLD." + Quoted(column);
    // A key that is SQLite's row number is marked by the check before the
    // row and looked at by the fit after it (its column is an integer one).
    const std::optional<int> rowKey =
        column == key ? std::optional(rowKeys_->Number(schema, table, column)) : std::nullopt;
    const QString rowKeyRule = rowKey ? QString::number(kRowKeyRule + *rowKey) : QString();
    if (rowKey) rowKeys_->SetDefaultFill(*rowKey, RowKeyFill(schema, table, column).toStdString());
    checks.Inserted.push_back({column.toStdString(), check->second, static_cast<int>(check->first),
                               rowKey ? kRowKeyRule + *rowKey : keepsValue ? 1 : 0});
    checks.InsertedValues.push_back(value);
    checks.Columns.push_back(column);
    checks.RowKey = checks.RowKey || rowKey;
    // A row updated keeps what it held before the check existed.
    checks.Updated.push_back(head + "CASE WHEN " + changed + " THEN " + value + " END, " +
                             (keepsValue ? changed : QStringLiteral("0")));
    checks.Names.push_back(Quoted(column));
    if (const std::optional<std::pair<long long, int>> fit = FittedScale(
            columns.value(1).toString().toStdString(), columns.value(3), columns.value(4), columns.value(kQualifierColumn))) {
      const QString arguments = ", " + QString::number(fit->first) + ", " + QString::number(fit->second);
      checks.Fitted.push_back(value + arguments);
      checks.FittedInserted.push_back(rowKey ? value + ", " + QString::number(fit->first) + ", " + rowKeyRule
                                             : value + arguments);
      checks.Refits.push_back(Quoted(column) + " = " + kFitFunction + '(' + Quoted(column) + arguments + ')');
      checks.FittedNames.push_back(Quoted(column));
      // As the update check sees the refit's values.
      const QString fitted = QString::fromLatin1(kFitFunction) + '(' + Quoted(column) + arguments + ')';
      const QString refitChanged = fitted + " IS NOT " + Quoted(column);
      checks.RefitChecks.push_back(head + "CASE WHEN " + refitChanged + " THEN " + fitted + " END, " +
                                   (keepsValue ? refitChanged : QStringLiteral("0")));
      checks.Refitted.push_back(Quoted(column) + arguments);
    }
  }
  columns.finish();

  std::map<QString, QString> wanted;
  const QString insertName = kInsertTrigger + schema + '.' + table;
  const QString updateName = kUpdateTrigger + schema + '.' + table;
  const QString fitInsertName = kFitInsertTrigger + schema + '.' + table;
  const QString fitUpdateName = kFitUpdateTrigger + schema + '.' + table;
  const QString target = Quoted(schema) + '.' + Quoted(table);
  std::vector<size_t> numbers;
  constexpr auto kPerCall = static_cast<size_t>(kRowColumnsPerCall);
  for (size_t at = 0; at < checks.Inserted.size(); at += kPerCall) {
    const auto from = checks.Inserted.begin() + static_cast<std::ptrdiff_t>(at);
    const auto to = checks.Inserted.begin() + static_cast<std::ptrdiff_t>(std::min(checks.Inserted.size(), at + kPerCall));
    numbers.push_back(specs_->Number(TRowSpecs::TSpec{table.toStdString(), std::vector<TRowSpecs::TColumn>(from, to)}));
  }
  if (!checks.Names.empty()) {
    wanted[insertName] = "CREATE TEMP TRIGGER " + Quoted(insertName) + " BEFORE INSERT ON " + target + " BEGIN SELECT " +
                         RowCheckCalls(numbers, checks.InsertedValues) + "; END";
    wanted[updateName] = "CREATE TEMP TRIGGER " + Quoted(updateName) + " BEFORE UPDATE OF " + checks.Names.join(", ") +
                         " ON " + target + " BEGIN SELECT " + CheckCalls(table, checks.Updated) + "; END";
  }
  std::string checkedRefit;
  if (!checks.Fitted.empty()) {
    const QString update = "UPDATE " + target + " SET " + checks.Refits.join(", ") + " WHERE rowid = ?";
    refits_[{schema, table}] = {update.toStdString(), {}};
    // The check function's NULL is a value that passes; what SQLite
    // returns is the row as it keeps it.
    checkedRefit = (update + " AND " + CheckCalls(table, checks.RefitChecks, " IS NULL AND ") + " IS NULL RETURNING " +
                    MisfitCondition(checks.Refitted))
                       .toStdString();
    const QString refit =
        QString::fromLatin1(kRefitFunction) + '(' + Literal(schema) + ", " + Literal(table) + ", NEW.rowid)";
    const QString then = " BEGIN SELECT " + refit + "; END";
    wanted[fitInsertName] = "CREATE TEMP TRIGGER " + Quoted(fitInsertName) + " AFTER INSERT ON " + target + " WHEN " +
                            MisfitCondition(checks.FittedInserted) + then;
    wanted[fitUpdateName] = "CREATE TEMP TRIGGER " + Quoted(fitUpdateName) + " AFTER UPDATE OF " +
                            checks.FittedNames.join(", ") + " ON " + target + " WHEN " + MisfitCondition(checks.Fitted) +
                            then;
  } else {
    refits_.erase({schema, table});
  }
  ++syncs_;
  if (checks.Names.empty() || checks.RowKey)
    insertChecks_.erase({schema, table});
  else
    insertChecks_[{schema, table}] = TInsertCheck{wanted[insertName], std::move(checks.Columns), std::move(numbers)};

  // A trigger goes with its table's drop and with the rollback of the
  // transaction that made it: whether it exists is read; one not known to
  // be of the wanted text is made anew.
  std::set<QString> existing;
  for (QSqlQuery there = Run(db_,
                             "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND name IN (?, ?, ?, ?)",
                             {insertName, updateName, fitInsertName, fitUpdateName});
       there.next();)
    existing.insert(there.value(0).toString());
  if (wanted.empty())
    Forget({schema, table});
  else
    Touch({schema, table}, TTouch::Made);
  // Each is a change of the TEMP schema, after which SQLite compiles every
  // kept statement again: the update triggers wait for a statement that
  // updates the table, and the refit checks its own writes meanwhile.
  bool updatesThere = true;
  for (const QString& name : {insertName, updateName, fitInsertName, fitUpdateName}) {
    const bool exists = existing.contains(name);
    const auto want = wanted.find(name);
    const auto made = made_.find(name);
    const bool current = exists && want != wanted.end() && made != made_.end() && made->second == want->second;
    if (current) continue;
    if (exists) Run(db_, "DROP TRIGGER IF EXISTS temp." + Quoted(name).toStdString());
    if (made != made_.end()) made_.erase(made);
    if (want == wanted.end()) continue;
    if (!updates && (name == updateName || name == fitUpdateName)) {
      updatesThere = false;
      continue;
    }
    Run(db_, want->second.toStdString());
    made_[name] = want->second;
  }
  if (const auto refit = refits_.find({schema, table}); refit != refits_.end() && !updatesThere)
    refit->second.checked = std::move(checkedRefit);
  return updatesThere;
}

void TLengthChecks::Touch(const TWrittenTable& table, TTouch how) {
  const auto armed = armed_.find(table);
  if (armed == armed_.end() && how == TTouch::Written) return;
  // Touched already by this statement: written once so far.
  if (armed != armed_.end() && armed->second > statementStamp_) return;
  // Written once since its checks were made: a table armed now, unless
  // its checks went before (a script writes it by turns); one armed
  // before is written again.
  const bool once = armed == armed_.end() && how == TTouch::Made && !remembered_.contains(table);
  Forget(table);
  armed_.emplace(table, ++stamp_);
  armedOrder_.emplace(stamp_, table);
  if (once) writtenOnce_.insert(table);
  if (const auto gone = remembered_.find(table); gone != remembered_.end()) {
    rememberedOrder_.erase(gone->second);
    remembered_.erase(gone);
  }
}

void TLengthChecks::Forget(const TWrittenTable& table) {
  writtenOnce_.erase(table);
  const auto armed = armed_.find(table);
  if (armed == armed_.end()) return;
  armedOrder_.erase(armed->second);
  armed_.erase(armed);
}

void TLengthChecks::DisarmOldest(const std::vector<TWrittenTable>& keep) {
  const auto kept = [&keep](const TWrittenTable& table) {
    return std::find(keep.begin(), keep.end(), table) != keep.end();
  };
  // Those written once go first, past their own share, then the oldest of all.
  for (auto oldest = armedOrder_.begin(); writtenOnce_.size() > kTablesWrittenOnce && oldest != armedOrder_.end();) {
    const TWrittenTable table = oldest->second;
    ++oldest;
    if (writtenOnce_.contains(table) && !kept(table)) Disarm(table);
  }
  for (auto oldest = armedOrder_.begin(); armed_.size() > kArmedTables && oldest != armedOrder_.end();) {
    const TWrittenTable table = oldest->second;
    ++oldest;
    if (!kept(table)) Disarm(table);
  }
}

void TLengthChecks::Disarm(const TWrittenTable& table) {
  const auto& [schema, name] = table;
  for (const QString& kind : {kInsertTrigger, kUpdateTrigger, kFitInsertTrigger, kFitUpdateTrigger}) {
    const QString trigger = kind + schema + '.' + name;
    Run(db_, "DROP TRIGGER IF EXISTS temp." + Quoted(trigger).toStdString());
    made_.erase(trigger);
  }
  checked_.erase(table);
  insertChecks_.erase(table);
  refits_.erase(table);
  Forget(table);
  // Written again, it is one a script writes by turns.
  if (remembered_.emplace(table, rememberStamp_ + 1).second) rememberedOrder_.emplace(++rememberStamp_, table);
  if (remembered_.size() > kRememberedTables) {
    remembered_.erase(rememberedOrder_.begin()->second);
    rememberedOrder_.erase(rememberedOrder_.begin());
  }
  // A shape looked at before may write it: its tables are looked at again.
  ForgetWrites();
}

void TLengthChecks::RereadArmed() {
  armed_.clear();
  armedOrder_.clear();
  writtenOnce_.clear();
  QSqlQuery there = Run(db_,
                        "SELECT name, tbl_name FROM temp.sqlite_master WHERE type = 'trigger' AND "
                        "substr(name, 1, ?) = ?",
                        {kTriggerPrefix.size(), kTriggerPrefix});
  while (there.next()) {
    // "<prefix><kind> <schema>.<table>": the kind has no blank, the table is the trigger's own.
    const QString name = there.value(0).toString(), table = there.value(1).toString();
    const qsizetype schemaAt = name.indexOf(' ', kTriggerPrefix.size()) + 1;
    const qsizetype schemaLength = name.size() - schemaAt - table.size() - 1;
    if (schemaAt == 0 || schemaLength < 0 || !name.endsWith('.' + table)) continue;
    Touch({name.mid(schemaAt, schemaLength), table}, TTouch::Restored);
  }
}

std::optional<std::string> TLengthChecks::InsertCheck(
    const QString& schema, const QString& table, const std::function<std::optional<QString>(const QString&)>& valueOf) {
  const auto check = insertChecks_.find({schema, table});
  const QString insertName = kInsertTrigger + schema + '.' + table;
  const auto made = made_.find(insertName);
  if (check == insertChecks_.end() || made == made_.end() || made->second != check->second.trigger) return std::nullopt;
  // SQLite names a trigger's table without its schema: a TEMP trigger of
  // a table of that name in any schema is taken for one of this table.
  const std::set<QString> own = {insertName, kUpdateTrigger + schema + '.' + table,
                                 kFitInsertTrigger + schema + '.' + table, kFitUpdateTrigger + schema + '.' + table};
  bool insertThere = false;
  QSqlQuery temp =
      Run(db_, "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE", {table});
  while (temp.next()) {
    const QString name = temp.value(0).toString();
    if (!own.contains(name)) return std::nullopt;
    insertThere = insertThere || name == insertName;
  }
  if (!insertThere) return std::nullopt;
  if (Run(db_, "SELECT 1 FROM " + Quoted(schema).toStdString() +
                   ".sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE",
          {table})
          .next())
    return std::nullopt;
  QStringList values;
  for (const QString& column : check->second.columns) {
    const std::optional<QString> value = valueOf(column);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return ("SELECT " + RowCheckCalls(check->second.numbers, values)).toStdString();
}

}  // namespace symfoware
