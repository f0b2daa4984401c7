/*
 * Shows an always-on-top reference window of SQL templates read from a per-version file in the
 * program folder, with a search box, a tree of groups and templates, and a read-only editor for
 * the chosen template's text. ShowTemplateWindow configures the editor, lists the versions, puts
 * in the search text, loads the last version's file and restores the saved geometry before
 * showing; the window deletes itself when closed. LoadFile reads a file and BuildTree turns it
 * into tree items filtered by the search. Picking a tree row shows its text after a short
 * single-shot delay, while a version pick reloads the file.
 */
#include "sqlwork/ftmplate.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "app/core/fmaincore.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/helpviewer.h"
#include "platform/gui/screenplace.h"
#include "platform/qstr.h"
#include "sqlwork/ovsqlwin.h"
#include "ui/ovimages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

constexpr int kTemplateHelp = 30400;
constexpr char kTemplateCaption[] = "SQL リファレンス";
constexpr char kTemplateLayoutKey[] = "TEMPLATE";
constexpr int kGroupImage = 72;
constexpr int kTemplateImage = 93;
constexpr int kVersionRows = 20;
// The top panel without the version selector, and the search box's and its
// label's tops in it.
constexpr int kShortPanelHeight = 28;
constexpr int kShortFindTop = 2;
constexpr int kShortLabelTop = 6;
constexpr int kMargin = 2;
constexpr int kTemplateDesignWidth = 520;
constexpr int kTemplateDesignHeight = 420;
constexpr int kTreeStretch = 1;
constexpr int kTextStretch = 2;
constexpr const char* kPlaceholderOpen = "<";
constexpr const char* kPlaceholderClose = ">";
// Where a node keeps whether it is a group and its template's position.
constexpr int kGroupRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;

// Builds the item for one node and, recursively, its children's items, keeping the group flag and
// entry index where lstTemplateChange reads them.
QTreeWidgetItem* NodeItem(const TTemplateNode& node) {
  auto* item = new QTreeWidgetItem({Q(node.Name)});
  item->setIcon(0, imgMain().Icon(node.Group ? kGroupImage : kTemplateImage));
  item->setData(0, kGroupRole, node.Group);
  item->setData(0, kEntryRole, static_cast<qulonglong>(node.Entry));
  for (const TTemplateNode& child : node.Children) item->addChild(NodeItem(child));
  return item;
}

}  // namespace

TfrmTemplate::TfrmTemplate(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  // The window frees itself on close; ShowTemplateWindow hands it over only once it is set up.
  setAttribute(Qt::WA_DeleteOnClose);
  setupUi();
}

// A window that never appeared (its file failed) keeps no geometry.
TfrmTemplate::~TfrmTemplate() {
  if (shown_) SaveWindowSize();
}

void TfrmTemplate::showEvent(QShowEvent* event) {
  // Marks that the window appeared, which is what lets the destructor save its geometry.
  shown_ = true;
  QWidget::showEvent(event);
}

