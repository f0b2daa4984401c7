/*
 * Keeps, per connection main, a list of entries for prepared statements and their cursors, one of
 * them current, holding what a later OPEN needs and how each cursor stands. Entries are found by
 * section, statement id and both fixed names, or by extended statement and cursor names. A PREPARE
 * of a listed kind adds or refreshes the statement's entry, and binding a cursor either reuses a
 * matching entry or copies the statement's entry under the cursor's section or name.
 * clt_loc_store_vars keeps copies of the OPEN's variables, text and CSNA on the current entry, and
 * clt_loc_after_reply updates the open, fetched, end and hold flags from each reply. The free
 * functions drop or close entries on release, deallocation, commit and disconnect.
 */
#include "cltsqlsl.h"

#include <string.h>

#include <algorithm>

#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "CLTSQLBS.h"
#include "CLTSQLDA.h"
#include "CLTUTL.h"
#include "clt_cnv_frame.h"
#include "zk_codes.h"
#include "zk_seam.h"

namespace {

constexpr const char* kCltsqlslModule = "cltsqlsl";
// Stamped into every entry that clt_loc_add creates; entries copied from another carry it along.
constexpr char kTag[CLT_LOC_TAG_SIZE] = "##aopcl";
// Areas whose version is at least this value have their CSNA copied by clt_loc_store_vars.
constexpr int16_t kCsnaLayout = 0x0802;
constexpr uint32_t kLengthWord = 4;
constexpr uint32_t kLobRsvHead = 8;  // reserved word and length word
// Indicator sizes: 4 bytes for repeated variables and wide-indicator kinds, 2 bytes otherwise.
constexpr uint32_t kWideIndicator = 4;
constexpr uint32_t kNarrowIndicator = 2;

// Statement kinds of a PREPARE whose statements the list keeps.
constexpr uint16_t kListedKinds[] = {0x4000, 0x4100, 0x4204, 0x4900, 0x4A04};

// A name of the area: a length word, then the text.
struct area_name {
  int16_t length;
  char text[CLT_LOC_NAME_SIZE];
};

clt_main* main_of() { return clt_cur_main(); }
clt_loc_entry* head_of(const clt_main* main) { return static_cast<clt_loc_entry*>(main->loc_list); }

// An absent name has length 0. The length word is clamped to 0..CLT_LOC_NAME_SIZE, so -3 gives 0
// and a word above the buffer gives the buffer size.
uint16_t name_length(const void* name) {
  if (name == nullptr) return 0;
  const auto* n = static_cast<const area_name*>(name);
  return static_cast<uint16_t>(std::clamp<int16_t>(n->length, 0, CLT_LOC_NAME_SIZE));
}

// Whether an entry's name equals the area's (same length and bytes); an
// absent name equals nothing.
bool same_name(uint16_t length, const char* text, const void* name) {
  const uint16_t n = name_length(name);
  return length != 0 && n == length && memcmp(text, static_cast<const area_name*>(name)->text, n) == 0;
}

// Clears the whole text first so bytes past the length are zero; an absent name leaves the length
// at 0.
void take_name(uint16_t* length, char* text, const void* name) {
  *length = name_length(name);
  memset(text, 0, CLT_LOC_NAME_SIZE);
  if (*length != 0) memcpy(text, static_cast<const area_name*>(name)->text, *length);
}

// The identification a cursor without an extended name is known by.
bool same_statement(const clt_loc_entry* e, const rdb_sql_area* area) {
  return e->stmtid == area->stmtid && memcmp(e->name1, area->name1, CLT_LOC_NAME_SIZE) == 0 &&
         memcmp(e->name2, area->name2, CLT_LOC_NAME_SIZE) == 0;
}

bool matches_find(const clt_loc_entry* e, const rdb_sql_area* area) {
  // An entry without an extended cursor name matches on section and statement. Any entry also
  // matches by its extended cursor name or by its extended statement name.
  if (e->ext_curs_length == 0 && e->section == area->section && same_statement(e, area)) return true;
  return same_name(e->ext_curs_length, e->ext_curs, area->extcursname) ||
         same_name(e->ext_stmt_length, e->ext_stmt, area->extstmtname);
}

bool matches_release(const clt_loc_entry* e, const rdb_sql_area* area) {
  // Stricter than find: an entry with an extended cursor name matches only by that name, never by
  // its statement.
  if (e->ext_curs_length != 0) return same_name(e->ext_curs_length, e->ext_curs, area->extcursname);
  return e->section == area->section && same_statement(e, area);
}

// Frees each variable's value and indicator, then the block. Unset pointers must be null, which
// copy_vars ensures before it copies any value.
void free_vars(SQLDA* vars) {
  for (int32_t i = 0; i < std::max<int16_t>(vars->sqld, 0); ++i) {
    SQLVAR& v = vars->sqlvar[i];
    if (v.SQLDATA != nullptr) cltmem_free(v.SQLDATA, kCltsqlslModule, __LINE__);
    if (v.SQLIND != nullptr) cltmem_free(v.SQLIND, kCltsqlslModule, __LINE__);
  }
  cltmem_free(vars, kCltsqlslModule, __LINE__);
}

void free_copies(clt_loc_entry* e) {
  if (e->vars != nullptr) free_vars(e->vars);
  if (e->open_block != nullptr) cltmem_free(e->open_block, kCltsqlslModule, __LINE__);
  if (e->csna != nullptr) cltmem_free(e->csna, kCltsqlslModule, __LINE__);
  // Nulling the pointers keeps a later free_entry or a second call from freeing them twice.
  e->vars = nullptr;
  e->open_block = nullptr;
  e->csna = nullptr;
}

void close_cursor(clt_loc_entry* e) {
  e->fetched = CLT_NO;
  e->end = CLT_NO;
  e->open = CLT_NO;
}

// An entry whose content came from another: closed, and without the
// copies the other one owns.
void close_without_copies(clt_loc_entry* e) {
  close_cursor(e);
  e->vars = nullptr;
  e->open_block = nullptr;
  e->csna = nullptr;
}

void free_entry(clt_main* main, clt_loc_entry* e) {
  // Clears current when it points at this entry, so the current pointer never dangles.
  if (main->loc_current == e) main->loc_current = nullptr;
  free_copies(e);
  cltmem_free(e, kCltsqlslModule, __LINE__);
}

// Unlinks and frees every entry for which `drop` holds; the others pass
// through `keep`.
template <class Drop, class Keep>
void sweep(clt_main* main, Drop drop, Keep keep) {
  auto** link = reinterpret_cast<clt_loc_entry**>(&main->loc_list);
  while (*link != nullptr) {
    clt_loc_entry* e = *link;
    // The link-pointer walk unlinks the head like any other entry; keep runs on an entry that
    // stays before the walk steps past it.
    if (drop(e)) {
      *link = e->next;
      free_entry(main, e);
    } else {
      keep(e);
      link = &e->next;
    }
  }
}

int32_t loc_no_memory(rdb_sql_area* area, int32_t line, uint64_t size) {
  return clt_report(area, kCltsqlslModule, line, CLT_SQL_NO_MEMORY, CLT_SQLSTATE_DEFAULT, CLT_MSG_NO_MEMORY,
                    CLT_MEMORY_AREA_PROCESS, static_cast<uint32_t>(size));
}

clt_loc_entry* new_entry(rdb_sql_area* area, int32_t line) {
  auto* e = static_cast<clt_loc_entry*>(cltmem_alloc(sizeof(clt_loc_entry), 0, kCltsqlslModule, line));
  // Reports the failure and returns null. The memory is not cleared, so each caller clears or
  // overwrites all of it.
  if (e == nullptr) loc_no_memory(area, line, sizeof(clt_loc_entry));
  return e;
}

void link_current(clt_main* main, clt_loc_entry* e) {
  // Pushed at the head and made current, so finds reach the newest entry first.
  e->next = head_of(main);
  main->loc_list = e;
  main->loc_current = e;
}

// The statement's own fields from the area: identification, hold and
// keep, attributes; the cursor closed and no copies.
void fill_statement(clt_loc_entry* e, const rdb_sql_area* area) {
  e->section = area->section;
  e->stmtid = area->stmtid;
  memcpy(e->name1, area->name1, CLT_LOC_NAME_SIZE);
  memcpy(e->name2, area->name2, CLT_LOC_NAME_SIZE);
  // hold is stored as 1 or 0, kept as CLT_YES or CLT_NO.
  e->hold = area->hold == CLT_YES ? 1 : 0;
  e->kept = area->keep == CLT_YES ? CLT_YES : CLT_NO;
  memcpy(e->attr, &area->stmtattr, CLT_LOC_ATTR_SIZE);
  // Clears the copy pointers without freeing them; after_prepare frees the old copies before
  // calling this.
  close_without_copies(e);
  e->held_commit = CLT_NO;
}

// A copy of `from` for another cursor of its statement: the flags closed,
// no copies of an OPEN, linked first and current.
clt_loc_entry* copy_for_cursor(clt_main* main, rdb_sql_area* area, const clt_loc_entry* from, int32_t line) {
  clt_loc_entry* e = new_entry(area, line);
  if (e == nullptr) return nullptr;
  // The whole entry is copied, next included; link_current then replaces next.
  memcpy(e, from, sizeof *e);
  close_without_copies(e);
  e->section = area->section;
  link_current(main, e);
  return e;
}

int32_t terminator_room(const rdb_sql_area* area, const clt_env* env) {
  // Room for a NUL terminator: none unless the area asks for NUL termination, then 2 bytes in
  // UCS-2 conversion mode and 1 otherwise.
  if (area->termbyte != CLT_TERM_NUL) return 0;
  return clt_cnv_ucs2_mode(env->pdcltcnvmode) ? 2 : 1;
}

// The head of a large object's value: its length word, after the
// reserved word for 0x92 and 0x98.
uint32_t lob_head(clt_kind k) { return k == clt_kind::lob ? kLengthWord : kLobRsvHead; }

// Bytes a value takes in the caller's memory, bounded by what the
// variable declares: a large object whose length word claims more than
// its declared length is refused (-1), as is a negative size.
int64_t value_size(const SQLVAR& v, int32_t terminator) {
  const clt_kind k = clt_kind_of(v.sqlcod);
  const int64_t len = v.len.s.sqllen;
  // XDIM outside 1..CLT_XDIM_MAX is refused before anything is read.
  if (v.XDIM < 1 || v.XDIM > CLT_XDIM_MAX) return -1;
  if (clt_repetition(v)) {
    const int64_t stride = clt_element_stride(v, terminator);
    // A repeated variable takes a 4-byte length word plus one stride per element: stride 12 with
    // XDIM 5 gives 64.
    return stride < 0 ? -1 : kLengthWord + stride * v.XDIM;
  }
  switch (k) {
    case clt_kind::char_nul:
    // Character kinds add one byte when a terminator is in use, so fixchar with sqllen 10 gives
    // 11. varchar adds its 2-byte length word instead, so sqllen 10 gives 12.
    case clt_kind::fixchar: return len + (terminator != 0 ? 1 : 0);
    // National kinds take two bytes per character: sqllen 10 with a terminator gives 21, and as
    // nvarchar 22.
    case clt_kind::nfixchar: return 2 * len + (terminator != 0 ? 1 : 0);
    case clt_kind::varchar: return len + 2;
    case clt_kind::nvarchar: return 2 * len + 2;
    case clt_kind::packed8:
    case clt_kind::packed6:
    case clt_kind::decimal: return clt_element_stride(v, 0);
    case clt_kind::lob:
    case clt_kind::lob_rsv: {
      const uint32_t head = lob_head(k);
      uint32_t claimed = 0;
      // The length word sits at offset 0 for lob and after the reserved word for lob_rsv. With a
      // claimed 100 and sqllen32 200, a lob takes 104 bytes and a lob_rsv 108.
      memcpy(&claimed, static_cast<const uint8_t*>(v.SQLDATA) + head - kLengthWord, sizeof claimed);
      if (claimed > v.len.sqllen32) return -1;
      return head + static_cast<int64_t>(claimed);
    }
    default: return len;
  }
}

bool indicator_negative(const SQLVAR& v) {
  // False when the kind is not nullable or the caller gave no indicator.
  if (!clt_nullable(v.sqlcod) || v.SQLIND == nullptr) return false;
  // Repeated variables and wide-indicator kinds start with a 4-byte indicator, others with 2
  // bytes; memcpy reads it without needing alignment.
  if (clt_repetition(v) || clt_wide_indicator(clt_kind_of(v.sqlcod))) {
    int32_t wide;
    memcpy(&wide, v.SQLIND, sizeof wide);
    return wide < 0;
  }
  int16_t narrow;
  memcpy(&narrow, v.SQLIND, sizeof narrow);
  return narrow < 0;
}

uint32_t indicator_size(const SQLVAR& v) {
  // A repeated variable's indicator has a 4-byte head and 2 bytes per element, so XDIM 5 takes 14
  // bytes.
  if (clt_repetition(v)) return kWideIndicator + kNarrowIndicator * static_cast<uint32_t>(v.XDIM);
  return clt_wide_indicator(clt_kind_of(v.sqlcod)) ? kWideIndicator : kNarrowIndicator;
}

// Allocates room bytes, zeroes them and copies size bytes; callers pass a room of at least size,
// and the extra bytes stay zero.
int32_t copy_of(rdb_sql_area* area, int32_t line, const void* source, uint64_t size, uint64_t room, void** out) {
  *out = cltmem_alloc(static_cast<uint32_t>(room), 0, kCltsqlslModule, line);
  if (*out == nullptr) return loc_no_memory(area, line, room);
  memset(*out, 0, room);
  memcpy(*out, source, size);
  return 0;
}

// The OPEN's variables with copies of their values and indicators.
int32_t copy_vars(rdb_sql_area* area, const clt_env* env, SQLDA** out) {
  const SQLDA* da = area->sqliasda;
  // sqln and sqld are checked before they size the copy.
  if (clt_var_check_sqln(area, kCltsqlslModule, da) != 0 || clt_var_check_sqld(area, kCltsqlslModule, da) != 0) return -1;
  const size_t size = offsetof(SQLDA, sqlvar) + sizeof(SQLVAR) * static_cast<size_t>(da->sqld);
  void* block = nullptr;
  if (copy_of(area, __LINE__, da, size, size, &block) != 0) return -1;
  auto* copy = static_cast<SQLDA*>(block);
  // Until its values are copied no entry points at the caller's memory.
  for (int32_t i = 0; i < da->sqld; ++i) copy->sqlvar[i].SQLDATA = copy->sqlvar[i].SQLIND = nullptr;
  const int32_t terminator = terminator_room(area, env);
  for (int32_t i = 0; i < da->sqld; ++i) {
    const SQLVAR& v = da->sqlvar[i];
    // A variable without a data address fails with its 1-based number after the partial copy is
    // freed.
    if (v.SQLDATA == nullptr) {
      free_vars(copy);
      return clt_var_fail_address(area, kCltsqlslModule, __LINE__, i + 1);
    }
    const clt_kind k = clt_kind_of(v.sqlcod);
    // A NULL large object's words are not read: its head stays cleared.
    const bool null_lob = clt_long_length(k) && indicator_negative(v);
    const int64_t bytes = null_lob ? 0 : value_size(v, terminator);
    // Refused sizes, and sizes above CLT_SIZE_MAX, fail as a length error for that variable.
    if (bytes < 0 || bytes > CLT_SIZE_MAX) {
      free_vars(copy);
      return clt_var_fail_type(area, kCltsqlslModule, __LINE__, clt_dir::in, i + 1, CLT_VAR_LENGTH, &v);
    }
    // A NUL-terminated string is searched one byte past its length.
    const uint64_t room = null_lob ? lob_head(k) : static_cast<uint64_t>(bytes) + (k == clt_kind::char_nul ? 1 : 0);
    // A char_nul with sqllen 10 and a 1-byte terminator copies 11 bytes into 12. A NULL large
    // object gets only a zeroed head.
    if (copy_of(area, __LINE__, v.SQLDATA, static_cast<uint64_t>(bytes), room, &copy->sqlvar[i].SQLDATA) != 0 ||
        (v.SQLIND != nullptr &&
         copy_of(area, __LINE__, v.SQLIND, indicator_size(v), indicator_size(v), &copy->sqlvar[i].SQLIND) != 0)) {
      free_vars(copy);
      return -1;
    }
  }
  *out = copy;
  return 0;
}

bool listed_kind(uint16_t kind) {
  return std::find(std::begin(kListedKinds), std::end(kListedKinds), kind) != std::end(kListedKinds);
}

// PREPARE of a listed statement: a new entry, or the known one refreshed.
int32_t after_prepare(clt_main* main, rdb_sql_area* area) {
  // clt_loc_find answers non-zero on a miss, so an unknown statement gets a new entry.
  if (clt_loc_find(area) != 0) return clt_loc_add(area);
  // A statement with an extended name has every entry of that name replaced by a new one.
  if (area->extstmtname != nullptr) {
    clt_loc_free_ext(area);
    return clt_loc_add(area);
  }
  clt_loc_entry* e = clt_loc_current();
  // The old copies go first, because fill_statement clears the pointers without freeing them.
  free_copies(e);
  fill_statement(e, area);
  take_name(&e->ext_stmt_length, e->ext_stmt, nullptr);
  take_name(&e->ext_curs_length, e->ext_curs, nullptr);
  // Entries made for other cursors of this statement are refreshed, or freed on DSET, to match.
  if (e->stmtsection != 0) clt_loc_free_same_name(e);
  main->loc_current = e;
  return 0;
}

}  // namespace

