// The test server as a program, the way a program of the user's tries the
// shipped library against it: started with its switches, it prints its
// ports and serves until its standard input ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shipped_library.h"
#include "zk_harness.h"

// The spawned program gets this environment, so the settings of the test process reach it.
extern char** environ;

namespace {

// marlo_testserver with its arguments, its standard streams on pipes.
class server_program {
 public:
  // Wires three pipes so that the child reads its standard input from `in` and writes standard
  // output and standard error into `out` and `err`, while the parent keeps the opposite ends. If a
  // pipe cannot be made, every descriptor stays -1. If the spawn fails, `pid_` is -1 and nothing
  // is waited for.
  explicit server_program(const std::vector<std::string>& args) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The child must not hold the parent's ends: if it kept `in[1]` open, closing `input_` would
    // never give it end of file, and it would never stop.
    for (int fd : {in[1], out[0], err[0]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> all;
    const std::string emulator = ZK_EMULATOR;
    // With an empty `ZK_EMULATOR` the program runs directly; otherwise the emulator is `argv[0]`
    // and takes the program as its first argument.
    if (!emulator.empty()) all.push_back(emulator);
    all.push_back(MARLO_TESTSERVER);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // `argv` points into `all`, which lives until after `posix_spawn` has copied the arguments.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so that reads on `output_` and `errors_` reach end of
    // file once the child has ended.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
  }
  // Closing the input first lets the child finish; only then does the wait return, and the wait
  // leaves no zombie behind.
  ~server_program() {
    // The end of its standard input ends it.
    if (input_ >= 0) close(input_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    for (int fd : {output_, errors_}) {
      if (fd >= 0) close(fd);
    }
  }
  server_program(const server_program&) = delete;
  server_program& operator=(const server_program&) = delete;

  // The first line it writes to standard output.
  std::string first_line() const { return line_of(output_); }
  // Everything it writes to standard error, once it has ended.
  std::string errors() const {
    // Reads byte by byte until end of file, so it blocks until the child has closed standard
    // error, normally by ending.
    std::string text;
    char c;
    while (read(errors_, &c, 1) == 1) text += c;
    return text;
  }
  int end_status() {
    int status = -1;
    // Resetting `pid_` after a successful wait stops the destructor from waiting a second time.
    // The function returns the exit code only for a normal exit, otherwise -1.
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static std::string line_of(int fd) {
    std::string text;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, errors_ = -1;
};

TEST(ShippedTestServerProgram, TheSecondProtocolSwitchServesAWholeConnection) {
  // The program prints `name=<port> sql=<port>` as its first line; only the name port is handed to
  // the library.
  server_program server({"--second-protocol", "--tables", std::string(TEST_FIXTURE_DIR) + "/zelkit/server/roundtrip.tables"});
  unsigned name = 0, sql = 0;
  const std::string ports = server.first_line();
  ASSERT_EQ(sscanf(ports.c_str(), "name=%u sql=%u", &name, &sql), 2) << ports;
  zk::temp_dir dir;
  setenv("PDMEMTRCFILE", dir.file("pdmem.trc").c_str(), 1);
  setenv("PDCLTPATH", dir.path.c_str(), 1);
  setenv("PDHOST", "127.0.0.1", 1);
  setenv("PDAUTOCONNECT", "OFF", 1);
  setenv("PDSRVTYPE", "ZUM4", 1);
  setenv("PDNAMEPORT", std::to_string(name).c_str(), 1);
  shipped::library lib;
  ASSERT_EQ(lib.error(), "");
  zk::request connect{"CNCT"};
  zk::blank(connect.area.authid, sizeof connect.area.authid, "scott");
  zk::blank(connect.area.passwd, sizeof connect.area.passwd, "tiger");
  zk::blank(connect.area.cnctbody, sizeof connect.area.cnctbody, "");
  ASSERT_EQ(lib.exsql(&connect.area), 0) << connect.message();
  zk::request del{"AUXI"};
  del.statement("DELETE FROM T1");
  // Any non-negative return passes, so a DELETE that finds no rows is not counted as a failure.
  EXPECT_GE(lib.exsql(&del.area), 0) << del.message();
  zk::request commit{"CMIT"};
  EXPECT_EQ(lib.exsql(&commit.area), 0) << commit.message();
  zk::request disc{"DISC"};
  EXPECT_EQ(lib.exsql(&disc.area), 0) << disc.message();
}

TEST(ShippedTestServerProgram, TheUsageTextNamesTheSecondProtocolSwitch) {
  // An unknown switch must end the program with status 2 before it serves.
  server_program server({"--no-such-switch"});
  EXPECT_EQ(server.end_status(), 2);
  // This is read after `end_status`, so standard error is already at end of file and the read
  // cannot hang.
  EXPECT_NE(server.errors().find("[--second-protocol]"), std::string::npos);
}

}  // namespace
