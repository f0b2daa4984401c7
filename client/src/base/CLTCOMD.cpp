/*
 * Carries out the client's socket operations for the running call. Each com_ entry finds the
 * call's parts through clt_com_cur and checks the adapter version, which is passed once for the
 * whole process. Every socket step then goes through wsa_call, which writes socket-trace records,
 * keeps the last error in the call part, and hands the function code to adapter_call, which
 * dispatches to the sa_ adapter functions. A failure logs a message and turns the error into a
 * COM_E_ code through the kErrMap table. Settings come from the connection's settings record, or
 * from fixed defaults before a control block exists. Receives share a per-connection kept buffer,
 * and com_reply_deadline bounds every wait of a reply.
 */
#include "CLTCOMD.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>

#include "CLTCOMCTX.h"
#include "zk_loghook.h"
#include "zk_codes.h"
#include "zk_seam.h"
#include "cltclock.h"
#include "CLTUTL.h"
#include "sockadapt.h"

namespace {

constexpr const char* kCltcomdModule = "CLTCOMD";

constexpr const char* kMsgComm = CLT_MSG_COMM_ERROR;
constexpr const char* kMsgConnect = CLT_MSG_COMM_ERROR_ADDR;
// Prints the version the library expects and the version the adapter returned, both as
// hexadecimal.
constexpr const char* kMsgVersion = "KFPZ02403-E %s version error, Marlo/client(%lx):object(%lx)\n";
constexpr const char* kMsgInfo = "KFPZ03000-I Error information, type=%s, inf=%s\n";

// The backlog passed to listen on the receive port.
constexpr int32_t kListenBacklog = 5;
constexpr uint32_t kHostNameSize = 64;
// The start port is drawn as (seconds mod 16) * 100 + milliseconds / 10, which gives 0 to 1599
// before it is reduced into the port range.
constexpr int32_t kPortDrawSeconds = 16;
constexpr int32_t kPortDrawSecondStep = 100;
constexpr int32_t kPortDrawMilliDivisor = 10;
// After a receive fails with no buffers, the receive size falls to one of these two sizes (see
// com_recv_at).
constexpr uint32_t kRecvDropLarge = 0x9000;
constexpr uint32_t kRecvDropSmall = 0x1000;

// Module-trace events.
constexpr uint32_t kEvOpen = 0x180301;
constexpr uint32_t kEvClose = 0x180302;
constexpr uint32_t kEvSend = 0x180303;
constexpr uint32_t kEvRecv = 0x180304;
constexpr uint32_t kEvSendto = 0x180305;
constexpr uint32_t kEvRcvfrom = 0x180306;

// Settings in force without a control block: their defaults.
const clt_env kDefaultEnv = [] {
  // Every other field stays zero. So without a control block, connects block, no buffer size is
  // set, and the receive port range is 0 to 0.
  clt_env e{};
  e.pdcltlinger = 30;
  e.pdcltnodelay = 'Y';
  e.pdcltbindloopbackaddr = 'N';
  return e;
}();

// One row of the error map: an adapter function code and an error, with the COM_E_ result they
// give.
struct errmap_row {
  int32_t code;
  int32_t wsa;
  int32_t result;
};

// Searched row by row by com_wsa_errmap, with the first match winning. A pair that is not listed
// gives COM_E_OTHER. The buffer-size and exclusive options use the LINGER rows.
const errmap_row kErrMap[] = {
    {COM_WSA_SOCKET, SA_WSAEMFILE, COM_E_SOCKETS},
    {COM_WSA_SOCKET, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_SOCKET, SA_WSAENOBUFS, COM_E_NOBUFS},

    {COM_WSA_CONNECT, SA_WSAEFAULT, COM_E_INVALID},
    {COM_WSA_CONNECT, SA_WSAEAFNOSUPPORT, COM_E_INVALID},
    {COM_WSA_CONNECT, SA_WSAEMFILE, COM_E_SOCKETS},
    {COM_WSA_CONNECT, SA_WSAEDESTADDRREQ, COM_E_TIMEOUT},
    {COM_WSA_CONNECT, SA_WSAETIMEDOUT, COM_E_TIMEOUT},
    {COM_WSA_CONNECT, SA_WSAEADDRINUSE, COM_E_ADDRINUSE},
    {COM_WSA_CONNECT, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_CONNECT, SA_WSAENETUNREACH, COM_E_NETWORK},
    {COM_WSA_CONNECT, SA_WSAENOBUFS, COM_E_NOBUFS},
    {COM_WSA_CONNECT, SA_WSAECONNREFUSED, COM_E_REFUSED},

    {COM_WSA_BIND, SA_WSAEFAULT, COM_E_INVALID},
    {COM_WSA_BIND, SA_WSAEAFNOSUPPORT, COM_E_INVALID},
    {COM_WSA_BIND, SA_WSAEADDRINUSE, COM_E_INVALID},
    {COM_WSA_BIND, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_BIND, SA_WSAENOBUFS, COM_E_NOBUFS},

    {COM_WSA_GETSOCKNAME, SA_WSAEFAULT, COM_E_INVALID},
    {COM_WSA_GETSOCKNAME, SA_WSAENETDOWN, COM_E_NETWORK},

    {COM_WSA_LISTEN, SA_WSAEFAULT, COM_E_INVALID},
    {COM_WSA_LISTEN, SA_WSAEMFILE, COM_E_SOCKETS},
    {COM_WSA_LISTEN, SA_WSAENOBUFS, COM_E_NOBUFS},
    {COM_WSA_LISTEN, SA_WSAEHOSTDOWN, COM_E_NETWORK},

    {COM_WSA_WAIT_READ, SA_WSAEINVAL, COM_E_INVALID},
    {COM_WSA_WAIT_READ, SA_WSAENOTSOCK, COM_E_INVALID},
    {COM_WSA_WAIT_READ, SA_WSAENETDOWN, COM_E_NETWORK},

    {COM_WSA_ACCEPT, SA_WSAEFAULT, COM_E_INVALID},
    {COM_WSA_ACCEPT, SA_WSAEINVAL, COM_E_INVALID},
    {COM_WSA_ACCEPT, SA_WSAENOTSOCK, COM_E_INVALID},
    {COM_WSA_ACCEPT, SA_WSAEMFILE, COM_E_SOCKETS},
    {COM_WSA_ACCEPT, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_ACCEPT, SA_WSAENOBUFS, COM_E_NOBUFS},

    {COM_WSA_SENDTO, SA_WSAEACCES, COM_E_NETWORK},
    {COM_WSA_SENDTO, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_SENDTO, SA_WSAENETUNREACH, COM_E_NETWORK},
    {COM_WSA_SENDTO, SA_WSAENETRESET, COM_E_NETWORK},
    {COM_WSA_SENDTO, SA_WSAECONNABORTED, COM_E_NETWORK},
    {COM_WSA_SENDTO, SA_WSAECONNRESET, COM_E_NETWORK},
    {COM_WSA_SENDTO, SA_WSAESHUTDOWN, COM_E_NETWORK},
    {COM_WSA_SENDTO, SA_WSAEFAULT, COM_E_INVALID},
    {COM_WSA_SENDTO, SA_WSAENOTSOCK, COM_E_INVALID},
    {COM_WSA_SENDTO, SA_WSAEDESTADDRREQ, COM_E_INVALID},
    {COM_WSA_SENDTO, SA_WSAEMSGSIZE, COM_E_INVALID},
    {COM_WSA_SENDTO, SA_WSAEAFNOSUPPORT, COM_E_INVALID},
    {COM_WSA_SENDTO, SA_WSAENOTCONN, COM_E_INVALID},
    {COM_WSA_SENDTO, SA_WSAENOBUFS, COM_E_NOBUFS},

    {COM_WSA_RECVFROM, SA_WSAEFAULT, COM_E_INVALID},
    {COM_WSA_RECVFROM, SA_WSAEINVAL, COM_E_INVALID},
    {COM_WSA_RECVFROM, SA_WSAENOTSOCK, COM_E_INVALID},
    {COM_WSA_RECVFROM, SA_WSAEMSGSIZE, COM_E_INVALID},
    {COM_WSA_RECVFROM, SA_WSAENOTCONN, COM_E_INVALID},
    {COM_WSA_RECVFROM, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_RECVFROM, SA_WSAECONNABORTED, COM_E_NETWORK},
    {COM_WSA_RECVFROM, SA_WSAECONNRESET, COM_E_NETWORK},
    {COM_WSA_RECVFROM, SA_WSAESHUTDOWN, COM_E_NETWORK},

    {COM_WSA_HOSTNAME_OF, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_HOSTNAME_OF, SA_WSAHOST_NOT_FOUND, COM_E_HOST},
    {COM_WSA_HOSTNAME_OF, SA_WSANO_DATA, COM_E_HOST},
    {COM_WSA_HOSTADDR, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_HOSTADDR, SA_WSAHOST_NOT_FOUND, COM_E_HOST},
    {COM_WSA_HOSTADDR, SA_WSANO_DATA, COM_E_HOST},

    {COM_WSA_CLOSE, SA_WSAENOTSOCK, COM_E_INVALID},
    {COM_WSA_CLOSE, SA_WSAENETDOWN, COM_E_NETWORK},

    {COM_WSA_SEND_ALL, SA_WSAEACCES, COM_E_NETWORK},
    {COM_WSA_SEND_ALL, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_SEND_ALL, SA_WSAENETRESET, COM_E_NETWORK},
    {COM_WSA_SEND_ALL, SA_WSAECONNABORTED, COM_E_NETWORK},
    {COM_WSA_SEND_ALL, SA_WSAECONNRESET, COM_E_NETWORK},
    {COM_WSA_SEND_ALL, SA_WSAEFAULT, COM_E_INVALID},
    {COM_WSA_SEND_ALL, SA_WSAEINVAL, COM_E_INVALID},
    {COM_WSA_SEND_ALL, SA_WSAENOTSOCK, COM_E_INVALID},
    {COM_WSA_SEND_ALL, SA_WSAEMSGSIZE, COM_E_INVALID},
    {COM_WSA_SEND_ALL, SA_WSAENOTCONN, COM_E_INVALID},
    {COM_WSA_SEND_ALL, SA_WSAENOBUFS, COM_E_NOBUFS},

    {COM_WSA_RECV, SA_WSAEINVAL, COM_E_INVALID},
    {COM_WSA_RECV, SA_WSAENOTSOCK, COM_E_INVALID},
    {COM_WSA_RECV, SA_WSAEMSGSIZE, COM_E_INVALID},
    {COM_WSA_RECV, SA_WSAENOTCONN, COM_E_INVALID},
    {COM_WSA_RECV, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_RECV, SA_WSAECONNABORTED, COM_E_NETWORK},
    {COM_WSA_RECV, SA_WSAECONNRESET, COM_E_NETWORK},
    {COM_WSA_RECV, SA_WSAESHUTDOWN, COM_E_NETWORK},

    {COM_WSA_LINGER, SA_WSAEFAULT, COM_E_INVALID},
    {COM_WSA_LINGER, SA_WSAENOTCONN, COM_E_INVALID},
    {COM_WSA_LINGER, SA_WSAENETDOWN, COM_E_NETWORK},
    {COM_WSA_LINGER, SA_WSAENETRESET, COM_E_NETWORK},
    {COM_WSA_LINGER, SA_WSAENOBUFS, COM_E_NOBUFS},

    {COM_WSA_STARTUP, SA_WSAEINVAL, COM_E_INVALID},
    {COM_WSA_STARTUP, SA_WSAVERNOTSUPPORTED, COM_E_INVALID},

    {COM_WSA_CLEANUP, SA_WSAENETDOWN, COM_E_NETWORK},
};

// Kept out of line: GCC 12 at -O2, seeing the defaults' empty texts through
// it, reports a bogus out-of-bounds offset into them in open_receive_port.
[[gnu::noinline]] const clt_env& env_of(const clt_com_ctx& ctx) { return ctx.env != nullptr ? *ctx.env : kDefaultEnv; }

// The socket-trace call code of an adapter function code, 0 for none.
int32_t trace_call(int32_t code) {
  // Several wait codes share the select trace code. Codes mapped to 0, such as the version,
  // start-up and clean-up codes, write no socket-trace record.
  switch (code) {
    case COM_WSA_SOCKET: return CLT_SOC_SOCKET;
    case COM_WSA_CONNECT: return CLT_SOC_CONNECT;
    case COM_WSA_BIND: return CLT_SOC_BIND;
    case COM_WSA_GETSOCKNAME: return CLT_SOC_GETSOCKNAME;
    case COM_WSA_LISTEN: return CLT_SOC_LISTEN;
    case COM_WSA_WAIT_READ:
    case COM_WSA_SELECT:
    case COM_WSA_WAIT_READ_CANCEL:
    case COM_WSA_WAIT_WRITE_CANCEL: return CLT_SOC_SELECT;
    case COM_WSA_ACCEPT: return CLT_SOC_ACCEPT;
    case COM_WSA_SENDTO: return CLT_SOC_SENDTO;
    case COM_WSA_RECVFROM: return CLT_SOC_RECVFROM;
    case COM_WSA_HOSTNAME_OF:
    case COM_WSA_HOSTADDR: return CLT_SOC_GETHOSTBYNAME;
    case COM_WSA_CLOSE: return CLT_SOC_CLOSE;
    case COM_WSA_SEND_ALL: return CLT_SOC_SEND;
    case COM_WSA_RECV:
    case COM_WSA_RECV_READY:
    case COM_WSA_RECV_TIMED: return CLT_SOC_RECV;
    case COM_WSA_GETHOSTNAME: return CLT_SOC_GETHOSTNAME;
    case COM_WSA_LINGER:
    case COM_WSA_SNDBUF:
    case COM_WSA_RCVBUF:
    case COM_WSA_EXCLUSIVE: return CLT_SOC_SETSOCKOPT;
    default: return 0;
  }
}

// The data kind passed to the socket trace when bytes go with the record, and 0 when none do.
constexpr int32_t kTraceDataPlain = 2;

void soc_trace(const clt_com_ctx& ctx, int32_t call, int32_t phase, int32_t wsa, int32_t sock,
               int32_t len, const void* data) {
  // No record is written without a call code or a call part, or while the socket trace is off.
  if (call == 0 || ctx.call == nullptr || ctx.call->soc_trace_on == 0) return;
  clt_trc_soc(call, phase, wsa, sock, len, 0, data, data != nullptr ? kTraceDataPlain : 0);
}

// Module trace at entry: the operation's name (up to 11 characters and
// its zero) in the three data words.
void mdl_enter(const clt_com_ctx& ctx, uint32_t event, const char* name) {
  if (ctx.call == nullptr || ctx.call->mdl_trace_on == 0) return;
  uint32_t* words = ctx.call->mdl_data;
  memset(words, 0, sizeof ctx.call->mdl_data);
  // At most size - 1 bytes are copied, so the last byte stays zero. An 11-character name such as
  // "com_rcvfrom" fills the field exactly.
  memcpy(words, name, std::min(strlen(name), sizeof ctx.call->mdl_data - 1));
  clt_trc_mdl(event, CLT_TRC_ENTRY, words);
}

// Module trace at exit: "com", the result and the last WinSock error.
int32_t mdl_exit(const clt_com_ctx& ctx, uint32_t event, int32_t result) {
  if (ctx.call == nullptr || ctx.call->mdl_trace_on == 0) return result;
  uint32_t* words = ctx.call->mdl_data;
  static constexpr char kTag[4] = "com";
  // The tag overwrites the first word of the name that mdl_enter left.
  memcpy(&words[0], kTag, sizeof kTag);
  words[1] = static_cast<uint32_t>(result);
  words[2] = static_cast<uint32_t>(ctx.call->wsa_error);
  clt_trc_mdl(event, CLT_TRC_EXIT, words);
  return result;
}

void msg_comm(const char* func, int32_t wsa) { clt_errlog_msg(kMsgComm, func, wsa); }

void msg_connect(const sockaddr_in* addr, int32_t wsa) {
  // The address bytes are printed in memory order, which for a network-order address is the usual
  // dotted order.
  const auto* b = reinterpret_cast<const uint8_t*>(&addr->sin_addr.s_addr);
  clt_errlog_msg(kMsgConnect, "connect", b[0], b[1], b[2], b[3], static_cast<unsigned>(ntohs(addr->sin_port)),
                 wsa);
}

// One wait on one socket in rounds of one second (the time seam's round).
// seconds 0 waits without limit; with round_us given, rounds of that
// length instead, as many as the microseconds ask. Cancel polling ends
// the wait with -1 once the flag is 1. A reply's deadline (until_us, 0 =
// none) ends the wait as a time-out once it has passed.
int32_t wait_rounds(int32_t sock, sa_wait_kind kind, const com_wait* wait, bool microsecond_rounds,
                    const clt_main* cancel_of, int64_t until_us, int32_t* wsa) {
  // A missing wait, or one of 0 seconds or less, gives 0 rounds, which means no limit. A 3-second
  // wait gives 3 rounds of sa_round_us. In the microsecond form, 0 seconds and 250 microseconds
  // give 250 rounds of 1 microsecond.
  int64_t rounds = wait != nullptr && wait->sec > 0 ? wait->sec : 0;
  int64_t round_len = sa_round_us();
  if (microsecond_rounds && wait != nullptr && wait->sec == 0 && wait->usec > 0) {
    rounds = wait->usec;
    round_len = 1;
  }
  for (int64_t done = 0;;) {
    int64_t this_round = round_len;
    // The deadline shortens each round to the time left. Once the deadline has passed, the wait
    // returns 0 with no error, which callers treat as a time-out.
    if (until_us != 0) {
      const int64_t left = until_us - sa_mono_us();
      if (left <= 0) {
        *wsa = 0;
        return 0;
      }
      this_round = std::min(this_round, left);
    }
    int32_t rc = sa_wait(sock, kind, this_round, wsa);
    if (rc > 0) return rc;
    // An in-progress error counts as nothing ready and the wait goes on. Such a round is not
    // counted against the limit, because only rc == 0 is counted.
    if (rc < 0 && *wsa != SA_WSAEINPROGRESS) return rc;
    // Cancel is looked at only after a round ends without the socket being ready, so a ready
    // socket wins over a cancel. The flag is left set here for the caller to take.
    if (cancel_of != nullptr && clt_com_cancel_get(cancel_of) == 1) {
      *wsa = 0;
      return -1;
    }
    if (rc == 0 && rounds != 0 && ++done >= rounds) return 0;
  }
}

// 0 when the call has no call part, which means no deadline.
int64_t reply_until(const clt_com_ctx& ctx) { return ctx.call != nullptr ? ctx.call->reply_until_us : 0; }

// Whether a reply's first receive may wait inside itself, a round at a
// time: waits counted in rounds (not the microsecond form), and no reply
// deadline nearer than one round.
bool timed_wait_fits(const clt_com_ctx& ctx, const com_wait* wait) {
  if (wait != nullptr && wait->sec == 0 && wait->usec > 0) return false;
  const int64_t until = reply_until(ctx);
  // For example, with a 1-second round and a deadline 0.4 seconds away, this gives false, and the
  // separate waits shorten their rounds to the deadline instead.
  return until == 0 || until - sa_mono_us() >= sa_round_us();
}

int32_t adapter_call(const clt_com_ctx& ctx, int32_t code, int32_t* wsa, com_wsa_args& a) {
  const clt_env& env = env_of(ctx);
  *wsa = 0;
  switch (code) {
    case COM_WSA_SOCKET: return sa_socket(a.value, wsa);
    case COM_WSA_CONNECT: return sa_connect(a.sock, a.addr, wsa);
    case COM_WSA_BIND: return sa_bind(a.sock, a.addr, wsa);
    case COM_WSA_GETSOCKNAME: return sa_getsockname(a.sock, a.addr, wsa);
    case COM_WSA_LISTEN: return sa_listen(a.sock, a.value, wsa);
    // Only this wait accepts the microsecond form. SELECT and the cancellable waits count whole
    // seconds.
    case COM_WSA_WAIT_READ: return wait_rounds(a.sock, SA_WAIT_READ, a.wait, true, nullptr, reply_until(ctx), wsa);
    case COM_WSA_ACCEPT: {
      int32_t s = sa_accept(a.sock, a.addr, wsa);
      // Nodelay is applied to each accepted socket when set to 'Y'. A failure is only logged, and
      // the socket is still returned.
      if (s >= 0 && env.pdcltnodelay == 'Y') {
        int32_t opt_wsa = 0;
        if (sa_set_nodelay(s, &opt_wsa) < 0) msg_comm("setsockopt", opt_wsa);
      }
      return s;
    }
    case COM_WSA_SENDTO: return sa_sendto(a.sock, a.buf, a.len, a.addr, wsa);
    case COM_WSA_RECVFROM: return sa_recvfrom(a.sock, a.buf, a.len, a.addr, wsa);
    case COM_WSA_HOSTNAME_OF: return sa_host_name(*a.host, static_cast<char*>(a.buf), a.len, wsa);
    case COM_WSA_CLOSE: return sa_close(a.sock, wsa);
    // Always returns 0. The answer is in *a.host, where 0 means the name could not be resolved, so
    // callers test the address and not the return value.
    case COM_WSA_HOSTADDR: {
      uint32_t literal = 0;
      uint32_t entry = 0;
      bool looked_up = clt_resolve_host(a.name, &literal, &entry, wsa);
      *a.host = looked_up ? entry : literal;
      return 0;
    }
    // Loops over partial sends. a.done holds the bytes sent so far, so that send_chunk can resume
    // after a would-block failure. Success returns the full length.
    case COM_WSA_SEND_ALL: {
      a.done = 0;
      const auto* p = static_cast<const uint8_t*>(a.buf);
      while (a.done < a.len) {
        int32_t n = sa_send(a.sock, p + a.done, a.len - a.done, wsa);
        if (n < 0) return n;
        a.done += static_cast<uint32_t>(n);
      }
      return static_cast<int32_t>(a.len);
    }
    case COM_WSA_RECV: return sa_recv(a.sock, a.buf, a.len, wsa);
    case COM_WSA_RECV_READY: return sa_recv_ready(a.sock, a.buf, a.len, wsa);
    // A receive that waits at most one round inside itself.
    case COM_WSA_RECV_TIMED: return sa_recv_timed(a.sock, a.buf, a.len, sa_round_us(), wsa);
    case COM_WSA_GETHOSTNAME: return sa_gethostname(static_cast<char*>(a.buf), a.len, wsa);
    case COM_WSA_LINGER: return sa_set_linger(a.sock, static_cast<uint16_t>(a.value), wsa);
    case COM_WSA_SNDBUF: return sa_set_sndbuf(a.sock, a.value, wsa);
    case COM_WSA_RCVBUF: return sa_set_rcvbuf(a.sock, a.value, wsa);
    case COM_WSA_EXCLUSIVE: return sa_set_exclusive(a.sock, wsa);
    // Returns the built-in version, which check_adapter compares with the same constant.
    case COM_WSA_VERSION: return static_cast<int32_t>(COM_ADAPTER_VERSION);
    case COM_WSA_SELECT: return wait_rounds(a.sock, SA_WAIT_READ, a.wait, false, nullptr, reply_until(ctx), wsa);
    case COM_WSA_WAIT_READ_CANCEL:
      return wait_rounds(a.sock, SA_WAIT_READ, a.wait, false, ctx.main, reply_until(ctx), wsa);
    // A write wait ignores the reply deadline: only its own seconds and the cancel flag end it.
    case COM_WSA_WAIT_WRITE_CANCEL: return wait_rounds(a.sock, SA_WAIT_WRITE, a.wait, false, ctx.main, 0, wsa);
    // Sockets here need no start-up or clean-up.
    default: return 0;
  }
}

// Closes a socket after a failure, keeping the failure's WinSock error
// as the last one.
int32_t close_after_failure(const clt_com_ctx& ctx, int32_t sock, int32_t result) {
  // com_close goes through wsa_call, which overwrites the call's last error. Restoring the saved
  // value keeps the error of the step that failed.
  int32_t saved = ctx.call != nullptr ? ctx.call->wsa_error : 0;
  com_close(sock, 0);
  if (ctx.call != nullptr) ctx.call->wsa_error = saved;
  return result;
}

// The address to tell the server when the receive socket is bound to
// any address: the local host name's address, or the server host's when
// the name cannot be had or resolved and that address is this host's.
int32_t advertised_address(const char* server_host, uint32_t* out) {
  int32_t err = 0;
  char name[kHostNameSize] = {};
  com_wsa_args a;
  a.buf = name;
  a.len = sizeof name - 1;
  uint32_t addr = 0;
  // The name's error is kept apart, because the later lookups reuse err.
  bool named = com_wsa_call(COM_WSA_GETHOSTNAME, &err, a) >= 0;
  int32_t name_err = err;
  if (named) {
    com_wsa_args h;
    h.name = name;
    h.host = &addr;
    com_wsa_call(COM_WSA_HOSTADDR, &err, h);
    // The local host name's address is used as soon as it resolves.
    if (addr != 0) {
      *out = addr;
      return 0;
    }
  }
  com_wsa_args h;
  h.name = server_host;
  h.host = &addr;
  com_wsa_call(COM_WSA_HOSTADDR, &err, h);
  // The server host is tried next. If it cannot be resolved, the lookup error is the result.
  if (addr == 0) {
    msg_comm("gethostbyname", err);
    return com_wsa_errmap(COM_WSA_HOSTADDR, err);
  }
  // clt_bind_test gives 0 only when a socket can bind to the address, that is, when the address is
  // one of this host's. If it cannot, the host-name failure is reported when there was one, and
  // otherwise the lookup error.
  if (clt_bind_test(addr) != 0) {
    if (!named) {
      msg_comm("gethostname", name_err);
      return com_wsa_errmap(COM_WSA_GETHOSTNAME, name_err);
    }
    msg_comm("gethostbyname", err);
    return com_wsa_errmap(COM_WSA_HOSTADDR, err);
  }
  *out = addr;
  return 0;
}

// A new socket of `type`, or the code of its failure, which is logged.
int32_t create_socket(int32_t type) {
  int32_t err = 0;
  com_wsa_args a;
  a.value = type;
  const int32_t s = com_wsa_call(COM_WSA_SOCKET, &err, a);
  // Any negative value is an error code that has already been logged.
  if (s >= 0) return s;
  msg_comm("socket", err);
  return com_wsa_errmap(COM_WSA_SOCKET, err);
}

int32_t open_connect(const clt_com_ctx& ctx, sockaddr_in* addr) {
  const clt_env& env = env_of(ctx);
  const int32_t s = create_socket(SOCK_STREAM);
  if (s < 0) return s;
  int32_t err = 0;
  com_wsa_args a;
  // Non-blocking mode is used only when a wait time is set. Its switch is traced under the connect
  // call code.
  if (env.pdnblockwaittime != 0) {
    soc_trace(ctx, CLT_SOC_CONNECT, CLT_TRC_ENTRY, 0, s, 0, nullptr);
    int32_t rc = sa_set_nonblocking(s, &err);
    if (ctx.call != nullptr) ctx.call->wsa_error = err;
    soc_trace(ctx, CLT_SOC_CONNECT, CLT_TRC_EXIT, err, s, 0, nullptr);
    if (rc < 0) {
      msg_comm("ioctlsocket", err);
      return close_after_failure(ctx, s, COM_E_INVALID);
    }
  }
  a.sock = s;
  a.addr = addr;
  if (com_wsa_call(COM_WSA_CONNECT, &err, a) < 0) {
    // A blocking connect fails at once. A non-blocking one waits only on would-block, and any
    // other error fails.
    if (env.pdnblockwaittime == 0 || err != SA_WSAEWOULDBLOCK) {
      msg_connect(addr, err);
      return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_CONNECT, err));
    }
    // Waits for the socket to become writable for up to pdnblockwaittime seconds, and a cancel on
    // the connection can end the wait.
    com_wait w{env.pdnblockwaittime, 0};
    a.wait = &w;
    int32_t rc = com_wsa_call(COM_WSA_WAIT_WRITE_CANCEL, &err, a);
    // 0 is the time-out and is logged as timed out. A negative result is a failed wait, including
    // a cancel, and is mapped through the wait-read rows.
    if (rc == 0) {
      msg_connect(addr, SA_WSAETIMEDOUT);
      return close_after_failure(ctx, s, COM_E_TIMEOUT);
    }
    if (rc < 0) {
      msg_comm("select", err);
      msg_connect(addr, err);
      return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_WAIT_READ, err));
    }
    // A failed connect also wakes the wait here; its own error tells
    // refused from connected.
    if (sa_connect_error(s, &err) < 0) {
      if (ctx.call != nullptr) ctx.call->wsa_error = err;
      msg_connect(addr, err);
      return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_CONNECT, err));
    }
  }
  if (env.pdcltlinger > 0) {
    a.value = env.pdcltlinger;
    if (com_wsa_call(COM_WSA_LINGER, &err, a) < 0) {
      msg_comm("setsockopt", err);
      return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_LINGER, err));
    }
    if (env.pdcltsndbufsize > 0) {
      a.value = env.pdcltsndbufsize;
      if (com_wsa_call(COM_WSA_SNDBUF, &err, a) < 0) {
        msg_comm("setsockopt", err);
        return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_LINGER, err));
      }
    }
  }
  return s;
}

