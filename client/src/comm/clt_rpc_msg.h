// The message layer of the RPC session: the running call's RPC parts and
// settings, the buffer session block, message headers, segmenting on the
// way out and reassembly on the way in, and the mapping of transport
// results and reply statuses to the -24xx codes of the RPC layers.
#pragma once

#include <netinet/in.h>
#include <stdint.h>

#include "CLTCOMD.h"
#include "zk_records.h"

struct clt_main;

// Error-log lines of the RPC layers.
#define PD_LOG_MEMORY "KFPZ02402-E Memory shortage, size=%lu, inf=%s:%d\n"
#define PD_LOG_ENV "KFPZ02401-E Environment definition error, variable=%s, reason=%s\n"
#define PD_LOG_REPLIED "KFPZ02410-E Marlo replied error, code=%ld, IPaddr=%lx, port=%u, inf=%s:%d\n"

constexpr uint32_t PD_MSG_HEADER_SIZE = 96;
constexpr uint32_t PD_MSG_SHORT_SIZE = 40;
constexpr uint32_t PD_ROUTE_SIZE = 52;
constexpr uint32_t PD_CALL_HEADER_SIZE = 256;
constexpr uint32_t PD_CALL_BLOCK_SIZE = PD_ROUTE_SIZE + PD_CALL_HEADER_SIZE;
constexpr uint32_t PD_COMPACT_SIZE = 96;
constexpr uint32_t PD_REPLY_HEADER_SIZE = 256;
constexpr uint32_t PD_REPLY_SHORT_SIZE = 64;
constexpr uint32_t PD_NAME_SIZE = 32;
constexpr uint32_t PD_ADDR_RECORD_SIZE = 12;
constexpr int32_t PD_SEND_PIECES_MAX = 4;
constexpr int32_t PD_RECV_PIECES_MAX = 5;

// Service codes of the message header.
enum : uint32_t {
  PD_SVC_SQL = 0x80520,
  PD_SVC_KEPT = 0x3003C,
  PD_SVC_REPLY = 0x30036,
  PD_SVC_NAME = 0x60003,
  PD_SVC_STATE = 0x220008,
  PD_SVC_STATE_ASK = 0x220015,
  PD_SVC_SHORT_LOW = 0x30000,
  PD_SVC_SHORT_HIGH = 0x40000,
};

// Flags of pd_clt_send and pd_clt_send_msg.
enum : int32_t {
  PD_SEND_ONLY = 0x01,
  PD_SEND_KEEP = 0x04,
  PD_SEND_CLOSING = 0x10,
  PD_SEND_NO_CLOSE = 0x20,
};

// Codes of the RPC layer.
enum : int32_t {
  PD_E_PARAM = -2401,
  PD_E_STATE = -2402,
  PD_E_SETUP = -2403,
  PD_E_MEMORY = -2404,
  PD_E_NETWORK = -2406,
  PD_E_TIMEOUT = -2407,
  PD_E_TRUNCATED = -2409,
  PD_E_FES_NOT_UP = -2410,
  PD_E_REFUSED = -2414,
  PD_E_NOT_UP = -2415,
  PD_E_UNEXPECTED = -2418,
  PD_E_PROTOCOL = -2419,
  PD_E_PROCESS_DOWN = -2430,
  PD_E_BUSY_STATUS = -2433,
  PD_E_BUSY = -2456,
  PD_E_SERVER_ERROR = -2464,
  PD_E_FES_LOST = -2498,
  PD_E_CANCELLED = -2499,
};

// Settings of the connection as the RPC session and the name service
// use them, taken from the running call's settings record (defaults
// when the call has none).
struct clt_rpc_env {
  int32_t cwaittime;          // PDCWAITTIME, seconds, 0 = no limit
  int32_t connectwaittime;    // PDCONNECTWAITTIME, seconds, 0 = the default of the wait
  int32_t calcmdwaittime;     // PDCALCMDWAITTIME, seconds, 0 = no limit
  uint16_t nblock_wait;       // PDNBLOCKWAITTIME
  uint16_t service_port;      // PDSERVICEPORT, 0 = not set
  const char* service_group;  // current service group
  char fes_host[524];         // current front-end host, without its port
  uint16_t fes_port;          // port given with the front-end host
  char host[512];             // current host of PDHOST, without its port
  uint16_t name_port;         // PDNAMEPORT
  int32_t cache;              // PDCACHE, entries of the name cache
  char opt_no_4096;           // 'Y': option letter P
  char opt_no_reqcode;        // 'Y': option letter R
  char opt_busy_wait;         // 'Y': option letter X
  int32_t cnctrtycount;       // PDCNCTRTYCOUNT
  int32_t cnctrtywaittime;    // PDCNCTRTYWAITTIME, seconds
  int32_t swatchtime;         // PDSWATCHTIME
  uint8_t cltgrp;             // PDCLTGRP byte
  char hatrnqueuing;          // 'N' for "NO"
  char ipc;                   // 'Y' when PDIPC is MEMORY
  uint32_t sendmemsize;       // PDSENDMEMSIZE, bytes
  uint32_t recvmemsize;       // PDRECVMEMSIZE, bytes
  uint16_t srvtype;           // PDSRVTYPE
  char tcpconopt;             // PDTCPCONOPT, non-zero when set
};

