/*
 * Edits stored procedures and functions as text; the two kinds share TfrmSource and differ by
 * their TEditorKind. The Define page is removed, leaving the source page plus grant and
 * cross-reference frames. An existing routine's text comes from the catalogue at connection level
 * 10 and above, or otherwise from the rdbprt report, and is kept in loaded_. LastSource is the
 * text a failed compile restores after a DROP. Compile drops and recreates inside one transaction
 * when RoutineNeedsDrop says so. Leaving the name or schema box rewrites those names in the text,
 * and the toolbar adds execute, print, save and sample actions.
 */
#include "objedit/fsource.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ovconnwin.h"
#include "app/core/ovkinds.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "app/core/ovformat.h"
#include "editor/ovmemo.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/findexcore.h"
#include "objedit/fexecprc.h"
#include "objedit/fsample.h"
#include "objedit/rcross.h"
#include "objedit/rgrant.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/qstr.h"
#include "platform/textfile.h"
#include "ui/fprint.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

constexpr int kSampleImage = 99;
constexpr int kProcedureHelp = 10800;
constexpr int kFunctionHelp = 10900;
// The catalogue holds routine texts from this level on.
constexpr int kCatalogueTextLevel = 10;

// Text of a procedure, matched on trimmed database name, owner and name, reading only description
// rows of type 'P'.
constexpr const char* kProcSourceSql =
    "SELECT A.DESC_VALUE FROM RDBII_SYSTEM.RDBII_DESCRIPTION A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_PROC_EX B ON "
    "A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.OBJECT_CODE = B.PROCEDURE_CODE WHERE "
    "TRIM(B.DB_NAME) = :DATABASE AND B.SCHEMA_NAME = :OWNER AND B.PROCEDURE_NAME = :NAME AND A.DESC_TYPE = 'P' "
    "WITH OPTION LOCK_MODE(NO LOCK)";
// One row per parameter, in ordinal order. The outer joins still return one row, with null
// parameter columns, for a function that has no parameters; columns 0 to 8 are read in
// CatalogueSource.
constexpr const char* kFuncSourceSql =
    "SELECT A.ROUTINE_NAME, A.LIBRARY_PATH, B.COLUMN_TYPE, B.DATA_TYPE, B.NULLABLE, B.CHAR_MAX_LENGTH, "
    "B.NUMERIC_PRECISION, B.NUMERIC_SCALE, C.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_PROC_EX A LEFT OUTER JOIN "
    "RDBII_SYSTEM.RDBII_PROC_COL B ON A.PROCEDURE_CODE = B.PROCEDURE_CODE LEFT OUTER JOIN "
    "RDBII_SYSTEM.RDBII_COMMENT C ON A.DB_CODE = C.DB_CODE AND A.SCHEMA_CODE = C.SCHEMA_CODE AND "
    "A.PROCEDURE_CODE = C.TABLE_CODE WHERE TRIM(A.DB_NAME) = :DATABASE AND A.SCHEMA_NAME = :OWNER AND "
    "A.PROCEDURE_NAME = :NAME AND A.PROCEDURE_TYPE = 2 ORDER BY B.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";

}  // namespace

const TEditorKind TfrmProcedureSource::kKind{okProcedure, "PROCEDURE - ", true, kSourceSizeKey, "DROP PROCEDURE ",
                                             false};
const TEditorKind TfrmFunctionSource::kKind{okFunction, "FUNCTION - ", true, kSourceSizeKey, "DROP FUNCTION ", false};

TfrmSource::TfrmSource(TovConnectionWindow& owner, const TEditorKind& kind)
    : TovObjectEditor(owner, kind, kRoutinePageModes) {
  setupUi();
  // Help context chosen by kind: functions get kFunctionHelp and every other kind kProcedureHelp.
  SetHelpContext(kind.ImageIndex == okFunction ? kFunctionHelp : kProcedureHelp);
}

