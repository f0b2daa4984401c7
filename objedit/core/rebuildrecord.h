// rebuildrecord: the durable record of a table rebuild in progress. It is
// written and synced before the rebuild's first statement and again before
// each stage's commit, and removed once the rebuild or its way back has
// finished; a record found later names a rebuild that a killed program, a
// lost session or a failed machine left part-way, and holds everything its
// way back needs: the steps that make the table as it was, the copy table
// its rows are in and the dependents to look for.
//
// A record is a small JSON document of its own beside the saved
// definitions ("<table>_rebuild_NN.rebuild" beside "..._NN.SQL"), 0600 in
// a 0700 folder, replaced whole (a reader sees the old record or the new
// one) and never written through a link.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One step of a way back that builds a table as it was again: the drop of
// what stands in its place, its CREATE, its storage (run after the base
// DSO is read), the rows from the copy, or an index, grant or dependent.
// Each step is one transaction; `Item` names it in a message; `Needs` is
// the step that makes its object.
struct TWayBackStep {
  enum class TKind { Drop, Create, Storage, Rows, Kept };
  TKind Kind = TKind::Kept;
  std::vector<std::string> Statements;
  std::string Item;
  std::optional<size_t> Needs;
};

// How far a rebuild got. Each stage is one transaction: a record says the
// stage was about to commit; whether it did, the catalogue tells (the copy
// exists only once the first stage has committed), but for the second
// stage the record says it once the commit came back.
enum class TRebuildStage {
  Begun = 0,             // nothing committed yet
  FirstCommitting = 1,   // the first stage (copy, drop, create) about to commit
  SecondCommitting = 2,  // the second stage (storage, dependents, rows back) about to commit
  SecondCommitted = 3,   // the rebuild is done but for the copy's drop
  GoingBack = 4,         // the way back has begun
};

// A dependent the table had and must have again: an index, a view or a
// trigger.
struct TRebuildObject {
  std::string Kind;  // kRebuildIndex, kRebuildView, kRebuildTrigger
  std::string Schema;
  std::string Name;
  friend bool operator==(const TRebuildObject&, const TRebuildObject&) = default;
};
inline constexpr const char* kRebuildIndex = "INDEX";
inline constexpr const char* kRebuildView = "VIEW";
inline constexpr const char* kRebuildTrigger = "TRIGGER";

struct TRebuildRecord {
  std::string DataSource;
  std::string Schema;
  std::string Table;
  std::string Copy;  // the copy table's name as statements write it (after the schema)
  std::vector<std::string> OldColumns;
  std::vector<std::string> NewColumns;
  std::string Saved;  // the saved definitions file
  TRebuildStage Stage = TRebuildStage::Begun;
  std::string Separator;
  bool Remote = false;
  std::vector<TRebuildObject> Objects;
  // The way back without its first step, the drop of what stands in the
  // table's place (added when such a table exists).
  std::vector<TWayBackStep> WayBack;
};

// The record beside a saved definitions file.
std::string RebuildRecordPath(const std::string& savedPath);
// Writes the record whole and durably (file and folder synced); 0 or the
// errno of the step that failed.
int WriteRebuildRecord(const std::string& path, const TRebuildRecord& record);
// The record of a file; none when it is no record (unreadable, damaged,
// another format).
std::optional<TRebuildRecord> ReadRebuildRecord(const std::string& path);
// Removes a record; 0 or the errno.
int RemoveRebuildRecord(const std::string& path);
// Every record under "<root>/<schema>/TABLE/" of each root, each path once.
std::vector<std::string> FindRebuildRecords(const std::vector<std::string>& roots);
