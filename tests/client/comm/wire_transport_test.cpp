// Transport session: its tables, one-shot and kept exchanges with a
// loopback peer written here, retries, and every refused frame.
#include <chrono>
#include <thread>

#include "CLTMEM.h"
#include "CLTTACT.h"
#include "wire_support.h"

namespace {

using wire::listener;

// Builds raw wire bytes, a header from clt_frame_build followed by the given body. Only the
// CLT_FRAME_FLAG_CLOSE bit of flags reaches the builder. body_len is written as given, so a caller
// can announce more bytes than it sends, which the cut-short rows below do on purpose.
std::vector<uint8_t> frame(uint8_t flags, uint8_t kind, uint32_t body_len, const std::vector<uint8_t>& body) {
  clt_frame_header h{};
  clt_frame_build(&h, 0, (flags & CLT_FRAME_FLAG_CLOSE) != 0, kind, body_len, 0);
  std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Deterministic test bytes: element i is seed + 3*i, wrapped to 8 bits, so pattern(4, 1) gives 1,
// 4, 7, 10 and any misplaced offset shows up in a comparison.
std::vector<uint8_t> transport_pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 3);
  return v;
}

// One frame as the peer saw it, with the header kept raw so tests can check its fields directly.
struct received_frame {
  clt_frame_header header{};
  std::vector<uint8_t> body;
};

// Reads a full header, then exactly as many body bytes as the header announces. It returns false
// if either read comes up short, and skips the second read when the announced length is zero.
bool read_frame(int fd, received_frame* f) {
  if (!wire::read_all(fd, &f->header, sizeof f->header)) return false;
  f->body.resize(clt_frame_body_len(&f->header));
  return f->body.empty() || wire::read_all(fd, f->body.data(), f->body.size());
}

// Fixture that points the transport's receive address at loopback so a peer thread in the same
// process can reach it.
class WireTransport : public wire::call_test {
 protected:
  void SetUp() override {
    call_test::SetUp();
    env.rcvaddr = htonl(INADDR_LOOPBACK);
  }
  void TearDown() override {
    // Closing with no open session returns CLT_TACT_E_STATE, so only a test that left a table
    // behind is closed here.
    if (call.tact_table != nullptr) clt_tact_close(0, 0);
    call_test::TearDown();
  }

  // The address the open session listens on. The reply peers below connect back to it.
  sockaddr_in own() {
    sockaddr_in a{};
    EXPECT_EQ(clt_tact_getaddr(&a, 0), 0);
    return a;
  }

  // Sends one piece to one peer and optionally reports len_out. peer is a local copy, so the
  // request never points at the caller's address.
  int32_t send_body(const sockaddr_in& to, std::vector<uint8_t>& body, int32_t flags, uint32_t* len_out = nullptr) {
    sockaddr_in peer = to;
    com_piece p{body.data(), static_cast<uint32_t>(body.size())};
    // Fields in order are peer address, piece count, pieces, a fourth value that is -1 in most
    // requests, and len_out, which the call fills with the number of body bytes moved.
    clt_tact_req req{&peer, 1, &p, -1, 0};
    int32_t rc = clt_tact_send(&req, flags);
    if (len_out != nullptr) *len_out = req.len_out;
    return rc;
  }

  // A peer that connects back to the transport's own port and writes the bytes.
  std::thread reply_from_peer(std::vector<uint8_t> bytes) {
    // Taken before the thread starts, so the lookup runs on the test thread while the session is
    // open.
    const sockaddr_in me = own();
    // bytes is moved into the lambda, so the thread owns its data after this function returns.
    return std::thread([me, bytes = std::move(bytes)] {
      int back = wire::raw_connect(me);
      wire::write_all(back, bytes.data(), bytes.size());
      close(back);
    });
  }

  // Counts entries on the used list. Links are byte offsets from the table's start and offset 0
  // ends the list. The receive entry is on it too, so 1 means only the receive socket is in use.
  int used_entries() {
    clt_sock_table* t = call.tact_table;
    int n = 0;
    for (uint32_t off = t->used_head; off != 0;
         off = reinterpret_cast<clt_sock_entry*>(reinterpret_cast<uint8_t*>(t) + off)->next) {
      ++n;
    }
    return n;
  }
};

