#include "app/ovforms.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeySequence>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

#include "app/core/odsql.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "app/ovhhelp.h"
#include "app/zarurmemo.h"
#include "editor/ovmemo.h"
#include "platform/gui/screenplace.h"
#include "platform/qstr.h"
#include "ui/ovpages.h"
#include "ui/ovstdctl.h"
#include "ui/zarurctl.h"

namespace {

constexpr const char* kEllipsis = "…";
// Defaults every object window starts from unless it sets its own.
constexpr int kDefaultClientWidth = 308;
constexpr int kDefaultClientHeight = 162;
constexpr const char* kDefaultFontName = "ＭＳ Ｐゴシック";
constexpr int kDefaultFontPixels = 12;

TovMainWindow* MainOf(QWidget* widget) {
  if (!widget) return nullptr;
  if (auto* main = dynamic_cast<TovMainWindow*>(widget)) return main;
  return dynamic_cast<TovMainWindow*>(widget->window());
}

QWidget* FindFirstPageControl(QObject* parent) {
  for (QObject* child : parent->children()) {
    if (auto* pages = qobject_cast<QTabWidget*>(child)) return pages;
    if (auto* pages = qobject_cast<TovPageControl*>(child)) return pages;
    if (QWidget* found = FindFirstPageControl(child)) return found;
  }
  return nullptr;
}

// Focuses the pages and shows the page before or after the current one.
template <class Pages>
void StepPage(Pages& pages, bool pageUp) {
  if (pages.count() <= 1) return;
  pages.setFocus();
  const int index = pages.currentIndex() + (pageUp ? -1 : 1);
  if (index >= 0 && index < pages.count()) pages.setCurrentIndex(index);
}

}  // namespace

std::string SchemaPrefixText(const std::string& schema, const std::string& ownerSchema, bool scriptMode,
                             int schemaOption, const std::string& userName) {
  if (scriptMode) {
    if (schemaOption == kSchemaUnlessLoginUser && Trim(schema) == userName) return "";
    if (schemaOption == kSchemaUnlessOwner && Trim(schema) == Trim(ownerSchema)) return "";
    if (schemaOption > kSchemaUnlessOwner) return "";
  }
  if (Trim(schema).empty()) return "";
  return QuoteIdent(schema) + ".";
}

std::string TaskCaptionText(const std::string& caption) {
  if (DisplayWidth(caption) <= kTaskCaptionWidth) return caption;
  return CutToWidth(caption, kTaskCaptionWidth) + kEllipsis;
}

TovConnectionWindow* AsConnectionWindow(QWidget* window) { return dynamic_cast<TovConnectionWindow*>(window); }

namespace {
// Every TovForm alive, whatever its owner and frame.
std::vector<TovForm*>& LiveForms() {
  static std::vector<TovForm*> forms;
  return forms;
}
}  // namespace

void ReleaseConnectionWindow(TovConnectionWindow* connection) {
  const std::vector<TovForm*> forms = LiveForms();
  for (TovForm* form : forms)
    if (form->ConnectionWindow == connection) form->SetConnectionWindow(nullptr);
}

TovForm::TovForm(QWidget* owner, TPlace place) : QWidget(nullptr) {
  TovConnectionWindow* connection = AsConnectionWindow(owner);
  if (!connection) {
    if (auto* main = dynamic_cast<TovMainWindow*>(owner))
      connection = AsConnectionWindow(main->CurrentConnection());
    else if (auto* form = qobject_cast<TovForm*>(owner))
      connection = form->ConnectionWindow;
  }
  Init(owner, connection, place);
}

TovForm::TovForm(TovConnectionWindow& owner) : QWidget(nullptr) { Init(owner.Window(), &owner, TPlace::MdiChild); }

void TovForm::Init(QWidget* owner, TovConnectionWindow* connection, TPlace place) {
  LiveForms().push_back(this);
  SetDesignSize(kDefaultClientWidth, kDefaultClientHeight);
  QFont face(kDefaultFontName);
  face.setPixelSize(kDefaultFontPixels);
  setFont(face);
  owner_ = owner;
  // The connection window's close query asks the windows it owns.
  if (AsConnectionWindow(owner)) SetFormOwner(this, owner);
  if (auto* form = qobject_cast<TovForm*>(owner))
    main_ = form->MainWindow();
  else
    main_ = MainOf(owner);
  if (main_ && place == TPlace::MdiChild) {
    QMdiSubWindow* sub = main_->AddChildWindow(this);
    connect(sub, &QMdiSubWindow::aboutToActivate, this, &TovForm::Activate);
  } else if (main_) {
    setParent(main_->Window(), Qt::Window);
  }
  connect(this, &QWidget::windowTitleChanged, this, [this](const QString& title) {
    if (TaskButton) TaskButton->setToolTip(title);
  });
  const auto pageKey = [this](const QKeySequence& keys, bool pageUp) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, pageUp] { FormKeyDown(pageUp); });
  };
  pageKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), true);
  pageKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), false);
  LowerNames = AppOption.UserLowerName;
  if (connection) SetConnectionWindow(connection);
}

