// Command trace and command socket trace of p_rdb_cmd_execute.
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

#include "cltclock.h"
#include "clttrcmd.h"
#include "cmd_support.h"
#include "zelkit.h"
#include "zk_build.h"
#include "zk_clock.h"

namespace cmd_test {
namespace {

using trace_clock = zk::fixed_clock<1700000000, 250>;
// Where the logon record holds the two passwords and their lengths.
constexpr size_t kAstPasswordField = 56 + 32;
// The password fields step by kNameFieldSize (32) from byte 56. The length fields are 4-byte words
// counted from byte 32. The byte after each length offset holds the password length plus one.
constexpr size_t kPasswordField = 56 + 3 * 32;
constexpr size_t kNameFieldSize = 32;
constexpr size_t kAstPasswordLength = 32 + 4 + 2;
constexpr size_t kPasswordLength = 32 + 3 * 4 + 2;
// What the socket trace shows of any password.
constexpr char kPasswordMask[] = "********";

// Renders the fixed clock's seconds in local time in the trace's date format, so the expected text
// matches on any machine time zone.
std::string local_time_text() {
  const time_t t = trace_clock::seconds;
  tm lt{};
  localtime_r(&t, &lt);
  char text[64];
  snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday,
           lt.tm_hour, lt.tm_min, lt.tm_sec);
  return text;
}

// Rebuilds the start of each trace line: process id, a second column expected to be 0, the time,
// then the line counter, each padded to the trace's widths.
std::string line_prefix(int line) {
  char text[96];
  snprintf(text, sizeof text, " %5d %5d %s       %5d  ", static_cast<int>(getpid()), 0, local_time_text().c_str(),
           line);
  return text;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The fixed clock makes every trace timestamp and socket record time predictable.
class cmd_trace : public scratch {
 protected:
  void SetUp() override {
    scratch::SetUp();
    trace_clock::install();
  }
  void TearDown() override {
    // Puts the real clock back before scratch removes the folder, so later tests see real time.
    clt_clock_install(nullptr);
    scratch::TearDown();
  }
  // Calls the exported entry with a 256-byte output buffer and the empty group. Only the return
  // code is kept.
  int32_t run(const char* command) {
    std::vector<char> out(256);
    uint32_t len = 0;
    int32_t code = 0;
    return p_rdb_cmd_execute(command, static_cast<int32_t>(out.size()), &len, out.data(), &code, "", 0);
  }
  std::string path(const char* name) const { return dir + "/" + name; }
};

TEST_F(cmd_trace, CommandTraceHoldsBannerSettingsCommandAndMessages) {
  // The peer answers the logon with code 7, which makes the command fail with -20 after the trace
  // has been written.
  peer p(peer::service(7, {}));
  set_minimum(p.port);
  set("PDCMDTRACE", "0");
  set("PDCLTAPNAME", "myapp");
  set("PDASTUSER", "astusr/astpw");
  // The trace lists only the user names of PDUSER and PDASTUSER, never their passwords.
  EXPECT_EQ(run("pdls -d srv"), -20);

  const std::string expected =
      std::string("  ** COMMAND TRACE (CLT:08-04   :") + zk_build_date + ") WIN32**\n\n" +
      "  USER APPLICATION PROGRAM FILE NAME : myapp\n  COMMAND START TIME : " + local_time_text() + "\n" +
      "  COMMAND EXECUTE ENVIRONMENT & STATUS:\n    PDASTHOST(127.0.0.1)\n    PDASTPORT(" + std::to_string(p.port) +
      ")\n    PDSYSTEMID(SYS1)\n    PDUSER(dbusr)\n    PDASTUSER(astusr)\n    PDCMDWAITTIME(0)\n    ENVGROUP()\n" +
      "    CLTPID(" + std::to_string(getpid()) + ")  CLTTID(0)\n\n" + line_prefix(0) + "pdls -d srv\n" +
      line_prefix(1) + "KFPZ02471-E Communication error occurred, reason=INIT ERROR,CODE=7\n";
  EXPECT_EQ(zk::read_file(path("pdccmd1.trc")), expected);
  // PDCMDTRACE=0 sets no size limit, so every line goes to file 1, and file 2 is created but stays
  // empty.
  EXPECT_EQ(zk::read_file(path("pdccmd2.trc")), "");
  // Socket trace off: its files are never made.
  EXPECT_FALSE(exists(path("pdcsoc1.trc")));
}

// Each trace file is the user's alone whatever the creation mask, and a
// link planted under a trace file's name is neither followed nor emptied.
TEST_F(cmd_trace, TraceFilesAreTheUsersAloneAndNoLinkIsFollowed) {
  const char* const files[] = {"pdcsoc1.trc", "pdcsoc2.trc", "pdccmd1.trc", "pdccmd2.trc"};
  for (mode_t mask : {mode_t{000}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    for (const char* f : files) std::filesystem::remove(path(f));
    peer p(peer::service(0, record(0, command_body(0, 1, 2, "ok"))));
    set_minimum(p.port);
    set("PDCMDTRACE", "0");
    set("PDTRCSOC", "1");
    // Under mask 000, a file opened with default permissions would keep group and other bits, so
    // 0600 shows the mode is set explicitly.
    const mode_t old_mask = umask(mask);
    EXPECT_EQ(run("cmd"), 0);
    umask(old_mask);
    for (const char* f : files) {
      SCOPED_TRACE(f);
      struct stat st{};
      ASSERT_EQ(stat(path(f).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }
  // Links in place of both files of each pair, to a file of the user's.
  // Larger than the limit below: a switch to it would empty it.
  const std::string victim = path("victim.txt");
  const std::string kept = "keep me\n" + std::string(5000, 'x');
  write_file(victim, kept);
  for (const char* f : files) {
    std::filesystem::remove(path(f));
    std::filesystem::create_symlink(victim, path(f));
  }
  set("PDCMDTRACE", "4096");
  // PDTRCSOC=1 and the other settings remain from the loop. Only the port of the new peer needs
  // setting.
  peer p(peer::service(0, record(0, command_body(0, 1, 2, "ok"))));
  set("PDASTPORT", std::to_string(p.port));
  EXPECT_EQ(run("cmd"), 0);
  EXPECT_EQ(zk::read_file(victim), kept);
  // The links are left in place, neither replaced nor followed.
  for (const char* f : files) EXPECT_TRUE(std::filesystem::is_symlink(path(f))) << f;
}

TEST_F(cmd_trace, NoCommandTraceWithoutItsSetting) {
  peer p(peer::service(7, {}));
  set_minimum(p.port);
  EXPECT_EQ(run("cmd"), -20);
  EXPECT_FALSE(exists(path("pdccmd1.trc")));
  EXPECT_FALSE(exists(path("pdccmd2.trc")));
}

// Shown rules: a full file 1 with a newer file 2 below the limit writes to file 2. When both are
// full, the older one is emptied and written. The newer file is written while below the limit.
// With equal times, file 1 is written unless it is full. A limit of 0 always writes file 1.
TEST_F(cmd_trace, FilesAlternateAtTheLimit) {
  struct {
    const char* name;
    int32_t limit;
    size_t size1;
    size_t size2;
    time_t age1;  // seconds before now
    time_t age2;
    size_t after1;  // sizes after writing 5 bytes
    size_t after2;
  } cases[] = {
      {"older full file 1, newer file 2", 4096, 5000, 100, 20, 10, 5000, 105},
      {"both full, file 2 newer: file 1 emptied", 4096, 5000, 5000, 20, 10, 5, 5000},
      {"both full, file 1 newer: file 2 emptied", 4096, 5000, 5000, 10, 20, 5000, 5},
      {"newer file below the limit", 4096, 100, 200, 10, 20, 105, 200},
      {"same time, file 1 below", 4096, 100, 200, 10, 10, 105, 200},
      {"same time, file 1 full", 4096, 5000, 200, 10, 10, 5000, 205},
      {"no limit: always file 1", 0, 5000, 10, 20, 10, 5005, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cmd_test::work_block w;
    snprintf(w.ctx->trace_dir, sizeof w.ctx->trace_dir, "%s", dir.c_str());
    w.ctx->cmd_trace_size = c.limit;
    // The files are shaped after the open, so clt_ast_trc_write chooses its file from their sizes
    // and times at the moment of writing.
    clt_ast_trc_open(w.ctx.get());
    const time_t now = time(nullptr);
    const std::pair<std::string, std::pair<size_t, time_t>> files[] = {{path("pdccmd1.trc"), {c.size1, c.age1}},
                                                                        {path("pdccmd2.trc"), {c.size2, c.age2}}};
    for (const auto& [file, shape] : files) {
      cmd_test::write_file(file, std::string(shape.first, 'x'));
      ASSERT_EQ(chmod(file.c_str(), 0600), 0);  // the user's own, as the library makes them
      // Sets both access and modification time to `now` minus the case's age.
      const timeval times[2] = {{now - shape.second, 0}, {now - shape.second, 0}};
      ASSERT_EQ(utimes(file.c_str(), times), 0);
    }
    clt_ast_trc_write("line\n", 5, CLT_AST_TRC_CMD, w.ctx.get());
    EXPECT_EQ(zk::read_file(path("pdccmd1.trc")).size(), c.after1);
    EXPECT_EQ(zk::read_file(path("pdccmd2.trc")).size(), c.after2);
    clt_ast_trc_close(w.ctx.get());
  }
}

TEST_F(cmd_trace, TrailingSlashOfTheDirectoryMakesNoDifference) {
  cmd_test::work_block w;
  char with[CLT_CMD_TRC_NAME_SIZE];
  char without[CLT_CMD_TRC_NAME_SIZE];
  // Whether trace_dir ends with a slash or not, exactly one slash joins it to the file name.
  snprintf(w.ctx->trace_dir, sizeof w.ctx->trace_dir, "/var/trace/");
  clt_ast_trc_path(w.ctx.get(), "pdccmd1.trc", with, sizeof with);
  snprintf(w.ctx->trace_dir, sizeof w.ctx->trace_dir, "/var/trace");
  clt_ast_trc_path(w.ctx.get(), "pdccmd1.trc", without, sizeof without);
  EXPECT_STREQ(with, "/var/trace/pdccmd1.trc");
  EXPECT_STREQ(without, with);
}

struct soc_record {
  clt_ast_soc_head head;
  std::vector<uint8_t> data;
};

// Splits a socket trace file into records. Each starts with a clt_ast_soc_head whose length counts
// the header and the data kept. Parsing stops at a record that is too short or runs past the end.
// The final check then fails on any leftover bytes.
std::vector<soc_record> soc_records(const std::string& file) {
  const std::string raw = zk::read_file(file);
  std::vector<soc_record> out;
  size_t pos = 0;
  while (pos + sizeof(clt_ast_soc_head) <= raw.size()) {
    soc_record r;
    memcpy(&r.head, raw.data() + pos, sizeof r.head);
    if (r.head.length < sizeof r.head || pos + r.head.length > raw.size()) break;
    r.data.assign(raw.begin() + static_cast<long>(pos + sizeof r.head), raw.begin() + static_cast<long>(pos + r.head.length));
    out.push_back(r);
    pos += r.head.length;
  }
  EXPECT_EQ(pos, raw.size());
  return out;
}

// head.data_length holds the size actually sent, while head.length covers only the bytes kept: 184
// with PDTRCSOC=1, and 64 with PDTRCSOCSIZE=64.
TEST_F(cmd_trace, SocketTraceRecordsEveryCall) {
  struct {
    const char* trcsoc;
    const char* datasize;
    size_t kept;
  } cases[] = {{"1", nullptr, 184}, {"4096", "64", 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trcsoc);
    std::filesystem::remove(path("pdcsoc1.trc"));
    peer p(peer::service(0, record(0, command_body(0, 1, 2, "ok"))));
    set_minimum(p.port);
    set("PDTRCSOC", c.trcsoc);
    if (c.datasize) set("PDTRCSOCSIZE", c.datasize);
    ASSERT_EQ(run("cmd"), 0);
    const std::vector<soc_record> recs = soc_records(path("pdcsoc1.trc"));
    ASSERT_FALSE(recs.empty());
    for (size_t i = 0; i < recs.size(); ++i) {
      // Sequence numbers start at 1 and rise by one per record, with no gaps.
      EXPECT_EQ(recs[i].head.seq, i + 1);
      EXPECT_EQ(recs[i].head.pid, static_cast<uint32_t>(getpid()));
      EXPECT_EQ(recs[i].head.seconds, static_cast<uint32_t>(trace_clock::seconds));
      EXPECT_EQ(recs[i].head.milliseconds, 250u);
    }
    EXPECT_EQ(recs.front().head.call, CLT_AST_CALL_GETHOSTNAME);
    EXPECT_EQ(recs.front().head.phase, CLT_AST_BEFORE);
    EXPECT_EQ(recs.back().head.call, CLT_AST_CALL_CLOSESOCKET);
    EXPECT_EQ(recs.back().head.phase, CLT_AST_AFTER);
    // The logon as sent, cut to the data size kept.
    const auto logon = std::find_if(recs.begin(), recs.end(), [](const soc_record& r) {
      return r.head.call == CLT_AST_CALL_SEND && r.head.phase == CLT_AST_BEFORE;
    });
    ASSERT_NE(logon, recs.end());
    EXPECT_EQ(logon->head.data_length, CLT_AST_LOGON_SIZE);
    EXPECT_EQ(logon->head.length, sizeof(clt_ast_soc_head) + c.kept);
    // As sent, but each password shown as the mask of one width (both
    // fields hold dbpw: PDASTUSER is not set).
    std::vector<uint8_t> shown = p.logon;
    for (size_t field : {kAstPasswordField, kPasswordField}) {
      memset(shown.data() + field, 0, kNameFieldSize);
      memcpy(shown.data() + field, kPasswordMask, strlen(kPasswordMask));
    }
    // Writes the mask length plus one (9) into each password length byte, as the masked record
    // shows it.
    for (size_t length : {kAstPasswordLength, kPasswordLength}) shown[length + 1] = strlen(kPasswordMask) + 1;
    EXPECT_EQ(logon->data, std::vector<uint8_t>(shown.begin(), shown.begin() + static_cast<long>(c.kept)));
    // Confirms that the real logon carried dbpw, so the masking check above proves something.
    ASSERT_EQ(std::string(p.logon.begin() + kPasswordField, p.logon.begin() + kPasswordField + 4), "dbpw");
    // No trace holds the password.
    for (const char* f : {"pdcsoc1.trc", "pdcsoc2.trc", "pdccmd1.trc", "pdccmd2.trc"}) {
      EXPECT_EQ(zk::read_file(path(f)).find("dbpw"), std::string::npos) << f;
    }
    const auto connect = std::find_if(recs.begin(), recs.end(), [](const soc_record& r) {
      return r.head.call == CLT_AST_CALL_CONNECT && r.head.phase == CLT_AST_BEFORE;
    });
    ASSERT_NE(connect, recs.end());
    // The connect record carries the address, 16 bytes, the size of a sockaddr_in.
    EXPECT_EQ(connect->head.data_length, 16u);
  }
}

// A data size of 32 switches the socket trace off completely: neither of its files is created.
TEST_F(cmd_trace, TooSmallDataSizeSwitchesTheSocketTraceOff) {
  peer p(peer::service(0, record(0, command_body(0, 1, 2, "ok"))));
  set_minimum(p.port);
  set("PDTRCSOC", "4096");
  set("PDTRCSOCSIZE", "32");
  ASSERT_EQ(run("cmd"), 0);
  EXPECT_FALSE(exists(path("pdcsoc1.trc")));
  EXPECT_FALSE(exists(path("pdcsoc2.trc")));
}

// The record as the socket trace shows the logon, the same for a short and
// a long password: the mask tells nothing of the length.
TEST_F(cmd_trace, PasswordMaskHasOneWidthWhateverThePassword) {
  // Passwords of 1, 4, 20 and 30 characters, 30 being the longest the user setting accepts.
  const char* const passwords[] = {"p", "dbpw", "pw_of_twenty_chars_x", "123456789012345678901234567890"};
  std::vector<uint8_t> first;
  for (const char* pw : passwords) {
    SCOPED_TRACE(pw);
    std::filesystem::remove(path("pdcsoc1.trc"));
    peer p(peer::service(0, record(0, command_body(0, 1, 2, "ok"))));
    set_minimum(p.port);
    set("PDUSER", std::string("dbusr/") + pw);
    set("PDASTUSER", std::string("astusr/") + pw);
    set("PDTRCSOC", "1");
    ASSERT_EQ(run("cmd"), 0);
    // The raw logon holds the password null-terminated at its field.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(p.logon.data()) + kPasswordField), pw);
    const std::vector<soc_record> recs = soc_records(path("pdcsoc1.trc"));
    const auto logon = std::find_if(recs.begin(), recs.end(), [](const soc_record& r) {
      return r.head.call == CLT_AST_CALL_SEND && r.head.phase == CLT_AST_BEFORE;
    });
    ASSERT_NE(logon, recs.end());
    // The header's send time aside, every traced logon is the same.
    std::vector<uint8_t> fields(logon->data.begin() + 32, logon->data.end());
    if (first.empty()) first = fields;
    EXPECT_EQ(fields, first);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(logon->data.data()) + kPasswordField), kPasswordMask);
  }
}

// A trace file that is not the user's own regular file is never written
// into, its pair goes on in the other file, and the command trace says so.
TEST_F(cmd_trace, TraceGoesOnlyToTheUsersOwnFiles) {
  // An arbitrary other account. Handing a file to it needs root, so that case is skipped for other
  // users.
  constexpr uid_t kOtherUid = 4321;
  const std::string foreign = "someone else's\n";
  const std::string victim = path("victim.txt");
  struct {
    const char* name;
    const char* file;
    const char* other;  // the other file of its pair
    bool needs_root;    // only root can give a file to another account
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"made by another account", "pdcsoc1.trc", "pdcsoc2.trc", true,
       [&](const std::string& f) {
         write_file(f, foreign);
         ASSERT_EQ(chmod(f.c_str(), 0600), 0);
         ASSERT_EQ(chown(f.c_str(), kOtherUid, kOtherUid), 0);
       }},
      {"open to everyone", "pdccmd2.trc", "pdccmd1.trc", false,
       [&](const std::string& f) {
         write_file(f, foreign);
         ASSERT_EQ(chmod(f.c_str(), 0666), 0);
       }},
      {"a link", "pdccmd1.trc", "pdccmd2.trc", false,
       [&](const std::string& f) { std::filesystem::create_symlink(victim, f); }},
      {"a second name of another file", "pdcsoc2.trc", "pdcsoc1.trc", false,
       [&](const std::string& f) { std::filesystem::create_hard_link(victim, f); }},
      {"a pipe", "pdccmd1.trc", "pdccmd2.trc", false, [&](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && geteuid() != 0) continue;
    for (const char* f : {"pdcsoc1.trc", "pdcsoc2.trc", "pdccmd1.trc", "pdccmd2.trc"}) std::filesystem::remove(path(f));
    write_file(victim, foreign);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    c.plant(path(c.file));
    struct stat before {};
    // lstat measures a planted link itself rather than its target.
    ASSERT_EQ(lstat(path(c.file).c_str(), &before), 0);
    peer p(peer::service(0, record(0, command_body(0, 1, 2, "ok"))));
    set_minimum(p.port);
    set("PDCMDTRACE", "0");
    set("PDTRCSOC", "4096");
    ASSERT_EQ(run("cmd"), 0);

    struct stat after {};
    ASSERT_EQ(lstat(path(c.file).c_str(), &after), 0);
    // An unchanged size shows nothing was written into the planted file.
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(zk::read_file(victim), foreign);
    // The trace went on in the other file of the pair instead.
    EXPECT_FALSE(zk::read_file(path(c.other)).empty());
    // The command trace as the good files hold it (a pipe is not read).
    std::string cmd_trace;
    for (const char* f : {"pdccmd1.trc", "pdccmd2.trc"}) {
      // The planted file is skipped, since reading a pipe would block.
      if (strcmp(f, c.file) != 0) cmd_trace += zk::read_file(path(f));
    }
    EXPECT_NE(cmd_trace.find("  cmd\n"), std::string::npos) << cmd_trace;
    const std::string note =
        "KFPZ02406-E Error occurred in Marlo/client, reason=TRACE FILE, inf=" + path(c.file) + ":";
    size_t notes = 0;
    // Counts every occurrence. The refused file is reported once, not once for each write.
    for (size_t at = cmd_trace.find(note); at != std::string::npos; at = cmd_trace.find(note, at + 1)) ++notes;
    EXPECT_EQ(notes, 1u) << cmd_trace;
    // The socket trace is still recorded: in the other socket file when a socket file was planted,
    // otherwise in pdcsoc1.trc.
    EXPECT_FALSE(soc_records(path(std::string(c.file).starts_with("pdcsoc") ? c.other : "pdcsoc1.trc")).empty());
  }
}

}  // namespace
}  // namespace cmd_test
