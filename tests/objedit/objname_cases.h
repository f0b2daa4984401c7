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

// A name refused for a character: the message, the name and the character
// each shown so that it is seen.
inline std::string Unusable(const std::string& detail) { return std::string(kNameUnusable) + "\r\n" + detail; }

inline std::vector<TRefusedName> RefusedNames() {
  const auto between = [](char16_t c) { return QString("A") + QChar(c) + "B"; };
  const auto code = [](const char* hex) { return std::string("A<U+") + hex + ">B : U+" + hex; };
  return {
      {QString::fromUtf8("表\"テスト"), Unusable("表\"テスト : U+0022 \"")},
      // Blanks that look like the ASCII one, or like none.
      {between(u'\u00A0'), Unusable(code("00A0"))},  // no-break space
      {between(u'\u2003'), Unusable(code("2003"))},  // em space
      {between(u'\u2028'), Unusable(code("2028"))},  // line separator
      {between(u'\u0085'), Unusable(code("0085"))},  // next line
      {between(u'\t'), Unusable(code("0009"))},
      {between(u'\u0001'), Unusable(code("0001"))},
      {between(u'\u007F'), Unusable(code("007F"))},
      // Format characters: seen as nothing, or turning the text around.
      {between(u'\u200B'), Unusable(code("200B"))},  // zero-width space
      {between(u'\u202E'), Unusable(code("202E"))},  // right-to-left override
      {between(u'\uFEFF'), Unusable(code("FEFF"))},  // zero-width no-break space
      {QString(kMaxNameColumns + 1, 'N'), kNameTooLong},
      {Wide36() + QChar(0x8868), kNameTooLong},
      {Wide36() + "N", kNameTooLong},
  };
}

// Names with a blank typed inside them, which the server takes quoted.
inline std::vector<QString> BlankNames() { return {QString::fromUtf8("表 名前"), QString::fromUtf8("顧客　一覧")}; }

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
