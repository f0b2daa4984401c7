/*
 * Provides the common frame of the object editors and the helpers they share. TovObjectEditor
 * builds the name panel, toolbar, menu and the Define and Source pages. On open it fills the name
 * boxes, shows the page for the open mode and loads it through the subclass's LoadObject,
 * FinishLoad and SourceLines overrides. A compile checks the names and the definition, asks the
 * subclass for the active page's statements, previews them and runs them directly, in one
 * transaction, or as a re-create. Page switches pass a change question first; RunInOneTransaction
 * and RunHoldingTables wrap runs that must commit or roll back as a whole.
 */
#include "objedit/objeditor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>
#include <sstream>

#include "app/core/fmainactcore.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovddlhooks.h"
#include "app/core/ovkinds.h"
#include "app/core/ovlogonhook.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "app/ovforms.h"
#include "editor/ovmemo.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/frolecore.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/objwindows.h"
#include "objedit/rcross.h"
#include "objedit/rgrant.h"
#include "platform/qstr.h"
#include "ui/celltip.h"
#include "ui/ovimages.h"
#include "ui/ovmenubar.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"
#include "ui/ovtoolbar.h"

namespace {

// Images of the main window's button list.
constexpr int kCompileImage = 15;
constexpr int kEditorDeleteImage = 41;
constexpr int kRefreshImage = 16;
// Before the main window's own menus.
constexpr int kEditorMenuGroup = 2;
// Unqualified kinds put one full-width space before the panel's caption.
constexpr const char* kUnqualifiedNameCaption = "\u3000名前";

// Pairs a base page with the caption of its tab.
struct TPageCaption {
  TEditorPage page;
  const char* caption;
};
// setupUi adds one tab per entry: Define gets tabDefine, every other entry gets the source tab.
constexpr TPageCaption kPageCaptions[] = {{TEditorPage::Define, "定義情報"}, {TEditorPage::Source, "ソース"}};

// The transaction of the connection a transactional compile runs in.
void CommitIfOpen(TovSQLConnection& connection) {
  // Commits only when a transaction is open, so a call with none does nothing. It closes both a
  // transaction found open before BeginTrans and the run's own.
  if (connection.InTransaction()) connection.CommitTrans();
}

// While it lives, the statements run are not committed one by one as
// AutoCommit asks: a transaction of an editor's own ends only as a whole.
class THeldTransaction {
 public:
  // Saves the option and clears it. The destructor puts the saved value back even when the run
  // throws, because the holder lives on the stack of RunInOneTransaction.
  THeldTransaction() : autoCommit_(AppOption.AutoCommit) { AppOption.AutoCommit = false; }
  ~THeldTransaction() { AppOption.AutoCommit = autoCommit_; }
  // A copy would restore the option a second time, so copying is forbidden.
  THeldTransaction(const THeldTransaction&) = delete;
  THeldTransaction& operator=(const THeldTransaction&) = delete;

 private:
  bool autoCommit_;
};

// A rollback that failed after `cause`: both are shown, the cause first,
// also for a run stopped at a failed statement (a server that ended the
// transaction itself leaves nothing to roll back). A silent abort with no
// cause leaves the rollback's alone.
[[noreturn]] void ThrowWithRollbackFailure(const std::exception_ptr& cause, const std::exception& rollback) {
  // Rethrowing the stored cause lets the branches, tried in order, pick its message. A statement
  // abort adds its recorded cause, a plain EAbort adds nothing, and any other exception adds its
  // what() text. Every branch throws an EDatabaseError, so nothing falls out of the function.
  try {
    std::rethrow_exception(cause);
  } catch (const EStatementAbort& e) {
    throw EDatabaseError(e.Cause() + "\r\n" + rollback.what());
  } catch (const EAbort&) {
    throw EDatabaseError(rollback.what());
  } catch (const std::exception& e) {
    throw EDatabaseError(std::string(e.what()) + "\r\n" + rollback.what());
  } catch (...) {
    throw EDatabaseError(rollback.what());
  }
}

}  // namespace

