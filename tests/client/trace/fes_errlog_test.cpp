// CONNECT without a fixed front end against the Marlo test server: the
// front end named by the connection manager, its statuses and results,
// and the error log that a failed request leaves in the trace directory.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "CLTCNTL.h"
#include "CLTCOMCTX.h"
#include "CLTGFES.h"
#include "CLTLIBCT.h"
#include "CLTTRCEL.h"
#include "CLTSQLSC.h"
#include "cltclock.h"
#include "marlo_server.h"
#include "wire_support.h"
#include "zk_clock.h"
#include "zk_harness.h"

namespace {

// Tests send a CONNECT through the client library to an in-process test server, check how the
// front-end lookup's answers and result codes become sqlcode, message, retries and host changes,
// and check which lines reach the error log. Every test runs on the FrontEnd fixture. SetUp
// removes the settings listed here, sends traces to a temporary directory and fixes the clock at
// second 1700000000. start() builds a server and publishes its name port, and end_row() closes the
// link so that each table row connects anew. Some tests swap the connection-manager link for
// scripted_call through scripted_scope, which records each call in the shared scripted() state.
const std::vector<const char*> kErrlogSettings = {
    "PDMEMTRCFILE", "PDHOST",    "PDFESHOST",    "PDSERVICEGRP",   "PDSERVICEPORT",     "PDNAMEPORT",
    "PDCLTPATH",    "PDCLTAPNAME",  "PDERRSTD",  "PDTRCMODE",    "PDUAPERLOG",     "PDCNCTRTYCOUNT",    "PDCNCTRTYWAITTIME",
    "PDCWAITTIME",  "PDCONNECTWAITTIME", "PDTRCMDL", "PDTRCRPC", "PDTRCSOC", "PDTRCSOCSIZE", "PDRETRYCOUNT",
};

using errlog_clock = zk::fixed_clock<1700000000, 250>;


// The connection-manager call scripted: each result in turn (the last
// repeats); a result 0 answers with its status and this server as the front
// end. Records the flags and the current host of every call.
struct fes_result {
  // Returned as the result of the scripted call. A nonzero rc leaves the answer buffer untouched.
  int32_t rc;
  // Written into the answer's status field, most significant byte first, and only when rc is 0.
  int32_t status;
};
struct scripted_fes {
  // Indexed by the number of calls made so far, with the index clamped to the last entry. A
  // one-entry list therefore answers every call the same way. At least one entry is required.
  std::vector<fes_result> results;
  uint16_t port = 0;
  // Gets one entry per call, so its size is also the index of the next scripted result.
  std::vector<int32_t> flags;
  std::vector<std::string> hosts;
};
// A function-local static, because scripted_call is reached through a plain function pointer with
// no state argument. scripted_scope resets it for each row.
scripted_fes& scripted() {
  static scripted_fes s;
  return s;
}
int32_t scripted_call(const char*, com_piece*, int32_t, com_piece* in, int32_t in_count, int32_t flags) {
  scripted_fes& s = scripted();
  // Example: with results {A, B}, the first call (flags still empty) gets A, and the second and
  // every later call get B, because min clamps the index to 1.
  const fes_result r = s.results[std::min(s.flags.size(), s.results.size() - 1)];
  s.flags.push_back(flags);
  // Records which host from the PDHOST list the current environment holds at this call, so tests
  // can see whether a failed lookup moved on to the next host.
  s.hosts.push_back(clt_current_env()->pdhost);
  if (r.rc == 0) {
    // The last input piece is the answer buffer. Zeroing it first keeps the copied host and group
    // strings terminated and leaves unused bytes at 0.
    uint8_t* answer = in[in_count - 1].addr;
    memset(answer, 0, CLT_FES_ANSWER_SIZE);
    memcpy(answer + CLT_FES_HOST, "127.0.0.1", sizeof "127.0.0.1");
    memcpy(answer + CLT_FES_GROUP, "sds01", sizeof "sds01");
    // The port is stored high byte first: port 0x1F90 gives the bytes 0x1F then 0x90.
    answer[CLT_FES_PORT] = static_cast<uint8_t>(s.port >> 8);
    answer[CLT_FES_PORT + 1] = static_cast<uint8_t>(s.port);
    const auto status = static_cast<uint32_t>(r.status);
    // Example: status -5403 is 0xFFFFEAE5 as unsigned and is stored as FF FF EA E5.
    for (int i = 0; i < 4; ++i) answer[CLT_FES_STATUS + i] = static_cast<uint8_t>(status >> (24 - 8 * i));
  }
  return r.rc;
}
// clt_link_svc.get_fes takes no arguments, so this wrapper supplies scripted_call to
// clt_get_fes_through.
int32_t scripted_get_fes() { return clt_get_fes_through(scripted_call); }

// Puts the scripted call behind the link for the life of the scope.
struct scripted_scope {
  // The member initializer runs before the constructor body, so this keeps the link that was in
  // place before the scope replaced it.
  int32_t (*saved)() = clt_link_svc.get_fes;
  scripted_scope(std::vector<fes_result> results, uint16_t port) {
    // Clears the flags and hosts left by any earlier scope, so the call records of each row start
    // empty.
    scripted() = scripted_fes{std::move(results), port, {}, {}};
    clt_link_svc.get_fes = scripted_get_fes;
  }
  // Copying is deleted so that only one destructor restores the saved link.
  scripted_scope(const scripted_scope&) = delete;
  scripted_scope& operator=(const scripted_scope&) = delete;
  // Restores the saved link even when a failed ASSERT returns from the test early, because
  // destructors still run then.
  ~scripted_scope() { clt_link_svc.get_fes = saved; }
};

// What the process wrote to its standard output while `run` ran.
template <typename F>
std::string standard_output_of(const std::string& path, F run) {
  // Flushing first keeps output already buffered by stdio out of the capture file.
  fflush(stdout);
  // Duplicates descriptor 1 so the real standard output can be put back after run.
  const int saved = dup(STDOUT_FILENO);
  const int to = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Redirects at the descriptor level, so writes to descriptor 1 reach the file whether they go
  // through stdio or not.
  dup2(to, STDOUT_FILENO);
  close(to);
  run();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  // Reads the file after descriptor 1 is restored, so the capture file is no longer written to.
  return zk::read_file(path);
}

// The head of a message line at the pinned clock: process, thread, server
// process, line counter, date and time.
std::string message_head(int server_pid, int counter) {
  // The same second as the fixed errlog_clock, so the date and time built here match the stamp on
  // each log line.
  const time_t t = 1700000000;
  struct tm tm {};
  // Converted in the local time zone, which is how the tests expect the log to print its date.
  localtime_r(&t, &tm);
  char head[64];
  // Each number is right-aligned in five places, so counter 3 prints as four spaces and 3. The
  // thread column is always 0.
  snprintf(head, sizeof head, "> %5d %5d %5d %5d %04d/%02d/%02d %02d:%02d:%02d ", static_cast<int>(getpid()), 0,
           server_pid, counter, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return head;
}

// The lines of a text, each with its line feed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  // Example: "a\nb" gives "a\n" and "b". A last line without a line feed is kept as it is, and
  // empty text gives no lines.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const size_t stop = end == std::string::npos ? text.size() : end + 1;
    out.push_back(text.substr(at, stop - at));
    at = stop;
  }
  return out;
}

