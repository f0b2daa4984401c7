/*
 * Client of a name service: it registers with a name server by datagram, then resolves a service
 * name, optionally within a group, to an address, keeping answers in a per-call cache. Each public
 * entry point runs one session: session_start copies state, socket and sequence from the running
 * call's control block, nam_handle loops, and session_end writes them back. In that loop, the
 * session state and event pick an action in kNamActions, nam_act posts a step, and nam_run_event
 * performs it and sets the next event until a finish step is posted. The control block holds the
 * cache entries in its own allocation, linked by offsets into a used list (most recent first) and
 * a free list. nam_cache_open creates the block and drop frees it.
 */
#include "CLTNAMSV.h"

#include <string.h>

#include <algorithm>

#include "zk_bytes.h"
#include "CLTCOMCTX.h"
#include "CLTCOMD.h"
#include "zk_loghook.h"
#include "CLTMEM.h"
#include "zk_codes.h"
#include "CLTRPCSS.h"
#include "zk_seam.h"
#include "CLTUTLEV.h"

namespace {

constexpr const char* kCltnamsvModule = "CLTNAMSV";
constexpr const char* kMsgVersion = "KFPZ02403-E %s version error, Marlo/client(%lx):object(%lx)\n";
constexpr const char* kMsgCanceled = CLT_MSG_FES_CANCELED "\n";

constexpr char kEye[8] = "##ncntl";
// The retry counter is compared with this before being raised, so a timed-out step is tried at
// most twice more.
constexpr int32_t kRetries = 2;
// Wait used for receives when connectwaittime is 0.
constexpr int32_t kWaitDefault = 120;
constexpr uint32_t kMsgHeader = PD_MSG_HEADER_SIZE;
constexpr uint32_t kQueryPad = 4;
constexpr uint32_t kQueryTrailer = 1;
constexpr uint32_t kOwnOffset = 40;
constexpr uint32_t kRecordOffset = 56;
constexpr uint32_t kServiceIdField = 12;
constexpr uint32_t kQueryMark = 28;
constexpr uint32_t kSeqField = 36;
constexpr uint32_t kIdSize = 4;
// Indirect lookups set the start bit and clear the end bit on the connection's state before
// running, then set the end bit afterwards.
constexpr int32_t kLookupBitsStart = 1 << 10;
constexpr int32_t kLookupBitsEnd = 1 << 11;
constexpr int32_t kNotFound = -5;

// Module-trace events.
constexpr uint32_t kNamEvOpen = 0x180201;
constexpr uint32_t kNamEvClose = 0x180202;
constexpr uint32_t kEvLookup = 0x180203;
constexpr uint32_t kEvIndirect = 0x180205;

// Item fields of a query.
constexpr uint32_t kItemLen = 0;
constexpr uint32_t kItemNameOff = 2;
constexpr uint32_t kItemNameLen = 4;
constexpr uint32_t kItemGroupOff = 6;
constexpr uint32_t kItemGroupLen = 8;
constexpr uint32_t kItemIdOff = 10;
constexpr uint32_t kItemRecordOff = 12;
constexpr uint32_t kItemInfoOff = 14;
constexpr uint32_t kItemFlags = 16;
constexpr uint32_t kItemResult = 20;

// The row index is the session state and the column is the event; both are range-checked in
// nam_act1_dispatch. Each value is the nam_act case to run: for example, state 1 with event 5 runs
// action 3.
constexpr uint8_t kNamActions[NAM_STATES][NAM_EVENTS] = {
    {0, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1},
    {2, 2, 2, 2, 2, 3, 4, 2, 5, 2, 2},
    {2, 2, 2, 6, 2, 3, 4, 3, 2, 2, 2},
    {1, 8, 9, 10, 10, 10, 10, 10, 10, 11, 22},
    {10, 10, 10, 10, 10, 12, 13, 10, 14, 10, 10},
    {10, 10, 10, 10, 15, 16, 13, 16, 10, 10, 10},
    {10, 10, 10, 10, 10, 17, 18, 10, 19, 10, 10},
    {10, 10, 10, 20, 10, 17, 18, 17, 10, 10, 10},
};

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8 and 0 stays 0.
uint32_t round4(uint32_t n) { return (n + kQueryPad - 1) / kQueryPad * kQueryPad; }

// The machine works on the control block of the running call.
nam_cntl* cntl_of() {
  clt_rpc_ctx ctx = clt_rpc_cur();
  return ctx.call != nullptr ? ctx.call->nam : nullptr;
}

// Writes nothing unless the call has module tracing on; the result word is recorded only at exit.
void nam_mdl(uint32_t event, uint16_t phase, int32_t result) {
  clt_com_ctx com = clt_com_cur();
  if (com.call == nullptr || com.call->mdl_trace_on == 0) return;
  uint32_t words[3] = {static_cast<uint32_t>(event), 0, phase == CLT_TRC_EXIT ? static_cast<uint32_t>(result) : 0};
  clt_trc_mdl(event, phase, words);
}

// Logs the reason with module and line, then returns the code, so a chain of conditionals can both
// log and choose a result.
int32_t reason(const char* text, int32_t code, int line) {
  clt_errlog_msg(CLT_LOG_CLIENT_ERROR, text, kCltnamsvModule, line);
  return code;
}

uint8_t* nam_base(nam_cntl* c) { return reinterpret_cast<uint8_t*>(c); }
// Offset 0 can stand for "none" because entries start at kNamEntriesOffset, past the control block
// itself.
nam_cache_entry* entry_at(nam_cntl* c, uint32_t off) {
  return off == 0 ? nullptr : reinterpret_cast<nam_cache_entry*>(nam_base(c) + off);
}
uint32_t nam_off_of(nam_cntl* c, const nam_cache_entry* e) {
  return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(e) - nam_base(c));
}
// Patches the neighbours' offsets, or the head or tail when the entry is at an end, then clears
// the entry's own links.
void unlink(nam_cntl* c, uint32_t* head, uint32_t* tail, nam_cache_entry* e) {
  if (e->prev != 0) entry_at(c, e->prev)->next = e->next; else *head = e->next;
  if (e->next != 0) entry_at(c, e->next)->prev = e->prev; else *tail = e->prev;
  e->next = e->prev = 0;
}
void push_front(nam_cntl* c, uint32_t* head, uint32_t* tail, nam_cache_entry* e) {
  const uint32_t off = nam_off_of(c, e);
  e->prev = 0;
  e->next = *head;
  if (*head != 0) entry_at(c, *head)->prev = off; else *tail = off;
  *head = off;
}
void push_back(nam_cntl* c, uint32_t* head, uint32_t* tail, nam_cache_entry* e) {
  const uint32_t off = nam_off_of(c, e);
  e->next = 0;
  e->prev = *tail;
  if (*tail != 0) entry_at(c, *tail)->next = off; else *head = off;
  *tail = off;
}

