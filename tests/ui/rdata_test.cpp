/*
 * Drives a TfraData frame on a connection prepared by the ODBC test fixture and the grid fixture
 * tables, checking how it opens statements, sorts, copies, edits, writes changes and paints cells.
 * The DataFrame fixture saves the global AppOption, sets the options the tests rely on, and builds
 * and shows a frame hosted by TTestDataHost; TearDown destroys the frame before putting the
 * options back. Message boxes and file dialogs go through the TempSettings dialogs, so a test
 * queues an answer before the action that asks and reads Messages() afterwards. Side queries on
 * the same connection check what reached the database. The Esc tests swap the window input with
 * platform::SetInput and put the saved one back.
 */
#include "ui/rdata.h"

#include <gtest/gtest.h>

#include <limits>

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/gui/qtplatform.h"
#include "platform/inifile.h"
#include "platform/windowinput.h"
#include "tests/platform/escape_at.h"
#include "tests/platform/temp_settings.h"
#include "tests/platform/whenshown.h"
#include "tests/standin/grid_fixture.h"
#include "tests/standin/odbc_fixture.h"
#include "tests/ui/test_data_host.h"
#include "tests/ui/test_main_window.h"
#include "ui/fmemo.h"
#include "ui/ovdbgridh.h"
#include "ui/ovdbgridv.h"
#include "ui/zarurctl.h"

namespace {

// The program's own defaults of DataColWidthV and DataColWidthH.
constexpr int kProgramColWidthV = 30;
constexpr int kProgramColWidthH = 20;

class DataFrame : public testing::Test {
 protected:
  void SetUp() override {
    testing_grids::ConnectStandin(odbc_, connection_);
    testing_grids::CreateGridFixture(connection_);
    // AppOption is a shared global, so it is copied whole before any change and TearDown puts the
    // copy back; the settings below are the baseline the tests assume.
    saved_ = AppOption;
    // Column width files are named from TempDir, so the width tests write and read back inside
    // this fixture's settings folder.
    AppOption.TempDir = settings_.Path("temp") + "/";
    AppOption.AutoCommit = true;
    AppOption.UpdateMode = false;
    AppOption.PasteDialog = false;
    AppOption.DataColWidthV = kProgramColWidthV;
    AppOption.DataColWidthH = kProgramColWidthH;
    AppOption.ShowNull = true;
    AppOption.DataShowMode = 0;
    // host_ and connection_ are declared before frame_, so they outlive the frame built on them.
    frame_ = std::make_unique<TfraData>(host_, &connection_);
    frame_->resize(800, 500);
    frame_->show();
  }
  void TearDown() override {
    // The frame goes before the options are restored, so whatever it does while closing still sees
    // the test's options.
    frame_.reset();
    AppOption = saved_;
  }
  // SetSQL, PrepareSQL and OpenData run in this order; a test that sets parameter values does so
  // between PrepareSQL and OpenData.
  void Open(const std::string& sql) {
    frame_->SetSQL(sql);
    frame_->PrepareSQL();
    frame_->OpenData();
  }
  // Opens with editing on, as after a press of btnUpdate.
  void OpenWritable(const std::string& sql) {
    frame_->btnUpdate->setChecked(true);
    Open(sql);
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    // The texts of every message box shown so far, in the order they were shown.
    for (const platform::MessageRequest& m : settings_.Dialogs().messages) texts.push_back(m.text);
    return texts;
  }
  // The first value of a statement run apart from the frame.
  std::string Value(const std::string& sql) {
    TovSQLQuery q(&connection_);
    q.SetSQL(sql);
    q.Open();
    // An empty result gives (none), so a test can tell a missing row from an empty first value.
    return q.Eof() ? "(none)" : q.AsString(size_t{0});
  }
  void Exec(const std::string& sql) {
    TovSQLQuery q(&connection_);
    q.SetSQL(sql);
    q.ExecSQL();
  }
  // Makes the field at the data index the visible grid's current one.
  void GoToField(TovDBGridBase& grid, int dataIndex) {
    // The vertical grid lays the fields across, so Right and Left step between fields; the
    // transposed grid lays them down, so Down and Up do.
    const Qt::Key forward = &grid == frame_->grdData1 ? Qt::Key_Right : Qt::Key_Down;
    const Qt::Key back = &grid == frame_->grdData1 ? Qt::Key_Left : Qt::Key_Up;
    while (grid.CurrentDataIndex() < dataIndex) grid.HandleKey(forward, Qt::NoModifier);
    while (grid.CurrentDataIndex() > dataIndex) grid.HandleKey(back, Qt::NoModifier);
  }

  // Members are built in this order and destroyed in reverse, so the frame goes first and the
  // connection goes before the ODBC fixture it runs on.
  testing_odbc::OdbcFixture odbc_;
  testing_support::TempSettings settings_;
  TovSQLConnection connection_;
  TTestDataHost host_;
  TovOption saved_;
  std::unique_ptr<TfraData> frame_;
};

TEST_F(DataFrame, OpensWithTheRowLimitOfTheEditorsOnly) {
  struct Case {
    TDataOwner::TKind kind;
    std::vector<std::string> lines;
    int records;
  } cases[] = {
      {TDataOwner::TKind::TableEditor,
       {"SELECT ID FROM S.ALLTYPES", " WITH OPTION LIMIT (50)", " WITH OPTION LOCK_MODE(SHARE LOCK)"},
       50},
      {TDataOwner::TKind::SqlWindow, {"SELECT ID FROM S.ALLTYPES", " WITH OPTION LOCK_MODE(SHARE LOCK)"}, 255},
  };
  for (const Case& c : cases) {
    // Only the table editor adds the limit taken from the host; the SQL window's statement gets
    // just the lock mode, and its record count is not cut to 50.
    host_.kind = c.kind;
    host_.limit = "50";
    Open("SELECT ID FROM S.ALLTYPES");
    EXPECT_EQ(StatementLines(frame_->qryData.SQL()), c.lines);
    EXPECT_EQ(frame_->cdsData.RecordCount(), c.records);
    EXPECT_TRUE(frame_->btnCopy->isEnabled());
    EXPECT_FALSE(frame_->btnIns->isEnabled()) << "read-only while btnUpdate is up";
  }
}

TEST_F(DataFrame, TheOwnersParameterValuesSurviveTheClausesASortAndEditing) {
  host_.limit = "50";
  frame_->SetSQL("SELECT ID, V FROM S.ALLTYPES WHERE ID = :ID OR ID = :ID2");
  frame_->PrepareSQL();
  // Set after PrepareSQL and before OpenData: IDs 3 and 1 select two records.
  frame_->qryData.Parameters()[0].Value = 3;
  frame_->qryData.Parameters()[1].Value = 1;
  frame_->OpenData();
  EXPECT_EQ(frame_->cdsData.RecordCount(), 2);
  // Two sorts on the same field go ascending and then descending, so the first record holds ID 3.
  frame_->SortByField(0);
  frame_->SortByField(0);
  ASSERT_EQ(frame_->cdsData.RecordCount(), 2);
  frame_->cdsData.First();
  EXPECT_EQ(frame_->cdsData.AsString(0), "3") << "sorted downwards";
  frame_->btnUpdate->setChecked(true);
  // After editing is switched on the count is still two, so the parameter values held through the
  // clauses, the sort and the switch.
  frame_->btnUpdateClick();
  EXPECT_EQ(frame_->cdsData.RecordCount(), 2);
  // An owner's own run of the after-open step drops what is pending.
  frame_->cdsData.SetFieldText(1, "pending");
  frame_->qryDataAfterOpenClose();
  EXPECT_EQ(frame_->cdsData.ChangeCount(), 0);
  EXPECT_EQ(frame_->cdsData.AsString(1), "crlf\r\nx");
}

TEST_F(DataFrame, TitleSortsFlipAndFollowTheSelectListAfterADrag) {
  Open("SELECT ID, V FROM S.ALLTYPES");
  // SortColumn holds the sorted field's 1-based place in the select list as text, so ID gives 1.
  frame_->SortByField(0);
  EXPECT_EQ(frame_->SortColumn, "1");
  EXPECT_FALSE(frame_->SortDescending);
  frame_->SortByField(0);
  EXPECT_TRUE(frame_->SortDescending);
  frame_->cdsData.First();
  // Descending puts the fixture's highest filler ID, kFillerFirst plus kFillerRows minus 1, first.
  EXPECT_EQ(frame_->cdsData.AsString(0), std::to_string(testing_grids::kFillerFirst + testing_grids::kFillerRows - 1));
  frame_->SortByField(0);
  EXPECT_FALSE(frame_->SortDescending);
  // after the ID column moved behind V, data index 1 still shows ID
  frame_->grdData1->Columns().Move(0, 1);
  // The sort still resolves to select item 1, so it counts as the same column and flips the
  // ascending sort to descending.
  frame_->SortByField(1);
  EXPECT_EQ(frame_->SortColumn, "1");
  EXPECT_TRUE(frame_->SortDescending);
}

TEST_F(DataFrame, AggregatesShowTheValueOrTheirMessages) {
  host_.kind = TDataOwner::TKind::TableEditor;
  Open(
      "SELECT ID, SI FROM S.ALLTYPES WHERE ID < 5 WITH OPTION LOCK_MODE(NO "
      "LOCK)");
  // PopupColumn picks the field the aggregates work on: SI, the second item of the select list.
  frame_->PopupColumn = 1;
  frame_->ShowAggregate(TAggregate::Sum);
  frame_->ShowAggregate(TAggregate::Count);
  // The aggregate statements are built from BaseSQL, so changing it points the later calls at
  // other rows without reopening the grid.
  frame_->BaseSQL = "SELECT ID, SI FROM S.ALLTYPES WHERE ID > 9999";
  frame_->ShowAggregate(TAggregate::Max);
  frame_->BaseSQL = "SELECT ID, SI FROM S.NOSUCH";
  frame_->ShowAggregate(TAggregate::Min);
  // The empty result and the missing table each end in a message instead of an exception, so four
  // texts come back in call order.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"[SI]列の合計 = 4", "[SI]列の件数 = 4", "レコードがありません",
                                                  "集計情報を求めることができません。"}));
}

