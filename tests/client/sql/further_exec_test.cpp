// The smaller executors through the exports against the test server:
// SET OPTION, server information, the RD-node requests, SET SESSION
// AUTHORIZATION, JAR files, EXECUTE UTL and the CCMD that follows a
// finished statement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CLTCLINF.h"
#include "CLTCNTL.h"
#include "CLTLIBCT.h"
#include "CLTSQLSC.h"
#include "marlo_replies.h"
#include "marlo_server.h"
#include "zk_bytes.h"
#include "zk_harness.h"

namespace {

// Function names under which the test server records each request; seen() filters the recorded
// requests by these names.
constexpr char kJarInstallFn[] = "p_f_sqa_cjar_install";
constexpr char kJarRemoveFn[] = "p_f_sqa_cjar_uninst";
constexpr char kUtlFn[] = "p_f_sqa_cexecute_utl";
constexpr char kSrvinfFn[] = "p_f_sqa_csvrinf";
// JAR data goes out in blocks of at most kBlock bytes, so a file of 2 * kBlock + 1 bytes gives
// blocks of kBlock, kBlock and 1.
constexpr uint32_t kBlock = 102400;
// Offsets into each JAR request's data: the kind word at 4, the data length at 8, the big-endian
// 16-bit name length at 44 and the name at 46. The word at 12 gives where the data starts.
constexpr uint32_t kJarFirstBlockMark = 16;  // the first block's kind word
constexpr uint32_t kJarDataLen = 8;
constexpr uint32_t kJarKind = 4;
constexpr uint32_t kJarNameLen = 44;
constexpr uint32_t kJarName = 46;
// Size of the server information area that p_rdb_srvinf fills.
constexpr size_t kSrvinfSize = 512;

// Every setting connect() may set; TearDown unsets each so that no test inherits another's
// environment.
const std::vector<const char*> kFurtherExecSettings = {"PDMEMTRCFILE", "PDHOST", "PDFESHOST", "PDSERVICEGRP", "PDAUTOCONNECT"};

class Further : public ::testing::Test {
 protected:
  zk::temp_dir dir;
  std::unique_ptr<marlo::server> server;

  // DISC is sent whether or not connect() succeeded, and its result is not checked.
  void TearDown() override {
    zk::request leave{"DISC"};
    leave.exsql();
    for (const char* name : kFurtherExecSettings) unsetenv(name);
  }

  // Starts the server with the bodies given and connects to it.
  void connect(marlo::script s) {
    // The library reads these settings when it connects, so they must be set before the CNCT
    // request below.
    setenv("PDMEMTRCFILE", dir.file("pdmem.trc").c_str(), 1);
    setenv("PDSERVICEGRP", zk::kGroup, 1);
    setenv("PDHOST", "127.0.0.1", 1);
    setenv("PDAUTOCONNECT", "OFF", 1);
    // The script is given the service group and a connect reply before the server is built from
    // it, because the server takes the script by move.
    s.services.push_back(zk::kGroup);
    s.bodies[zk::kConnectFn] = marlo::connect_body(false, "1j", "07-02-00", 777, zk::kLevel26);
    server = std::make_unique<marlo::server>(std::move(s));
    ASSERT_TRUE(server->ok());
    // PDFESHOST can only be set once the server is running, since the name port is known only
    // then.
    setenv("PDFESHOST", ("127.0.0.1:" + std::to_string(server->name_port())).c_str(), 1);
    zk::request r{"CNCT"};
    zk::blank(r.area.authid, sizeof r.area.authid, "scott");
    zk::blank(r.area.passwd, sizeof r.area.passwd, "tiger");
    zk::blank(r.area.cnctbody, sizeof r.area.cnctbody, "");
    ASSERT_EQ(r.exsql(), 0) << r.message();
  }

  // Returns copies of the recorded requests for one function, in recorded order; tests compare
  // counts before and after a call to isolate that call's requests.
  std::vector<marlo::request> seen(const std::string& function) const {
    std::vector<marlo::request> out;
    for (const marlo::request& q : server->requests()) {
      if (q.function == function) out.push_back(q);
    }
    return out;
  }

