// The /U= switch's password leaves the process's argument list, which any
// local user can read, as soon as the program has read it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/fmaincore.h"

namespace {

constexpr char kLogonChildVariable[] = "ORV_TEST_LOGON_SWITCH_CHILD";
constexpr char kLogonChildTest[] = "--gtest_filter=LogonSwitchWipe.InTheChildTheArgumentsLoseThePassword";
// A password holding "@" goes whole: neither of its parts stays.
constexpr char kLogonSwitchArgument[] = "/u=ORVUSER/s3cr@t-pw@ORVSAMPLE";
constexpr char kLogonSecret[] = "s3cr@t-pw";
constexpr char kLogonSecretHead[] = "s3cr";
constexpr char kLogonSecretTail[] = "t-pw";

std::string OwnCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs in a child started with the switch: the process's own argument
// memory, found from argv[0] as the C library keeps it, is what main hands
// to TakeLogonSwitches.
TEST(LogonSwitchWipe, InTheChildTheArgumentsLoseThePassword) {
  if (std::getenv(kLogonChildVariable) == nullptr) GTEST_SKIP() << "runs in the child of the next test";
  const std::string before = OwnCommandLine();
  ASSERT_NE(before.find(kLogonSecret), std::string::npos);
  std::vector<char*> argv;
  for (size_t at = 0; at < before.size(); at = before.find('\0', at) + 1)
    argv.push_back(program_invocation_name + at);
  const TLogonRequest request = TakeLogonSwitches(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(request, (TLogonRequest{"ORVUSER", kLogonSecret, "ORVSAMPLE"}));
  ASSERT_TRUE(TakenLogonSwitches().has_value());
  EXPECT_EQ(*TakenLogonSwitches(), request);
  const std::string after = OwnCommandLine();
  EXPECT_EQ(after.find(kLogonSecretHead), std::string::npos) << after;
  EXPECT_EQ(after.find(kLogonSecretTail), std::string::npos) << after;
  EXPECT_NE(after.find("/u=ORVUSER/@ORVSAMPLE"), std::string::npos) << "user and data source stay";
  EXPECT_EQ(after.size(), before.size());
}

TEST(LogonSwitchWipe, ProcCmdlineHoldsNoPasswordAfterTheSwitchIsRead) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv(kLogonChildVariable, "1", 1);
    char self[] = "/proc/self/exe";
    std::string filter = kLogonChildTest, logon = kLogonSwitchArgument;
    char* const args[] = {self, filter.data(), logon.data(), nullptr};
    ::execv(self, args);
    ::_exit(errno);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed";
}

TEST(LogonSwitchWipe, OnlyThePasswordOfEachSwitchGoes) {
  std::string plain = "/U=ORVUSER@DS", other = "-style=a/b@c", tail = "/u=A/pw", both = "/U=B/p@w@D";
  char name[] = "orv";
  char* argv[] = {name, other.data(), plain.data(), tail.data(), both.data()};
  WipeLogonPasswords(5, argv);
  EXPECT_EQ(std::string(argv[1]), "-style=a/b@c");
  EXPECT_EQ(std::string(argv[2]), "/U=ORVUSER@DS");
  EXPECT_EQ(std::string(argv[3]), "/u=A/");
  EXPECT_EQ(tail, std::string("/u=A/\0\0", 7));
  EXPECT_EQ(std::string(argv[4]), "/U=B/@D");
}

}  // namespace
