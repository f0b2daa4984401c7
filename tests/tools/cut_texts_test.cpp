// Texts shown whole in their places: the type list's entries, a column
// grid's cut type name on hover, the index adviser's type column, the
// generator's column list at the window's first size, the combo boxes'
// entries, and the run windows' bars.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QToolTip>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/fmain.h"
#include "app/fobjddl.h"
#include "objedit/core/ftablecore.h"
#include "objedit/ftable.h"
#include "objedit/rwhere.h"
#include "sqlwork/fexecscr.h"
#include "sqlwork/fsql.h"
#include "tests/platform/whenshown.h"
#include "tests/tools/tracewindow_fixture.h"
#include "tools/fcomp.h"
#include "tools/fdatagen.h"
#include "tools/findexadviser.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"
#include "ui/ovstdctl.h"

namespace {

constexpr char kTable[] =
    "CREATE TABLE S1.T (CODE CHAR(5) NOT NULL PRIMARY KEY, NAME NCHAR VARYING(10), QTY INTEGER NOT NULL, "
    "DAY DATE, PRICE DOUBLE PRECISION, NOTE CHARACTER VARYING(40))";
constexpr int kTableColumns = 6;
constexpr int kNameRow = 2;  // NAME NCHAR VARYING(10), below the title row
// A column too narrow for "NCHAR VARYING".
constexpr int kNarrowColumn = 40;
constexpr int kPictureSize = 16;
// Characters of a name wider than any combo box.
constexpr int kLongEntryChars = 40;

// A text and the room it is given, in pixels.
struct TRoom {
  std::string what;
  int needed;
  int given;
};

class CutTexts : public testing_tools::TraceWindows {
 protected:
  TfrmObject* LogonWithTable() {
    TfrmObject* window = Logon();
    for (const char* sql : {"CREATE SCHEMA S1", kTable, "COMMIT"}) window->ExecSQL(sql);
    env.Dialogs().messages.clear();
    return window;
  }
  TfrmTable* OpenTable(TfrmObject& window) {
    return qobject_cast<TfrmTable*>(OpenObject(window, kTableKind, "S1", "T", 0, 0, 0));
  }
  // The style's margins beside a cell's text, as item views draw it.
  static int TextMargins(const QWidget& view) {
    return 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
  }
};

TEST_F(CutTexts, EntriesAndListsShowWhole) {
  TfrmObject* window = LogonWithTable();
  // One table editor: a second opening brings it forward.
  TfrmTable* editor = OpenTable(*window);
  ASSERT_NE(editor, nullptr);
  const std::vector<std::pair<const char*, std::function<std::vector<TRoom>()>>> cases = {
      {"the type list of the column grid",
       [&] {
         std::vector<TRoom> rooms;
         TovStringGrid& grid = *editor->grdColumn;
         grid.setFocus();
         grid.FocusCell(kColType, kNameRow);
         QTest::keyClick(&grid, Qt::Key_F2);
         TovInplaceEditor* cell = grid.InplaceEditor();
         if (!cell) return rooms;
         QTest::keyClick(cell, Qt::Key_Down, Qt::AltModifier);
         QListWidget* list = cell->PickList();
         if (!cell->ListVisible()) return rooms;
         for (int i = 0; i < list->count(); ++i)
           rooms.push_back({list->item(i)->text().toStdString(),
                            list->fontMetrics().horizontalAdvance(list->item(i)->text()) + TextMargins(*list),
                            list->viewport()->width()});
         QTest::keyClick(list, Qt::Key_Escape);
         return rooms;
       }},
      {"the index adviser's type column",
       [&] {
         std::vector<TRoom> rooms;
         QAction* item = ToolItem("インデックスアドバイザ(&I)");
         if (item) item->trigger();
         const auto opened = Opened<TfrmIndexAdviser>();
         if (opened.empty()) return rooms;
         for (QHeaderView* header : {opened.back()->hedIndex, opened.back()->hedNewIndex})
           rooms.push_back({kNonUniqueIndexText,
                            header->fontMetrics().horizontalAdvance(kNonUniqueIndexText) + TextMargins(*header),
                            header->sectionSize(1)});
         return rooms;
       }},
      {"the generator's column list at its first size",
       [&] {
         std::vector<TRoom> rooms;
         EXPECT_TRUE(editor->actDataGenerate->isEnabled());
         testing_support::WhenShown<TfrmDataGenerate>([&rooms](TfrmDataGenerate& form) {
           QCoreApplication::processEvents();
           TovListView& list = *form.lstColumn;
           for (int i = 0; i < list.topLevelItemCount(); ++i)
             rooms.push_back({list.topLevelItem(i)->text(0).toStdString(),
                              list.visualItemRect(list.topLevelItem(i)).bottom(), list.viewport()->height()});
           rooms.push_back({"columns listed", kTableColumns, list.topLevelItemCount()});
           form.actExit->trigger();
         });
         editor->actDataGenerate->trigger();
         return rooms;
       }},
  };
  for (const auto& [name, look] : cases) {
    SCOPED_TRACE(name);
    const std::vector<TRoom> rooms = look();
    ASSERT_FALSE(rooms.empty());
    for (const TRoom& room : rooms) EXPECT_LE(room.needed, room.given) << room.what;
  }
}

// Every combo box whose entries the program fills as it runs shows them
// whole: its list, dropped by the keyboard, is as wide as its longest
// entry, and its face, where it cuts that entry, shows it on hover.
TEST_F(CutTexts, CombosShowTheirEntriesWhole) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = OpenTable(*window);
  ASSERT_NE(editor, nullptr);
  TfrmSQL* sql = OpenFromMain();
  ASSERT_NE(sql, nullptr);
  main->actMain->Action("actViewScript")->trigger();
  const auto runners = Opened<TfrmExecScript>();
  ASSERT_FALSE(runners.empty());
  main->actMain->Action("actViewComp")->trigger();
  const auto comparisons = Opened<TfrmComp>();
  ASSERT_FALSE(comparisons.empty());
  // As long as a data source's name, a folder's path or a condition may be,
// and narrower than the screen.
  const QString entry = QStringLiteral("ADMIN @ ") + QString(kLongEntryChars, u'N') + QStringLiteral("_END");
  const std::vector<std::pair<const char*, QComboBox*>> combos = {
      {"the main window's data source", main->cmbDBName},
      {"the SQL window's data source", sql->cmbDBName},
      {"the script runner's data source", runners.front()->cmbDBName},
      {"the script runner's folder", runners.front()->cmbFolder},
      {"the data page's condition", editor->pnlWhere->cmbWhere},
      {"the comparison's data source", comparisons.front()->cmbDBName1},
  };
  editor->pagObject->setCurrentWidget(editor->tabData);
  for (const auto& [name, combo] : combos) {
    SCOPED_TRACE(name);
    ASSERT_NE(combo, nullptr);
    combo->window()->activateWindow();
    combo->addItem(entry);
    combo->setCurrentIndex(combo->count() - 1);
    // The list, dropped as the user drops it.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView& list = *combo->view();
    ASSERT_TRUE(QTest::qWaitFor([&list] { return list.isVisible(); }));
    for (int i = 0; i < combo->count(); ++i)
      EXPECT_LE(list.fontMetrics().horizontalAdvance(combo->itemText(i)) + TextMargins(list), list.viewport()->width())
          << combo->itemText(i).toStdString();
    EXPECT_TRUE(list.screen()->availableGeometry().contains(list.window()->frameGeometry()));
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&list] { return !list.isVisible(); }));
    // The face, where the mouse rests on it.
    QToolTip::hideText();
    const QPoint face = combo->rect().center();
    QWidget* under = combo->childAt(face) ? combo->childAt(face) : combo;
    const QPoint at = under->mapFrom(combo, face);
    QTest::mouseMove(under, at);
    QHelpEvent rest(QEvent::ToolTip, at, under->mapToGlobal(at));
    QApplication::sendEvent(under, &rest);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), entry);
    QToolTip::hideText();
  }
}

