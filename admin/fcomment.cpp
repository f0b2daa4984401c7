/*
 * Shows the catalogue comments of a fixed set of objects in a string grid, for the output-list
 * window declared alongside. The constructor copies the connection's selection. Reload runs
 * CommentSQL for each object with data source, schema and name, and turns the values into rows
 * through CommentRows and CommentCells. The type column also keeps each row's kind as cell data,
 * which Rows and the source command read back. A delegate paints the comment column piece by piece
 * in CommentPieces' colours at the editor's tab size, and GridRows feeds both the workbook and the
 * clipboard output.
 */
#include "admin/fcomment.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/core/outputcore.h"
#include "admin/outputbar.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovkinds.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovpaste.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "editor/core/EditorProp.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "sqlwork/sqlactions.h"
#include "ui/core/ovworkbook.h"
#include "ui/fxlssql.h"
#include "ui/ovgrid.h"
#include "ui/ovimages.h"
#include "ui/zarurctl.h"
#include "ui/ovtoolbar.h"

namespace {

constexpr char kCommentTitle[] = "コメントチェック";
constexpr char kCommentSizeKey[] = "COMMENT";
constexpr char kCommentBookName[] = "COMMENT";
constexpr char kCommentSaved[] = "ファイルに出力しました。";
constexpr int kCommentWindowImage = 88;
constexpr int kCommentDesignWidth = 700;
constexpr int kCommentDesignHeight = 400;
constexpr int kNameWidth = 150;
constexpr int kSchemaWidth = 150;
constexpr int kTypeWidth = 100;
constexpr int kCommentMargin = 3;
constexpr int kCommentTextTop = 2;
constexpr double kCommentBookWidth = 100;
// Column whose cell data holds each row's object kind as well as its type text.
constexpr int kTypeColumn = 2;
constexpr size_t kValueField = 0;
constexpr uint8_t kPageSource = 1;
const QColor kNoCommentColour(255, 0, 0);
const QColor kCommentColour(0, 0x80, 0);

constexpr TActionSpec kCommentRefresh = {"最新(&R)", "最新|一覧を最新の状態にします。", 16};
constexpr TActionSpec kCommentOutput = {"出力(&P)", "出力|一覧を出力します。", 36};
constexpr TActionSpec kCommentExcel = {"Excel出力(&E)", "Excel出力|一覧をExcelファイルに出力します。", 44};
constexpr TActionSpec kCommentCopy = {"クリップボード出力(&C)", "クリップボード出力|一覧をクリップボードに出力します。", 21};

// Black, and any value the switch does not list, draw in plain black.
QColor ColourOf(TCommentColour colour) {
  switch (colour) {
    case TCommentColour::Green:
      return kCommentColour;
    case TCommentColour::Red:
      return kNoCommentColour;
    case TCommentColour::Black:
      break;
  }
  return Qt::black;
}

int TabSize() {
  TovMainWindow* main = ControlOptionsWindow();
  // Without the main window the largest tab width allowed is used.
  return main ? main->EditorProperties().Caret().TabSpaceCount() : TEditorCaret::kMaxTabSpaceCount;
}

// Draws a comment cell piece by piece in its colours.
class TCommentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The style draws the cell's background, selection and focus from a copy with its text
    // removed, so only the coloured pieces below show as text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    painter->save();
    // Clipped to the cell so a long comment does not spill into the next column.
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    int x = option.rect.left();
    // The baseline sits two pixels below the cell's top plus the font's ascent: a cell at y 40
    // with ascent 12 draws its text on y 54.
    const int baseline = option.rect.top() + kCommentTextTop + metrics.ascent();
    for (const TCommentPiece& piece : CommentPieces(index.data().toString().toStdString(), TabSize())) {
      painter->setPen(ColourOf(piece.Colour));
      const QString text = Q(piece.Text);
      painter->drawText(x, baseline, text);
      // Each piece starts where the previous one ended, measured in the cell's font.
      x += metrics.horizontalAdvance(text);
    }
    painter->restore();
  }
};

}  // namespace

TfrmComment* TfrmComment::Create(TovConnectionWindow& connection) { return new TfrmComment(connection); }

