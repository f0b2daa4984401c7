// rebuildended: a rebuild whose program ended between its stages, seen by
// its mark in the data source alone (its record is in that program's work
// folder, perhaps on a lost machine). Another program of a user who may
// alter the table puts every row back from the copy, from its own windows.
#pragma once

#include <string>

class TovConnectionWindow;

// Asks, for each mark on "<schema>.<table>" whose program has ended (its
// process on this machine runs no more, or, for a program of another
// machine, the user says so when asked naming it) and that no record of
// this user names, whether to make the table again as it was with its rows
// back, or to finish the rebuild (the copy's rows put in the table as it
// stands), the copy then dropped. Either way every definition the rebuild
// took down (its storage, indexes, views, triggers, grants and comments)
// is made again from what the rebuild kept beside its copy in the data
// source; where that is gone, they are named as not made here, and the
// rebuilding program's next start makes them again from its record. The
// table is held from the judgement to the copy's drop; rows another
// program wrote in it meanwhile are kept with the copy's, whichever way is
// taken.
void RecoverEndedRebuilds(TovConnectionWindow& window, const std::string& schema, const std::string& table);
