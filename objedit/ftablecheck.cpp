// The table editor's compile: TfrmTable::Compile and its checks.
#include "objedit/ftablecompile.h"

#include "app/core/dsymfoware.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "objedit/core/createcolumns.h"
#include "objedit/core/droppedindexes.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/findexcore.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/ftable.h"
#include "objedit/rstorage.h"
#include "platform/qstr.h"
#include "ui/ovgrid.h"
#include "ui/ovstdctl.h"

namespace {

constexpr const char* kSourceRowsQuestion =
    "ソース修正時には、既存のデータは別テーブルに退避され、再作成後のテーブルは空になります。\r\n処理を続行しますか？";
constexpr const char* kRetypeQuestion =
    "次の列の型または長さを変更します: %s\r\n"
    "新しい型に変換できない値の行があると、再作成は行われず元の状態に戻ります。\r\n処理を続行しますか？";
constexpr const char kRetypeSeparator[] = ", ";
constexpr const char* kStorageUnread =
    "領域情報を読み込めなかった為、テーブルを再作成できません。\r\n画面を開き直してから実行して下さい。";
// The cell of grdDSIsub that names the first DSI's database space.
constexpr int kDsiSpaceCol = 2;
constexpr int kDsiSpaceRow = 1;

}  // namespace

// ---- the table editor's compile ----

bool TfrmTable::CheckDefinition() {
  if (ActivePage() == TEditorPage::Define) {
    std::vector<TTableColumn> rows = Columns();
    std::array<std::string, kTableGridCols> cells;
    const int entry = grdColumn->RowCount() - 1;
    for (int col = 0; col < kTableGridCols; ++col) cells[static_cast<size_t>(col)] = grdColumn->Cells(col, entry);
    rows.push_back(ColumnOfCells(cells, 0, ""));
    if (const std::optional<TColumnProblem> problem = CheckTableColumns(rows, AppOption.DefaultAutoQuote)) {
      MsgBox(problem->Message, MB_ICONWARNING);
      grdColumn->setFocus();
      if (problem->Row >= 0) grdColumn->FocusCell(problem->Col, problem->Row + 1);
      return false;
    }
  }
  TovConnectionWindow& c = *ConnectionWindow;
  if (c.LevelReduced() || ActivePage() == TEditorPage::Grant || c.IsRemote() ||
      fraStorage->GetStorageKind() == kStorageTemporary)
    return true;
  if (fraStorage->GetStorageKind() == kStorageDefault) {
    if (fraStorage->cmbTBS->currentIndex() < 0 && fraStorage->cmbTBS->count() > 0)
      fraStorage->cmbTBS->setCurrentIndex(0);
    return true;
  }
  fraStorage->cmbTBSDropDown();
  const QString space = Q(fraStorage->grdDSIsub->Cells(kDsiSpaceCol, kDsiSpaceRow));
  const int found = fraStorage->cmbTBS->findText(space);
  if (found >= 0) {
    fraStorage->cmbTBS->setCurrentIndex(found);
    return true;
  }
  MsgBox(kSpaceMissing, MB_ICONWARNING);
  pagObject->setCurrentWidget(tabStorage);
  fraStorage->grdDSIsub->setFocus();
  fraStorage->grdDSIsub->FocusCell(kDsiSpaceCol, kDsiSpaceRow);
  return false;
}

