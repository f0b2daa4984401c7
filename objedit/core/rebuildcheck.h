// rebuildcheck: what the catalogue says of a recorded rebuild now: whether
// the table and its copy exist, their rows and columns, the dependents that
// are missing, and what that makes of the rebuild; and whether a record
// holds only what a rebuild of its table writes.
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
  std::vector<std::string> TableColumns;
  std::vector<std::string> CopyColumns;
};
TRebuildFinding FindRebuildState(TovConnectionWindow& window, const TRebuildRecord& record);

// What a finding makes of its record.
enum class TRebuildVerdict {
  Gone,      // the copy is gone and the table holds rows in the old or new columns: the record goes without a word
  Lost,      // the copy is gone and the table is gone, empty or changed: the user is told what is missing
  Finished,  // the rebuild got past its second stage: the copy goes once the counts are equal
  Unfinished,  // the rows are in the copy and the table is as the rebuild left it: the user may take the way back
  MovedOn,     // the rows are in the copy but the table holds rows or columns the rebuild did not make
};
TRebuildVerdict JudgeRebuild(const TRebuildRecord& record, const TRebuildFinding& found);

// How the standing table differs from what the rebuild left: the columns
// it has that the rebuild did not make, those it lacks, and its rows when
// the rebuild left none.
struct TTableChange {
  std::vector<std::string> Added;
  std::vector<std::string> Removed;
  std::optional<long long> Rows;
};
TTableChange ChangeSinceRebuild(const TRebuildRecord& record, const TRebuildFinding& found);

// Why a record is not one orv wrote for its table (empty when it is): a
// name holding a control character, a copy that is not a copy name orv
// gives the table, or a way back step holding a statement of a kind the
// rebuild does not write for that table, its dependents and storage.
std::string RecordProblem(const TRebuildRecord& record);
// Why the copy found is not the rebuild's (empty when it is or is gone): a
// table of that name whose columns are not the table's as they were.
std::string CopyProblem(const TRebuildRecord& record, const TRebuildFinding& found);
// The way back of a record as it runs: its steps, the rows brought back by
// a statement made here from the record's names.
std::vector<TWayBackStep> TrustedWayBack(const TRebuildRecord& record);
