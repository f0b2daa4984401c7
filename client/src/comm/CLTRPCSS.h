// RPC session: calls of named server functions and server services over
// the message layer (clt_rpc_msg.h), with the call block that names group
// and function, the kept connection and busy retries.
#pragma once

#include <netinet/in.h>
#include <stdint.h>

#include "CLTCOMD.h"
#include "clt_rpc_msg.h"
#include "zk_records.h"

// Flags of pd_clt_call.
enum : int32_t { PD_CALL_NO_REPLY = 0x01, PD_CALL_KEEP = 0x04 };
// Flags of pd_clt_rdm_call and pd_clt_svc_call.
enum : int32_t { PD_SVC_ASK = 0x08, PD_SVC_OWN_LOOKUP = 0x100 };

// Call session block "##vrpcx".
struct pd_clt_sess {
  char eyecatcher[8];
  uint32_t session_id;        // millisecond part of the time of day at open
  uint32_t call_counter;
  int32_t reply_wait;         // PDCWAITTIME, -1 = no limit
  uint8_t kept;               // bit 0: the connection of the previous call is held
  uint8_t addr_record[PD_ADDR_RECORD_SIZE];
  uint8_t call_block[PD_CALL_BLOCK_SIZE];
  uint8_t reply_header[PD_REPLY_HEADER_SIZE];
  uint32_t last_seq;          // sequence number as sent
  sockaddr_in server;         // the server of the kept connection
};

// The name service as the RPC session calls it; the wiring fills it.
struct clt_rpc_name_services {
  int32_t (*open)(int32_t flags);
  int32_t (*close)(int32_t flags);
  int32_t (*lookup)(const char* service, const char* group, nam_address* addr, uint8_t* info, int32_t flags);
  int32_t (*indirect_lookup)(const char* name, const char* group, const char* service, void* reserved,
                             nam_address* addr, uint8_t* info, void* reserved2);
};
extern clt_rpc_name_services clt_rpc_nam_svc;

int32_t pd_clt_open(int32_t flags);
int32_t pd_clt_close_session(int32_t flags);
int32_t pd_clt_call(const char* group, const char* service, uint8_t* in, uint32_t* in_len, uint8_t* out,
                    uint32_t* out_len, int32_t flags);
int32_t pd_clt_call_check(const char* group, const char* service, const uint8_t* in, const uint32_t* in_len,
                          const uint8_t* out, const uint32_t* out_len, int32_t flags);
int32_t pd_clt_rdm_call(const char* service, com_piece* out, int32_t out_count, com_piece* in, int32_t in_count,
                        int32_t flags);
int32_t pd_clt_svc_call(const char* service, uint32_t code, com_piece* out, int32_t out_count, com_piece* in,
                        int32_t in_count, int32_t flags);
