// A whole connection over the second server protocol through the shipped
// library: CONNECT on the test server's name port, statements answered
// by its statement service, COMMIT, DISCONNECT; and the failures the
// protocol reports: a remote error, replies the client must refuse, a
// silent server, a lost one, a cancelled request.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "marlo_server.h"
#include "shipped_library.h"
#include "zk_harness.h"

namespace {


// The exact texts the client puts in the area's message on success and at end of rows; tests
// compare message() against them in full, so any change in wording fails them.
constexpr char kRdCompleted[] = "JXZ2000I . R. PROCESSING OF SQL COMPLETED";
constexpr char kNoRows[] = "JXZ2100I . R. NO ROWS SATISFYING SEARCH CONDITION";

// Seeds the server with table T: one non-nullable column N and the rows 7 and 8, so a scan after
// the tests insert 9 yields 7, 8, 9 in that order.
marlo::table numbers() {
  marlo::table t;
  t.name = "T";
  marlo::column c = marlo::column::of("N", 0xF0, 4);
  c.nullable = false;
  t.columns = {c};
  t.rows = {{marlo::cell::of("7")}, {marlo::cell::of("8")}};
  return t;
}

// One server and one loaded library per test; members are built in declaration order, so the
// temporary directory exists before the constructor points the trace file and client path into it,
// and the server is destroyed before that directory.
struct rd_session {
  zk::temp_dir dir;
  std::unique_ptr<marlo::server> server;
  shipped::library lib;

  // The client settings go into the environment before the server starts. PDNAMEPORT can only be
  // set after the server exists, since its port is known only then. rd.on is forced true whatever
  // the caller passed, and declare returns an empty string when the table is accepted.
  explicit rd_session(marlo::rd_options rd) {
    setenv("PDMEMTRCFILE", dir.file("pdmem.trc").c_str(), 1);
    setenv("PDCLTPATH", dir.path.c_str(), 1);
    setenv("PDHOST", "127.0.0.1", 1);
    setenv("PDAUTOCONNECT", "OFF", 1);
    setenv("PDSRVTYPE", "ZUM4", 1);
    unsetenv("PDFESHOST");
    unsetenv("PDSERVICEGRP");
    marlo::script s;
    rd.on = true;
    s.rd = rd;
    s.sql_service = true;
    EXPECT_EQ(s.tables.declare(numbers()), "");
    server = std::make_unique<marlo::server>(std::move(s));
    setenv("PDNAMEPORT", std::to_string(server->name_port()).c_str(), 1);
  }
  // Only these two are removed; the other variables set by the constructor stay set until the next
  // session overwrites them.
  ~rd_session() {
    unsetenv("PDSRVTYPE");
    unsetenv("PDNAMEPORT");
  }

  // Hands the request's area to the library's exsql and returns its code; sqlcode, sqlstate and
  // message are read back from that same area afterwards.
  int32_t run(zk::request& r) const { return lib.exsql(&r.area); }

  // The user and password are padded into their fixed-width fields by zk::blank. The completion
  // message is checked here, so callers only assert on the return code.
  int32_t connect() const {
    zk::request r{"CNCT"};
    zk::blank(r.area.authid, sizeof r.area.authid, "scott");
    zk::blank(r.area.passwd, sizeof r.area.passwd, "tiger");
    zk::blank(r.area.cnctbody, sizeof r.area.cnctbody, "");
    const int32_t rc = lib.exsql(&r.area);
    EXPECT_EQ(r.message(), kRdCompleted);
    return rc;
  }

