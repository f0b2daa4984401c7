/*
 * An editor for user-defined commands, each kept as a document file under ShareDir and listed by
 * name in entries_. TovHotKey is a read-only line edit that turns the key combination pressed into
 * a shortcut code. TfrmUserCommand shows entries_ in lstCommand and the fields of the current
 * entry on the right. LoadCommand fills those fields while loading_ is set, so the change signals
 * it causes do not count as edits. Any real edit sets Changed and updates the actions. SaveCommand
 * checks the name and SQL, writes the file and places the entry in entries_. ShowUserCommand runs
 * the editor modally, then deletes it and rebuilds the main window's command menu.
 */
#include "tools/fusrcmd.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/core/ovatexit.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovshortcut.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/qstr.h"
#include "sqlwork/sqlactions.h"
#include "tools/core/fusrcmdcore.h"
#include "tools/toolsmodal.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"
#include "ui/ovtoolbar.h"

namespace {

constexpr char kUsrcmdCaption[] = "ユーザー定義コマンド";
constexpr int kUsrcmdHelpContext = 50400;
constexpr int kUsrcmdClientWidth = 640;
constexpr int kUsrcmdClientHeight = 480;
constexpr int kListWidth = 160;
// Maximum number of digits the command number field accepts.
constexpr int kSeqDigits = 9;
constexpr char kNoHotKey[] = "なし";
constexpr char kUsrcmdDeleteQuestion[] = "選択中のコマンドを削除しますか？";
constexpr char kUsrcmdRevertQuestion[] = "全ての変更を取り消しますか？";
constexpr char kRegisterQuestion[] = "情報が変更されています。登録しますか？";

constexpr TActionSpec kUsrcmdSave = {"保存(&S)", "保存|選択中のコマンドを保存します。", 15};
constexpr TActionSpec kUsrcmdAdd = {"追加(&A)", "追加|入力したコマンドを追加します。", 39};
constexpr TActionSpec kUsrcmdDelete = {"削除(&D)", "削除|選択中のコマンドを削除します。", 41};
constexpr TActionSpec kUsrcmdRevert = {"戻す(&R)", "戻す|変更を取り消します。", 16};

// The substitution variables a command text may hold, as the window lists them.
constexpr const char* kVariableLines[] = {
    "&0 , &NAME  : オブジェクト名",
    "&1 , &OWNER : スキーマ名",
    "&2 , &TYPE  : オブジェクトタイプ",
    "&3 ～       : 詳細情報",
};
constexpr char kVariableTitle[] = "【 利用可能な置換変数 】";
constexpr char kVariableNote[] = "※数値はオブジェクトリスト中の詳細情報の連番です。";
// What a value becomes where it is put.
constexpr char kPlacementNote[] =
    "※引用符の外の置換変数には値がそのまま入ります（&0, &NAME, &OWNER は名前として、必要なら引用符で囲まれます）。"
    "引用符の中では値の引用符が二重になります。";

// The keys that alone are no short-cut: the modifiers themselves.
bool ModifierOnly(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}

}  // namespace

// ---- the hot-key control ----

TovHotKey::TovHotKey(QWidget* parent) : QLineEdit(parent) {
  // Read-only so typed characters never enter the text; keyPressEvent writes the text through
  // SetHotKey.
  setReadOnly(true);
  SetHotKey(kScNone);
}

void TovHotKey::SetHotKey(int code) {
  code_ = code;
  // Shows kNoHotKey for kScNone and the shortcut's text for any other code.
  setText(code == kScNone ? QString::fromUtf8(kNoHotKey) : Q(ShortCutToText(code)));
}

void TovHotKey::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Tab and Backtab go to the base class so focus can still leave the field; a modifier pressed
  // alone also goes there, so holding Ctrl on its way to Ctrl+F5 sets nothing.
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || ModifierOnly(key)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // keyCombination carries the modifiers, so Ctrl+F5 gives the code for Ctrl+F5, not for F5.
  int code = KeySequenceToShortCut(QKeySequence(event->keyCombination()));
  // Backspace or Delete with no modifier clears the shortcut; with a modifier they are stored like
  // any other key.
  if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && event->modifiers() == Qt::NoModifier) code = kScNone;
  // changed is emitted only when the code differs, so pressing the current key again does not mark
  // the form as changed.
  if (code != code_) {
    SetHotKey(code);
    emit changed();
  }
  // Accepted, so the key is not passed on to the parent.
  event->accept();
}

