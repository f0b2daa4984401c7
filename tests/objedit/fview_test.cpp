// The view's script writer on the stand-in: the CREATE VIEW of a view read
// from the catalogue with its own columns, under another name when asked,
// and nothing for a view the catalogue does not know.
#include <gtest/gtest.h>

#include <sstream>

#include "app/fobjddl.h"
#include "objedit/core/fviewcore.h"
#include "tests/objedit/objedit_fixture.h"

namespace testing_objedit {
namespace {

class ViewScriptTest : public ObjEditTest {
 protected:
  TfrmObject* LogonWithView() {
    TfrmObject* window = Logon();
    window->ExecSQL("CREATE TABLE S1.T (C1 CHAR(4) NOT NULL, C2 INTEGER, PRIMARY KEY(C1))");
    window->ExecSQL("CREATE VIEW S1.V AS SELECT C1, C2 FROM S1.T WHERE C2 > 0");
    symfoware::ClearStatementJournal();
    return window;
  }
  static Lines ScriptLines(TfrmObject& window, const std::string& name, const std::string& newSchema,
                           const std::string& newName) {
    std::ostringstream script;
    GenerateDDL(window, kViewKind, "S1", name, script, newSchema, newName);
    Lines lines;
    std::string text = script.str();
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n")) {
      lines.push_back(text.substr(0, at));
      text.erase(0, at + 2);
    }
    EXPECT_TRUE(text.empty()) << "every line ends with CR LF";
    return lines;
  }
};

// A script names the view's own columns with their comments and its
// comment, whatever the window's setting: run back, the view keeps them.
TEST_F(ViewScriptTest, TheCreateViewWithItsOwnColumnsUnderItsOwnOrATargetName) {
  TfrmObject* window = LogonWithView();
  window->ExecSQL("CREATE VIEW S1.W (CODE COMMENT 'コード', \"n\") COMMENT 'it''s W' AS SELECT C1, C2 FROM S1.T");
  symfoware::ClearStatementJournal();
  ScriptOption.Schema = kSchemaAlways;
  for (bool shown : {false, true}) {
    AppOption.ShowColumnSource = shown;
    const Lines script = ScriptLines(*window, "W", "", "");
    ASSERT_GE(script.size(), 6u) << ::testing::PrintToString(script);
    EXPECT_EQ(Lines(script.begin(), script.begin() + 4),
              (Lines{"CREATE VIEW S1.W", "    (CODE COMMENT 'コード',\"n\")", "COMMENT 'it''s W'", "AS"}))
        << ::testing::PrintToString(script);
    EXPECT_EQ(script[4].substr(0, 6), "SELECT");
    EXPECT_EQ(script.back(), ";");
  }
  const Lines script = ScriptLines(*window, "V", "", "");
  ASSERT_GE(script.size(), 4u) << ::testing::PrintToString(script);
  EXPECT_EQ(Lines(script.begin(), script.begin() + 3), (Lines{"CREATE VIEW S1.V", "    (C1,C2)", "AS"}));
  EXPECT_NE(script[script.size() - 2], "WITH CHECK OPTION");
  EXPECT_EQ(script.back(), ";");
  EXPECT_EQ(Boxes(), Lines{});

  const Lines copy = ScriptLines(*window, "V", "S2", "W");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(copy.front(), "CREATE VIEW S2.W");
  EXPECT_EQ(Lines(copy.begin() + 1, copy.end()), Lines(script.begin() + 1, script.end()));

  EXPECT_TRUE(ScriptLines(*window, "NONE", "", "").empty());
  EXPECT_EQ(Boxes(), Lines{});
  EXPECT_EQ(Journal(), Lines{});

  // Run back in place of the view, the names and comments are as they were.
  const auto columns = [&] {
    return FirstColumn(
        *window,
        "SELECT C.COLUMN_NAME || ':' || COALESCE(M.COMMENT_VALUE, '-') FROM RDBII_SYSTEM.RDBII_TABLE T JOIN "
        "RDBII_SYSTEM.RDBII_COLUMN C ON C.TABLE_CODE = T.TABLE_CODE LEFT JOIN RDBII_SYSTEM.RDBII_COMMENT M ON "
        "M.TABLE_CODE = T.TABLE_CODE AND M.COLUMN_CODE = C.COLUMN_CODE AND M.COMMENT_TYPE = 'CL' WHERE "
        "T.TABLE_NAME = 'W' ORDER BY C.COLUMN_CODE");
  };
  const Lines before = columns();
  EXPECT_EQ(before, (Lines{"CODE:コード", "n:-"}));
  const Lines w = ScriptLines(*window, "W", "", "");
  window->ExecSQL("DROP VIEW S1.W");
  EXPECT_NO_THROW(window->ExecScript(w, false));
  EXPECT_EQ(columns(), before);
}

}  // namespace
}  // namespace testing_objedit
