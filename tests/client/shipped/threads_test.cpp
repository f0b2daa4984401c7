// Two threads calling the shipped library at once, on each transport a
// connection can take: the direct frame, the RPC session, the
// shared-memory channel and the second server protocol. A call that meets
// another thread's running call is refused with -725 and changes nothing
// of the running call's connection.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "transport_session.h"

namespace {

constexpr int32_t kRefused = -725;
constexpr int32_t kOdbcRefused = -1;
constexpr char kRefusedMessage[] = "KFPA11725-E Other SQL executing cannot execute next SQL";
// The refused call's SQLSTATE without a connection of its own, and on a
// connection with standard SQLSTATEs.
constexpr char kNoConnectionState[] = "R0000";
constexpr char kStandardState[] = "54202";

using shipped::fill_connect;
using shipped::kTransports;
using shipped::transport_case;

marlo::table thread_numbers() {
  marlo::table t;
  t.name = "STAFF";
  marlo::column id = marlo::column::of("ID", 0xF0, 4);
  id.nullable = false;
  t.columns = {id};
  return t;
}

// The session of the case with standard SQLSTATEs and a table of numbers.
marlo::script with_numbers(marlo::script s) {
  s.standard_sqlstate = 'Y';
  EXPECT_EQ(s.tables.declare(thread_numbers()), "");
  return s;
}

struct thread_session : shipped::transport_session {
  thread_session(const transport_case& t, marlo::script s) : transport_session(t, with_numbers(std::move(s))) {
    setenv("PDSTANDARDSQLSTATE", "YES", 1);
  }
};

// A statement request with its text, section and first SQLDA.
void thread_statement(zk::request& r, const std::string& text, uint16_t section, SQLDA* using_list) {
  if (text.empty()) {
    r.area.sqltext = nullptr;
  } else {
    r.statement(text);
  }
  r.area.section = section;
  r.area.version = zk::kLayout;
  r.area.sqliasda = using_list;
}

// One INTEGER host variable.
struct int_variable {
  SQLDA da{};
  int32_t value = 0;
  int_variable() {
    memcpy(da.sqldaid, "SQLDA   ", sizeof da.sqldaid);
    da.sqln = 1;
    da.sqld = 1;
    da.sqlvar[0].sqlcod = 0xF0;
    da.sqlvar[0].XDIM = 1;
    da.sqlvar[0].len.s.sqllen = sizeof value;
    da.sqlvar[0].SQLDATA = &value;
  }
};

// Waits until the test server holds a request of the function.
void wait_for_held(const thread_session& sess, const char* function) {
  for (int i = 0; i < 500 && sess.count(function) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(sess.count(function), 1);
}

class ShippedThreads : public ::testing::TestWithParam<transport_case> {};

// A call of a second thread while the server holds the first thread's
// reply is refused, and the running call then ends with -725 too; the
// connection stays: the next calls go over it without a new CONNECT and
// without the link being closed.
TEST_P(ShippedThreads, ARefusedCallLeavesTheRunningCallsConnection) {
  marlo::script s;
  s.hold = "p_f_sqa_cauxi";
  thread_session sess(GetParam(), s);
  ASSERT_TRUE(sess.server->ok());
  ASSERT_NO_FATAL_FAILURE(sess.connect());

  zk::request exec{"AUXI"};
  thread_statement(exec, "INSERT INTO STAFF (ID) VALUES (5)", 4, nullptr);
  std::thread caller([&] { sess.run(exec); });
  wait_for_held(sess, "p_f_sqa_cauxi");
  zk::request refused{"CMIT"};
  EXPECT_EQ(sess.run(refused), -80);
  EXPECT_EQ(refused.sqlcode(), kRefused);
  sess.server->release();
  caller.join();
  EXPECT_EQ(exec.sqlcode(), kRefused) << exec.message();

  zk::request again{"AUXI"};
  thread_statement(again, "INSERT INTO STAFF (ID) VALUES (6)", 5, nullptr);
  EXPECT_EQ(sess.run(again), 0) << again.message();
  EXPECT_EQ(again.sqlcode(), 0) << again.message();
  zk::request commit{"CMIT"};
  EXPECT_EQ(sess.run(commit), 0) << commit.message();
  EXPECT_EQ(commit.sqlcode(), 0) << commit.message();
  EXPECT_EQ(sess.count("p_f_sqa_cconnect"), 1);
  EXPECT_EQ(sess.carried("p_f_sqa_cauxi"), 2);
  EXPECT_EQ(sess.carried("p_f_sqa_ccommit"), 1);
  EXPECT_EQ(sess.closings(), 0) << "the link was closed";
  zk::request disc{"DISC"};
  EXPECT_EQ(sess.run(disc), 0) << disc.message();
}

// Two threads share the connection: one fetches from a held cursor while
// the other commits over and over. Each call either runs or is refused
// (the running one then ends with -725 too); none ends the connection.
TEST_P(ShippedThreads, CommitsFromAnotherThreadNeverEndTheFetchingConnection) {
  constexpr int kCommits = 600;
  constexpr uint16_t kSection = 6;
  marlo::script s;
  s.block.generated["STAFF"] = marlo::generated_rows{1000000, [](size_t i) {
    return std::vector<marlo::cell>{marlo::cell::of(std::to_string(i))};
  }};
  thread_session sess(GetParam(), s);
  ASSERT_TRUE(sess.server->ok());
  ASSERT_NO_FATAL_FAILURE(sess.connect());
  int_variable into;
  zk::request prep{"SET "};
  thread_statement(prep, "SELECT ID FROM STAFF", kSection, &into.da);
  ASSERT_EQ(sess.run(prep), 0) << prep.message();
  zk::request open{"OPN2"};
  thread_statement(open, "", kSection, nullptr);
  open.area.hold = 'Y';
  ASSERT_EQ(sess.run(open), 0) << open.message();

  std::atomic<bool> committing{true};
  std::vector<int32_t> fetch_codes;
  std::thread fetcher([&] {
    while (committing.load()) {
      zk::request fetch{"FETC"};
      thread_statement(fetch, "", kSection, &into.da);
      sess.run(fetch);
      if (fetch.sqlcode() != 0 && fetch.sqlcode() != kRefused) fetch_codes.push_back(fetch.sqlcode());
    }
  });
  std::vector<int32_t> commit_codes;
  for (int i = 0; i < kCommits; ++i) {
    zk::request commit{"CMIT"};
    sess.run(commit);
    if (commit.sqlcode() != 0 && commit.sqlcode() != kRefused) commit_codes.push_back(commit.sqlcode());
  }
  committing = false;
  fetcher.join();
  EXPECT_TRUE(fetch_codes.empty()) << fetch_codes.size() << " FETCHes failed, the first with " << fetch_codes[0];
  EXPECT_TRUE(commit_codes.empty()) << commit_codes.size() << " COMMITs failed, the first with " << commit_codes[0];
  EXPECT_EQ(sess.count("p_f_sqa_cconnect"), 1);
  EXPECT_EQ(sess.carried("p_f_sqa_csetup"), 1);
  zk::request disc{"DISC"};
  EXPECT_EQ(sess.run(disc), 0) << disc.message();
}

// A connection through the ODBC exports, with a context of its own.
struct thread_odbc_connection {
  int32_t (*init)(int32_t, void**);
  int32_t (*term)(int32_t, void*);
  int32_t (*exodbc)(int32_t, rdb_sql_area*, rdb_odbc_buf*);
  rdb_odbc_buf buf{};

  explicit thread_odbc_connection(const shipped::library& lib)
      : init(lib.export_of<int32_t(int32_t, void**)>("p_rdb_initodbc")),
        term(lib.export_of<int32_t(int32_t, void*)>("p_rdb_termodbc")),
        exodbc(lib.export_of<int32_t(int32_t, rdb_sql_area*, rdb_odbc_buf*)>("p_rdb_exodbc")) {}
  bool open() { return init != nullptr && term != nullptr && exodbc != nullptr && init(0, &buf.ctxhandle) == 0; }
  int32_t run(zk::request& r) { return exodbc(0, &r.area, &buf); }
  void close() { term(0, buf.ctxhandle); }
};

// What a refused ODBC call must report: its SQLSTATE follows its own
// context, never the running call's.
void expect_refused(const zk::request& r, const char* state) {
  EXPECT_EQ(r.sqlcode(), kRefused);
  EXPECT_EQ(r.message(), kRefusedMessage);
  EXPECT_EQ(r.sqlstate(), state);
}

// While one ODBC context's statement runs, another context's first call,
// its CONNECT, is refused with the SQLSTATE of a call without a
// connection (not the running connection's standard one); afterwards it
// runs, and the running statement and its connection are whole.
TEST_P(ShippedThreads, AnOdbcContextsRefusedCallReportsFromItsOwnContext) {
  marlo::script s;
  s.hold = "p_f_sqa_cauxi";
  thread_session sess(GetParam(), s);
  ASSERT_TRUE(sess.server->ok());
  thread_odbc_connection first(sess.lib);
  thread_odbc_connection second(sess.lib);
  ASSERT_TRUE(first.open());
  ASSERT_TRUE(second.open());
  zk::request first_connect{"CNCT"};
  fill_connect(first_connect);
  ASSERT_EQ(first.run(first_connect), 0) << first_connect.message();
  zk::request held{"AUXI"};
  thread_statement(held, "INSERT INTO STAFF (ID) VALUES (1)", 4, nullptr);
  int32_t held_rc = 0;
  std::thread running([&] { held_rc = first.run(held); });
  wait_for_held(sess, "p_f_sqa_cauxi");
  zk::request refused{"CNCT"};
  fill_connect(refused);
  EXPECT_EQ(second.run(refused), kOdbcRefused);
  expect_refused(refused, kNoConnectionState);
  sess.server->release();
  running.join();
  EXPECT_EQ(held_rc, 0) << held.message();

  zk::request second_connect{"CNCT"};
  fill_connect(second_connect);
  EXPECT_EQ(second.run(second_connect), 0) << second_connect.message();
  for (thread_odbc_connection* cn : {&first, &second}) {
    zk::request insert{"AUXI"};
    thread_statement(insert, "INSERT INTO STAFF (ID) VALUES (2)", 4, nullptr);
    EXPECT_EQ(cn->run(insert), 0) << insert.message();
    zk::request disc{"DISC"};
    EXPECT_EQ(cn->run(disc), 0) << disc.message();
    cn->close();
  }
  EXPECT_EQ(sess.count("p_f_sqa_cconnect"), 2);
  EXPECT_EQ(sess.carried("p_f_sqa_cauxi"), 3);
}

// Two threads, each with ODBC contexts of its own, connect, insert, commit
// and disconnect over and over. A call that meets the other's running
// call is refused with -725 and the SQLSTATE of its own context (standard
// SQLSTATEs once its own CONNECT has run), and runs when tried again;
// nothing else fails.
TEST_P(ShippedThreads, TwoOdbcContextsConnectAndWorkSideBySide) {
  constexpr int kRounds = 15;
  constexpr int kTries = 100000;
  thread_session sess(GetParam(), marlo::script{});
  ASSERT_TRUE(sess.server->ok());
  struct outcome {
    std::vector<std::string> faults;
    int refusals = 0;
  };
  auto work = [&](outcome* out) {
    // Runs one call until it is not refused.
    auto until_run = [&](thread_odbc_connection& cn, zk::request& r, const char* refused_state) {
      for (int i = 0; i < kTries; ++i) {
        const int32_t rc = cn.run(r);
        if (rc != kOdbcRefused || r.sqlcode() != kRefused) {
          if (rc < 0) out->faults.push_back(std::string(r.area.reqcode, 4) + ": " + r.message());
          return;
        }
        ++out->refusals;
        if (r.sqlstate() != refused_state || r.message() != kRefusedMessage) {
          out->faults.push_back("refused " + std::string(r.area.reqcode, 4) + " as " + r.sqlstate() + " " + r.message());
        }
        std::this_thread::yield();
      }
      out->faults.push_back(std::string(r.area.reqcode, 4) + " never ran");
    };
    for (int round = 0; round < kRounds; ++round) {
      thread_odbc_connection cn(sess.lib);
      if (!cn.open()) {
        out->faults.push_back("no context");
        return;
      }
      zk::request connect{"CNCT"};
      fill_connect(connect);
      until_run(cn, connect, kNoConnectionState);
      zk::request insert{"AUXI"};
      thread_statement(insert, "INSERT INTO STAFF (ID) VALUES (" + std::to_string(round) + ")", 4, nullptr);
      until_run(cn, insert, kStandardState);
      zk::request commit{"CMIT"};
      until_run(cn, commit, kStandardState);
      zk::request disc{"DISC"};
      until_run(cn, disc, kStandardState);
      cn.close();
    }
  };
  outcome one, two;
  std::thread other([&] { work(&two); });
  work(&one);
  other.join();
  for (const outcome* o : {&one, &two}) {
    EXPECT_TRUE(o->faults.empty()) << o->faults.size() << " faults, the first: " << o->faults[0];
  }
  EXPECT_EQ(sess.count("p_f_sqa_cconnect"), 2 * kRounds);
  // A CONNECT may go on without the channel when its objects' names are
  // still taken; most statements take the transport all the same.
  EXPECT_GT(sess.carried("p_f_sqa_cauxi"), kRounds);
  RecordProperty("refusals", one.refusals + two.refusals);
}

INSTANTIATE_TEST_SUITE_P(Transports, ShippedThreads, ::testing::ValuesIn(kTransports),
                         [](const ::testing::TestParamInfo<transport_case>& info) { return info.param.name; });

}  // namespace