  // Bytes cycle through 23 letters (byte 23 is 'a' again), so blocks reassembled out of order or
  // at the wrong offset do not compare equal. The data is also returned for that comparison.
  std::string write_file(const std::string& name, size_t size) const {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 23);
    std::ofstream(dir.file(name), std::ios::binary) << data;
    return data;
  }
};

// Runs SET OPTION through p_rdb_setopt on the connection the fixture opened. The request carries a
// four-blank code because the export supplies the function itself. One p_f_sqa_csetopt request
// must reach the server, and optvalue must read 0 afterwards.
TEST_F(Further, SetOptionFillsTheSqlcaAndLeavesNoOptionInTheArea) {
  connect(marlo::script{});
  zk::request r{"    "};
  EXPECT_EQ(p_rdb_setopt(1, &r.area), 0) << r.message();
  EXPECT_EQ(r.sqlcode(), 0);
  EXPECT_EQ(r.sqlstate(), "00000");
  EXPECT_EQ(r.area.optvalue, 0u);
  EXPECT_EQ(seen("p_f_sqa_csetopt").size(), 1u);
}

// The ODBC variant runs on the driver's own connection.
TEST_F(Further, OdbcSetOptionRunsOnTheDriversConnection) {
  connect(marlo::script{});
  // p_rdb_initodbc yields the driver context. CNCT through exodbc on that buffer makes the
  // connection the driver's, and the same buffer is passed to p_rdb_odbsetopt.
  void* handle = nullptr;
  ASSERT_EQ(p_rdb_initodbc(0, &handle), 0);
  rdb_odbc_buf odbc{};
  odbc.ctxhandle = handle;
  zk::request cnct{"CNCT"};
  zk::blank(cnct.area.authid, sizeof cnct.area.authid, "scott");
  zk::blank(cnct.area.passwd, sizeof cnct.area.passwd, "tiger");
  zk::blank(cnct.area.cnctbody, sizeof cnct.area.cnctbody, "");
  ASSERT_EQ(cnct.exodbc(&odbc), 0) << cnct.message();
  zk::request r{"    "};
  EXPECT_EQ(p_rdb_odbsetopt(0, 1, &r.area, &odbc), 0) << r.message();
  EXPECT_EQ(r.sqlcode(), 0);
  EXPECT_EQ(r.area.optvalue, 0u);
  EXPECT_EQ(seen("p_f_sqa_csetopt").size(), 1u);
  // The driver's connection is closed before p_rdb_termodbc releases its context.
  zk::request leave{"DISC"};
  leave.exodbc(&odbc);
  EXPECT_EQ(p_rdb_termodbc(0, handle), 0);
}

TEST_F(Further, ServerInformationFillsExactly512BytesAndAShortPartIsRefused) {
  // Bytes 0 to 255 repeat twice, so a shifted or partial copy shows up.
  std::vector<uint8_t> info(kSrvinfSize);
  for (size_t i = 0; i < info.size(); ++i) info[i] = static_cast<uint8_t>(i);
  marlo::script s;
  s.bodies[kSrvinfFn] = marlo::srvinf_body(false, info);
  connect(s);
  // Eight guard bytes of 0xEE past the 512 show that no more than 512 bytes are written.
  std::vector<uint8_t> buffer(kSrvinfSize + 8, 0xEE);
  zk::request r{"    "};
  r.area.srvinfbuf = buffer.data();
  EXPECT_EQ(p_rdb_srvinf(1, &r.area), 0) << r.message();
  EXPECT_TRUE(std::equal(info.begin(), info.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + kSrvinfSize, buffer.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(Further, AServerInformationPartShorterThan512BytesIsRefused) {
  marlo::script s;
  // A part of 511 bytes must give -10 and SQLCODE -733, and must leave the caller's buffer
  // untouched, so nothing is copied partially.
  s.bodies[kSrvinfFn] = marlo::srvinf_body(false, std::vector<uint8_t>(kSrvinfSize - 1, 1));
  connect(s);
  std::vector<uint8_t> buffer(kSrvinfSize, 0xEE);
  zk::request r{"    "};
  r.area.srvinfbuf = buffer.data();
  EXPECT_EQ(p_rdb_srvinf(1, &r.area), -10);
  EXPECT_EQ(r.sqlcode(), -733);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xEE; }));
}

