/*
 * Runs the embedded entry p_rdb_exsql on the one process-wide context clt_global: the call takes
 * the context, brackets clt_dispatch between clt_call_begin and clt_call_end, and releases it. A
 * call that cannot take the context is refused with -725, reported on its own context's settings,
 * and the call already running is marked so it fails the same way. The static_asserts pin the
 * record layouts that callers fill in, and clt_global_init_odbc gives an ODBC context its starting
 * state.
 */
#include "CLTLIBMN.h"

#include <string.h>

#include "CLTABORT.h"
#include "CLTLIBCT.h"
#include "CLTSQLEX.h"
#include "CLTUTL.h"
#include "zk_codes.h"

// Records without pointers keep their size on every build; the others
// are checked where pointers take 4 bytes, as the callers lay them out.
static_assert(sizeof(SQLCA) == 336);
// Each offset is fixed by the callers' layout; moving or resizing a field ahead of one of these
// stops the build here instead of corrupting data at run time.
static_assert(offsetof(SQLCA, SQLCODE) == 12);
static_assert(offsetof(SQLCA, sqlerrmc) == 18);
static_assert(offsetof(SQLCA, sqlerrp) == 272);
static_assert(offsetof(SQLCA, sqlerrd) == 280);
static_assert(offsetof(SQLCA, sqlwarn) == 304);
static_assert(offsetof(SQLCA, sqlsrcfile) == 320);
static_assert(offsetof(SQLCA, sqlsrcline) == 332);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SQLVAR) == 16);
static_assert(offsetof(SQLVAR, sqlcod) == 1 && offsetof(SQLVAR, XDIM) == 2);
static_assert(offsetof(SQLVAR, len) == 4 && offsetof(SQLVAR, SQLDATA) == 8);
static_assert(offsetof(SQLVAR, SQLIND) == 12);
static_assert(offsetof(SQLDA, sqln) == 12 && offsetof(SQLDA, sqld) == 14);
static_assert(offsetof(SQLDA, sqlvar) == 16);
// The request area's offsets below must match what callers fill in, so any change to the field
// order or sizes in the declaration has to keep every value here.
static_assert(offsetof(rdb_sql_area, authid) == 10 && offsetof(rdb_sql_area, passwd) == 40);
static_assert(offsetof(rdb_sql_area, reqcode) == 102);
static_assert(offsetof(rdb_sql_area, blkf_perm1) == 109 && offsetof(rdb_sql_area, rowif) == 111);
static_assert(offsetof(rdb_sql_area, sqltext) == 116 && offsetof(rdb_sql_area, sqlca) == 120);
static_assert(offsetof(rdb_sql_area, sqliasda) == 124);
static_assert(offsetof(rdb_sql_area, fetchrows) == 146);
static_assert(offsetof(rdb_sql_area, optvalue) == 156);
static_assert(offsetof(rdb_sql_area, elemsize) == 190 && offsetof(rdb_sql_area, attrkind) == 191);
static_assert(offsetof(rdb_sql_area, sqliasda2) == 192);
static_assert(offsetof(rdb_sql_area, setvars) == 204);
static_assert(offsetof(rdb_sql_area, prpcrcls) == 217 && offsetof(rdb_sql_area, termbyte) == 219);
static_assert(offsetof(rdb_sql_area, sqlstate) == 222);
static_assert(offsetof(rdb_sql_area, result) == 227 && offsetof(rdb_sql_area, trcword) == 232);
static_assert(offsetof(rdb_sql_area, srvversion) == 236 && offsetof(rdb_sql_area, declkind) == 272);
static_assert(offsetof(rdb_sql_area, cnctattr) == 273);
static_assert(offsetof(rdb_sql_area, name1) == 306 && offsetof(rdb_sql_area, name2) == 340);
static_assert(offsetof(rdb_sql_area, version) == 370);
static_assert(offsetof(rdb_sql_area, srvinfbuf) == 376 && offsetof(rdb_sql_area, srvinfitem) == 380);
static_assert(offsetof(rdb_sql_area, arycount) == 396 && offsetof(rdb_sql_area, arymax) == 398);
static_assert(offsetof(rdb_sql_area, extstmtname) == 420);
static_assert(offsetof(rdb_sql_area, extcursname) == 424);
static_assert(offsetof(rdb_sql_area, name49a) == 428 && offsetof(rdb_sql_area, name49b) == 432);
static_assert(offsetof(rdb_sql_area, sqlcsna1) == 440 && offsetof(rdb_sql_area, sqlcsna2) == 444);
static_assert(offsetof(rdb_sql_area, namepair) == 448);
static_assert(offsetof(rdb_odbc_buf, ctxhandle) == 292 && offsetof(rdb_odbc_buf, nameport) == 296);
static_assert(offsetof(rdb_odbc_buf, host) == 300 && offsetof(rdb_odbc_buf, statcache) == 366);
static_assert(offsetof(rdb_odbc_buf, paramflag) == 368);
static_assert(offsetof(rdb_odbc_buf, parampointer) == 372);
static_assert(offsetof(rdb_odbc_buf, escape) == 378 && offsetof(rdb_odbc_buf, cnctreply) == 380);
static_assert(offsetof(rdb_odbc_buf, optD) == 381 && offsetof(rdb_odbc_buf, inifile) == 384);
static_assert(offsetof(rdb_odbc_buf, optU) == 388 && offsetof(rdb_odbc_buf, gdataopt) == 389);
static_assert(offsetof(rdb_odbc_buf, rowsleft) == 390 && offsetof(rdb_odbc_buf, wrnskip) == 392);
#endif