clt_loc_entry* clt_loc_current() {
  const clt_main* main = main_of();
  return main != nullptr ? static_cast<clt_loc_entry*>(main->loc_current) : nullptr;
}

// The first match, which is the newest, becomes current and 0 is returned; a miss returns -1 with
// nothing current.
int32_t clt_loc_find(rdb_sql_area* area) {
  clt_main* main = main_of();
  main->loc_current = nullptr;
  for (clt_loc_entry* e = head_of(main); e != nullptr; e = e->next) {
    if (matches_find(e, area)) {
      main->loc_current = e;
      return 0;
    }
  }
  return -1;
}

int32_t clt_loc_add(rdb_sql_area* area) {
  clt_main* main = main_of();
  clt_loc_entry* e = new_entry(area, __LINE__);
  if (e == nullptr) return -1;
  // Cleared before filling, so the extended cursor name starts empty.
  memset(e, 0, sizeof *e);
  memcpy(e->tag, kTag, sizeof e->tag);
  fill_statement(e, area);
  e->stmtsection = area->stmtsection;
  take_name(&e->ext_stmt_length, e->ext_stmt, area->extstmtname);
  link_current(main, e);
  return 0;
}

// Among entries without an extended cursor name for this statement, one with the area's section
// becomes current. Otherwise an entry whose section is the area's statement section is copied for
// this cursor. Returns -1 when neither exists and CLT_LOC_NO_MEMORY when the copy cannot be made.
int32_t clt_loc_bind_cursor(rdb_sql_area* area) {
  clt_main* main = main_of();
  main->loc_current = nullptr;
  const clt_loc_entry* statement = nullptr;
  for (clt_loc_entry* e = head_of(main); e != nullptr; e = e->next) {
    if (e->ext_curs_length != 0 || !same_statement(e, area)) continue;
    if (e->section == area->section) {
      e->stmtsection = area->stmtsection;
      main->loc_current = e;
      return 0;
    }
    // The last such entry in the list, the oldest, is the one copied.
    if (e->section == area->stmtsection) statement = e;
  }
  if (statement == nullptr) return -1;
  clt_loc_entry* e = copy_for_cursor(main, area, statement, __LINE__);
  if (e == nullptr) return CLT_LOC_NO_MEMORY;
  e->stmtsection = area->stmtsection;
  return 0;
}