// Binds the receive socket to a port of PDCLTRCVPORT: one bind for a
// single port, else a walk of the range from a port drawn from the clock.
int32_t bind_receive_port(const clt_com_ctx& ctx, int32_t s, sockaddr_in* sin) {
  const clt_env& env = env_of(ctx);
  int32_t err = 0;
  com_wsa_args a;
  a.sock = s;
  a.addr = sin;
  // With low >= high there is a single bind to low. With both at 0, as in the defaults, that is
  // port 0.
  const uint16_t low = env.rcvport_low;
  const uint16_t high = env.rcvport_high;
  if (low >= high) {
    sin->sin_port = htons(low);
    if (com_wsa_call(COM_WSA_BIND, &err, a) < 0) {
      msg_comm("bind", err);
      return com_wsa_errmap(COM_WSA_BIND, err);
    }
    return 0;
  }
  clt_clock_reading now{};
  clt_clock_now(&now);
  const uint32_t seconds = static_cast<uint32_t>(now.seconds);
  const uint32_t millis = now.milliseconds;
  const uint32_t span = static_cast<uint32_t>(high - low) + 1;
  const uint32_t draw = (seconds % kPortDrawSeconds) * kPortDrawSecondStep + millis / kPortDrawMilliDivisor;
  // For example, with seconds 1234567 (mod 16 is 7) and 456 milliseconds, draw = 700 + 45 = 745.
  // For ports 5000 to 5099 the span is 100, so the walk starts at 5045.
  const uint16_t start = static_cast<uint16_t>(low + draw % span);
  uint16_t port = start;
  for (;;) {
    sin->sin_port = htons(port);
    if (com_wsa_call(COM_WSA_BIND, &err, a) >= 0) return 0;
    // Only access and in-use errors move on to the next port. Any other error ends the walk.
    if (err != SA_WSAEACCES && err != SA_WSAEADDRINUSE) {
      msg_comm("bind", err);
      return com_wsa_errmap(COM_WSA_BIND, err);
    }
    // After high the walk wraps to low. Coming back to the start port means every port was
    // refused.
    port = port == high ? low : static_cast<uint16_t>(port + 1);
    if (port == start) {
      msg_comm("bind", err);
      return COM_E_INVALID;
    }
  }
}

