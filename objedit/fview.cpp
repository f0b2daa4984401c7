/*
 * The editor of one view. The Define page holds a comment, a WITH CHECK OPTION box and a column
 * grid in which only the comments can be edited. The Data and plan pages share one condition
 * panel, which PlaceWherePanel moves between their splitters; grant, cross-reference, output and
 * report pieces complete the window. LoadObject fills the grid from the catalogue, with filling_
 * set so the fill is not taken as an edit. BuildCreateDDL reads the query from the catalogue again
 * and joins it with the grid's column comments, and BuildStatements wraps it in DROP and
 * grant-back statements. The static writers run a hidden instance of the editor to produce scripts
 * and report files.
 */
#include "objedit/fview.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/core/fobjreportcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovformat.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "editor/ovmemo.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/fgrantback.h"
#include "objedit/core/fviewcatalog.h"
#include "objedit/objoutput.h"
#include "objedit/rcross.h"
#include "objedit/rgrant.h"
#include "objedit/rwhere.h"
#include "platform/qstr.h"
#include "sqlwork/rexplan.h"
#include "ui/core/ovworkbook.h"
#include "ui/fmemo.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

// The definition grid.
enum TViewGridCol : int {
  // Column positions in the definition grid. kViewGridCols is their count.
  kViewColName = 0,
  kViewColType,
  kViewColSize,
  kViewColNotNull,
  kViewColDefault,
  kViewColComment,
  kViewGridCols
};
constexpr std::array<const char*, kViewGridCols> kViewGridHeaders{"項目名", "型", "長さ", "必須", "省略時値", "コメント"};
// Widths for every column but the comment column, whose width FormResize derives.
constexpr std::array<int, kViewGridCols - 1> kViewGridWidths{180, 100, 100, 60, 100};
constexpr int kViewRowHeight = 18;
// The comment column takes the client width the others leave, less this.
constexpr int kViewColumnMargin = 5;
// The check box stands this far right of the comment box.
constexpr int kCheckOptionGap = 16;
// Icon of the data-generation action, an index into the image list.
constexpr int kGenerateImage = 103;
constexpr const char* kGenerateHint = "テーブルデータを自動生成します。|テーブルデータを自動生成します。";
constexpr const char* kOutputHint = "オブジェクトの情報を外部に出力します。|オブジェクトの情報を外部に出力します。";
constexpr const char* kExplanPageCaption = "実行計画";

// The condition grid's column of a definition row.
std::vector<TWhereColumn> WhereColumns(const std::vector<TTableColumn>& columns) {
  // Passes each definition column's name and type to the condition panel, in grid order.
  std::vector<TWhereColumn> where;
  for (const TTableColumn& column : columns) where.push_back({column.Name, column.Type});
  return where;
}

}  // namespace

// Hands the base editor the view kind, its caption stem and the DROP VIEW stem.
const TEditorKind TfrmView::kKind{kViewKind, kViewStem, true, kViewSizeKey, "DROP VIEW ", false};

// The page modes are the table editor's.
TfrmView::TfrmView(TovConnectionWindow& owner) : TovObjectEditor(owner, kKind, kTablePageModes) { setupUi(); }

void TfrmView::setupUi() {
  auto* layout = new QVBoxLayout(tabDefine);
  auto* commentRow = new QHBoxLayout;
  Label1 = new QLabel(Q("コメント"), tabDefine);
  Label1->setObjectName("Label1");
  commentRow->addWidget(Label1);
  txtComment = new TovStrEdit(tabDefine);
  txtComment->setObjectName("txtComment");
  commentRow->addWidget(txtComment, 1);
  commentRow->addSpacing(kCheckOptionGap);
  chkCheckOption = new TovCheckBox(Q(kWithCheckOption), tabDefine);
  chkCheckOption->setObjectName("chkCheckOption");
  commentRow->addWidget(chkCheckOption);
  layout->addLayout(commentRow);
  WatchChanges(txtComment);
  WatchChanges(chkCheckOption);
  grdColumn = new TovStringGrid(tabDefine);
  grdColumn->setObjectName("grdColumn");
  layout->addWidget(grdColumn, 1);
  setupGrid();
  setupPages();
  setupOutput();

  txtName->AutoSave = true;
  cmbSchema->AutoSave = true;
  // eventFilter watches these three widgets: focus leaving the name or schema box, and focus
  // entering the source.
  txtName->installEventFilter(this);
  cmbSchema->installEventFilter(this);
  txtSource->installEventFilter(this);
}

