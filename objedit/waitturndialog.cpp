#include "objedit/waitturndialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qstr.h"

namespace {

constexpr const char* kWaitTitle = "別のプログラムを待っています";
constexpr const char* kWaitHead = "テーブル %1 を元に戻すため、別のプログラムが更新を確定または取り消すのを待っています。";
constexpr const char* kWaitedFor = "待っている相手: ";
constexpr const char* kWaitedSeconds = "待った時間: %1 秒";
constexpr const char* kWaitAdvice =
    "Esc キーか［中止］で待つのをやめると、何も戻さずにテーブルを元のままにします。データは退避テーブルに残り、"
    "次の接続時に元に戻せます。";
constexpr const char* kStopCaption = "中止";
// Where the server's lock wait names the session that holds the lock.
constexpr const char* kHolderHead = "占有しているセッション: ";
constexpr const char* kWaitBreak = "\r\n";

// The holder as the lock wait names it, or the whole text.
std::string HolderOf(const std::string& held) {
  const std::string head = kHolderHead;
  const size_t at = held.find(head);
  return at == std::string::npos ? held : held.substr(at + head.size());
}

}  // namespace

TWaitTurnDialog::TWaitTurnDialog() : text_(new QLabel(this)) {
  setObjectName(QStringLiteral("WaitTurnDialog"));
  setWindowTitle(Q(kWaitTitle));
  // Events are let through between the tries: none may start other work.
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  text_->setWordWrap(true);
  layout->addWidget(text_);
  // How long the other program goes on is not known: the bar only moves.
  auto* busy = new QProgressBar(this);
  busy->setRange(0, 0);
  layout->addWidget(busy);
  auto* stop = new QPushButton(Q(kStopCaption), this);
  connect(stop, &QPushButton::clicked, this, &TWaitTurnDialog::reject);
  layout->addWidget(stop, 0, Qt::AlignRight);
}

void TWaitTurnDialog::ShowWait(const std::string& table, const std::string& held, std::chrono::seconds waited) {
  text_->setText(Q(kWaitHead).arg(Q(table)) + Q(kWaitBreak) + Q(kWaitedFor) + Q(HolderOf(held)) + Q(kWaitBreak) +
                 Q(kWaitedSeconds).arg(static_cast<long long>(waited.count())) + Q(kWaitBreak) + Q(kWaitAdvice));
  if (!isVisible()) show();
}

void TWaitTurnDialog::reject() {
  stopped_ = true;
  QDialog::reject();
}