TfrmComment::TfrmComment(TovConnectionWindow& connection) : TfrmOutputList(connection, kCommentTitle) {
  setObjectName("frmComment");
  SetDesignSize(kCommentDesignWidth, kCommentDesignHeight);
  setupUi();
  CreateTaskButton();
  SetImageIndex(kCommentWindowImage);
  setWindowIcon(imgMain().Icon(kCommentWindowImage));
  // The window keeps its own copy: later changes of the list do not reach it.
  for (const TObjectItem& item : connection.SelectedObjects())
    objects_.push_back({item.Kind, item.Name, item.Schema, ObjectKindName(item.Kind)});
  // The first load runs through RunReported; Reload itself does nothing without a connection
  // window.
  RunReported([this] { Reload(this); });
  TaskButtonClick();
}

void TfrmComment::setupUi() {
  QVBoxLayout* layout = SetupOutputBar({kCommentRefresh, kCommentOutput, kCommentExcel, kCommentCopy, kExitAction});
  SetTextButtonWidths(*tolCmd, {actRefresh, actOutput, actExit});
  grdComment = new TovStringGrid(this);
  grdComment->setObjectName("grdComment");
  grdComment->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdComment->SetFixedCols(0);
  grdComment->SetColCount(static_cast<int>(CommentHeader().size()));
  // A header row plus one empty data row; Reload fills that row first and appends rows only for
  // later results.
  grdComment->SetRowCount(2);
  grdComment->SetFixedRows(1);
  // The delegate replaces drawing only in the comment column.
  grdComment->setItemDelegateForColumn(kCommentColumn, new TCommentDelegate(grdComment));
  grdComment->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(grdComment, 1);
  popComment = new QMenu(this);
  mnuSource = popComment->addAction(QString::fromUtf8("ソースを表示(&V)"));
  mnuSource->setObjectName("mnuSource");

  connect(mnuSource, &QAction::triggered, this, [this] { mnuSourceClick(); });
  connect(grdComment, &QAbstractItemView::doubleClicked, this, [this] { mnuSourceClick(); });
  // A right click makes the cell under the mouse current first.
  connect(grdComment, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = grdComment->indexAt(at);
    // A right click on empty grid area opens no menu.
    if (!index.isValid()) return;
    grdComment->setCurrentIndex(index);
    popComment->popup(grdComment->viewport()->mapToGlobal(at));
  });
}

void TfrmComment::FormResize() {
  // The comment column takes what is left after the three fixed columns and a 3-pixel margin,
  // never less than the type column: a 700-pixel viewport gives 700 - 403 = 297, a 450-pixel one
  // gives 100.
  const int rest = grdComment->viewport()->width() - kNameWidth - kSchemaWidth - kTypeWidth - kCommentMargin;
  grdComment->setColumnWidth(kCommentColumn, std::max(rest, kTypeWidth));
}

void TfrmComment::resizeEvent(QResizeEvent* event) {
  TovForm::resizeEvent(event);
  FormResize();
}

void TfrmComment::Reload(QObject* sender) {
  (void)sender;
  if (!ConnectionWindow) return;
  TdmSymfoware& module = ConnectionWindow->Module();
  ShowConnectionCaption();
  const TSqlWaitCursor wait;
  // Every load starts over from the header and one empty row, so nothing of an earlier load
  // remains.
  grdComment->ClearData();
  grdComment->SetRowCount(2);
  grdComment->Header().Assign(CommentHeader());
  grdComment->setColumnWidth(0, kNameWidth);
  grdComment->setColumnWidth(1, kSchemaWidth);
  grdComment->setColumnWidth(kTypeColumn, kTypeWidth);
  FormResize();
  bool first = true;
  for (const TCommentObject& object : objects_) {
    // Esc stops between objects; rows already loaded stay.
    if (IsEscapePressed()) break;
    TovSQLQuery& q = ConnectionWindow->OpenSQLParams(CommentSQL(object.Kind),
                                                     {module.GetDataSourceName(), object.Schema, object.Name});
    std::vector<std::string> values;
    // Only the first field of each result row is collected; CommentRows decides how the values
    // become grid rows.
    for (; !q.Eof(); q.Next()) values.push_back(q.AsString(kValueField));
    for (const TCommentRow& row : CommentRows(object, values)) {
      // The first row overwrites the empty data row and each later one adds a row first; if no
      // object yields rows, that row stays empty.
      if (first) {
        first = false;
      } else {
        grdComment->SetRowCount(grdComment->RowCount() + 1);
      }
      const int target = grdComment->RowCount() - 1;
      const std::vector<std::string> cells = CommentCells(row);
      for (int c = 0; c < static_cast<int>(cells.size()); ++c)
        grdComment->SetCells(c, target, cells[static_cast<size_t>(c)]);
      // The kind is kept as cell data of the type column, for mnuSourceClick and Rows.
      grdComment->SetObjects(kTypeColumn, target, row.Kind);
    }
  }
}

