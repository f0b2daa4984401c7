/*
 * Prepares each FETCH: decides whether it is forced to resend its description, which reply form it
 * uses and whether block fetch may serve it, then runs it on the block or general executor. A
 * saved description lives on the reply connection. It holds the cursor's identification, the SQLDA
 * header and a 16-byte image of each variable. A FETCH whose SQLDA and cursor still match it
 * reuses the description the server holds; one that changed saves a new description after it
 * succeeds. The block executor may take over the settle step as CLT_DESC_UNSETTLED, and it is
 * completed here when the executor leaves it undone.
 */
#include "cltsqlef.h"

#include <string.h>

#include <algorithm>

#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "CLTRPCPR.h"
#include "CLTSQLDA.h"
#include "CLTSQLAN.h"
#include "CLTUTL.h"
#include "cltsqlbf.h"
#include "zk_codes.h"

namespace {

constexpr const char* kCltsqlefModule = "cltsqlef";
constexpr uint32_t kConnectionMark = 2;  // CONNECT has set up the byte order
// 16 bytes: the SQLDA header that the saved description keeps.
constexpr uint32_t kSqldaHead = sizeof(clt_fetch_desc_head::sqlda);
static_assert(offsetof(SQLDA, sqlvar) == kSqldaHead, "the SQLDA's header is 16 bytes on every build");

// A null SQLDA or a negative sqld gives 0 variables.
int32_t variables(const SQLDA* da) { return da != nullptr ? std::max<int16_t>(da->sqld, 0) : 0; }

// The 16 bytes of a variable that the image keeps; the comparison reads
// its code, XDIM, sqllen and SYS.
void image_of(const SQLVAR& v, uint8_t* out) {
  // Zeroed first, so bytes that a shorter SQLVAR leaves out still compare equal.
  memset(out, 0, CLT_FETCH_DESC_VAR);
  memcpy(out, &v, std::min(sizeof v, size_t{CLT_FETCH_DESC_VAR}));
}

// Whether the caller's SQLDA or cursor differs from the saved description.
bool description_changed(const uint8_t* saved, const rdb_sql_area* area) {
  const auto* head = reinterpret_cast<const clt_fetch_desc_head*>(saved);
  // The whole identification: two cursors under one section number with
  // SQLDAs of one shape would otherwise share a description.
  if (memcmp(head->name1, area->name1, sizeof head->name1) != 0 ||
      memcmp(head->name2, area->name2, sizeof head->name2) != 0 || head->stmtid != area->stmtid ||
      head->section != area->section) {
    return true;
  }
  const SQLDA* da = area->sqliasda;
  SQLDA saved_head{};
  // Copied into a local SQLDA so the header's fields are read with their own types and alignment.
  memcpy(&saved_head, head->sqlda, kSqldaHead);
  // A null SQLDA always counts as changed. Equal sqld also means the saved block has an image for
  // every variable read below.
  if (da == nullptr || saved_head.sqln != da->sqln || saved_head.sqld != da->sqld) return true;
  const int32_t count = variables(da);
  const uint8_t* image = saved + sizeof *head;
  for (int32_t i = 0; i < count; ++i, image += CLT_FETCH_DESC_VAR) {
    SQLVAR was{};
    memcpy(&was, image, std::min(sizeof was, size_t{CLT_FETCH_DESC_VAR}));
    const SQLVAR& now = da->sqlvar[i];
    if (was.sqlcod != now.sqlcod || was.len.s.sqllen != now.len.s.sqllen || was.XDIM != now.XDIM ||
        was.len.s.SYS != now.len.s.SYS) {
      return true;
    }
  }
  return false;
}

// Keeps the description that the FETCH carried for the next one.
int32_t save_description(clt_reply_conn* rc, rdb_sql_area* area) {
  const SQLDA* da = area->sqliasda;
  // The head plus one image per variable: 3 variables take CLT_FETCH_DESC_HEAD + 48 bytes.
  const uint32_t size = CLT_FETCH_DESC_HEAD + CLT_FETCH_DESC_VAR * static_cast<uint32_t>(variables(da));
  auto* saved = static_cast<uint8_t*>(cltmem_alloc(size, 0, kCltsqlefModule, __LINE__));
  if (saved == nullptr) {
    return clt_report(area, kCltsqlefModule, __LINE__, CLT_SQL_NO_MEMORY, CLT_SQLSTATE_DEFAULT, CLT_MSG_NO_MEMORY,
                      CLT_MEMORY_AREA_PROCESS, size);
  }
  clt_fetch_desc_head head{};
  memcpy(head.name1, area->name1, sizeof head.name1);
  memcpy(head.name2, area->name2, sizeof head.name2);
  head.stmtid = area->stmtid;
  head.section = area->section;
  if (da != nullptr) memcpy(head.sqlda, da, kSqldaHead);
  memcpy(saved, &head, sizeof head);
  for (int32_t i = 0; i < variables(da); ++i) {
    image_of(da->sqlvar[i], saved + sizeof head + CLT_FETCH_DESC_VAR * static_cast<uint32_t>(i));
  }
  // The old description is freed only once the new one exists, so a failed allocation leaves it in
  // place.
  if (rc->fetch_desc != nullptr) cltmem_free(rc->fetch_desc, kCltsqlefModule, __LINE__);
  rc->fetch_desc = saved;
  // Counts every description saved.
  ++rc->desc_generation;
  return 0;
}

// Whether the cursor has a current block-fetch buffer. The list's find
// answers 0 when it made the cursor's entry current.
bool cursor_has_block(const clt_main* main, rdb_sql_area* area) {
  if (main->blkf_list == nullptr) return false;
  clt_blkf_find(area);
  return main->blkf_current != nullptr;
}

}  // namespace