TEST_F(DataFrame, CopiesTheWholeResultWithCommentTitles) {
  AppOption.PasteTitle = kPasteTitleComments;
  // With PasteColumn 1, values are comma separated and records end in CR LF. A value holding a tab
  // or line break is quoted, the CR LF inside ID 3's value is written as a lone LF, and ID 2's
  // null is an empty field.
  AppOption.PasteColumn = 1;
  Open("SELECT ID, V FROM S.ALLTYPES WHERE ID IN (1, 2, 3)");
  frame_->btnCopyClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "ID,文字列\r\n1,\"tab\there\"\r\n2,\r\n3,\"crlf\nx\"\r\n");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"クリップボードに出力しました。"}));
}

TEST_F(DataFrame, ColumnWidthsAreSavedBeforeTheResultCloses) {
  frame_->ColWidthKey = "S.ALLTYPES";
  Open("SELECT ID, V FROM S.ALLTYPES");
  constexpr int kWidth = 77;
  // The width set on the open result is what the next Open saves as the old result closes and
  // reads back as the new one opens.
  frame_->grdData1->Columns()[1].SetWidth(kWidth);
  Open("SELECT ID, V FROM S.ALLTYPES");
  EXPECT_EQ(frame_->grdData1->Columns()[1].Width(), kWidth);
  platform::IniFile file(ColWidthFileName(AppOption.TempDir, "S.ALLTYPES"));
  // The file keeps the vertical grid's widths under kColWidthSectionV, keyed by column name.
  EXPECT_EQ(file.ReadInteger(kColWidthSectionV, "V", 0), kWidth);
}

TEST_F(DataFrame, DeleteAsksAndEditingNeedsTheUpdateButton) {
  Open("SELECT ID FROM S.ALLTYPES WHERE ID = 1");
  frame_->btnUpdate->setChecked(true);
  frame_->btnUpdateClick();
  EXPECT_TRUE(frame_->btnDel->isEnabled());
  // QueueMessage fixes the answer of the next message box: Cancel keeps the record and OK deletes
  // it.
  settings_.Dialogs().QueueMessage(IDCANCEL);
  frame_->btnDelClick();
  EXPECT_EQ(frame_->cdsData.RecordCount(), 1);
  settings_.Dialogs().QueueMessage(IDOK);
  frame_->btnDelClick();
  EXPECT_TRUE(frame_->cdsData.IsEmpty());
  frame_->btnDelClick();  // an empty result asks nothing
  EXPECT_EQ(Messages(), (std::vector<std::string>(2, "レコードを削除しますか？")));
}

using testing_support::WhenShown;

TEST_F(DataFrame, TextsAndWideTextsAreEditedInTheMemoDialog) {
  OpenWritable("SELECT ID, V, N FROM S.ALLTYPES WHERE ID = 1");
  TovDBGridV& grid = *frame_->grdData1;
  // Text and wide string fields get an ellipsis button; the integer ID gets none.
  EXPECT_EQ(grid.Columns()[0].ButtonStyle, TColumnButtonStyle::cbsNone);
  EXPECT_EQ(grid.Columns()[1].ButtonStyle, TColumnButtonStyle::cbsEllipsis);
  EXPECT_EQ(grid.Columns()[2].ButtonStyle, TColumnButtonStyle::cbsEllipsis) << "a wide string too";
  struct Case {
    int field;
    bool ok;
    std::string typed;
    std::string shown;
    std::string value;
    TDataSetState state;
  } cases[] = {
      {1, false, "ignored", "tab\there", "tab\there", TDataSetState::dsBrowse},
      {1, true, "tab\there", "tab\there", "tab\there", TDataSetState::dsBrowse},  // unchanged: no edit
      {2, true, "新しい\r\n文", "日本", "新しい\r\n文", TDataSetState::dsEdit},
  };
  // Cases in order: Cancel changes nothing, OK with the same text leaves the record browsing, and
  // OK with new text in field 2 puts it into edit.
  for (const Case& c : cases) {
    GoToField(grid, c.field);
    std::string shown;
    // The callback is set up before the click because the dialog is modal; it records what the
    // dialog first shows, types the case's text and closes it with the case's button.
    WhenShown<TfrmMemo>([&](TfrmMemo& form) {
      shown = form.txtComment->Lines().GetTextStr();
      form.txtComment->Lines().SetTextStr(c.typed);
      (c.ok ? form.btnOk : form.btnCancel)->click();
    });
    frame_->grdData1EditButtonClick();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(frame_->cdsData.AsString(c.field), c.value);
    EXPECT_EQ(frame_->cdsData.State(), c.state);
  }
  // The cell's own button opens it as well.
  frame_->cdsData.Cancel();
  GoToField(grid, 1);
  ASSERT_TRUE(grid.EditorShowing());
  // The ellipsis is a QToolButton inside the cell editor and is found as its child.
  QToolButton* ellipsis = grid.Editor()->findChild<QToolButton*>();
  ASSERT_NE(ellipsis, nullptr);
  ASSERT_TRUE(ellipsis->isVisibleTo(&grid));
  WhenShown<TfrmMemo>([](TfrmMemo& form) {
    form.txtComment->Lines().SetTextStr("by button");
    form.btnOk->click();
  });
  ellipsis->click();
  EXPECT_EQ(frame_->cdsData.AsString(1), "by button");
}

TEST_F(DataFrame, ADoubleClickEditsOnlyWhileTheUpdateButtonIsDown) {
  OpenWritable("SELECT ID, V FROM S.ALLTYPES WHERE ID = 2");
  TovDBGridV& grid = *frame_->grdData1;
  GoToField(grid, 1);
  WhenShown<TfrmMemo>([](TfrmMemo& form) {
    form.txtComment->Lines().SetTextStr("double");
    form.btnOk->click();
  });
  // Double-clicking the cell editor while btnUpdate is down opens the memo dialog.
  QTest::mouseDClick(grid.Editor(), Qt::LeftButton);
  EXPECT_EQ(frame_->cdsData.AsString(1), "double");
  frame_->cdsData.Cancel();
  // With btnUpdate up, neither the double click nor the edit button opens the dialog, so ID 2's
  // null V stays null.
  frame_->btnUpdate->setChecked(false);
  QTest::mouseDClick(&grid, Qt::LeftButton, {}, grid.CellRect(2, 1).center());
  frame_->grdData1EditButtonClick();  // neither opens the dialog
  EXPECT_TRUE(frame_->cdsData.IsNull(1));
}