// ---- the editor ----

TfrmUserCommand::TfrmUserCommand(QWidget* owner) : TovForm(owner, TPlace::OwnWindow) {
  setObjectName("frmUserCommand");
  setWindowTitle(kUsrcmdCaption);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  SetDesignSize(kUsrcmdClientWidth, kUsrcmdClientHeight);
  setupUi();
  SetHelpContext(kUsrcmdHelpContext);
  ConnectControls();
}

void TfrmUserCommand::setupUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  actSave = MakeAction(this, kUsrcmdSave);
  actAdd = MakeAction(this, kUsrcmdAdd);
  actDelete = MakeAction(this, kUsrcmdDelete);
  actRevert = MakeAction(this, kUsrcmdRevert);
  actExit = MakeAction(this, kExitAction);
  tolMain = new QToolBar(this);
  tolMain->setObjectName("tolMain");
  tolMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QAction* action : {actSave, actAdd, actDelete, actRevert, actExit}) {
    tolMain->addAction(action);
    tolMain->widgetForAction(action)->setMinimumWidth(kTextButtonWidth);
  }
  root->addWidget(tolMain);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setChildrenCollapsible(false);
  lstCommand = new QListWidget(split);
  lstCommand->setObjectName("lstCommand");
  lstCommand->setMinimumWidth(kListWidth);
  auto* fields = new QWidget(split);
  auto* fieldLayout = new QVBoxLayout(fields);
  auto* grid = new QGridLayout;
  txtName = new TovStrEdit(fields);
  txtName->setObjectName("txtName");
  txtName->SetCharCase(ecUpperCase);
  txtSeq = new TovNumEdit(fields);
  txtSeq->setObjectName("txtSeq");
  txtSeq->setMaxLength(kSeqDigits);
  hotShortCut = new TovHotKey(fields);
  hotShortCut->setObjectName("hotShortCut");
  grid->addWidget(new QLabel("コマンド名", fields), 0, 0);
  grid->addWidget(txtName, 0, 1);
  grid->addWidget(new QLabel("コマンド番号", fields), 1, 0);
  grid->addWidget(txtSeq, 1, 1);
  grid->addWidget(new QLabel("ショートカット", fields), 2, 0);
  grid->addWidget(hotShortCut, 2, 1);
  fieldLayout->addLayout(grid);
  chkDialog = new QCheckBox("実行時に確認画面を表示する", fields);
  chkDialog->setObjectName("chkDialog");
  chkSQLWindow = new QCheckBox("SQL実行画面を使用する", fields);
  chkSQLWindow->setObjectName("chkSQLWindow");
  // Off by default; ShowUserCommand turns it on for the editor it opens.
  chkSQLWindow->setEnabled(false);
  chkError = new QCheckBox("エラーを無視する", fields);
  chkError->setObjectName("chkError");
  for (QCheckBox* box : {chkDialog, chkSQLWindow, chkError}) fieldLayout->addWidget(box);
  txtSQL = new TovMemo(fields);
  txtSQL->setObjectName("txtSQL");
  fieldLayout->addWidget(txtSQL, 1);
  auto* variables = new QGroupBox(fields);
  auto* variableLayout = new QVBoxLayout(variables);
  variableLayout->addWidget(new QLabel(kVariableTitle, variables));
  for (const char* line : kVariableLines) variableLayout->addWidget(new QLabel(QString::fromUtf8(line), variables));
  variableLayout->addWidget(new QLabel(kVariableNote, variables));
  auto* placement = new QLabel(kPlacementNote, variables);
  placement->setObjectName("lblPlacement");
  placement->setWordWrap(true);
  variableLayout->addWidget(placement);
  fieldLayout->addWidget(variables);
  // When the window grows, the field side takes the extra width and the list keeps its own.
  split->setStretchFactor(1, 1);
  root->addWidget(split, 1);
}