void TfrmView::setupGrid() {
  grdColumn->SetColCount(kViewGridCols);
  grdColumn->SetFixedCols(0);
  grdColumn->SetFixedRows(1);
  // One header row plus at least one data row, which stays even when a view has no columns.
  grdColumn->SetRowCount(2);
  grdColumn->verticalHeader()->setDefaultSectionSize(kViewRowHeight);
  grdColumn->SetGridMode(geAccess);
  for (int col = 0; col < kViewGridCols; ++col) grdColumn->SetCells(col, 0, kViewGridHeaders[static_cast<size_t>(col)]);
  for (size_t col = 0; col < kViewGridWidths.size(); ++col)
    grdColumn->setColumnWidth(static_cast<int>(col), kViewGridWidths[col]);
  // Not-null is shown as a check box; the comment column gets an ellipsis button that opens the
  // memo dialog.
  grdColumn->SetEditStyle(kViewColNotNull, geViewCheckBox);
  grdColumn->SetEditStyle(kViewColComment, geEllipsis);
  // Only the comments are edited.
  grdColumn->OnShowEditor = [this](TovStringGrid&, int col, int, TovInplaceEditor& editor) {
    // Other cells open read-only, and focus goes back to the grid.
    editor.setReadOnly(col != kViewColComment);
    if (col != kViewColComment) grdColumn->setFocus();
  };
  grdColumn->OnEditButtonClick = [this](TovStringGrid&) { grdColumnEditButtonClick(); };
  OnResize(*grdColumn->viewport(), [this] { FormResize(); });
  connect(grdColumn->model(), &QAbstractItemModel::dataChanged, this, [this] {
    // Edits are ignored while filling_ is set during a load. Otherwise an edit marks the editor
    // changed only if it is already changed or the grid differs from its saved data, so restoring
    // the saved text does not mark it.
    if (!filling_ && (Changed || grdColumn->Modified())) MarkChanged();
  });
}

void TfrmView::setupPages() {
  tabData = new QWidget(pagObject);
  tabData->setObjectName("tabData");
  auto* dataLayout = new QVBoxLayout(tabData);
  dataLayout->setContentsMargins(0, 0, 0, 0);
  splData = new QSplitter(Qt::Vertical, tabData);
  splData->setObjectName("splData");
  dataLayout->addWidget(splData);
  // The condition panel starts above the data frame, and the data frame takes the extra height.
  pnlWhere = new TfraWhere(*this, DisplayColumns, splData);
  fraData = new TfraData(*this, &ConnectionWindow->Module().Connection, splData);
  splData->setStretchFactor(1, 1);
  AddPage(TEditorPage::Data, tabData, kDataPageCaption);

  tabExplan = new QWidget(pagObject);
  tabExplan->setObjectName("tabExplan");
  auto* explanLayout = new QVBoxLayout(tabExplan);
  explanLayout->setContentsMargins(0, 0, 0, 0);
  splExplan = new QSplitter(Qt::Vertical, tabExplan);
  splExplan->setObjectName("splExplan");
  explanLayout->addWidget(splExplan);
  // At first the plan splitter holds only the plan frame; PlaceWherePanel moves the condition
  // panel in when the page is opened.
  fraExplan = new TfraExplan(*this, splExplan);
  splExplan->setStretchFactor(0, 1);
  AddPage(TEditorPage::Explan, tabExplan, kExplanPageCaption);

  AddFramePages(tabGrant, fraGrant, tabCross, fraCross);
}

