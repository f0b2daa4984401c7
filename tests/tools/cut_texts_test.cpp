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
#include <QLineEdit>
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
#include "editor/ovmemo.h"
#include "objedit/core/findexcore.h"
#include "objedit/core/ftablecore.h"
#include "objedit/findex.h"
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

// Names of the user's schema and of 31 characters and more (up to the
// server's 36), and the type
// names of a column grid, stand whole where they are shown: the schema
// boxes of the index editor and of the generator, the column grid's type
// cells, the comparison's list and the code-assist list.
TEST_F(CutTexts, NamesAndTypesStandWholeWhereTheyAreShown) {
  TfrmObject* window = LogonWithTable();
  const std::string table = "A_TABLE_NAME_OF_MORE_THAN_31_CHARS";
  const std::string column = "A_COLUMN_NAME_OF_MORE_THAN_31_CHARS";
  for (const std::string& sql :
       {std::string("CREATE SCHEMA ORVUSER"),
        "CREATE TABLE ORVUSER." + table + " (" + column + " INTEGER, WIDE NCHAR VARYING(10), SPAN INTERVAL YEAR TO MONTH)",
        "CREATE INDEX ORVUSER." + table + ".I1 KEY(" + column + ")", std::string("COMMIT")})
    window->ExecSQL(sql);
  env.Dialogs().messages.clear();
  // What a line edit keeps beside its text.
  constexpr int kLineEditMargins = 4;
  const auto face = [](const char* what, QComboBox* combo) {
    const QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
    if (!edit) return TRoom{what, 1, 0};
    return TRoom{std::string(what) + " " + edit->text().toStdString(),
                 edit->fontMetrics().horizontalAdvance(edit->text()) + kLineEditMargins, edit->contentsRect().width()};
  };
  const std::vector<std::pair<const char*, std::function<std::vector<TRoom>()>>> cases = {
      {"the index editor's schema boxes",
       [&] {
         auto* index = qobject_cast<TfrmIndex*>(OpenObject(*window, kIndexKind, "ORVUSER", "I1", 0, 0, 0));
         if (!index) return std::vector<TRoom>{};
         QCoreApplication::processEvents();
         return std::vector<TRoom>{face("schema", index->cmbSchema), face("table's schema", index->cmbTableOwner)};
       }},
      {"the column grid's types and the generator's schema box",
       [&] {
         std::vector<TRoom> rooms;
         auto* editor = qobject_cast<TfrmTable*>(OpenObject(*window, kTableKind, "ORVUSER", table, 0, 0, 0));
         if (!editor) return rooms;
         QCoreApplication::processEvents();
         TovStringGrid& grid = *editor->grdColumn;
         for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
           const QString type = QString::fromStdString(grid.Cells(kColType, row));
           rooms.push_back({type.toStdString(), grid.fontMetrics().horizontalAdvance(type) + TextMargins(grid),
                            grid.columnWidth(kColType)});
         }
         testing_support::WhenShown<TfrmDataGenerate>([&](TfrmDataGenerate& form) {
           QCoreApplication::processEvents();
           rooms.push_back(face("generator", form.cmbSchema));
           form.actExit->trigger();
         });
         editor->actDataGenerate->trigger();
         return rooms;
       }},
      {"the comparison's names",
       [&] {
         std::vector<TRoom> rooms;
         main->actMain->Action("actViewComp")->trigger();
         const auto opened = Opened<TfrmComp>();
         if (opened.empty()) return rooms;
         TfrmComp& form = *opened.back();
         for (TovCheckBox* box : {form.chkEqurl, form.chkNotEqurl, form.chkOnly1, form.chkOnly2}) box->setChecked(true);
         form.cmbSchema1->setEditText("ORVUSER");
         form.cmbSchema2->setEditText("S1");  // the long table is only in the first
         env.Dialogs().QueueMessage(IDOK);
         form.btnExec->trigger();
         TovListView& list = *form.lstComp;
         for (int i = 0; i < list.topLevelItemCount(); ++i) {
           const QString name = list.topLevelItem(i)->text(0);
           rooms.push_back({name.toStdString(),
                            list.fontMetrics().horizontalAdvance(name) + list.iconSize().width() + TextMargins(list),
                            list.columnWidth(0)});
         }
         rooms.push_back({"the long table listed", 1, static_cast<int>(list.findItems(QString::fromStdString(table),
                                                                                          Qt::MatchExactly).size())});
         return rooms;
       }},
      {"the code-assist list",
       [&] {
         std::vector<TRoom> rooms;
         TfrmSQL* form = OpenFromMain();
         if (!form) return rooms;
         AppOption.CodeAssist = true;
         TovMemo& editor = *form->txtSQL;
         const std::string text = "SELECT ORVUSER." + table;
         SetText(*form, text);
         editor.setFocus();
         editor.SetRowCol(0, static_cast<int>(text.size()));
         QTest::keyClick(&editor, '.');
         TovCodeAssist* popup = editor.CodeAssist();
         if (!popup) return rooms;
         int columns = 0;
         for (int c = 0; c < popup->columnCount(); ++c) columns += popup->columnWidth(c);
         for (int i = 0; i < popup->topLevelItemCount(); ++i) {
           const QString name = popup->topLevelItem(i)->text(0);
           rooms.push_back({name.toStdString(), popup->fontMetrics().horizontalAdvance(name), popup->columnWidth(0)});
         }
         rooms.push_back({"the columns in the popup", columns, popup->viewport()->width()});
         rooms.push_back({"the long column listed", 1,
                          static_cast<int>(popup->findItems(QString::fromStdString(column), Qt::MatchExactly).size())});
         editor.CloseCodeAssist();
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