void TfrmSource::setupUi() {
  // A routine has no form of fields and is edited only as text.
  RemovePage(TEditorPage::Define);
  AddFramePages(tabGrant, fraGrant, tabCross, fraCross);

  actExec = MakeAction(this, "actExec", "実行(&E)", "プログラムを実行します。", kImageExec);
  actOutput = MakeAction(this, "actOutput", "出力(&P)", "プログラムの内容を外部に出力します。", kImageOutput);
  actPrint = MakeAction(this, "actPrint", "印刷(&P)", "オブジェクトの情報を印刷します。", kImagePrint);
  actSave = MakeAction(this, "actSave", "ファイル保存(&S)", "プログラムソースをファイルに保存します。", kImageSave);
  actSample = MakeAction(this, "actSample", "サンプル", "サンプルコードを表示します。", kSampleImage);
  popOutput = new QMenu(this);
  popOutput->addAction(actPrint);
  popOutput->addAction(actSave);
  actOutput->setMenu(popOutput);
  tolCmd->insertAction(actDelete, actExec);
  tolCmd->insertAction(actDelete, actOutput);
  // InstantPopup makes a click on Output open the print/save menu directly.
  if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput)))
    button->setPopupMode(QToolButton::InstantPopup);
  tolCmd->addAction(actSample);
  mnuObject->addSeparator();
  mnuObject->addAction(actPrint);
  mnuObject->addAction(actSave);
  connect(actExec, &QAction::triggered, this, [this] { RunReported([this] { actExecExecute(); }); });
  connect(actPrint, &QAction::triggered, this, [this] { RunReported([this] { actPrintExecute(); }); });
  connect(actSave, &QAction::triggered, this, [this] { RunReported([this] { actSaveExecute(); }); });
  connect(actSample, &QAction::triggered, this, [this] { RunReported([this] { ShowSample(); }); });

  // The event filter calls txtNameExit when either box loses focus; AutoSave supplies the
  // SavedText those calls compare against.
  txtName->AutoSave = true;
  cmbSchema->AutoSave = true;
  txtName->installEventFilter(this);
  cmbSchema->installEventFilter(this);
}

bool TfrmSource::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && (watched == txtName || watched == cmbSchema))
    RunReported([&] { txtNameExit(watched == cmbSchema); });
  return TovObjectEditor::eventFilter(watched, event);
}

// Writes a control file naming the routine and commits any open transaction before running rdbprt
// on the data source. A failed command throws kLoadFailed; the captured output is parsed into
// source lines ending with a separator.
std::vector<std::string> TfrmSource::ReportSource() {
  const std::string path = WriteTempFile(kRoutineControlFile, RoutineControlText(SchemaName(), ObjectName()));
  TovSQLConnection& connection = ConnectionWindow->Module().Connection;
  if (connection.InTransaction()) connection.CommitTrans();
  std::vector<std::string> report;
  if (!RunCommand("rdbprt -d " + platform::QuoteArgument(connection.DataSource) + " -m DEF " + path, report, true))
    throw std::runtime_error(kLoadFailed);
  return ParseRoutineReport(report, Kind().ImageIndex, SchemaName(), ObjectName(), AppOption.Separator);
}

// A missing procedure gives an empty list. Its raw text is kept in loadedText_ before
// FormatSQLBlock reformats it, so an unedited compile can send it back unchanged. A function takes
// symbol, library and comment from its first row.
std::vector<std::string> TfrmSource::CatalogueSource() {
  const std::vector<std::string> values{ConnectionWindow->Module().Connection.DataSource, SchemaName(), ObjectName()};
  if (Kind().ImageIndex == okProcedure) {
    TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kProcSourceSql, values);
    if (q.Eof()) return {};
    std::string text = q.AsString(size_t{0});
    loadedText_ = text;
    FormatSQLBlock(text);
    std::vector<std::string> lines = SourceTextLines(text);
    lines.push_back(AppOption.Separator);
    return lines;
  }
  TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kFuncSourceSql, values);
  TFuncText func{SchemaName(), ObjectName(), "", "", "", {}};
  if (!q.Eof()) {
    func.Symbol = Trim(q.AsString(size_t{0}));
    func.Library = Trim(q.AsString(1));
    func.Comment = q.AsString(8);
  }
  for (; !q.Eof(); q.Next()) {
    // Rows with an empty column type are skipped; an empty data type becomes 0, and any
    // nullability other than "NO" counts as nullable. std::stoi throws on a non-numeric mode or
    // type.
    if (q.AsString(2).empty()) continue;  // a function without parameter rows
    TFuncParam param;
    param.Mode = std::stoi(q.AsString(2));
    param.DataType = q.AsString(3).empty() ? 0 : std::stoi(q.AsString(3));
    param.Nullable = Trim(q.AsString(4)) != "NO";
    param.Length = q.AsString(5);
    param.Precision = q.AsString(6);
    param.Scale = q.AsString(7);
    func.Params.push_back(param);
  }
  return FunctionTextFromCatalogue(func, AppOption.Separator);
}