int32_t open_receive_port(const clt_com_ctx& ctx, sockaddr_in* addr) {
  const clt_env& env = env_of(ctx);
  const int32_t s = create_socket(SOCK_STREAM);
  if (s < 0) return s;
  int32_t err = 0;
  com_wsa_args a;
  a.sock = s;
  // The exclusive option is set only when exclusive_addr is 1, and its failure is mapped through
  // the option rows.
  if (env.exclusive_addr == 1 && com_wsa_call(COM_WSA_EXCLUSIVE, &err, a) < 0) {
    msg_comm("setsockopt(SO_EXCLUSIVEADDRUSE)", err);
    return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_LINGER, err));
  }
  // The front-end host when there is one, else the connection's host.
  char server_host[sizeof env.pdfeshost] = {};
  if (env.pdfeshost[0] != '\0') {
    snprintf(server_host, sizeof server_host, "%s", env.pdfeshost);
  } else if (clt_env_host_part(env.pdhost, server_host) != 0) {
    server_host[0] = '\0';
  }
  // The loopback bind needs the setting 'Y' and a connection marked as loopback. The socket is
  // then bound to the server host's address as returned by inet_addr.
  const bool loopback_bind = env.pdcltbindloopbackaddr == 'Y' && ctx.conn != nullptr && ctx.conn->loopback == 1;
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = loopback_bind ? inet_addr(server_host) : INADDR_ANY;
  int32_t rc = bind_receive_port(ctx, s, &sin);
  if (rc < 0) return close_after_failure(ctx, s, rc);
  a.addr = &sin;
  // getsockname writes back the port that was actually bound, which matters when port 0 let the
  // system choose.
  if (com_wsa_call(COM_WSA_GETSOCKNAME, &err, a) < 0) {
    msg_comm("getsockname", err);
    return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_GETSOCKNAME, err));
  }
  // A socket bound to the loopback address accepts only there, so that
  // address is the one to tell the server.
  const bool rcvaddr_given = env.rcvaddr != 0 || env.rcvaddr_host[0] != '\0';
  if (!rcvaddr_given && sin.sin_addr.s_addr == INADDR_ANY) {
    uint32_t found = 0;
    rc = advertised_address(server_host, &found);
    if (rc < 0) return close_after_failure(ctx, s, rc);
    sin.sin_addr.s_addr = found;
  }
  // A host name in PDCLTRCVADDR is resolved now; a literal already was.
  if (env.rcvaddr_host[0] != '\0') {
    // The resolved address and its dotted text are written into the connection's settings record.
    // An unresolved name stores 0 there before the socket is closed.
    clt_env* writable = ctx.env;
    uint32_t resolved = 0;
    com_wsa_args h;
    h.name = env.rcvaddr_host;
    h.host = &resolved;
    com_wsa_call(COM_WSA_HOSTADDR, &err, h);
    writable->rcvaddr = resolved;
    if (resolved == 0) {
      msg_comm("gethostbyname", err);
      return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_HOSTADDR, err));
    }
    const auto* b = reinterpret_cast<const uint8_t*>(&resolved);
    snprintf(writable->rcvaddr_disp, sizeof writable->rcvaddr_disp, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  }
  // A given receive address overrides whatever address was found above.
  if (env.rcvaddr != 0) sin.sin_addr.s_addr = env.rcvaddr;
  // The listen port is kept in network byte order, as getsockname returned it.
  if (ctx.conn != nullptr) ctx.conn->listen_port = sin.sin_port;
  a.value = kListenBacklog;
  if (com_wsa_call(COM_WSA_LISTEN, &err, a) < 0) {
    msg_comm("listen", err);
    return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_LISTEN, err));
  }
  *addr = sin;
  return s;
}

