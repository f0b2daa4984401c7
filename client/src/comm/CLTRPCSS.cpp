/*
 * Runs the client side of an RPC session: it opens a per-call session record and a staging buffer,
 * sends each call, receives its reply, and reaches the name and connection-state services.
 * pd_clt_open must succeed before pd_clt_call or the service calls, and pd_clt_close_session
 * undoes the open in reverse order. A call flows from pd_clt_call through pd_clt_exchange. The
 * exchange builds either a routing prefix with a call header or, once a server has kept the
 * session, a compact block. It then finds the peer, sends the request and loops on receives until
 * a reply header carries the call's sequence number. Session state (last_seq, kept, server) and
 * the contexts from clt_rpc_cur and clt_com_cur are shared by all of these paths.
 */
#include "CLTRPCSS.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "zk_bytes.h"
#include "CLTCNTL.h"
#include "CLTCOMCTX.h"
#include "CLTENV.h"
#include "CLTFRAME.h"
#include "zk_loghook.h"
#include "CLTMEM.h"
#include "zk_codes.h"
#include "zk_seam.h"
#include "CLTTACT.h"
#include "CLTTRCDT.h"
#include "CLTUTL.h"
#include "CLTUTLEV.h"

// A table of name-service entry points, value-initialised to null pointers. The wrappers below
// test each pointer before calling it, so an entry left unset yields NAM_E_UNEXPECTED.
clt_rpc_name_services clt_rpc_nam_svc{};

