// ftablecompile: the table compile's face to the running program: the port
// through which objedit/core's RunTableCompile runs its stages in the
// execution window (a failure ends a stage) and reads the base DSO from the
// definition report, and the script writer that gives a dependent's DDL.
// The table editor's Compile and the constraint editor's use them, both
// through RunTableRebuild.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ovddlhooks.h"
#include "app/core/zarur.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/waitturndialog.h"

class TovConnectionWindow;

class TConnectionCompilePort : public TTableCompilePort {
 public:
  // `stages`: how the compile's stages meet a failure.
  TConnectionCompilePort(TovConnectionWindow& window, std::string schema, std::string table,
                         TDDLRun stages = TDDLRun::StopAtError);
  // Each stage in an execution window of its own and a transaction of its
  // own; the window closes by itself after a stage without error when
  // another stage follows.
  TStageRun RunStage(const std::vector<std::string>& statements, bool more, const std::function<void()>& beforeRun,
                     const std::function<void()>& beforeCommit) override;
  bool RunQuietly(const std::vector<std::string>& statements, const std::string& separator,
                  std::string& reason) override;
  std::string TableCode(const std::string& name) override;
  // The report of the table; "定義情報を読み込めませんでした。" when it
  // cannot be read or names no base DSO.
  std::optional<std::string> ReadBaseDso() override;
  std::optional<std::vector<std::string>> OwnStorageDrops(const std::string& separator, std::string& reason) override;
  // In a transaction of its own; a failure shows its message and the
  // statement.
  bool RunStatement(const std::string& statement) override;
  void ShowError(const std::string& message) override;
  void ShowInfo(const std::string& message) override;
  std::optional<long long> CountRows(const std::string& qualified) override;
  std::optional<TTableInventory> Inventory(const std::string& name) override;
  // A way back taken from a record: each quiet step checked at the server
  // as it runs (TWayBackGuard); Refused() names a statement the check
  // rolled back, empty when none.
  void GuardRecordWayBack();
  std::string Refused() const;
  bool RunHeld(const std::vector<std::string>& tables, const std::function<bool(std::string& reason)>& run,
               std::string& reason) override;
  bool RunUndoable(const std::function<bool(std::string& reason)>& step, std::string& reason) override;
  // The wait shown in a window of its own that Esc stops.
  bool WaitForTurn(const std::string& table, const std::string& held, std::chrono::seconds waited) override;
  void TurnCame() override;
  std::string HeldElsewhere(const std::string& own, const std::vector<std::string>& ownCopies) override;
  std::optional<TTableBasis> Basis(const std::string& name) override;

 private:
  TovConnectionWindow& window_;
  std::string schema_;
  TDDLRun stages_;
  std::string table_;
  std::optional<TWayBackGuard> guard_;
  std::unique_ptr<TWaitTurnDialog> wait_;
};

// The yes/no question that warns of lost data, "no" the default.
inline constexpr int kWarningFlags = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
inline constexpr const char* kDataLostQuestion =
    "テーブルを再作成する為、既存のデータは全て失われます。\r\nまた、テーブルの作成に失敗しても、テーブルは削除されます"
    "のでご注意ください。\r\n処理を続行しますか？";

// Whether the table is still as `basis` was read; when it is not, the user
// is told what changed (the window then reads it again).
bool TableAsRead(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                 const TTableBasis& basis);

// The steps every compile of a table shares once its statements are read:
// for a re-creation the table's owner and the dependents it takes read and
// its definition report run (a local one is refused when the report cannot
// be read); the data-loss question when `askDataLoss`, the question about
// dependents that cannot be written, the preview, the source kept before
// and after (`existing`) and, before a re-creation, the DDL of the table
// and everything it takes saved beside it; then the run in stages. None
// when it stopped before anything ran.
std::optional<TTableCompileOutcome> RunTableRebuild(TovConnectionWindow& window, TTableCompile& compile,
                                                    bool askDataLoss, bool existing);

// Where the DDL of a re-created table and its dependents is saved: the
// folder of the table's source history before a change, or of the work
// folder when that history is off; empty when its folder cannot be made
// (a work folder that is not the user's alone is refused).
std::string SavedDefinitionsPath(const std::string& schema, const std::string& table);
// The folder of the rebuild records of a schema: in the user's work folder
// whatever the history setting, so no other user or machine meets them.
std::string RebuildRecordFolder(const std::string& schema);

// An object's DDL as its kind's script writer gives it, the schema always
// written (the statements re-create the object in place), each statement
// one entry followed by the separator; empty when none could be written.
std::vector<std::string> ObjectDDLLines(TovConnectionWindow& window, int kind, const std::string& schema,
                                        const std::string& name);