int32_t open_bind_only(const clt_com_ctx& ctx, sockaddr_in* addr) {
  // A datagram socket bound to the caller's address. getsockname then writes the actual address
  // and port back into that same address.
  const int32_t s = create_socket(SOCK_DGRAM);
  if (s < 0) return s;
  int32_t err = 0;
  com_wsa_args a;
  a.sock = s;
  a.addr = addr;
  if (com_wsa_call(COM_WSA_BIND, &err, a) < 0) {
    msg_comm("bind", err);
    return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_BIND, err));
  }
  if (com_wsa_call(COM_WSA_GETSOCKNAME, &err, a) < 0) {
    msg_comm("getsockname", err);
    return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_GETSOCKNAME, err));
  }
  return s;
}

// Moves bytes an earlier receive of the socket kept into a piece; the
// count moved.
uint32_t take_kept(clt_com_kept* kept, int32_t sock, uint8_t* to, uint32_t len) {
  // Nothing is taken when the buffer is empty or when its bytes came from another socket.
  if (kept == nullptr || kept->at == kept->end || kept->sock != sock) return 0;
  const uint32_t n = std::min(len, kept->end - kept->at);
  memcpy(to, kept->bytes + kept->at, n);
  kept->at += n;
  return n;
}

// The adapter, for the running call's parts already found.
int32_t wsa_call(const clt_com_ctx& ctx, int32_t code, int32_t* wsa_error, com_wsa_args& args) {
  const int32_t call = trace_call(code);
  const bool sending = code == COM_WSA_SEND_ALL || code == COM_WSA_SENDTO;
  // Bytes are traced at entry only for sends, and at exit only for receives that got more than 0
  // bytes.
  soc_trace(ctx, call, CLT_TRC_ENTRY, 0, args.sock, sending ? static_cast<int32_t>(args.len) : 0,
            sending ? args.buf : nullptr);
  int32_t rc = adapter_call(ctx, code, wsa_error, args);
  // The call's last error follows every adapter call, including ones that succeed with 0.
  if (ctx.call != nullptr) ctx.call->wsa_error = *wsa_error;
  const bool received = (code == COM_WSA_RECV || code == COM_WSA_RECV_READY || code == COM_WSA_RECVFROM) && rc > 0;
  soc_trace(ctx, call, CLT_TRC_EXIT, *wsa_error, args.sock, received ? rc : 0, received ? args.buf : nullptr);
  return rc;
}

