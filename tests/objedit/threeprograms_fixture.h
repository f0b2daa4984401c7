// The fixture of the tests of three programs on one rebuild: A rebuilds,
// B (the same user, another work folder) settles what A left, C writes.
#pragma once

#include <sys/stat.h>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include "tests/common/child_steps.h"
#include "tests/objedit/tablerecover_fixture.h"

namespace testing_objedit {

class ThreeProgramsTest : public TableRecoveryTest {
 protected:
  // S1.T with everything and 20,000 rows more, kept in `saved`; the schema
  // as it stands then.
  TSchemaState ReadyManyRows(const std::string& saved) {
    TfrmObject* window = LogonWithEverything();
    QSqlQuery fill(window->Module().Connection.Session().Database());
    EXPECT_TRUE(fill.exec(QString("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                                  "INSERT INTO S1.T (C1, C2, C3, NM) SELECT printf('%04X', I), I, I * 2, 'x' || I FROM N")
                              .arg(kManyRows)))
        << fill.lastError().text().toStdString();
    const TSchemaState before = Snapshot(*window);
    Disconnect(*window);
    CopyFolder(Folder(), saved);
    return before;
  }
  // C: a program of its own writes one row in S1.T and ends.
  bool WriteInAnotherProgram() {
    const pid_t writer = ::fork();
    if (writer == 0) {
      qApp->installEventFilter(new TNoPainting);
      TfrmObject* window = Relogon();
      try {
        window->ExecSQL(kWrittenRow);
      } catch (const std::exception&) {
        ::_exit(1);
      }
      ::_exit(kCompiledWhole);
    }
    return writer > 0 && TChildSteps::EndedWell(writer);
  }
  // Every row of before and C's, and everything that hung on S1.T.
  static TSchemaState WithWrittenRow(TSchemaState state) {
    state.Rows.push_back(kWrittenCells);
    std::sort(state.Rows.begin(), state.Rows.end());
    state.ViewRows.push_back("W");
    std::sort(state.ViewRows.begin(), state.ViewRows.end());
    return state;
  }
  static TSchemaState Sorted(TSchemaState state) {
    std::sort(state.Rows.begin(), state.Rows.end());
    std::sort(state.ViewRows.begin(), state.ViewRows.end());
    return state;
  }
  // S1.T opens editable, with no box, in the program of the work folder
  // `folder`.
  void ExpectEditable(const std::string& folder, const std::string& what) {
    const std::string own = AppOption.TempDir;
    AppOption.TempDir = folder;
    env.Dialogs().messages.clear();
    TfrmObject* window = Relogon();
    TfrmTable* editor = Open(*window);
    EXPECT_NE(editor, nullptr) << what;
    if (editor) {
      EXPECT_TRUE(editor->grdColumn->isEnabled()) << what;
      editor->Discard();
    }
    EXPECT_EQ(Boxes(), Lines{}) << what;
    Disconnect(*window);
    AppOption.TempDir = own;
  }
  std::string OtherFolder() {
    const std::string other = env.Path("other");
    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(other)));
    EXPECT_EQ(::chmod(other.c_str(), 0700), 0);
    return other + "/";
  }
  static constexpr const char* kWrittenRow = "INSERT INTO S1.T (C1, C2, C3) VALUES ('W', 7, 8)";
  static constexpr const char* kWrittenCells = "C1=W|C2=7|C3=8|NM=NULL|";
};

}  // namespace testing_objedit
