// ftablerecover: the rebuilds a killed program, a lost session or a failed
// machine left part-way, found by their records at each logon and when a
// table's editor opens, and finished or undone with the user.
#pragma once

#include <string>

class TovConnectionWindow;

// Looks for the records of the connection's data source and database user
// (of one table when `table` is given) in the user's work folder. A record
// that is not the user's own or not one orv wrote for its table is set
// aside and named; one whose rebuild runs in another window or program is
// named once and left alone. A record whose copy is gone is removed
// without a word only while the table holds rows in a shape the rebuild
// knows; otherwise the user is told what is missing. A rebuild past its
// second stage has its copy dropped on the user's yes; one whose table
// changed since is named with what changed, and nothing is dropped; the
// others are named in one question (what the rebuild took away, that the
// table stays empty, what each answer does and the DROPs that will run)
// that takes the way back now or leaves it for later.
void RecoverTableRebuilds(TovConnectionWindow& window, const std::string& schema = "",
                          const std::string& table = "");
