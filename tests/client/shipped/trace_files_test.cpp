// The shipped library writes its SQL trace, WRITE LINE and access-path
// files from what the test server sends, with servers of either byte order;
// its error log ties a failed request to the SQL trace's line of it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "marlo_server.h"
#include "shipped_library.h"
#include "zk_harness.h"

namespace {

// Columns of the SQL trace's request line.
constexpr size_t kTraceCounterAt = 18, kTraceCounterWidth = 6, kTraceCodeAt = 25, kTraceEndAt = 59,
                 kTraceOptionAt = 72;
constexpr char kWriteLine[] = "line one\nline two\n";
constexpr char kOptimizer[] = "optimizer text\n";
constexpr char kExecution[] = "execution text\n";
// The access-path record in the file is this data behind a `kCinfHead`-byte head: 24 + 160 = 184
// bytes.
constexpr size_t kAccessPathSize = 160;
// Every statistics word is 3 except the item-level word set below. The trace check later expects
// `HJMAX(3)`, `HJCMC(3)` and `HJHTC(3)`.
constexpr size_t kStatisticsWords = 108;
constexpr uint16_t kTraceSection = 7;
constexpr size_t kCinfHead = 24;
constexpr size_t kItemLevelWord = 84;  // the record's item level
constexpr uint32_t kItemLevelHashJoin = 21;

// A missing file yields an empty string, which the pair test relies on when it records the
// contents before a request.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads the 4 bytes at `at` in the given order. For example, bytes 00 00 00 07 give 7 big-endian
// but 0x07000000 little-endian. The byte that is shifted by 24 is cast to unsigned so that the
// shift does not go into the sign bit of an int. The caller must keep `at + 4` within the string.
uint32_t word(const std::string& s, size_t at, bool little_endian) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data() + at);
  return little_endian ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24)
                       : (static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}

// The settings that reach the test server and a script with one table.
marlo::script connectable(const zk::temp_dir& dir) {
  // These are set before a `trace_session` builds the library; PDFESHOST follows in `connect`,
  // once the server's port is known.
  setenv("PDMEMTRCFILE", dir.file("pdmem.trc").c_str(), 1);
  setenv("PDCLTPATH", dir.path.c_str(), 1);
  setenv("PDSERVICEGRP", zk::kGroup, 1);
  setenv("PDHOST", "127.0.0.1", 1);
  setenv("PDAUTOCONNECT", "OFF", 1);
  marlo::script s;
  s.services.push_back(zk::kGroup);
  s.sql_service = true;
  marlo::table t;
  t.name = "T1";
  t.columns.push_back(marlo::column::of("C1", 0xF0, 4, 0, 0));
  // `declare` returns an empty string on success; EXPECT reports a refusal but still lets the test
  // go on.
  EXPECT_EQ(s.tables.declare(t), "");
  return s;
}

// The test server and the shipped library, connected.
struct trace_session {
  // `server` is declared before `lib`, so it is built first and outlives the library when the
  // session is destroyed.
  marlo::server server;
  shipped::library lib;
  explicit trace_session(marlo::script s) : server(std::move(s)) {}
  // An ASSERT failing inside this helper only returns from the helper, so each caller checks
  // `HasFatalFailure` right after calling it.
  void connect() const {
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(lib.error(), "");
    // This can only be set here, because the name port exists once the server has started.
    setenv("PDFESHOST", ("127.0.0.1:" + std::to_string(server.name_port())).c_str(), 1);
    zk::request cn{"CNCT"};
    zk::blank(cn.area.authid, sizeof cn.area.authid, "scott");
    zk::blank(cn.area.passwd, sizeof cn.area.passwd, "tiger");
    zk::blank(cn.area.cnctbody, sizeof cn.area.cnctbody, "");
    ASSERT_EQ(lib.exsql(&cn.area), 0) << cn.message();
  }
};

struct server_case {
  bool little_endian;
  // In the cut case the trace file ends with an extra `** PDWRTLNCOMSZ over **` line.
  bool cut;  // the server cut the WRITE LINE output
};

class ShippedTraceFiles : public ::testing::TestWithParam<server_case> {};