void clt_fetch_settle_description(clt_reply_conn* rc, const rdb_sql_area* area) {
  // A missing saved description counts as changed; a changed one is dropped, so a later check
  // cannot match it.
  rc->desc_changed = clt_fetch_description_kept(rc, area) ? 0 : 1;
  if (rc->desc_changed == 1) clt_reply_drop_description(rc);
}

bool clt_fetch_description_kept(const clt_reply_conn* rc, const rdb_sql_area* area) {
  return rc->fetch_desc != nullptr && !description_changed(rc->fetch_desc, area);
}

int32_t clt_exec_array(rdb_sql_area* area) {
  clt_main* main = clt_cur_main();
  clt_env* env = clt_main_env(main);
  clt_reply_conn* rc = clt_main_reply(main);
  // Starts unforced, in the SQLDA form, with the description unchanged.
  rc->descriptor_form = 0;
  rc->desc_changed = 0;
  bool forced = false;
  bool no_block_fetch = false;
  const bool second = env->pdsrvtype == CLT_SRVTYPE_SECOND;
  // Forced when option s is set, when the SQLCA mark is not blank, or when the protocol is not the
  // one CONNECT set up and option l is unset. A forced FETCH resends its description and caches
  // none.
  if (env->opt_s == CLT_YES || rc->sqlca_mark != CLT_BLANK ||
      (clt_main_com(main)->protocol != kConnectionMark && env->opt_l != CLT_YES)) {
    forced = true;
    rc->descriptor_form = 1;
    rc->desc_changed = 1;
  }
  const SQLDA* da = area->sqliasda;
  const int32_t count = variables(da);
  for (int32_t i = 0; i < count; ++i) {
    const SQLVAR& v = da->sqlvar[i];
    const clt_kind k = clt_kind_of(v.sqlcod);
    // A reserved-word large object needs the descriptor form and never uses block fetch. An
    // ordinary one needs that form except on the second server type. It also bars block fetch when
    // longer than CLT_LEN_LONG_BINARY, unless the server level reaches block buffers and binary
    // block fetch is on.
    if (k == clt_kind::lob_rsv) {
      rc->descriptor_form = 1;
      no_block_fetch = true;
    }
    if (k == clt_kind::lob) {
      if (!second) rc->descriptor_form = 1;
      if (v.len.sqllen32 > CLT_LEN_LONG_BINARY && (!clt_main_level_at_least(main, CLT_LEVEL_BLOCK_BUFFER) || env->pdbinaryblkf != CLT_YES)) {
        no_block_fetch = true;
      }
    }
  }
  // A multi-row FETCH on the second server type is forced too.
  if (area->fetchrows >= CLT_MULTIPLE && second) {
    forced = true;
    rc->desc_changed = 1;
  }
  const bool configured = clt_blkf_configured(main, env);
  // Block fetch is off when either permission is 0, the FETCH asks for several rows, or a large
  // object rules it out.
  const bool off = area->blkf_perm1 == 0 || area->blkf_perm2 == 0 || area->fetchrows != 0 || no_block_fetch;
  if (!forced) {
    // The block executor serves most rows from a kept block, whose row
    // plan may already know the answer.
    if (configured && !off) {
      rc->desc_changed = CLT_DESC_UNSETTLED;
    } else {
      clt_fetch_settle_description(rc, area);
    }
  }
  // clt_blkf_add copies the SQLDA only while this is 1.
  rc->desc_caching = forced ? 0 : 1;

  int32_t rc_exec = 0;
  if (configured) {
    main->blkf_flag = off ? 1 : 0;
    if (!off) {
      rc_exec = clt_runtime(clt_runtime_op::exec_fetch, area);
      // An executor that left the check undone leaves no undecided flag.
      if (rc->desc_changed == CLT_DESC_UNSETTLED) clt_fetch_settle_description(rc, area);
    } else if (area->fetchrows != 0 && cursor_has_block(main, area)) {
      return clt_report(area, kCltsqlefModule, __LINE__, CLT_SQL_ELEMENT_COUNT, CLT_SQLSTATE_DEFAULT, CLT_MSG_ELEMENT_COUNT);
    } else {
      rc_exec = clt_runtime(clt_runtime_op::exec_general, area);
    }
  } else {
    rc_exec = clt_runtime(clt_runtime_op::exec_general, area);
  }
  if (rc_exec != 0) return -1;
  // Saves only for an unforced FETCH whose description changed and that did not end with a
  // negative SQLCODE. An unchanged or forced FETCH keeps what is already saved.
  if (forced || rc->desc_changed != 1 || area->sqlca->SQLCODE < 0) return 0;
  return save_description(rc, area);
}
