// tabledrop: a table's delete that cannot go under a rebuild. The question
// is asked outside any lock; what another program began meanwhile is seen
// only where the drop itself runs.
#pragma once

#include <functional>
#include <string>

class TovConnectionWindow;

// Runs `drop` (the table's DROP) in one transaction that holds the table
// from its start, after checking there that no other program rebuilds it
// or asks about the way back of its rebuild (its record or its mark in the
// data source); refused, it raises ETableDeleteRefused naming that program
// and nothing is dropped.
void DropTableUnderItsLock(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                           const std::function<void()>& drop);
