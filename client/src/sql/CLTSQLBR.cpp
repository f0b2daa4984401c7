/*
 * Works out, before a request is sent, the most bytes its reply can take, and grows the
 * connection's reply buffer to that size. clt_sqlda_check gathers one checking record from the
 * area, the connection and its environment. It then adds the fixed part for the function code,
 * walks the SQLDA and SQLCSNA lists that code names, and applies the common additions and
 * rounding. Checking a list also validates its counts, addresses and types; the first failure is
 * reported into the area and the check returns -1. The walk of an INTO list without an SQLCSNA is
 * kept per thread, so an identical list that comes again is not walked a second time.
 */
#include "CLTSQLBR.h"

#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "CLTCNTL.h"
#include "zk_codes.h"
#include "CLTCOMCTX.h"
#include "CLTRPCPR.h"
#include "CLTSQLBS.h"
#include "CLTSQLDA.h"
#include "CLTTRCEL.h"
#include "CLTUTL.h"
#include "clt_cnv.h"

namespace {

constexpr const char* kCltsqlbrModule = "CLTSQLBR";

// Fixed parts of the reply bound.
constexpr int64_t kCheckBase = 62;
constexpr int64_t kBaseConnect = 74;
constexpr int64_t kBaseSrvinf = 554;
constexpr int64_t kConnectInfo = 128;
constexpr int64_t kDisconnect = 15;
constexpr int64_t kConnectTail = 327;
constexpr int64_t kTail = 339;
constexpr uint32_t kLevelRowHead = 20;
constexpr uint32_t kLevelExtension = 22;
constexpr uint32_t kLevelCsna = 24;
constexpr int64_t kColumnName = 32;
constexpr int64_t kParamEntry = 4;
constexpr int64_t kAttribute = 42;
constexpr int64_t kAreaHead = 3;
constexpr int64_t kRowHead = 16;
constexpr int64_t kCommon = 92;
constexpr int64_t kReportStep = 36864;
constexpr int64_t kExtension = 64;
constexpr int64_t kBlockBuffUnit = 1024;
constexpr int64_t kRowLength = 4;  // a blocked row's length word
constexpr int32_t kReportPR = 4 | 16;  // report levels p and r
constexpr int32_t kApbOptP = 12;

// Everything a check reads, gathered once by clt_sqlda_check, so every helper sees the same
// function code, length factor and type rules.
struct checking {
  rdb_sql_area* area;
  clt_main* main;
  clt_env* env;
  int32_t fc;
  int64_t factor;  // the connection's length factor
  bool stride;     // the element-size rule applies
  bool terminator; // character values end with a NUL
  clt_type_env types;
};

// The fail_ helpers return what the report call returns, and callers pass that back as the check's
// result.
int32_t fail_count(const checking& c, const char* state, int32_t log_kind, const SQLDA* sqlda) {
  return clt_var_fail_count(c.area, kCltsqlbrModule, __LINE__, state, log_kind, sqlda);
}

int32_t fail_memory(const checking& c, int64_t size) {
  return clt_report(c.area, kCltsqlbrModule, __LINE__, CLT_SQL_NO_MEMORY, CLT_SQLSTATE_DEFAULT, CLT_MSG_NO_MEMORY,
                    CLT_MEMORY_AREA_PROCESS, static_cast<uint32_t>(size));
}

int32_t check_sqln(const checking& c, const SQLDA* sqlda) { return clt_var_check_sqln(c.area, kCltsqlbrModule, sqlda); }
int32_t check_sqld(const checking& c, const SQLDA* sqlda) { return clt_var_check_sqld(c.area, kCltsqlbrModule, sqlda); }

// check_variable adds plain for a single value and repetition for a repeated variable; for each
// variable of an array FETCH it adds row plus allowance.
struct sizes {
  int64_t plain;
  int64_t repetition;
  int64_t row;        // one row of an array FETCH
  int64_t allowance;  // its alignment allowance
};

// Bytes of one INTO variable, with L' the converted length capped at the
// type's maximum.
sizes var_sizes(const checking& c, const SQLVAR& v) {
  const clt_kind k = clt_kind_of(v.sqlcod);
  const int64_t len = clt_var_len(v);
  const int64_t n = v.XDIM;
  const int64_t sys = v.len.s.SYS;
  // stride is the variable's element size only under the element-size rule; when it is 0,
  // or_natural falls back to the type's own size.
  const int64_t stride = c.stride ? sys : 0;
  auto or_natural = [&](int64_t natural) { return stride != 0 ? stride : natural; };
  // For example, len 10 with factor 3 gives 30, unless the type's maximum is lower.
  auto converted = [&](int32_t max) { return std::min<int64_t>(len * c.factor, max); };
  const int64_t t = c.terminator ? 1 : 0;
  switch (k) {
    case clt_kind::char_nul: {
      const int64_t l2 = converted(CLT_LEN_CHAR);
      const int64_t e = clt_round_even(l2 + 1) + 2;
      return {l2 + 3, e * n + 7, e, 1};
    }
    case clt_kind::bytes: return {len + 2, len + 2, len + 2, 0};
    case clt_kind::packed8: return {5, 5 * n + 7, 5, 0};
    case clt_kind::packed6: return {4, 4 * n + 7, 4, 0};
    case clt_kind::coded4: return {4, 4 * n + 7, or_natural(4), 0};
    case clt_kind::coded3: return {len, 3 * n + 7, or_natural(len), 0};
    case clt_kind::coded_var: return {len, len * n + 7, or_natural(len), 0};
    case clt_kind::lob: {
      // For example, len 20 gives (20+15)/8*8+7 = 32+7 = 39 bytes, the same for every form.
      const int64_t s = (len + 15) / 8 * 8 + 7;
      return {s, s, s, 0};
    }
    case clt_kind::lob_rsv: return {len + 15, len + 15, len + 15, 0};
    case clt_kind::handle: return {7, 7, or_natural(4), 3};
    // An element size below the value's own room is taken as that room.
    case clt_kind::varchar: {
      const int64_t l2 = converted(CLT_LEN_CHAR);
      // Worked: len 10, factor 3 and SYS 20 give L' 30, elem max(20,32)=32, plain 33 and row
      // max(20-10+30,32)=40.
      const int64_t elem = std::max(sys, l2 + 2);
      return {l2 + 3, elem * n + 7, std::max(sys - len + l2, l2 + 2), 1};
    }
    case clt_kind::fixchar: {
      const int64_t l2 = converted(CLT_LEN_FIXED);
      const int64_t natural = t + l2 + 2;
      // With a stride, the row size is the stride plus the converted length's growth over len and
      // one byte, never below the natural size.
      return {l2, l2 * n + 7, stride != 0 ? std::max(stride - len + l2 + 1, natural) : natural, 0};
    }
    case clt_kind::nvarchar: {
      const int64_t l2 = converted(CLT_LEN_NATIONAL);
      const int64_t elem = std::max(sys, 2 * l2 + 2);
      return {2 * l2 + 3, elem * n + 7, std::max(sys - len + 2 * l2, 2 * l2 + 2), 1};
    }
    case clt_kind::nfixchar: {
      const int64_t l2 = converted(CLT_LEN_NFIXED);
      const int64_t natural = t + 2 * l2 + 2;
      return {2 * l2, 2 * l2 * n + 7, stride != 0 ? std::max(stride - len + 2 * l2 + 1, natural) : natural, 0};
    }
    case clt_kind::int64: return {15, 8 * n + 7, or_natural(8), 7};
    case clt_kind::int32: return {7, 4 * n + 7, or_natural(4), 3};
    case clt_kind::decimal: {
      const int64_t s = clt_decimal_size(v);
      return {s, s * n + 7, s, 0};
    }
    case clt_kind::int16: return {3, 2 * n + 7, or_natural(2), 1};
    case clt_kind::unknown:
    case clt_kind::char_pad: break;
  }
  // The unknown and padded-char kinds add nothing to the bound.
  return {0, 0, 0, 0};
}

struct walk_sum {
  int64_t bytes = 0;
  int64_t allowance = 0;
  int64_t var_columns = 0;
};

// Checks one INTO variable and adds its bytes to sum, the indicator before the value; number is
// 1-based for the reports. Failures come in this order: data address, XDIM range, indicator
// address, SQLCSNA type, type rule, long-length size.
int32_t check_variable(const checking& c, const SQLVAR& v, int32_t i, const void* csna, bool array, walk_sum* sum) {
  const int32_t number = i + 1;
  const clt_kind k = clt_kind_of(v.sqlcod);
  if (v.SQLDATA == nullptr) return clt_var_fail_address(c.area, kCltsqlbrModule, __LINE__, number);
  if (v.XDIM < 1 || v.XDIM > CLT_XDIM_MAX) {
    return clt_var_fail_type(c.area, kCltsqlbrModule, __LINE__, clt_dir::out, number, CLT_VAR_LENGTH, &v);
  }
  const bool repetition = clt_repetition(v);
  if (clt_nullable(v.sqlcod)) {
    if (v.SQLIND == nullptr) return clt_var_fail_address(c.area, kCltsqlbrModule, __LINE__, number);
    const bool wide = clt_wide_indicator(k);
    if (array) {
      sum->bytes += wide ? 4 : 2;
      sum->allowance += wide ? 3 : 1;
    } else {
      // Outside an array, the indicator takes 7 bytes when wide, 2 per repeated element plus 7
      // when repeated, and 3 otherwise.
      sum->bytes += wide ? 7 : repetition ? 2 * static_cast<int64_t>(v.XDIM) + 7 : 3;
    }
  }
  if (clt_csna_names(csna, i) && !clt_csna_allowed(v.sqlcod, clt_dir::out)) {
    return clt_var_fail_type(c.area, kCltsqlbrModule, __LINE__, clt_dir::out, number, CLT_VAR_LENGTH, &v);
  }
  const clt_var_fault fault = clt_type_rule(v, clt_dir::out, c.types);
  if (fault != CLT_VAR_OK) return clt_var_fail_type(c.area, kCltsqlbrModule, __LINE__, clt_dir::out, number, fault, &v);
  // Tested before the sizes are taken, so a long value that would push the running sum past
  // CLT_SIZE_MAX fails at once as no memory.
  if (clt_long_length(k) && sum->bytes + clt_var_len(v) + 15 > CLT_SIZE_MAX) return fail_memory(c, CLT_SIZE_MAX);
  const sizes s = var_sizes(c, v);
  if (array) {
    sum->bytes += s.row;
    sum->allowance += s.allowance;
  } else {
    sum->bytes += repetition ? s.repetition : s.plain;
  }
  // Counted for the 4*rows+3 bytes per such column that check_into adds to an array FETCH.
  if (clt_var_column(k)) ++sum->var_columns;
  return 0;
}

// The sums of an INTO list's walk, with all the walk read: the rules of
// the connection and the area, and the variables byte for byte. The next
// check of a list that matches takes the sums as they are: a loop of
// FETCHes walks its list once. Only lists without an SQLCSNA, whose
// entries the walk reads too; kept by the thread and only grown.
struct kept_walk {
  bool made = false;
  int64_t factor = 0;
  bool stride = false;
  bool terminator = false;
  clt_type_env types{};
  bool array = false;
  std::vector<SQLVAR> vars;
  walk_sum sum;
};
// There is one per thread, so threads never share the kept walk.
thread_local kept_walk t_kept_walk;

bool same_types(const clt_type_env& a, const clt_type_env& b) {
  return a.same_byte_order == b.same_byte_order && a.second_protocol == b.second_protocol &&
         a.server_utf8 == b.server_utf8;
}

// Every input of the walk must match: the connection rules, the array flag and the SQLVAR entries
// byte for byte. A changed address or length forces a new walk.
bool walk_holds(const kept_walk& k, const checking& c, const SQLVAR* vars, size_t n, bool array) {
  return k.made && k.factor == c.factor && k.stride == c.stride && k.terminator == c.terminator &&
         same_types(k.types, c.types) && k.array == array && k.vars.size() == n &&
         memcmp(k.vars.data(), vars, sizeof(SQLVAR) * n) == 0;
}

void keep_walk(kept_walk* k, const checking& c, const SQLVAR* vars, size_t n, bool array, const walk_sum& sum) {
  k->factor = c.factor;
  k->stride = c.stride;
  k->terminator = c.terminator;
  k->types = c.types;
  k->array = array;
  // The entries are copied, so a later change to the caller's SQLDA shows up in the next compare.
  k->vars.assign(vars, vars + n);
  k->sum = sum;
  k->made = true;
}

// The walk of an INTO list's first n variables into its sums.
int32_t walk_into(const checking& c, const SQLDA* sqlda, int64_t n, const void* csna, bool array, walk_sum* sum) {
  const auto count = static_cast<size_t>(n);
  kept_walk& kept = t_kept_walk;
  // With an SQLCSNA the walk also depends on its entries, which are not kept, so such a walk is
  // neither reused nor stored.
  if (csna == nullptr && walk_holds(kept, c, sqlda->sqlvar, count, array)) {
    *sum = kept.sum;
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    // A failing walk returns before keep_walk, so the earlier kept walk stays as it was.
    if (check_variable(c, sqlda->sqlvar[i], i, csna, array, sum) != 0) return -1;
  }
  if (csna == nullptr) keep_walk(&kept, c, sqlda->sqlvar, count, array, *sum);
  return 0;
}

// The rows of a FETCH that block fetch may bring at once.
int64_t fetch_rows(const checking& c, int64_t u, int64_t n) {
  // blkf_flag 0 lets block fetch bring several rows; otherwise one row is counted.
  const bool allowed = c.main->blkf_flag == 0;
  // A block of no rows still carries the one row asked for.
  const int64_t b = allowed ? std::max<int64_t>(1, c.env->pdblkf) : 1;
  // x adds a length word per row only when the configured count reaches CLT_MULTIPLE; e is x*b+3
  // bytes per variable.
  const int64_t x = allowed && c.env->pdblkf >= CLT_MULTIPLE ? kRowLength : 0;
  const int64_t e = (x * b + 3) * n;
  const int64_t k = kBlockBuffUnit * c.env->pdblkbuffsize;
  // Without block fetch, a usable buffer size or server level 20, the bound is simply b rows plus
  // e.
  if (!allowed || !clt_main_level_at_least(c.main, kLevelRowHead) || c.env->pdblkbuffsize == 0) return u * b + e;
  // Example: pdblkf 1 and pdblkbuffsize 4 give k 4096. A 100-byte row then gives 4096, the whole
  // buffer, while a 5000-byte row gives 5000 + e.
  if (b < 2) return u > k ? u * b + e : k;
  // A row larger than the buffer comes alone: one row plus 3 bytes per variable.
  if (u > k) return u + 3 * n;
  // Otherwise b rows, but never more than the buffer.
  return u * b + e <= k ? u * b + e : k;
}

// An INTO list.
int32_t check_into(const checking& c, const SQLDA* sqlda, const void* csna, int64_t* reply) {
  if (check_sqln(c, sqlda) != 0) return -1;
  const bool aui2 = c.fc == CLT_FC_AUI2;
  // Nothing is checked or counted when the list is empty, or when AUI2 asks for no output.
  if (sqlda->sqld <= 0 || (aui2 && c.area->outcount <= 0)) return 0;
  if (check_sqld(c, sqlda) != 0) return -1;
  // The output count of AUI2 is held to sqld: beyond it lies no variable.
  if (aui2 && c.area->outcount > sqlda->sqld) return fail_count(c, CLT_SQLSTATE_VAR_COUNT, CLT_LOG_SQLD, sqlda);
  *reply += CLT_WIRE_SQLVAR * sqlda->sqld + CLT_WIRE_LIST_HEAD;
  // AUI2 walks only its first outcount variables, though the wire entries above count all sqld.
  const int64_t n = aui2 ? c.area->outcount : sqlda->sqld;
  const bool fetch = clt_in(c.fc, {CLT_FC_FETC, CLT_FC_RSFT});
  const int64_t rows = c.area->fetchrows;
  // A row count at or above CLT_MULTIPLE means a FETCH into arrays, which the walk sizes per row.
  const bool array = fetch && rows >= CLT_MULTIPLE;
  walk_sum sum;
  if (walk_into(c, sqlda, n, csna, array, &sum) != 0) return -1;
  // One more byte per variable on top of the walk's sums.
  int64_t u = sum.bytes + n;
  if (!fetch) {
    *reply += u;
    return 0;
  }
  // From server level 20 each fetched row carries a 16-byte head. An array FETCH then takes u per
  // row, 4*rows+3 per variable-length column and the alignment allowance; other FETCHes take the
  // block bound.
  if (clt_main_level_at_least(c.main, kLevelRowHead)) u += kRowHead;
  *reply += array ? u * rows + (4 * rows + 3) * sum.var_columns + sum.allowance : fetch_rows(c, u, n);
  return 0;
}

// Column-name, parameter and attribute areas of a description target.
int64_t describe_areas(const checking& c, int64_t sqln, const void* colnames, bool with_attributes) {
  int64_t add = 0;
  // Column names are counted only for desckind 'S' with a name area: 32 bytes per entry plus a
  // 3-byte head. Attributes take 42 bytes per entry for kinds 'A' and 'T'.
  if (c.area->desckind == 'S' && colnames != nullptr) add += kColumnName * sqln + kAreaHead;
  const uint8_t attr = c.area->attrkind;
  if (with_attributes && (attr == 'A' || attr == 'T') && c.area->attrarea != nullptr) add += kAttribute * sqln + kAreaHead;
  return add;
}

// Description targets.
int32_t check_describe(const checking& c, const SQLDA* sqlda, int64_t* reply) {
  if (check_sqln(c, sqlda) != 0) return -1;
  // A description's wire entries count sqln, the room the caller gave, not sqld.
  const int64_t sqln = sqlda->sqln;
  *reply += CLT_WIRE_SQLVAR * sqln + CLT_WIRE_LIST_HEAD + describe_areas(c, sqln, c.area->colnames1, true);
  // A parameter area of 4 bytes per entry is added when param_flag is set.
  if (c.main->param_flag != 0) *reply += kParamEntry * sqln + kAreaHead;
  return 0;
}

int32_t check_set(const checking& c, int64_t* reply) {
  const SQLDA* first = c.area->sqliasda;
  const SQLDA* second = c.area->sqliasda2;
  // A SET with neither list is refused as a call parameter error.
  if (first == nullptr && second == nullptr) {
    return clt_report(c.area, kCltsqlbrModule, __LINE__, CLT_SQL_CALL_PARAMETER, CLT_SQLSTATE_DEFAULT,
                      CLT_MSG_CALL_PARAMETER, "Invalid", "SET", "sqliasda & sqliasda2");
  }
  int64_t sqln_sum = 0;
  // The first list's bound leaves out attributes and the second's includes them; their names come
  // from colnames1 and colnames2 in turn.
  if (first != nullptr) {
    if (check_sqln(c, first) != 0) return -1;
    *reply += CLT_WIRE_SQLVAR * first->sqln + CLT_WIRE_LIST_HEAD + describe_areas(c, first->sqln, c.area->colnames1, false);
    sqln_sum += first->sqln;
  }
  if (second != nullptr) {
    if (check_sqln(c, second) != 0) return -1;
    *reply += CLT_WIRE_SQLVAR * second->sqln + CLT_WIRE_LIST_HEAD + describe_areas(c, second->sqln, c.area->colnames2, true);
    sqln_sum += second->sqln;
  }
  // One parameter area covers both lists, sized on their summed sqln.
  if (c.main->param_flag != 0) *reply += kParamEntry * sqln_sum + kAreaHead;
  return 0;
}

// An SQLCSNA; sqld is that of its list, 0 when no use is checked.
int32_t check_csna(const checking& c, const void* csna, int32_t sqld, int64_t* reply) {
  const int16_t codes = clt_csna_count(csna, CLT_CSNA_CODES);
  // The codes count must lie between 0 and CLT_SQLDA_MAX_VARS.
  if (codes < 0 || codes > CLT_SQLDA_MAX_VARS) return fail_count(c, CLT_SQLSTATE_SQLN, 0, nullptr);
  const int16_t used = clt_csna_count(csna, CLT_CSNA_CODES_USED);
  const bool aui2_without = c.fc == CLT_FC_AUI2 && c.area->outcount <= 0;
  // The used count is checked only when the list has variables and, for AUI2, output. SET passes
  // 0, so its used count is never checked.
  if (sqld > 0 && used != 0 && !aui2_without && (used < 0 || used > CLT_SQLDA_MAX_VARS || used > codes)) {
    return fail_count(c, CLT_SQLSTATE_VAR_COUNT, 0, nullptr);
  }
  // A negative names count adds nothing.
  const int64_t names = std::max<int16_t>(0, clt_csna_count(csna, CLT_CSNA_NAMES));
  *reply += CLT_WIRE_CSNA_NAME * names + 2 * static_cast<int64_t>(codes) + CLT_WIRE_CSNA_HEAD;
  return 0;
}

// Steps 2 to 5: the lists the function code names.
int32_t check_lists(const checking& c, int64_t* reply) {
  // Below server level 24 the SQLCSNA is neither checked nor counted.
  const bool csna_on = clt_main_level_at_least(c.main, kLevelCsna);
  const rdb_sql_area* area = c.area;
  if (c.fc == CLT_FC_SET) {
    if (area->setvars != CLT_YES) return 0;
    if (check_set(c, reply) != 0) return -1;
    if (!csna_on) return 0;
    if (area->sqlcsna1 != nullptr && check_csna(c, area->sqlcsna1, 0, reply) != 0) return -1;
    return area->sqlcsna2 != nullptr ? check_csna(c, area->sqlcsna2, 0, reply) : 0;
  }
  const SQLDA* sqlda = nullptr;
  const void* csna = nullptr;
  // The function code picks the first or the second list; a code in neither set, or a null list,
  // adds nothing.
  if (clt_in(c.fc, {CLT_FC_FETC, CLT_FC_AUI2, CLT_FC_DESC, CLT_FC_HVAR, CLT_FC_RSDC, CLT_FC_RSFT})) {
    sqlda = area->sqliasda;
    csna = area->sqlcsna1;
  } else if (clt_in(c.fc, {CLT_FC_AUX, CLT_FC_AUXI, CLT_FC_AUXO, CLT_FC_CALL, CLT_FC_GETD, CLT_FC_DEST, CLT_FC_AUI3})) {
    sqlda = area->sqliasda2;
    csna = area->sqlcsna2;
  }
  if (sqlda == nullptr) return 0;
  // Dropping the SQLCSNA here also lets walk_into reuse its kept walk.
  if (!csna_on) csna = nullptr;
  const bool describe = clt_in(c.fc, {CLT_FC_DESC, CLT_FC_HVAR, CLT_FC_DEST, CLT_FC_RSDC});
  if (describe ? check_describe(c, sqlda, reply) != 0 : check_into(c, sqlda, csna, reply) != 0) return -1;
  // The SQLCSNA is checked after its list, against that list's sqld.
  return csna != nullptr ? check_csna(c, csna, sqlda->sqld, reply) : 0;
}

// The fixed part of every reply, by function code.
int64_t fixed_part(const checking& c) {
  const int32_t fc = c.fc;
  // Example: CNCT gives 74 + 128 + 327 = 529, and a plain request gives 62 + 339 = 401.
  int64_t reply = fc == CLT_FC_CNCT ? kBaseConnect : fc == CLT_FC_SINF ? kBaseSrvinf : kCheckBase;
  if (clt_in(fc, {CLT_FC_CNCT, CLT_FC_RNCN})) reply += kConnectInfo;
  if (fc == CLT_FC_DISC) {
    reply += kDisconnect;
    // DISC adds 15, then either the server's disc area plus a 3-byte head or a second tail, and
    // then the usual tail below.
    reply += clt_main_level_at_least(c.main, CLT_LEVEL_DISC_AREA) ? static_cast<int64_t>(c.main->disc_area_size) + kAreaHead
                                                    : kTail;
  }
  reply += fc == CLT_FC_CNCT ? kConnectTail : kTail;
  return reply;
}

// The common additions: array error positions and the rest.
int64_t common_part(const checking& c, int64_t reply) {
  const rdb_sql_area* area = c.area;
  // Array error positions take 4 bytes per array row, for AUI2 and AUX from server level 20 when
  // pdaryerrpos asks for them.
  if (clt_in(c.fc, {CLT_FC_AUI2, CLT_FC_AUX}) && clt_main_level_at_least(c.main, kLevelRowHead) && area->arycount != 0 &&
      c.env->pdaryerrpos == CLT_YES) {
    reply += 4 * static_cast<int64_t>(area->arycount);
  }
  reply += kCommon;
  if (c.types.second_protocol && c.env->wrtln_on == CLT_YES) reply += c.env->pdwrtlncomsz;
  const int32_t levels = c.env->pduapreplvl | c.env->trcctl_bits;
  // Rounds up to the next step, always past reply: 40000 becomes 73728, and 36864 itself also
  // becomes 73728.
  if ((levels & kReportPR) != 0 || clt_in(c.fc, {CLT_FC_EUTL, CLT_FC_ERLG}) || c.env->pdapbopt == kApbOptP) {
    reply = (reply / kReportStep + 1) * kReportStep;
  }
  // Added after the rounding, so the extension is never rounded in.
  if (clt_in(c.fc, {CLT_FC_AUX, CLT_FC_AUXI}) && clt_main_level_at_least(c.main, kLevelExtension)) reply += kExtension;
  return reply;
}

}  // namespace