// The adapter check, for the running call's parts already found.
int32_t check_adapter(const clt_com_ctx& ctx) {
  // The adapter is the library's own: once its version has passed, it
  // passes for the process, and each later check only clears the call's
  // last error as the asking did.
  static std::atomic<bool> passed{false};
  // After the first pass the version is never asked again. Only the last error is cleared, as a
  // fresh version call would have done.
  if (passed.load(std::memory_order_relaxed)) {
    if (ctx.call != nullptr) ctx.call->wsa_error = 0;
    return 0;
  }
  int32_t err = 0;
  com_wsa_args a;
  int32_t version = wsa_call(ctx, COM_WSA_VERSION, &err, a);
  if (static_cast<uint32_t>(version) == COM_ADAPTER_VERSION) {
    passed.store(true, std::memory_order_relaxed);
    return 0;
  }
  clt_errlog_msg(kMsgVersion, "DLL", static_cast<unsigned long>(COM_ADAPTER_VERSION),
                 static_cast<unsigned long>(static_cast<uint32_t>(version)));
  return COM_E_VERSION;
}

// Sends one staged chunk; in non-blocking mode a full socket buffer is
// awaited and the rest of the chunk sent.
int32_t send_chunk(const clt_com_ctx& ctx, int32_t sock, uint8_t* chunk, uint32_t len) {
  // Resumes from a.done after each would-block failure. For example, if 3000 of 5000 bytes go
  // before the buffer fills, the wait is followed by a send of the other 2000 from offset 3000.
  const clt_env& env = env_of(ctx);
  uint32_t sent = 0;
  for (;;) {
    int32_t err = 0;
    com_wsa_args a;
    a.sock = sock;
    a.buf = chunk + sent;
    a.len = len - sent;
    if (wsa_call(ctx, COM_WSA_SEND_ALL, &err, a) >= 0) return 0;
    sent += a.done;
    if (env.pdnblockwaittime != 0 && err == SA_WSAEWOULDBLOCK) {
      com_wait w{env.pdnblockwaittime, 0};
      a.wait = &w;
      int32_t rc = wsa_call(ctx, COM_WSA_WAIT_WRITE_CANCEL, &err, a);
      if (rc == 0) {
        msg_comm("send", SA_WSAETIMEDOUT);
        return COM_E_TIMEOUT;
      }
      if (rc < 0) {
        msg_comm("select", err);
        msg_comm("send", err);
        return com_wsa_errmap(COM_WSA_WAIT_READ, err);
      }
      continue;
    }
    // A failure after the session has ended returns COM_E_SESSION_END without a log line.
    if (ctx.call != nullptr && ctx.call->session_end == 1) return COM_E_SESSION_END;
    msg_comm("send", err);
    return com_wsa_errmap(COM_WSA_SEND_ALL, err);
  }
}

}  // namespace

