/*
 * Checks that installing the Qt platform fills the program's dialog, help and window-input seams,
 * and that Qt's own widgets then use the program's Japanese texts. The first test probes each seam
 * before and after InstallQtPlatform, so it holds only when nothing earlier in the same process
 * has installed them. The second test opens a real file dialog through Dialogs().ShowFile. A
 * zero-delay timer, which fires inside the dialog's modal loop, switches it to the detail view,
 * copies every header and row of its tree, and closes it with Escape.
 */
#include "platform/gui/qtplatform.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/windowinput.h"
#include "tests/platform/testapp.h"

namespace {

// The program installs the Qt seams at start; before that a dialog or the
// help has nobody to show it, and input answers as without any window.
TEST(InstallQtPlatform, FillsEverySeamTheProgramShowsThrough) {
  TestApp();
  EXPECT_THROW(platform::Dialogs(), std::logic_error);
  EXPECT_THROW(platform::Help(), std::logic_error);
  QWidget window;
  window.show();
  // The window is made active and waited for, so the false answer below comes from the missing
  // seam and not from a window that is not active yet.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_FALSE(platform::Input().ProgramWindowActive());

  platform::InstallQtPlatform();
  EXPECT_NO_THROW(platform::Dialogs());
  // After installation the dialogs must be the Qt ones, not the scripted dialogs the tests use.
  EXPECT_EQ(dynamic_cast<platform::ScriptedDialogs*>(&platform::Dialogs()), nullptr);
  EXPECT_NO_THROW(platform::Help());
  EXPECT_TRUE(platform::Input().ProgramWindowActive());
  // Qt's standard buttons and dialogs speak Japanese as the program does.
  QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().toStdString(), "キャンセル");
  EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().toStdString(), "はい(&Y)");
}

// The detail view of the program's file dialogs: sizes, types and dates
// as the program writes them, not in the desktop's English.
TEST(InstallQtPlatform, TheFileDialogsDetailViewSpeaksTheProgramsLanguage) {
  TestApp();
  platform::InstallQtPlatform();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The file holds exactly 10 bytes, which the size column must show.
  std::ofstream(folder.filePath("a.sql").toStdString()) << "SELECT 1;\n";
  ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));

  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  // The timer fires while ShowFile blocks in the dialog's loop, so headers and rows are filled
  // before ShowFile returns and the checks below run.
  QTimer::singleShot(0, [&] {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    // With no visible file dialog nothing is collected, and the checks below fail on empty
    // results.
    if (!dialog) return;
    QTest::mouseClick(dialog->findChild<QToolButton*>("detailModeButton"), Qt::LeftButton);
    auto* tree = dialog->findChild<QTreeView*>("treeView");
    // The listing fills in asynchronously, so qWaitFor spins events until both entries appear or
    // it times out; on timeout nothing is collected.
    const bool listed = QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) == 2; });
    for (int c = 0; listed && c < tree->model()->columnCount(tree->rootIndex()); ++c)
      headers.push_back(tree->model()->headerData(c, Qt::Horizontal).toString().toStdString());
    for (int r = 0; listed && r < tree->model()->rowCount(tree->rootIndex()); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < tree->model()->columnCount(tree->rootIndex()); ++c)
        row.push_back(tree->model()->index(r, c, tree->rootIndex()).data().toString().toStdString());
      rows.push_back(row);
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  platform::FileRequest request;
  request.caption = "開く";
  request.directory = folder.path().toStdString();
  request.filter = "SQLファイル(*.sql)";
  EXPECT_FALSE(platform::Dialogs().ShowFile(request).has_value()) << "Esc cancels";

  EXPECT_EQ(headers, (std::vector<std::string>{"名前", "サイズ", "タイプ", "更新日"}));
  ASSERT_EQ(rows.size(), 2u);
  // Sorting makes the check independent of the dialog's own order; "a.sql" sorts before "sub".
  std::sort(rows.begin(), rows.end());
  // The expected date is built from the file's own modification time in the Japanese short format,
  // so the test does not depend on when it runs.
  const std::string date =
      QLocale(QLocale::Japanese).toString(QFileInfo(folder.filePath("a.sql")).lastModified(), QLocale::ShortFormat).toStdString();
  EXPECT_EQ(rows[0], (std::vector<std::string>{"a.sql", "10 バイト", "SQL コード", date}));
  // A folder shows no size, and its date is taken from the row itself because only the file's date
  // is checked.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"sub", "", "フォルダー", rows[1][3]}));
  EXPECT_NE(date.find('/'), std::string::npos) << date;
}

}  // namespace