TEST_F(DataFrame, TheCalendarDropsDownOverADateCellAndWritesThePickedDate) {
  OpenWritable("SELECT ID, D, TS FROM S.ALLTYPES WHERE ID IN (1, 2) ORDER BY ID");
  TovDBGridV& grid = *frame_->grdData1;
  QDateTimeEdit& picker = *frame_->dtpInputDate;
  EXPECT_EQ(grid.Columns()[1].ButtonStyle, TColumnButtonStyle::cbsEllipsis);
  EXPECT_EQ(grid.Columns()[2].ButtonStyle, TColumnButtonStyle::cbsEllipsis);
  // Switching to the transposed grid and back keeps the button styles, which move to grdData2's
  // rows.
  frame_->btnGridTypeClick();
  EXPECT_EQ(frame_->grdData2->Rows()[0].ButtonStyle, TColumnButtonStyle::cbsNone);
  EXPECT_EQ(frame_->grdData2->Rows()[1].ButtonStyle, TColumnButtonStyle::cbsEllipsis) << "kept across the switch";
  frame_->btnGridTypeClick();
  GoToField(grid, 1);
  // The edit button on a date field shows dtpInputDate over the cell, with its calendar dropped
  // down and set to the field's value.
  frame_->grdData1EditButtonClick();
  ASSERT_FALSE(picker.isHidden());
  EXPECT_EQ(picker.dateTime(), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
  EXPECT_TRUE(picker.calendarWidget()->isVisible()) << "dropped down";
  const QRect cell = grid.CellRect(2, 1);
  const QPoint at = grid.mapTo(frame_.get(), cell.topLeft());
  // The picker is placed one pixel inside the cell's top left, in frame coordinates, and is one
  // pixel wider and two pixels taller than the cell.
  EXPECT_EQ(picker.geometry(), QRect(at.x() + 1, at.y() + 1, cell.width() + 1, cell.height() + 2));
  EXPECT_EQ(frame_->cdsData.State(), TDataSetState::dsBrowse) << "showing is no change";
  // A picked value is written to the field at once, before the picker closes.
  picker.setDateTime(QDateTime(QDate(2025, 2, 3), QTime(0, 0)));
  EXPECT_EQ(frame_->cdsData.AsString(1), "2025-02-03");
  // Hiding the calendar's pop-up window hides the picker as well.
  picker.calendarWidget()->window()->hide();
  EXPECT_TRUE(picker.isHidden()) << "closing up hides the picker";
  frame_->cdsData.Post();

  // The next record's empty date time starts today at midnight.
  frame_->cdsData.Next();
  GoToField(grid, 2);
  frame_->grdData1EditButtonClick();
  // A null timestamp starts the picker at today's date at midnight; a time picked afterwards is
  // kept in the timestamp text.
  EXPECT_EQ(picker.dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
  picker.setDateTime(QDateTime(QDate(2025, 2, 3), QTime(10, 20, 30)));
  EXPECT_EQ(frame_->cdsData.AsString(2), "2025-02-03 10:20:30");
  picker.calendarWidget()->window()->hide();
  frame_->cdsData.Post();
  // ApplyUpdates gives the number of changes that failed: 0 here, and 1 in the failing test
  // further down.
  EXPECT_EQ(frame_->cdsData.ApplyUpdates(0), 0);
  EXPECT_EQ(Value("SELECT D FROM S.ALLTYPES WHERE ID = 1"), "2025-02-03");
  EXPECT_EQ(Value("SELECT TS FROM S.ALLTYPES WHERE ID = 2"), "2025-02-03 10:20:30");
}

TEST_F(DataFrame, CtrlZeroMakesTheCurrentFieldNullInEitherGrid) {
  struct Case {
    bool transposed;
    bool editor;
    Qt::KeyboardModifiers modifiers;
    bool updateDown;
    bool nulled;
  } cases[] = {
      {false, true, Qt::ControlModifier, true, true},
      {false, false, Qt::ControlModifier | Qt::KeypadModifier, true, true},
      {true, true, Qt::ControlModifier, true, true},
      {false, true, Qt::ControlModifier, false, false},
  };
  // Each case reopens the result, and a transposed case switches back at its end, so every case
  // starts on the vertical grid.
  for (const Case& c : cases) {
    OpenWritable("SELECT ID, V FROM S.ALLTYPES WHERE ID = 1");
    if (c.transposed) frame_->btnGridTypeClick();
    // VerticalShown tells which of the two grids is visible, and the key goes to that one.
    TovDBGridBase& grid = frame_->VerticalShown ? static_cast<TovDBGridBase&>(*frame_->grdData1)
                                                : static_cast<TovDBGridBase&>(*frame_->grdData2);
    GoToField(grid, 1);
    frame_->btnUpdate->setChecked(c.updateDown);
    // The key goes either to the cell editor or to the grid itself; both take Ctrl+0, with or
    // without the keypad modifier.
    QTest::keyClick(c.editor ? static_cast<QWidget*>(grid.Editor()) : &grid, Qt::Key_0, c.modifiers);
    EXPECT_EQ(frame_->cdsData.IsNull(1), c.nulled) << c.transposed << c.editor;
    EXPECT_EQ(frame_->cdsData.State(), c.nulled ? TDataSetState::dsEdit : TDataSetState::dsBrowse);
    if (c.nulled) {
      EXPECT_EQ(grid.Editor()->text(), QString()) << "the editor shows the null";
    }
    // Cancel drops the null so that the next case reopens with no pending change.
    frame_->cdsData.Cancel();
    if (c.transposed) frame_->btnGridTypeClick();
  }
}

TEST_F(DataFrame, BlobsStayWritableInTheTableEditorOnlyAndEditingOffLeavesTheCellEditor) {
  for (const TDataOwner::TKind kind : {TDataOwner::TKind::TableEditor, TDataOwner::TKind::SqlWindow}) {
    host_.kind = kind;
    OpenWritable("SELECT ID, B FROM S.ALLTYPES WHERE ID = 1");
    // The B field is writable only under the table editor.
    EXPECT_EQ(frame_->cdsData.Fields()[1].ReadOnly, kind != TDataOwner::TKind::TableEditor);
    EXPECT_TRUE(frame_->grdData1->EditorShowing());
    // Turning editing off hides the cell editor and clears dgEditing from the grid options, under
    // either owner.
    frame_->btnUpdate->setChecked(false);
    frame_->btnUpdateClick();
    EXPECT_FALSE(frame_->grdData1->EditorShowing());
    EXPECT_FALSE(frame_->grdData1->Options() & dgEditing);
  }
}

TEST_F(DataFrame, AResultWithoutATableCannotBeMadeWritable) {
  Open("SELECT ID, V FROM S.ALLVIEW WHERE ID = 1");
  // ALLVIEW gives no table to write to, so the press is refused with a message and btnUpdate is
  // raised again.
  frame_->btnUpdate->setChecked(true);
  frame_->btnUpdateClick();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"この結果セットには書き込み出来ません。"}));
  EXPECT_FALSE(frame_->btnUpdate->isChecked());
  EXPECT_FALSE(frame_->btnIns->isEnabled());
  EXPECT_FALSE(frame_->mnuPaste->isEnabled());
}

