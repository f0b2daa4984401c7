// ftablecompile: carrying a changed table to the server without losing it.
// A compile either alters the table or re-creates it: the rows set aside in
// a copy table, DROP TABLE ... CASCADE, CREATE, the storage, indexes,
// grants, the rows back by column code, then the views and triggers the
// CASCADE took. The statements run in two stages split at "CREATE DSO ",
// the storage the server made for the new table read between them.
//
// How to use it (the table editor's compile, the constraint editor's):
//   1. Fill a TTableCompile with everything either way needs, read before
//      anything runs: the table as loaded (LoadedCreate, CopyDDL), the
//      statements of the edit (Statements), the indexes' statements, the
//      grants, the dependents' DDL and grants, the restore statement.
//   2. Ask about UnwrittenDependents (a dependent without DDL is lost).
//   3. Preview TableCompileStatements and pass the confirmed lines to
//      RunTableCompile with a TTableCompilePort.
// Each stage is one transaction: a failure rolls it back. A failure that
// leaves the table dropped goes back: judged again, what was built of the
// new table is dropped and the table as loaded is built again, all in one
// transaction that holds the table against other programs' writes; then
// its storage, its rows from the copy table, its indexes, grants and
// dependents, each on its own, going on past those that fail; one message
// names what could not be made back and where its DDL was saved. The copy
// table is dropped only once everything stands again with its rows.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "objedit/core/rebuildrecord.h"
#include "objedit/core/tablecolumncheck.h"
#include "objedit/core/waitturn.h"

// One privilege held on an object, as the grants query reads it.
struct TTableGrant {
  std::string Grantee;
  std::string Privilege;
  bool Grantable = false;
  bool Role = false;  // granted "TO ROLE <role>"
  friend bool operator==(const TTableGrant&, const TTableGrant&) = default;
};

// "GRANT <privilege> ON <kindWord> <schema>.<name> TO [ROLE ]<grantee>
// [WITH GRANT OPTION]" and the separator for each grant but the owner's
// own (the owner gets its privileges with the object); a role named like
// the owner is granted all the same.
std::vector<std::string> GrantStatements(const std::vector<TTableGrant>& grants, const std::string& kindWord,
                                         const std::string& schema, const std::string& name,
                                         const std::string& owner, const std::string& separator);

// A view, trigger or other table's foreign key that DROP TABLE ... CASCADE
// takes with the table.
struct TTableDependent {
  std::string KindWord;  // "TABLE" for a view, "TRIGGER": the word of its GRANTs
  std::string Schema;
  std::string Name;
  std::vector<std::string> DDL;  // its statements, each ending in a separator; empty: none could be written
  std::vector<TTableGrant> Grants;
  std::string Owner;  // the catalogue's owner of the object
};

// An index's comment. No statement makes one, so a re-creation cannot
// bring it back: the user is told before the drop and it is saved.
struct TIndexComment {
  std::string Index;
  std::string Comment;
};

// A column of the table as stored, and a row of the edited grid.
struct TStoredColumn {
  std::string Name;
  std::string Code;
};
struct TEditedColumn {
  TEditedColumn(std::string name, std::string code, std::string was = {})
      : Name(std::move(name)), Code(std::move(code)), Was(std::move(was)) {}
  std::string Name;
  std::string Code;  // the COLUMN_CODE the row was read with; empty for an added row
  std::string Was;   // the name it was read with; empty: not known
};

// The copy table's statements from the copy text: its CREATE without key
// and unique lines (and the comma before ")" that leaves), the INSERT of
// the table's rows by the names of `columns` (the table's as stored: the
// compile always knows them) and a separator.
std::vector<std::string> CopyTableStatements(const std::vector<std::string>& copyDDL, const std::string& schema,
                                             const std::string& table, const std::vector<std::string>& columns,
                                             const std::string& separator);
// The copy table's name as the copy text writes it (after the schema), or
// empty when it names none.
std::string CopyTableName(const std::vector<std::string>& copyDDL);
// The INSERT that brings the rows back from the copy: each stored column
// into the first named grid row read with its name (where the row knows
// it) and its code. Empty when no column matches, or when a named row read
// from the table finds no stored column so: a column the new definition
// keeps is never left out.
std::vector<std::string> RestoreStatement(const std::string& schema, const std::string& table,
                                          const std::string& copyName, const std::vector<TStoredColumn>& stored,
                                          const std::vector<TEditedColumn>& edited, const std::string& separator);