void TfrmTemplate::setupUi() {
  setObjectName("frmTemplate");
  setProperty(platform::kHelpContextProperty, kTemplateHelp);
  setWindowTitle(Q(kTemplateCaption));
  setWindowIcon(imgMain().Icon(kTemplateImage));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // Placed by hand: without versions the search box moves up.
  pnlTop = new QWidget(this);
  pnlTop->setObjectName("pnlTop");
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  lblVersion = new QLabel(Q("Ver."), pnlTop);
  cmbVersion = new TovComboBox(pnlTop);
  cmbVersion->setObjectName("cmbVersion");
  cmbVersion->setMaxVisibleItems(kVersionRows);
  lblFind = new QLabel(Q("検索"), pnlTop);
  txtFind = new TovStrEdit(pnlTop);
  txtFind->setObjectName("txtFind");
  txtFind->SetCharCase(ecUpperCase);
  txtFind->AutoSave = true;
  top->addWidget(lblVersion);
  top->addWidget(cmbVersion);
  top->addWidget(lblFind);
  top->addWidget(txtFind, 1);
  layout->addWidget(pnlTop);

  auto* split = new QSplitter(Qt::Vertical, this);
  lstTemplate = new QTreeWidget(split);
  lstTemplate->setObjectName("lstTemplate");
  lstTemplate->setHeaderHidden(true);
  lstTemplate->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstTemplate->setSelectionBehavior(QAbstractItemView::SelectRows);
  txtSQL = new TovMemo(split);
  txtSQL->setObjectName("txtSQL");
  split->addWidget(lstTemplate);
  split->addWidget(txtSQL);
  split->setStretchFactor(0, kTreeStretch);
  split->setStretchFactor(1, kTextStretch);
  layout->addWidget(split, 1);
  resize(kTemplateDesignWidth, kTemplateDesignHeight);

  changeTimer_.setSingleShot(true);
  changeTimer_.setInterval(kChangeDelay);
  connect(&changeTimer_, &QTimer::timeout, this, &TfrmTemplate::lstTemplateChange);
  // Row changes only start the delay timer, so quick arrow-key moves load just the last row's
  // text. notify_ keeps BuildTree's own changes from starting it.
  connect(lstTemplate, &QTreeWidget::currentItemChanged, this, [this] {
    if (notify_) changeTimer_.start();
  });
  // Choosing a version reloads that version's file and rebuilds the tree.
  connect(cmbVersion, &QComboBox::activated, this, [this] { RunReported([this] { LoadFile(); }); });
  txtFind->installEventFilter(this);
}

void TfrmTemplate::SetVersions(const std::vector<std::string>& versions) {
  cmbVersion->clear();
  for (const std::string& version : versions) cmbVersion->addItem(Q(version));
  // With no version or only one, the selector is hidden and the search box moves to the top of a
  // shorter panel.
  if (versions.size() < 2) {
    lblVersion->hide();
    cmbVersion->hide();
    pnlTop->setFixedHeight(kShortPanelHeight);
    pnlTop->layout()->setContentsMargins(kMargin, kShortFindTop, kMargin, 0);
    lblFind->setContentsMargins(0, kShortLabelTop - kShortFindTop, 0, 0);
    lblFind->setAlignment(Qt::AlignTop);
  }
  // Selects the last entry, for example index 2 of three versions. With no versions this is -1,
  // and LoadFile then uses an empty version text.
  cmbVersion->setCurrentIndex(cmbVersion->count() - 1);
}

void TfrmTemplate::LoadFile() {
  // The file name is the program folder, then the selected version text, then the template
  // extension.
  file_ = ReadTemplateFile(ProgramDir + cmbVersion->currentText().toStdString() + kTemplateExt);
  BuildTree();
}

// Follows a path of child indexes from the top level: {1, 0} is the first child of the second
// top-level item. An empty path gives nullptr.
QTreeWidgetItem* TfrmTemplate::ItemAt(const std::vector<size_t>& path) const {
  QTreeWidgetItem* item = nullptr;
  for (const size_t at : path)
    item = item ? item->child(static_cast<int>(at)) : lstTemplate->topLevelItem(static_cast<int>(at));
  return item;
}

void TfrmTemplate::BuildTree() {
  // Notifications are off while the tree is cleared and refilled, and a pending delayed change is
  // dropped, so no text loads for a row that is about to go.
  notify_ = false;
  changeTimer_.stop();
  lstTemplate->clear();
  const std::string search = txtFind->text().toStdString();
  const std::vector<TTemplateNode> tree = TemplateTree(file_, search);
  for (const TTemplateNode& node : tree) lstTemplate->addTopLevelItem(NodeItem(node));
  lstTemplate->expandAll();
  if (lstTemplate->topLevelItemCount() > 0) {
    lstTemplate->scrollToTop();
    // The first top-level row becomes current. With a non-blank search, the node FindTemplateNode
    // returns becomes current instead and its text is shown at once, bypassing the timer.
    lstTemplate->setCurrentItem(lstTemplate->topLevelItem(0));
    if (!Trim(search).empty()) {
      if (QTreeWidgetItem* found = ItemAt(FindTemplateNode(tree, search))) {
        lstTemplate->setCurrentItem(found);
        lstTemplateChange();
      }
    }
  }
  notify_ = true;
}

