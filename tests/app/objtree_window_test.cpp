// The tree, the list and the dispatch inside a real connection window on
// the sample data source.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <sstream>

#include "app/fmain.h"
#include "app/fobjddl.h"
#include "app/fobject.h"
#include "app/fobjtree.h"
#include "app/ovforms.h"
#include "app/core/ovkinds.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovwhere.h"
#include "app/core/zarur.h"
#include "platform/gui/qtplatform.h"
#include "tests/platform/temp_settings.h"
#include "tests/platform/testapp.h"
#include "tests/standin/tools_sample.h"

namespace {

// An editor that keeps the arguments it was opened with, so a test can check what OpenObject
// passed on to the registered factory.
class TableEditor : public TovForm {
 public:
  TableEditor(TovConnectionWindow& owner, const TOpenArgs& args) : TovForm(owner), Args(args) {}
  TOpenArgs Args;
};

// Each test gets a shown main window built on a temporary settings store and the sample data
// source, with table, view and sequence kinds and tree data switched on.
class ObjectWindowTest : public ::testing::Test {
 protected:
  ObjectWindowTest() {
    TestApp();
    InitFolders();
    main = std::make_unique<TfrmMain>();  // loads the settings
    main->show();
    // These options are set after the main window is built: building it loads the settings, which
    // would otherwise replace them.
    AppOption.TypeTable = AppOption.TypeView = AppOption.TypeSeq = true;
    AppOption.TreeData = true;
    AppOption.TempDir = env.Path("temp");
  }
  // The main window goes first and its posted events run while the settings store and the sample
  // source, declared before it, still exist.
  ~ObjectWindowTest() override {
    main.reset();
    QCoreApplication::processEvents();
  }

  // Opens a connection window on the sample data source as the sample user; the tests never delete
  // it themselves.
  TfrmObject* Logon() {
    return new TfrmObject(main.get(), testing_tools::kSamplePassword, testing_tools::kSampleUser,
                          testing_tools::kSampleDataSource);
  }

  // Walks two levels under the tree's first top-level item, which must exist: schema nodes, then
  // kind nodes. For example, ("SALES", "TABLE") gives the TABLE node under SALES, and nullptr if
  // either level has no match.
  static QTreeWidgetItem* Node(TfrmObject* window, const std::string& schema, const std::string& kind) {
    QTreeWidgetItem* root = window->lstTree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
      QTreeWidgetItem* s = root->child(i);
      if (s->text(0).toStdString() != schema) continue;
      for (int k = 0; k < s->childCount(); ++k)
        if (s->child(k)->text(0).toStdString() == kind) return s->child(k);
    }
    return nullptr;
  }

  // The column-0 texts of the object list's top-level rows, in list order.
  static std::vector<std::string> Names(TfrmObject* window) {
    std::vector<std::string> names;
    for (int i = 0; i < window->lstObject->topLevelItemCount(); ++i)
      names.push_back(window->lstObject->topLevelItem(i)->text(0).toStdString());
    return names;
  }

  // Declared first, so the sample source is destroyed after everything else.
  testing_tools::SampleDataSource sample;
  testing_support::TempSettings env;
  std::unique_ptr<TfrmMain> main;
};

TEST_F(ObjectWindowTest, LogonBuildsTheTreeAndASelectedNodeFillsTheListAfterTheDelay) {
  TfrmObject* window = Logon();
  QTreeWidgetItem* root = window->lstTree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "ORVSAMPLE");
  EXPECT_EQ(root->childCount(), 3);
  // No columns yet: building the tree leaves the object list untouched.
  EXPECT_EQ(window->lstObject->columnCount(), 0);  // the build fills nothing

  // Selecting a node does not fill the list at once; QTRY_COMPARE waits for the delayed fill,
  // which finds the two SALES tables.
  window->lstTree->setCurrentItem(Node(window, "SALES", "TABLE"));
  EXPECT_EQ(window->lstObject->topLevelItemCount(), 0);
  QTRY_COMPARE(window->lstObject->topLevelItemCount(), 2);
  EXPECT_EQ(window->ColumnKey, "TABLE");

  // The reload message refills with the find box.
  AppOption.Find = AppOption.FindAuto = true;
  // With Find and FindAuto on, the list keeps only names matching the box: "CUST" leaves CUSTOMER.
  window->cmbFind->setEditText("CUST");
  SendFormMessage(window, kMsgReload);
  EXPECT_EQ(Names(window), (std::vector<std::string>{"CUSTOMER"}));
  window->cmbFind->setEditText("ORD");
  // Return in the find box's line edit refills the list with the new text, just as the message
  // does.
  QTest::keyClick(window->cmbFind->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Names(window), (std::vector<std::string>{"ORDERS"}));
}

// The partition's name "ORDERS.P1" is opened as its table: the okTable editor gets the name
// "ORDERS".
TEST_F(ObjectWindowTest, OpenObjectAndGrantsGoThroughTheWindow) {
  RegisterObjectEditor(
      okTable, [](TovConnectionWindow& owner, const TOpenArgs& args) { return new TableEditor(owner, args); },
      nullptr);
  TfrmObject* window = Logon();
  auto* editor = dynamic_cast<TableEditor*>(window->OpenObject(okTablePartition, "SALES", "ORDERS.P1", 0, 0, 10));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Args.Name, "ORDERS");
  EXPECT_EQ(editor->ConnectionWindow, window);
  // FormOwner ties the editor to the window, so the window's close query reaches it.
  EXPECT_EQ(FormOwner(editor), window);  // the window's close query asks it

  window->lstTree->setCurrentItem(Node(window, "STOCK", "TABLE"));
  window->FillObjectList(false);
  for (int i = 0; i < window->lstObject->topLevelItemCount(); ++i)
    if (window->lstObject->topLevelItem(i)->text(0) == "ITEM")
      window->lstObject->setCurrentItem(window->lstObject->topLevelItem(i));
  // With ";" as separator and kSchemaAlways, the statement carries the STOCK prefix, and the
  // separator sits on a line of its own; only the first grant, the one to GUEST, is compared.
  AppOption.Separator = ";";
  ScriptOption.Schema = kSchemaAlways;
  std::ostringstream grants;
  window->WriteGrantDDL("STOCK", grants);
  const std::string guest = "GRANT SELECT ON TABLE STOCK.ITEM TO GUEST\r\n;\r\n";
  EXPECT_EQ(grants.str().substr(0, guest.size()), guest);
  // Unregistering keeps the factory from reaching later tests.
  RegisterObjectEditor(okTable, nullptr, nullptr);
}

