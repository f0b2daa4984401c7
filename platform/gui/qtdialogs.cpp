#include "platform/gui/qtdialogs.h"

#include <QApplication>

#include <algorithm>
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
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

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

// A text too long for the screen (a question listing every statement it
// will run) scrolls in its place: the box fits the screen and its buttons
// stay on it.
void ScrollLongText(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  if (!grid || !label || !screen) return;
  const QRect room = screen->availableGeometry();
  const int maxHeight = static_cast<int>(room.height() * kScreenShare);
  const int maxWidth = static_cast<int>(room.width() * kScreenShare);
  const QSize whole = box.sizeHint();
  if (whole.height() <= maxHeight && whole.width() <= maxWidth) return;
  const QSize text = label->sizeHint();
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
  grid->removeWidget(label);
  auto* scroll = new QScrollArea(&box);
  scroll->setObjectName(QStringLiteral("scrMessageText"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(label);
  const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  scroll->setFixedHeight(std::max(0, std::min(text.height(), maxHeight - (whole.height() - text.height()))));
  scroll->setFixedWidth(std::max(0, std::min(text.width() + bar, maxWidth - (whole.width() - text.width()))));
  grid->addWidget(scroll, row, column, rows, columns);
}

class QtDialogs : public DialogSeam {
 public:
  int ShowMessage(MessageRequest& request) override {
    QMessageBox box(IconFor(request.flags), Q(request.caption), Q(request.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    RoomForCaption(box);
    const auto buttons = ButtonsFor(request.flags);
    std::vector<std::pair<QAbstractButton*, int>> ids;
    for (const auto& b : buttons) ids.emplace_back(box.addButton(b.qt), b.id);
    const size_t defaultIndex = (request.flags & kDefaultMask) >> kDefaultShift;
    if (defaultIndex < ids.size()) box.setDefaultButton(static_cast<QPushButton*>(ids[defaultIndex].first));
    ScrollLongText(box);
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
