#include "platform/gui/qtdialogs.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include "platform/gui/screenplace.h"
#include "platform/qstr.h"

namespace platform {
namespace {

// Windows message-box flag fields.
constexpr unsigned kButtonMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kDefaultMask = 0x300;
constexpr unsigned kDefaultShift = 8;
constexpr unsigned kIconQuestion = 0x20;
constexpr unsigned kIconWarning = 0x30;
constexpr unsigned kIconInformation = 0x40;

// What a window frame's title bar takes beside the caption: the icon, the
// buttons and the margins. Qt sizes a box for its caption in the text font
// with far less room, and frames cut the caption short.
constexpr int kTitleBarExtraWidth = 160;

// Qt's file model writes sizes and dates in the desktop's locale and
// folders as "Folder": the detail view shows them in the program's.
class TFileDetails : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case kSizeColumn:
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
      case kTypeColumn:
        return files->isDir(source) ? QStringLiteral("フォルダー") : files->type(source);
      case kDateColumn: return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
      default: return QIdentityProxyModel::data(index, role);
    }
  }

 private:
  static constexpr int kSizeColumn = 1;
  static constexpr int kTypeColumn = 2;
  static constexpr int kDateColumn = 3;
};

// Qt's own file dialog, its detail view in the program's language.
std::optional<QStringList> ExecFileDialog(FileDialogKind kind, const QString& caption, const QString& start,
                                          const QString& filter, bool several) {
  QFileDialog dialog(QApplication::activeWindow(), caption, start, filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new TFileDetails(&dialog));
  switch (kind) {
    case FileDialogKind::Open:
      dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      break;
    case FileDialogKind::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      break;
    case FileDialogKind::Folder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      break;
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles();
}

// Windows button identifiers.
constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6,
              kIdNo = 7, kIdOther = 8;

struct ButtonSpec {
  int id;
  QMessageBox::StandardButton qt;
};

std::vector<ButtonSpec> ButtonsFor(unsigned flags) {
  switch (flags & kButtonMask) {
    case 1: return {{kIdOk, QMessageBox::Ok}, {kIdCancel, QMessageBox::Cancel}};
    case 2:
      return {{kIdAbort, QMessageBox::Abort}, {kIdRetry, QMessageBox::Retry}, {kIdIgnore, QMessageBox::Ignore}};
    case 3: return {{kIdYes, QMessageBox::Yes}, {kIdNo, QMessageBox::No}, {kIdCancel, QMessageBox::Cancel}};
    case 4: return {{kIdYes, QMessageBox::Yes}, {kIdNo, QMessageBox::No}};
    case 5: return {{kIdRetry, QMessageBox::Retry}, {kIdCancel, QMessageBox::Cancel}};
    default: return {{kIdOk, QMessageBox::Ok}};
  }
}

QMessageBox::Icon IconFor(unsigned flags) {
  switch (flags & kIconMask) {
    case kMessageIconError: return QMessageBox::Critical;
    case kIconQuestion: return QMessageBox::Question;
    case kIconWarning: return QMessageBox::Warning;
    case kIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// Widens the box to the least width at which its frame shows the whole
// caption, in the title bar's bold face.
void RoomForCaption(QMessageBox& box) {
  QFont title = box.font();
  title.setBold(true);
  const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarExtraWidth;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// The share of the screen a message box may take at most: a frame and
// the task bar want the rest.
constexpr double kScreenShare = 0.85;
// A text wider than this share of the screen wraps there, so that its
// lines stay easy to follow; a text too tall for the screen then takes
// the whole room before it scrolls.
constexpr double kReadableShare = 0.5;
constexpr char kMessageLabel[] = "qt_msgbox_label";
constexpr char kMessageScroll[] = "scrMessageText";
constexpr char kMessageText[] = "lblMessageText";
constexpr char kWholeTextButton[] = "btnWholeText";
constexpr char kWholeTextView[] = "memWholeText";
// Where a text too tall for the screen is cut, and how it is seen whole.
constexpr char kCutMark[] = "…（中略）…";
constexpr char kWholeTextCaption[] = "全文を表示(&W)...";
constexpr char kCloseCaption[] = "閉じる";

// A message's text, plain, wrapped between words and, where one word is
// wider than its place (a long path, a statement without blanks), inside
// that word: every character stays in the label's width.
class TWrappedText : public QLabel {
 public:
  TWrappedText(const QString& text, QWidget* parent) : QLabel(parent) {
    setObjectName(QString::fromLatin1(kMessageText));
    // A server's text is shown as it came, never read as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
  }

  int heightForWidth(int width) const override {
    const QMargins around = TextMargins();
    const int inside = std::max(1, width - around.left() - around.right());
    QTextLayout layout(Lines(), font());
    return static_cast<int>(std::ceil(Lay(layout, inside))) + around.top() + around.bottom();
  }

  // Shows, of the text as it wraps at `width`, the lines from its start
  // and from its end that fit `height` together, the middle cut out with
  // a mark: both ends of a long text (a refusal's message and the session
  // holding the lock, around the statement that waited) stay in view.
  void CutToHeight(const QString& whole, int width, int height) {
    const QString lines = LinesOf(whole);
    const QMargins around = TextMargins();
    const int inside = std::max(1, width - around.left() - around.right());
    QTextLayout layout(lines, font());
    Lay(layout, inside);
    const int count = layout.lineCount();
    if (count == 0) return;
    qreal room = height - around.top() - around.bottom() - layout.lineAt(0).height();
    int head = 0;  // lines kept from the start
    int tail = 0;  // and from the end
    for (bool fromStart = true; head + tail < count; fromStart = !fromStart) {
      const QTextLine next = layout.lineAt(fromStart ? head : count - 1 - tail);
      if (next.height() > room) break;
      room -= next.height();
      ++(fromStart ? head : tail);
    }
    const QTextLine lastHead = layout.lineAt(std::max(0, head - 1));
    const int headEnd = head == 0 ? 0 : lastHead.textStart() + lastHead.textLength();
    const int tailStart = tail == 0 ? static_cast<int>(lines.size()) : layout.lineAt(count - tail).textStart();
    QString shown = lines.left(headEnd);
    while (!shown.isEmpty() && shown.back() == QChar::LineSeparator) shown.chop(1);
    shown += QChar::LineSeparator + QString::fromUtf8(kCutMark) + QChar::LineSeparator + lines.mid(tailStart);
    setText(shown);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    const QRect inside = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    QTextLayout layout(Lines(), font());
    Lay(layout, inside.width());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, inside.topLeft());
  }

 private:
  QMargins TextMargins() const { return contentsMargins() + QMargins(margin(), margin(), margin(), margin()); }

  QString Lines() const { return LinesOf(text()); }
  // A text with each of its line ends (CR LF, LF or CR) as one break.
  static QString LinesOf(QString lines) {
    lines.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    lines.replace(QLatin1Char('\r'), QChar::LineSeparator);
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return lines;
  }

  // Lays the text out in lines of `width`; its height.
  static qreal Lay(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, height));
      height += line.height();
    }
    layout.endLayout();
    return height;
  }
};