class FrontEnd : public ::testing::Test {
 protected:
  // Holds the error log pderr1.trc, the memory trace file and the captured standard output. All of
  // them are read back through dir.file.
  zk::temp_dir dir;
  // One CNCT request reused by every row of a test. Between rows, end_row closes its connection so
  // the next exsql connects again.
  zk::request r{"CNCT"};

  void SetUp() override {
    // Values set by the surrounding environment or an earlier test would change hosts, retries and
    // tracing, so each listed setting is removed before the fixture sets its own.
    for (const char* name : kErrlogSettings) unsetenv(name);
    setenv("PDMEMTRCFILE", dir.file("pdmem.trc").c_str(), 1);
    setenv("PDHOST", "127.0.0.1", 1);
    // Puts trace output, including the error log pderr1.trc, into the temporary directory.
    setenv("PDCLTPATH", dir.path.c_str(), 1);
    setenv("PDCWAITTIME", "40", 1);
    setenv("PDCONNECTWAITTIME", "40", 1);
    sa_set_round_us(wire::kRoundUs);
    errlog_clock::install();
    // Fills the authorization fields with the names padded by zk::blank. The connect body is left
    // blank.
    zk::blank(r.area.authid, sizeof r.area.authid, "scott");
    zk::blank(r.area.passwd, sizeof r.area.passwd, "tiger");
    zk::blank(r.area.cnctbody, sizeof r.area.cnctbody, "");
  }

  void TearDown() override {
    // Ends any open link before the clock and the settings it used are reset.
    end_row();
    clt_clock_install(nullptr);
    sa_set_round_us(0);
    // Removes the settings again so that values set inside a test do not leak into the next one.
    for (const char* name : kErrlogSettings) unsetenv(name);
  }

  // Each call starts a new server and points PDNAMEPORT at its name port, so a row's request
  // reaches only that row's server.
  std::unique_ptr<marlo::server> start(marlo::script s) {
    // Registers sds01, the same group name that scripted_call writes into its answer.
    s.services.push_back("sds01");
    // The 777 here reappears as the server-process column in the error-log lines that the last
    // test expects after a successful connect.
    s.bodies[zk::kConnectFn] = marlo::connect_body(false, "1j", "07-02-00", 777, zk::kLevel26);
    auto server = std::make_unique<marlo::server>(std::move(s));
    // EXPECT rather than ASSERT, so the row still runs and reports its own failures if the server
    // did not start.
    EXPECT_TRUE(server->ok());
    setenv("PDNAMEPORT", std::to_string(server->name_port()).c_str(), 1);
    return server;
  }