  // Gives the function name of every request the server recorded, in arrival order, and checks
  // that each came in the rd form.
  std::vector<std::string> functions() const {
    std::vector<std::string> out;
    for (const marlo::request& q : server->requests()) {
      EXPECT_EQ(q.form, "rd");
      out.push_back(q.function);
    }
    return out;
  }
};

// A server whose answers after CONNECT go wrong as `how` says.
marlo::rd_options after_connect(marlo::rd_fault how) {
  // fault_after = 1 lets the first request, CONNECT, be answered normally and applies the fault
  // from the next request on, which is why each faulted test still expects connect() to return 0.
  marlo::rd_options rd;
  rd.how = how;
  rd.fault_after = 1;
  return rd;
}

// Sets the statement text, section and layout version on the request, then runs it through the
// session.
int32_t execute(const rd_session& s, const char* text, uint16_t section, zk::request& r) {
  r.statement(text);
  r.area.section = section;
  r.area.version = zk::kLayout;
  return s.run(r);
}

// A descriptor with room for two variables, and one int32 that the first variable points at; each
// single-row fetch overwrites value.
struct cursor {
  // Sized as the header up to sqlvar plus two SQLVAR entries and zero-filled, matching sqln = 2
  // set in open.
  zk::bytes list = zk::bytes(offsetof(SQLDA, sqlvar) + 2 * sizeof(SQLVAR), 0);
  int32_t value = 0;
  SQLDA* sqlda() { return reinterpret_cast<SQLDA*>(list.data()); }

  // Prepares the SELECT as statement S1 with this descriptor, binds one 4-byte variable to value,
  // then opens cursor C1 over S1. An ASSERT failing here returns only from open, so the calling
  // test carries on.
  void open(const rd_session& s, const char* select) {
    SQLDA* da = sqlda();
    memcpy(da->sqldaid, "SQLDA   ", 8);
    da->sqln = 2;
    zk::request prep{"SET "};
    zk::blank(prep.area.name2, sizeof prep.area.name2, "S1");
    prep.area.version = zk::kLayout;
    prep.statement(select);
    prep.area.sqliasda = da;
    ASSERT_EQ(s.run(prep), 0) << prep.message();
    da->sqld = 1;
    da->sqlvar[0].sqlcod = 0xF0;
    da->sqlvar[0].len.s.sqllen = 4;
    da->sqlvar[0].XDIM = 1;
    da->sqlvar[0].SQLDATA = &value;
    zk::request open{"OPEN"};
    zk::blank(open.area.name1, sizeof open.area.name1, "C1");
    zk::blank(open.area.name2, sizeof open.area.name2, "S1");
    open.area.version = zk::kLayout;
    ASSERT_EQ(s.run(open), 0) << open.message();
    EXPECT_EQ(open.message(), kRdCompleted);
  }