int32_t clt_sqlda_check(rdb_sql_area* area) {
  clt_global_data* ctx = clt_cur();
  clt_main* main = ctx->main;
  clt_env* env = clt_main_env(main);
  // A nonzero elemsize or opt_n turned on brings in the element-size rule for every variable.
  checking c{area,
             main,
             env,
             main->funccode,
             clt_cnv_length_factor(*env),
             (area->elemsize != 0) || env->opt_n == CLT_YES,
             area->termbyte == CLT_TERM_NUL,
             clt_type_env_of(main->byteorder, env->pdsrvtype, main->srv_codeset)};
  int64_t reply = fixed_part(c);
  if (check_lists(c, &reply) != 0) return -1;
  reply = common_part(c, reply);
  // Checked before the bound is narrowed to uint32_t below.
  if (reply > CLT_SIZE_MAX) return fail_memory(c, reply);

  clt_com_conn* com = clt_main_com(main);
  clt_com_call& call = ctx->runtime.com;
  const uint8_t* before = call.reply_buf;
  const uint32_t failed = clt_grow_buffer(&call.reply_buf, &com->reply_buf_size, static_cast<uint32_t>(reply),
                                          kCltsqlbrModule, __LINE__);
  // reply_cur is cleared whenever the buffer address changed, even when the grow then reports a
  // failure.
  if (call.reply_buf != before) call.reply_cur = nullptr;
  if (failed != 0) return fail_memory(c, failed);
  // reply_len is set only after a successful grow, to the computed bound.
  com->reply_len = static_cast<uint32_t>(reply);
  return 0;
}

// Returns the index of the first NUL within n bytes, or -1 when there is none; an n of 0 or less
// gives -1 without reading.
int32_t clt_strnlen(const char* text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (text[i] == '\0') return i;
  }
  return -1;
}

// Zeroes n bytes; an n of 0 writes nothing.
void clt_bzero(void* buffer, size_t n) { memset(buffer, 0, n); }
