/*
 * Carries each SQL request to the server and turns failed exchanges into SQLCA reports.
 * clt_call_server picks the transport per request: the second protocol through the clt_link_svc
 * hooks, a direct frame, or an RPC call naming the server function of the current function code.
 * clt_open_link and clt_close_link manage the session that the RPC paths require (session_open).
 * After an exchange, settle() weighs another thread's refused call and hands failures to a
 * transport-specific reporter. A time-out or cancel sends a notice to the connection manager's
 * service, trying each listed host in turn.
 */
#include "CLTSQLSC.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include "CLTCOMCTX.h"
#include "CLTCOMD.h"
#include "CLTENV.h"
#include "zk_loghook.h"
#include "CLTMEM.h"
#include "zk_codes.h"
#include "CLTRPCSS.h"
#include "zk_seam.h"
#include "CLTSQLDR.h"
#include "CLTTACT.h"
#include "CLTUTL.h"
#include "cltsqlsl.h"
#include "CLTUTLEV.h"
#include "zk_result_rows.h"

// Value-initialized, so every hook starts null; each use in this file checks its hook for null
// before calling it.
clt_link_services clt_link_svc{};

namespace {

constexpr const char* kCltsqlscModule = "CLTSQLSC";

// The connection manager's service name used by the time-out and cancel notices.
constexpr char kRdmService[] = "_pdrdm";
// pd_clt_call flags: disconnect function codes use kFlagsDisconnect, every other code kFlagsCall.
constexpr int32_t kFlagsCall = 4;
constexpr int32_t kFlagsDisconnect = 0;
constexpr int32_t kMillisPerSecond = 1000;
constexpr uint8_t kReasonTimeout = 1;
constexpr uint8_t kReasonCancel = 0;
// The notice call uses kNoticeFlags first and kNoticeRetryFlags once more only when the first
// attempt returns PD_E_UNEXPECTED.
constexpr int32_t kNoticeFlags = 8;
constexpr int32_t kNoticeRetryFlags = 0x108;
// An answer status equal to this sends the notice on to the next listed host.
constexpr int32_t kNoticeRefused = -5403;
// Length passed to the host-name call; the buffer is one byte larger so even a full-length name
// stays NUL-terminated.
constexpr uint32_t kHostNameSize = 523;
constexpr char kReasonUnbuilt[] = "NOT SUPPORTED";

// Call-progress bits.
constexpr uint32_t kCallStarted = 0x40;
// clt_call_server clears this and sets kCallStarted on entry; every return after that point sets
// it again.
constexpr uint32_t kCallEnded = 0x80;
// The low four bits of the second progress word, cleared at the start of each call.
constexpr uint32_t kSecondWordCleared = 0x0F;

// Function codes that the notice leaves alone.

// Notice fields.
constexpr uint32_t kNoticeFes = 0;
// Byte offsets into the 256-byte notice; each text size includes its NUL. For example, the
// front-end host takes bytes 0 to 64, the group 65 to 97, the reason byte 98, the connection
// number 100 to 103 and the host 104 to 168, so the application name starts at 169.
constexpr uint32_t kNoticeGroup = 65;
constexpr uint32_t kNoticeReason = 98;
constexpr uint32_t kNoticeCnct = 100;
constexpr uint32_t kNoticeHost = 104;
constexpr uint32_t kNoticeApname = 169;
constexpr uint32_t kNoticePid = 200;
constexpr uint32_t kNoticeWait = 208;
constexpr uint32_t kNoticeStatus = 212;
constexpr uint32_t kNoticeFesSize = 65;
constexpr uint32_t kNoticeGroupSize = 33;
constexpr uint32_t kNoticeApnameSize = 31;

// Indexed by function code; a null entry has no server function, and clt_call_server rejects such
// a code on the RPC paths as a client error.
const char* const kFunctions[] = {
    nullptr,                 "p_f_sqa_cfetch",        "p_f_sqa_cauxi2",        "p_f_sqa_csetup",
    "p_f_sqa_copen",         "p_f_sqa_copen2",        "p_f_sqa_cclose",        "p_f_sqa_caux",
    "p_f_sqa_cauxi",         "p_f_sqa_cdescribe",     "p_f_sqa_ccommit",       "p_f_sqa_crollback",
    "p_f_sqa_cprepare",      "p_f_sqa_cconnect",      "p_f_sqa_cdisconnect",   "p_f_sqa_csetopt",
    "p_f_sqa_csvrinf",       "p_f_sqa_copenr",        "p_f_sqa_cauxo",         "p_f_sqa_chvar",
    "p_f_sqa_ccall",         "p_f_sqa_cgetd",         "p_f_sqa_ctran_discon",  "p_f_sqa_ctran_check",
    "p_f_sqa_ctrns_commit",  "p_f_sqa_ctrns_rollbk",  "p_f_sqa_ctrns_xaprep",  nullptr,
    nullptr,                 nullptr,                 "p_f_sqa_cdisconnect",   "p_f_sqa_ccnct_rdnode",
    "p_f_sqa_cdisc_rdnode",  "p_f_sqa_cset_connect",  "p_f_sqa_ctran_start",   "p_f_sqa_cdesc_type",
    "p_f_sqa_cset_session",  "p_f_sqa_ctran_check2",  "p_f_sqa_cresult_desc", "p_f_sqa_cresult_fetc",
    "p_f_sqa_cresult_clos",  "p_f_sqa_cjar_install",  "p_f_sqa_cjar_replace",  "p_f_sqa_cjar_uninst",
    "p_f_sqa_crenv",         nullptr,                 "p_f_sqa_cauxi3",        "p_f_sqa_cexecute_utl",
    "p_f_sqa_cerrorlog",     "p_f_sqa_calcr",         "p_f_sqa_cdset",         "p_f_sqa_cccmd",
    "p_f_sqa_clib_install",  "p_f_sqa_clib_replace",  "p_f_sqa_clib_uninst",
};
// Evaluates to 55 here, so valid codes run from 0 to 54.
constexpr int32_t kFunctionCount = static_cast<int32_t>(sizeof kFunctions / sizeof kFunctions[0]);

// How an exchange result is reported.
constexpr clt_result_row kResults[] = {
    {-2404, clt_report_kind::comm723, "CLIENT MEMORY"},     {-2406, clt_report_kind::comm723, "NETWORK"},
    {-2418, clt_report_kind::comm723, "NETWORK"},           {-2407, clt_report_kind::time_over, nullptr},
    {-2409, clt_report_kind::comm723, "Marlo DATA ERROR"},  {-2410, clt_report_kind::comm723, "FES(SDS) NOT UP"},
    {-2411, clt_report_kind::comm723, "FES(SDS) NOT UP"},   {-2412, clt_report_kind::comm723, "FES(SDS) CLOSE"},
    {-2413, clt_report_kind::comm723, "FES(SDS) CLOSE"},    {-2415, clt_report_kind::comm723, "Marlo NOT UP"},
    {-2416, clt_report_kind::comm723, "Marlo SYSTEM ERROR"}, {-2417, clt_report_kind::comm723, "Marlo MEMORY"},
    {-2419, clt_report_kind::comm722, "INVALID DATA"},      {-2420, clt_report_kind::comm723, "Marlo INITIALIZE"},
    {-2430, clt_report_kind::comm722, "SERVER PROCESS DOWN"}, {-2431, clt_report_kind::max_users, nullptr},
    {-2432, clt_report_kind::marlo, "SHUTDOWN"},            {-2433, clt_report_kind::comm723, "Marlo BUSY"},
    {-2456, clt_report_kind::comm723, "Marlo BUSY"},        {-2465, clt_report_kind::comm723, "INVALID SERVER TYPE"},
    {-2498, clt_report_kind::maintenance, nullptr},         {-2499, clt_report_kind::cancelled, nullptr},
};

// The RPC and communication contexts fetched together, so each helper reads one consistent pair.
struct call_parts {
  clt_rpc_ctx rpc;
  clt_com_ctx com;
};

// The RPC parts without their settings: nothing here reads them, and
// refreshing them costs every request more than the rest of its parts.
call_parts parts() { return call_parts{clt_rpc_parts(), clt_com_cur()}; }

// False when there is no environment, which lets callers read env fields after it returns true.
bool second_protocol(const clt_com_ctx& com) { return com.env != nullptr && com.env->pdsrvtype == CLT_SRVTYPE_SECOND; }

// The module name and source line go both into the report's location and into the message
// arguments.
int32_t sc_client_error(rdb_sql_area* area, int32_t line) {
  return clt_report(area, kCltsqlscModule, line, CLT_SQL_CLIENT_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_CLIENT_ERROR, kCltsqlscModule, line);
}

// The mark another thread's refused call sets under the context lock.
// The running call reads it without the lock: the marks are atomics, and
// only a refusal that saw this call running writes this call's number.
bool collision() {
  const clt_global_data* ctx = clt_cur();
  return ctx != nullptr && clt_call_refused(ctx);
}

// The end of an exchange for the control block that the caller found.
clt_exchange_end settle(clt_main* main, rdb_sql_area* area, int32_t rc, int32_t (*report)(rdb_sql_area*, int32_t)) {
  // Set before the collision check, so a successful exchange marks the connection usable even when
  // it then reports -725.
  if (rc == 0 && main != nullptr) main->connected = 1;
  if (collision()) {
    // The link stays for the next call when the exchange itself went well.
    return {clt_report(area, kCltsqlscModule, __LINE__, CLT_SQL_OTHER_SQL_EXECUTING, CLT_SQLSTATE_DEFAULT, "%s",
                       CLT_MSG_OTHER_SQL_EXECUTING),
            rc != 0};
  }
  if (rc == 0) return {0, false};
  return {report(area, rc), true};
}

// A nonzero byteorder writes host order; otherwise, including with no control block, the value
// goes out big-endian. For example, 1 becomes bytes 00 00 00 01. memcpy avoids an unaligned store
// into the byte buffer.
void put_server32(const clt_main* main, uint8_t* p, uint32_t v) {
  if (main != nullptr && main->byteorder != 0) {
    memcpy(p, &v, sizeof v);
  } else {
    const uint32_t be = htonl(v);
    memcpy(p, &be, sizeof be);
  }
}

// The mirror of put_server32, under the same byteorder rule.
int32_t get_server32(const clt_main* main, const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  return static_cast<int32_t>(main != nullptr && main->byteorder != 0 ? v : ntohl(v));
}

// A NUL-terminated text cut to its field.
void put_text(uint8_t* field, size_t size, const char* text) {
  // At most size - 1 bytes are copied, so a 33-byte group field holds up to 32 characters plus its
  // NUL; size must be at least 1.
  const size_t n = strnlen(text, size - 1);
  memcpy(field, text, n);
  field[n] = '\0';
}

// Declared ahead because report_result sends notices, while notify is defined after the host-name
// helper it uses.
int32_t notify(uint8_t reason);

// Reports one exchange result into the SQLCA; returns -1.
int32_t report_result(const call_parts& p, rdb_sql_area* area, int32_t rc) {
  const clt_env* env = p.com.env;
  const clt_result_row* row = clt_result_row_of(kResults, rc);
  // A result code missing from kResults is reported as a generic client error.
  if (row == nullptr) return sc_client_error(area, __LINE__);
  // Under the second protocol with pdrdneterr722 set to 1, both network codes become a server-down
  // report instead of their table row; env is non-null here because second_protocol returned true.
  const bool rd_net = (rc == -2406 || rc == -2418) && second_protocol(p.com) && env->pdrdneterr722 == 1;
  if (rd_net) return clt_report(area, kCltsqlscModule, __LINE__, CLT_SQL_COMM_SERVER_DOWN, CLT_SQLSTATE_DEFAULT, CLT_MSG_COMM_SERVER_DOWN, "SERVER PROCESS DOWN");
  // The time-out notice goes out before the SQLCA is filled; its result is ignored.
  if (row->kind == clt_report_kind::time_over) notify(kReasonTimeout);
  if (row->kind == clt_report_kind::cancelled) {
    if (p.com.main != nullptr) {
      // After a cancel the block-fetch and locator lists are freed before the cancel notice.
      if (p.com.main->blkf_list != nullptr) clt_blkf_free_all(area);
      if (p.com.main->loc_list != nullptr) clt_loc_free_all(area);
    }
    notify(kReasonCancel);
  }
  return clt_report_row(area, kCltsqlscModule, __LINE__, *row, p.rpc.conn);
}

// The failure of an exchange over the socket or the direct frame.
int32_t report_socket(rdb_sql_area* area, int32_t rc) {
  const call_parts p = parts();
  // The connection is marked unusable before reporting, so any notice sent during the report sees
  // connected as 0.
  if (p.com.main != nullptr) p.com.main->connected = 0;
  return report_result(p, area, rc);
}

// The second protocol has reported its own failure already.
int32_t report_second(rdb_sql_area* area, int32_t rc) {
  // Only CLT_EXCHANGE_REPORTED keeps the SQLCA the server filled; every other code is reported as
  // a socket failure.
  if (rc != CLT_EXCHANGE_REPORTED) return report_socket(area, rc);
  clt_main* main = clt_com_cur().main;
  if (main != nullptr) main->connected = 0;
  return -1;
}

// The host name of the client, or the address of the transport session.
void client_host(char* out, size_t size) {
  // Zero-filled, so a name cut at kHostNameSize still ends in a NUL.
  char name[kHostNameSize + 1] = {};
  int32_t err = 0;
  com_wsa_args a;
  a.buf = name;
  a.len = kHostNameSize;
  clt_com_ctx com = clt_com_cur();
  // With socket tracing on, the call is traced before (stage 1) and after (stage 2), the second
  // time with its error.
  const bool trace = com.call != nullptr && com.call->soc_trace_on != 0;
  if (trace) clt_trc_soc(CLT_SOC_GETHOSTNAME, 1, 0, -1, 0, 0, nullptr, 0);
  const int32_t rc = com_wsa_call(COM_WSA_GETHOSTNAME, &err, a);
  if (trace) clt_trc_soc(CLT_SOC_GETHOSTNAME, 2, err, -1, 0, 0, nullptr, 0);
  if (rc >= 0 && name[0] != '\0') {
    // Cut to the notice's field on purpose (a plain copy: GCC at -Os calls
    // an intended cut by snprintf a fault).
    const size_t len = strnlen(name, size - 1);
    memcpy(out, name, len);
    out[len] = '\0';
    return;
  }
  // Used when the name call fails or returns an empty name. s_addr is in network order, so its
  // bytes print in order, for example 10.0.0.5.
  sockaddr_in own{};
  clt_tact_getaddr(&own, 0);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&own.sin_addr.s_addr);
  snprintf(out, size, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

// Returns 0 when a notice was accepted or under the second protocol, and -1 otherwise.
int32_t notify(uint8_t reason) {
  call_parts p = parts();
  clt_main* main = p.com.main;
  clt_env* env = p.com.env;
  if (main == nullptr || env == nullptr) return -1;
  // Connect and disconnect requests send no notice.
  if (main->funccode == CLT_FC_CNCT || main->funccode == CLT_FC_DISC || main->funccode == CLT_FC_DISR) {
    return -1;
  }
  if (second_protocol(p.com)) return 0;
  uint8_t notice[CLT_RDM_NOTICE_SIZE];
  // The notice is built while pdfeshost still holds the front-end host; the host is cleared just
  // after.
  clt_rdm_notice_build(notice, reason);
  env->pdfeshost[0] = '\0';
  // Without a connection number and a client pid there is nothing for the manager to identify, so
  // no notice is sent.
  if (main->cnct_number == 0 || main->clt_pid == 0) return -1;
  if (main->session_open != 0) {
    // The request's own session closes with argument 1 before the notice opens sessions of its
    // own.
    pd_clt_close_session(1);
    main->connected = 0;
    main->session_open = 0;
  }
  // The hosts of the list in turn; each one becomes the current host.
  char original[sizeof env->pdhost];
  // strtok_r writes NULs into what it splits, so the list is split in a copy while original
  // restores pdhost afterwards.
  char list[sizeof env->pdhost];
  snprintf(original, sizeof original, "%s", env->pdhost);
  snprintf(list, sizeof list, "%s", env->pdhost);
  int32_t rc = -1;
  char* save = nullptr;
  for (char* host = strtok_r(list, ",", &save); host != nullptr; host = strtok_r(nullptr, ",", &save)) {
    snprintf(env->pdhost, sizeof env->pdhost, "%s", host);
    if (p.com.conn != nullptr) {
      // During the notice each open is made without connect retries; 'Y' is restored on every exit
      // after this point.
      p.com.conn->loopback = clt_chk_loopback(host) == 0 ? 1 : 0;
      p.com.conn->connect_no_retry = 'N';
    }
    // A failed open stops the whole notice; later hosts are not tried.
    if (pd_clt_open(0) != 0) {
      if (p.com.conn != nullptr) p.com.conn->connect_no_retry = 'Y';
      snprintf(env->pdhost, sizeof env->pdhost, "%s", original);
      return -1;
    }
    main->session_open = 1;
    // The answer comes into a buffer of its own: the notice goes to the next host unchanged.
    uint8_t answer[CLT_RDM_NOTICE_SIZE] = {};
    com_piece out{notice, CLT_RDM_NOTICE_SIZE};
    com_piece in{answer, CLT_RDM_NOTICE_SIZE};
    rc = pd_clt_svc_call(kRdmService, CLT_RDM_NOTICE_CODE, &out, 1, &in, 1, kNoticeFlags);
    if (rc == PD_E_UNEXPECTED) rc = pd_clt_svc_call(kRdmService, CLT_RDM_NOTICE_CODE, &out, 1, &in, 1, kNoticeRetryFlags);
    // The first host whose answer is accepted ends the loop with its session still open; it is
    // closed below.
    if (rc == 0 && get_server32(main, answer + kNoticeStatus) != kNoticeRefused) break;
    pd_clt_close_session(0);
    main->session_open = 0;
    rc = -1;
  }
  // Restores the retry setting and pdhost whether or not any host accepted the notice.
  if (p.com.conn != nullptr) p.com.conn->connect_no_retry = 'Y';
  snprintf(env->pdhost, sizeof env->pdhost, "%s", original);
  if (main->session_open != 0) {
    pd_clt_close_session(0);
    main->session_open = 0;
  }
  return rc == 0 ? 0 : -1;
}

}  // namespace

const char* clt_server_function(int32_t func_code) {
  // For example, -1 or 55 yields null, as does code 0, whose entry is null.
  if (func_code < 0 || func_code >= kFunctionCount) return nullptr;
  return kFunctions[func_code];
}

void clt_rdm_notice_build(uint8_t* notice, uint8_t reason) {
  call_parts p = parts();
  const clt_main* main = p.com.main;
  const clt_env* env = p.com.env;
  // Zero-filled first, so unused bytes and the fields of a missing environment or control block go
  // out as zeros.
  memset(notice, 0, CLT_RDM_NOTICE_SIZE);
  if (env != nullptr) {
    put_text(notice + kNoticeFes, kNoticeFesSize, env->pdfeshost);
    put_text(notice + kNoticeGroup, kNoticeGroupSize, env->pdservicegrp);
    put_text(notice + kNoticeApname, kNoticeApnameSize, env->pdcltapname);
    put_server32(main, notice + kNoticeWait, static_cast<uint32_t>(env->pdcwaittime));
  }
  notice[kNoticeReason] = reason;
  if (main != nullptr) {
    put_server32(main, notice + kNoticeCnct, main->cnct_number);
    put_server32(main, notice + kNoticePid, main->clt_pid);
  }
  // The host field is as wide as the front-end field, 65 bytes, ending just before the application
  // name at 169.
  client_host(reinterpret_cast<char*>(notice + kNoticeHost), kNoticeFesSize);
}

int32_t clt_report_exchange(rdb_sql_area* area, int32_t rc) { return report_result(parts(), area, rc); }

// Sends the time-out notice.
int32_t clt_rdm_notify(void) { return notify(kReasonTimeout); }

// Sends the cancel notice.
int32_t clt_rdm_notify_alt(void) { return notify(kReasonCancel); }

int32_t clt_call_server(uint8_t* request, uint32_t* request_len, uint8_t* reply, uint32_t* reply_len,
                        rdb_sql_area* area) {
  call_parts p = parts();
  clt_main* main = p.com.main;
  clt_rpc_conn* conn = p.rpc.conn;
  // This early return leaves the progress bits untouched, because the connection that holds them
  // is missing.
  if (main == nullptr || conn == nullptr) return sc_client_error(area, __LINE__);
  conn->progress[0] = (conn->progress[0] & ~kCallEnded) | kCallStarted;
  conn->progress[1] &= ~kSecondWordCleared;
  // Wraps every later return, so the call-ended bit is set however the request ends.
  auto end = [&](int32_t result) {
    conn->progress[0] |= kCallEnded;
    return result;
  };
  // A collision seen before the exchange fails the request without reaching the server.
  if (collision()) {
    return end(clt_report(area, kCltsqlscModule, __LINE__, CLT_SQL_OTHER_SQL_EXECUTING, CLT_SQLSTATE_DEFAULT, "%s", CLT_MSG_OTHER_SQL_EXECUTING));
  }
  int32_t rc;
  const bool rd = second_protocol(p.com);
  if (rd) {
    if (clt_link_svc.rd_exec == nullptr) return end(sc_client_error(area, __LINE__));
    rc = clt_link_svc.rd_exec(request, request_len, reply, reply_len, area);
  } else {
    if (main->session_open == 0) return end(sc_client_error(area, __LINE__));
    // Looked up even for the direct frame, so a code without a server function fails on both RPC
    // paths.
    const char* function = clt_server_function(main->funccode);
    if (function == nullptr) return end(sc_client_error(area, __LINE__));
    if (conn->direct == 'Y') {
      rc = clt_send_direct_at(p.rpc, p.com, request, request_len, reply, reply_len);
    } else {
      const int32_t flags =
          main->funccode == CLT_FC_DISC || main->funccode == CLT_FC_DISR ? kFlagsDisconnect : kFlagsCall;
      // An empty group is passed when there is no environment.
      const char* group = p.com.env != nullptr ? p.com.env->pdservicegrp : "";
      rc = pd_clt_call(group, function, request, request_len, reply, reply_len, flags);
    }
    if (conn->busy != 0) {
      // Only the CONNECT entry attempts again on a new link; any other
      // request reports the busy server below.
      const int32_t limit = p.com.env != nullptr ? p.com.env->pdcnctrtycount : 0;
      if (main->funccode == CLT_FC_CNCT && limit != 0 && conn->busy_retries < limit) {
        // pdcnctrtywaittime is in seconds: for example, 3 sleeps 3000 ms before the link is
        // dropped.
        clt_sleep_ms(static_cast<uint32_t>(p.com.env->pdcnctrtywaittime * kMillisPerSecond));
        clt_set_sqlstate(area, CLT_SQLSTATE_DEFAULT);
        main->connected = 0;
        if (main->session_open != 0) {
          clt_close_link(area);
          main->session_open = 0;
        }
        return end(-1);
      }
      // A busy flag that does not lead to a retry is cleared, and the exchange result goes to
      // settle below.
      conn->busy = 0;
    }
  }
  const clt_exchange_end settled = settle(main, area, rc, rd ? report_second : report_socket);
  // Only a failed exchange ends the session; a request that reports -725 after a successful
  // exchange keeps it.
  if (settled.failed && main->session_open != 0) {
    clt_close_link(area);
    main->session_open = 0;
  }
  return end(settled.result);
}

clt_exchange_end clt_exchange_settle(rdb_sql_area* area, int32_t rc, int32_t (*report)(rdb_sql_area*, int32_t)) {
  // Uses the control block current at the time of the call.
  return settle(clt_com_cur().main, area, rc, report);
}

int32_t clt_open_link(rdb_sql_area* area) {
  call_parts p = parts();
  clt_main* main = p.com.main;
  const clt_env* env = p.com.env;
  if (main == nullptr || env == nullptr || p.rpc.conn == nullptr) return sc_client_error(area, __LINE__);
  if (second_protocol(p.com)) {
    // A library built without the second protocol names the setting that
    // asked for it.
    if (clt_link_svc.rd_open == nullptr) {
      return clt_report(area, kCltsqlscModule, __LINE__, CLT_SQL_ENV_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_ENV_ERROR, "PDSRVTYPE",
                        kReasonUnbuilt);
    }
    // The link open reports what the protocol's open left to it.
    const int32_t rc = clt_link_svc.rd_open(area);
    // 0 and -1 pass through as the hook left them; any other value is a transport result that is
    // reported here, with the connection marked unusable.
    if (rc == 0 || rc == -1) return rc;
    main->connected = 0;
    return report_result(p, area, rc);
  }
  // Opening twice is harmless: an open session returns 0 at once.
  if (main->session_open != 0) return 0;
  const int32_t rc = pd_clt_open(0);
  if (rc == PD_E_SETUP) return clt_report(area, kCltsqlscModule, __LINE__, CLT_SQL_COMM_FAILED, CLT_SQLSTATE_DEFAULT, CLT_MSG_COMM_FAILED, "INIT ERROR");
  if (rc == PD_E_NOT_UP) return clt_report(area, kCltsqlscModule, __LINE__, CLT_SQL_COMM_FAILED, CLT_SQLSTATE_DEFAULT, CLT_MSG_COMM_FAILED, "Marlo NOT UP");
  if (rc != 0) return sc_client_error(area, __LINE__);
  main->session_open = 1;
  // A front-end host with a group, or a group with a nonzero numeric port, needs no lookup. For
  // example, group set with port "0" still goes to the lookup.
  const bool fixed = (env->pdfeshost[0] != '\0' && env->pdservicegrp[0] != '\0') ||
                     (env->pdservicegrp[0] != '\0' && env->pdserviceport[0] != '\0' && atoi(env->pdserviceport) != 0);
  if (fixed) {
    p.rpc.conn->fes_looked_up = 0;
    return 0;
  }
  // A missing lookup hook reports a client error, whose result then closes the link just opened.
  const int32_t fes = clt_link_svc.get_fes != nullptr ? clt_link_svc.get_fes() : sc_client_error(area, __LINE__);
  if (fes != 0) {
    clt_close_link(area);
    return -1;
  }
  p.rpc.conn->fes_looked_up = 1;
  return 0;
}

int32_t clt_close_link(rdb_sql_area* area) {
  call_parts p = parts();
  clt_main* main = p.com.main;
  if (main == nullptr) return 0;
  if (second_protocol(p.com)) {
    // The second protocol closes and frees its buffers through its hooks; session_open is cleared
    // even when the hooks are missing.
    if (clt_link_svc.rd_close != nullptr) clt_link_svc.rd_close(area);
    if (clt_link_svc.rd_free_buffers != nullptr) clt_link_svc.rd_free_buffers(area);
    main->session_open = 0;
    return 0;
  }
  if (p.com.conn != nullptr && p.com.conn->shm_channel == 1) {
    // The shared-memory channel closes the peer side before its own.
    if (clt_link_svc.shm_close_peer != nullptr) clt_link_svc.shm_close_peer();
    if (clt_link_svc.shm_close_own != nullptr) clt_link_svc.shm_close_own();
  }
  if (main->session_open != 0) {
    clt_rpc_conn* conn = p.rpc.conn;
    // A connection carrying the failure mark 'F' closes with argument 1, and the mark is cleared.
    if (conn != nullptr && conn->failure_mark == 'F') {
      pd_clt_close_session(1);
      conn->failure_mark = 0;
    } else {
      pd_clt_close_session(0);
    }
    main->session_open = 0;
  }
  return 0;
}
