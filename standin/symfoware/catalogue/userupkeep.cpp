// The user statements of the catalogue upkeep: the system parameter that
// allows them, CREATE, ALTER and DROP USER with their parameters, and the
// password and account lock the logon checks.
#include <QSqlQuery>

#include <array>
#include <optional>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/passwords.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/upkeep.h"
#include "standin/symfoware/catalogue/upkeepparts.h"

namespace symfoware {

namespace {

using platform::SqlError;
using upkeep::Exists;

// Thrown by CREATE USER when UserCode already finds the name, with the name appended.
const char kUserExists[] = "JYP9041E 同じ名前の利用者が既に定義されています: ";
const char kNoSuchUser[] = "JYP9042E 利用者が存在しません: ";
// Thrown by DropUser without CASCADE when the ownership query finds any row.
const char kUserOwns[] =
    "JYP9087E 利用者が所有するスキーマ、ロールまたは付与した権限があるため削除できません。CASCADE を指定してください: ";
// Followed by the offending words. Used by ParameterOf and by CREATE USER given LOCK.
const char kBadParameter[] = "JYP9043E 指定できない利用者パラメタです: ";
// Written, with the IDENT and status values below, into the RDBII_USER row that CREATE inserts.
// IDENT is DB or OS after the method, and PASSWORD_STATUS is L or O.
const char kUserObjectKind[] = "U";
const char kDbmsIdent[] = "DB";
const char kOsIdent[] = "OS";
const char kLocked[] = "L";
const char kOpen[] = "O";

// The parameters a user may be given.
constexpr std::array<const char*, 12> kParameters{
    "MAX_CONNECTION",      "MAX_MEMORY_USE",      "MAX_WORKFILE_USE",           "MAX_WORKFILE_NUM",
    "MAX_TRAN_TIME",       "MAX_TRAN_MEM",        "MAX_WAIT_TIME",              "PASSWORD_CHANGE_TIME",
    "PASSWORD_LIMIT_TIME", "INVALID_PASSWORD_WAIT_TIME", "INVALID_PASSWORD_TIME", "MIN_PASSWORD_SIZE"};

// The name upper-cased; the value exactly as written, with the blanks between its words dropped.
struct Parameter {
  QString name;
  QString value;
};

// "A = 1" after FOR USER, as its words; an unknown name is refused.
Parameter ParameterOf(const std::vector<QString>& words) {
  // `joined` has no blanks, so "=" is found however it is spaced. `shown` keeps single blanks for
  // the message.
  QString joined, shown;
  for (const QString& w : words) {
    joined += w;
    shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + w;
  }
  // Example: {"max_connection", "=", "10"} joins to "max_connection=10", giving name
  // MAX_CONNECTION and value 10. With no "=", the whole text is the name and the value is empty.
  const qsizetype equals = joined.indexOf('=');
  const QString name = joined.left(equals).toUpper();
  const QString value = equals < 0 ? QString() : joined.mid(equals + 1);
  bool known = false;
  for (const char* p : kParameters) known = known || name == QLatin1String(p);
  // A known name with no value, as in "MAX_CONNECTION =", is refused too, and so is an empty part.
  if (value.isEmpty() || !known) throw SqlError(StandinMessage(kBadParameter + shown.toStdString()));
  return {name, value};
}

// "A = 1, B = 2" up to the statement's end.
std::vector<Parameter> Parameters(upkeep::TokenReader& r) {
  std::vector<Parameter> parameters;
  if (r.AtEnd()) return parameters;
  std::vector<QString> part;
  // Words gather until a comma or the end (no word). Each gathered part becomes one parameter, so
  // "A = 1 , B = 2" gives two. A trailing comma leaves an empty part, which ParameterOf refuses.
  for (std::optional<QString> word = r.Next();; word = r.Next()) {
    if (word && *word != ",") {
      part.push_back(*word);
      continue;
    }
    parameters.push_back(ParameterOf(part));
    part.clear();
    if (!word) return parameters;
  }
}

// "X = 1" of SET SYSTEM PARAMETER: a word, "=" and a word, blanks or none.
bool IsSystemParameter(upkeep::TokenReader& r) {
  QString joined;
  while (const std::optional<QString> word = r.Next()) joined += *word;
  const QStringList sides = joined.split('=');
  const auto isWord = [](const QString& side) {
    if (side.isEmpty()) return false;
    for (const QChar c : side)
      if (!c.isLetterOrNumber() && c != '_') return false;
    return true;
  };
  return sides.size() == 2 && isWord(sides[0]) && isWord(sides[1]);
}

// The password literal's text, quotes undoubled; nothing for another word.
std::optional<QString> PasswordOf(const QString& word) {
  if (word.size() < 2 || !word.startsWith('\'') || !word.endsWith('\'')) return std::nullopt;
  // Example: "'it''s'" gives "it's". A lone quote (size 1) gives nothing.
  return word.mid(1, word.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
}

}  // namespace

// Returns false when the words do not read as one of these statements, and throws when the form is
// read but refused. Every check runs before any write.
bool CatalogueUpkeep::User(const std::vector<QString>& words) {
  upkeep::TokenReader r(words);
  if (r.Take({"SET", "SYSTEM", "PARAMETER"})) return IsSystemParameter(r);
  if (r.Take({"DROP", "USER"})) {
    const std::optional<QString> name = r.Next();
    // RESTRICT is the default; at most one of the two words is taken.
    const bool cascade = r.Take("CASCADE");
    if (!cascade) r.Take("RESTRICT");
    if (!name || !r.AtEnd()) return false;
    DropUser(NameOf(*name), cascade);
    return true;
  }
  const bool create = r.Take({"CREATE", "USER"});
  if (!create && !r.Take({"ALTER", "USER"})) return false;
  const std::optional<QString> named = r.Next();
  // The user name must be followed by WITH; a ";" in its place is no name.
  if (!named || *named == ";" || !r.Take("WITH")) return false;
  const QString name = NameOf(*named);
  bool lock = false;
  const bool os = r.Take("OS");
  QString password;
  if (!os) {
    if (!r.Take({"DBMS", "PASSWORD"})) return false;
    // LOCK is the only form with no password literal. Without a literal or LOCK, DBMS PASSWORD is
    // not this statement.
    lock = r.Take("LOCK");
    if (!lock) {
      const std::optional<QString> word = r.Next();
      const std::optional<QString> literal = word ? PasswordOf(*word) : std::nullopt;
      if (!literal) return false;
      password = *literal;
    }
  }
  const bool forUser = r.Take({"FOR", "USER"});
  if (!forUser && !r.AtEnd()) return false;
  const std::vector<Parameter> parameters = forUser ? Parameters(r) : std::vector<Parameter>{};
  // 0 means no such user (see UserCode).
  long long code = UserCode(name);
  if (create && code) throw SqlError(StandinMessage(kUserExists + name.toStdString()));
  if (!create && !code) throw SqlError(StandinMessage(kNoSuchUser + name.toStdString()));
  if (create && lock) throw SqlError(StandinMessage(kBadParameter + std::string("LOCK")));
  // The writes form one unit, so a failing step leaves the catalogue as it was.
  Atomically([&] {
    if (create) {
      code = NextObjectCode(db_);
      Run(db_, "INSERT INTO " + Qualified("RDBII_USER") + " VALUES (?, ?, ?, ?, ?, NULL, 0)",
          {code, name, os ? kOsIdent : kDbmsIdent, kUserObjectKind, kOpen});
    } else if (lock) {
      // Locking changes only the status: the stored password is kept for when the account is
      // opened again.
      Run(db_, "UPDATE " + Qualified("RDBII_USER") + " SET PASSWORD_STATUS = ? WHERE USER_CODE = ?", {kLocked, code});
    } else {
      // A new password or method opens a locked account.
      Run(db_, "UPDATE " + Qualified("RDBII_USER") + " SET IDENT = ?, PASSWORD_STATUS = ? WHERE USER_CODE = ?",
          {os ? kOsIdent : kDbmsIdent, kOpen, code});
    }
    if (!lock) {
      Run(db_, "DELETE FROM " + Qualified("STANDIN_PASSWORD") + " WHERE USER_NAME = ?", {name});
      // An OS user has no password here, so it cannot log on to the stand-in.
      if (!os) Run(db_, "INSERT INTO " + Qualified("STANDIN_PASSWORD") + " VALUES (?, ?)",
                   {name, QString::fromStdString(HashedPassword(password.toStdString()))});
    }
    if (!forUser) return;
    // FOR USER replaces the whole set: ALTER naming one parameter drops any others. Without FOR
    // USER they stay.
    Run(db_, "DELETE FROM " + Qualified("RDBII_PARAMETER") + " WHERE USER_CODE = ?", {code});
    // Records the current user's code with each parameter, 0 if that name is not in the catalogue.
    const long long setter = UserCode(user_);
    for (const Parameter& p : parameters)
      Run(db_, "INSERT INTO " + Qualified("RDBII_PARAMETER") + " VALUES (?, ?, ?, ?)", {code, p.name, p.value, setter});
  });
  return true;
}

long long CatalogueUpkeep::UserCode(const QString& name) {
  QSqlQuery q = Run(db_, "SELECT USER_CODE FROM " + Qualified("RDBII_USER") + " WHERE USER_NAME = ?", {name});
  // Relies on user codes being nonzero, since 0 stands for no row.
  return q.next() ? q.value(0).toLongLong() : 0;
}

void CatalogueUpkeep::DropUser(const QString& name, bool cascade) {
  const long long code = UserCode(name);
  if (!code) throw SqlError(StandinMessage(kNoSuchUser + name.toStdString()));
  // What is the user's by its name: a later user of that name would take
  // it over, so it goes with the user (CASCADE) or keeps the user.
  const bool owns = Exists(db_,
                           "SELECT 1 FROM " + Qualified("RDBII_SCHEMA") +
                               " WHERE SCHEMA_OWNER = ? OR SCHEMA_NAME = ? UNION ALL SELECT 1 FROM " +
                               Qualified("RDBII_ROLE") + " WHERE ROLE_OWNER = ? UNION ALL SELECT 1 FROM " +
                               Qualified("RDBII_PRIVILEGES") + " WHERE GRANTOR = ? AND GRANTEE <> ? "
                               "UNION ALL SELECT 1 FROM " + Qualified("RDBII_ROLE_PRIV") +
                               " WHERE GRANTOR = ? UNION ALL SELECT 1 FROM " + Qualified("RDBII_ROLE_GRANT") +
                               " WHERE GRANTOR = ?",
                           {name, name, name, name, name, name, name});
  // The check runs before Atomically, so a refusal writes nothing.
  if (owns && !cascade) throw SqlError(StandinMessage(kUserOwns + name.toStdString()));
  Atomically([&] {
    // The tables whose SELECT goes with the user's roles and grants: the
    // views of other users that read by it go too.
    std::vector<Found> read;
    // Collected first, since the deletes below remove the grant rows this query reads.
    QSqlQuery objects =
        Run(db_,
            "SELECT T.TABLE_CODE, T.SCHEMA_NAME, T.TABLE_NAME FROM " + Qualified("RDBII_TABLE") +
                " T WHERE T.TABLE_CODE IN (SELECT TABLE_CODE FROM " + Qualified("RDBII_PRIVILEGES") +
                " WHERE GRANTOR = ? AND PRIVILEGE_TYPE = 'SELECT' AND OBJECT_TYPE = 'TV' UNION SELECT OBJECT_CODE FROM " +
                Qualified("RDBII_ROLE_PRIV") + " WHERE PRIVILEGE_TYPE = 'SELECT' AND OBJECT_TYPE = 'TV' AND (GRANTOR = ? "
                "OR ROLE_CODE IN (SELECT ROLE_CODE FROM " + Qualified("RDBII_ROLE") + " WHERE ROLE_OWNER = ?)))",
            {name, name, name});
    while (objects.next())
      read.push_back({objects.value(0).toLongLong(), objects.value(1).toString(), objects.value(2).toString()});
    // Releases the read before the deletes start.
    objects.finish();
    // RDBII_ROLE comes last because the subquery finds the owned roles through it; deleting it
    // first would leave their grants unmatched.
    for (const char* table : {"RDBII_ROLE_GRANT", "RDBII_ROLE_PRIV", "RDBII_ROLE"})
      Run(db_,
          "DELETE FROM " + Qualified(table) + " WHERE ROLE_CODE IN (SELECT ROLE_CODE FROM " + Qualified("RDBII_ROLE") +
              " WHERE ROLE_OWNER = ?)",
          {name});
    // As by a REVOKE ... CASCADE of each: what the grantees passed on goes too.
    RevokeGrantsOf(name);
    // Whatever grants RevokeGrantsOf left from this user go here.
    for (const char* table : {"RDBII_ROLE_GRANT", "RDBII_ROLE_PRIV", "RDBII_PRIVILEGES"})
      Run(db_, "DELETE FROM " + Qualified(table) + " WHERE GRANTOR = ?", {name});
    Run(db_, "DELETE FROM " + Qualified("RDBII_PARAMETER") + " WHERE USER_CODE = ?", {code});
    Run(db_, "DELETE FROM " + Qualified("RDBII_USER") + " WHERE USER_CODE = ?", {code});
    Run(db_, "DELETE FROM " + Qualified("STANDIN_PASSWORD") + " WHERE USER_NAME = ?", {name});
    // Grants the user received go after the user row.
    for (const char* table : {"RDBII_ROLE_GRANT", "RDBII_PRIVILEGES"})
      Run(db_, "DELETE FROM " + Qualified(table) + " WHERE GRANTEE = ?", {name});
    // Runs last, after the grants are gone.
    for (const Found& object : read) DropDependentViews(object, true);
  });
}

}  // namespace symfoware
