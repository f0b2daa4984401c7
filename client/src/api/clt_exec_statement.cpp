/*
 * Checks a statement request against the server's level and the area's layout, then routes it by
 * the connection's function code to runtime operations. A request is refused when the server is
 * below the level a gate names for that function code and the area uses the gated feature. OPEN,
 * CLOSE, transaction and DEALLOCATE requests also keep the cursor list (the loc_* operations) in
 * step, and at cursor level 2 some of them are answered without the server. Each call starts by
 * resetting blkf_flag and ary_checked on the current clt_main. After a successful request,
 * block-fetch and cursor-list state is freed when both SQLCA warnings show that the server ended
 * the transaction. A FETCH that ended repeatable can be run again through
 * clt_exec_statement_repeat, which skips the gates and routing.
 */
#include "clt_exec_statement.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "CLTCNTL.h"
#include "CLTENV.h"
#include "CLTCOMCTX.h"
#include "CLTSQLDA.h"
#include "CLTSQLEX.h"
#include "CLTUTL.h"
#include "clt_blkf_plan.h"
#include "clt_cnv.h"
#include "zk_codes.h"

namespace {

// Reports from this file name this module in the SQLCA, not the file's own name.
constexpr char kExecStatementModule[] = "CLTLIBCT";
// loc_bind_cursor returns this value on failure; any other nonzero result means the OPEN goes to
// the server.
constexpr int32_t kLocBindFailed = -20;

// Shared limit: the element count of AUX array inserts and the row count of array fetches.
constexpr int32_t kMaxArrayElements = 30000;
constexpr int32_t kMaxArrayInsertAui2 = 4096;
constexpr int32_t kMaxBinaryLength = 32000;
constexpr int32_t kBinaryLengthUnit = 4;
constexpr uint8_t kRowInterface = 'S';
constexpr uint8_t kDescribeToo = 'Y';
constexpr int32_t kCursorLevel1 = '1';
constexpr int32_t kCursorLevel2 = '2';
constexpr int32_t kSrvTypeSecondProtocol = 2;
constexpr int32_t kBlockFetchOn = 1;  // PDBLKF above this uses block fetch
// Index into sqlca->sqlwarn of the summary flag.
constexpr size_t kWarnSummary = 0;
constexpr size_t kWarnBlockFetchEnd = 6;  // the flag at +310

// Server levels: "level n" is a raw level word of -n or below; a level
// not reported yet (0) passes.
constexpr int32_t kLevelArrayFetch = 9;
constexpr int32_t kLevelTypeOption = 10;
constexpr int32_t kLevelSessionAuth = 12;
constexpr int32_t kLevelJar = 14;
constexpr int32_t kLevelSetRelease = 15;
constexpr int32_t kLevelArrayInsert = 19;
constexpr int32_t kLevelBigBlocks = 21;
constexpr int32_t kLevelExtendedNames = 23;
// Level word -24: the complement level 23 at which the statement list
// and the executors keep the list.
constexpr int32_t kLevelCursorList = 24;
constexpr int32_t kLevelCcmd = 25;
constexpr int32_t kLevelClib = 26;

// Level words are negative. For example, srv_level -23 passes levels 21 and 23 (-23 <= -21, -23 <=
// -23) but fails level 24.
bool at_level(const clt_main* main, int32_t level) {
  return main->srv_level == 0 || main->srv_level <= -level;
}

// Each value names one field test of the area that a gate applies.
enum class feature { ext_cursor, ext_statement, type_option, describe, request, array_count, output_list };

// A gate refuses a request only when all three hold: the server is below `level`, funccode is in
// `functions`, and the area uses `used`. The token is inserted into the report's message.
struct feature_gate {
  std::initializer_list<int32_t> functions;
  feature used;
  const char* token;
  int32_t level;
};

// Order matters because the first matching gate reports. For example, CLT_FC_DESC with an extended
// cursor name on a level -22 server reports EXTENDED CURSOR NAME before the statement-name gate is
// tried.
const feature_gate kGates[] = {
    {{CLT_FC_FETC, CLT_FC_RSFT, CLT_FC_CLOS, CLT_FC_RSCL, CLT_FC_DESC, CLT_FC_AUI2, CLT_FC_OPEN},
     feature::ext_cursor, "EXTENDED CURSOR NAME", kLevelExtendedNames},
    {{CLT_FC_SET, CLT_FC_DESC, CLT_FC_HVAR, CLT_FC_DEST, CLT_FC_AUX, CLT_FC_AUXO},
     feature::ext_statement, "EXTENDED STATEMENT NAME", kLevelExtendedNames},
    {{CLT_FC_SET}, feature::type_option, "TYPE OPTION", kLevelTypeOption},
    {{CLT_FC_SET}, feature::describe, "DESCRIBE", kLevelExtendedNames},
    {{CLT_FC_DEST}, feature::request, "DESCRIBE TYPE", kLevelTypeOption},
    {{CLT_FC_SAUH}, feature::request, "SET SESSION AUTHORIZATION", kLevelSessionAuth},
    {{CLT_FC_JARI, CLT_FC_JARR, CLT_FC_JARU}, feature::request, "JAR", kLevelJar},
    {{CLT_FC_CLIN, CLT_FC_CLRP, CLT_FC_CLRM}, feature::request, "CLIB", kLevelClib},
    {{CLT_FC_AUI3}, feature::request, "SET", kLevelBigBlocks},
    {{CLT_FC_EUTL}, feature::request, "EXECUTE UTL", kLevelBigBlocks},
    {{CLT_FC_ALCR}, feature::request, "ALLOCATE CURSOR", kLevelExtendedNames},
    {{CLT_FC_DSET}, feature::request, "DEALLOCATE PREPARE", kLevelExtendedNames},
    {{CLT_FC_AUI2, CLT_FC_AUX}, feature::array_count, "ARRAY INSERT", kLevelArrayInsert},
    {{CLT_FC_AUXI}, feature::output_list, "SINGLE ROW SELECT", kLevelExtendedNames},
};

bool uses(const rdb_sql_area* area, feature f) {
  switch (f) {
    case feature::ext_cursor:
      // Each extended-name test needs both the area version and the field, so an area of an older
      // version never trips these gates.
      return area->version >= CLT_LAYOUT_EXTENDED_NAMES && area->extcursname;
    case feature::ext_statement:
      return area->version >= CLT_LAYOUT_EXTENDED_NAMES && area->extstmtname;
    case feature::type_option:
      return area->attrkind != 0;
    case feature::describe:
      return area->setvars == kDescribeToo && area->version >= CLT_LAYOUT_EXTENDED_NAMES;
    // Request gates depend on the function code alone.
    case feature::request:
      return true;
    case feature::array_count:
      return area->arycount != 0 && area->version >= CLT_LAYOUT_ARRAYS;
    case feature::output_list:
      return area->sqliasda2 != nullptr;
  }
  // Reached only for a value outside the enumeration, which then counts as not used.
  return false;
}

// The highest level a gate asks for: a server at it passes every gate.
const int32_t kHighestGateLevel =
    std::max_element(std::begin(kGates), std::end(kGates), [](const feature_gate& a, const feature_gate& b) {
      // Compared by level only; with the table as written the maximum is 26, the CLIB level.
      return a.level < b.level;
    })->level;

int32_t check_gates(const clt_main* main, rdb_sql_area* area) {
  // A server at -26 or below, or one that has not reported a level, skips the whole table.
  if (at_level(main, kHighestGateLevel)) return 0;
  // The level first: a server at the gate's level ends its test there.
  for (const feature_gate& gate : kGates) {
    if (!at_level(main, gate.level) && clt_in(main->funccode, gate.functions) && uses(area, gate.used)) {
      return clt_report(area, kExecStatementModule, __LINE__, CLT_SQL_NOT_SUPPORTED, CLT_SQLSTATE_DEFAULT,
                        CLT_MSG_NOT_SUPPORTED, gate.token);
    }
  }
  return 0;
}

// Variables of a descriptor list in use, never more than it holds.
int32_t variables_in(const SQLDA* da) {
  // A null list or a negative count gives 0, so the callers' loops do nothing.
  if (!da || da->sqld < 0 || da->sqln < 0) return 0;
  // The smaller of used and allocated: for example, sqld 5 with sqln 3 gives 3.
  return da->sqld < da->sqln ? da->sqld : da->sqln;
}

bool is_long_binary(uint8_t code) { return code == 0x90 || code == 0x91; }

bool is_refused_in_arrays(uint8_t code) {
  switch (code) {
    case 0x92: case 0x93: case 0x94: case 0x95: case 0x98: case 0x99: case 0x9E: case 0x9F:
      return true;
    default:
      return false;
  }
}

// Array host variables: long binaries in units of 4 (at most 32000 when
// `limit_length`), no large objects, no repetition values.
int32_t check_array_variables(rdb_sql_area* area, const SQLDA* da, bool limit_length,
                              const char* role, const char* default_state) {
  int32_t count = variables_in(da);
  for (int32_t i = 0; i < count; ++i) {
    const SQLVAR& var = da->sqlvar[i];
    int32_t length = clt_var_len(var);
    // For example, a long binary of length 30 is always refused (30 % 4 is 2), while one of length
    // 32004 is refused only when `limit_length` is set.
    bool bad = is_refused_in_arrays(var.sqlcod) || var.XDIM > 1 ||
               (is_long_binary(var.sqlcod) &&
                (length % kBinaryLengthUnit != 0 || (limit_length && length > kMaxBinaryLength)));
    if (bad) {
      // The variable is reported by its 1-based position together with the role text.
      return clt_report(area, kExecStatementModule, __LINE__, CLT_SQL_VARIABLE_TYPE, default_state, CLT_MSG_VARIABLE_TYPE,
                        i + 1, role);
    }
  }
  return 0;
}

// XDIM must be exactly 1, so 0 fails as well. A null or empty list counts as single values.
bool single_values(const SQLDA* da) {
  int32_t count = variables_in(da);
  for (int32_t i = 0; i < count; ++i) {
    if (da->sqlvar[i].XDIM != 1) return false;
  }
  return true;
}

int32_t check_old_layout(rdb_sql_area* area, int32_t fc) {
  // Areas at the multi-value layout or later skip this check entirely.
  if (area->version >= CLT_LAYOUT_MULTI_VALUE) return 0;
  // Only these function codes also check the output list in sqliasda2.
  bool outputs_too = clt_in(fc, {CLT_FC_AUXO, CLT_FC_CALL, CLT_FC_GETD});
  if (single_values(area->sqliasda) && (!outputs_too || single_values(area->sqliasda2))) return 0;
  return clt_report(area, kExecStatementModule, __LINE__, CLT_SQL_MULTI_VALUE, CLT_SQLSTATE_DEFAULT,
                    CLT_MSG_MULTI_VALUE);
}

int32_t report_element_count(rdb_sql_area* area) {
  return clt_report(area, kExecStatementModule, __LINE__, CLT_SQL_ELEMENT_COUNT, CLT_SQLSTATE_DEFAULT,
                    CLT_MSG_ELEMENT_COUNT);
}

int32_t check_array_insert(clt_main* main, rdb_sql_area* area, int32_t fc) {
  // No check unless the function code is AUI2 or AUX, the area has the array layout, and arymax is
  // nonzero.
  if (!clt_in(fc, {CLT_FC_AUI2, CLT_FC_AUX}) || area->version < CLT_LAYOUT_ARRAYS || area->arymax == 0) {
    return 0;
  }
  int32_t limit = fc == CLT_FC_AUX ? kMaxArrayElements : kMaxArrayInsertAui2;
  int32_t count = area->arycount;
  // For example, AUI2 with arycount 5000 exceeds 4096, and AUX with arycount 5000 and arymax 4000
  // exceeds the caller's cap. A negative arymax disables the cap.
  if (count <= 0 || count > limit || (area->arymax > 0 && count > area->arymax)) {
    return report_element_count(area);
  }
  // The SQLCA is already filled, so only the failure is passed up.
  if (check_array_variables(area, area->sqliasda, true, "(using)", CLT_SQLSTATE_VAR_TYPE) != 0) {
    return -1;
  }
  // Records that the array checks ran for this call; clt_exec_statement clears it at the start of
  // each call.
  main->ary_checked = CLT_YES;
  return 0;
}

bool cursor_list_on(const clt_main* main) {
  int32_t level = clt_env_get(main, clt_setting::cursorlvl);
  // The list needs both cursor level '1' or '2' and a server at level 24.
  return (level == kCursorLevel1 || level == kCursorLevel2) && at_level(main, kLevelCursorList);
}

bool cursor_level2(const clt_main* main) {
  return clt_env_get(main, clt_setting::cursorlvl) == kCursorLevel2;
}

// Answers a cursor request without the server.
int32_t complete_locally(const clt_main* main, rdb_sql_area* area) {
  // The flag passed is true only when srvtype is 2.
  return clt_report_completed(area, clt_env_get(main, clt_setting::srvtype) == kSrvTypeSecondProtocol, kExecStatementModule,
                              __LINE__);
}

bool block_fetch_wanted(const clt_main* main) {
  // Block fetch is used either when blkf is above 1, or when a block buffer size is set and the
  // server is at level 21.
  return clt_env_get(main, clt_setting::blkf) > kBlockFetchOn ||
         (clt_env_get(main, clt_setting::blkbuffsize) >= 1 && at_level(main, kLevelBigBlocks));
}

int32_t general(rdb_sql_area* area) { return clt_runtime(clt_runtime_op::exec_general, area); }

// Outcome of the cursor-list handling of an OPEN.
enum class open_outcome { send, answered, failed };

// OPNR binds a cursor. For the other codes, a cursor not in the list is sent as usual by OPEN,
// while OPN2 first adds it to the list. Then, at level 1 everything goes to the server; at level 2
// a cursor that is already open is refused, and a newly opened one is answered locally.
open_outcome open_with_cursor_list(clt_main* main, rdb_sql_area* area, int32_t fc) {
  if (fc == CLT_FC_OPNR) {
    int32_t bound = clt_runtime(clt_runtime_op::loc_bind_cursor, area);
    if (bound == kLocBindFailed) return open_outcome::failed;
    if (bound != 0) return open_outcome::send;
  } else if (clt_runtime(clt_runtime_op::loc_find, area) != 0) {
    if (fc == CLT_FC_OPEN) return open_outcome::send;
    if (clt_runtime(clt_runtime_op::loc_add, area) != 0) return open_outcome::failed;
  }
  if (clt_runtime(clt_runtime_op::close_cleanup, area) != 0) return open_outcome::failed;
  int32_t state = clt_loc_state(main);
  // The state is tested only when it is not CLT_LOC_NONE; an open cursor with a close pending
  // counts as closed.
  if (state != CLT_LOC_NONE && (state & CLT_LOC_OPEN) && !(state & CLT_LOC_CLOSE_PENDING)) {
    if (!cursor_level2(main)) return open_outcome::send;
    clt_report(area, kExecStatementModule, __LINE__, CLT_SQL_CURSOR_OPEN, CLT_SQLSTATE_DEFAULT, CLT_MSG_CURSOR_OPEN);
    return open_outcome::failed;
  }
  if (clt_runtime(clt_runtime_op::loc_store_vars, area) != 0) return open_outcome::failed;
  clt_loc_mark_open(main);
  if (!cursor_level2(main)) return open_outcome::send;
  complete_locally(main, area);
  return open_outcome::answered;
}

int32_t route_open_group(clt_main* main, rdb_sql_area* area, int32_t fc) {
  // The layout and array checks run before any cursor-list change, so a refused request leaves the
  // list untouched.
  if (check_old_layout(area, fc) != 0 || check_array_insert(main, area, fc) != 0) return -1;
  if (cursor_list_on(main) && clt_in(fc, {CLT_FC_OPEN, CLT_FC_OPN2, CLT_FC_OPNR})) {
    open_outcome outcome = open_with_cursor_list(main, area, fc);
    if (outcome == open_outcome::failed) return -1;
    // A locally answered OPEN sends nothing, so the CCMD step below is skipped as well.
    if (outcome == open_outcome::answered) return 0;
  }
  if (general(area) != 0) return -1;
  // The reply's finished flag: the statement continues with CCMD.
  clt_reply_conn* reply = clt_main_reply(main);
  if (reply->finished == CLT_YES && at_level(main, kLevelCcmd)) {
    int32_t rc = clt_runtime(clt_runtime_op::exec_ccmd, area);
    // The flag is cleared even when CCMD fails, so a later request does not act on a stale flag.
    reply->finished = 0;
    if (rc != 0) return -1;
  }
  return 0;
}

// 1 when the CLOSE was answered locally, 0 to send it, -1 on failure.
int32_t close_with_cursor_list(clt_main* main, rdb_sql_area* area, bool* release_after) {
  // A cursor not in the list is closed on the server with nothing to release afterwards.
  if (clt_runtime(clt_runtime_op::loc_find, area) != 0) return 0;
  // Locally when the server has delivered the end of the rows, or when
  // the OPEN has not yet reached it (the first FETCH carries it).
  int32_t state = clt_loc_state(main);
  bool open_not_sent = (state & CLT_LOC_OPEN) && (state & CLT_LOC_OPEN_PENDING);
  if (state != CLT_LOC_NONE &&
      ((state & CLT_LOC_CLOSE_PENDING) || (cursor_level2(main) && open_not_sent))) {
    // The entry is released before the success report, and close_cleanup decides the final result.
    if (clt_runtime(clt_runtime_op::loc_release, area) != 0) return -1;
    complete_locally(main, area);
    return clt_runtime(clt_runtime_op::close_cleanup, area) == 0 ? 1 : -1;
  }
  *release_after = true;
  return 0;
}

int32_t route_close(clt_main* main, rdb_sql_area* area, int32_t fc) {
  bool release_after = false;
  // Only CLOS consults the list; RSCL always goes to the server.
  if (fc == CLT_FC_CLOS && cursor_list_on(main)) {
    int32_t local = close_with_cursor_list(main, area, &release_after);
    // A local answer (1) counts as success; -1 stays a failure.
    if (local != 0) return local < 0 ? -1 : 0;
  }
  if (clt_runtime(clt_runtime_op::exec_close, area) != 0) return -1;
  if (release_after && clt_runtime(clt_runtime_op::loc_release, area) != 0) return -1;
  return 0;
}

int32_t route_set(clt_main* main, rdb_sql_area* area) {
  // An area value of YES forces the release and NO forbids it; any other value follows the
  // prpcrcls setting.
  bool release_wanted = area->prpcrcls == CLT_YES ||
                        (area->prpcrcls != CLT_NO && clt_env_get(main, clt_setting::prpcrcls) == CLT_YES);
  // Block-fetch buffers are released before the SET only on a level 15 server that has a
  // block-fetch list and wants block fetch.
  if (at_level(main, kLevelSetRelease) && release_wanted && main->blkf_list &&
      block_fetch_wanted(main) && clt_runtime(clt_runtime_op::blkf_release, area) != 0) {
    return -1;
  }
  return general(area);
}

int32_t route_transaction(clt_main* main, rdb_sql_area* area, int32_t fc) {
  if (clt_runtime(clt_runtime_op::exec_transact, area) != 0) return -1;
  if (!cursor_list_on(main)) return 0;
  // The rollback kinds drop entries that are not held; the commit and prepare kinds drop the
  // closed ones.
  clt_runtime_op free_op = clt_in(fc, {CLT_FC_ROLL, CLT_FC_TSRL}) ? clt_runtime_op::loc_free_unheld
                                                              : clt_runtime_op::loc_free_closed;
  return clt_runtime(free_op, area) == 0 ? 0 : -1;
}

int32_t route_deallocate(clt_main* main, rdb_sql_area* area) {
  // The server deallocates first; the list changes only after that succeeds and the statement has
  // an entry.
  if (general(area) != 0) return -1;
  if (!cursor_list_on(main) || clt_runtime(clt_runtime_op::loc_find, area) != 0) return 0;
  if ((clt_loc_state(main) & CLT_LOC_OTHER_SECTIONS) &&
      clt_runtime(clt_runtime_op::loc_free_same_name, area) != 0) {
    return -1;
  }
  if (area->extstmtname && clt_runtime(clt_runtime_op::loc_free_ext, area) != 0) return -1;
  return clt_runtime(clt_runtime_op::loc_release, area) == 0 ? 0 : -1;
}

int32_t check_fetch(clt_main* main, rdb_sql_area* area, int32_t fc) {
  if (fc == CLT_FC_FETC && cursor_level2(main) && cursor_list_on(main) &&
      clt_runtime(clt_runtime_op::loc_find, area) == 0) {
    int32_t state = clt_loc_state(main);
    if (state != CLT_LOC_NONE && !(state & CLT_LOC_OPEN)) {
      // Only at cursor level 2 can a FETCH on a listed cursor be refused locally for not being
      // open.
      return clt_report(area, kExecStatementModule, __LINE__, CLT_SQL_CURSOR_NOT_OPEN, CLT_SQLSTATE_DEFAULT,
                        CLT_MSG_CURSOR_NOT_OPEN);
    }
  }
  if (area->fetchrows != 0) {
    // Long binaries over 32000 are allowed in array fetches only on a level 21 server.
    bool limit_length = !at_level(main, kLevelBigBlocks);
    if (check_array_variables(area, area->sqliasda, limit_length, "(into)",
                              CLT_SQLSTATE_OUT_VAR) != 0) {
      return -1;
    }
    // The variable check comes first, so a bad variable is reported ahead of an out-of-range row
    // count.
    if (area->fetchrows < 0 || area->fetchrows > kMaxArrayElements) return report_element_count(area);
  }
  return check_old_layout(area, fc);
}

bool into_list_prevents_block_fetch(const clt_main* main, const SQLDA* into) {
  // Long binaries over 32000 prevent block fetch unless binaryblkf is YES and the server is at
  // level 21.
  bool long_binaries_allowed =
      clt_env_get(main, clt_setting::binaryblkf) == CLT_YES && at_level(main, kLevelBigBlocks);
  int32_t count = variables_in(into);
  for (int32_t i = 0; i < count; ++i) {
    const SQLVAR& var = into->sqlvar[i];
    switch (var.sqlcod) {
      // These codes always rule out block fetch.
      case 0x92: case 0x93: case 0x98: case 0x99:
        return true;
      default:
        break;
    }
    if (is_long_binary(var.sqlcod) && clt_var_len(var) > kMaxBinaryLength && !long_binaries_allowed) {
      return true;
    }
  }
  return false;
}

int32_t execute_fetch(clt_main* main, rdb_sql_area* area) {
  // A level 9 server, or one that has not reported a level, takes the array path and skips all
  // block-fetch handling.
  if (at_level(main, kLevelArrayFetch)) return clt_runtime(clt_runtime_op::exec_array, area);
  // The fetch state is reset to 0, 1, 1 before every fetch on the older path.
  main->fetch_state[0] = 0;
  main->fetch_state[1] = 1;
  main->fetch_state[2] = 1;
  if (!block_fetch_wanted(main)) return general(area);
  bool no_block_fetch = area->blkf_perm1 == 0 || area->blkf_perm2 == 0 || area->fetchrows != 0 ||
                        into_list_prevents_block_fetch(main, area->sqliasda);
  // A value of 1 records that this fetch did not use block fetch.
  main->blkf_flag = no_block_fetch ? 1 : 0;
  if (!no_block_fetch) return clt_runtime(clt_runtime_op::exec_fetch, area);
  if (area->fetchrows == 0) return general(area);
  // The find always succeeds; an entry it made current is the cursor's block.
  if (clt_runtime(clt_runtime_op::blkf_find, area) != 0) return -1;
  // A multi-row fetch on a cursor that has a block entry is refused with the element-count error.
  if (main->blkf_current != nullptr) return report_element_count(area);
  return general(area);
}

int32_t route_statement(clt_main* main, rdb_sql_area* area) {
  // Function codes that have no case here go to the general executor.
  int32_t fc = main->funccode;
  switch (fc) {
    case CLT_FC_FETC:
    case CLT_FC_RSFT:
      if (check_fetch(main, area, fc) != 0) return -1;
      return execute_fetch(main, area);
    case CLT_FC_AUI2: case CLT_FC_OPEN: case CLT_FC_OPN2: case CLT_FC_AUX: case CLT_FC_AUXI:
    case CLT_FC_OPNR: case CLT_FC_AUXO: case CLT_FC_CALL: case CLT_FC_GETD:
      return route_open_group(main, area, fc);
    case CLT_FC_SET:
      return route_set(main, area);
    case CLT_FC_CLOS:
    case CLT_FC_RSCL:
      return route_close(main, area, fc);
    case CLT_FC_CMIT: case CLT_FC_ROLL: case CLT_FC_CPRP: case CLT_FC_TSCM: case CLT_FC_TSRL:
    case CLT_FC_TSPR:
      return route_transaction(main, area, fc);
    case CLT_FC_DISC: case CLT_FC_DIST: case CLT_FC_DISR:
      return clt_runtime(clt_runtime_op::exec_disconnect, area);
    case CLT_FC_SOPT:
      return clt_runtime(clt_runtime_op::exec_setopt, area);
    case CLT_FC_SINF:
      return clt_runtime(clt_runtime_op::exec_srvinf, area);
    case CLT_FC_RNCN: case CLT_FC_RNDS: case CLT_FC_RNSC:
      return clt_runtime(clt_runtime_op::exec_rdnode, area);
    case CLT_FC_SAUH:
      return clt_runtime(clt_runtime_op::exec_session_auth, area);
    case CLT_FC_JARI: case CLT_FC_JARR: case CLT_FC_JARU: case CLT_FC_CLIN: case CLT_FC_CLRP:
    case CLT_FC_CLRM:
      return clt_runtime(clt_runtime_op::exec_jar, area);
    case CLT_FC_EUTL:
      return clt_runtime(clt_runtime_op::exec_execute_utl, area);
    case CLT_FC_DSET:
      return route_deallocate(main, area);
    default:
      return general(area);
  }
}

}  // namespace

