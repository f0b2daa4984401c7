// Where the object and tool windows open: on a fresh settings store every
// window the menus and the object dispatch open gets a size its controls
// work in, inside the MDI area; beside maximised children it opens
// maximised itself and leaves them so; a window of its own opens on the
// screen over the main window. After a compile the editor stays in front.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "app/core/fmainactcore.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovkinds.h"
#include "app/fmainact.h"
#include "app/ovforms.h"
#include "objedit/fseq.h"
#include "objedit/ftable.h"
#include "ui/ovstdctl.h"
#include "tests/admin/admin_fixture.h"
#include "tools/fdatagen.h"
#include "tools/toolsregister.h"

namespace {

// The least a window gets to work in when the area has the room.
constexpr int kUsableWidth = 480;
constexpr int kUsableHeight = 320;

// How a window is opened: from the main window's action, by a command of
// the connection window, or by the object dispatch.
struct TOpener {
  std::string Name;
  std::function<void(TfrmObject&, TfrmMain&)> Open;
};

TOpener Action(const char* name) {
  return {name, [name](TfrmObject&, TfrmMain& main) { main.actMain->Action(name)->trigger(); }};
}

TOpener Command(const char* name) {
  return {name, [name](TfrmObject& connection, TfrmMain&) {
            TActionRequest request;
            request.Connection = &connection;
            (*ActionHandler(name))(request);
          }};
}

TOpener Object(int kind, const char* schema, const char* name) {
  return {std::string(ObjectKindName(kind)) + " " + name, [=](TfrmObject& connection, TfrmMain&) {
            connection.OpenObject(kind, schema, name, 0, 0, 0);
          }};
}

// Every object and tool window the program opens into its MDI area.
std::vector<TOpener> Openers() {
  return {Action("actViewSQL"),
          Action("actViewScript"),
          Action("actAdminSession"),
          Action("actAdminLock"),
          Action("actAdminDatabase"),
          Action("actAdminUser"),
          Action("actAdminStorage"),
          Action("actAdminExport"),
          Action("actAdminImport"),
          Action("actAdminLoad"),
          Action("actToolIndexAdviser"),
          Action("actViewSQLCRUD"),
          Action("actViewComp"),
          Command(kCommentCheckCommand),
          Command(kCrossMatrixCommand),
          Object(okTable, "SALES", "CUSTOMER"),
          Object(okIndex, "SALES", "ORDERS_CUST"),
          Object(okView, "SALES", "CUSTOMER_ORDERS"),
          Object(okProcedure, "SALES", "ADD_ORDER"),
          Object(okFunction, "SALES", "TAX_RATE"),
          Object(okTrigger, "SALES", "ORDERS_CHECK"),
          Object(okSequence, "SALES", "ORDER_SEQ"),
          Object(okUser, "", "AUDITOR"),
          Object(okRole, "", "SALES_READER"),
          Object(okTablespace, "", "DBSPACE2")};
}

class WindowPlaces : public testing_admin::AdminProgram {
 protected:
  WindowPlaces() {
    RegisterTools();
    testing_tools::UseStandinTools();
  }
  // The child window the opener added to the MDI area, or none.
  QMdiSubWindow* OpenChild(const TOpener& opener, TfrmObject& connection) {
    const QList<QMdiSubWindow*> before = main->mdiArea->subWindowList();
    opener.Open(connection, *main);
    QCoreApplication::processEvents();
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList(QMdiArea::CreationOrder))
      if (!before.contains(sub)) return sub;
    return nullptr;
  }
};

