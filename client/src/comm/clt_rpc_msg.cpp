/*
 * Frames the RPC session's messages over the transport. pd_clt_sess_open puts a buffer session
 * block on the running call, and every send or receive needs it. pd_clt_send builds a full or
 * short header and hands the pieces to pd_clt_send_msg, then reads replies through pd_clt_recv
 * until one matches its message id and service. pd_clt_send_msg sends a message in one frame or
 * cuts it into segments, each behind a copy of the header; pd_clt_recv reassembles segments into
 * the caller's pieces and grows the call's reply buffer as they come. The session block holds
 * their shared state: the message counter, the kept bit, both header buffers and the reply wait,
 * while transport results and server statuses become -24xx codes.
 */
#include "clt_rpc_msg.h"

#include <string.h>

#include <algorithm>

#include "zk_bytes.h"
#include "CLTCNTL.h"
#include "CLTCOMCTX.h"
#include "CLTFRAME.h"
#include "zk_loghook.h"
#include "CLTMEM.h"
#include "CLTTACT.h"
#include "CLTUTL.h"

namespace {

constexpr char kBsessEye[8] = "##vrpcb";
constexpr uint32_t kFrameMax = CLT_FRAME_BODY_MAX;
constexpr int32_t kMsgKindError = 8;
constexpr int32_t kMillisPerSecond = 1000;
constexpr int32_t kBusyLogCode = -356;
constexpr int32_t kRecvWaitMax = 65535;

// Message header fields.
constexpr uint32_t kHdrService = 0;
// Byte offsets into the message header; the short 40-byte header shares those up to kHdrForm and
// puts its order word at kShortOrder instead of kHdrOrder.
constexpr uint32_t kHdrKind = 4;
constexpr uint32_t kHdrId = 16;
constexpr uint32_t kHdrSegment = 20;
constexpr uint32_t kHdrOffset = 24;
constexpr uint32_t kHdrTotal = 28;
constexpr uint32_t kHdrLength = 32;
constexpr uint32_t kHdrForm = 36;
constexpr uint32_t kHdrOrder = 40;
constexpr uint32_t kHdrCnct = 48;
constexpr uint32_t kHdrNblock = 56;
constexpr uint32_t kShortOrder = 8;
constexpr uint32_t kShortOne = 12;
// Top byte of the segment word marks the last segment: a last segment's word is written as 00 00
// 00 01 and then gets 0x80 in its first byte, reading 0x80000001.
constexpr uint8_t kSegmentLast = 0x80;
constexpr uint32_t kSegmentMark = 1;
constexpr uint32_t kRequestKind = 0x10;
constexpr uint32_t kFormNormal = 0x10100;
constexpr uint32_t kOrderRequest = 0x102;
constexpr uint32_t kShortKind = 0x20;

// Feature bits of the connection that the frame reads.
constexpr uint8_t kFeatureOneFrame = 0x02;
constexpr uint8_t kFeatureKeep = 0x04;

// Sum of the piece lengths; with no pieces it is 0.
uint32_t piece_total(const com_piece* pieces, int32_t count) {
  uint32_t n = 0;
  for (int32_t i = 0; i < count; ++i) n += pieces[i].len;
  return n;
}

// Whether a message goes in one frame: its frame body (header and data)
// must fit, or, over a kept connection whose request may go in the
// request-code form, what follows the first piece (that form leaves the
// first piece out).
bool fits_one_frame(uint32_t header_len, uint32_t data_len, uint32_t after_first, bool kept) {
  // The feature bits are set only for the question and put back, so the connection's state is
  // unchanged whatever the answer.
  if (header_len + data_len <= kFrameMax) return true;
  if (!kept || after_first > kFrameMax) return false;
  clt_com_ctx com = clt_com_cur();
  if (com.conn == nullptr) return false;
  const uint8_t saved = com.conn->features;
  com.conn->features |= kFeatureOneFrame | kFeatureKeep;
  const bool reqcode = clt_frame_reqcode_form(com.conn, com.main != nullptr ? com.main->funccode : 0, 0);
  com.conn->features = saved;
  return reqcode;
}

// Does nothing without a connection in the running call.
void set_features(uint8_t bits, bool on) {
  clt_com_ctx com = clt_com_cur();
  if (com.conn == nullptr) return;
  if (on) {
    com.conn->features |= bits;
  } else {
    com.conn->features &= static_cast<uint8_t>(~bits);
  }
}

// A transfer that moved fewer than expect bytes is reported as PD_E_NETWORK, even when the
// transport returned 0.
int32_t tact_send(sockaddr_in* peer, com_piece* pieces, int32_t count, int32_t tflags, uint32_t expect) {
  clt_tact_req req{peer, count, pieces, 0, 0};
  const int32_t rc = clt_tact_send(&req, tflags);
  if (rc != 0) return pd_clt_tsend_code(rc);
  return req.len_out < expect ? PD_E_NETWORK : 0;
}

// Keeps the low bit of the second byte of the order word; clt_rpc_error_code_of reads it to pick
// little-endian for server numbers.
void keep_order(clt_main* main, const uint8_t* header, bool short_form) {
  if (main == nullptr) return;
  const uint8_t byte = short_form ? header[kShortOrder + 1] : header[kHdrOrder + 1];
  main->byteorder = (byte & 1) != 0 ? 1 : 0;
}

}  // namespace