// The control block's size is rounded up to the entry alignment: a 100-byte block with 8-byte
// alignment puts entries at 104.
constexpr uint32_t kNamEntriesOffset =
    (sizeof(nam_cntl) + alignof(nam_cache_entry) - 1) / alignof(nam_cache_entry) * alignof(nam_cache_entry);

// Compares at most NAM_NAME_SIZE bytes, so names that fill the whole field without a terminator
// still compare.
bool same_text(const char* a, const char* b) { return strncmp(a, b, NAM_NAME_SIZE) == 0; }

// Entries stored under a different name port are skipped, so changing the port invalidates old
// answers without clearing them. The service id is compared only when the request sends one. A
// request without a group matches only entries with an empty group.
nam_cache_entry* find_entry(nam_cntl* c, const nam_req* req) {
  for (nam_cache_entry* e = entry_at(c, c->used_head); e != nullptr; e = entry_at(c, e->next)) {
    if (e->generation != c->name_port) continue;
    if (req->service_id != nullptr && (req->flags & NAM_REQ_SEND_ID) != 0 &&
        e->service_id != *req->service_id) {
      continue;
    }
    if (!same_text(e->service, req->service)) continue;
    if (req->group != nullptr ? !same_text(e->group, req->group) : e->group[0] != '\0') continue;
    return e;
  }
  return nullptr;
}

// Safe to repeat, since the socket is marked -1 after closing.
void close_socket(nam_sess* s) {
  if (s->sock >= 0) com_close(s->sock, 0);
  s->sock = -1;
}

// Posting the finish step is what ends nam_handle's loop.
void finish(nam_sess* s, int32_t result, int32_t state) {
  s->result = result;
  s->state = state;
  nam_post_event(s, NAM_STEP_FINISH, nullptr);
}

// Frees the control block as well, so a later cntl_of returns null and session_end has nothing to
// save into.
void drop(nam_sess* s) {
  close_socket(s);
  nam_cache_close();
}

// Port and address are already in network order and are copied unchanged.
sockaddr_in addr_of_record(const nam_record& r) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = r.port;
  a.sin_addr.s_addr = r.addr;
  return a;
}

// Raising seq lets nam_msg_parse match the reply to this send. The bound address goes in so the
// server can echo it, and the length word is overwritten with the full registration size.
int32_t build_registration(nam_sess* s, nam_cntl* c) {
  ++s->seq;
  if (nam_msg_build(s->send, s->send_size, NAM_MAGIC_REG, c->version, s->seq) != 0) return NAM_E_UNEXPECTED;
  memcpy(s->send + kOwnOffset, &c->own, NAM_RECORD_SIZE);
  put_be32(s->send, NAM_REG_SIZE);
  s->send_len = NAM_REG_SIZE;
  return 0;
}

// The RPC message of a query: length, query padded to 4 bytes, word 1.
int32_t build_query(nam_sess* s, nam_cntl* c) {
  const nam_req* req = s->req;
  ++s->seq;
  // The query starts after a 4-byte length word, and the room set aside leaves space for that word
  // and the trailing word.
  uint8_t* q = s->send + kIdSize;
  const uint32_t room = s->send_size - 2 * kIdSize;
  if (nam_msg_build(q, room, NAM_MAGIC_QUERY, c->version, s->seq) != 0) return NAM_E_UNEXPECTED;
  put_be32(q + kQueryMark, 1);
  const uint32_t name_len = static_cast<uint32_t>(strnlen(req->service, NAM_NAME_SIZE));
  const uint32_t group_len = req->group != nullptr ? static_cast<uint32_t>(strnlen(req->group, NAM_NAME_SIZE)) : 0;
  // Each text field holds a terminator, then pads to 4: "ABC" takes 4 bytes and "ABCD" takes 8.
  const uint32_t name_field = round4(name_len + 1);
  const uint32_t group_field = req->group != nullptr ? round4(group_len + 1) : 0;
  const bool send_id = (req->flags & NAM_REQ_SEND_ID) != 0 && req->service_id != nullptr;
  const uint32_t item_len = NAM_ITEM_HEADER + name_field + group_field + (send_id ? kIdSize : 0);
  if (NAM_HEADER_SIZE + item_len > room) return NAM_E_UNEXPECTED;
  uint8_t* item = q + NAM_HEADER_SIZE;
  // Zero-filling the item supplies the terminators and padding that memcpy leaves unwritten.
  memset(item, 0, item_len);
  uint32_t at = NAM_ITEM_HEADER;
  put_be16(item + kItemNameOff, static_cast<uint16_t>(at));
  put_be16(item + kItemNameLen, static_cast<uint16_t>(name_field));
  memcpy(item + at, req->service, name_len);
  at += name_field;
  if (req->group != nullptr) {
    put_be16(item + kItemGroupOff, static_cast<uint16_t>(at));
    put_be16(item + kItemGroupLen, static_cast<uint16_t>(group_field));
    memcpy(item + at, req->group, group_len);
    at += group_field;
  }
  if (send_id) {
    put_be16(item + kItemIdOff, static_cast<uint16_t>(at));
    put_be32(item + at, *req->service_id);
    at += kIdSize;
  }
  put_be16(item + kItemLen, static_cast<uint16_t>(item_len));
  put_be32(item + kItemFlags, req->flags);
  const uint32_t query_len = NAM_HEADER_SIZE + item_len;
  put_be32(q, query_len);
  put_be32(s->send, query_len);
  // For a query length of 70, the padded length is 72, the trailer sits at byte 76, and 80 bytes
  // are sent.
  const uint32_t padded = round4(query_len);
  memset(q + query_len, 0, padded - query_len);
  s->send[kIdSize + padded] = kQueryTrailer;
  memset(s->send + kIdSize + padded + 1, 0, kIdSize - 1);
  s->send_len = kIdSize + padded + kIdSize;
  return 0;
}