// A function-local static, made on first use and shared by every editor. It stays empty until
// SetOpeningHook, and OpenEditor tests it before calling it.
TOpeningHook& OpeningHook() {
  static TOpeningHook hook;
  return hook;
}

void SetOpeningHook(TOpeningHook hook) { OpeningHook() = std::move(hook); }

// Either joins an open held transaction or runs `run` between BeginTrans and a commit. On failure
// it rolls back and rethrows.
void RunInOneTransaction(TovConnectionWindow& connection, const std::function<void()>& run) {
  TovSQLConnection& sql = connection.Module().Connection;
  // Inside a hold the run joins its transaction: ended here, the hold
  // would let other programs' writes in before the hold's own end.
  if (TReadsInHold::Active(sql) && sql.InTransaction()) {
    run();
    return;
  }
  // The holder is made before anything runs, so AutoCommit is already off for the run's first
  // statement.
  const THeldTransaction held;
  // A transaction already open is committed first, so a failure of the run rolls back only the
  // run's statements.
  CommitIfOpen(sql);
  sql.BeginTrans();
  try {
    run();
    // Commits only if the run left the transaction open.
    CommitIfOpen(sql);
  } catch (...) {
    const std::exception_ptr cause = std::current_exception();
    // When the server has already ended the transaction there is nothing to roll back, and the
    // original exception goes on unchanged.
    if (!sql.InTransaction()) throw;
    try {
      sql.RollbackTrans();
    } catch (const std::exception& rollback) {
      // A failing rollback replaces the original exception with one that carries both messages.
      ThrowWithRollbackFailure(cause, rollback);
    }
    // After a successful rollback the original exception is rethrown as it was.
    throw;
  }
}

// The TReadsInHold guard is made inside the transaction. Calls to RunInOneTransaction made from
// `run` then see it active and join this transaction instead of committing it. Each table's hold
// statement runs before `run`, in list order.
void RunHoldingTables(TovConnectionWindow& connection, const std::vector<std::string>& tables,
                      const std::function<void()>& run) {
  TovSQLConnection& sql = connection.Module().Connection;
  RunInOneTransaction(connection, [&] {
    const TReadsInHold inside(sql);
    for (const std::string& table : tables) connection.ExecSQL(HoldTableStatement(table));
    run();
  });
}

TRefillingCombo::TRefillingCombo(QWidget* parent, std::function<void()> refill)
    : TovComboBox(parent), refill_(std::move(refill)) {}

// Refills before the list opens, so the items are current each time it drops down.
void TRefillingCombo::showPopup() {
  refill_();
  TovComboBox::showPopup();
}

// The hint serves as both tooltip and status tip. The action is parented to `owner`, which frees
// it.
QAction* MakeAction(QWidget* owner, const char* name, const char* caption, const char* hint, int image) {
  auto* action = new QAction(Q(caption), owner);
  action->setObjectName(name);
  action->setToolTip(Q(hint));
  action->setStatusTip(Q(hint));
  action->setIcon(imgMain().Icon(image));
  return action;
}

// Stacks a caption label over `control` with no margins. The control takes all remaining height
// (stretch 1) and is reparented into the pane.
QWidget* TitledPane(QWidget* parent, const char* title, QWidget* control) {
  auto* pane = new QWidget(parent);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(Q(title), pane));
  layout->addWidget(control, 1);
  control->setParent(pane);
  return pane;
}

namespace {

// Consumes only Delete key presses and runs the handler through RunReported. Every other event
// passes on unchanged.
class TDeleteKey : public QObject {
 public:
  TDeleteKey(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Delete) return false;
    RunReported(handler_);
    return true;
  }

 private:
  std::function<void()> handler_;
};

// Watches resizes without consuming them: returning false lets the widget handle each event as
// usual.
class TResizeFilter : public QObject {
 public:
  TResizeFilter(QObject* parent, std::function<void()> resized) : QObject(parent), resized_(std::move(resized)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) resized_();
    return false;
  }

 private:
  std::function<void()> resized_;
};

}  // namespace