int32_t com_wsa_call(int32_t code, int32_t* wsa_error, com_wsa_args& args) {
  return wsa_call(clt_com_cur(), code, wsa_error, args);
}

int32_t com_wsa_errmap(int32_t code, int32_t wsa_error) {
  // The option calls share one row of the map.
  if (code == COM_WSA_SNDBUF || code == COM_WSA_RCVBUF || code == COM_WSA_EXCLUSIVE) code = COM_WSA_LINGER;
  for (const errmap_row& r : kErrMap) {
    if (r.code == code && r.wsa == wsa_error) return r.result;
  }
  return COM_E_OTHER;
}

int32_t com_check_adapter(void) { return check_adapter(clt_com_cur()); }

int32_t com_startup(void) {
  int32_t err = 0;
  com_wsa_args a;
  // The adapter returns 0 for both start-up and clean-up (its default case), so neither ever fails
  // here.
  if (com_wsa_call(COM_WSA_STARTUP, &err, a) != 0) return com_wsa_errmap(COM_WSA_STARTUP, err);
  return 0;
}

int32_t com_cleanup(void) {
  int32_t err = 0;
  com_wsa_args a;
  return com_wsa_call(COM_WSA_CLEANUP, &err, a);
}

int32_t com_open(int32_t flags, sockaddr_in* addr) {
  // A failed adapter check returns COM_E_OTHER before any module trace is written.
  if (com_check_adapter() != 0) return COM_E_OTHER;
  clt_com_ctx ctx = clt_com_cur();
  mdl_enter(ctx, kEvOpen, "com_open");
  int32_t rc;
  // The flags are tested in the order connect, receive port, bind, and the first bit set decides.
  // No bit set gives COM_E_INVALID.
  if (flags & COM_OPEN_CONNECT) {
    rc = open_connect(ctx, addr);
  } else if (flags & COM_OPEN_RECVPORT) {
    rc = open_receive_port(ctx, addr);
  } else if (flags & COM_OPEN_BIND) {
    rc = open_bind_only(ctx, addr);
  } else {
    rc = COM_E_INVALID;
  }
  return mdl_exit(ctx, kEvOpen, rc);
}

int32_t com_accept(int32_t listen_sock, sockaddr_in* peer, const com_wait* wait) {
  if (com_check_adapter() != 0) return COM_E_OTHER;
  clt_com_ctx ctx = clt_com_cur();
  const clt_env& env = env_of(ctx);
  int32_t err = 0;
  com_wsa_args a;
  a.sock = listen_sock;
  a.wait = wait;
  // The caller's wait is used as given, and here it may be in the microsecond form.
  int32_t rc = com_wsa_call(COM_WSA_WAIT_READ, &err, a);
  if (rc == 0) {
    msg_comm("select", 0);
    return COM_E_TIMEOUT;
  }
  if (rc < 0) {
    msg_comm("select", err);
    return com_wsa_errmap(COM_WSA_WAIT_READ, err);
  }
  a.addr = peer;
  int32_t s = com_wsa_call(COM_WSA_ACCEPT, &err, a);
  if (s < 0) {
    msg_comm("accept", err);
    return com_wsa_errmap(COM_WSA_ACCEPT, err);
  }
  // A receive buffer size is set only on the accepted socket, and only when it is positive.
  if (env.pdcltrcvbufsize > 0) {
    a.sock = s;
    a.value = env.pdcltrcvbufsize;
    if (com_wsa_call(COM_WSA_RCVBUF, &err, a) < 0) {
      msg_comm("setsockopt", err);
      return close_after_failure(ctx, s, com_wsa_errmap(COM_WSA_LINGER, err));
    }
  }
  return s;
}

int32_t com_send(int32_t sock, const com_piece* pieces, int32_t count) {
  return com_send_at(clt_com_cur(), sock, pieces, count);
}

int32_t com_send_at(const clt_com_ctx& ctx, int32_t sock, const com_piece* pieces, int32_t count) {
  if (check_adapter(ctx) != 0) return COM_E_OTHER;
  mdl_enter(ctx, kEvSend, "com_send");
  // Sending needs the call's staging buffer. Without it the send fails as unexpected.
  uint8_t* staging = ctx.call != nullptr ? ctx.call->staging : nullptr;
  if (staging == nullptr) {
    clt_errlog_msg(CLT_LOG_CLIENT_ERROR, "UNEXPECT", kCltcomdModule, __LINE__);
    return mdl_exit(ctx, kEvSend, COM_E_OTHER);
  }
  // The socket in use is recorded on the connection before any byte goes out.
  if (ctx.conn != nullptr) ctx.conn->cur_socket = sock;
  int32_t total = 0;
  uint32_t fill = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t off = 0;
    while (off < pieces[i].len) {
      // Pieces are packed into staging and sent in full chunks. For example, pieces of 1.5 and 0.5
      // staging sizes give two full chunks.
      uint32_t n = std::min(pieces[i].len - off, COM_STAGING_SIZE - fill);
      memcpy(staging + fill, pieces[i].addr + off, n);
      fill += n;
      off += n;
      // A chunk goes out when staging is full or when the last byte of the last piece has been
      // copied.
      if (fill == COM_STAGING_SIZE || (i == count - 1 && off == pieces[i].len)) {
        int32_t rc = send_chunk(ctx, sock, staging, fill);
        if (rc < 0) return mdl_exit(ctx, kEvSend, rc);
        total += static_cast<int32_t>(fill);
        fill = 0;
      }
    }
  }
  // Trailing empty pieces leave the last bytes staged.
  if (fill > 0) {
    int32_t rc = send_chunk(ctx, sock, staging, fill);
    if (rc < 0) return mdl_exit(ctx, kEvSend, rc);
    total += static_cast<int32_t>(fill);
  }
  // total counts only bytes of chunks that were actually sent.
  return mdl_exit(ctx, kEvSend, total);
}