// The reverse, run only when another program wrote rows in the table
// between the stages: those rows put in the copy on the same pairs, and
// the table emptied, so that they come back with the copy's. Empty when
// RestoreStatement is.
std::vector<std::string> TakeInStatement(const std::string& schema, const std::string& table,
                                         const std::string& copyName, const std::vector<TStoredColumn>& stored,
                                         const std::vector<TEditedColumn>& edited, const std::string& separator);

// The preview's line that names an index the re-creation leaves out
// ("-- ...: <schema>.<index>"), put before the drop of the table so that it
// runs as that statement's comment.
inline constexpr const char* kIndexGoneNote = "-- 列がなくなるため削除される索引: ";

// Everything a compile of one table needs, read before anything runs.
struct TTableCompile {
  std::string Schema;
  std::string Name;
  std::string Owner;  // the catalogue's owner of the table
  std::string Separator;
  bool Rebuild = false;   // re-create an existing table (else: alter, or create a new one)
  bool KeepData = false;  // rows set aside in the copy table
  bool Remote = false;    // one stage, no report read
  // The edit's statements: the CREATE text and storage, the ALTER
  // statements or the edited source.
  std::vector<std::string> Statements;
  // The privilege page's GRANT and REVOKE statements.
  std::vector<std::string> PageStatements;
  // ---- a re-creation only ----
  std::vector<std::string> LoadedCreate;  // the CREATE text and storage of the table as loaded
  std::vector<std::string> CopyDDL;       // the copy text of the table as loaded
  std::vector<std::vector<std::string>> Indexes;  // each index's statements (none when reduced)
  std::vector<TTableGrant> Grants;
  std::vector<TTableDependent> Dependents;
  std::vector<TIndexComment> IndexComments;
  std::vector<std::string> Restore;  // RestoreStatement, or empty (source page, rows dropped)
  std::vector<std::string> TakeIn;   // TakeInStatement, with Restore
  std::string SavedAt;  // the file that holds the DDL of the table and its dependents, when written
  std::vector<std::string> IndexNames;  // the indexes Indexes makes, when known
  // Those of IndexNames keying a column the new definition lacks: left out
  // of the re-creation (the way back makes them again), named in its preview.
  std::vector<std::string> DroppedIndexes;
  std::vector<std::string> OldColumns;  // the columns as stored, in order: the way back brings rows by them
  std::vector<std::string> NewColumns;  // the columns as edited
  // The durable record of the rebuild (rebuildrecord.h), kept while it
  // runs; empty: none is kept.
  std::string RecordAt;
  std::string DataSource;
  std::string User;  // the database user of the logon
  // The table as the editor loaded it: its catalogue code and its columns
  // as an inventory lists them; empty: not known, not checked.
  std::string LoadedCode;
  std::vector<std::string> LoadedShape;
  // Everything the statements were built from, read before any of them:
  // under the table's lock the compile finds it the same or refuses.
  std::optional<TTableBasis> Basis;
};

// What a re-creation loses: the dependents whose DDL could not be written,
// "<schema>.<name>" each, then each index comment ("<schema>.<index> の注釈").
std::vector<std::string> UnwrittenDependents(const TTableCompile& compile);
// The statement list to preview and run: for a re-creation the copy, the
// drop, the edit's statements, indexes, grants, the privilege page's
// statements, the rows back, then the dependents with their grants.
std::vector<std::string> TableCompileStatements(const TTableCompile& compile);
// The DDL of everything a re-creation drops, saved before it runs as the
// way back that runs as it stands: the drop of what stands in the table's
// place, the table as loaded, its storage after the drop of the server's
// own, the rows by column names, its indexes and grants, each dependent
// with its grants, and the index comments as comment lines.
std::vector<std::string> SavedDefinitions(const TTableCompile& compile);

// The steps that build the table as loaded again, in their order: what was
// built of the new table dropped (when `built`), the table's CREATE, its
// storage (run after the base DSO is read), the rows from the copy (when
// they were kept); then each index, grant and dependent as a step of its
// own. Each step is one transaction; `Item` names the step in a message;
// a dependent's grant needs the step that makes the dependent.
std::vector<TWayBackStep> WayBackSteps(const TTableCompile& compile, bool built);