  // Fetches one row of C1 through the same descriptor. The message is copied out because the
  // request is local; the code is 0 for a row and 100 past the last row.
  int32_t fetch(const rd_session& s, std::string* message) {
    zk::request r{"FETC"};
    zk::blank(r.area.name1, sizeof r.area.name1, "C1");
    zk::blank(r.area.name2, sizeof r.area.name2, "S1");
    r.area.version = zk::kLayout;
    r.area.sqliasda = sqlda();
    const int32_t rc = s.run(r);
    *message = r.message();
    return rc;
  }
};

// Copies n bytes from offset at, keeping embedded NUL bytes; it checks no bounds, so callers
// assert the message size first.
std::string text_at(const zk::bytes& m, size_t at, size_t n) { return std::string(reinterpret_cast<const char*>(m.data() + at), n); }

TEST(ShippedSecondProtocol, AWholeConnectionRunsItsStatementsCommitsAndEnds) {
  // Plain FETCHes, block fetch, and a statement list that opens the
  // cursor itself: every completion in the protocol's words.
  const std::pair<const char*, const char*> settings[] = {{"PDBLKF", "1"}, {"PDBLKF", "4"}, {"PDCURSORLVL", "2"}};
  // Each setting gets a whole connection in a fresh session, set before the session so the client
  // sees it. An ASSERT failure leaves the variable set, because unsetenv at the loop's end is
  // skipped.
  for (const auto& [name, value] : settings) {
    SCOPED_TRACE(std::string(name) + "=" + value);
    setenv(name, value, 1);
    rd_session s({});
    ASSERT_TRUE(s.server->ok());
    ASSERT_EQ(s.lib.error(), "");
    // Counted after the server is up but before CONNECT, so once DISCONNECT is done the count must
    // settle back to it.
    const int sockets_before = zk::open_sockets();
    ASSERT_EQ(s.connect(), 0);

    zk::request insert{"AUXI"};
    ASSERT_EQ(execute(s, "INSERT INTO T (N) VALUES (9)", 4, insert), 0) << insert.message();
    EXPECT_EQ(insert.message(), kRdCompleted);
    cursor c;
    c.open(s, "SELECT * FROM T");
    std::string message;
    // The seeded 7 and 8 come first, then the inserted 9; the fourth fetch must return 100.
    for (int32_t expected : {7, 8, 9}) {
      ASSERT_EQ(c.fetch(s, &message), 0) << message;
      EXPECT_EQ(c.value, expected);
      EXPECT_EQ(message, kRdCompleted);
    }
    EXPECT_EQ(c.fetch(s, &message), 100);
    EXPECT_EQ(message, kNoRows);
    zk::request close{"CLOS"};
    zk::blank(close.area.name1, sizeof close.area.name1, "C1");
    close.area.version = zk::kLayout;
    EXPECT_EQ(s.run(close), 0) << close.message();
    zk::request commit{"CMIT"};
    EXPECT_EQ(s.run(commit), 0) << commit.message();
    EXPECT_EQ(commit.message(), kRdCompleted);
    EXPECT_EQ(commit.sqlstate(), "00000");
    zk::request leave{"DISC"};
    EXPECT_EQ(s.run(leave), 0) << leave.message();
    EXPECT_EQ(zk::sockets_settled_at(sockets_before), sockets_before);
    // Two seeded rows plus the inserted one: the INSERT is still in the table after DISCONNECT, so
    // the COMMIT took effect at the server.
    EXPECT_EQ(s.server->tables().find("T")->rows.size(), 3u);

    const std::vector<std::string> seen = s.functions();
    // At least four, because the tail below takes the last four entries.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), "p_f_sqa_cconnect");
    // DISCONNECT commits first, then ends with the end-of-disconnect message.
    const std::vector<std::string> tail(seen.end() - 4, seen.end());
    // The explicit CMIT, the commit DISCONNECT sends first, the disconnect itself, then a request
    // with an empty function name for the end-of-disconnect message.
    EXPECT_EQ(tail, (std::vector<std::string>{"p_f_sqa_ccommit", "p_f_sqa_ccommit", "p_f_sqa_cdisconnect", ""}));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "p_f_sqa_cfetch"), seen.end());

    // The connect message names the client and carries the identifier in plain text.
    const zk::bytes m = s.server->requests().front().message;
    // The last check reads 32 bytes from offset 216, so the message needs 216 + 32 = 248 bytes.
    ASSERT_GE(m.size(), 248u);
    EXPECT_EQ(text_at(m, 96, 13), std::string("Marlo Client\0", 13));
    EXPECT_EQ(text_at(m, 128, 4), "2804");
    EXPECT_EQ(text_at(m, 152, 5), "SCOTT");
    EXPECT_EQ(m[91], 5);
    EXPECT_EQ(text_at(m, 216, 32), std::string(32, ' '));
    unsetenv(name);
  }
}