  // Counts the server's requests of one form, for example "fes" for front-end questions. Each
  // comparison adds 0 or 1.
  static int asked(const marlo::server& server, const char* form) {
    int n = 0;
    for (const marlo::request& q : server.requests()) n += q.form == form;
    return n;
  }

  std::string errlog() const { return zk::read_file(dir.file("pderr1.trc")); }

  // Ends the connection of one row of a table so that the next starts anew.
  void end_row() {
    zk::context_scope context;
    // Skipped when no main structure exists, so end_row can also run after a row that left none.
    if (clt_global.main != nullptr) {
      clt_close_link(&r.area);
      clt_last_call_term(&r.area);
    }
  }
};

TEST_F(FrontEnd, ConnectAsksTheConnectionManagerAndConnectsToTheFrontEndItNames) {
  marlo::script s;
  s.fes_group = "grp7";
  auto server = start(s);
  EXPECT_EQ(r.exsql(), 0) << r.message();
  EXPECT_EQ(r.sqlcode(), 0);
  EXPECT_EQ(asked(*server, "fes"), 1);
  ASSERT_FALSE(server->requests().empty());
  for (const marlo::request& q : server->requests()) {
    if (q.form != "fes") continue;
    // The name is read as a C string, so a zero byte must follow it within the 31 bytes. With
    // PDCLTAPNAME unset, the name sent is "Unknown".
    ASSERT_EQ(q.data.size(), 31u) << "the application-name question";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(q.data.data())), "Unknown");
  }
  zk::context_scope context;
  clt_env* env = clt_main_env(clt_global.main);
  EXPECT_STREQ(env->pdfeshost, "127.0.0.1");
  // The service group comes from the answer (grp7 from the script), not from a setting. The port
  // is the server's SQL port.
  EXPECT_STREQ(env->pdservicegrp, "grp7");
  EXPECT_EQ(std::string(env->pdserviceport), std::to_string(server->sql_port()));
  EXPECT_EQ(clt_main_rpc(clt_global.main)->progress[0] & 0x300u, 0x300u);
}

TEST_F(FrontEnd, StatusesOfTheAnswerDecideTheOutcome) {
  struct row {
    const char* name;
    std::vector<int32_t> statuses;
    int32_t sqlcode;
    const char* message;
    int questions;
  };
  // The questions column counts fes requests. With {-5403} repeating, the lookup asks eleven times
  // and fails with reason FALSE. Ten of them followed by 0 still connect on the eleventh question.
  const std::vector<row> rows = {
      {"not yet ten times, then found", {-5403, -5403, -5403, -5403, -5403, -5403, -5403, -5403, -5403, -5403, 0}, 0,
       "KFPA12000-I Processing of SQL completed", 11},
      {"not yet eleven times", {-5403}, -728, "KFPA11728-E Error occurred in Marlo, reason=FALSE", 11},
      {"no front end", {-5500}, -728, "KFPA11728-E Error occurred in Marlo, reason=NO FES(SDS)", 1},
      {"shutting down", {-5600}, -728, "KFPA11728-E Error occurred in Marlo, reason=SHUTDOWN", 1},
      {"invalid status", {7}, -733, "KFPA11733-E Error occurred in Marlo, inf1=CLTGFES, inf2=", 1},
  };
  for (const row& t : rows) {
    SCOPED_TRACE(t.name);
    marlo::script s;
    s.fes_statuses = t.statuses;
    auto server = start(s);
    r.exsql();
    EXPECT_EQ(r.sqlcode(), t.sqlcode);
    // rfind with position 0 checks only that the message starts with the expected text, so
    // trailing detail after inf2= is allowed.
    EXPECT_EQ(r.message().rfind(t.message, 0), 0u) << r.message();
    EXPECT_EQ(asked(*server, "fes"), t.questions);
    end_row();
  }
}

TEST_F(FrontEnd, ABusyManagerIsWaitedForWhileTheRetriesLast) {
  struct row {
    const char* count;
    int fault_count;
    int32_t sqlcode;
    std::vector<uint32_t> waits;
  };
  setenv("PDCNCTRTYWAITTIME", "3", 1);
  // With PDCNCTRTYWAITTIME 3, each wait is recorded as 3000. Count 0 gives no waits. Count 2
  // against a manager that stays busy waits twice and fails. Count 2 with a single busy answer
  // waits once and connects.
  for (const row& t : {row{"0", -1, -723, {}}, row{"2", -1, -723, {3000, 3000}}, row{"2", 1, 0, {3000}}}) {
    SCOPED_TRACE(std::string(t.count) + "/" + std::to_string(t.fault_count));
    setenv("PDCNCTRTYCOUNT", t.count, 1);
    // Clears the sleeps recorded by the fixed clock so each row compares only its own waits.
    errlog_clock::sleeps.clear();
    marlo::script s;
    s.how = marlo::fault::fes_busy;
    s.fault_count = t.fault_count;
    auto server = start(s);
    r.exsql();
    EXPECT_EQ(r.sqlcode(), t.sqlcode) << r.message();
    if (t.sqlcode != 0) {
      EXPECT_EQ(r.message(), "KFPA11723-E Communication error occurred, reason=Marlo BUSY");
    }
    EXPECT_EQ(errlog_clock::sleeps, t.waits);
    end_row();
  }
}

