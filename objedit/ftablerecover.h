// ftablerecover: the rebuilds a killed program, a lost session or a failed
// machine left part-way, found by their records at each logon and when a
// table's editor opens, and finished or undone with the user.
#pragma once

#include <string>

class TovConnectionWindow;

// Looks for the records of the connection's data source and database user
// (of one table when `table` is given) in the user's work folder. A record
// that is not the user's own or not one orv wrote for its table is set
// aside and named; one another living program holds (by its lock, or as
// the record's holder when its lock file was removed) is named once with
// that program and left alone; a lock file that cannot be used is named
// with its path and problem. A record whose copy is gone is removed
// without a word while the table stands under its own code or holds rows
// in a shape the rebuild knows; otherwise the user is told what is
// missing. A rebuild past its second stage has its copy dropped on the
// user's yes. A table not as the rebuild left it (its columns, what hangs
// on it, its rows against the copy's) is named with what differs: nothing
// is dropped unless the user chooses to keep it under a new name beside
// the table made again. The others are named in one question (what the
// rebuild took away, that the table stays empty when it is, what each
// answer does and every statement that will run) that takes the way back
// now, after judging the table again, or leaves it for later.
void RecoverTableRebuilds(TovConnectionWindow& window, const std::string& schema = "",
                          const std::string& table = "");