// An array FETCH takes the rows in one statement message whose size block
// carries the sums of its variable, times the array count.
TEST(ShippedSecondProtocol, AnArrayFetchCarriesTheSizeSumsOfItsRows) {
  // The client's return code for an array FETCH of three rows, and the size block its message
  // carries.
  rd_session s({});
  ASSERT_TRUE(s.server->ok());
  ASSERT_EQ(s.connect(), 0);
  zk::request insert{"AUXI"};
  ASSERT_EQ(execute(s, "INSERT INTO T (N) VALUES (9)", 4, insert), 0) << insert.message();
  cursor c;
  c.open(s, "SELECT * FROM T");
  // SQLDATA is moved from value to a three-slot array, and fetchrows = 3 asks for all three rows
  // in one FETCH.
  int32_t values[3] = {};
  SQLDA* da = c.sqlda();
  da->sqlvar[0].SQLDATA = values;
  zk::request r{"FETC"};
  zk::blank(r.area.name1, sizeof r.area.name1, "C1");
  zk::blank(r.area.name2, sizeof r.area.name2, "S1");
  r.area.version = zk::kLayout;
  r.area.fetchrows = 3;
  r.area.sqliasda = da;
  ASSERT_EQ(s.run(r), 0) << r.message();
  EXPECT_EQ(std::vector<int32_t>(values, values + 3), (std::vector<int32_t>{7, 8, 9}));
  const std::vector<marlo::request> seen = s.server->requests();
  ASSERT_EQ(seen.back().function, "p_f_sqa_cfetch");
  const zk::bytes& m = seen.back().message;
  // Covers every byte read below, up to m[163].
  ASSERT_GE(m.size(), 168u);
  // "*HRH" at 88 leads 80 bytes on to the request, past the size block at 64.
  EXPECT_EQ(m[88 + 35], 80);
  EXPECT_EQ(m[88 + 47], 64);
  EXPECT_EQ(m[152 + 3], 16);
  // Big-endian 32-bit value from bytes 160 to 163; expected 3 rows × 4 bytes = 12. The first byte
  // is cast to uint32 so the shift by 24 stays unsigned.
  const uint32_t fixed = static_cast<uint32_t>(m[160]) << 24 | m[161] << 16 | m[162] << 8 | m[163];
  EXPECT_EQ(fixed, 3u * 4u);
  zk::request leave{"DISC"};
  EXPECT_EQ(s.run(leave), 0) << leave.message();
}

// Each bad answer to a statement: the SQLCODE and message; the link is
// closed and the next request finds the connection gone.
struct failure_case {
  const char* what;
  marlo::rd_fault how;
  int32_t sqlcode;
  const char* message;  // null: the client's own error of the reply check
};

TEST(ShippedSecondProtocol, ARemoteErrorOrAReplyTheClientRefusesEndsTheLink) {
  // The fault hits the first INSERT, the request after CONNECT; exsql returns -10 and the area
  // carries the case's SQLCODE.
  const failure_case cases[] = {
      {"remote error", marlo::rd_fault::remote_error, -874, "JXZ1874I . R. DBS ERROR,TEXT=REMOTE TABLE IS LOCKED"},
      {"block 1 at 0", marlo::rd_fault::offset_zero, -720, nullptr},
      {"block 1 at 0xFFFF", marlo::rd_fault::offset_ffff, -720, nullptr},
      {"length above the buffer", marlo::rd_fault::oversize, -720, nullptr},
  };
  for (const failure_case& fc : cases) {
    SCOPED_TRACE(fc.what);
    rd_session s(after_connect(fc.how));
    ASSERT_TRUE(s.server->ok());
    ASSERT_EQ(s.connect(), 0);
    zk::request insert{"AUXI"};
    EXPECT_EQ(execute(s, "INSERT INTO T (N) VALUES (9)", 4, insert), -10);
    EXPECT_EQ(insert.sqlcode(), fc.sqlcode);
    EXPECT_EQ(insert.sqlstate(), "R0000");
    // For the client's own error only the start of the message is checked: rfind at position 0
    // returning 0 means the message starts with that prefix.
    if (fc.message != nullptr) {
      EXPECT_EQ(insert.message(), fc.message);
    } else {
      EXPECT_EQ(insert.message().rfind("KFPA11720-E Error occurred in Marlo/client, inf1=", 0), 0u) << insert.message();
    }
    // The link is gone, so this INSERT fails with -563 without being sent: the server still has
    // just CONNECT and the first INSERT.
    zk::request again{"AUXI"};
    execute(s, "INSERT INTO T (N) VALUES (10)", 4, again);
    EXPECT_EQ(again.sqlcode(), -563);
    EXPECT_EQ(s.server->requests().size(), 2u);
  }
}

