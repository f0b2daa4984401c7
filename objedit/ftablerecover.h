// ftablerecover: the rebuilds a killed program, a lost session or a failed
// machine left part-way, found by their records at each logon and when a
// table's editor opens, and finished or undone with the user.
#pragma once

#include <string>

class TovConnectionWindow;

// Looks for the records of the connection's data source (of one table when
// `table` is given): a record whose copy is gone while the table stands is
// removed without a word; a rebuild past its second stage is finished (the
// copy dropped once the table counts its rows) and the user told; the
// others are named in one message (the table, the copy and its rows, the
// dependents missing, the saved definitions) that asks whether to take the
// way back now or leave it for later.
void RecoverTableRebuilds(TovConnectionWindow& window, const std::string& schema = "",
                          const std::string& table = "");