// Reads the answer of a query reply into the request; 0 found, -306 not
// registered, -308 any other result or a reply that does not hold it.
int32_t read_answer(nam_sess* s) {
  // Query replies carry a message header before the name-service message.
  const uint8_t* m = s->recv + kMsgHeader;
  const uint32_t msg_len = get_be32(m);
  if (msg_len < NAM_HEADER_SIZE + NAM_ITEM_HEADER) return NAM_E_UNEXPECTED;
  const uint8_t* item = m + NAM_HEADER_SIZE;
  const uint32_t item_len = get_be16(item + kItemLen);
  // The item must hold its own header and fit inside the message.
  if (item_len < NAM_ITEM_HEADER || NAM_HEADER_SIZE + item_len > msg_len) return NAM_E_UNEXPECTED;
  const int32_t result = static_cast<int32_t>(get_be32(item + kItemResult));
  nam_req* req = s->req;
  if (result == NAM_NOT_REGISTERED_REPLY) {
    req->result = NAM_E_NOT_REGISTERED;
    return NAM_E_NOT_REGISTERED;
  }
  if (result != 0) return NAM_E_UNEXPECTED;
  const uint32_t rec_off = get_be16(item + kItemRecordOff);
  // The record must lie wholly inside the item; only its family field is converted from
  // big-endian, and the rest is copied raw.
  if (rec_off == 0 || rec_off + NAM_RECORD_SIZE > item_len) return NAM_E_UNEXPECTED;
  if (req->service_id != nullptr) *req->service_id = get_be32(m + kServiceIdField);
  memcpy(req->record, item + rec_off, NAM_RECORD_SIZE);
  req->record->family = get_be16(item + rec_off + offsetof(nam_record, family));
  const uint32_t info_off = get_be16(item + kItemInfoOff);
  if (req->info != nullptr) {
    memset(req->info, 0, NAM_INFO_SIZE);
    if (info_off != 0) {
      if (info_off >= item_len) return NAM_E_UNEXPECTED;
      // Info is zeroed first and then copied, up to its size or the end of the item, whichever is
      // smaller, so short info leaves trailing zeros.
      memcpy(req->info, item + info_off, std::min(NAM_INFO_SIZE, item_len - info_off));
    }
  }
  req->result = 0;
  return 0;
}

// Besides the header checks, the reply must echo this client's own record, or it returns -3. The
// server record that follows then becomes the name server, with its family converted to host
// order.
int32_t check_registration(nam_sess* s, nam_cntl* c, uint32_t* got_version) {
  int32_t rc = nam_msg_parse(s->recv, s->recv_len, NAM_MAGIC_REG, c->version, s->seq, got_version);
  if (rc != 0) return rc;
  if (s->recv_len < kRecordOffset + NAM_RECORD_SIZE) return -1;
  if (memcmp(s->recv + kOwnOffset, &c->own, NAM_RECORD_SIZE) != 0) return -3;
  memcpy(&c->name_server, s->recv + kRecordOffset, NAM_RECORD_SIZE);
  c->name_server.family = get_be16(s->recv + kRecordOffset + offsetof(nam_record, family));
  return 0;
}

// Each query starts with a fresh retry count. A build failure finishes in the open state, without
// sending anything.
void post_query(nam_sess* s, nam_cntl* c, const nam_record& to) {
  s->retry = 0;
  if (build_query(s, c) != 0) {
    finish(s, NAM_E_UNEXPECTED, NAM_ST_OPEN);
    return;
  }
  sockaddr_in a = addr_of_record(to);
  nam_post_event(s, NAM_STEP_SEND_MSG, &a);
  s->state = NAM_ST_QUERY_SENT;
  s->result = 0;
}

// A cache hit ends the lookup with no traffic. An indirect lookup prefers the direct server when
// it has an address. With no address at all, it finishes NOT_UP with retries marked used up.
void nam_lookup(nam_sess* s, nam_cntl* c, bool indirect) {
  if (nam_cache_find(c, s->req) == 0) {
    finish(s, 0, NAM_ST_OPEN);
    return;
  }
  const nam_record& to = indirect && c->direct_server.addr != 0 ? c->direct_server : c->name_server;
  if (to.addr == 0) {
    s->retry = kRetries;
    finish(s, NAM_E_NOT_UP, NAM_ST_OPEN);
    return;
  }
  post_query(s, c, to);
}

void version_error(uint32_t own, uint32_t got) {
  clt_errlog_msg(kMsgVersion, "NAME SERVICE", static_cast<unsigned long>(own), static_cast<unsigned long>(got));
}

// A build failure closes the socket and finishes closed; otherwise the registration datagram goes
// to reg_target.
void post_registration(nam_sess* s, nam_cntl* c, int32_t state) {
  if (build_registration(s, c) != 0) {
    close_socket(s);
    finish(s, NAM_E_UNEXPECTED, NAM_ST_CLOSED);
    return;
  }
  nam_post_event(s, NAM_STEP_SEND_DGRAM, &c->reg_target);
  s->state = state;
  s->result = 0;
}