// Among entries with the area's extended statement name, the first one without a cursor name takes
// the area's cursor name, or one already carrying that name becomes current. Otherwise the last
// other cursor's entry is copied under the new name.
int32_t clt_loc_bind_ext_cursor(rdb_sql_area* area) {
  clt_main* main = main_of();
  main->loc_current = nullptr;
  const clt_loc_entry* other = nullptr;
  for (clt_loc_entry* e = head_of(main); e != nullptr; e = e->next) {
    if (!same_name(e->ext_stmt_length, e->ext_stmt, area->extstmtname)) continue;
    if (e->ext_curs_length == 0) {
      take_name(&e->ext_curs_length, e->ext_curs, area->extcursname);
      main->loc_current = e;
      return 0;
    }
    if (same_name(e->ext_curs_length, e->ext_curs, area->extcursname)) {
      main->loc_current = e;
      return 0;
    }
    other = e;
  }
  if (other == nullptr) return -1;
  clt_loc_entry* e = copy_for_cursor(main, area, other, __LINE__);
  if (e == nullptr) return CLT_LOC_NO_MEMORY;
  take_name(&e->ext_curs_length, e->ext_curs, area->extcursname);
  return 0;
}

int32_t clt_loc_store_vars(rdb_sql_area* area) {
  clt_main* main = main_of();
  // Works on the current entry, which must be set; its old copies are freed before new ones are
  // made.
  clt_loc_entry* e = clt_loc_current();
  free_copies(e);
  if (main->funccode == CLT_FC_OPEN && area->extcursname != nullptr) {
    take_name(&e->ext_curs_length, e->ext_curs, area->extcursname);
  }
  // A failure after the variables were copied leaves them on the entry, where a later free_copies
  // releases them.
  if (area->sqliasda != nullptr && copy_vars(area, clt_main_env(main), &e->vars) != 0) return -1;
  if (main->funccode == CLT_FC_OPN2 && area->sqltext != nullptr) {
    // The text block is its 4-byte length word plus the text: length 20 copies 24 bytes, and a
    // negative length copies the word alone.
    const uint64_t size = kLengthWord + static_cast<uint64_t>(std::max<int32_t>(area->sqltext->length, 0));
    void* block = nullptr;
    if (copy_of(area, __LINE__, area->sqltext, size, size, &block) != 0) return -1;
    e->open_block = static_cast<uint8_t*>(block);
  }
  if (area->version >= kCsnaLayout && area->sqlcsna1 != nullptr) {
    const uint32_t size = clt_csna_size(area->sqlcsna1);
    void* block = nullptr;
    if (copy_of(area, __LINE__, area->sqlcsna1, size, size, &block) != 0) return -1;
    e->csna = static_cast<uint8_t*>(block);
  }
  return 0;
}