// The filter is a child of the widget, so it goes away with it; OnDeleteKey works the same way.
void OnResize(QWidget& widget, std::function<void()> handler) {
  widget.installEventFilter(new TResizeFilter(&widget, std::move(handler)));
}

void OnDeleteKey(QWidget& widget, std::function<void()> handler) {
  widget.installEventFilter(new TDeleteKey(&widget, std::move(handler)));
}

// After a yes-no question that defaults to No, runs one statement per selected row in list order.
// `statement` receives the row index.
void RevokeSelected(QListWidget& list, TovConnectionWindow& connection,
                    const std::function<std::string(size_t index)>& statement, const std::function<void()>& reload) {
  std::vector<size_t> selected;
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i)->isSelected()) selected.push_back(static_cast<size_t>(i));
  // An empty selection returns without asking anything.
  if (selected.empty()) return;
  if (MsgBox(kRevokeQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  {
    // The braces end the wait cursor before the final message box.
    TSqlWaitCursor wait;
    try {
      for (size_t i : selected) connection.ExecSQL(statement(i));
    } catch (...) {
      // The list shows what is still granted, the error follows.
      reload();
      throw;
    }
    reload();
  }
  MsgBox(kRevoked, MB_ICONINFORMATION);
}

// Does nothing when there is no main window or the form is not hosted in an MDI sub-window.
void ShowTwin(QWidget& form) {
  if (TovMainWindow* main = ControlOptionsWindow())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form.parentWidget())) main->ShowChildWindow(frame);
}

TovObjectEditor::TovObjectEditor(TovConnectionWindow& owner, TEditorKind kind, TPageModes pageModes)
    : TovForm(owner), kind_(std::move(kind)), pageModes_(pageModes) {
  setupUi();
  AddQuery(&qrySQL);
}

void TovObjectEditor::setupUi() {
  actCompile = MakeAction(this, "actCompile", "作成(&C)", "現在の設定値を元にオブジェクトを作成・修正します。",
                          kCompileImage);
  actRefresh = MakeAction(this, "actRefresh", "戻す(&R)", "表示中の情報を変更前の状態に戻します。", kRefreshImage);
  actDelete = MakeAction(this, "actDelete", "削除(&D)", "オブジェクトを削除します。", kEditorDeleteImage);
  actExit = MakeAction(this, "actExit", "終了(&X)", "画面を閉じます。", kImageExit);
  // Compile, reload and delete run inside RunReported, so their exceptions do not escape the Qt
  // slot. Exit closes the hosting frame.
  connect(actCompile, &QAction::triggered, this, [this] { RunReported([this] { Compile(this); }); });
  connect(actRefresh, &QAction::triggered, this, [this] { RunReported([this] { Reload(this); }); });
  connect(actDelete, &QAction::triggered, this, [this] { RunReported([this] { actDeleteExecute(); }); });
  connect(actExit, &QAction::triggered, this, [this] { Frame()->close(); });

  mnuObject = new QMenu(Q(EditorMenuCaption(kind_)), this);
  mnuObject->setObjectName("mnuObject");
  SetMenuGroup(*mnuObject, kEditorMenuGroup);
  mnuObject->addAction(actCompile);
  mnuObject->addAction(actDelete);

  tolCmd = new QToolBar(this);
  tolCmd->setObjectName("tolCmd");
  pnlName = new QWidget(tolCmd);
  pnlName->setObjectName("pnlName");
  auto* nameLayout = new QHBoxLayout(pnlName);
  nameLayout->setContentsMargins(0, 0, 0, 0);
  txtName = new TovStrEdit(pnlName);
  txtName->setObjectName("txtName");
  // With lower-case names allowed, an object's name is shown as it is from
  // the start: the boxes take it before the window is first shown.
  const TEditCharCase nameCase = LowerNames ? ecNormal : ecUpperCase;
  txtName->SetCharCase(nameCase);
  // Schema-bound kinds get an editable schema combo between two captions. Other kinds get only the
  // name caption.
  if (kind_.SchemaBound) {
    cmbSchema = new TovComboBox(pnlName);
    cmbSchema->setObjectName("cmbSchema");
    cmbSchema->SetCharCase(nameCase);
    cmbSchema->setEditable(true);
    ShowNamesWhole(*cmbSchema);
    nameLayout->addWidget(new QLabel(Q("スキーマ"), pnlName));
    nameLayout->addWidget(cmbSchema);
    nameLayout->addWidget(new QLabel(Q("名前"), pnlName));
  } else {
    nameLayout->addWidget(new QLabel(Q(kUnqualifiedNameCaption), pnlName));
  }
  nameLayout->addWidget(txtName);
  tolCmd->addWidget(pnlName);
  tolCmd->addActions({actCompile, actRefresh, actDelete, actExit});
  SetTextButtonWidths(*tolCmd, {actCompile, actRefresh, actDelete, actExit});

  pagObject = new QTabWidget(this);
  pagObject->setObjectName("pagObject");
  tabDefine = new QWidget(pagObject);
  tabDefine->setObjectName("tabDefine");
  tabSource = new QWidget(pagObject);
  tabSource->setObjectName("tabSource");
  txtSource = new TovMemo(tabSource);
  txtSource->setObjectName("txtSource");
  (new QVBoxLayout(tabSource))->addWidget(txtSource);
  // Edits of the source text mark the editor changed, the same as the name boxes watched below.
  txtSource->OnChange = [this] { MarkChanged(); };
  for (const TPageCaption& page : kPageCaptions)
    AddPage(page.page, page.page == TEditorPage::Define ? tabDefine : tabSource, page.caption);
  // PageIndexChanged may put the previous tab back, so every user switch goes through it.
  connect(pagObject, &QTabWidget::currentChanged, this, &TovObjectEditor::PageIndexChanged);
  WatchChanges(txtName);
  if (cmbSchema) WatchChanges(cmbSchema);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tolCmd);
  layout->addWidget(pagObject, 1);
}

