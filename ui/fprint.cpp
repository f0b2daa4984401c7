/*
 * Runs the print dialog and the print job behind it. TfrmPrint shows and stores the PrintOption
 * settings and the chosen printer, copies, collation, orientation, margins, page range and font.
 * PrintWithDialog loops between the dialog and the preview: Print renders the caller's pages and
 * sends them to the printer, Preview renders them and shows them, and Print chosen in the preview
 * reopens the dialog. BeginPrintJob, PrintLines and EndPrintJob fill the print data through one
 * job held in a function-local static, and the latter two throw TovPrintdataError when no job was
 * begun. PrintPages draws the pages PrintedPages picks and aborts the device on any failure.
 */
#include "ui/fprint.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/qstr.h"
#include "ui/fpreview.h"
#include "ui/ovprinter.h"
#include "ui/ovstdctl.h"

namespace {
constexpr int kPrintHelpContext = 20400;
// Three digits keep the font size at 999 points or less.
constexpr int kMaxFontSizeLength = 3;
// The margin up-downs step within -999 to 999 millimetres.
constexpr int kMarginLimit = 999;
// Put before the title in the document name and the creator of the print job.
constexpr const char* kJobTitlePrefix = "ORV - ";

// The job the render routine is filling.
struct TJobState {
  // measure is declared before job so it is destroyed after it; the job is built on *measure.
  std::unique_ptr<TQtTextMeasure> measure;
  std::unique_ptr<TPrintJob> job;
};
// One job per process: each BeginPrintJob replaces both the measure and the job.
TJobState& Job() {
  static TJobState state;
  return state;
}

// Read from PrintOption at each call, so every PrintLines batch uses the settings the dialog
// stored last.
TPrintLayoutSettings LayoutSettings() {
  TPrintLayoutSettings s;
  s.LeftMargin = PrintOption.LeftMargin;
  s.TopMargin = PrintOption.TopMargin;
  s.RightMargin = PrintOption.RightMargin;
  s.BottomMargin = PrintOption.BottomMargin;
  s.Font = {PrintOption.FontName, PrintOption.FontSize};
  s.TabWidth = PrintTabWidth();
  return s;
}

// Asks for the file a PDF printer writes; false when the user cancels.
bool ChoosePdfFile(const std::string& title) {
  // The suggested file name is the job title with ".pdf".
  platform::FileRequest request{platform::FileDialogKind::Save, "印刷", "", title + ".pdf", "PDF (*.pdf)"};
  std::optional<std::string> path = platform::Dialogs().ShowFile(request);
  if (!path) return false;
  // The output file is set on the shared printer only when a path was chosen.
  QtPrinter().setOutputFileName(Q(*path));
  return true;
}
}  // namespace

// An up-down beside a number box: steps the box's value within a range.
class TUpDown : public QWidget {
 public:
  // The buddy box is not owned; it holds the value and the up-down only reads and writes it.
  TUpDown(TovNumEdit* buddy, int min, int max, QWidget* parent) : QWidget(parent), buddy_(buddy), min_(min), max_(max) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int step : {1, -1}) {
      auto* button = new QToolButton(this);
      button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
      button->setAutoRepeat(true);
      // Auto-repeat keeps stepping while an arrow is held; up adds 1 and down subtracts 1.
      connect(button, &QToolButton::clicked, this, [this, step] { SetPosition(Position() + step); });
      layout->addWidget(button);
    }
  }
  // Only the bounds change; the box's value is clamped on the next read or step.
  void SetRange(int min, int max) {
    min_ = min;
    max_ = max;
  }
  int Max() const { return max_; }
  // A typed value out of range steps from the nearest bound: with range 1 to 10 and 25 typed, Up
  // gives clamp(10 + 1) = 10.
  int Position() const { return std::clamp(buddy_->AsInteger(), min_, max_); }
  void SetPosition(int value) { buddy_->SetInteger(std::clamp(value, min_, max_)); }

 private:
  TovNumEdit* buddy_;
  int min_;
  int max_;
};

TfrmPrint::TfrmPrint(QWidget* owner, const std::string& title) : QDialog(owner), title_(title) {
  setupUi();
  setProperty(platform::kHelpContextProperty, kPrintHelpContext);
}