// The millisecond part alone, not a full time stamp; pd_clt_send shifts it into the top 16 bits of
// each message id.
uint32_t clt_rpc_millis_now() {
  clt_timeb now{};
  clt_get_timeb(&now);
  return now.milliseconds;
}

// For example, 30 stays 30, while 0 becomes -1.
int32_t clt_rpc_wait_of(int32_t seconds) { return seconds == 0 ? -1 : seconds; }

unsigned long clt_rpc_addr_of(const sockaddr_in* a) { return a != nullptr ? a->sin_addr.s_addr : 0; }
unsigned clt_rpc_port_of(const sockaddr_in* a) { return a != nullptr ? a->sin_port : 0; }

// A server number is big-endian unless the server uses the client's order.
int32_t clt_rpc_error_code_of(const clt_main* main, const uint8_t* data) {
  // For example, a little-endian server word of -350 becomes -2450 through pd_clt_server_code.
  return pd_clt_server_code(
      static_cast<int32_t>(main != nullptr && main->byteorder != 0 ? get_le32(data) : get_be32(data)));
}

// The header must either be followed by at least four bytes in the first piece, or fill the first
// piece exactly with a four-byte word starting the second; a header split any other way gives
// false.
bool clt_rpc_first_data_word(const com_piece* pieces, int32_t count, uint32_t header_len, const uint8_t** word_at) {
  if (pieces[0].len >= header_len + sizeof(uint32_t)) {
    *word_at = pieces[0].addr + header_len;
    return true;
  }
  if (pieces[0].len == header_len && count > 1 && pieces[1].len >= sizeof(uint32_t)) {
    *word_at = pieces[1].addr;
    return true;
  }
  return false;
}

int32_t pd_clt_sess_open(int32_t flags) {
  clt_rpc_ctx ctx = clt_rpc_cur();
  // Checks run in order: no call, an already open block, then non-zero flags.
  if (ctx.call == nullptr) return PD_E_SETUP;
  if (ctx.call->bsess != nullptr) return PD_E_STATE;
  if (flags != 0) return PD_E_PARAM;
  auto* b = static_cast<pd_clt_bsess*>(cltmem_alloc(sizeof(pd_clt_bsess), 0, CLT_RPC_MODULE, __LINE__));
  if (b == nullptr) return PD_E_SETUP;
  memset(b, 0, sizeof *b);
  memcpy(b->eyecatcher, kBsessEye, sizeof kBsessEye);
  b->session_id = clt_rpc_millis_now();
  b->reply_wait = ctx.env != nullptr ? clt_rpc_wait_of(ctx.env->cwaittime) : -1;
  // The block is hung on the call before the transport opens so the failure path below can free it
  // and clear the pointer again.
  ctx.call->bsess = b;
  if (clt_tact_open(0, 0) != 0) {
    cltmem_free(b, CLT_RPC_MODULE, __LINE__);
    ctx.call->bsess = nullptr;
    return PD_E_SETUP;
  }
  sockaddr_in own{};
  // When the own address cannot be read, the address and port stay 0 from the memset.
  if (clt_tact_getaddr(&own, 0) == 0) {
    b->client_addr = own.sin_addr.s_addr;
    b->client_port = own.sin_port;
  }
  return 0;
}

