#include "cltsqadc.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "CLTCOMCTX.h"
#include "CLTRPCPR.h"
#include "CLTSQLAG.h"
#include "CLTSQLDA.h"
#include "CLTUTL.h"
#include "clt_row_steps.h"
#include "cltsqadg.h"
#include "cltsqlaa.h"
#include "cltsqlbf.h"
#include "zk_codes.h"
#include "zk_reply_body.h"

namespace {

constexpr const char* kCltsqadcModule = "cltsqadc";
constexpr uint32_t kStatusHold = 6;
constexpr uint32_t kStatusSize = 16;
constexpr uint32_t kLevelCharsets = 24;
// The size reported when the entry holds no SQLDA copy.
constexpr uint32_t kSqldaCopyMissing = 64016;

int32_t no_memory(rdb_sql_area* area, int32_t line, uint32_t size) {
  return clt_report(area, kCltsqadcModule, line, CLT_SQL_NO_MEMORY, CLT_SQLSTATE_DEFAULT, CLT_MSG_NO_MEMORY,
                    CLT_MEMORY_AREA_PROCESS, size);
}

// The caller's SQLDA against the copy of the first blocked FETCH.
bool same_sqlda(const SQLDA* now, const SQLDA* was) {
  if (now->sqln != was->sqln || now->sqld != was->sqld) return false;
  for (int32_t i = 0; i < std::max<int16_t>(now->sqld, 0); ++i) {
    const SQLVAR& a = now->sqlvar[i];
    const SQLVAR& b = was->sqlvar[i];
    const uint8_t host = a.sqlcod & 0xFE;
    const bool any_code = host == CLT_T_CHAR_NUL || host == CLT_T_DEC_TEXT || host == CLT_T_ZONED;
    if (!any_code && a.sqlcod != b.sqlcod) return false;
    switch (host) {
      case CLT_T_PACKED8: case CLT_T_PACKED6: case CLT_T_DECIMAL: case CLT_T_DECIMAL2: case CLT_T_DEC_TEXT:
      case CLT_T_ZONED:
        if (a.len.d.sqlprcsn != b.len.d.sqlprcsn || a.len.d.sqlscale != b.len.d.sqlscale) return false;
        break;
      case CLT_T_LOB:
        if (a.len.sqllen32 != b.len.sqllen32) return false;
        break;
      default:
        if (a.len.s.sqllen != b.len.s.sqllen) return false;
    }
  }
  return true;
}

// A SQLDA-form FETCH reply as the entries read it.
struct sqlda_reply {
  clt_reply_conn* reply;
  clt_col_env e;
  uint32_t total;
  int16_t columns;
};

// The connection's rules, the reply's total and its column count, checked
// against the SQLDA: a reply that names more columns than the SQLDA
// describes is refused. 0, or -1 after the failure was reported.
int32_t open_reply(const uint8_t* body, uint32_t length, rdb_sql_area* area, sqlda_reply* out) {
  clt_main* main = clt_cur_main();
  if (main == nullptr || area->sqliasda == nullptr) return clt_col_client_error(area, kCltsqadcModule, __LINE__);
  out->reply = clt_main_reply(main);
  clt_col_env_of(area, false, out->reply->sqlca_mark, &out->e);
  uint32_t data = 0;
  if (!clt_col_body(out->e, body, length, &out->total, &data) || data == 0 || out->total - data < sizeof(uint16_t) ||
      clt_col_u16(out->e, body + data) > static_cast<uint16_t>(std::max<int16_t>(area->sqliasda->sqld, 0))) {
    return clt_col_refuse(area, kCltsqadcModule, __LINE__);
  }
  out->columns = static_cast<int16_t>(clt_col_u16(out->e, body + data));
  return 0;
}

// A reply's steps and their elements' sizes, with what they were made
// from: the SQLDA at its address, its header and described variables as
// they were, the area and SQLCA that no write of up to `rows` rows lies
// over, and what the steps and sizes read of the area and the conversion
// environment. The next reply under the same takes them as they are: a
// FETCH loop makes them once. Kept by the thread and only grown.
struct reply_plan {
  bool made = false;
  const SQLDA* da = nullptr;
  std::vector<uint8_t> image;
  const rdb_sql_area* area = nullptr;
  const SQLCA* sqlca = nullptr;
  int16_t column_count = 0;
  uint16_t rows = 0;
  decltype(rdb_sql_area::fetchrows) fetchrows = 0;
  decltype(rdb_sql_area::elemsize) elemsize = 0;
  bool second = false;
  bool option_n = false;
  bool no_terminator = false;
  int32_t term_size = 0;
  int32_t term_room = 0;
  std::vector<clt_row_steps::column> columns;
  std::vector<uint64_t> sizes;
  bool indicators = false;  // a step reads an indicator
};
thread_local reply_plan t_reply_plan;

// The SQLDA's header and the variables of the reply's columns: all the
// steps are made of, never more than the checked list holds.
size_t image_size(int16_t columns) { return clt_row_steps::sqlda_image_size(static_cast<size_t>(columns)); }

// Whether the kept steps serve this reply: nothing they were made from changed.
bool plan_holds(const reply_plan& a, const clt_col_env& env, const rdb_sql_area* area, int16_t columns, uint16_t rows) {
  const SQLDA* da = area->sqliasda;
  return a.made && a.da == da && a.area == area && a.sqlca == area->sqlca && a.column_count == columns &&
         rows <= a.rows && a.fetchrows == area->fetchrows && a.elemsize == area->elemsize && a.second == env.second &&
         a.option_n == env.option_n && a.no_terminator == env.no_terminator && a.term_size == env.term_size &&
         a.term_room == env.term_room && a.image.size() == image_size(columns) &&
         memcmp(da, a.image.data(), a.image.size()) == 0;
}

// The steps of a reply's columns and the sizes of their elements; false,
// with no plan kept, when a column or a variable is one the steps leave
// to the whole way.
bool make_plan(const clt_col_env& env, const rdb_sql_area* area, int16_t columns, uint16_t rows, reply_plan* a) {
  using namespace clt_row_steps;
  const SQLDA* da = area->sqliasda;
  const bool array = area->fetchrows >= CLT_MULTIPLE;
  a->made = false;
  a->columns.resize(static_cast<size_t>(columns));
  a->sizes.resize(static_cast<size_t>(columns));
  for (int16_t i = 0; i < columns; ++i) {
    const SQLVAR& v = da->sqlvar[i];
    const uint8_t code = v.sqlcod & 0xFE;
    column_step& s = a->columns[static_cast<size_t>(i)].step;
    if (clt_wide_indicator(code) || !step_of(env, v, &s)) return false;
    s.counted = counted_length(s.how);
    // One row outside an array FETCH goes to the variable itself; a value
    // wider than its element is cut by the whole way's window.
    const uint64_t size = array ? clt_sqlda_element_size(env, v, code) : 0;
    if (array && extent_of(env, s) > size) return false;
    a->sizes[static_cast<size_t>(i)] = size;
  }
  a->indicators = any_indicator(a->columns);
  if (writes_into_reads(env, a->columns, a->sizes.data(), rows, area, image_size(columns))) return false;
  const auto* head = reinterpret_cast<const uint8_t*>(da);
  a->image.assign(head, head + image_size(columns));
  a->da = da;
  a->area = area;
  a->sqlca = area->sqlca;
  a->column_count = columns;
  a->rows = rows;
  a->fetchrows = area->fetchrows;
  a->elemsize = area->elemsize;
  a->second = env.second;
  a->option_n = env.option_n;
  a->no_terminator = env.no_terminator;
  a->term_size = env.term_size;
  a->term_room = env.term_room;
  a->made = true;
  return true;
}

// Up to `rows` rows from *pos on by the plan's steps, each row's values
// into its elements; the rows written, *pos after the last. The plan's
// lists are read through locals: the writes may alias anything.
template <bool Indicators>
uint16_t rows_of_plan(const clt_col_env& env, const uint8_t* body, uint32_t total, reply_plan& a, uint16_t rows,
                      uint32_t* pos) {
  using namespace clt_row_steps;
  column* const first = a.columns.data();
  column* const last = first + a.columns.size();
  const uint64_t* const sizes = a.sizes.data();
  uint32_t at = *pos;
  uint16_t r = 0;
  for (; r < rows; ++r) {
    const uint32_t end = place_values<Indicators>(env, body, total, at, first, last);
    if (end == 0) break;
    const uint64_t* size = sizes;
    for (const column* c = first; c != last; ++c, ++size) write_column<Indicators>(env, body, *c, *size, r);
    at = end;
  }
  *pos = at;
  return r;
}

// A reply's rows from the first on, by the steps of a plan made once for
// the reply (the whole way's plain copies, each row's values found within
// the body before any is written, the rows of an array FETCH each in its
// element): the rows converted, with *position after the last, for the
// whole way to take any left; 0 when the reply or a variable is one the
// steps leave to the whole way; -1 after the reply's flag bytes failed,
// reported as the whole way reports it.
int32_t rows_by_plan(const clt_col_env& env, const uint8_t* body, uint32_t total, rdb_sql_area* area, uint16_t rows,
                     int16_t columns, clt_flag_copy* kept, int32_t* position) {
  using namespace clt_row_steps;
  const SQLDA* da = area->sqliasda;
  if (rows == 0 || columns < 1 || da == nullptr || columns > da->sqld || env.convert_mode || env.csna != nullptr ||
      env.dry || total < CLT_BODY_DATA + sizeof(uint32_t)) {
    return 0;
  }
  const uint32_t data = clt_col_u32(env, body + CLT_BODY_DATA);
  if (data >= total || total - data < kColumnCount) return 0;
  // The flag bytes as the whole way takes them for each row: any at all
  // leave the reply to it.
  const uint8_t* flags = nullptr;
  uint16_t flag_count = 0;
  if (clt_col_flags(body, total, area, static_cast<uint16_t>(columns), true, kept, CLT_SQLDA_ROW_MODULE, &flags,
                    &flag_count) != 0) {
    return -1;
  }
  if (flags != nullptr) return 0;
  reply_plan& a = t_reply_plan;
  if (!plan_holds(a, env, area, columns, rows) && !make_plan(env, area, columns, rows, &a)) return 0;
  uint32_t pos = data + kColumnCount;
  const uint16_t r = a.indicators ? rows_of_plan<true>(env, body, total, a, rows, &pos)
                                  : rows_of_plan<false>(env, body, total, a, rows, &pos);
  *position = static_cast<int32_t>(pos - data - (r == 0 ? kColumnCount : 0));
  return r;
}

}  // namespace

