/*
 * Answers routine invocations from answers stored in advance instead of running routine bodies. A
 * process-wide map keyed by schema and name, guarded by a mutex, holds what SetRoutineAnswer
 * stores and ClearRoutineAnswers empties. A procedure goes through AnswerCall, which parses the
 * CALL, checks the catalogue's parameter modes against the markers and copies the answer's values
 * into the caller's vector. A function reaches RoutineFunction, an SQLite function that takes
 * schema and name ahead of the real arguments. It checks the function's shape and argument count,
 * then converts the first answer value to the declared result type.
 */
#include "standin/symfoware/session/routinecall.h"

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <QSqlQuery>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/functionshape.h"
#include "standin/symfoware/reading/routinedef.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "standin/symfoware/values/datetimes.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/values/lengthcheck.h"

namespace symfoware {

namespace {

using platform::SqlError;

const char kNoSuchRoutine[] = "JYP9040E ルーチンが存在しません: ";
const char kArgumentCount[] = "JYP9057E 引数の数がルーチンの定義と一致しません: ";
const char kOutputNeedsMarker[] = "JYP9058E 出力パラメタには変数を指定してください: ";
const char kNoAnswer[] = "JYP9059E スタンドインはルーチンの本体を実行しません。応答が用意されていません: ";
// An answer that is no value of the type the function returns; the
// function and the answer follow.
const char kAnswerNotOfType[] = "JYP9059E スタンドインに用意された応答が関数の戻り値の型の値ではありません: ";
constexpr int kFixedArgs = 2;  // schema and name before the function's own

// There is a single instance, reached through Answers, so its mutex orders every set, clear and
// read from any connection or thread.
struct TAnswers {
  std::mutex lock;
  std::map<std::pair<std::string, std::string>, TRoutineAnswer> answers;
};

TAnswers& Answers() {
  // A function-local static is built on first use, and C++ makes that initialisation thread-safe.
  static TAnswers answers;
  return answers;
}

std::optional<TRoutineAnswer> AnswerOf(const std::string& schema, const std::string& name) {
  TAnswers& all = Answers();
  const std::lock_guard<std::mutex> hold(all.lock);
  const auto it = all.answers.find({schema, name});
  if (it == all.answers.end()) return std::nullopt;
  // Returned by value, so the caller holds no reference into the map once the lock is released.
  return it->second;
}

// The answer for a routine, or the failure a run of it gives (its text
// without the driver's prefix).
TRoutineAnswer RequiredAnswer(const std::string& schema, const std::string& name) {
  const std::optional<TRoutineAnswer> answer = AnswerOf(schema, name);
  // A missing answer and a stored error text both throw. The error text goes out unchanged, and
  // the caller decides whether to wrap it.
  if (!answer) throw SqlError(kNoAnswer + schema + "." + name);
  if (!answer->Error.empty()) throw SqlError(answer->Error);
  return *answer;
}

// The modes of a routine's parameters in order; nothing when the catalogue
// holds no routine of that kind.
std::optional<std::vector<int>> ParameterModes(QSqlDatabase& db, const std::string& schema, const std::string& name,
                                               int type) {
  // Two queries: the first finds the routine's code by schema, name and type, and the second reads
  // its parameter modes in ordinal order. An empty vector, for a routine without parameters, is
  // distinct from nullopt, for no such routine.
  QSqlQuery q = Run(db,
                    "SELECT PROCEDURE_CODE FROM " + Qualified("RDBII_PROC") +
                        " WHERE SCHEMA_NAME = ? AND PROCEDURE_NAME = ? AND PROCEDURE_TYPE = ?",
                    {QString::fromStdString(schema), QString::fromStdString(name), type});
  if (!q.next()) return std::nullopt;
  const QVariant code = q.value(0);
  // Releases the first query's result before the second query runs on the same connection.
  q.finish();
  QSqlQuery cols = Run(db,
                       "SELECT COLUMN_TYPE FROM " + Qualified("RDBII_PROC_COL") +
                           " WHERE PROCEDURE_CODE = ? ORDER BY ORDINAL_POSITION",
                       {code});
  std::vector<int> modes;
  while (cols.next()) modes.push_back(cols.value(0).toInt());
  return modes;
}

[[noreturn]] void RefuseAnswer(const std::string& schema, const std::string& name, const std::string& value) {
  throw SqlError(kAnswerNotOfType + schema + "." + name + ": " + value);
}

// The answer's text as the value of the type the function returns: an
// integer, a decimal as its column keeps one of that precision, a double,
// a date, time or timestamp in its one text, an interval of its fields as
// its column keeps one; a character string (and an interval of a function
// made before the catalogue kept its fields) as given.
void ResultOfType(sqlite3_context* ctx, const std::string& schema, const std::string& name, const std::string& value,
                  const TRoutineParam& result) {
  // Each helper throws through RefuseAnswer when the answer text does not parse as its kind, so no
  // result is set before that failure.
  const auto number = [&] {
    const std::optional<TDecimal> n = ParseDecimal(value);
    if (!n) RefuseAnswer(schema, name, value);
    return *n;
  };
  const auto datetime = [&](TDatetimeKind kind) {
    const std::optional<std::string> text = ColumnDatetimeText(value, kind);
    if (!text) RefuseAnswer(schema, name, value);
    sqlite3_result_text(ctx, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  };
  const auto interval = [&](const TIntervalQualifier& fields) {
    TIntervalQualifier declared = fields;
    // The leading precision and fractional digits come from the function's declared precision and
    // scale, with defaults where these are absent.
    declared.leading = result.precision.value_or(kDefaultIntervalLeading);
    declared.fraction = result.scale.value_or(kDefaultIntervalFraction);
    const TColumnInterval kept = ColumnInterval(value, declared);
    // An overflow is reported as an out-of-range value rather than as an answer of the wrong type.
    if (kept.fault == TIntervalFault::Overflow) throw SqlError(kOutOfRangeValue + schema + "." + name + ": " + value);
    if (!kept.text) RefuseAnswer(schema, name, value);
    sqlite3_result_text(ctx, kept.text->c_str(), static_cast<int>(kept.text->size()), SQLITE_TRANSIENT);
  };
  const std::optional<TIntervalQualifier> fields =
      result.qualifier ? IntervalFieldsOfCode(*result.qualifier) : std::nullopt;
  // An interval whose qualifier is absent or unreadable is not handled by any case below, so it
  // falls to the default and passes as the given text.
  if (result.dataType == kInterval && fields) return interval(*fields);
  switch (result.dataType) {
    // Both integer kinds parse the text as a decimal and pass the type's largest value as the
    // bound.
    case kInt: return ResultAsInteger(ctx, number(), kLargestInteger);
    case kSmallint: return ResultAsInteger(ctx, number(), kLargestSmallint);
    case kDecimal:
    case kNumeric:
      return ResultAsDecimal(ctx, number(), result.precision.value_or(kDefaultDecimalPrecision),
                             result.scale.value_or(0));
    case kFloat:
    case kDouble:
    // The text must first parse as a decimal, so non-numeric text is refused; only then does its
    // decimal text become a double.
    case kReal: return sqlite3_result_double(ctx, PlainDouble(DecimalText(number())));
    case kDate: return datetime(TDatetimeKind::Date);
    case kTime: return datetime(TDatetimeKind::Time);
    case kTimestamp: return datetime(TDatetimeKind::Timestamp);
    default: sqlite3_result_text(ctx, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
}

// Only the count of the function's own arguments is checked, not their values. E.g. a function
// with three inputs needs argc 5, including schema and name.
void RoutineFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    const auto text = [&](int i) {
      const unsigned char* value = sqlite3_value_text(argv[i]);
      // A NULL argument reads as an empty string.
      return std::string(value ? reinterpret_cast<const char*>(value) : "");
    };
    const std::string schema = text(0), name = text(1);
    const std::optional<TFunctionShape> shape = FunctionShape(sqlite3_context_db_handle(ctx), schema, name);
    if (!shape) throw SqlError(kNoSuchRoutine + schema + "." + name);
    if (shape->inputs != argc - kFixedArgs) throw SqlError(kArgumentCount + schema + "." + name);
    const TRoutineAnswer answer = RequiredAnswer(schema, name);
    // No values, or a null first value, gives SQL NULL without any type conversion.
    if (answer.Values.empty() || !answer.Values.front()) return sqlite3_result_null(ctx);
    AnswerGuarded(ctx, [&] { ResultOfType(ctx, schema, name, *answer.Values.front(), shape->result); });
  } catch (const std::exception& e) {
    // Every failure becomes the function's SQLite error carrying the exception text; -1 has SQLite
    // read the text up to its terminating NUL.
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

}  // namespace

void SetRoutineAnswer(const std::string& schema, const std::string& name, const TRoutineAnswer& answer) {
  TAnswers& all = Answers();
  const std::lock_guard<std::mutex> hold(all.lock);
  // A later answer for the same schema and name replaces the earlier one.
  all.answers[{schema, name}] = answer;
}

void ClearRoutineAnswers() {
  TAnswers& all = Answers();
  const std::lock_guard<std::mutex> hold(all.lock);
  all.answers.clear();
}

void RegisterRoutineFunction(sqlite3* db) {
  // An argument count of -1 accepts any number of arguments, which leaves the count check to
  // RoutineFunction.
  sqlite3_create_function_v2(db, kRoutineFunction, -1, SQLITE_UTF8, nullptr, RoutineFunction, nullptr, nullptr,
                             nullptr);
}

bool AnswerCall(QSqlDatabase& db, const std::string& user, const std::string& sql, std::vector<QVariant>& values) {
  const std::optional<TCall> call = ParseCall(sql);
  if (!call) return false;
  // An unqualified routine name is looked up in the session user's schema.
  const std::string schema = call->routine.schema.empty() ? user : call->routine.schema;
  const std::string& name = call->routine.name;
  const std::optional<std::vector<int>> modes = ParameterModes(db, schema, name, kProcedureType);
  if (!modes) throw SqlError(StandinMessage(kNoSuchRoutine + schema + "." + name));
  if (modes->size() != call->markers.size()) throw SqlError(StandinMessage(kArgumentCount + schema + "." + name));
  // Each parameter whose mode is not input needs a marker at its position; input parameters may
  // take other arguments.
  for (size_t i = 0; i < modes->size(); ++i)
    if ((*modes)[i] != kModeIn && !call->markers[i])
      throw SqlError(StandinMessage(kOutputNeedsMarker + schema + "." + name));
  TRoutineAnswer answer;
  try {
    answer = RequiredAnswer(schema, name);
  } catch (const SqlError& e) {
    // Wraps the answer's failure with StandinMessage, as the checks above are wrapped.
    throw SqlError(StandinMessage(e.what()));
  }
  // The answer's values fill the markers in order; one not given is null.
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = i < answer.Values.size() && answer.Values[i] ? QVariant(QString::fromStdString(*answer.Values[i]))
                                                             : QVariant();
  // `values` keeps its size, so answer values beyond it are dropped. E.g. four values for three
  // markers fill three, and the fourth is ignored.
  return true;
}

}  // namespace symfoware