void TfrmTemplate::lstTemplateChange() {
  // Stopping the timer keeps a direct call from being followed by a second, delayed load.
  changeTimer_.stop();
  const QTreeWidgetItem* item = lstTemplate->currentItem();
  std::vector<std::string> text;
  // A group row, or no current row, clears the editor; a template row shows the text of its entry.
  if (item && !item->data(0, kGroupRole).toBool())
    text = TemplateText(file_, static_cast<size_t>(item->data(0, kEntryRole).toULongLong()));
  txtSQL->Lines().Assign(text);
  // The caret and the view go back to the first line of the new text.
  txtSQL->SetRowCol(0, 0);
  txtSQL->SetTopRow(0);
}

bool TfrmTemplate::eventFilter(QObject* watched, QEvent* event) {
  // A changed search is saved and applied when focus leaves the box, not on each key.
  if (watched == txtFind && event->type() == QEvent::FocusOut && txtFind->Modified()) {
    txtFind->SaveText();
    RunReported([this] { BuildTree(); });
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmTemplate::LoadWindowSize() {
  platform::KeyScope key(AppRegistry);
  const std::string name = GuiKey(kTemplateLayoutKey);
  // Nothing is restored before a first save, and the key is opened without being created.
  if (!AppRegistry.KeyExists(name) || !AppRegistry.OpenKey(name, false)) return;
  // Only a normal window reads bounds, defaulting to its present geometry, and it is then kept on
  // screen.
  if (LoadWindowState(*this) == kWindowNormal) {
    const TWindowBounds b = ReadWindowBounds(AppRegistry, {x(), y(), width(), height()});
    setGeometry(b.Left, b.Top, b.Width, b.Height);
    platform::KeepOnScreen(*this);
  }
}

void TfrmTemplate::SaveWindowSize() {
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(kTemplateLayoutKey), true)) return;
  // Bounds are written only for a normal window; otherwise just the state is saved.
  if (SaveWindowState(*this) == kWindowNormal) WriteWindowBounds(AppRegistry, {x(), y(), width(), height()});
}

void ShowTemplateWindow(const std::string& search) {
  TovMainWindow* main = ControlOptionsWindow();
  // A unique_ptr owns the form until it is shown, so a step that throws before then deletes it.
  // The main window, when there is one, becomes its parent.
  auto form = std::make_unique<TfrmTemplate>(main ? main->Window() : nullptr);
  ApplyControlOptions(form->txtSQL);
  form->txtSQL->SetReadOnly(true);
  // Placeholders show as the first bracket pair.
  TEditorBracketCollection& brackets = form->txtSQL->View().Brackets();
  // An editor without bracket pairs gets one added, so item 0 exists.
  if (brackets.Count() == 0) brackets.Add();
  brackets.GetItem(0)->SetLeftBracket(kPlaceholderOpen);
  brackets.GetItem(0)->SetRightBracket(kPlaceholderClose);
  form->SetVersions(TemplateVersions(ProgramDir));
  // The search starts as the caller's text, upper-cased and trimmed.
  form->txtFind->setText(Q(Trim(UpperCase(search))));
  form->LoadFile();
  form->txtFind->setFocus();
  // Geometry is restored after the content is loaded and before the window is shown.
  form->LoadWindowSize();
  // Ownership passes to the window itself, which WA_DeleteOnClose frees on close.
  form.release()->show();
}

#include "moc_ftmplate.cpp"