// Checks both lookup tables without opening a session.
TEST(WireTransportTables, ActionsAndResults) {
  // Rows are states 0 to 2, columns events 0 to 6. For example, state 1 with event 3 gives action
  // 6.
  const uint16_t actions[3][7] = {{0, 1, 1, 1, 1, 1, 1}, {1, 2, 4, 6, 8, 9, 10}, {1, 3, 5, 7, 1, 1, 1}};
  for (uint16_t s = 0; s < 3; ++s) {
    for (uint16_t e = 0; e < 7; ++e) EXPECT_EQ(clt_tact_action(s, e), actions[s][e]) << s << "," << e;
  }
  // Out of range in either state or event yields 9, the same value as some in-range cells.
  EXPECT_EQ(clt_tact_action(3, 0), 9);
  EXPECT_EQ(clt_tact_action(0, 7), 9);
  struct row {
    int32_t code;
    uint16_t phase;
    int32_t result;
  } rows[] = {
      {-402, 1, -299}, {-403, 3, -201}, {-403, 5, -299}, {-404, 5, -202}, {-405, 1, -205}, {-405, 3, -299},
      {-406, 1, -207}, {-406, 2, -207}, {-406, 4, -207}, {-406, 3, -299}, {-407, 1, -206}, {-407, 4, -206},
      {-407, 0, -299}, {-417, 1, -299}, {-199, 4, -299}, {-415, 3, -212}, {-415, 4, -299}, {-416, 4, -214},
      {-416, 0, -214},
  };
  // The same code maps to different results by phase. For example, -403 gives -201 in phase 3 but
  // -299 in phase 5, and -299 also covers pairs such as -417 at phase 1.
  for (const row& r : rows) EXPECT_EQ(clt_tact_result_of(r.code, r.phase), r.result) << r.code << "@" << r.phase;
}

