#include "clt_blkf_plan.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "CLTCOMCTX.h"
#include "CLTSQLAF.h"
#include "CLTSQLAG.h"
#include "CLTSQLAN.h"
#include "CLTSQLDA.h"
#include "cltsqlbf.h"
#include "cltsqlef.h"
#include "clt_row_steps.h"
#include "zk_seam.h"
#include "zk_reply_body.h"

namespace {

constexpr const char* kBlkfPlanModule = "cltsqlbp";
// Body directory, status part and SQLCA part.
constexpr uint32_t kBodyDirectory = 20;
constexpr uint32_t kStatusHold = 6;
constexpr uint32_t kPlanStatusSize = 17;
constexpr uint32_t kCaErrd2 = 24;
constexpr uint32_t kPlanCaSize = 28;
// Cursors whose blocks keep a plan at one time.
constexpr size_t kPlanSlots = 4;

}  // namespace

// The control block keeps plans (clt_row_plans), so their types have
// linkage.
namespace clt_blkf_plans {

using namespace clt_row_steps;

struct plan {
  const clt_blkf_entry* entry = nullptr;
  const uint8_t* block = nullptr;
  uint32_t total_in = 0;
  // The area and SQLCA the variables were found clear of.
  const rdb_sql_area* area = nullptr;
  const SQLCA* sqlca = nullptr;
  const SQLDA* da = nullptr;
  std::vector<uint8_t> image;  // the SQLDA's header and described variables
  // What the conversion environment takes from the area; the rest of it
  // is the connection's, which only CONNECT changes.
  uint8_t termbyte = 0;
  int16_t version = 0;
  const void* csna = nullptr;
  clt_col_env env{};
  const uint8_t* flags = nullptr;
  uint32_t total = 0;
  uint32_t data = 0;
  int32_t ca_code = 0;
  // Every row of the block takes the same completion report.
  clt_blkf_completion report{};
  bool counted = false;
  uint16_t rows = 0;
  uint8_t hold = 0;
  uint8_t result = 0;
  // The FETCH preparation's description check passed with the saved
  // description of this generation.
  bool desc_kept = false;
  uint32_t desc_generation = 0;
  std::vector<column> columns;
  bool indicators = false;  // a step reads an indicator
  uint32_t* state = nullptr;  // the connection's analysis state word
};

}  // namespace clt_blkf_plans

struct clt_row_plans {
  std::vector<clt_blkf_plans::plan> kept;
  size_t next = 0;  // the slot a new cursor's plan takes when all are used
  uint64_t served = 0;                        // rows served by plan
  uint64_t repeated = 0;                      // of them, rows of FETCHes that repeated the one before
  const clt_blkf_entry* last_entry = nullptr;  // the entry of the last such row
  // The caller's area as the last call found it; once that call's FETCH
  // is noted, what the next call must find to repeat it.
  struct {
    bool valid = false;
    uint32_t take = 0;  // the call that found the area so
    const rdb_sql_area* area = nullptr;
    rdb_sql_area image{};
    clt_fetch_repeat facts{};
    decltype(clt_services::env_get) env_get = nullptr;
  } noted;
};