// Only actions 0, 1, 2 and 8 may run with no control block. Case 0 creates the block when absent,
// while 2 and 8 free it through drop.
int32_t nam_act(int32_t action, nam_sess* s) {
  nam_cntl* c = cntl_of();
  if (c == nullptr && action != 0 && action != 1 && action != 2 && action != 8) return NAM_E_UNEXPECTED;
  uint32_t got_version = 0;
  switch (action) {
    case 0: {
      s->sock = -1;
      if (c == nullptr) {
        const int32_t rc = nam_cache_open();
        c = cntl_of();
        if (rc != 0 || c == nullptr) {
          finish(s, rc != 0 ? rc : NAM_E_UNEXPECTED, NAM_ST_CLOSED);
          return 0;
        }
      }
      // An address already set by nam_setup_hosts means no registration is needed.
      if (c->name_server.addr != 0) {
        finish(s, 0, NAM_ST_OPEN);
        return 0;
      }
      sockaddr_in own{};
      own.sin_family = AF_INET;
      const int32_t sock = com_open(COM_OPEN_BIND, &own);
      if (sock < 0) {
        const int32_t rc = sock == COM_E_SOCKETS ? reason("RESOURCE", NAM_E_RESOURCE, __LINE__)
                           : sock == COM_E_NOBUFS ? reason("MEMORY", NAM_E_MEMORY, __LINE__)
                                                  : reason("UNEXPECT", NAM_E_UNEXPECTED, __LINE__);
        finish(s, rc, NAM_ST_CLOSED);
        nam_cache_close();
        return 0;
      }
      s->sock = sock;
      c->own = own;
      post_registration(s, c, NAM_ST_REG_SENT);
      // A registration that failed to build has already finished, so the block just created is
      // freed again.
      if (s->step == NAM_STEP_FINISH) nam_cache_close();
      return 0;
    }
    case 1:
      s->result = NAM_E_STATE;
      nam_post_event(s, NAM_STEP_FINISH, nullptr);
      return 0;
    case 2:
      finish(s, NAM_E_UNEXPECTED, NAM_ST_CLOSED);
      drop(s);
      return 0;
    case 3:
    case 7:
    case 17:
    case 21: {
      // Actions 3 and 17 resend the registration, while 7 and 21 keep waiting for a reply. Actions
      // 17 and 21 belong to re-registration from the open state. With retries used up, the socket
      // closes with NOT_UP, and only the first-registration path frees the block.
      const bool resend = action == 3 || action == 17;
      const bool open_state = action >= 17;
      if (s->retry < kRetries) {
        ++s->retry;
        if (resend) {
          post_registration(s, c, open_state ? NAM_ST_REREG_SENT : NAM_ST_REG_SENT);
        } else {
          nam_post_event(s, NAM_STEP_RECV_DGRAM, nullptr);
          s->state = open_state ? NAM_ST_REREG_WAIT : NAM_ST_REG_WAIT;
          s->result = 0;
        }
        return 0;
      }
      close_socket(s);
      finish(s, NAM_E_NOT_UP, open_state ? NAM_ST_OPEN : NAM_ST_CLOSED);
      if (!open_state) drop(s);
      return 0;
    }
    case 4:
      close_socket(s);
      finish(s, s->result, NAM_ST_CLOSED);
      drop(s);
      return 0;
    case 5:
    case 19:
      nam_post_event(s, NAM_STEP_RECV_DGRAM, nullptr);
      s->state = action == 5 ? NAM_ST_REG_WAIT : NAM_ST_REREG_WAIT;
      s->result = 0;
      return 0;
    case 6:
    case 20: {
      const int32_t rc = check_registration(s, c, &got_version);
      // A -3 result (wrong sequence, or a reply that does not echo this client's record) counts as
      // a stray reply, and the session waits again through 7 or 21. A version mismatch is logged.
      // A failed re-registration stays open, but a failed first registration goes through action 2
      // and is dropped.
      if (rc == -3) return nam_act(action == 6 ? 7 : 21, s);
      if (rc != 0) {
        if (rc == -2) version_error(c->version, got_version);
        if (action == 20) {
          close_socket(s);
          finish(s, NAM_E_UNEXPECTED, NAM_ST_OPEN);
          return 0;
        }
        return nam_act(2, s);
      }
      close_socket(s);
      // A re-registration made for a pending request goes on to query the name server just
      // learned.
      if (action == 20 && s->req != nullptr) {
        post_query(s, c, c->name_server);
        return 0;
      }
      finish(s, 0, NAM_ST_OPEN);
      return 0;
    }
    case 8:
      finish(s, 0, NAM_ST_CLOSED);
      drop(s);
      return 0;
    case 9:
    case 22:
      if (s->req == nullptr) return nam_act(10, s);
      nam_lookup(s, c, action == 22);
      return 0;
    case 10:
      finish(s, NAM_E_UNEXPECTED, NAM_ST_OPEN);
      return 0;
    case 11:
      if (s->req == nullptr || nam_cache_delete(c, s->req) != 0) return nam_act(10, s);
      finish(s, 0, NAM_ST_OPEN);
      return 0;
    case 12:
      s->retry = kRetries;
      finish(s, NAM_E_NOT_UP, NAM_ST_OPEN);
      return 0;
    case 13:
      finish(s, s->result, NAM_ST_OPEN);
      return 0;
    case 14:
      nam_post_event(s, NAM_STEP_RECV_MSG, nullptr);
      s->state = NAM_ST_QUERY_WAIT;
      s->result = 0;
      return 0;
    case 15: {
      const int32_t rc = nam_msg_parse(s->recv, s->recv_len, NAM_MAGIC_QUERY, c->version, s->seq, &got_version);
      // A reply with a stale sequence is skipped by waiting again through action 16. "Not
      // registered" is passed to the caller, and a good answer is cached before finishing.
      if (rc == -3) return nam_act(16, s);
      if (rc != 0) {
        if (rc == -2) version_error(c->version, got_version);
        return nam_act(10, s);
      }
      const int32_t answer = read_answer(s);
      if (answer == NAM_E_NOT_REGISTERED) {
        finish(s, NAM_E_NOT_REGISTERED, NAM_ST_OPEN);
        return 0;
      }
      if (answer != 0) return nam_act(10, s);
      nam_cache_add(c, s->req);
      finish(s, 0, NAM_ST_OPEN);
      return 0;
    }
    case 16:
      if (s->retry < kRetries) {
        ++s->retry;
        nam_post_event(s, NAM_STEP_RECV_MSG, nullptr);
        s->state = NAM_ST_QUERY_WAIT;
        s->result = 0;
        return 0;
      }
      finish(s, NAM_E_NOT_UP, NAM_ST_OPEN);
      return 0;
    case 18:
      close_socket(s);
      finish(s, s->result, NAM_ST_OPEN);
      return 0;
    default:
      return NAM_E_UNEXPECTED;
  }
}

