// The running call's RPC parts, found through the installed locator, and
// its settings as the RPC layers read them.
#include <string.h>

#include "CLTCOMCTX.h"
#include "CLTENV.h"
#include "clt_rpc_msg.h"
#include "CLTUTL.h"
#include "CLTUTLEV.h"

namespace {

clt_rpc_ctx no_call() { return clt_rpc_ctx{}; }
clt_rpc_locator g_locator = no_call;
// Settings of the running call, refreshed by every clt_rpc_cur.
thread_local clt_rpc_env t_env;

// What the texts of the port and host settings gave, kept with the texts:
// a loop of FETCHes reads them again only when a text changes.
struct parsed_texts {
  bool filled = false;
  char serviceport[sizeof clt_env::pdserviceport];
  char feshost[sizeof clt_env::pdfeshost];
  char host[sizeof clt_env::pdhost];
  uint16_t service_port = 0;
  char fes_host[sizeof clt_rpc_env::fes_host];
  uint16_t fes_port = 0;
  char host_part[sizeof clt_rpc_env::host];
};
thread_local parsed_texts t_parsed;

const parsed_texts& parsed_of(const clt_env* e) {
  parsed_texts& p = t_parsed;
  if (p.filled && strcmp(p.serviceport, e->pdserviceport) == 0 && strcmp(p.feshost, e->pdfeshost) == 0 &&
      strcmp(p.host, e->pdhost) == 0) {
    return p;
  }
  p = parsed_texts{};
  int32_t port = 0;
  if (e->pdserviceport[0] != '\0' && clt_env_num_part(e->pdserviceport, &port) == 0) {
    p.service_port = static_cast<uint16_t>(port);
  }
  if (e->pdfeshost[0] != '\0' && clt_env_host_part(e->pdfeshost, p.fes_host) == 0 &&
      clt_env_port_part(e->pdfeshost, &port) == 0) {
    p.fes_port = static_cast<uint16_t>(port);
  }
  if (e->pdhost[0] != '\0' && clt_env_host_part(e->pdhost, p.host_part) != 0) p.host_part[0] = '\0';
  memcpy(p.serviceport, e->pdserviceport, sizeof p.serviceport);
  memcpy(p.feshost, e->pdfeshost, sizeof p.feshost);
  memcpy(p.host, e->pdhost, sizeof p.host);
  p.filled = true;
  return p;
}

}  // namespace

void clt_rpc_settings(clt_rpc_env* out) {
  clt_com_ctx com = clt_com_cur();
  const clt_env* e = com.env;
  if (e == nullptr) {
    *out = clt_rpc_env{};
    out->service_group = "";
    return;
  }
  // Every field is set below: the record is not cleared first, as the
  // RPC layers ask for it several times a call.
  out->cwaittime = e->pdcwaittime;
  out->connectwaittime = e->pdconnectwaittime;
  out->calcmdwaittime = e->pdcalcmdwaittime;
  out->nblock_wait = static_cast<uint16_t>(e->pdnblockwaittime);
  const parsed_texts& parsed = parsed_of(e);
  out->service_port = parsed.service_port;
  out->service_group = e->pdservicegrp;
  memcpy(out->fes_host, parsed.fes_host, strlen(parsed.fes_host) + 1);
  out->fes_port = parsed.fes_port;
  memcpy(out->host, parsed.host_part, strlen(parsed.host_part) + 1);
  out->name_port = e->nameport_cur != 0 ? e->nameport_cur : e->pdnameport;
  out->cache = e->pdcache;
  out->opt_no_4096 = e->opt_p;
  out->opt_no_reqcode = e->opt_r;
  out->opt_busy_wait = e->opt_x;
  out->cnctrtycount = e->pdcnctrtycount;
  out->cnctrtywaittime = e->pdcnctrtywaittime;
  out->swatchtime = e->pdswatchtime;
  out->cltgrp = static_cast<uint8_t>(e->pdcltgrp);
  out->hatrnqueuing = e->pdhatrnqueuing;
  out->ipc = e->pdipc;
  out->sendmemsize = e->pdsendmemsize;
  out->recvmemsize = e->pdrecvmemsize;
  out->srvtype = static_cast<uint16_t>(e->pdsrvtype);
  out->tcpconopt = static_cast<char>(e->pdtcpconopt);
}

clt_rpc_ctx clt_rpc_parts(void) {
  clt_rpc_ctx ctx = g_locator();
  ctx.main = nullptr;
  ctx.env = nullptr;
  return ctx;
}

clt_rpc_ctx clt_rpc_cur(void) {
  clt_rpc_ctx ctx = clt_rpc_parts();
  const clt_com_ctx com = clt_com_cur();
  ctx.main = com.main;
  clt_rpc_settings(&t_env);
  ctx.env = com.env != nullptr ? &t_env : nullptr;
  return ctx;
}

clt_rpc_locator clt_rpc_set_locator(clt_rpc_locator locator) {
  clt_rpc_locator old = g_locator;
  g_locator = locator != nullptr ? locator : no_call;
  return old;
}