// One DELETE between CONNECT and DISCONNECT must fill all three outputs: the SQL trace, the WRITE
// LINE file and the access-path file, in the byte order of the parameter.
TEST_P(ShippedTraceFiles, OneConnectionWritesTheSqlTraceWriteLineAndAccessPathPairs) {
  const bool little_endian = GetParam().little_endian;
  zk::temp_dir dir;
  const std::string apinf_dir = dir.file("apinf");
  ASSERT_EQ(mkdir(apinf_dir.c_str(), 0700), 0);
  marlo::script s = connectable(dir);
  setenv("PDSQLTRACE", "100000", 1);
  setenv("PDUAPREPLVL", "a", 1);
  setenv("PDWRTLNFILSZ", "4096", 1);
  setenv("PDTAAPINFPATH", apinf_dir.c_str(), 1);
  // Only the little-endian case tells the library the server type PC; the big-endian case leaves
  // PDSRVTYPE unset.
  if (little_endian) setenv("PDSRVTYPE", "PC", 1);
  s.little_endian = little_endian;
  s.trace.server_data = true;
  s.trace.server_words[2] = 1;  // the server took one second
  s.trace.server_words[4] = 11;
  s.trace.write_line = kWriteLine;
  s.trace.write_line_cut = GetParam().cut;
  s.trace.access_path.assign(kAccessPathSize, 'A');
  s.trace.optimizer = kOptimizer;
  s.trace.execution = kExecution;
  s.trace.statistics.assign(kStatisticsWords, 3);
  s.trace.statistics[kItemLevelWord] = kItemLevelHashJoin;
  trace_session sess(std::move(s));
  const shipped::library& lib = sess.lib;
  sess.connect();
  if (::testing::Test::HasFatalFailure()) return;
  zk::request del{"AUXI"};
  del.statement("DELETE FROM T1");
  // Section 7 shows up both as `AUXI    7` in the SQL trace and at bytes 12–13 of the CINF head.
  del.area.section = kTraceSection;
  EXPECT_GE(lib.exsql(&del.area), 0) << del.message();
  zk::request disc{"DISC"};
  EXPECT_EQ(lib.exsql(&disc.area), 0) << disc.message();

  const std::string sql = read_file(dir.file("pdsql1.trc"));
  for (const char* part : {"  ** UAP TRACE (CLT:08-04() SVR:", "  UAP ENVIRONMENT :", "CNCT  CLPID CLTID NO",
                           "CNCT    0", "AUXI    7", "DISC", "Result of SQL Optimizer :\noptimizer text\n",
                           "Result of SQL Execution :\nexecution text\n", "UAP INFORMATION :\n", "[9]WAITT(3000)",
                           "[113]HJMAX(3) [114]HJCMC(3) [115]HJHTC(3)\n\n"}) {
    EXPECT_NE(sql.find(part), std::string::npos) << part << "\n" << sql;
  }
  EXPECT_EQ(read_file(dir.file("pdwrtln1.trc")),
            std::string(kWriteLine) + (GetParam().cut ? "** PDWRTLNCOMSZ over **\n" : ""));

  const std::string apinf = read_file(apinf_dir + "/pdtaapinf1");
  // A size of exactly 24 + 160 = 184 bytes shows that the file holds one record and nothing else.
  ASSERT_EQ(apinf.size(), kCinfHead + kAccessPathSize) << "the record holds the access-path data alone";
  EXPECT_EQ(apinf.substr(0, 4), "CINF");
  const auto* head = reinterpret_cast<const uint8_t*>(apinf.data());
  // The section is read in the server's byte order: 7 arrives as 00 07 from a big-endian server
  // and as 07 00 from a little-endian one.
  const uint16_t section = little_endian ? static_cast<uint16_t>(head[12] | head[13] << 8)
                                         : static_cast<uint16_t>(head[12] << 8 | head[13]);
  EXPECT_EQ(section, kTraceSection);
  EXPECT_NE(word(apinf, 8, little_endian), 0u) << "the request counter in the server's order";
  // Bytes 14–23 close the 24-byte head and must be zero.
  EXPECT_EQ(apinf.substr(14, 10), std::string(10, '\0'));
  EXPECT_EQ(apinf.substr(kCinfHead, 12), std::string(12, 'A'));
}

// Two servers are covered: a big-endian one that does not cut and a little-endian one that cuts.
INSTANTIATE_TEST_SUITE_P(Servers, ShippedTraceFiles,
                         ::testing::Values(server_case{false, false}, server_case{true, true}));

