/*
 * Builds a matrix of the objects selected in a connection window: one tab per matrix page, all
 * sharing a single string grid that moves onto whichever tab is current. Reload reads into a
 * TMatrixModel. On the field page it adds one column per object, with a row per column name and
 * type, and marks key columns apart. On other pages it adds one row per object, with a cross at
 * each object the page's query returns. A guard then copies the model into the grid, sizes the
 * headers and repaints. TMatrixDelegate paints the header cells. The grid's texts can be copied or
 * written into a workbook built from a template.
 */
#include "admin/fmatrix.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "admin/core/outputcore.h"
#include "admin/outputbar.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovatexit.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovkinds.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovpaste.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "sqlwork/sqlactions.h"
#include "ui/core/ovimagetable.h"
#include "ui/core/ovworkbook.h"
#include "ui/fxlssql.h"
#include "ui/ovgrid.h"
#include "ui/ovimages.h"
#include "ui/ovmenubar.h"
#include "ui/zarurctl.h"

namespace {

constexpr char kMatrixTitle[] = "マトリックス表";
constexpr char kMatrixSizeKey[] = "MATRIX";
constexpr char kMatrixBookName[] = "MATRIX";
constexpr char kMatrixSaved[] = "ファイルが出力されました。";
constexpr int kMatrixWindowImage = 1;
constexpr int kMatrixDesignWidth = 700;
constexpr int kMatrixDesignHeight = 450;
// The default width and height of every grid section, set on both headers in setupUi.
constexpr int kCellSize = 18;
// The header row whose cells carry an object kind in Objects and get its image; other header rows
// draw text only.
constexpr int kNameRow = 1;
constexpr int kMatrixNameCol = 0;
constexpr int kTextIndent = 20;
constexpr int kMatrixTextTop = 2;
constexpr int kImageLeft = 2;
constexpr int kRotatedLeft = 2;
constexpr int kRotatedBottom = 2;
// Rotated text in the name row starts higher than in other header rows, which leaves room below it
// for the kind image drawn kRotatedImageBottom above the cell's bottom.
constexpr int kRotatedNameBottom = 22;
constexpr int kRotatedImageLeft = 1;
constexpr int kRotatedImageBottom = 20;
// Padding added to measured text in FitHeaders; kFitWithImage also makes room for the kind image,
// so a name 60 pixels wide needs at least 86.
constexpr int kFitNarrow = 6;
constexpr int kFitWithImage = 26;
// The first sheet row or column after the fixed headers; sheet indexes count from 1, grid indexes
// from 0.
constexpr int kFirstSheetDataRow = kMatrixFixed + 1;
// Fields of the object pages' rows, and of the field page's column rows.
constexpr size_t kSchemaField = 0;
constexpr size_t kNameField = 1;
constexpr size_t kKindField = 2;
constexpr size_t kColumnNameField = 0;
constexpr size_t kDataTypeField = 1;
constexpr size_t kLengthField = 3;
constexpr size_t kPrecisionField = 4;
constexpr size_t kScaleField = 5;
constexpr size_t kRadixField = 6;

constexpr TActionSpec kMatrixRefresh = {"最新(&R)", "最新|表を最新の状態にします。", 16};
constexpr TActionSpec kMatrixOutput = {"出力(&O)", "出力|表を出力します。", 36};
constexpr TActionSpec kMatrixExcel = {"Excel出力(&E)", "Excel出力|表をExcelファイルに出力します。", 44};
constexpr TActionSpec kMatrixCopy = {"クリップボード出力(&C)", "クリップボード出力|表をクリップボードに出力します。", 21};

// Draws the header cells: the row names with their kind images, and the
// column headers rotated to read upwards, the names with their images.
class TMatrixDelegate : public QStyledItemDelegate {
 public:
  // The grid is the delegate's Qt parent, so it is deleted with the grid; grid_ gives access to
  // the kinds stored in Objects.
  explicit TMatrixDelegate(TovStringGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const int col = index.column();
    // Row headers are the name column from row 1 down, and column headers are the fixed rows from
    // column 1 right. Cell 0,0 is neither, so it paints as usual.
    const bool rowHeader = col == kMatrixNameCol && row >= kNameRow;
    const bool colHeader = row < kMatrixFixed && col >= 1;
    if (!rowHeader && !colHeader) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // Saved because clipping and the transform change below; restored before returning.
    painter->save();
    painter->fillRect(option.rect, option.palette.button());
    painter->setClipRect(option.rect);
    const QString text = index.data().toString();
    const QFontMetrics metrics(option.font);
    const QRect r = option.rect;
    if (rowHeader) {
      // The kind stored in Objects picks the image; a value of zero or less draws text only.
      const int kind = grid_.Objects(col, row).toInt();
      painter->drawText(r.left() + kTextIndent, r.top() + kMatrixTextTop + metrics.ascent(), text);
      if (kind > 0) imgMain().Icon(kind).paint(painter, r.left() + kImageLeft, r.top(), kImageSize, kImageSize);
    } else {
      // After moving to the baseline point near the cell's bottom and turning by -90 degrees, the
      // text runs upward with its glyphs kRotatedLeft inside the left edge.
      const int bottom = row == kNameRow ? kRotatedNameBottom : kRotatedBottom;
      painter->translate(r.left() + kRotatedLeft + metrics.ascent(), r.bottom() - bottom);
      painter->rotate(-90);
      painter->drawText(0, 0, text);
      // The rotation is dropped so the image is placed in the same coordinates as option.rect.
      painter->resetTransform();
      // Only the name row's column headers take an image.
      const int kind = row == kNameRow ? grid_.Objects(col, row).toInt() : 0;
      if (kind > 0)
        imgMain().Icon(kind).paint(painter, r.left() + kRotatedImageLeft, r.bottom() - kRotatedImageBottom,
                                   kImageSize, kImageSize);
    }
    painter->restore();
  }