void TfrmPrint::setupUi() {
  setWindowTitle("印刷");
  auto* root = new QVBoxLayout(this);

  auto* printerRow = new QHBoxLayout;
  auto* lblPrinter = new QLabel("プリンタ名(&N)", this);
  cmbPrinterName = new TovComboBox(this);
  lblPrinter->setBuddy(cmbPrinterName);
  btnProperty = new QPushButton("プロパティ(&P)...", this);
  printerRow->addWidget(lblPrinter);
  printerRow->addWidget(cmbPrinterName, 1);
  printerRow->addWidget(btnProperty);
  root->addLayout(printerRow);

  auto* middle = new QHBoxLayout;
  auto* grpCopies = new QGroupBox(" 部数 ", this);
  auto* copiesLayout = new QHBoxLayout(grpCopies);
  txtCopies = new TovNumEdit(grpCopies);
  txtCopies->setText("1");
  // The copies range starts at kDefaultMaxCopies and is narrowed to the printer's maximum by
  // SelectPrinter.
  btnCopies = new TUpDown(txtCopies, 1, kDefaultMaxCopies, grpCopies);
  chkCollate = new TovCheckBox("部単位で印刷", grpCopies);
  // Collation means nothing for one copy; CopiesChange enables it once the copies exceed 1.
  chkCollate->setEnabled(false);
  copiesLayout->addWidget(txtCopies);
  copiesLayout->addWidget(btnCopies);
  copiesLayout->addWidget(chkCollate);
  middle->addWidget(grpCopies);

  auto* grpOrientation = new QGroupBox(" 用紙方向 ", this);
  auto* orientationLayout = new QHBoxLayout(grpOrientation);
  rdoPortrait = new QRadioButton("縦", grpOrientation);
  rdoLandscape = new QRadioButton("横", grpOrientation);
  orientationLayout->addWidget(rdoPortrait);
  orientationLayout->addWidget(rdoLandscape);
  middle->addWidget(grpOrientation);
  root->addLayout(middle);

  auto* grpMargin = new QGroupBox(" 余白(mm) ", this);
  auto* marginLayout = new QGridLayout(grpMargin);
  int column = 0;
  auto margin = [&](const char* caption) {
    auto* edit = new TovNumEdit(grpMargin);
    // Margins may be negative, down to -999 through the up-down.
    edit->SetAllowMinus(true);
    marginLayout->addWidget(new QLabel(caption, grpMargin), 0, column++);
    marginLayout->addWidget(edit, 0, column++);
    auto* upDown = new TUpDown(edit, -kMarginLimit, kMarginLimit, grpMargin);
    marginLayout->addWidget(upDown, 0, column++);
    connect(edit, &QLineEdit::textChanged, this, &TfrmPrint::CopiesChange);
    return edit;
  };
  txtTopMargin = margin("上");
  txtBottomMargin = margin("下");
  txtLeftMargin = margin("左");
  txtRightMargin = margin("右");
  root->addWidget(grpMargin);

  auto* grpRange = new QGroupBox(" 印刷範囲 ", this);
  auto* rangeLayout = new QHBoxLayout(grpRange);
  rdoRangeAll = new QRadioButton("すべて(&A)", grpRange);
  rdoRangeAll->setChecked(true);
  rdoRangeSelect = new QRadioButton("ページ指定(&G)", grpRange);
  txtRangeFrom = new TovNumEdit(grpRange);
  lblRangeTo = new QLabel("～", grpRange);
  txtRangeTo = new TovNumEdit(grpRange);
  for (QWidget* w : std::initializer_list<QWidget*>{rdoRangeAll, rdoRangeSelect, txtRangeFrom, lblRangeTo, txtRangeTo}) {
    rangeLayout->addWidget(w);
  }
  root->addWidget(grpRange);

  auto* grpFont = new QGroupBox(" フォント ", this);
  auto* fontLayout = new QHBoxLayout(grpFont);
  lstFontName = new QListWidget(grpFont);
  txtFontSize = new TovNumEdit(grpFont);
  txtFontSize->setMaxLength(kMaxFontSizeLength);
  fontLayout->addWidget(lstFontName, 1);
  fontLayout->addWidget(new QLabel("サイズ", grpFont));
  fontLayout->addWidget(txtFontSize);
  fontLayout->addWidget(new QLabel("pt.", grpFont));
  root->addWidget(grpFont);

  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton("印刷", this);
  btnOk->setDefault(true);
  btnCancel = new QPushButton("キャンセル", this);
  btnPreview = new QPushButton("プレビュー", this);
  btnHelp = new QPushButton("ヘルプ", this);
  buttons->addStretch();
  for (QPushButton* b : {btnOk, btnCancel, btnPreview, btnHelp}) buttons->addWidget(b);
  root->addLayout(buttons);

  // Called once before connecting to set the initial enabling; later, toggled on All fires for
  // either choice, since picking Page Range clears All.
  RangeChange();
  connect(rdoRangeAll, &QRadioButton::toggled, this, &TfrmPrint::RangeChange);
  connect(txtCopies, &QLineEdit::textChanged, this, &TfrmPrint::CopiesChange);
  connect(txtRangeFrom, &QLineEdit::textChanged, this, &TfrmPrint::CopiesChange);
  connect(txtRangeTo, &QLineEdit::textChanged, this, &TfrmPrint::CopiesChange);
  connect(cmbPrinterName, &QComboBox::activated, this, &TfrmPrint::SelectPrinter);
  connect(rdoPortrait, &QRadioButton::clicked, this, &TfrmPrint::grpOrientationClick);
  connect(rdoLandscape, &QRadioButton::clicked, this, &TfrmPrint::grpOrientationClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmPrint::btnOkClick);
  connect(btnPreview, &QPushButton::clicked, this, &TfrmPrint::btnPreviewClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, &TfrmPrint::btnHelpClick);
  connect(btnProperty, &QPushButton::clicked, this, &TfrmPrint::btnPropertyClick);

  QStringList fonts = QFontDatabase::families();
  lstFontName->addItems(fonts);
  cmbPrinterName->addItems(PrinterNames());
  // Selecting the current printer also sets the copies range to its maximum.
  SelectPrinter(PrinterIndex());
}