int32_t pd_clt_sess_close(int32_t flags) {
  clt_rpc_ctx ctx = clt_rpc_cur();
  // Flags are checked before state, so non-zero flags give PD_E_PARAM even without an open
  // session.
  if (flags != 0) return PD_E_PARAM;
  if (ctx.call == nullptr || ctx.call->bsess == nullptr) return PD_E_STATE;
  clt_tact_close(0, 0);
  cltmem_free(ctx.call->bsess, CLT_RPC_MODULE, __LINE__);
  ctx.call->bsess = nullptr;
  return 0;
}

int32_t pd_clt_server_code(int32_t code) {
  // For example, -350 becomes -2450, while -299 and -400 are returned as they are.
  return code <= -300 && code >= -399 ? code - 2100 : code;
}

int32_t pd_clt_tsend_code(int32_t rc) {
  switch (rc) {
    case CLT_TACT_E_CANCELLED: return PD_E_CANCELLED;
    case CLT_TACT_E_ZERO: return PD_E_PROCESS_DOWN;
    case CLT_TACT_E_TIMEOUT:
    case CLT_TACT_E_REFUSED: return PD_E_REFUSED;
    case CLT_TACT_E_NETWORK: return PD_E_NETWORK;
    case CLT_TACT_E_NOENTRY:
    case CLT_TACT_E_NOTABLE:
    case CLT_TACT_E_SOCKETS:
    case CLT_TACT_E_NOBUFS: return PD_E_MEMORY;
    default: return PD_E_UNEXPECTED;
  }
}

int32_t pd_clt_trecv_code(int32_t rc) {
  switch (rc) {
    case CLT_TACT_E_CANCELLED: return PD_E_CANCELLED;
    case CLT_TACT_E_PROTOCOL: return PD_E_PROTOCOL;
    case CLT_TACT_E_ZERO: return PD_E_PROCESS_DOWN;
    case CLT_TACT_E_TRUNCATED: return PD_E_TRUNCATED;
    case CLT_TACT_E_TIMEOUT: return PD_E_TIMEOUT;
    case CLT_TACT_E_NETWORK: return PD_E_NETWORK;
    case CLT_TACT_E_NOENTRY:
    case CLT_TACT_E_NOTABLE:
    case CLT_TACT_E_SOCKETS:
    case CLT_TACT_E_NOBUFS: return PD_E_MEMORY;
    default: return PD_E_UNEXPECTED;
  }
}

int32_t pd_clt_status_map(int32_t status) {
  switch (status) {
    case 0: return 0;
    case -897: return -2420;
    // Besides the code, a busy status marks the running connection busy.
    case -894: {
      clt_rpc_ctx ctx = clt_rpc_cur();
      if (ctx.conn != nullptr) ctx.conn->busy = 1;
      return PD_E_BUSY_STATUS;
    }
    case -893: return -2432;
    case -892: return -2431;
    case -889:
    case -840: return PD_E_FES_NOT_UP;
    case -888:
    case -839:
    case -836: return PD_E_NOT_UP;
    case -880:
    case -865:
    case -816:
    case -810: return -2416;
    case -879: return -2465;
    case -832:
    case -831:
    case -830: return -2417;
    case -821: return -2412;
    case -805: return PD_E_NETWORK;
    default: break;
  }
  // Statuses not listed above are shifted like pd_clt_server_code when in -399 to -300, and
  // anything else is PD_E_UNEXPECTED.
  if (status >= -399 && status <= -300) return status - 2100;
  return PD_E_UNEXPECTED;
}

void pd_clt_build_header(uint8_t* h, uint32_t service, uint32_t msg_id, uint16_t nblock_wait) {
  memset(h, 0, PD_MSG_HEADER_SIZE);
  put_be32(h + kHdrService, service);
  put_be32(h + kHdrKind, kRequestKind);
  // The message id is the only field written little-endian; the length word carries the header's
  // own size.
  put_le32(h + kHdrId, msg_id);
  put_be32(h + kHdrLength, PD_MSG_HEADER_SIZE);
  put_be32(h + kHdrForm, kFormNormal);
  put_be32(h + kHdrOrder, kOrderRequest);
  put_be32(h + kHdrNblock, nblock_wait);
}

void pd_clt_build_short(uint8_t* h, uint32_t service, uint32_t msg_id) {
  memset(h, 0, PD_MSG_SHORT_SIZE);
  put_be32(h + kHdrService, service);
  put_be32(h + kHdrKind, kShortKind);
  put_be32(h + kShortOrder, kOrderRequest);
  // The short header has no wait field and marks itself by CLT_RPC_SHORT_MARK in the form word,
  // which pd_clt_send_msg and pd_clt_recv test.
  put_be32(h + kShortOne, 1);
  put_le32(h + kHdrId, msg_id);
  put_be32(h + kHdrLength, PD_MSG_SHORT_SIZE);
  put_be32(h + kHdrForm, CLT_RPC_SHORT_MARK);
}