 private:
  TovStringGrid& grid_;
};

// The path of the template: its extension made the chosen file's when
// that file exists, else the template itself.
std::string TemplatePath(const std::string& chosen) {
  // An empty template option falls back to the chosen path itself. For example, template
  // dir/form.a with chosen out.b tries dir/form.b first.
  const std::string form = AppOption.ExcelFormMatrix.empty() ? chosen : AppOption.ExcelFormMatrix;
  const QFileInfo info(Q(form));
  const QString retyped =
      info.path() + "/" + info.completeBaseName() + "." + QFileInfo(Q(chosen)).suffix();
  if (QFile::exists(retyped)) return retyped.toStdString();
  return form;
}

// The workbook the matrix goes into: the chosen file when it exists, else
// the template with its first page block copied down and right for the
// grid, else a new workbook.
std::unique_ptr<TovWorkbook> MatrixBook(const std::string& chosen, int rows, int cols) {
  // An existing chosen file is opened and written into as it is, and no template blocks are
  // copied.
  if (QFile::exists(Q(chosen))) return TovWorkbook::Open(chosen);
  const std::string form = TemplatePath(chosen);
  if (!QFile::exists(Q(form))) return TovWorkbook::Add();
  std::unique_ptr<TovWorkbook> book = TovWorkbook::Open(form);
  TovWorksheet sheet = book->ActiveSheet();
  const int pageRows = AppOption.ExcelMatrixRow;
  const int pageCols = AppOption.ExcelMatrixCol;
  // The number of extra page blocks of pageRows by pageCols needed down and to the right to hold
  // rows by cols.
  const TMatrixBlockCopies copies = MatrixBlockCopies(rows, cols, pageRows, pageCols);
  const int blockBottom = kMatrixFixed + pageRows;
  // Each downward copy takes the first block's data rows, row-header columns included, and places
  // it k·pageRows lower; with pageRows 50, copy 2 starts 100 rows below the first data row.
  for (int k = 1; k <= copies.Down; ++k)
    sheet.CopyRange({kFirstSheetDataRow, 1, blockBottom, kMatrixFixed + pageCols}, kFirstSheetDataRow + k * pageRows, 1);
  // The right copies run from row 1 down to lastRow, so they carry the column headers and every
  // block just copied down; the downward pass must come first.
  const int lastRow = blockBottom + copies.Down * pageRows;
  for (int k = 1; k <= copies.Right; ++k)
    sheet.CopyRange({1, kFirstSheetDataRow, lastRow, kMatrixFixed + pageCols}, 1, kFirstSheetDataRow + k * pageCols);
  return book;
}

}  // namespace

