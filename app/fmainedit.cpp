/*
 * Connects the main window's edit actions to the control that last held focus inside that window,
 * and keeps each action's enabled, checked and caption state in step with that control. Focus
 * changes and clipboard changes call UpdateStates, and a repeating timer asks the action list to
 * refresh itself. Every handler looks up focused_ again, through EditCommandsOf for the generic
 * edit commands or Editor() for editor-only ones, and does nothing when the control offers
 * neither. Find and replace use two dialogs that are built once in the constructor; their requests
 * come back into the same search and replace helpers.
 */
#include "app/fmainedit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMimeData>
#include <QTimer>

#include "app/core/fmaineditcore.h"
#include "app/core/ovformat.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "app/core/ovmainwin.h"
#include "app/ovforms.h"
#include "ui/ovcomctrls.h"
#include "ui/oveditadapter.h"
#include "ui/ovfinddlg.h"

namespace {

// How often the edit actions follow the focused control, as the class
// library's idle update does.
constexpr int kIdleUpdateMs = 100;
// The definition windows open with the open flag and no record limit.
constexpr int kOpenFlag = 1;
constexpr int kNoRecordLimit = 0;
// FieldTarget reads this list column as the schema; a list with no more columns than this yields
// no target.
constexpr int kSubItemColumn = 1;

// The hint texts go through ShortHint before they become tooltips on the macro action.
constexpr const char* kMacroStartCaption = "マクロ記録開始";
constexpr const char* kMacroStartHint = "マクロ記録開始|キーボードマクロの記録を開始します。";
constexpr const char* kMacroStopCaption = "マクロ記録終了";
constexpr const char* kMacroStopHint = "マクロ記録終了|キーボードマクロの記録を終了します。";

}  // namespace

TMainEditActions::TMainEditActions(const TMainFrame& frame, TActionList& actions)
    : QObject(frame.Window), frame_(frame), actions_(actions) {
  // Both dialogs belong to the main window and are reused each time they open, so the find text
  // and options persist between uses.
  dlgFind = new TovFindDialog(TovFindDialog::TKind::Find, frame.Window);
  dlgReplace = new TovFindDialog(TovFindDialog::TKind::Replace, frame.Window);
  // A find request from either dialog always searches forward; FindPrev is the only backward
  // search.
  connect(dlgFind, &TovFindDialog::FindRequested, this, [this] { Search(*dlgFind, true); });
  connect(dlgReplace, &TovFindDialog::FindRequested, this, [this] { Search(*dlgReplace, true); });
  connect(dlgReplace, &TovFindDialog::ReplaceRequested, this, &TMainEditActions::ReplaceOne);
  connect(dlgReplace, &TovFindDialog::ReplaceAllRequested, this, &TMainEditActions::ReplaceAll);

  Wire("actEditUndo", &TMainEditActions::Undo);
  Wire("actEditRedo", &TMainEditActions::Redo);
  Wire("actEditCut", &TMainEditActions::Cut);
  Wire("actEditCopy", &TMainEditActions::Copy);
  Wire("actEditPaste", &TMainEditActions::Paste);
  Wire("actEditDelete", &TMainEditActions::Delete);
  Wire("actEditSelectAll", &TMainEditActions::SelectAll);
  Wire("actEditSelectMode", &TMainEditActions::SelectMode);
  Wire("actEditFind", &TMainEditActions::Find);
  Wire("actEditFindNext", &TMainEditActions::FindNext);
  Wire("actEditFindPrev", &TMainEditActions::FindPrev);
  Wire("actEditReplace", &TMainEditActions::Replace);
  Wire("actEditJump", &TMainEditActions::Jump);
  Wire("actEditFormat", &TMainEditActions::Format);
  Wire("actEditComment", &TMainEditActions::Comment);
  Wire("actEditUpperCase", &TMainEditActions::UpperCase);
  Wire("actEditLowerCase", &TMainEditActions::LowerCase);
  Wire("actEditIndentF", &TMainEditActions::IndentF);
  Wire("actEditIndentR", &TMainEditActions::IndentR);
  Wire("actEditMacroSave", &TMainEditActions::MacroSave);
  Wire("actEditMacroExec", &TMainEditActions::MacroExec);
  Wire("actEditOpen", &TMainEditActions::OpenDefinition);
  // Making the action checkable lets UpdateStates show the editor's box-selection state on it.
  actions_.Action("actEditSelectMode")->setCheckable(true);

  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Focus that moves to another window, or to nothing, leaves focused_ unchanged, so the actions
    // keep working on the last control of the main window.
    if (now && now->window() == frame_.Window) focused_ = now;
    UpdateStates();
  });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TMainEditActions::UpdateStates);
  idle_ = new QTimer(this);
  connect(idle_, &QTimer::timeout, this, [this] { actions_.UpdateActions(); });
  idle_->start(kIdleUpdateMs);
  UpdateStates();
}

void TMainEditActions::Wire(const char* action, void (TMainEditActions::*run)()) {
  // The lambda captures both this and the member pointer, so each action calls its own handler on
  // this object.
  actions_.Wire(actions_.Action(action), [this, run] { (this->*run)(); });
}

