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
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/fmainactcore.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovkinds.h"
#include "app/fmainact.h"
#include "app/core/ovreg.h"
#include "objedit/core/fsourcecore.h"
#include "objedit/fddlexec.h"
#include "objedit/fsample.h"
#include "app/ovforms.h"
#include "objedit/fseq.h"
#include "objedit/fsource.h"
#include "objedit/ftable.h"
#include "ui/ovstdctl.h"
#include "tests/admin/admin_fixture.h"
#include "tools/fdatagen.h"
#include "tools/fxlssetup.h"
#include "ui/fmemo.h"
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

// ---- windows that place themselves, on a small and on a large screen ----

// The environment value that makes a run of this binary the one on a screen
// of the size asked for (the offscreen platform takes its screens from a
// file given at start).
constexpr char kScreenRunVariable[] = "ORV_TEST_SCREEN_RUN";
// The place of a window left on a larger screen.
constexpr int kBeyondScreen = 2000;

std::string Where(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// Each window is placed where it places itself: at the mouse in the lower
// right corner, or at bounds kept from a larger screen. Its frame must lie
// on the screen.
TEST_F(WindowPlaces, SelfPlacingWindowsOnThisScreen) {
  if (!qEnvironmentVariableIsSet(kScreenRunVariable)) GTEST_SKIP() << "run on each screen by the test below";
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  std::cout << "screen " << Where(room) << std::endl;
  TfrmObject* connection = Logon();
  const auto keptBeyond = [](const char* key) {
    platform::KeyScope scope(AppRegistry);
    ASSERT_TRUE(AppRegistry.OpenKey(GuiKey(key), true));
    WriteWindowBounds(AppRegistry, {kBeyondScreen, kBeyondScreen, 600, 400});
  };
  const auto onScreen = [&room](const char* what, const QWidget& window) {
    EXPECT_TRUE(room.contains(window.frameGeometry())) << what << " at " << Where(window.frameGeometry());
  };

  // The routine editor's sample, opened by a click on its button with the
  // mouse near the screen's lower right corner.
  const std::string sample = SampleFilePath(okProcedure);
  QDir().mkpath(QFileInfo(QString::fromStdString(sample)).absolutePath());
  QFile file(QString::fromStdString(sample));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("CREATE PROCEDURE S.P()\r\n");
  file.close();
  auto* source = qobject_cast<TfrmSource*>(connection->OpenObject(okProcedure, "SALES", "ADD_ORDER", 0, 0, 0));
  ASSERT_NE(source, nullptr);
  QWidget* button = nullptr;
  for (QToolBar* bar : source->findChildren<QToolBar*>())
    if (QWidget* w = bar->widgetForAction(source->actSample)) button = w;
  ASSERT_NE(button, nullptr);
  QCursor::setPos(room.bottomRight() - QPoint(2, 2));
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_FALSE(source->SampleForm.isNull());
  onScreen("sample", *source->SampleForm);
  source->SampleForm->close();

  // The DDL execution window at bounds kept elsewhere.
  keptBeyond("LOG");
  AppOption.CloseDDL = false;
  std::vector<std::string> none;
  TfrmDDLExec::Run(*connection, none);
  ASSERT_EQ(TfrmDDLExec::Windows().size(), 1u);
  onScreen("DDL execution", *TfrmDDLExec::Windows().front());
  TfrmDDLExec::Windows().front()->close();
  TfrmDDLExec::Wait();

  // The report definition editor and the comment editor, modal.
  keptBeyond("XLSSETUP");
  testing_support::WhenShown<TfrmXLSSetup>([&](TfrmXLSSetup& form) {
    onScreen("report definitions", form);
    form.actExit->trigger();
  });
  ShowXLSSetup();
  keptBeyond("COMMENT");
  testing_support::WhenShown<TfrmMemo>([&](TfrmMemo& form) {
    onScreen("memo", form);
    form.reject();
  });
  std::string text;
  ShowMemoDialog(text);
}

TEST(WindowsOnScreens, EveryWindowThatPlacesItselfStaysOnSmallAndLargeScreens) {
  const struct {
    int width;
    int height;
  } screens[] = {{800, 600}, {1400, 900}};
  for (const auto& screen : screens) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    const QTemporaryDir folder;
    const QString config = folder.filePath("screen.json");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString::fromStdString("{\"screens\": [{\"name\": \"S\", \"x\": 0, \"y\": 0, \"width\": " +
                                      std::to_string(screen.width) + ", \"height\": " + std::to_string(screen.height) +
                                      ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                   .toUtf8());
    file.close();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    environment.insert(kScreenRunVariable, "1");
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowPlaces.SelfPlacingWindowsOnThisScreen"});
    ASSERT_TRUE(run.waitForFinished(-1)) << size;
    const std::string output = run.readAll().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << size << "\n" << output;
    EXPECT_NE(output.find("screen 0,0 " + size), std::string::npos) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  }
}

}  // namespace

