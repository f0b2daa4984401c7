// The second server protocol through p_rdb_exsql in this process, where
// the control block can be read: what CONNECT takes from the server's
// blocks, what the settings add to the connect message, the state that
// statement replies leave, the caller's reply area when replies are
// malformed, the checks of output variables before anything is sent,
// and the wait for the greeting.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CLTLIBCT.h"
#include "CLTSQLSC.h"
#include "cltrdsql.h"
#include "marlo_server.h"
#include "sockadapt.h"
#include "zk_harness.h"
#include "zk_wiring.h"

namespace {

using bytes = std::vector<uint8_t>;

// Layout value set on statement areas before they are sent.
constexpr int16_t kLayout = 0x802;
// SetUp and TearDown both unset every one of these, so no test sees another's settings.
const std::vector<const char*> kRdLinkSettings = {"PDMEMTRCFILE", "PDHOST", "PDFESHOST", "PDSERVICEGRP", "PDAUTOCONNECT",
                                            "PDSRVTYPE", "PDNAMEPORT", "PDTP1SERVICE", "DCSERVICE", "PDCLTRDNODE",
                                            "PDCWAITTIME", "PDCLTPATH", "PDSTANDARDSQLSTATE", "PDBLKF"};

std::string text_at(const bytes& m, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(m.data() + at), n);
}
// Reads a big-endian 16-bit value from a recorded message.
uint16_t be16_at(const bytes& m, size_t at) { return static_cast<uint16_t>(m[at] << 8 | m[at + 1]); }

class RdLink : public ::testing::Test {
 protected:
  zk::services_scope services;
  zk::temp_dir dir;
  std::unique_ptr<marlo::server> server;

  // Everything is unset first, so each test starts from the same base settings before
  // zk_wire_services runs.
  void SetUp() override {
    for (const char* name : kRdLinkSettings) unsetenv(name);
    setenv("PDMEMTRCFILE", dir.file("pdmem.trc").c_str(), 1);
    setenv("PDCLTPATH", dir.path.c_str(), 1);
    setenv("PDHOST", "127.0.0.1", 1);
    setenv("PDAUTOCONNECT", "OFF", 1);
    setenv("PDSRVTYPE", "ZUM4", 1);
    zk_wire_services();
  }
  void TearDown() override {
    end();
    // Resets the round length that TheGreetingIsAwaitedThreeHundredRounds shortens.
    sa_set_round_us(0);
    for (const char* name : kRdLinkSettings) unsetenv(name);
  }

  // Declares table T with one non-nullable 4-byte column N (code 0xF0) holding rows 1 to 6; the
  // block FETCH test reads them back. A second call replaces the server, destroying the previous
  // one.
  void start(marlo::rd_options rd, uint8_t standard_sqlstate = 0) {
    marlo::script s;
    s.standard_sqlstate = standard_sqlstate;
    rd.on = true;
    s.rd = std::move(rd);
    s.sql_service = true;
    marlo::table t;
    t.name = "T";
    marlo::column n = marlo::column::of("N", 0xF0, 4);
    n.nullable = false;
    t.columns = {n};
    for (const char* v : {"1", "2", "3", "4", "5", "6"}) t.rows.push_back({marlo::cell::of(v)});
    // declare() returns an empty string when the table is accepted.
    EXPECT_EQ(s.tables.declare(t), "");
    server = std::make_unique<marlo::server>(std::move(s));
    ASSERT_TRUE(server->ok());
    // PDNAMEPORT can only be set once the new server's port is known.
    setenv("PDNAMEPORT", std::to_string(server->name_port()).c_str(), 1);
  }