bool clt_fetch_outcome_repeatable(const rdb_sql_area* area) {
  const SQLCA* ca = area->sqlca;
  // For example, SQLCODE 100 is still repeatable because it is not negative; only an error, or
  // both warnings 0 and 6 set to 'W', stops a repeat.
  return ca->SQLCODE >= 0 && !(ca->sqlwarn[kWarnSummary] == 'W' && ca->sqlwarn[kWarnBlockFetchEnd] == 'W');
}

bool clt_fetch_repeatable(const clt_main* main, const rdb_sql_area* area) {
  // Only FETC qualifies, not RSFT, and only on a connected level 9 server.
  return main->connected && main->funccode == CLT_FC_FETC && at_level(main, kLevelArrayFetch) &&
         clt_fetch_outcome_repeatable(area);
}

bool clt_exec_statement_repeat(rdb_sql_area* area, const clt_fetch_repeat& repeat) {
  clt_main* main = clt_cur_main();
  // The call this one repeats ended repeatable on this connection, and
  // nothing since has changed the connection.
  if (!main->connected) return false;
  // These are the same per-call resets as in clt_exec_statement, while the gates and the routing
  // are skipped.
  main->blkf_flag = 0;
  main->ary_checked = CLT_NO;
  return clt_exec_fetch_repeat(area, repeat);
}

