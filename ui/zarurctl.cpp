#include "ui/zarurctl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>

#include "app/core/ovmainwin.h"
#include "app/core/zarur.h"
#include "editor/ovmemo.h"
#include "platform/gui/wingdi.h"
#include "ui/ovdbgridh.h"
#include "ui/ovdbgridv.h"
#include "ui/ovgrid.h"

namespace {

TovMainWindow* OptionsWindow = nullptr;
const char kEditorOptionsVariantProperty[] = "ovEditorOptionsVariant";

// The columns of text the editor shows across, as its rows are cut.
int ColumnsShown(const TovMemo& memo) {
  const int columns = (memo.viewport()->width() - memo.TextLeft()) / std::max(1, memo.CellWidth());
  return std::clamp(columns, TEditorWrapOption::kMinWrapByte, TEditorWrapOption::kMaxWrapByte);
}

// Cuts the editor's rows at the width it shows: no punctuation hangs
// past the edge.
void WrapAtWidth(TovMemo& memo) {
  memo.WrapOption().SetFollowPunctuation(false);
  memo.WrapOption().SetWrapByte(ColumnsShown(memo));
  memo.SetWordWrap(true);
}

// Cuts a wrapped log's rows again as its width changes: the editor
// resized or its scroll bar shown, and its left bar widened by a longer
// line number.
class TWrapFollower : public QObject {
 public:
  explicit TWrapFollower(TovMemo& memo) : QObject(&memo), memo_(memo) {
    setObjectName(QString::fromLatin1(kName));
    memo.viewport()->installEventFilter(this);
    memo.OnTextChange = [this, before = std::move(memo.OnTextChange)] {
      if (before) before();
      if (ColumnsShown(memo_) != memo_.WrapOption().WrapByte())
        QMetaObject::invokeMethod(this, [this] { WrapAtWidth(memo_); }, Qt::QueuedConnection);
    };
  }
  static bool Follows(const TovMemo& memo) { return memo.findChild<QObject*>(QString::fromLatin1(kName)); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) WrapAtWidth(memo_);
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr char kName[] = "ovWrapFollower";
  TovMemo& memo_;
};

// What the editor's variant changes in the settings it was just given.
void AdjustToVariant(TovMemo& memo) {
  switch (static_cast<TEditorOptionsVariant>(memo.property(kEditorOptionsVariantProperty).toInt())) {
    case TEditorOptionsVariant::WrappedLog:
      if (!TWrapFollower::Follows(memo)) new TWrapFollower(memo);
      WrapAtWidth(memo);
      [[fallthrough]];
    case TEditorOptionsVariant::PlainText:
      memo.View().Fountain().SetAllColor(memo.Font().Color);
      memo.View().Brackets().Clear();
      break;
    case TEditorOptionsVariant::Bare:
      memo.Leftbar().SetVisible(false);
      memo.SetScrollBars(ssVertical);
      break;
    case TEditorOptionsVariant::AsSet:
      break;
  }
}

}  // namespace

void SetControlOptionsWindow(TovMainWindow* main) { OptionsWindow = main; }

TObjectCountAgain::~TObjectCountAgain() {
  if (TovMainWindow* main = ControlOptionsWindow()) main->ShowObjectCount();
}

TovMainWindow* ControlOptionsWindow() { return OptionsWindow; }

void ApplyControlOptions(QWidget* control) {
  if (qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control)) {
    if (OptionsWindow) {
      const TEditorFont font = OptionsWindow->EditorProperties().Font();
      control->setFont(platform::FontFace(font.Name, font.Size));
    }
  } else if (auto* memo = qobject_cast<TovMemo*>(control)) {
    if (memo->property(kOwnEditorOptionsProperty).toBool()) return;
    if (OptionsWindow) {
      OptionsWindow->EditorProperties().AssignTo(*memo);
      memo->SetPopupMenu(OptionsWindow->EditorPopupMenu());
    }
    AdjustToVariant(*memo);
    memo->SetMacroList(&SharedMacroList);
  } else if (auto* grid = qobject_cast<TovStringGrid*>(control)) {
    grid->SetGridMode(geAccess);
  } else if (qobject_cast<QTableWidget*>(control) || dynamic_cast<TovDBGridV*>(control)) {
    // The face is set at a fixed pitch.
    control->setFont(platform::FontFace(AppOption.DataFontName, AppOption.DataFontSize));
  } else if (auto* grid = dynamic_cast<TovDBGridH*>(control)) {
    control->setFont(platform::FontFace(AppOption.DataFontName, AppOption.DataFontSize));
    grid->SetDefaultColWidth(QFontMetrics(control->font()).horizontalAdvance(QString(AppOption.DataColWidthH, u'A')));
  }
}

void ApplyEditorOptionsVariant(TovMemo& memo, TEditorOptionsVariant variant) {
  memo.setProperty(kEditorOptionsVariantProperty, static_cast<int>(variant));
  ApplyControlOptions(&memo);
}

void RefreshEditorOptions() {
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* memo = qobject_cast<TovMemo*>(widget)) ApplyControlOptions(memo);
}

void ShowCaretInStatusBar(TEditor& editor) {
  // The main window is looked up at each move: it may be gone by then.
  editor.OnCaretMoved = [&editor] {
    if (!editor.hasFocus()) return;
    if (TovMainWindow* main = OptionsWindow) main->ShowCaretPosition(editor.Row(), editor.Col());
  };
}