void TfrmUserCommand::ConnectControls() {
  connect(actSave, &QAction::triggered, this, [this] { RunReported([this] { actSaveExecute(); }); });
  connect(actAdd, &QAction::triggered, this, [this] { RunReported([this] { actAddExecute(); }); });
  connect(actDelete, &QAction::triggered, this, [this] { RunReported([this] { actDeleteExecute(); }); });
  connect(actRevert, &QAction::triggered, this, [this] { RunReported([this] { actRevertExecute(); }); });
  connect(actExit, &QAction::triggered, this, &QWidget::close);
  // Changes of row made in code (ShowList, putBack) block signals and so never reach
  // lstCommandClick.
  connect(lstCommand, &QListWidget::currentRowChanged, this, [this] { RunReported([this] { lstCommandClick(); }); });
  for (QLineEdit* box : std::initializer_list<QLineEdit*>{txtName, txtSeq})
    connect(box, &QLineEdit::textChanged, this, [this] { MarkChanged(); });
  connect(hotShortCut, &TovHotKey::changed, this, [this] { MarkChanged(); });
  for (QCheckBox* box : {chkDialog, chkSQLWindow, chkError})
    connect(box, &QCheckBox::toggled, this, [this] { MarkChanged(); });
  txtSQL->OnChange = [this] { MarkChanged(); };
}

void TfrmUserCommand::MarkChanged() {
  // Signals raised while LoadCommand fills the fields are not counted as edits.
  if (loading_) return;
  Changed = true;
  UpdateActions();
}

void TfrmUserCommand::UpdateActions() {
  // Save needs a shown command, a change and an unmodified name; while txtName->Modified() holds,
  // only Add can store the command.
  actSave->setEnabled(shown_ >= 0 && Changed && !txtName->Modified());
  actAdd->setEnabled(Changed);
  actDelete->setEnabled(shown_ >= 0);
  actRevert->setEnabled(Changed);
}

void TfrmUserCommand::ShowList(int selected) {
  // The blocker keeps the redraw from calling lstCommandClick; selected -1 leaves no row current.
  const QSignalBlocker blocker(lstCommand);
  lstCommand->setUpdatesEnabled(false);
  lstCommand->clear();
  for (const TUserCommandEntry& entry : entries_) lstCommand->addItem(Q(entry.Name));
  lstCommand->setCurrentRow(selected);
  lstCommand->setUpdatesEnabled(true);
}

void TfrmUserCommand::ListCommands() {
  // After every reread the first command is shown, or empty fields if there are none.
  entries_ = UserCommandListEntries(ShareDir);
  ShowList(entries_.empty() ? -1 : 0);
  LoadCommand();
}

// Only entries_ is sorted; lstCommand keeps its old order until ShowList runs.
void TfrmUserCommand::SortCommands() { SortUserCommands(entries_); }

void TfrmUserCommand::LoadCommand() {
  loading_ = true;
  // The guard clears loading_ even when the read throws, so later edits still count.
  AtExit done([this] {
    loading_ = false;
    UpdateActions();
  });
  shown_ = lstCommand->currentRow();
  // The fields are cleared first, so when no row is current, or a read fails, they stay blank.
  txtName->clear();
  txtSeq->clear();
  hotShortCut->SetHotKey(kScNone);
  for (QCheckBox* box : {chkDialog, chkSQLWindow, chkError}) box->setChecked(false);
  txtSQL->Lines().SetTextStr("");
  if (shown_ >= 0) {
    const std::string name = entries_[static_cast<size_t>(shown_)].Name;
    TUserCommandDocument doc;
    try {
      doc = ReadUserCommandDocument(UserCommandPath(ShareDir, name));
    } catch (const EDocFormatError& e) {
      MsgBox(e.what(), MB_ICONERROR);
      // The format error is reported here, and EAbort then ends the call.
      throw EAbort();
    }
    txtName->setText(Q(name));
    txtSeq->SetInteger(doc.Seq);
    hotShortCut->SetHotKey(doc.ShortCut);
    chkDialog->setChecked(doc.Command.Dialog);
    chkSQLWindow->setChecked(doc.Command.SQLWindow);
    chkError->setChecked(doc.Command.Error);
    txtSQL->Lines().SetTextStr(doc.Command.SQL);
    // The loaded text cannot be undone back to blank.
    txtSQL->GetUndoObj().Clear();
    txtSQL->SetRowCol(0, 0);
  }
  // SaveText stores the loaded name as txtName's reference text, which Modified and Save's
  // enabling depend on.
  txtName->SaveText();
  Changed = false;
}

