/*
 * Builds a trace window's command toolbar and its update-time row from actions the caller
 * supplies, and returns the created widgets in plain structs so that the caller can place them and
 * connect their signals. The structs hold pointers only; each widget is given the caller's widget,
 * the toolbar or the row panel as its parent.
 */
#include "tools/tracebar.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>

#include "platform/qstr.h"
#include "ui/ovstdctl.h"
#include "ui/ovtoolbar.h"

// The order of the add calls is the left-to-right order of the bar: Refresh, the folder button,
// the output button, Exit, then the label and the combo.
TTraceBar BuildTraceBar(QWidget* owner, const TTraceBarActions& actions) {
  TTraceBar bar;
  bar.tolCmd = new QToolBar(owner);
  bar.tolCmd->setObjectName("tolCmd");
  bar.tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar.tolCmd->addAction(actions.Refresh);
  bar.btnSelectfolder = new QToolButton(bar.tolCmd);
  bar.btnSelectfolder->setObjectName("btnSelectfolder");
  bar.btnSelectfolder->setDefaultAction(actions.SelectFolder);
  // Called after setDefaultAction, which copies the action's text onto the button, so that this
  // caption replaces it on the button alone.
  bar.btnSelectfolder->setText(Q(actions.SelectFolderText));
  bar.btnSelectfolder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar.tolCmd->addWidget(bar.btnSelectfolder);
  bar.popOutput = new QMenu(owner);
  bar.popOutput->addAction(actions.Excel);
  bar.popOutput->addAction(actions.Copy);
  bar.btnOutput = new QToolButton(bar.tolCmd);
  bar.btnOutput->setObjectName("btnOutput");
  bar.btnOutput->setDefaultAction(actions.Output);
  bar.btnOutput->setMenu(bar.popOutput);
  // In this mode a click on the button's face triggers Output, and only its arrow opens the menu.
  bar.btnOutput->setPopupMode(QToolButton::MenuButtonPopup);
  bar.btnOutput->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar.tolCmd->addWidget(bar.btnOutput);
  bar.tolCmd->addAction(actions.Exit);
  SetTextButtonWidths(*bar.tolCmd, {actions.Refresh, actions.Exit});
  // The two buttons created here get kTextButtonWidth directly as their minimum width.
  for (QToolButton* button : {bar.btnSelectfolder, bar.btnOutput}) button->setMinimumWidth(kTextButtonWidth);
  // The leading ideographic space pads the label away from the buttons.
  bar.tolCmd->addWidget(new QLabel(Q("\u3000データベース"), owner));
  bar.cmbDBName = new TovComboBox(owner);
  bar.cmbDBName->setObjectName("cmbDBName");
  // Not editable, so only a listed entry can be chosen.
  bar.cmbDBName->setEditable(false);
  bar.tolCmd->addWidget(bar.cmbDBName);
  return bar;
}

// The row's layout is returned so that the caller can append its own options after the trailing
// label.
TTraceDates BuildTraceDates(QWidget* owner) {
  TTraceDates dates;
  dates.pnlDate = new QWidget(owner);
  dates.Row = new QHBoxLayout(dates.pnlDate);
  dates.Row->addWidget(new QLabel(Q("対象トレースファイル更新日時"), dates.pnlDate));
  dates.dtpFromDate = new QDateEdit(dates.pnlDate);
  dates.dtpFromDate->setObjectName("dtpFromDate");
  dates.dtpFromDate->setDisplayFormat("yyyy/MM/dd");
  dates.dtpFromTime = new QTimeEdit(dates.pnlDate);
  dates.dtpFromTime->setObjectName("dtpFromTime");
  dates.dtpFromTime->setDisplayFormat("HH:mm:ss");
  dates.Row->addWidget(dates.dtpFromDate);
  dates.Row->addWidget(dates.dtpFromTime);
  dates.Row->addWidget(new QLabel(Q("( セッションの初回トレース開始またはセッション切断時刻 )"), dates.pnlDate));
  return dates;
}