TEST_F(DataFrame, InsertNavigationAndDeleteOfSelectedRecords) {
  OpenWritable("SELECT ID, V FROM S.ALLTYPES WHERE ID < 4 ORDER BY ID");
  TovClientDataSet& data = frame_->cdsData;
  TBookmarkList& selected = frame_->grdData1->SelectedRecords();
  struct Step {
    QAction* button;
    int recNo;
  } steps[] = {{frame_->btnLast, 3}, {frame_->btnPrev, 2}, {frame_->btnFirst, 1}, {frame_->btnNext, 2}};
  for (const Step& step : steps) {
    // A record is selected before each move, so each step shows that the move itself clears the
    // selection.
    selected.SetSelected(data.Bookmark(), true);
    step.button->trigger();
    EXPECT_EQ(data.RecNo(), step.recNo);
    EXPECT_EQ(selected.Count(), 0) << "a move clears the selection";
  }
  // mnuIns starts an insert. btnIns then posts it before beginning the next one, so ID 900 is in
  // the database even though the later insert is cancelled.
  frame_->mnuIns->trigger();
  EXPECT_EQ(data.State(), TDataSetState::dsInsert);
  data.SetFieldText(0, "900");
  data.SetFieldText(1, "new");
  frame_->btnIns->trigger();  // the pending insert is written first
  EXPECT_EQ(Value("SELECT V FROM S.ALLTYPES WHERE ID = 900"), "new");
  data.Cancel();

  // Selects the records of IDs 1 and 2 by bookmark, so the delete works on the selection rather
  // than on the current record.
  for (data.First(); !data.Eof(); data.Next())
    if (data.AsString(0) == "1" || data.AsString(0) == "2") selected.SetSelected(data.Bookmark(), true);
  settings_.Dialogs().QueueMessage(IDOK);
  frame_->mnuDel->trigger();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM S.ALLTYPES WHERE ID IN (1, 2)"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM S.ALLTYPES WHERE ID = 3"), "1");
  // After the delete the result is opened again, leaving ID 3 alone, as the side counts confirm.
  EXPECT_EQ(data.RecordCount(), 1) << "opened again";
  EXPECT_TRUE(frame_->btnDel->isEnabled());
}

// The navigator and insert buttons take a cell's typed text along into its
// record; a text its field refuses stays in the editor and the record
// stays where it is.
TEST_F(DataFrame, TheButtonsTakeATypedCellTextAlongOrKeepARefusedOne) {
  OpenWritable("SELECT ID, V FROM S.ALLTYPES WHERE ID < 4 ORDER BY ID");
  // The clicks below must reach a cell editor that has focus, which needs the frame's window to be
  // active.
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  TovClientDataSet& data = frame_->cdsData;
  TovDBGridV& grid = *frame_->grdData1;
  const auto typeInto = [&](int field, const char* text) {
    // Row TitleOffset + RecNo - 1 is the current record's grid line, so the click lands on that
    // record's cell in the field's grid column.
    QTest::mouseClick(&grid, Qt::LeftButton, {},
                      grid.CellRect(grid.DataToGridIndex(field), grid.TitleOffset() + data.RecNo() - 1).center());
    // End and then Shift+Home select the whole cell text, so the typed text replaces it.
    QTest::keyClick(grid.Editor(), Qt::Key_End);
    QTest::keyClick(grid.Editor(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(grid.Editor(), text);
  };
  typeInto(1, "typed");
  // btnNext first stores the typed text into record 1 and then moves; the change stays pending
  // rather than being written.
  frame_->btnNext->trigger();
  EXPECT_EQ(data.RecNo(), 2);
  EXPECT_EQ(data.FieldTextAt(0, 1), "typed");
  EXPECT_EQ(data.ChangeCount(), 1) << "kept to be written";
  // Text typed into ID, an integer field, is refused.
  typeInto(0, "abc");
  for (QAction* button : {frame_->btnNext, frame_->btnLast, frame_->btnIns}) {
    SCOPED_TRACE(button->text().toStdString());
    // Cleared for each button, so each press is shown to give exactly one refusal message.
    settings_.Dialogs().messages.clear();
    button->trigger();
    EXPECT_EQ(Messages(), std::vector<std::string>{"'abc' は次のフィールドの値として正しくありません: ID"});
    EXPECT_EQ(data.RecNo(), 2);
    EXPECT_EQ(data.State(), TDataSetState::dsEdit);
    EXPECT_EQ(grid.Editor()->text().toStdString(), "abc");
  }
  // Nothing was written: ID < 4 still counts three rows.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM S.ALLTYPES WHERE ID < 4"), "3");
}

TEST_F(DataFrame, PasteEntersTheEditorModeOfTheVisibleGrid) {
  OpenWritable("SELECT ID, V FROM S.ALLTYPES WHERE ID = 1");
  frame_->btnGridTypeClick();
  TovDBGridH& grid = *frame_->grdData2;
  // The editor is taken off so that the paste itself has to bring it up.
  grid.SetOptions(grid.Options() & ~dgAlwaysShowEditor);
  grid.SetEditorMode(false);
  ASSERT_FALSE(grid.EditorShowing());
  GoToField(grid, 1);
  QApplication::clipboard()->setText("pasted");
  frame_->mnuPaste->trigger();
  EXPECT_TRUE(grid.EditorShowing());
  // StoreEditText moves the editor's text into the field, so the pasted value can be read from the
  // data set.
  grid.StoreEditText();
  EXPECT_EQ(frame_->cdsData.AsString(1), "pasted") << "in place of the selected cell text";
}

// The main window's message panel as the outputs leave it.
class TStatusWindow : public TTestMainWindow {
 public:
  // Registers itself as the window that receives the progress and object-count calls, and
  // unregisters in the destructor so that no pointer to it outlives it.
  TStatusWindow() { SetControlOptionsWindow(this); }
  ~TStatusWindow() override { SetControlOptionsWindow(nullptr); }
  void ShowProgress(int done, int total) override {
    // Each progress call is logged as done/total, so 2/3 reads as two of three done.
    log.push_back(std::to_string(done) + "/" + std::to_string(total));
  }
  void ShowObjectCount() override { log.push_back("count"); }
  std::vector<std::string> log;
};

TEST_F(DataFrame, EscHalfWayCopiesWhatWasWrittenAndTheStatusShowsTheObjectsAgain) {
  TStatusWindow main;
  constexpr int kEscAtPoll = 3;
  // EscapeAt reports Esc at its third poll of the window input; SetInput returns the input it
  // replaced, which is put back after the copy.
  std::unique_ptr<platform::WindowInput> saved =
      platform::SetInput(std::make_unique<testing_support::EscapeAt>(kEscAtPoll));
  AppOption.PasteTitle = kPasteTitleNames;
  AppOption.PasteColumn = 0;
  Open("SELECT ID FROM S.ALLTYPES WHERE ID < 4 ORDER BY ID");
  frame_->btnCopy->trigger();
  platform::SetInput(std::move(saved));
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "ID\r\n1\r\n2\r\n");
  // Progress runs 0/0, 1/3 and 2/3 before the third poll stops the copy. The clipboard then holds
  // the title and IDs 1 and 2, the copied message still appears, and the status returns to the
  // object count.
  EXPECT_EQ(main.log, (std::vector<std::string>{"0/0", "1/3", "2/3", "count"}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"クリップボードに出力しました。"}));
}