int32_t pd_clt_send(sockaddr_in* peer, uint32_t service, com_piece* pieces, int32_t count, com_piece* reply,
                    int32_t reply_count, int32_t flags) {
  constexpr int32_t kKnownFlags = PD_SEND_ONLY | PD_SEND_KEEP | PD_SEND_NO_CLOSE;
  const bool send_only = (flags & PD_SEND_ONLY) != 0;
  // count must lie in 1 to PD_SEND_PIECES_MAX; reply pieces are checked only when a reply is
  // awaited.
  if ((flags & ~kKnownFlags) != 0 || count >= PD_SEND_PIECES_MAX + 1 || count <= 0 || peer == nullptr ||
      pieces == nullptr || (!send_only && (reply == nullptr || reply_count <= 0 || reply_count > PD_SEND_PIECES_MAX))) {
    return PD_E_PARAM;
  }
  clt_rpc_ctx ctx = clt_rpc_cur();
  if (ctx.call == nullptr || ctx.call->bsess == nullptr) return PD_E_UNEXPECTED;
  pd_clt_bsess* b = ctx.call->bsess;
  // The short header is used only after a kept send has succeeded, and only for services in the
  // half-open range from PD_SVC_SHORT_LOW to PD_SVC_SHORT_HIGH, for example PD_SVC_KEPT.
  const bool short_form = (b->kept & 1) != 0 && service >= PD_SVC_SHORT_LOW && service < PD_SVC_SHORT_HIGH;
  com_piece list[PD_SEND_PIECES_MAX + 1];
  int32_t n = 0;
  uint32_t msg_id = 0;
  // A receive shrinks the pieces to what arrived; a skipped reply or a
  // resend after a busy one must find their whole room again.
  uint32_t room[PD_SEND_PIECES_MAX] = {};
  for (int32_t i = 0; !send_only && i < reply_count; ++i) room[i] = reply[i].len;
  for (;;) {
    if (short_form) {
      // The short header goes into the first 40 bytes of the caller's first piece.
      if (pieces[0].len < PD_MSG_SHORT_SIZE) return PD_E_PARAM;
      // A short message reuses the id saved in the block instead of taking a new one, so the
      // counter does not move.
      msg_id = b->saved_id;
      pd_clt_build_short(pieces[0].addr, service, msg_id);
      n = 0;
      for (int32_t i = 0; i < count; ++i) list[n++] = pieces[i];
    } else {
      // For example, session_id 1234 (0x4D2) with the counter moving to 1 gives id 0x04D20001;
      // only the low 16 bits of the counter are used.
      msg_id = b->session_id << 16 | (++b->msg_counter & 0xFFFF);
      pd_clt_build_header(b->header, service, msg_id, ctx.env != nullptr ? ctx.env->nblock_wait : 0);
      // The full header is an extra piece before the caller's pieces, which is why list holds
      // PD_SEND_PIECES_MAX + 1 entries.
      list[0] = com_piece{b->header, PD_MSG_HEADER_SIZE};
      n = 1;
      for (int32_t i = 0; i < count; ++i) list[n++] = pieces[i];
    }
    if ((flags & PD_SEND_KEEP) != 0) set_features(kFeatureKeep, true);
    int32_t rc = pd_clt_send_msg(peer, list, n, flags & (PD_SEND_KEEP | PD_SEND_NO_CLOSE));
    if ((flags & PD_SEND_KEEP) != 0) {
      set_features(kFeatureKeep, false);
      // The kept bit is set only after a successful kept send and is never cleared here, so later
      // sends in this session may go in the short form.
      if (rc == 0) b->kept |= 1;
    }
    // The arguments were checked above, so a parameter or state error from the lower layer is
    // something this caller cannot fix.
    if (rc == PD_E_PARAM || rc == PD_E_STATE) return PD_E_UNEXPECTED;
    if (rc != 0) return rc;
    if (send_only) return 0;

    // The deadline lasts over the waits for this message and is made anew when the message is sent
    // again.
    const com_reply_deadline deadline(clt_com_cur().call, b->reply_wait);
    for (;;) {
      for (int32_t i = 0; i < reply_count; ++i) reply[i].len = room[i];
      sockaddr_in from{};
      rc = pd_clt_recv(&from, reply, reply_count, b->reply_wait, flags & PD_SEND_KEEP);
      if (rc == PD_E_PARAM || rc == PD_E_STATE) return PD_E_UNEXPECTED;
      if (rc != 0 && rc != PD_E_TRUNCATED && rc != PD_E_SERVER_ERROR) return rc;
      const uint8_t* h = reply[0].addr;
      const bool got_short = reply[0].len >= PD_MSG_SHORT_SIZE && get_be32(h + kHdrForm) == CLT_RPC_SHORT_MARK;
      const uint32_t hlen = got_short ? PD_MSG_SHORT_SIZE : PD_MSG_HEADER_SIZE;
      // A reply that is too short, or carries another id or service, is logged and skipped, and
      // the loop waits for the next one.
      if (reply[0].len < hlen || get_le32(h + kHdrId) != msg_id || get_be32(h + kHdrService) != service) {
        clt_errlog_msg(CLT_RPC_MSG_INVALID, clt_rpc_addr_of(&from), clt_rpc_port_of(&from), CLT_RPC_MODULE, __LINE__);
        continue;
      }
      // A clean reply or a truncated one goes back to the caller as it is; only a server error
      // goes on.
      if (rc != PD_E_SERVER_ERROR) return rc;
      // The error code is the first word of the reply data.
      const uint8_t* code_at = nullptr;
      if (!clt_rpc_first_data_word(reply, reply_count, hlen, &code_at)) return PD_E_UNEXPECTED;
      const int32_t code = clt_rpc_error_code_of(ctx.main, code_at);
      // With option X set, a busy reply means waiting again for the same message without sending
      // it again.
      if (ctx.env != nullptr && ctx.env->opt_busy_wait == 'Y') {
        if (code == PD_E_BUSY) continue;
        return code;
      }
      if (code != PD_E_BUSY) {
        clt_errlog_msg(PD_LOG_REPLIED, static_cast<long>(code), clt_rpc_addr_of(&from), clt_rpc_port_of(&from), CLT_RPC_MODULE, __LINE__);
        return PD_E_UNEXPECTED;
      }
      // limit is non-zero only when env is present, so ctx.env can be read below.
      const int32_t limit = ctx.env != nullptr ? ctx.env->cnctrtycount : 0;
      if (limit == 0 || ctx.conn == nullptr || ctx.conn->busy_retries >= limit) {
        clt_errlog_msg(PD_LOG_REPLIED, static_cast<long>(kBusyLogCode), clt_rpc_addr_of(&from), clt_rpc_port_of(&from), CLT_RPC_MODULE,
                       __LINE__);
        return PD_E_BUSY;
      }
      // For example, with cnctrtycount 3 and cnctrtywaittime 2, a busy reply is answered by up to
      // three resends, each after 2000 ms; the fourth busy gives PD_E_BUSY. The counter lives on
      // the connection and is not reset here.
      clt_sleep_ms(static_cast<uint32_t>(ctx.env->cnctrtywaittime * kMillisPerSecond));
      ++ctx.conn->busy_retries;
      break;  // send the whole message again
    }
  }
}

