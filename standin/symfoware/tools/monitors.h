// The stand-in's server monitors: the sessions logged on to a data-source
// folder and the locks they hold, after the lines of the folder's fixture
// files (sessions a test sets there), and the log files of its catalogue.
#pragma once

#include <QSqlDatabase>

#include <string>
#include <vector>

#include "standin/symfoware/tools/reports.h"

namespace symfoware::tools {

// The fixture files in a data-source folder: the session lines as "rdbps"
// prints them, and the lock lines with their "DSI-name" lines as
// "rdblkinf" prints them.
inline constexpr char kSessionFile[] = "rdbps.txt";
inline constexpr char kLockFile[] = "rdblkinf.txt";

// "rdbps -e": four heading lines, the session file's lines and the living
// sessions of every folder (users and programs written as ReportField
// writes names), the line of the report's own process; the caller adds
// the trailer.
Report Sessions(const std::vector<std::string>& folders, const std::string& ownUser, long long ownProcess);
// "rdbterm -p <pid>[/<sid>]": the session leaves the session file and its
// locks leave the lock file; a living session (every one of the process
// without "/<sid>") is asked to end and waited for a few seconds. One
// still busy then ends once its running statement is done, and says so.
Report EndSession(const std::vector<std::string>& folders, const std::string& target);
// "rdblkinf -l -e": the heading, then per folder its lock file's lines and
// the tables its living sessions' open transactions hold (by LOCK TABLE,
// by DDL, those made among them, or by rows written), each under its DSI's
// name, followed by the sessions that wait for that lock, DDL's waits
// among them; a schema file or the catalogue waited for where its holder
// lists no table of it is a unit of its own. Every name is written so that
// it is one field (ReportField).
Report Locks(const std::vector<std::string>& folders);
// "rdblog -V -t": the status and the files of the first log group.
Report LogFiles(QSqlDatabase& catalogue);

}  // namespace symfoware::tools