// Esc pressed during a Ctrl+End read of a large result stops the read: the
// records read stay, in order, the last of them current, and the result is
// not at its end; a step down and Ctrl+End again read on from there, so the
// records end as one whole read of the statement has them.
TEST_F(DataFrame, EscStopsAReadToTheEndKeepingTheRecordsReadInOrder) {
  TStatusWindow main;
  host_.kind = TDataOwner::TKind::SqlWindow;
  // A self-join of ALLTYPES gives a result larger than one packet; a separate query reads it in
  // full here as the reference order.
  const std::string sql = "SELECT A.ID, B.ID FROM S.ALLTYPES A, S.ALLTYPES B ORDER BY A.ID, B.ID";
  std::vector<std::string> whole;
  TovSQLQuery q(&connection_);
  q.SetSQL(sql);
  for (q.Open(); !q.Eof(); q.Next()) whole.push_back(q.AsString(size_t{0}) + "," + q.AsString(size_t{1}));
  Open(sql);
  TovClientDataSet& data = frame_->cdsData;
  TovDBGridBase& grid = *frame_->grdData1;
  grid.setFocus();
  QApplication::setActiveWindow(frame_.get());
  // The program's own Esc polling, as the shipped program installs it.
  std::unique_ptr<platform::WindowInput> saved = platform::SetInput(platform::MakeQtWindowInput());
  // The Esc is posted before Ctrl+End, so it waits in the event queue until the read's Qt input
  // polling finds it.
  QCoreApplication::postEvent(&grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  const size_t read = data.LoadedCount();
  EXPECT_GT(read, static_cast<size_t>(data.PacketRecords)) << "the read went on until the Esc was seen";
  EXPECT_LT(read, whole.size());
  EXPECT_FALSE(data.AllFetched());
  EXPECT_FALSE(data.Eof());
  EXPECT_EQ(static_cast<size_t>(data.RecNo()), read) << "the last record read is current";
  ASSERT_FALSE(main.log.empty());
  EXPECT_EQ(main.log.front(), std::to_string(read) + "/0") << "the records read shown, no total";

  // Down from the last record read fetches one more record, going on from where the read stopped.
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(static_cast<size_t>(data.RecNo()), read + 1) << "the next record read on";
  // No Esc is pending now, so this Ctrl+End reads to the end, and the held records must match the
  // reference exactly.
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  platform::SetInput(std::move(saved));
  EXPECT_TRUE(data.AllFetched());
  EXPECT_TRUE(data.Eof());
  ASSERT_EQ(data.LoadedCount(), whole.size());
  EXPECT_EQ(static_cast<size_t>(data.RecNo()), whole.size());
  std::vector<std::string> held;
  for (size_t i = 0; i < data.LoadedCount(); ++i) held.push_back(data.FieldTextAt(i, 0) + "," + data.FieldTextAt(i, 1));
  EXPECT_EQ(held, whole);
}

// Esc during the read that a copy of a large result starts with stops the
// copy there: the clipboard keeps what it held, no message says copied,
// and the status shows the objects again.
TEST_F(DataFrame, EscDuringACopysReadOfALargeResultCopiesNothing) {
  TStatusWindow main;
  AppOption.PasteTitle = kPasteTitleNames;
  AppOption.PasteColumn = 0;
  Open("SELECT A.ID, B.ID FROM S.ALLTYPES A, S.ALLTYPES B ORDER BY A.ID, B.ID");
  // Set first so the test can show that the stopped copy left the clipboard as it was.
  QApplication::clipboard()->setText("kept");
  QApplication::setActiveWindow(frame_.get());
  std::unique_ptr<platform::WindowInput> saved = platform::SetInput(platform::MakeQtWindowInput());
  // Posted to the grid before the copy, so the read that the copy starts with finds it.
  QCoreApplication::postEvent(frame_->grdData1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  frame_->btnCopy->trigger();
  platform::SetInput(std::move(saved));
  EXPECT_FALSE(frame_->cdsData.AllFetched());
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "kept");
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  ASSERT_FALSE(main.log.empty());
  EXPECT_EQ(main.log.back(), "count");
}

// A step to another record writes the changes held, reading the rest of
// the result first only when there is one: steps through a large result
// read no further than they show. Esc during that read writes nothing and
// keeps the change; the next step reads on and writes it.
TEST_F(DataFrame, AStepReadsALargeResultToItsEndOnlyToWriteAChangeAndEscKeepsTheChange) {
  TStatusWindow main;
  constexpr int kRows = 20000;
  Exec("CREATE TABLE S.MANY (ID INTEGER, V VARCHAR(10))");
  // A recursive insert fills S.MANY with IDs 1 to 20000, more than the open loads.
  Exec("INSERT INTO S.MANY WITH RECURSIVE N(ID) AS (SELECT 1 UNION ALL SELECT ID + 1 FROM N WHERE ID < " +
       std::to_string(kRows) + ") SELECT ID, 'v' FROM N");
  OpenWritable("SELECT ID, V FROM S.MANY ORDER BY ID");
  TovClientDataSet& data = frame_->cdsData;
  TovDBGridBase& grid = *frame_->grdData1;
  grid.setFocus();
  QApplication::setActiveWindow(frame_.get());
  // The records loaded by the open, the baseline for counting any further reads.
  const size_t shown = data.LoadedCount();
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(data.RecNo(), 2);
  EXPECT_EQ(data.LoadedCount(), shown) << "nothing to write, nothing more read";

  // A held change makes the next step write, and the write first reads the rest of the result.
  data.SetFieldText(1, "changed");
  std::unique_ptr<platform::WindowInput> saved = platform::SetInput(platform::MakeQtWindowInput());
  QCoreApplication::postEvent(&grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  // The posted Esc stops that read: more records are loaded, the change stays held and the
  // database still has v.
  QTest::keyClick(&grid, Qt::Key_Down);
  const size_t read = data.LoadedCount();
  EXPECT_GT(read, shown) << "the read went on until the Esc was seen";
  EXPECT_FALSE(data.AllFetched());
  EXPECT_EQ(data.ChangeCount(), 1);
  EXPECT_EQ(Value("SELECT V FROM S.MANY WHERE ID = 2"), "v");
  ASSERT_FALSE(main.log.empty());
  EXPECT_EQ(main.log.front(), std::to_string(read) + "/0") << "the records read shown, no total";

  // No Esc is pending now, so the step reads to the end, writes the change and leaves every record
  // loaded in ID order.
  QTest::keyClick(&grid, Qt::Key_Up);
  platform::SetInput(std::move(saved));
  EXPECT_EQ(data.RecNo(), 2);
  EXPECT_EQ(data.ChangeCount(), 0);
  EXPECT_EQ(Value("SELECT V FROM S.MANY WHERE ID = 2"), "changed");
  ASSERT_TRUE(data.AllFetched());
  ASSERT_EQ(data.LoadedCount(), static_cast<size_t>(kRows));
  for (size_t i = 0; i < data.LoadedCount(); ++i) ASSERT_EQ(data.FieldTextAt(i, 0), std::to_string(i + 1)) << i;
}

TEST_F(DataFrame, WrittenChangesCommitUnderAutoCommitAndStayOpenWithoutIt) {
  for (const bool autoCommit : {false, true}) {
    AppOption.AutoCommit = autoCommit;
    OpenWritable("SELECT ID, V FROM S.ALLTYPES WHERE ID = 1");
    // Without AutoCommit a transaction is begun at open; with it, none is.
    EXPECT_EQ(connection_.InTransaction(), !autoCommit) << "a transaction begun at open without AutoCommit";
    frame_->cdsData.SetFieldText(1, autoCommit ? "committed" : "rolled back");
    frame_->cdsData.Post();
    EXPECT_EQ(frame_->cdsData.ApplyUpdates(0), 0);
    EXPECT_TRUE(connection_.InTransaction()) << "a new one begun after the commit";
    // After ApplyUpdates a transaction is open either way, so the rollback undoes the write only
    // when AutoCommit did not commit it first; then ID 1 shows its fixture text again.
    connection_.RollbackTrans();
    EXPECT_EQ(Value("SELECT V FROM S.ALLTYPES WHERE ID = 1"), autoCommit ? "committed" : "tab\there");
  }
}

// A change posted to one row is reported applied and held by the database,
// also on a connection writing its client SQL trace (as the sample's does).
TEST_F(DataFrame, EditInsertAndDeleteOfOneRowAreReportedAppliedUnderTheTrace) {
  // The trace folder is made before the reconnect. The frame is dropped first because it holds
  // connection_, then rebuilt on the reconnected connection.
  QDir().mkpath(QString::fromStdString(odbc_.Path("trace")));
  frame_.reset();
  connection_.Disconnect();
  connection_.Connect();
  frame_ = std::make_unique<TfraData>(host_, &connection_);
  frame_->show();
  OpenWritable("SELECT ID, V FROM S.ALLTYPES WHERE ID IN (1, 2) ORDER BY ID");
  TovClientDataSet& data = frame_->cdsData;
  data.SetFieldText(1, "edited");
  data.Post();
  EXPECT_EQ(data.ApplyUpdates(0), 0);
  frame_->mnuIns->trigger();
  data.SetFieldText(0, "900");
  data.SetFieldText(1, "inserted");
  data.Post();
  EXPECT_EQ(data.ApplyUpdates(0), 0);
  // Reopens on ID 2 alone so that mnuDel deletes that record.
  OpenWritable("SELECT ID, V FROM S.ALLTYPES WHERE ID = 2");
  settings_.Dialogs().QueueMessage(IDOK);
  frame_->mnuDel->trigger();
  EXPECT_EQ(Messages().size(), 1u) << "the delete's question alone";
  EXPECT_EQ(Value("SELECT V FROM S.ALLTYPES WHERE ID = 1"), "edited");
  EXPECT_EQ(Value("SELECT V FROM S.ALLTYPES WHERE ID = 900"), "inserted");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM S.ALLTYPES WHERE ID = 2"), "0");
}

TEST_F(DataFrame, AFailedChangeIsShownAndEveryPendingChangeDiscarded) {
  Open("SELECT ID FROM S.ALLTYPES");  // the transaction state of a plain open
  ASSERT_FALSE(connection_.InTransaction());
  OpenWritable("SELECT ID, V FROM S.ALLTYPES WHERE ID IN (3, 4) ORDER BY ID");
  TovClientDataSet& data = frame_->cdsData;
  data.SetFieldText(1, "changed");
  data.Post();
  data.Last();  // one of two identical rows: no single row to change
  data.SetFieldText(1, "twin changed");
  data.Post();
  // The first change applies and the twin's fails, so one failure is returned and a single warning
  // is shown.
  EXPECT_EQ(data.ApplyUpdates(-1), 1);
  ASSERT_EQ(settings_.Dialogs().messages.size(), 1U);
  EXPECT_EQ(settings_.Dialogs().messages[0].flags & MB_ICONWARNING, static_cast<unsigned>(MB_ICONWARNING));
  EXPECT_TRUE(connection_.InTransaction()) << "begun by the update error";
  // The failure discards every held change, so the twin reads its old value again while the change
  // already written to the first row stays.
  EXPECT_EQ(data.ChangeCount(), 0);
  data.Last();
  EXPECT_EQ(data.AsString(1), "twin");
  data.First();
  EXPECT_EQ(data.AsString(1), "changed") << "the change written before stays";
}

// What a paint left in a cell: the span of its ink and whether any of it
// is blue.
struct TCellInk {
  // left starts at the largest int and right at -1, so right stays negative when no pixel differs
  // from the ground; left is only meaningful when Any() is true.
  int left = std::numeric_limits<int>::max();
  int right = -1;
  bool blue = false;
  bool Any() const { return right >= 0; }
};

TCellInk CellInk(const QImage& image, const QRect& cell) {
  // Inside the cell's lines; the ground is the colour at its first corner.
  constexpr int kBlueMargin = 80;
  // For a 100 by 20 cell at the origin, the scan covers x from 1 to 97 and y from 1 to 17.
  const QRect inner = cell.adjusted(1, 1, -2, -2);
  const QRgb ground = image.pixel(inner.topLeft());
  TCellInk ink;
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (pixel == ground) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      // Blue means the blue channel beats both red and green by more than 80: (40, 40, 200)
      // counts, (150, 150, 200) does not.
      if (qBlue(pixel) > qRed(pixel) + kBlueMargin && qBlue(pixel) > qGreen(pixel) + kBlueMargin) ink.blue = true;
    }
  return ink;
}

TEST_F(DataFrame, CellsArePaintedWithBlueNullsAndAlignedByTypeAndMode) {
  enum class TLook { Empty, Left, Right, BlueLeft, BlueRight };
  struct Case {
    bool transposed;
    int mode;
    bool showNull;
    size_t record;
    int field;
    TLook look;
  } cases[] = {
      {false, 0, true, 1, 1, TLook::BlueLeft},  // null text
      {false, 0, false, 1, 1, TLook::Empty},    // the grid's own drawing of a null
      {false, 0, true, 0, 2, TLook::Right},     // 0.5
      {false, 0, true, 1, 0, TLook::Right},     // an integer
      {false, 0, true, 0, 1, TLook::Left},      // a text
      {true, 0, true, 1, 2, TLook::BlueLeft},
      {true, 0, true, 0, 2, TLook::Right},
      {true, 1, true, 0, 2, TLook::Left},
      {true, 2, true, 0, 1, TLook::Right},
      {true, 2, false, 1, 1, TLook::BlueRight},  // the modes mark nulls whatever ShowNull says
  };
  Open("SELECT ID, V, DE FROM S.ALLTYPES WHERE ID IN (1, 2) ORDER BY ID");
  for (const Case& c : cases) {
    AppOption.ShowNull = c.showNull;
    AppOption.DataShowMode = c.mode;
    // The grid type is switched only when the wanted grid is not the visible one.
    if (c.transposed == frame_->VerticalShown) frame_->btnGridTypeClick();
    TovDBGridBase& grid = c.transposed ? static_cast<TovDBGridBase&>(*frame_->grdData2)
                                       : static_cast<TovDBGridBase&>(*frame_->grdData1);
    // Records are counted down from the title lines, and the field's grid line comes from
    // DataToGridIndex.
    const int recordLine = grid.TitleOffset() + static_cast<int>(c.record);
    const int fieldLine = grid.DataToGridIndex(c.field);
    // CellRect takes the column and then the row, so the vertical grid passes field then record
    // and the transposed grid the reverse.
    const QRect cell = c.transposed ? grid.CellRect(recordLine, fieldLine) : grid.CellRect(fieldLine, recordLine);
    // A real paint of the grid, as the window system asks for it.
    const TCellInk ink = CellInk(grid.grab().toImage(), cell);
    const std::string label = std::to_string(c.transposed) + "/" + std::to_string(c.mode) + "/" +
                              std::to_string(c.record) + "/" + std::to_string(c.field);
    constexpr int kNear = 6;  // texts start 2 in from the left and end 3 in from the right
    switch (c.look) {
      case TLook::Empty:
        EXPECT_FALSE(ink.Any()) << label;
        break;
      case TLook::Left:
      case TLook::BlueLeft:
        // Left-aligned ink starts within kNear of the left edge and stops more than kNear short of
        // the right edge; right-aligned ink is the mirror of this.
        EXPECT_LE(ink.left, cell.left() + kNear) << label;
        EXPECT_LT(ink.right, cell.right() - kNear) << label;
        break;
      case TLook::Right:
      case TLook::BlueRight:
        EXPECT_GT(ink.left, cell.left() + kNear) << label;
        EXPECT_GE(ink.right, cell.right() - kNear) << label;
        break;
    }
    // Blue ink is expected exactly for the two blue looks, whatever the alignment.
    EXPECT_EQ(ink.blue, c.look == TLook::BlueLeft || c.look == TLook::BlueRight) << label;
  }
}

// Money of 31 digits reaches the grid digit for digit, in the order of
// its values, not rounded to a double's 15 digits.
TEST_F(DataFrame, ThirtyOneDigitDecimalsShowEveryDigitInTheirOrder) {
  Exec("CREATE TABLE S.MONEY (ID INTEGER, AMOUNT DECIMAL(31,10), WHOLE DECIMAL(31))");
  const std::vector<std::pair<std::string, std::string>> sorted = {
      {"-999999999999999999999.9999999999", "-9999999999999999999999999999999"},
      {"-0.0000000001", "-1"},
      {"0", "0"},
      {"0.0000000001", "1"},
      {"123456789012345678901.1234567891", "1234567890123456789012345678901"},
      {"999999999999999999999.9999999998", "9000000000000000000000000000000"},
      {"999999999999999999999.9999999999", "9999999999999999999999999999999"},
  };
  // Inserted out of order, each with an ID equal to its sorted position, so only ORDER BY AMOUNT
  // can give back the sorted list.
  for (const size_t i : {3u, 6u, 0u, 4u, 2u, 5u, 1u})
    Exec("INSERT INTO S.MONEY VALUES (" + std::to_string(i) + ", " + sorted[i].first + ", " + sorted[i].second + ")");
  Open("SELECT AMOUNT, WHOLE FROM S.MONEY ORDER BY AMOUNT");
  TovDBGridBase& grid = *frame_->grdData1;
  std::vector<std::pair<std::string, std::string>> shown;
  for (int record = 0; record < frame_->cdsData.RecordCount(); ++record) {
    std::pair<std::string, std::string> texts;
    GoToField(grid, 0);
    // Ctrl+C on the grid copies the current cell's text, so every digit the grid holds is compared
    // as text.
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    texts.first = QApplication::clipboard()->text().toStdString();
    GoToField(grid, 1);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    texts.second = QApplication::clipboard()->text().toStdString();
    shown.push_back(texts);
    QTest::keyClick(&grid, Qt::Key_Down);
  }
  // String equality shows that no digit was lost. The COUNT below, strictly between the fourth and
  // the last amounts, finds two rows: the fifth and the sixth.
  EXPECT_EQ(shown, sorted);
  // Compared as numbers in the statement as well.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM S.MONEY WHERE AMOUNT > 0.0000000001 AND AMOUNT < 999999999999999999999.9999999999"),
            "2");
}