// The bar's action owns the button, so both go with the window.
TovForm::~TovForm() {
  std::erase(LiveForms(), this);
  delete taskAction_.data();
}

QWidget* TovForm::Frame() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
  return this;
}

void TovForm::Discard() {
  QWidget* frame = Frame();
  if (frame == this) {
    delete this;
    return;
  }
  // Taken out first: deleted in the area, a window never shown counts as
  // the last one active, and another window would come forward in its place.
  auto* sub = static_cast<QMdiSubWindow*>(frame);
  if (QMdiArea* area = sub->mdiArea()) area->removeSubWindow(sub);
  delete frame;
}

void TovForm::SetConnectionWindow(TovConnectionWindow* connection) {
  if (connection == ConnectionWindow) return;
  ConnectionWindow = connection;
  RebindQueries();
}

void TovForm::RebindQueries() {
  for (TovSQLQuery* query : queries_) {
    query->Close();
    query->SetConnection(ConnectionWindow ? &ConnectionWindow->Module().Connection : nullptr);
  }
}

void TovForm::AddQuery(TovSQLQuery* query) {
  queries_.push_back(query);
  if (ConnectionWindow) query->SetConnection(&ConnectionWindow->Module().Connection);
}

// The icon of the kind comes with the main window's image list; until then
// the window only keeps the kind.
void TovForm::SetImageIndex(int32_t index) { ImageIndex = index; }

void TovForm::SetHelpContext(int context) { setProperty(kHelpContextProperty, context); }

void TovForm::SetIsNew(bool isNew) {
  IsNew = isNew;
  ChangedIsNew();
}

void TovForm::SetChanged(bool changed) { Changed = changed; }

void TovForm::CreateTaskButton() {
  if (TaskButton || !main_) return;
  auto* button = new QToolButton();
  button->setToolTip(windowTitle());
  // Windows of one connection share their caption there; the window's
  // image tells them apart, as on the window itself.
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIcon(windowIcon());
  connect(this, &QWidget::windowIconChanged, button, &QToolButton::setIcon);
  button->setProperty("Tag", QVariant::fromValue(static_cast<QObject*>(this)));
  button->setCheckable(true);
  button->setAutoExclusive(true);
  // Appended last, so that it lands at the right end of the bar.
  taskAction_ = main_->AddTaskButton(button);
  button->setChecked(true);
  connect(button, &QToolButton::clicked, this, &TovForm::TaskButtonClick);
  TaskButton = button;
}

void TovForm::SetTaskCaption(const std::string& text) {
  if (TaskButton) TaskButton->setText(Q(TaskCaptionText(text)));
}

void TovForm::TaskButtonClick() {
  QWidget* frame = Frame();
  frame->show();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) main_->ShowChildWindow(sub);
}

std::string TovForm::SchemaPrefix(const std::string& schema) const { return SchemaPrefixFor(schema, schema); }

std::string TovForm::SchemaPrefixFor(const std::string& schema, const std::string& ownerSchema) const {
  const std::string user = ConnectionWindow ? ConnectionWindow->Module().GetUserName() : "";
  return SchemaPrefixText(schema, ownerSchema, ScriptMode, ScriptOption.Schema, user);
}

void TovForm::Activate() {
  if (ConnectionWindow && main_) {
    main_->SelectConnectionEntry(ConnectionWindow->Window());
    main_->ApplyConnectionState();
  }
  if (TaskButton) TaskButton->setChecked(true);
}

bool TovForm::CloseQuery() {
  bool result = true;
  if (Changed) {
    const int answer = MsgBox(kChangedQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) result = false;
    if (answer == IDYES) {
      try {
        Compile(this);
      } catch (const std::exception& e) {
        MsgBox(e.what(), MB_ICONERROR);
      }
      if (Changed) result = false;
    }
  }
  if (result) SaveWindowSize();
  return result;
}

