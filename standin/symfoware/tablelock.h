// LOCK TABLE as a server takes it: the table is held against other
// sessions' writes until the transaction ends. The stand-in's transactions
// lock whole schema files, so the hold is the write lock of the file that
// keeps the table.
#pragma once

#include <QSqlDatabase>

#include <string>
#include <vector>

#include "standin/symfoware/parser.h"

namespace symfoware {

class TPrivileges;

// Whether the statement's words start LOCK TABLE.
bool IsLockTable(const std::vector<Token>& tokens);

// Runs the statement of `words` (UpkeepWords) when it is "LOCK TABLE <schema>.<table> IN SHARE|EXCLUSIVE
// MODE" and returns true; false for any other statement. It waits its turn
// for the lock with the session's wait (a wait in vain raises SQLite's lock
// text, for the session to name the holder). In an open transaction the
// lock is held to its end; without one, as a server's autocommit, to the
// statement's end. A table the user holds no privilege at all on, a
// missing table or a view raises the server's refusal and takes no lock.
bool LockTable(QSqlDatabase& db, TPrivileges& privileges, const std::vector<QString>& words);

}  // namespace symfoware
