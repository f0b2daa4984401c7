// tablechange: how a table as found differs from what a rebuild left of
// it, told by its catalogue inventory (rebuildrecord.h) and its rows, and
// the lines that say so.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "objedit/core/rebuildrecord.h"

// Between the fields of an inventory entry: no name the catalogue shows
// holds it. A dependent's entry starts with its kind, as a record's objects
// name it (kRebuildIndex, kRebuildTrigger, kRebuildView).
inline constexpr char kInventoryFieldSeparator = '\t';

// How the standing table differs from what the rebuild left: columns it
// has that the rebuild did not make, those it lacks, those of another
// type, length, nullability or default or in another order; the indexes,
// triggers, views, grants and comments on it the rebuild did not make;
// the rows it holds that were not left (all of them where the rebuild left
// none) and the copy's rows it lacks.
struct TTableChange {
  std::vector<std::string> Added;
  std::vector<std::string> Removed;
  std::vector<std::string> Changed;
  bool Reordered = false;
  std::vector<std::string> Foreign;
  std::optional<long long> Rows;
  std::optional<long long> RowsGone;
  bool Uncompared = false;  // the rows could not be counted or compared
  bool None() const {
    return Added.empty() && Removed.empty() && Changed.empty() && !Reordered && Foreign.empty() && !Rows &&
           !RowsGone && !Uncompared;
  }
};

// The columns found (`now`, inventory entries) against those expected:
// full entries when `entries`, else names alone.
void CompareColumns(const std::vector<std::string>& expected, bool entries, const std::vector<std::string>& now,
                    TTableChange& change);
// What hangs on the table (`now`) that `made` does not hold, as a message
// shows it; without `made`, the indexes, triggers and views that `known`
// does not take for the rebuild's.
std::vector<std::string> ForeignDependents(const std::optional<TTableInventory>& made,
                                           const std::function<bool(const std::string&)>& known,
                                           const std::vector<std::string>& now);
// Against the table as a first stage left it (empty): `left` none for a
// record that did not keep it, when only the column names and the kinds of
// object the stage cannot make are known.
TTableChange ChangeFromLeft(const std::optional<TTableInventory>& left, const std::vector<std::string>& leftColumns,
                            const std::optional<TTableInventory>& now, const std::optional<long long>& rows);
// The lines that say what changed, one per kind of change.
std::vector<std::string> ChangeLines(const TTableChange& change);