TovEditorCommands* TMainEditActions::Editor() const { return EditorCommandsOf(focused_); }

void TMainEditActions::UpdateStates() {
  // A null result means the focused control has no edit commands, and every generic action is
  // disabled. Editor() is non-null only for editor controls.
  const std::unique_ptr<TovEditCommands> commands = EditCommandsOf(focused_);
  TovEditorCommands* ed = Editor();
  const bool any = commands != nullptr;
  const bool readOnlyEditor = ed && ed->ReadOnly();
  const bool writableEditor = ed && !ed->ReadOnly();
  const bool box = ed && ed->BoxSelection();
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  // Any edit control that is not an editor allows case changes, while an editor also needs a
  // selection and must be writable. For example, a read-only editor with a selection gives false.
  const bool caseChange = any && (!ed || (ed->HasSelection() && writableEditor));
  const auto set = [this](const char* name, bool enabled) { actions_.Action(name)->setEnabled(enabled); };
  // readOnlyEditor is false when there is no editor, so an edit control that is not an editor
  // always gets these four actions.
  for (const char* name : {"actEditUndo", "actEditRedo", "actEditCut", "actEditDelete"}) set(name, any && !readOnlyEditor);
  set("actEditCopy", any);
  set("actEditSelectAll", any);
  set("actEditPaste", any && !readOnlyEditor && clip && clip->hasText());
  for (const char* name : {"actEditSelectMode", "actEditFind", "actEditFindNext", "actEditFindPrev", "actEditJump"})
    set(name, ed != nullptr);
  actions_.Action("actEditSelectMode")->setChecked(box);
  set("actEditReplace", writableEditor);
  set("actEditFormat", writableEditor && !box && ed->HasNonBlankText());
  set("actEditComment", ed && (!box || ed->HasSelection()));
  set("actEditUpperCase", caseChange);
  set("actEditLowerCase", caseChange);
  // Indents and the definition work on SQL editors alone.
  for (const char* name : {"actEditIndentF", "actEditIndentR", "actEditOpen"}) set(name, caseChange && ed);
  QAction* macroSave = actions_.Action("actEditMacroSave");
  const bool recording = writableEditor && ed->MacroRecording();
  // The caption follows the recording state, so one action both starts and stops a recording.
  macroSave->setText(recording ? kMacroStopCaption : kMacroStartCaption);
  macroSave->setToolTip(QString::fromStdString(ShortHint(recording ? kMacroStopHint : kMacroStartHint)));
  macroSave->setEnabled(writableEditor);
  set("actEditMacroExec", writableEditor && ed->HasMacro());
}

void TMainEditActions::FieldTarget(TActionRequest& request) const {
  if (TovEditorCommands* ed = Editor()) {
    // The editor's selected text and the connection's user name decide the schema and name. This
    // path dereferences request.Connection.
    const TNamedObject named = NamedObject(ed->SelectedText(), request.Connection->Module().GetUserName());
    request.Schema = named.Schema;
    request.Name = named.Name;
    return;
  }
  auto* list = qobject_cast<TovListView*>(focused_);
  const QList<QTreeWidgetItem*> selected = list ? list->selectedItems() : QList<QTreeWidgetItem*>{};
  // request is left untouched when the focus is not a list, nothing is selected, or the list has
  // too few columns. columnCount is reached only when the selection is non-empty, which needs a
  // list.
  if (selected.isEmpty() || list->columnCount() <= kSubItemColumn) return;
  // Only the first selected row counts: column 1 gives the schema and column 0 gives the name.
  request.Schema = selected.first()->text(kSubItemColumn).toStdString();
  request.Name = selected.first()->text(0).toStdString();
}

std::string TMainEditActions::SelectedEditorText() const {
  TovEditorCommands* ed = Editor();
  // Without a focused editor the result is an empty string.
  return ed ? ed->SelectedText() : "";
}

void TMainEditActions::Search(const TovFindDialog& dialog, bool forward) {
  TovEditorCommands* ed = Editor();
  if (!ed) return;
  // focused_ is non-null here because Editor() found an editor in it. The editor gets focus back
  // before the search and again after it.
  focused_->setFocus();
  FindInEditor(*ed, dialog.FindText(), forward, dialog.MatchCase());
  if (focused_) focused_->setFocus();
}

void TMainEditActions::Undo() {
  // The flag chooses the direction: false undoes and true redoes.
  if (auto commands = EditCommandsOf(focused_)) commands->Undo(false);
}
// An edit box takes it as its own redo, an editor as the editor's.
void TMainEditActions::Redo() {
  if (auto commands = EditCommandsOf(focused_)) commands->Undo(true);
}
void TMainEditActions::Cut() {
  if (auto commands = EditCommandsOf(focused_)) commands->CutToClipboard();
}
void TMainEditActions::Copy() {
  if (auto commands = EditCommandsOf(focused_)) commands->CopyToClipboard();
}
void TMainEditActions::Paste() {
  if (auto commands = EditCommandsOf(focused_)) commands->PasteFromClipboard();
}
void TMainEditActions::Delete() {
  if (auto commands = EditCommandsOf(focused_)) commands->ClearSelection();
}
// A data grid's own select-all selects its in-place text first, every
// record at the second press.
void TMainEditActions::SelectAll() {
  if (auto commands = EditCommandsOf(focused_)) commands->SelectAll();
}
void TMainEditActions::SelectMode() {
  if (TovEditorCommands* ed = Editor()) ed->SetBoxSelection(!ed->BoxSelection());
}