void TfrmView::setupOutput() {
  actDataGenerate = AddDataGenerateAction(kGenerateHint, kGenerateImage);
  // Output pops up a menu of Print and Save. The same two actions also appear on the object menu.
  actOutput = MakeAction(this, "actOutput", "出力(&P)", kOutputHint, kImageOutput);
  actPrint = MakeAction(this, "actPrint", "印刷(&P)", "印刷|オブジェクトの情報を印刷します。", kImagePrint);
  actSave = MakeAction(this, "actSave", "ファイル保存(&S)", "ファイル保存|オブジェクトの情報をファイルに保存します。",
                       kImageSave);
  popOutput = new QMenu(this);
  popOutput->setObjectName("popOutput");
  popOutput->addAction(actPrint);
  popOutput->addAction(actSave);
  actOutput->setMenu(popOutput);
  // Inserted before Refresh on the command toolbar.
  tolCmd->insertAction(actRefresh, actDataGenerate);
  tolCmd->insertAction(actRefresh, actOutput);
  mnuObject->addSeparator();
  mnuObject->addAction(actPrint);
  mnuObject->addAction(actSave);
  connect(actOutput, &QAction::triggered, this, [this] { popOutput->popup(QCursor::pos()); });
  connect(actPrint, &QAction::triggered, this, [this] { RunReported([this] { actPrintExecute(); }); });
  connect(actSave, &QAction::triggered, this, [this] { RunReported([this] { actSaveExecute(); }); });
  BuildReportMenu();
}

// ---- the window ----

void TfrmView::Opening(const TOpenArgs& args) { pnlWhere->Opening(args); }

void TfrmView::ChangedIsNew() {
  TovObjectEditor::ChangedIsNew();
  // The plan is asked of a local server only.
  pagObject->setTabVisible(pagObject->indexOf(tabExplan), !IsNew && !ConnectionWindow->IsRemote());
}

void TfrmView::ActionsUpdated() {
  // Delete is unavailable on the Data page.
  actDelete->setEnabled(!IsNew && ActivePage() != TEditorPage::Data);
  // Output needs a saved, unchanged view.
  const bool output = !Changed && !IsNew;
  for (QAction* action : {actOutput, actPrint, actSave}) action->setEnabled(output);
  // Only report items still on the object menu are touched.
  for (QAction* item : reportItems_)
    if (mnuObject->actions().contains(item)) item->setEnabled(!IsNew);
  // The generator is another subsystem's: enabled once it is registered.
  actDataGenerate->setEnabled(!IsNew && DataGenerateRegistered());
}

// Example: with widths 180+100+100+60+100 = 540 plus a margin of 5, an 800-pixel viewport gives
// the comment column 255. A viewport narrower than 545 gives it 0.
void TfrmView::FormResize() {
  int used = kViewColumnMargin;
  for (int col = 0; col < kViewColComment; ++col) used += grdColumn->columnWidth(col);
  grdColumn->setColumnWidth(kViewColComment, std::max(grdColumn->viewport()->width() - used, 0));
}

bool TfrmView::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the name box or the schema box updates a new view's source; the flag says which box
  // was left.
  if (event->type() == QEvent::FocusOut && (watched == txtName || watched == cmbSchema))
    RunReported([&] { txtNameExit(watched == cmbSchema); });
  // With no name typed yet, focus cannot stay in the source; it goes back to the name box.
  if (event->type() == QEvent::FocusIn && watched == txtSource && ObjectName().empty()) txtName->setFocus();
  // The event always goes on to the base filter.
  return TovObjectEditor::eventFilter(watched, event);
}

void TfrmView::txtNameExit(bool schemaBox) {
  // Only a new view's source follows edits to its name.
  if (!IsNew) return;
  std::vector<std::string> lines = EditedSource();
  // Empty source gets a fresh skeleton. Otherwise the box's saved text is replaced in the source
  // by the current schema or name, and the memo is rewritten only when a replacement happened.
  if (StatementsEmpty(lines)) {
    txtSource->Lines().Assign(NewViewSkeleton(SchemaPrefix(SchemaName()), ObjectName()));
    return;
  }
  const bool replaced = schemaBox ? ReplaceSchemaInSource(lines, cmbSchema->SavedText(), SchemaName())
                                  : ReplaceNameInSource(lines, txtName->SavedText(), ObjectName());
  if (replaced) txtSource->Lines().Assign(lines);
}

void TfrmView::grdColumnEditButtonClick() {
  const int col = grdColumn->Col();
  const int row = grdColumn->Row();
  // Only the comment column has an editor button.
  if (col != kViewColComment) return;
  std::string text = grdColumn->Cells(col, row);
  const std::string before = text;
  // The cell is written only when the dialog returns OK and the text changed. Writing it through
  // SetEditText lets the grid treat it as an edit.
  if (ShowMemoDialog(text) == mrOk && text != before) grdColumn->SetEditText(col, row, text);
}