// Checks made by the handler after a receive step: length and magic only.
int32_t received_check(nam_sess* s) {
  // Registration replies are bare datagrams; query replies sit behind a message header. A wrong
  // magic changes the event rather than failing, and the length word must fit within the bytes
  // received.
  const bool dgram = s->event == NAM_EV_REG_REPLY;
  const uint32_t at = dgram ? 0 : kMsgHeader;
  if (s->recv_len < at + NAM_HEADER_SIZE) return NAM_E_UNEXPECTED;
  const uint8_t* m = s->recv + at;
  const uint32_t magic = get_be32(m + 4);
  if (magic != (dgram ? NAM_MAGIC_REG : NAM_MAGIC_QUERY)) {
    s->event = NAM_EV_WRONG_MAGIC;
    return 0;
  }
  if (get_be32(m) > s->recv_len - at) return NAM_E_UNEXPECTED;
  return 0;
}

// A session for one library call, its state taken from the control block.
void session_start(nam_sess* s, nam_req* req) {
  memset(s, 0, sizeof *s);
  s->send_size = NAM_SEND_SIZE;
  s->recv_size = NAM_RECV_SIZE;
  s->req = req;
  s->sock = -1;
  nam_cntl* c = cntl_of();
  clt_rpc_ctx ctx = clt_rpc_cur();
  const int32_t connect_wait = ctx.env != nullptr ? ctx.env->connectwaittime : 0;
  // For example, connectwaittime 0 gives a wait of 120.
  s->wait = connect_wait == 0 ? kWaitDefault : connect_wait;
  if (c != nullptr) {
    s->state = c->state;
    s->sock = c->sock;
    s->seq = c->seq;
  }
}

// Does nothing when the session freed the block, so no state survives a dropped session.
void session_end(nam_sess* s) {
  nam_cntl* c = cntl_of();
  if (c == nullptr) return;
  c->state = s->state;
  c->sock = s->sock;
  c->seq = s->seq;
}

// An error from the handler wins; otherwise the result the actions left in the session is
// returned.
int32_t run(int32_t event, nam_req* req) {
  nam_sess s;
  session_start(&s, req);
  s.event = event;
  int32_t rc = nam_handle(&s);
  session_end(&s);
  return rc != 0 ? rc : s.result;
}

}  // namespace

// Rejects an unknown magic, a zero version, a small buffer or null. The length word is set to the
// bare header size for callers to overwrite, and the query mark is 1 only for queries.
int32_t nam_msg_build(uint8_t* buf, uint32_t size, uint32_t magic, uint32_t version, uint32_t seq) {
  if ((magic != NAM_MAGIC_REG && magic != NAM_MAGIC_QUERY && magic != NAM_MAGIC_U) || version == 0 ||
      size < NAM_HEADER_SIZE || buf == nullptr) {
    return NAM_E_ARG;
  }
  memset(buf, 0, NAM_HEADER_SIZE);
  put_be32(buf, NAM_HEADER_SIZE);
  put_be32(buf + 4, magic);
  put_be32(buf + 8, version);
  put_be32(buf + kQueryMark, magic == NAM_MAGIC_QUERY ? 1 : 0);
  put_be32(buf + kSeqField, seq);
  return 0;
}

// Checks run in a fixed order: length (-1), then version (-2, reporting the version found), then
// sequence (-3), then magic (-7). A version mismatch is therefore reported even when the sequence
// is also wrong.
int32_t nam_msg_parse(const uint8_t* buf, uint32_t len, uint32_t magic, uint32_t version, uint32_t seq,
                      uint32_t* got_version) {
  const uint32_t at = magic == NAM_MAGIC_REG ? 0 : kMsgHeader;
  if (len < at + NAM_HEADER_SIZE) return -1;
  const uint8_t* m = buf + at;
  if (len - at < get_be32(m)) return -1;
  const uint32_t v = get_be32(m + 8);
  if (v != version) {
    if (got_version != nullptr) *got_version = v;
    return -2;
  }
  if (get_be32(m + kSeqField) != seq) return -3;
  if (get_be32(m + 4) != magic) return -7;
  return 0;
}

// Copies the full size of step_addr, so the data must be at least a sockaddr_in, as every caller
// passes.
void nam_post_event(nam_sess* sess, int32_t step, const void* data) {
  sess->step = step;
  if (data != nullptr) memcpy(&sess->step_addr, data, sizeof sess->step_addr);
}

// A state or event outside the table is refused rather than indexed.
int32_t nam_act1_dispatch(int32_t state, int32_t event, nam_sess* sess) {
  if (state < 0 || state >= NAM_STATES || event < 0 || event >= NAM_EVENTS) return NAM_E_UNEXPECTED;
  return nam_act(kNamActions[state][event], sess);
}

