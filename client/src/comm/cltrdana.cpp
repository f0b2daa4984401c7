/*
 * Checks and reads the second server protocol's reply, and computes the size sums sent ahead of a
 * statement. clt_rd_map_reply walks from the reply's 20-byte prefix through three blocks linked by
 * 16-bit offsets, then to an optional server block and the 32-bit-offset packet, and records their
 * positions and three single bytes in a clt_rd_reply_map. clt_rd_trn_step, clt_rd_status_flags_at
 * and clt_rd_fix_describe then work on that packet: the first looks up the transaction table, the
 * second finds the status byte, the third rewrites describe entries. clt_rd_sum_vars adds each
 * SQLDA variable's bytes into three sums: variable, fixed and indicator.
 */
#include "cltrdana.h"

#include <string.h>

#include "CLTSQLDA.h"
#include "zk_bytes.h"
#include "zk_reply_body.h"

namespace {

// The reply must hold these 20 bytes before any offset is followed; kTo and kB…To names are
// positions of offset fields, the Size names are the bytes a block must have.
constexpr uint32_t kReplyPrefix = 20;
// Block 1's offset lies at 8 and counts from the reply start; block 2's lies 4 into block 1 and
// counts from block 1; block 3's lies 12 into block 2 and counts from block 2.
constexpr uint32_t kToBlock1 = 8;
constexpr uint32_t kReplyB1ToBlock2 = 4;
constexpr uint32_t kB1Size = 6;
constexpr uint32_t kB2ToBlock3 = 12;
// A zero here means there is no server block; any other value must lead to 16 whole bytes.
constexpr uint32_t kB2ToServer = 16;
constexpr uint32_t kB2Implicit = 25;
constexpr uint32_t kReplyB2Size = 26;
// Unlike the block offsets, the packet offset is a 32-bit word, counted from block 3.
constexpr uint32_t kB3ToPacket = 32;
constexpr uint32_t kB3ServerFlag = 40;
constexpr uint32_t kB3TrnByte = 41;
constexpr uint32_t kB3Size = 42;
constexpr uint32_t kServerSize = 16;
// Offsets of 0 and 65535 are both refused, so a cleared or all-ones field never leads to a block.
constexpr uint32_t kOffsetLow = 1;
constexpr uint32_t kOffsetHigh = 65534;
constexpr uint32_t kWord = 4;

// Packet parts.
constexpr uint32_t kStatusFlags = 7;
// A negative SQLCA code word makes clt_rd_fix_describe leave the packet as it is.
constexpr uint32_t kSqlcaCode = 12;
// In the data part, sqln and sqld are signed 16-bit words, and the 16-byte entries start 16 bytes
// in.
constexpr uint32_t kDaSqln = 12;
constexpr uint32_t kDaSqld = 14;
constexpr uint32_t kDaEntries = 16;
constexpr uint32_t kEntry = 16;
// Within an entry: the type code byte at 1, the signed count word at 2 and the length word at 4.
constexpr uint32_t kEntryCode = 1;
constexpr uint32_t kEntryCount = 2;
constexpr uint32_t kEntryLength = 4;
// Only entries whose count is below -1 are rewritten; -1 and above stay.
constexpr int16_t kCountFloor = -1;

// Nonzero results name the step that failed, 1 through 11, in the order the checks run; 0 means
// every check passed.
enum check : int32_t {
  kCheckPrefix = 1,
  kCheckBlock1,
  kCheckBlock2,
  kCheckBlock3,
  kCheckServer,
  kCheckPacketAt,
  kCheckPacket,
  kCheckPacketLength,
  kCheckSqlca,
  kCheckData,
  kCheckColumns,
};

// The block an offset at `at` leads to from `base`; false when the
// offset is outside 1 to 65534 or the block's `size` bytes are not there.
bool follow(const uint8_t* reply, uint32_t received, uint32_t at, uint32_t base, uint32_t size, uint32_t* block) {
  // The sum is taken in 64 bits so that a position near UINT32_MAX cannot wrap past the bound; the
  // 2-byte offset field itself must be inside the reply.
  if (uint64_t{at} + sizeof(uint16_t) > received) return false;
  const uint32_t off = get_be16(reply + at);
  if (off < kOffsetLow || off > kOffsetHigh) return false;
  // Example: base 20, offset 30 and size 26 give a block at 50, which needs at least 76 received
  // bytes.
  const uint64_t b = uint64_t{base} + off;
  if (b + size > received) return false;
  *block = static_cast<uint32_t>(b);
  return true;
}

// The transaction table: for each server byte 0 to 5 and kept state 0 to
// 3, the new state and the status byte.
struct trn_cell {
  uint8_t state;
  uint8_t byte;
};
// Status bytes the table hands out: a space, 8 or 16.
constexpr uint8_t kSp = ' ';
constexpr uint8_t kB8 = 8;
constexpr uint8_t kB16 = 16;
// Rows are the server byte, columns the kept state. Example: kept state 0 and server byte 3 give
// state 3 and status byte 8. Row 1 always leads to state 1 with a space; row 0 gives state 0 with
// byte 0.
constexpr trn_cell kTrn[6][4] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{1, kSp}, {1, kSp}, {1, kSp}, {1, kSp}},
    {{2, kSp}, {1, kSp}, {2, kSp}, {2, kSp}},
    {{3, kB8}, {1, kSp}, {2, kSp}, {3, kB8}},
    {{3, kB16}, {1, kSp}, {2, kSp}, {3, kB16}},
    {{3, kB16}, {1, kSp}, {3, kB16}, {3, kB16}},
};