// Every entry point refuses with CLT_TACT_E_STATE before open. After open, a second open is
// refused the same way, and malformed requests get CLT_TACT_E_REQUEST.
TEST_F(WireTransport, OperationsNeedAnOpenSessionOnce) {
  std::vector<uint8_t> body = transport_pattern(4, 1);
  sockaddr_in to = wire::loopback(1);
  EXPECT_EQ(send_body(to, body, 0), CLT_TACT_E_STATE);
  com_piece p{body.data(), 4};
  clt_tact_req req{nullptr, 1, &p, 1, 0};
  EXPECT_EQ(clt_tact_recv(&req, 0), CLT_TACT_E_STATE);
  EXPECT_EQ(clt_tact_close(0, 0), CLT_TACT_E_STATE);
  sockaddr_in a{};
  EXPECT_EQ(clt_tact_getaddr(&a, 0), CLT_TACT_E_STATE);

  ASSERT_EQ(clt_tact_open(0, 0), 0);
  EXPECT_EQ(clt_tact_open(0, 0), CLT_TACT_E_STATE);
  EXPECT_EQ(clt_tact_getaddr(nullptr, 0), CLT_TACT_E_REQUEST);
  // A request with zero pieces and no piece array is refused by both send and receive.
  clt_tact_req empty{&to, 0, nullptr, 1, 0};
  EXPECT_EQ(clt_tact_send(&empty, 0), CLT_TACT_E_REQUEST);
  EXPECT_EQ(clt_tact_recv(&empty, 0), CLT_TACT_E_REQUEST);

  clt_sock_table* t = call.tact_table;
  // Open lays out a table with four entries, and its receive entry is already open with no pending
  // event.
  EXPECT_EQ(memcmp(t->eyecatcher, "##vtbse", 8), 0);
  EXPECT_EQ(t->version, 0x10000u);
  EXPECT_EQ(t->count, 4u);
  EXPECT_NE(t->recv_entry, 0u);
  auto* recv = reinterpret_cast<clt_sock_entry*>(reinterpret_cast<uint8_t*>(t) + t->recv_entry);
  EXPECT_EQ(memcmp(recv->eyecatcher, "##vtsoc", 8), 0);
  EXPECT_EQ(recv->state, CLT_TACT_OPEN);
  EXPECT_EQ(recv->pending, CLT_TACT_NO_EVENT);
  EXPECT_EQ(own().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(call.tact_work, nullptr);
  EXPECT_EQ(clt_tact_close(0, 0), 0);
  // Close releases the table and clears the pointer, which TearDown relies on.
  EXPECT_EQ(call.tact_table, nullptr);
}

// None of these settings may leave a table behind.
TEST_F(WireTransport, OpenNeedsConfiguredEntries) {
  env.pdsocnum = 0;
  EXPECT_EQ(clt_tact_open(0, 0), CLT_TACT_E_NOCONFIG);
  // A count too large to build a table gives a different code from a count of zero.
  env.pdsocnum = INT32_MAX;
  EXPECT_EQ(clt_tact_open(0, 0), CLT_TACT_E_NOTABLE);
  // Without a connection block, open fails as unconfigured whatever the count.
  with_conn = false;
  EXPECT_EQ(clt_tact_open(0, 0), CLT_TACT_E_NOCONFIG);
  EXPECT_EQ(call.tact_table, nullptr);
}

// The request goes out on a connection the transport opens, and the reply comes back on a separate
// connection the peer makes to the transport's own port.
TEST_F(WireTransport, OneShotRequestAndReplyThroughTheReceiveSocket) {
  call.mdl_trace_on = 1;
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  const sockaddr_in me = own();
  listener server;
  std::vector<uint8_t> request = transport_pattern(20, 7);
  const std::vector<uint8_t> reply = transport_pattern(30, 50);
  received_frame got;
  // The peer handles one request, then writes the reply on a fresh connection to the session's
  // port.
  std::thread peer([&] {
    int fd = server.accept_one();
    read_frame(fd, &got);
    close(fd);
    int back = wire::raw_connect(me);
    // 42 is the 12-byte header plus the 30-byte body.
    wire::write_all(back, frame(0xC0, 0, 30, reply).data(), 42);
    close(back);
  });
  uint32_t sent = 0;
  // With CLT_TACT_FLAG_CLOSE the connection is closed after sending, so its entry goes back to the
  // free list.
  EXPECT_EQ(send_body(server.addr(), request, CLT_TACT_FLAG_CLOSE, &sent), 0);
  EXPECT_EQ(sent, 20u);
  EXPECT_EQ(used_entries(), 1);  // the one-shot entry is free again

  uint8_t buf[100] = {};
  sockaddr_in from{};
  com_piece p{buf, sizeof buf};
  clt_tact_req req{&from, 1, &p, -1, 0};
  // The body lands in buf at its start, and from receives the connecting peer's address.
  EXPECT_EQ(clt_tact_recv(&req, CLT_TACT_FLAG_CLOSE), 0) << log_text();
  peer.join();
  EXPECT_EQ(req.len_out, 30u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 30), reply);
  EXPECT_EQ(from.sin_family, AF_INET);
  EXPECT_NE(from.sin_port, 0);
  EXPECT_EQ(used_entries(), 1);
  // No reply entry is kept after a one-shot receive.
  EXPECT_EQ(call.tact_table->reply_entry, 0u);

  // What the server received: the frame header and the request.
  EXPECT_EQ(got.header.session_port, me.sin_port);
  EXPECT_EQ(got.header.flags, 0xC0);
  EXPECT_EQ(got.header.kind, 0);
  EXPECT_EQ(clt_frame_body_len(&got.header), 20u);
  EXPECT_EQ(got.body, request);
  EXPECT_EQ(conn.frame_session_port, me.sin_port);
  // The sent header's first word packs the session port with the flag byte shifted up 16 bits.
  EXPECT_EQ(conn.sent.header[0], got.header.session_port | 0xC0u << 16);
  EXPECT_EQ(memcmp(&conn.received.header, frame(0xC0, 0, 30, reply).data(), 12), 0);

  bool traced_send = false;
  for (const wire::mdl_record& r : mdl) {
    // Looks for the send trace that appears once mdl_trace_on is set: a record with this event,
    // phase 1 and these four bytes.
    traced_send |= r.event == 0x180103 && r.phase == 1 && memcmp(r.words, "dnst", 4) == 0;
  }
  EXPECT_TRUE(traced_send);
}

