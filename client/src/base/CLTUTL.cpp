/*
 * Fills the caller's SQLCA and SQLSTATE after a request. A report runs in a fixed order: format
 * the message into a token, reset the SQLCA, fill it, then pick the SQLSTATE from the SQLCODE that
 * ended up there. The SQLSTATE depends on a clt_report_basis, a small snapshot of the connection's
 * block. clt_report takes that snapshot from the current context at call time; clt_report_on takes
 * one the caller already holds. Both always return -1.
 */
#include "CLTUTL.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "zk_codes.h"
#include "zk_records.h"
#include "CLTCOMCTX.h"
#include "zk_seam.h"

namespace {

constexpr char kSqlcaId[] = "SQLCA   ";
constexpr size_t kSqlcaIdSize = 8;
constexpr size_t kSqlstateSize = 5;
constexpr char kSqlstateCompleted[] = "00000";
// Goes between message tokens in sqlerrmc.
constexpr char kTokenSeparator = '\xFF';
constexpr char kWarningMark = 'W';
constexpr int kStdout = 1;
constexpr uint8_t kStandardSqlstateOn = 'Y';

// Byte of sqlwarn that each warning number 1 to 11 marks.
constexpr int kWarningByte[] = {1, 2, 3, 4, 6, 5, 7, 9, 10, 11, 12};
// 11 entries; a higher warning number raises only sqlwarn[0].
constexpr uint16_t kWarningCount = sizeof(kWarningByte) / sizeof(kWarningByte[0]);

struct sqlstate_pair {
  int32_t sqlcode;
  const char* state;
};

// Standard SQLSTATEs, searched in this order.
constexpr sqlstate_pair kStandardSqlstates[] = {
    {-104, "42601"},  {-107, "42520"},  {-305, "22002"},  {-306, "22503"},
    {-315, "54002"},  {-316, "2250J"},  {-340, "07502"},  {-371, "HZ501"},
    {-501, "24504"},  {-502, "24505"},  {-563, "54201"},  {-565, "42930"},
    {-720, "5C011"},  {-722, "52302"},  {-723, "52303"},  {-724, "42932"},
    {-725, "54202"},  {-728, "5C012"},  {-729, "53202"},  {-731, "5C013"},
    {-732, "5C014"},  {-733, "5C015"},  {-735, "5B001"},  {-752, "08002"},
    {-805, "56020"},  {-821, "5600E"},  {-824, "42934"},  {-850, "HZ701"},
    {-874, "R0000"},  {-932, "08620"},  {-937, "5200B"},  {-966, "08007"},
    {-988, "0A505"},  {-1700, "5C030"}, {-1800, "53006"}, {-1801, "22516"},
    {-1802, "52206"},
};

// vsnprintf returns the full length it wanted, not what it wrote. For example, a 300-character
// text gives written 300, but only 253 characters plus the NUL fit in 254 bytes, so length becomes
// 253. A negative result is an encoding failure and gives length 0.
void format_token(clt_msg_token* token, const char* format, va_list args) {
  int written = vsnprintf(token->text, sizeof(token->text), format, args);
  if (written < 0) written = 0;
  // A text that did not fit keeps what the buffer holds.
  size_t kept = static_cast<size_t>(written) < sizeof(token->text)
                    ? static_cast<size_t>(written)
                    : sizeof(token->text) - 1;
  token->length = static_cast<uint16_t>(kept);
}

// Appends one token to the message text as far as the field reaches.
void append_token(SQLCA* sqlca, const clt_msg_token* token) {
  size_t used = static_cast<size_t>(sqlca->sqlerrml);
  const size_t room = sizeof(sqlca->sqlerrmc);
  // A separator goes in only after text that is already there, so the first token starts at byte
  // 0. Once the field is full, later tokens add nothing and sqlerrml stays at the field size.
  if (used != 0 && used < room) {
    sqlca->sqlerrmc[used++] = kTokenSeparator;
  }
  size_t length = token->length < sizeof(token->text) ? token->length : sizeof(token->text);
  if (used < room) {
    size_t copied = length < room - used ? length : room - used;
    memcpy(sqlca->sqlerrmc + used, token->text, copied);
    used += copied;
  }
  sqlca->sqlerrml = static_cast<int16_t>(used);
}

}  // namespace