namespace {

using namespace clt_blkf_plans;

plan* plan_of(clt_row_plans* plans, const clt_blkf_entry* e) {
  if (plans == nullptr) return nullptr;
  for (plan& p : plans->kept) {
    if (p.entry == e) return &p;
  }
  return nullptr;
}

// The slot for the entry's plan: its own, a free one, or the next in turn.
plan* slot_for(clt_reply_conn* reply, const clt_blkf_entry* e) {
  if (reply->row_plans == nullptr) reply->row_plans = new clt_row_plans;
  clt_row_plans* plans = reply->row_plans;
  if (plan* own = plan_of(plans, e)) return own;
  if (plan* free = plan_of(plans, nullptr)) return free;
  if (plans->kept.size() < kPlanSlots) return &plans->kept.emplace_back();
  plan* p = &plans->kept[plans->next];
  plans->next = (plans->next + 1) % kPlanSlots;
  return p;
}

// The block's facts as the whole way read them, and each variable's
// step; false when the block or a variable is one a plan leaves alone.
bool make_plan(clt_main* main, rdb_sql_area* area, const clt_blkf_entry* e, uint32_t total_in, plan* p) {
  const SQLDA* da = area->sqliasda;
  if (e->sqlda_form == 0 || da == nullptr || da->sqld < 0 || area->sqlca->SQLCODE != 0) return false;
  clt_col_env env{};
  clt_col_env_of(area, false, e->sqlca_mark, &env);
  if (env.convert_mode || env.csna != nullptr || total_in < kBodyDirectory) return false;
  const uint8_t* body = e->block;
  const uint32_t total = std::min(clt_col_u32(env, body + CLT_BODY_TOTAL), total_in);
  const uint32_t status = clt_col_u32(env, body + CLT_BODY_STATUS);
  const uint32_t ca = clt_col_u32(env, body + CLT_BODY_SQLCA);
  const uint32_t data = clt_col_u32(env, body + CLT_BODY_DATA);
  auto within = [total](uint32_t at, uint32_t n) { return at != 0 && at <= total && total - at >= n; };
  if (!within(status, kPlanStatusSize) || !within(ca, kPlanCaSize) || !within(data, kColumnCount)) return false;
  const uint16_t columns = clt_col_u16(env, body + data);
  if (columns > da->sqld) return false;
  // Flag bytes of the reply's own renew the entry's copy with each row.
  const uint8_t* own = nullptr;
  uint16_t own_count = 0;
  if (clt_col_flags(body, total, area, columns, true, nullptr, kBlkfPlanModule, &own, &own_count) != 0 || own != nullptr) {
    return false;
  }
  const clt_flag_copy flags = clt_blkf_flags(e, columns);
  for (uint16_t i = 0; i < flags.count; ++i) {
    if ((flags.bytes[i] & CLT_COL_FLAG_ADDRESS) != 0) return false;
  }
  p->columns.resize(columns);
  for (uint16_t i = 0; i < columns; ++i) {
    column_step& s = p->columns[i].step;
    if (!step_of(env, da->sqlvar[i], &s)) return false;
    s.counted = counted_length(s.how);
  }
  p->indicators = any_indicator(p->columns);
  const auto* head = reinterpret_cast<const uint8_t*>(da);
  p->image.assign(head, head + sqlda_image_size(static_cast<size_t>(da->sqld)));
  p->entry = e;
  p->block = body;
  p->total_in = total_in;
  p->area = area;
  p->sqlca = area->sqlca;
  p->da = da;
  p->termbyte = area->termbyte;
  p->version = area->version;
  p->csna = area->sqlcsna1;
  p->env = env;
  p->flags = e->flags;
  p->total = total;
  p->data = data;
  clt_blkf_completion_of(main, body + ca, &p->report);
  p->ca_code = static_cast<int32_t>(clt_col_u32(env, body + ca + CLT_SQLCA_CODE));
  p->counted = clt_col_u32(env, body + ca + kCaErrd2) != 0;
  p->rows = clt_col_u16(env, body + status + CLT_STATUS_ROWS);
  p->hold = body[status + kStatusHold];
  p->result = body[status + CLT_STATUS_RESULT];
  // An entry found by its extended name says nothing of the area's names,
  // which the check compares too.
  const clt_reply_conn* reply = clt_main_reply(main);
  p->desc_kept = e->ext_flag != CLT_YES && clt_fetch_description_kept(reply, area);
  p->desc_generation = reply->desc_generation;
  p->state = clt_reply_state();
  return p->rows == e->rows && !writes_into_reads(p->env, p->columns, nullptr, 1, area, p->image.size());
}

// Where the row at the entry's position has its values, within the
// block; the position after it, or 0 when the row needs the whole way.
uint32_t place_row(plan& p, const clt_blkf_entry* e) {
  const auto position = static_cast<int32_t>(e->block_counter);
  const uint64_t start = uint64_t{p.data} + static_cast<uint32_t>(std::max(position, 0)) +
                         (position == 0 ? kColumnCount : 0);
  if (start > p.total) return 0;
  column* first = p.columns.data();
  column* last = first + p.columns.size();
  const auto at = static_cast<uint32_t>(start);
  return p.indicators ? place_values<true>(p.env, p.block, p.total, at, first, last)
                      : place_values<false>(p.env, p.block, p.total, at, first, last);
}

// The row's values as placed, each into its variable.
template <bool Indicators>
void write_plan_row(const plan& p) {
  for (const column& c : p.columns) write_column<Indicators>(p.env, p.block, c, 0, 0);
}

// Whether the description check that the FETCH preparation left to the
// executor would change nothing: the SQLDA, which the plan compares, and
// the cursor are those the check passed with, or nothing is saved to drop.
bool description_settled(const plan& p, const clt_reply_conn* reply) {
  if (reply->desc_changed != CLT_DESC_UNSETTLED) return true;
  if (p.desc_kept && p.desc_generation == reply->desc_generation) return true;
  return reply->fetch_desc == nullptr && reply->kept_flags.bytes == nullptr && reply->kept_flags.count == 0;
}

}  // namespace