// Contribution rules of the sums.
enum class sum_rule { none, var_l2, var_l, var_nl2, var_nl, var_lob, fix_l, fix_dec, fix_n4, fix_n3, fix_nl, fix_n8, fix_n2, fix_lob };
struct code_rule {
  uint8_t code;
  sum_rule rule;
};
// Only even codes are listed: rule_of clears bit 0, and clt_rd_sum_vars treats a set bit 0 as
// nullable, so 0x30 and 0x31 share one rule.
constexpr code_rule kRules[] = {
    {0x30, sum_rule::var_l2},  {0xA0, sum_rule::var_l2},  {0xA8, sum_rule::var_l2},  {0xC0, sum_rule::var_l2},
    {0xC8, sum_rule::var_l2},  {0xA4, sum_rule::var_l},   {0xC4, sum_rule::var_l},   {0xB0, sum_rule::var_nl2},
    {0xB8, sum_rule::var_nl2}, {0xB4, sum_rule::var_nl},  {0x98, sum_rule::var_lob}, {0x44, sum_rule::fix_l},
    {0x94, sum_rule::fix_l},   {0x9A, sum_rule::fix_l},   {0x9E, sum_rule::fix_l},   {0x64, sum_rule::fix_dec},
    {0x6E, sum_rule::fix_dec}, {0xE4, sum_rule::fix_dec}, {0xE6, sum_rule::fix_dec}, {0xEA, sum_rule::fix_dec},
    {0x70, sum_rule::fix_n4},  {0xE2, sum_rule::fix_n4},  {0xF0, sum_rule::fix_n4},  {0x78, sum_rule::fix_n3},
    {0x7C, sum_rule::fix_nl},  {0xE0, sum_rule::fix_n8},  {0xF4, sum_rule::fix_n2},  {0x90, sum_rule::fix_lob},
    {0x92, sum_rule::fix_lob},
};
// Nullable codes whose indicator is a word.
constexpr uint8_t kWordIndicators[] = {0x91, 0x93, 0x95, 0x99, 0x9B, 0x9F};
// Array contributions add one 4-byte head; LOBs add 8 to their 32-bit length whatever the count.
constexpr uint32_t kArrayHead = 4;
constexpr uint32_t kLobHead = 8;
constexpr uint32_t kShortIndicator = 2;
constexpr uint32_t kWordIndicator = 4;
constexpr uint32_t kCoded4 = 4;
constexpr uint32_t kCoded3 = 3;
constexpr uint32_t kInt64 = 8;
constexpr uint32_t kInt16 = 2;
constexpr uint32_t kNational = 2;

sum_rule rule_of(uint8_t code) {
  // Example: 0x31 becomes 0x30 and matches var_l2.
  const uint8_t even = static_cast<uint8_t>(code & ~1u);
  for (const code_rule& r : kRules) {
    if (r.code == even) return r.rule;
  }
  // An unlisted code makes clt_rd_sum_vars stop with a type fault.
  return sum_rule::none;
}

// The slot is the index into the three sums, in the order put_tail writes them into the size
// block.
enum sum_slot : int { kVar = 0, kFix = 1, kInd = 2 };

