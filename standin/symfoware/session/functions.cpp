#include "standin/symfoware/session/functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/catalogue/catalogueviews.h"
#include "standin/symfoware/catalogue/columntypes.h"
#include "standin/symfoware/catalogue/ddlorder.h"
#include "standin/symfoware/files/sequencevalues.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/typedfunctions.h"

namespace symfoware {
namespace {

constexpr int kMinArgs = 2;
constexpr int kMaxArgs = 3;

// Byte offsets of the first n UTF-8 characters' end, or the whole size.
size_t PrefixBytes(const std::string& text, long long n, long long& chars) {
  chars = 0;
  size_t i = 0;
  while (i < text.size() && chars < n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++chars;
  }
  return i;
}

template <bool kLeft>
void Pad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string text(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
  long long width = sqlite3_value_int64(argv[1]);
  std::string pad = " ";
  if (argc == kMaxArgs && sqlite3_value_type(argv[2]) != SQLITE_NULL)
    pad = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
  if (width < 0 || pad.empty()) {
    sqlite3_result_null(ctx);
    return;
  }
  long long chars = 0;
  std::string result = text.substr(0, PrefixBytes(text, width, chars));
  // The pad text is repeated character by character until the width.
  std::string fill;
  size_t padPos = 0;
  while (chars < width) {
    long long one = 0;
    size_t next = padPos + PrefixBytes(pad.substr(padPos), 1, one);
    fill += pad.substr(padPos, next - padPos);
    padPos = next < pad.size() ? next : 0;
    ++chars;
  }
  result = kLeft ? fill + result : result + fill;
  sqlite3_result_text(ctx, result.c_str(), static_cast<int>(result.size()), SQLITE_TRANSIENT);
}

const char kNoSequence[] = "JYP9010E 順序が存在しません。";
const char kSequenceExhausted[] = "JYP9056E 順序の値が上限を超えました。";
const char kCycle[] = "Y";

// The session words a call's failure as the stand-in's, once.
void Fail(sqlite3_context* ctx, const std::string& text) {
  sqlite3_result_error(ctx, text.c_str(), static_cast<int>(text.size()));
}

std::string ArgumentText(sqlite3_value* value) {
  const unsigned char* t = sqlite3_value_text(value);
  return std::string(t ? reinterpret_cast<const char*>(t) : "");
}

// The next value of the sequence argv[0].argv[1], handed out once
// (sequencevalues.h), which becomes its current value in RDBII_OBJECT_SEQ
// as the transaction sees it; none, with the call's error set, when it
// cannot be taken.
std::optional<long long> Draw(sqlite3_context* ctx, sqlite3_value** argv, TSequenceValues& values) {
  sqlite3* db = sqlite3_context_db_handle(ctx);
  const std::string schema = ArgumentText(argv[0]), name = ArgumentText(argv[1]);
  const auto refuse = [ctx](const std::string& text) -> std::optional<long long> {
    Fail(ctx, text);
    return std::nullopt;
  };
  // The catalogue's write lock is waited for before anything of it is
  // read: a read raised to a write could only fail at once. A wait in vain
  // is the statement's, worded with its holder by the session.
  if (const std::optional<std::string> failure = HoldsCatalogue(db) ? std::nullopt : TakeCatalogue(db))
    return refuse(*failure);
  // Taking a sequence's next value takes its SELECT privilege.
  if (const std::optional<std::string> refusal = SequenceRefusal(db, schema, name)) return refuse(*refusal);
  // The sequence's value is the catalogue's, written by the stand-in.
  const TOwnStatements own(db);
  SqliteStatement sequence(
      db,
      "SELECT S.DB_CODE, S.SEQUENCE_CODE, S.START_WITH_VAL, S.MIN_VAL, S.MAX_VAL, S.INCREMENT_VAL, "
      "S.CYCLE_SPEC, Q.SEQ_NUM, Q.SEQ_CODE IS NOT NULL FROM RDBII_SYSTEM.RDBII_SEQUENCE S "
      "LEFT OUTER JOIN RDBII_SYSTEM.RDBII_OBJECT_SEQ Q "
      "ON Q.DB_CODE = S.DB_CODE AND Q.SEQ_CODE = S.SEQUENCE_CODE "
      "WHERE S.SCHEMA_NAME = ? AND S.SEQUENCE_NAME = ?");
  if (!sequence.Ok()) return refuse(sequence.Error());
  sequence.Bind(1, argv[0]);
  sequence.Bind(2, argv[1]);
  if (sequence.Step() != SQLITE_ROW) return refuse(kNoSequence);
  long long dbCode = sequence.Int(0), code = sequence.Int(1), start = sequence.Int(2), min = sequence.Int(3),
            max = sequence.Int(4), increment = sequence.Int(5);
  bool cycle = sequence.Text(6) == kCycle;
  const std::optional<long long> current = sequence.IsNull(7) ? std::nullopt : std::optional(sequence.Int(7));
  bool hasRow = sequence.Int(8) != 0;
  // The last value handed out goes on from where the file keeps it, which
  // a transaction rolled back never takes back; a sequence none was kept
  // of goes on from its current value.
  const std::variant<long long, std::string> taken =
      values.Take(code, schema, name, [&](std::optional<long long> last) -> std::variant<long long, std::string> {
        if (!last) last = current;
        long long next = last ? *last + increment : start;
        if (next > max || next < min) {
          if (!cycle) return std::string(kSequenceExhausted);
          next = increment > 0 ? min : max;
        }
        return next;
      });
  if (const std::string* failure = std::get_if<std::string>(&taken)) return refuse(*failure);
  const long long next = std::get<long long>(taken);
  SqliteStatement write(
      db, hasRow ? "UPDATE RDBII_SYSTEM.RDBII_OBJECT_SEQ SET SEQ_NUM = ? WHERE DB_CODE = ? AND SEQ_CODE = ?"
                 : "INSERT INTO RDBII_SYSTEM.RDBII_OBJECT_SEQ (SEQ_NUM, DB_CODE, SEQ_CODE) VALUES (?, ?, ?)");
  write.Bind(1, next);
  write.Bind(2, dbCode);
  write.Bind(3, code);
  if (!write.Ok() || write.Step() != SQLITE_DONE) return refuse(write.Error());
  return next;
}

// NEXTVAL(schema, sequence), a column's default: every call draws.
void NextValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (const std::optional<long long> next = Draw(ctx, argv, *static_cast<TSequenceValues*>(sqlite3_user_data(ctx))))
    sqlite3_result_int64(ctx, *next);
}

// The numbers the rows being made hold, by sequence and row of the
// statement (sequencedraws.h): each with the calls that took it. A call
// that took a row's number already is reckoned again only for the
// statement's next row, which draws anew; rows of one statement are made
// one after the other, each whole before the next, and a row of another
// statement that shares the shape never starts inside one.
struct TRowNumbers {
  struct TRow {
    long long number = 0;
    std::vector<long long> calls;
  };
  TSequenceValues& values;
  std::map<std::tuple<std::string, std::string, long long>, TRow> rows;
};

// A statement that ended, whole or failed, leaves no row half made: what
// a failed row took is no number of the next.
void ForgetRows(void* rows) { static_cast<TRowNumbers*>(rows)->rows.clear(); }
void DropRowNumbers(void* rows) { delete static_cast<TRowNumbers*>(rows); }

constexpr int kRowArg = 2;
constexpr int kCallArg = 3;

// NEXTVAL(schema, sequence, row, call): the number of the statement's row
// `row`, drawn by the first of its calls SQLite reckons.
void RowNextValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* numbers = static_cast<TRowNumbers*>(sqlite3_user_data(ctx));
  // Kept by SQLite with the call until its statement ends: then it forgets
  // the rows. Set before any row is looked at, since a failed keep
  // forgets them at once.
  if (!sqlite3_get_auxdata(ctx, 0)) sqlite3_set_auxdata(ctx, 0, numbers, ForgetRows);
  const long long call = sqlite3_value_int64(argv[kCallArg]);
  const auto key = std::make_tuple(ArgumentText(argv[0]), ArgumentText(argv[1]), sqlite3_value_int64(argv[kRowArg]));
  const auto held = numbers->rows.find(key);
  if (held != numbers->rows.end() && std::find(held->second.calls.begin(), held->second.calls.end(), call) ==
                                         held->second.calls.end()) {
    held->second.calls.push_back(call);
    return sqlite3_result_int64(ctx, held->second.number);
  }
  if (held != numbers->rows.end()) numbers->rows.erase(held);
  const std::optional<long long> next = Draw(ctx, argv, numbers->values);
  if (!next) return;
  numbers->rows[key] = {*next, {call}};
  sqlite3_result_int64(ctx, *next);
}