// Acts on the first matching entry only. DSET frees it; any other function code keeps the entry,
// drops its copies, closes its cursor and makes it current.
int32_t clt_loc_release(rdb_sql_area* area) {
  clt_main* main = main_of();
  main->loc_current = nullptr;
  for (auto** link = reinterpret_cast<clt_loc_entry**>(&main->loc_list); *link != nullptr; link = &(*link)->next) {
    clt_loc_entry* e = *link;
    if (!matches_release(e, area)) continue;
    if (main->funccode == CLT_FC_DSET) {
      *link = e->next;
      free_entry(main, e);
    } else {
      free_copies(e);
      close_cursor(e);
      main->loc_current = e;
    }
    break;
  }
  return 0;
}

int32_t clt_loc_free_same_name(clt_loc_entry* entry) {
  clt_main* main = main_of();
  if (entry == nullptr) return 0;
  const bool deallocate = main->funccode == CLT_FC_DSET;
  // Other cursor entries of the same statement: no extended cursor name, a different section, and
  // the same statement section, id and names.
  auto follows = [entry](const clt_loc_entry* e) {
    return e != entry && e->ext_curs_length == 0 && e->section != entry->section &&
           e->stmtsection == entry->stmtsection && e->stmtid == entry->stmtid &&
           memcmp(e->name1, entry->name1, CLT_LOC_NAME_SIZE) == 0 &&
           memcmp(e->name2, entry->name2, CLT_LOC_NAME_SIZE) == 0;
  };
  // On DSET these entries are freed. Otherwise each takes the entry's content but keeps its own
  // section and link, and ends up closed and without copies; the copies stay with the entry.
  sweep(
      main, [&](const clt_loc_entry* e) { return deallocate && follows(e); },
      [&](clt_loc_entry* e) {
        if (!follows(e)) return;
        // Its own copies are freed first, since the memcpy below overwrites their pointers.
        free_copies(e);
        const uint16_t section = e->section;
        clt_loc_entry* next = e->next;
        memcpy(e, entry, sizeof *e);
        e->section = section;
        e->next = next;
        close_without_copies(e);
      });
  return 0;
}

