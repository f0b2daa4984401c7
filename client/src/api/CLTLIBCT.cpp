#include "CLTLIBCT.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "CLTABORT.h"
#include "CLTCNTL.h"
#include "CLTENV.h"
#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "CLTSQLAN.h"
#include "CLTSQLDA.h"
#include "CLTTRC.h"
#include "CLTTRCEL.h"
#include "zk_seam.h"
#include "zk_wiring.h"
#include "CLTUTL.h"
#include "clt_blkf_plan.h"
#include "clt_cnv.h"
#include "clt_exec_further.h"
#include "clt_exec_statement.h"
#include "clt_rcnct_trc.h"
#include "clt_reconnect.h"
#include "zk_codes.h"
#include "zk_build.h"

namespace {

constexpr char kCltlibctModule[] = "CLTLIBCT";

constexpr int32_t kResultWarning = 100;

constexpr int16_t kArrayRows = 2;  // an array statement carries at least two rows
// A layout version above this one is invalid.
constexpr int16_t kLayoutInvalid = 0x2000;

constexpr int32_t kStmtKeep = 256;
constexpr uint8_t kTermBlanks = 2;
constexpr int32_t kTrcModeAll = 1;
constexpr int32_t kTaapinfModeOn = 1;
constexpr int32_t kErrSkipCodes = 10;
constexpr uint32_t kStatusRunning = 1;
constexpr uint32_t kStatusEnded = 2;
constexpr uint16_t kKindOdbc = 2;
constexpr uint16_t kKindNoReconnect3 = 3;
constexpr int16_t kConnectByCaller = 0;
constexpr int16_t kConnectAutomatic = 1;
constexpr int16_t kPhaseAutomatic = 2;
constexpr int16_t kConnectFrontEndCancel = 3;
// The server's reconnect advice, and none while no reply gave one.
constexpr uint16_t kAdviceAllowed = 0;
constexpr uint16_t kAdviceRefusedOnce = 1;
constexpr uint16_t kAdviceRefused = 2;
constexpr uint16_t kAdviceNone = 0xFFFF;
// Failures of the link that the server's side reports, besides -722 and -731.
constexpr int32_t kSqlLink719 = -719;
constexpr int32_t kSqlLink721 = -721;
constexpr int32_t kSqlLink727 = -727;
constexpr int32_t kCloseWithMessage = 0;  // the closing message only to a connected server
constexpr int32_t kCloseWithoutMessage = 1;

struct request_code {
  char code[5];
  clt_function function;
  bool library;  // keeps the statement text out of the trace copy
};

constexpr request_code kRequestCodes[] = {
    {"FETC", CLT_FC_FETC, false}, {"AUI2", CLT_FC_AUI2, false}, {"SET ", CLT_FC_SET, false},
    {"OPEN", CLT_FC_OPEN, false}, {"OPN2", CLT_FC_OPN2, false}, {"CLOS", CLT_FC_CLOS, false},
    {"AUX ", CLT_FC_AUX, false},  {"AUXI", CLT_FC_AUXI, false}, {"DESC", CLT_FC_DESC, false},
    {"CMIT", CLT_FC_CMIT, false}, {"ROLL", CLT_FC_ROLL, false}, {"CPRP", CLT_FC_CPRP, false},
    {"CNCT", CLT_FC_CNCT, false}, {"DISC", CLT_FC_DISC, false}, {"SOPT", CLT_FC_SOPT, false},
    {"SINF", CLT_FC_SINF, false}, {"OPNR", CLT_FC_OPNR, false}, {"AUXO", CLT_FC_AUXO, false},
    {"HVAR", CLT_FC_HVAR, false}, {"CALL", CLT_FC_CALL, false}, {"GETD", CLT_FC_GETD, false},
    {"DIST", CLT_FC_DIST, false}, {"TSCM", CLT_FC_TSCM, false}, {"TSRL", CLT_FC_TSRL, false},
    {"TSPR", CLT_FC_TSPR, false}, {"DISR", CLT_FC_DISR, false}, {"RNCN", CLT_FC_RNCN, false},
    {"RNDS", CLT_FC_RNDS, false}, {"RNSC", CLT_FC_RNSC, false}, {"DEST", CLT_FC_DEST, false},
    {"SAUH", CLT_FC_SAUH, false}, {"TRC2", CLT_FC_TRC2, false}, {"RSDC", CLT_FC_RSDC, false},
    {"RSFT", CLT_FC_RSFT, false}, {"RSCL", CLT_FC_RSCL, false}, {"JARI", CLT_FC_JARI, true},
    {"JARR", CLT_FC_JARR, true},  {"JARU", CLT_FC_JARU, true},  {"RENV", CLT_FC_RENV, false},
    {"AUI3", CLT_FC_AUI3, false}, {"EUTL", CLT_FC_EUTL, false}, {"ALCR", CLT_FC_ALCR, false},
    {"DSET", CLT_FC_DSET, false}, {"CLIN", CLT_FC_CLIN, true},  {"CLRP", CLT_FC_CLRP, true},
    {"CLRM", CLT_FC_CLRM, true},
};

// The -563 message as UCS-2 callers read it: UTF-16, little-endian.
constexpr size_t kNotConnectedUtf16Length = 2 * (sizeof(CLT_MSG_NOT_CONNECTED) - 1);

// Connection-status line of the error log.
constexpr char kClientVersion[] = "08-04";
constexpr char kPlatform[] = "PC";
constexpr char kOtherByteOrder[] = "WS";
constexpr char kLibType[] = "WIN_32";
#define CLT_LOG_ERROR_INFO "KFPZ03000-I Error information, type=%s, inf=%s\n"
constexpr char kTypeConnectStatus[] = "CONNECT STATUS";
constexpr char kTypeSqlStream[] = "SQL STREAM";
constexpr size_t kStatusTextSize = 128;

struct dispatch_call {
  rdb_sql_area* area;
  rdb_odbc_buf* odbc;  // null for embedded SQL
  bool odbc_variant;
  bool lists_suspended = false;
  SQLDA* saved_input = nullptr;
  SQLDA* saved_output = nullptr;
};

// Clamped message length: a caller's SQLCA may hold anything.
size_t message_length(const SQLCA* sqlca) {
  if (sqlca->sqlerrml < 0) return 0;
  size_t n = static_cast<size_t>(sqlca->sqlerrml);
  return n < sizeof(sqlca->sqlerrmc) ? n : sizeof(sqlca->sqlerrmc);
}

bool begins_kf(const SQLCA* sqlca) {
  return sqlca->sqlerrml >= 2 && sqlca->sqlerrmc[0] == 'K' && sqlca->sqlerrmc[1] == 'F';
}

int32_t result_of(int32_t sqlcode) {
  if (sqlcode == 0) return 0;
  return sqlcode > 0 ? kResultWarning : CLT_RC_ERROR;
}

const request_code* find_request(const char* code) {
  for (const request_code& r : kRequestCodes) {
    if (memcmp(r.code, code, CLT_REQCODE_SIZE) == 0) return &r;
  }
  return nullptr;
}

bool ucs2_mode(const clt_main* main) {
  return clt_cnv_ucs2_mode(static_cast<uint8_t>(clt_env_get(main, clt_setting::cltcnvmode)));
}

void keep_text(clt_main* main, const char* text, int32_t length) {
  if (length <= kStmtKeep) {
    memcpy(main->stmt_text, text, static_cast<size_t>(length));
    main->stmt_text[length] = '\0';
    main->stmt_length = length;
  } else {
    memcpy(main->stmt_text, text, kStmtKeep - 1);
    main->stmt_text[kStmtKeep - 1] = ' ';
    main->stmt_text[kStmtKeep] = '\0';
    main->stmt_length = kStmtKeep;
  }
}

// Keeps the head of the statement for the traces; -1 on a bad length.
int32_t keep_statement(clt_main* main, rdb_sql_area* area) {
  // A refused or text-less request must not show the previous statement.
  main->stmt_length = 0;
  main->stmt_text[0] = '\0';
  if (!area->sqltext || main->lib_install) return 0;
  int32_t length = area->sqltext->length;
  if (length < 0) {
    return clt_report(area, kCltlibctModule, __LINE__, CLT_SQL_SQL_LENGTH, CLT_SQLSTATE_DEFAULT,
                      CLT_MSG_SQL_LENGTH);
  }
  if (!ucs2_mode(main)) {
    keep_text(main, area->sqltext->text, length);
    return 0;
  }
  // A head cut inside a character keeps the characters before it.
  char converted[kStmtKeep];
  int32_t room = kStmtKeep;
  int32_t converted_length = 0;
  uint32_t replaced = 0;
  if (clt_cnv_convert(CLT_CNV_SLOT_CLIENT, &length, area->sqltext->text, &room, converted, &converted_length,
                      &replaced, CLT_CNV_STORE) >= 0) {
    keep_text(main, converted, converted_length);
  }
  return 0;
}

void apply_layout_gates(rdb_sql_area* area) {
  int16_t version = area->version;
  if (version < CLT_LAYOUT_EXTENDED_NAMES || version > kLayoutInvalid) {
    area->extstmtname = nullptr;
    area->extcursname = nullptr;
    area->name49a = nullptr;
    area->name49b = nullptr;
    if (version < CLT_LAYOUT_MULTI_VALUE || version > kLayoutInvalid) area->version = 0;
  }
  if (area->version < CLT_LAYOUT_CHARSET_NAMES) {
    area->sqlcsna1 = nullptr;
    area->sqlcsna2 = nullptr;
  }
}

void fill_odbc_after_first_call(clt_main* main, rdb_odbc_buf* odbc) {
  main->kind = kKindOdbc;
  if (!odbc) return;
  odbc->statcache = static_cast<uint16_t>(clt_env_get(main, clt_setting::odbstatcache));
  odbc->escape = static_cast<uint16_t>(clt_env_get(main, clt_setting::odbescape));
  odbc->optD = static_cast<uint8_t>(clt_env_get(main, clt_setting::optionletter, 'D'));
  odbc->optU = static_cast<uint8_t>(clt_env_get(main, clt_setting::optionletter, 'U'));
  odbc->gdataopt = static_cast<uint8_t>(clt_env_get(main, clt_setting::gdataopt));
  odbc->wrnskip = static_cast<uint8_t>(clt_env_get(main, clt_setting::odbcwrnskip));
}

// The request start's steps that the settings decide.
bool request_trace_due(const clt_main* main) { return clt_env_get(main, clt_setting::trcmode) == kTrcModeAll; }
bool connect_time_due(const clt_main* main) {
  return clt_env_get(main, clt_setting::taapinfmode) == kTaapinfModeOn && main->cnct_time_sec == 0 &&
         main->cnct_time_msec == 0;
}
bool start_idle(const clt_main* main) { return !request_trace_due(main) && !connect_time_due(main); }

// Per-request resets and timing before the request is looked at;
// `idle`: neither step the settings decide is due, as a FETCH that
// repeats the one before it knows from that one.
void reset_request_state(clt_global_data* ctx, clt_main* main, rdb_sql_area* area, bool idle) {
  if (!idle && request_trace_due(main)) memset(main->reqtrc, 0, sizeof(main->reqtrc));

  main->build_date = zk_build_date;
  clt_cancellable_put(main, 1);
  main->reqstatus = kStatusRunning;
  main->wrtln_pending = CLT_NO;
  clt_main_com(main)->shm.carried = 0;
  main->rcnct_start = 0;
  clt_clear_maintenance_state(main);
  main->maint_wait_limit = 0;
  main->srvtrc_pending = 0;
  ctx->transfer_flag = 0;
  if (main->rcnct_trc) clt_trace(clt_trace_op::rcnct_trc_reset, area);
  main->lib_install = 0;
  if (ctx->sqltrc_block) clt_trace(clt_trace_op::sqltrc_start, area);

  if (!idle && connect_time_due(main)) {
    clt_timeb now;
    if (!ctx->sqltrc_block || clt_sqltrc_start_time(&now.seconds, &now.milliseconds) != 0) {
      clt_get_timeb(&now);
    }
    main->cnct_time_sec = now.seconds;
    main->cnct_time_msec = now.milliseconds;
  }
}

// What the request is: its layout, function, statement text and lists;
// false when it goes straight to the completion.
bool identify_request(dispatch_call& call, clt_main* main) {
  rdb_sql_area* area = call.area;
  apply_layout_gates(area);

  const request_code* request = find_request(area->reqcode);
  main->funccode = request ? request->function : CLT_FC_NONE;
  if (!request) {
    clt_report(area, kCltlibctModule, __LINE__, CLT_SQL_CLIENT_ERROR, CLT_SQLSTATE_DEFAULT,
               CLT_MSG_CLIENT_ERROR, kCltlibctModule, static_cast<int32_t>(__LINE__));
    return false;
  }
  if (request->library) main->lib_install = 1;
  if (keep_statement(main, area) != 0) return false;

  int32_t fc = main->funccode;
  // An array statement may register an array for its per-row result
  // counts the way a describe registers its per-column array; the reply
  // analysis fills it and ends the registration.
  const bool array_statement =
      clt_in(fc, {CLT_FC_AUI2, CLT_FC_AUX}) && area->version >= CLT_LAYOUT_ARRAYS && area->arycount >= kArrayRows;
  if (call.odbc_variant) {
    if (call.odbc && (array_statement || clt_in(fc, {CLT_FC_SET, CLT_FC_DESC, CLT_FC_HVAR}))) {
      main->param_flag = call.odbc->paramflag;
      main->param_pointer = call.odbc->parampointer;
    } else {
      main->param_flag = 0;
      main->param_pointer = nullptr;
    }
    main->rows_left = 0;
  } else if (!array_statement && !clt_in(fc, {CLT_FC_SET, CLT_FC_DESC, CLT_FC_HVAR, CLT_FC_RSDC})) {
    main->param_flag = 0;
    main->param_pointer = nullptr;
  }
  clt_main_req(main)->array_result = array_statement && main->param_flag != 0 && main->param_pointer != nullptr;

  // Old precompiled AUXI requests carry no variable lists.
  if (!call.odbc_variant && fc == CLT_FC_AUXI && area->version < CLT_LAYOUT_EXTENDED_NAMES) {
    call.lists_suspended = true;
    call.saved_input = area->sqliasda;
    call.saved_output = area->sqliasda2;
    area->sqliasda = nullptr;
    area->sqliasda2 = nullptr;
  }
  return true;
}

// Start of a request; false when it goes straight to the completion. A
// FETCH that repeats the one before it to the letter (`repeat`) is what
// that one was: its identification would write what it wrote.
bool start_request(dispatch_call& call, const clt_fetch_repeat* repeat) {
  clt_global_data* ctx = clt_cur();
  rdb_sql_area* area = call.area;
  clt_reqcode_put(ctx, area->reqcode);
  if (ctx->main) {
    ctx->main->area = area;
  } else {
    int32_t rc = call.odbc_variant ? clt_first_call_init_odbc(area, call.odbc)
                                   : clt_first_call_init(area);
    if (rc != 0) return false;
    clt_main* created = ctx->main;
    if (clt_env_get(created, clt_setting::sqltrace) != 0 ||
        clt_env_get(created, clt_setting::trcctl_size) != 0) {
      clt_trace(clt_trace_op::sqltrc_open, area);
    }
    if (clt_env_get(created, clt_setting::rctrace) != 0) {
      clt_trace(clt_trace_op::rcnct_trc_open, area);
    }
    if (call.odbc_variant) fill_odbc_after_first_call(created, call.odbc);
  }
  clt_main* main = ctx->main;
  reset_request_state(ctx, main, area, repeat != nullptr && repeat->start_idle);
  if (repeat == nullptr && !identify_request(call, main)) return false;

  const int32_t fc = main->funccode;
  if (call.odbc_variant || (fc != CLT_FC_AUI2 && fc != CLT_FC_AUX)) {
    main->aryins_flag = 0;
    main->aryins_word = 0;
  }
  if (call.odbc_variant || fc != CLT_FC_TRC2) ++main->reqcounter;
  main->icnct_phase = 0;
  return true;
}

int32_t report_not_connected(rdb_sql_area* area) {
  return clt_report(area, kCltlibctModule, __LINE__, CLT_SQL_NOT_CONNECTED, CLT_SQLSTATE_DEFAULT,
                    CLT_MSG_NOT_CONNECTED);
}

// Failures of the link after which the request may run again on a new
// connection.
bool link_lost(int32_t sqlcode) {
  return clt_in(sqlcode, {CLT_SQL_COMM_SERVER_DOWN, kSqlLink721, kSqlLink719, CLT_SQL_SYSCALL, kSqlLink727});
}

// Reconnection is for connections of kind 0 and 2 whose last request
// did not forbid a repetition.
bool may_reconnect(const clt_main* main) {
  return (main->kind == 0 || main->kind == kKindOdbc) && main->no_reconnect != CLT_YES;
}

bool auto_reconnect_on(const clt_main* main) { return clt_env_get(main, clt_setting::autoreconnect) == CLT_YES; }

// The statement router; the reply's reconnect advice is kept in the
// context, where it outlives the connection.
int32_t run_statement(clt_global_data* ctx, rdb_sql_area* area) {
  clt_reply_conn* reply = clt_main_reply(ctx->main);
  reply->reconnect_state = kAdviceNone;
  int32_t rc = clt_exec_statement(area);
  if (ctx->main == nullptr) return rc;
  reply = clt_main_reply(ctx->main);
  if (reply->reconnect_state != kAdviceNone) ctx->reconnect_advice = reply->reconnect_state;
  clt_take_maintenance_state(ctx->main);
  return rc;
}

// A -735 that the server's front end gave, not the one the caller's own
// p_rdb_abort produced: an aborted request leaves the connection ended, so
// its DISCONNECT sends nothing and no new connection is made for it.
bool front_end_cancelled(const clt_main* main, const SQLCA* sqlca) {
  // p_rdb_abort sets the mark from its own thread.
  return sqlca->SQLCODE == CLT_SQL_FES_CANCELED && __atomic_load_n(&main->cancel_recorded, __ATOMIC_SEQ_CST) == 0 &&
         may_reconnect(main);
}

// A reconnection that the server's front end forced: connect again, log
// the new server and report the cancel.
int32_t front_end_cancel(clt_main* main, rdb_sql_area* area) {
  main->icnct_mode = kConnectFrontEndCancel;
  main->icnct_phase = kPhaseAutomatic;
  clt_runtime(clt_runtime_op::connect_entry, area);
  clt_trace(clt_trace_op::errlog_uap, area);
  clt_log_server_changed();
  return clt_report(area, kCltlibctModule, __LINE__, CLT_SQL_FES_CANCELED, CLT_SQLSTATE_DEFAULT, CLT_MSG_FES_CANCELED);
}

// After a reconnection the request runs once more, and a front-end
// cancel of that run connects again.
int32_t run_again(clt_global_data* ctx, rdb_sql_area* area) {
  int32_t rc = run_statement(ctx, area);
  if (front_end_cancelled(ctx->main, area->sqlca)) return front_end_cancel(ctx->main, area);
  return rc;
}

void save_sqlca(clt_main* main, const SQLCA* sqlca) {
  if (main->saved_sqlca_set != 0) return;
  main->saved_sqlca = *sqlca;
  main->saved_sqlca_set = 1;
}

int32_t route_connect(clt_main* main, rdb_sql_area* area) {
  if (main->connected) {
    return clt_report(area, kCltlibctModule, __LINE__, CLT_SQL_ALREADY_CONNECTED, CLT_SQLSTATE_DEFAULT,
                      CLT_MSG_ALREADY_CONNECTED);
  }
  main->icnct_mode = kConnectByCaller;
  int32_t rc = clt_runtime(clt_runtime_op::connect_entry, area);
  clt_take_maintenance_state(main);
  SQLCA* sqlca = area->sqlca;
  bool kind_ok = main->kind == 0 || main->kind == kKindOdbc;
  if (sqlca->SQLCODE < 0 && link_lost(sqlca->SQLCODE) && kind_ok && main->in_maintenance == 0 &&
      auto_reconnect_on(main)) {
    rc = clt_reconnect_auto(area, sqlca);
  }
  if ((main->in_maintenance != 0 || sqlca->SQLCODE == CLT_SQL_MAINTENANCE) && kind_ok) {
    save_sqlca(main, sqlca);
    rc = clt_reconnect_maint(area, sqlca);
  }
  return rc;
}

int32_t route_connected(clt_global_data* ctx, rdb_sql_area* area) {
  clt_main* main = ctx->main;
  SQLCA* sqlca = area->sqlca;
  int32_t rc = run_statement(ctx, area);
  if (link_lost(sqlca->SQLCODE) && may_reconnect(main) && main->in_maintenance == 0 &&
      auto_reconnect_on(main)) {
    if (ctx->reconnect_advice == kAdviceRefusedOnce) {
      ctx->reconnect_advice = kAdviceAllowed;
    } else if (ctx->reconnect_advice == kAdviceAllowed && clt_reconnect_auto(area, sqlca) == 0) {
      return run_again(ctx, area);
    }
  }
  if (sqlca->SQLCODE < 0 && may_reconnect(main) &&
      (main->in_maintenance != 0 ||
       (sqlca->SQLCODE == CLT_SQL_MAINTENANCE && ctx->reconnect_advice != kAdviceRefused))) {
    save_sqlca(main, sqlca);
    clt_rcnct_blk* trc = clt_rcnct_cur();
    if (trc != nullptr) trc->result = CLT_RCNCT_RESULT_FAILED;
    clt_drop_link(main, area);
    if (clt_reconnect_maint(area, sqlca) != 0) return -1;
    rc = run_statement(ctx, area);
  }
  if (front_end_cancelled(main, sqlca)) return front_end_cancel(main, area);
  return rc;
}

// A connection lost under an earlier request reconnects when the
// settings allow it.
int32_t route_lost(clt_global_data* ctx, rdb_sql_area* area) {
  clt_main* main = ctx->main;
  if (!ctx->connected_before || !may_reconnect(main) || !auto_reconnect_on(main) ||
      ctx->reconnect_advice == kAdviceRefused) {
    return report_not_connected(area);
  }
  clt_rcnct_blk* trc = clt_rcnct_cur();
  if (trc != nullptr && ctx->saved_identity[0] != 0) memcpy(trc->old_server, ctx->saved_identity, sizeof trc->old_server);
  if (clt_reconnect_auto(area, area->sqlca) != 0) {
    // No try at all leaves nothing in the SQLCA: the request was refused.
    return area->sqlca->SQLCODE < 0 ? -1 : report_not_connected(area);
  }
  return run_again(ctx, area);
}

// Routing by the connection state.
int32_t route_call(dispatch_call& call) {
  clt_global_data* ctx = clt_cur();
  clt_main* main = ctx->main;
  rdb_sql_area* area = call.area;
  int32_t fc = main->funccode;
  if (fc == CLT_FC_CNCT) return route_connect(main, area);
  if (main->connected) return route_connected(ctx, area);
  if (call.odbc_variant &&
      (main->kind == CLT_KIND_EMBEDDED_MARKED || main->kind == kKindNoReconnect3)) {
    return report_not_connected(area);
  }
  if (!call.odbc_variant && !clt_in(fc, {CLT_FC_DISC, CLT_FC_DISR, CLT_FC_SAUH}) &&
      !ctx->connected_before && clt_env_get(main, clt_setting::autoconnect) == CLT_YES) {
    main->icnct_mode = kConnectAutomatic;
    main->icnct_phase = kPhaseAutomatic;
    if (clt_runtime(clt_runtime_op::connect_entry, area) != 0 || area->sqlca->SQLCODE < 0) return -1;
    int32_t rc = run_statement(ctx, area);
    if (rc != 0 && !main->connected && ctx->connected_before && may_reconnect(main) && auto_reconnect_on(main) &&
        clt_reconnect_auto(area, area->sqlca) == 0) {
      return run_again(ctx, area);
    }
    return rc;
  }
  if (!clt_in(fc, {CLT_FC_DISC, CLT_FC_DISR})) return route_lost(ctx, area);
  return clt_exec_statement(area);
}

bool skipped_code(const clt_main* main, int32_t sqlcode) {
  // 0 ends the list: a request that completed is never one of its codes.
  if (sqlcode == 0) return false;
  for (int32_t i = 0; i < kErrSkipCodes; ++i) {
    int32_t code = clt_env_get(main, clt_setting::errskipcode, i);
    if (code == 0) return false;
    if (code == sqlcode) return true;
  }
  return false;
}

// Client messages of a UCS-2 connection go back in the client's code.
void convert_message(clt_main* main, rdb_sql_area* area) {
  SQLCA* sqlca = area->sqlca;
  size_t length = message_length(sqlca);
  memcpy(main->msg_copy, sqlca->sqlerrmc, length);
  main->msg_copy_length = static_cast<uint16_t>(length);
  if (sqlca->SQLCODE == CLT_SQL_NOT_CONNECTED) {
    static_assert(kNotConnectedUtf16Length <= sizeof(sqlca->sqlerrmc));
    const char* text = CLT_MSG_NOT_CONNECTED;
    for (size_t i = 0; i < kNotConnectedUtf16Length / 2; ++i) {
      sqlca->sqlerrmc[2 * i] = text[i];
      sqlca->sqlerrmc[2 * i + 1] = '\0';
    }
    sqlca->sqlerrml = static_cast<int16_t>(kNotConnectedUtf16Length);
    return;
  }
  char converted[CLT_MSG_TEXT_SIZE + 2];
  memset(converted, ' ', sizeof(converted));
  int32_t source_length = static_cast<int32_t>(length);
  int32_t room = static_cast<int32_t>(sizeof(converted));
  int32_t converted_length = 0;
  uint32_t replaced = 0;
  if (clt_cnv_convert(CLT_CNV_SLOT_SERVER, &source_length, main->msg_copy, &room, converted, &converted_length,
                      &replaced, CLT_CNV_STORE) < 0) {
    return;  // the message stays as the client wrote it
  }
  // The field holds 254 bytes, less than the conversion buffer.
  size_t kept = static_cast<size_t>(converted_length) < sizeof(sqlca->sqlerrmc)
                    ? static_cast<size_t>(converted_length)
                    : sizeof(sqlca->sqlerrmc);
  memcpy(sqlca->sqlerrmc, converted, kept);
  sqlca->sqlerrml = static_cast<int16_t>(kept);
}

void log_connect_status(const clt_main* main) {
  char version[CLT_SERVER_VERSION_SIZE + 1];
  memcpy(version, main->srv_version, CLT_SERVER_VERSION_SIZE);
  size_t n = CLT_SERVER_VERSION_SIZE;
  while (n > 0 && (version[n - 1] == ' ' || version[n - 1] == '\0')) --n;
  version[n] = '\0';
  char inf[kStatusTextSize];
  snprintf(inf, sizeof(inf), "CLT=%s(%s):%s SVR=%s:%s LIBTYPE=%s", kClientVersion, zk_build_date,
           kPlatform, version, main->byteorder ? kPlatform : kOtherByteOrder, kLibType);
  clt_errlog_msg(CLT_LOG_ERROR_INFO, kTypeConnectStatus, inf);
}

void report_error_to_logs(clt_global_data* ctx, rdb_sql_area* area) {
  clt_main* main = ctx->main;
  if (ctx->msgconv == CLT_YES && begins_kf(area->sqlca)) convert_message(main, area);
  log_connect_status(main);
  if (main->stmt_length > 0) clt_errlog_msg(CLT_LOG_ERROR_INFO, kTypeSqlStream, main->stmt_text);
  if (clt_env_get(main, clt_setting::optionletter, 'E') != CLT_YES) {
    clt_trace(clt_trace_op::trc_stream_dump, area);
  }
}

bool ends_connection(const clt_global_data* ctx, int32_t sqlcode) {
  const clt_main* main = ctx->main;
  if (!main || sqlcode == CLT_SQL_NO_END) return false;
  const char* code = ctx->reqcode;
  bool disconnect = memcmp(code, "DISC", CLT_REQCODE_SIZE) == 0 || memcmp(code, "DISR", CLT_REQCODE_SIZE) == 0 ||
                    memcmp(code, "DIST", CLT_REQCODE_SIZE) == 0;
  bool failed_connect =
      memcmp(code, "CNCT", CLT_REQCODE_SIZE) == 0 && sqlcode < 0 && sqlcode != CLT_SQL_ALREADY_CONNECTED;
  return disconnect || failed_connect || (sqlcode < 0 && !main->connected) ||
         sqlcode == CLT_SQL_SESSION_LOST;
}

void end_connection(clt_global_data* ctx, rdb_sql_area* area, int32_t sqlcode) {
  clt_main* main = ctx->main;
  if (sqlcode == CLT_SQL_SESSION_LOST && main->session_open) {
    // The server has ended the session; nothing is left to say goodbye to.
    pd_clt_close(kCloseWithoutMessage);
    main->session_open = 0;
    main->connected = 0;
    ctx->connected_before = 0;
  }
  clt_trace(clt_trace_op::sqltrc_close, area);
  // The server in use is kept for the trace of the next reconnection; a
  // caller's disconnect forgets it.
  bool disconnect = memcmp(ctx->reqcode, "DISC", CLT_REQCODE_SIZE) == 0 ||
                    memcmp(ctx->reqcode, "DISR", CLT_REQCODE_SIZE) == 0 ||
                    memcmp(ctx->reqcode, "DIST", CLT_REQCODE_SIZE) == 0;
  const clt_rcnct_blk* trc = clt_rcnct_cur();
  static_assert(sizeof ctx->saved_identity == CLT_RCNCT_SERVER_SIZE, "the saved identity is a server text");
  if (!disconnect && ctx->connected_before && trc != nullptr && trc->old_server[0] != '\0') {
    memcpy(ctx->saved_identity, trc->old_server, sizeof ctx->saved_identity);
  } else {
    ctx->saved_identity[0] = 0;
  }
  clt_trace(clt_trace_op::rcnct_trc_close, area);
  main->reqstatus |= kStatusEnded;
  clt_last_call_term(area);
}

// Ends the message text with zero bytes, or blanks when the caller asks.
void finish_message_text(rdb_sql_area* area) {
  SQLCA* sqlca = area->sqlca;
  constexpr int32_t kField = sizeof(sqlca->sqlerrmc);
  int32_t length = static_cast<int32_t>(message_length(sqlca));
  if (area->termbyte == kTermBlanks) {
    if (length < kField) memset(sqlca->sqlerrmc + length, ' ', static_cast<size_t>(kField - length));
  } else if (!begins_kf(sqlca)) {
    if (length <= kField - 2) {
      sqlca->sqlerrmc[length] = sqlca->sqlerrmc[length + 1] = '\0';
    } else if (length >= kField) {
      sqlca->sqlerrmc[kField - 2] = sqlca->sqlerrmc[kField - 1] = '\0';
    }
  } else if (length < kField) {
    sqlca->sqlerrmc[length] = '\0';
  } else {
    sqlca->sqlerrmc[kField - 1] = '\0';
  }
}

// The end of every request: the message text's end, the marks another
// thread reads while it runs, the request code.
int32_t end_request(clt_global_data* ctx, rdb_sql_area* area) {
  finish_message_text(area);
  clt_main* main = ctx->main;
  if (main) {
    // p_rdb_abort reads and sets these from its own thread.
    clt_cancellable_put(main, 0);
    clt_com_cancel_set(main, 0);
    __atomic_store_n(&main->cancel_recorded, 0, __ATOMIC_RELEASE);
    main->reqstatus |= kStatusEnded;
  }
  clt_reqcode_put(ctx, CLT_REQCODE_IDLE);
  area->optvalue = 0;
  return result_of(area->sqlca->SQLCODE);
}

// `repeated`: the call was a FETCH that repeated the plan-served one
// before it, and a plan served it too.
int32_t complete_request(dispatch_call& call, bool repeated) {
  clt_global_data* ctx = clt_cur();
  rdb_sql_area* area = call.area;
  clt_main* main = ctx->main;
  if (main) {
    main->param_flag = 0;
    main->param_pointer = nullptr;
    main->aryins_flag = 0;
    main->aryins_word = 0;
  }
  if (call.lists_suspended) {
    area->sqliasda = call.saved_input;
    area->sqliasda2 = call.saved_output;
  }
  if (main && (main->srvtrc_active || main->srvtrc_pending)) clt_trace(clt_trace_op::srvtrc_window, area);
  // As one word: the library's compare of four bytes is a call.
  static_assert(CLT_REQCODE_SIZE == sizeof(uint32_t));
  uint32_t code = 0;
  uint32_t trace = 0;
  memcpy(&code, ctx->reqcode, CLT_REQCODE_SIZE);
  memcpy(&trace, "TRC2", CLT_REQCODE_SIZE);
  const bool trc2 = code == trace;
  if (ctx->sqltrc_block && main && (call.odbc_variant || !trc2)) {
    clt_make_trc_names();
    // The SQL trace writes the end time with the record.
    clt_trace(clt_trace_op::sqltrc_write, area);
    main->srvtrc_first = 0;
  }
  if (main) {
    // Each writer checks that its record is due.
    if (main->rcnct_trc) clt_trace(clt_trace_op::rcnct_trc_write, area);
    if (main->wrtln_pending == CLT_YES) clt_trace(clt_trace_op::wrtln_write, area);
    if (clt_main_reply(main)->apinf) clt_trace(clt_trace_op::apinf_write, area);
  }
  int32_t sqlcode = area->sqlca->SQLCODE;
  // A served row's normal ending, with no server text kept for the log
  // since the block's reply, gives the logs nothing.
  const bool logs_idle = repeated && clt_errlog_uap_idle(clt_main_reply(main)->notice, sqlcode);
  if (!logs_idle && !skipped_code(main, sqlcode)) {
    if (sqlcode < 0 && main) report_error_to_logs(ctx, area);
    clt_trace(clt_trace_op::errlog_uap, area);
  }
  if (main) main->reqstatus |= kStatusEnded;
  if (call.odbc_variant && call.odbc && main && sqlcode >= 0) {
    call.odbc->cnctreply = main->cnct_reply;
    call.odbc->rowsleft = main->rows_left;
  }
  // A FETCH ends its connection only by a failure.
  if (!(repeated && sqlcode >= 0) && ends_connection(ctx, sqlcode)) end_connection(ctx, area, sqlcode);
  return end_request(ctx, area);
}

// The routing of a FETCH that repeats the plan-served one before it.
bool route_repeat(clt_global_data* ctx, rdb_sql_area* area, const clt_fetch_repeat& repeat) {
  clt_main_reply(ctx->main)->reconnect_state = kAdviceNone;
  return clt_exec_statement_repeat(area, repeat);
}

// A FETCH that repeats a call which itself repeated the one before it
// meets the control block as that call left it: no exchange came between,
// and every store of a request's start and end that rests only on what the
// repeat check proved unchanged finds its value in place. With no trace
// writer to feed, such a call keeps only the marks another thread reads
// while it runs, the request counter and what the row changes.
bool quiet_repeat(const clt_global_data* ctx, const clt_fetch_repeat& repeat) {
  clt_main* main = ctx->main;
  return repeat.repeated && repeat.start_idle && ctx->sqltrc_block == nullptr && main->rcnct_trc == nullptr &&
         main->srvtrc_active == 0 && main->srvtrc_pending == 0 && !clt_main_reply(main)->apinf;
}

// The quiet repeat's start and routing; false, with nothing the whole way
// does not do again, when no plan serves the row.
bool serve_quiet(clt_global_data* ctx, rdb_sql_area* area, const clt_fetch_repeat& repeat) {
  clt_main* main = ctx->main;
  clt_reqcode_put(ctx, area->reqcode);
  clt_cancellable_put(main, 1);
  if (!clt_exec_statement_repeat(area, repeat)) return false;
  ++main->reqcounter;
  return true;
}

// The quiet repeat's completion: an outcome the logs take goes the whole
// way, which finds the same control block.
int32_t complete_quiet(dispatch_call& call) {
  clt_global_data* ctx = clt_cur();
  if (!clt_errlog_uap_idle(clt_main_reply(ctx->main)->notice, call.area->sqlca->SQLCODE)) {
    return complete_request(call, true);
  }
  return end_request(ctx, call.area);
}

int32_t dispatch(dispatch_call& call) {
  clt_global_data* ctx = clt_cur();
  rdb_sql_area* area = call.area;
  // Looked at before anything of this call touches the area. Only under the
  // shipped executor: a repeat passes by the executor's slot.
  const bool may_repeat = !call.odbc_variant && clt_svc.runtime == clt_exec_runtime_further;
  const clt_fetch_repeat* repeat = may_repeat ? clt_row_plan_repeat(ctx->main, area, ctx->runtime.takes) : nullptr;
  // The connection of a call whose FETCH a plan served.
  clt_main* served_on = nullptr;
  bool repeated = false;
  int32_t result = 0;
  // A served row's completion report writes every byte of the SQLCA that
  // its reset writes, and nothing before it reads them.
  const bool quiet = repeat != nullptr && quiet_repeat(ctx, *repeat);
  if (quiet && serve_quiet(ctx, area, *repeat)) {
    served_on = ctx->main;
    repeated = true;
    result = complete_quiet(call);
  } else {
    // Nothing of the caller's last request may pass for this one's outcome.
    clt_reset_sqlca(area->sqlca);
    if (start_request(call, repeat)) {
      // A quiet repeat that no plan served would not be served here either.
      if (repeat != nullptr && !quiet && route_repeat(ctx, area, *repeat)) {
        served_on = ctx->main;
        repeated = true;
      } else {
        const uint64_t served = clt_row_plan_served(ctx->main);
        if (route_call(call) != 0 && area->sqlca->SQLCODE >= 0) {
          // A failure that reported nothing is still a failure.
          clt_report(area, kCltlibctModule, __LINE__, CLT_SQL_CLIENT_ERROR, CLT_SQLSTATE_DEFAULT,
                     CLT_MSG_CLIENT_ERROR, kCltlibctModule, static_cast<int32_t>(__LINE__));
        }
        if (!call.odbc_variant && clt_row_plan_served(ctx->main) == served + 1) served_on = ctx->main;
      }
    }
    result = complete_request(call, repeated);
  }
  // A repeat changes nothing of the connection, and ends it only by a
  // failure, which its outcome shows.
  if (served_on != nullptr && ctx->main == served_on &&
      (repeated ? clt_fetch_outcome_repeatable(area) : clt_fetch_repeatable(served_on, area))) {
    // A repeat changes no setting, nor the connect time once stamped.
    const bool idle = repeated ? repeat->start_idle : start_idle(served_on);
    clt_row_plan_note(served_on, area, ctx->runtime.takes, repeated, idle);
  }
  return result;
}

// Report levels of the trace-control file.
constexpr int32_t kLevelUap = 1;
constexpr int32_t kLevelOptimizer = 4;
constexpr int32_t kLevelResult = 16;
constexpr int32_t kLongSqlTextSize = 2000000;

// Steps 4 to 8 of the first call: the trace-control file and what its
// levels change in the settings.
void apply_trace_control(clt_main* main, bool long_text_rule) {
  if (clt_text(main, CLT_TEXT_TRCPATH)[0] == '\0') return;
  clt_trcctl_read();
  int32_t level = clt_env_get(main, clt_setting::trcctl_level);
  if (level & (kLevelOptimizer | kLevelResult)) clt_env_put(main, clt_setting::ipc, 'N');
  if (main->kind == CLT_KIND_EMBEDDED_MARKED && clt_env_get(main, clt_setting::trcctl_size) != 0) {
    if (level == kLevelUap) clt_env_put(main, clt_setting::trcctl_size, 0);
    level &= ~kLevelUap;
    clt_env_put(main, clt_setting::trcctl_level, level);
  }
  if (long_text_rule && (level & kLevelOptimizer) &&
      clt_env_get(main, clt_setting::sqltextsize_given) == 1) {
    clt_env_put(main, clt_setting::sqltextsize, kLongSqlTextSize);
  }
  if (clt_env_get(main, clt_setting::trcctl_keepopen) == 1) {
    main->kept_fd[CLT_TRCNAME_CTL1] = CLT_FD_CLOSED;
    main->kept_fd[CLT_TRCNAME_CTL2] = CLT_FD_CLOSED;
  }
}

int32_t first_call(rdb_sql_area* area, const rdb_odbc_buf* odbc, bool odbc_variant) {
  clt_global_data* ctx = clt_cur();
  if (ctx->main) return 0;
  zk_wire_services();
  if (clt_main_create(area) != 0) return -1;
  int32_t read = (odbc_variant && odbc) ? clt_read_env_odbc(odbc) : clt_read_env();
  if (read != 0) return -1;
  // Option letter R lives with the connection, where the frame reads it.
  clt_main_com(ctx->main)->no_reqcode = clt_main_env(ctx->main)->opt_r;
  clt_errlog_open();
  clt_trc_open_buf();
  clt_trc_open_mdl();
  apply_trace_control(ctx->main, !odbc_variant);
  return 0;
}

}  // namespace

