// CONNECT through p_rdb_exsql against the Marlo test server: the server
// found from the settings, the reply taken into the control block, the
// code-set check, the retries and the next host, the checks of the reply,
// and the executor frame on the connection CONNECT leaves.
#include <dlfcn.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "CLTCNTL.h"
#include "CLTLIBCT.h"
#include "CLTRPCPR.h"
#include "CLTRPCSS.h"
#include "CLTSQLAN.h"
#include "CLTSQLEX.h"
#include "CLTSQLSC.h"
#include "clt_cnv.h"
#include "cltclock.h"
#include "conversion_support.h"
#include "marlo_fetch.h"
#include "marlo_server.h"
#include "wire_support.h"
#include "zk_harness.h"
#include "zk_wiring.h"

namespace {

constexpr int32_t kStatusMaxUsers = -892;  // RPC status: too many users

// Every setting a CONNECT may read; SetUp and TearDown unset each of them, so a test starts from
// no setting but those SetUp gives and leaves none behind. PDCLTGAIJIDLL and PDCLTGAIJIFUNC are
// not listed, so the test that sets them must unset them itself.
const std::vector<const char*> kConnectSettings = {
    "PDMEMTRCFILE", "PDHOST",         "PDFESHOST",      "PDSERVICEGRP", "PDSERVICEPORT", "PDNAMEPORT",
    "PDFESGRP",     "PDCLTCNVMODE",   "PDCLTOPTIONSTR", "PDRETRYCOUNT", "PDUSER",        "PDCWAITTIME",
    "PDCONNECTWAITTIME", "PDCNCTRTYCOUNT", "PDRETRYINTERVAL", "PDHATRNQUEUING", "PDSRVTYPE",
};

// Reply-completion callback for clt_exec_frame: it passes the received body and its length to
// clt_reply_complete together with the area's SQLCA and returns that call's result unchanged.
int32_t complete(const uint8_t* body, uint32_t received, rdb_sql_area* area) {
  return clt_reply_complete(area->sqlca, body, received);
}

// A script that names no service gets zk::kGroup, the group SetUp puts in PDSERVICEGRP, so the
// client's lookup finds it. A failed start is recorded by EXPECT_TRUE, but the server is still
// returned and the test goes on.
std::unique_ptr<marlo::server> start(marlo::script s) {
  if (s.services.empty()) s.services.push_back(zk::kGroup);
  auto server = std::make_unique<marlo::server>(std::move(s));
  EXPECT_TRUE(server->ok());
  return server;
}

// The size of the DISCONNECT trace area that the server announces.
constexpr uint32_t kDiscAreaSize = 400;

// Builds a script whose CONNECT reply accepts, with the given code set, version and national
// space, and announces a DISCONNECT trace area of kDiscAreaSize bytes.
marlo::script accepting(const char* code_set = "1j", const char* version = "07-02-00", uint16_t space = 0) {
  marlo::script s;
  std::vector<uint8_t> body = marlo::connect_body(false, code_set, version, zk::kPid, zk::kLevel26, space);
  // Bytes 28 to 31 of the body hold, high byte first, the offset of the connection information
  // part; bytes 00 00 01 00 would give 256.
  const uint32_t info = (uint32_t{body[28]} << 24) | (uint32_t{body[29]} << 16) | (uint32_t{body[30]} << 8) | body[31];
  // The shift 24 - 8 * i writes the most significant byte first: 400 becomes 00 00 01 90 at info +
  // 28 onward.
  for (int i = 0; i < 4; ++i) body[info + 28 + i] = static_cast<uint8_t>(kDiscAreaSize >> (24 - 8 * i));
  s.bodies[zk::kConnectFn] = body;
  return s;
}

// Counts the recorded requests for one function; the bool comparison adds 1 on a match and 0
// otherwise.
int count(const marlo::server& server, const std::string& function) {
  int n = 0;
  for (const marlo::request& r : server.requests()) n += r.function == function;
  return n;
}

// Each test gets its own service scope, a temporary directory for the trace file and a CONNECT
// request r. It also gets a copy of the executor services, which TearDown puts back, so a test
// that replaces bind_input cannot reach the tests after it.
class Connect : public ::testing::Test {
 protected:
  zk::services_scope services;
  zk::temp_dir dir;
  zk::request r{"CNCT"};
  // Copied when the fixture is built, before any test body can change clt_exec_svc.
  clt_exec_services saved_exec = clt_exec_svc;

  void SetUp() override {
    // A process that has not connected yet, whatever an earlier test did.
    clt_global.connected_before = 0;
    // Unsetting first clears whatever an earlier test or the shell left. The setenv calls after it
    // then give every test the same host, group and wait times.
    for (const char* name : kConnectSettings) unsetenv(name);
    // The memory trace goes into the per-test directory, so runs do not share one file.
    setenv("PDMEMTRCFILE", dir.file("pdmem.trc").c_str(), 1);
    setenv("PDSERVICEGRP", zk::kGroup, 1);
    setenv("PDHOST", "127.0.0.1", 1);
    // Refused connections are retried after the shortest interval.
    setenv("PDRETRYINTERVAL", "30", 1);
    setenv("PDCWAITTIME", "40", 1);
    setenv("PDCONNECTWAITTIME", "40", 1);
    // Set for the test and reset to 0 in TearDown, so the value does not carry over.
    sa_set_round_us(wire::kRoundUs);
    // The user and password that the CONNECT request is built from. The first test compares parts
    // of the sent packet with a fixture, so these values are not arbitrary.
    zk::blank(r.area.authid, sizeof r.area.authid, "scott");
    zk::blank(r.area.passwd, sizeof r.area.passwd, "tiger");
    zk::blank(r.area.cnctbody, sizeof r.area.cnctbody, "");
  }

  // Closes the link and ends the last call only when a control block exists, inside a context
  // scope. Tests that loop over rows repeat the same cleanup per row, because TearDown runs once,
  // after the last row.
  void TearDown() override {
    zk::context_scope context;
    if (clt_global.main != nullptr) {
      clt_close_link(&r.area);
      clt_last_call_term(&r.area);
    }
    clt_exec_svc = saved_exec;
    sa_set_round_us(0);
    for (const char* name : kConnectSettings) unsetenv(name);
  }