int32_t pd_clt_send_msg(sockaddr_in* peer, com_piece* pieces, int32_t count, int32_t flags) {
  clt_rpc_ctx ctx = clt_rpc_cur();
  if (ctx.call == nullptr || ctx.call->bsess == nullptr) return PD_E_STATE;
  const bool kept = (ctx.call->bsess->kept & 1) != 0;
  const bool closing = (flags & PD_SEND_CLOSING) != 0;
  if (closing) {
    // The closing send carries no data, and it closes the connection as well only when the session
    // is not kept.
    return tact_send(peer, nullptr, 0, kept ? CLT_TACT_FLAG_CLOSING : CLT_TACT_FLAG_CLOSING | CLT_TACT_FLAG_CLOSE, 0);
  }
  if (count <= 0 || pieces == nullptr || pieces[0].len < PD_MSG_SHORT_SIZE) return PD_E_PARAM;
  uint8_t* header = pieces[0].addr;
  const bool short_form = get_be32(header + kHdrForm) == CLT_RPC_SHORT_MARK;
  const uint32_t hlen = short_form ? PD_MSG_SHORT_SIZE : PD_MSG_HEADER_SIZE;
  const uint32_t total = piece_total(pieces, count);
  if (total < hlen) return PD_E_PARAM;
  const uint32_t data_len = total - hlen;
  // The transport closes after the last frame only when the session is not kept and the caller did
  // not pass PD_SEND_NO_CLOSE.
  const int32_t last_flags = kept ? 0 : ((flags & PD_SEND_NO_CLOSE) != 0 ? 0 : CLT_TACT_FLAG_CLOSE);
  // A single-frame message carries segment word 0 and offset 0, which pd_clt_recv reads as
  // unsegmented.
  put_be32(header + kHdrSegment, 0);
  put_be32(header + kHdrOffset, 0);
  put_be32(header + kHdrTotal, data_len);
  if (fits_one_frame(hlen, data_len, total - pieces[0].len, kept)) {
    set_features(kFeatureOneFrame, true);
    // In the request-code form the transport leaves the first piece out.
    clt_com_ctx com = clt_com_cur();
    const bool reqcode = com.conn != nullptr &&
                         clt_frame_reqcode_form(com.conn, com.main != nullptr ? com.main->funccode : 0, 0);
    // The expected length drops the first piece when the transport leaves it out, so tact_send
    // does not report the shorter transfer as a network error.
    int32_t rc = tact_send(peer, pieces, count, last_flags, reqcode ? total - pieces[0].len : total);
    set_features(kFeatureOneFrame, false);
    return rc;
  }
  // Segments: a copy of the header, then at most a frame's worth of data.
  uint8_t seg_header[PD_MSG_HEADER_SIZE];
  // Segment headers are built in a copy, so the caller's header keeps the zero segment word
  // written above.
  memcpy(seg_header, header, hlen);
  const uint32_t room = kFrameMax - hlen;
  int32_t piece = 0;
  // When the first piece holds only the header, reading starts at the second piece.
  uint32_t in_piece = hlen;  // the header lies at the start of the first piece or is the first piece
  if (pieces[0].len == hlen) {
    piece = 1;
    in_piece = 0;
  }
  uint32_t sent = 0;
  while (sent < data_len) {
    // For example, with room R and data 2R + 5 bytes, three segments go out at offsets 0, R and
    // 2R, and only the 5-byte one gets the last mark and the close flags.
    const uint32_t chunk = std::min(room, data_len - sent);
    const bool last = sent + chunk == data_len;
    put_be32(seg_header + kHdrSegment, kSegmentMark);
    if (last) seg_header[kHdrSegment] = kSegmentLast;
    put_be32(seg_header + kHdrOffset, sent);
    put_be32(seg_header + kHdrTotal, data_len);
    com_piece list[CLT_TACT_PIECES - 1];
    int32_t n = 0;
    list[n++] = com_piece{seg_header, hlen};
    uint32_t need = chunk;
    while (need > 0 && piece < count) {
      const uint32_t avail = pieces[piece].len - in_piece;
      if (avail == 0) {
        ++piece;
        in_piece = 0;
        continue;
      }
      // A segment whose data spans more pieces than one transport list can hold, after its header,
      // is refused.
      if (n == CLT_TACT_PIECES - 1) return PD_E_PARAM;
      const uint32_t take = std::min(avail, need);
      list[n++] = com_piece{pieces[piece].addr + in_piece, take};
      in_piece += take;
      need -= take;
    }
    const int32_t tflags = last ? last_flags : 0;
    int32_t rc = tact_send(peer, list, n, tflags, chunk + hlen);
    if (rc != 0) return rc;
    sent += chunk;
  }
  return 0;
}

