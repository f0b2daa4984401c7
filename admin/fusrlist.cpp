/*
 * Shows the users, roles or schemas of one connection's database, one kind per tab, and opens,
 * scripts or drops the selected rows. Each tab's data holds its page image. PageImage reads it
 * back, and Reload, OpenEditor, WriteScripts and actDeleteExecute all branch on it. A row keeps
 * its image in a data role beside its icon, so RowImage can recover it. DBCode, set by Bind from
 * the connection's data source, is the only parameter of the schema page's query. setupUi must
 * build the tab bar and the list before anything reloads them.
 */
#include "admin/fusrlist.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <sstream>

#include "admin/core/fusercore.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/fschema.h"
#include "platform/qstr.h"
#include "sqlwork/ovconncombo.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"
#include "ui/ovlistsel.h"

namespace {

// The settings key that LoadWindowSize and SaveWindowSize share, so the size saved is the one read
// back.
constexpr char kUsrlistSizeKey[] = "USERLIST";
constexpr int kUsrlistWindowImage = 3;
constexpr int kUsrlistDesignWidth = 640;
constexpr int kUsrlistDesignHeight = 400;
// The image a row was given, kept beside its icon.
constexpr int kRowImageRole = Qt::UserRole + 1;

// Sets the role and the icon together, so what RowImage returns always matches the icon shown.
void SetRowImage(QTreeWidgetItem& row, int image) {
  row.setData(0, kRowImageRole, image);
  row.setIcon(0, imgMain().Icon(image));
}

// The editors' kind code of a page's rows.
int PageEditorKind(int pageImage) { return pageImage == kUserPageImage ? kUserKind : pageImage; }

}  // namespace

// Creates a window only when BringForward finds none with this title for the connection.
void TfrmUserList::Open(TovConnectionWindow& connection) {
  if (BringForward<TfrmUserList>(kUserListTitle, connection)) return;
  new TfrmUserList(connection);
}

// setupUi runs before StartOn and TaskButtonClick because Reload reads pagUsrList and lstObject,
// which only setupUi creates.
TfrmUserList::TfrmUserList(TovConnectionWindow& connection) : TfrmAdminObjects(connection, kUserListTitle) {
  setObjectName("frmUserList");
  SetDesignSize(kUsrlistDesignWidth, kUsrlistDesignHeight);
  setupUi();
  CreateTaskButton();
  SetImageIndex(kUsrlistWindowImage);
  setWindowIcon(imgMain().Icon(kUsrlistWindowImage));
  StartOn(connection);
  TaskButtonClick();
}

void TfrmUserList::setupUi() {
  // The object actions must exist first, because the menu and tool bar below add actNew, actOpen,
  // actScript and actDelete by pointer.
  MakeObjectActions(kUserPageImage);

  auto* menuBar = new QMenuBar(this);
  mnuObject = menuBar->addMenu(Q("ユーザー情報(&O)"));
  mnuObject->setObjectName("mnuObject");
  for (QAction* action : {actNew, actOpen, actScript, actDelete}) mnuObject->addAction(action);
  layout_->setMenuBar(menuBar);
  // Script is reachable only from the menu; refresh and exit only from the tool bar.
  for (QAction* action : {actNew, actOpen, actDelete, actRefresh, actExit}) AddToolAction(action);

  pagUsrList = new QTabBar(this);
  pagUsrList->setObjectName("pagUsrList");
  // The page image travels in the tab data rather than being inferred from the tab index, so
  // PageImage does not depend on the order of UserListPages.
  for (const TUserListPage& page : UserListPages()) {
    const int index = pagUsrList->addTab(imgMain().Icon(page.Image), Q(page.Caption));
    pagUsrList->setTabData(index, page.Image);
  }
  layout_->addWidget(pagUsrList);
  // A tab switch gives the new-object action the page's icon and reloads the list inside
  // RunReported, so an exception from Reload is not thrown out of the signal.
  connect(pagUsrList, &QTabBar::currentChanged, this, [this] {
    actNew->setIcon(imgMain().Icon(PageImage()));
    RunReported([this] { Reload(this); });
  });

  MakeObjectList(false);
  layout_->addWidget(lstObject, 1);
  UpdateActions();
}

// Qt returns an invalid variant for a missing tab, and its toInt gives 0.
int TfrmUserList::PageImage() const { return pagUsrList->tabData(pagUsrList->currentIndex()).toInt(); }

int TfrmUserList::RowImage(const QTreeWidgetItem& row) { return row.data(0, kRowImageRole).toInt(); }

