// The running call's RPC parts, found through the installed locator, and
// its settings as the RPC layers read them.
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

}  // namespace

void clt_rpc_settings(clt_rpc_env* out) {
  *out = clt_rpc_env{};
  out->service_group = "";
  clt_com_ctx com = clt_com_cur();
  const clt_env* e = com.env;
  if (e == nullptr) return;
  out->cwaittime = e->pdcwaittime;
  out->connectwaittime = e->pdconnectwaittime;
  out->calcmdwaittime = e->pdcalcmdwaittime;
  out->nblock_wait = static_cast<uint16_t>(e->pdnblockwaittime);
  int32_t port = 0;
  if (e->pdserviceport[0] != '\0' && clt_env_num_part(e->pdserviceport, &port) == 0) {
    out->service_port = static_cast<uint16_t>(port);
  }
  out->service_group = e->pdservicegrp;
  if (e->pdfeshost[0] != '\0' && clt_env_host_part(e->pdfeshost, out->fes_host) == 0 &&
      clt_env_port_part(e->pdfeshost, &port) == 0) {
    out->fes_port = static_cast<uint16_t>(port);
  }
  if (e->pdhost[0] != '\0' && clt_env_host_part(e->pdhost, out->host) != 0) out->host[0] = '\0';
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
