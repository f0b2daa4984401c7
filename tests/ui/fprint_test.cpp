/*
 * Drives the print dialog, the preview window, the printer layout and the support window, and
 * checks what reaches the page by reading PDFs back with the pdfinfo, pdftotext and pdftoppm
 * command-line tools. Each test runs with the fixture's scripted dialogs, which answer file
 * dialogs from a queue and record message boxes, and with WhenShown callbacks that operate a form
 * once it appears. PrintWithDialog takes a title and a render callback, and the tests render
 * through BeginPrintJob, PrintLines or the page canvas, then EndPrintJob. The print options and
 * the tab width are reset before each test because several tests compute positions or layouts from
 * them.
 */
#include "ui/fprint.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/core/fmainactcore.h"
#include "app/core/ovoptions.h"
#include "platform/dialogs.h"
#include "tests/platform/whenshown.h"
#include "ui/fpreview.h"
#include "ui/fsupport.h"
#include "ui/ovprinter.h"
#include "ui/ovstdctl.h"
#include "ui/uiregister.h"
#include "ui/zarurctl.h"
#include "test_main_window.h"

namespace {
using testing_support::WhenShown;

// Picks the last printer entry, which these tests use as PDF output; the PDF's file name then
// comes from the file dialog answer queued on the fixture's dialogs.
void SelectPdf(TfrmPrint& form) { form.cmbPrinterName->setCurrentIndex(form.cmbPrinterName->count() - 1); }

// The next print dialog prints to the PDF file.
void PrintToPdfWhenShown() {
  WhenShown<TfrmPrint>([](TfrmPrint& form) {
    SelectPdf(form);
    form.btnOk->click();
  });
}

// Waits for the program to finish and returns only its standard output, so a tool that is missing
// or fails yields an empty string and the expectation that reads it fails with that output
// printed.
QString RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished();
  return QString::fromUtf8(process.readAllStandardOutput());
}

class Printing : public testing::Test {
 protected:
  void SetUp() override {
    // Resets the print options so each test starts from the same margins and font size; the first
    // test checks that FontSize is still 10 after the dialog has run.
    PrintOption = {0, 20, 20, 20, 20, "IPAGothic", 10};
    // Four is the tab width the tabs test varies per case; it is set here so the other tests lay
    // out tabs the same way.
    main.prop->Caret().SetTabSpaceCount(4);
  }
  platform::ScopedScriptedDialogs dialogs;
  QTemporaryDir dir;
  TTestMainWindow main;
};

// Two parts, the second long enough for two pages.
void RenderTwoParts(TfrmPrint&) {
  BeginPrintJob();
  PrintLines("first", {"日本語の本文です。", "\tindented"}, true);
  // Eighty rows need two pages, so together with the first part's single page the job has three.
  std::vector<std::string> many(80, "line of the second part");
  PrintLines("second", many, true);
  EndPrintJob();
}

TEST_F(Printing, PrintsAPdfThroughTheDialog) {
  const QString path = dir.filePath("out.pdf");
  dialogs->QueueFile(path.toStdString());
  PrintToPdfWhenShown();
  // PrintWithDialog shows the print dialog, which the WhenShown callback sends to the PDF printer
  // with the queued path.
  PrintWithDialog("Report", RenderTwoParts);
  ASSERT_EQ(dialogs->files.size(), 1u);
  const QString info = RunTool("pdfinfo", {path});
  // Three pages: one for the first part and two for the eighty rows of the second.
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\b"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+ORV - Report"))) << info.toStdString();
  // pdftotext separates pages with form feeds, so index 0 is the first part's page and index 2 the
  // second part's last page.
  const QStringList pages = RunTool("pdftotext", {"-layout", path, "-"}).split('\f');
  ASSERT_GE(pages.size(), 3);
  EXPECT_TRUE(pages[0].contains("日本語の本文です。")) << pages[0].toStdString();
  EXPECT_TRUE(pages[0].contains("first"));
  // The last line of each page is its page number; page index 2 ends in 2, not 3, because
  // numbering starts again with the second part, whose second page it is.
  EXPECT_TRUE(pages[0].contains(QRegularExpression("\\n\\s*1\\s*$"))) << pages[0].toStdString();
  EXPECT_TRUE(pages[2].contains(QRegularExpression("\\n\\s*2\\s*$"))) << pages[2].toStdString();
  EXPECT_EQ(PrintOption.FontSize, 10);
}

