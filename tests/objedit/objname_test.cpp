// The names typed into the object editors: one the catalogue cannot hold,
// or with a blank or a double quote in it, is refused with the program's
// message before anything runs, in every editor that names an object.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QTest>
#include <QToolBar>

#include <functional>

#include "app/core/ovkinds.h"
#include "objedit/core/findexcore.h"
#include "objedit/core/fseqcore.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/fviewcore.h"
#include "objedit/core/objeditcore.h"
#include "objedit/findex.h"
#include "objedit/fseq.h"
#include "objedit/ftable.h"
#include "objedit/ftrigger.h"
#include "objedit/fview.h"
#include "tests/objedit/objedit_fixture.h"
#include "ui/ovstdctl.h"

namespace testing_objedit {
namespace {

class ObjectNameTest : public ObjEditTest {
 protected:
  template <class T>
  T* New(TfrmObject& window, int kind) {
    TOpenArgs args;
    args.Schema = "S1";
    args.Kind = kind;
    args.Table = "T";
    return qobject_cast<T*>(TovObjectEditor::CreateEditor<T>(window, args));
  }
  // Types as the user does: ASCII from the keyboard, wide characters as the
  // input method commits them.
  static void Type(QWidget& box, const QString& text) {
    constexpr char16_t kFirstNonAscii = 0x80;
    for (const QChar c : text) {
      if (c.unicode() < kFirstNonAscii) {
        QTest::keyClicks(&box, QString(c));
        continue;
      }
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QCoreApplication::sendEvent(&box, &commit);
    }
  }
  // Types the name over the box's text and presses the compile button; the
  // messages shown.
  Lines TypeAndCompile(TovObjectEditor& editor, const QString& name) {
    env.Dialogs().messages.clear();
    editor.txtName->setFocus();
    QTest::keyClick(editor.txtName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor.txtName, Qt::Key_Delete);
    Type(*editor.txtName, name);
    QTest::mouseClick(editor.tolCmd->widgetForAction(editor.actCompile), Qt::LeftButton);
    return Boxes();
  }
};

TEST_F(ObjectNameTest, NamesTheCatalogueCannotHoldOrTheServerCannotTakeAreRefusedBeforeAnythingRuns) {
  TfrmObject* window = Logon();
  window->ExecSQL("CREATE TABLE S1.T (A INTEGER)");
  symfoware::ClearStatementJournal();
  const QString wide36 = QString(18, QChar(0x8868));  // 表
  struct Case {
    QString name;
    std::string refused;
  };
  const std::vector<Case> cases{
      {QString::fromUtf8("表\"テスト"), kNameUnusable},
      {QString::fromUtf8("表 名前"), kNameUnusable},
      {QString(37, 'N'), kNameTooLong},
      {wide36 + QChar(0x8868), kNameTooLong},
      {wide36 + "N", kNameTooLong},
  };
  struct Editor {
    const char* kind;
    TovObjectEditor* editor;
  };
  const std::vector<Editor> editors{
      {"table", New<TfrmTable>(*window, kTableKind)},      {"index", New<TfrmIndex>(*window, kIndexKind)},
      {"view", New<TfrmView>(*window, kViewKind)},         {"sequence", New<TfrmSeq>(*window, kSequenceKind)},
      {"trigger", New<TfrmTrigger>(*window, okTrigger)},
  };
  for (const Editor& e : editors) {
    SCOPED_TRACE(e.kind);
    ASSERT_NE(e.editor, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name.toStdString());
      EXPECT_EQ(TypeAndCompile(*e.editor, c.name), Lines{c.refused});
      EXPECT_TRUE(e.editor->txtName->hasFocus());
    }
  }
  EXPECT_TRUE(Journal().empty()) << "nothing ran";

  // 36 columns of wide characters fit: the table's own checks follow.
  EXPECT_EQ(TypeAndCompile(*editors.front().editor, wide36), Lines{kNoColumns});
  EXPECT_EQ(TypeAndCompile(*editors.front().editor, QString(36, 'N')), Lines{kNoColumns});
}

}  // namespace
}  // namespace testing_objedit