// Items 9 to 11 ask the server once per connection, on an area of the
// library's own.
TEST_F(Further, ClientInformationAsksTheServerOncePerConnection) {
  std::vector<uint8_t> info(kSrvinfSize, 0);
  // Items 9 and 10 return the bytes at these two positions of the server information, each with
  // length 1.
  info[CLT_SRVINF_BYTE26] = 3;
  info[CLT_SRVINF_BYTE27] = 'Y';
  marlo::script s;
  s.bodies[kSrvinfFn] = marlo::srvinf_body(false, info);
  connect(s);
  struct row {
    int16_t item;
    int16_t length;
    uint8_t first;  // the answer's first byte
  };
  // Item 11 answers with length 4, and its value is not checked. Item 9 is asked again at the end
  // so that the single p_f_sqa_csvrinf request shows that the answer was kept.
  const row rows[] = {{9, 1, 3}, {10, 1, 'Y'}, {11, 4, 0}, {9, 1, 3}};
  for (const row& t : rows) {
    SCOPED_TRACE(t.item);
    // Filled with 0xFF so that a written byte is visible.
    uint8_t value[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    int16_t length = 0;
    EXPECT_EQ(p_rdb_get_CltInf(t.item, sizeof value, &length, value), 0);
    EXPECT_EQ(length, t.length);
    if (t.length == 1) {
      EXPECT_EQ(value[0], t.first);
    }
  }
  EXPECT_EQ(seen(kSrvinfFn).size(), 1u);
}

TEST_F(Further, RdNodeRequestsReachTheirFunctions) {
  connect(marlo::script{});
  // Each code names a different function, so every count is 1 even though seen() counts the whole
  // connection.
  const std::pair<const char*, const char*> cases[] = {
      {"RNCN", "p_f_sqa_ccnct_rdnode"}, {"RNDS", "p_f_sqa_cdisc_rdnode"}, {"RNSC", "p_f_sqa_cset_connect"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    zk::request r{c.first};
    EXPECT_EQ(r.exsql(), 0) << r.message();
    EXPECT_EQ(seen(c.second).size(), 1u);
  }
  // clt_global may only be read under the context. After the three requests, connect_kind reads 2.
  zk::context_scope context;
  EXPECT_EQ(clt_main_req(clt_global.main)->connect_kind, 2);
}

// The identity the server gives back goes with the next requests.
TEST_F(Further, SessionAuthorizationKeepsTheIdentityTheServerReturns) {
  marlo::script s;
  // The server answers with the identity NEWUSER and a 30-byte password of 0x55 bytes; both must
  // end up in clt_global's runtime identity.
  s.bodies["p_f_sqa_cset_session"] = marlo::identity_body(false, "NEWUSER", std::vector<uint8_t>(30, 0x55));
  connect(s);
  zk::request r{"SAUH"};
  zk::blank(r.area.authid, sizeof r.area.authid, "other");
  zk::blank(r.area.passwd, sizeof r.area.passwd, "pw");
  EXPECT_EQ(r.exsql(), 0) << r.message();
  zk::context_scope context;
  const auto* identity = reinterpret_cast<const clt_req_identity*>(clt_global.runtime.identity);
  EXPECT_STREQ(identity->plain_id, "NEWUSER");
  EXPECT_EQ(identity->password[0], 0x55);
  // sess_auth is set to 'Y' once SET SESSION AUTHORIZATION has succeeded.
  EXPECT_EQ(clt_main_req(clt_global.main)->sess_auth, 'Y');
}

TEST_F(Further, JarFilesGoOutInNumberedBlocks) {
  connect(marlo::script{});
  struct row {
    const char* text;  // as the statement names it
    const char* file;
    size_t size;
    std::vector<uint32_t> blocks;
  };
  // A quoted full path: the name sent in the first block is still just q.jar, without quotes or
  // directory.
  const std::string quoted = "'" + dir.file("q.jar") + "'";
  const row rows[] = {
      {"e.jar", "e.jar", 0, {}},
      {"one.jar", "one.jar", kBlock, {kBlock}},
      {"three.jar", "three.jar", 2 * kBlock + 1, {kBlock, kBlock, 1}},
      {quoted.c_str(), "q.jar", 5, {5}},
  };
  char back[PATH_MAX];
  ASSERT_NE(getcwd(back, sizeof back), nullptr);
  // The other rows name their files relative to the current directory, so the test runs inside the
  // temporary directory and returns to the old one afterwards.
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  for (const row& t : rows) {
    SCOPED_TRACE(t.text);
    const std::string data = write_file(t.file, t.size);
    // Earlier rows' requests are counted here and erased below, so only this row's blocks are
    // checked.
    const size_t before = seen(kJarInstallFn).size();
    zk::request r{"JARI"};
    r.statement(t.text);
    EXPECT_EQ(r.exsql(), 0) << r.message();
    std::vector<marlo::request> sent = seen(kJarInstallFn);
    sent.erase(sent.begin(), sent.begin() + static_cast<long>(before));
    // An empty file sends no request at all, as the row with no blocks expects.
    ASSERT_EQ(sent.size(), t.blocks.size());
    std::string received;
    for (size_t i = 0; i < sent.size(); ++i) {
      const std::vector<uint8_t>& d = sent[i].data;
      ASSERT_GE(d.size(), 16u);
      // Only the first block carries the mark 16 in its kind word; every later block has 0.
      EXPECT_EQ(get_be32(d.data() + kJarKind), i == 0 ? kJarFirstBlockMark : 0u);
      EXPECT_EQ(get_be32(d.data() + kJarDataLen), t.blocks[i]);
      // The data is taken from the offset held at 12 and for the length held at 8, then appended
      // so the whole file can be compared.
      const uint32_t at = get_be32(d.data() + 12);
      received.append(reinterpret_cast<const char*>(d.data()) + at, get_be32(d.data() + kJarDataLen));
      if (i == 0) {
        const uint16_t n = static_cast<uint16_t>(d[kJarNameLen] << 8 | d[kJarNameLen + 1]);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data()) + kJarName, n), t.file);
      }
    }
    EXPECT_EQ(received, data);
  }
  ASSERT_EQ(chdir(back), 0);
}