// A new routine returns an empty list without a query; otherwise the connection level chooses
// catalogue or report.
std::vector<std::string> TfrmSource::LoadSource() {
  TSqlWaitCursor wait;
  loadedText_.clear();
  if (IsNew) return {};
  return ConnectionWindow->Level() >= kCatalogueTextLevel ? CatalogueSource() : ReportSource();
}

// An empty load means the routine was not found and yields false. LastSource is filled only while
// blank, so an earlier compile's text is kept.
bool TfrmSource::LoadObject() {
  loaded_ = LoadSource();
  if (loaded_.empty()) return false;
  if (BlankSource(LastSource)) LastSource = loaded_;
  return true;
}

void TfrmSource::FinishLoad() {
  // The text is rebuilt whatever page is active.
  txtSource->Lines().Assign(IsNew ? std::vector<std::string>{} : loaded_);
  txtSource->GetUndoObj().Clear();
  txtSource->SetRowCol(0, 0);
  if (IsNew) return;
  // The grant and cross-reference frames load only for an existing routine.
  LoadFramePage(*fraGrant, *fraCross);
}

std::vector<std::string> TfrmSource::SourceLines() { return loaded_; }

// The Source page sends the text as lines, or the raw catalogue text plus a separator when nothing
// was changed; the Grant page sends grant DDL; any other page yields an empty list.
std::vector<std::string> TfrmSource::BuildStatements(TEditorPage page) {
  std::vector<std::string> list;
  if (page == TEditorPage::Source) {
    list = SourceTextLines(txtSource->Lines().GetTextStr());
    // Left as it was shown, the routine goes back as the catalogue holds
    // it: the editor ends every line with CR LF, those of a literal too.
    if (!loadedText_.empty() && list == loaded_) list = {loadedText_, AppOption.Separator};
  } else if (page == TEditorPage::Grant) {
    fraGrant->BuildGrantDDL(list);
  }
  return list;
}

// Names are checked first. Whether to DROP and the statement list are both fixed before anything
// executes. SaveSourceBefore runs outside the transaction. On failure the error is shown and, when
// a DROP ran and the routine is gone, LastSource is executed again. On success LastSource takes
// the list only if it came from the Source page.
void TfrmSource::Compile(QObject*) {
  FlushActiveControl();
  if (!CheckNames()) return;
  TovConnectionWindow& connection = *ConnectionWindow;
  const std::string schema = SchemaName(), name = ObjectName();
  const int kind = Kind().ImageIndex;
  const bool sourcePage = ActivePage() == TEditorPage::Source;
  const bool drop = RoutineNeedsDrop(IsNew, sourcePage, LastSource);
  const std::vector<std::string> list = BuildStatements(ActivePage());
  // A separator line inside the routine's literals and comments is its text.
  const auto execSource = [&connection](const std::vector<std::string>& lines) {
    TSqlWaitCursor wait;
    for (const std::string& text : DDLBatchTexts(lines, AppOption.Separator)) connection.ExecSQL(text);
  };
  const auto run = [&] {
    // The DROP comes first, then each batch text split from the list at separator lines; with a
    // DROP, both run in one transaction.
    if (drop) connection.ExecSQL(DropRoutineStatement(kind, schema, name));
    execSource(list);
  };
  if (drop) SaveSourceBefore(connection, schema, name, kind);
  try {
    if (drop)
      RunInOneTransaction(connection, run);
    else
      run();
  } catch (const std::exception& e) {
    MsgBox(e.what(), MB_ICONERROR);
    // The DROP went back with the failure; on a server that kept it, the
    // routine is made again as it was before.
    if (drop && !ObjectExists()) execSource(LastSource);
    return;
  }
  MsgBox(kCompiled, MB_ICONINFORMATION);
  SaveSourceAfter(connection, schema, name, kind);
  // Cleared first: the actions are weighed again when IsNew is set.
  SetChanged(false);
  SetIsNew(false);
  if (sourcePage) LastSource = list;
}