  // Front-end hosts on loopback at the servers' name ports.
  void front_ends(const std::vector<uint16_t>& ports) {
    std::string list;
    for (uint16_t p : ports) list += (list.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(p);
    setenv("PDFESHOST", list.c_str(), 1);
  }

  // The process-wide control block; it is null before any CONNECT and may be null again after a
  // refusal.
  clt_main* main() const { return clt_global.main; }
};

TEST_F(Connect, CompletesAgainstTheServerAndKeepsWhatItSays) {
  auto server = start(accepting());
  front_ends({server->name_port()});
  // An audit item given before the connection goes with the next request.
  clt_global.audit[0].length = 3;
  EXPECT_EQ(r.exsql(), 0) << r.message();
  // Only the item given a length is marked set; the second item and the long item stay unset.
  EXPECT_EQ(clt_global.audit[0].set, 1);
  EXPECT_EQ(clt_global.audit[1].set, 0);
  EXPECT_EQ(clt_global.audit_long.set, 0);
  EXPECT_EQ(r.sqlcode(), 0);
  EXPECT_EQ(r.message(), zk::kCompleted);
  EXPECT_EQ(r.sqlstate(), "00000");
  ASSERT_NE(main(), nullptr);
  EXPECT_EQ(main()->connected, 1);
  EXPECT_EQ(main()->session_open, 1);
  EXPECT_EQ(static_cast<uint32_t>(main()->srv_level), zk::kLevel26);
  EXPECT_EQ(std::string(main()->srv_version, 8), "07-02-00");
  EXPECT_EQ(std::string(main()->srv_codeset, 2), "1j");
  EXPECT_EQ(main()->cnct_number, zk::kConnectionNumber);
  EXPECT_EQ(main()->srv_pid, zk::kPid);
  EXPECT_EQ(main()->disc_area_size, kDiscAreaSize);
  EXPECT_EQ(main()->funccode, 13);
  EXPECT_EQ(clt_main_rpc(main())->direct, 'Y');
  EXPECT_EQ(clt_main_com(main())->features & 0x01, 0x01);
  EXPECT_EQ(clt_global.connected_before, 1);
  EXPECT_EQ(clt_global.runtime.cur_req, nullptr);
  // The mark of the server's SQLCA identifier "SQLCA  S".
  EXPECT_EQ(clt_main_reply(main())->sqlca_mark, 'S');

  // The request is the CONNECT packet of the caller's identity.
  ASSERT_EQ(count(*server, zk::kConnectFn), 1);
  // Only the first 8 bytes and bytes 90 to 149 are compared with the fixture; the rest of the
  // packet is left free. The size check below guards both ranges.
  const std::vector<uint8_t> golden = wire::fixture_hex("connect_be.hex");
  std::vector<uint8_t> sent;
  // Keeps the data of the last CONNECT request. The count above is asserted to be 1, so this is
  // the only one.
  for (const marlo::request& q : server->requests()) {
    if (q.function == zk::kConnectFn) sent = q.data;
  }
  ASSERT_GE(sent.size(), 150u);
  EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 8), std::vector<uint8_t>(golden.begin(), golden.begin() + 8));
  EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 90, sent.begin() + 150),
            std::vector<uint8_t>(golden.begin() + 90, golden.begin() + 150));
}