void TovObjectEditor::AddPage(TEditorPage page, QWidget* widget, const std::string& caption) {
  // Signals are blocked so that inserting the first tab, which makes it current, does not reach
  // PageIndexChanged.
  const QSignalBlocker quiet(pagObject);
  pages_[page] = widget;
  // The page control keeps the order of TEditorPage.
  int index = 0;
  // Counts the pages that come before this one in pages_; that count is the new tab's position.
  for (const auto& [other, w] : pages_) {
    if (other == page) break;
    ++index;
  }
  pagObject->insertTab(index, widget, Q(caption));
  // currentIndex_ records the tab on show, so PageIndexChanged can return to it.
  currentIndex_ = pagObject->currentIndex();
}

// An unknown page is ignored. The widget is hidden, since removing a tab leaves its widget alive.
void TovObjectEditor::RemovePage(TEditorPage page) {
  const auto it = pages_.find(page);
  if (it == pages_.end()) return;
  const QSignalBlocker quiet(pagObject);
  pagObject->removeTab(pagObject->indexOf(it->second));
  it->second->hide();
  pages_.erase(it);
  currentIndex_ = pagObject->currentIndex();
}

// Creates the grant and cross-reference pages and hands them back through the reference
// parameters. Grant edits mark the editor changed; the cross-reference page never does.
void TovObjectEditor::AddFramePages(QWidget*& tabGrant, TfraGrant*& fraGrant, QWidget*& tabCross,
                                    TfraCross*& fraCross) {
  tabGrant = new QWidget(pagObject);
  tabGrant->setObjectName("tabGrant");
  fraGrant = new TfraGrant(tabGrant);
  (new QVBoxLayout(tabGrant))->addWidget(fraGrant);
  fraGrant->OnChange = [this] { MarkChanged(); };
  AddPage(TEditorPage::Grant, tabGrant, "権限");
  tabCross = new QWidget(pagObject);
  tabCross->setObjectName("tabCross");
  fraCross = new TfraCross(tabCross);
  (new QVBoxLayout(tabCross))->addWidget(fraCross);
  AddPage(TEditorPage::Cross, tabCross, "相関");
}