bool clt_row_plan_serve(clt_main* main, rdb_sql_area* area, clt_blkf_entry* e, uint32_t total) {
  const clt_reply_conn* reply = clt_main_reply(main);
  plan* p = plan_of(reply->row_plans, e);
  const SQLDA* da = area->sqliasda;
  if (p == nullptr || !description_settled(*p, reply) || p->block != e->block || p->total_in != total || p->flags != e->flags || p->rows != e->rows ||
      area != p->area || area->sqlca != p->sqlca || da != p->da ||
      memcmp(da, p->image.data(), p->image.size()) != 0 ||
      area->termbyte != p->termbyte || area->version != p->version || area->sqlcsna1 != p->csna) {
    return false;
  }
  const uint32_t end = place_row(*p, e);
  if (end == 0) return false;
  // The row is served: what the whole way changes, in its order.
  clt_reply_row_begin_at(p->state, main, area, p->result, e->block_sqlcode);
  e->block_sqlcode = p->ca_code;
  ++e->cumulative;
  clt_blkf_put_completion(area, p->report, e, p->counted);
  e->rows = p->rows;
  e->hold = p->hold;
  p->env.area = area;
  if (p->indicators) {
    write_plan_row<true>(*p);
  } else {
    write_plan_row<false>(*p);
  }
  e->block_counter = end - p->data;
  clt_blkf_next_row(main, e);
  clt_reply_row_end(p->state);
  clt_row_plans* plans = reply->row_plans;
  ++plans->served;
  plans->last_entry = e;
  return true;
}

uint64_t clt_row_plan_served(clt_main* main) {
  const clt_row_plans* plans = main != nullptr ? clt_main_reply(main)->row_plans : nullptr;
  return plans != nullptr ? plans->served : 0;
}

uint64_t clt_row_plan_repeated(clt_main* main) {
  const clt_row_plans* plans = main != nullptr ? clt_main_reply(main)->row_plans : nullptr;
  return plans != nullptr ? plans->repeated : 0;
}

void clt_row_plan_note(clt_main* main, const rdb_sql_area* area, uint32_t take, bool repeated, bool start_idle) {
  clt_reply_conn* reply = clt_main_reply(main);
  clt_row_plans* plans = reply->row_plans;
  auto& noted = plans->noted;
  if (noted.take != take || noted.area != area) return;
  if (repeated) ++plans->repeated;
  noted.valid = true;
  noted.facts = clt_fetch_repeat{plans->last_entry, reply->descriptor_form, reply->desc_caching, start_idle, repeated};
  noted.env_get = clt_svc.env_get;
}

const clt_fetch_repeat* clt_row_plan_repeat(clt_main* main, const rdb_sql_area* area, uint32_t take) {
  clt_row_plans* plans = main != nullptr ? clt_main_reply(main)->row_plans : nullptr;
  if (plans == nullptr) return nullptr;
  auto& noted = plans->noted;
  const bool repeats = noted.valid && noted.take + 1 == take && noted.area == area && noted.env_get == clt_svc.env_get &&
                       memcmp(&noted.image, area, sizeof noted.image) == 0;
  noted.valid = false;
  noted.take = take;
  if (repeats) return &noted.facts;
  noted.area = area;
  memcpy(&noted.image, area, sizeof noted.image);
  return nullptr;
}

void clt_row_plan_keep(clt_main* main, rdb_sql_area* area, const clt_blkf_entry* e, uint32_t total) {
  clt_reply_conn* reply = clt_main_reply(main);
  try {
    plan* p = slot_for(reply, e);
    if (!make_plan(main, area, e, total, p)) p->entry = nullptr;
  } catch (const std::bad_alloc&) {
    // Without room for a plan the rows go the whole way.
    clt_row_plan_forget(main, e);
  }
}

bool clt_row_plan_held(clt_main* main, const clt_blkf_entry* e) {
  const plan* p = plan_of(clt_main_reply(main)->row_plans, e);
  return p != nullptr && p->block == e->block;
}

void clt_row_plan_forget(clt_main* main, const clt_blkf_entry* e) {
  // The slot keeps its storage for the next plan.
  if (plan* p = plan_of(clt_main_reply(main)->row_plans, e)) p->entry = nullptr;
}

void clt_row_plan_free(clt_reply_conn* reply) {
  delete reply->row_plans;
  reply->row_plans = nullptr;
}
