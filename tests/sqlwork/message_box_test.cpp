// Long messages in their real boxes: a refusal naming the statement that
// waited and the session holding its lock wraps and shows every word on
// the screen; a text longer than the screen (a question, a refusal around
// a statement of 10,000 characters) shows its start and its end at once,
// cut in the middle, and its button shows it whole, with its buttons on
// the screen; a word wider than the box wraps inside itself; a box made
// larger lets its text follow.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/qtdialogs.h"
#include "standin/symfoware/session/standin.h"
#include "standin/symfoware/access/tablelock.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "tests/standin/session_script.h"

namespace {

// The server's wait for a table lock, cut short for the tests.
constexpr int kLockWaitMillis = 50;
constexpr int kLookMillis = 5;
constexpr int kManyLines = 300;
constexpr int kLongLineRepeats = 15;
constexpr int kLongWordRepeats = 20;
constexpr size_t kLongStatement = 10000;
// What a failure shows of a long text.
constexpr int kShownHead = 500;

// What the shown box looked like, in global coordinates.
struct TShownBox {
  QString text;
  QRect screen;
  QRect frame;
  QRect viewport;            // the text's visible area
  QRect words;               // where the looked-for words stand
  QRect grownViewport;       // the visible area once the box is maximised
  std::vector<QRect> buttons;
  bool scrolls = false;
  bool cutAcross = true;     // the text wider than its visible area
  bool inked = false;        // the words drawn where they stand
  bool cut = false;          // the text cut, its button there to show it whole
  QString whole;             // what that button shows
};

// Clicks the button that shows the box's text whole; what it shows.
QString WholeTextOf(QPushButton& button) {
  QString whole;
  QTimer::singleShot(0, [&] {
    auto* dialog = QApplication::activeModalWidget();
    auto* view = dialog ? dialog->findChild<QPlainTextEdit*>("memWholeText") : nullptr;
    if (view) whole = view->toPlainText();
    if (dialog) QTest::keyClick(dialog, Qt::Key_Escape);
  });
  QTest::mouseClick(&button, Qt::LeftButton);
  return whole;
}

// Where `words` stand in the label as it wraps its text (between words,
// and inside a word wider than the label), in global coordinates; empty
// when the label does not hold them.
QRect WordsRect(const QLabel& label, const QString& words) {
  QString lines = label.text();
  lines.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  const qsizetype at = lines.indexOf(words);
  if (at < 0) return {};
  const QRect inside = label.contentsRect();
  QTextLayout layout(lines, label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(inside.width());
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  const auto end = static_cast<int>(at + words.size());
  const QTextLine first = layout.lineForTextPosition(static_cast<int>(at));
  const QTextLine last = layout.lineForTextPosition(end);
  if (!first.isValid() || !last.isValid()) return {};
  QRectF rect(first.cursorToX(static_cast<int>(at)), first.y(), 0, last.y() + last.height() - first.y());
  if (first.lineNumber() == last.lineNumber()) {
    rect.setRight(last.cursorToX(end));
  } else {
    rect.setLeft(0);
    rect.setRight(inside.width());
  }
  return QRect(label.mapToGlobal(inside.topLeft() + rect.topLeft().toPoint()), rect.size().toSize());
}

// Whether the label draws anything within `rect` (global coordinates):
// words said to stand there are seen there.
bool Inked(QLabel& label, const QRect& rect) {
  const QRect inside(label.mapFromGlobal(rect.topLeft()), rect.size());
  if (inside.isEmpty()) return false;
  const QImage image = label.grab(inside).toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != image.pixel(0, 0)) return true;
  return false;
}

// Looks at the first message box shown while `show` runs, maximises it,
// and closes it with its first button.
TShownBox LookAtBox(const QString& words, const std::function<void()>& show) {
  std::unique_ptr<platform::DialogSeam> scripted = platform::SetDialogs(platform::MakeQtDialogs());
  TShownBox shown;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !shown.text.isEmpty()) return;
    auto* scroll = box->findChild<QScrollArea*>("scrMessageText");
    auto* label = scroll ? qobject_cast<QLabel*>(scroll->widget()) : nullptr;
    if (!label) return;
    shown.text = box->text();
    shown.screen = box->screen()->availableGeometry();
    shown.frame = box->frameGeometry();
    const QWidget* port = scroll->viewport();
    shown.viewport = QRect(port->mapToGlobal(QPoint(0, 0)), port->size());
    shown.words = WordsRect(*label, words);
    shown.inked = Inked(*label, shown.words);
    shown.scrolls = scroll->verticalScrollBar()->maximum() > 0;
    auto* whole = box->findChild<QPushButton*>("btnWholeText");
    shown.cut = whole && whole->isVisible() && shown.screen.contains(QRect(whole->mapToGlobal(QPoint(0, 0)), whole->size()));
    if (shown.cut) shown.whole = WholeTextOf(*whole);
    shown.cutAcross = label->width() > port->width() || scroll->horizontalScrollBar()->maximum() > 0;
    for (QAbstractButton* button : box->buttons())
      shown.buttons.push_back(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    box->showMaximized();
    QCoreApplication::processEvents();
    shown.grownViewport = QRect(port->mapToGlobal(QPoint(0, 0)), port->size());
    box->buttons().front()->click();
  });
  look.start(kLookMillis);
  show();
  look.stop();
  platform::SetDialogs(std::move(scripted));
  return shown;
}