// ---- loading ----

void TfrmView::SetRow(int row, const TTableColumn& column) {
  // NotNull becomes kChecked or an empty cell, which is the form Columns() reads back.
  const std::array<std::string, kViewGridCols> cells{column.Name,   column.Type,    column.Size,
                                                     column.NotNull ? kChecked : "", column.Default, column.Comment};
  for (int col = 0; col < kViewGridCols; ++col) grdColumn->SetCells(col, row, cells[static_cast<size_t>(col)]);
}

std::vector<TTableColumn> TfrmView::Columns() const {
  std::vector<TTableColumn> columns;
  for (int row = 1; row < grdColumn->RowCount(); ++row) {
    // Rows with no name are skipped, such as the one blank row kept for a view with no columns.
    if (grdColumn->Cells(kViewColName, row).empty()) continue;
    TTableColumn& column = columns.emplace_back();
    column.Name = grdColumn->Cells(kViewColName, row);
    column.Type = grdColumn->Cells(kViewColType, row);
    column.Size = grdColumn->Cells(kViewColSize, row);
    column.NotNull = grdColumn->Cells(kViewColNotNull, row) == kChecked;
    column.Default = grdColumn->Cells(kViewColDefault, row);
    column.Comment = grdColumn->Cells(kViewColComment, row);
    // ReadPosition is the grid row, counted from 1.
    column.ReadPosition = row;
  }
  return columns;
}

bool TfrmView::LoadObject() {
  const std::optional<TViewDefinition> view = ReadViewDefinition(*ConnectionWindow, SchemaName(), ObjectName());
  // No definition found leaves the editor unchanged and fails the load.
  if (!view) {
    SetChanged(false);
    return false;
  }
  chkCheckOption->setChecked(view->CheckOption);
  // Set around the fill so the dataChanged handler does not mark the editor changed.
  filling_ = true;
  grdColumn->ClearData();
  // For 3 columns this gives 4 rows, the header plus three; for no columns it gives 2, keeping one
  // blank data row.
  grdColumn->SetRowCount(std::max<int>(static_cast<int>(view->Columns.size()) + 1, 2));
  for (size_t k = 0; k < view->Columns.size(); ++k) SetRow(static_cast<int>(k) + 1, view->Columns[k]);
  filling_ = false;
  grdColumn->FocusCell(kViewColComment, 1);
  pnlWhere->LoadConditions(WhereColumns(view->Columns));
  txtComment->setText(Q(view->Comment));
  return true;
}

void TfrmView::FinishLoad() {
  // Records the loaded comment, check state and grid as the saved baseline that later edits are
  // compared against.
  txtComment->SaveText();
  chkCheckOption->SaveState();
  grdColumn->SaveData();
  if (!IsNew) LoadFramePage(*fraGrant, *fraCross);
}

void TfrmView::PlaceWherePanel(QSplitter& page) {
  // Only one condition panel exists. For example, opening Data and then the plan page moves it
  // from splData to the top of splExplan.
  if (pnlWhere->parentWidget() != &page) {
    page.insertWidget(0, pnlWhere);
    page.setStretchFactor(1, 1);
  }
  // Applies the panel's conditions on the page it now sits on.
  pnlWhere->btnWhereClick();
}

void TfrmView::Loaded() {
  // A new view or a script run has no data or plan to show.
  if (IsNew || ScriptMode) return;
  if (ActivePage() == TEditorPage::Data) {
    SetChanged(false);
    PlaceWherePanel(*splData);
    pnlWhere->OpenData(*fraData);
  } else if (ActivePage() == TEditorPage::Explan) {
    SetChanged(false);
    PlaceWherePanel(*splExplan);
    fraExplan->SetSQL(pnlWhere->BuildSelect());
    // The plan runs only when the panel built a non-empty SELECT.
    if (!fraExplan->SQLText.empty()) fraExplan->Execute();
  }
}

// ---- statements ----

