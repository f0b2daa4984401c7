// Socket layer: opening, sending, receiving and closing over loopback,
// the waits, cancel, and each failure with its code and log line.
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "wire_support.h"

namespace {

using wire::call_test;
using wire::listener;
using wire::loopback;

// Each errno becomes its WinSock number. Several collapse onto one: ECONNRESET and EPIPE both give
// 10054, EAGAIN and EINPROGRESS both give 10035, and EBADF and ENOTSOCK both give 10038.
TEST(WireErrors, ErrnoBecomesWinSockError) {
  struct row {
    int err;
    int32_t wsa;
  } rows[] = {
      {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {EADDRINUSE, 10048}, {ECONNRESET, 10054},
      {EPIPE, 10054},        {EAGAIN, 10035},    {EINPROGRESS, 10035}, {EBADF, 10038},
      {ENOTSOCK, 10038},     {EMFILE, 10024},    {ENOBUFS, 10055},    {ENOTCONN, 10057},
      {EACCES, 10013},       {ENETUNREACH, 10051},
  };
  for (const row& r : rows) EXPECT_EQ(sa_wsa_from_errno(r.err), r.wsa) << r.err;
}

// The result depends on both keys. 10054 gives -407 for sending and receiving but -499 for
// connect, and the unknown function code 99 gives -499 even with 10061, which connect maps to
// -405.
TEST(WireErrors, MapKeyedOnFunctionAndWinSockError) {
  struct row {
    int32_t code;
    int32_t wsa;
    int32_t result;
  } rows[] = {
      {COM_WSA_CONNECT, 10061, -405}, {COM_WSA_CONNECT, 10060, -406}, {COM_WSA_CONNECT, 10048, -417},
      {COM_WSA_CONNECT, 10051, -407}, {COM_WSA_SOCKET, 10024, -404},  {COM_WSA_SOCKET, 10055, -403},
      {COM_WSA_BIND, 10048, -402},    {COM_WSA_SEND_ALL, 10054, -407}, {COM_WSA_SEND_ALL, 10057, -402},
      {COM_WSA_RECV, 10054, -407},    {COM_WSA_RECV, 10055, -499},    {COM_WSA_WAIT_READ, 10038, -402},
      {COM_WSA_CLOSE, 10038, -402},   {COM_WSA_HOSTADDR, 11001, -412}, {COM_WSA_LINGER, 10052, -407},
      {COM_WSA_RCVBUF, 10055, -403},  {COM_WSA_SENDTO, 10013, -407},  {COM_WSA_RECVFROM, 10040, -402},
      {COM_WSA_LISTEN, 10064, -407},  {COM_WSA_STARTUP, 10092, -402}, {COM_WSA_CLEANUP, 10050, -407},
      {COM_WSA_CONNECT, 10054, -499}, {99, 10061, -499},
  };
  for (const row& r : rows) EXPECT_EQ(com_wsa_errmap(r.code, r.wsa), r.result) << r.code << "/" << r.wsa;
}

TEST(WireErrors, AdapterReportsItsVersion) {
  EXPECT_EQ(com_check_adapter(), 0);
  int32_t err = -1;
  com_wsa_args a;
  // The version call answers 0x10000, and an unknown function code answers 0 without failing.
  EXPECT_EQ(com_wsa_call(COM_WSA_VERSION, &err, a), 0x10000);
  EXPECT_EQ(com_wsa_call(99, &err, a), 0);
}

using WireSocket = call_test;

TEST_F(WireSocket, ConnectToUnreachablePortIsRefused) {
  const uint16_t port = wire::refused_port();
  sockaddr_in to = loopback(port);
  EXPECT_EQ(com_open(COM_OPEN_CONNECT, &to), COM_E_REFUSED);
  // The log line carries the target as dotted address and port, followed by WinSock 10061.
  EXPECT_TRUE(logged("KFPZ02444-E Communication error, func=connect(127.0.0.1:" + std::to_string(port) +
                     "), errno=10061"))
      << log_text();
  // The socket made for the attempt was closed again.
  EXPECT_EQ(count_soc(CLT_SOC_SOCKET, 2), count_soc(CLT_SOC_CLOSE, 2));
}

TEST_F(WireSocket, NonBlockingConnectReportsRefusalAndSuccess) {
  // With pdnblockwaittime set to 1, a refusal still comes back as COM_E_REFUSED with 10061, and a
  // reachable listener still gives a socket that sends.
  env.pdnblockwaittime = 1;
  sockaddr_in refused = loopback(wire::refused_port());
  EXPECT_EQ(com_open(COM_OPEN_CONNECT, &refused), COM_E_REFUSED);
  EXPECT_TRUE(logged("errno=10061")) << log_text();

  listener l;
  sockaddr_in to = l.addr();
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  ASSERT_GE(s, 0);
  int peer = l.accept_one();
  ASSERT_GE(peer, 0);
  uint8_t msg[3] = {1, 2, 3};
  com_piece p{msg, sizeof msg};
  EXPECT_EQ(com_send(s, &p, 1), 3);
  uint8_t got[3] = {};
  EXPECT_TRUE(wire::read_all(peer, got, sizeof got));
  EXPECT_EQ(memcmp(got, msg, sizeof msg), 0);
  close(peer);
  EXPECT_EQ(com_close(s, 0), 0);
}

TEST_F(WireSocket, LingerAndSendBufferOnlyWithPositiveLinger) {
  listener l;
  sockaddr_in to = l.addr();
  env.pdcltlinger = 0;
  env.pdcltsndbufsize = 65536;
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  ASSERT_GE(s, 0);
  // With linger 0 no option is set, even though a send buffer size is given, and the socket's
  // linger stays off.
  EXPECT_EQ(count_soc(CLT_SOC_SETSOCKOPT, 1), 0);
  linger lg{};
  socklen_t len = sizeof lg;
  getsockopt(s, SOL_SOCKET, SO_LINGER, &lg, &len);
  EXPECT_EQ(lg.l_onoff, 0);
  com_close(s, 0);

  env.pdcltlinger = 7;
  s = com_open(COM_OPEN_CONNECT, &to);
  ASSERT_GE(s, 0);
  // A linger of 7 brings two option calls, and the socket lingers 7 seconds on close.
  EXPECT_EQ(count_soc(CLT_SOC_SETSOCKOPT, 1), 2);
  len = sizeof lg;
  getsockopt(s, SOL_SOCKET, SO_LINGER, &lg, &len);
  EXPECT_EQ(lg.l_onoff, 1);
  EXPECT_EQ(lg.l_linger, 7);
  com_close(s, 0);
}

TEST_F(WireSocket, SendGathersPiecesInStagingChunks) {
  listener l;
  sockaddr_in to = l.addr();
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  ASSERT_GE(s, 0);
  int peer = l.accept_one();
  std::vector<uint8_t> a(5000), b(10), c(4990);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0xB0 + i);
  for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint8_t>(i * 7);
  // The null pieces of length 0 add nothing; the peer must see a, b and c back to back, 10000
  // bytes in all.
  com_piece pieces[] = {{a.data(), 5000}, {nullptr, 0}, {b.data(), 10}, {c.data(), 4990}, {nullptr, 0}};
  std::vector<uint8_t> got(10000);
  // The peer is read on a thread so the sender is not left blocked once the socket's buffers fill.
  std::thread reader([&] { wire::read_all(peer, got.data(), got.size()); });
  EXPECT_EQ(com_send(s, pieces, 5), 10000);
  reader.join();
  // The send records its socket as the connection's current socket.
  EXPECT_EQ(conn.cur_socket, s);
  // 10000 bytes leave in three staged chunks of at most 4108 bytes.
  EXPECT_EQ(count_soc(CLT_SOC_SEND, 1), 3);
  std::vector<uint8_t> want(a);
  want.insert(want.end(), b.begin(), b.end());
  want.insert(want.end(), c.begin(), c.end());
  EXPECT_EQ(got, want);
  close(peer);
  com_close(s, 0);
}

TEST_F(WireSocket, SendWithoutStagingBufferIsUnexpected) {
  call.staging = nullptr;
  uint8_t byte = 0;
  com_piece p{&byte, 1};
  // With no staging buffer the send fails with COM_E_OTHER and logs UNEXPECT before it uses
  // descriptor 3.
  EXPECT_EQ(com_send(3, &p, 1), COM_E_OTHER);
  EXPECT_TRUE(logged("KFPZ02406-E Error occurred in Marlo/client, reason=UNEXPECT, inf=CLTCOMD:")) << log_text();
}

TEST_F(WireSocket, ReceiveFillsEveryPieceSkippingEmptyOnes) {
  listener l;
  sockaddr_in to = l.addr();
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  int peer = l.accept_one();
  const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7};
  std::thread writer([&] {
    // In two parts, the second after a few wait rounds.
    wire::write_all(peer, data, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    wire::write_all(peer, data + 3, 4);
  });
  uint8_t x[2] = {}, y[5] = {};
  com_piece pieces[] = {{x, 2}, {nullptr, 0}, {y, 5}};
  com_wait unlimited{0, 0};
  // The receive waits through the writer's 30 ms pause until all 7 bytes are in, filling x with 2
  // bytes and y with 5 and skipping the empty piece.
  EXPECT_EQ(com_recv(s, pieces, 3, &unlimited), 7);
  writer.join();
  EXPECT_EQ(x[1], 2);
  EXPECT_EQ(y[0], 3);
  EXPECT_EQ(y[4], 7);
  // The connection remembers the receiving socket, and the reply wait flag is cleared once the
  // receive ends.
  EXPECT_EQ(conn.recv_socket, s);
  EXPECT_EQ(call.waiting_reply, 0);
  close(peer);
  com_close(s, 0);
}

TEST_F(WireSocket, PeerClosingDuringReceiveIsNetworkFailure) {
  listener l;
  sockaddr_in to = l.addr();
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  int peer = l.accept_one();
  const uint8_t half[5] = {9, 9, 9, 9, 9};
  wire::write_all(peer, half, sizeof half);
  close(peer);
  uint8_t buf[12] = {};
  com_piece p{buf, sizeof buf};
  com_wait w{5, 0};
  // Five of twelve bytes and then the peer's close give COM_E_NETWORK; the end of stream is logged
  // with errno 0, as it is not a system error.
  EXPECT_EQ(com_recv(s, &p, 1, &w), COM_E_NETWORK);
  EXPECT_TRUE(logged("KFPZ02444-E Communication error, func=recv, errno=0")) << log_text();
  com_close(s, 0);
}

TEST_F(WireSocket, SilentPeerTimesOutAfterTheGivenRounds) {
  listener l;
  sockaddr_in to = l.addr();
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  int peer = l.accept_one();
  uint8_t buf[4];
  com_piece p{buf, sizeof buf};
  com_wait w{3, 0};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(com_recv(s, &p, 1, &w), COM_E_TIMEOUT);
  auto took = std::chrono::steady_clock::now() - start;
  // Three rounds must pass before the time-out, but together they take well under a second.
  EXPECT_GE(took, std::chrono::microseconds(3 * wire::kRoundUs));
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(logged("KFPZ02444-E Communication error, func=select, errno=0")) << log_text();
  close(peer);
  com_close(s, 0);
}

TEST_F(WireSocket, CancelEndsTheWaitAndClearsTheFlag) {
  listener l;
  sockaddr_in to = l.addr();
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  int peer = l.accept_one();
  std::atomic<bool> waiting{false};
  std::thread aborter([&] {
    while (!waiting.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clt_com_cancel_set(&main, 1);
  });
  uint8_t buf[4];
  com_piece p{buf, sizeof buf};
  com_wait unlimited{0, 0};
  waiting = true;
  EXPECT_EQ(com_recv(s, &p, 1, &unlimited), COM_E_CANCELLED);
  aborter.join();
  // Ending the wait on cancel also resets the cancel flag to 0, so the next call is not cancelled.
  EXPECT_EQ(clt_com_cancel_get(&main), 0);
  close(peer);
  com_close(s, 0);
}

// A round long enough for the receive to wait inside itself, and long
// enough that a busy machine's delays (a few hundred milliseconds were
// seen on a loaded one) do not look like a round more.
constexpr int64_t kTimedRoundUs = 500000;
// Upper bound on the time taken by any case that does not time out.
constexpr int64_t kOneSecondUs = 1000000;
// Tolerance for a time-out that the kernel ends up to one tick early.
constexpr int64_t kTimerTickUs = 10000;

// With the socket trace off, the first receive of a reply on a blocking
// socket waits inside the receive, a round at a time, and ends as the
// waits before a receive end: the bytes, the rounds given, cancel, a peer
// that closes; a non-blocking socket still waits before it receives.
TEST_F(WireSocket, FirstReceiveWaitsInsideItselfWithTheSameOutcomes) {
  // With the socket trace off, the blocking cases take the path that waits inside the receive.
  call.soc_trace_on = 0;
  // Rounds are set to 500 ms for this test, so whole rounds can be told apart from scheduling
  // delays.
  sa_set_round_us(kTimedRoundUs);
  const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7};
  const auto in_two_parts = [&](int peer) {
    wire::write_all(peer, data, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    wire::write_all(peer, data + 3, 4);
  };
  struct {
    const char* name;
    com_wait wait;
    bool nonblocking;
    std::function<void(int)> peer_does;
    bool cancel;
    int32_t result;
    int64_t rounds;  // the whole rounds it takes at least: a cancel is seen when its round ends
  } cases[] = {
      {"reply in two parts", {0, 0}, false, in_two_parts, false, 7, 0},
      {"non-blocking socket", {2, 0}, true, in_two_parts, false, 7, 0},
      {"silent peer", {2, 0}, false, [](int) {}, false, COM_E_TIMEOUT, 2},
      {"cancel", {0, 0}, false, [](int) {}, true, COM_E_CANCELLED, 1},
      {"peer closes", {5, 0}, false, [](int peer) { shutdown(peer, SHUT_WR); }, false, COM_E_NETWORK, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    listener l;
    sockaddr_in to = l.addr();
    const int32_t s = com_open(COM_OPEN_CONNECT, &to);
    ASSERT_GE(s, 0);
    const int peer = l.accept_one();
    if (c.nonblocking) {
      // O_NONBLOCK is added to the socket's own flags, so this case takes the path that waits
      // before the receive.
      ASSERT_EQ(fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK), 0);
    }
    std::thread other([&] {
      c.peer_does(peer);
      if (c.cancel) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        clt_com_cancel_set(&main, 1);
      }
    });
    uint8_t x[2] = {}, y[5] = {};
    com_piece pieces[] = {{x, 2}, {y, 5}};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(com_recv(s, pieces, 2, &c.wait), c.result);
    const auto took = std::chrono::steady_clock::now() - start;
    other.join();
    if (c.result > 0) {
      EXPECT_EQ(x[1], 2);
      EXPECT_EQ(y[4], 7);
    }
    // The kernel counts a receive's time-out in its timer ticks: a round may end a tick early.
    EXPECT_GE(took, std::chrono::microseconds(c.rounds * kTimedRoundUs - kTimerTickUs));
    // A time-out takes the rounds given, not one more.
    const int64_t most = c.result == COM_E_TIMEOUT ? c.rounds * kTimedRoundUs + kTimedRoundUs * 3 / 4 : kOneSecondUs;
    // For the silent peer (2 rounds) the time must lie between 2 × 500000 − 10000 = 990000 µs and
    // 2 × 500000 + 375000 = 1375000 µs; a third round would pass 1500000.
    EXPECT_LT(took, std::chrono::microseconds(most));
    // Every outcome, including time-out and peer close, leaves cancel and the reply wait flag at
    // 0.
    EXPECT_EQ(clt_com_cancel_get(&main), 0);
    EXPECT_EQ(call.waiting_reply, 0);
    close(peer);
    com_close(s, 0);
  }
}

// A socket made after another closed under the same number gets its own
// time-out; a non-blocking socket and a round shorter than the timer's
// grain wait before the receive instead.
TEST_F(WireSocket, TimedReceiveGivesEachSocketItsTimeOut) {
  listener l;
  sockaddr_in to = l.addr();
  const uint8_t byte = 9;
  uint8_t got = 0;
  int32_t wsa = 0;
  // The second pass opens a socket after the first was closed, and that socket may get the freed
  // descriptor number; its time-out must still be set.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const int32_t s = com_open(COM_OPEN_CONNECT, &to);
    ASSERT_GE(s, 0);
    const int peer = l.accept_one();
    wire::write_all(peer, &byte, 1);
    EXPECT_EQ(sa_recv_timed(s, &got, 1, kTimedRoundUs, &wsa), 1);
    timeval tv{};
    socklen_t len = sizeof tv;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
    // SO_RCVTIMEO holds exactly the round that was asked for, here 500000 µs.
    EXPECT_EQ(tv.tv_sec * 1000000 + tv.tv_usec, kTimedRoundUs);
    EXPECT_EQ(sa_recv_timed(s, &got, 1, wire::kRoundUs, &wsa), SA_RECV_UNTIMED);
    ASSERT_EQ(fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK), 0);
    EXPECT_EQ(sa_recv_timed(s, &got, 1, kTimedRoundUs * 2, &wsa), SA_RECV_UNTIMED);
    close(peer);
    com_close(s, 0);
  }
}