  static int32_t connect(zk::request& r) {
    zk::blank(r.area.authid, sizeof r.area.authid, "scott");
    zk::blank(r.area.passwd, sizeof r.area.passwd, "tiger");
    zk::blank(r.area.cnctbody, sizeof r.area.cnctbody, "");
    return r.exsql();
  }
  static int32_t insert(zk::request& r) {
    r.statement("INSERT INTO T (N) VALUES (1)");
    // Section 4 and kLayout are what the statement request carries to the server.
    r.area.section = 4;
    r.area.version = kLayout;
    return r.exsql();
  }
  // The connection and its control block go, as at the end of a program,
  // under the context the caller holds.
  static void end_held() {
    // Does nothing when no control block exists, so end() after end_held() is harmless.
    if (clt_global.main == nullptr) return;
    // The link is closed before the last call ends the control block, which is handed a DISC area.
    clt_close_link(nullptr);
    zk::request r{"DISC"};
    clt_last_call_term(&r.area);
  }
  static void end() {
    // Takes the context itself; end_held() is for callers that already hold one.
    zk::context_scope context;
    end_held();
  }
  // The RD part of the control block; valid only while clt_global.main exists and the context is
  // held.
  static clt_rd_link& link() { return clt_main_com(clt_global.main)->rd; }
};