// Without the close flag the connection stays open as the reply entry, so the reply and a second
// request share it.
TEST_F(WireTransport, KeptConnectionCarriesRequestsAndReplies) {
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  listener server;
  std::vector<uint8_t> first = transport_pattern(10, 1), second = transport_pattern(4000, 2);
  std::vector<received_frame> got(2);
  const std::vector<uint8_t> reply = transport_pattern(8, 9);
  std::thread peer([&] {
    int fd = server.accept_one();
    read_frame(fd, &got[0]);
    // The reply goes back on the same socket the request came in on.
    wire::write_all(fd, frame(0x80, 0, 8, reply).data(), 20);
    read_frame(fd, &got[1]);
    close(fd);
  });
  EXPECT_EQ(send_body(server.addr(), first, 0), 0);
  // A kept connection is recorded as the reply entry.
  EXPECT_NE(call.tact_table->reply_entry, 0u);
  uint8_t buf[8] = {};
  com_piece p{buf, sizeof buf};
  clt_tact_req req{nullptr, 1, &p, -1, 0};
  EXPECT_EQ(clt_tact_recv(&req, 0), 0) << log_text();
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), reply);
  // The 4000-byte request fits one frame and reuses the kept connection, so no new connect
  // happens.
  EXPECT_EQ(send_body(server.addr(), second, 0), 0);
  peer.join();
  EXPECT_EQ(got[0].header.flags, 0x80);
  EXPECT_EQ(got[0].body, first);
  EXPECT_EQ(got[1].body, second);
  // One connection only: the receive entry and the kept peer entry.
  EXPECT_EQ(used_entries(), 2);
  // A single connect call over both sends shows the connection was reused.
  EXPECT_EQ(count_soc(CLT_SOC_CONNECT, 1), 1);
}

TEST_F(WireTransport, FreedEntryServesTheNextPeer) {
  // Two entries leave one peer entry beside the receive entry.
  env.pdsocnum = 2;
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  listener a, b;
  std::vector<uint8_t> body = transport_pattern(16, 3);
  std::thread peers([&] {
    for (const listener* l : {&a, &b}) {
      int fd = l->accept_one();
      received_frame f;
      read_frame(fd, &f);
      close(fd);
    }
  });
  // Each one-shot send frees its entry, so the same entry serves peer b next.
  EXPECT_EQ(send_body(a.addr(), body, CLT_TACT_FLAG_CLOSE), 0);
  EXPECT_EQ(send_body(b.addr(), body, CLT_TACT_FLAG_CLOSE), 0);
  peers.join();

  // A kept connection holds the only peer entry: another peer finds none.
  std::thread kept([&] {
    int fd = a.accept_one();
    received_frame f;
    read_frame(fd, &f);
    close(fd);
  });
  // Without the close flag the only peer entry stays held by the connection to a.
  EXPECT_EQ(send_body(a.addr(), body, 0), 0);
  kept.join();
  // Peer b finds no free entry and no connect is attempted.
  EXPECT_EQ(send_body(b.addr(), body, 0), CLT_TACT_E_NOENTRY);
}