// With the socket trace off a receive takes all that has come, up to the
// kept buffer's size: a reply's header and body leave the socket in one
// system call, and the socket's next receives start with the bytes kept,
// a frame behind them included; a long rest goes straight into its piece.
// Another socket, or a new one under a closed one's number, never sees
// them; with the trace on a receive takes only what it asks for.
TEST_F(WireSocket, ReceiveKeepsWhatCameBeyondItsPieceForTheSocketsNext) {
  constexpr size_t kHeader = 12;
  constexpr size_t kBody = 146;
  constexpr size_t kNext = 7;
  // A body three times the kept buffer cannot be kept whole, so it is read straight into its
  // piece.
  constexpr size_t kLongBody = 3 * CLT_COM_KEPT_SIZE;
  std::vector<uint8_t> bytes(kHeader + kLongBody);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  listener l;
  sockaddr_in to = l.addr();
  // Rounds enough for the split header's pause.
  constexpr int32_t kRounds = 100;
  // Both waits allow 100 rounds; the second has its third member set and is used for the receive
  // that follows a header.
  const com_wait first{kRounds, 0};
  const com_wait follows{kRounds, 0, true};
  struct link {
    int32_t s;
    int peer;
  };
  const auto open_link = [&] {
    const int32_t s = com_open(COM_OPEN_CONNECT, &to);
    return link{s, l.accept_one()};
  };
  // Writes bytes [0, n) in one write and waits until all of them are there.
  const auto arrive = [&](const link& k, size_t n) {
    wire::write_all(k.peer, bytes.data(), n);
    std::vector<uint8_t> peek(n);
    // Peeking with MSG_WAITALL blocks until all n bytes are in the socket, so the next receive can
    // take the header and the body in one system call.
    ASSERT_EQ(recv(k.s, peek.data(), n, MSG_PEEK | MSG_WAITALL), static_cast<ssize_t>(n));
  };
  // Receives bytes [at, at + n) as one piece.
  const auto expect_bytes = [&](const link& k, size_t at, size_t n, const com_wait& w) {
    std::vector<uint8_t> got(n);
    com_piece p{got.data(), static_cast<uint32_t>(n)};
    EXPECT_EQ(com_recv(k.s, &p, 1, &w), static_cast<int32_t>(n));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<ptrdiff_t>(at)));
  };
  const auto socket_empty = [](const link& k) {
    uint8_t b = 0;
    // A non-blocking peek that fails with EAGAIN shows nothing is left in the kernel for this
    // socket.
    return recv(k.s, &b, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN;
  };
  const auto done = [](const link& k) {
    close(k.peer);
    com_close(k.s, 0);
  };
  const struct {
    const char* name;
    std::function<void()> steps;
  } cases[] = {
      {"header and body in one receive",
       [&] {
         const link k = open_link();
         arrive(k, kHeader + kBody);
         expect_bytes(k, 0, kHeader, first);
         // After a 12-byte receive the socket is already empty, so the 146 body bytes were taken
         // with the header and kept.
         EXPECT_TRUE(socket_empty(k));
         expect_bytes(k, kHeader, kBody, follows);
         done(k);
       }},
      {"a header split across writes",
       [&] {
         const link k = open_link();
         std::thread writer([&] {
           wire::write_all(k.peer, bytes.data(), kHeader / 2);
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
           wire::write_all(k.peer, bytes.data() + kHeader / 2, kHeader / 2 + kBody);
         });
         // The first receive asks for the 12 header bytes and must wait for the second half, which
         // comes 20 ms later.
         expect_bytes(k, 0, kHeader, first);
         writer.join();
         expect_bytes(k, kHeader, kBody, follows);
         done(k);
       }},
      {"a long body",
       [&] {
         const link k = open_link();
         std::thread writer([&] { wire::write_all(k.peer, bytes.data(), bytes.size()); });
         expect_bytes(k, 0, kHeader, first);
         expect_bytes(k, kHeader, kLongBody, follows);
         writer.join();
         done(k);
       }},
      {"the next frame behind the body, then the peer's end",
       [&] {
         const link k = open_link();
         arrive(k, kHeader + kBody + kNext);
         shutdown(k.peer, SHUT_WR);
         expect_bytes(k, 0, kHeader, first);
         expect_bytes(k, kHeader, kBody, follows);
         // The seven bytes behind the body are served from what was kept, as a new first receive.
         expect_bytes(k, kHeader + kBody, kNext, first);
         uint8_t b = 0;
         com_piece p{&b, 1};
         // Once the kept bytes are used up, the peer's shutdown is seen as COM_E_NETWORK.
         EXPECT_EQ(com_recv(k.s, &p, 1, &first), COM_E_NETWORK);
         done(k);
       }},
      {"another socket",
       [&] {
         const link a = open_link();
         const link b = open_link();
         arrive(a, kHeader + kBody);
         expect_bytes(a, 0, kHeader, first);
         arrive(b, kHeader);
         expect_bytes(b, 0, kHeader, first);
         // Socket b's receive in between leaves a's kept body for a's own next receive.
         expect_bytes(a, kHeader, kBody, follows);
         done(a);
         done(b);
       }},
      {"a closed socket's number",
       [&] {
         const link a = open_link();
         arrive(a, kHeader + kBody);
         expect_bytes(a, 0, kHeader, first);
         done(a);
         const link b = open_link();
         arrive(b, kHeader);
         // Both sockets carry the same bytes, so if b were handed a's kept body (bytes 12 to 158)
         // instead of its own header, the comparison with bytes 0 to 12 would fail.
         expect_bytes(b, 0, kHeader, first);
         done(b);
       }},
      {"the socket trace on",
       [&] {
         call.soc_trace_on = 1;
         const link k = open_link();
         arrive(k, kHeader + kBody);
         expect_bytes(k, 0, kHeader, first);
         // With the trace on, only the header is taken, and the body is still in the socket.
         EXPECT_FALSE(socket_empty(k));
         expect_bytes(k, kHeader, kBody, follows);
         done(k);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The trace flag is reset before each case, because the last case turns it on.
    call.soc_trace_on = 0;
    c.steps();
    EXPECT_EQ(call.waiting_reply, 0);
  }
}

// A socket whose peer has reset the connection, once the reset arrived.
int32_t connect_to_reset_peer(listener& l) {
  sockaddr_in to = l.addr();
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  wire::reset_close(l.accept_one());
  pollfd pf{s, POLLIN, 0};
  // Waits up to 2000 ms until the reset makes the socket readable, so the sends that follow meet
  // it.
  poll(&pf, 1, 2000);
  return s;
}

// Sends full buffers until one send fails (a few at most); its code.
int32_t send_until_failure(int32_t s) {
  std::vector<uint8_t> data(4096, 0x55);
  com_piece p{data.data(), static_cast<uint32_t>(data.size())};
  int32_t rc = 0;
  // A send to a reset peer may still be accepted by the kernel, so up to eight sends are tried and
  // the first negative code is returned.
  for (int i = 0; i < 8 && rc >= 0; ++i) rc = com_send(s, &p, 1);
  return rc;
}

TEST_F(WireSocket, SendToResetPeerFailsWithoutSignal) {
  listener l;
  int32_t s = connect_to_reset_peer(l);
  // The test process surviving the failed sends shows no SIGPIPE was raised, since its default
  // action ends the process.
  EXPECT_EQ(send_until_failure(s), COM_E_NETWORK);
  EXPECT_TRUE(logged("func=send, errno=10054")) << log_text();
  com_close(s, 0);
}

TEST_F(WireSocket, BrokenPipeRaisesNoSignal) {
  listener l;
  sockaddr_in to = l.addr();
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  int peer = l.accept_one();
  // Sending after the own side was shut down is a broken pipe for certain.
  shutdown(s, SHUT_WR);
  uint8_t byte = 1;
  com_piece p{&byte, 1};
  EXPECT_EQ(com_send(s, &p, 1), COM_E_NETWORK);
  // A broken pipe is reported as WinSock 10054, the same as a reset.
  EXPECT_TRUE(logged("func=send, errno=10054")) << log_text();
  close(peer);
  com_close(s, 0);
}

TEST_F(WireSocket, SendFailureWhileSessionEndsIsQuiet) {
  listener l;
  int32_t s = connect_to_reset_peer(l);
  call.session_end = 1;
  // While the session ends, the send failure becomes COM_E_SESSION_END and no send line is logged.
  EXPECT_EQ(send_until_failure(s), COM_E_SESSION_END);
  EXPECT_FALSE(logged("func=send")) << log_text();
  com_close(s, 0);
}

TEST_F(WireSocket, DescriptorsAbove1023Work) {
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  const rlim_t want = 1600;
  // The soft limit is raised to 1600 where the hard limit allows; otherwise the test is skipped.
  if (lim.rlim_cur < want) {
    if (lim.rlim_max < want) GTEST_SKIP() << "descriptor limit too low";
    lim.rlim_cur = want;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
  }
  listener l;
  sockaddr_in to = l.addr();
  int32_t s = com_open(COM_OPEN_CONNECT, &to);
  int peer = l.accept_one();
  const int high = 1500;
  // 1500 is beyond the 1024 descriptors a select fd_set holds on Linux; both the receive and its
  // time-out are checked on that descriptor.
  ASSERT_EQ(dup2(s, high), high);
  close(s);
  const uint8_t data[3] = {4, 5, 6};
  wire::write_all(peer, data, sizeof data);
  uint8_t buf[3] = {};
  com_piece p{buf, sizeof buf};
  com_wait w{2, 0};
  EXPECT_EQ(com_recv(high, &p, 1, &w), 3);
  EXPECT_EQ(buf[2], 6);
  // With nothing more sent, the second receive waits its 2 rounds and times out.
  EXPECT_EQ(com_recv(high, &p, 1, &w), COM_E_TIMEOUT);
  close(peer);
  EXPECT_EQ(com_close(high, 0), 0);
}

TEST_F(WireSocket, ReceivePortAdvertisesGivenAddressAndAccepts) {
  // A host name is resolved when the receive socket opens.
  snprintf(env.rcvaddr_host, sizeof env.rcvaddr_host, "localhost");
  sockaddr_in addr{};
  int32_t ls = com_open(COM_OPEN_RECVPORT, &addr);
  ASSERT_GE(ls, 0) << log_text();
  // The host name resolves to loopback, which the open writes into the address it returns,
  // together with the port it got.
  EXPECT_EQ(addr.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_NE(addr.sin_port, 0);
  // The listening port is kept in the connection in the same network order, and the address is
  // kept in the environment both as a number and as dotted text.
  EXPECT_EQ(conn.listen_port, addr.sin_port);
  EXPECT_STREQ(env.rcvaddr_disp, "127.0.0.1");
  EXPECT_EQ(env.rcvaddr, htonl(INADDR_LOOPBACK));

  int client = wire::raw_connect(addr);
  ASSERT_GE(client, 0);
  sockaddr_in peer{};
  com_wait w{2, 0};
  int32_t s = com_accept(ls, &peer, &w);
  ASSERT_GE(s, 0);
  EXPECT_EQ(peer.sin_family, AF_INET);
  EXPECT_NE(peer.sin_port, 0);
  int nodelay = 0;
  socklen_t len = sizeof nodelay;
  getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len);
  // An accepted socket comes back with TCP_NODELAY set.
  EXPECT_NE(nodelay, 0);
  close(client);
  com_close(s, 0);
  com_close(ls, 0);
}

TEST_F(WireSocket, ReceivePortWithUnknownAddressNameFails) {
  snprintf(env.rcvaddr_host, sizeof env.rcvaddr_host, "no-such-host.invalid");
  sockaddr_in addr{};
  EXPECT_EQ(com_open(COM_OPEN_RECVPORT, &addr), COM_E_HOST);
  EXPECT_TRUE(logged("func=gethostbyname, errno=11001")) << log_text();
  // The socket made before the failed lookup is closed again: sockets made and sockets closed are
  // equal in number.
  EXPECT_EQ(count_soc(CLT_SOC_SOCKET, 2), count_soc(CLT_SOC_CLOSE, 2));
}

TEST_F(WireSocket, LoopbackBindingAdvertisesTheLoopbackAddress) {
  env.pdcltbindloopbackaddr = 'Y';
  // Both the environment's loopback setting and the connection's loopback flag are set for this
  // open.
  conn.loopback = 1;
  sockaddr_in addr{};
  int32_t ls = com_open(COM_OPEN_RECVPORT, &addr);
  ASSERT_GE(ls, 0) << log_text();
  EXPECT_EQ(addr.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  int client = wire::raw_connect(addr);
  EXPECT_GE(client, 0);
  close(client);
  com_close(ls, 0);
}

// Three consecutive ports that the test can occupy. Searched below Linux's
// ephemeral range, where the local ends of other connections (and their
// TIME_WAIT) never sit.
constexpr uint16_t kFirstTestPort = 20000;
// The search stops before this port; a base of 0 means no free triple was found.
constexpr uint16_t kLastTestPort = 32000;

struct port_block {
  uint16_t base = 0;
  int fds[3] = {-1, -1, -1};
  port_block() {
    // Triples are tried at steps of three; the first base whose three ports all bind and listen is
    // kept.
    for (uint16_t p = kFirstTestPort; p < kLastTestPort && base == 0; p += 3) {
      bool ok = true;
      for (int i = 0; i < 3 && ok; ++i) {
        fds[i] = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(p + i));
        // A failed socket call leaves -1, whose bind also fails, so that triple is given up.
        ok = bind(fds[i], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fds[i], 1) == 0;
      }
      if (ok) {
        base = p;
      } else {
        // A triple that is only partly free releases whatever it got before the next try.
        free_all();
      }
    }
  }
  void free_one(int i) {
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
  void free_all() {
    for (int i = 0; i < 3; ++i) free_one(i);
  }
  ~port_block() { free_all(); }
};

TEST_F(WireSocket, BusyPortRangeIsWalkedFromTheDrawnStartAndWraps) {
  port_block busy;
  ASSERT_NE(busy.base, 0);
  env.rcvport_low = busy.base;
  env.rcvport_high = static_cast<uint16_t>(busy.base + 2);
  // Second 0, millisecond 10: the draw is 1, so the walk starts at the middle port.
  clock_seconds = 0;
  clock_millis = 10;
  sockaddr_in addr{};
  // All three ports are busy: the walk binds base+1, base+2, then wraps to base, and fails with
  // COM_E_INVALID after exactly three binds.
  EXPECT_EQ(com_open(COM_OPEN_RECVPORT, &addr), COM_E_INVALID);
  EXPECT_EQ(count_soc(CLT_SOC_BIND, 1), 3);
  EXPECT_TRUE(logged("func=bind, errno=10048")) << log_text();

  // With the lowest port free the walk reaches it last, after wrapping.
  busy.free_one(0);
  // The socket call counts are emptied so the second walk is counted on its own.
  soc.clear();
  env.rcvaddr = htonl(INADDR_LOOPBACK);
  int32_t ls = com_open(COM_OPEN_RECVPORT, &addr);
  ASSERT_GE(ls, 0) << log_text();
  EXPECT_EQ(count_soc(CLT_SOC_BIND, 1), 3);
  // The walk again makes three binds and ends on the lowest port, the only free one.
  EXPECT_EQ(ntohs(addr.sin_port), busy.base);
  com_close(ls, 0);
}

TEST_F(WireSocket, AcceptWaitsTheGivenTime) {
  listener l;
  struct row {
    com_wait wait;
  } rows[] = {{{1, 0}}, {{2, 0}}, {{0, 3}}};
  for (const row& r : rows) {
    sockaddr_in peer{};
    // No client connects, so each of the three wait settings ends in COM_E_TIMEOUT.
    EXPECT_EQ(com_accept(l.fd, &peer, &r.wait), COM_E_TIMEOUT);
  }
  EXPECT_TRUE(logged("func=select, errno=0")) << log_text();
}

TEST_F(WireSocket, DatagramsBetweenBoundSockets) {
  sockaddr_in a = loopback(0), b = loopback(0);
  int32_t sa = com_open(COM_OPEN_BIND, &a);
  int32_t sb = com_open(COM_OPEN_BIND, &b);
  ASSERT_GE(sa, 0);
  ASSERT_GE(sb, 0);
  // Binding to port 0 fills in the port the system picked.
  EXPECT_NE(a.sin_port, 0);
  const char msg[] = "NAMB";
  EXPECT_EQ(com_sendto(sa, &b, msg, 4), 4);
  char got[16] = {};
  sockaddr_in from{};
  com_wait w{2, 0};
  EXPECT_EQ(com_rcvfrom(sb, &from, got, sizeof got, &w), 4);
  EXPECT_STREQ(got, "NAMB");
  // The sender's address is returned with the datagram, and its port is the one a was bound to.
  EXPECT_EQ(from.sin_port, a.sin_port);
  // With no second datagram, the receive waits its 2 rounds and times out.
  EXPECT_EQ(com_rcvfrom(sb, &from, got, sizeof got, &w), COM_E_TIMEOUT);
  com_close(sa, 0);
  com_close(sb, 0);
}

TEST_F(WireSocket, HostNamesAndLiterals) {
  struct row {
    const char* name;
    bool looked_up;
    uint32_t literal;
  } rows[] = {
      {"127.0.0.1", false, htonl(INADDR_LOOPBACK)},
      {"10.1.2.3", false, htonl(0x0A010203)},
      {"1.2.3.999", false, 0},
      {"10.1.2", true, 0},
      {"localhost", true, 0},
  };
  for (const row& r : rows) {
    uint32_t literal = 1, entry = 0;
    int32_t err = 0;
    EXPECT_EQ(clt_resolve_host(r.name, &literal, &entry, &err), r.looked_up) << r.name;
    EXPECT_EQ(literal, r.literal) << r.name;
  }
  uint32_t addr = 0;
  EXPECT_EQ(com_hostaddr("127.0.0.1", &addr), 0);
  EXPECT_EQ(addr, htonl(INADDR_LOOPBACK));
  // An unknown name gives COM_E_HOST and is logged under gethostbyname.
  EXPECT_EQ(com_hostaddr("no-such-host.invalid", &addr), COM_E_HOST);
  EXPECT_TRUE(logged("func=gethostbyname")) << log_text();
}

TEST_F(WireSocket, OpenWithoutModeAndCloseOfBadSocket) {
  call.mdl_trace_on = 1;
  sockaddr_in a{};
  // Mode 0 is refused with COM_E_INVALID, and so is closing descriptor -5, which is logged as
  // soclose with 10038.
  EXPECT_EQ(com_open(0, &a), COM_E_INVALID);
  EXPECT_EQ(com_close(-5, 0), COM_E_INVALID);
  EXPECT_TRUE(logged("KFPZ02444-E Communication error, func=soclose, errno=10038")) << log_text();
  ASSERT_GE(mdl.size(), 4u);
  // Records 2 and 3 are the close's entry and leave; the leave carries the code returned and the
  // WinSock number.
  const wire::mdl_record& entry = mdl[2];
  const wire::mdl_record& leave = mdl[3];
  EXPECT_EQ(entry.event, 0x180302u);
  EXPECT_EQ(entry.phase, 1);
  EXPECT_EQ(memcmp(entry.words, "com_close", 10), 0);
  EXPECT_EQ(leave.phase, 2);
  EXPECT_EQ(memcmp(leave.words, "com", 4), 0);
  EXPECT_EQ(static_cast<int32_t>(leave.words[1]), COM_E_INVALID);
  EXPECT_EQ(leave.words[2], 10038u);
}

}  // namespace