TEST_F(WindowPlaces, EveryWindowOpensAtAUsableSizeInsideTheArea) {
  TfrmObject* connection = Logon();
  main->resize(1024, 768);
  QCoreApplication::processEvents();
  const QRect room = main->mdiArea->viewport()->rect();
  for (const TOpener& opener : Openers()) {
    QMdiSubWindow* frame = OpenChild(opener, *connection);
    ASSERT_NE(frame, nullptr) << opener.Name;
    QWidget* window = frame->widget();
    EXPECT_TRUE(frame->isVisible()) << opener.Name;
    EXPECT_TRUE(room.contains(frame->geometry()))
        << opener.Name << ": " << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height();
    // Its controls fit, and there is room to work (unless its layout asks
    // for less), as far as the area has.
    const QSize inner = room.size().shrunkBy(frame->contentsMargins());
    const QSize wanted = QSize(kUsableWidth, kUsableHeight)
                             .boundedTo(window->sizeHint())
                             .expandedTo(window->minimumSizeHint())
                             .boundedTo(inner);
    EXPECT_GE(window->width(), wanted.width()) << opener.Name;
    EXPECT_GE(window->height(), wanted.height()) << opener.Name;
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(WindowPlaces, BesideMaximisedChildrenEveryWindowOpensMaximised) {
  TfrmObject* connection = Logon();
  main->resize(1024, 768);
  auto* first = qobject_cast<QMdiSubWindow*>(connection->parentWidget());
  ASSERT_NE(first, nullptr);
  first->showMaximized();
  QCoreApplication::processEvents();
  const auto size = [](const QRect& r) { return std::to_string(r.width()) + "x" + std::to_string(r.height()); };
  for (const TOpener& opener : Openers()) {
    QMdiSubWindow* frame = OpenChild(opener, *connection);
    ASSERT_NE(frame, nullptr) << opener.Name;
    const QRect room = main->mdiArea->viewport()->rect();
    EXPECT_TRUE(frame->isMaximized()) << opener.Name;
    EXPECT_EQ(frame->size(), room.size()) << opener.Name << ": " << size(frame->geometry()) << " in " << size(room);
    EXPECT_EQ(main->mdiArea->activeSubWindow(), frame) << opener.Name;
  }
  // Back to the connection window: it is still shown maximised.
  main->mdiArea->setActiveSubWindow(first);
  QCoreApplication::processEvents();
  EXPECT_TRUE(first->isMaximized());
  EXPECT_EQ(first->size(), main->mdiArea->viewport()->size());
}

// The generator, a window of its own, opens over the main window with its
// title bar on the screen.
TEST_F(WindowPlaces, TheGeneratorOpensOnTheScreenOverTheMainWindow) {
  TfrmObject* connection = Logon();
  main->move(0, 0);
  QRect placed;
  QRect screen;
  testing_support::WhenShown<TfrmDataGenerate>([&](TfrmDataGenerate& form) {
    placed = form.frameGeometry();
    screen = form.screen()->availableGeometry();
    form.close();
  });
  TActionRequest request;
  request.Connection = connection;
  request.Schema = "SALES";
  request.Name = "CUSTOMER";
  (*ActionHandler(kDataGenerateCommand))(request);
  ASSERT_FALSE(placed.isNull());
  const std::string where = std::to_string(placed.x()) + "," + std::to_string(placed.y()) + " " +
                            std::to_string(placed.width()) + "x" + std::to_string(placed.height());
  EXPECT_TRUE(screen.contains(placed.topLeft())) << "its title bar on the screen: " << where;
  if (placed.width() <= screen.width()) {
    EXPECT_LE(placed.right(), screen.right()) << where;
  }
  EXPECT_TRUE(placed.contains(main->frameGeometry().center()) || main->frameGeometry().contains(placed.center()))
      << where;
}

// The tool windows of one connection share their task caption, the
// connection's label cut short; each button shows its window's image and
// names the window in its hint, and a click on it brings that window up.
TEST_F(WindowPlaces, TheTaskButtonsOfToolWindowsTellThemApart) {
  TfrmObject* connection = Logon();
  main->resize(1024, 768);
  struct TButton {
    std::string Name;
    QMdiSubWindow* Frame;
    QToolButton* Button;
  };
  std::vector<TButton> buttons;
  // The trace folder, asked for once by the first trace window.
  QDir().mkpath(QString::fromStdString(env.Path("trace")));
  env.Dialogs().QueueFile(env.Path("trace"));
  for (const char* action : {"actViewSQL", "actViewScript", "actAdminExport", "actToolIndexAdviser", "actViewSQLCatch",
                             "actViewSQLCRUD"}) {
    QMdiSubWindow* frame = OpenChild(Action(action), *connection);
    ASSERT_NE(frame, nullptr) << action;
    auto* form = qobject_cast<TovForm*>(frame->widget());
    ASSERT_NE(form, nullptr) << action;
    ASSERT_NE(form->TaskButton, nullptr) << action;
    buttons.push_back({action, frame, form->TaskButton});
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    const TButton& b = buttons[i];
    EXPECT_EQ(b.Button->text(), buttons.front().Button->text()) << b.Name << ": the Parts' caption";
    EXPECT_EQ(b.Button->toolTip(), b.Frame->widget()->windowTitle()) << b.Name;
    ASSERT_FALSE(b.Button->icon().isNull()) << b.Name;
    const QImage image = b.Button->icon().pixmap(16).toImage();
    for (size_t k = 0; k < i; ++k) {
      EXPECT_NE(image, buttons[k].Button->icon().pixmap(16).toImage()) << b.Name << " and " << buttons[k].Name;
      EXPECT_NE(b.Button->toolTip(), buttons[k].Button->toolTip()) << b.Name << " and " << buttons[k].Name;
    }
  }
  for (const TButton& b : buttons) {
    QTest::mouseClick(b.Button, Qt::LeftButton);
    EXPECT_EQ(main->mdiArea->activeSubWindow(), b.Frame) << b.Name;
  }
  EXPECT_EQ(env.Dialogs().unanswered, 0);
}

// A compile runs in windows of its own and re-reads the catalogue; the
// editor compiled stays the active MDI child, whatever the editor, and
// keeps the main window's focus, which a window manager gives back when it
// activates the main window again.
TEST_F(WindowPlaces, AfterACompileTheEditorStaysInFront) {
  TfrmObject* connection = Logon();
  const struct {
    int kind;
    const char* name;
    std::function<void(TovForm&)> change;
  } cases[] = {
      {okSequence, "ORDER_SEQ",
       [](TovForm& form) { QTest::mouseClick(static_cast<TfrmSeq&>(form).chkCycle, Qt::LeftButton); }},
      {okTable, "CUSTOMER",
       [](TovForm& form) {
         TovStrEdit* comment = static_cast<TfrmTable&>(form).txtComment;
         comment->setFocus();
         QTest::keyClicks(comment, "CUSTOMERS");
       }},
  };
  for (const auto& c : cases) {
    auto* editor = dynamic_cast<TovObjectEditor*>(connection->OpenObject(c.kind, "SALES", c.name, 0, 0, 0));
    ASSERT_NE(editor, nullptr) << c.name;
    QCoreApplication::processEvents();
    ASSERT_EQ(main->mdiArea->activeSubWindow()->widget(), editor) << c.name;
    c.change(*editor);
    ASSERT_TRUE(editor->Changed) << c.name;
    CompileThroughPreview(*editor);
    EXPECT_FALSE(editor->Changed) << c.name << " compiled";
    QCoreApplication::processEvents();
    ASSERT_NE(main->mdiArea->activeSubWindow(), nullptr) << c.name;
    EXPECT_EQ(main->mdiArea->activeSubWindow()->widget(), editor) << c.name;
    // The main window, active again, gives the focus back into the editor.
    QWidget* focus = main->focusWidget();
    EXPECT_TRUE(focus && editor->isAncestorOf(focus))
        << c.name << ": " << (focus ? focus->metaObject()->className() : "none");
  }
}

}  // namespace