void TfrmTable::Compile(QObject*) {
  FlushActiveControl();
  if (!CheckNames() || !CheckDefinition()) return;
  TovConnectionWindow& window = *ConnectionWindow;
  const TEditorPage page = ActivePage();
  const bool temporary = fraStorage->GetStorageKind() == kStorageTemporary;
  TTableCompile c;
  c.Schema = SchemaName();
  c.Name = ObjectName();
  c.Separator = AppOption.Separator;
  c.Remote = window.IsRemote();
  c.Rebuild = !IsNew && NeedsRebuild();
  c.KeepData = c.Rebuild && AppOption.BackupData && !temporary;
  // Storage not read as the window opened would come back as the default.
  if (c.Rebuild && !storageRead_) {
    MsgBox(kStorageUnread, MB_ICONERROR);
    return;
  }
  if (c.Rebuild) {
    // A table another program changed since it was loaded is read again
    // before anything is built from it.
    if (loadedBasis_ && !TableAsRead(window, c.Schema, c.Name, *loadedBasis_)) {
      DisplayColumns.clear();
      LoadActivePage();
      return;
    }
    LoadConstraints();
    c.Grants = ReadTableGrants(window, c.Schema, c.Name);
    c.LoadedCreate = loadedCreate_;
    c.CopyDDL = CopyDDL;
    c.LoadedCode = loadedCode_;
    c.LoadedShape = loadedShape_;
    c.Basis = loadedBasis_;
  }
  if (page == TEditorPage::Grant)
    c.PageStatements = BuildStatements(page);
  else
    c.Statements = BuildStatements(page);
  if (c.Rebuild && !window.LevelReduced())
    for (const std::string& index : ReadTableIndexNames(window, c.Schema, c.Name)) {
      c.Indexes.push_back(ObjectDDLLines(window, kIndexKind, c.Schema, index));
      c.IndexNames.push_back(index);
    }
  // The new definition's columns: the grid's, or those the edited source
  // declares. A source not read as a CREATE TABLE keeps every index: the
  // server's error on it says why.
  if (c.Rebuild && !window.LevelReduced()) {
    std::optional<std::vector<std::string>> names;
    if (page == TEditorPage::Source) {
      names = CreateTableColumns(c.Statements);
    } else {
      names.emplace();
      for (const TTableColumn& column : Columns())
        if (!Trim(column.Name).empty()) names->push_back(Trim(column.Name));
    }
    if (names) c.DroppedIndexes = ReadIndexesOnGoneColumns(window, c.Schema, c.Name, *names);
  }
  if (StatementsEmpty(TableCompileStatements(c))) {
    MsgBox(kNothingChanged, MB_ICONINFORMATION);
    SetIsNew(false);
    // The next load of the data page selects every column again.
    DisplayColumns.clear();
    LoadActivePage();
    return;
  }
  const bool rowsBack = c.KeepData && (page == TEditorPage::Define || page == TEditorPage::Storage);
  if (rowsBack) {
    std::vector<TEditedColumn> edited;
    bool read = false;
    for (const TTableColumn& column : Columns()) {
      // Paired by the name each row was read with, under that code.
      std::string was;
      for (const TTableColumn& loaded : loadedColumns_)
        if (!column.ColumnCode.empty() && loaded.ColumnCode == column.ColumnCode) was = loaded.Name;
      edited.push_back({column.Name, column.ColumnCode, was});
      if (!Trim(column.Name).empty()) c.NewColumns.push_back(Trim(column.Name));
      read = read || (!column.ColumnCode.empty() && !Trim(column.Name).empty());
    }
    const std::vector<TStoredColumn> stored = ReadStoredColumns(window, c.Schema, c.Name);
    c.Restore = RestoreStatement(c.Schema, c.Name, CopyTableName(c.CopyDDL), stored, edited, c.Separator);
    c.TakeIn = TakeInStatement(c.Schema, c.Name, CopyTableName(c.CopyDDL), stored, edited, c.Separator);
    // Rows that would find no column: nothing runs rather than lose them.
    if (c.Restore.empty() && read) {
      MsgBox(kLoadFailed, MB_ICONERROR);
      return;
    }
  }
  if (c.KeepData && page == TEditorPage::Source && MsgBox(kSourceRowsQuestion, kWarningFlags) != IDYES) return;
  // Asked before anything is dropped: rows the new type cannot hold make
  // the whole rebuild go back.
  if (rowsBack) {
    std::string retyped;
    for (const std::string& name : RetypedColumns(Columns(), loadedColumns_))
      retyped += (retyped.empty() ? "" : kRetypeSeparator) + name;
    if (!retyped.empty() && MsgBox(Format(kRetypeQuestion, {retyped}), kWarningFlags) != IDYES) return;
  }
  const std::optional<TTableCompileOutcome> run =
      RunTableRebuild(window, c, c.Rebuild && !c.KeepData && !temporary, !IsNew);
  if (!run) return;
  const TTableCompileOutcome outcome = *run;
  // A new table the first stage made exists, whatever came after it.
  const bool exists = !IsNew || !window.GetTableCode(window.Module().Connection.DataSource, c.Schema, c.Name).empty();
  // After a way back the table has new column codes: the window reads it
  // again, as it does a table changed by another program since it was
  // loaded. A failure that dropped nothing keeps the edits for another try.
  if (outcome == TTableCompileOutcome::Compiled || outcome == TTableCompileOutcome::WentBack ||
      outcome == TTableCompileOutcome::Outdated || (IsNew && exists)) {
    SetIsNew(false);
    DisplayColumns.clear();
    LoadActivePage();
  }
}