// Loads only the frame on the active page; on any other page this does nothing.
void TovObjectEditor::LoadFramePage(TfraGrant& fraGrant, TfraCross& fraCross) {
  if (ActivePage() == TEditorPage::Grant) fraGrant.Load(SchemaName(), ObjectName());
  if (ActivePage() == TEditorPage::Cross) fraCross.Load(SchemaName(), ObjectName());
}

// Line edits count user edits only (textEdited). Combos count any change of the current text,
// including ones made by code. Buttons count clicks. Other widget types are ignored.
void TovObjectEditor::WatchChanges(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control))
    connect(edit, &QLineEdit::textEdited, this, &TovObjectEditor::MarkChanged);
  else if (auto* combo = qobject_cast<QComboBox*>(control))
    connect(combo, &QComboBox::currentTextChanged, this, &TovObjectEditor::MarkChanged);
  else if (auto* box = qobject_cast<QAbstractButton*>(control))
    connect(box, &QAbstractButton::clicked, this, &TovObjectEditor::MarkChanged);
}

void TovObjectEditor::MarkChanged() {
  SetChanged(true);
  UpdateActions();
}

void TovObjectEditor::UpdateActions() {
  // Compile stays enabled on the Source page even without edits, so the text can be run. Delete is
  // enabled only for an existing object.
  actCompile->setEnabled(Changed || ActivePage() == TEditorPage::Source);
  actDelete->setEnabled(!IsNew);
  ActionsUpdated();
}

// Trimmed; empty for kinds without a schema box.
std::string TovObjectEditor::SchemaName() const {
  return cmbSchema ? Trim(cmbSchema->currentText().toStdString()) : std::string();
}

std::string TovObjectEditor::ObjectName() const { return Trim(txtName->text().toStdString()); }

// Falls back to Define when the current widget is no registered page.
TEditorPage TovObjectEditor::ActivePage() const {
  for (const auto& [page, widget] : pages_)
    if (widget == pagObject->currentWidget()) return page;
  return TEditorPage::Define;
}

std::string CaptionDataSource(TovConnectionWindow& owner, const TEditorKind& kind) {
  TdmSymfoware& module = owner.Module();
  return kind.DataSourceAsTyped ? module.Connection.DataSource : module.GetDataSourceName();
}

// switching_ makes PageIndexChanged ignore this switch made by code. An unknown page is ignored.
void TovObjectEditor::ActivatePage(TEditorPage page) {
  const auto it = pages_.find(page);
  if (it == pages_.end()) return;
  switching_ = true;
  pagObject->setCurrentWidget(it->second);
  switching_ = false;
  currentIndex_ = pagObject->currentIndex();
}

// A name with any lower-case letter (e.g. "emp", which upper-cases to "EMP") first switches the
// box to normal case, so the box does not alter it. An all-upper name keeps the box's case
// setting.
void ShowCatalogueText(TovStrEdit& box, const std::string& name) {
  if (UpperCase(name) != name) box.SetCharCase(ecNormal);
  box.setText(Q(name));
}

void ShowCatalogueText(TovComboBox& box, const std::string& name) {
  if (UpperCase(name) != name) box.SetCharCase(ecNormal);
  box.setCurrentText(Q(name));
}

void TovObjectEditor::OpenEditor(const TOpenArgs& args) {
  CreateTaskButton();
  SetImageIndex(kind_.ImageIndex);
  if (cmbSchema) {
    std::vector<std::string> schemas;
    ConnectionWindow->GetSchemaList(schemas, false);
    const QSignalBlocker quiet(cmbSchema);
    for (const std::string& schema : schemas) cmbSchema->addItem(Q(schema));
    ShowCatalogueText(*cmbSchema, EditorSchema(schemas, args.Schema));
    // Puts the cursor at the start, so the beginning of a long schema name stays visible.
    cmbSchema->lineEdit()->setCursorPosition(0);
  }
  ShowCatalogueText(*txtName, args.Name);
  Opening(args);
  ActivatePage(PageOfMode(pageModes_, args.Mode));
  // An empty name opens the editor on a new object.
  SetIsNew(args.Name.empty());
  // What the object was left in part-way is settled before it is shown.
  if (!IsNew && OpeningHook()) OpeningHook()(*ConnectionWindow, kind_.ImageIndex, SchemaName(), ObjectName());
  LoadActivePage();
  // Shown once loaded, as a twin is brought forward: a window whose object
  // is gone never appears.
  ShowTwin(*this);
}

