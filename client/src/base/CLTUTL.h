// Reporting into the caller's SQLCA and SQLSTATE.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "zelkit.h"
#include "zk_codes.h"
#include "zk_seam.h"

constexpr size_t CLT_MSG_TEXT_SIZE = 254;

// A formatted message: its length and text.
struct clt_msg_token {
  uint16_t length;
  char text[CLT_MSG_TEXT_SIZE];
};

constexpr int32_t CLT_SQLCA_SIZE = 336;
constexpr int32_t CLT_DETAIL_DEFAULT = 8;  // sqlerrd[3] of an error without detail
constexpr char CLT_SQLSTATE_DEFAULT[] = "R0000";
constexpr char CLT_SQLSTATE_VAR_TYPE[] = "07001";
constexpr char CLT_SQLSTATE_OUT_VAR[] = "07002";
constexpr char CLT_SQLSTATE_VAR_COUNT[] = "07008";

// Formats a message into token (a work buffer of its own when token is
// null); a non-zero echo also writes it to standard output.
void clt_set_msg(const char* format, clt_msg_token* token, int32_t echo, ...)
    __attribute__((format(printf, 1, 4)));

// Resets the SQLCA before a report.
void clt_reset_sqlca(SQLCA* sqlca);

// Fills the SQLCA; the tokens after `token` end with a null pointer.
void clt_set_sqlca(SQLCA* sqlca, const char* source, int32_t line, int32_t sqlcode,
                   int32_t count, int32_t detail, uint16_t warning,
                   const clt_msg_token* token, ...);

// Copies one token into a message field at a 1-based position, padding
// with blanks when the source is shorter than the length.
void clt_put_token(char* field, int32_t position, int32_t length, const char* source,
                   int32_t source_position, int32_t source_length);

// Writes the 5-character SQLSTATE of the area's SQLCODE.
void clt_set_sqlstate(rdb_sql_area* area, const char* default_state);
// The SQLSTATE that clt_set_sqlstate writes for `sqlcode` on the connection.
const char* clt_sqlstate_for(const clt_main* main, int32_t sqlcode, const char* default_state);

// The whole reporting sequence of an error: message, SQLCA reset and
// fill, SQLSTATE. Returns -1, the library's failure.
int32_t clt_report(rdb_sql_area* area, const char* module, int32_t line, int32_t sqlcode,
                   const char* default_state, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

// The report of a request completed: the completion message (the second
// server protocol's when `second`), SQLCODE 0, SQLSTATE "00000".
// Returns 0.
int32_t clt_report_completed(rdb_sql_area* area, bool second, const char* module, int32_t line);

// What a report reads of a connection's control block. A refused call
// reads it of its own context while another thread's call runs, so the
// two bytes are written and read as atomics.
struct clt_report_basis {
  bool block;            // the connection has a control block
  uint8_t std_sqlstate;  // 'Y': standard SQLSTATEs
  uint8_t aryerrpos;     // PDARYERRPOS
};
clt_report_basis clt_report_basis_of(const clt_main* main);
// clt_report on the given basis in place of the running call's block.
int32_t clt_report_on(const clt_report_basis& basis, rdb_sql_area* area, const char* module, int32_t line,
                      int32_t sqlcode, const char* default_state, const char* format, ...)
    __attribute__((format(printf, 7, 8)));

// The module name of a source path: after its last directory separator.
const char* clt_module_name(const char* source);

// Runs one runtime operation; without a runtime the request fails with a
// client error in the SQLCA and -1.
int32_t clt_runtime(clt_runtime_op which, rdb_sql_area* area);
inline int32_t clt_blkf_free_all(rdb_sql_area* area) {
  return clt_runtime(clt_runtime_op::blkf_free_all, area);
}

// The host part of a "host:port,..." setting item into `out`, at most
// `room` bytes with its end; CLT_ENV_OK, or CLT_ENV_NOT_FOUND when it is
// empty. Callers hand their buffer, whose size bounds the copy.
int32_t clt_env_host_part(const char* value, char* out, size_t room);
template <size_t N>
int32_t clt_env_host_part(const char* value, char (&out)[N]) {
  return clt_env_host_part(value, out, N);
}