int32_t clt_sqlda_row_conv(const uint8_t* body, uint32_t length, rdb_sql_area* area) {
  const int32_t code = area->sqlca->SQLCODE;
  if (code == CLT_SQL_NO_ROWS || code == CLT_SQL_NO_ROWS_END) return 0;
  sqlda_reply in{};
  if (open_reply(body, length, area, &in) != 0) return -1;
  int32_t position = 0;
  const int32_t planned = rows_by_plan(in.e, body, in.total, area, 1, in.columns, &in.reply->kept_flags, &position);
  if (planned != 0) return planned < 0 ? -1 : 0;
  return clt_sqlda_conv_in(in.e, body, in.total, area, &position, 0, in.columns, &in.reply->kept_flags) == 0 ? 0 : -1;
}

int32_t clt_sqlda_array_conv(const uint8_t* body, uint32_t length, rdb_sql_area* area) {
  clt_main* main = clt_cur_main();
  if (main != nullptr) main->array_rows = 0;
  sqlda_reply in{};
  if (open_reply(body, length, area, &in) != 0) return -1;
  uint16_t rows = 0;
  // More rows than the array holds are refused before any is written.
  if (!clt_array_rows(in.e, body, in.total, area, &rows)) return clt_col_refuse(area, kCltsqadcModule, __LINE__);
  main->array_rows = rows;
  int32_t position = 0;
  // The rows a plan of the reply converts; the whole way takes the rest.
  const int32_t planned =
      rows_by_plan(in.e, body, in.total, area, rows, in.columns, &in.reply->kept_flags, &position);
  if (planned < 0) return -1;
  for (auto r = static_cast<uint16_t>(planned); r < rows; ++r) {
    const int32_t before = position;
    // Every row under the rules the reply was opened with.
    if (clt_sqlda_conv_in(in.e, body, in.total, area, &position, static_cast<int16_t>(r), in.columns,
                          &in.reply->kept_flags) != 0) {
      return -1;
    }
    // A row that stopped at KFPA11306-E keeps its position: the rows
    // after it would read its values again.
    if (position == before && in.columns > 0) return 0;
  }
  return 0;
}