// The windows that run statements show their whole bar at their first
// size: the data source's combo and the separator stand on it, not behind
// its "»".
TEST_F(CutTexts, RunWindowsShowTheirWholeBarAtTheirFirstSize) {
  LogonWithTable();
  const std::vector<std::pair<const char*, std::function<std::array<QWidget*, 3>()>>> windows = {
      {"the SQL window",
       [&]() -> std::array<QWidget*, 3> {
         TfrmSQL* form = OpenFromMain();
         if (!form) return {};
         return {form->tolCmd, form->cmbDBName, form->txtSeparater};
       }},
      {"the script runner",
       [&]() -> std::array<QWidget*, 3> {
         main->actMain->Action("actViewScript")->trigger();
         const auto opened = Opened<TfrmExecScript>();
         if (opened.empty()) return {};
         return {opened.back()->tolCmd, opened.back()->cmbDBName, opened.back()->txtSeparator};
       }},
  };
  for (const auto& [name, open] : windows) {
    SCOPED_TRACE(name);
    const auto [bar, source, separator] = open();
    ASSERT_NE(bar, nullptr);
    QCoreApplication::processEvents();
    for (QWidget* tail : {source, separator}) {
      EXPECT_TRUE(tail->isVisible()) << tail->metaObject()->className();
      EXPECT_TRUE(bar->rect().contains(QRect(tail->mapTo(bar, QPoint(0, 0)), tail->size())));
    }
  }
}

// A type name the column cuts short shows whole where the mouse rests.
TEST_F(CutTexts, ACutTypeNameShowsWholeOnHover) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = OpenTable(*window);
  ASSERT_NE(editor, nullptr);
  TovStringGrid& grid = *editor->grdColumn;
  const std::string type = grid.Cells(kColType, kNameRow);
  ASSERT_TRUE(type.starts_with("NCHAR VARYING")) << type;
  struct Case {
    const char* name;
    int width;
    QString tip;
  };
  // A tip once shown fades out in its own time: the whole text comes first.
  const Case cases[] = {{"whole", grid.columnWidth(kColType - grid.FixedCols()) * 4, QString()},
                        {"cut", kNarrowColumn, QString::fromStdString(type)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.setColumnWidth(kColType - grid.FixedCols(), c.width);
    QToolTip::hideText();
    const QRect cell = grid.visualRect(grid.model()->index(kNameRow - grid.FixedRows(), kColType - grid.FixedCols()));
    QTest::mouseMove(grid.viewport(), cell.center());
    QHelpEvent rest(QEvent::ToolTip, cell.center(), grid.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid.viewport(), &rest);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
  }
}

// Every button of the data page's bar shows its picture: the condition
// and sort order settings beside ▷ among them.
TEST_F(CutTexts, TheDataPagesButtonsShowTheirPictures) {
  TfrmObject* window = LogonWithTable();
  TfrmTable* editor = OpenTable(*window);
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->pnlWhere, nullptr);
  const auto pictured = [](const QAction& action) {
    const QImage image = action.icon().pixmap(kPictureSize).toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
  };
  const TfraWhere& where = *editor->pnlWhere;
  for (const QAction* action : {where.btnExec, where.btnField, where.btnWhere, where.btnGrdWhereClear}) {
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(pictured(*action)) << action->objectName().toStdString();
  }
}

}  // namespace