// A message box whose text wraps and fits the screen: a refusal that names
// the statement and the session holding its lock shows every word. A text
// too long for the screen (a question listing every statement it will run,
// a refusal around a long statement) shows its start and its end, cut in
// the middle, with a button that shows it whole; the buttons stay on the
// screen. The frame may
// be resized or maximised, and the text follows it.
class TFittedMessageBox : public QMessageBox {
 public:
  TFittedMessageBox(Icon icon, const QString& caption, const QString& text, QWidget* parent)
      : QMessageBox(icon, caption, text, NoButton, parent) {
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The text takes its place in a scroll area, which shows with the box.
    // Qt's label, which cannot wrap inside a word, keeps the text for
    // the box (its copy to the clipboard); the text shows in its own.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* boxLabel = findChild<QLabel*>(QString::fromLatin1(kMessageLabel));
    if (!grid || !boxLabel) return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(boxLabel), &row, &column, &rows, &columns);
    grid->removeWidget(boxLabel);
    boxLabel->hide();
    label_ = new TWrappedText(text, this);
    auto* place = new QWidget(this);
    auto* placeLayout = new QVBoxLayout(place);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(place);
    scroll_->setObjectName(QString::fromLatin1(kMessageScroll));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(label_);
    // A box made taller keeps its text at the top, beside the icon.
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area asks the wrapped label's height for its width alone:
    // a label's least size is that of its longest word stacked on end.
    label_->setMinimumSize(1, 1);
    placeLayout->addWidget(scroll_);
    // A text cut to fit the screen is read whole here.
    whole_ = new QPushButton(QString::fromUtf8(kWholeTextCaption), place);
    whole_->setObjectName(QString::fromLatin1(kWholeTextButton));
    whole_->setAutoDefault(false);
    whole_->hide();
    QObject::connect(whole_, &QPushButton::clicked, this, [this, text] { ShowWholeText(text); });
    placeLayout->addWidget(whole_, 0, Qt::AlignLeft);
    grid->addWidget(place, row, column, rows, columns);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(column, 1);
  }

 protected:
  // QMessageBox gives itself a fixed size for an unwrapped text as it
  // shows and as its font or style changes: the text is fitted after it.
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    FitText();
  }
  // Once fitted, a change of the layout (the box resized, maximised)
  // leaves the text wrapped in its place, where QMessageBox would unwrap
  // it and fix the box's size again.
  bool event(QEvent* event) override {
    if (fitted_ && event->type() == QEvent::LayoutRequest) return QDialog::event(event);
    return QMessageBox::event(event);
  }
  void changeEvent(QEvent* event) override {
    QMessageBox::changeEvent(event);
    if (isVisible() && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) FitText();
  }

 private:
  // The box's least size with the text's place at `text`.
  QSize BoxFor(QSize text) {
    scroll_->setFixedSize(text);
    layout()->invalidate();
    layout()->activate();
    return layout()->totalMinimumSize();
  }

  void FitText() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!scroll_ || !screen) return;
    label_->setText(text());
    whole_->hide();
    label_->setWordWrap(false);
    const QSize natural = label_->sizeHint();
    label_->setWordWrap(true);
    const QRect room = screen->availableGeometry();
    const int mostWidth = static_cast<int>(room.width() * kScreenShare);
    const int mostHeight = static_cast<int>(room.height() * kScreenShare);
    const int besideWidth = std::max(0, BoxFor({natural.width(), 1}).width() - natural.width());
    const int besideHeight = std::max(0, BoxFor({1, 1}).height() - 1);
    const int roomWidth = std::max(1, mostWidth - besideWidth);
    const int roomHeight = std::max(1, mostHeight - besideHeight);
    int width = std::min(natural.width(), std::max(1, static_cast<int>(room.width() * kReadableShare) - besideWidth));
    if (label_->heightForWidth(width) > roomHeight) width = std::min(natural.width(), roomWidth);
    int height = label_->heightForWidth(width);
    // A text taller than the room shows its start and its end, never a
    // part that must be scrolled to; the button beside shows it whole.
    if (height > roomHeight) {
      whole_->show();
      const int roomLeft = std::max(1, mostHeight - std::max(0, BoxFor({1, 1}).height() - 1));
      // The parts joined may wrap a line more than they did apart.
      for (int cut = roomLeft; cut > 0 && label_->heightForWidth(width) > roomLeft; cut -= label_->fontMetrics().height())
        label_->CutToHeight(text(), width, cut);
      height = label_->heightForWidth(width);
    }
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BoxFor({width, height});
    // The text's place keeps that size as its least and grows with the box.
    scroll_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->invalidate();
    layout()->activate();
    setMinimumSize(layout()->totalMinimumSize());
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Grown about where it was placed, and kept on the screen.
    const QPoint centre = geometry().center();
    resize(minimumSize());
    move(pos() + centre - geometry().center());
    KeepOnScreen(*this);
    fitted_ = true;
  }

  void ShowWholeText(const QString& text) {
    QDialog dialog(this);
    dialog.setWindowTitle(windowTitle());
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(text, &dialog);
    view->setObjectName(QString::fromLatin1(kWholeTextView));
    view->setReadOnly(true);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QString::fromUtf8(kCloseCaption), QDialogButtonBox::RejectRole)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (const QScreen* screen = this->screen())
      dialog.resize(screen->availableGeometry().size() * kScreenShare);
    dialog.exec();
  }

  TWrappedText* label_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QPushButton* whole_ = nullptr;
  bool fitted_ = false;
};