// ScriptMode suppresses the load-failure message and makes LoadActivePage fill the source text
// whatever page is active.
void TovObjectEditor::LoadInvisible(const std::string& schema, const std::string& name) {
  SetImageIndex(kind_.ImageIndex);
  if (cmbSchema) ShowCatalogueText(*cmbSchema, schema);
  ShowCatalogueText(*txtName, name);
  ScriptMode = true;
  ActivatePage(TEditorPage::Define);
  LoadActivePage();
}

// The arguments are stored before the load. Empty lines are dropped and the rest are joined with
// CR LF.
void TovObjectEditor::WriteScript(const TScriptArgs& args, std::ostream& stream) {
  scriptArgs_ = args;
  LoadInvisible(args.Schema, args.Name);
  std::vector<std::string> lines = SourceLines();
  DeleteEmptyLines(lines);
  stream << CrLfText(lines);
}

void TovObjectEditor::LoadActivePage() {
  TSqlWaitCursor wait;
  PrepareLoad();
  // A new object skips LoadObject. A false result throws EAbort, with a message only outside
  // script mode.
  if (!IsNew && !LoadObject()) {
    if (!ScriptMode) MsgBox(kLoadFailed, MB_ICONERROR);
    throw EAbort();
  }
  FinishLoad();
  txtName->SaveText();
  if (cmbSchema) cmbSchema->SaveText();
  // The source text is rebuilt only on the Source page or for a script. A new object gets empty
  // text, and the undo history is cleared so the loaded text cannot be undone.
  if (ActivePage() == TEditorPage::Source || ScriptMode) {
    txtSource->Lines().Assign(IsNew ? std::vector<std::string>{} : SourceLines());
    txtSource->GetUndoObj().Clear();
    txtSource->SetRowCol(0, 0);
  }
  // Changed is cleared only after every box is filled, so filling does not count as an edit.
  SetChanged(false);
  UpdateActions();
  Loaded();
}

std::vector<std::string> TovObjectEditor::EditedSource() const {
  std::vector<std::string> lines;
  for (int i = 0; i < txtSource->Lines().GetCount(); ++i) lines.push_back(txtSource->Lines().Get(i));
  return lines;
}

void TovObjectEditor::ChangedIsNew() {
  const std::string dataSource = ConnectionWindow ? CaptionDataSource(*ConnectionWindow, kind_) : std::string();
  setWindowTitle(Q(EditorCaption(kind_, SchemaName(), ObjectName(), dataSource, IsNew)));
  SetTaskCaption(EditorTaskCaption(ObjectName(), IsNew));
  // The name panel is editable only while the object is new.
  pnlName->setEnabled(IsNew);
  // Hiding the active page moves to another without a question: a new
  // object has nothing to lose there.
  switching_ = true;
  // A new object hides every tab except those PageShownWhileNew keeps; an existing object shows
  // all of them.
  for (const auto& [page, widget] : pages_)
    pagObject->setTabVisible(pagObject->indexOf(widget), !IsNew || PageShownWhileNew(page));
  switching_ = false;
  currentIndex_ = pagObject->currentIndex();
  UpdateActions();
  if (IsNew) txtName->setFocus();
}

// Qt has already switched when this runs, so the old tab is put back first. The change question
// and any compile then run with the old page active. The target is shown and loaded only when
// pagObjectChanging returns true. For example, an editor without edits returns true at once and
// the target loads.
void TovObjectEditor::PageIndexChanged(int index) {
  if (switching_) return;
  const int target = index;
  // The question is asked, and a compile runs, on the page being left.
  switching_ = true;
  pagObject->setCurrentIndex(currentIndex_);
  switching_ = false;
  bool change = false;
  // An exception from the question or the compile is passed to RunReported and leaves `change`
  // false, so the old page stays.
  RunReported([&] { change = pagObjectChanging(); });
  if (!change) return;
  switching_ = true;
  pagObject->setCurrentIndex(target);
  switching_ = false;
  currentIndex_ = target;
  RunReported([this] { pagObjectChange(); });
}

