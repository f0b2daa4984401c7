/*
 * Supplies the parts that windows built on TfrmToolAdmin put together: a tab widget whose select
 * page holds the backup units' radio group and whose log page holds a read-only memo, DSI combo
 * rows refilled from the connection on each drop-down, and file rows whose browse button opens a
 * platform file dialog. The run action calls the caller's function through RunReported. StartLog
 * switches to the log page, commits the open transaction and empties the log. ToolRun hands out a
 * runner that commits before every command. ModePages has to run before StartLog or Refuse,
 * because it sets pages_ and, through LogPage, logPage_ and txtLog.
 */
#include "admin/ftoolwin.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/qstr.h"
#include "platform/textfile.h"
#include "sqlwork/sqlactions.h"
#include "ui/ovstdctl.h"

namespace {

constexpr TActionSpec kExec = {"実行(&E)", "実行|処理を実行します。", 28};
constexpr char kAnyFileWindows[] = "*.*";
constexpr char kAnyFile[] = "*";

}  // namespace

// Fills buttons[0..count-1], so the array needs room for count pointers. The buttons are children
// of the group and sit in one row. With name "rdoMode" and count 4 they are named rdoMode_0 to
// rdoMode_3. None is checked here.
QGroupBox* RadioGroup(QWidget* parent, const char* caption, const char* const* captions, TovRadioButton** buttons,
                      int count, const char* name) {
  auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* row = new QHBoxLayout(group);
  for (int i = 0; i < count; ++i) {
    buttons[i] = new TovRadioButton(QString::fromUtf8(captions[i]), group);
    buttons[i]->setObjectName(QString("%1_%2").arg(name).arg(i));
    row->addWidget(buttons[i]);
  }
  return group;
}

// Scans in order, so if several were checked the lowest index wins.
int CheckedIndex(TovRadioButton* const* buttons, int count) {
  for (int i = 0; i < count; ++i)
    if (buttons[i]->isChecked()) return i;
  return -1;
}

// Drops one trailing '\r' per line so CRLF files read like LF ones. A file ending in '\n' yields a
// final empty string, and an empty file yields one empty string.
std::vector<std::string> ListFileLines(const std::string& path) {
  std::vector<std::string> lines;
  for (const QString& line : Q(platform::ReadTextFile(path)).split('\n'))
    lines.push_back(line.endsWith('\r') ? line.chopped(1).toStdString() : line.toStdString());
  return lines;
}

// Reads the pieces as caption, pattern pairs. For kTextFileFilter the result is "テキストファイル(*.txt)
// (*.txt);;すべてのファイル(*.*) (*)", because the caption keeps its own text.
std::string FileFilter(const std::string& windowsFilter) {
  const QStringList parts = Q(windowsFilter).split('|');
  QStringList filters;
  // The i + 1 bound drops an odd last piece that has no pattern.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    // "*.*" takes every file on Windows, also one without an extension.
    if (pattern == kAnyFileWindows) pattern = kAnyFile;
    filters << parts[i] + " (" + pattern + ")";
  }
  return filters.join(";;").toStdString();
}

TfrmToolAdmin::TfrmToolAdmin(TovConnectionWindow& connection, const char* title) : TfrmAdmin(connection, title) {}

void TfrmToolAdmin::Reload(QObject* sender) {
  (void)sender;
  ShowCaption();
}

void TfrmToolAdmin::SetupToolBar(const std::function<void()>& execute) {
  btnExec = MakeAction(this, kExec);
  btnExit = MakeAction(this, kExitAction);
  btnExec->setObjectName("btnExec");
  btnExit->setObjectName("btnExit");
  // execute is copied into the slot, so the caller's function object need not outlive this call.
  connect(btnExec, &QAction::triggered, this, [execute] { RunReported(execute); });
  // Closes the whole frame, not only this widget.
  connect(btnExit, &QAction::triggered, this, [this] { Frame()->close(); });
  for (QAction* action : {btnExec, btnExit}) AddToolAction(action);
}

// Each call replaces txtLog and logPage_, so StartLog and SetLog use the latest page.
QWidget* TfrmToolAdmin::LogPage(QTabWidget& pages) {
  auto* page = new QWidget(&pages);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  txtLog = new TovMemo(page);
  txtLog->setObjectName("txtLog");
  txtLog->SetReadOnly(true);
  layout->addWidget(txtLog);
  pages.addTab(page, "結果ログ");
  logPage_ = page;
  return page;
}