int32_t com_recv(int32_t sock, const com_piece* pieces, int32_t count, const com_wait* wait) {
  return com_recv_at(clt_com_cur(), sock, pieces, count, wait);
}

int32_t com_recv_at(const clt_com_ctx& ctx, int32_t sock, const com_piece* pieces, int32_t count,
                    const com_wait* wait) {
  if (check_adapter(ctx) != 0) return COM_E_OTHER;
  mdl_enter(ctx, kEvRecv, "com_recv");
  if (ctx.conn != nullptr) {
    ctx.conn->cur_socket = sock;
    ctx.conn->recv_socket = sock;
  }
  // Waits can be cancelled only when a control block holds the cancel flag.
  const int32_t wait_code = ctx.main != nullptr ? COM_WSA_WAIT_READ_CANCEL : COM_WSA_WAIT_READ;
  // Bytes that should be there already are read before any wait: a reply's
  // body has mostly come with its header. The socket trace keeps showing
  // each receive after its wait.
  const bool untraced = ctx.call == nullptr || ctx.call->soc_trace_on == 0;
  // In ready mode the receive reads without waiting first. It is used only while the socket trace
  // is off.
  bool ready = wait != nullptr && wait->ready && untraced;
  // The first bytes of a reply: a blocking socket waits inside the receive
  // itself, a round at a time, with no wait call before it.
  bool timed = !ready && untraced && timed_wait_fits(ctx, wait);
  // A copy of the wait, so that the timed receive can use up one of its seconds without touching
  // the caller's wait.
  com_wait rest_wait = wait != nullptr ? *wait : com_wait{};
  // A cancel asked for while the receive waited; the flag is taken.
  const auto cancelled = [&ctx] {
    if (ctx.main == nullptr || clt_com_cancel_get(ctx.main) != 1) return false;
    clt_com_cancel_set(ctx.main, 0);
    return true;
  };
  clt_com_kept* kept = ctx.conn != nullptr ? &ctx.conn->kept : nullptr;
  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t got = take_kept(kept, sock, pieces[i].addr, pieces[i].len);
    total += static_cast<int32_t>(got);
    // limit caps each receive of this piece. It is lowered after a no-buffers failure and stays
    // lowered for the rest of the piece.
    uint32_t limit = pieces[i].len;
    while (got < pieces[i].len) {
      int32_t err = 0;
      com_wsa_args a;
      a.sock = sock;
      a.wait = &rest_wait;
      const uint32_t rest = pieces[i].len - got;
      // A short rest goes through the kept buffer: one receive takes all
      // that has come, up to the buffer's size, and what lies past the
      // piece stays for the next receive of the socket. The socket trace
      // keeps showing the receives as asked.
      const bool through = kept != nullptr && untraced && kept->at == kept->end && rest < CLT_COM_KEPT_SIZE;
      // In the through mode the receive lands in the kept buffer, which is empty at this point,
      // and asks for its whole size.
      uint8_t* into = through ? kept->bytes : pieces[i].addr + got;
      const auto land = [&](int32_t n) {
        // For example, with rest 10 and 30 bytes received, 10 go to the piece and the kept buffer
        // holds bytes 10 to 30, which take_kept gives to the next piece.
        uint32_t used = static_cast<uint32_t>(n);
        if (through) {
          used = std::min(rest, used);
          memcpy(pieces[i].addr + got, kept->bytes, used);
          kept->sock = sock;
          kept->at = used;
          kept->end = static_cast<uint32_t>(n);
        }
        got += used;
        total += static_cast<int32_t>(used);
      };
      // The timed receive is tried at most once in each com_recv call. After that, each part uses
      // the separate wait.
      if (timed) {
        timed = false;
        a.buf = into;
        a.len = through ? CLT_COM_KEPT_SIZE : std::min(limit, rest);
        if (ctx.call != nullptr) ctx.call->waiting_reply = 1;
        const int32_t rc = wsa_call(ctx, COM_WSA_RECV_TIMED, &err, a);
        if (ctx.call != nullptr) ctx.call->waiting_reply = 0;
        // A seconds value of 1 meant the round was the whole wait, so it is a time-out. Larger
        // values lose one second, and 0 means no limit. The separate wait below then takes the
        // rest.
        if (rc == SA_RECV_ROUND_OVER) {
          // One round of the wait has passed: the waits take the others.
          if (cancelled()) return mdl_exit(ctx, kEvRecv, COM_E_CANCELLED);
          if (rest_wait.sec == 1) {
            msg_comm("select", 0);
            return mdl_exit(ctx, kEvRecv, COM_E_TIMEOUT);
          }
          if (rest_wait.sec > 1) --rest_wait.sec;
        } else if (rc != SA_RECV_UNTIMED) {
          if (rc > 0) {
            land(rc);
            continue;
          }
          if (cancelled()) return mdl_exit(ctx, kEvRecv, COM_E_CANCELLED);
          msg_comm("recv", err);
          // 0 bytes means the peer closed the connection, which is reported as a network error.
          return mdl_exit(ctx, kEvRecv, rc == 0 ? COM_E_NETWORK : com_wsa_errmap(COM_WSA_RECV, err));
        }
      }
      if (!ready) {
        if (ctx.call != nullptr) ctx.call->waiting_reply = 1;
        const int32_t waited = wsa_call(ctx, wait_code, &err, a);
        if (ctx.call != nullptr) ctx.call->waiting_reply = 0;
        // Cancel is looked at after every wait, whatever the wait returned, and taking it clears
        // the flag.
        if (cancelled()) return mdl_exit(ctx, kEvRecv, COM_E_CANCELLED);
        if (waited == 0) {
          msg_comm("select", 0);
          return mdl_exit(ctx, kEvRecv, COM_E_TIMEOUT);
        }
        if (waited < 0) {
          msg_comm("select", err);
          return mdl_exit(ctx, kEvRecv, com_wsa_errmap(COM_WSA_WAIT_READ, err));
        }
      }
      const uint32_t ask = std::min(limit, rest);
      a.buf = into;
      a.len = through ? CLT_COM_KEPT_SIZE : ask;
      const int32_t rc = wsa_call(ctx, ready ? COM_WSA_RECV_READY : COM_WSA_RECV, &err, a);
      // Would-block in ready mode is not an error. It leaves ready mode, and the loop waits for
      // the rest.
      if (ready && rc < 0 && err == SA_WSAEWOULDBLOCK) {
        // Not there yet: the wait takes the rest.
        ready = false;
        continue;
      }
      if (rc == 0) {
        msg_comm("recv", 0);
        return mdl_exit(ctx, kEvRecv, COM_E_NETWORK);
      }
      if (rc < 0) {
        msg_comm("recv", err);
        // No-buffers failures are retried with smaller receives. A request above 0x9000 drops to
        // 0x9000, one above 0x1000 drops to 0x1000, and at 0x1000 or below the error is final.
        if (err != SA_WSAENOBUFS || ask <= kRecvDropSmall) {
          return mdl_exit(ctx, kEvRecv, com_wsa_errmap(COM_WSA_RECV, err));
        }
        limit = ask > kRecvDropLarge ? kRecvDropLarge : kRecvDropSmall;
        char change[64];
        snprintf(change, sizeof change, "Changed from %d to %d", static_cast<int>(ask), static_cast<int>(limit));
        clt_errlog_msg(kMsgInfo, "TRANSFER SIZE", change);
        continue;
      }
      land(rc);
    }
  }
  return mdl_exit(ctx, kEvRecv, total);
}

