// waitturndialog: the window a way back shows while it waits its turn
// behind another program's write (of its table, or of what a later step
// needs): whom it waits for, how long it has waited, and a way to stop
// waiting (Esc or the button).
#pragma once

#include <QDialog>

#include <chrono>
#include <string>

class QLabel;

class TWaitTurnDialog : public QDialog {
 public:
  TWaitTurnDialog();
  // Shows the wait for `table`, the lock wait's text `held` naming the
  // program waited for.
  void ShowWait(const std::string& table, const std::string& held, std::chrono::seconds waited);
  bool Stopped() const { return stopped_; }
  void reject() override;

 private:
  QLabel* text_;
  bool stopped_ = false;
};