void TfrmUserList::Bind(TovConnectionWindow& connection) {
  DBCode = connection.GetDBCode(connection.Module().GetDataSourceName());
}

void TfrmUserList::DBChange(QObject* sender) {
  TfrmAdmin::DBChange(sender);
  // Only while the bound connection is still listed: otherwise the window
  // is closing.
  TovConnectionWindow* shown = ConnectionOfEntry(*cmbDBName, cmbDBName->currentIndex());
  if (shown && shown == ConnectionWindow) Bind(*shown);
}

// Rebuilds the columns from the page definition, runs the page's SQL and adds one row per record.
// After sorting, a second pass sets each row's final image from its name and the logon's user
// name. Without a connection it does nothing.
void TfrmUserList::Reload(QObject*) {
  if (!ConnectionWindow) return;
  TovMainWindow* main = MainWindow();
  const TSqlWaitCursor cursor;
  ShowCaption();
  const TUserListPage& page = UserListPage(PageImage());
  lstObject->clear();
  lstObject->setColumnCount(static_cast<int>(page.Columns.size()));
  QStringList titles;
  for (const TUserListColumn& column : page.Columns) titles << Q(column.Caption);
  lstObject->setHeaderLabels(titles);
  for (size_t i = 0; i < page.Columns.size(); ++i) lstObject->setColumnWidth(static_cast<int>(i), page.Columns[i].Width);
  if (main) main->ShowProgress(0, 0);
  // With AppOption.Progress the list repaints after every row; otherwise painting stays off until
  // all rows are in.
  const bool repaint = AppOption.Progress;
  lstObject->setUpdatesEnabled(repaint);
  try {
    // The schema page's SQL takes DBCode as its one parameter; the other pages' SQL takes none.
    const std::vector<std::string> values =
        page.Image == kSchemaPageImage ? std::vector<std::string>{DBCode} : std::vector<std::string>{};
    TovSQLQuery& q = ConnectionWindow->OpenSQLParams(page.Sql, values);
    // Esc ends the read early, leaving in the list the rows read so far.
    for (; !q.Eof() && !IsEscapePressed(); q.Next()) {
      auto* row = new QTreeWidgetItem(lstObject);
      // Column 0 is the trimmed name that OpenEditor, the scripts and the drop statements use; the
      // other columns pass through UserListCellText for the page.
      row->setText(0, Q(Trim(q.AsString(size_t{0}))));
      SetRowImage(*row, UserListRowImage(page.Image));
      for (size_t column = 1; column < page.Columns.size(); ++column)
        row->setText(static_cast<int>(column), Q(UserListCellText(page.Image, column, Trim(q.AsString(column)))));
      if (repaint) lstObject->repaint();
    }
    q.Close();
  } catch (...) {
    lstObject->setUpdatesEnabled(true);
    if (main) main->ShowObjectCount();
    UpdateActions();
    throw;
  }
  lstObject->CustomSort();
  const std::string login = ConnectionWindow->Module().GetUserName();
  for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lstObject->topLevelItem(i);
    SetRowImage(*row, UserListMarkedImage(page.Image, row->text(0).toStdString(), login));
  }
  lstObject->setUpdatesEnabled(true);
  if (main) main->ShowObjectCount();
  UpdateActions();
}

// An empty name opens a new object's editor. Schemas open TfrmSchema directly; users and roles go
// through CreateObjectEditor with the kind that PageEditorKind maps from the page image.
void TfrmUserList::OpenEditor(const std::string& name, uint8_t mode) {
  if (!ConnectionWindow) return;
  if (PageImage() == kSchemaPageImage)
    TovObjectEditor::CreateEditor<TfrmSchema>(*ConnectionWindow, {"", name, 0, mode, 0, ""});
  else
    CreateObjectEditor(*ConnectionWindow, PageEditorKind(PageImage()), "", name, mode, 0);
}

void TfrmUserList::actNewExecute() { OpenEditor("", 0); }

void TfrmUserList::actOpenExecute() {
  if (lstObject->selectedItems().isEmpty()) return;
  const TAdminWalk walk(MainWindow());
  // Each selected row becomes an item with its stored row image and its name, and WalkSelection
  // opens one editor per item in AppOption.OpenMode.
  TListSelection list(*lstObject, [](const QTreeWidgetItem& row) {
    return TObjectItem{RowImage(row), "", row.text(0).toStdString()};
  });
  WalkSelection(list, true, walk.Hooks(),
                [this](const TObjectItem& item) { OpenEditor(item.Name, static_cast<uint8_t>(AppOption.OpenMode)); });
}