void TfrmPrint::SelectPrinter(int index) {
  SetPrinterIndex(index);
  RefreshPrinter();
  // The combo shows PrinterIndex() after the change rather than the index asked for, so it follows
  // whatever SetPrinterIndex accepted.
  cmbPrinterName->setCurrentIndex(PrinterIndex());
  btnCopies->SetRange(1, Printer().MaxCopies());
}

void TfrmPrint::RangeChange() {
  const bool select = rdoRangeSelect->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{txtRangeFrom, lblRangeTo, txtRangeTo}) w->setEnabled(select);
}

void TfrmPrint::CopiesChange() { chkCollate->setEnabled(txtCopies->AsInteger() > 1); }

void TfrmPrint::ShowSettings() {
  (PrintOption.Orientation == 1 ? rdoLandscape : rdoPortrait)->setChecked(true);
  txtTopMargin->SetInteger(PrintOption.TopMargin);
  txtBottomMargin->SetInteger(PrintOption.BottomMargin);
  txtLeftMargin->SetInteger(PrintOption.LeftMargin);
  txtRightMargin->SetInteger(PrintOption.RightMargin);
  const QList<QListWidgetItem*> found = lstFontName->findItems(Q(PrintOption.FontName), Qt::MatchExactly);
  // A font not installed leaves no item selected, and StoreSettings then keeps the old FontName.
  if (!found.isEmpty()) lstFontName->setCurrentItem(found.front());
  txtFontSize->SetInteger(PrintOption.FontSize);
}

void TfrmPrint::StoreSettings() const {
  PrintOption.Orientation = rdoLandscape->isChecked() ? 1 : 0;
  PrintOption.TopMargin = txtTopMargin->AsInteger();
  PrintOption.BottomMargin = txtBottomMargin->AsInteger();
  PrintOption.LeftMargin = txtLeftMargin->AsInteger();
  PrintOption.RightMargin = txtRightMargin->AsInteger();
  if (lstFontName->currentItem()) PrintOption.FontName = lstFontName->currentItem()->text().toStdString();
  PrintOption.FontSize = txtFontSize->AsInteger();
}