// Each known step returns 0 and reports its outcome through the event and result, so failures
// travel through the action table; only an unknown step returns an error.
int32_t nam_run_event(nam_sess* s) {
  clt_rpc_ctx ctx = clt_rpc_cur();
  switch (s->step) {
    case NAM_STEP_SEND_DGRAM: {
      const int32_t rc = com_sendto(s->sock, &s->step_addr, s->send, s->send_len);
      if (rc >= 0) {
        s->event = NAM_EV_SENT;
        return 0;
      }
      s->event = NAM_EV_FAILURE;
      s->result = rc == COM_E_NETWORK  ? reason("NETWORK", NAM_E_NETWORK, __LINE__)
                  : rc == COM_E_SOCKETS ? reason("RESOURCE", NAM_E_RESOURCE, __LINE__)
                  : rc == COM_E_NOBUFS  ? reason("MEMORY", NAM_E_MEMORY, __LINE__)
                                        : reason("UNEXPECT", NAM_E_UNEXPECTED, __LINE__);
      return 0;
    }
    case NAM_STEP_RECV_DGRAM: {
      const com_wait w{s->wait, 0};
      sockaddr_in from{};
      // A timeout becomes NO_ANSWER rather than FAILURE, which lets the table retry.
      const int32_t rc = com_rcvfrom(s->sock, &from, s->recv, s->recv_size, &w);
      if (rc >= 0) {
        s->recv_len = static_cast<uint32_t>(rc);
        s->event = NAM_EV_REG_REPLY;
        return 0;
      }
      s->event = NAM_EV_FAILURE;
      switch (rc) {
        case COM_E_CANCELLED:
          clt_errlog_msg(kMsgCanceled);
          s->result = NAM_E_CANCELLED;
          break;
        case COM_E_NETWORK: s->result = reason("NETWORK", NAM_E_NETWORK, __LINE__); break;
        case COM_E_TIMEOUT:
          s->event = NAM_EV_NO_ANSWER;
          s->result = reason("TIME OUT", NAM_E_NOT_UP, __LINE__);
          break;
        case COM_E_SOCKETS: s->result = reason("RESOURCE", NAM_E_RESOURCE, __LINE__); break;
        case COM_E_NOBUFS: s->result = reason("MEMORY", NAM_E_MEMORY, __LINE__); break;
        default: s->result = reason("UNEXPECT", NAM_E_UNEXPECTED, __LINE__); break;
      }
      return 0;
    }
    case NAM_STEP_SEND_MSG: {
      com_piece piece{s->send, s->send_len};
      const int32_t rc = pd_clt_send(&s->step_addr, PD_SVC_NAME, &piece, 1, nullptr, 0, PD_SEND_ONLY);
      s->event = NAM_EV_FAILURE;
      switch (rc) {
        case 0: s->event = NAM_EV_SENT; break;
        case PD_E_REFUSED:
          s->event = NAM_EV_NO_ANSWER;
          s->result = reason("TIME OUT", NAM_E_NOT_UP, __LINE__);
          break;
        case PD_E_CANCELLED:
          clt_errlog_msg(kMsgCanceled);
          s->result = NAM_E_CANCELLED;
          break;
        case PD_E_NETWORK: s->result = reason("NETWORK", NAM_E_NETWORK, __LINE__); break;
        case PD_E_MEMORY: s->result = reason("MEMORY", NAM_E_MEMORY, __LINE__); break;
        default: s->result = reason("UNEXPECT", NAM_E_UNEXPECTED, __LINE__); break;
      }
      return 0;
    }
    case NAM_STEP_RECV_MSG: {
      com_piece piece{s->recv, s->recv_size};
      sockaddr_in from{};
      const int32_t rc = pd_clt_recv(&from, &piece, 1, s->wait, 0);
      s->recv_len = piece.len;
      // A reply is taken as the name service's only when its first word is the service id;
      // otherwise it counts as wrong magic.
      const bool ours = piece.len >= 4 && get_be32(s->recv) == PD_SVC_NAME;
      s->event = NAM_EV_FAILURE;
      if (rc == 0) {
        s->event = ours ? NAM_EV_QUERY_REPLY : NAM_EV_WRONG_MAGIC;
        return 0;
      }
      if (rc == PD_E_SERVER_ERROR && ours) {
        // The server code is the word after the message header; a reply too short to hold it falls
        // to the final branch. Codes -640, -642 down to -2413, and -2457 map to NOT_UP. Codes
        // -2472, -2474 and -2475 mark the front end lost, keeping the first reason recorded, 1, 3
        // or 4.
        const int32_t code =
            piece.len >= kMsgHeader + 4 ? pd_clt_server_code(static_cast<int32_t>(get_be32(s->recv + kMsgHeader)))
                                        : PD_E_UNEXPECTED;
        if (code == -641) {
          s->result = reason("NETWORK", NAM_E_NETWORK, __LINE__);
        } else if (code == -640 || (code <= -642 && code >= -2413) || code == -2457) {
          s->result = reason("TIME OUT", NAM_E_NOT_UP, __LINE__);
        } else if (code == PD_E_BUSY) {
          if (ctx.conn != nullptr) ctx.conn->busy = 1;
          s->result = reason("NETWORK", NAM_E_NETWORK, __LINE__);
        } else if (code == -2417) {
          s->result = reason("MEMORY", NAM_E_MEMORY, __LINE__);
        } else if (code == -2472 || code == -2474 || code == -2475) {
          if (ctx.conn != nullptr) {
            ctx.conn->fes_lost = 1;
            if (ctx.conn->fes_lost_reason == 0) ctx.conn->fes_lost_reason = code == -2472 ? 1 : code == -2474 ? 3 : 4;
          }
          // The front end is lost: the lookup ends at once.
          s->event = NAM_EV_FAILURE;
          s->result = NAM_E_FES_LOST;
        } else {
          s->result = reason("UNEXPECT", NAM_E_UNEXPECTED, __LINE__);
        }
        return 0;
      }
      switch (rc) {
        // A truncated reply is handled like one with the wrong magic.
        case PD_E_TRUNCATED: s->event = NAM_EV_WRONG_MAGIC; s->result = NAM_E_NETWORK; break;
        case PD_E_TIMEOUT:
          s->event = NAM_EV_NO_ANSWER;
          s->result = NAM_E_NOT_UP;
          break;
        case PD_E_NETWORK: s->result = NAM_E_NETWORK; break;
        case PD_E_MEMORY: s->result = NAM_E_MEMORY; break;
        case PD_E_CANCELLED: s->result = NAM_E_CANCELLED; break;
        default: s->result = NAM_E_UNEXPECTED; break;
      }
      return 0;
    }
    default:
      return NAM_E_UNEXPECTED;
  }
}