// A way back as it runs, from a compile or from a rebuild record.
struct TWayBackPlan {
  std::string Schema;
  std::string Name;
  std::string Separator;
  std::string Copy;  // the copy table as statements write it (after the schema); empty: no rows kept
  std::string SavedAt;
  std::vector<TWayBackStep> Steps;
  std::string RecordAt;  // this way back's own record; empty: none
  // Every step or none: a step that fails rolls the whole hold back (a
  // settle by another program, which ends the rebuild or changes nothing).
  bool Whole = false;
};
TWayBackPlan WayBackPlan(const TTableCompile& compile, bool built);
// The drop of what stands in the table's place, put before the steps.
void AddWayBackDrop(TWayBackPlan& plan);
// The rows back from the copy, by the names of the columns as they were
// (the copy keeps their order; the table may not), or all of them.
std::vector<std::string> RowsBackStatement(const std::string& schema, const std::string& table,
                                           const std::string& copy, const std::vector<std::string>& columns,
                                           const std::string& separator);

// The first stage: the lines before the first line that contains "CREATE
// DSO " (trimmed, blanks reduced); the second: that line and the rest,
// none when there is no such line.
struct TCompileStages {
  std::vector<std::string> First;
  std::optional<std::vector<std::string>> Second;
};
TCompileStages SplitCompileStages(const std::vector<std::string>& lines);
// The number of batches a list runs as.
size_t CountBatches(const std::vector<std::string>& lines, const std::string& separator);

// A stage that found the table not as its statements were built from.
class EStageRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How one stage ran: whether every batch succeeded.
struct TStageRun {
  bool Completed = false;
};

// What the compile runs on: the execution window and the definition report.
class TTableCompilePort : public THeldRunPort {
 public:
  virtual ~TTableCompilePort() = default;
  // Runs the batches of one stage as one transaction whatever AutoCommit
  // says, stopping at the first failure (the window shows it) and rolling
  // the stage back; `more` when another stage follows.
  // `beforeCommit` runs once every batch has, inside the transaction:
  // when it raises, the stage is rolled back. `beforeRun`, when given,
  // runs first: the transaction then holds the table against other
  // programs' writes from its start, and raising EStageRefused rolls it
  // back unshown (the caller says why).
  virtual TStageRun RunStage(const std::vector<std::string>& statements, bool more,
                             const std::function<void()>& beforeRun, const std::function<void()>& beforeCommit) = 0;
  // Runs the batches (cut at lines of `separator`, the one they were
  // written with) as one transaction without a window; false, rolled back
  // and unshown, when one fails, with the server's reason.
  virtual bool RunQuietly(const std::vector<std::string>& statements, const std::string& separator,
                          std::string& reason) = 0;
  // The catalogue code of the schema's table of that name now; empty when
  // there is no such table.
  virtual std::string TableCode(const std::string& name) = 0;
  // The base DSO the server made for the table; none when the report could
  // not be read (the port has said so).
  virtual std::optional<std::string> ReadBaseDso() = 0;
  // The drops of the storage the catalogue records as the table's own
  // (rebuildcheck's OwnStorageDrops), read in the open transaction when
  // there is one; none, with why, when they cannot be told by identity.
  virtual std::optional<std::vector<std::string>> OwnStorageDrops(const std::string& separator,
                                                                  std::string& reason) = 0;
  // Runs one statement outside the stages; false when it failed (the port
  // has shown the error and the statement).
  virtual bool RunStatement(const std::string& statement) = 0;
  // Shows an error message.
  virtual void ShowError(const std::string& message) = 0;
  // Shows a message that tells what was done.
  virtual void ShowInfo(const std::string& message) = 0;
  // The rows of "<schema>.<name>" (written as a statement writes them) now;
  // none when they cannot be counted.
  virtual std::optional<long long> CountRows(const std::string& qualified) = 0;
  // What hangs on the schema's table of that name and its columns, read
  // in the open transaction when there is one (inside a stage: what it
  // made so far); none when there is no such table or it cannot be read.
  virtual std::optional<TTableInventory> Inventory(const std::string& name) = 0;
  // Inside RunHeld: runs `step` so that, when it returns false, what it
  // did is undone alone and the held run goes on (a savepoint on a
  // connection); false then, with its reason.
  virtual bool RunUndoable(const std::function<bool(std::string& reason)>& step, std::string& reason) {
    return step(reason);
  }
  // Why another program holds the table by a rebuild or a way-back
  // question of its own (the record at `own` is this rebuild's), or marks
  // it in the data source by a rebuild whose copy is none of `ownCopies`;
  // empty when none does.
  virtual std::string HeldElsewhere(const std::string& own, const std::vector<std::string>& ownCopies) = 0;
  // The table's basis now (in the open transaction when there is one);
  // none when there is no such table.
  virtual std::optional<TTableBasis> Basis(const std::string& name) = 0;
};