bool TfrmUserCommand::SaveCommand() {
  const std::string name = txtName->text().toStdString();
  // When the check fails, focus goes to whichever field, name or SQL, the problem points at.
  if (const auto problem = CheckUserCommand(name, txtSQL->Text())) {
    MsgBox(problem->Message, MB_ICONWARNING);
    if (problem->Field == TUserCommandField::Name)
      txtName->setFocus();
    else
      txtSQL->setFocus();
    return false;
  }
  const std::string fileName = CommandFileName(entries_, name);
  const TUserCommandDocument doc{txtSeq->AsInteger(), hotShortCut->HotKey(),
                                 {chkDialog->isChecked(), chkSQLWindow->isChecked(), chkError->isChecked(),
                                  txtSQL->Text()}};
  WriteUserCommandDocument(ShareDir, fileName, doc);
  // PlaceSavedCommand returns the row of the saved entry, which the list then redraws as current.
  shown_ = PlaceSavedCommand(entries_, fileName, doc.Seq);
  ShowList(shown_);
  Changed = false;
  UpdateActions();
  return true;
}

void TfrmUserCommand::actSaveExecute() {
  // Save only rewrites a command that is already shown; new commands go through Add.
  if (shown_ >= 0) SaveCommand();
}

void TfrmUserCommand::actAddExecute() {
  // A name already used by another entry is refused before anything is written.
  if (CommandNameTaken(entries_, shown_, txtName->text().toStdString())) {
    MsgBox(kCommandExists, MB_ICONWARNING);
    txtName->setFocus();
    return;
  }
  SaveCommand();
}

void TfrmUserCommand::actDeleteExecute() {
  if (shown_ < 0) return;
  if (MsgBox(kUsrcmdDeleteQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  // A file already gone is no error; the list is read again in any case.
  QFile::remove(Q(UserCommandPath(ShareDir, entries_[static_cast<size_t>(shown_)].Name)));
  // Rereading the folder shows the first remaining command, or none.
  ListCommands();
}

void TfrmUserCommand::actRevertExecute() {
  // Reverting reloads the shown command from its file, dropping every unsaved edit.
  if (MsgBox(kUsrcmdRevertQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) LoadCommand();
}

// Another command chosen: the changed one is saved first on request. The
// choice is kept by name, as saving may re-sort the list.
void TfrmUserCommand::lstCommandClick() {
  const int chosen = lstCommand->currentRow();
  // A click on the row already shown needs no reload.
  if (chosen == shown_) return;
  if (Changed) {
    // The name is taken before saving, because saving may re-sort entries_ and change row numbers.
    const std::string wanted = chosen >= 0 ? entries_[static_cast<size_t>(chosen)].Name : std::string();
    const int answer = MsgBox(kRegisterQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Sets the highlight back to the command being edited without raising another click.
    const auto putBack = [this] {
      const QSignalBlocker blocker(lstCommand);
      lstCommand->setCurrentRow(shown_);
    };
    if (answer == IDCANCEL) {
      putBack();
      return;
    }
    // The highlight goes back before saving, so if the check fails the list still matches the
    // fields; after a save the wanted row is found by name, or -1 when that name is no longer
    // listed.
    if (answer == IDYES) {
      putBack();
      if (!SaveCommand()) return;
      int row = -1;
      for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Name == wanted) row = static_cast<int>(i);
      const QSignalBlocker blocker(lstCommand);
      lstCommand->setCurrentRow(row);
    }
  }
  // Answering No falls through to here and drops the edits.
  LoadCommand();
}

bool TfrmUserCommand::CloseQuery() {
  if (!Changed) return true;
  const int answer = MsgBox(kRegisterQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  // No closes and discards the edits; Yes closes only if the save succeeds.
  if (answer == IDNO) return true;
  bool saved = false;
  // Under RunReported, an exception from saving is reported and leaves saved false, so the window
  // stays open.
  RunReported([this, &saved] { saved = SaveCommand(); });
  return saved;
}

void ShowUserCommand() {
  // Without this window the editor opens with no parent.
  TovMainWindow* main = ControlOptionsWindow();
  // Whatever ends the editor, the menu shows what the folder holds.
  AtExit rebuild([main] {
    if (main) main->BuildUserCommandMenu();
  });
  // QPointer becomes null if the form is destroyed elsewhere, so release then deletes nothing;
  // release is destroyed before rebuild, so the form is gone before the menu is rebuilt.
  QPointer<TfrmUserCommand> form = new TfrmUserCommand(main ? main->Window() : nullptr);
  AtExit release([&form] { delete form.data(); });
  form->chkSQLWindow->setEnabled(true);
  // A command file that cannot be read is reported here and does not stop the editor from opening.
  RunReported([&form] { form->ListCommands(); });
  ApplyControlOptions(form->txtSQL);
  ShowModalForm(*form);
}

#include "moc_fusrcmd.cpp"
