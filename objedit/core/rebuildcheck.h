// rebuildcheck: what the catalogue says of a recorded rebuild now: whether
// the table and its copy exist, their rows, the dependents that are
// missing, and what that makes of the rebuild.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "objedit/core/rebuildrecord.h"

class TovConnectionWindow;

// The rows of "<schema>.<name>" as a statement writes it; none when they
// cannot be counted (no such table among them).
std::optional<long long> CountTableRows(TovConnectionWindow& window, const std::string& qualified);

// A recorded rebuild as found.
struct TRebuildFinding {
  bool TableExists = false;
  bool CopyExists = false;
  std::optional<long long> TableRows;
  std::optional<long long> CopyRows;
  std::vector<std::string> Missing;  // "<schema>.<name>" of each dependent not there
};
TRebuildFinding FindRebuildState(TovConnectionWindow& window, const TRebuildRecord& record);

// What a finding makes of its record.
enum class TRebuildVerdict {
  Gone,      // the copy is gone and the table holds its rows: the record goes without a word
  Lost,      // the copy is gone and so is the table: the user is told where the definitions are
  Finished,  // the rebuild got past its second stage: the copy goes once the counts are equal
  Unfinished,  // the rows are in the copy: the user may take the way back
};
TRebuildVerdict JudgeRebuild(const TRebuildRecord& record, const TRebuildFinding& found);