// Construction goes through Create because the constructor is private.
TfrmMatrix* TfrmMatrix::Create(TovConnectionWindow& connection) { return new TfrmMatrix(connection); }

TfrmMatrix::TfrmMatrix(TovConnectionWindow& connection) : TfrmOutputList(connection, kMatrixTitle) {
  setObjectName("frmMatrix");
  SetDesignSize(kMatrixDesignWidth, kMatrixDesignHeight);
  setupUi();
  CreateTaskButton();
  SetImageIndex(kMatrixWindowImage);
  setWindowIcon(imgMain().Icon(kMatrixWindowImage));
  // The first load reads the selection the connection window has when this window opens.
  RunReported([this] { Reload(this); });
  TaskButtonClick();
}

void TfrmMatrix::setupUi() {
  // The menu below reuses actExcel and actCopy, so it is built after the output bar.
  QVBoxLayout* layout = SetupOutputBar({kMatrixRefresh, kMatrixOutput, kMatrixExcel, kMatrixCopy, kExitAction});
  mnuMatrix = new QMenu(QString::fromUtf8("マトリックス表(&O)"), this);
  mnuMatrix->addAction(actExcel);
  mnuMatrix->addAction(actCopy);
  SetMenuGroup(*mnuMatrix, kWindowMenuGroup);

  pagMatrix = new QTabWidget(this);
  pagMatrix->setObjectName("pagMatrix");
  // One empty tab per page, in kMatrixPages order; Page() maps the tab index back through the same
  // array, so the two must stay in step.
  for (TMatrixPage page : kMatrixPages) pagMatrix->addTab(new QWidget(pagMatrix), QString::fromUtf8(MatrixPageTitle(page)));
  layout->addWidget(pagMatrix, 1);
  grdMatrix = new TovStringGrid(this);
  grdMatrix->setObjectName("grdMatrix");
  grdMatrix->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Cells are cut at their edge, never shortened with an ellipsis.
  grdMatrix->setTextElideMode(Qt::ElideNone);
  // The grid's own fixed rows and columns are off; the header look comes from the delegate set on
  // the first kMatrixFixed rows and on the name column.
  grdMatrix->SetFixedRows(0);
  grdMatrix->SetFixedCols(0);
  grdMatrix->horizontalHeader()->setDefaultSectionSize(kCellSize);
  grdMatrix->verticalHeader()->setDefaultSectionSize(kCellSize);
  auto* delegate = new TMatrixDelegate(*grdMatrix);
  for (int i = 0; i < kMatrixFixed; ++i) grdMatrix->setItemDelegateForRow(i, delegate);
  grdMatrix->setItemDelegateForColumn(kMatrixNameCol, delegate);
  // The grid starts on the first tab; pagMatrixChange moves it to each tab as that tab becomes
  // current.
  auto* pageLayout = new QVBoxLayout(pagMatrix->widget(0));
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->addWidget(grdMatrix);

  connect(pagMatrix, &QTabWidget::currentChanged, this, [this] { RunReported([this] { pagMatrixChange(); }); });
}

TMatrixPage TfrmMatrix::Page() const { return kMatrixPages[pagMatrix->currentIndex()]; }

void TfrmMatrix::pagMatrixChange() {
  QWidget* page = pagMatrix->currentWidget();
  // A tab gets a layout the first time it is shown. Adding the grid to the layout reparents it
  // away from the previous tab.
  if (!page->layout()) {
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
  }
  page->layout()->addWidget(grdMatrix);
  // Every tab change reads the data again for the new page.
  Reload(this);
}