bool CloseFramesAsked(const std::vector<QMdiSubWindow*>& frames) {
  std::vector<QPointer<QMdiSubWindow>> subs(frames.begin(), frames.end());
  std::vector<QPointer<TovForm>> agreed;
  const auto withdraw = [&agreed] {
    for (const QPointer<TovForm>& form : agreed)
      if (form) form->WithdrawCloseAgreement();
  };
  for (const QPointer<QMdiSubWindow>& sub : subs) {
    auto* form = sub ? qobject_cast<TovForm*>(sub->widget()) : nullptr;
    if (!form) continue;
    if (!form->AgreeToClose()) {
      withdraw();
      return false;
    }
    agreed.emplace_back(form);
  }
  for (const QPointer<QMdiSubWindow>& sub : subs) {
    // A window closed meanwhile by another one is hidden until it goes.
    if (!sub || sub->isHidden()) continue;
    if (!sub->close()) {
      withdraw();
      return false;
    }
  }
  return true;
}

bool TovForm::AgreeToClose() {
  closeAgreed_ = CloseQuery();
  return closeAgreed_;
}

void TovForm::closeEvent(QCloseEvent* event) {
  if (!closeAgreed_ && !CloseQuery()) {
    event->ignore();
    return;
  }
  setAttribute(Qt::WA_DeleteOnClose);
  event->accept();
}

bool TovForm::event(QEvent* event) {
  switch (static_cast<int>(event->type())) {
    case kMsgConnectionsChanged:
      DBChange(this);
      return true;
    case kMsgReload:
      Reload(this);
      return true;
    case kMsgCodeAssist: {
      const auto* message = static_cast<TWindowMessage*>(event);
      CodeAssist(static_cast<int>(message->WParam), static_cast<int>(message->LParam));
      return true;
    }
    default:
      return QWidget::event(event);
  }
}

void TovForm::CodeAssist(int x, int y) {
  auto* editor = qobject_cast<TovMemo*>(focusWidget());
  if (!ConnectionWindow || !editor) return;
  TovSQLQuery query(&ConnectionWindow->Module().Connection);
  CodeAssistFor(*editor, query, x, y);
}

void RunReported(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    MsgBox(e.what(), MB_ICONERROR);
  }
}

void TovForm::CodeAssistFor(TovMemo& editor, TovSQLQuery& query, int x, int y) {
  if (!ConnectionWindow) return;
  TdmSymfoware& module = ConnectionWindow->Module();
  RunReported([&] {
    BuildCodeAssistList(editor, *this, query, module.GetDataSourceName(), module.GetUserName(),
                        ServerVersionOfLevel(ConnectionWindow->Level()), x, y);
  });
}

void TovForm::ShowErrorPosition(TovMemo& editor, TovSQLQuery& query, int firstLine, int lastLine,
                                const std::string& message) {
  const std::string owner = ConnectionWindow ? ConnectionWindow->Module().GetUserName() : "";
  ShowSQLErrorPosition(editor, query, owner, firstLine, lastLine, message);
}

namespace {
// The frame and the window in it sized together: the window follows at
// once, not when the frame lays it out.
void ResizeFrame(QWidget& frame, QWidget& window, QSize size) {
  frame.resize(size);
  if (&frame != &window) window.resize(frame.size().shrunkBy(frame.contentsMargins()));
  // Its panes too, before anything is measured in them.
  if (QLayout* layout = window.layout()) layout->activate();
}

// `frame` moved and, when it must, shrunk to lie within `room`.
void FitInside(QWidget& frame, const QRect& room) {
  const QSize size = frame.size().boundedTo(room.size());
  if (size != frame.size()) frame.resize(size);
  const int left = std::clamp(frame.x(), room.left(), room.right() + 1 - size.width());
  const int top = std::clamp(frame.y(), room.top(), room.bottom() + 1 - size.height());
  if (QPoint(left, top) != frame.pos()) frame.move(left, top);
}
}  // namespace

void TovForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (setupDone_) return;
  setupDone_ = true;
  ApplyControlSetup();
  // The design size first, so that a window that keeps no size of its own
  // opens at it too; a stored size then replaces it.
  if (QWidget* frame = Frame(); !frame->isMaximized() && !frame->isMinimized())
    ResizeFrame(*frame, *this, FirstFrameSize());
  LoadWindowSize();
  PlaceWindow();
}

QRect TovForm::AreaRoom() const {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  QMdiArea* area = sub ? sub->mdiArea() : nullptr;
  if (!area || sub->isMaximized() || sub->isMinimized()) return {};
  return area->viewport()->rect();
}

