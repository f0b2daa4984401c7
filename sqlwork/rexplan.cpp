/*
 * Shows the access plan of one statement as a tree with an operation column and an object column,
 * and exports that tree to the clipboard or to a workbook. SetSQL loads the statement into qryData
 * and keeps the query's own text in SQLText. Execute runs ShowPlan, which rewrites SQLText into a
 * plan statement, runs it on the owner's connection window and fills lstPlan through ShowTree. The
 * copy and workbook buttons both read the tree back through TreeNodes and PlainNode, so they
 * export what the widget holds. Button handlers run inside a wrapper that ignores EAbort and shows
 * any other std::exception in an error box.
 */
#include "sqlwork/rexplan.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ovmainwin.h"
#include "app/core/ovpaste.h"
#include "app/core/ovreg.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/ovforms.h"
#include "platform/qstr.h"
#include "ui/core/ovworkbook.h"
#include "ui/fxlssql.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"
#include "ui/zarurctl.h"

namespace {

// Index of the toolbar picture in the main image list.
constexpr int kExcelImage = 44;
constexpr int kOperationWidth = 260;
constexpr int kObjectMaxWidth = 1000;
constexpr int kTreeIndent = 19;
// Width given to each of the first kBookColumns worksheet columns; kBookColumns is also the header
// model's column count.
constexpr double kBookColumnWidth = 50;
constexpr int kBookColumns = 2;
// Number of leading characters of the statement that are compared with "CREATE".
constexpr size_t kCreateLength = 6;
// Column 0 of a node whose text contains kFullScanText is painted in this colour.
const QColor kFullScanColour = Qt::red;

}  // namespace

TfraExplan::TfraExplan(TovForm& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setObjectName("fraExplan");
  setupUi();
  owner_.AddQuery(&qryData);
  owner_.AddQuery(&qryPlan);
}

void TfraExplan::setupUi() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tolLeft = new QToolBar(this);
  tolLeft->setOrientation(Qt::Vertical);
  btnExcel = new QToolButton(tolLeft);
  btnExcel->setIcon(imgMain().Icon(kExcelImage));
  btnExcel->setToolTip("結果をExcelファイルに出力する");
  btnCopy = new QToolButton(tolLeft);
  btnCopy->setIcon(imgMain().Icon(kImageCopy));
  btnCopy->setToolTip("結果をクリップボードにコピーする");
  tolLeft->addWidget(btnExcel);
  tolLeft->addWidget(btnCopy);
  layout->addWidget(tolLeft);

  auto* right = new QVBoxLayout();
  right->setSpacing(0);
  // A model with no rows that only supplies the header labels; btnExcelClick reads these labels
  // back as the worksheet's first row.
  sections_ = new QStandardItemModel(0, kBookColumns, this);
  sections_->setHorizontalHeaderLabels({"操作", "オブジェクト"});
  // The header is a view of its own, handed to the tree through SetHeaderControl; ColumnCount
  // counts its sections, so this header sets how many fields the copy and the export write per
  // node.
  hedPlan = new QHeaderView(Qt::Horizontal, this);
  hedPlan->setModel(sections_);
  hedPlan->resizeSection(0, kOperationWidth);
  hedPlan->setStretchLastSection(true);
  hedPlan->setMaximumSectionSize(kObjectMaxWidth);
  lstPlan = new TovTreeView(this);
  lstPlan->SetHeaderControl(hedPlan);
  lstPlan->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstPlan->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstPlan->setIndentation(kTreeIndent);
  right->addWidget(hedPlan);
  right->addWidget(lstPlan, 1);
  layout->addLayout(right, 1);

  // Wraps a member handler for a Qt slot. EAbort ends the click silently, for example when
  // GetConnectionWindow finds no window. Any other std::exception is shown in an error box, so it
  // does not leave the slot.
  const auto guarded = [](void (TfraExplan::*handler)(), TfraExplan* self) {
    return [self, handler] {
      try {
        (self->*handler)();
      } catch (const EAbort&) {
      } catch (const std::exception& e) {
        MsgBox(e.what(), MB_ICONERROR);
      }
    };
  };
  connect(btnCopy, &QToolButton::clicked, this, guarded(&TfraExplan::btnCopyClick, this));
  connect(btnExcel, &QToolButton::clicked, this, guarded(&TfraExplan::btnExcelClick, this));
}