namespace {

// Without a name service a lookup fails as an unexpected answer would.
int32_t name_open(int32_t flags) {
  return clt_rpc_nam_svc.open != nullptr ? clt_rpc_nam_svc.open(flags) : NAM_E_UNEXPECTED;
}

// With no close function installed, this does nothing.
void name_close(int32_t flags) {
  if (clt_rpc_nam_svc.close != nullptr) clt_rpc_nam_svc.close(flags);
}

int32_t name_lookup(const char* service, const char* group, nam_address* addr, uint8_t* info, int32_t flags) {
  if (clt_rpc_nam_svc.lookup == nullptr) return NAM_E_UNEXPECTED;
  return clt_rpc_nam_svc.lookup(service, group, addr, info, flags);
}

// The two reserved pointers are passed through unchanged to the installed function.
int32_t name_indirect_lookup(const char* name, const char* group, const char* service, void* reserved,
                             nam_address* addr, uint8_t* info, void* reserved2) {
  if (clt_rpc_nam_svc.indirect_lookup == nullptr) return NAM_E_UNEXPECTED;
  return clt_rpc_nam_svc.indirect_lookup(name, group, service, reserved, addr, info, reserved2);
}

// kMsgParam takes the function name and the offending item. kMsgInfo takes a type and a detail and
// reports failed inner operations here.
constexpr const char* kMsgParam = "KFPZ02404-E Parameter error, func=%s, item=%s\n";
constexpr const char* kMsgInfo = "KFPZ03000-I Error information, type=%s, inf=%s\n";

// Copied with sizeof, so all 8 bytes, the terminating null included, fill the session eyecatcher.
constexpr char kSessEye[8] = "##vrpcx";
// A service whose name does not begin with this prefix resets main->funccode in pd_clt_call.
constexpr char kSqlPrefix[] = "p_f_sqa";
// Compared in full against the service name. A match selects the connect route kinds and allows
// the request to be rebuilt after a name lookup.
constexpr char kConnectFunction[] = "p_f_sqa_cconnect";
constexpr char kSqlService[] = "_pdscd";
// Compared over strlen bytes, without its null, at kMarkOffset of a long reply header in
// keep_retry_wait.
constexpr char kServerMark[] = "Marlo70";

// Stored little-endian at byte 8 of the session's address record.
constexpr uint32_t kAddrFamilyField = 0x1000000;
constexpr uint16_t kFamily4096 = 4096;
constexpr uint16_t kFamilyShm = 8;
// Written as the route port when the fixed front end of PDSERVICEPORT is used instead of a lookup.
constexpr uint16_t kNoLookupPort = 0xFFFF;
// Used when connectwaittime is 0 or there is no environment. For example, 0 gives 300 and 45 gives
// 45.
constexpr int32_t kConnectWaitDefault = 300;

// Routing prefix and call header fields.
constexpr uint32_t kRoutePort = 32;
constexpr uint32_t kRouteKind = 34;
constexpr uint32_t kRouteFound = 38;
constexpr uint32_t kRouteWord = 40;
constexpr uint32_t kRouteOne = 44;
constexpr uint32_t kRouteThree = 45;
constexpr uint32_t kRouteLength = 48;
constexpr uint32_t kRouteWordValue = 112;
// Two fixed words, written big-endian, that open the call header at PD_ROUTE_SIZE within
// call_block.
constexpr uint32_t kCallWord0 = 0x30039;
constexpr uint32_t kCallWord1 = 0x10100;
constexpr uint32_t kCallName = 8;
constexpr uint32_t kCallCapacity = 44;
constexpr uint32_t kCallFlags = 52;
constexpr uint32_t kCallSeq = 56;
constexpr uint32_t kCallAddr = 60;
constexpr uint32_t kCallExt = 76;
constexpr uint32_t kCallPid = 236;
constexpr uint32_t kCallWatch = 240;
constexpr uint32_t kCallN = 244;
constexpr uint32_t kCall2 = 245;
constexpr uint32_t kCallReqcode = 246;
constexpr uint32_t kCallGrp = 247;
constexpr uint32_t kCallExtPresent = 248;
// Offsets and bits within the extension area that starts at kCallExt of the call header. The bits
// are OR'd into ext[kExtBits].
constexpr uint32_t kExtWord = 0x10100;
constexpr uint32_t kExtWait = 13;
constexpr uint32_t kExtBits = 14;
constexpr uint8_t kExtBitQueuing = 1;
constexpr uint8_t kExtBitLoopback = 2;
constexpr uint8_t kExtBitShm = 4;
// Route kinds written only for the connect function. kKindConnectNoFes wins over kKindConnectApp,
// and any other service gets 0.
constexpr uint16_t kKindConnect = 0x0100;
constexpr uint16_t kKindConnectApp = 0x1000;
constexpr uint16_t kKindConnectNoFes = 0x0110;
// Values for route[kRouteFound]: found through the name service, or the fixed front end chosen by
// srvtype.
constexpr uint8_t kFoundByName = 0;
constexpr uint8_t kFoundFixed = 1;
constexpr uint8_t kFoundFixedType1 = 2;

// Compact call block fields.
constexpr uint32_t kCompactName = 40;
constexpr uint32_t kCompactCapacity = 72;
constexpr uint32_t kCompactFlags = 80;
constexpr uint32_t kCompactSeq = 84;

// Reply header words.
constexpr int kWordService = 0;
// These are indices of 4-byte words, multiplied by 4 when read. For example, kWordSeq 24 is byte
// 96.
constexpr int kWordId = 4;
constexpr int kWordShortMark = 9;
constexpr int kWordShortSeq = 10;
constexpr int kWordShortStatus = 11;
constexpr int kWordShortValue = 12;
constexpr int kWordShortWait = 13;
constexpr int kWordSeq = 24;
constexpr int kWordStatus = 25;
constexpr int kWordValue = 54;
constexpr int kWordWait = 58;
// Unlike the word indices, these are byte offsets into the reply header.
constexpr uint32_t kMarkOffset = 236;
constexpr uint32_t kShmAnswer = 64;
constexpr uint32_t kShmObject = 66;
constexpr uint16_t kShmAccepted = 8;
// Word indices copied, in this order, into com.conn->reply_values from long-form replies only. For
// example, reply_values[0] comes from byte 96.
constexpr int kSavedWords[CLT_REPLY_VALUES] = {24, 54, 10, 4, 1};

// Control-block bits.
constexpr uint32_t kCallRunning = 1u << 16;
constexpr uint32_t kCallDone = 1u << 17;
// Compared with the second big-endian word of the reply's second piece in a state-ask exchange.
constexpr int32_t kRdmReplyOk = 100;

// Module-trace events.
constexpr uint32_t kRpcEvOpen = 0x180001;
constexpr uint32_t kRpcEvClose = 0x180002;
constexpr uint32_t kEvCall = 0x180003;

// Fields in the client's order: little-endian on the wire.
uint32_t word(const uint8_t* header, int n) { return get_be32(header + 4 * n); }

// Records only when the common call context has module tracing on. At most 8 bytes of the name
// fill words 0–1, with no terminator needed since the words start zeroed. The result goes into
// word 2 only on exit. For example, "pd_call" uses 7 bytes, and the 8th stays 0.
void rpc_mdl(uint32_t event, uint16_t phase, const char* name, int32_t result) {
  clt_com_ctx com = clt_com_cur();
  if (com.call == nullptr || com.call->mdl_trace_on == 0) return;
  uint32_t words[3] = {};
  memcpy(words, name, std::min<size_t>(strlen(name), sizeof words[0] * 2));
  if (phase == CLT_TRC_EXIT) words[2] = static_cast<uint32_t>(result);
  clt_trc_mdl(event, phase, words);
}

// Logs the exit record and passes the result through, so callers can write return traced(...).
int32_t traced(uint32_t event, const char* name, int32_t result) {
  rpc_mdl(event, CLT_TRC_EXIT, name, result);
  return result;
}

int32_t connect_wait(const clt_rpc_env* env) {
  const int32_t w = env != nullptr ? env->connectwaittime : 0;
  return w == 0 ? kConnectWaitDefault : w;
}

// Nulls the pointer after freeing it. session_open relies on a null sess to accept a new open, and
// it refuses a second open otherwise.
void session_free(clt_rpc_call* call) {
  if (call->sess != nullptr) cltmem_free(call->sess, CLT_RPC_MODULE, __LINE__);
  call->sess = nullptr;
}

// Frees the staging buffer when the session allocated it.
void free_staging(clt_rpc_call* call) {
  if (call->staging == nullptr) return;
  clt_com_ctx com = clt_com_cur();
  // The common context may hold the same buffer. Clearing it there stops a freed pointer from
  // being reused, and the next open allocates anew.
  if (com.call != nullptr && com.call->staging == call->staging) com.call->staging = nullptr;
  cltmem_free(call->staging, CLT_RPC_MODULE, __LINE__);
  call->staging = nullptr;
}

// Sets the lost flag every time but keeps the first reason. -2472 gives 1, -2474 gives 3, and
// anything else, -2475 and PD_E_FES_LOST included, gives 4.
void fes_lost(clt_rpc_conn* conn, int32_t code) {
  if (conn == nullptr) return;
  conn->fes_lost = 1;
  if (conn->fes_lost_reason == 0) conn->fes_lost_reason = code == -2472 ? 1 : code == -2474 ? 3 : 4;
}

bool is_fes_lost_code(int32_t code) { return code == -2472 || code == -2474 || code == -2475; }

// Resource and memory failures both become PD_E_MEMORY, and any code not listed becomes
// PD_E_UNEXPECTED.
int32_t lookup_code(int32_t rc) {
  switch (rc) {
    case NAM_E_FES_LOST: return PD_E_FES_LOST;
    case NAM_E_CANCELLED: return PD_E_CANCELLED;
    case NAM_E_NOT_REGISTERED: return PD_E_FES_NOT_UP;
    case NAM_E_NOT_UP: return PD_E_NOT_UP;
    case NAM_E_NETWORK: return PD_E_NETWORK;
    case NAM_E_RESOURCE:
    case NAM_E_MEMORY: return PD_E_MEMORY;
    default: return PD_E_UNEXPECTED;
  }
}

// A reply is short when its word 9 holds the short mark. reply_matches tests this only when the
// received length covers the short header.
bool reply_short(const uint8_t* header) { return word(header, kWordShortMark) == CLT_RPC_SHORT_MARK; }

// The reply header of the call; true when it belongs to the call. An error reply carries its error code where the
// sequence number stands, so only its service code can be checked.
bool reply_matches(const pd_clt_sess* s, const uint8_t* header, uint32_t len, const sockaddr_in* peer, bool error) {
  // Without the mark, the full header length is required. A short reply with the mark needs only
  // PD_REPLY_SHORT_SIZE.
  const bool short_form = len >= PD_REPLY_SHORT_SIZE && reply_short(header);
  const uint32_t need = short_form ? PD_REPLY_SHORT_SIZE : PD_REPLY_HEADER_SIZE;
  const int seq_word = short_form ? kWordShortSeq : kWordSeq;
  if (len >= need && word(header, kWordService) == PD_SVC_REPLY &&
      (error || get_le32(header + 4 * seq_word) == s->last_seq)) {
    return true;
  }
  // A mismatch is logged with the sender's address and port, and pd_clt_exchange then keeps
  // receiving.
  clt_errlog_msg(CLT_RPC_MSG_INVALID, clt_rpc_addr_of(peer), clt_rpc_port_of(peer), CLT_RPC_MODULE, __LINE__);
  return false;
}

// The seconds the server asks to wait, also with its error replies.
void keep_retry_wait(clt_rpc_conn* conn, const uint8_t* header, bool short_form) {
  if (conn == nullptr) return;
  if (!short_form) {
    const uint32_t wait = word(header, kWordWait);
    if (memcmp(header + kMarkOffset, kServerMark, strlen(kServerMark)) != 0) {
      conn->retry_wait = 0;
    } else if (wait != 0) {
      conn->retry_wait = wait;
    }
  } else if (word(header, kWordShortWait) != 0) {
    conn->retry_wait = word(header, kWordShortWait);
  }
}

// The value comes from word 12 of a short header or word 54 of a long one. A zero value leaves
// conn->value as it was, and the saved reply words are refreshed only from long headers.
void take_reply_values(clt_rpc_ctx& ctx, const uint8_t* header, bool short_form) {
  clt_rpc_conn* conn = ctx.conn;
  clt_com_ctx com = clt_com_cur();
  int value_word = kWordShortValue;
  keep_retry_wait(conn, header, short_form);
  if (!short_form) {
    value_word = kWordValue;
    if (com.conn != nullptr) {
      for (int i = 0; i < CLT_REPLY_VALUES; ++i) memcpy(&com.conn->reply_values[i], header + 4 * kSavedWords[i], 4);
    }
  }
  const uint32_t value = word(header, value_word);
  if (conn != nullptr && value != 0) conn->value = static_cast<int32_t>(value);
}

// Declared ahead so pd_clt_open, outside the namespace, can call it.
int32_t session_open(int32_t flags);

}  // namespace