// For each selected object, adds its row and runs the page's query with its schema, name and kind
// name. It then marks a cross in the column ObjectColumn gives for each returned object.
void TfrmMatrix::ReadObjects(TMatrixModel& model) {
  const std::vector<TObjectItem> selected = ConnectionWindow->SelectedObjects();
  TovMainWindow* main = MainWindow();
  const int total = static_cast<int>(selected.size());
  for (int i = 0; i < total; ++i) {
    // Escape stops the reading; objects already read still show through Reload's guard.
    if (IsEscapePressed()) return;
    // Progress counts from 1, so the third of ten objects shows 3 of 10.
    if (main) main->ShowProgress(i + 1, total);
    const TObjectItem& item = selected[static_cast<size_t>(i)];
    TovSQLQuery& q =
        ConnectionWindow->OpenSQLParams(MatrixObjectSql(Page()), {item.Schema, item.Name, ObjectKindName(item.Kind)});
    const int row = model.AddObjectRow(item.Name, item.Schema, item.Kind);
    for (; !q.Eof(); q.Next()) {
      const int col = model.ObjectColumn(q.AsString(kSchemaField), q.AsString(kNameField), ObjectKindFromName(q.AsString(kKindField)));
      model.Mark(row, col, kMatrixCross);
    }
  }
}

// For each selected object, reads its primary-key column names and then its columns, adding one
// model column per object and marking a row per column name and type text.
void TfrmMatrix::ReadFields(TMatrixModel& model) {
  const std::vector<TObjectItem> selected = ConnectionWindow->SelectedObjects();
  const std::string dataSource = ConnectionWindow->Module().GetDataSourceName();
  TovMainWindow* main = MainWindow();
  const int total = static_cast<int>(selected.size());
  for (int i = 0; i < total; ++i) {
    if (IsEscapePressed()) return;
    if (main) main->ShowProgress(i + 1, total);
    const TObjectItem& item = selected[static_cast<size_t>(i)];
    std::vector<std::string> keys;
    // Keys are read first so that each column can be checked against them while it is marked.
    TovSQLQuery& pk = ConnectionWindow->OpenSQLParams(kMatrixPrimaryKeySql, {dataSource, item.Schema, item.Name});
    for (; !pk.Eof(); pk.Next()) keys.push_back(pk.AsString(kColumnNameField));
    TovSQLQuery& q = ConnectionWindow->OpenSQLParams(MatrixColumnSql(item.Kind), {dataSource, item.Schema, item.Name});
    // The object's column is added before its rows are read, so an object with no columns still
    // appears.
    const int col = model.AddObjectColumn(item.Schema, item.Name, item.Kind);
    std::string typeText;
    for (; !q.Eof(); q.Next()) {
      if (q.Value(kColumnNameField).isNull()) continue;  // a table without columns
      const TMatrixColumnType column{q.AsString(kDataTypeField), q.Value(kRadixField), q.Value(kLengthField),
                                     q.Value(kPrecisionField), q.Value(kScaleField)};
      // A code outside the table keeps the previous column's text.
      if (std::optional<std::string> text = MatrixTypeText(column)) typeText = *text;
      const std::string name = q.AsString(kColumnNameField);
      // Names are compared as exact strings; a key column gets kMatrixKey instead of a cross.
      const bool key = std::find(keys.begin(), keys.end(), name) != keys.end();
      model.Mark(model.FieldRow(name, typeText), col, key ? kMatrixKey : kMatrixCross);
    }
  }
}

// Resizes the grid to the model, writes only the filled cells, then stores kinds in Objects for
// the delegate: the name row for columns past the fixed ones, the name column for rows past them.
void TfrmMatrix::ShowModel(const TMatrixModel& model) {
  grdMatrix->ClearData();
  grdMatrix->SetRowCount(model.RowCount());
  grdMatrix->SetColCount(model.ColCount());
  for (const TMatrixModel::TFilledCell& cell : model.Filled()) grdMatrix->SetCells(cell.Col, cell.Row, cell.Text);
  for (int c = kMatrixFixed; c < model.ColCount(); ++c) grdMatrix->SetObjects(c, kNameRow, model.ColKind(c));
  for (int r = kMatrixFixed; r < model.RowCount(); ++r) grdMatrix->SetObjects(kMatrixNameCol, r, model.RowKind(r));
}