int32_t clt_loc_free_ext(rdb_sql_area* area) {
  // Frees every entry carrying the area's extended statement name, bound cursors included.
  sweep(
      main_of(), [area](const clt_loc_entry* e) { return same_name(e->ext_stmt_length, e->ext_stmt, area->extstmtname); },
      [](clt_loc_entry*) {});
  return 0;
}

// The hold attribute counts as set when it is non-zero, wherever it is read.
int32_t clt_loc_free_unheld(rdb_sql_area*) {
  sweep(
      main_of(), [](const clt_loc_entry* e) { return !(e->kept == CLT_YES || (e->hold != 0 && e->held_commit == CLT_YES)); },
      [](clt_loc_entry* e) {
        free_copies(e);
        close_cursor(e);
      });
  return 0;
}

int32_t clt_loc_free_closed(rdb_sql_area*) {
  sweep(
      main_of(), [](const clt_loc_entry* e) { return e->hold == 0 && e->kept != CLT_YES; },
      [](clt_loc_entry* e) {
        if (e->hold != 0) {
          e->held_commit = CLT_YES;
          return;
        }
        free_copies(e);
        close_cursor(e);
      });
  return 0;
}

int32_t clt_loc_free_all(rdb_sql_area*) {
  clt_main* main = main_of();
  clt_loc_entry* e = head_of(main);
  // Detached before freeing, so main never points at a freed entry.
  main->loc_list = nullptr;
  main->loc_current = nullptr;
  while (e != nullptr) {
    clt_loc_entry* next = e->next;
    free_entry(main, e);
    e = next;
  }
  return 0;
}