TEST_F(Printing, TheDialogRefusesTooManyCopiesAndABadFontSize) {
  struct Case {
    QString copies, size, message;
  } cases[] = {{"1000", "10", "印刷部数の値を小さくして下さい。"},
               {"1", "0", "フォントサイズには1以上の数値を入力して下さい。"},
               {"1", "", "フォントサイズには1以上の数値を入力して下さい。"}};
  for (const Case& c : cases) {
    dialogs->messages.clear();
    TfrmPrint form(nullptr, "x");
    form.ShowSettings();
    SelectPdf(form);
    form.txtCopies->setText(c.copies);
    form.txtFontSize->setText(c.size);
    form.btnOk->click();
    // The copies case presses only OK; the font-size cases press OK and then Preview, each refusal
    // adding its own message, and the first must be the font-size text.
    if (c.copies == "1") form.btnPreview->click();
    ASSERT_EQ(dialogs->messages.size(), c.copies == "1" ? 2u : 1u);
    EXPECT_EQ(QString::fromStdString(dialogs->messages[0].text), c.message);
    // A result of 0 means the dialog was never accepted.
    EXPECT_EQ(form.result(), 0);
  }
}

// Margins that leave no body would make the job loop without end.
TEST_F(Printing, TheDialogRefusesMarginsThatLeaveNoBody) {
  const QString refused = "余白が大きすぎて印刷する範囲がありません。余白を小さくして下さい。";
  // The same 130 mm side margins are refused in portrait and accepted in landscape, where the page
  // is wider; margins of -999 on every side are accepted too.
  struct Case {
    int left, right, top, bottom;
    bool landscape, accepted;
  } cases[] = {{130, 130, 20, 20, false, false}, {130, 130, 20, 20, true, true}, {20, 20, 150, 150, false, false},
               {999, 0, 0, 0, false, false},     {-999, -999, -999, -999, false, true}, {20, 20, 20, 20, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " " << c.right << " " << c.top << " " << c.bottom << " " << c.landscape);
    dialogs->messages.clear();
    TfrmPrint form(nullptr, "x");
    form.ShowSettings();
    SelectPdf(form);
    (c.landscape ? form.rdoLandscape : form.rdoPortrait)->setChecked(true);
    form.txtLeftMargin->SetInteger(c.left);
    form.txtRightMargin->SetInteger(c.right);
    form.txtTopMargin->SetInteger(c.top);
    form.txtBottomMargin->SetInteger(c.bottom);
    form.btnPreview->click();
    if (c.accepted) {
      EXPECT_TRUE(dialogs->messages.empty());
      EXPECT_EQ(form.result(), QDialog::Accepted);
      continue;
    }
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(QString::fromStdString(dialogs->messages[0].text), refused);
    EXPECT_EQ(form.result(), 0);
    // A refused setting blocks OK as well as Preview: pressing OK adds a second message.
    form.btnOk->click();
    EXPECT_EQ(dialogs->messages.size(), 2u);
  }
}

TEST_F(Printing, CollateIsOfferedAboveOneCopyAndTheRangeOnlyWhenChosen) {
  TfrmPrint form(nullptr, "x");
  EXPECT_FALSE(form.chkCollate->isEnabled());
  form.txtCopies->setText("2");
  EXPECT_TRUE(form.chkCollate->isEnabled());
  EXPECT_FALSE(form.txtRangeFrom->isEnabled());
  form.rdoRangeSelect->setChecked(true);
  EXPECT_TRUE(form.txtRangeTo->isEnabled());
}

TEST_F(Printing, PreviewZoomsInStepsHidesTheMainWindowAndPrintsFromTheDialog) {
  main.show();
  // A known position, so the last check shows that the main window comes back where it stood, not
  // where the preview was moved.
  const QPoint place(123, 77);
  main.move(place);
  const QRect before = main.frameGeometry();
  const QString path = dir.filePath("preview.pdf");
  dialogs->QueueFile(path.toStdString());
  bool hidden = false;
  WhenShown<TfrmPrint>([&](TfrmPrint& form) {
    SelectPdf(form);
    form.btnPreview->click();
    WhenShown<TfrmPreview>([&](TfrmPreview& preview) {
      // Recorded while the preview is up: the main window must be hidden then and visible again
      // once PrintWithDialog returns.
      hidden = !main.isVisible();
      preview.move(place + QPoint(40, 30));  // the user moves the preview
      EXPECT_FALSE(preview.actPrevPage->isEnabled());
      EXPECT_TRUE(preview.actNextPage->isEnabled());
      // Four steps up reach the top zoom of 2.0, where Zoom Up disables itself; six steps down
      // then reach the bottom of 0.5, where Zoom Down does.
      for (int i = 0; i < 4; ++i) preview.actZoomUp->trigger();
      EXPECT_DOUBLE_EQ(preview.State().Zoom(), 2.0);
      EXPECT_FALSE(preview.actZoomUp->isEnabled());
      for (int i = 0; i < 6; ++i) preview.actZoomDown->trigger();
      EXPECT_DOUBLE_EQ(preview.State().Zoom(), 0.5);
      EXPECT_FALSE(preview.actZoomDown->isEnabled());
      EXPECT_FALSE(preview.imgPreview->pixmap().isNull());
      // The print dialog this leads to is handled by PrintToPdfWhenShown, which writes the PDF to
      // the queued path.
      preview.actPrint->trigger();
      PrintToPdfWhenShown();
    });
  });
  PrintWithDialog("Preview", RenderTwoParts);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.frameGeometry(), before) << "the main window reappears where it was";
  EXPECT_TRUE(QFileInfo::exists(path));
}