// Pushes the dialog's printer, orientation, collation and copies to the device before printing or
// previewing.
void TfrmPrint::ApplyPrinterSettings() {
  SelectPrinter(cmbPrinterName->currentIndex());
  SetOrientation(rdoLandscape->isChecked() ? 1 : 0);
  QPrinter& device = QtPrinter();
  const bool collate = chkCollate->isChecked();
  if (Printer().CollateSupported()) device.setCollateCopies(collate);
  if (Printer().CopiesSupported()) {
    // When collation is asked but the printer cannot collate, the device gets one copy and the
    // copies are left to the passes Passes() reports. Position() clamps the typed count, so 0
    // typed gives 1.
    device.setCopyCount(collate && !Printer().CollateSupported() ? 1 : btnCopies->Position());
  }
  RefreshPrinter();
}

// The copies, collation, printer abilities and page range that PrintedPages gets.
TPrintPassSettings TfrmPrint::Passes() const {
  return {txtCopies->AsInteger(),        chkCollate->isChecked(),   Printer().CollateSupported(),
          Printer().CopiesSupported(),   rdoRangeSelect->isChecked(), txtRangeFrom->AsInteger(),
          txtRangeTo->AsInteger()};
}

bool TfrmPrint::FontSizeValid() {
  // The printer would get a size of 0 and print nothing readable.
  bool isNumber = false;
  // toInt fails on any non-integer text such as "12a" or an empty box; 0 and negatives are refused
  // by the size check.
  int size = txtFontSize->text().toInt(&isNumber);
  if (isNumber && size >= 1) return true;
  txtFontSize->setFocus();
  MsgBox("フォントサイズには1以上の数値を入力して下さい。", MB_ICONWARNING);
  return false;
}

bool TfrmPrint::MarginsValid() {
  // Margins are measured against the sheet the job will go to.
  SelectPrinter(cmbPrinterName->currentIndex());
  SetOrientation(rdoLandscape->isChecked() ? 1 : 0);
  RefreshPrinter();
  // The margins must leave a positive body width and height on the selected sheet.
  if (Printer().BodyWidth(txtLeftMargin->AsInteger(), txtRightMargin->AsInteger()) > 0 &&
      Printer().BodyHeight(txtTopMargin->AsInteger(), txtBottomMargin->AsInteger()) > 0) {
    return true;
  }
  txtLeftMargin->setFocus();
  MsgBox("余白が大きすぎて印刷する範囲がありません。余白を小さくして下さい。", MB_ICONWARNING);
  return false;
}

void TfrmPrint::btnOkClick() {
  bool isNumber = false;
  int copies = txtCopies->text().toInt(&isNumber);
  // A non-number counts as 1, so only a numeric count above the printer's maximum stops here. The
  // checks run copies, font size, margins, and the first failure keeps focus on its box.
  if ((isNumber ? copies : 1) > Printer().MaxCopies()) {
    txtCopies->setFocus();
    MsgBox("印刷部数の値を小さくして下さい。", MB_ICONWARNING);
    return;
  }
  if (!FontSizeValid() || !MarginsValid()) return;
  // state_ tells PrintWithDialog which button accepted the dialog.
  state_ = psPrint;
  accept();
}

void TfrmPrint::btnPreviewClick() {
  if (!FontSizeValid() || !MarginsValid()) return;
  state_ = psPreview;
  accept();
}

void TfrmPrint::btnHelpClick() {
  btnHelp->setFocus();
  // A synthetic F1 on the focused button lets the help-context property open the print help, as a
  // real F1 would.
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QCoreApplication::sendEvent(btnHelp, &f1);
}

void TfrmPrint::btnPropertyClick() {
  SelectPrinter(cmbPrinterName->currentIndex());
  SetOrientation(rdoLandscape->isChecked() ? 1 : 0);
  QPageSetupDialog setup(&QtPrinter(), this);
  // The page setup may change the printer, so it is selected again to refresh the copies range and
  // the combo.
  if (setup.exec() == QDialog::Accepted) SelectPrinter(PrinterIndex());
}