// A 31-digit number in a column narrower than it shows the marks, right
// aligned as the number would be, never digits cut at the left; in a column
// wide enough, every digit. A digit string in a text column is a text,
// whatever it looks like: cut at the cell's edge, left aligned, no marks.
TEST_F(DataFrame, NumbersTooWideForTheirColumnShowMarksNotCutDigits) {
  Exec("CREATE TABLE S.WIDE (AMOUNT DECIMAL(31,10), WHOLE DECIMAL(31), CODE CHAR(40), LIST VARCHAR(60))");
  Exec("INSERT INTO S.WIDE VALUES (123456789012345678901.1234567891, 1234567890123456789012345678901, "
       "'1234567890123456789012345678901234567890', '10,20,30,40,50,60,70,80,90,100')");
  Open("SELECT AMOUNT, WHOLE, CODE, LIST FROM S.WIDE");
  auto& grid = *frame_->grdData1;
  QTest::keyClick(&grid, Qt::Key_Down);  // no cell of the row is current
  // kMargin and kRightGap are the text insets at the left and right of a cell; kSlack widens the
  // wide case beyond the text.
  constexpr int kMargin = 2, kRightGap = 3, kSlack = 20;
  const struct Case {
    int field;
    const char* value;
    bool narrow;
    TCellKind kind;
  } cases[] = {// The columns before a cell are left narrow, so that every cell shows.
               {0, "123456789012345678901.1234567891", false, TCellKind::Number},
               {0, "123456789012345678901.1234567891", true, TCellKind::Number},
               {1, "1234567890123456789012345678901", true, TCellKind::Number},
               {2, "1234567890123456789012345678901234567890", true, TCellKind::Text},
               {3, "10,20,30,40,50,60,70,80,90,100", true, TCellKind::Text}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + (c.narrow ? " narrow" : " wide"));
    TColumn& column = grid.Columns()[static_cast<size_t>(c.field)];
    const QString value = QString::fromLatin1(c.value);
    const QFontMetrics metrics(column.Font());
    const int full = metrics.horizontalAdvance(value) + kMargin + kRightGap;
    // For a value advancing 200 pixels, full is 205, so the narrow width is 102 and the wide one
    // is 225.
    column.SetWidth(c.narrow ? full / 2 : full + kSlack);
    const QRect cell = grid.CellRect(grid.DataToGridIndex(c.field), grid.TitleOffset());
    const QImage shot = grid.grab().toImage();
    // ShownCellText gives the text a cell of that inner width draws for the kind: a number that is
    // too wide becomes the same count of kNoFitMark, and a text stays whole and is cut by the
    // cell.
    const QString shown = ShownCellText(metrics, cell.width() - kMargin - kRightGap, value, c.kind);
    const bool number = c.kind == TCellKind::Number;
    if (c.narrow && number)
      EXPECT_EQ(shown, QString(shown.size(), QChar(kNoFitMark)));
    else
      EXPECT_EQ(shown, value);
    // The cell as it would look with that text drawn, a number right
    // aligned, a text left aligned and cut by the cell.
    QImage expected = shot;
    {
      // Paints the shown text over a copy of the shot after wiping the cell's inside to its ground
      // colour, so the two images differ only if the grid draws the text differently.
      QPainter painter(&expected);
      painter.setClipRect(cell);
      painter.fillRect(cell.adjusted(1, 1, -2, -2), QColor::fromRgb(shot.pixel(cell.adjusted(1, 1, -2, -2).topLeft())));
      painter.setFont(column.Font());
      painter.setPen(Qt::black);
      // A number ends kRightGap before the cell's right edge; a text starts kMargin in from the
      // left.
      const int x = number ? cell.right() - metrics.horizontalAdvance(shown) - kRightGap : cell.left() + kMargin;
      painter.drawText(QPoint(x, cell.top() + kMargin + metrics.ascent()), shown);
    }
    const TCellInk ink = CellInk(shot, cell);
    const TCellInk want = CellInk(expected, cell);
    EXPECT_TRUE(ink.Any());
    EXPECT_EQ(ink.left, want.left);
    EXPECT_EQ(ink.right, want.right);
    const QRect inner = cell.adjusted(1, 1, -2, -2);
    // The inside of the cell must match pixel for pixel, not only in the span of its ink.
    EXPECT_EQ(shot.copy(inner), expected.copy(inner)) << "drawn as its kind is drawn";
  }
}