void TovForm::PlaceWindow() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    const QRect room = AreaRoom();
    if (room.isNull()) return;
    // The area shows its children maximised: the new one joins them so at
    // once, never drawn first as a normal window over them.
    for (QMdiSubWindow* other : sub->mdiArea()->subWindowList())
      if (other != sub && other->isMaximized()) {
        sub->showMaximized();
        return;
      }
    FitInside(*sub, room);
    return;
  }
  if (!isWindow()) return;
  QWidget* over = main_ ? main_->Window() : nullptr;
  const QScreen* on = over ? over->screen() : screen();
  if (!on) return;
  const QRect room = on->availableGeometry();
  const QSize frameExtra = frameGeometry().size() - size();
  const QSize size = this->size().boundedTo(room.size() - frameExtra);
  if (size != this->size()) resize(size);
  // Where the window placed itself, kept on the screen.
  move(platform::KeptOnScreen(frameGeometry(), *on).topLeft());
}

void TovForm::ApplyControlSetup() {
  LowerNames = AppOption.UserLowerName;
  // Every SQL editor follows the user's editor settings.
  for (TovMemo* memo : findChildren<TovMemo*>()) ApplyControlOptions(memo);
  if (LowerNames) {
    for (TovStrEdit* edit : findChildren<TovStrEdit*>()) edit->SetCharCase(ecNormal);
    for (TovComboBox* combo : findChildren<TovComboBox*>()) combo->SetCharCase(ecNormal);
  }
  FirstPageControl = FindFirstPageControl(this);
}

void TovForm::FormKeyDown(bool pageUp) {
  if (auto* tabs = qobject_cast<QTabWidget*>(FirstPageControl)) StepPage(*tabs, pageUp);
  if (auto* pages = qobject_cast<TovPageControl*>(FirstPageControl)) StepPage(*pages, pageUp);
}

namespace {
bool Resizable(const QWidget& frame) { return !(frame.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)); }
}  // namespace

TWindowSize LeastSizeOf(const QWidget& window) {
  const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
  return {least.width(), least.height()};
}

QSize FrameSizeFor(const QWidget& frame, const QWidget& window, QSize design) {
  return &frame == &window ? design : design.grownBy(frame.contentsMargins());
}

void LoadWindowSizeOf(QWidget& window, const std::string& keyName, QSize design) {
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(keyName), true) || !Resizable(window)) return;
  const TWindowSize size = ReadWindowSize(AppRegistry, {design.width(), design.height()}, LeastSizeOf(window));
  window.resize(size.Width, size.Height);
}

void SaveWindowSizeOf(const QWidget& window, const std::string& keyName) {
  platform::KeyScope key(AppRegistry);
  if (!AppRegistry.OpenKey(GuiKey(keyName), true) || !Resizable(window)) return;
  WriteWindowSize(AppRegistry, {window.width(), window.height()});
}

void TovForm::SetDesignSize(int width, int height) {
  designSize_ = QSize(width, height);
  resize(designSize_);
}

QSize TovForm::FirstFrameSize() {
  QWidget* frame = Frame();
  // A window that set no design size of its own opens at what its layout
  // asks for: the defaults fit no window's controls. Every window opens at
  // least as large as its controls need.
  const bool ownDesign = designSize_ != QSize(kDefaultClientWidth, kDefaultClientHeight);
  const QSize design = ownDesign ? designSize_ : designSize_.expandedTo(sizeHint());
  const QSize size = FrameSizeFor(*frame, *this, design.expandedTo(minimumSizeHint()));
  QRect room = AreaRoom();
  // A window of its own stays within its screen.
  if (room.isNull() && isWindow() && screen()) room = screen()->availableGeometry();
  return room.isNull() ? size : size.boundedTo(room.size());
}

void TovForm::LoadWindowSizeFrom(const std::string& keyName) {
  QWidget* frame = Frame();
  LoadWindowSizeOf(*frame, keyName, FirstFrameSize());
  // Within the MDI area already, so that what descendants lay out after
  // this (pane heights) is laid out in the size the window keeps.
  const QRect room = AreaRoom();
  ResizeFrame(*frame, *this, room.isNull() ? frame->size() : frame->size().boundedTo(room.size()));
}

void TovForm::SaveWindowSizeTo(const std::string& keyName) { SaveWindowSizeOf(*Frame(), keyName); }

#include "moc_ovforms.cpp"