TEST_F(FrontEnd, ASilentManagerTimesOut) {
  marlo::script s;
  s.how = marlo::fault::fes_silent;
  auto server = start(s);
  // Set after start and just before exsql, so the silent manager ends the wait after 1 rather than
  // the fixture's 40.
  setenv("PDCONNECTWAITTIME", "1", 1);
  EXPECT_EQ(r.exsql(), -10);
  EXPECT_EQ(r.sqlcode(), -723);
  EXPECT_EQ(r.message(), "KFPA11723-E Communication error occurred, reason=NETWORK");
}

TEST_F(FrontEnd, AFailedConnectLeavesItsLinesInTheErrorLog) {
  marlo::script s;
  s.fes_statuses = {-5500};
  auto server = start(s);
  r.exsql();
  ASSERT_EQ(r.sqlcode(), -728);
  const std::string log = errlog();
  char head[64];
  // The first line must start with this head, where the thread, server-process and counter columns
  // are 0. The date and time that follow are not checked here.
  snprintf(head, sizeof head, "> %5d %5d %5d %5d ", static_cast<int>(getpid()), 0, 0, 0);
  EXPECT_EQ(log.rfind(head, 0), 0u) << log;
  EXPECT_NE(log.find("KFPZ03000-I Error information, type=CONNECT STATUS"), std::string::npos) << log;
  // The application line: fixed columns after the 46-character prefix.
  const size_t at = log.find(">>");
  ASSERT_NE(at, std::string::npos) << log;
  // Takes the text from after the 46-character prefix up to the line feed.
  const std::string uap = log.substr(at + 46, log.find('\n', at) - at - 46);
  // The first 42 columns hold SQLCODE:-728 plus a space (13), the starred field plus a space (17),
  // and CLTGFES padded to twelve.
  EXPECT_EQ(uap.substr(0, 42), "SQLCODE:-728 *****(*********) CLTGFES     ");
  EXPECT_EQ(uap[42], ':');
  // Columns 43 to 47 after the colon are not checked. The request name and the full message follow
  // from column 48.
  EXPECT_EQ(uap.substr(48), "CNCT KFPA11728-E Error occurred in Marlo, reason=NO FES(SDS)");
  EXPECT_EQ(log.back(), '\n');
  struct stat st {};
  ASSERT_EQ(stat(dir.file("pderr1.trc").c_str(), &st), 0);
  // The error log is created with read and write for the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FrontEnd, AnUnwritableTraceDirectoryChangesNothing) {
  // Points the trace path at a directory that does not exist, with every trace kind switched on.
  // The connect must still succeed and no log file appears.
  setenv("PDCLTPATH", dir.file("missing").c_str(), 1);
  setenv("PDTRCMODE", "ALL", 1);
  setenv("PDTRCMDL", "4096", 1);
  setenv("PDTRCSOC", "4096", 1);
  auto server = start(marlo::script{});
  EXPECT_EQ(r.exsql(), 0) << r.message();
  EXPECT_FALSE(std::ifstream(dir.file("missing/pderr1.trc")).good());
}

// The flag the scripted call receives on the repeated question. The first question always carries
// flags 0.
constexpr int32_t kOwnLookup = 0x100;
// A line number follows inf2=, so the rows that use this text compare only the beginning of the
// message.
constexpr char kClientError[] = "KFPA11720-E Error occurred in Marlo/client, inf1=CLTGFES, inf2=";