// The rpcsoc trace is opened before the session and closed again when the open fails. After a
// successful open, pd_clt_close_session closes it.
int32_t pd_clt_open(int32_t flags) {
  clt_trc_open_rpcsoc();
  const int32_t rc = session_open(flags);
  clt_trc_rpc(CLT_RPC_TRC_ID, CLT_RPC_TRC_OPEN, static_cast<uint32_t>(rc), nullptr, 0, 0);
  if (rc != 0) clt_trc_close_rpcsoc();
  return rc;
}

namespace {

int32_t session_open(int32_t flags) {
  rpc_mdl(kRpcEvOpen, CLT_TRC_ENTRY, "pd_open", 0);
  clt_rpc_ctx ctx = clt_rpc_cur();
  clt_com_ctx com = clt_com_cur();
  if (ctx.call == nullptr || com.call == nullptr) return traced(kRpcEvOpen, "pd_open", PD_E_SETUP);
  if (ctx.call->sess != nullptr) return traced(kRpcEvOpen, "pd_open", PD_E_STATE);
  // A staging buffer is allocated only when the common context has none. Only then is it recorded
  // in the call as well, so free_staging releases it only in that case.
  if (com.call->staging == nullptr) {
    com.call->staging = static_cast<uint8_t*>(cltmem_alloc(COM_STAGING_SIZE, 0, CLT_RPC_MODULE, __LINE__));
    ctx.call->staging = com.call->staging;
    if (com.call->staging == nullptr) {
      clt_errlog_msg(PD_LOG_MEMORY, static_cast<unsigned long>(COM_STAGING_SIZE), CLT_RPC_MODULE, __LINE__);
      return traced(kRpcEvOpen, "pd_open", COM_E_NOBUFS);
    }
  }
  if (com_startup() != 0) {
    free_staging(ctx.call);
    return traced(kRpcEvOpen, "pd_open", PD_E_SETUP);
  }
  // Only flags 0 is accepted. The check follows com_startup, so this failure must call com_cleanup
  // as well.
  if (flags != 0) {
    clt_errlog_msg(kMsgParam, "pd_clt_open", "flags");
    com_cleanup();
    free_staging(ctx.call);
    return traced(kRpcEvOpen, "pd_open", PD_E_PARAM);
  }
  int32_t rc = 0;
  auto* s = static_cast<pd_clt_sess*>(cltmem_alloc(sizeof(pd_clt_sess), 0, CLT_RPC_MODULE, __LINE__));
  if (s == nullptr) {
    rc = PD_E_SETUP;
  } else {
    memset(s, 0, sizeof *s);
    memcpy(s->eyecatcher, kSessEye, sizeof kSessEye);
    // The millisecond clock becomes the session id, which fills the upper part of every sequence
    // number built in build_call_block.
    s->session_id = clt_rpc_millis_now();
    // Without an environment the reply wait is -1.
    s->reply_wait = ctx.env != nullptr ? clt_rpc_wait_of(ctx.env->cwaittime) : -1;
    // The session is attached before pd_clt_sess_open, so each later failure can release it
    // through session_free.
    ctx.call->sess = s;
    rc = pd_clt_sess_open(0) != 0 ? PD_E_SETUP : 0;
    if (rc == 0) {
      const int32_t nam = name_open(0);
      if (nam != 0) {
        // NAM_E_NOT_UP from the name service is reported as PD_E_NOT_UP, and any other failure as
        // PD_E_SETUP.
        rc = nam == NAM_E_NOT_UP ? PD_E_NOT_UP : PD_E_SETUP;
        pd_clt_sess_close(0);
      }
    }
    if (rc == 0) {
      sockaddr_in own{};
      if (clt_tact_getaddr(&own, 0) != 0) {
        name_close(0);
        pd_clt_sess_close(0);
        rc = PD_E_SETUP;
      } else {
        // The 12-byte address record holds the address (bytes 0–3), AF_INET little-endian (4–5),
        // the port as held in sockaddr_in (6–7) and kAddrFamilyField little-endian (8–11).
        // build_call_block copies it into every call header.
        memcpy(s->addr_record, &own.sin_addr.s_addr, 4);
        put_le16(s->addr_record + 4, AF_INET);
        memcpy(s->addr_record + 6, &own.sin_port, 2);
        put_le32(s->addr_record + 8, kAddrFamilyField);
      }
    }
    if (rc != 0) session_free(ctx.call);
  }
  // Every failure after com_startup reaches here, so the common layer and the staging buffer are
  // released on each of those paths.
  if (rc != 0) {
    com_cleanup();
    free_staging(ctx.call);
  }
  return traced(kRpcEvOpen, "pd_open", rc);
}

}  // namespace