void TfrmPrint::grpOrientationClick() {
  SetOrientation(rdoLandscape->isChecked() ? 1 : 0);
  RefreshPrinter();
}

void BeginPrintJob() {
  // The body is laid out on the printer the text is measured on; a printer
  // never described would give a body of no size, one character per page.
  RefreshPrinter();
  TJobState& state = Job();
  state.measure = std::make_unique<TQtTextMeasure>(QtPrinter());
  state.job = std::make_unique<TPrintJob>(PrintData(), Printer(), *state.measure);
  // Runs only after the measure and the job both exist, since the job is built on them.
  state.job->Begin();
}

void PrintLines(const std::string& title, const std::vector<std::string>& lines, bool restart) {
  if (!Job().job) throw TovPrintdataError("印刷が開始されていません。");
  Job().job->PrintLines(title, lines, restart, LayoutSettings());
}

void EndPrintJob() {
  if (!Job().job) throw TovPrintdataError("印刷が開始されていません。");
  Job().job->End();
}

void PrintPages(const TfrmPrint& form) {
  // Cancelling the PDF file choice returns without printing and without an error.
  if (PrintsToPdf() && !ChoosePdfFile(form.Title())) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QPrinter& device = QtPrinter();
  // Margins are measured from the paper's edge but drawing starts at the printable area: if the
  // left margin converts to 236 pixels and OffsetLeft is 100, drawing starts 136 pixels in; a
  // margin inside the unprintable edge gives 0.
  const QPointF origin(std::max(0, Printer().MMToPixelX(PrintOption.LeftMargin) - Printer().OffsetLeft()),
                       std::max(0, Printer().MMToPixelY(PrintOption.TopMargin) - Printer().OffsetTop()));
  device.setDocName(Q(kJobTitlePrefix + form.Title()));
  device.setCreator(Q(kJobTitlePrefix + form.Title()));
  QPainter painter;
  try {
    if (!painter.begin(&device)) throw std::runtime_error("印刷を開始できませんでした。");
    bool first = true;
    for (int index : PrintedPages(form.Passes(), PrintData().PageCount())) {
      // newPage comes only between pages, so no blank sheet precedes the first.
      if (!first && !device.newPage()) throw std::runtime_error("印刷を続けられませんでした。");
      first = false;
      DrawPrintPage(painter, PrintData().Pages(index), origin);
    }
    painter.end();
  } catch (...) {
    device.abort();
    if (painter.isActive()) painter.end();
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
}

// A loop over the states dialog, preview and done; nothing happens without a render routine.
void PrintWithDialog(const std::string& title, const TPrintRender& render) {
  if (!render) return;
  TfrmPrint::TPrintState state = TfrmPrint::psDialog;
  std::unique_ptr<TfrmPrint> form;
  while (state != TfrmPrint::psDone) {
    if (state == TfrmPrint::psDialog) {
      form = std::make_unique<TfrmPrint>(PrintOwnerWindow(), title);
      form->ShowSettings();
      // Done is set before exec, so Cancel or closing the window ends the loop; only the Print and
      // Preview buttons change it.
      form->SetState(TfrmPrint::psDone);
      if (form->exec() == QDialog::Accepted) {
        // Settings are applied and stored only on accept, for Print and Preview alike.
        form->ApplyPrinterSettings();
        form->StoreSettings();
        if (form->State() == TfrmPrint::psPrint) {
          // The pages are rendered fresh before each print, from the settings just stored.
          render(*form);
          PrintPages(*form);
        }
      }
      state = form->State() == TfrmPrint::psPreview ? TfrmPrint::psPreview : TfrmPrint::psDone;
    } else {
      // The preview renders with the form of the last dialog, whose settings were stored on
      // accept.
      render(*form);
      // Print chosen in the preview opens the dialog again rather than printing directly.
      state = ShowPrintPreview() ? TfrmPrint::psDialog : TfrmPrint::psDone;
    }
  }
}

#include "moc_fprint.cpp"