TEST_F(FrontEnd, EveryResultOfTheManagerCallHasItsMessage) {
  struct row {
    int32_t rc;
    int32_t sqlcode;
    const char* message;  // the whole message, or its head where a line number follows
  };
  const row rows[] = {
      {-2401, -720, kClientError},
      {-2402, -720, kClientError},
      {-2408, -720, kClientError},
      {-2404, -723, "KFPA11723-E Communication error occurred, reason=CLIENT MEMORY"},
      {-2406, -723, "KFPA11723-E Communication error occurred, reason=NETWORK"},
      {-2418, -723, "KFPA11723-E Communication error occurred, reason=NETWORK"},
      {-2407, -732, "KFPA11732-E Time over, no response from Marlo"},
      {-2409, -723, "KFPA11723-E Communication error occurred, reason=Marlo DATA ERROR"},
      {-2410, -723, "KFPA11723-E Communication error occurred, reason=FES(SDS) NOT UP"},
      {-2411, -723, "KFPA11723-E Communication error occurred, reason=FES(SDS) NOT UP"},
      {-2412, -723, "KFPA11723-E Communication error occurred, reason=FES(SDS) CLOSE"},
      {-2413, -723, "KFPA11723-E Communication error occurred, reason=FES(SDS) CLOSE"},
      {-2414, -723, "KFPA11723-E Communication error occurred, reason=Marlo NOT UP"},
      {-2415, -723, "KFPA11723-E Communication error occurred, reason=Marlo NOT UP"},
      {-2416, -723, "KFPA11723-E Communication error occurred, reason=Marlo SYSTEM ERROR"},
      {-2417, -723, "KFPA11723-E Communication error occurred, reason=Marlo MEMORY"},
      {-2419, -722, "KFPA11722-E Communication error occurred, reason=INVALID DATA"},
      {-2420, -723, "KFPA11723-E Communication error occurred, reason=Marlo INITIALIZE"},
      {-2430, -722, "KFPA11722-E Communication error occurred, reason=SERVER PROCESS DOWN"},
      {-2431, -932, "KFPA11932-E Number of connect users exceeded max users"},
      {-2432, -728, "KFPA11728-E Error occurred in Marlo, reason=SHUTDOWN"},
      {-2433, -723, "KFPA11723-E Communication error occurred, reason=Marlo BUSY"},
      {-2456, -723, "KFPA11723-E Communication error occurred, reason=Marlo BUSY"},
      {-2472, -1700, "KFPA19700-E Marlo is under maintenance,code=0"},
      {-2474, -1700, "KFPA19700-E Marlo is under maintenance,code=0"},
      {-2475, -1700, "KFPA19700-E Marlo is under maintenance,code=0"},
      {-2498, -1700, "KFPA19700-E Marlo is under maintenance,code=0"},
      {-2499, -735, "KFPA11735-E FES(SDS) canceled"},
  };
  // With no connect retries and no request retries, each result must be reported after exactly one
  // manager call.
  setenv("PDCNCTRTYCOUNT", "0", 1);
  setenv("PDRETRYCOUNT", "0", 1);
  auto server = start(marlo::script{});
  for (const row& t : rows) {
    SCOPED_TRACE(t.rc);
    // Scripts one result per row. The scope ends with the loop body, after end_row has closed the
    // link.
    scripted_scope scope({{t.rc, 0}}, server->sql_port());
    EXPECT_EQ(r.exsql(), -10);
    EXPECT_EQ(r.sqlcode(), t.sqlcode);
    EXPECT_EQ(r.message().rfind(t.message, 0), 0u) << r.message();
    EXPECT_EQ(r.sqlstate(), "R0000");
    EXPECT_EQ(r.source_file().rfind("CLTGFES", 0), 0u) << r.source_file();
    EXPECT_EQ(scripted().flags, std::vector<int32_t>{0}) << "reported without a retry";
    end_row();
  }
  EXPECT_EQ(asked(*server, "notice"), 0) << "a lookup that timed out sends no connection-end notice";
  EXPECT_EQ(asked(*server, "rpc"), 0);
}

TEST_F(FrontEnd, ResultsWithoutARowOfTheirOwnAreAskedOnceMoreThroughTheOwnLookup) {
  struct row {
    const char* name;
    std::vector<fes_result> results;
    int32_t sqlcode;
    std::vector<int32_t> flags;
  };
  const int32_t not_yet = CLT_FES_NOT_YET;
  std::vector<fes_result> counted = {{-2403, 0}};
  // One -2403, ten not-yet answers, and a found answer that is never reached. The lookup makes
  // eleven calls and ends with -728.
  counted.insert(counted.end(), 10, fes_result{0, not_yet});
  counted.push_back({0, 0});
  const std::vector<row> rows = {
      {"-2403 twice", {{-2403, 0}}, -720, {0, kOwnLookup}},
      {"-2405 twice", {{-2405, 0}}, -720, {0, kOwnLookup}},
      {"-2464 twice", {{-2464, 0}}, -720, {0, kOwnLookup}},
      {"-2400 twice", {{-2400, 0}}, -720, {0, kOwnLookup}},
      {"-2403 then another without a row", {{-2403, 0}, {-2464, 0}}, -720, {0, kOwnLookup}},
      {"-2405 then found", {{-2405, 0}, {0, 0}}, 0, {0, kOwnLookup}},
      // The retry counts as an attempt: ten statuses "not yet" after it end the lookup.
      {"-2403 then not yet ten times", counted, -728, std::vector<int32_t>(11, kOwnLookup)},
  };
  auto server = start(marlo::script{});
  for (const row& t : rows) {
    SCOPED_TRACE(t.name);
    scripted_scope scope(t.results, server->sql_port());
    r.exsql();
    EXPECT_EQ(r.sqlcode(), t.sqlcode) << r.message();
    // Rows that end with the client error also check the head of the client-error message.
    if (t.sqlcode == CLT_SQL_CLIENT_ERROR) {
      EXPECT_EQ(r.message().rfind(kClientError, 0), 0u) << r.message();
    }
    std::vector<int32_t> flags = t.flags;
    // The first call of every row carries flags 0. Overwriting the first expected entry lets the
    // counted row be written as eleven copies of kOwnLookup.
    flags[0] = 0;
    EXPECT_EQ(scripted().flags, flags);
    end_row();
  }
}

