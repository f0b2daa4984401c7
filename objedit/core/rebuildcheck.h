// rebuildcheck: what the catalogue says of a recorded rebuild now: whether
// the table and its copy exist, their rows and columns, the dependents that
// are missing, and what that makes of the rebuild; and whether a record
// holds only what a rebuild of its table writes. Its files by job: the
// finding and judgement (rebuildcheck.cpp), a record's statements
// (rebuildstatements.cpp), marks, holds and own storage (rebuildmarks.cpp).
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "objedit/core/rebuildguard.h"
#include "objedit/core/rebuildrecord.h"
#include "objedit/core/tablechange.h"

class TovConnectionWindow;

// The rows of "<schema>.<name>" as a statement writes it; none when they
// cannot be counted (no such table among them).
std::optional<long long> CountTableRows(TovConnectionWindow& window, const std::string& qualified);

// What hangs on "<schema>.<table>" and its columns now, read in the open
// transaction of the connection (inside a stage, what it made so far); none
// when there is no such table.
std::optional<TTableInventory> ReadTableInventory(TovConnectionWindow& window, const std::string& schema,
                                                  const std::string& table);

// A table as an editor loads it: its catalogue code and its columns as an
// inventory lists them (none when unread), read in one catalogue read; a
// rebuild compares them again under its lock (TTableCompile::LoadedCode),
// and with them everything else its statements are built from (Basis).
struct TLoadedTable {
  std::string Code;
  std::vector<std::string> Shape;
  std::optional<TTableBasis> Basis;
};
TLoadedTable ReadLoadedTable(TovConnectionWindow& window, const std::string& schema, const std::string& name);

// The table's rows against the copy's on the columns both hold, each row
// counted as often as it stands: those only the table holds and those only
// the copy holds. Both zero: the same rows.
struct TRowDifference {
  long long OnlyInTable = 0;
  long long OnlyInCopy = 0;
  friend bool operator==(const TRowDifference&, const TRowDifference&) = default;
};
// The statement that compares them in one read of each: every row tagged
// +1 or -1, grouped by its values, the groups that do not cancel summed.
// Where `copyTypes` names a type for a column, the copy's value is read as
// that type stores it (a column whose type a rebuild changed).
std::string RowDifferenceSql(const std::string& table, const std::string& copy,
                             const std::vector<std::string>& columns, const std::vector<std::string>& copyTypes = {});
// None when they cannot be compared (no column in common, a type the
// server cannot group by).
std::optional<TRowDifference> CompareTableRows(TovConnectionWindow& window, const std::string& table,
                                               const std::string& copy, const std::vector<std::string>& columns,
                                               const std::vector<std::string>& copyTypes = {});

// A recorded rebuild as found.
struct TRebuildFinding {
  bool TableExists = false;
  bool CopyExists = false;
  std::optional<long long> TableRows;
  std::optional<long long> CopyRows;
  std::vector<std::string> Missing;  // "<schema>.<name>" of each dependent not there
  // The storage the table should stand in (the edit's in its new shape,
  // else as it was) when it stands in none of it, as its statements; empty
  // when it does or none is recorded.
  std::vector<std::string> StorageMissing;
  std::vector<std::string> TableColumns;
  std::vector<std::string> CopyColumns;
  std::string TableCode;
  std::optional<TTableInventory> Table;
  std::optional<TRowDifference> Rows;  // the table against the copy; none: not compared
};
TRebuildFinding FindRebuildState(TovConnectionWindow& window, const TRebuildRecord& record);

// What a finding makes of its record.
enum class TRebuildVerdict {
  Gone,      // no stage committed, or the copy is gone and the table holds rows in a known shape: the record goes
  Lost,      // the copy is gone and the table is gone, empty or changed: the user is told what is missing
  Finished,  // the rebuild got past its second stage: the copy goes once the rows are the same
  Unfinished,  // the rows are in the copy and the table is as the rebuild left it: the user may take the way back
  MovedOn,     // the rows are in the copy but the table holds rows, columns or objects the rebuild did not make
};
TRebuildVerdict JudgeRebuild(const TRebuildRecord& record, const TRebuildFinding& found);

TTableChange ChangeSinceRebuild(const TRebuildRecord& record, const TRebuildFinding& found);

// Why a record is not one orv wrote for its table (empty when it is): a
// name holding a control character, a copy that is not a copy name orv
// gives the table, or a way back step holding a statement of a kind the
// rebuild does not write for that table, its dependents and storage.
// `kept`: a record kept in the data source, which a user of another
// schema may settle: every statement names each object with its schema,
// and names nothing outside the table and what depends on it in the
// table's schema (views reading, triggers writing the schema alone;
// storage of the table, DSIs and scopes of its own DSOs).
std::string RecordProblem(const TRebuildRecord& record, bool kept = false);
// Why the copy found is not the rebuild's (empty when it is or is gone): a
// table of that name whose columns are not the table's as they were.
std::string CopyProblem(const TRebuildRecord& record, const TRebuildFinding& found);
// The way back of a record as it runs: its steps, the rows brought back by
// a statement made here from the record's names, each step named by the
// first statement it runs (never by the record's free text).
std::vector<TWayBackStep> TrustedWayBack(const TRebuildRecord& record);
// The statements of a step as the server reads them, one line each
// (comments out, blanks reduced), cut as its run cuts them: what a
// message shows of it.
std::vector<std::string> WayBackTexts(const TWayBackStep& step, const std::string& separator);
// Whether a statement of a record's way back is a GRANT.
bool GrantStatement(const std::string& text);
// "<schema>.<name>" of the index, view or trigger a way back step makes, as
// a finding's Missing names it; empty when it makes none.
std::string MadeDependent(const TWayBackStep& step, const std::string& separator);