// Only the first three rows retry, with attempts equal to retry_count but at least one. Setting
// no_retry to 'N', a non-zero group, or a reconnect state of 4 each limits the send to a single
// attempt.
TEST_F(WireTransport, RefusedConnectsAreRetriedByTheSettings) {
  struct row {
    int32_t retry_count;
    char no_retry;
    uint32_t fes_group;
    uint16_t reconnect_state;
    int attempts;
  } rows[] = {
      {3, 'Y', 0, 0, 3}, {1, 'Y', 0, 0, 1}, {0, 'Y', 0, 0, 1},
      {3, 'N', 0, 0, 1}, {3, 'Y', 2, 0, 1}, {3, 'Y', 0, 4, 1},
  };
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  const sockaddr_in nobody = wire::loopback(wire::refused_port());
  std::vector<uint8_t> body = transport_pattern(4, 0);
  // Settings are applied on the open session before each send. soc and sleeps are cleared so
  // counts cover one row.
  for (const row& r : rows) {
    env.pdretrycount = r.retry_count;
    env.pdretryinterval = 250000;
    conn.connect_no_retry = r.no_retry;
    conn.fes_group_index = r.fes_group;
    conn.reconnect_state = r.reconnect_state;
    soc.clear();
    sleeps.clear();
    EXPECT_EQ(send_body(nobody, body, CLT_TACT_FLAG_CLOSE), CLT_TACT_E_REFUSED);
    EXPECT_EQ(count_soc(CLT_SOC_CONNECT, 1), r.attempts) << r.retry_count << r.no_retry;
    // Sleeps come between attempts in milliseconds. For example, an interval of 250000 and 3
    // attempts give two sleeps of 250.
    EXPECT_EQ(sleeps, std::vector<uint32_t>(static_cast<size_t>(r.attempts - 1), 250u));
    // The refused port is recorded in main.srv_port.
    EXPECT_EQ(main.srv_port, nobody.sin_port);
  }
  EXPECT_TRUE(logged("reason=NETWORK, inf=CLTTACT:")) << log_text();
  // Refused connects leave no entry in use.
  EXPECT_EQ(used_entries(), 1);
}

TEST_F(WireTransport, SilentServerTimesOutOnTheKeptConnection) {
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  listener server;
  std::vector<uint8_t> body = transport_pattern(4, 0);
  ASSERT_EQ(send_body(server.addr(), body, 0), 0);
  int fd = server.accept_one();
  uint8_t buf[8];
  com_piece p{buf, sizeof buf};
  // The fourth field is 2 here instead of -1, and with that value a silent peer makes the receive
  // end in CLT_TACT_E_TIMEOUT.
  clt_tact_req req{nullptr, 1, &p, 2, 0};
  EXPECT_EQ(clt_tact_recv(&req, 0), CLT_TACT_E_TIMEOUT);
  // The timed-out connection is dropped and its entry freed.
  EXPECT_EQ(call.tact_table->reply_entry, 0u);
  EXPECT_EQ(used_entries(), 1);
  close(fd);
}

TEST_F(WireTransport, CancelWhileWaitingForTheReply) {
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  listener server;
  std::vector<uint8_t> body = transport_pattern(4, 0);
  ASSERT_EQ(send_body(server.addr(), body, 0), 0);
  int fd = server.accept_one();
  std::thread aborter([&] {
    // The delay lets the receive start waiting before cancel is raised.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clt_com_cancel_set(&main, 1);
  });
  uint8_t buf[8];
  com_piece p{buf, sizeof buf};
  clt_tact_req req{nullptr, 1, &p, -1, 0};
  EXPECT_EQ(clt_tact_recv(&req, 0), CLT_TACT_E_CANCELLED);
  aborter.join();
  // The cancel flag is back to 0 once the receive has returned CLT_TACT_E_CANCELLED.
  EXPECT_EQ(clt_com_cancel_get(&main), 0);
  EXPECT_EQ(used_entries(), 1);
  close(fd);
}

TEST_F(WireTransport, ResetDuringSendIsALostConnection) {
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  listener server;
  std::vector<uint8_t> body = transport_pattern(4096, 0);
  ASSERT_EQ(send_body(server.addr(), body, 0), 0);
  int fd = server.accept_one();
  received_frame f;
  read_frame(fd, &f);
  wire::reset_close(fd);
  int32_t rc = 0;
  // A write to a reset connection can still succeed once, since TCP may report the reset only on a
  // later write, so the test sends up to 8 times until one fails.
  for (int i = 0; i < 8 && rc == 0; ++i) rc = send_body(server.addr(), body, 0);
  EXPECT_EQ(rc, CLT_TACT_E_NETWORK);
  EXPECT_TRUE(logged("reason=NETWORK, inf=CLTTACT:")) << log_text();
  EXPECT_EQ(call.tact_table->reply_entry, 0u);
}