// Removal never reads the file, so a missing file still sends one p_f_sqa_cjar_uninst request.
// Installing a JAR or CLIB fails at open with errno 2 and sends nothing.
TEST_F(Further, RemovalSendsOneRequestAndAMissingFileIsReportedBeforeSending) {
  connect(marlo::script{});
  zk::request remove{"JARU"};
  remove.statement(dir.file("absent.jar"));
  EXPECT_EQ(remove.exsql(), 0) << remove.message();
  EXPECT_EQ(seen(kJarRemoveFn).size(), 1u);

  for (const char* code : {"JARI", "CLIN"}) {
    SCOPED_TRACE(code);
    zk::request install{code};
    install.statement(dir.file("absent.jar"));
    EXPECT_EQ(install.exsql(), -10);
    EXPECT_EQ(install.sqlcode(), -824);
    // Each install code is expected to name its own kind of file in the message.
    const std::string kind = code[0] == 'J' ? "JAR" : "CLIB";
    EXPECT_EQ(install.message(), "KFPA11824-E " + kind + " file access error occurred, file name=" +
                                     dir.file("absent.jar") + ", func=open, errno=2");
  }
  EXPECT_EQ(seen(kJarInstallFn).size(), 0u);
  EXPECT_EQ(seen("p_f_sqa_clib_install").size(), 0u);
}

// The three variables of EXECUTE UTL: statement, output file, result.
struct utl_vars {
  // Storage for an SQLDA header and three SQLVARs, reached through get().
  std::vector<uint8_t> storage = std::vector<uint8_t>(offsetof(SQLDA, sqlvar) + 3 * sizeof(SQLVAR));
  // Statement and file name are stored with a 2-byte length in host byte order before the text;
  // sqllen is the room after that length.
  uint8_t stmt[64] = {};
  uint8_t file[256] = {};
  // Preset to -1, so that the 42 the server returns is seen to be written.
  int32_t result = -1;