enum class TTableCompileOutcome {
  Compiled,    // every statement ran
  Failed,      // a stage failed and the table is as it was
  WentBack,    // the table was dropped: the table as loaded was built again with its rows
  BackFailed,  // the table as loaded could not be built or its rows not brought back
  Refused,     // a way back found the table not as it may drop it: nothing ran (the judgement said why)
  Outdated,    // another program held the table or changed it since it was loaded: nothing ran
};

inline constexpr const char* kWayBackFailed = "テーブルを元に戻せませんでした。";
inline constexpr const char* kWholeNotRun = "次の文が失敗したため、すべて取り消しました。テーブルと退避テーブルは変わっていません。";
inline constexpr const char* kRowsLeftIn = "データは %s に残っています。";
inline constexpr const char* kNotMadeBack = "次のものは元に戻せませんでした。";
inline constexpr const char* kSavedIn = "定義の保存先: %s";
inline constexpr const char* kWentBack = "テーブルを再作成前の状態に戻しました。";
inline constexpr const char* kMadeBack = "元に戻したもの:";
inline constexpr const char* kRowsBack = "データ: %s 件";
inline constexpr const char* kRowsUncounted = "データの件数が一致しません。";
inline constexpr const char* kCannotKeepRecord = "再作成の記録を書き込めません: ";
inline constexpr const char* kGoingBackUnrecorded = "記録は前の段階のまま残し、再作成を元に戻します。";
inline constexpr const char* kCopyNotDropped = "退避テーブル %s を削除できなかったため、再作成の記録を残しました。";
inline constexpr const char* kCopyKeptForSteps = "退避テーブル %s と再作成の記録は、元に戻せなかったものがあるため残しました。";
inline constexpr const char* kTableFilledMeanwhile = "テーブルに別のプログラムのデータが入ったため、実行しませんでした。";
inline constexpr const char* kTableChangedKept =
    "テーブル %s は再作成の途中で変更されているため、削除せずに残しました。再作成の記録は次の接続時に確認します。";
inline constexpr const char* kDefinitionChanged =
    "テーブル %s は、このウィンドウで定義を読み込んだ後に別のプログラムで再作成または変更されています。実行せずに定義を読み込み"
    "直します。";
inline constexpr const char* kDependentsLostQuestion = "テーブルの再作成により、次のオブジェクトが削除されます。";
inline constexpr const char* kContinueQuestion = "処理を続行しますか？";

// Runs the confirmed statement list of `compile` in its stages, keeping
// its rebuild record (RecordAt) up to date: written before the first
// statement and before each commit, removed when the rebuild or its way
// back has finished. A rebuild first checks, under its record's lock,
// that no other program holds the table and that the table is still as
// the editor loaded it (Outdated, the reason shown, when not). A stage whose commit fails goes back as one whose
// statement failed.
TTableCompileOutcome RunTableCompile(const TTableCompile& compile, const std::vector<std::string>& list,
                                     TTableCompilePort& port);
// The record of a rebuild about to run: the compile's names, the columns
// before and after, the dependents and the way back.
TRebuildRecord RebuildRecordOf(const TTableCompile& compile, const std::string& dataSource);

// Whether a way back may drop what stands in the table's place: judged
// inside the transaction that drops it, which holds the table and the
// copy from before the judgement; false once it has said why.
using TWayBackJudgement = std::function<bool()>;
// Runs a way back in one transaction that holds the table and the copy
// against other programs' writes from the judgement to the last step, the
// copy's drop included: a failing drop or CREATE rolls it all back (the
// table and the copy stay as they were); any other failing step is undone
// alone (RunUndoable) and the rest go on. Where the server's storage is
// made from its report, read by another program, the table is committed
// before the report and held again after it, the storage made only while
// the table is still empty. The copy is dropped only when every step
// stands and the table counts its rows; otherwise it stays, with its
// record. One message names what was made back (the rows counted, as
// information) or each step that could not be, with the server's reason.
// `allMade`, when given, runs once every step stands, after the hold's
// commit: the record says so then. `unmade`, when given, gets the steps
// not made once the table stands, counted as a record's way back counts
// them (without the drop of what stood in the table's place).
TTableCompileOutcome RunWayBack(const TWayBackPlan& plan, TTableCompilePort& port, const TWayBackJudgement& guard = {},
                                const std::function<void()>& allMade = {}, std::vector<size_t>* unmade = nullptr);
