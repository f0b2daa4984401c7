/*
 * Builds the second server protocol's outgoing messages in a caller's buffer, and builds reply
 * packets locally. put_head writes the prefix and block 1, and put_block2 the "*XRD" block.
 * put_tail then writes the "*HRH" block (at 248 for CONNECT, 88 otherwise), an optional size
 * block, a copy of the request and an optional DCSERVICE block, and writes the length fields last.
 * Control messages are only prefix and block 1. After the request is copied, the builders may
 * rewrite its code in the copy. clt_rd_commit_packet and clt_rd_error_packet lay out packets in
 * the shape clt_rd_status_flags_at and the SQLCA readers expect.
 */
#include "cltrdmsg.h"

#include <string.h>

#include "zk_bytes.h"
#include "zk_packet.h"
#include "zk_codes.h"
#include "zk_reply_body.h"

namespace {

// Prefix.
constexpr uint32_t kPrefixKind = 4;
// Block 1 begins at 20 and its fields are counted from the message start.
constexpr uint32_t kPrefixBlock1 = 8;
constexpr uint32_t kPrefixNone = 12;
constexpr uint32_t kBlock1 = 20;
// Block 1, from the message start.
constexpr uint32_t kB1RecvSize = 20;
// Block 1's offset to block 2 is 28, or 0xFFFF when the message has no block 2.
constexpr uint32_t kB1ToBlock2 = 28;
constexpr uint32_t kB1Marker = 33;
constexpr uint32_t kB1Addr = 36;
constexpr uint32_t kB1None = 40;
// Block 2 begins at 48, ending where the CONNECT identity block starts at 88.
constexpr uint32_t kBlock2 = 48;
// Block 2.
constexpr uint32_t kB2Size = 40;
constexpr uint32_t kB2Tag = 48;
constexpr uint32_t kB2Length = 52;
constexpr uint32_t kB2One = 56;
// The HRH offset counts from block 2: 200 leads to 248 for CONNECT, 40 leads to 88 for the others.
constexpr uint32_t kB2ToHrh = 60;
constexpr uint32_t kB2None = 62;
constexpr uint32_t kB2ToId = 64;
constexpr uint32_t kB2Statement = 66;
constexpr uint32_t kB2HrhLength = 68;
constexpr uint32_t kB2Flag1 = 72;
constexpr uint32_t kB2Flag2 = 74;
constexpr uint32_t kB2ToHrhConnect = 200;
// Identification block of the connect message.
constexpr uint32_t kIdentity = 88;
constexpr uint32_t kIdAuthLength = 90;
constexpr uint32_t kIdNone = 92;
constexpr uint32_t kIdTag = 96;
constexpr uint32_t kIdVersion = 128;
constexpr uint32_t kIdFour = 132;
constexpr uint32_t kIdToNode = 136;
constexpr uint32_t kIdNodeLength = 138;
constexpr uint32_t kIdNodeNone = 140;
constexpr uint32_t kIdAuth = 152;
constexpr uint32_t kIdNode = 216;
constexpr uint32_t kIdNodeField = 32;
constexpr uint8_t kIdFourValue = 4;
constexpr char kClientTag[] = "Marlo Client";
constexpr char kIdVersionLead = '2';
constexpr uint32_t kHrhConnect = 248;
constexpr uint32_t kHrhOthers = 88;
// "*HRH" block, from its start.
constexpr uint32_t kHrhSize = 64;
constexpr uint32_t kHrhOne = 4;
constexpr uint32_t kHrhLength = 8;
constexpr uint32_t kHrhVersion = 12;
// These HRH fields count from the HRH start.
constexpr uint32_t kHrhToEnd = 28;
constexpr uint32_t kHrhToRequest = 32;
constexpr uint32_t kHrhToSizes = 44;
constexpr uint32_t kHrhToService = 48;
// Size block.
constexpr uint32_t kSizeBlock = 16;
// The CONNECT request: where the body's authorization id lies.
constexpr uint32_t kReqBody = 52;
constexpr uint32_t kReqAuth = kReqBody + 38;
constexpr uint32_t kReqCode = kReqBody + 4;
constexpr uint32_t kReqOpnrA = kReqBody + 8;
constexpr uint32_t kReqOpnrB = kReqBody + 42;
constexpr uint16_t kNone16 = 0xFFFF;
constexpr uint32_t kNone32 = 0xFFFFFFFF;
constexpr uint32_t kAlign = 4;
constexpr uint32_t kServiceTail = 2;
constexpr char kOpnr[] = "OPNR";
constexpr char kOpen[] = "OPEN";
constexpr char kDisc[] = "DISC";
constexpr size_t kCodeSize = 4;
// XOR with 0xFF undoes the complement the request builder applied.
constexpr uint8_t kComplement = 0xFF;

// Packets.
constexpr uint32_t kPkStatus = 36;
constexpr uint32_t kPkResult = 41;
constexpr uint32_t kPkFlags = 43;
constexpr uint32_t kPkSqlca = 56;
constexpr uint32_t kPkIdEnd = 63;
constexpr uint32_t kPkMsgAt = 64;
constexpr uint32_t kPkCode = 68;
constexpr uint32_t kPkPad = 98;
constexpr uint32_t kPkSource = 100;
constexpr uint32_t kPkSourceSize = 10;
constexpr uint32_t kPkLine = 112;
constexpr uint32_t kPkMsgLength = 124;
constexpr uint32_t kPkMsg = 126;
// The message offset counts from the SQLCA: 124 - 56 = 68, leading to the length word.
constexpr uint32_t kPkMsgFromSqlca = kPkMsgLength - kPkSqlca;
// Text room is whatever of the packet is left after offset 126.
constexpr uint32_t kPkMsgRoom = CLT_RD_PACKET_SIZE - kPkMsg;
constexpr char kSqlcaId[] = "SQLCA   ";
constexpr char kErrorSource[] = "cltrdsql.c";
constexpr char kStateOk[] = "00000";
constexpr char kStateError[] = "R0000";
constexpr uint8_t kStatusEnded = 16;
constexpr int32_t kRemoteError = -874;

// Example: 5 becomes 8, 8 stays 8, 0 stays 0.
uint32_t align4(uint32_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

// DCSERVICE goes when it has 1 to 31 characters.
constexpr size_t kServiceMax = 31;
// Yields 0 for a null, empty or over-long name; strnlen looks at no more than 32 bytes, so a name
// with no terminator is not read further.
size_t service_length(const clt_rd_msg_base& b) {
  if (b.dcservice == nullptr) return 0;
  const size_t n = strnlen(b.dcservice, kServiceMax + 1);
  return n <= kServiceMax ? n : 0;
}

// Prefix and block 1; the message length is written last.
void put_head(uint8_t* out, uint16_t kind, const clt_rd_msg_base& b, bool large, bool marked) {
  put_be16(out + kPrefixKind, kind);
  put_be16(out + kPrefixBlock1, kBlock1);
  put_be32(out + kPrefixNone, kNone32);
  put_be32(out + kB1RecvSize, b.recv_size);
  // 48 - 20 = 28: block 2 directly follows block 1.
  put_be16(out + kB1ToBlock2, large ? static_cast<uint16_t>(kBlock2 - kBlock1) : kNone16);
  out[kB1Marker] = marked ? 1 : 0;
  // The client address goes in as 4 raw bytes, not converted to big-endian.
  memcpy(out + kB1Addr, b.client_addr, sizeof(uint32_t));
  put_be32(out + kB1None, kNone32);
}

void put_block2(uint8_t* out, const clt_rd_msg_base& b, uint16_t to_hrh, uint16_t to_id, uint16_t statement) {
  memcpy(out + kB2Tag, "*XRD", kCodeSize);
  put_be32(out + kB2Length, kB2Size);
  put_be32(out + kB2One, 1);
  put_be16(out + kB2ToHrh, to_hrh);
  put_be16(out + kB2None, kNone16);
  put_be16(out + kB2ToId, to_id);
  put_be16(out + kB2Statement, statement);
  out[kB2Flag1] = b.link_flag[0];
  out[kB2Flag2] = b.link_flag[1];
}

// The "*HRH" block at hrh, the size block, the request and the DCSERVICE
// block; returns the message length and completes the length fields.
uint32_t put_tail(uint8_t* out, uint32_t hrh, const clt_rd_msg_base& b, const uint32_t* sums, const uint8_t* request,
                  uint32_t request_len) {
  uint8_t* h = out + hrh;
  memcpy(h, "*HRH", kCodeSize);
  put_be32(h + kHrhOne, 1);
  put_be32(h + kHrhLength, kHrhSize);
  memcpy(h + kHrhVersion, CLT_RD_VERSION_DIGITS, kCodeSize);
  uint32_t at = hrh + kHrhSize;
  // The size block is its length word 16, then the three sums in slot order.
  if (sums != nullptr) {
    put_be32(out + at, kSizeBlock);
    for (uint32_t i = 0; i < 3; ++i) put_be32(out + at + sizeof(uint32_t) * (i + 1), sums[i]);
    // The size offset is written only when the block is there; otherwise it stays 0 from the
    // caller's memset.
    put_be32(h + kHrhToSizes, kHrhSize);
    at += kSizeBlock;
  }
  // The request starts at HRH + 64, or HRH + 80 after a size block.
  put_be32(h + kHrhToRequest, at - hrh);
  memcpy(out + at, request, request_len);
  at += request_len;
  uint32_t to_end = kHrhSize + request_len;
  const uint16_t n = static_cast<uint16_t>(service_length(b));
  if (n != 0) {
    // The DCSERVICE block starts on a 4-byte boundary: a 2-byte length, then the name.
    at = align4(at);
    put_be32(h + kHrhToService, at - hrh);
    clt_pkt::packet(out + at, b.client_order ? 1 : 0).u16(0, n);
    memcpy(out + at + sizeof n, b.dcservice, n);
    // Example with the HRH at 88, the request ending at 150 and n = 5: at = 152, to_end = 152 - 88
    // + 2 + 5 = 71, and at = 152 + 2 + 8 + 2 = 164.
    to_end = at - hrh + static_cast<uint32_t>(sizeof n) + n;
    at += static_cast<uint32_t>(sizeof n) + align4(n) + kServiceTail;
  }
  put_be32(h + kHrhToEnd, to_end);
  // The lengths go in last, once the tail's end is known: the HRH part into block 2, the whole
  // message at offset 0.
  put_be32(out + kB2HrhLength, at - hrh);
  put_be32(out, at);
  return at;
}

}  // namespace

// Fixed size, with no block 2; only the end-of-disconnect message sets block 1's marker byte.
uint32_t clt_rd_control_message(uint8_t* out, uint16_t kind, const clt_rd_msg_base& b) {
  memset(out, 0, CLT_RD_CONTROL_SIZE);
  put_head(out, kind, b, false, kind == CLT_RD_KIND_DISCONNECT_END);
  put_be32(out, CLT_RD_CONTROL_SIZE);
  return CLT_RD_CONTROL_SIZE;
}

uint32_t clt_rd_connect_message(uint8_t* out, const clt_rd_msg_base& b, const char* node, uint16_t node_len,
                                const uint8_t* request, uint32_t request_len) {
  // Only the header and the HRH are cleared here. In clt_rd_exec's path, clt_rd_prepare_buffers
  // has already cleared request_len + 1024 bytes of the send buffer, which covers the rest.
  memset(out, 0, kHrhConnect + kHrhSize);
  put_head(out, CLT_RD_KIND_CONNECT, b, true, true);
  put_block2(out, b, kB2ToHrhConnect, kIdentity - kBlock2, 0);
  uint8_t* id = out + kIdentity;
  // The identity block opens with the offset to its authorization id: 152 - 88 = 64.
  put_be16(id, static_cast<uint16_t>(kIdAuth - kIdentity));
  // The request builder stored the identifier complemented.
  uint8_t* auth = out + kIdAuth;
  uint16_t auth_len = 0;
  for (uint32_t i = 0; i < CLT_RD_AUTH_SIZE; ++i) {
    // When the request is too short to hold the id, the id is all spaces.
    auth[i] = request_len >= kReqAuth + CLT_RD_AUTH_SIZE ? static_cast<uint8_t>(request[kReqAuth + i] ^ kComplement) : ' ';
    // The length runs to the last non-space: "AB" followed by spaces gives 2.
    if (auth[i] != ' ') auth_len = static_cast<uint16_t>(i + 1);
  }
  put_be16(out + kIdAuthLength, auth_len);
  put_be16(out + kIdNone, kNone16);
  memcpy(out + kIdTag, kClientTag, sizeof kClientTag);
  out[kIdVersion] = static_cast<uint8_t>(kIdVersionLead);
  // A '2', then characters 1 to 3 of CLT_RD_VERSION_DIGITS.
  memcpy(out + kIdVersion + 1, CLT_RD_VERSION_DIGITS + 1, kCodeSize - 1);
  out[kIdFour] = kIdFourValue;
  put_be16(out + kIdToNode, static_cast<uint16_t>(kIdNode - kIdentity));
  // The length is capped at CLT_RD_NODE_MAX; the field is filled with spaces first, and a null
  // node leaves it blank while the length is still written.
  const uint16_t n = node_len <= CLT_RD_NODE_MAX ? node_len : static_cast<uint16_t>(CLT_RD_NODE_MAX);
  put_be16(out + kIdNodeLength, n);
  put_be16(out + kIdNodeNone, kNone16);
  memset(out + kIdNode, ' ', kIdNodeField);
  if (node != nullptr) memcpy(out + kIdNode, node, n);
  // CONNECT never carries a size block.
  return put_tail(out, kHrhConnect, b, nullptr, request, request_len);
}

uint32_t clt_rd_disconnect_message(uint8_t* out, const clt_rd_msg_base& b, const uint8_t* request,
                                   uint32_t request_len, bool as_disc) {
  memset(out, 0, kHrhOthers + kHrhSize);
  put_head(out, CLT_RD_KIND_DISCONNECT, b, true, false);
  put_block2(out, b, kHrhOthers - kBlock2, kNone16, 0);
  const uint32_t length = put_tail(out, kHrhOthers, b, nullptr, request, request_len);
  // The code lies in the copied request: HRH 88 + 64 + body code 56.
  const uint32_t code = kHrhOthers + kHrhSize + kReqCode;
  // For DISR the copied code becomes "DISC"; the caller's request is not changed.
  if (as_disc && request_len >= kReqCode + kCodeSize) memcpy(out + code, kDisc, kCodeSize);
  return length;
}

uint32_t clt_rd_statement_message(uint8_t* out, const clt_rd_msg_base& b, const uint32_t* sums, int32_t func_code,
                                  const uint8_t* request, uint32_t request_len) {
  // The cleared part covers the size block as well.
  memset(out, 0, kHrhOthers + kHrhSize + kSizeBlock);
  put_head(out, CLT_RD_KIND_STATEMENT, b, true, true);
  put_block2(out, b, kHrhOthers - kBlock2, kNone16, kNone16);
  const uint32_t length = put_tail(out, kHrhOthers, b, sums, request, request_len);
  uint8_t* packet = out + kHrhOthers + kHrhSize + (sums != nullptr ? kSizeBlock : 0);
  // When both words match and the code reads "OPNR", the copy is sent as "OPEN" with the second
  // word cleared. This runs after put_tail, so no lengths change.
  if (func_code == CLT_FC_OPNR && request_len >= kReqOpnrB + sizeof(uint16_t) &&
      memcmp(packet + kReqOpnrA, packet + kReqOpnrB, sizeof(uint16_t)) == 0 && memcmp(packet + kReqCode, kOpnr, kCodeSize) == 0) {
    memcpy(packet + kReqCode, kOpen, kCodeSize);
    memset(packet + kReqOpnrB, 0, sizeof(uint16_t));
  }
  return length;
}

// Transaction state 1 gives a space; state 2 gives a space on commit and 16 on rollback; state 3
// gives 16; any other state gives 0.
uint8_t clt_rd_end_status(bool commit, uint8_t trn_state) {
  constexpr uint8_t kStateAlone = 1;
  constexpr uint8_t kStateKept = 2;
  constexpr uint8_t kStateEnded = 3;
  switch (trn_state) {
    case kStateAlone: return ' ';
    case kStateKept: return commit ? ' ' : kStatusEnded;
    case kStateEnded: return kStatusEnded;
    default: return 0;
  }
}

void clt_rd_commit_packet(uint8_t* out, uint8_t status_byte) {
  memset(out, 0, CLT_RD_PACKET_SIZE);
  put_be32(out, CLT_RD_PACKET_SIZE);
  put_be32(out + CLT_BODY_STATUS, kPkStatus);
  put_be32(out + CLT_BODY_SQLCA, kPkSqlca);
  // The size minus 1 leaves out the NUL terminator.
  memcpy(out + kPkStatus, kStateOk, sizeof kStateOk - 1);
  out[kPkResult] = ' ';
  // Offset 43 is the status part at 36 plus 7, the byte clt_rd_status_flags_at finds.
  out[kPkFlags] = status_byte;
  memcpy(out + kPkSqlca, kSqlcaId, sizeof kSqlcaId - 1);
  memset(out + kPkSource, ' ', kPkSourceSize);
}

void clt_rd_error_packet(uint8_t* out, const SQLCA& sqlca, uint32_t position) {
  memset(out, 0, CLT_RD_PACKET_SIZE);
  put_be32(out, CLT_RD_PACKET_SIZE);
  put_be32(out + CLT_BODY_STATUS, kPkStatus);
  put_be32(out + CLT_BODY_SQLCA, kPkSqlca);
  memcpy(out + kPkStatus, kStateError, sizeof kStateError - 1);
  out[kPkResult] = ' ';
  memcpy(out + kPkSqlca, kSqlcaId, sizeof kSqlcaId - 1);
  out[kPkIdEnd] = ' ';
  // The message offset leads from the SQLCA at 56 to the length word at 124.
  put_be32(out + kPkMsgAt, kPkMsgFromSqlca);
  put_be32(out + kPkCode, static_cast<uint32_t>(kRemoteError));
  memset(out + kPkPad, ' ', sizeof(uint16_t));
  // Exactly the 10 characters of kErrorSource are copied, without its NUL.
  memcpy(out + kPkSource, kErrorSource, kPkSourceSize);
  // The position goes in in host byte order, unlike the big-endian words above.
  memcpy(out + kPkLine, &position, sizeof position);
  // A zero or negative sqlerrml gives no text; a longer one is cut to the room left in the packet.
  uint16_t n = sqlca.sqlerrml > 0 ? static_cast<uint16_t>(sqlca.sqlerrml) : 0;
  if (n > kPkMsgRoom) n = static_cast<uint16_t>(kPkMsgRoom);
  put_be16(out + kPkMsgLength, n);
  memcpy(out + kPkMsg, sqlca.sqlerrmc, n);
}