  explicit utl_vars(const std::string& path) {
    SQLDA* da = get();
    // sqln gives the room and sqld the number used; both are 3.
    da->sqln = da->sqld = 3;
    const std::string text = "UTIL";
    set(da->sqlvar[0], 0xC0, sizeof stmt - 2, stmt, text);
    set(da->sqlvar[1], 0xC0, sizeof file - 2, file, path);
    // The result variable: code 0xF0, 4 bytes, pointing at result.
    da->sqlvar[2].sqlcod = 0xF0;
    da->sqlvar[2].XDIM = 1;
    da->sqlvar[2].len.s.sqllen = 4;
    da->sqlvar[2].SQLDATA = &result;
  }
  static void set(SQLVAR& v, uint8_t code, int16_t len, uint8_t* data, const std::string& value) {
    v.sqlcod = code;
    v.XDIM = 1;
    v.len.s.sqllen = len;
    const auto n = static_cast<uint16_t>(value.size());
    // The length is copied in host byte order, not big-endian.
    memcpy(data, &n, sizeof n);
    memcpy(data + 2, value.data(), n);
    v.SQLDATA = data;
  }
  SQLDA* get() { return reinterpret_cast<SQLDA*>(storage.data()); }
};

TEST_F(Further, ExecuteUtlReplacesTheOutputFileAndGivesTheResult) {
  marlo::script s;
  const std::string output = "line 1\r\nline 2\n";
  s.bodies[kUtlFn] = marlo::eutl_body(false, 42, output);
  connect(s);
  const std::string path = dir.file("out.txt");
  // The old file of 1000 bytes is longer than the output, so a file that was overwritten in place
  // instead of replaced would keep a tail of x.
  std::ofstream(path) << std::string(1000, 'x');
  utl_vars vars(path);
  zk::request r{"EUTL"};
  r.area.sqliasda = vars.get();
  EXPECT_EQ(r.exsql(), 0) << r.message();
  EXPECT_EQ(vars.result, 42);
  std::ifstream in(path, std::ios::binary);
  // Read back in binary so that the \r\n and \n pass through unchanged and must match byte for
  // byte.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), output);
}

TEST_F(Further, ExecuteUtlIntoAnUnwritableFolderIsReported) {
  marlo::script s;
  s.bodies[kUtlFn] = marlo::eutl_body(false, 1, "text");
  connect(s);
  // The folder does not exist, so the open fails with errno 2. The call must give -10 and SQLCODE
  // -1800.
  utl_vars vars(dir.file("missing/out.txt"));
  zk::request r{"EUTL"};
  r.area.sqliasda = vars.get();
  EXPECT_EQ(r.exsql(), -10);
  EXPECT_EQ(r.sqlcode(), -1800);
  EXPECT_EQ(r.message(), "KFPA19800-E Output file open error occurred in EXECUTE UTL statment, errno=2");
}

TEST_F(Further, AFinishedStatementContinuesWithCcmd) {
  marlo::script s;
  // The OPEN reply has the finished flag at status byte 16, so the client follows it with one
  // CCMD.
  s.bodies["p_f_sqa_copen"] = marlo::with_status_flag(false, marlo::reply_body(false, 0, "00000", ""),
                                                      marlo::kStatusByte16, marlo::kStatusFinished);
  connect(s);
  zk::request r{"OPEN"};
  r.statement("SELECT 1");
  EXPECT_EQ(r.exsql(), 0) << r.message();
  EXPECT_EQ(seen("p_f_sqa_cccmd").size(), 1u);
  zk::request again{"OPEN"};
  again.statement("SELECT 1");
  EXPECT_EQ(again.exsql(), 0) << again.message();
  // A second finished OPEN brings a second CCMD, one per finished statement.
  EXPECT_EQ(seen("p_f_sqa_cccmd").size(), 2u);
}

}  // namespace