// The select page is tab 0 and the log page tab 1.
TfrmToolAdmin::TModePages TfrmToolAdmin::ModePages(const char* name, TovRadioButton* (&modes)[kBackupModes],
                                                   const std::function<void()>& modeClick) {
  TModePages m;
  m.Pages = new QTabWidget(this);
  m.Pages->setObjectName(name);
  // Refuse and StartLog switch pages through pages_.
  pages_ = m.Pages;
  m.Select = new QWidget(m.Pages);
  m.Pages->addTab(m.Select, "選択");
  m.Log = LogPage(*m.Pages);
  layout_->addWidget(m.Pages, 1);

  m.Page = new QVBoxLayout(m.Select);
  QGroupBox* group = RadioGroup(m.Select, kBackupModeGroup, kBackupModeCaptions, modes, "rdoMode");
  // clicked fires on user clicks and not on setChecked, so setting a mode in code does not run
  // modeClick.
  for (TovRadioButton* button : modes) connect(button, &QRadioButton::clicked, this, modeClick);
  m.Page->addWidget(group);
  m.Grid = new QGridLayout();
  // Adding the grid to the page's layout gives it a parent widget, which DsiRow and FileRow read
  // through grid.parentWidget() to parent their controls.
  m.Page->addLayout(m.Grid);
  return m;
}

TovComboBox* TfrmToolAdmin::DsiRow(QGridLayout& grid, int row, QLabel*& label, const char* name) {
  QWidget* parent = grid.parentWidget();
  label = new QLabel("DSI", parent);
  auto* combo = new TovComboBox(parent);
  combo->setObjectName(name);
  label->setBuddy(combo);
  FillOnDropDown(*combo);
  grid.addWidget(label, row, 0);
  grid.addWidget(combo, row, 1);
  return combo;
}

// Commits before clearing, so the log starts empty for the run.
void TfrmToolAdmin::StartLog() {
  pages_->setCurrentWidget(logPage_);
  CommitOpenTransaction();
  SetLog({});
}

std::string TfrmToolAdmin::DataSourceName() const {
  // Gives an empty string when the window has no connection.
  return ConnectionWindow ? Q(ConnectionWindow->Module().GetDataSourceName()).trimmed().toStdString() : std::string();
}

void TfrmToolAdmin::showEvent(QShowEvent* event) {
  TfrmAdmin::showEvent(event);
  // The editor settings arrive with the first showing; the log keeps its
  // long lines whole whatever they say.
  txtLog->SetWordWrap(false);
  txtLog->SetScrollBars(ssBoth);
}

// Clears first, so the memo holds exactly lines.
void TfrmToolAdmin::SetLog(const std::vector<std::string>& lines) {
  txtLog->Clear();
  for (const std::string& line : lines) txtLog->Lines().Add(line);
}

TToolRun TfrmToolAdmin::ToolRun() {
  // Commits before each command the runner runs, not only once per run.
  return [this](const std::string& command, std::vector<std::string>& lines, bool failOnEmpty) {
    CommitOpenTransaction();
    return RunCommand(command, lines, failOnEmpty);
  };
}

void TfrmToolAdmin::FillOnDropDown(TovComboBox& combo) {
  // combo is captured by reference, so the combo must outlive its handler. Without a connection
  // the list stays as it was.
  combo.OnDropDown = [this, &combo] {
    if (!ConnectionWindow) return;
    RunReported([&] {
      std::vector<std::string> names;
      ConnectionWindow->GetDSIList(names);
      // The typed text is kept across clear() and restored, so rebuilding the list does not lose
      // it.
      const QString text = combo.currentText();
      combo.clear();
      for (const std::string& name : names) combo.addItem(Q(name));
      combo.setEditText(text);
    });
  };
}

// Columns are label, edit and a "..." button. The button is not connected here, so the caller
// wires it, for example to BrowseFile.
TovStrEdit* TfrmToolAdmin::FileRow(QGridLayout& grid, int row, QLabel*& label, const char* caption,
                                   QToolButton*& browse) {
  QWidget* parent = grid.parentWidget();
  label = new QLabel(QString::fromUtf8(caption), parent);
  auto* edit = new TovStrEdit(parent);
  browse = new QToolButton(parent);
  browse->setText("...");
  label->setBuddy(edit);
  grid.addWidget(label, row, 0);
  grid.addWidget(edit, row, 1);
  grid.addWidget(browse, row, 2);
  return edit;
}

void TfrmToolAdmin::BrowseFile(TovStrEdit& edit, platform::FileDialogKind kind, const char* filter) {
  platform::FileRequest request;
  request.kind = kind;
  const QFileInfo current(edit.text());
  request.directory = current.absolutePath().toStdString();
  request.fileName = edit.text().toStdString();
  request.filter = FileFilter(filter);
  // When the dialog returns no path, the edit keeps its text.
  if (const std::optional<std::string> path = platform::Dialogs().ShowFile(request)) edit.setText(Q(*path));
}

// The warning comes first, then the page is shown so that the focused control is visible.
void TfrmToolAdmin::Refuse(const std::string& message, QWidget& page, QWidget& control) {
  MsgBox(message, MB_ICONWARNING);
  pages_->setCurrentWidget(&page);
  control.setFocus();
}

#include "moc_ftoolwin.cpp"