TEST_F(DataFrame, WidthsRoundTripUnderJapaneseCaptionsAndTheTransposedDefault) {
  const std::string sql = "SELECT ID AS \"番号\", V AS \"名前\" FROM S.ALLTYPES";
  constexpr int kNumberWidth = 55, kNameWidth = 88, kDefaultWidth = 123;
  // A non-ASCII key and Japanese column aliases check that the names survive the width file, both
  // as file name and as keys.
  frame_->ColWidthKey = "S.表";
  Open(sql);
  frame_->grdData1->Columns()[0].SetWidth(kNumberWidth);
  frame_->grdData1->Columns()[1].SetWidth(kNameWidth);
  // The transposed grid keeps a single default width, saved under the key (ALL) in
  // kColWidthSectionH.
  frame_->grdData2->SetDefaultColWidth(kDefaultWidth);
  Open(sql);  // saved as the result closes, read as it opens
  EXPECT_EQ(frame_->grdData1->Columns()[0].Width(), kNumberWidth);
  EXPECT_EQ(frame_->grdData1->Columns()[1].Width(), kNameWidth);
  const platform::IniFile file(ColWidthFileName(AppOption.TempDir, "S.表"));
  EXPECT_EQ(file.ReadInteger(kColWidthSectionV, "番号", 0), kNumberWidth);
  EXPECT_EQ(file.ReadInteger(kColWidthSectionH, "(ALL)", 0), kDefaultWidth);

  // Read back by a frame of its own, as the next start of the table editor does.
  TfraData next(host_, &connection_);
  // A separate frame reading the same key gets both widths back from the file.
  next.ColWidthKey = "S.表";
  next.SetSQL(sql);
  next.PrepareSQL();
  next.OpenData();
  EXPECT_EQ(next.grdData1->Columns()[1].Width(), kNameWidth);
  EXPECT_EQ(next.grdData2->DefaultColWidth(), kDefaultWidth);
}

TEST_F(DataFrame, AHundredColumnsOrMoreKeepTheirWidthsAndAreNotSaved) {
  constexpr int kNarrowCap = 2;  // letters: narrower than any column
  AppOption.DataColWidthV = kNarrowCap;
  frame_->ColWidthKey = "S.WIDE";
  // Checks just below and at kMaxSizedColumns: below it, each column is cut to the two-letter cap
  // and the widths are saved; at it, the columns keep their default widths and none are saved.
  for (const int columns : {kMaxSizedColumns - 1, kMaxSizedColumns}) {
    std::string sql = "SELECT ID AS C0";
    for (int i = 1; i < columns; ++i) sql += ", ID AS C" + std::to_string(i);
    Open(sql + " FROM S.ALLTYPES");
    // Removed between the opens, so the file read afterwards holds only what the second open saved
    // while closing the first result.
    QFile::remove(QString::fromStdString(ColWidthFileName(AppOption.TempDir, "S.WIDE")));
    Open(sql + " FROM S.ALLTYPES");  // saving, if it happens, happens as the first closes
    // The cap is the pixel width of two letters A in the grid's font.
    const int cap = QFontMetrics(frame_->grdData1->font()).horizontalAdvance(QString(kNarrowCap, u'A'));
    TColumn& last = frame_->grdData1->Columns()[columns - 1];
    EXPECT_EQ(last.Width(), columns < kMaxSizedColumns ? cap : last.DefaultWidth()) << columns;
    const platform::IniFile file(ColWidthFileName(AppOption.TempDir, "S.WIDE"));
    EXPECT_EQ(file.ReadInteger(kColWidthSectionV, "C0", 0), columns < kMaxSizedColumns ? cap : 0) << columns;
  }
}

