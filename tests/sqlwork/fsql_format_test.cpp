// The main window's SQL formatting of an SQL window's text: laid out for the
// separator the window's box shows, the one its next run cuts at, not the
// one of its last run.
#include <gtest/gtest.h>

#include "app/fmain.h"
#include "app/fmainact.h"
#include "editor/ovmemo.h"
#include "sqlwork/core/fsqlcore.h"
#include "sqlwork/core/ovsqlbld.h"
#include "sqlwork/fsql.h"
#include "standin/symfoware/session/standin.h"
#include "tests/sqlwork/sqlwindow_fixture.h"
#include "ui/ovstdctl.h"

namespace {

using testing_sqlwork::Lines;
using testing_sqlwork::SQLWindow;

// The statements holding code that `separator` cuts the text into.
size_t StatementCount(const std::string& text, const std::string& separator) {
  TStatementSplitter splitter(separator);
  size_t count = 0;
  for (const std::string& line : SQLTextLines(text)) {
    const bool code = splitter.HasCode();
    if (splitter.EndsStatement(line) && code) ++count;
  }
  return count + (splitter.HasCode() ? 1 : 0);
}

TEST_F(SQLWindow, FormattingFollowsTheSeparatorBoxNotTheLastRun) {
  TfrmObject* connection = Logon();
  for (const char* sql : {"CREATE SCHEMA S", "CREATE TABLE S.T (A INTEGER, B CHAR(10))", "COMMIT"})
    connection->ExecSQL(sql);
  TfrmSQL* form = OpenFromMain();
  ASSERT_NE(form, nullptr);
  // A run with "/" leaves it as the option.
  form->txtSeparater->setText("/");
  SetText(*form, "INSERT INTO S.T VALUES (0, 'x')\r\n/");
  form->actExec->trigger();
  ASSERT_EQ(AppOption.Separator, "/");

  form->txtSeparater->setText(";");
  const std::string script =
      "REM don't load twice\r\n"
      "INSERT INTO S.T VALUES (1, 'it''s') -- the first one's\r\n"
      ";\r\n"
      "REM Owner's part\r\n"
      "UPDATE S.T SET A = 2 WHERE B = 'it''s'\r\n"
      ";\r\n"
      "  rem it's the check\r\n"
      "SELECT A, B FROM S.T WHERE A = 2\r\n"
      ";\r\n"
      "DELETE FROM S.T WHERE A = 0 -- it's gone\r\n"
      ";\r\n"
      "-- that's all";
  SetText(*form, script);
  FormatFromMain(*form);
  ASSERT_NE(Editor(*form), script) << "formatted";
  EXPECT_EQ(StatementCount(Editor(*form), ";"), 4u) << Editor(*form);

  symfoware::ClearStatementJournal();
  env.Dialogs().messages.clear();
  form->actExec->trigger();
  Lines sent;
  for (const symfoware::TJournalEntry& entry : symfoware::StatementJournal()) {
    EXPECT_EQ(entry.Error, "") << entry.Statement;
    sent.push_back(entry.Statement.substr(0, entry.Statement.find_first_of(" \r")));
  }
  EXPECT_EQ(sent, (Lines{"INSERT", "UPDATE", "SELECT", "DELETE"}));
  EXPECT_EQ(form->fraData->cdsData.RecordCount(), 1);
}

}  // namespace