void TfrmUserList::actScriptExecute() {
  // Returns quietly when nothing is selected, no connection is bound or no script dialog is
  // registered; a cancelled dialog writes nothing.
  if (lstObject->selectedItems().isEmpty() || !ConnectionWindow || !ScriptOutputDialog()) return;
  std::string target;
  std::string nameTable;  // the list's names are not objects of a schema
  if (!ScriptOutputDialog()(*ConnectionWindow, target, nameTable)) return;
  WriteScripts(target);
  MsgBox(kScriptsWritten, MB_ICONINFORMATION);
}

// Writes one DDL script per selected row, and for users their object grants, to the paths that
// UserListScriptPath and UserListGrantPath derive from the target and ScriptOption.
void TfrmUserList::WriteScripts(const std::string& target) {
  const TScriptOption& option = ScriptOption;
  const auto modeOf = [&option](const std::string& path) {
    return ScriptFileMode(QFileInfo::exists(Q(path)), option.SameName);
  };
  TovConnectionWindow& connection = *ConnectionWindow;
  const int page = PageImage();
  const TAdminWalk walk(MainWindow());
  // The one script and the one grant file are prepared by their file mode
  // for the first row written; the later ones append.
  TScriptFiles files;
  TListSelection list(*lstObject, [page](const QTreeWidgetItem& row) {
    return TObjectItem{page, "", row.text(0).toStdString()};
  });
  WalkSelection(list, true, walk.Hooks(),
                [&](const TObjectItem& item) {
                  std::ostringstream ddl;
                  // A schema has no script: its file stays empty.
                  if (page != kSchemaPageImage) GenerateDDL(connection, PageEditorKind(page), "", item.Name, ddl, "", "");
                  // Only a user's own object privileges: a role's DDL carries its privileges.
                  std::string grants;
                  if (option.Grant && page == kUserPageImage)
                    grants = CrLfText(UserGrantLines(ReadUserPrivileges(connection, item.Name), item.Name,
                                                     AppOption.Separator));
                  const std::optional<std::string> grantPath = UserListGrantPath(option, target, page, item.Name);
                  // Without a separate grant path, the grants follow the DDL in the script file.
                  if (!grantPath) ddl << grants;
                  const std::string path = UserListScriptPath(option, target, page, item.Name);
                  files.Write(path, modeOf(path), ddl.str(), option.OneScript);
                  // A grant file is written only on the user page, and only when the options give
                  // a grant path.
                  if (!grantPath || page != kUserPageImage) return;
                  // For every GrantMode except 1, all users' grants go to one file.
                  const bool oneGrantFile = option.GrantMode != 1;
                  files.Write(*grantPath, modeOf(*grantPath), grants, oneGrantFile);
                });
  files.Finish();
}

void TfrmUserList::actDeleteExecute() {
  if (lstObject->selectedItems().isEmpty() || !ConnectionWindow) return;
  const int page = PageImage();
  TCheckList checks;
  // Only the schema page offers the cascade check, unchecked at first, and No is the default
  // button. On the other pages the check list is empty, so cascade stays false.
  if (page == kSchemaPageImage) checks.push_back({kCascadeOption, false});
  if (MsgBoxWithChecks(kDeleteQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, checks) != IDYES) return;
  const bool cascade = !checks.empty() && checks.front().checked;
  TovConnectionWindow& connection = *ConnectionWindow;
  TDeleteOutcome outcome;
  {
    const TAdminWalk walk(MainWindow());
    const QSignalBlocker quiet(lstObject);
    TListSelection list(*lstObject, [page](const QTreeWidgetItem& row) {
      return TObjectItem{page, "", row.text(0).toStdString()};
    });
    // Each item runs, in order, every statement that UserListDropStatements returns; the run's end
    // and any error come back in outcome.
    outcome = DeletePasses(list, AppOption.DelErr,
                           walk.Hooks(),
                           [&](const TObjectItem& item) {
                             for (const std::string& sql : UserListDropStatements(page, item.Name, cascade))
                               connection.ExecSQL(sql);
                           });
  }
  UpdateActions();
  // On failure the error is shown and the connection's tree is not rebuilt.
  if (outcome.End == TDeleteEnd::Failed) {
    MsgBox(outcome.Error, MB_ICONERROR);
    return;
  }
  // Esc ends the run as its last row does: what was dropped is gone.
  MsgBox(kDeleted, MB_ICONINFORMATION);
  connection.BuildTree();
}

void TfrmUserList::LoadWindowSize() { LoadWindowSizeFrom(kUsrlistSizeKey); }

void TfrmUserList::SaveWindowSize() { SaveWindowSizeTo(kUsrlistSizeKey); }

#include "moc_fusrlist.cpp"