// A server that asks for a trace opens a window of its requests: the
// first record has dashed times, and after the count the trace ends.
TEST(ShippedTraceWindow, TheServerOpensATraceOfTwoRequests) {
  zk::temp_dir dir;
  marlo::script s = connectable(dir);
  // The server asks for a trace in its reply to the AUXI request. The window covers two requests,
  // and the mask selects request lines.
  s.trace.trace_request = true;
  s.trace.trace_request_function = "p_f_sqa_cauxi";
  s.trace.trace_count = 2;
  s.trace.trace_mask = 2;  // request lines
  trace_session sess(std::move(s));
  const shipped::library& lib = sess.lib;
  sess.connect();
  if (::testing::Test::HasFatalFailure()) return;
  zk::request del{"AUXI"};
  del.statement("DELETE FROM T1");
  lib.exsql(&del.area);
  for (int i = 0; i < 2; ++i) {
    zk::request commit{"CMIT"};
    EXPECT_EQ(lib.exsql(&commit.area), 0) << commit.message();
  }
  zk::request disc{"DISC"};
  EXPECT_EQ(lib.exsql(&disc.area), 0) << disc.message();
  const std::string sql = read_file(dir.file("pdsds014711_1.trc"));
  EXPECT_NE(sql.find("  ** UAP TRACE"), std::string::npos) << sql;
  // The first record of the window shows dashes for its times.
  EXPECT_NE(sql.find("AUXI    0  100 -0000 --:--:--.--- --:--:--.--- 0000"), std::string::npos) << sql;
  const size_t commit = sql.find(" CMIT ");
  ASSERT_NE(commit, std::string::npos) << sql;
  // A second CMIT line would mean the window took in more than the AUXI and the first COMMIT.
  EXPECT_EQ(sql.find(" CMIT ", commit + 1), std::string::npos) << "the window ended after two requests";
  EXPECT_EQ(sql.find("--:--", commit), std::string::npos) << "later records carry their times";
  // The window's records go to their own file, not to the regular SQL trace.
  EXPECT_FALSE(std::ifstream(dir.file("pdsql1.trc")).good());
}

// The lines of a text that contain `part`.
std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

// The request lines of one request code in an SQL trace.
std::vector<std::string> request_lines(const std::string& trace, const char* code) {
  std::vector<std::string> found;
  for (const std::string& line : lines_with(trace, code)) {
    // The length check keeps `kTraceOptionAt` in range for the callers. The column check keeps
    // only lines whose code field is `code`, not lines that merely mention it.
    if (line.size() > kTraceOptionAt && line.compare(kTraceCodeAt, 4, code) == 0) found.push_back(line);
  }
  return found;
}

// On the shared-memory channel the request line marks with 'M' only the
// requests the channel carried: a statement too long for the request
// section is announced on the channel and sent over the socket.
TEST(ShippedSqlTrace, OnlyARequestTheChannelCarriedIsMarked) {
  constexpr size_t kSectionBytes = 16 * 1024;  // PDSENDMEMSIZE's default
  zk::temp_dir dir;
  marlo::script s = connectable(dir);
  setenv("PDIPC", "MEMORY", 1);
  setenv("PDSQLTRACE", "1000000", 1);
  trace_session sess(std::move(s));
  sess.connect();
  if (::testing::Test::HasFatalFailure()) return;
  zk::request small{"AUXI"};
  small.statement("DELETE FROM T1");
  EXPECT_GE(sess.lib.exsql(&small.area), 0) << small.message();
  zk::request large{"AUXI"};
  // 14 + 16384 bytes of text exceed the default request section, so this statement has to go over
  // the socket.
  large.statement("DELETE FROM T1" + std::string(kSectionBytes, ' '));
  EXPECT_GE(sess.lib.exsql(&large.area), 0) << large.message();
  zk::request disc{"DISC"};
  EXPECT_EQ(sess.lib.exsql(&disc.area), 0) << disc.message();
  // The unset keeps the shared-memory channel from carrying over into later tests in this process.
  unsetenv("PDIPC");

  std::vector<std::string> forms;
  for (const marlo::request& q : sess.server.requests()) {
    if (q.function == "p_f_sqa_cauxi") forms.push_back(q.form);
  }
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0], "shm");
  EXPECT_NE(forms[1], "shm");
  const std::vector<std::string> lines = request_lines(read_file(dir.file("pdsql1.trc")), "AUXI");
  ASSERT_EQ(lines.size(), 2u);
  // The channel-carried request is marked 'M' in the option column, and the one sent over the
  // socket shows '0'.
  EXPECT_EQ(lines[0][kTraceOptionAt], 'M') << lines[0];
  EXPECT_EQ(lines[1][kTraceOptionAt], '0') << lines[1];
}