// A job begun before any dialog described the printer lays out on the
// printer itself: short lines take one page, each line one row.
TEST_F(Printing, AJobBegunWithoutTheDialogLaysOutOnThePrinter) {
  BeginPrintJob();
  PrintLines("t", {"CREATE TABLE S.T", "(A INTEGER)"}, true);
  EndPrintJob();
  ASSERT_EQ(PrintData().PageCount(), 1);
  std::vector<std::string> texts;
  for (const TPrintItem& item : PrintData().Pages(0).Items) texts.push_back(item.Text);
  // Items come in order: the part title, the page number, then one item per printed line.
  EXPECT_EQ(texts, (std::vector<std::string>{"t", "1", "CREATE TABLE S.T", "(A INTEGER)"}));
  // The page width comes from the printer itself, since no dialog has described one.
  EXPECT_GT(Printer().PageWidth(), 0);
}

TEST_F(Printing, TabsReachTheTabWidthOfTheEditorSettings) {
  // Each case expects the tab expanded to the next tab stop: "a" takes column 0, so width 2 leaves
  // one space, width 4 three and width 8 seven.
  const struct {
    int width;
    std::string row;
  } cases[] = {{2, "a x"}, {4, "a   x"}, {8, "a       x"}};
  // The last printer name, the same entry SelectPdf picks in the dialog.
  SetPrinterIndex(static_cast<int>(PrinterNames().size()) - 1);
  RefreshPrinter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    main.prop->Caret().SetTabSpaceCount(c.width);
    BeginPrintJob();
    PrintLines("tabs", {"a\tx"}, true);
    EndPrintJob();
    ASSERT_GE(PrintData().PageCount(), 1);
    std::vector<std::string> texts;
    for (const TPrintItem& item : PrintData().Pages(0).Items)
      if (item.Kind == TPrintItemKind::Text) texts.push_back(item.Text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.row), texts.end()) << testing::PrintToString(texts);
  }
}

TEST_F(Printing, SupportWindowCopiesItsReportAndIsRegisteredForTheHelpMenu) {
  // Handlers are cleared first so the check sees only what RegisterUi adds.
  ClearActionHandlers();
  SetPrintOwner(nullptr);
  RegisterUi(main);
  EXPECT_NE(ActionHandler("actHelpSupport"), nullptr);
  EXPECT_EQ(PrintOwner(), &main);
  ClearActionHandlers();
  SetControlOptionsWindow(nullptr);  // the test's window goes with the test

  std::vector<std::string> report = SupportReport();
  ASSERT_GE(report.size(), 7u);
  // The third report line holds the path of the running program.
  EXPECT_EQ(report[2], "  プログラムのパス   : " + QCoreApplication::applicationFilePath().toStdString());
  TfrmSupport form(nullptr, report);
  form.actCopy->trigger();
  // Copy puts the report on the clipboard as text and reports it with a single message.
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("【Orvanto情報】\n  バージョン         : 1.0.0"));
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].text, "クリップボードに出力しました。");
}

TEST_F(Printing, SupportPrintsItsReportAndReportsAFailure) {
  TfrmSupport form(nullptr, {"【Orvanto情報】", "  OS                 : テスト"});
  const QString path = dir.filePath("support.pdf");
  struct Case {
    QString path;
    bool written;
  } cases[] = {{path, true}, {dir.filePath("missing/folder/x.pdf"), false}};
  // The second path lies in folders that do not exist, so writing fails and one message reports
  // it; the first case writes the file read back below.
  for (const Case& c : cases) {
    dialogs->messages.clear();
    dialogs->QueueFile(c.path.toStdString());
    PrintToPdfWhenShown();
    form.actPrint->trigger();
    EXPECT_EQ(QFileInfo::exists(c.path), c.written);
    EXPECT_EQ(dialogs->messages.size(), c.written ? 0u : 1u);
  }
  const QString text = RunTool("pdftotext", {path, "-"});
  EXPECT_TRUE(text.contains("サポート情報")) << text.toStdString();
  EXPECT_TRUE(text.contains("テスト")) << text.toStdString();
}