void TfrmView::BuildCreateDDL(std::vector<std::string>& lines) {
  // The query is read from the catalogue every time, not taken from the window. If it cannot be
  // read, the message is shown only outside script mode, and EAbort ends the build.
  TSqlWaitCursor wait;
  const std::string schema = SchemaName(), name = ObjectName();
  const std::optional<std::string> query = ReadViewQuery(*ConnectionWindow, schema, name);
  if (!query) {
    if (!ScriptMode) MsgBox(kLoadFailed, MB_ICONERROR);
    throw EAbort();
  }
  // A new schema and name are used only when both are set, as CreateScript does for a copy.
  const bool target = !TargetSchema.empty() && !TargetName.empty();
  TViewDef def;
  def.SchemaPrefix = SchemaPrefix(target ? TargetSchema : schema);
  def.Name = target ? TargetName : name;
  // Column names and comments come from the grid, so comments edited there reach the DDL.
  for (const TTableColumn& column : Columns()) def.Columns.push_back({column.Name, column.Comment});
  def.Comment = txtComment->text().toStdString();
  def.Query = FormatSQL(*query);
  def.CheckOption = chkCheckOption->isChecked();
  // A script always names the view's own columns and their comments: in
  // the short form it would come back with the names and no comments of
  // what it reads. The window shows the short form when so set.
  const bool longForm = ScriptMode || AppOption.ShowColumnSource;
  for (std::string& line : ViewCreateLines(def, longForm)) lines.push_back(std::move(line));
  lines.push_back(AppOption.Separator);
}

std::vector<std::string> TfrmView::SourceLines() {
  std::vector<std::string> lines;
  BuildCreateDDL(lines);
  return lines;
}

// For an existing view S.V on the Define page the list is: DROP VIEW statement, separator, the
// CREATE lines ending with their separator, then the grant-back statements.
std::vector<std::string> TfrmView::BuildStatements(TEditorPage page) {
  std::vector<std::string> list;
  if (page == TEditorPage::Grant) {
    fraGrant->BuildGrantDDL(list);
    return list;
  }
  // Pages other than Define, Source and Grant build nothing.
  if (page != TEditorPage::Define && page != TEditorPage::Source) return list;
  if (!IsNew) {
    list.push_back(DropViewStatement(SchemaName(), ObjectName()));
    list.push_back(AppOption.Separator);
  }
  if (page == TEditorPage::Define) {
    BuildCreateDDL(list);
  } else {
    for (std::string& line : EditedSource()) list.push_back(std::move(line));
  }
  // The DROP takes the view's privileges with it: they are given back.
  if (!IsNew) {
    const std::vector<std::string> grants =
        GrantBackStatements(*ConnectionWindow, okView, SchemaName(), ObjectName(), AppOption.Separator);
    list.insert(list.end(), grants.begin(), grants.end());
  }
  return list;
}


void TfrmView::CompileCleanUp() {
  // The data page shows every column of the new definition.
  DisplayColumns.clear();
}

// The cascade flag goes straight to the transactional delete.
void TfrmView::RunDelete(bool cascade) { DeleteInTransaction(cascade); }

// ---- TDataOwner ----

std::string TfrmView::RecordLimitText() const { return pnlWhere->txtRecord->text().toStdString(); }

// Finds the comment by a linear search of the grid; the first row with that name wins, and an
// unknown field gives an empty string.
std::string TfrmView::FieldComment(const std::string& field) const {
  for (const TTableColumn& column : Columns())
    if (column.Name == field) return column.Comment;
  return {};
}

// A reload with no sender brings the data result up to date.
void TfrmView::RenewResult() { Reload(nullptr); }

// ---- output ----

void TfrmView::actPrintExecute() {
  // The lines are built only when printing asks for them, so a catalogue read failure aborts
  // inside the print.
  PrintObjectLines(SchemaName() + "." + ObjectName(), [this] { return SourceLines(); });
}

void TfrmView::actSaveExecute() {
  // Only an unchanged existing view is saved, the same condition under which ActionsUpdated
  // enables Save.
  if (Changed || IsNew) return;
  SaveObjectLines(SchemaName(), ObjectName(), [this] { return SourceLines(); });
}