// A window that holds the frame as the table editor does.
class TDataHostWindow : public QWidget, public TTestDataHost {
 public:
  // The window is both the frame's host and its Qt parent, so the frame is deleted with the
  // window.
  explicit TDataHostWindow(TovSQLConnection& connection) : frame(new TfraData(*this, &connection, this)) {
    setObjectName("frmTable");
    setWindowTitle("S.ALLTYPES");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
  }
  TfraData* frame;
};

TEST_F(DataFrame, AHostWindowGivesEveryCommandThroughTheToolBarAndMenus) {
  constexpr int kHostWidth = 900, kHostHeight = 360;
  TDataHostWindow host(connection_);
  host.resize(kHostWidth, kHostHeight);
  host.show();
  TfraData& f = *host.frame;
  TovClientDataSet& data = f.cdsData;
  TovDBGridV& grid = *f.grdData1;
  f.ColWidthKey = "S.ALLTYPES";
  f.SetSQL("SELECT ID, C, V, N, SI, DE, D, TS FROM S.ALLTYPES WHERE ID < 5 WITH OPTION LOCK_MODE(NO LOCK)");
  f.PrepareSQL();
  f.OpenData();
  // Clicks the toolbar widget of the action, as a user does, rather than triggering the action.
  const auto press = [&](QAction* button) { QTest::mouseClick(f.tolLeft->widgetForAction(button), Qt::LeftButton); };
  // The window system's request for a pop-up menu, as a right click makes it.
  const auto rightClick = [](QWidget* where, QPoint at) {
    // Sent straight to the widget, so the pop-up menu is already open when the call returns.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, where->mapToGlobal(at));
    QApplication::sendEvent(where, &request);
  };
  // Opens a pop-up menu by a right click and chooses an item of it.
  const auto choose = [&](QWidget* where, QPoint at, QMenu* menu, QAction* item) {
    rightClick(where, at);
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  };
  const QPoint title = grid.CellRect(grid.DataToGridIndex(0), 0).center();
  const QPoint indicator = grid.CellRect(0, grid.TitleOffset()).center();

  // A click on ID's title sorts ascending; the column menu's sort then flips it to descending.
  QTest::mouseClick(&grid, Qt::LeftButton, {}, title);
  EXPECT_EQ(f.SortColumn, "1");
  EXPECT_FALSE(f.SortDescending);
  choose(&grid, title, f.popColumn, f.mnuSort);
  EXPECT_TRUE(f.SortDescending);
  rightClick(&grid, title);
  // Opens the mnugroup submenu through its action in the column menu; its first item adds the
  // first of the messages checked at the end.
  QTest::mouseClick(f.popColumn, Qt::LeftButton, {}, f.popColumn->actionGeometry(f.mnugroup->menuAction()).center());
  // qWaitFor polls until the submenu is visible, since it need not open within the click itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.mnugroup->isVisible(); }));
  QTest::mouseClick(f.mnugroup, Qt::LeftButton, {}, f.mnugroup->actionGeometry(f.mnugroup->actions()[0]).center());

  press(f.btnGridType);
  EXPECT_FALSE(f.VerticalShown);
  EXPECT_TRUE(f.grdData2->isVisible());
  press(f.btnGridType);
  EXPECT_TRUE(grid.isVisible());

  press(f.btnUpdate);
  ASSERT_TRUE(f.btnIns->isEnabled());
  // The filter ID < 5 yields five records, so Last reaches record 5.
  const std::pair<QAction*, int> moves[] = {{f.btnLast, 5}, {f.btnPrev, 4}, {f.btnFirst, 1}, {f.btnNext, 2}};
  for (const auto& [button, recNo] : moves) {
    press(button);
    EXPECT_EQ(data.RecNo(), recNo);
  }
  // The record menu opens from the row indicator cell.
  choose(&grid, indicator, f.popRecord, f.mnuIns);
  EXPECT_EQ(data.State(), TDataSetState::dsInsert);
  data.SetFieldText(0, "901");
  data.SetFieldText(2, "host");
  press(f.btnIns);
  EXPECT_EQ(Value("SELECT V FROM S.ALLTYPES WHERE ID = 901"), "host");
  data.Cancel();
  // Finds the inserted record by its ID so that btnDel deletes it.
  for (data.First(); data.AsString(0) != "901";) data.Next();
  settings_.Dialogs().QueueMessage(IDOK);
  press(f.btnDel);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM S.ALLTYPES WHERE ID = 901"), "0");

  data.First();
  // The menu's descending sort put ID 4 first, so copying the first record gives 4.
  choose(&grid, indicator, f.popRecord, f.mnuCopy);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "4");
  press(f.btnUpdate);  // editing off again
  EXPECT_FALSE(f.btnIns->isEnabled());
  AppOption.PasteTitle = kPasteTitleNames;
  press(f.btnCopy);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("ID\tC\tV\tN\tSI\tDE\tD\tTS\r\n4\ttw\t"));
  AppOption.ExcelDialog = true;  // the save dialog alone
  AppOption.ExcelRefresh = false;
  AppOption.ExcelExt = ".XLSX";
  const std::string workbook = settings_.Path("host.xlsx");
  // The queued name answers the save dialog, and the test checks that the file was written there.
  settings_.Dialogs().QueueFile(workbook);
  press(f.btnExcel);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(workbook)));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"[ID]列の件数 = 5", "レコードを削除しますか？", "クリップボードに出力しました。",
                                                  "ファイルに出力しました。"}));

  // The window as a user sees it.
  const QString folder = QStringLiteral(TEST_BINARY_DIR "/screenshots");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Grabbed from the host window, so the shot has the size the window was given.
  const QImage shot = host.grab().toImage();
  EXPECT_EQ(shot.size(), QSize(kHostWidth, kHostHeight));
  EXPECT_TRUE(shot.save(folder + "/rdata_host.png"));
}

}  // namespace

namespace {

TEST_F(DataFrame, AStatementWithoutResultSetIsRefusedByTheFrameQuery) {
  host_.kind = TDataOwner::TKind::SqlWindow;
  frame_->SetSQL("DELETE FROM S.ALLTYPES WHERE ID = 2");
  // Sets the statement on qryData straight from BaseSQL, without PrepareSQL.
  frame_->qryData.SetSQL(frame_->BaseSQL);
  try {
    frame_->OpenData();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    // The error text names qryData, the query that refused the statement.
    EXPECT_NE(std::string(e.what()).find("qryData"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(frame_->cdsData.Active());
  TovSQLQuery count(&connection_);
  count.SetSQL("SELECT COUNT(*) FROM S.ALLTYPES WHERE ID = 2");
  count.Open();
  // The DELETE ran before the refusal: ID 2 is gone.
  EXPECT_EQ(count.AsString(size_t{0}), "0") << "the statement has run";
}

}  // namespace

// A frame's open within a run's wait: the inner wait keeps the busy cursor
// until the outer one ends, which leaves none.
TEST(SqlWaitCursor, ANestedWaitKeepsTheBusyCursorUntilTheOuterEnds) {
  const auto busy = [] {
    // Busy means that an override cursor exists and that its shape is Qt::BusyCursor.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::BusyCursor;
  };
  {
    TSqlWaitCursor outer;
    EXPECT_TRUE(busy());
    {
      TSqlWaitCursor inner;
      EXPECT_TRUE(busy());
    }
    // Ending the inner wait leaves the busy cursor in place; only the end of the outer wait
    // removes the override cursor.
    EXPECT_TRUE(busy()) << "the outer wait goes on";
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