// PDSRVTYPE "PC": the server uses the client's byte order both ways.
TEST_F(Connect, AServerInTheClientsByteOrder) {
  setenv("PDSRVTYPE", "PC", 1);
  marlo::script s;
  s.little_endian = true;
  // The body is built in the same byte order as the script, which answers little-endian.
  s.bodies[zk::kConnectFn] = marlo::connect_body(true, "1j", "07-02-00", zk::kPid, zk::kLevel26);
  auto server = start(s);
  front_ends({server->name_port()});
  EXPECT_EQ(r.exsql(), 0) << r.message();
  ASSERT_NE(main(), nullptr);
  EXPECT_EQ(main()->byteorder, 1);
  EXPECT_EQ(static_cast<uint32_t>(main()->srv_level), zk::kLevel26);
  EXPECT_EQ(main()->srv_pid, zk::kPid);
  std::vector<uint8_t> sent;
  for (const marlo::request& q : server->requests()) {
    if (q.function == zk::kConnectFn) sent = q.data;
  }
  ASSERT_GE(sent.size(), 4u);
  // The frame test below expects FF FF FF E5 at the head of a default-order packet. The same four
  // bytes reversed here show the CONNECT packet following PDSRVTYPE.
  EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 4), (std::vector<uint8_t>{0xE5, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Connect, ARefusingServerLeavesItsSqlcaAndNoLink) {
  marlo::script s;
  s.bodies[zk::kConnectFn] = marlo::reply_body(false, -554, "28000", "KFPA11554-E Invalid authorization identifier");
  auto server = start(s);
  front_ends({server->name_port()});
  // exsql returns -10 while the SQLCA keeps the server's own code, message and state.
  EXPECT_EQ(r.exsql(), -10);
  EXPECT_EQ(r.sqlcode(), -554);
  EXPECT_EQ(r.message(), "KFPA11554-E Invalid authorization identifier");
  EXPECT_EQ(r.sqlstate(), "28000");
  // A control block may or may not remain after a refusal; when it does, it must show neither an
  // open session nor a connection.
  if (main() != nullptr) {
    EXPECT_EQ(main()->session_open, 0);
    EXPECT_EQ(main()->connected, 0);
  }
  // SetUp cleared the flag, and a refused CONNECT leaves it at 0.
  EXPECT_EQ(clt_global.connected_before, 0);
}

// The next front-end host is tried after a transport failure only.
TEST_F(Connect, TheNextHostAfterAnUnreachableServerButNotAfterARefusal) {
  struct row {
    bool first_down;
    int32_t sqlcode;
    int second_requests;
  };
  // With the first host on a refused port, the second host gets one CONNECT and the call succeeds.
  // When the first host answers with -554, the error stands and the second host gets no request.
  for (const row& t : {row{true, 0, 1}, row{false, -554, 0}}) {
    SCOPED_TRACE(t.first_down);
    marlo::script refusing;
    refusing.bodies[zk::kConnectFn] = marlo::reply_body(false, -554, "28000", "KFPA11554-E refused");
    auto first = start(refusing);
    auto second = start(accepting());
    // Both servers are started in every row; only the port placed first in the list changes.
    const uint16_t first_port = t.first_down ? wire::refused_port() : first->name_port();
    front_ends({first_port, second->name_port()});
    r.exsql();
    EXPECT_EQ(r.sqlcode(), t.sqlcode) << r.message();
    EXPECT_EQ(count(*second, zk::kConnectFn), t.second_requests);
    // Per-row cleanup, so the next row's CONNECT starts without a control block.
    zk::context_scope context;
    if (clt_global.main != nullptr) {
      clt_close_link(&r.area);
      clt_last_call_term(&r.area);
    }
  }
}

TEST_F(Connect, CodeSetOfTheServerAgainstTheConversionMode) {
  struct row {
    const char* mode;
    const char* server_code;
    int32_t sqlcode;
    std::string message;
    uint8_t mode_after;
  };
  // Hand rows: AUTO takes the server's code set, so "3j" leaves mode 2 and "5u" leaves mode 6.
  // UCS2_HJ against an unknown set is refused.
  std::vector<row> rows = {
      {"UCS2_HJ", "9x", -1802, "KFPA19802-E Incompatible character code set,Marlo=UNKNOWN, PDCLTCNVMODE=UCS2_HJ", 0},
      {"AUTO", "3j", 0, zk::kCompleted, 2},
      {"AUTO", "5u", 0, zk::kCompleted, 6},
      {"AUTO", "1j", 0, zk::kCompleted, 0},
  };
  // Each UCS-2 mode against every server code set but its own.
  struct code_set {
    const char* code;
    const char* name;
  };
  const code_set kCodeSets[] = {{"1j", "SJIS"}, {"2j", "UJIS"},   {"3j", "EUC-HJ"},
                                {"5u", "UTF-8"}, {"0a", "LANG-C"}, {"zz", "UNKNOWN"}};
  const code_set kUcs2Modes[] = {{"5u", "UCS2_UTF8"}, {"2j", "UCS2_UJIS"}, {"3j", "UCS2_HJ"}};
  // Three UCS-2 modes times six code sets, less each mode's own set, add 15 rows, for 19 in all.
  // UCS2_HJ against "1j" expects a message naming SJIS and then PDCLTCNVMODE=UCS2_HJ.
  for (const code_set& mode : kUcs2Modes) {
    for (const code_set& server : kCodeSets) {
      if (std::string(server.code) == mode.code) continue;
      rows.push_back({mode.name, server.code, -1802,
                      std::string("KFPA19802-E Incompatible character code set,Marlo=") + server.name +
                          ", PDCLTCNVMODE=" + mode.name,
                      0});
    }
  }
  for (const row& t : rows) {
    SCOPED_TRACE(std::string(t.mode) + " " + t.server_code);
    setenv("PDCLTCNVMODE", t.mode, 1);
    auto server = start(accepting(t.server_code));
    front_ends({server->name_port()});
    // A refusal on the client side returns CLT_RC_ERROR, while an accepted CONNECT returns 0.
    EXPECT_EQ(r.exsql(), t.sqlcode != 0 ? CLT_RC_ERROR : 0);
    EXPECT_EQ(r.sqlcode(), t.sqlcode);
    EXPECT_EQ(r.message(), t.message);
    zk::context_scope context;
    if (t.sqlcode != 0) {
      // Refused on our side: no link stays open.
      EXPECT_TRUE(main() == nullptr || main()->session_open == 0);
    } else {
      ASSERT_NE(main(), nullptr);
      // The mode kept after CONNECT: for AUTO it is the value the server's code set selected, as
      // listed in the rows.
      EXPECT_EQ(clt_main_env(main())->pdcltcnvmode, t.mode_after);
    }
    if (clt_global.main != nullptr) {
      clt_close_link(&r.area);
      clt_last_call_term(&r.area);
    }
  }
}

// The national space each server sends: SJIS, EUC, the head of UTF-8's
// three bytes, and a blank pair.
uint16_t national_space(const char* code_set) {
  const std::string c = code_set;
  if (c == "1j") return 0x8140;
  if (c == "2j" || c == "3j") return 0xA1A1;
  if (c == "5u") return 0xE380;
  return 0x2020;
}

TEST_F(Connect, EveryModeSetsBothSlotsAndKeepsTheNationalSpace) {
  struct slot_row {
    uint32_t type;
    uint16_t replacement;
    uint32_t flags;
  };
  struct row {
    const char* mode;
    const char* server_code;
    uint8_t mode_after;
    slot_row client, server;
    uint32_t factor;
    uint16_t space;  // as kept, high byte first
  };
  // Shared slot expectations: type, replacement character and flags for each direction. The MS
  // variants differ only by flag 0x100.
  const slot_row kSjisEuc{6, 0xA1F4, 0}, kEucSjis{7, 0x8194, 0};
  const slot_row kSjisUtf8{10, 0xFF03, 0}, kUtf8Sjis{11, 0x8194, 0};
  const slot_row kSjisUtf8Ms{10, 0xFF03, 0x100}, kUtf8SjisMs{11, 0x8194, 0x100};
  const slot_row kUcs2Euc{14, 0xA1F4, 0}, kEucUcs2{15, 0xFF03, 0};
  // The kept space is not always what the server sends. EUCHJ against "5u" keeps 0x8194 where the
  // server sends 0xE380, and the "3j" and "2j" rows that convert keep 0x8140 where the server
  // sends 0xA1A1. NOUSE, "0a", "zz", the _TXT modes and the UCS-2 modes keep the sent value.
  const row rows[] = {
      {"NOUSE", "1j", 0, kSjisEuc, kEucSjis, 1, 0x8140},
      // Only the UCS-2 modes hold the server to a code set.
      {"EUCHJ", "5u", 2, kSjisEuc, kEucSjis, 3, 0x8194},
      {"AUTO", "3j", 2, kSjisEuc, kEucSjis, 3, 0x8140},
      {"AUTO", "2j", 3, kSjisEuc, kEucSjis, 3, 0x8140},
      {"AUTO", "5u", 6, kSjisUtf8, kUtf8Sjis, 3, 0x8194},
      {"AUTO", "1j", 0, kSjisEuc, kEucSjis, 1, 0x8140},
      {"AUTO", "0a", 0, kSjisEuc, kEucSjis, 1, 0x2020},
      {"AUTO", "zz", 0, kSjisEuc, kEucSjis, 1, 0x2020},
      {"EUCHJ", "3j", 2, kSjisEuc, kEucSjis, 3, 0x8140},
      {"UJIS", "2j", 3, kSjisEuc, kEucSjis, 3, 0x8140},
      {"EUCHJ2", "3j", 4, kSjisEuc, kEucSjis, 3, 0x8140},
      {"UJIS2", "2j", 5, kSjisEuc, kEucSjis, 3, 0x8140},
      {"UTF8", "5u", 6, kSjisUtf8, kUtf8Sjis, 3, 0x8194},
      {"UTF8MS", "5u", 7, kSjisUtf8Ms, kUtf8SjisMs, 3, 0x8194},
      {"UTF8_TXT", "5u", 8, kSjisUtf8, kUtf8Sjis, 1, 0xE380},
      {"UTF8MS_TXT", "5u", 9, kSjisUtf8Ms, kUtf8SjisMs, 1, 0xE380},
      {"UCS2_UTF8", "5u", 10, {12, 0xFF03, 0}, {13, 0xFF03, 0}, 1, 0xE380},
      {"UCS2_UJIS", "2j", 11, kUcs2Euc, kEucUcs2, 1, 0xA1A1},
      {"UCS2_HJ", "3j", 12, kUcs2Euc, kEucUcs2, 1, 0xA1A1},
      {"UTF8_EX", "5u", 13, {10, 0xFF03, 0x200}, {11, 0x8194, 0x200}, 3, 0x8194},
      {"UTF8_EX2", "5u", 14, kSjisUtf8, {11, 0x8194, 0x200}, 3, 0x8194},
  };
  for (const row& t : rows) {
    SCOPED_TRACE(std::string(t.mode) + " " + t.server_code);
    setenv("PDCLTCNVMODE", t.mode, 1);
    // Each server sends the national space of its own code set, so the space column checks what
    // CONNECT makes of it.
    auto server = start(accepting(t.server_code, "07-02-00", national_space(t.server_code)));
    front_ends({server->name_port()});
    EXPECT_EQ(r.exsql(), 0);
    EXPECT_EQ(r.sqlcode(), 0) << r.message();
    zk::context_scope context;
    ASSERT_NE(main(), nullptr);
    const clt_env* env = clt_main_env(main());
    EXPECT_EQ(env->pdcltcnvmode, t.mode_after);
    // Index 0 is checked against the client row and index 1 against the server row.
    const slot_row* expected[] = {&t.client, &t.server};
    for (int i = 0; i < CLT_CNV_SLOTS; ++i) {
      const clt_cnv_slot& slot = env->cnv_slot[i];
      EXPECT_EQ(env->cnv_state[i], 1u);
      EXPECT_EQ(slot.type, expected[i]->type) << "slot " << i + 1;
      EXPECT_EQ(slot.replacement, expected[i]->replacement) << "slot " << i + 1;
      EXPECT_EQ(slot.flags, expected[i]->flags) << "slot " << i + 1;
      EXPECT_EQ(slot.single_replacement, '#');
      EXPECT_EQ(slot.convert, 1u);
    }
    // The first slot's factor is 1 in every row. The second is 3 only for the rows listed with 3.
    EXPECT_EQ(env->cnv_slot[0].factor, 1u);
    EXPECT_EQ(env->cnv_slot[1].factor, t.factor);
    // The two kept bytes read high byte first: 0x81, 0x40 give 0x8140.
    EXPECT_EQ(main()->national_space[0] << 8 | main()->national_space[1], t.space);
    // Message conversion is 'Y' exactly when the kept mode is a UCS-2 mode.
    EXPECT_EQ(clt_global.msgconv == 'Y', clt_cnv_ucs2_mode(t.mode_after));
    clt_close_link(&r.area);
    clt_last_call_term(&r.area);
  }
}

TEST_F(Connect, DirectFrameFromServerVersion0702UnlessOptionP) {
  struct row {
    const char* version;
    const char* options;
    char direct;
  };
  // Versions before 07-02-00 leave the direct frame off, 07-02-00 and later switch it on, and
  // option "P" keeps it off even at 07-02-00.
  for (const row& t : {row{"07-01-00", "", 0}, row{"07-02-00", "", 'Y'}, row{"08-00-00", "", 'Y'},
                       row{"07-02-00", "P", 0}}) {
    SCOPED_TRACE(std::string(t.version) + " " + t.options);
    // An empty string still sets the variable, so three rows run with PDCLTOPTIONSTR present but
    // empty.
    setenv("PDCLTOPTIONSTR", t.options, 1);
    auto server = start(accepting("1j", t.version));
    front_ends({server->name_port()});
    r.exsql();
    ASSERT_EQ(r.sqlcode(), 0) << r.message();
    zk::context_scope context;
    EXPECT_EQ(clt_main_rpc(main())->direct, t.direct);
    clt_close_link(&r.area);
    clt_last_call_term(&r.area);
  }
}

TEST_F(Connect, MalformedFrontEndGroupFailsBeforeAnyServerIsAsked) {
  auto server = start(accepting());
  // The group entry is host and group only. The setting is rejected with INVALID CHAR and no
  // CONNECT reaches the server.
  setenv("PDFESGRP", ("127.0.0.1:" + std::string(zk::kGroup)).c_str(), 1);
  EXPECT_EQ(r.exsql(), -10);
  EXPECT_EQ(r.sqlcode(), -724);
  EXPECT_EQ(r.message(), "KFPA11724-E Environment definition error, variable=PDFESGRP, reason=INVALID CHAR");
  EXPECT_EQ(count(*server, zk::kConnectFn), 0);
}

TEST_F(Connect, FrontEndGroupNamesHostGroupAndPort) {
  auto server = start(accepting());
  // With PDSERVICEGRP unset, the group can come only from a PDFESGRP entry.
  unsetenv("PDSERVICEGRP");
  setenv("PDNAMEPORT", std::to_string(server->name_port()).c_str(), 1);
  // Two host:group:port entries: an unresolvable host first, then the loopback entry naming the
  // test group.
  setenv("PDFESGRP", ("nowhere.invalid:grp:" + std::to_string(server->name_port()) + ",127.0.0.1:" +
                      std::string(zk::kGroup) + ":" + std::to_string(server->name_port())).c_str(), 1);
  EXPECT_EQ(r.exsql(), 0) << r.message();
  EXPECT_EQ(count(*server, zk::kConnectFn), 1);
  zk::context_scope context;
  // The kept index and group name are those the test asserts after CONNECT through this list.
  EXPECT_EQ(clt_main_com(main())->fes_group_index, 0u);
  EXPECT_STREQ(clt_main_env(main())->pdservicegrp, zk::kGroup);
}

TEST_F(Connect, TooManyUsersIsRetriedUpToPdretrycountAttempts) {
  struct row {
    const char* retries;
    int attempts;
  };
  // PDRETRYCOUNT "0" and "1" both give one attempt, and "3" gives three. Every attempt ends in
  // -932 while the server keeps reporting too many users.
  for (const row& t : {row{"0", 1}, row{"1", 1}, row{"3", 3}}) {
    SCOPED_TRACE(t.retries);
    setenv("PDRETRYCOUNT", t.retries, 1);
    marlo::script s = accepting();
    // The status is set for the whole script, so every CONNECT attempt gets it.
    s.status = static_cast<uint32_t>(kStatusMaxUsers);
    auto server = start(s);
    front_ends({server->name_port()});
    r.exsql();
    EXPECT_EQ(r.sqlcode(), -932) << r.message();
    EXPECT_EQ(count(*server, zk::kConnectFn), t.attempts);
    zk::context_scope context;
    // No link stays open after the refusal, so only the last call is ended.
    if (clt_global.main != nullptr) clt_last_call_term(&r.area);
  }
}

// The host list, the default way: an unreachable host is passed over and
// the next one keeps the connection.
TEST_F(Connect, HostListTriesTheNextHost) {
  auto server = start(accepting());
  // The test server listens on 127.0.0.1 only; 127.0.0.2 refuses.
  setenv("PDHOST", "127.0.0.2,127.0.0.1", 1);
  // No PDFESHOST is set here, so the name port and SQL port come straight from these two settings.
  setenv("PDNAMEPORT", std::to_string(server->name_port()).c_str(), 1);
  setenv("PDSERVICEPORT", std::to_string(server->sql_port()).c_str(), 1);
  EXPECT_EQ(r.exsql(), 0) << r.message();
  zk::context_scope context;
  ASSERT_NE(main(), nullptr);
  // Only the host that answered is kept, not the whole list.
  EXPECT_STREQ(clt_main_env(main())->pdhost, "127.0.0.1");
  EXPECT_EQ(clt_main_com(main())->loopback, 1);
  EXPECT_EQ(count(*server, zk::kConnectFn), 1);
}

// While the server has too many users, CONNECT waits as long as the
// server asks, a second at a time, and tries again.
class MaxUsersWait : public Connect {
 protected:
  // A fake clock for the installed clock ops. These are plain function pointers, so the state is
  // static. It starts at 1000000 and is only ever advanced, so tests depend on differences, not on
  // the value.
  static inline int64_t seconds_ = 1000000;
  static void now(clt_clock_reading* out) {
    out->seconds = seconds_;
    out->milliseconds = 0;
  }
  // Whole seconds only: a 1500 ms sleep advances the clock by 1, and any sleep under 1000 ms by
  // nothing.
  static void sleep(uint32_t ms) { seconds_ += ms / 1000; }
  std::vector<std::string>& log = zk::errlog_lines();

  void SetUp() override {
    Connect::SetUp();
    // Static, so the installed pointer stays valid after SetUp returns. TearDown uninstalls it
    // before the base teardown runs.
    static const clt_clock_ops ops{now, sleep};
    clt_clock_install(&ops);
    // Error-log lines go to the captured list, which logged() searches.
    clt_svc.errlog_vmsg = zk::capture_errlog;
    log.clear();
  }
  void TearDown() override {
    clt_clock_install(nullptr);
    Connect::TearDown();
  }
  bool logged(const std::string& text) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

TEST_F(MaxUsersWait, WaitsAsTheServerAsksAndEndsWithTimeOverAtThePdcwaittimeLimit) {
  struct row {
    const char* cwait;
    const char* queuing;
    int32_t sqlcode;
    int attempts;
  };
  // The server asks for 3 seconds: one attempt, then one a second.
  const row rows[] = {{"3", "", -732, 4}, {"0", "", -932, 4}, {"3", "NO", -932, 1}};
  for (const row& t : rows) {
    SCOPED_TRACE(std::string(t.cwait) + " " + t.queuing);
    setenv("PDRETRYCOUNT", "1", 1);
    setenv("PDCWAITTIME", t.cwait, 1);
    // Empty means leave the variable unset, not set it to an empty string.
    if (t.queuing[0] != '\0') setenv("PDHATRNQUEUING", t.queuing, 1);
    marlo::script s = accepting();
    s.status = static_cast<uint32_t>(kStatusMaxUsers);
    s.retry_wait = 3;
    auto server = start(s);
    front_ends({server->name_port()});
    log.clear();
    r.exsql();
    EXPECT_EQ(r.sqlcode(), t.sqlcode) << r.message();
    EXPECT_EQ(count(*server, zk::kConnectFn), t.attempts);
    // The reconnect line is expected only when more than one attempt was made.
    EXPECT_EQ(logged("KFPZ02445-I Client information, Type=Reconnect, Inf=MAX_USERS_OVER,time=3"), t.attempts > 1);
    zk::context_scope context;
    if (clt_global.main != nullptr) clt_last_call_term(&r.area);
  }
  unsetenv("PDHATRNQUEUING");
}

// Replies whose directory is empty or whose parts lie outside the reply.
TEST_F(Connect, InconsistentRepliesAreRefusedAndCloseTheLink) {
  const std::vector<uint8_t> good = marlo::connect_body(false, "1j", "07-02-00", zk::kPid, zk::kLevel26);
  // Copies the good body and overwrites four bytes at the offset, high byte first.
  auto with = [&](uint32_t offset, uint32_t value) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    return b;
  };
  // Offsets 8, 12 and 28 are directory entries. For example, with(8, size - 4) starts the status
  // part four bytes before the end of the reply.
  const std::vector<std::vector<uint8_t>> bodies = {
      with(8, 0),                                        // no status part
      with(12, 0),                                       // no SQLCA part
      with(8, static_cast<uint32_t>(good.size()) - 4),   // status part cut by the end
      with(28, static_cast<uint32_t>(good.size()) - 8),  // connection information cut by the end
      with(28, static_cast<uint32_t>(good.size()) - 28), // no room for the DISCONNECT area size
      with(28, 0),                                       // no connection information
  };
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    marlo::script s;
    s.bodies[zk::kConnectFn] = bodies[i];
    auto server = start(s);
    front_ends({server->name_port()});
    r.exsql();
    EXPECT_EQ(r.sqlcode(), -733);
    // rfind(prefix, 0) == 0 is a prefix test, so the inf2 value is not checked.
    EXPECT_EQ(r.tokens().front().rfind("KFPA11733-E Error occurred in Marlo, inf1=CLTSQLEX, inf2=", 0), 0u)
        << r.message();
    zk::context_scope context;
    EXPECT_TRUE(main() == nullptr || main()->session_open == 0);
    if (clt_global.main != nullptr) clt_last_call_term(&r.area);
  }
}