// Bits of the current entry: an open, never-fetched cursor with a statement section set gives
// OPEN, OPEN_PENDING and OTHER_SECTIONS together.
int32_t clt_loc_state_of(clt_main* main) {
  const auto* e = static_cast<const clt_loc_entry*>(main->loc_current);
  if (e == nullptr) return CLT_LOC_NONE;
  int32_t state = 0;
  if (e->open == CLT_YES) state |= CLT_LOC_OPEN;
  if (e->end == CLT_YES) state |= CLT_LOC_CLOSE_PENDING;
  // The OPEN has not reached the server until the first FETCH carries it.
  if (e->open == CLT_YES && e->fetched == CLT_NO) state |= CLT_LOC_OPEN_PENDING;
  if (e->stmtsection != 0) state |= CLT_LOC_OTHER_SECTIONS;
  return state;
}

void clt_loc_open_current(clt_main* main) {
  auto* e = static_cast<clt_loc_entry*>(main->loc_current);
  // With no current entry nothing is marked.
  if (e == nullptr) return;
  e->open = CLT_YES;
  e->fetched = CLT_NO;
  e->end = CLT_NO;
}

int32_t clt_loc_after_reply(rdb_sql_area* area, int32_t sqlcode, uint8_t hold, uint16_t kind) {
  clt_main* main = main_of();
  switch (main->funccode) {
    case CLT_FC_FETC:
      // A FETCH marks the end when no rows come back. The first FETCH after an OPEN marks fetched
      // and, when an OPN2 text was kept, takes the reply's hold.
      if (clt_loc_find(area) == 0) {
        clt_loc_entry* e = clt_loc_current();
        if (sqlcode == CLT_SQL_NO_ROWS) e->end = CLT_YES;
        if (e->fetched == CLT_NO) {
          e->fetched = CLT_YES;
          if (e->open_block != nullptr) e->hold = hold;
        }
      }
      return 0;
    case CLT_FC_SET:
      // Only PREPAREs of listed kinds change the list; the hold goes to the entry that
      // after_prepare left current.
      if (!listed_kind(kind)) return 0;
      if (after_prepare(main, area) != 0) return -1;
      clt_loc_current()->hold = hold;
      return 0;
    case CLT_FC_OPN2:
      if (clt_loc_find(area) == 0) clt_loc_current()->hold = hold;
      return 0;
    case CLT_FC_ALCR: {
      // Only a cursor on an extended statement name is bound. A bind that finds no statement is
      // ignored, and only running out of memory fails.
      if (area->extstmtname == nullptr) return 0;
      const int32_t bound = clt_loc_bind_ext_cursor(area);
      if (bound == CLT_LOC_NO_MEMORY) return -1;
      if (bound == 0) clt_loc_current()->hold = hold;
      return 0;
    }
    default:
      return 0;
  }
}