TEST_F(FrontEnd, AManagerErrorWithoutARowIsAskedAgainThroughTheNameService) {
  struct row {
    int fault_count;
    int32_t sqlcode;
  };
  // fault_count -1 fails both questions and ends with -720. fault_count 1 fails only the first,
  // and the connect succeeds.
  for (const row& t : {row{-1, -720}, row{1, 0}}) {
    SCOPED_TRACE(t.fault_count);
    marlo::script s;
    // Registers _pdrdm so that the name service can answer the second question's lookup of the
    // manager.
    s.services.push_back("_pdrdm");
    s.how = marlo::fault::fes_error;
    s.error_code = -364;  // -2464 at the session: a result without a row
    s.fault_count = t.fault_count;
    auto server = start(s);
    r.exsql();
    EXPECT_EQ(r.sqlcode(), t.sqlcode) << r.message();
    // Two fes questions in both rows: the failed first one and the retry that found the manager by
    // name.
    EXPECT_EQ(asked(*server, "fes"), 2);
    int rdm_lookups = 0;
    for (const marlo::request& q : server->requests()) rdm_lookups += q.form == "name" && q.function == "_pdrdm";
    EXPECT_EQ(rdm_lookups, 1) << "only the second question finds the manager by name";
    end_row();
  }
}

TEST_F(FrontEnd, ALostServerReportsTheReasonItGave) {
  struct row {
    int32_t code;
    const char* message;
  };
  // Server codes -372, -374 and -375 all become sqlcode -1700, and the message carries code=1, 3
  // and 4 in turn.
  for (const row& t : {row{-372, "KFPA19700-E Marlo is under maintenance,code=1"},
                       row{-374, "KFPA19700-E Marlo is under maintenance,code=3"},
                       row{-375, "KFPA19700-E Marlo is under maintenance,code=4"}}) {
    SCOPED_TRACE(t.code);
    marlo::script s;
    s.how = marlo::fault::fes_error;
    s.error_code = t.code;
    auto server = start(s);
    EXPECT_EQ(r.exsql(), -10);
    EXPECT_EQ(r.sqlcode(), -1700);
    EXPECT_EQ(r.message(), t.message);
    end_row();
  }
}

TEST_F(FrontEnd, ConnectTriesTheNextHostWhileTheServerCannotBeReached) {
  struct row {
    int32_t first;
    int32_t sqlcode;
    bool next;
  };
  const row rows[] = {
      {-2401, -720, true}, {-2419, -722, true}, {-2406, -723, true}, {-2432, -728, true},
      {-2407, -732, true}, {-2431, -932, false}, {-2472, -1700, false}, {-2499, -735, false},
  };
  setenv("PDHOST", "127.0.0.2,127.0.0.1", 1);
  setenv("PDRETRYCOUNT", "0", 1);
  auto server = start(marlo::script{});
  for (const row& t : rows) {
    SCOPED_TRACE(t.first);
    // The first call fails with the row's result and the second succeeds, so moving to the next
    // host shows as a successful connect.
    scripted_scope scope({{t.first, 0}, {0, 0}}, server->sql_port());
    if (t.next) {
      EXPECT_EQ(r.exsql(), 0) << r.message();
      EXPECT_EQ(r.sqlcode(), 0);
      EXPECT_EQ(scripted().hosts, (std::vector<std::string>{"127.0.0.2", "127.0.0.1"}));
    } else {
      EXPECT_EQ(r.exsql(), -10);
      EXPECT_EQ(r.sqlcode(), t.sqlcode) << r.message();
      EXPECT_EQ(scripted().hosts, std::vector<std::string>{"127.0.0.2"});
    }
    end_row();
  }
  {
    SCOPED_TRACE("no host left");
    // A single repeating -2406 fails on both hosts, and the error from the last host is the one
    // reported.
    scripted_scope scope({{-2406, 0}}, server->sql_port());
    EXPECT_EQ(r.exsql(), -10);
    EXPECT_EQ(r.sqlcode(), -723);
    EXPECT_EQ(r.message(), "KFPA11723-E Communication error occurred, reason=NETWORK");
    EXPECT_EQ(scripted().hosts, (std::vector<std::string>{"127.0.0.2", "127.0.0.1"}));
    end_row();
  }
}

