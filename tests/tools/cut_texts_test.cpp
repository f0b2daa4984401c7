// Texts shown whole in their places: the type list's entries, a column
// grid's cut type name on hover, the index adviser's type column, and the
// generator's column list at the window's first size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QListWidget>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <string>
#include <vector>

#include "app/fobjddl.h"
#include "objedit/core/ftablecore.h"
#include "objedit/ftable.h"
#include "objedit/rwhere.h"
#include "tests/platform/whenshown.h"
#include "tests/tools/tracewindow_fixture.h"
#include "tools/fdatagen.h"
#include "tools/findexadviser.h"
#include "ui/ovcomctrls.h"
#include "ui/ovgrid.h"

namespace {

constexpr char kTable[] =
    "CREATE TABLE S1.T (CODE CHAR(5) NOT NULL PRIMARY KEY, NAME NCHAR VARYING(10), QTY INTEGER NOT NULL, "
    "DAY DATE, PRICE DOUBLE PRECISION, NOTE CHARACTER VARYING(40))";
constexpr int kTableColumns = 6;
constexpr int kNameRow = 2;  // NAME NCHAR VARYING(10), below the title row
// A column too narrow for "NCHAR VARYING".
constexpr int kNarrowColumn = 40;
constexpr int kPictureSize = 16;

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