// One variable's contribution: the slot it adds to and the amount.
uint32_t contribution(const SQLVAR& v, sum_rule rule, uint32_t n, int* slot) {
  // The length is taken as unsigned 16 bits, so a negative sqllen counts as a large length, for
  // example -1 as 65535.
  const uint32_t l = static_cast<uint16_t>(v.len.s.sqllen);
  // Once n reaches CLT_MULTIPLE, the array form is used: the element size times n, plus the 4-byte
  // head.
  const bool many = n >= static_cast<uint32_t>(CLT_MULTIPLE);
  // Packed decimal bytes: precision 7 gives 4, precision 10 gives 6.
  const uint32_t d = v.len.d.sqlprcsn / 2u + 1;
  *slot = kFix;
  switch (rule) {
    // Example with l = 10: a single value adds 12; with n = 5 counted as many, (10 + 2) * 5 + 4 =
    // 64.
    case sum_rule::var_l2: *slot = kVar; return many ? (l + 2) * n + kArrayHead : l + 2;
    case sum_rule::var_l: *slot = kVar; return many ? l * n + kArrayHead : l;
    // National characters take 2 bytes each; var_nl2 adds a 2-byte length, so l = 10 gives 22 for
    // a single value.
    case sum_rule::var_nl2: *slot = kVar; return many ? kArrayHead + kNational * n * (l + 1) : kNational + kNational * l;
    case sum_rule::var_nl: *slot = kVar; return many ? kArrayHead + kNational * n * l : kNational * l;
    case sum_rule::var_lob: *slot = kVar; return v.len.sqllen32 + kLobHead;
    case sum_rule::fix_l: return l;
    case sum_rule::fix_dec: return many ? d * n + kArrayHead : d;
    // Single values add sqllen; arrays add the fixed element size of 4, 3, 8 or 2 times n instead.
    case sum_rule::fix_n4: return many ? kCoded4 * n + kArrayHead : l;
    case sum_rule::fix_n3: return many ? kCoded3 * n + kArrayHead : l;
    case sum_rule::fix_nl: return many ? l * n + kArrayHead : l;
    case sum_rule::fix_n8: return many ? kInt64 * n + kArrayHead : l;
    case sum_rule::fix_n2: return many ? kInt16 * n + kArrayHead : l;
    case sum_rule::fix_lob: return v.len.sqllen32 + kLobHead;
    case sum_rule::none: break;
  }
  return 0;
}

// Codes in kWordIndicators always take 4 bytes. Other codes take 2 bytes, or 2 * n + 4 as an
// array: n = 10 gives 24.
uint32_t indicator(uint8_t code, uint32_t n, bool array_fetch) {
  for (uint8_t w : kWordIndicators) {
    if (w == code) return kWordIndicator;
  }
  // In an array fetch the whole sum is later multiplied by the row count, so each variable's
  // indicator stays 2 bytes.
  if (array_fetch || n < static_cast<uint32_t>(CLT_MULTIPLE)) return kShortIndicator;
  return kShortIndicator * n + kArrayHead;
}

}  // namespace

// The map is zeroed first, so on any nonzero result it holds no position; the fields are set only
// after every check has passed.
int32_t clt_rd_map_reply(const uint8_t* reply, uint32_t received, clt_rd_reply_map* map) {
  *map = clt_rd_reply_map{};
  if (received < kReplyPrefix) return kCheckPrefix;
  uint32_t b1 = 0;
  uint32_t b2 = 0;
  uint32_t b3 = 0;
  if (!follow(reply, received, kToBlock1, 0, kB1Size, &b1)) return kCheckBlock1;
  // Block 2's offset counts from block 1, and follow has checked that 26 bytes of block 2 are
  // there.
  if (!follow(reply, received, b1 + kReplyB1ToBlock2, b1, kReplyB2Size, &b2)) return kCheckBlock2;
  if (!follow(reply, received, b2 + kB2ToBlock3, b2, kB3Size, &b3)) return kCheckBlock3;
  // Safe to read without a check: the word at b2 + 16 ends at b2 + 18, within the 26 bytes follow
  // has checked.
  const uint32_t to_server = get_be16(reply + b2 + kB2ToServer);
  // With no server block, map->server stays 0; op_connect reads that as absent.
  if (to_server != 0 && !follow(reply, received, b2 + kB2ToServer, b2, kServerSize, &map->server)) return kCheckServer;
  // The word at b3 + 32 ends at b3 + 36, within the 42 bytes checked.
  const uint32_t to_packet = get_be32(reply + b3 + kB3ToPacket);
  if (to_packet == 0) return kCheckPacketAt;
  const uint64_t packet = uint64_t{b3} + to_packet;
  if (packet + kWord > received) return kCheckPacket;
  const uint32_t length = get_be32(reply + packet);
  // The packet's first word is its own length; it must be nonzero and end within the reply.
  if (length == 0 || packet + length > received) return kCheckPacketLength;
  map->block2 = b2;
  map->block3 = b3;
  map->packet = static_cast<uint32_t>(packet);
  map->packet_len = length;
  // These three bytes lie at b2 + 25 and b3 + 40/41, inside the 26 and 42 bytes checked.
  map->implicit_commit = reply[b2 + kB2Implicit];
  map->server_flag = static_cast<char>(reply[b3 + kB3ServerFlag]);
  map->trn_byte = reply[b3 + kB3TrnByte];
  return 0;
}