constexpr int kNextValueArgs = 2;
constexpr int kRowNextValueArgs = 4;

// STANDIN_HANDED_OUT(code, schema, sequence): the last value handed out of
// the sequence, NULL where none was kept.
void HandedOut(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* values = static_cast<TSequenceValues*>(sqlite3_user_data(ctx));
  const std::variant<std::optional<long long>, std::string> last =
      values->Last(sqlite3_value_int64(argv[0]), ArgumentText(argv[1]), ArgumentText(argv[2]));
  if (const std::string* failure = std::get_if<std::string>(&last)) return Fail(ctx, *failure);
  if (const std::optional<long long> value = std::get<std::optional<long long>>(last))
    return sqlite3_result_int64(ctx, *value);
  sqlite3_result_null(ctx);
}
constexpr int kHandedOutArgs = 3;

// The user's name, kept by the connection.
void UserName(sqlite3_context* ctx, int, sqlite3_value**) {
  const auto* user = static_cast<const std::string*>(sqlite3_user_data(ctx));
  sqlite3_result_text(ctx, user->c_str(), static_cast<int>(user->size()), SQLITE_TRANSIENT);
}
void ForgetUserName(void* user) { delete static_cast<std::string*>(user); }

// NVL(value, other): the value, or the other where it is NULL.
void Nvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, argv[sqlite3_value_type(argv[0]) == SQLITE_NULL ? 1 : 0]);
}
constexpr int kNvlArgs = 2;

}  // namespace