// Returns true only when no edits remain after the steps the answer chose.
bool TovObjectEditor::pagObjectChanging() {
  if (!Changed) return true;
  const int answer = MsgBox(kChangedQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
  const TPageChangeStep step = PageChangeStep(answer == IDYES  ? TPageChangeAnswer::Yes
                                              : answer == IDNO ? TPageChangeAnswer::No
                                                               : TPageChangeAnswer::Cancel);
  if (step.Compile) Compile(this);
  if (step.DropChanges) SetChanged(false);
  UpdateActions();
  return !Changed;
}

void TovObjectEditor::pagObjectChange() { LoadActivePage(); }

// Asks only when there are edits, then reloads the active page.
void TovObjectEditor::Reload(QObject*) {
  if (Changed && MsgBox(kReloadQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  LoadActivePage();
}

// Checks the schema first, then the name, then AcceptObjectName; each check stops at the first
// failure.
bool TovObjectEditor::CheckNames() {
  if (cmbSchema && SchemaName().empty()) {
    MsgBox(kSchemaMissing, MB_ICONWARNING);
    cmbSchema->setFocus();
    return false;
  }
  if (ObjectName().empty()) {
    MsgBox(kNameMissing, MB_ICONWARNING);
    txtName->setFocus();
    return false;
  }
  return AcceptObjectName(*txtName, IsNew);
}

void TovObjectEditor::Compile(QObject*) {
  FlushActiveControl();
  if (!CheckNames() || !CheckDefinition()) return;
  const std::vector<std::string> list = BuildStatements(ActivePage());
  // An empty statement list still ends the new state and runs CompileCleanUp. It reloads only when
  // the subclass asks.
  if (StatementsEmpty(list)) {
    MsgBox(kNothingChanged, MB_ICONWARNING);
    SetIsNew(false);
    CompileCleanUp();
    if (ReloadsWhenNothingChanged()) LoadActivePage();
    return;
  }
  CompileWith(list);
}

void TovObjectEditor::CompileWith(const std::vector<std::string>& statements) {
  std::vector<std::string> list = statements;
  TovConnectionWindow& connection = *ConnectionWindow;
  const std::string schema = SchemaName(), name = ObjectName();
  const TCompileVariant variant = Variant();
  // Only an existing object on a page the subclass names is re-created.
  const bool recreates = !IsNew && Recreates(ActivePage());
  // Direct runs skip the preview; declining the preview returns before anything runs.
  if (variant != TCompileVariant::Direct && !ShowDDLPreview(list, schema, name)) return;
  // The prior source is saved only for an existing object.
  if (!IsNew) SaveSourceBefore(connection, schema, name, ImageIndex);
  const auto run = [&] {
    if (variant == TCompileVariant::Direct) {
      connection.ExecScript(list, false);
      return;
    }
    // Past a failure of a re-create nothing may run: the whole list goes back.
    RunDDLExecAndWait(connection, list, recreates ? TDDLRun::StopAtError : TDDLRun::Continuable);
  };
  // Re-creates go through RunRecreate, other transactional runs through one transaction, and
  // Direct runs go straight to the script.
  if (recreates)
    RunRecreate(run);
  else if (variant == TCompileVariant::Transactional)
    RunInOneTransaction(connection, run);
  else
    run();
  // Only Direct runs show the success message here.
  if (variant == TCompileVariant::Direct) MsgBox(kCompiled, MB_ICONINFORMATION);
  SaveSourceAfter(connection, schema, name, ImageIndex);
  SetIsNew(false);
  CompileCleanUp();
  if (Compiled()) LoadActivePage();
}

// After a failure, the editor turns back to new when the object can no longer be found, so the
// next compile creates it. The exception still propagates.
void TovObjectEditor::RunRecreate(const std::function<void()>& run) {
  try {
    RunInOneTransaction(*ConnectionWindow, run);
  } catch (...) {
    if (!ObjectExists()) SetIsNew(true);
    throw;
  }
}

// An empty generated script counts as absence.
bool TovObjectEditor::ObjectExists() {
  std::ostringstream script;
  GenerateDDL(*ConnectionWindow, ImageIndex, SchemaName(), ObjectName(), script, "", "");
  return !script.str().empty();
}

void TovObjectEditor::actDeleteExecute() {
  // Returns at once while the action is disabled.
  if (!actDelete->isEnabled()) return;
  bool cascade = false;
  const int flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
  std::string question = kDeleteQuestion;
  if (ImageIndex == okTable) {
    // Checked on every delete, whatever the window showed when it opened:
    // a table another program rebuilds or asks about is not deleted under
    // it. The question names the table and what goes with it.
    if (const std::string refusal = TableDeleteRefusal(*ConnectionWindow, SchemaName(), ObjectName()); !refusal.empty()) {
      MsgBox(refusal, MB_ICONWARNING);
      return;
    }
    const std::vector<TObjectItem> items{{okTable, SchemaName(), ObjectName()}};
    question = DeleteQuestionText(items, ConnectionWindow->DropTakes(items));
  }
  int answer;
  // The cascade choice is offered only when the subclass asks, and its tick starts as CascadeOffer
  // says.
  if (CascadeOffer() == TCascadeOffer::None) {
    answer = MsgBox(question, flags);
  } else {
    TCheckList checks{{kCascadeOption, CascadeOffer() == TCascadeOffer::Ticked}};
    answer = MsgBoxWithChecks(question, flags, checks);
    cascade = checks.front().checked;
  }
  if (answer != IDYES) return;
  try {
    TSqlWaitCursor wait;
    RunDelete(cascade);
  } catch (const ETableDeleteRefused& refused) {
    // Another program began a rebuild while the question stood.
    MsgBox(refused.what(), MB_ICONWARNING);
    return;
  }
  MsgBox(kDeleted, MB_ICONINFORMATION);
  SetChanged(false);
  Frame()->close();
}

// The default delete is one DROP without a transaction of its own. DeleteInTransaction wraps the
// same statement in RunInOneTransaction.
void TovObjectEditor::RunDelete(bool cascade) {
  ConnectionWindow->ExecSQL(DropStatement(kind_, SchemaName(), ObjectName(), cascade));
}

QAction* TovObjectEditor::AddDataGenerateAction(const char* hint, int image) {
  QAction* action = MakeAction(this, "actDataGenerate", "生成(&W)", hint, image);
  mnuObject->addAction(action);
  // Does nothing for a new object or when no handler is registered for the data-generate command.
  connect(action, &QAction::triggered, this, [this, action] {
    RunReported([this, action] {
      if (IsNew) return;
      if (const TActionHandler* handler = ActionHandler(kDataGenerateCommand))
        (*handler)(TActionRequest{ConnectionWindow, SchemaName(), ObjectName(), "", action});
    });
  });
  return action;
}

bool TovObjectEditor::DataGenerateRegistered() { return ActionHandler(kDataGenerateCommand) != nullptr; }

void TovObjectEditor::DeleteInTransaction(bool cascade) {
  RunInOneTransaction(*ConnectionWindow,
                      [&] { ConnectionWindow->ExecSQL(DropStatement(kind_, SchemaName(), ObjectName(), cascade)); });
}

// Window sizes are stored under the kind's size key, so each kind keeps its own.
void TovObjectEditor::LoadWindowSize() { LoadWindowSizeFrom(kind_.SizeKey); }

void TovObjectEditor::SaveWindowSize() { SaveWindowSizeTo(kind_.SizeKey); }

void TovObjectEditor::CodeAssist(int x, int y) { CodeAssistFor(*txtSource, qrySQL, x, y); }

#include "moc_objeditor.cpp"