// The step is cleared before each dispatch, so an action that posts nothing is caught as an error.
// Receive replies get their length and magic check before dispatch.
int32_t nam_handle(nam_sess* s) {
  for (;;) {
    if (s->step == NAM_STEP_RECV_DGRAM || s->step == NAM_STEP_RECV_MSG) {
      if ((s->event == NAM_EV_REG_REPLY || s->event == NAM_EV_QUERY_REPLY) && received_check(s) != 0) {
        return NAM_E_UNEXPECTED;
      }
    }
    s->step = NAM_STEP_NONE;
    if (nam_act1_dispatch(s->state, s->event, s) != 0) return NAM_E_UNEXPECTED;
    if (s->step == NAM_STEP_FINISH) return 0;
    if (s->step == NAM_STEP_NONE || nam_run_event(s) != 0) return NAM_E_UNEXPECTED;
  }
}

// The size is the entry offset plus one entry per configured cache slot, or no entries when the
// cache setting is 0 or less. The block is stored in the call before host setup so that
// nam_cache_close can free it on failure. Entries then join the free list in address order.
int32_t nam_cache_open(void) {
  clt_rpc_ctx ctx = clt_rpc_cur();
  if (ctx.call == nullptr) return NAM_E_UNEXPECTED;
  const int32_t count = ctx.env != nullptr && ctx.env->cache > 0 ? ctx.env->cache : 0;
  const uint32_t size = kNamEntriesOffset + sizeof(nam_cache_entry) * static_cast<uint32_t>(count);
  auto* c = static_cast<nam_cntl*>(cltmem_alloc(size, 0, kCltnamsvModule, __LINE__));
  if (c == nullptr) {
    clt_errlog_msg(PD_LOG_MEMORY, static_cast<unsigned long>(size), kCltnamsvModule, __LINE__);
    return NAM_E_MEMORY;
  }
  memset(c, 0, size);
  memcpy(c->eyecatcher, kEye, sizeof kEye);
  c->version = NAM_VERSION;
  c->size = size;
  c->sock = -1;
  c->reply_wait = ctx.env != nullptr && ctx.env->cwaittime != 0 ? ctx.env->cwaittime : -1;
  c->count = count;
  c->first_entry = count > 0 ? kNamEntriesOffset : 0;
  ctx.call->nam = c;
  if (nam_setup_hosts(c, 1) != 0) {
    nam_cache_close();
    return NAM_E_UNEXPECTED;
  }
  for (int32_t i = 0; i < count; ++i) {
    auto* e = reinterpret_cast<nam_cache_entry*>(nam_base(c) + kNamEntriesOffset + sizeof(nam_cache_entry) * i);
    push_back(c, &c->free_head, &c->free_tail, e);
  }
  return 0;
}

void nam_cache_close(void) {
  clt_rpc_ctx ctx = clt_rpc_cur();
  if (ctx.call == nullptr || ctx.call->nam == nullptr) return;
  cltmem_free(ctx.call->nam, kCltnamsvModule, __LINE__);
  ctx.call->nam = nullptr;
}

// A hit moves the entry to the front, which keeps the used list's tail as the least recently used.
int32_t nam_cache_find(nam_cntl* c, nam_req* req) {
  nam_cache_entry* e = find_entry(c, req);
  if (e == nullptr) return kNotFound;
  unlink(c, &c->used_head, &c->used_tail, e);
  push_front(c, &c->used_head, &c->used_tail, e);
  if (req->service_id != nullptr) *req->service_id = e->service_id;
  *req->record = e->record;
  if (req->info != nullptr) memcpy(req->info, e->info, NAM_INFO_SIZE);
  req->result = 0;
  return 0;
}

// Takes a free entry, or else evicts the least recently used one. Fields are zeroed before strncpy
// with size minus 1, so names always end in a terminator.
int32_t nam_cache_add(nam_cntl* c, const nam_req* req) {
  nam_cache_entry* e = entry_at(c, c->free_head);
  if (e != nullptr) {
    unlink(c, &c->free_head, &c->free_tail, e);
  } else {
    e = entry_at(c, c->used_tail);
    if (e == nullptr) return kNotFound;  // a cache of no entries keeps nothing
    unlink(c, &c->used_head, &c->used_tail, e);
  }
  e->service_id = req->service_id != nullptr ? *req->service_id : 0;
  memset(e->service, 0, sizeof e->service);
  memset(e->group, 0, sizeof e->group);
  strncpy(e->service, req->service, NAM_NAME_SIZE - 1);
  if (req->group != nullptr) strncpy(e->group, req->group, NAM_NAME_SIZE - 1);
  e->record = *req->record;
  if (req->info != nullptr) memcpy(e->info, req->info, NAM_INFO_SIZE); else memset(e->info, 0, NAM_INFO_SIZE);
  e->flags = req->flags;
  e->generation = c->name_port;
  push_front(c, &c->used_head, &c->used_tail, e);
  return 0;
}

