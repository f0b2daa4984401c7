/*
 * Reconnects a lost client connection in one of two series: an automatic one bounded by a retry
 * count, and a maintenance one bounded by a wait time. Both series open with start_series, which
 * stamps the reconnect trace block and the series start once. They then repeat connect_again after
 * a sleep, and close with end_series, which records the end time and result in the trace block.
 * Between failed attempts, the RPC layer's lost-server indication is copied into the control
 * block, and the maintenance series reads it to set its wait. A failed series leaves the SQLCA
 * filled and returns -1.
 */
#include "clt_reconnect.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "CLTSQLSC.h"
#include "CLTUTL.h"
#include "clt_rcnct_trc.h"
#include "zk_codes.h"
#include "zk_seam.h"
#include "cltclock.h"

namespace {

constexpr const char* kReconnectModule = "CLTLIBCT";
constexpr char kLogClientInfo[] = "KFPZ02445-I Client information, Type=%s, Inf=%s\n";
constexpr char kLogErrorInfo[] = "KFPZ03000-I Error information, type=%s, inf=%s\n";
constexpr char kTypeReconnect[] = "Reconnect";
constexpr char kTypeServerInfo[] = "SERVER INFO";
constexpr char kCodeConnect[] = "CNCT";
constexpr size_t kInfSize = 128;
constexpr size_t kServerChangedSize = 1024;
constexpr int16_t kModeReconnect = 4;
constexpr int16_t kPhaseReconnect = 3;
constexpr uint16_t kStateRetried = 1;
constexpr uint16_t kStateMaxUsers = 2;
constexpr char kTaapinfByConnection = '1';

uint32_t now_seconds() {
  clt_timeb now{};
  clt_get_timeb(&now);
  return now.seconds;
}

// Common start of both loops.
void start_series(clt_main* main) {
  clt_timeb now{};
  clt_get_timeb(&now);
  clt_rcnct_blk* trc = clt_rcnct_cur();
  // Only the first series stamps the trace block's start; a block already stamped keeps its time,
  // and rcnct_start below likewise keeps its value once set.
  if (trc != nullptr && trc->start_sec == 0) {
    trc->start_sec = now.seconds;
    trc->start_msec = now.milliseconds;
  }
  // In by-connection mode the connection time follows the trace block's start when there is a
  // block, so both record the same moment.
  if (clt_main_env(main)->pdtaapinfmode == kTaapinfByConnection) {
    main->cnct_time_sec = trc != nullptr ? trc->start_sec : now.seconds;
    main->cnct_time_msec = trc != nullptr ? trc->start_msec : now.milliseconds;
  }
  if (main->rcnct_start == 0) main->rcnct_start = now.seconds;
  main->icnct_phase = kPhaseReconnect;
}

// The CONNECT step on a fresh link; true when it ran and connected.
bool connect_again(clt_main* main, rdb_sql_area* area, SQLCA* sqlca) {
  // Both the control block and the request state are marked as a reconnect before the old link is
  // dropped and the SQLCA cleared, so the CONNECT entry runs as a reconnect from a clean SQLCA.
  main->icnct_mode = kModeReconnect;
  clt_main_req(main)->connect_kind = kModeReconnect;
  clt_drop_link(main, area);
  clt_reset_sqlca(sqlca);
  // Success needs both a zero return and a zero SQLCODE; a CONNECT that returns 0 with an error
  // code in the SQLCA counts as failed.
  return clt_runtime(clt_runtime_op::connect_entry, area) == 0 && sqlca->SQLCODE == 0;
}

void end_series(clt_main* main, char result) {
  clt_rcnct_blk* trc = clt_rcnct_cur();
  if (trc == nullptr) return;
  clt_timeb now{};
  clt_get_timeb(&now);
  trc->end_sec = now.seconds;
  trc->end_msec = now.milliseconds;
  trc->result = result;
  // The new server's text is written only on success; after a failed series new_server keeps
  // whatever it held.
  if (result == CLT_RCNCT_RESULT_OK) {
    clt_rcnct_server_text(trc->new_server, clt_main_env(main)->pdservicegrp, main->cnct_number, main->srv_pid);
  }
}

void forget_saved_sqlca(clt_main* main) {
  main->maint_code = 0;
  main->saved_sqlca_set = 0;
  memset(&main->saved_sqlca, 0, sizeof main->saved_sqlca);
}

bool is_connect(const rdb_sql_area* area) { return memcmp(area->reqcode, kCodeConnect, CLT_REQCODE_SIZE) == 0; }

int32_t report_time_over(rdb_sql_area* area) {
  return clt_report(area, kReconnectModule, __LINE__, CLT_SQL_TIME_OVER, CLT_SQLSTATE_DEFAULT, "%s", CLT_MSG_TIME_OVER);
}

}  // namespace

// Closes the link only while a session is open, but clears both flags in every case, so a second
// call closes nothing.
void clt_drop_link(clt_main* main, rdb_sql_area* area) {
  if (main->session_open != 0) clt_close_link(area);
  main->session_open = 0;
  main->connected = 0;
}

void clt_take_maintenance_state(clt_main* main) {
  const clt_rpc_conn* rpc = clt_main_rpc(main);
  // With no lost server reported the maintenance fields stay as they were; otherwise the retry
  // wait becomes the first wait time and the second is zeroed.
  if (rpc->fes_lost == 0) return;
  main->in_maintenance = rpc->fes_lost;
  main->maint_code = rpc->fes_lost_reason;
  main->maint_time[0] = rpc->retry_wait;
  main->maint_time[1] = 0;
}