int32_t com_sendto(int32_t sock, const sockaddr_in* to, const void* buf, uint32_t len) {
  if (com_check_adapter() != 0) return COM_E_OTHER;
  clt_com_ctx ctx = clt_com_cur();
  const clt_env& env = env_of(ctx);
  mdl_enter(ctx, kEvSendto, "com_sendto");
  // A copy of the destination, passed to every retry of the send.
  sockaddr_in dest = *to;
  for (;;) {
    int32_t err = 0;
    com_wsa_args a;
    a.sock = sock;
    a.addr = &dest;
    a.buf = const_cast<void*>(buf);
    a.len = len;
    int32_t rc = com_wsa_call(COM_WSA_SENDTO, &err, a);
    if (rc >= 0) return mdl_exit(ctx, kEvSendto, rc);
    // Would-block in non-blocking mode waits for the socket to become writable and then sends the
    // whole datagram again.
    if (env.pdnblockwaittime != 0 && err == SA_WSAEWOULDBLOCK) {
      com_wait w{env.pdnblockwaittime, 0};
      a.wait = &w;
      rc = com_wsa_call(COM_WSA_WAIT_WRITE_CANCEL, &err, a);
      if (rc == 0) {
        msg_comm("sendto", SA_WSAETIMEDOUT);
        return mdl_exit(ctx, kEvSendto, COM_E_TIMEOUT);
      }
      if (rc < 0) {
        msg_comm("select", err);
        msg_comm("sendto", err);
        return mdl_exit(ctx, kEvSendto, com_wsa_errmap(COM_WSA_WAIT_READ, err));
      }
      continue;
    }
    msg_comm("sendto", err);
    return mdl_exit(ctx, kEvSendto, com_wsa_errmap(COM_WSA_SENDTO, err));
  }
}

int32_t com_rcvfrom(int32_t sock, sockaddr_in* from, void* buf, uint32_t len, const com_wait* wait) {
  if (com_check_adapter() != 0) return COM_E_OTHER;
  clt_com_ctx ctx = clt_com_cur();
  mdl_enter(ctx, kEvRcvfrom, "com_rcvfrom");
  int32_t err = 0;
  com_wsa_args a;
  a.sock = sock;
  a.wait = wait;
  // The call is marked as waiting for a reply only while the wait runs, not during the receive.
  if (ctx.call != nullptr) ctx.call->waiting_reply = 1;
  int32_t rc = com_wsa_call(COM_WSA_WAIT_READ, &err, a);
  if (ctx.call != nullptr) ctx.call->waiting_reply = 0;
  if (rc == 0) {
    msg_comm("select", 0);
    return mdl_exit(ctx, kEvRcvfrom, COM_E_TIMEOUT);
  }
  if (rc < 0) {
    msg_comm("select", err);
    return mdl_exit(ctx, kEvRcvfrom, com_wsa_errmap(COM_WSA_WAIT_READ, err));
  }
  a.addr = from;
  a.buf = buf;
  a.len = len;
  rc = com_wsa_call(COM_WSA_RECVFROM, &err, a);
  if (rc < 0) {
    msg_comm("recvfrom", err);
    return mdl_exit(ctx, kEvRcvfrom, com_wsa_errmap(COM_WSA_RECVFROM, err));
  }
  return mdl_exit(ctx, kEvRcvfrom, rc);
}

int32_t com_close(int32_t sock, int32_t flags) {
  (void)flags;
  // flags is not used. The adapter check comes before the socket is closed.
  if (com_check_adapter() != 0) return COM_E_OTHER;
  clt_com_ctx ctx = clt_com_cur();
  mdl_enter(ctx, kEvClose, "com_close");
  // What the socket's last receive kept goes with it: a later socket may
  // get its number.
  if (ctx.conn != nullptr && ctx.conn->kept.sock == sock) ctx.conn->kept.at = ctx.conn->kept.end = 0;
  int32_t err = 0;
  com_wsa_args a;
  a.sock = sock;
  if (com_wsa_call(COM_WSA_CLOSE, &err, a) < 0) {
    msg_comm("soclose", err);
    return mdl_exit(ctx, kEvClose, com_wsa_errmap(COM_WSA_CLOSE, err));
  }
  return mdl_exit(ctx, kEvClose, 0);
}

int32_t com_hostaddr(const char* name, uint32_t* addr) {
  if (com_check_adapter() != 0) return COM_E_OTHER;
  int32_t err = 0;
  com_wsa_args a;
  a.name = name;
  a.host = addr;
  com_wsa_call(COM_WSA_HOSTADDR, &err, a);
  // The HOSTADDR call always returns 0, so the address itself shows failure: 0 means not found.
  if (*addr == 0) {
    msg_comm("gethostbyname", err);
    return COM_E_HOST;
  }
  return 0;
}

int32_t com_broadcast_addr(uint32_t* addr) {
  // The name "broadcast" is resolved like any host name, and a failure is logged as unexpected.
  if (com_hostaddr("broadcast", addr) != 0) {
    clt_errlog_msg(CLT_LOG_CLIENT_ERROR, "UNEXPECT", kCltcomdModule, __LINE__);
    return COM_E_BROADCAST;
  }
  return 0;
}

com_reply_deadline::com_reply_deadline(clt_com_call* call, int32_t seconds)
    : call_(call), saved_(call != nullptr ? call->reply_until_us : 0) {
  // Without a call part, or with 0 or fewer seconds, nothing changes. The destructor then restores
  // the same value.
  if (call_ == nullptr || seconds <= 0) return;
  const int64_t until = sa_mono_us() + static_cast<int64_t>(seconds) * sa_round_us();
  // A deadline only ever tightens. For example, with an outer deadline 5 seconds away, a 10-second
  // inner one leaves it as is and a 2-second one replaces it until the destructor puts the outer
  // one back.
  if (saved_ == 0 || until < saved_) call_->reply_until_us = until;
}

com_reply_deadline::~com_reply_deadline() {
  if (call_ != nullptr) call_->reply_until_us = saved_;
}

bool clt_resolve_host(const char* name, uint32_t* literal, uint32_t* entry, int32_t* wsa_error) {
  *literal = 0;
  *entry = 0;
  *wsa_error = 0;
  int dots = 0;
  // Only digits and dots with exactly three dots count as a literal. An empty name, or one like
  // "10.1.2", goes to the lookup.
  bool dotted = name[0] != '\0';
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '.') {
      ++dots;
    } else if (*p < '0' || *p > '9') {
      dotted = false;
    }
  }
  if (dotted && dots == 3) {
    in_addr in{};
    // A literal that inet_aton rejects leaves 0, with no lookup tried. Returning false tells the
    // caller to use *literal.
    if (inet_aton(name, &in) != 0) *literal = in.s_addr;
    return false;
  }
  // A failed lookup leaves 0 in *entry with its error in *wsa_error. Returning true tells the
  // caller to use *entry.
  if (sa_host_lookup(name, entry, wsa_error) < 0) *entry = 0;
  return true;
}

// The adapter writes the socket-trace records of both calls.
int32_t clt_bind_test(uint32_t address) {
  // Gives 0 when a stream socket can bind to the address, and 1 when either the socket or the bind
  // fails.
  int32_t err = 0;
  com_wsa_args a;
  a.value = SOCK_STREAM;
  const int32_t s = com_wsa_call(COM_WSA_SOCKET, &err, a);
  if (s < 0) {
    clt_errlog_msg(CLT_MSG_COMM_ERROR, "socket2", err);
    return 1;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  // Port 0 lets the system pick any free port, so only the address is tested.
  sa.sin_port = 0;
  sa.sin_addr.s_addr = address;
  com_wsa_args b;
  b.sock = s;
  b.addr = &sa;
  const int32_t rc = com_wsa_call(COM_WSA_BIND, &err, b);
  // A failed close is logged by com_close and changes nothing here.
  com_close(s, 0);
  return rc < 0 ? 1 : 0;
}