// The running call's RPC parts as a locator gives them; main and env are
// filled by clt_rpc_cur from the wire layers' context.
struct clt_rpc_ctx {
  clt_rpc_call* call;
  clt_rpc_conn* conn;
  clt_main* main;
  const clt_rpc_env* env;
};

using clt_rpc_locator = clt_rpc_ctx (*)(void);
clt_rpc_ctx clt_rpc_cur(void);
// The running call's parts alone, without main and env: for the per-row
// paths, which read neither and cannot afford looking them up every call.
clt_rpc_ctx clt_rpc_parts(void);
// The settings of the running call (defaults without a settings record).
void clt_rpc_settings(clt_rpc_env* out);
// Installs the locator of the running call's RPC parts; returns the previous one.
clt_rpc_locator clt_rpc_set_locator(clt_rpc_locator locator);

// Buffer session block "##vrpcb".
struct pd_clt_bsess {
  char eyecatcher[8];
  uint32_t session_id;
  uint32_t msg_counter;
  int32_t reply_wait;
  uint8_t kept;
  uint32_t client_addr;       // network order
  uint16_t client_port;       // network order
  uint32_t saved_id;          // word 4 of the last reply header, for short headers
  uint8_t header[PD_MSG_HEADER_SIZE];       // header of the message being sent
  uint8_t recv_header[PD_MSG_HEADER_SIZE];  // header of a further segment
};

// The buffer session block and the transport under it.
int32_t pd_clt_sess_open(int32_t flags);
int32_t pd_clt_sess_close(int32_t flags);
int32_t pd_clt_send(sockaddr_in* peer, uint32_t service, com_piece* pieces, int32_t count, com_piece* reply,
                    int32_t reply_count, int32_t flags);
int32_t pd_clt_send_msg(sockaddr_in* peer, com_piece* pieces, int32_t count, int32_t flags);
int32_t pd_clt_recv(sockaddr_in* peer, com_piece* pieces, int32_t count, int32_t wait, int32_t flags);
int32_t pd_clt_status_map(int32_t status);

// The -24xx code of a transport result of a send or a receive.
int32_t pd_clt_tsend_code(int32_t tact_result);
int32_t pd_clt_trecv_code(int32_t tact_result);
// A server error code as the session reports it: -399 to -300 become code - 2100.
int32_t pd_clt_server_code(int32_t code);

// Message headers: exposed for the tests and the name service.
void pd_clt_build_header(uint8_t* header, uint32_t service, uint32_t msg_id, uint16_t nblock_wait);
void pd_clt_build_short(uint8_t* header, uint32_t service, uint32_t msg_id);

// Module name that the RPC session's log lines carry.
constexpr const char* CLT_RPC_MODULE = "CLTRPCSS";
constexpr const char* CLT_RPC_MSG_INVALID = "KFPZ02411-E Invalid message received, IPaddr=%lx, port=%u, inf=%s:%d\n";
// Form word of the short message header; a short reply header carries it as its word 9.
constexpr uint32_t CLT_RPC_SHORT_MARK = 0x40300;

// Millisecond part of the time of day: the id of a new session block.
uint32_t clt_rpc_millis_now();
// A wait in seconds as the transport takes it: 0 (no limit) becomes -1.
int32_t clt_rpc_wait_of(int32_t seconds);
// Address and port of a peer for the log lines, 0 without one.
unsigned long clt_rpc_addr_of(const sockaddr_in* peer);
unsigned clt_rpc_port_of(const sockaddr_in* peer);
// Error code of a server error reply read from its first data word.
int32_t clt_rpc_error_code_of(const clt_main* main, const uint8_t* data);
// The first word of a reply's data, which follows the message header in
// the first piece or starts the second; false when the reply holds none.
bool clt_rpc_first_data_word(const com_piece* pieces, int32_t count, uint32_t header_len, const uint8_t** word_at);
