// The names every editor that names an object refuses, with the message,
// and typing one into an editor's name box as the user does before pressing
// its compile button. Shared by the object editors' and the administration
// editors' tests.
#pragma once

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QTest>
#include <QToolBar>

#include <string>
#include <vector>

#include "objedit/core/objeditcore.h"
#include "objedit/objeditor.h"
#include "ui/ovstdctl.h"

namespace testing_objname {

struct TRefusedName {
  QString Name;
  std::string Message;
};

// 36 columns of wide characters: the longest name that fits.
inline QString Wide36() { return QString(kMaxNameColumns / 2, QChar(0x8868)); }  // 表

inline std::vector<TRefusedName> RefusedNames() {
  const auto between = [](char16_t c) { return QString("A") + QChar(c) + "B"; };
  return {
      {QString::fromUtf8("表\"テスト"), kNameUnusable},
      {QString::fromUtf8("表 名前"), kNameUnusable},
      // Blanks that look like the ASCII one, or like none.
      {QString::fromUtf8("顧客　一覧"), kNameUnusable},  // U+3000
      {between(u'\u00A0'), kNameUnusable},               // no-break space
      {between(u'\u2003'), kNameUnusable},               // em space
      {between(u'\u2028'), kNameUnusable},               // line separator
      {between(u'\u0085'), kNameUnusable},               // next line
      {between(u'\t'), kNameUnusable},
      {between(u'\u0001'), kNameUnusable},
      {between(u'\u007F'), kNameUnusable},
      // Format characters: seen as nothing, or turning the text around.
      {between(u'\u200B'), kNameUnusable},  // zero-width space
      {between(u'\u202E'), kNameUnusable},  // right-to-left override
      {between(u'\uFEFF'), kNameUnusable},  // zero-width no-break space
      {QString(kMaxNameColumns + 1, 'N'), kNameTooLong},
      {Wide36() + QChar(0x8868), kNameTooLong},
      {Wide36() + "N", kNameTooLong},
  };
}

// Types as the user does: printable ASCII from the keyboard, anything else
// as the input method commits it.
inline void TypeName(QWidget& box, const QString& text) {
  constexpr char16_t kFirstPrintable = 0x20, kLastPrintable = 0x7E;
  for (const QChar c : text) {
    if (c.unicode() >= kFirstPrintable && c.unicode() <= kLastPrintable) {
      QTest::keyClicks(&box, QString(c));
      continue;
    }
    QInputMethodEvent commit;
    commit.setCommitString(QString(c));
    QCoreApplication::sendEvent(&box, &commit);
  }
}

// Types the name over the box's text and presses the compile button.
inline void TypeNameAndCompile(TovObjectEditor& editor, const QString& name) {
  editor.txtName->setFocus();
  QTest::keyClick(editor.txtName, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(editor.txtName, Qt::Key_Delete);
  TypeName(*editor.txtName, name);
  QTest::mouseClick(editor.tolCmd->widgetForAction(editor.actCompile), Qt::LeftButton);
}

}  // namespace testing_objname
