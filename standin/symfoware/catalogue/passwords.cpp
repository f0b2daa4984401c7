#include "standin/symfoware/catalogue/passwords.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <utility>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/passwordrounds.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

// "$S256$<rounds>$<salt>$<hash>", salt and hash in hexadecimal.
const char* const kHashMark = kPasswordHashMark;
const char kHashSeparator = '$';
// Splitting "$S256$20000$<salt>$<hash>" on '$' gives "", "S256", "20000", salt and hash: five
// fields, the rounds at index 2.
constexpr int kHashFields = 5;  // the empty one before the mark among them
constexpr int kRoundsField = 2;
constexpr int kSaltField = 3;
constexpr int kDigestField = 4;
// Rounds enough that guessing from a copied file is slow, few enough that
// a logon is not.
constexpr int kHashRounds = 20000;

const char kLogonRefused[] = "JYP5014E 利用者名またはパスワードが誤っています。";
const char kAccountLocked[] = "JYP5015E 利用者のアカウントはロックされています。";
const char kLockedStatus[] = "L";

// Compares every byte whatever the first difference, so the time of a
// refusal tells nothing of how much matched.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
  // Only the lengths are compared early, so the time taken shows the length and nothing of the
  // content.
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (qsizetype i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

}  // namespace

std::string HashedPassword(const std::string& password) {
  QByteArray salt(kPasswordSaltBytes, '\0');
  constexpr int kByteValues = 256;
  // Each of the 16 bytes is drawn separately from the system generator in the range 0 to 255.
  for (char& byte : salt) byte = static_cast<char>(QRandomGenerator::system()->bounded(kByteValues));
  return kHashMark + std::to_string(kHashRounds) + kHashSeparator + salt.toHex().toStdString() + kHashSeparator +
         SaltedDigest(salt, password, kHashRounds).toHex().toStdString();
}

// A prefix test only: a malformed value that begins with the mark counts as hashed and then fails
// the field checks in PasswordMatches.
bool IsPlainPassword(const std::string& stored) { return stored.rfind(kHashMark, 0) != 0; }

bool PasswordMatches(const std::string& stored, const std::string& password) {
  if (IsPlainPassword(stored)) return SameBytes(QByteArray::fromStdString(stored), QByteArray::fromStdString(password));
  const QList<QByteArray> fields = QByteArray::fromStdString(stored).split(kHashSeparator);
  if (fields.size() != kHashFields) return false;
  bool number = false;
  const int rounds = fields[kRoundsField].toInt(&number);
  if (!number || rounds < 1 || rounds > kHashRounds) return false;
  return SameBytes(SaltedDigest(QByteArray::fromHex(fields[kSaltField]), password, rounds),
                   QByteArray::fromHex(fields[kDigestField]));
}

void HashPlainPasswords(QSqlDatabase& db) {
  std::vector<std::pair<QString, std::string>> plain;
  const QString mark = QString::fromLatin1(kPasswordHashMark);
  // The SQL filter binds the mark's length so that SUBSTR compares exactly the prefix.
  // IsPlainPassword repeats the same test on each row.
  QSqlQuery rows = Run(db,
                       "SELECT USER_NAME, PASSWORD FROM RDBII_SYSTEM.STANDIN_PASSWORD "
                       "WHERE PASSWORD IS NOT NULL AND SUBSTR(PASSWORD, 1, ?) <> ?",
                       {mark.size(), mark});
  while (rows.next())
    if (const std::string stored = rows.value(1).toString().toStdString(); IsPlainPassword(stored))
      plain.emplace_back(rows.value(0).toString(), stored);
  // The read is finished before the updates that follow on the same connection.
  rows.finish();
  // The old value in the WHERE clause turns an update into a no-op where the row has changed since
  // it was read.
  for (const auto& [user, stored] : plain)
    Run(db, "UPDATE RDBII_SYSTEM.STANDIN_PASSWORD SET PASSWORD = ? WHERE USER_NAME = ? AND PASSWORD = ?",
        {QString::fromStdString(HashedPassword(stored)), user, QString::fromStdString(stored)});
}

std::string LoggedOnUser(QSqlDatabase& db, const std::string& user, const std::string& password) {
  const QString typed = QString::fromStdString(user);
  QString name;
  bool known = false;
  bool locked = false;
  try {
    // Exact matches sort first. For "scott" with rows "SCOTT" and "scott", the row "scott" is the
    // one checked.
    QSqlQuery q = Run(db,
                      "SELECT USER_NAME, PASSWORD FROM RDBII_SYSTEM.STANDIN_PASSWORD "
                      "WHERE USER_NAME = ? OR UPPER(USER_NAME) = UPPER(?) "
                      "ORDER BY USER_NAME = ? DESC",
                      {typed, typed, typed});
    // Only the first row's password is tried, and another spelling of the name is never tried.
    known = q.next() && PasswordMatches(q.value(1).toString().toStdString(), password);
    if (known) {
      name = q.value(0).toString();
      q.finish();
      // Plain rows are converted only after a successful logon, and with the logon's query already
      // finished.
      HashPlainPasswords(db);
      QSqlQuery status = Run(db, "SELECT PASSWORD_STATUS FROM RDBII_SYSTEM.RDBII_USER WHERE USER_NAME = ?", {name});
      // Lock status is read only after a correct password. A user with no RDBII_USER row counts as
      // not locked.
      locked = status.next() && status.value(0).toString() == QLatin1String(kLockedStatus);
    }
  } catch (const platform::SqlError& e) {
    throw platform::SqlError(StandinMessage(e.what()));
  }
  // An unknown user and a wrong password raise the same message, so the two cannot be told apart.
  if (!known) throw platform::SqlError(StandinMessage(kLogonRefused));
  if (locked) throw platform::SqlError(StandinMessage(kAccountLocked));
  return name.toStdString();
}

}  // namespace symfoware
