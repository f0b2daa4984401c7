// A second program that is only logged on (its object list read) blocks
// none of the first's DDL: a new table, an ALTER and a rebuild through the
// table editor all commit while it sits idle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "standin/symfoware/files/sqlite.h"
#include "tests/objedit/tablecompile_fixture.h"

namespace testing_objedit {
namespace {

constexpr char kReady = 'R';
constexpr int kIdleFailed = 1;
// The server's wait, cut short so that a wait shows at once.
constexpr int kWaitMillis = 200;

// The forked program has none of the threads painting hands work to.
class TIdleNoPainting : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest ||
           event->type() == QEvent::UpdateLater;
  }
};

class IdleSecondProgram : public TableCompileTest {
 protected:
  // Starts the second program: logged on, its object list read, then idle
  // until the test ends. False when it did not come up.
  bool StartIdleProgram() {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) return false;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      qApp->installEventFilter(new TIdleNoPainting);
      auto* window = new TfrmObject(main.get(), "secret", "ADMIN", "ORVTEST");
      window->FillObjectList(false);
      if (::write(ready[1], &kReady, 1) != 1) ::_exit(kIdleFailed);
      char end = 0;
      while (::read(done[0], &end, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char said = 0;
    const bool up = ::read(ready[0], &said, 1) == 1 && said == kReady;
    ::close(ready[0]);
    return up;
  }
  // Ends the idle program; whether it ended as it should.
  bool EndIdleProgram() {
    if (child_ <= 0) return false;
    ::close(done_);
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ~IdleSecondProgram() override {
    if (child_ > 0) EndIdleProgram();
  }

  pid_t child_ = -1;
  int done_ = -1;
};

TEST_F(IdleSecondProgram, BlocksNeitherCreateNorAlterNorARebuild) {
  ASSERT_TRUE(StartIdleProgram());
  TfrmObject* window = Logon();
  sqlite3_busy_timeout(symfoware::SqliteHandle(window->Module().Connection.Session().Database()), kWaitMillis);
  for (const char* user : {"U2", "S1"})
    symfoware::AddUser(window->Module().Connection.Session().Database(), user, "pw");
  testing_odbc::WriteCatalogue(*window, "INSERT INTO RDBII_SYSTEM.RDBII_ROLE VALUES (990, 'R1', 'ADMIN', '')");
  MakeTable(*window);
  window->ExecSQL("CREATE TABLE S1.N (A INTEGER)");
  window->ExecSQL("ALTER TABLE S1.N ADD(B INTEGER)");
  const TTableState before = State(*window);
  ASSERT_EQ(before.Columns.size(), 3u);
  TfrmTable* editor = Open(*window);
  ASSERT_NE(editor, nullptr);
  MoveC3Up(*editor);
  Compile(*editor);
  for (const symfoware::TJournalEntry& e : symfoware::StatementJournal())
    EXPECT_TRUE(e.Error.empty()) << e.Statement << " -> " << e.Error;
  EXPECT_EQ(Column(*window, "SELECT COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C, RDBII_SYSTEM.RDBII_TABLE T WHERE "
                            "T.TABLE_CODE = C.TABLE_CODE AND T.TABLE_NAME = 'N' ORDER BY C.ORDINAL_POSITION"),
            (Lines{"A", "B"}));
  const TTableState after = State(*window);
  EXPECT_EQ(after.Columns, (Lines{before.Columns[0], before.Columns[2], before.Columns[1]})) << "rebuilt";
  EXPECT_EQ(after.Rows, before.Rows);
  EXPECT_TRUE(EndIdleProgram());
}

}  // namespace
}  // namespace testing_objedit