namespace {


}  // namespace

// The memset must come first: it clears every field, and the writes after it would be lost if it
// ran later.
void clt_global_init_odbc(clt_global_data* ctx) {
  memset(ctx, 0, sizeof(*ctx));
  ctx->tact_state[0] = CLT_TACT_STATE_INITIAL[0];
  ctx->tact_state[1] = CLT_TACT_STATE_INITIAL[1];
  // The rebuild hook is the only pointer set here; every other runtime pointer starts out null
  // from the memset.
  ctx->runtime.rpc.rebuild_connect = clt_rebuild_connect;
}

// A null `own` leaves the report basis value-initialized, so the report falls back to whatever
// defaults clt_report_on applies to an empty basis.
void clt_refuse_second_call(rdb_sql_area* area, const clt_global_data* own, const char* module, int32_t line) {
  // The report takes its settings from the refused call's own context,
  // never from the running call's, which may end and be freed meanwhile;
  // the lock keeps the own block from ending while it is read.
  clt_report_basis basis{};
  {
    // The lock lives only for this block, so it is released before the report is written.
    clt_abort_exclusion looking;
    if (own != nullptr) basis = clt_report_basis_of(own->main);
  }
  // The report is written outside the lock, using only the copied basis and the caller's own area.
  clt_report_on(basis, area, module, line, CLT_SQL_OTHER_SQL_EXECUTING, CLT_SQLSTATE_DEFAULT, "%s",
                CLT_MSG_OTHER_SQL_EXECUTING);
}

// With no area or no SQLCA there is nowhere to report to, so the call returns a code without
// writing anything.
int32_t p_rdb_exsql(rdb_sql_area* area) {
  if (!area || !area->sqlca) return CLT_RC_BAD_ARGUMENT;
  // Taking the context fails while another call holds it, since this entry always uses the single
  // clt_global context.
  if (!clt_take_context(&clt_global)) {
    clt_refuse_second_call(area, &clt_global, "CLTLIBMN", __LINE__);
    // The running request fails with -725 too once its exchange returns;
    // only a request of this export, and only while it runs.
    clt_abort_exclusion looking;
    // The check and the mark run under the same lock, so the running call cannot end between them.
    if (clt_cur() == &clt_global) clt_call_mark_refused(&clt_global);
    return CLT_RC_CALL_RUNNING;
  }
  // Begin and end bracket the dispatch, and the context is released only after the end step, so a
  // second call cannot enter before the first has finished. The result is whatever clt_dispatch
  // returns.
  clt_call_begin(&clt_global);
  int32_t result = clt_dispatch(area);
  clt_call_end(&clt_global);
  clt_release_context();
  return result;
}