TEST_F(Connect, WithoutTheBuffersNothingIsSent) {
  auto server = start(accepting());
  front_ends({server->name_port()});
  // The binding ran but made no request buffer.
  clt_exec_svc.bind_input = [](rdb_sql_area*) { return 0; };
  EXPECT_EQ(r.exsql(), -10);
  EXPECT_EQ(r.sqlcode(), -729);
  EXPECT_EQ(r.message(), "KFPA11729-E Insufficient memory on PROCESS, size=0");
  // Nothing sizes the buffers at all.
  clt_exec_svc.bind_input = nullptr;
  EXPECT_EQ(r.exsql(), -10);
  EXPECT_EQ(r.sqlcode(), -720);
  EXPECT_EQ(count(*server, zk::kConnectFn), 0);
}

TEST_F(Connect, FrameCarriesARequestOverTheConnection) {
  marlo::script s = accepting();
  auto server = start(s);
  front_ends({server->name_port()});
  ASSERT_EQ(r.exsql(), 0) << r.message();

  zk::context_scope context;
  zk::request commit{"CMIT"};
  // The frame reads the area and function code from the control block, so both are set before the
  // call.
  main()->area = &commit.area;
  main()->funccode = wire::kFuncCommit;
  EXPECT_EQ(clt_exec_frame(&commit.area, clt_req_control, complete), 0) << commit.message();
  EXPECT_EQ(commit.sqlcode(), 0);
  EXPECT_EQ(commit.message(), zk::kCompleted);
  // The frame clears the current request when it finishes.
  EXPECT_EQ(clt_global.runtime.cur_req, nullptr);
  // The direct frame that CONNECT switched on carries it.
  const marlo::request last = server->requests().back();
  EXPECT_EQ(last.form, "frame");
  EXPECT_EQ(last.function, "p_f_sqa_ccommit");
  ASSERT_GE(last.data.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(last.data.begin(), last.data.begin() + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xE5}));
}