// A reply that the peer sends back through the receive socket.
struct bad_reply {
  // Label printed with failures.
  const char* what;
  std::vector<uint8_t> bytes;
  // Expected return of the receive, where 0 means accepted.
  int32_t result;
  // Expected len_out, which must overwrite the 99 the request starts with.
  uint32_t len_out;
};

// Each row sends one malformed or edge-case frame through the receive socket. The test checks the
// return code, the count reported, that nothing is written outside the 64-byte area, and that no
// entry is left behind.
TEST_F(WireTransport, RefusedRepliesGetTheirCodes) {
  const std::vector<bad_reply> rows = {
      {"header cut short", std::vector<uint8_t>(5, 0x80), CLT_TACT_E_NETWORK, 0},
      {"error kind", frame(0x80, 0x05, 10, transport_pattern(10, 0)), CLT_FRAME_E_KIND, 0},
      {"empty RPC body", frame(0x80, 0x00, 0, {}), CLT_TACT_E_PROTOCOL, 0},
      {"body cut short", frame(0xC0, 0x00, 50, transport_pattern(20, 0)), CLT_TACT_E_NETWORK, 0},
      {"body larger than the area", frame(0xC0, 0x00, 200, transport_pattern(200, 0)), CLT_TACT_E_TRUNCATED, 64},
      {"marked kind without body", frame(0xC0, 0x08, 0, {}), 0, 0},
      {"exact body", frame(0xC0, 0x00, 64, transport_pattern(64, 5)), 0, 64},
  };
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  for (const bad_reply& r : rows) {
    std::thread peer = reply_from_peer(r.bytes);
    // The area sits between guard bytes that must stay untouched.
    std::vector<uint8_t> area(64 + 2 * 16, 0xA5);
    // The piece covers bytes 16 to 79, with 16 guard bytes of 0xA5 on each side.
    com_piece p{area.data() + 16, 64};
    clt_tact_req req{nullptr, 1, &p, -1, 99};
    EXPECT_EQ(clt_tact_recv(&req, CLT_TACT_FLAG_CLOSE), r.result) << r.what << "\n" << log_text();
    peer.join();
    EXPECT_EQ(req.len_out, r.len_out) << r.what;
    // Truncation must copy only what fits, so both guard bands are checked byte by byte.
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(area[static_cast<size_t>(i)], 0xA5) << r.what;
      ASSERT_EQ(area[area.size() - 1 - static_cast<size_t>(i)], 0xA5) << r.what;
    }
    // Every refused reply leaves a clean table for the next one.
    EXPECT_EQ(used_entries(), 1) << r.what;
    EXPECT_EQ(call.tact_table->reply_entry, 0u) << r.what;
  }
  EXPECT_TRUE(logged("reason=INF2 ERROR")) << log_text();
}