namespace {

// Grows the connection's reply buffer for the next segment of a reply of
// total_data bytes; the bytes already received are kept.
int32_t grow_reply(com_piece* pieces, int32_t count, uint32_t total_data, uint32_t received_in_buffer) {
  clt_com_ctx com = clt_com_cur();
  clt_rpc_ctx ctx = clt_rpc_cur();
  // Growing applies only when the second piece is the call's own reply buffer and the call allows
  // it to grow; otherwise the pieces stay as they are and 0 is returned.
  if (count < 2 || com.call == nullptr || com.call->reply_may_grow == 0) return 0;
  if (com.call->reply_buf == nullptr || pieces[1].addr != com.call->reply_buf) return 0;
  if (ctx.main != nullptr &&
      (strncmp(ctx.main->srv_version, "04", 2) == 0 || strncmp(ctx.main->srv_version, "05", 2) == 0)) {
    return 0;
  }
  // Room for the next segment's data, grown as segments arrive: a first
  // segment may announce a total that never comes.
  const uint64_t need = std::min<uint64_t>(total_data, static_cast<uint64_t>(received_in_buffer) + CLT_FRAME_BODY_MAX);
  if (pieces[1].len >= need) return 0;
  const uint32_t size = clt_grow_size(pieces[1].len, need, clt_round_step(total_data));
  auto* grown = static_cast<uint8_t*>(cltmem_alloc(size, 0, CLT_RPC_MODULE, __LINE__));
  if (grown == nullptr) {
    clt_errlog_msg(CLT_LOG_CLIENT_ERROR, "MEMORY", CLT_RPC_MODULE, __LINE__);
    return PD_E_MEMORY;
  }
  // Only the bytes already received are copied into the new buffer, and the call and the
  // connection both point at it afterwards.
  memcpy(grown, pieces[1].addr, std::min(received_in_buffer, pieces[1].len));
  cltmem_free(com.call->reply_buf, CLT_RPC_MODULE, __LINE__);
  com.call->reply_buf = grown;
  com.call->reply_cur = grown;
  if (com.conn != nullptr) com.conn->reply_buf_size = size;
  pieces[1] = com_piece{grown, size};
  return 0;
}

}  // namespace