// ROLLBACK RELEASE rolls back first; when that fails nothing more is sent.
TEST(ShippedSecondProtocol, ADisconnectWhoseRollbackFailsSendsNoDisconnect) {
  // The fault hits the rollback, the request after CONNECT; the recorded list must end there, so
  // no disconnect was sent.
  rd_session s(after_connect(marlo::rd_fault::remote_error));
  ASSERT_TRUE(s.server->ok());
  ASSERT_EQ(s.connect(), 0);
  zk::request leave{"DISR"};
  s.run(leave);
  EXPECT_EQ(leave.sqlcode(), -874);
  EXPECT_EQ(s.functions(), (std::vector<std::string>{"p_f_sqa_cconnect", "p_f_sqa_crollback"}));
}

TEST(ShippedSecondProtocol, ASilentServerTimesOutAtPdcwaittimeAndALostOneIsReportedAsSet) {
  {
    // The shortest wait the setting takes, waited out whole; the counting
    // of the wait's rounds is the socket tests' own.
    setenv("PDCWAITTIME", "1", 1);
    // The 900 ms lower bound shows the client really waited for the reply rather than failing at
    // once.
    rd_session s(after_connect(marlo::rd_fault::silent));
    ASSERT_TRUE(s.server->ok());
    ASSERT_EQ(s.connect(), 0);
    zk::request insert{"AUXI"};
    const auto start = std::chrono::steady_clock::now();
    execute(s, "INSERT INTO T (N) VALUES (9)", 4, insert);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(insert.sqlcode(), -732);
    EXPECT_EQ(insert.message(), "KFPA11732-E Time over, no response from Marlo");
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    // Skipped if an ASSERT above fails, leaving PDCWAITTIME set.
    unsetenv("PDCWAITTIME");
  }
  // The server drops the link after CONNECT; PDRDNETERR722 decides which of the two communication
  // errors the client reports.
  for (const char* setting : {"NO", "YES"}) {
    SCOPED_TRACE(setting);
    setenv("PDRDNETERR722", setting, 1);
    rd_session s(after_connect(marlo::rd_fault::hang_up));
    ASSERT_TRUE(s.server->ok());
    ASSERT_EQ(s.connect(), 0);
    zk::request insert{"AUXI"};
    execute(s, "INSERT INTO T (N) VALUES (9)", 4, insert);
    // Only the first letter is tested, which is enough to tell YES from NO.
    if (setting[0] == 'Y') {
      EXPECT_EQ(insert.sqlcode(), -722);
      EXPECT_EQ(insert.message(), "KFPA11722-E Communication error occurred, reason=SERVER PROCESS DOWN");
    } else {
      EXPECT_EQ(insert.sqlcode(), -723);
      EXPECT_EQ(insert.message(), "KFPA11723-E Communication error occurred, reason=NETWORK");
    }
  }
  // Unset once after the loop; each iteration overwrites the value first.
  unsetenv("PDRDNETERR722");
}

TEST(ShippedSecondProtocol, AnAbortWhileTheServerIsSilentCancelsTheRequest) {
  rd_session s(after_connect(marlo::rd_fault::silent));
  ASSERT_TRUE(s.server->ok());
  ASSERT_EQ(s.connect(), 0);
  // Looks up p_rdb_abort in the loaded library as a function taking nothing and returning int32.
  auto abort_call = s.lib.export_of<int32_t()>("p_rdb_abort");
  ASSERT_NE(abort_call, nullptr);
  zk::request insert{"AUXI"};
  // The INSERT runs on its own thread because against a silent server it blocks; the lambda
  // captures s and insert by reference, which holds since the thread is joined before either goes
  // out of scope.
  std::thread caller([&] { execute(s, "INSERT INTO T (N) VALUES (9)", 4, insert); });
  // Polls up to 500 × 10 ms = 5 s until the server has recorded two requests, CONNECT and the
  // INSERT, so the abort comes after the INSERT reached the server; the extra 100 ms gives the
  // caller time to be waiting on the reply.
  for (int i = 0; i < 500 && s.server->requests().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The abort call returns 0, and the blocked INSERT then returns with -735.
  EXPECT_EQ(abort_call(), 0);
  caller.join();
  EXPECT_EQ(insert.sqlcode(), -735);
  EXPECT_EQ(insert.message(), "KFPA11735-E FES(SDS) canceled");
}

}  // namespace