TEST_F(FrontEnd, TheConversionUtilityAsksByItsCommandName) {
  struct row {
    const char* name;
    const char* prefix;
    const char* apname;
    bool utility;
  };
  // The question asked by command: byte 0xFF, then the command name, then zeros up to the question
  // size.
  std::vector<uint8_t> by_command(CLT_FES_QUESTION_SIZE, 0);
  by_command[0] = 0xFF;
  memcpy(by_command.data() + 1, "mrlobjcnv", 9);
  // Only the *RBU prefix combined with exactly MARLO-OBJCONVERT asks by command and marks the
  // connection as a utility. A longer name or the *RBD prefix asks by application name.
  const row rows[] = {
      {"the utility's own area", "*RBU", "MARLO-OBJCONVERT", true},
      {"another application's utility area", "*RBU", "MARLO-OBJCONVERTX", false},
      {"the utility's name in a plain area", "*RBD", "MARLO-OBJCONVERT", false},
  };
  for (const row& t : rows) {
    SCOPED_TRACE(t.name);
    setenv("PDCLTAPNAME", t.apname, 1);
    memcpy(r.area.prefix, t.prefix, sizeof r.area.prefix);
    auto server = start(marlo::script{});
    EXPECT_EQ(r.exsql(), 0) << r.message();
    ASSERT_EQ(asked(*server, "fes"), 1);
    // For the other rows, the application name sits at the start of an otherwise zeroed question.
    std::vector<uint8_t> expected(CLT_FES_QUESTION_SIZE, 0);
    memcpy(expected.data(), t.apname, strlen(t.apname));
    for (const marlo::request& q : server->requests()) {
      if (q.form != "fes") continue;
      EXPECT_EQ(q.data, t.utility ? by_command : expected);
    }
    {
      zk::context_scope context;
      EXPECT_EQ(clt_main_uap(clt_global.main)->utility, t.utility ? 1 : 0);
    }
    end_row();
  }
}

TEST_F(FrontEnd, TheEchoOnStandardOutputIsTheFileByteForByte) {
  struct row {
    const char* errstd;
    const char* trcmode;
    bool echo;
    bool file;
  };
  // y, Y and yes echo to standard output, while n and Nein do not. PDTRCMODE NONE writes no file
  // but still echoes.
  for (const row& t : {row{"y", "ERR", true, true}, row{"Y", "ALL", true, true}, row{"yes", "NONE", true, false},
                       row{"n", "ERR", false, true}, row{"Nein", "ERR", false, true}}) {
    SCOPED_TRACE(std::string(t.errstd) + " " + t.trcmode);
    // Removes the log first so that each row's file holds only that row's lines.
    unlink(dir.file("pderr1.trc").c_str());
    setenv("PDERRSTD", t.errstd, 1);
    setenv("PDTRCMODE", t.trcmode, 1);
    marlo::script s;
    s.fes_statuses = {-5500};
    auto server = start(s);
    r.statement("SELECT X FROM T");
    const std::string out = standard_output_of(dir.file("stdout"), [&] { r.exsql(); });
    ASSERT_EQ(r.sqlcode(), -728);
    const std::string log = errlog();
    EXPECT_EQ(log.empty(), !t.file);
    if (t.echo) {
      EXPECT_NE(out.find("type=SQL STREAM"), std::string::npos) << out;
      EXPECT_NE(out.find(">>"), std::string::npos) << "the application line is echoed too";
      if (t.file) {
        // When both the echo and the file exist, the captured output must equal the file exactly.
        EXPECT_EQ(out, log);
      }
    } else {
      EXPECT_EQ(out, "");
    }
    end_row();
  }
}

TEST_F(FrontEnd, TheStatementOfAFailedRequestIsLoggedAsTheSqlStream) {
  const std::string longer(300, 'Q');
  struct row {
    std::string statement;
    std::string logged;
  };
  // A 256-character statement is logged whole. A 300-character one is logged as its first 255
  // characters followed by a space.
  for (const row& t : {row{"SELECT X FROM T", "SELECT X FROM T"}, row{std::string(256, 'S'), std::string(256, 'S')},
                       row{longer, std::string(255, 'Q') + " "}}) {
    SCOPED_TRACE(t.statement.size());
    unlink(dir.file("pderr1.trc").c_str());
    marlo::script s;
    s.fes_statuses = {-5500};
    auto server = start(s);
    r.statement(t.statement);
    r.exsql();
    ASSERT_EQ(r.sqlcode(), -728);
    const std::vector<std::string> lines = lines_of(errlog());
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& line) { return line.find("type=SQL STREAM") != std::string::npos; });
    ASSERT_NE(at, lines.end()) << errlog();
    // Each line of the connection counts one up from 0.
    const int counter = static_cast<int>(at - lines.begin());
    // Example: if SQL STREAM is the third line of the log, its counter is 2. The server-process
    // column is expected to be 0 in these rows.
    EXPECT_EQ(*at, message_head(0, counter) + "KFPZ03000-I Error information, type=SQL STREAM, inf=" + t.logged + "\n");
    end_row();
  }
}

