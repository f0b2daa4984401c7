/*
 * Keeps a combo box of the main window's connections in step with it; each entry shows a
 * connection's label and carries its connection window as item data. The fill functions rebuild
 * the entries with signals blocked. The refill functions restore the previous choice, by label or
 * by window, so listeners see no change; the caller acts on a false return.
 */
#include "sqlwork/ovconncombo.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVariant>

#include "app/core/ovmainwin.h"
#include "app/ovforms.h"
#include "platform/qstr.h"

namespace {

QWidget* EntryWindow(const QComboBox& combo, int index) {
  // Item data holds a QObject pointer; anything that is not a widget comes back null.
  return qobject_cast<QWidget*>(combo.itemData(index).value<QObject*>());
}

}  // namespace

void FillConnectionCombo(QComboBox& combo, TovMainWindow* main) {
  const QSignalBlocker blocker(combo);
  combo.clear();
  if (!main) return;
  for (const TConnectionEntry& entry : main->ConnectionEntries())
    combo.addItem(Q(entry.Label), QVariant::fromValue<QObject*>(entry.ConnectionWindow));
}

void FillConnectionCombo(QComboBox& combo, TovMainWindow* main, const QWidget* window) {
  FillConnectionCombo(combo, main);
  const QSignalBlocker blocker(combo);
  combo.setCurrentIndex(EntryOfWindow(combo, window));
}

bool RefillConnectionCombo(QComboBox& combo, TovMainWindow* main) {
  const QString remembered = combo.currentText();
  FillConnectionCombo(combo, main);
  const int index = combo.findText(remembered);
  // Fails when the combo is empty or no entry has the remembered label.
  if (combo.count() == 0 || index < 0) return false;
  const QSignalBlocker blocker(combo);
  combo.setCurrentIndex(index);
  return true;
}

bool RefillConnectionCombo(QComboBox& combo, TovMainWindow* main, const QWidget* window) {
  FillConnectionCombo(combo, main);
  const int index = EntryOfWindow(combo, window);
  if (index < 0) return false;
  const QSignalBlocker blocker(combo);
  combo.setCurrentIndex(index);
  return true;
}

TovConnectionWindow* ConnectionOfEntry(const QComboBox& combo, int index) {
  if (index < 0 || index >= combo.count()) return nullptr;
  return AsConnectionWindow(EntryWindow(combo, index));
}

int EntryOfWindow(const QComboBox& combo, const QWidget* window) {
  for (int i = 0; i < combo.count(); ++i)
    if (window && EntryWindow(combo, i) == window) return i;
  return -1;
}