int TfraExplan::ColumnCount() const { return hedPlan->count(); }

void TfraExplan::SetSQL(const std::string& text) {
  // The query is closed and emptied before the parameter check is set, so the new text is set
  // under the flag chosen for it.
  qryData.Close();
  qryData.SetSQL("");
  // Parameter checking is off only when the first six characters, uppercased, are "CREATE". For
  // example, "create table t" gives "CREATE" and checking is off. A shorter text compares its
  // whole length, because substr clamps.
  qryData.SetParamCheck(UpperCase(text.substr(0, kCreateLength)) != "CREATE");
  qryData.SetSQL(text);
  // SQLText takes the text back from the query rather than keeping the raw argument.
  SQLText = qryData.SQL();
}

void TfraExplan::Execute() { ShowPlan(); }

TovConnectionWindow& TfraExplan::GetConnectionWindow() {
  // Throws EAbort when there is no connection window; the button wrapper turns this into a silent
  // return.
  if (!owner_.ConnectionWindow) throw EAbort();
  return *owner_.ConnectionWindow;
}

void TfraExplan::ShowPlan() {
  TovSQLConnection& connection = GetConnectionWindow().Module().Connection;
  // The tree is cleared before the plan runs, so a failed plan leaves it empty.
  lstPlan->clear();
  lstPlan->setUpdatesEnabled(false);
  // The guard's destructor turns painting back on at every exit: the early return after an error
  // message, a thrown exception, or the normal end.
  struct TUnlock {
    QWidget* tree;
    ~TUnlock() { tree->setUpdatesEnabled(true); }
  } unlock{lstPlan};
  // SQLText is replaced by the plan statement's text, so a later ShowPlan starts from this
  // rewritten text.
  SQLText = PlanStatementText(SQLText);
  const TPlanResult result =
      RunAccessPlan(SQLText, {connection.DataSource, connection.UserName, connection.Password}, [&] {
        if (connection.InTransaction()) connection.CommitTrans();
      });
  // A non-empty message means the plan failed: it is shown as an error and the tree stays empty.
  if (!result.Message.empty()) {
    MsgBox(result.Message, MB_ICONERROR);
    return;
  }
  ShowTree(result.Tree);
}

void TfraExplan::ShowTree(const TPlanTree& tree) {
  // A recursive generic lambda that receives itself as self. A root is attached to lstPlan and
  // every other node to its parent item. Text goes to column 0 and the sub items fill the further
  // columns.
  auto add = [&](auto& self, const TPlanNode& node, TovTreeNode* parent) -> void {
    auto* item = parent ? new TovTreeNode(parent, QStringList{Q(node.Text)})
                        : new TovTreeNode(lstPlan, QStringList{Q(node.Text)});
    for (const std::string& sub : node.SubItems) item->AddSubItem(Q(sub));
    if (node.Text.find(kFullScanText) != std::string::npos) item->setForeground(0, kFullScanColour);
    for (const auto& child : node.Children) self(self, *child, item);
  };
  for (const auto& root : tree.Roots) add(add, *root, nullptr);
  // Only the first root is expanded, together with all of its descendants; any other roots stay
  // collapsed, and an empty tree is left as it is.
  if (QTreeWidgetItem* first = lstPlan->topLevelItem(0)) {
    first->setExpanded(true);
    lstPlan->expandRecursively(lstPlan->indexFromItem(first));
  }
}