// With the SQL trace on, a failed request's error line carries the number
// and the end time of that request's trace line; without it, asterisks.
TEST(ShippedErrorLine, AFailedRequestNamesItsSqlTraceLine) {
  for (bool traced : {true, false}) {
    SCOPED_TRACE(traced);
    zk::temp_dir dir;
    marlo::script s = connectable(dir);
    if (traced) {
      // Unsetting it makes sure the untraced pass writes no SQL trace, whatever an earlier test
      // set.
      setenv("PDSQLTRACE", "1000000", 1);
    } else {
      unsetenv("PDSQLTRACE");
    }
    trace_session sess(std::move(s));
    sess.connect();
    if (::testing::Test::HasFatalFailure()) return;
    // The first DELETE succeeds and the second fails on the missing table, so the error log gets
    // one `>>` line.
    for (const char* text : {"DELETE FROM T1", "DELETE FROM NO_SUCH_TABLE"}) {
      zk::request r{"AUXI"};
      r.statement(text);
      sess.lib.exsql(&r.area);
    }
    zk::request disc{"DISC"};
    EXPECT_EQ(sess.lib.exsql(&disc.area), 0) << disc.message();

    const std::vector<std::string> errors = lines_with(read_file(dir.file("pderr1.trc")), ">>");
    ASSERT_EQ(errors.size(), 1u);
    const size_t columns = errors[0].find("SQLCODE:");
    ASSERT_NE(columns, std::string::npos) << errors[0];
    // After `SQLCODE:` the trace number sits at offset 13 (5 characters) and the end time at
    // offset 18 (11 characters, parentheses included).
    const std::string number = errors[0].substr(columns + 13, 5);
    const std::string end_time = errors[0].substr(columns + 18, 11);
    if (!traced) {
      EXPECT_EQ(number, "*****");
      EXPECT_EQ(end_time, "(*********)");
      continue;
    }
    const std::vector<std::string> lines = request_lines(read_file(dir.file("pdsql1.trc")), "AUXI");
    ASSERT_EQ(lines.size(), 2u);
    const std::string& failed = lines[1];
    // The error line's number is the counter field's last five characters, starting one column
    // after `kTraceCounterAt`.
    EXPECT_EQ(number, failed.substr(kTraceCounterAt + 1, kTraceCounterWidth - 1)) << failed;
    std::string clock = failed.substr(kTraceEndAt, 12);
    // The end time `12:34:56.789` loses its separators and becomes `123456789`, which is 11
    // characters once it is wrapped in parentheses.
    clock.erase(std::remove_if(clock.begin(), clock.end(), [](char c) { return c == ':' || c == '.'; }), clock.end());
    EXPECT_EQ(end_time, "(" + clock + ")") << failed;
  }
}