// Server messages reach the SQLCA in the client's code, the original kept
// for the application error log.
TEST_F(Connect, ServerMessagesAreConvertedForTheClient) {
  constexpr char kCommitFn[] = "p_f_sqa_ccommit";
  constexpr int32_t kServerError = -204;
  struct row {
    const char* mode;
    const char* server_code;
    std::string message;   // in the server's code
    std::string expected;  // in the client's
  };
  const std::string head = "KFPA11204-E ";
  // Each row pairs the bytes the server sends with the bytes expected in the SQLCA. The NOUSE row
  // expects them unchanged.
  const row rows[] = {
      {"NOUSE", "1j", head + "\x82\xA0", head + "\x82\xA0"},
      {"EUCHJ", "3j", head + "\xA4\xA2\x8E\xB1", head + "\x82\xA0\xB1"},
      {"UTF8", "5u", head + "\xE3\x81\x82", head + "\x82\xA0"},
      {"UCS2_UJIS", "2j", "AB\xA4\xA2", std::string("A\0B\0\x42\x30", 6)},
  };
  for (const row& t : rows) {
    SCOPED_TRACE(t.mode);
    setenv("PDCLTCNVMODE", t.mode, 1);
    marlo::script s = accepting(t.server_code);
    s.bodies[kCommitFn] = marlo::reply_body(false, kServerError, "42000", t.message);
    auto server = start(s);
    front_ends({server->name_port()});
    ASSERT_EQ(r.exsql(), 0) << r.message();
    zk::request commit{"CMIT"};
    commit.exsql();
    EXPECT_EQ(commit.sqlcode(), kServerError);
    EXPECT_EQ(cnv::show(cnv::bytes(commit.sqlca.sqlerrmc, commit.sqlca.sqlerrmc + commit.sqlca.sqlerrml)),
              cnv::show(cnv::bytes(t.expected.begin(), t.expected.end())));
    {
      zk::context_scope context;
      ASSERT_NE(main(), nullptr);
      // Only the converting modes are checked for a copy of the message as the server sent it.
      if (std::string(t.mode) != "NOUSE") {
        EXPECT_EQ(std::string(main()->msg_copy, main()->msg_copy_length), t.message);
      }
    }
    // Each row disconnects, so the next row's CONNECT starts fresh.
    zk::request disc{"DISC"};
    EXPECT_EQ(disc.exsql(), 0) << disc.message();
  }
}