int32_t clt_first_call_init(rdb_sql_area* area) { return first_call(area, nullptr, false); }

int32_t clt_first_call_init_odbc(rdb_sql_area* area, const rdb_odbc_buf* odbc) {
  return first_call(area, odbc, true);
}

void clt_last_call_term(rdb_sql_area* area) {
  clt_global_data* ctx = clt_cur();
  clt_main* main = ctx->main;
  if (main) {
    if (main->blkf_list) clt_blkf_free_all(area);
    if (main->loc_list) clt_runtime(clt_runtime_op::loc_free_all, area);
  }
  clt_trc_close_rpcsoc();
  clt_trc_close_buf();
  clt_trc_close_mdl();
  clt_errlog_close();
  if (main) {
    for (char*& name : main->trc_names) {
      if (name) {
        cltmem_free(name, "CLTCNTL", __LINE__);
        name = nullptr;
      }
    }
  }
  ctx->trcctl_dir = nullptr;
  clt_main_free();
}

void clt_main_free() {
  clt_global_data* ctx = clt_cur();
  clt_main* main = ctx->main;
  if (main && main->session_open) {
    // The session lives in the context: left open it would outlive the
    // block and refuse every later CONNECT.
    pd_clt_close(kCloseWithMessage);
    main->session_open = 0;
    main->connected = 0;
  }
  // A connection that ends other than by the completion steps still
  // closes its kept trace files and frees the trace's buffer.
  if (main && ctx->sqltrc_block) clt_trace(clt_trace_op::sqltrc_close, main->area);
  clt_req_free_buffers();
  if (main) {
    clt_reply_free(clt_main_reply(main));
    clt_row_plan_free(clt_main_reply(main));
    // A connection that ends without DISCONNECT still lets its library go.
    clt_cnv_release_user(clt_main_env(main));
    // p_rdb_get_CltInf takes this buffer from the run-time allocator.
    free(main->srvinf);
    main->srvinf = nullptr;
  }
  {
    clt_abort_exclusion freeing;  // p_rdb_abort never writes into a freed block
    ctx->main = nullptr;
    if (ctx->main_alloc) {
      cltmem_free(ctx->main_alloc, "CLTCNTL", __LINE__);
      ctx->main_alloc = nullptr;
    }
  }
  // The trace directory pointed into the freed block.
  ctx->trc_dir = nullptr;
}

int32_t clt_dispatch(rdb_sql_area* area) {
  dispatch_call call{area, nullptr, false};
  return dispatch(call);
}

int32_t clt_dispatch_odbc(rdb_sql_area* area, rdb_odbc_buf* odbc) {
  dispatch_call call{area, odbc, true};
  return dispatch(call);
}