// A black square one inch wide at the body's top left, and a line across
// the body below it, recorded in printer pixels.
void RecordSquare() {
  BeginPrintJob();
  // One inch in printer pixels, taken from the vertical resolution and used on both axes.
  const int inch = Printer().ResolutionY();
  TPrintCanvas& canvas = PrintData().Canvas();
  canvas.Brush.Color = kPrintBlack;
  canvas.Rectangle({0, 0, inch, inch});
  // A pen a tenth of an inch wide, so the line is thick enough to sample at its centre.
  canvas.Pen.Width = inch / 10;
  canvas.Line(0, 2 * inch, 3 * inch, 2 * inch);
  EndPrintJob();
}

// The thresholds leave a gap between dark and light, so a sample on a blurred edge passes neither;
// the tests' sample points keep away from edges.
bool IsDark(QRgb pixel) { return qGray(pixel) < 64; }
bool IsLight(QRgb pixel) { return qGray(pixel) > 192; }

TEST_F(Printing, ThePreviewReplaysThePageScaledFromPrinterPixels) {
  SetPrinterIndex(static_cast<int>(PrinterNames().size()) - 1);
  RefreshPrinter();
  RecordSquare();
  const TovPrinter& p = Printer();
  const int inch = p.ResolutionY();
  // Position of the body's top left in page pixels: the margin or the printer's offset, whichever
  // is larger, plus 50, where the test expects the page to start inside the preview image.
  const double left = 50 + std::max(p.MMToPixelX(PrintOption.LeftMargin), p.OffsetLeft());
  const double top = 50 + std::max(p.MMToPixelY(PrintOption.TopMargin), p.OffsetTop());
  TfrmPreview preview(&main);
  int width = 0;
  for (int step = 0; step < 2; ++step) {
    preview.DrawPage();
    const QImage image = preview.imgPreview->pixmap().toImage();
    // The image is taken to span the physical page width plus 150 printer pixels, so this ratio
    // maps printer pixels to image pixels at any zoom.
    const double scale = static_cast<double>(image.width()) / (p.PhysicalWidth() + 150);
    auto at = [&](double x, double y) { return image.pixel(qRound(x * scale), qRound(y * scale)); };
    EXPECT_TRUE(IsDark(at(left + inch / 2, top + inch / 2)));
    EXPECT_TRUE(IsLight(at(left + inch * 3 / 2, top + inch / 2)));
    EXPECT_TRUE(IsLight(at(left + inch / 2, top + inch * 3 / 2)));
    EXPECT_TRUE(IsDark(at(left + inch, top + 2 * inch)));  // the wide pen's line
    // A point outside the page shows the window's button colour, and a point just right of the
    // page the grey the preview paints there.
    EXPECT_EQ(at(25, 25), QApplication::palette().color(QPalette::Button).rgb());
    EXPECT_EQ(at(50 + p.PhysicalWidth() + 25, p.PhysicalHeight() / 2), qRgb(0x80, 0x80, 0x80));
    // The first pass records the width, then zooms up twice; the second pass expects an image 1.5
    // times as wide.
    if (step == 0) {
      width = image.width();
      preview.actZoomUp->trigger();
      preview.actZoomUp->trigger();
    } else {
      EXPECT_NEAR(image.width(), width * 1.5, 1);
    }
  }
}

TEST_F(Printing, PensAndBrushesReachThePrintedPage) {
  const QString path = dir.filePath("square.pdf");
  dialogs->QueueFile(path.toStdString());
  PrintToPdfWhenShown();
  // The callback ignores the form and records the square on the job.
  PrintWithDialog("Square", [](TfrmPrint&) { RecordSquare(); });
  constexpr int kDpi = 50;
  RunTool("pdftoppm", {"-r", QString::number(kDpi), "-png", "-singlefile", path, dir.filePath("square")});
  const QImage image(dir.filePath("square.png"));
  ASSERT_FALSE(image.isNull());
  // The PDF is rendered from its corner, so the body starts one margin in: a margin of M mm is M /
  // 25.4 × 50 pixels, about 39 for 20 mm; the same offset is used for y.
  const double margin = PrintOption.LeftMargin / 25.4 * kDpi;
  auto at = [&](double inchX, double inchY) {
    return image.pixel(qRound(margin + inchX * kDpi), qRound(margin + inchY * kDpi));
  };
  // (1.5, 0.5) lies right of the square and (1.0, 1.5) between the square and the line, so both
  // must stay light.
  EXPECT_TRUE(IsDark(at(0.5, 0.5)));
  EXPECT_TRUE(IsLight(at(1.5, 0.5)));
  EXPECT_TRUE(IsDark(at(1.0, 2.0)));
  EXPECT_TRUE(IsLight(at(1.0, 1.5)));
}

}  // namespace