TEST_F(FrontEnd, FaultyVariableListsLeaveTheirLinesInTheErrorLog) {
  auto server = start(marlo::script{});
  ASSERT_EQ(r.exsql(), 0) << r.message();
  struct row {
    int32_t kind;
    uint8_t code;
    int32_t number;
    uint32_t length;      // sqllen, the 32-bit length of the four long codes, or precision and scale as two bytes
    uint8_t value[8];     // start of the data area
    const char* line;
  };
  // The rows read the real length from the data area low byte first. {12, 0} gives 12, and bytes 4
  // to 7 of 0x80, 0x38, 1, 0 give 0x13880, which is 80000.
  const row rows[] = {
      {1, 0x30, 3, 10, {}, "KFPZ04001-E SQLVAR information, type: data length, reason: number=3, sqlcod=48, sqllen=10\n"},
      {2, 0x30, 3, 10, {12, 0}, "KFPZ04001-E SQLVAR information, type: real length, reason: number=3, sqlcod=48, "
                                "sqllen=10 ,real length=12\n"},
      {1, 0x93, 1, 70000, {}, "KFPZ04001-E SQLVAR information, type: data length, reason: number=1, sqlcod=147, "
                              "sqllen=70000\n"},
      {2, 0x98, 2, 70000, {0, 0, 0, 0, 0x80, 0x38, 1, 0}, "KFPZ04001-E SQLVAR information, type: real length, "
                                                          "reason: number=2, sqlcod=152, sqllen=70000, real "
                                                          "length=80000\n"},
      {2, 0x90, 2, 9, {7, 0}, "KFPZ04001-E SQLVAR information, type: real length, reason: number=2, sqlcod=144, "
                              "sqllen=9 ,real length=7\n"},
      {3, 0xE4, 5, 0x0503, {}, "KFPZ04001-E SQLVAR information, type: decimal, reason: number=5, sqlcod=228, "
                               "sqlprcsn=5, sqlscale=3\n"},
      {4, 0xFF, -1, 0, {}, "KFPZ04001-E SQLVAR information, type: data type, reason: number=-1, sqlcod=255\n"},
  };
  // One context is held across every direct call to the error-log functions below.
  zk::context_scope context;
  // The counter keeps rising across rows even though the file is removed each time. Each fresh
  // file's single line therefore carries the next count, continuing into the list rows.
  int counter = 0;
  for (const row& t : rows) {
    SCOPED_TRACE(t.line);
    unlink(dir.file("pderr1.trc").c_str());
    SQLVAR var{};
    var.sqlcod = t.code;
    uint8_t data[8];
    memcpy(data, t.value, sizeof data);
    var.SQLDATA = data;
    // Codes 0x93 and 0x98 take the 32-bit length. Decimal rows split it into precision (high byte)
    // and scale (low byte), so 0x0503 gives 5 and 3. All others take the 16-bit sqllen.
    if (t.code == 0x93 || t.code == 0x98) {
      var.len.sqllen32 = t.length;
    } else if (t.kind == 3) {
      var.len.d.sqlprcsn = static_cast<uint8_t>(t.length >> 8);
      var.len.d.sqlscale = static_cast<uint8_t>(t.length);
    } else {
      var.len.s.sqllen = static_cast<int16_t>(t.length);
    }
    // Must write exactly one line to the freshly removed log. The line carries server process 777
    // from the earlier connect.
    clt_errlog_sqlvar(t.kind, t.number, &var);
    EXPECT_EQ(errlog(), message_head(777, counter++) + t.line);
  }
  struct list_row {
    int32_t kind;
    int16_t sqln;
    int16_t sqld;
    const char* line;
  };
  // Kind 1 reports the negative sqln of -1. Kind 2 reports a sqld of 3 that exceeds the sqln of 2.
  for (const list_row& t : {list_row{1, -1, 0, "KFPZ04002-E SQLDA information, type: sqln, reason: sqln=-1, sqld=0\n"},
                            list_row{2, 2, 3, "KFPZ04002-E SQLDA information, type: sqld, reason: sqln=2, sqld=3\n"}}) {
    SCOPED_TRACE(t.line);
    unlink(dir.file("pderr1.trc").c_str());
    SQLDA list{};
    list.sqln = t.sqln;
    list.sqld = t.sqld;
    clt_errlog_sqlda(t.kind, &list);
    EXPECT_EQ(errlog(), message_head(777, counter++) + t.line);
  }
}

}  // namespace