int32_t pd_clt_close_session(int32_t flags) {
  rpc_mdl(kRpcEvClose, CLT_TRC_ENTRY, "pd_close", 0);
  // Flags 1 closes without the closing message, flags 0 may send it, and anything else is refused.
  if (flags != 0 && flags != 1) {
    clt_errlog_msg(kMsgParam, "pd_clt_close", "flags");
    return traced(kRpcEvClose, "pd_close", PD_E_PARAM);
  }
  clt_rpc_ctx ctx = clt_rpc_cur();
  clt_com_ctx com = clt_com_cur();
  // The direct mode is cleared even when the close then fails with PD_E_STATE.
  if (ctx.conn != nullptr) ctx.conn->direct = 0;
  if (ctx.call == nullptr || ctx.call->sess == nullptr) return traced(kRpcEvClose, "pd_close", PD_E_STATE);
  pd_clt_sess* s = ctx.call->sess;
  // The closing message is sent only when main is connected and the server has kept the session.
  // session_end is raised just for that send.
  if (flags == 0 && ctx.main != nullptr && ctx.main->connected != 0 && (s->kept & 1) != 0) {
    if (com.call != nullptr) com.call->session_end = 1;
    pd_clt_send_msg(&s->server, nullptr, 0, PD_SEND_CLOSING | PD_SEND_KEEP);
    if (com.call != nullptr) com.call->session_end = 0;
    ctx.main->connected = 0;
  }
  // Teardown runs in the reverse order of session_open and ends by closing the trace that
  // pd_clt_open opened.
  name_close(0);
  pd_clt_sess_close(0);
  session_free(ctx.call);
  com_cleanup();
  free_staging(ctx.call);
  clt_trc_close_rpcsoc();
  return traced(kRpcEvClose, "pd_close", 0);
}

// The first failing item, in this order, is logged and gives PD_E_PARAM. Each name must fit with
// its null in PD_NAME_SIZE. out and a nonzero out_len are required only when a reply is wanted.
// Flags may only be 0, 1, 4 or 5.
int32_t pd_clt_call_check(const char* group, const char* service, const uint8_t* in, const uint32_t* in_len,
                          const uint8_t* out, const uint32_t* out_len, int32_t flags) {
  const char* item = nullptr;
  if (group == nullptr || strnlen(group, PD_NAME_SIZE) >= PD_NAME_SIZE) {
    item = "group";
  } else if (service == nullptr || strnlen(service, PD_NAME_SIZE) >= PD_NAME_SIZE) {
    item = "service";
  } else if (in == nullptr) {
    item = "in";
  } else if (in_len == nullptr || *in_len == 0) {
    item = "in_len";
  } else if ((flags & PD_CALL_NO_REPLY) == 0 && out == nullptr) {
    item = "out";
  } else if ((flags & PD_CALL_NO_REPLY) == 0 && (out_len == nullptr || *out_len == 0)) {
    item = "out_len";
  } else if (flags != 0 && flags != 1 && flags != 4 && flags != 5) {
    item = "flags";
  }
  if (item == nullptr) return 0;
  clt_errlog_msg(kMsgParam, "pd_clt_call", item);
  return PD_E_PARAM;
}