TEST_F(ObjectWindowTest, AFillEndsWithTheObjectCountAndTheSelectionUpdatesIt) {
  TfrmObject* window = Logon();
  window->lstTree->setCurrentItem(Node(window, "SALES", "TABLE"));
  window->FillObjectList(false);
  // A fill ends by putting the count of listed objects in the status panel and leaves no override
  // cursor.
  EXPECT_EQ(main->StatusPanel(kStatusMessagePanel)->text(), "2個のオブジェクトがあります。");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Selecting one of the two rows changes the text to "1 of 2" objects selected.
  window->lstObject->topLevelItem(1)->setSelected(true);
  EXPECT_EQ(main->StatusPanel(kStatusMessagePanel)->text(), "2個中 1個のオブジェクトを選択中。");
}

// What is typed and a close asked for while the list fills are neither lost
// nor taken in the middle of the fill.
TEST_F(ObjectWindowTest, InputAndACloseDuringAFillAreTakenAfterIt) {
  // The Qt window input lets the fill look at the event queue between rows.
  platform::SetInput(platform::MakeQtWindowInput());
  TfrmObject* window = Logon();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  window->lstTree->setCurrentItem(Node(window, "SALES", "TABLE"));
  QLineEdit* find = window->cmbFind->lineEdit();
  QString typed;
  QObject::connect(find, &QLineEdit::textChanged, [&](const QString& text) { typed = text; });
  QPointer<TfrmObject> guard(window);
  // Both events wait in the queue before the fill starts; the fill must neither deliver them nor
  // drop them.
  QCoreApplication::postEvent(find, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
  QCoreApplication::postEvent(main->windowHandle(), new QCloseEvent);
  window->FillObjectList(false);
  EXPECT_EQ(window->lstObject->topLevelItemCount(), 2);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(typed, "");
  // Once the fill is over, the queued key reaches the upper-case find box as "X" and the close
  // hides the main window.
  QCoreApplication::processEvents();
  EXPECT_EQ(typed, "X");
  EXPECT_FALSE(main->isVisible());
  // Running the deferred deletes lets the guard show the window was deleted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());  // closed through its own close
}

// A fill lets timers and messages through between rows; one of them that
// asks for a fill gets it after the running one, never inside it.
TEST_F(ObjectWindowTest, AFillAskedForDuringAFillRunsAfterIt) {
  platform::SetInput(platform::MakeQtWindowInput());
  TfrmObject* window = Logon();
  window->lstTree->setCurrentItem(Node(window, "SALES", "TABLE"));
  // A reload message already waiting in the queue when the fill starts.
  QCoreApplication::postEvent(window, new QEvent(static_cast<QEvent::Type>(kMsgReload)));
  int fills = 0;  // each fill empties the list first
  // The count ends with the test body; the window's list is reset again when
  // the main window closes after it.
  const QObject counting;
  QObject::connect(window->lstObject->model(), &QAbstractItemModel::modelReset, &counting, [&] { ++fills; });
  ASSERT_NO_THROW(window->FillObjectList(false));
  // The queued reload does not reset the list inside the running fill.
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(Names(window), (std::vector<std::string>{"CUSTOMER", "ORDERS"}));
  // The reload runs now and fills the list a second time, to the same names.
  QCoreApplication::processEvents();
  EXPECT_EQ(fills, 2);
  EXPECT_EQ(Names(window), (std::vector<std::string>{"CUSTOMER", "ORDERS"}));
}

TEST_F(ObjectWindowTest, FindBoxIsUpperCaseKeepsWhatWasTypedAndStartsUnfiltered) {
  AppOption.Find = AppOption.FindAuto = true;
  // The saved find history fills the combo with two entries, but the box itself starts empty, so
  // the first fill is unfiltered.
  SaveWhereHistory("%", "%", {"ORDERSX", "CUST"});
  TfrmObject* window = Logon();
  EXPECT_EQ(window->cmbFind->count(), 2);
  EXPECT_EQ(window->cmbFind->currentText(), "");  // a restart leaves no filter
  window->lstTree->setCurrentItem(Node(window, "SALES", "TABLE"));
  window->FillObjectList(false);
  EXPECT_EQ(Names(window), (std::vector<std::string>{"CUSTOMER", "ORDERS"}));

  QLineEdit* find = window->cmbFind->lineEdit();
  find->setFocus();
  // Typed lower case appears upper case; Return filters the list and puts "ORD" first in the
  // history.
  QTest::keyClicks(find, "ord");
  EXPECT_EQ(find->text(), "ORD");
  QTest::keyClick(find, Qt::Key_Return);
  EXPECT_EQ(window->cmbFind->currentText(), "ORD");
  EXPECT_EQ(Names(window), (std::vector<std::string>{"ORDERS"}));
  EXPECT_EQ(window->cmbFind->itemText(0), "ORD");
}

}  // namespace