TEST_F(WireTransport, RequestCodeFormLeavesTheCallBlockOut) {
  // These settings select the form where the first piece, the 96-byte call block, is left out of
  // the frame.
  conn.features = 0x07;
  conn.protocol = 2;
  main.funccode = 13;
  conn.reply_capacity = 1000;
  const uint32_t values[CLT_REPLY_VALUES] = {1, 2, 3, 4, 5};
  memcpy(conn.reply_values, values, sizeof values);
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  listener server;
  std::vector<uint8_t> call_block(96, 0xCB), request = transport_pattern(20, 4);
  const std::vector<uint8_t> reply = transport_pattern(30, 8);
  received_frame got;
  std::thread peer([&] {
    int fd = server.accept_one();
    read_frame(fd, &got);
    // The reply frame carries the same kind 0x89 as the request.
    wire::write_all(fd, frame(0x80, 0x89, 30, reply).data(), 42);
    close(fd);
  });
  sockaddr_in to = server.addr();
  com_piece out[] = {{call_block.data(), 96}, {request.data(), 20}};
  clt_tact_req send{&to, 2, out, -1, 0};
  ASSERT_EQ(clt_tact_send(&send, 0), 0);
  // Only the 20 request bytes are counted, since the call block is not sent.
  EXPECT_EQ(send.len_out, 20u);
  uint8_t head[CLT_REPLY_HEADER_SIZE] = {}, buf[100] = {};
  com_piece in[] = {{head, sizeof head}, {buf, sizeof buf}};
  clt_tact_req recv{nullptr, 2, in, -1, 0};
  EXPECT_EQ(clt_tact_recv(&recv, 0), 0) << log_text();
  peer.join();
  EXPECT_EQ(got.header.kind, 0x89);
  EXPECT_EQ(got.body, request);
  // reply_capacity 1000 appears big-endian in the header as 0x000003E8.
  uint8_t cap[4] = {0, 0, 0x03, 0xE8};
  EXPECT_EQ(memcmp(got.header.reply_cap, cap, 4), 0);
  // The count exceeds the 30 reply bytes because the header piece is filled too.
  EXPECT_EQ(recv.len_out, 94u);
  uint32_t word0 = 0, word10 = 0;
  memcpy(&word0, head, 4);
  memcpy(&word10, head + 40, 4);
  EXPECT_EQ(word0, 0x36000300u);
  EXPECT_EQ(word10, 1u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 30), reply);
}

// Pieces are packed in order until the body reaches 4096 bytes. Here all 3000 bytes of a fit, then
// 1096 of b's 2000, and the rest is dropped without error.
TEST_F(WireTransport, FrameBodyStopsAt4096Bytes) {
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  listener server;
  received_frame got;
  std::thread peer([&] {
    int fd = server.accept_one();
    read_frame(fd, &got);
    close(fd);
  });
  std::vector<uint8_t> a = transport_pattern(3000, 1), b = transport_pattern(2000, 2);
  sockaddr_in to = server.addr();
  com_piece out[] = {{a.data(), 3000}, {b.data(), 2000}};
  clt_tact_req req{&to, 2, out, -1, 0};
  EXPECT_EQ(clt_tact_send(&req, CLT_TACT_FLAG_CLOSE), 0);
  peer.join();
  EXPECT_EQ(req.len_out, 4096u);
  ASSERT_EQ(got.body.size(), 4096u);
  EXPECT_EQ(std::vector<uint8_t>(got.body.begin(), got.body.begin() + 3000), a);
  EXPECT_EQ(std::vector<uint8_t>(got.body.begin() + 3000, got.body.end()),
            std::vector<uint8_t>(b.begin(), b.begin() + 1096));
}

TEST_F(WireTransport, MorePiecesThanAFrameHoldsAreRefused) {
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  listener server;
  std::thread peer([&] { close(server.accept_one()); });
  std::vector<uint8_t> small = transport_pattern(8, 1);
  // Six pieces of 8 bytes are refused by count, even though they would fit by size.
  std::vector<com_piece> out(6, com_piece{small.data(), 8});
  sockaddr_in to = server.addr();
  clt_tact_req req{&to, 6, out.data(), -1, 0};
  // The peer only accepts and closes. A count of 1 afterwards shows the refused send left no entry
  // in use.
  EXPECT_EQ(clt_tact_send(&req, CLT_TACT_FLAG_CLOSE), CLT_TACT_E_REQUEST);
  peer.join();
  EXPECT_EQ(used_entries(), 1);
}

TEST_F(WireTransport, ClosingMessageHasNoBody) {
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  listener server;
  received_frame got;
  std::thread peer([&] {
    int fd = server.accept_one();
    read_frame(fd, &got);
    close(fd);
  });
  sockaddr_in to = server.addr();
  clt_tact_req req{&to, 0, nullptr, -1, 0};
  // With no pieces and CLT_TACT_FLAG_CLOSING, the frame carries the closing kind and an empty
  // body.
  EXPECT_EQ(clt_tact_send(&req, CLT_TACT_FLAG_CLOSING | CLT_TACT_FLAG_CLOSE), 0);
  peer.join();
  EXPECT_EQ(got.header.kind, CLT_FRAME_KIND_CLOSING);
  EXPECT_EQ(got.header.flags, 0xC0);
  EXPECT_TRUE(got.body.empty());
  EXPECT_EQ(call.tact_table->reply_entry, 0u);
}