// The external-character library: loaded at CONNECT, released at
// DISCONNECT; one that cannot be loaded is logged and CONNECT goes on.
TEST_F(Connect, TheExternalCharacterLibraryLivesFromConnectToDisconnect) {
  zk_wire_services();
  clt_svc.errlog_vmsg = zk::capture_errlog;
  struct row {
    const char* dll;
    const char* function;
    const char* logged;  // the failed call, or null
  };
  // A good library and function, then a path that cannot be loaded, then a missing function. The
  // last two each expect one logged system-call error naming the failed call.
  const row rows[] = {{ZK_GAIJI_FIXTURE, "convert", nullptr},
                      {"/nonexistent/libgaiji.so", "convert", "LoadLibrary"},
                      {ZK_GAIJI_FIXTURE, "no_such_function", "GetProcAddress"}};
  for (const row& t : rows) {
    SCOPED_TRACE(t.function);
    zk::errlog_lines().clear();
    setenv("PDCLTCNVMODE", "EUCHJ", 1);
    setenv("PDCLTGAIJIDLL", t.dll, 1);
    setenv("PDCLTGAIJIFUNC", t.function, 1);
    auto server = start(accepting("3j"));
    front_ends({server->name_port()});
    ASSERT_EQ(r.exsql(), 0) << r.message();
    {
      zk::context_scope context;
      const clt_env* env = clt_main_env(main());
      // The function pointer is set only in the row where nothing is logged, and CONNECT succeeds
      // in every row.
      EXPECT_EQ(env->gaiji_func != nullptr, t.logged == nullptr);
      int logged = 0;
      for (const std::string& line : zk::errlog_lines()) {
        // Counts lines that begin with the system-call error text and checks that each names the
        // expected call.
        if (line.rfind("KFPZ02405-E System call error, func=", 0) == 0) {
          ++logged;
          EXPECT_NE(line.find(std::string("func=") + t.logged + ", errno="), std::string::npos) << line;
        }
      }
      EXPECT_EQ(logged, t.logged == nullptr ? 0 : 1);
    }
    zk::request disc{"DISC"};
    disc.exsql();
    zk::context_scope context;
    if (main() != nullptr) {
      EXPECT_EQ(clt_main_env(main())->gaiji_handle, nullptr);
      EXPECT_EQ(clt_main_env(main())->gaiji_func, nullptr);
    }
    // RTLD_NOLOAD returns null when the library is not already loaded, without loading it, so this
    // shows DISCONNECT released it.
    EXPECT_EQ(dlopen(ZK_GAIJI_FIXTURE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded after DISCONNECT";
  }
  // A connection whose block ends without DISCONNECT lets the library go too.
  setenv("PDCLTGAIJIFUNC", "convert", 1);
  setenv("PDCLTGAIJIDLL", ZK_GAIJI_FIXTURE, 1);
  auto server = start(accepting("3j"));
  front_ends({server->name_port()});
  ASSERT_EQ(r.exsql(), 0) << r.message();
  {
    zk::context_scope context;
    clt_close_link(&r.area);
    clt_last_call_term(&r.area);
  }
  EXPECT_EQ(dlopen(ZK_GAIJI_FIXTURE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded after the block ended";
  // Neither variable is in kConnectSettings, so they are cleared here.
  unsetenv("PDCLTGAIJIDLL");
  unsetenv("PDCLTGAIJIFUNC");
}


TEST_F(Connect, TheTypeListIsKeptWithItsLengthsInTheClientsOrder) {
  for (bool le : {false, true}) {
    SCOPED_TRACE(le);
    if (le) setenv("PDSRVTYPE", "PC", 1);
    marlo::script s;
    s.little_endian = le;
    // Two entries: a name, a type name and two pad bytes each.
    s.bodies[zk::kConnectFn] = marlo::connect_body_with_types(le, "1j", zk::kLevel26, {{"MASTER", "UTF-16LE", {0x20, 0x00}},
                                                                             {"OWNER1", "TYPE_A", {0x81, 0x40}}});
    auto server = start(s);
    front_ends({server->name_port()});
    ASSERT_EQ(r.exsql(), 0) << r.message();
    const uint8_t* list = clt_main_reply(main())->type_list;
    ASSERT_NE(list, nullptr);
    // memcpy reads a native-order value from any alignment. The same expectations in both byte
    // orders show that the list is kept in the client's order.
    auto u16 = [&](size_t at) {
      uint16_t v;
      memcpy(&v, list + at, 2);
      return v;
    };
    // Layout as checked: the entry count at 0, then 80-byte entries from offset 2. Within an
    // entry, the name length is at 0, the name at 2, the type-name length at 32, the pad length at
    // 64 and the pad bytes at 66. "UTF-16LE" gives 8.
    EXPECT_EQ(u16(0), 2);
    EXPECT_EQ(u16(2), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list) + 4, 6), "MASTER");
    EXPECT_EQ(u16(2 + 32), 8);
    EXPECT_EQ(u16(2 + 64), 2);
    EXPECT_EQ(list[2 + 66], 0x20);
    EXPECT_EQ(list[2 + 67], 0x00);
    EXPECT_EQ(u16(2 + 80 + 64), 2);
    EXPECT_EQ(list[2 + 80 + 66], 0x81) << "pad bytes stay as received";
    EXPECT_EQ(list[2 + 80 + 67], 0x40);
    zk::request leave{"DISC"};
    leave.exsql();
    zk::context_scope context;
    if (clt_global.main != nullptr) clt_last_call_term(&r.area);
  }
}

// Expected to be refused with -733, the same code as the other inconsistent replies.
TEST_F(Connect, ATypeListBeyondTheReplyIsRefused) {
  marlo::script s;
  s.bodies[zk::kConnectFn] = marlo::connect_body_with_types(false, "1j", zk::kLevel26, {{"MASTER", "UTF-16LE", {0x20, 0x20}}}, 5);
  auto server = start(s);
  front_ends({server->name_port()});
  EXPECT_NE(r.exsql(), 0);
  EXPECT_EQ(r.sqlcode(), -733);
}

// The status part of a scripted body, found through its directory.
uint8_t* status_part(std::vector<uint8_t>& body) {
  // The directory entry at bytes 8 to 11, read high byte first, is the status part's offset in the
  // body.
  return body.data() + ((uint32_t{body[8]} << 24) | (uint32_t{body[9]} << 16) | (uint32_t{body[10]} << 8) | body[11]);
}

// The control block goes with the refused connection; the area keeps
// what the server said.
TEST_F(Connect, ARefusingServerGivesItsVersionUnlessItHasNone) {
  const struct {
    int32_t sqlcode;
    bool taken;
  } rows[] = {{-554, true}, {-984, false}};
  for (const auto& t : rows) {
    SCOPED_TRACE(t.sqlcode);
    marlo::script s;
    std::vector<uint8_t> body = marlo::reply_body(false, t.sqlcode, "28000", "KFPA11554-E refused");
    uint8_t* st = status_part(body);
    // The result byte at offset 5 and the 10-byte version from offset 6 are written into the
    // status part of a refusal.
    st[5] = 'F';
    memcpy(st + 6, "07-01-05  ", 10);
    st[29] = 0x42;
    s.bodies[zk::kConnectFn] = body;
    auto server = start(s);
    front_ends({server->name_port()});
    // Zeroed first, so a version that is not taken reads as ten zero bytes.
    memset(r.area.srvversion, 0, sizeof r.area.srvversion);
    EXPECT_EQ(r.exsql(), -10);
    EXPECT_EQ(r.area.result, 'F');
    // -554 hands over the server's version; -984 leaves the area's version zeroed.
    EXPECT_EQ(std::string(r.area.srvversion, 10), t.taken ? "07-01-05  " : std::string(10, '\0'));
  }
}

TEST_F(Connect, AnAcceptingServerGivesVersionAttributeAndItsStandardSqlstateAnswer) {
  const struct {
    uint32_t level;
    uint8_t answer;
  } rows[] = {{26, 'Y'}, {25, 0}};
  for (const auto& t : rows) {
    SCOPED_TRACE(t.level);
    marlo::script s;
    std::vector<uint8_t> body = marlo::connect_body(false, "1j", "07-02-00", zk::kPid, ~t.level);
    const uint32_t info = (uint32_t{body[28]} << 24) | (uint32_t{body[29]} << 16) | (uint32_t{body[30]} << 8) | body[31];
    // The byte at info + 22 is expected back as srv_attr 0x21, and info + 36 carries the 'Y'
    // answer.
    body[info + 22] = 0x21;
    body[info + 36] = 'Y';
    s.bodies[zk::kConnectFn] = body;
    auto server = start(s);
    front_ends({server->name_port()});
    // Set to 'Y' beforehand, to show the executor blanks it.
    r.area.mode = 'Y';
    EXPECT_EQ(r.exsql(), 0) << r.message();
    EXPECT_EQ(std::string(r.area.srvversion, 8), "07-02-00");
    EXPECT_EQ(r.area.mode, ' ') << "every executor blanks the mode byte";
    zk::context_scope context;
    ASSERT_NE(main(), nullptr);
    EXPECT_EQ(main()->srv_attr, 0x21);
    // Level 26 keeps the 'Y' answer; level 25 leaves 0.
    EXPECT_EQ(main()->std_sqlstate, t.answer);
    EXPECT_EQ(main()->trn_mode, 1);
    clt_close_link(&r.area);
    clt_last_call_term(&r.area);
  }
}

// The DISCONNECT reply's extension part: the trace area of the size the
// CONNECT reply announced, the length-prefixed block and the log text.
TEST_F(Connect, DisconnectKeepsTheBlocksOfItsExtensionPart) {
  marlo::script s = accepting();
  std::vector<uint8_t> body = marlo::reply_body(false, 0, "00000", "");
  // The extension part starts where the plain reply ends.
  const uint32_t ext = static_cast<uint32_t>(body.size());
  // Space for three offsets (12 bytes), the 400-byte trace area, a 4-byte length with "abc", and
  // "log" with its terminating zero: 423 bytes past ext.
  body.resize(ext + 12 + kDiscAreaSize + 4 + 3 + 4, 0);
  auto put = [&](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // Directory entry 28 points at the extension part.
  put(28, ext);
  // The first extension offset, 12, puts the trace area right after the three offsets.
  put(ext, 12);
  // Byte i holds i modulo 256, so the last byte, 399, is expected as 143.
  for (uint32_t i = 0; i < kDiscAreaSize; ++i) body[ext + 12 + i] = static_cast<uint8_t>(i);
  const uint32_t block = 12 + kDiscAreaSize;
  // block is 12 + 400 = 412: the length-prefixed block follows the trace area.
  put(ext + 4, block);
  put(ext + block, 3);
  memcpy(&body[ext + block + 4], "abc", 3);
  // The log text starts after the 4-byte length and the 3 bytes of "abc", at 419. Copying 4 bytes
  // includes its terminating zero.
  put(ext + 8, block + 7);
  memcpy(&body[ext + block + 7], "log", 4);
  // The total length goes in the first four bytes.
  put(0, static_cast<uint32_t>(body.size()));
  s.bodies[zk::kDisconnectFn] = body;
  auto server = start(s);
  front_ends({server->name_port()});
  ASSERT_EQ(r.exsql(), 0) << r.message();
  // The executor itself: the dispatcher releases the block after it.
  zk::request disc{"DISC"};
  zk::context_scope context;
  ASSERT_NE(main(), nullptr);
  main()->funccode = 14;
  // The executor is called directly, so the kept blocks can be checked before the control block is
  // released.
  EXPECT_EQ(clt_exec_disconnect(&disc.area), 0) << disc.message();
  EXPECT_EQ(count(*server, zk::kDisconnectFn), 1);
  const clt_reply_conn* kept = clt_main_reply(main());
  ASSERT_NE(kept->disc_trace, nullptr);
  EXPECT_EQ(kept->disc_trace[kDiscAreaSize - 1], static_cast<uint8_t>(kDiscAreaSize - 1));
  ASSERT_NE(kept->sqltrc, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept->sqltrc) + 4, 3), "abc");
  EXPECT_EQ(kept->errlog_flag, 'Y');
  EXPECT_STREQ(kept->errlog_text, "log");
}

}  // namespace