int32_t clt_sqlda_blkf_conv(const clt_col_env& env, const uint8_t* body, uint32_t length, rdb_sql_area* area) {
  clt_main* main = env.main;
  clt_blkf_entry* e = clt_blkf_current();
  if (main == nullptr || e == nullptr) return no_memory(area, __LINE__, static_cast<uint32_t>(sizeof(clt_blkf_entry)));
  if (e->sqlda == nullptr) return no_memory(area, __LINE__, kSqldaCopyMissing);
  uint32_t total = 0;
  uint32_t data = 0;
  const bool has_data = clt_col_body(env, body, length, &total, &data);
  // A body too short for its directory leaves the total 0.
  const uint32_t status = total != 0 ? clt_col_u32(env, body + CLT_BODY_STATUS) : 0;
  if (status == 0 || status > total || total - status < kStatusSize) return clt_col_refuse(area, kCltsqadcModule, __LINE__);
  e->rows = clt_col_u16(env, body + status + CLT_STATUS_ROWS);
  e->hold = body[status + kStatusHold];
  const SQLDA* da = area->sqliasda;
  if (da == nullptr || !same_sqlda(da, e->sqlda)) {
    return clt_report(area, kCltsqadcModule, __LINE__, CLT_SQL_MODIFIED, CLT_SQLSTATE_DEFAULT, CLT_MSG_MODIFIED, "SQLDA");
  }
  if (clt_srv_level_at_least(static_cast<uint32_t>(main->srv_level), kLevelCharsets) &&
      !clt_blkf_csna_same(e, env.csna)) {
    return clt_report(area, kCltsqadcModule, __LINE__, CLT_SQL_MODIFIED, CLT_SQLSTATE_DEFAULT, CLT_MSG_MODIFIED, "SQLCSNA");
  }
  if (!has_data || data == 0 || total - data < sizeof(uint16_t) ||
      clt_col_u16(env, body + data) > static_cast<uint16_t>(std::max<int16_t>(da->sqld, 0))) {
    return clt_col_refuse(area, kCltsqadcModule, __LINE__);
  }
  const auto columns = static_cast<int16_t>(clt_col_u16(env, body + data));
  // The row position lives in the block counter, which each new block
  // clears: 0 places the reader before the block's first row.
  auto position = static_cast<int32_t>(e->block_counter);
  clt_flag_copy kept = clt_blkf_flags(e, static_cast<uint16_t>(columns));
  const uint8_t* before = kept.bytes;
  const int32_t rc = clt_sqlda_conv_in(env, body, total, area, &position, 0, columns, &kept);
  if (kept.bytes != before && clt_blkf_keep_flags(area, e, kept) != 0) return -1;
  if (rc != 0) return -1;
  e->block_counter = static_cast<uint32_t>(position);
  return 0;
}