TEST_F(RdLink, ConnectTakesTheServerBlockTheFlagAndMarksAnOldServer) {
  const struct {
    const char* what;
    const char* version;
    bool server_block;
    char flag;
    int32_t level_word;
  } cases[] = {
      {"a current server", "28-00-00", true, 'Y', static_cast<int32_t>(~26u)},
      {"a server of 27-00", "27-00-00", true, 'Y', -12},
      {"an older one, without a server block", "26-05-00", false, 'X', -12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    marlo::rd_options rd;
    rd.version = c.version;
    rd.server_block = c.server_block;
    rd.server_flag = c.flag;
    start(rd);
    zk::request cnct{"CNCT"};
    ASSERT_EQ(connect(cnct), 0) << cnct.message();
    EXPECT_EQ(cnct.message(), "JXZ2000I . R. PROCESSING OF SQL COMPLETED");
    // The context is held for the rest of the iteration, so end_held() below runs under it before
    // the next case starts a new server.
    zk::context_scope context;
    clt_main* main = clt_global.main;
    EXPECT_EQ(main->srv_level, c.level_word);
    // Any flag other than 'Y' is kept as 'N', as the 'X' case shows.
    EXPECT_EQ(link().server_flag, c.flag == 'Y' ? 'Y' : 'N');
    if (c.server_block) {
      EXPECT_EQ(main->cnct_number, 0x0102u);
      EXPECT_EQ(main->srv_pid, 0x4711u);
      EXPECT_STREQ(link().server_name, "RDSRV01");
    } else {
      // Without a server block, the connect number, server pid and server name stay zero or empty.
      EXPECT_EQ(main->cnct_number, 0u);
      EXPECT_EQ(main->srv_pid, 0u);
      EXPECT_STREQ(link().server_name, "");
    }
    end_held();
  }
}

TEST_F(RdLink, TheSettingsNameTheNodeAndTheServiceOfTheConnectMessage) {
  const struct {
    const char* tp1;
    const char* node;
    bool service_sent;
  } cases[] = {{"YES", "NODE01", true}, {"NO", nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tp1);
    setenv("DCSERVICE", "DCSV1", 1);
    setenv("PDTP1SERVICE", c.tp1, 1);
    if (c.node != nullptr) {
      setenv("PDCLTRDNODE", c.node, 1);
    } else {
      unsetenv("PDCLTRDNODE");
    }
    start({});
    zk::request cnct{"CNCT"};
    ASSERT_EQ(connect(cnct), 0) << cnct.message();
    // The connect message is the first request the new server records.
    const bytes m = server->requests().front().message;
    ASSERT_GE(m.size(), 312u);
    const std::string node = c.node != nullptr ? c.node : "";
    // The node name's length sits at 138 and its text at 216, blank-padded to 32. An unset
    // PDCLTRDNODE gives length 0 and 32 blanks.
    EXPECT_EQ(be16_at(m, 138), node.size());
    EXPECT_EQ(text_at(m, 216, 32), node + std::string(32 - node.size(), ' '));
    // The first four bytes hold the message's total length, big-endian.
    const uint32_t total = static_cast<uint32_t>(m[0]) << 24 | m[1] << 16 | m[2] << 8 | m[3];
    EXPECT_EQ(total, m.size());
    if (c.service_sent) {
      // With PDTP1SERVICE=YES, DCSERVICE ends the message: a 2-byte length 12 bytes before the
      // end, then the 5-byte name.
      EXPECT_EQ(text_at(m, m.size() - 10, 5), "DCSV1");
      EXPECT_EQ(be16_at(m, m.size() - 12), 5);
    } else {
      EXPECT_EQ(text_at(m, m.size() - 10, 5).find("DCSV1"), std::string::npos);
    }
    end();
  }
}

TEST_F(RdLink, StatementRepliesCarryTheTransactionStateAndTheImplicitCommit) {
  marlo::rd_options rd;
  // The server puts transaction state 2 and the implicit-commit flag into its statement replies;
  // the link must keep both after the INSERT.
  rd.trn_byte = 2;
  rd.implicit_commit = 1;
  start(rd);
  zk::request cnct{"CNCT"};
  ASSERT_EQ(connect(cnct), 0) << cnct.message();
  zk::request ins{"AUXI"};
  ASSERT_EQ(insert(ins), 0) << ins.message();
  {
    zk::context_scope context;
    EXPECT_EQ(link().trn_state, 2);
    EXPECT_EQ(link().implicit_commit, 1);
  }
  // The COMMIT runs after the context scope above has closed.
  zk::request commit{"CMIT"};
  EXPECT_EQ(commit.exsql(), 0) << commit.message();
}

// The caller's reply area between guard bytes: a reply packet larger than
// its capacity, a status byte outside the packet, remote errors whose
// text runs to the end of the reply or past 254 bytes.
TEST_F(RdLink, MalformedRepliesLeaveTheCallersAreasIntact) {
  // Where the test server's reply packet begins: after blocks 1 and 2,
  // the server block and block 3.
  constexpr size_t kPacketAt = 20 + 28 + 40 + 16 + 48;
  // A remote-error reply whose error block at 20 leads 8 bytes on to the text.
  auto remote = [](const std::string& text, bool nul) {
    // The whole reply is replaced by an error block. Bytes 2 and 3 give its length big-endian
    // after the text (plus an optional NUL) is appended.
    return [text, nul](bytes* r) {
      bytes e(28, 0);
      e[4] = 0x07;
      e[5] = 0xD2;
      e[9] = 20;
      e[15] = 20;
      e[27] = 8;
      e.insert(e.end(), text.begin(), text.end());
      if (nul) e.push_back(0);
      const uint32_t n = static_cast<uint32_t>(e.size());
      e[2] = static_cast<uint8_t>(n >> 8);
      e[3] = static_cast<uint8_t>(n);
      *r = e;
    };
  };
  // 300 bytes, longer than the 254 the case name mentions.
  const std::string long_text(300, 'L');
  const struct {
    const char* what;
    std::function<void(bytes*)> edit;
    uint32_t capacity;
    int32_t sqlcode;
    std::string message;
  } cases[] = {
      {"a packet larger than the capacity", [](bytes*) {}, 64, -720, ""},
      {"a status offset outside the packet",
       [](bytes* r) { (*r)[kPacketAt + 8] = 0x7F; },
       4096, -720, ""},
      {"a remote error text up to the end of the reply", remote("NO NUL HERE", false), 4096, -874,
       "JXZ1874I . R. DBS ERROR,TEXT=NO NUL HERE"},
      {"a remote error text of 300 bytes", remote(long_text, true), 4096, -874,
       "JXZ1874I . R. DBS ERROR,TEXT=" + long_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    marlo::rd_options rd;
    rd.how = marlo::rd_fault::edit;
    // The connect reply passes unedited, as the ASSERT below needs; only a later reply is edited.
    rd.fault_after = 1;
    rd.edit = c.edit;
    start(rd);
    zk::request cnct{"CNCT"};
    ASSERT_EQ(connect(cnct), 0) << cnct.message();
    zk::context_scope context;
    // A FETCH-free statement request as the builders leave it, sent as it is.
    zk::request r{"AUXI"};
    r.statement("INSERT INTO T (N) VALUES (1)");
    // clt_rd_exec is called directly, not through p_rdb_exsql, so the control block is given the
    // function code and the area by hand.
    clt_global.main->funccode = CLT_FC_AUX;
    clt_global.main->area = &r.area;
    // A 60-byte request with its length 60 at byte 11 and AUX at 56.
    bytes request(60, 0);
    request[11] = 60;
    memcpy(request.data() + 56, "AUX ", 4);
    constexpr size_t kGuard = 32;
    // 32 guard bytes of 0xA5 on each side of the capacity handed to clt_rd_exec.
    bytes area(kGuard + c.capacity + kGuard, 0xA5);
    uint32_t request_len = 60;
    uint32_t reply_len = c.capacity;
    const int32_t rc = clt_rd_exec(request.data(), &request_len, area.data() + kGuard, &reply_len, &r.area);
    // Every malformed case gives -2466 from clt_rd_exec.
    EXPECT_EQ(rc, -2466);
    EXPECT_EQ(r.sqlcode(), c.sqlcode);
    // The message is the SQLCA's: cut to its room.
    if (!c.message.empty()) {
      // Expected: a prefix of the full text at least 250 bytes long. For the 300-byte text, the 29
      // bytes before it make 329, so the SQLCA's room cuts it.
      EXPECT_EQ(r.message(), c.message.substr(0, r.message().size()));
      EXPECT_GE(r.message().size(), std::min<size_t>(c.message.size(), 250));
    }
    EXPECT_EQ(r.sqlstate(), "R0000");
    for (size_t i = 0; i < kGuard; ++i) {
      ASSERT_EQ(area[i], 0xA5) << i;
      ASSERT_EQ(area[area.size() - 1 - i], 0xA5) << i;
    }
    end_held();
  }
}

TEST_F(RdLink, TooManyOutputVariablesAreRefusedBeforeAnythingIsSent) {
  setenv("PDSTANDARDSQLSTATE", "YES", 1);
  start({}, 'Y');
  zk::request cnct{"CNCT"};
  ASSERT_EQ(connect(cnct), 0) << cnct.message();
  const size_t sent = server->requests().size();
  // Room for three SQLVARs, but sqln says 2 while sqld asks for 3; this must give -310 before any
  // request goes out.
  bytes list(offsetof(SQLDA, sqlvar) + 3 * sizeof(SQLVAR), 0);
  SQLDA* da = reinterpret_cast<SQLDA*>(list.data());
  memcpy(da->sqldaid, "SQLDA   ", 8);
  da->sqln = 2;
  da->sqld = 3;
  zk::request r{"AUI2"};
  r.statement("SELECT N FROM T");
  r.area.section = 5;
  r.area.version = kLayout;
  r.area.sqliasda = da;
  r.exsql();
  EXPECT_EQ(r.sqlcode(), -310);
  EXPECT_EQ(r.message(), "KFPA11310-E Invalid number of variables");
  // SQLSTATE 07008 comes with PDSTANDARDSQLSTATE=YES and the server's 'Y' from start().
  EXPECT_EQ(r.sqlstate(), "07008");
  EXPECT_EQ(server->requests().size(), sent);
}

// The greeting is awaited 300 one-second rounds whatever PDCWAITTIME says.
TEST_F(RdLink, TheGreetingIsAwaitedThreeHundredRounds) {
  constexpr int64_t kRoundUs = 2000;
  // A round lasts 2000 microseconds instead of a second, so 300 rounds take at least 600
  // milliseconds. PDCWAITTIME=5 would be shorter if it counted.
  sa_set_round_us(kRoundUs);
  setenv("PDCWAITTIME", "5", 1);
  marlo::rd_options rd;
  // A mute server never sends its greeting, so the connect must end with -732.
  rd.how = marlo::rd_fault::mute;
  start(rd);
  zk::request cnct{"CNCT"};
  const auto began = std::chrono::steady_clock::now();
  connect(cnct);
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(cnct.sqlcode(), -732);
  EXPECT_EQ(cnct.message(), "KFPA11732-E Time over, no response from Marlo");
  EXPECT_GE(waited, std::chrono::microseconds(300 * kRoundUs));
}

// Nothing listens on the name port: the server is reported as not up.
TEST_F(RdLink, ARefusedConnectionReportsTheServerNotUp) {
  int port = 0;
  {
    marlo::rd_options rd;
    start(rd);
    port = server->name_port();
    // The server is destroyed after its port is taken, so the connect that follows finds nothing
    // listening and must give -723.
    server.reset();
  }
  setenv("PDNAMEPORT", std::to_string(port).c_str(), 1);
  zk::request cnct{"CNCT"};
  connect(cnct);
  EXPECT_EQ(cnct.sqlcode(), -723);
  EXPECT_EQ(cnct.message(), "KFPA11723-E Communication error occurred, reason=Marlo NOT UP");
}

// A server that ends the transaction with every reply, under block fetch:
// the block FETCH's rows arrive whole, and what a COMMIT frees goes once
// no block FETCH runs.
TEST_F(RdLink, AnImplicitCommitUnderBlockFetchKeepsTheRowsWhole) {
  // Blocks of 4 rows: the 6 rows of T arrive in two p_f_sqa_cfetch requests of 4 and 2.
  setenv("PDBLKF", "4", 1);
  marlo::rd_options rd;
  rd.implicit_commit = 1;
  start(rd);
  zk::request cnct{"CNCT"};
  ASSERT_EQ(connect(cnct), 0) << cnct.message();
  bytes list(offsetof(SQLDA, sqlvar) + sizeof(SQLVAR), 0);
  SQLDA* da = reinterpret_cast<SQLDA*>(list.data());
  memcpy(da->sqldaid, "SQLDA   ", 8);
  da->sqln = 1;
  zk::request prep{"SET "};
  zk::blank(prep.area.name2, sizeof prep.area.name2, "S1");
  prep.area.version = kLayout;
  prep.statement("SELECT * FROM T");
  prep.area.sqliasda = da;
  // PREPARE of S1 with the one-variable SQLDA; sqld and the variable are filled in only
  // afterwards, for OPEN and FETCH.
  ASSERT_EQ(prep.exsql(), 0) << prep.message();
  int32_t value = 0;
  da->sqld = 1;
  da->sqlvar[0].sqlcod = 0xF0;
  da->sqlvar[0].len.s.sqllen = 4;
  da->sqlvar[0].XDIM = 1;
  da->sqlvar[0].SQLDATA = &value;
  zk::request open{"OPEN"};
  zk::blank(open.area.name1, sizeof open.area.name1, "C1");
  zk::blank(open.area.name2, sizeof open.area.name2, "S1");
  open.area.version = kLayout;
  ASSERT_EQ(open.exsql(), 0) << open.message();
  std::vector<int32_t> got;
  // Up to 8 FETCHes: 6 rows, then SQLCODE 100 ends the loop.
  for (int i = 0; i < 8; ++i) {
    zk::request f{"FETC"};
    zk::blank(f.area.name1, sizeof f.area.name1, "C1");
    zk::blank(f.area.name2, sizeof f.area.name2, "S1");
    f.area.version = kLayout;
    // blkf_perm1 and blkf_perm2 set to 1 on each FETCH.
    f.area.blkf_perm1 = 1;
    f.area.blkf_perm2 = 1;
    f.area.sqliasda = da;
    const int32_t rc = f.exsql();
    if (rc != 0) {
      EXPECT_EQ(f.sqlcode(), 100) << f.message();
      break;
    }
    got.push_back(value);
  }
  EXPECT_EQ(got, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  int fetches = 0;
  for (const marlo::request& q : server->requests()) fetches += q.function == "p_f_sqa_cfetch";
  EXPECT_EQ(fetches, 2) << "blocks of 4 rows";
  // The next statement without a block FETCH running lets them go.
  zk::request ins{"AUXI"};
  ASSERT_EQ(insert(ins), 0) << ins.message();
  zk::context_scope context;
  // Once the INSERT runs with no block FETCH active, the block list is freed and no release is
  // left pending.
  EXPECT_EQ(clt_global.main->blkf_list, nullptr);
  EXPECT_EQ(link().release_pending, 0);
  unsetenv("PDBLKF");
}

}  // namespace