void TfrmView::BuildReportMenu() {
  // Old items are deleted first so a rebuild does not duplicate them. The new items go on both the
  // object menu and the output menu.
  for (QAction* item : reportItems_) delete item;
  reportItems_ = AddReportItems(*this, {mnuObject, popOutput}, kViewReportType,
                                [this](QAction* item) { ReportMenuClick(item); });
}

void TfrmView::ReportMenuClick(QAction* item) {
  RunReportItem(*item, ObjectName(), [this](const std::string& definition, const std::string& file) {
    WriteReportFile(definition, file);
  });
}

void TfrmView::WriteReportFile(const std::string& definitionName, const std::string& fileName) {
  // The workbook writer calls back to fill its sheet from the named report definition.
  WriteReportWorkbook(definitionName, fileName, [&](TovWorksheet& sheet) { WriteReportSheet(definitionName, sheet); });
}

void TfrmView::WriteReportSheet(const std::string& definitionName, TovWorksheet& sheet) {
  const TReportDefinition definition = ReadEditorReportDefinition(definitionName);
  WriteReportLayout(sheet, definition, ViewReportLayout(definition, ReportData()));
}

TViewReportData TfrmView::ReportData() {
  TViewReportData data;
  data.Schema = SchemaName();
  data.View = ObjectName();
  data.Comment = txtComment->text().toStdString();
  // The DDL comes from BuildCreateDDL, so a catalogue read failure aborts the report.
  BuildCreateDDL(data.Ddl);
  // Loads the cross-reference frame for this view and takes the text of both of its trees.
  fraCross->Load(SchemaName(), ObjectName());
  data.Cross = CrossTreeText(*fraCross->lstTree1);
  data.CoverCross = CrossTreeText(*fraCross->lstTree2);
  data.Columns = Columns();
  return data;
}

// ---- the invisible writers ----

namespace {

// Runs `body` on a view editor that is never shown, discarded afterwards.
template <class F>
void WithInvisibleView(TovConnectionWindow& owner, F body) {
  // The form is discarded on both the normal and the exception path, and the exception is rethrown
  // after the discard.
  auto* form = new TfrmView(owner);
  try {
    body(*form);
  } catch (...) {
    form->Discard();
    throw;
  }
  form->Discard();
}

}  // namespace

void TfrmView::CreateScript(TovConnectionWindow& owner, const TScriptArgs& args, std::ostream& stream) {
  WithInvisibleView(owner, [&](TfrmView& form) {
    // A new name is taken only when both schema and name are given.
    if (!args.NewSchema.empty() && !args.NewName.empty()) {
      form.TargetSchema = args.NewSchema;
      form.TargetName = args.NewName;
    }
    form.WriteScript(args, stream);
  });
}

void TfrmView::CreateReportFile(TovConnectionWindow& owner, const std::string& schema, const std::string& view,
                                const std::string& definition, const std::string& folder) {
  WithInvisibleView(owner, [&](TfrmView& form) {
    form.LoadInvisible(schema, view);
    // The folder is joined to the view name with no separator added. UniqueFileName supplies the
    // final file name.
    form.WriteReportFile(definition, UniqueFileName(folder + view + AppOption.ExcelExt));
  });
}

void TfrmView::CreateReportSheet(TovConnectionWindow& owner, const std::string& schema, const std::string& view,
                                 const std::string& definition, TovWorksheet& sheet) {
  WithInvisibleView(owner, [&](TfrmView& form) {
    form.LoadInvisible(schema, view);
    form.WriteReportSheet(definition, sheet);
  });
}

void RegisterViewEditor() {
  RegisterObjectEditor(kViewKind, &TovObjectEditor::CreateEditor<TfrmView>, &TfrmView::CreateScript);
  // The registry hands the definition first; the editor takes it after the view.
  RegisterObjectReport(
      kViewKind,
      {[](TovConnectionWindow& owner, const std::string& definition, const std::string& schema,
          const std::string& view, const std::string& folder) {
         // Reorders the arguments from the registry's order into the editor's.
         TfrmView::CreateReportFile(owner, schema, view, definition, folder);
       },
       [](TovConnectionWindow& owner, const std::string& definition, const std::string& schema,
          const std::string& view, TovWorksheet& sheet) {
         TfrmView::CreateReportSheet(owner, schema, view, definition, sheet);
       }});
}

#include "moc_fview.cpp"
