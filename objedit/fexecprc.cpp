/*
 * Runs one stored routine with argument values the user types, and shows what came back. CreateRun
 * refuses a second runner with the same caption, builds the form and fills the parameter tree from
 * the catalogue before showing it. Each tree row holds a name, a type text, a value and its
 * parameter mode. A single line editor floats over the value cell of the current row, and its text
 * is written back into that cell whenever the current row changes or a run starts. A run turns the
 * rows into a statement, binds a procedure's output markers in row order and executes it, then
 * prints values and result into the output pane before rethrowing any error.
 */
#include "objedit/fexecprc.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/core/fmainactcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovkinds.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "objedit/objeditor.h"
#include "platform/qstr.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"

namespace {

constexpr int kExecProcHelp = 20100;
constexpr int kNameWidth = 200;
constexpr int kTypeWidth = 110;
constexpr int kEditorIndent = 2;
constexpr int kExecProcDesignWidth = 560;
constexpr int kExecProcDesignHeight = 420;
constexpr int kOutputDesignHeight = 120;
// Registry value, under the same key as the window size, that holds the output pane's height in
// pixels.
constexpr const char* kOutputHeightValue = "OutputHeight";
// Sections of the header, and the column texts of a node after its name.
enum { kNameSection, kTypeSection, kValueSection, kSections };
enum { kTypeText, kValueText };
// Item data role on column 0 of each parameter node; it holds the mode read from the catalogue,
// and Params reads it back.
constexpr int kModeRole = Qt::UserRole;

// Lists the routine's parameters in ordinal order. The markers :DATABASE, :OWNER and :NAME take
// the values LoadParams passes, in that order, and numeric columns are read as text and converted
// with IntOf.
constexpr const char* kParamsSql =
    "SELECT A.ORDINAL_POSITION, TRIM(A.COLUMN_NAME), A.COLUMN_TYPE, A.DATA_TYPE, A.NUMERIC_PRECISION, "
    "A.NUMERIC_SCALE, A.CHAR_MAX_LENGTH FROM RDBII_SYSTEM.RDBII_PROC_COL A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_PROC B "
    "ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.PROCEDURE_CODE = B.PROCEDURE_CODE WHERE "
    "TRIM(B.DB_NAME) = :DATABASE AND B.SCHEMA_NAME = :OWNER AND B.PROCEDURE_NAME = :NAME ORDER BY "
    "A.ORDINAL_POSITION WITH OPTION LOCK_MODE(NO LOCK)";
// Columns of that query.
enum { kPositionColumn, kNameColumn, kModeColumn, kTypeColumn, kPrecisionColumn, kScaleColumn, kLengthColumn };

// The caption is both the window title and the key CreateRun hands to AbortForOpenTwin, so runners
// differ only by schema, name and data source; e.g. schema S, name P on source DB gives kExecStem
// followed by "S.P @ DB".
std::string ExecProcCaption(TovConnectionWindow& owner, const std::string& schema, const std::string& name) {
  return kExecStem + schema + "." + name + " @ " + owner.Module().GetDataSourceName();
}

// Gives 0 for an empty string and for text std::stoi rejects (no leading number, or out of int
// range); a leading number is kept, so "12x" yields 12.
int IntOf(const std::string& text) {
  try {
    return text.empty() ? 0 : std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// The parameter load must succeed before the form is shown; a check for an open twin comes first,
// so no form is built in that case.
TfrmExecProc* TfrmExecProc::CreateRun(TovConnectionWindow& owner, const std::string& schema, const std::string& name,
                                      int kind) {
  AbortForOpenTwin<TfrmExecProc>(ExecProcCaption(owner, schema, name));
  auto* form = new TfrmExecProc(owner, schema, name, kind);
  try {
    form->LoadParams();
  } catch (...) {
    // The half-built form is discarded rather than left behind, and the error then reaches the
    // caller, such as the action handler below.
    form->Discard();
    throw;
  }
  ShowTwin(*form);
  return form;
}

// Registering qryExec with AddQuery ties the run query to the form; the schema and name fields are
// display only, since setupUi disables their panel.
TfrmExecProc::TfrmExecProc(TovConnectionWindow& owner, const std::string& schema, const std::string& name, int kind)
    : TovForm(owner), ObjectKind(kind), schema_(schema), name_(name) {
  setupUi();
  CreateTaskButton();
  SetImageIndex(kImageExec);
  SetHelpContext(kExecProcHelp);
  SetDesignSize(kExecProcDesignWidth, kExecProcDesignHeight);
  setWindowTitle(Q(ExecProcCaption(owner, schema, name)));
  SetTaskCaption(name);
  AddQuery(&qryExec);
  cmbSchema->setCurrentText(Q(schema));
  txtName->setText(Q(name));
  // Only packages have subprograms to choose from.
  if (kind == okProcedure || kind == okFunction || kind == okTrigger) {
    pnlObj->hide();
    cmbObj->clear();
  }
}

void TfrmExecProc::setupUi() {
  btnExec = MakeAction(this, "btnExec", "実行(&E)", "", kImageExec);
  btnExit = MakeAction(this, "btnExit", "終了(&X)", "", kImageExit);
  // The run is wrapped in RunReported, which receives the error btnExecClick rethrows after it has
  // shown the results.
  connect(btnExec, &QAction::triggered, this, [this] { RunReported([this] { btnExecClick(); }); });
  connect(btnExit, &QAction::triggered, this, [this] { Frame()->close(); });
  auto* tolCmd = new QToolBar(this);
  tolCmd->setObjectName("tolCmd");
  tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tolCmd->addAction(btnExec);
  tolCmd->addAction(btnExit);

  pnlName = new QWidget(this);
  pnlName->setObjectName("pnlName");
  cmbSchema = new TovComboBox(pnlName);
  cmbSchema->setObjectName("cmbSchema");
  txtName = new TovStrEdit(pnlName);
  txtName->setObjectName("txtName");
  // With LowerNames off, both name fields force upper case.
  const TEditCharCase nameCase = LowerNames ? ecNormal : ecUpperCase;
  cmbSchema->SetCharCase(nameCase);
  txtName->SetCharCase(nameCase);
  auto* names = new QHBoxLayout(pnlName);
  names->addWidget(new QLabel(Q("スキーマ"), pnlName));
  names->addWidget(cmbSchema, 1);
  names->addWidget(new QLabel(Q("名前"), pnlName));
  names->addWidget(txtName, 1);
  pnlName->setEnabled(false);

  pnlObj = new QWidget(this);
  pnlObj->setObjectName("pnlObj");
  cmbObj = new TovComboBox(pnlObj);
  cmbObj->setObjectName("cmbObj");
  auto* obj = new QHBoxLayout(pnlObj);
  obj->addWidget(new QLabel(Q(" サブプログラム"), pnlObj));
  obj->addWidget(cmbObj, 1);

  auto* params = new QWidget(this);
  // The model only supplies the header labels and the section count to hedParam; the rows
  // themselves live in lstParam.
  sections_ = new QStandardItemModel(0, kSections, this);
  sections_->setHorizontalHeaderLabels({Q("名前"), Q("タイプ"), Q("値")});
  hedParam = new QHeaderView(Qt::Horizontal, params);
  hedParam->setObjectName("hedParam");
  hedParam->setModel(sections_);
  hedParam->resizeSection(kNameSection, kNameWidth);
  hedParam->resizeSection(kTypeSection, kTypeWidth);
  hedParam->setStretchLastSection(true);
  lstParam = new TovTreeView(params);
  lstParam->setObjectName("lstParam");
  // The tree uses this separate header, whose section positions PlaceEditor reads to lay the
  // editor over the value column.
  lstParam->SetHeaderControl(hedParam);
  lstParam->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The selected node: white text on the menu-highlight colour.
  QPalette selection = lstParam->palette();
  selection.setColor(QPalette::Highlight, palette().color(QPalette::Highlight));
  selection.setColor(QPalette::HighlightedText, Qt::white);
  lstParam->setPalette(selection);
  // Scrolling and section resizes move the value cell, so both re-place the editor.
  lstParam->OnScroll = [this](TovTreeView&) { PlaceEditor(); };
  connect(lstParam, &QTreeWidget::currentItemChanged, this, [this] { lstParamChange(); });
  connect(hedParam, &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
  // The filter on both the list and the editor handles row navigation by arrows and Tab, and moves
  // focus from the list into the editor.
  lstParam->installEventFilter(this);
  // As a child of the viewport, the editor shares the coordinates that visualItemRect returns.
  txtParam = new TovStrEdit(lstParam->viewport());
  txtParam->setObjectName("txtParam");
  txtParam->hide();
  txtParam->installEventFilter(this);
  auto* paramLayout = new QVBoxLayout(params);
  paramLayout->setContentsMargins(0, 0, 0, 0);
  paramLayout->setSpacing(0);
  paramLayout->addWidget(hedParam);
  paramLayout->addWidget(lstParam, 1);

  txtOutput = new TovMemo(this);
  txtOutput->setObjectName("txtOutput");
  txtOutput->SetReadOnly(true);
  txtOutput->Lines().Assign({kExecOutputHead});
  splOutput = new QSplitter(Qt::Vertical, this);
  splOutput->addWidget(params);
  splOutput->addWidget(txtOutput);
  // Design split: 420 - 120 = 300 pixels for the parameters and 120 for the output.
  splOutput->setSizes({kExecProcDesignHeight - kOutputDesignHeight, kOutputDesignHeight});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tolCmd);
  layout->addWidget(pnlName);
  layout->addWidget(pnlObj);
  layout->addWidget(splOutput, 1);
}

// The editor is hidden, EditNode is cleared and signals are blocked before the clear, so
// lstParamChange cannot write editor text into a node that is being deleted.
void TfrmExecProc::LoadParams() {
  txtParam->hide();
  EditNode = nullptr;
  const QSignalBlocker quiet(lstParam);
  TSqlWaitCursor wait;
  lstParam->clear();
  // The order matches the :DATABASE, :OWNER, :NAME markers of kParamsSql.
  const std::vector<std::string> values{ConnectionWindow->Module().Connection.DataSource, schema_, name_};
  for (TovSQLQuery& q = ConnectionWindow->OpenSQLParams(kParamsSql, values); !q.Eof(); q.Next()) {
    const int mode = IntOf(q.AsString(kModeColumn));
    // A routine of another kind shows its return value alone.
    if (ObjectKind != okProcedure && ObjectKind != okFunction && mode != kParamReturn) continue;
    const std::string name =
        ExecParamName(ObjectKind, mode, IntOf(q.AsString(kPositionColumn)), q.AsString(kNameColumn));
    const std::string type = ParamTypeText(IntOf(q.AsString(kTypeColumn)), q.AsString(kLengthColumn),
                                           q.AsString(kPrecisionColumn), q.AsString(kScaleColumn));
    auto* node = new TovTreeNode(lstParam, {Q(name)});
    node->setIcon(0, imgMain().Icon(ExecParamImage(mode)));
    node->setData(0, kModeRole, mode);
    node->AddSubItem(Q(type));
    // The value cell starts empty; the order of the sub-items must match kTypeText and kValueText.
    node->AddSubItem(QString());
  }
  lstParam->expandAll();
}

// Reads the rows top to bottom as name, type text, value text and mode. PrepareCall and ShowResult
// both rely on this order matching the tree.
std::vector<TExecParam> TfrmExecProc::Params() const {
  std::vector<TExecParam> params;
  for (int i = 0; i < lstParam->topLevelItemCount(); ++i) {
    auto* node = static_cast<TovTreeNode*>(lstParam->topLevelItem(i));
    params.push_back({node->text(0).toStdString(), node->SubItem(kTypeText).toStdString(),
                      node->SubItem(kValueText).toStdString(), node->data(0, kModeRole).toInt()});
  }
  return params;
}

// Rebuilds the statement from the current rows each time, closing the query first so its SQL can
// be replaced.
void TfrmExecProc::PrepareCall() {
  const std::vector<TExecParam> params = Params();
  qryExec.Close();
  qryExec.SetParamCheck(true);
  qryExec.SetSQL(ExecStatement(ObjectKind, schema_, name_, params));
  if (ObjectKind != okProcedure) return;
  // The markers are the output and input-output nodes, in order.
  const std::vector<TExecBinding> bindings = ExecBindings(params);
  std::vector<TovParameter>& markers = qryExec.Parameters();
  // Markers and bindings are paired by position up to the shorter list; e.g. three bindings for
  // two markers leave the third unused. An input-output binding sends its text, while an
  // output-only marker starts null.
  for (size_t i = 0; i < markers.size() && i < bindings.size(); ++i) {
    markers[i].Direction = bindings[i].InOut ? TParamDirection::InputOutput : TParamDirection::Output;
    markers[i].Size = bindings[i].Size;
    markers[i].Value = bindings[i].InOut ? QVariant(Q(bindings[i].Value)) : QVariant();
  }
}

// Commits the open editor's text first; otherwise the value typed in the current row would be
// missing from the statement.
void TfrmExecProc::btnExecClick() {
  TSqlWaitCursor wait;
  if (EditNode) static_cast<TovTreeNode*>(EditNode)->SetSubItem(kValueText, txtParam->text());
  PrepareCall();
  if (MainWindow()) MainWindow()->SetStatusText(kStatusMessagePanel, kExecRunning);
  std::exception_ptr failure;
  try {
    // Procedures are executed, functions are opened for their result row; any other kind runs
    // nothing here and is still marked done.
    if (ObjectKind == okProcedure) qryExec.ExecSQL();
    else if (ObjectKind == okFunction) qryExec.Open();
    RunState = rsDone;
  } catch (...) {
    RunState = rsFailed;
    // The error is kept rather than thrown at once, so ShowResult and Close still run.
    failure = std::current_exception();
  }
  // The values are shown whatever the run did; its error after them.
  ShowResult();
  qryExec.Close();
  if (failure) std::rethrow_exception(failure);
}

// Reads each marker's value after the run in marker order, with null becoming no value. A
// function's result is the first column of its first row, taken only when the query opened and
// returned a row.
void TfrmExecProc::ShowResult() {
  const std::vector<TExecParam> params = Params();
  std::vector<std::optional<std::string>> outputs;
  if (ObjectKind == okProcedure)
    for (const TovParameter& marker : qryExec.Parameters())
      outputs.push_back(marker.Value.isNull() ? std::nullopt : std::optional(marker.Value.toString().toStdString()));
  std::optional<std::string> result;
  if (ObjectKind == okFunction && qryExec.Active() && !qryExec.Eof()) result = qryExec.AsString(size_t{0});
  txtOutput->Lines().Assign(ExecResultLines(ObjectKind, params, outputs, result));
  // The success box follows only a run that finished; after a failure, the rethrown error is the
  // message.
  if (RunState == rsDone) MsgBox(kExecDone, MB_ICONINFORMATION);
  if (MainWindow()) MainWindow()->ShowObjectCount();
}

// The row being left gets the editor's text before the switch, so moving between rows never loses
// a value. The editor is then filled from the new row's value cell, placed, shown and focused with
// its text selected.
void TfrmExecProc::lstParamChange() {
  if (EditNode) static_cast<TovTreeNode*>(EditNode)->SetSubItem(kValueText, txtParam->text());
  EditNode = lstParam->currentItem();
  if (!EditNode) {
    txtParam->hide();
    return;
  }
  txtParam->setText(static_cast<TovTreeNode*>(EditNode)->SubItem(kValueText));
  PlaceEditor();
  txtParam->show();
  txtParam->raise();
  txtParam->setFocus();
  txtParam->selectAll();
  hedParam->raise();
}

// Lays the editor over EditNode's value cell, clipped at the viewport's right edge; e.g. a value
// section at 310 and 300 wide in a 500-wide viewport gives right = 500, so x is 312 and the width
// 190. A negative span gives width 0.
void TfrmExecProc::PlaceEditor() {
  if (!EditNode) {
    txtParam->hide();
    return;
  }
  const QRect row = lstParam->visualItemRect(EditNode);
  const int left = hedParam->sectionViewportPosition(kValueSection);
  const int right = std::min(lstParam->viewport()->width(), left + hedParam->sectionSize(kValueSection));
  txtParam->setGeometry(left + kEditorIndent, row.top(), std::max(right - left, 0), row.height());
}

// Moves one top-level row up or down; at either end the move is ignored and does not wrap.
void TfrmExecProc::SelectSibling(int step) {
  QTreeWidgetItem* current = lstParam->currentItem();
  if (!current) return;
  const int index = lstParam->indexOfTopLevelItem(current) + step;
  if (index >= 0 && index < lstParam->topLevelItemCount()) lstParam->setCurrentItem(lstParam->topLevelItem(index));
}

bool TfrmExecProc::eventFilter(QObject* watched, QEvent* event) {
  // Focus that comes to the list is handed on to the visible editor.
  if (event->type() == QEvent::FocusIn && watched == lstParam && lstParam->currentItem() && txtParam->isVisible())
    txtParam->setFocus();
  if (event->type() == QEvent::KeyPress && (watched == txtParam || watched == lstParam) && lstParam->currentItem()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The key is consumed, and the change of current row it causes commits the value through
    // lstParamChange.
    const bool back = key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Up ||
                      (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    const bool forward = !back && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Down);
    if (back || forward) {
      SelectSibling(back ? -1 : 1);
      return true;
    }
  }
  return TovForm::eventFilter(watched, event);
}

void TfrmExecProc::resizeEvent(QResizeEvent* event) {
  TovForm::resizeEvent(event);
  // The value cell moves with the form's size.
  PlaceEditor();
}

// After the form size, restores the output pane's height. It defaults to the present height and is
// capped at the sum of both panes; e.g. panes of 300 and 120 with a stored 500 give an output of
// 420 and a parameter pane of 0.
void TfrmExecProc::LoadWindowSize() {
  LoadWindowSizeFrom(kExecSizeKey);
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kExecSizeKey), true)) return;
  // The panes share the splitter's height less its handle.
  const QList<int> sizes = splOutput->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  const int output = std::min(AppRegistry.ReadIntegerDef(kOutputHeightValue, txtOutput->height()), total);
  splOutput->setSizes({total - output, output});
}

// Stores the output height next to the window size, so LoadWindowSize can restore the split.
void TfrmExecProc::SaveWindowSize() {
  SaveWindowSizeTo(kExecSizeKey);
  platform::KeyScope key(AppRegistry);
  if (AppRegistry.OpenKey(GuiKey(kExecSizeKey), true)) AppRegistry.WriteInteger(kOutputHeightValue, txtOutput->height());
}

// Declines a request that has no connection. The request's Text carries the object kind as a
// number, read through IntOf, so bad text gives 0. Only EAbort is swallowed; other errors from
// CreateRun leave the handler.
void RegisterExecProc() {
  RegisterActionHandler(kExecProcCommand, [](const TActionRequest& request) {
    if (!request.Connection) return false;
    try {
      TfrmExecProc::CreateRun(*request.Connection, request.Schema, request.Name, IntOf(request.Text));
    } catch (const EAbort&) {
      // The routine's runner was open already and came forward.
    }
    return true;
  });
}

#include "moc_fexecprc.cpp"
