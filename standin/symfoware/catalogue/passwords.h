// The passwords the stand-in's logon checks: kept as salted hashes, so the
// catalogue file tells nobody what they are.
#pragma once

#include <QSqlDatabase>

#include <string>

namespace symfoware {

// What every stored hash starts with.
inline constexpr char kPasswordHashMark[] = "$S256$";

// The stored form of `password`: a fresh salt and the hash of both.
std::string HashedPassword(const std::string& password);

// Whether `password` is the one `stored` was made from. A row written
// before passwords were hashed holds the password itself and is compared
// as such (the logon then stores its hash).
bool PasswordMatches(const std::string& stored, const std::string& password);

// Whether `stored` is still a password as typed, not its hash.
bool IsPlainPassword(const std::string& stored);

// Every password of the folder's catalogue (attached on `db`) still stored
// as typed by an earlier stand-in is stored as its hash: such a row is the
// password. A row another logon hashed meanwhile stays as it left it.
void HashPlainPasswords(QSqlDatabase& db);

// The user a logon of `user` with `password` is, as the catalogue spells
// it: names match exactly or, when no name does, ignoring case, as an
// unquoted name typed in lower case would. A wrong password, an unknown
// user and a locked account are refused in the server's words.
std::string LoggedOnUser(QSqlDatabase& db, const std::string& user, const std::string& password);

}  // namespace symfoware