// Only ever widens or heightens, never shrinks. Rows 0 and 1 grow to the widest rotated header
// text in them, and columns 0 and 1 grow to the widest text in them from row 1 down.
void TfrmMatrix::FitHeaders() {
  // Measured with the grid's own font, which draws the headers.
  const QFontMetrics metrics(grdMatrix->font());
  auto width = [&](int col, int row) { return metrics.horizontalAdvance(Q(grdMatrix->Cells(col, row))); };
  // Column-header text is drawn rotated, so its measured width sets the height of its row.
  for (int c = 1; c < grdMatrix->ColCount(); ++c) {
    grdMatrix->setRowHeight(0, std::max(grdMatrix->rowHeight(0), width(c, 0) + kFitNarrow));
    grdMatrix->setRowHeight(1, std::max(grdMatrix->rowHeight(1), width(c, 1) + kFitWithImage));
  }
  for (int r = 1; r < grdMatrix->RowCount(); ++r) {
    grdMatrix->setColumnWidth(0, std::max(grdMatrix->columnWidth(0), width(0, r) + kFitWithImage));
    grdMatrix->setColumnWidth(1, std::max(grdMatrix->columnWidth(1), width(1, r) + kFitNarrow));
  }
}

void TfrmMatrix::Reload(QObject* sender) {
  (void)sender;
  if (!ConnectionWindow) return;
  ShowConnectionCaption();
  grdMatrix->setUpdatesEnabled(false);
  const TSqlWaitCursor wait;
  const TObjectCountAgain countAgain;
  TMatrixModel model;
  // What was read before a failure still shows, formatted as usual.
  AtExit show([&] {
    model.Finish();
    ShowModel(model);
    FitHeaders();
    grdMatrix->clearSelection();
    grdMatrix->setUpdatesEnabled(true);
    grdMatrix->viewport()->update();
  });
  if (Page() == TMatrixPage::Field)
    ReadFields(model);
  else
    ReadObjects(model);
}

// Rows run top to bottom and each holds every column, so the first row's size is the grid's column
// count.
std::vector<std::vector<std::string>> TfrmMatrix::GridRows() const {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < grdMatrix->RowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < grdMatrix->ColCount(); ++c) row.push_back(grdMatrix->Cells(c, r));
    rows.push_back(row);
  }
  return rows;
}

void TfrmMatrix::actCopyExecute() {
  // The rows are gathered inside the callback, only when CopyRows calls it.
  CopyRows([this] { return GridRows(); });
}

void TfrmMatrix::actExcelExecute() {
  SaveWorkbook(kMatrixBookName, kMatrixSaved, [this](const std::string& chosen) {
    const std::vector<std::vector<std::string>> rows = GridRows();
    std::unique_ptr<TovWorkbook> book =
        MatrixBook(chosen, static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows.front().size()));
    TovWorksheet sheet = book->ActiveSheet();
    // One write of every row, each on its own sheet row (grid row r on
    // sheet row r + 1), typed under each cell's format: a template's text
    // column keeps its marks as text.
    TovWorksheet::TTextGrid texts;
    // Escape ends the gathering early, and only the rows gathered so far are written.
    for (int r = 0; r < static_cast<int>(rows.size()) && !IsEscapePressed(); ++r) {
      if (TovMainWindow* main = MainWindow()) main->ShowProgress(r + 1, static_cast<int>(rows.size()));
      const std::vector<std::string>& row = rows[static_cast<size_t>(r)];
      texts.emplace_back(row.begin(), row.end());
    }
    // Written from cell 1,1, so grid column c lands on sheet column c + 1.
    sheet.SetTexts(1, 1, texts);
    sheet.Select(1, 1);
    // The top-left cell then gets the page title, replacing the grid's own text at row 0, column
    // 0.
    sheet.SetText(1, 1, MatrixPageTitle(Page()));
    return book;
  });
}

// The size is stored under its own key, apart from other windows.
void TfrmMatrix::LoadWindowSize() { LoadWindowSizeFrom(kMatrixSizeKey); }

void TfrmMatrix::SaveWindowSize() { SaveWindowSizeTo(kMatrixSizeKey); }

#include "moc_fmatrix.cpp"