class QtDialogs : public DialogSeam {
 public:
  int ShowMessage(MessageRequest& request) override {
    TFittedMessageBox box(IconFor(request.flags), Q(request.caption), Q(request.text), QApplication::activeWindow());
    RoomForCaption(box);
    const auto buttons = ButtonsFor(request.flags);
    std::vector<std::pair<QAbstractButton*, int>> ids;
    for (const auto& b : buttons) ids.emplace_back(box.addButton(b.qt), b.id);
    const size_t defaultIndex = (request.flags & kDefaultMask) >> kDefaultShift;
    if (defaultIndex < ids.size()) box.setDefaultButton(static_cast<QPushButton*>(ids[defaultIndex].first));
    std::vector<QCheckBox*> boxes;
    if (!request.checks.empty()) {
      auto* holder = new QWidget(&box);
      auto* layout = new QVBoxLayout(holder);
      for (const auto& c : request.checks) {
        auto* cb = new QCheckBox(Q(c.caption), holder);
        cb->setChecked(c.checked);
        layout->addWidget(cb);
        boxes.push_back(cb);
      }
      if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addWidget(holder, grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    for (size_t i = 0; i < boxes.size(); ++i) request.checks[i].checked = boxes[i]->isChecked();
    for (const auto& [button, id] : ids)
      if (box.clickedButton() == button) return id;
    return kIdOther;
  }

  bool ShowInput(InputRequest& request) override {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(Q(request.caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(Q(request.prompt), &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* edit = new QLineEdit(Q(request.value), &dialog);
    edit->setMaxLength(request.maxLength);
    if (request.numeric)
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]*"), edit));
    edit->selectAll();
    layout->addWidget(edit);
    std::vector<QCheckBox*> boxes;
    for (const auto& c : request.checks) {
      auto* cb = new QCheckBox(Q(c.caption), &dialog);
      cb->setChecked(c.checked);
      layout->addWidget(cb);
      boxes.push_back(cb);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    request.value = edit->text().toStdString();
    for (size_t i = 0; i < boxes.size(); ++i) request.checks[i].checked = boxes[i]->isChecked();
    return true;
  }

  std::optional<std::string> ShowFile(const FileRequest& request) override {
    const QString start = request.fileName.empty() || request.kind == FileDialogKind::Folder
                              ? Q(request.directory)
                              : QDir(Q(request.directory)).filePath(Q(request.fileName));
    const std::optional<QStringList> paths =
        ExecFileDialog(request.kind, Q(request.caption), start, Q(request.filter), false);
    if (!paths || paths->isEmpty() || paths->front().isEmpty()) return std::nullopt;
    return paths->front().toStdString();
  }

  std::vector<std::string> ShowFiles(const FileRequest& request) override {
    std::vector<std::string> paths;
    const std::optional<QStringList> chosen =
        ExecFileDialog(FileDialogKind::Open, Q(request.caption), Q(request.directory), Q(request.filter), true);
    if (chosen)
      for (const QString& path : *chosen) paths.push_back(path.toStdString());
    return paths;
  }
};

}  // namespace

std::unique_ptr<DialogSeam> MakeQtDialogs() { return std::make_unique<QtDialogs>(); }

}  // namespace platform