int32_t pd_clt_recv(sockaddr_in* peer, com_piece* pieces, int32_t count, int32_t wait, int32_t flags) {
  // wait runs from -1 (no limit) to 65535, and flags may be 0 or PD_SEND_KEEP only.
  if (count <= 0 || count > PD_RECV_PIECES_MAX || pieces == nullptr || wait < -1 || wait > kRecvWaitMax ||
      (flags != 0 && flags != PD_SEND_KEEP)) {
    return PD_E_PARAM;
  }
  clt_rpc_ctx ctx = clt_rpc_cur();
  if (ctx.call == nullptr || ctx.call->bsess == nullptr) return PD_E_STATE;
  const bool kept = (ctx.call->bsess->kept & 1) != 0 || flags == PD_SEND_KEEP;
  const int32_t tflags = kept ? 0 : CLT_TACT_FLAG_CLOSE;
  uint32_t capacity[PD_RECV_PIECES_MAX];
  // The transport shrinks each len to what arrived, so the room of each piece is kept here for
  // reassembly.
  for (int32_t i = 0; i < count; ++i) capacity[i] = pieces[i].len;

  const uint8_t* placed[PD_RECV_PIECES_MAX];
  for (int32_t i = 0; i < count; ++i) placed[i] = pieces[i].addr;

  sockaddr_in from{};
  clt_tact_req req{&from, count, pieces, wait, 0};
  int32_t rc = clt_tact_recv(&req, tflags);
  if (rc != 0 && rc != CLT_TACT_E_TRUNCATED) return pd_clt_trecv_code(rc);
  // A piece the transport moved into a bigger buffer has that buffer's room.
  for (int32_t i = 0; i < count; ++i) {
    if (pieces[i].addr != placed[i]) capacity[i] = pieces[i].len;
  }
  if (peer != nullptr) *peer = from;
  bool truncated = rc == CLT_TACT_E_TRUNCATED;
  uint32_t received = req.len_out;
  // At least a short header must have arrived before the form word can be read.
  if (received < PD_MSG_SHORT_SIZE || pieces[0].len < PD_MSG_SHORT_SIZE) return PD_E_NETWORK;
  const uint8_t* header = pieces[0].addr;
  const bool short_form = get_be32(header + kHdrForm) == CLT_RPC_SHORT_MARK;
  const uint32_t hlen = short_form ? PD_MSG_SHORT_SIZE : PD_MSG_HEADER_SIZE;
  if (received < hlen || pieces[0].len < hlen) return PD_E_NETWORK;
  keep_order(ctx.main, header, short_form);
  const uint32_t cnct = short_form ? 0 : get_be32(header + kHdrCnct);
  // The connection number is taken only from a full header and only when non-zero.
  if (cnct != 0 && ctx.main != nullptr) ctx.main->cnct_number = cnct;
  const int32_t kind = static_cast<int32_t>(get_be32(header + kHdrKind));
  const uint32_t msg_id = get_le32(header + kHdrId);
  const bool segmented = get_be32(header + kHdrSegment) != 0;

  // Lengths given back per piece: what the bytes so far filled.
  auto write_back = [&](uint32_t total) {
    for (int32_t i = 0; i < count; ++i) {
      // For example, rooms of 96, 100 and 500 with 250 bytes give lengths 96, 100 and 54, and any
      // further pieces get 0.
      const uint32_t take = std::min(total, capacity[i]);
      pieces[i].len = take;
      total -= take;
    }
  };
  if (!segmented) {
    write_back(received);
    // A truncation is reported before a server error.
    if (truncated) return PD_E_TRUNCATED;
    return kind == kMsgKindError ? PD_E_SERVER_ERROR : 0;
  }
  const uint32_t total_data = get_be32(header + kHdrTotal);
  // A first segment must start at offset 0, and a total whose rounded size passes 32 bits is
  // refused.
  if (get_be32(header + kHdrOffset) != 0 || clt_round_step(total_data) > UINT32_MAX) {
    clt_errlog_msg(CLT_RPC_MSG_INVALID, clt_rpc_addr_of(&from), clt_rpc_port_of(&from), CLT_RPC_MODULE, __LINE__);
    return PD_E_NETWORK;
  }
  bool last = (header[kHdrSegment] & kSegmentLast) != 0;
  uint32_t data = received - hlen;
  pd_clt_bsess* b = ctx.call->bsess;
  while (!last) {
    // Truncation on any segment but the last stops reassembly.
    if (truncated) return PD_E_TRUNCATED;
    if (count >= 2) {
      const uint32_t held = hlen + data;
      // The last argument is how much of the received data lies beyond the first piece; for
      // example, hlen 96 plus 4000 data bytes with a first piece of 96 gives 4000.
      rc = grow_reply(pieces, count, total_data, held > capacity[0] ? held - capacity[0] : 0);
      if (rc != 0) return rc;
      capacity[1] = pieces[1].len;
    }
    // Pieces after the bytes received so far, behind a header of their own.
    com_piece rest[PD_RECV_PIECES_MAX + 1];
    int32_t n = 0;
    rest[n++] = com_piece{b->recv_header, hlen};
    // For example, hlen 96 and 200 data bytes with rooms 96 and 1000 skip the first piece, and the
    // rest starts 200 bytes into the second piece with 800 bytes of room.
    uint32_t skip = hlen + data;
    for (int32_t i = 0; i < count && n <= PD_RECV_PIECES_MAX; ++i) {
      if (skip >= capacity[i]) {
        skip -= capacity[i];
        continue;
      }
      rest[n++] = com_piece{pieces[i].addr + skip, capacity[i] - skip};
      skip = 0;
    }
    // Only the header piece is left, so no room remains for more data.
    if (n == 1) return PD_E_TRUNCATED;
    clt_tact_req seg{&from, n, rest, wait, 0};
    rc = clt_tact_recv(&seg, tflags);
    if (rc != 0 && rc != CLT_TACT_E_TRUNCATED) return pd_clt_trecv_code(rc);
    truncated = rc == CLT_TACT_E_TRUNCATED;
    const uint8_t* sh = b->recv_header;
    // Each further segment must carry the same id, a non-zero segment word, and an offset equal to
    // the data gathered so far.
    if (seg.len_out < hlen || get_be32(sh + kHdrSegment) == 0 || get_le32(sh + kHdrId) != msg_id ||
        get_be32(sh + kHdrOffset) != data) {
      clt_errlog_msg(CLT_RPC_MSG_INVALID, clt_rpc_addr_of(&from), clt_rpc_port_of(&from), CLT_RPC_MODULE, __LINE__);
      return PD_E_NETWORK;
    }
    keep_order(ctx.main, sh, short_form);
    data += seg.len_out - hlen;
    last = (sh[kHdrSegment] & kSegmentLast) != 0;
    // The last segment's total must equal the data gathered from all segments.
    if (last && get_be32(sh + kHdrTotal) != data) {
      clt_errlog_msg(CLT_RPC_MSG_INVALID, clt_rpc_addr_of(&from), clt_rpc_port_of(&from), CLT_RPC_MODULE, __LINE__);
      return PD_E_NETWORK;
    }
  }
  // Further segments' headers went to recv_header, so the caller's pieces hold one header followed
  // by all the data.
  write_back(hlen + data);
  if (truncated) return PD_E_TRUNCATED;
  return kind == kMsgKindError ? PD_E_SERVER_ERROR : 0;
}