// The WRITE LINE pair and the access-path pair each write into the newer
// file while it is below its limit, else into the other one emptied; with
// equal times into file 1, or file 2 when only file 1 is full.
TEST(ShippedFilePairs, APieceGoesIntoTheFileTheSizesAndAgesChoose) {
  // The sentinel is swapped for the pair's own limit, 4096 or 10000 bytes, when the file is
  // written.
  constexpr int64_t kFull = -1;  // a size of exactly the pair's limit
  constexpr int32_t kWriteLineLimit = 4096;
  constexpr int32_t kAccessPathLimit = 10000;
  constexpr size_t kSmall = 100;
  constexpr time_t kOld = 1000, kNew = 10;  // seconds ago
  struct pair_case {
    const char* what;
    int64_t size[2];  // -2: the file does not exist
    time_t age[2];
    int32_t into;     // the file that takes the piece
    bool emptied;
  };
  // Example: "file 2 newer and full" sends the piece into file 1, emptied first. "Equal times,
  // file 1 full" appends to file 2 without emptying it.
  const pair_case cases[] = {
      {"both missing", {-2, -2}, {0, 0}, 0, false},
      {"file 2 newer and full", {kSmall, kFull}, {kOld, kNew}, 0, true},
      {"file 2 newer and over", {kSmall, 2 * kAccessPathLimit}, {kOld, kNew}, 0, true},
      {"file 1 newer below", {kSmall, kSmall}, {kNew, kOld}, 0, false},
      {"file 1 newer and full", {kFull, kSmall}, {kNew, kOld}, 1, true},
      {"file 2 newer below", {kFull, kSmall}, {kOld, kNew}, 1, false},
      {"equal times, file 1 full", {kFull, kSmall}, {kOld, kOld}, 1, false},
      {"equal times, both full", {kFull, kFull}, {kOld, kOld}, 0, true},
      {"equal times, neither full", {kSmall, kSmall}, {kOld, kOld}, 0, false},
  };
  zk::temp_dir dir;
  const std::string apinf_dir = dir.file("apinf");
  ASSERT_EQ(mkdir(apinf_dir.c_str(), 0700), 0);
  marlo::script s = connectable(dir);
  setenv("PDWRTLNFILSZ", std::to_string(kWriteLineLimit).c_str(), 1);
  setenv("PDTAAPINFPATH", apinf_dir.c_str(), 1);
  setenv("PDTAAPINFSIZE", std::to_string(kAccessPathLimit).c_str(), 1);
  s.trace.write_line = kWriteLine;
  s.trace.access_path.assign(kAccessPathSize, 'A');
  trace_session sess(std::move(s));
  sess.connect();
  if (::testing::Test::HasFatalFailure()) return;
  // Each DELETE writes one piece into each pair: 18 bytes of WRITE LINE text, and a 184-byte CINF
  // record for the access path.
  const struct {
    std::string names[2];
    int32_t limit;
    std::string piece_start;
    size_t piece_size;
  } pairs[] = {
      {{dir.file("pdwrtln1.trc"), dir.file("pdwrtln2.trc")}, kWriteLineLimit, kWriteLine, strlen(kWriteLine)},
      {{apinf_dir + "/pdtaapinf1", apinf_dir + "/pdtaapinf2"}, kAccessPathLimit, "CINF", kCinfHead + kAccessPathSize},
  };
  const time_t now = time(nullptr);
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& p : pairs) {
      for (int i = 0; i < 2; ++i) {
        // Each case starts from nothing, so a size of -2 leaves the file missing; an unlink of a
        // missing file is simply ignored.
        unlink(p.names[i].c_str());
        if (c.size[i] == -2) continue;
        const size_t size = static_cast<size_t>(c.size[i] == kFull ? p.limit : c.size[i]);
        // The temporary stream is closed at the end of this statement, before `utimes`, so the
        // write cannot change the times set next.
        std::ofstream(p.names[i], std::ios::binary) << std::string(size, 'x');
        // Both the access time and the modification time are set to `now` minus the case's age.
        const timeval times[2] = {{now - c.age[i], 0}, {now - c.age[i], 0}};
        ASSERT_EQ(utimes(p.names[i].c_str(), times), 0);
      }
    }
    std::string before[2][2];
    for (size_t k = 0; k < 2; ++k) {
      for (int i = 0; i < 2; ++i) before[k][i] = read_file(pairs[k].names[i]);
    }
    zk::request del{"AUXI"};
    del.statement("DELETE FROM T1");
    del.area.section = kTraceSection;
    EXPECT_GE(sess.lib.exsql(&del.area), 0) << del.message();
    for (size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(pairs[k].names[0]);
      const std::string into = read_file(pairs[k].names[c.into]);
      const std::string kept = c.emptied ? std::string() : before[k][c.into];
      // Example: "file 1 newer below" keeps 100 bytes and appends 18, giving a WRITE LINE file of
      // 118 bytes.
      ASSERT_EQ(into.size(), kept.size() + pairs[k].piece_size);
      EXPECT_EQ(into.substr(0, kept.size()), kept);
      EXPECT_EQ(into.substr(kept.size(), pairs[k].piece_start.size()), pairs[k].piece_start);
      // The file not chosen must keep exactly its earlier contents, or stay missing, which reads
      // as empty.
      EXPECT_EQ(read_file(pairs[k].names[1 - c.into]), before[k][1 - c.into]) << "the other file stays";
    }
  }
  zk::request disc{"DISC"};
  EXPECT_EQ(sess.lib.exsql(&disc.area), 0) << disc.message();
}

}  // namespace