void RegisterFunctions(sqlite3* db, TSequenceValues& sequenceValues) {
  sqlite3_create_function_v2(db, "NEXTVAL", kNextValueArgs, SQLITE_UTF8, &sequenceValues, NextValue, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(db, "NEXTVAL", kRowNextValueArgs, SQLITE_UTF8, new TRowNumbers{sequenceValues, {}},
                             RowNextValue, nullptr, nullptr, DropRowNumbers);
  RegisterSequenceReads(db, sequenceValues);
  RegisterTypedFunctions(db);
  sqlite3_create_function_v2(db, "NVL", kNvlArgs, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Nvl, nullptr, nullptr,
                             nullptr);
  for (int argc = kMinArgs; argc <= kMaxArgs; ++argc) {
    sqlite3_create_function_v2(db, "RPAD", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Pad<false>,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "LPAD", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Pad<true>,
                               nullptr, nullptr, nullptr);
  }
}

void RegisterSequenceReads(sqlite3* db, TSequenceValues& sequenceValues) {
  sqlite3_create_function_v2(db, kHandedOutFunction, kHandedOutArgs, SQLITE_UTF8, &sequenceValues, HandedOut, nullptr,
                             nullptr, nullptr);
}

void RegisterUserFunctions(sqlite3* db, const std::string& user) {
  for (const char* function : {kUserDefaultFunction, kCurrentUserDefaultFunction})
    sqlite3_create_function_v2(db, function, 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, new std::string(user), UserName,
                               nullptr, nullptr, ForgetUserName);
}

}  // namespace symfoware