// What a way back taken from a record does, checked at the server as it
// runs: a GRANT only on the table or on a view or trigger this way back
// made; after a CREATE VIEW, in its step's transaction, the view reads
// (as the catalogue says) nothing but the table and views this way back
// made. A statement that fails raises EWayBackRefused, which rolls its
// step back; Refused() then names it, for the record to be set aside.
class EWayBackRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
inline constexpr const char* kWayBackRefused = "記録の文が再作成で作ったもの以外に及ぶため、実行しませんでした: ";
class TWayBackGuard {
 public:
  TWayBackGuard(std::string schema, std::string table) : schema_(std::move(schema)), table_(std::move(table)) {}
  // Before a batch runs and after it ran, inside its step's transaction.
  void Before(const std::string& batch);
  void After(TovConnectionWindow& window, const std::string& batch);
  // The end of a step: what it made counts from now on, or not at all.
  void Committed();
  void RolledBack();
  // A hold of several steps begins, and is rolled back whole: what its
  // steps made counts no more (a refusal met stays named).
  void HoldBegins();
  void HoldRolledBack();
  const std::string& Refused() const { return refused_; }

 private:
  [[noreturn]] void Refuse(const std::string& text);
  std::string schema_;
  std::string table_;
  std::vector<std::vector<std::string>> made_, making_;  // views and triggers, as name chains
  std::vector<std::string> viewCodes_, makingCodes_;
  // What counted when the open hold began.
  size_t madeAtHold_ = 0, viewCodesAtHold_ = 0;
  std::string refused_;
};

inline constexpr const char* kRebuildRunning = "次のテーブルの再作成は、別のウィンドウまたは別のプログラムで実行中です。";
inline constexpr const char* kRebuildAsked = "次のテーブルの再作成を元に戻すかどうかは、別のプログラムが確認しています。";
// What the user can do about another program that holds a table.
inline constexpr const char* kHeldAdvice =
    "そのプログラムの処理が終わるか確認に答えるのを待つか、そのプログラムを終了してから、もう一度行って下さい。";
// Another program that lives and works on a record: whether it rebuilds
// (else it asks the question of a way back) and `line` with the program
// when it is known. `busy`: its lock is held elsewhere; otherwise the
// record's holder tells (a lock file someone removed locks nothing).
struct THeldBy {
  bool Rebuilding = false;
  std::string Line;
};
std::optional<THeldBy> HeldBy(bool busy, const TRebuildRecord& record, const std::string& line);
// Why the table's definition cannot be changed from this program now:
// another program that lives rebuilds it or asks about the way back of its
// rebuild (which program, when it is known); empty when none does.
// The same said of a delete of the table, from any window.
std::string TableDeleteHeldElsewhere(TovConnectionWindow& window, const std::string& schema, const std::string& table);
// The record at `own` (this program's own rebuild) is passed over. A mark
// of a rebuild in the data source (rebuildguard.h) whose copy neither
// `ownCopies` nor a record of this user's names holds the table too.
std::string RebuildHeldElsewhere(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                                 const std::string& own = {}, const std::vector<std::string>& ownCopies = {});

// The catalogue read of every mark in the schema named by its one marker.
const char* RebuildMarksSql();
// The marks on tables of `schema` that name `table`, read in the open
// transaction when there is one.
std::vector<TRebuildMark> ReadRebuildMarks(TovConnectionWindow& window, const std::string& schema,
                                           const std::string& table);
// Whether `user` may alter "<schema>.<table>": the schema's owner, an
// administrator or a user granted ALTER on it.
bool MayAlterTable(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                   const std::string& user);
// The definitions the rebuild of `mark` kept beside its copy, when they
// are there as it made them (owned by the copy's maker and granted to no
// one) and hold only what a rebuild of the table writes; none otherwise.
// `refused`, when given, gets why definitions that are there are not
// taken (not bound to the mark, or reaching outside the table's schema).
std::optional<TRebuildRecord> ReadRebuildDefinitions(TovConnectionWindow& window, const std::string& schema,
                                                     const std::string& table, const TRebuildMark& mark,
                                                     std::string* refused = nullptr);
// A way back's kept steps (indexes, grants, dependents) in their order,
// each needing the step of `steps` it needs there, counted from `offset`;
// `from`, when given, gets the index in `steps` of each. A step `skip`
// says is left out, and with it each step that needs it (its grants).
std::vector<TWayBackStep> KeptSteps(const std::vector<TWayBackStep>& steps, size_t offset,
                                    std::vector<size_t>* from = nullptr,
                                    const std::function<bool(const TWayBackStep&)>& skip = {});
// The drops of the storage the catalogue records as the table's own: each
// of its DSIs, then its DSO, named with the schema, each followed by
// `separator`; read in the open transaction when there is one. None, with
// `problem` said, when a structure of one of those names is another
// table's too: a drop by name would take that one with it.
std::optional<std::vector<std::string>> OwnStorageDrops(TovConnectionWindow& window, const std::string& schema,
                                                        const std::string& table, const std::string& separator,
                                                        std::string& problem);
// How a question lists those drops, which are read in the hold that runs
// them: "DROP DSI/DSO" of the storage the catalogue records as the table's.
std::string OwnStorageDropText(const std::string& schema, const std::string& table);
inline constexpr const char* kStorageShared =
    "次の格納構造の名前は別の表の格納構造にも使われているため、削除しませんでした: ";

// None when there is no such table; read in the open transaction when
// there is one.
std::optional<TTableBasis> ReadTableBasis(TovConnectionWindow& window, const std::string& schema,
                                          const std::string& table);