// The nodes in tree order with their levels, as the widget holds them.
static std::vector<std::pair<TovTreeNode*, int>> TreeNodes(TovTreeView& tree) {
  // The nodes come in pre-order, each parent before its children. Levels count from 0 at the
  // roots: a root is 0, its child 1 and its grandchild 2.
  std::vector<std::pair<TovTreeNode*, int>> nodes;
  auto walk = [&](auto& self, QTreeWidgetItem* item, int level) -> void {
    // Items that are not TovTreeNode are left out, but their children are still walked and the
    // levels still count through them.
    if (auto* node = dynamic_cast<TovTreeNode*>(item)) nodes.emplace_back(node, level);
    for (int i = 0; i < item->childCount(); ++i) self(self, item->child(i), level + 1);
  };
  for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(walk, tree.topLevelItem(i), 0);
  return nodes;
}

// Copies a node's column 0 text and its sub items into a TPlanNode without children, the form that
// PlanCopyLine and PlanNodeFields take.
static TPlanNode PlainNode(const TovTreeNode& node) {
  TPlanNode plain;
  plain.Text = node.text(0).toStdString();
  for (int i = 0; i < node.SubItemCount(); ++i) plain.SubItems.push_back(node.SubItem(i).toStdString());
  return plain;
}

void TfraExplan::btnCopyClick() {
  // A cancelled paste question ends the click before the clipboard is touched.
  const std::optional<TPasteAnswer> answer = AskPaste();
  if (!answer) return;
  const TObjectCountAgain countAgain;
  // The clipboard is emptied first. If Escape stops the loop, the clipboard still receives the
  // text built so far.
  QApplication::clipboard()->clear();
  const std::vector<std::pair<TovTreeNode*, int>> nodes = TreeNodes(*lstPlan);
  TovMainWindow* main = ControlOptionsWindow();
  std::string text;
  for (size_t i = 0; i < nodes.size() && !IsEscapePressed(); ++i) {
    // Progress is shown one-based: with three nodes it reads 1/3, 2/3 and 3/3.
    if (main) main->ShowProgress(static_cast<int>(i) + 1, static_cast<int>(nodes.size()));
    text += PlanCopyLine(PlainNode(*nodes[i].first), nodes[i].second, ColumnCount(), answer->Comma);
  }
  QApplication::clipboard()->setText(Q(text));
  MsgBox(kCopied, MB_ICONINFORMATION);
}

void TfraExplan::btnExcelClick() {
  const TObjectCountAgain countAgain;
  // The proposed name joins the remembered directory, the book name and the extension;
  // UniqueFileName then makes it unique.
  const std::string proposed = UniqueFileName(AppOption.ExcelDir + kPlanBookName + AppOption.ExcelExt);
  const platform::FileRequest request{platform::FileDialogKind::Save, "", "", proposed, ExcelSaveFilter()};
  const std::optional<std::string> chosen = platform::Dialogs().ShowFile(request);
  if (!chosen) return;
  {
    // The wait cursor belongs to the block, so it ends before the confirmation box appears.
    TSqlWaitCursor wait;
    CheckWorkbookPath(*chosen);
    std::unique_ptr<TovWorkbook> book = TovWorkbook::Add();
    TovWorksheet sheet = book->ActiveSheet();
    for (int column = 1; column <= kBookColumns; ++column) sheet.SetColumnWidth(column, kBookColumnWidth);
    // Row 1 holds the header labels in one-based columns; the plan rows follow from row 2, in tree
    // order.
    for (int section = 0; section < ColumnCount(); ++section)
      sheet.SetText(1, section + 1, PlanFieldText(sections_->headerData(section, Qt::Horizontal).toString().toStdString()));
    int row = 2;
    for (const auto& [node, level] : TreeNodes(*lstPlan)) {
      const std::vector<std::string> fields = PlanNodeFields(PlainNode(*node), level, ColumnCount());
      for (size_t c = 0; c < fields.size(); ++c) sheet.SetText(row, static_cast<int>(c) + 1, fields[c]);
      ++row;
    }
    // The workbook replaces an existing file only once written whole.
    book->SaveAs(*chosen);
  }
  MsgBox(kPlanSaved, MB_ICONINFORMATION);
  // The directory of the chosen file, with a trailing "/", is remembered only after SaveAs has
  // returned; an exception skips this step.
  AppOption.ExcelDir = QFileInfo(Q(*chosen)).absolutePath().toStdString() + "/";
}

#include "moc_rexplan.cpp"