// When growth is allowed and a piece is exactly the reply buffer, a body too large for it gets a
// bigger buffer instead of truncation.
TEST_F(WireTransport, ReplyBufferGrowsToTheBody) {
  call.reply_may_grow = 1;
  // Allocated with cltmem_alloc and freed at the end with cltmem_free, since the transport may
  // replace it.
  call.reply_buf = static_cast<uint8_t*>(cltmem_alloc(4096, 0, "test", __LINE__));
  ASSERT_EQ(clt_tact_open(0, 0), 0);
  const std::vector<uint8_t> body = transport_pattern(10000, 1);
  std::thread peer = reply_from_peer(frame(0xC0, 0, 10000, body));
  uint8_t head[256] = {};
  // The first 256 body bytes fill head and the remaining 9744 go to the reply buffer piece.
  com_piece in[] = {{head, sizeof head}, {call.reply_buf, 4096}};
  clt_tact_req req{nullptr, 2, in, -1, 0};
  EXPECT_EQ(clt_tact_recv(&req, CLT_TACT_FLAG_CLOSE), 0) << log_text();
  peer.join();
  EXPECT_EQ(req.len_out, 10000u);
  // The buffer grows to 12288 bytes, three times 4096, and both the piece and call.reply_buf are
  // updated to the new buffer.
  EXPECT_EQ(conn.reply_buf_size, 12288u);
  EXPECT_EQ(in[1].addr, call.reply_buf);
  EXPECT_EQ(in[1].len, 12288u);
  EXPECT_EQ(memcmp(head, body.data(), 256), 0);
  EXPECT_EQ(memcmp(call.reply_buf, body.data() + 256, 10000 - 256), 0);
  cltmem_free(call.reply_buf, "test", __LINE__);
}

// Growth is not applied to a piece that merely lies inside the reply buffer or in caller memory,
// so the 3000-byte body is truncated: 256 bytes in head, 1024 in the piece, and the rest dropped.
TEST_F(WireTransport, OnlyThePieceThatIsTheReplyBufferIsReplaced) {
  call.reply_may_grow = 1;
  uint8_t* const buffer = static_cast<uint8_t*>(cltmem_alloc(4096, 0, "test", __LINE__));
  call.reply_buf = buffer;
  uint8_t caller[1024] = {};
  struct row {
    const char* name;
    uint8_t* piece;
  };
  // The first row points 1000 bytes into the buffer, so the piece is in the buffer but is not its
  // start.
  for (const row& t : {row{"inside the reply buffer", buffer + 1000}, row{"memory of the caller", caller}}) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(clt_tact_open(0, 0), 0);
    const std::vector<uint8_t> body = transport_pattern(3000, 3);
    std::thread peer = reply_from_peer(frame(0xC0, 0, 3000, body));
    uint8_t head[256] = {};
    com_piece in[] = {{head, sizeof head}, {t.piece, 1024}};
    clt_tact_req req{nullptr, 2, in, -1, 0};
    EXPECT_EQ(clt_tact_recv(&req, CLT_TACT_FLAG_CLOSE), CLT_TACT_E_TRUNCATED) << log_text();
    peer.join();
    EXPECT_EQ(call.reply_buf, buffer);
    EXPECT_EQ(in[1].addr, t.piece);
    // The 1024 bytes that fitted follow the 256 that went to head.
    EXPECT_EQ(memcmp(t.piece, body.data() + 256, 1024), 0) << "the piece holds what fitted";
    // Each row opens its own session, and a second open would fail with CLT_TACT_E_STATE.
    clt_tact_close(0, 0);
  }
  cltmem_free(buffer, "test", __LINE__);
}

}  // namespace
