/*
 * Tests the user-definition core, which turns a TUserDefinition into lists of DDL lines for
 * create, alter, re-create and drop, plus privilege grants and revokes. Each statement's lines are
 * followed by a separator line, and each CREATE, ALTER or DROP USER statement is preceded by
 * kUserControl and a separator. The fixtures and kLoaded describe a user as loaded, and the tests
 * then change single fields. The pre-compile checks decide whether a definition is complete,
 * whether the password is sent, whether a drop is needed and whether source text lacks a password.
 */
#include "admin/core/fusercore.h"

#include <gtest/gtest.h>

#include "app/core/ovoptions.h"

namespace {

using Lines = std::vector<std::string>;

// Passed as the separator, it shows up as its own line after each statement.
const std::string kSep = ";";

// Builds one entry per name in kUserParameterNames, in that order. A name missing from set stays
// empty, and an empty value is never written. If a name is repeated, the last value wins.
std::vector<TUserParameter> UserParameters(const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<TUserParameter> rows;
  for (const char* name : kUserParameterNames) {
    std::string value;
    for (const auto& [n, v] : set)
      if (n == name) value = v;
    rows.push_back({name, value});
  }
  return rows;
}

// Each role is a name, a flag that is false for a role the DDL never grants or revokes, and the
// Checked state. Here only R1 and R2 are granted: OWNED is excluded and R3 is unchecked.
TUserDefinition OsUserWithTwoRoles() {
  return {.Name = "U",
          .Dbms = false,
          .Parameters = UserParameters({{"MAX_CONNECTION", "5"}}),  // hidden with OS, never written
          .Roles = {{"R1", true, true}, {"OWNED", false, true}, {"R2", true, true}, {"R3", true, false}}};
}

// The placeholder password stands for "unchanged". Each privilege holds the privilege, object
// type, schema and name, plus whether it carries WITH GRANT OPTION.
TUserDefinition ExistingDbmsUser() {
  return {.Name = "U",
          .Password = kPasswordPlaceholder,
          .Parameters = UserParameters({{"MAX_CONNECTION", "10"}, {"MIN_PASSWORD_SIZE", "8"}}),
          .Roles = {{"R1", true, true}, {"OWNED", false, true}, {"R2", true, false}},
          .Privileges = {{{"SELECT", "TABLE", "S1", "T1"}, false}, {{"EXECUTE", "PROCEDURE", "S1", "P1"}, true}}};
}
// Each role's Checked state when loaded, by index. ALTER grants or revokes only roles whose state
// differs from this.
const std::vector<bool> kLoaded{true, true, false};

struct DdlCase {
  const char* name;
  Lines actual;
  Lines expected;
};

TEST(UserDdl, StatementsOfEveryCompile) {
  // With only MIN_PASSWORD_SIZE set, the one parameter line has no leading comma.
  const TUserDefinition minimum{.Name = "U", .Password = "PW", .Parameters = UserParameters({{"MIN_PASSWORD_SIZE", "4"}})};

  TUserDefinition rolesOnly = ExistingDbmsUser();
  rolesOnly.Roles[0].Checked = false;  // R1 revoked
  rolesOnly.Roles[1].Checked = false;  // owned: never revoked
  rolesOnly.Roles[2].Checked = true;   // R2 granted

  TUserDefinition locked = ExistingDbmsUser();
  locked.Locked = true;
  TUserDefinition password = ExistingDbmsUser();
  // The quote inside the password must come out doubled in the SQL literal.
  password.Password = std::string("NEW'PW");
  TUserDefinition unlocked = ExistingDbmsUser();
  unlocked.Password = std::string("PW2");
  // A changed password on a locked user takes two ALTERs: one setting the password, then one with
  // PASSWORD LOCK.
  TUserDefinition relocked = password;
  relocked.Locked = true;
  TUserDefinition toOs = ExistingDbmsUser();
  toOs.Dbms = false;

  // Re-creation emits the DROP, the CREATE with its role grants, an ALTER that locks the user, and
  // then the privilege grants, in that order.
  TUserDefinition recreated = ExistingDbmsUser();
  recreated.Password = std::string("PW");
  recreated.Locked = true;
  recreated.Parameters = UserParameters({{"MAX_CONNECTION", "20"}});

  // The four change flags passed to UserAlterLines are used here as: first the OS/DBMS switch,
  // second the lock, third the password. Each DBMS ALTER USER repeats every non-empty parameter,
  // while WITH OS writes none. The lock alone writes PASSWORD LOCK, and unlocking sends the typed
  // password.
  const DdlCase cases[] = {
      {"CREATE with OS and two roles, an owned one left out", UserCreateLines(OsUserWithTwoRoles(), kSep),
       {kUserControl, ";", "CREATE USER U", "  WITH OS ", "  FOR USER", ";", "GRANT R1 TO U", ";", "GRANT R2 TO U", ";"}},
      {"CREATE with DBMS and MIN_PASSWORD_SIZE alone, no comma", UserCreateLines(minimum, kSep),
       {kUserControl, ";", "CREATE USER U", "  WITH DBMS PASSWORD 'PW'", "  FOR USER", "  MIN_PASSWORD_SIZE = 4", ";"}},
      {"CREATE with two parameters: a comma before the second", UserCreateLines(recreated, kSep),
       {kUserControl, ";", "CREATE USER U", "  WITH DBMS PASSWORD 'PW'", "  FOR USER", "  MAX_CONNECTION = 20", ";",
        "GRANT R1 TO U", ";"}},
      {"ALTER of roles only: GRANT and REVOKE, never an owned role", UserAlterLines(rolesOnly, kLoaded, {}, kSep),
       {"REVOKE R1 FROM U", ";", "GRANT R2 TO U", ";"}},
      {"nothing changed: nothing", UserAlterLines(ExistingDbmsUser(), kLoaded, {}, kSep), {}},
      {"ALTER of the lock alone sends no password", UserAlterLines(locked, kLoaded, {false, true, false, false}, kSep),
       {kUserControl, ";", "ALTER USER U", "  WITH DBMS PASSWORD LOCK", "  FOR USER", "  MAX_CONNECTION = 10",
        "  ,MIN_PASSWORD_SIZE = 8", ";"}},
      {"ALTER of the password", UserAlterLines(password, kLoaded, {false, false, true, false}, kSep),
       {kUserControl, ";", "ALTER USER U", "  WITH DBMS PASSWORD 'NEW''PW'", "  FOR USER", "  MAX_CONNECTION = 10",
        "  ,MIN_PASSWORD_SIZE = 8", ";"}},
      {"unlocking sends the password typed", UserAlterLines(unlocked, kLoaded, {false, true, false, false}, kSep),
       {kUserControl, ";", "ALTER USER U", "  WITH DBMS PASSWORD 'PW2'", "  FOR USER", "  MAX_CONNECTION = 10",
        "  ,MIN_PASSWORD_SIZE = 8", ";"}},
      {"a new password of a locked user keeps it locked",
       UserAlterLines(relocked, kLoaded, {false, false, true, false}, kSep),
       {kUserControl, ";", "ALTER USER U", "  WITH DBMS PASSWORD 'NEW''PW'", "  FOR USER", "  MAX_CONNECTION = 10",
        "  ,MIN_PASSWORD_SIZE = 8", ";", "ALTER USER U", "  WITH DBMS PASSWORD LOCK", "  FOR USER",
        "  MAX_CONNECTION = 10", "  ,MIN_PASSWORD_SIZE = 8", ";"}},
      {"switching to OS", UserAlterLines(toOs, kLoaded, {true, false, false, false}, kSep),
       {kUserControl, ";", "ALTER USER U", "  WITH OS ", "  FOR USER", ";"}},
      {"re-creation carries the lock and the privileges", UserRecreateLines(recreated, kSep),
       {kUserControl, ";", "DROP USER U", ";", kUserControl, ";", "CREATE USER U", "  WITH DBMS PASSWORD 'PW'",
        "  FOR USER", "  MAX_CONNECTION = 20", ";", "GRANT R1 TO U", ";", "ALTER USER U", "  WITH DBMS PASSWORD LOCK",
        "  FOR USER", "  MAX_CONNECTION = 20", ";", "GRANT SELECT ON TABLE S1.T1 TO U", ";",
        "GRANT EXECUTE ON PROCEDURE S1.P1 TO U WITH GRANT OPTION", ";"}},
      {"DROP quotes the name", UserDropLines("a-b", kSep), {kUserControl, ";", "DROP USER \"a-b\"", ";"}},
  };
  // Each case is compared as whole line lists.
  for (const DdlCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// In these cases a plain upper-case name such as S1, R2 or U stays bare. Names like a-b, Role One
// or lower-case s1 are double-quoted, including each part of schema.object.
TEST(UserDdl, GrantsAndRevokesQuoteTheUserTheRoleAndTheObject) {
  const TUserPrivilege odd{{"SELECT", "TABLE", "s1", "t1"}, true};
  TUserDefinition user{.Name = "a-b", .Dbms = false, .Roles = {{"Role One", true, true}, {"R2", true, false}}};
  TUserDefinition changed = user;
  changed.Roles[0].Checked = false;
  changed.Roles[1].Checked = true;
  const DdlCase cases[] = {
      {"REVOKE of a privilege", {RevokeUserPrivilege({{"SELECT", "TABLE", "S1", "T1"}, true}, "a-b")},
       {"REVOKE SELECT ON TABLE S1.T1 FROM \"a-b\""}},
      {"REVOKE of a privilege on an odd name", {RevokeUserPrivilege(odd, "a-b")},
       {"REVOKE SELECT ON TABLE \"s1\".\"t1\" FROM \"a-b\""}},
      {"GRANT of a privilege", {GrantUserPrivilege(odd, "a-b")},
       {"GRANT SELECT ON TABLE \"s1\".\"t1\" TO \"a-b\" WITH GRANT OPTION"}},
      {"a role granted at CREATE", UserCreateLines(user, kSep),
       {kUserControl, ";", "CREATE USER \"a-b\"", "  WITH OS ", "  FOR USER", ";", "GRANT \"Role One\" TO \"a-b\"", ";"}},
      {"roles granted and revoked by ALTER", UserAlterLines(changed, {true, false}, {}, kSep),
       {"REVOKE \"Role One\" FROM \"a-b\"", ";", "GRANT R2 TO \"a-b\"", ";"}},
  };
  for (const DdlCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// True when any one of its four flags is set, and false only when none is.
TEST(UserDdl, ReCreationOnTheSourcePageInScriptModeForANewUserOrChangedParameters) {
  EXPECT_FALSE(UserNeedsDrop(false, false, false, false));
  EXPECT_TRUE(UserNeedsDrop(true, false, false, false));
  EXPECT_TRUE(UserNeedsDrop(false, true, false, false));
  EXPECT_TRUE(UserNeedsDrop(false, false, true, false));
  EXPECT_TRUE(UserNeedsDrop(false, false, false, true));
}

struct CheckCase {
  const char* name;
  TUserCheckInput input;
  TUserCheck expected;
};

TEST(UserCompileChecks, NameAndPasswordRules) {
  // Fields not set here keep TUserCheckInput's defaults. The os and source inputs then change Dbms
  // and DefinitionPage.
  const auto input = [](const std::string& name, bool isNew, const std::string& pw, const std::string& confirm,
                        bool pwChanged, bool confirmChanged, bool sent) {
    TUserCheckInput in;
    in.Name = name;
    in.IsNew = isNew;
    in.Password = pw;
    in.Confirmation = confirm;
    in.PasswordChanged = pwChanged;
    in.ConfirmationChanged = confirmChanged;
    in.PasswordSent = sent;
    return in;
  };
  const std::string blank = kPasswordPlaceholder;
  TUserCheckInput os = input("U", true, "", "", false, false, false);
  os.Dbms = false;
  TUserCheckInput source = input("U", false, "", "", true, false, true);
  source.DefinitionPage = false;
  // A blank name fails first even when the passwords are fine. A new user needs a password, then a
  // confirmation, then the two must match. The placeholder passes only while no password is sent,
  // so a re-creation with it is refused.
  const CheckCase cases[] = {
      {"empty name", input("  ", true, "A", "A", true, true, true), TUserCheck::NameMissing},
      {"new user without a password", input("U", true, "", "", false, false, true), TUserCheck::PasswordMissing},
      {"new user without a confirmation", input("U", true, "A", "", true, false, true),
       TUserCheck::ConfirmationMissing},
      {"new user, different texts", input("U", true, "A", "B", true, true, true), TUserCheck::PasswordMismatch},
      {"new user, same texts", input("U", true, "A", "A", true, true, true), TUserCheck::Ok},
      {"existing user, placeholder kept", input("U", false, blank, blank, false, false, false), TUserCheck::Ok},
      {"re-creation with the placeholder asks for the password", input("U", false, blank, blank, false, false, true),
       TUserCheck::PasswordMissing},
      {"password blanked out", input("U", false, "", blank, true, false, true), TUserCheck::PasswordMissing},
      {"confirmation changed alone to differ", input("U", false, blank, "X", false, true, false),
       TUserCheck::PasswordMismatch},
      {"OS: no password asked", os, TUserCheck::Ok},
      {"source page: no password rules", source, TUserCheck::Ok},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(CheckUserDefinition(c.input), c.expected) << c.name;
}

// A password goes out on re-creation, on switching to DBMS, or on a lock change that leaves the
// user unlocked. It never goes out for a user still locked or for an OS user.
TEST(UserCompileChecks, PasswordIsSentWhenUnlockingSwitchingToDbmsOrReCreating) {
  TUserDefinition user = ExistingDbmsUser();
  EXPECT_FALSE(UserPasswordSent(user, {}, false));
  EXPECT_TRUE(UserPasswordSent(user, {}, true));
  EXPECT_TRUE(UserPasswordSent(user, {true, false, false, false}, false));
  EXPECT_TRUE(UserPasswordSent(user, {false, true, false, false}, false)) << "unlocked";
  user.Locked = true;
  EXPECT_FALSE(UserPasswordSent(user, {false, true, false, false}, false)) << "locked";
  user.Dbms = false;
  EXPECT_FALSE(UserPasswordSent(user, {true, false, false, false}, true)) << "OS";
}

// True when a line holds nothing but upper-case PASSWORD apart from blanks, and per the cases also
// "PASSWORDPASSWORD". A line with anything else, or in lower case, does not count.
TEST(UserCompileChecks, ABarePasswordLineOnTheSourcePage) {
  EXPECT_TRUE(SourceLacksPassword({"CREATE USER U", "  WITH DBMS", "PASSWORD", "  FOR USER"}));
  EXPECT_FALSE(SourceLacksPassword({"  WITH DBMS PASSWORD"})) << "the line holds more";
  EXPECT_TRUE(SourceLacksPassword({"PASSWORD"}));
  EXPECT_TRUE(SourceLacksPassword({"  PASSWORDPASSWORD "}));
  EXPECT_FALSE(SourceLacksPassword({"  WITH DBMS PASSWORD 'X'"}));
  EXPECT_FALSE(SourceLacksPassword({"  password"})) << "case-sensitive";
  EXPECT_FALSE(SourceLacksPassword({"CREATE USER U", "  WITH OS "}));
}

}  // namespace