// The freed entry goes to the back of the free list.
int32_t nam_cache_delete(nam_cntl* c, const nam_req* req) {
  // Dropping an answer that is not cached leaves nothing to do.
  nam_cache_entry* e = find_entry(c, req);
  if (e == nullptr) return 0;
  unlink(c, &c->used_head, &c->used_tail, e);
  push_back(c, &c->free_head, &c->free_tail, e);
  return 0;
}

// A changed name port, or mode 1, resets the direct server to that port. The front-end host and
// its port take precedence over the plain host and the name port. A resolved host becomes the name
// server and, without a front end, also the direct server. With no host, registration is broadcast
// on the chosen port.
int32_t nam_setup_hosts(nam_cntl* c, int32_t mode) {
  clt_rpc_ctx ctx = clt_rpc_cur();
  const uint16_t name_port = ctx.env != nullptr ? ctx.env->name_port : 0;
  if (c->name_port != name_port || mode == 1) {
    c->name_port = name_port;
    c->direct_server = nam_record{};
    c->direct_server.port = htons(name_port);
    c->host_port = ctx.env != nullptr ? ctx.env->fes_port : 0;
  }
  const bool fes = ctx.env != nullptr && ctx.env->fes_host[0] != '\0';
  const char* host = ctx.env == nullptr ? "" : fes ? ctx.env->fes_host : ctx.env->host;
  const uint16_t port = fes ? c->host_port : name_port;
  if (host[0] != '\0') {
    uint32_t addr = 0;
    if (com_hostaddr(host, &addr) != 0) {
      clt_errlog_msg(PD_LOG_ENV, "PDHOST", "NET ENVIRONMENT");
      return NAM_E_UNEXPECTED;
    }
    c->name_server = nam_record{};
    c->name_server.addr = addr;
    c->name_server.family = AF_INET;
    c->name_server.port = htons(port);
    if (!fes) {
      c->direct_server = c->name_server;
      c->direct_server.port = htons(name_port);
    }
    c->reg_target = addr_of_record(c->name_server);
    return 0;
  }
  c->reg_target = sockaddr_in{};
  c->reg_target.sin_family = AF_INET;
  c->reg_target.sin_port = htons(port);
  uint32_t broadcast = 0;
  if (com_broadcast_addr(&broadcast) != 0) return NAM_E_UNEXPECTED;
  c->reg_target.sin_addr.s_addr = broadcast;
  return 0;
}

// Any nonzero flags are refused before a session runs.
int32_t nam_open(int32_t flags) {
  nam_mdl(kNamEvOpen, CLT_TRC_ENTRY, 0);
  if (flags != 0) {
    nam_mdl(kNamEvOpen, CLT_TRC_EXIT, NAM_E_ARG);
    return NAM_E_ARG;
  }
  const int32_t rc = run(NAM_EV_OPEN, nullptr);
  nam_mdl(kNamEvOpen, CLT_TRC_EXIT, rc);
  return rc;
}

// With no control block, there is nothing to close, and NAM_E_MEMORY is returned.
int32_t nam_close(int32_t flags) {
  nam_mdl(kNamEvClose, CLT_TRC_ENTRY, 0);
  int32_t rc = NAM_E_ARG;
  if (flags == 0) rc = cntl_of() == nullptr ? NAM_E_MEMORY : run(NAM_EV_CLOSE, nullptr);
  nam_mdl(kNamEvClose, CLT_TRC_EXIT, rc);
  return rc;
}

// Flag bit 1 first drops any cached answer, then looks the name up afresh. The caller's address is
// written only on success.
int32_t nam_lookup(const char* service, const char* group, nam_address* addr, uint8_t* info, int32_t flags) {
  nam_mdl(kEvLookup, CLT_TRC_ENTRY, 0);
  if ((flags & ~1) != 0 || service == nullptr || addr == nullptr) {
    nam_mdl(kEvLookup, CLT_TRC_EXIT, NAM_E_ARG);
    return NAM_E_ARG;
  }
  nam_record record{};
  uint32_t id = 0;
  nam_req req{service, group, &id, &record, info, 0, 0};
  int32_t rc = 0;
  if ((flags & 1) != 0) rc = run(NAM_EV_DROP, &req);
  if (rc == 0) rc = run(NAM_EV_LOOKUP, &req);
  if (rc == 0) *addr = nam_address{record.family, record.port, record.addr};
  nam_mdl(kEvLookup, CLT_TRC_EXIT, rc);
  return rc;
}

// The first reserved argument is ignored, while the second must be null.
int32_t nam_indirect_lookup(const char* name, const char* group, const char* service, void* reserved,
                            nam_address* addr, uint8_t* info, void* reserved2) {
  (void)reserved;
  nam_mdl(kEvIndirect, CLT_TRC_ENTRY, 0);
  if (name == nullptr || service == nullptr || addr == nullptr || reserved2 != nullptr) {
    nam_mdl(kEvIndirect, CLT_TRC_EXIT, NAM_E_ARG);
    return NAM_E_ARG;
  }
  clt_rpc_ctx ctx = clt_rpc_cur();
  if (ctx.conn != nullptr) ctx.conn->state = (ctx.conn->state | kLookupBitsStart) & ~static_cast<uint32_t>(kLookupBitsEnd);
  nam_record record{};
  uint32_t id = 0;
  nam_req req{name, group, &id, &record, info, 0, 0};
  const int32_t rc = run(NAM_EV_INDIRECT, &req);
  if (rc == 0) *addr = nam_address{record.family, record.port, record.addr};
  if (ctx.conn != nullptr) ctx.conn->state |= kLookupBitsEnd;
  nam_mdl(kEvIndirect, CLT_TRC_EXIT, rc);
  return rc;
}