int32_t clt_exec_statement(rdb_sql_area* area) {
  clt_main* main = clt_cur_main();
  main->blkf_flag = 0;
  main->ary_checked = CLT_NO;
  // The row interface needs a known byte order; while byteorder is 0 the request is refused.
  if (area->rowif == kRowInterface && main->byteorder == 0) {
    return clt_report(area, kExecStatementModule, __LINE__, CLT_SQL_INVALID_PART, CLT_SQLSTATE_DEFAULT,
                      CLT_MSG_INVALID_PART, "ROW");
  }
  if (check_gates(main, area) != 0) return -1;
  if (route_statement(main, area) != 0) return -1;
  // Both warnings say the server ended the transaction: what a ROLLBACK
  // releases goes. Without them the lists stay as they are.
  const char* warn = area->sqlca->sqlwarn;
  // Success with either warning missing leaves the lists as they are.
  if (warn[kWarnSummary] != 'W' || warn[kWarnBlockFetchEnd] != 'W') return 0;
  // Block-fetch state is freed only when block fetch is in use, and cursor entries only when a
  // list exists.
  if (block_fetch_wanted(main) && clt_blkf_free_all(area) != 0) return -1;
  if (cursor_list_on(main) && main->loc_list && clt_runtime(clt_runtime_op::loc_free_unheld, area) != 0) {
    return -1;
  }
  return 0;
}
