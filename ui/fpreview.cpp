/*
 * Shows the print preview: a dialog with a toolbar over a scroll area, in which one page of the
 * prepared print data is drawn as an image. state_ holds the current page and zoom and is built
 * from the page count; each toolbar step changes it, then DrawPage redraws the page and enables
 * only the steps state_ still allows. ShowPrintPreview opens the dialog with the print owner
 * window's size and window state, hides that window while the dialog runs and restores it
 * afterwards. It returns true when Print was chosen; the printing itself is left to the caller.
 */
#include "ui/fpreview.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/core/ovoptions.h"
#include "platform/helpviewer.h"
#include "ui/ovimages.h"
#include "ui/ovprinter.h"
#include "ui/ovtoolbar.h"

namespace {
constexpr int kPreviewHelpContext = 12100;
// The screen's resolution when the platform tells none.
constexpr double kDefaultScreenDpi = 96;

enum : int { kIconPreview = 99, kIconPrev = 32, kIconNext = 33, kIconZoomUp = 100,
             kIconZoomDown = 101, kIconExit = 42 };

// The caption and the status tip of a "short|long" hint.
void SetHint(QAction* action, const QString& hint) {
  // Text before the first '|' becomes the tool tip and everything after it the status tip; a hint
  // without '|' gets an empty status tip.
  action->setToolTip(hint.section('|', 0, 0));
  action->setStatusTip(hint.section('|', 1));
}

// Restores the main window whatever happens to the preview, where it was:
// a window shown again is otherwise placed anew by the window system.
class TShownAgain {
 public:
  // A null window is ignored here and in the destructor alike.
  explicit TShownAgain(QWidget* window) : window_(window) {
    if (!window_) return;
    // The geometry is saved before hiding, so restoreGeometry in the destructor brings back
    // position, size and maximized state.
    geometry_ = window_->saveGeometry();
    window_->hide();
  }
  ~TShownAgain() {
    if (!window_) return;
    window_->restoreGeometry(geometry_);
    window_->show();
  }
  // Not copyable, so each guard hides and shows its window exactly once.
  TShownAgain(const TShownAgain&) = delete;
  TShownAgain& operator=(const TShownAgain&) = delete;

 private:
  QWidget* window_;
  QByteArray geometry_;
};
}  // namespace

// The page count is read once here, so the print data must be filled before the dialog is built.
TfrmPreview::TfrmPreview(QWidget* owner) : QDialog(owner), state_(PrintData().PageCount()) {
  setupUi();
  setProperty(platform::kHelpContextProperty, kPreviewHelpContext);
}

void TfrmPreview::setupUi() {
  setWindowTitle("印刷プレビュー");
  setWindowIcon(imgMain().Icon(kIconPreview));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tolCmd = new QToolBar(this);
  tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  auto add = [this](const char* caption, const char* hint, int image) {
    QAction* action = tolCmd->addAction(imgMain().Icon(image), caption);
    SetHint(action, hint);
    SetTextButtonWidths(*tolCmd, {action});
    return action;
  };
  actPrint = add("印刷(&P)", "印刷|ダイアグラムを印刷します。", kImagePrint);
  actPrevPage = add("前頁(&R)", "前頁|前のページを表示します。", kIconPrev);
  actNextPage = add("次頁(&N)", "次頁|次のページを表示します。", kIconNext);
  actZoomUp = add("拡大(&U)", "拡大|印刷イメージを拡大します。", kIconZoomUp);
  actZoomDown = add("縮小(&D)", "縮小|印刷イメージを縮小します。", kIconZoomDown);
  actExit = add("終了(&X)", "終了|プレビュー画面を閉じます。", kIconExit);
  layout->addWidget(tolCmd);
  scrPreview = new QScrollArea(this);
  imgPreview = new QLabel(scrPreview);
  scrPreview->setWidget(imgPreview);
  layout->addWidget(scrPreview, 1);

  // Print and Exit only set the dialog's result, which is all ShowPrintPreview reports.
  connect(actPrint, &QAction::triggered, this, &QDialog::accept);
  connect(actExit, &QAction::triggered, this, &QDialog::reject);
  connect(actNextPage, &QAction::triggered, this, [this] { state_.NextPage(); DrawPage(); });
  connect(actPrevPage, &QAction::triggered, this, [this] { state_.PrevPage(); DrawPage(); });
  connect(actZoomUp, &QAction::triggered, this, [this] { state_.ZoomUp(); DrawPage(); });
  connect(actZoomDown, &QAction::triggered, this, [this] { state_.ZoomDown(); DrawPage(); });
}

void TfrmPreview::DrawPage() {
  // The printer is refreshed first, so the resolution used for scaling matches the current
  // settings.
  RefreshPrinter();
  const TovPrinter& printer = Printer();
  // state_ counts pages from 1 and the print data indexes them from 0; a page number past the
  // count passes no page to PreviewPicture.
  const TPrintPage* page = state_.Page() <= PrintData().PageCount() ? &PrintData().Pages(state_.Page() - 1) : nullptr;
  const TPreviewPicture picture = PreviewPicture(printer, page, PrintOption.LeftMargin, PrintOption.TopMargin);
  // The paper shows at its size on the screen times the zoom; the picture
  // is replayed from printer pixels, scaled as a whole.
  const QScreen* screen = QApplication::primaryScreen();
  const double screenDpi = screen ? screen->logicalDotsPerInchY() : kDefaultScreenDpi;
  // Printer pixels become screen pixels: at 96 dpi on screen, 600 dpi on the printer and zoom 1,
  // scale is 0.16, so a picture 4960 pixels wide becomes an image 794 pixels wide. std::max keeps
  // a zero printer resolution from dividing by zero.
  const double scale = screenDpi / std::max(1, printer.ResolutionY()) * state_.Zoom();
  const QSize size(qRound(picture.Width * scale), qRound(picture.Height * scale));
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The painter maps the picture's full extent onto the rounded image size, so the page fills the
  // image exactly despite the rounding.
  painter.scale(static_cast<double>(size.width()) / picture.Width, static_cast<double>(size.height()) / picture.Height);
  ReplayPage(painter, picture.Picture);
  painter.end();
  imgPreview->setPixmap(QPixmap::fromImage(image));
  // The label takes the image's size so the scroll area can scroll over the whole page.
  imgPreview->resize(size);
  actNextPage->setEnabled(state_.CanNextPage());
  actPrevPage->setEnabled(state_.CanPrevPage());
  actZoomUp->setEnabled(state_.CanZoomUp());
  actZoomDown->setEnabled(state_.CanZoomDown());
}

bool ShowPrintPreview() {
  QWidget* main = PrintOwnerWindow();
  TfrmPreview preview(main);
  // The first page is drawn before exec, so the dialog opens with its image and button states
  // already set.
  preview.DrawPage();
  if (main) {
    preview.setWindowState(main->windowState());
    preview.setGeometry(main->geometry());
  }
  // Declared after preview, so it is destroyed first: the main window comes back while the preview
  // still exists, also when exec ends by an exception.
  TShownAgain shown(main);
  return preview.exec() == QDialog::Accepted;
}

#include "moc_fpreview.cpp"
