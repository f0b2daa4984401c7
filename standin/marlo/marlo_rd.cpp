/*
 * Runs one conversation of a second, length-prefixed protocol on a thread of its own. Each
 * rd_session greets the client and then reads whole messages until the socket ends, stop_ is set,
 * or answer returns false. answer names the function a message stands for (for statement messages,
 * from a four-character code inside the carried request packet) and reports it through record_. It
 * then wraps the body that serve_ returns in a block layout. A message counter shared by all
 * sessions decides, together with the options, which replies misbehave and how.
 */
#include "marlo_rd.h"

#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace marlo {

namespace {

constexpr uint16_t kKindConnect = 0x157D;
constexpr uint16_t kKindDisconnect = 0x157E;
constexpr uint16_t kKindStatement = 0x157F;
constexpr uint16_t kKindDisconnectEnd = 0x03E9;
constexpr uint16_t kKindCommit = 0x03EC;
constexpr uint16_t kKindRollback = 0x03ED;
constexpr uint16_t kReplyNormal = 2001;
constexpr uint16_t kReplyRemote = 2002;
// Every message and reply starts with this 20-byte prefix: the total length at 0, the kind at 4,
// the prefix size at 8, and a word at 12, all big-endian.
constexpr uint32_t kPrefix = 20;
constexpr uint32_t kBlock1Size = 28;
constexpr uint32_t kBlock2Size = 40;
constexpr uint32_t kServerSize = 16;
constexpr uint32_t kBlock3Size = 48;
constexpr uint32_t kErrorBlock = 8;
// Incoming lengths above 16 MiB end the session rather than being allocated.
constexpr uint32_t kRdMessageMax = 1u << 24;
constexpr uint32_t kHugeLength = 0x7FFFFFF0;
constexpr uint16_t kOffsetNone = 0xFFFF;
// Offsets that packet_of follows: a 16-bit offset from block 2 to the "*HRH" block, then a 32-bit
// offset from there to the request packet, whose own total length sits 8 bytes in.
constexpr uint32_t kBlock2ToHrh = 60;
constexpr uint32_t kHrhToRequest = 32;
constexpr uint32_t kPacketTotal = 8;
constexpr uint32_t kPacketCode = 56;
constexpr size_t kCodeSize = 4;
// read_all waits in slices of this length, so a set stop flag is noticed within about one slice.
constexpr int kPollMs = 50;

void be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
void be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

struct code_function {
  const char* code;
  const char* function;
};
constexpr code_function kFunctions[] = {
    {"FETC", "p_f_sqa_cfetch"},   {"AUI2", "p_f_sqa_cauxi2"},    {"SET ", "p_f_sqa_csetup"},
    {"OPEN", "p_f_sqa_copen"},    {"OPN2", "p_f_sqa_copen2"},    {"CLOS", "p_f_sqa_cclose"},
    {"AUX ", "p_f_sqa_caux"},     {"AUXI", "p_f_sqa_cauxi"},     {"DESC", "p_f_sqa_cdescribe"},
    {"CPRP", "p_f_sqa_cprepare"}, {"SOPT", "p_f_sqa_csetopt"},   {"SINF", "p_f_sqa_csvrinf"},
    {"OPNR", "p_f_sqa_copenr"},   {"AUXO", "p_f_sqa_cauxo"},     {"HVAR", "p_f_sqa_chvar"},
    {"CALL", "p_f_sqa_ccall"},    {"GETD", "p_f_sqa_cgetd"},     {"DEST", "p_f_sqa_cdesc_type"},
    {"AUI3", "p_f_sqa_cauxi3"},   {"ALCR", "p_f_sqa_calcr"},     {"DSET", "p_f_sqa_cdset"},
};

// Returns false when the stop flag is set (checked after every poll, even one that found data),
// when the peer closes, or when recv fails. A poll that times out or fails just tries again.
bool read_all(int fd, uint8_t* p, size_t n, const std::atomic<bool>& stop) {
  while (n > 0) {
    pollfd w{fd, POLLIN, 0};
    const int ready = poll(&w, 1, kPollMs);
    if (stop) return false;
    if (ready <= 0) continue;
    const ssize_t k = recv(fd, p, n, 0);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// MSG_NOSIGNAL turns a send to a closed peer into a false return instead of SIGPIPE; partial sends
// are resumed from where they stopped.
bool write_all(int fd, const std::vector<uint8_t>& m) {
  size_t done = 0;
  while (done < m.size()) {
    const ssize_t k = send(fd, m.data() + done, m.size() - done, MSG_NOSIGNAL);
    if (k <= 0) return false;
    done += static_cast<size_t>(k);
  }
  return true;
}

// The length word stays zero here; finish fills it once the reply is complete.
std::vector<uint8_t> prefix(uint16_t kind) {
  std::vector<uint8_t> m(kPrefix, 0);
  be16(m.data() + 4, kind);
  be16(m.data() + 8, static_cast<uint16_t>(kPrefix));
  be32(m.data() + 12, 0xFFFFFFFF);
  return m;
}

// Must run after the last byte is appended, since it writes the current size. The fault edits in
// answer come after it on purpose, so they overwrite the true values.
void finish(std::vector<uint8_t>* m) { be32(m->data(), static_cast<uint32_t>(m->size())); }

// The request packet a large message carries: from the "*HRH" block to
// the packet's own total length.
std::vector<uint8_t> packet_of(const std::vector<uint8_t>& m) {
  constexpr uint32_t kBlock2 = 48;
  if (m.size() < kBlock2 + kBlock2Size) return {};
  const uint32_t hrh = kBlock2 + get16(m.data() + kBlock2ToHrh);
  if (hrh + kHrhToRequest + 4 > m.size()) return {};
  const uint32_t at = hrh + get32(m.data() + hrh + kHrhToRequest);
  if (at + kPacketTotal + 4 > m.size()) return {};
  const uint32_t total = get32(m.data() + at + kPacketTotal);
  // The check above guarantees at + 12 <= m.size(), so the subtraction cannot wrap.
  if (total > m.size() - at) return {};
  return std::vector<uint8_t>(m.begin() + at, m.begin() + at + total);
}

}  // namespace

// Exact four-byte comparison, trailing blanks included ("SET ", "AUX "); unknown codes give an
// empty name.
std::string rd_function_of(const std::string& reqcode) {
  for (const code_function& f : kFunctions) {
    if (reqcode == f.code) return f.function;
  }
  return "";
}

rd_session::rd_session(int fd, const rd_options& options, rd_serve serve, rd_record record,
                       std::shared_ptr<std::atomic<int>> messages)
    : fd_(fd), options_(options), serve_(std::move(serve)), record_(std::move(record)), messages_(std::move(messages)) {
  // The thread starts only after every member is initialised, because run reads them at once. The
  // session owns fd_, and run closes it.
  thread_ = std::thread([this] { run(); });
}

rd_session::~rd_session() {
  // Makes read_all give up within one poll slice, so the join below does not wait for the client.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

// The counter is shared by all sessions and is bumped for every answered message, even with no
// fault configured. The first message sees 0. The fault window is [fault_after, fault_after +
// fault_count), and a negative count makes it endless. Example: fault_after 2 and fault_count 1
// make only the third message (n = 2) faulty.
bool rd_session::take_fault() {
  const int n = (*messages_)++;
  if (options_.how == rd_fault::none || n < options_.fault_after) return false;
  return options_.fault_count < 0 || n < options_.fault_after + options_.fault_count;
}

void rd_session::run() {
  // The greeting is a bare prefix of the normal reply kind. A mute session sends nothing at all
  // but still reads.
  std::vector<uint8_t> greeting = prefix(kReplyNormal);
  finish(&greeting);
  const bool greeted = options_.how == rd_fault::mute || write_all(fd_, greeting);
  while (greeted && !stop_) {
    uint8_t head[4];
    if (!read_all(fd_, head, sizeof head, stop_)) break;
    const uint32_t length = get32(head);
    // The length counts its own 4 bytes, so anything below 4 cannot be a message.
    if (length < sizeof head || length > kRdMessageMax) break;
    std::vector<uint8_t> m(length);
    memcpy(m.data(), head, sizeof head);
    if (!read_all(fd_, m.data() + sizeof head, length - sizeof head, stop_)) break;
    if (!answer(m)) break;
  }
  // The client sees the end at once.
  shutdown(fd_, SHUT_RDWR);
  close(fd_);
  fd_ = -1;
}

// A false return ends the session. Commit and rollback carry no packet. Disconnect-end is accepted
// with neither name nor packet. Any other unknown kind ends the conversation.
bool rd_session::answer(const std::vector<uint8_t>& m) {
  if (m.size() < kPrefix) return false;
  const uint16_t kind = get16(m.data() + 4);
  std::string function;
  std::vector<uint8_t> packet;
  if (kind == kKindCommit || kind == kKindRollback) {
    function = kind == kKindCommit ? "p_f_sqa_ccommit" : "p_f_sqa_crollback";
  } else if (kind == kKindConnect || kind == kKindDisconnect || kind == kKindStatement) {
    packet = packet_of(m);
    if (kind == kKindConnect) {
      function = "p_f_sqa_cconnect";
    } else if (kind == kKindDisconnect) {
      function = "p_f_sqa_cdisconnect";
    } else if (packet.size() >= kPacketCode + kCodeSize) {
      function = rd_function_of(std::string(reinterpret_cast<const char*>(packet.data() + kPacketCode), kCodeSize));
    }
  } else if (kind != kKindDisconnectEnd) {
    return false;
  }
  // Recording comes before the fault decision, so silent and mute messages still show up in the
  // record.
  record_(function, packet, m);
  const bool faulty = take_fault();
  // Returning true keeps the session reading, with no reply sent.
  if (options_.how == rd_fault::mute || (faulty && options_.how == rd_fault::silent)) return true;
  if (faulty && options_.how == rd_fault::hang_up) return false;
  if (faulty && options_.how == rd_fault::remote_error) {
    // The error reply is of the remote kind. Its word at 12 points just past the prefix, where an
    // 8-byte block holds its own size at offset 6. The error text follows, terminated by a NUL.
    std::vector<uint8_t> r = prefix(kReplyRemote);
    be32(r.data() + 12, kPrefix);
    r.resize(kPrefix + kErrorBlock, 0);
    be16(r.data() + kPrefix + 6, static_cast<uint16_t>(kErrorBlock));
    r.insert(r.end(), options_.error_text.begin(), options_.error_text.end());
    r.push_back(0);
    finish(&r);
    return write_all(fd_, r);
  }
  // The statement service answers what carries a request; the 48-byte
  // messages get a bare reply, after the transaction ended.
  std::vector<uint8_t> body;
  // Disconnect-end carries neither name nor packet and so gets an empty body without calling
  // serve_.
  if (!function.empty() || !packet.empty()) body = serve_(function, packet);
  std::vector<uint8_t> r = prefix(kReplyNormal);
  if (kind == kKindConnect || kind == kKindDisconnect || kind == kKindStatement) {
    // Block layout: block 1 at 20 (28 bytes), block 2 at 48 (40 bytes), the optional 16-byte
    // server block, then block 3 (48 bytes) and the body. Without the server block, block 3 is at
    // 88 and the body at 136; with it, they are at 104 and 152. Block 2 at 48 is the offset
    // packet_of assumes.
    const uint32_t server_size = options_.server_block ? kServerSize : 0;
    const uint32_t b1 = kPrefix;
    const uint32_t b2 = b1 + kBlock1Size;
    const uint32_t srv = b2 + kBlock2Size;
    const uint32_t b3 = srv + server_size;
    r.resize(b3 + kBlock3Size, 0);
    be16(r.data() + b1 + 4, static_cast<uint16_t>(b2 - b1));
    be16(r.data() + b2 + 12, static_cast<uint16_t>(b3 - b2));
    if (options_.server_block) {
      be16(r.data() + b2 + 16, static_cast<uint16_t>(srv - b2));
      be16(r.data() + srv + 2, options_.connection_number);
      be32(r.data() + srv + 4, options_.pid);
      // The server name is blank-padded to 8 bytes and cut at 8.
      memset(r.data() + srv + 8, ' ', 8);
      memcpy(r.data() + srv + 8, options_.server_name.data(), std::min<size_t>(options_.server_name.size(), 8));
    }
    // The implicit-commit and transaction bytes are set only in statement replies; CONNECT and
    // DISCONNECT get 0.
    r[b2 + 25] = kind == kKindStatement ? options_.implicit_commit : 0;
    be32(r.data() + b3 + 32, kBlock3Size);
    r[b3 + 40] = static_cast<uint8_t>(options_.server_flag);
    r[b3 + 41] = kind == kKindStatement ? options_.trn_byte : 0;
    r.insert(r.end(), body.begin(), body.end());
  }
  finish(&r);
  // The faults rewrite the finished prefix: a huge length word, or a prefix size of 0 or 0xFFFF.
  // The edit callback sees the whole reply last, and the length is not recomputed after it.
  if (faulty && options_.how == rd_fault::oversize) be32(r.data(), kHugeLength);
  if (faulty && options_.how == rd_fault::offset_zero) be16(r.data() + 8, 0);
  if (faulty && options_.how == rd_fault::offset_ffff) be16(r.data() + 8, kOffsetNone);
  if (faulty && options_.how == rd_fault::edit && options_.edit) options_.edit(&r);
  return write_all(fd_, r);
}

}  // namespace marlo