void clt_clear_maintenance_state(clt_main* main) {
  clt_rpc_conn* rpc = clt_main_rpc(main);
  rpc->fes_lost = 0;
  rpc->fes_lost_reason = 0;
  main->in_maintenance = 0;
  main->maint_time[0] = main->maint_time[1] = 0;
}

int32_t clt_reconnect_auto(rdb_sql_area* area, SQLCA* sqlca) {
  clt_main* main = clt_cur_main();
  const clt_env* env = clt_main_env(main);
  start_series(main);
  char inf[kInfSize];
  snprintf(inf, sizeof inf, "AUTO_RECONNECT,number=%d,interval=%d", env->pdrccount, env->pdrcinterval);
  clt_errlog_msg(kLogClientInfo, kTypeReconnect, inf);
  // Example: pdrccount 3 and pdrcinterval 5 give up to three attempts, each after a 5000 ms sleep;
  // an interval of zero or less means no sleep, and a count of zero or less means no attempt and a
  // -1 return.
  const uint32_t interval_ms = env->pdrcinterval > 0 ? static_cast<uint32_t>(env->pdrcinterval) * CLT_MILLIS_PER_SECOND : 0;
  for (int32_t tries = 0; tries < env->pdrccount; ++tries) {
    clt_sleep_ms(interval_ms);
    // The limit counts from rcnct_start, not from this call, with unsigned seconds: with
    // pdcwaittime 10 and a start at second 100, the check after a sleep ending at second 110
    // reports the time-over and stops.
    if (env->pdcwaittime != 0 && now_seconds() - main->rcnct_start >= static_cast<uint32_t>(env->pdcwaittime)) {
      report_time_over(area);
      break;
    }
    if (connect_again(main, area, sqlca)) {
      clt_clear_maintenance_state(main);
      forget_saved_sqlca(main);
      end_series(main, CLT_RCNCT_RESULT_OK);
      return 0;
    }
    clt_take_maintenance_state(main);
  }
  if (main->in_maintenance != 0) main->maint_state = kStateRetried;
  end_series(main, CLT_RCNCT_RESULT_FAILED);
  return -1;
}

int32_t clt_reconnect_maint(rdb_sql_area* area, SQLCA* sqlca) {
  clt_main* main = clt_cur_main();
  const clt_env* env = clt_main_env(main);
  start_series(main);
  // A pdcwaittime of zero or less means no overall cap.
  const uint32_t cwait = env->pdcwaittime > 0 ? static_cast<uint32_t>(env->pdcwaittime) : 0;
  // A limit is chosen only while maint_wait_limit is zero; with maint_time {300, 0} and
  // pdcwaittime 60 it becomes 60 for any request but CONNECT and 300 for CONNECT. After the
  // max-users state, a later call takes maint_time[0] again.
  if (main->maint_wait_limit == 0) {
    main->maint_wait_limit = main->maint_time[0] != 0 ? main->maint_time[0] : main->maint_time[1];
    if (!is_connect(area) && cwait != 0 && main->maint_wait_limit > cwait) main->maint_wait_limit = cwait;
  } else if (main->maint_state == kStateMaxUsers) {
    main->maint_wait_limit = main->maint_time[0];
  }
  main->maint_state = kStateRetried;
  main->icnct_mode = kModeReconnect;
  char inf[kInfSize];
  snprintf(inf, sizeof inf, "MAINTENANCE,time=%d", static_cast<int>(main->maint_wait_limit));
  clt_errlog_msg(kLogClientInfo, kTypeReconnect, inf);
  // Each pass sleeps one second before checking the limit, so a limit of zero ends the loop after
  // that sleep with no attempt.
  for (;;) {
    clt_sleep_ms(CLT_MILLIS_PER_SECOND);
    if (now_seconds() - main->rcnct_start >= main->maint_wait_limit) break;
    if (connect_again(main, area, sqlca)) {
      forget_saved_sqlca(main);
      end_series(main, CLT_RCNCT_RESULT_OK);
      return 0;
    }
    clt_take_maintenance_state(main);
  }
  // The outcome is chosen in this order: the time-over when the limit reached pdcwaittime for a
  // non-CONNECT request, else the maintenance SQLCA saved earlier, else a fresh maintenance error
  // carrying maint_code. The saved SQLCA is forgotten in all three cases.
  if (cwait != 0 && main->maint_wait_limit >= cwait && !is_connect(area)) {
    report_time_over(area);
  } else if (main->saved_sqlca_set != 0 && main->saved_sqlca.SQLCODE == CLT_SQL_MAINTENANCE) {
    *sqlca = main->saved_sqlca;
  } else {
    clt_report(area, kReconnectModule, __LINE__, CLT_SQL_MAINTENANCE, CLT_SQLSTATE_DEFAULT, CLT_MSG_MAINTENANCE,
               static_cast<int>(main->maint_code));
  }
  forget_saved_sqlca(main);
  end_series(main, CLT_RCNCT_RESULT_FAILED);
  return -1;
}

void clt_log_server_changed(void) {
  clt_main* main = clt_cur_main();
  const clt_env* env = clt_main_env(main);
  // When not connected, the line names an empty host and service group and a zero port, number and
  // pid; the port is converted from network order with ntohs.
  const bool connected = main->connected != 0;
  char inf[kServerChangedSize];
  snprintf(inf, sizeof inf, "Server changed to host(%s) port(%u) svg(%s) cnctno(%ld) svrpid(%ld)",
           connected ? env->pdfeshost : "", connected ? static_cast<unsigned>(ntohs(main->srv_port)) : 0u,
           connected ? env->pdservicegrp : "", connected ? static_cast<long>(main->cnct_number) : 0L,
           connected ? static_cast<long>(main->srv_pid) : 0L);
  clt_errlog_msg(kLogErrorInfo, kTypeServerInfo, inf);
}
