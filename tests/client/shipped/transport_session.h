// The shipped library against the test server's statement service on each
// transport a connection can take: the direct frame, the RPC session (with
// the request-code form, or without it: the RPC-only path), the
// shared-memory channel and the second server protocol.
#pragma once

#include <stdlib.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "marlo_server.h"
#include "shipped_library.h"
#include "zk_harness.h"

namespace shipped {

enum class transport { frame, rpc, rpc_only, shm, second };

struct transport_case {
  const char* name;
  transport how;
  const char* form;  // how the test server sees a statement arrive
};

inline const transport_case kTransports[] = {
    {"DirectFrame", transport::frame, "frame"},
    // The RPC session sends statements in the request-code form too.
    {"RpcSession", transport::rpc, "frame"},
    {"SharedMemory", transport::shm, "shm"},
    {"SecondProtocol", transport::second, "rd"},
};
// The RPC session without the request-code form (PDCLTOPTIONSTR=PR).
inline const transport_case kRpcOnly = {"RpcOnly", transport::rpc_only, "compact"};

inline void PrintTo(const transport_case& c, std::ostream* os) { *os << c.name; }

inline void fill_connect(zk::request& r) {
  zk::blank(r.area.authid, sizeof r.area.authid, "scott");
  zk::blank(r.area.passwd, sizeof r.area.passwd, "tiger");
  zk::blank(r.area.cnctbody, sizeof r.area.cnctbody, "");
}

// The test server with its statement service and the shipped library,
// the settings choosing the transport.
struct transport_session {
  zk::temp_dir dir;
  std::unique_ptr<marlo::server> server;
  library lib;
  const transport_case& how;

  transport_session(const transport_case& t, marlo::script s) : how(t) {
    for (const char* name : {"PDIPC", "PDCLTOPTIONSTR", "PDSRVTYPE", "PDNAMEPORT", "PDFESHOST", "PDSERVICEGRP"}) {
      unsetenv(name);
    }
    setenv("PDMEMTRCFILE", dir.file("pdmem.trc").c_str(), 1);
    setenv("PDCLTPATH", dir.path.c_str(), 1);
    setenv("PDHOST", "127.0.0.1", 1);
    setenv("PDAUTOCONNECT", "OFF", 1);
    if (t.how == transport::rpc) setenv("PDCLTOPTIONSTR", "P", 1);
    if (t.how == transport::rpc_only) setenv("PDCLTOPTIONSTR", "PR", 1);
    if (t.how == transport::shm) setenv("PDIPC", "MEMORY", 1);
    if (t.how == transport::second) {
      setenv("PDSRVTYPE", "ZUM4", 1);
      s.rd.on = true;
    } else {
      setenv("PDSERVICEGRP", zk::kGroup, 1);
      s.services.push_back(zk::kGroup);
    }
    s.sql_service = true;
    server = std::make_unique<marlo::server>(std::move(s));
    const std::string port = std::to_string(server->name_port());
    if (t.how == transport::second) {
      setenv("PDNAMEPORT", port.c_str(), 1);
    } else {
      setenv("PDFESHOST", ("127.0.0.1:" + port).c_str(), 1);
    }
  }

  int32_t run(zk::request& r) const { return lib.exsql(&r.area); }

  void connect() const {
    zk::request r{"CNCT"};
    fill_connect(r);
    ASSERT_EQ(run(r), 0) << r.message();
  }

  int count(const char* function) const {
    int n = 0;
    for (const marlo::request& q : server->requests()) n += q.function == function;
    return n;
  }
  // Links the client closed.
  int closings() const {
    int n = 0;
    for (const marlo::request& q : server->requests()) n += q.form == "closing";
    return n;
  }
  // Requests of the function that came over the transport of the case.
  int carried(const char* function) const {
    int n = 0;
    for (const marlo::request& q : server->requests()) n += q.function == function && q.form == how.form;
    return n;
  }
};

}  // namespace shipped