// Skipped for an existing routine whose name panel is disabled. A blank text becomes a skeleton
// once a name or schema is given. Otherwise the saved old name or schema is replaced by the new
// one, and the memo is reassigned only when something was replaced.
void TfrmSource::txtNameExit(bool schemaBox) {
  if (!IsNew && !pnlName->isEnabled()) return;
  std::vector<std::string> lines = SourceTextLines(txtSource->Lines().GetTextStr());
  if (BlankSource(lines)) {
    if (ObjectName().empty() && SchemaName().empty()) return;
    txtSource->Lines().Assign(RoutineSkeleton(Kind().ImageIndex, SchemaName(), ObjectName(), AppOption.Separator));
    return;
  }
  const bool replaced = schemaBox ? ReplaceSourceSchema(lines, cmbSchema->SavedText(), SchemaName())
                                  : ReplaceSourceName(lines, txtName->SavedText(), ObjectName());
  if (replaced) txtSource->Lines().Assign(lines);
}

// The window is created once and reused, so its position is restored only on creation. A missing
// file warns and closes it, which deletes it as well.
void TfrmSource::ShowSample() {
  const int kind = Kind().ImageIndex;
  if (!SampleForm) {
    SampleForm = new TfrmSample(this);
    SampleForm->setWindowIcon(imgMain().Icon(kSampleImage));
    SampleForm->setWindowTitle(Q(ObjectKindName(kind) + " - サンプル"));
    SampleForm->LoadPosition();
  }
  if (!SampleForm->LoadFile(SampleFilePath(kind))) {
    MsgBox(kSampleMissing, MB_ICONWARNING);
    SampleForm->close();
    return;
  }
  SampleForm->show();
}

void TfrmSource::ActionsUpdated() {
  const bool enabled = !Changed && !IsNew;
  for (QAction* action : {actOutput, actPrint, actSave}) action->setEnabled(enabled);
  const int kind = Kind().ImageIndex;
  // Execute, output, print and save need a saved, existing routine; execute also needs the kind to
  // be a procedure or a function.
  actExec->setEnabled(enabled && (kind == okProcedure || kind == okFunction));
}

void TfrmSource::actExecExecute() {
  TfrmExecProc::CreateRun(*ConnectionWindow, SchemaName(), ObjectName(), Kind().ImageIndex);
}

// EndPrintJob runs on both the normal and the exception path; the exception is then rethrown.
void TfrmSource::actPrintExecute() {
  const std::string title = SchemaName() + "." + ObjectName();
  const std::vector<std::string> lines = SourceTextLines(txtSource->Lines().GetTextStr());
  PrintWithDialog(title, [&](TfrmPrint&) {
    BeginPrintJob();
    try {
      PrintLines(title, lines, true);
    } catch (...) {
      EndPrintJob();
      throw;
    }
    EndPrintJob();
  });
}

// The suggested name is FileDir followed by schema.name.sql; lines are written with CR LF. After a
// save, FileDir becomes the chosen folder with a trailing slash.
void TfrmSource::actSaveExecute() {
  const platform::FileRequest request{platform::FileDialogKind::Save, kSaveAsTitle, "",
                                      AppOption.FileDir + SchemaName() + "." + ObjectName() + ".sql",
                                      kSqlFileFilter};
  const std::optional<std::string> path = platform::Dialogs().ShowFile(request);
  if (!path) return;
  platform::WriteTextFile(*path, CrLfText(SourceTextLines(txtSource->Lines().GetTextStr())));
  MsgBox(kScriptSaved, MB_ICONINFORMATION);
  AppOption.FileDir = QFileInfo(Q(*path)).absolutePath().toStdString() + "/";
}

void RegisterSourceEditor() {
  // Each routine kind gets its own editor class and script writer, registered under okProcedure
  // and okFunction.
  RegisterObjectEditor(okProcedure, &TovObjectEditor::CreateEditor<TfrmProcedureSource>,
                       &TovObjectEditor::CreateScript<TfrmProcedureSource>);
  RegisterObjectEditor(okFunction, &TovObjectEditor::CreateEditor<TfrmFunctionSource>,
                       &TovObjectEditor::CreateScript<TfrmFunctionSource>);
}

#include "moc_fsource.cpp"