class MessageBoxes : public testing_sqlwork::SQLWindow {};

TEST_F(MessageBoxes, LongTextsWrapFitTheScreenAndFollowTheBox) {
  TfrmObject* connection = Logon();
  for (const char* sql : {"CREATE SCHEMA SALES", "CREATE TABLE SALES.CUSTOMER (CUST_ID INTEGER, ZIP CHAR(8))",
                          "INSERT INTO SALES.CUSTOMER VALUES (1, '100-0001')", "COMMIT"})
    connection->ExecSQL(sql);
  const std::string holderName = "利用者 ADMIN (プログラム sqlwork_tests/sqlwork_tests, プロセスID " +
                                 std::to_string(::getpid()) + ")";
  std::string many;
  for (int i = 1; i <= kManyLines; ++i) many += "ALTER TABLE SALES.CUSTOMER ADD COLUMN_NUMBER_" + std::to_string(i) + "\r\n";
  many += "の文を実行します。よろしいですか？";

  // A statement that waits for the lock a second session holds.
  const auto waitForLock = [&](const std::string& statement) {
    symfoware::SetTableLockWaitForTests(kLockWaitMillis);
    auto holder = symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
    holder->Database().transaction();
    testing_odbc::RunDdl(*holder, "LOCK TABLE SALES.CUSTOMER IN EXCLUSIVE MODE");
    TfrmSQL* form = OpenFromMain();
    ASSERT_NE(form, nullptr);
    SetText(*form, statement);
    form->actExecExecute(nullptr);
    holder->Database().rollback();
    symfoware::SetTableLockWaitForTests(-1);
  };
  const std::string update = "UPDATE SALES.CUSTOMER SET ZIP = '100-0002' WHERE CUST_ID = 1";
  // Statements of 10,000 characters: one word, and many short lines.
  const std::string longWord = update + " AND ZIP <> '" + std::string(kLongStatement, 'X') + "'";
  std::string longLines = update;
  while (longLines.size() < kLongStatement) longLines += "\r\n  AND ZIP <> 'X'";

  struct Case {
    const char* name;
    QString words;   // must be readable at once
    bool cut;        // the text too long for the screen
    std::function<void()> show;
  };
  const Case cases[] = {
      {"the lock-wait refusal names the session holding the lock", QString::fromStdString(holderName), false,
       [&] { waitForLock(update); }},
      {"the refusal of a statement of one long word", QString::fromStdString(holderName), true,
       [&] { waitForLock(longWord); }},
      {"the refusal of a statement of many lines", QString::fromStdString(holderName), true,
       [&] { waitForLock(longLines); }},
      {"a question longer than the screen", QStringLiteral("の文を実行します。"), true,
       [&] { MsgBox(many, MB_YESNO | MB_ICONQUESTION); }},
      {"one long line of words", QStringLiteral("END_OF_LINE"), false, [&] {
         std::string line;
         for (int i = 0; i < kLongLineRepeats; ++i) line += "待っていた文: UPDATE SALES.CUSTOMER SET ZIP = '100-0002' ";
         MsgBox(line + "END_OF_LINE", MB_ICONWARNING);
       }},
      {"one word wider than the box", QStringLiteral("END_OF_PATH"), false, [&] {
         // Letters, digits and underscores: no place to break between them.
         std::string word = "ファイルを開けません: ";
         for (int i = 0; i < kLongWordRepeats; ++i) word += "DATA_SOURCE_BACKUP_" + std::to_string(i) + "_";
         MsgBox(word + "END_OF_PATH", MB_ICONWARNING);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TShownBox shown = LookAtBox(c.words, c.show);
    ASSERT_FALSE(shown.text.isEmpty());
    EXPECT_TRUE(shown.text.contains(c.words)) << shown.text.left(kShownHead).toStdString();
    EXPECT_TRUE(shown.screen.contains(shown.frame)) << "the box fits the screen";
    EXPECT_FALSE(shown.cutAcross) << "the text wraps in its width";
    EXPECT_FALSE(shown.scrolls) << "nothing is left to scroll to";
    EXPECT_EQ(shown.cut, c.cut);
    if (c.cut) {
      // Its view breaks the lines at LF alone.
      EXPECT_EQ(shown.whole.toStdString(), QString(shown.text).replace("\r\n", "\n").toStdString())
          << "the button shows the text whole";
    }
    for (const QRect& button : shown.buttons) EXPECT_TRUE(shown.screen.contains(button));
    // The words are seen where they stand, at once.
    EXPECT_TRUE(shown.viewport.contains(shown.words))
        << "words at " << shown.words.x() << "," << shown.words.y() << " " << shown.words.width() << "x"
        << shown.words.height() << " beyond " << shown.viewport.x() << "," << shown.viewport.y() << " "
        << shown.viewport.width() << "x" << shown.viewport.height();
    EXPECT_TRUE(shown.inked) << "the words are drawn where they stand";
    EXPECT_GT(shown.grownViewport.width(), shown.viewport.width()) << "the text follows the maximised box";
  }
}

}  // namespace
