#include "tools/toolsmodal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "app/ovforms.h"
#include "platform/gui/screenplace.h"

void ShowModalForm(TovForm& form, const QWidget* centreOn) {
  QPointer<TovForm> alive(&form);
  form.setWindowModality(Qt::ApplicationModal);
  form.show();
  // Placed once shown: its layout may widen it past its design size. The
  // window centred on may be an MDI child, whose frame lies in the MDI
  // area's coordinates: its centre is taken on the screen.
  QRect frame = form.frameGeometry();
  if (const QScreen* shown = form.screen()) {
    frame.moveCenter(centreOn ? centreOn->mapToGlobal(centreOn->rect().center()) : shown->availableGeometry().center());
    form.move(platform::KeptOnScreen(frame, *shown).topLeft());
  }
  QEventLoop loop;
  QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
  if (alive) loop.exec();
}

void WireDialogButtons(TovForm& form, QPushButton* ok, QPushButton* cancel, QPushButton* help,
                       std::function<void()> okClick) {
  QObject::connect(ok, &QPushButton::clicked, &form, [okClick = std::move(okClick)] { RunReported(okClick); });
  QObject::connect(cancel, &QPushButton::clicked, &form, &QWidget::close);
  // F1 on the button asks for the help of the form it sits in.
  QObject::connect(help, &QPushButton::clicked, &form, [help] {
    help->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(help, &f1);
  });
}