void TMainEditActions::Find() {
  TovEditorCommands* ed = Editor();
  if (!ed) return;
  // Each time the dialog opens, its find text is set to the current selection; the dialog is
  // raised and activated rather than run modally.
  dlgFind->SetFindText(ed->SelectedText());
  dlgFind->show();
  dlgFind->raise();
  dlgFind->activateWindow();
}
void TMainEditActions::FindNext() { Search(*dlgFind, true); }
void TMainEditActions::FindPrev() { Search(*dlgFind, false); }

void TMainEditActions::Replace() {
  TovEditorCommands* ed = Editor();
  // The replace dialog does not open for a read-only editor.
  if (!ed || ed->ReadOnly()) return;
  dlgReplace->SetFindText(ed->SelectedText());
  dlgReplace->show();
  dlgReplace->raise();
  dlgReplace->activateWindow();
}
void TMainEditActions::ReplaceOne() {
  if (TovEditorCommands* ed = Editor())
    ReplaceInEditor(*ed, dlgReplace->FindText(), dlgReplace->ReplaceText(), dlgReplace->MatchCase());
}
void TMainEditActions::ReplaceAll() {
  if (TovEditorCommands* ed = Editor()) {
    TovMainWindow& face = *frame_.Face;
    // The first callback shows the running count followed by kReplacingText in the status message
    // panel, so 12 replacements give "12" plus that text. The second callback empties the panel.
    // face is captured by reference and is used only during the call.
    const TReplaceProgress progress{
        [&face](int count) { face.SetStatusText(kStatusMessagePanel, std::to_string(count) + kReplacingText); },
        [&face] { face.SetStatusText(kStatusMessagePanel, ""); }};
    ReplaceAllInEditor(*ed, dlgReplace->FindText(), dlgReplace->ReplaceText(), dlgReplace->MatchCase(), progress);
  }
}

void TMainEditActions::Jump() {
  if (TovEditorCommands* ed = Editor()) JumpInEditor(*ed);
}
void TMainEditActions::Format() {
  TovEditorCommands* ed = Editor();
  if (!ed) return;
  // The option's separator applies unless the focused control, or the nearest of its parents,
  // implements TStatementSeparatorSource. The first such widget found wins.
  std::string separator = AppOption.Separator;
  for (QWidget* w = focused_; w; w = w->parentWidget()) {
    if (const auto* source = dynamic_cast<const TStatementSeparatorSource*>(w)) {
      separator = source->StatementSeparator();
      break;
    }
  }
  // The formatter captures separator by reference, so it is valid only during FormatInEditor.
  FormatInEditor(*ed, [&separator](const std::string& sql) { return FormatSQL(sql, separator); });
}
void TMainEditActions::Comment() {
  if (TovEditorCommands* ed = Editor()) ed->ToggleLineComment();
}
void TMainEditActions::UpperCase() {
  if (auto commands = EditCommandsOf(focused_)) ChangeSelectionCase(*commands, true);
}
void TMainEditActions::LowerCase() {
  if (auto commands = EditCommandsOf(focused_)) ChangeSelectionCase(*commands, false);
}
void TMainEditActions::IndentF() {
  if (TovEditorCommands* ed = Editor()) ed->IndentSelection();
}
void TMainEditActions::IndentR() {
  if (TovEditorCommands* ed = Editor()) ed->UnindentSelection();
}
void TMainEditActions::MacroSave() {
  TovEditorCommands* ed = Editor();
  if (!ed || ed->ReadOnly()) return;
  // The same action switches between starting and stopping a recording, depending on the current
  // state.
  ed->MacroRecording() ? ed->StopMacroRecord() : ed->StartMacroRecord();
}
void TMainEditActions::MacroExec() {
  if (TovEditorCommands* ed = Editor()) ed->PlayMacro();
}

// Errors of the look-up and of the windows are swallowed: nothing opens.
void TMainEditActions::OpenDefinition() {
  TovEditorCommands* ed = Editor();
  // The action needs both a focused editor and a current connection window.
  TovConnectionWindow* connection = AsConnectionWindow(frame_.Face->CurrentConnection());
  if (!ed || !connection) return;
  try {
    const TNamedObject named = NamedObject(ed->SelectedText(), connection->Module().GetUserName());
    for (const TDefinedObject& found : FindDefinitions(*connection, named))
      OpenObject(*connection, found.Kind, found.Schema, named.Name, AppOption.OpenMode, kOpenFlag, kNoRecordLimit);
  } catch (...) {
  }
}

#include "moc_fmainedit.cpp"