std::vector<TCommentRow> TfrmComment::Rows() const {
  std::vector<TCommentRow> rows;
  // Row 0 is the header; the empty data row left by a load without results is returned as well.
  for (int r = 1; r < grdComment->RowCount(); ++r)
    rows.push_back({grdComment->Cells(0, r), grdComment->Cells(1, r), grdComment->Cells(kTypeColumn, r),
                    grdComment->Cells(kCommentColumn, r), grdComment->Objects(kTypeColumn, r).toInt()});
  return rows;
}

std::vector<std::vector<std::string>> TfrmComment::GridRows(bool header) const {
  std::vector<std::vector<std::string>> rows;
  if (header) rows.push_back(CommentHeader());
  for (const TCommentRow& row : Rows()) rows.push_back(CommentCells(row));
  return rows;
}

void TfrmComment::mnuSourceClick() {
  if (!ConnectionWindow) return;
  const int row = grdComment->Row();
  // Outside the data rows nothing happens, and a stored kind of 0 is also ignored.
  if (row < 1 || row >= grdComment->RowCount()) return;
  const std::string name = grdComment->Cells(0, row);
  const std::string schema = grdComment->Cells(1, row);
  const int kind = grdComment->Objects(kTypeColumn, row).toInt();
  if (kind == 0) return;
  // Opening a source never fails loudly: the list stays as it is.
  try {
    if (TovMainWindow* main = MainWindow()) {
      const QString caption =
          Q(CommentEditorCaption(kind, schema, name, ConnectionWindow->Module().GetDataSourceName()));
      const std::vector<QWidget*> windows = main->ChildWindows();
      // Open windows are searched from last to first for the caption CommentEditorCaption builds;
      // the first match is brought forward instead of opening another editor.
      for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->windowTitle() != caption) continue;
        if (auto* frame = qobject_cast<QMdiSubWindow*>((*it)->parentWidget())) main->ShowChildWindow(frame);
        return;
      }
    }
    // With no such window, the object opens on its source page.
    OpenObject(*ConnectionWindow, kind, schema, name, kPageSource, 0, 0);
  } catch (...) {
  }
}

void TfrmComment::actExcelExecute() {
  SaveWorkbook(kCommentBookName, kCommentSaved, [this](const std::string&) {
    std::unique_ptr<TovWorkbook> book = TovWorkbook::Add();
    TovWorksheet sheet = book->ActiveSheet();
    sheet.Activate();
    // Sheet columns count from 1, so the comment column is kCommentColumn + 1; only that column
    // gets a set width.
    sheet.SetColumnWidth(kCommentColumn + 1, kCommentBookWidth);
    const std::vector<std::vector<std::string>> rows = GridRows(true);
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        sheet.SetText(static_cast<int>(r) + 1, static_cast<int>(c) + 1, OutputCellText(rows[r][c]));
    return book;
  });
}

void TfrmComment::actCopyExecute() {
  CopyRows([this] {
    // The clipboard gets the rows without the header.
    TTextRows rows = GridRows(false);
    for (std::vector<std::string>& row : rows)
      for (std::string& cell : row) cell = OutputCellText(cell);
    return rows;
  });
}

void TfrmComment::LoadWindowSize() { LoadWindowSizeFrom(kCommentSizeKey); }

void TfrmComment::SaveWindowSize() { SaveWindowSizeTo(kCommentSizeKey); }

#include "moc_fcomment.cpp"