namespace {

// find_server may replace request_len for the connect call. compact selects the short block sent
// to the kept server.
struct exchange_args {
  const char* group;
  const char* service;
  uint8_t* request;
  uint32_t request_len;
  uint32_t capacity;
  int32_t flags;
  bool compact;
};

// The routing prefix and call header of a call in the normal form.
void build_call_block(clt_rpc_ctx& ctx, pd_clt_sess* s, const exchange_args& a) {
  uint8_t* b = s->call_block;
  memset(b, 0, PD_CALL_BLOCK_SIZE);
  // The group is cut to PD_NAME_SIZE-1 bytes, and the memset supplies its terminator.
  strncpy(reinterpret_cast<char*>(b), a.group, PD_NAME_SIZE - 1);
  uint16_t kind = 0;
  if (strcmp(a.service, kConnectFunction) == 0 && ctx.conn != nullptr) {
    kind = ctx.conn->fes_not_found != 0 ? kKindConnectNoFes
           : ctx.conn->app_section != 0 ? kKindConnectApp
                                        : kKindConnect;
  }
  put_le16(b + kRouteKind, kind);
  put_le32(b + kRouteWord, kRouteWordValue);
  b[kRouteOne] = 1;
  b[kRouteThree] = 3;
  // The route length covers the call header plus the request. find_server rewrites it when the
  // connect request is rebuilt.
  put_be32(b + kRouteLength, PD_CALL_HEADER_SIZE + a.request_len);
  uint8_t* h = b + PD_ROUTE_SIZE;
  put_be32(h, kCallWord0);
  put_be32(h + 4, kCallWord1);
  strncpy(reinterpret_cast<char*>(h + kCallName), a.service, PD_NAME_SIZE - 1);
  put_be32(h + kCallCapacity, a.capacity);
  put_be32(h + kCallFlags, static_cast<uint32_t>(a.flags));
  // The counter fills the low 16 bits of the sequence and wraps. For example, a counter that goes
  // from 0xFFFF to 0x10000 puts 0 there. reply_matches compares the reply against this value.
  s->last_seq = s->session_id << 16 | (++s->call_counter & 0xFFFF);
  put_le32(h + kCallSeq, s->last_seq);
  memcpy(h + kCallAddr, s->addr_record, PD_ADDR_RECORD_SIZE);
  const clt_rpc_env* env = ctx.env;
  put_be32(h + kCallPid, ctx.main != nullptr ? ctx.main->clt_pid : 0);
  put_be32(h + kCallWatch, env != nullptr ? static_cast<uint32_t>(env->swatchtime) : 0);
  h[kCallN] = 'N';
  h[kCall2] = '2';
  // The request-code byte is 'Y' unless opt_no_reqcode is 'Y', and also 'Y' when there is no
  // environment.
  h[kCallReqcode] = env != nullptr && env->opt_no_reqcode == 'Y' ? 0 : 'Y';
  h[kCallGrp] = env != nullptr ? env->cltgrp : 0;
}

// The compact block reuses last_seq without advancing the counter, so its reply is matched against
// the sequence of the last normal call. The capacity is also recorded in the common connection.
void build_compact(pd_clt_sess* s, const exchange_args& a) {
  uint8_t* b = s->call_block;
  memset(b, 0, PD_COMPACT_SIZE);
  strncpy(reinterpret_cast<char*>(b + kCompactName), a.service, PD_NAME_SIZE - 1);
  put_be32(b + kCompactCapacity, a.capacity);
  put_be32(b + kCompactFlags, static_cast<uint32_t>(a.flags));
  put_le32(b + kCompactSeq, s->last_seq);
  clt_com_ctx com = clt_com_cur();
  if (com.conn != nullptr) com.conn->reply_capacity = a.capacity;
}

// Where a call in the normal form goes: found through the name service,
// or the fixed front end of PDSERVICEPORT.
int32_t find_server(clt_rpc_ctx& ctx, const exchange_args& a, sockaddr_in* peer, exchange_args& use) {
  uint8_t* route = ctx.call->sess->call_block;
  clt_com_ctx com = clt_com_cur();
  const clt_rpc_env* env = ctx.env;
  // The name-service path is taken when there is no environment or no PDSERVICEPORT.
  if (env == nullptr || env->service_port == 0) {
    uint8_t info[NAM_INFO_SIZE] = {};
    nam_address found{};
    // The entry asked for is the call's group, without a group of its own.
    int32_t rc = name_indirect_lookup(a.group, nullptr, kSqlService, nullptr, &found, info, nullptr);
    if (rc != 0) {
      clt_errlog_msg(kMsgInfo, "INNER OPERATION", "nam_indirect_lookup");
      // A connection already marked busy turns any lookup failure into PD_E_BUSY.
      if (ctx.conn != nullptr && ctx.conn->busy != 0) return PD_E_BUSY;
      return lookup_code(rc);
    }
    *peer = sockaddr_in{};
    peer->sin_family = AF_INET;
    peer->sin_port = found.port;
    peer->sin_addr.s_addr = found.addr;
    memcpy(route + kRoutePort, info + NAM_INFO_PORT, 2);
    route[kRouteFound] = kFoundByName;
    // The connect request may be rebuilt after the lookup. The only caller passes the same object
    // as a and use, so the new length reaches pd_clt_call through a.request_len.
    if (strcmp(a.service, kConnectFunction) == 0 && ctx.call->rebuild_connect != nullptr) {
      uint32_t len = use.request_len;
      if (ctx.call->rebuild_connect(use.request, &len) != 0) return PD_E_UNEXPECTED;
      use.request_len = len;
      put_be32(route + kRouteLength, PD_CALL_HEADER_SIZE + len);
    }
    return 0;
  }
  // The fixed path requires the call's nam area and fails with PD_E_MEMORY without it.
  if (ctx.call->nam == nullptr) return PD_E_MEMORY;
  clt_env* cenv = com.env;
  // An empty PDFESHOST is filled from the environment host, and the value persists in the common
  // environment.
  if (cenv->pdfeshost[0] == '\0') snprintf(cenv->pdfeshost, sizeof cenv->pdfeshost, "%s", env->host);
  char fes_host[sizeof cenv->pdfeshost] = {};
  uint32_t addr = 0;
  if (clt_env_host_part(cenv->pdfeshost, fes_host) != 0 || com_hostaddr(fes_host, &addr) != 0) {
    clt_errlog_msg(PD_LOG_ENV, "PDHOST", "NET ENVIRONMENT");
    return PD_E_UNEXPECTED;
  }
  *peer = sockaddr_in{};
  peer->sin_family = AF_INET;
  peer->sin_port = htons(env->service_port);
  peer->sin_addr.s_addr = addr;
  // Port 0xFFFF tells the route that no lookup was made. srvtype 1 selects the second fixed value.
  put_le16(route + kRoutePort, kNoLookupPort);
  route[kRouteFound] = env->srvtype == 1 ? kFoundFixedType1 : kFoundFixed;
  return 0;
}

// Offers the shared-memory channel when the server runs on this host.
void offer_channel(clt_rpc_ctx& ctx, const sockaddr_in& peer, bool* offered) {
  uint8_t* h = ctx.call->sess->call_block + PD_ROUTE_SIZE;
  uint8_t* ext = h + kCallExt;
  const clt_rpc_env* env = ctx.env;
  *offered = false;
  const bool loopback = (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
  if (ctx.conn != nullptr && ctx.conn->shm_wanted != 0) {
    if (clt_bind_test(peer.sin_addr.s_addr) == 0) {
      // This overwrites the family 4096 that pd_clt_exchange wrote just before.
      put_le16(h + kCallAddr + 4, kFamilyShm);
      put_le32(ext, kExtWord);
      put_be32(ext + 4, env != nullptr ? env->sendmemsize : 0);
      put_be32(ext + 8, env != nullptr ? env->recvmemsize : 0);
      ext[kExtWait] = static_cast<uint8_t>(env != nullptr ? env->nblock_wait : 0);
      ext[kExtBits] = static_cast<uint8_t>(ext[kExtBits] | kExtBitQueuing | kExtBitShm);
      put_be32(h + kCallExtPresent, 1);
      *offered = true;
    } else {
      ctx.conn->shm_wanted = 0;
    }
  }
  if (loopback) {
    ext[kExtBits] = static_cast<uint8_t>(ext[kExtBits] | kExtBitLoopback);
    put_be32(h + kCallExtPresent, 1);
  }
}

// Sends one call and waits for its reply. Compact calls go to the kept server with their own wait.
// Normal calls locate the server and use the connect wait.
int32_t pd_clt_exchange(clt_rpc_ctx& ctx, exchange_args& a, uint8_t* out, uint32_t* out_len) {
  pd_clt_sess* s = ctx.call->sess;
  const clt_rpc_env* env = ctx.env;
  const bool keep = (a.flags & PD_CALL_KEEP) != 0;
  const int32_t send_flags = PD_SEND_ONLY | (keep ? PD_SEND_KEEP : 0);
  sockaddr_in peer{};
  com_piece send[2];
  int32_t wait;
  bool offered = false;
  uint32_t service;
  if (a.compact) {
    peer = s->server;
    service = PD_SVC_KEPT;
    build_compact(s, a);
    send[0] = com_piece{s->call_block, PD_COMPACT_SIZE};
    const bool long_wait = ctx.conn != nullptr && ctx.conn->long_wait != 0;
    // A connection in long-wait mode uses calcmdwaittime, and any other uses the session's reply
    // wait.
    wait = long_wait ? clt_rpc_wait_of(env != nullptr ? env->calcmdwaittime : 0) : s->reply_wait;
  } else {
    service = PD_SVC_SQL;
    build_call_block(ctx, s, a);
    int32_t rc = find_server(ctx, a, &peer, a);
    if (rc != 0) return rc;
    uint8_t* h = s->call_block + PD_ROUTE_SIZE;
    // Family 4096 goes in unless opt_no_4096 is 'Y'. This must come before offer_channel, which
    // may replace it.
    if (env == nullptr || env->opt_no_4096 != 'Y') put_le16(h + kCallAddr + 4, kFamily4096);
    offer_channel(ctx, peer, &offered);
    send[0] = com_piece{s->call_block, PD_CALL_BLOCK_SIZE};
    wait = connect_wait(env);
  }
  send[1] = com_piece{a.request, a.request_len};
  int32_t rc = pd_clt_send(&peer, service, send, 2, nullptr, 0, send_flags);
  if (rc != 0) {
    clt_errlog_msg(kMsgInfo, "INNER OPERATION", "scd_send");
    return rc;
  }
  // With the no-reply flag, the call ends after a successful send.
  if ((a.flags & PD_CALL_NO_REPLY) != 0) return 0;

  const uint32_t header_len = a.compact ? PD_REPLY_SHORT_SIZE : PD_REPLY_HEADER_SIZE;
  uint8_t* header = s->reply_header;
  bool first = true;
  // Replies of other calls and further segments count against the same wait.
  const com_reply_deadline deadline(clt_com_cur().call, wait);
  for (;;) {
    // The pieces are rebuilt on each pass because pd_clt_recv overwrites their lengths.
    com_piece reply[2] = {{header, header_len}, {out, *out_len}};
    sockaddr_in from{};
    rc = pd_clt_recv(&from, reply, 2, wait, a.compact ? PD_SEND_KEEP : 0);
    // Truncated replies and server-error replies still go through the header checks. Any other
    // failure ends the call.
    if (rc != 0 && rc != PD_E_TRUNCATED && rc != PD_E_SERVER_ERROR) {
      if (first) clt_errlog_msg(kMsgInfo, "INNER OPERATION", "scd_recv");
      return rc;
    }
    first = false;
    // Replies of other calls are skipped, and the shared deadline bounds how long the loop runs.
    if (!reply_matches(s, header, reply[0].len, &from, rc == PD_E_SERVER_ERROR)) continue;
    const bool short_form = reply_short(header);
    if (rc == PD_E_SERVER_ERROR) {
      const int seq_word = short_form ? kWordShortSeq : kWordSeq;
      // A server error carries its code where the sequence would stand.
      const int32_t code = clt_rpc_error_code_of(ctx.main, header + 4 * seq_word);
      clt_errlog_msg(PD_LOG_REPLIED, static_cast<long>(code), clt_rpc_addr_of(&from), clt_rpc_port_of(&from), CLT_RPC_MODULE, __LINE__);
      if (code == PD_E_BUSY) {
        // The busy mark makes later lookup failures in find_server report PD_E_BUSY.
        if (ctx.conn != nullptr) ctx.conn->busy = 1;
        return PD_E_BUSY;
      }
      if (is_fes_lost_code(code)) {
        fes_lost(ctx.conn, code);
        keep_retry_wait(ctx.conn, header, short_form);
        return PD_E_FES_LOST;
      }
      return PD_E_SERVER_ERROR;
    }
    const uint32_t body_len = reply[1].len;
    // The first kept reply records its sender as the server and sets the kept bit, which switches
    // later calls to the compact form. A call without keep clears the bit.
    if (keep) {
      if ((s->kept & 1) == 0) {
        s->kept |= 1;
        s->server = from;
      }
      if (ctx.call->bsess != nullptr) ctx.call->bsess->saved_id = get_le32(header + 4 * kWordId);
    } else {
      s->kept = 0;
    }
    if (offered && ctx.conn != nullptr) {
      // Any answer other than accepted withdraws the shared-memory wish, and the object id is
      // copied either way.
      if (get_be16(header + kShmAnswer) != kShmAccepted) ctx.conn->shm_wanted = 0;
      memcpy(&ctx.conn->shm_object, header + kShmObject, 2);
    }
    take_reply_values(ctx, header, short_form);
    *out_len = body_len;
    const int32_t status = static_cast<int32_t>(word(header, short_form ? kWordShortStatus : kWordStatus));
    const int32_t mapped = pd_clt_status_map(status);
    // A nonzero mapped status takes precedence over truncation.
    if (mapped != 0) return mapped;
    return rc == PD_E_TRUNCATED ? PD_E_TRUNCATED : 0;
  }
}

}  // namespace

namespace {

// The RPC-trace record of a call: names, lengths and the first bytes of
// request and reply.
void trace_call(const char* group, const char* service, const uint8_t* in, const uint32_t* in_len,
                const uint8_t* out, const uint32_t* out_len, int32_t flags, int32_t rc) {
  // Nothing is built when the RPC trace is off. Null names and lengths are recorded as "" and 0.
  if (clt_trc_rpc_on() == 0) return;
  uint8_t block[CLT_RPC_CALL_BLOCK_SIZE];
  clt_trc_rpc_call_block(block, group != nullptr ? group : "", service != nullptr ? service : "", in,
                         in_len != nullptr ? *in_len : 0, out, out_len != nullptr ? *out_len : 0, flags);
  clt_trc_rpc(CLT_RPC_TRC_ID, CLT_RPC_TRC_CALL, static_cast<uint32_t>(rc), block, sizeof block, 0);
}

}  // namespace

int32_t pd_clt_call(const char* group, const char* service, uint8_t* in, uint32_t* in_len, uint8_t* out,
                    uint32_t* out_len, int32_t flags) {
  rpc_mdl(kEvCall, CLT_TRC_ENTRY, "pd_call", 0);
  clt_rpc_ctx ctx = clt_rpc_cur();
  // The state bits are updated before any check, so even a rejected call ends with the done bit
  // set.
  if (ctx.conn != nullptr) ctx.conn->state = (ctx.conn->state | kCallRunning) & ~kCallDone;
  // Every return path goes through finish, which marks done, writes the RPC trace record and the
  // module exit.
  auto finish = [&](int32_t rc) {
    if (ctx.conn != nullptr) ctx.conn->state |= kCallDone;
    trace_call(group, service, in, in_len, out, out_len, flags, rc);
    return traced(kEvCall, "pd_call", rc);
  };
  if (ctx.call == nullptr || ctx.call->sess == nullptr) return finish(PD_E_STATE);
  if (ctx.call->bsess == nullptr) return finish(PD_E_MEMORY);
  int32_t rc = pd_clt_call_check(group, service, in, in_len, out, out_len, flags);
  if (rc != 0) return finish(rc);
  // The exchange works on bounded, null-terminated copies of the names.
  char group_copy[PD_NAME_SIZE] = {};
  char service_copy[PD_NAME_SIZE] = {};
  strncpy(group_copy, group, PD_NAME_SIZE - 1);
  strncpy(service_copy, service, PD_NAME_SIZE - 1);
  if (strncmp(service_copy, kSqlPrefix, strlen(kSqlPrefix)) != 0 && ctx.main != nullptr) ctx.main->funccode = 0;
  const bool want_reply = (flags & PD_CALL_NO_REPLY) == 0;
  // The compact form is chosen when the session is kept. Without a reply wanted, the capacity is
  // 0.
  exchange_args a{group_copy, service_copy, in, *in_len, want_reply ? *out_len : 0, flags,
                  (ctx.call->sess->kept & 1) != 0};
  uint32_t len = want_reply ? *out_len : 0;
  rc = pd_clt_exchange(ctx, a, out, &len);
  // A refused call is retried once, with the compact form recomputed from the kept bit. A second
  // refusal becomes PD_E_NOT_UP.
  if (rc == PD_E_REFUSED) {
    a.compact = (ctx.call->sess->kept & 1) != 0;
    len = want_reply ? *out_len : 0;
    rc = pd_clt_exchange(ctx, a, out, &len);
    if (rc == PD_E_REFUSED) rc = PD_E_NOT_UP;
  }
  // On success, in_len receives the request length, which a connect rebuild may have changed.
  // out_len receives the reply body length only when a reply was wanted.
  if (rc == 0) *in_len = a.request_len;
  if (rc == 0 && want_reply) *out_len = len;
  return finish(rc);
}

namespace {

// The peer of the connection-state and named services.
int32_t service_peer(clt_rpc_ctx& ctx, const char* service, int32_t flags, sockaddr_in* peer, bool log_inner) {
  // A set PDHOST is used with name_port unless the caller asks for its own lookup through
  // PD_SVC_OWN_LOOKUP.
  if (ctx.env != nullptr && ctx.env->host[0] != '\0' && (flags & PD_SVC_OWN_LOOKUP) == 0) {
    uint32_t addr = 0;
    if (com_hostaddr(ctx.env->host, &addr) != 0) {
      clt_errlog_msg(PD_LOG_ENV, "PDHOST", "NET ENVIRONMENT");
      return PD_E_UNEXPECTED;
    }
    *peer = sockaddr_in{};
    peer->sin_family = AF_INET;
    peer->sin_port = htons(ctx.env != nullptr ? ctx.env->name_port : 0);
    peer->sin_addr.s_addr = addr;
    return 0;
  }
  nam_address found{};
  uint8_t info[NAM_INFO_SIZE];
  int32_t rc = name_lookup(service, nullptr, &found, info, 0);
  if (rc != 0) {
    if (log_inner) clt_errlog_msg(kMsgInfo, "INNER OPERATION", "nam_lookup");
    // Here a front-end-lost lookup is reported as PD_E_UNEXPECTED, unlike in find_server.
    return lookup_code(rc == NAM_E_FES_LOST ? NAM_E_UNEXPECTED : rc);
  }
  *peer = sockaddr_in{};
  peer->sin_family = AF_INET;
  peer->sin_port = found.port;
  peer->sin_addr.s_addr = found.addr;
  return 0;
}

// These codes pass through unchanged. PD_E_BUSY passes only when with_busy is set.
bool passes(int32_t rc, bool with_busy) {
  switch (rc) {
    case 0:
    case PD_E_CANCELLED:
    case PD_E_UNEXPECTED:
    case PD_E_REFUSED:
    case PD_E_FES_NOT_UP:
    case -2408:
    case PD_E_NETWORK:
    case PD_E_MEMORY:
    case PD_E_STATE:
    case PD_E_PARAM: return true;
    case PD_E_BUSY: return with_busy;
    default: return false;
  }
}

// For state calls, front-end-lost codes mark the connection and become PD_E_FES_LOST. Every other
// code not passed is logged and becomes PD_E_UNEXPECTED.
int32_t service_result(clt_rpc_ctx& ctx, int32_t rc, bool rdm) {
  if (passes(rc, rdm)) return rc;
  if (rdm && (is_fes_lost_code(rc) || rc == PD_E_FES_LOST)) {
    fes_lost(ctx.conn, rc);
    return PD_E_FES_LOST;
  }
  clt_errlog_msg(CLT_LOG_CLIENT_ERROR, "UNEXPECT", CLT_RPC_MODULE, __LINE__);
  return PD_E_UNEXPECTED;
}

// There are three paths: an ask without rdm only sends; an ask with rdm sends and receives in one
// pd_clt_send; any other call sends and then receives.
int32_t service_call(const char* service, uint32_t code, com_piece* out, int32_t out_count, com_piece* in,
                     int32_t in_count, int32_t flags, bool rdm) {
  clt_rpc_ctx ctx = clt_rpc_cur();
  if (ctx.call == nullptr || ctx.call->bsess == nullptr) return PD_E_STATE;
  sockaddr_in peer{};
  int32_t rc = service_peer(ctx, service, flags, &peer, rdm);
  if (rc != 0) return rc;
  const int32_t keep_open = ctx.env != nullptr && ctx.env->tcpconopt != 0 ? PD_SEND_NO_CLOSE : 0;
  const bool ask = (flags & PD_SVC_ASK) != 0;
  if (ask && !rdm) {
    // Its one caller, the connection-end notice, relies on this flag
    // sending without waiting for a reply.
    rc = pd_clt_send(&peer, code, out, out_count, nullptr, 0, PD_SEND_ONLY | keep_open);
    return service_result(ctx, rc, rdm);
  }
  if (ask) {
    rc = pd_clt_send(&peer, PD_SVC_STATE_ASK, out, out_count, in, in_count, keep_open);
    if (rc != 0) {
      clt_errlog_msg(kMsgInfo, "INNER OPERATION", "rdm_send");
      return service_result(ctx, rc, rdm);
    }
    // fes_state becomes 'Y' only when the second piece's second word is 100. Any other answer
    // still returns 0.
    if (in_count >= 2 && in[1].len >= 8 && get_be32(in[1].addr + 4) == kRdmReplyOk && ctx.conn != nullptr) {
      ctx.conn->fes_state = 'Y';
    }
    return 0;
  }
  // State calls always use PD_SVC_STATE, whatever code was passed.
  rc = pd_clt_send(&peer, rdm ? PD_SVC_STATE : code, out, out_count, nullptr, 0, PD_SEND_ONLY | keep_open);
  if (rc != 0) {
    if (rdm) clt_errlog_msg(kMsgInfo, "INNER OPERATION", "rdm_send");
    return service_result(ctx, rc, rdm);
  }
  // State calls wait for the connect wait, and others for cwaittime.
  const int32_t wait = rdm ? connect_wait(ctx.env) : clt_rpc_wait_of(ctx.env != nullptr ? ctx.env->cwaittime : 0);
  sockaddr_in from{};
  rc = pd_clt_recv(&from, in, in_count, wait, 0);
  if (rc == PD_E_SERVER_ERROR) {
    const uint8_t* code_at = nullptr;
    // The error code is read from the first data word after the message header. Without that word,
    // the code is PD_E_UNEXPECTED.
    const int32_t code_value = clt_rpc_first_data_word(in, in_count, PD_MSG_HEADER_SIZE, &code_at)
                                   ? clt_rpc_error_code_of(ctx.main, code_at)
                                   : PD_E_UNEXPECTED;
    clt_errlog_msg(PD_LOG_REPLIED, static_cast<long>(code_value), clt_rpc_addr_of(&from), clt_rpc_port_of(&from), CLT_RPC_MODULE, __LINE__);
    if (code_value == PD_E_BUSY) return PD_E_BUSY;
    if (is_fes_lost_code(code_value)) {
      fes_lost(ctx.conn, code_value);
      return PD_E_FES_LOST;
    }
    return PD_E_SERVER_ERROR;
  }
  if (rc != 0) {
    if (rdm) clt_errlog_msg(kMsgInfo, "INNER OPERATION", "rdm_recv");
    return service_result(ctx, rc, rdm);
  }
  // A reply whose first word is not PD_SVC_STATE is only logged, and the call still returns 0.
  if (in[0].len < 4 || get_be32(in[0].addr) != PD_SVC_STATE) {
    clt_errlog_msg(CLT_RPC_MSG_INVALID, clt_rpc_addr_of(&from), clt_rpc_port_of(&from), CLT_RPC_MODULE, __LINE__);
  }
  return 0;
}

}  // namespace

// A connection-state call: busy passes through, and front-end loss marks the connection.
int32_t pd_clt_rdm_call(const char* service, com_piece* out, int32_t out_count, com_piece* in, int32_t in_count,
                        int32_t flags) {
  return service_call(service, PD_SVC_STATE, out, out_count, in, in_count, flags, true);
}

// A named-service call with its own reply code, where lookup and send failures are not logged as
// inner operations.
int32_t pd_clt_svc_call(const char* service, uint32_t code, com_piece* out, int32_t out_count, com_piece* in,
                        int32_t in_count, int32_t flags) {
  return service_call(service, code, out, out_count, in, in_count, flags, false);
}