// Returns a pointer into source, not a copy, and accepts both separators. "a\\b/c.cpp" gives
// "c.cpp"; a path that ends in a separator gives an empty name.
const char* clt_module_name(const char* source) {
  const char* name = source;
  for (const char* p = source; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  return name;
}

// The formatting arguments come after echo. With a null token the text lands in a local buffer, so
// only the echo is left. The echo is written without a line end.
void clt_set_msg(const char* format, clt_msg_token* token, int32_t echo, ...) {
  clt_msg_token work;
  clt_msg_token* target = token ? token : &work;
  va_list args;
  va_start(args, echo);
  format_token(target, format, args);
  va_end(args);
  if (echo != 0) {
    ssize_t ignored = write(kStdout, target->text, target->length);
    (void)ignored;  // the echo is a courtesy; the message is kept either way
  }
}

// Neither sqlerrmc nor sqlerrd[0], [1] or [4] and up are touched here; fill_sqlca blanks the
// message text itself.
void clt_reset_sqlca(SQLCA* sqlca) {
  memcpy(sqlca->sqlcaid, kSqlcaId, kSqlcaIdSize);
  sqlca->sqlcabc = CLT_SQLCA_SIZE;
  sqlca->SQLCODE = 0;
  sqlca->sqlerrml = 0;
  memset(sqlca->sqlerrp, CLT_BLANK, sizeof(sqlca->sqlerrp));
  sqlca->sqlerrd[2] = 0;
  sqlca->sqlerrd[3] = 0;
  memset(sqlca->sqlwarn, CLT_BLANK, sizeof(sqlca->sqlwarn));
  memset(sqlca->sqlsrcfile, CLT_BLANK, sizeof(sqlca->sqlsrcfile));
  sqlca->sqlsrcline = 0;
}

namespace {

// clt_set_sqlca on what the basis says of the connection.
void fill_sqlca(const clt_report_basis& basis, SQLCA* sqlca, const char* source, int32_t line, int32_t sqlcode,
                int32_t count, int32_t detail, uint16_t warning, const clt_msg_token* token, va_list more) {
  sqlca->sqlerrd[0] = 0;
  // With SQLCODE 0 the earlier code and message length stay. This is why every report resets the
  // SQLCA first.
  if (sqlcode != 0) {
    sqlca->sqlerrml = 0;
    memset(sqlca->sqlerrmc, CLT_BLANK, sizeof(sqlca->sqlerrmc));
    sqlca->SQLCODE = sqlcode;
  }
  // A length the caller left out of range would write past the field.
  if (sqlca->sqlerrml < 0 || static_cast<size_t>(sqlca->sqlerrml) > sizeof(sqlca->sqlerrmc)) {
    sqlca->sqlerrml = 0;
  }
  // A token of length 0 leaves the text alone. Otherwise `token` and then each pointer in `more`
  // is appended, until a null pointer.
  if (token && token->length != 0) {
    memset(sqlca->sqlerrmc, CLT_BLANK, sizeof(sqlca->sqlerrmc));
    for (const clt_msg_token* t = token; t; t = va_arg(more, const clt_msg_token*)) {
      append_token(sqlca, t);
    }
  }
  // A source that starts with a blank names no module. The name is copied without its NUL, and the
  // rest of sqlsrcfile keeps the blanks from the reset.
  if (source && source[0] != CLT_BLANK) {
    const char* name = clt_module_name(source);
    size_t length = strnlen(name, sizeof(sqlca->sqlsrcfile));
    memcpy(sqlca->sqlsrcfile, name, length);
  }
  if (line != 0) sqlca->sqlsrcline = line;
  if (count != 0) sqlca->sqlerrd[2] = count;
  // With PDARYERRPOS 'Y' this overrides any count with -1.
  if (basis.block && basis.aryerrpos == 'Y') sqlca->sqlerrd[2] = -1;
  if (detail != 0) {
    sqlca->sqlerrd[3] = detail;
  } else if (sqlcode < 0) {
    sqlca->sqlerrd[3] = CLT_DETAIL_DEFAULT;
  }
  // Warning 6 marks sqlwarn[0] and sqlwarn[5]; warning 12 marks only sqlwarn[0].
  if (warning != 0) {
    sqlca->sqlwarn[0] = kWarningMark;
    if (warning <= kWarningCount) sqlca->sqlwarn[kWarningByte[warning - 1]] = kWarningMark;
  }
}

// The same with the tokens as arguments, the last one null.
void fill_sqlca_with(const clt_report_basis& basis, SQLCA* sqlca, const char* source, int32_t line,
                     int32_t sqlcode, const clt_msg_token* token, ...) {
  va_list more;
  va_start(more, token);
  fill_sqlca(basis, sqlca, source, line, sqlcode, 0, 0, 0, token, more);
  va_end(more);
}

// Without a block the default is returned as is. With 'Y' only the table decides: -305 gives
// "22002", while -941 is not listed and keeps the default. Otherwise any negative SQLCODE gives
// R0000.
const char* sqlstate_on(const clt_report_basis& basis, int32_t sqlcode, const char* default_state) {
  if (!basis.block) return default_state;
  if (basis.std_sqlstate == kStandardSqlstateOn) {
    for (const sqlstate_pair& pair : kStandardSqlstates) {
      if (pair.sqlcode == sqlcode) return pair.state;
    }
    return default_state;
  }
  return sqlcode < 0 ? CLT_SQLSTATE_DEFAULT : default_state;
}

int32_t report_v(const clt_report_basis& basis, rdb_sql_area* area, const char* module, int32_t line,
                 int32_t sqlcode, const char* default_state, const char* format, va_list args) {
  clt_msg_token token;
  format_token(&token, format, args);
  clt_reset_sqlca(area->sqlca);
  fill_sqlca_with(basis, area->sqlca, module, line, sqlcode, &token, nullptr);
  // Reads SQLCODE after the fill, so the reset's 0 counts when sqlcode is 0.
  memcpy(area->sqlstate, sqlstate_on(basis, area->sqlca->SQLCODE, default_state), kSqlstateSize);
  return -1;
}

}  // namespace

// A null main yields block false, so every SQLSTATE falls back to the default. The relaxed atomic
// load pairs with writes by another thread's running call.
clt_report_basis clt_report_basis_of(const clt_main* main) {
  if (main == nullptr) return clt_report_basis{};
  return clt_report_basis{true, __atomic_load_n(&main->std_sqlstate, __ATOMIC_RELAXED),
                          static_cast<uint8_t>(clt_env_get(main, clt_setting::aryerrpos))};
}

void clt_set_sqlca(SQLCA* sqlca, const char* source, int32_t line, int32_t sqlcode,
                   int32_t count, int32_t detail, uint16_t warning,
                   const clt_msg_token* token, ...) {
  va_list more;
  va_start(more, token);
  fill_sqlca(clt_report_basis_of(clt_cur_main()), sqlca, source, line, sqlcode, count, detail, warning, token, more);
  va_end(more);
}

// Example: position 3, length 5, source "ab" with source_length 2. Then field[2..3] is "ab" and
// field[4..6] is blanks. With no usable source the whole range is blanked.
void clt_put_token(char* field, int32_t position, int32_t length, const char* source,
                   int32_t source_position, int32_t source_length) {
  if (position < 1 || length <= 0) return;
  char* target = field + (position - 1);
  int32_t copied = 0;
  if (source && source_position >= 1 && source_length > 0) {
    copied = source_length < length ? source_length : length;
    memcpy(target, source + (source_position - 1), static_cast<size_t>(copied));
  }
  memset(target + copied, CLT_BLANK, static_cast<size_t>(length - copied));
}

const char* clt_sqlstate_for(const clt_main* main, int32_t sqlcode, const char* default_state) {
  return sqlstate_on(clt_report_basis_of(main), sqlcode, default_state);
}

void clt_set_sqlstate(rdb_sql_area* area, const char* default_state) {
  memcpy(area->sqlstate, clt_sqlstate_for(clt_cur_main(), area->sqlca->SQLCODE, default_state), kSqlstateSize);
}

int32_t clt_report(rdb_sql_area* area, const char* module, int32_t line, int32_t sqlcode,
                   const char* default_state, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report_v(clt_report_basis_of(clt_cur_main()), area, module, line, sqlcode, default_state, format, args);
  va_end(args);
  return -1;
}

int32_t clt_report_completed(rdb_sql_area* area, bool second, const char* module, int32_t line) {
  clt_msg_token token;
  if (second) {
    // Passed through "%s" so that the text is never read as a format.
    clt_set_msg("%s", &token, 0, CLT_MSG_COMPLETED_SECOND);
  } else {
    clt_set_msg(CLT_MSG_COMPLETED, &token, 0);
  }
  clt_reset_sqlca(area->sqlca);
  clt_set_sqlca(area->sqlca, module, line, 0, 0, 0, 0, &token, nullptr);
  clt_set_sqlstate(area, kSqlstateCompleted);
  return 0;
}

int32_t clt_report_on(const clt_report_basis& basis, rdb_sql_area* area, const char* module, int32_t line,
                      int32_t sqlcode, const char* default_state, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report_v(basis, area, module, line, sqlcode, default_state, format, args);
  va_end(args);
  return -1;
}

int32_t clt_runtime(clt_runtime_op which, rdb_sql_area* area) {
  if (clt_svc.runtime) return clt_svc.runtime(which, area);
  // With no runtime installed, "CLTSEAM" and this line go in as the message's inf1 and inf2.
  return clt_report(area, "CLTSEAM", __LINE__, CLT_SQL_CLIENT_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_CLIENT_ERROR,
                    "CLTSEAM", static_cast<int32_t>(__LINE__));
}

int32_t clt_env_host_part(const char* value, char* out, size_t room) {
  // The host ends at the first ':' or ',' and one byte of room is kept for the NUL. "db1:5000,db2"
  // gives "db1"; ":5000" gives an empty host and CLT_ENV_NOT_FOUND.
  const size_t len = std::min(strcspn(value, ":,"), room - 1);
  memcpy(out, value, len);
  out[len] = '\0';
  return len == 0 ? CLT_ENV_NOT_FOUND : CLT_ENV_OK;
}