// A state or server byte outside the table returns false and leaves both outputs untouched;
// op_statement then keeps its state and the packet's byte.
bool clt_rd_trn_step(uint8_t state, uint8_t s, uint8_t* next, uint8_t* status_byte) {
  constexpr uint8_t kRows = sizeof kTrn / sizeof kTrn[0];
  constexpr uint8_t kStates = sizeof kTrn[0] / sizeof kTrn[0][0];
  if (s >= kRows || state >= kStates) return false;
  *next = kTrn[s][state].state;
  *status_byte = kTrn[s][state].byte;
  return true;
}

// Returns the status part's position plus 7, or 0 when the part is absent or the byte falls
// outside the packet. Example: status 36 and length 44 give 43.
uint32_t clt_rd_status_flags_at(const uint8_t* packet, uint32_t length) {
  if (length < CLT_BODY_STATUS + kWord) return 0;
  const uint32_t status = get_be32(packet + CLT_BODY_STATUS);
  if (status == 0 || uint64_t{status} + kStatusFlags >= length) return 0;
  return status + kStatusFlags;
}

int32_t clt_rd_fix_describe(uint8_t* packet, uint32_t length) {
  if (length < CLT_BODY_DATA + kWord) return kCheckSqlca;
  const uint32_t sqlca = get_be32(packet + CLT_BODY_SQLCA);
  if (sqlca == 0 || uint64_t{sqlca} + kSqlcaCode + kWord > length) return kCheckSqlca;
  // An error reply has nothing to fix and still returns 0.
  if (static_cast<int32_t>(get_be32(packet + sqlca + kSqlcaCode)) < 0) return 0;
  const uint32_t part = get_be32(packet + CLT_BODY_DATA);
  if (part == 0 || uint64_t{part} + kDaEntries > length) return kCheckData;
  const int16_t sqln = static_cast<int16_t>(get_be16(packet + part + kDaSqln));
  const int16_t sqld = static_cast<int16_t>(get_be16(packet + part + kDaSqld));
  // A count outside 1 to sqln rewrites nothing and is not an error.
  if (sqld < 1 || sqld > sqln) return 0;
  // Every entry must fit: part 100 and sqld 3 need 164 bytes.
  if (uint64_t{part} + kDaEntries + uint64_t{kEntry} * static_cast<uint32_t>(sqld) > length) return kCheckColumns;
  for (int32_t i = 0; i < sqld; ++i) {
    uint8_t* e = packet + part + kDaEntries + kEntry * static_cast<uint32_t>(i);
    if (static_cast<int16_t>(get_be16(e + kEntryCount)) >= kCountFloor) continue;
    // Rewritten entries get count 1, code 0 and length 0.
    put_be16(e + kEntryCount, 1);
    e[kEntryCode] = 0;
    put_be16(e + kEntryLength, 0);
  }
  return 0;
}

// Stops at the first faulty variable and returns its 1-based number; sums is written only after
// all count variables pass, so on a fault it keeps its old contents.
clt_rd_sum_result clt_rd_sum_vars(const SQLDA& da, int32_t count, int32_t array_count, uint32_t* sums) {
  uint32_t s[3] = {};
  // An array_count of 0 or 1 means no array fetch.
  const bool array_fetch = array_count > 1;
  for (int32_t i = 0; i < count; ++i) {
    const SQLVAR& v = da.sqlvar[i];
    const int32_t number = i + 1;
    if (v.SQLDATA == nullptr) return {clt_rd_var_fault::address, number};
    if (v.XDIM < 1 || v.XDIM > CLT_XDIM_MAX) return {clt_rd_var_fault::count, number};
    const bool nullable = (v.sqlcod & 1u) != 0;
    // A nullable variable needs an indicator address as well as a data address.
    if (nullable && v.SQLIND == nullptr) return {clt_rd_var_fault::address, number};
    const sum_rule rule = rule_of(v.sqlcod);
    if (rule == sum_rule::none) return {clt_rd_var_fault::type, number};
    const uint32_t n = static_cast<uint32_t>(v.XDIM);
    int slot = kFix;
    const uint32_t add = contribution(v, rule, n, &slot);
    s[slot] += add;
    if (nullable) s[kInd] += indicator(v.sqlcod, n, array_fetch);
  }
  // Example: sums {30, 8, 2} with 10 rows become {300, 80, 20}.
  for (int k = 0; k < 3; ++k) sums[k] = array_fetch ? s[k] * static_cast<uint32_t>(array_count) : s[k];
  return {clt_rd_var_fault::none, 0};
}
