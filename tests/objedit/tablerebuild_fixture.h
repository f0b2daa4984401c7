// S1.T with everything a rebuild must keep, and a snapshot of all of it,
// for the tests that rebuild it, fail it and kill it.
#pragma once

#include <algorithm>
#include <map>
#include <ostream>
#include <regex>
#include <string>

#include "objedit/ftable.h"
#include "tests/objedit/tablecompile_fixture.h"
#include "ui/ovgrid.h"

namespace testing_objedit {

// Length of the run of x written into NM on row C. operator<< prints only the first 80 characters
// of each line, so a mismatch in this value shows only its start.
inline constexpr size_t kLongValue = 3000;
// The trigger on S1.T, as a user makes it.
inline constexpr const char* kTriggerOnT =
    "CREATE TRIGGER S1.TR BEFORE INSERT ON S1.T REFERENCING NEW AS N FOR EACH ROW WHEN (N.C2 > 100)\r\n"
    "INSERT INTO S1.T VALUES ('Z', 0, 0, NULL);";

// Everything of schema S1 a rebuild of S1.T must keep, columns named as
// `renamed` maps them back to the names they had.
struct TSchemaState {
  // The defaulted == compares all ten parts line by line in order, so every part must come out in
  // a fixed order. The queries' ORDER BY and the sorts in Snapshot provide this.
  Lines Rows, Comments, Grants, Views, ViewRows, Triggers, Storage, Indexes, Copies, Definitions;
  friend bool operator==(const TSchemaState&, const TSchemaState&) = default;
};
// Used by gtest to print a failed comparison: each part goes on one line, in brackets, with each
// entry cut to 80 characters and ended by ';'. Two states that differ only past character 80 print
// alike.
inline std::ostream& operator<<(std::ostream& out, const TSchemaState& s) {
  for (const Lines* part : {&s.Rows, &s.Comments, &s.Grants, &s.Views, &s.ViewRows, &s.Triggers, &s.Storage,
                            &s.Indexes, &s.Copies, &s.Definitions}) {
    out << "[";
    for (const std::string& line : *part) out << line.substr(0, 80) << ";";
    out << "]\n";
  }
  return out;
}

class TableRebuildTest : public TableCompileTest {
 protected:
  // S1.T as TableCompileTest makes it, with a text column NM, comments,
  // rows with NULLs, Japanese and a 3,000-character value, a grant on the
  // view, the views V (a column list with comments) and W over V, and a
  // trigger.
  TfrmObject* LogonWithEverything() {
    TfrmObject* window = LogonWithTable();
    AddEverything(*window);
    return window;
  }
  static void AddEverything(TfrmObject& window) {
    // Runs in order: V is dropped and made again with a column list and comments, NM exists before
    // its comment and V's select, W comes after V because it selects from V, and both grants
    // follow their views.
    for (const std::string& sql : Lines{
             "DROP VIEW S1.V", "ALTER TABLE S1.T\r\nADD(NM VARCHAR(9000))", "ALTER TABLE S1.T COMMENT '表の注釈'",
             "ALTER TABLE S1.T MODIFY C2 COMMENT '件数'", "ALTER TABLE S1.T MODIFY NM COMMENT '名前'",
             "UPDATE S1.T SET NM = '日本語の値' WHERE C1 = 'A'", "UPDATE S1.T SET C2 = 3 WHERE C1 = 'C'",
             "UPDATE S1.T SET NM = '" + std::string(kLongValue, 'x') + "' WHERE C1 = 'C'",
             "CREATE VIEW S1.V (VK COMMENT 'キー', VN) COMMENT 'ビューの注釈' AS SELECT C1, NM FROM S1.T",
             "CREATE VIEW S1.W AS SELECT VK FROM S1.V", "GRANT SELECT ON TABLE S1.V TO U2",
             "GRANT SELECT ON TABLE S1.W TO ROLE R1", kTriggerOnT})
      window.ExecSQL(sql);
    // Clears the journal, so a test that reads StatementJournal sees only the statements it runs
    // afterwards.
    symfoware::ClearStatementJournal();
  }
  static TSchemaState Snapshot(TfrmObject& window, const std::map<std::string, std::string>& renamed = {}) {
    // Maps a current column name back to its old one, e.g. {"C9": "C3"} turns C9 into C3; names
    // not in `renamed` pass through.
    const auto name = [&](std::string n) {
      const auto it = renamed.find(n);
      return it == renamed.end() ? n : it->second;
    };
    TSchemaState s;
    // Each row becomes "NAME=value|" cells, with NULL written as NULL. The cells are sorted so a
    // reordered column list gives the same string.
    for (TovSQLQuery& q = window.OpenSQL("SELECT * FROM S1.T ORDER BY C1"); !q.Eof(); q.Next()) {
      Lines cells;
      for (size_t i = 0; i < q.Fields().size(); ++i)
        cells.push_back(name(q.Fields()[i].name) + "=" + (q.Value(i).isNull() ? "NULL" : q.AsString(i)));
      std::sort(cells.begin(), cells.end());
      std::string row;
      for (const std::string& cell : cells) row += cell + "|";
      s.Rows.push_back(row);
    }
    // The LEFT OUTER JOIN keeps table-level comments, whose column part is empty, giving e.g. "T.
    // " followed by type and text.
    for (const std::string& line :
         Column(window, "SELECT T.TABLE_NAME || '.' || COALESCE(C.COLUMN_NAME, '') || ' ' || M.COMMENT_TYPE || ' ' || "
                        "M.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COMMENT M INNER JOIN RDBII_SYSTEM.RDBII_TABLE T ON "
                        "T.TABLE_CODE = M.TABLE_CODE LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COLUMN C ON C.TABLE_CODE = "
                        "M.TABLE_CODE AND C.COLUMN_CODE = M.COLUMN_CODE WHERE T.SCHEMA_NAME = 'S1'")) {
      std::string mapped = line;
      // Puts old names back only at the start of lines for table T, so comments on V's columns are
      // left as they are.
      for (const auto& [now, was] : renamed) mapped = std::regex_replace(mapped, std::regex("^T\\." + now + " "), "T." + was + " ");
      s.Comments.push_back(mapped);
    }
    // Sorted because the query has no ORDER BY.
    std::sort(s.Comments.begin(), s.Comments.end());
    // User grants carry their grantable flag; role grants are written with ROLE before the role
    // name and no flag.
    s.Grants = Column(window, "SELECT T.TABLE_NAME || ' ' || P.GRANTEE || ' ' || P.PRIVILEGE_TYPE || ' ' || "
                              "P.IS_GRANTABLE FROM RDBII_SYSTEM.RDBII_PRIVILEGES P, RDBII_SYSTEM.RDBII_TABLE T WHERE "
                              "P.TABLE_CODE = T.TABLE_CODE AND T.SCHEMA_NAME = 'S1' UNION ALL SELECT T.TABLE_NAME || "
                              "' ROLE ' || R.ROLE_NAME || ' ' || P.PRIVILEGE_TYPE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P, "
                              "RDBII_SYSTEM.RDBII_ROLE R, RDBII_SYSTEM.RDBII_TABLE T WHERE P.OBJECT_CODE = "
                              "T.TABLE_CODE AND R.ROLE_CODE = P.ROLE_CODE AND T.SCHEMA_NAME = 'S1' ORDER BY 1");
    s.Views = Column(window, "SELECT T.TABLE_NAME || '.' || C.COLUMN_NAME || ' ' || T.CHECK_OPTION FROM "
                             "RDBII_SYSTEM.RDBII_TABLE T, RDBII_SYSTEM.RDBII_COLUMN C WHERE T.TABLE_TYPE = 'VW' AND "
                             "C.TABLE_CODE = T.TABLE_CODE ORDER BY T.TABLE_NAME, C.ORDINAL_POSITION");
    // Reading through W, over V, over T checks that the chain of views still returns T's keys.
    s.ViewRows = Column(window, "SELECT VK FROM S1.W ORDER BY 1");
    s.Triggers = Column(window, "SELECT TRIG_NAME || '|' || EVENT_MANIPURATION || '|' || COND_TIMING || '|' || "
                                "ACTION_CONDITION || '|' || ACTION_STMT_LIST FROM RDBII_SYSTEM.RDBII_TRIGGER");
    // The last four parts come from TableCompileTest's State of S1.T.
    const TTableState table = State(window);
    s.Storage = table.Storage;
    s.Indexes = table.Indexes;
    s.Copies = table.Copies;
    s.Definitions = table.Definitions;
    return s;
  }
  // Starts at row 1, past the grid's header row. It returns the first row whose name cell matches,
  // or -1 when none does.
  static int RowOf(TfrmTable& editor, const std::string& column) {
    for (int row = 1; row < editor.grdColumn->RowCount(); ++row)
      if (editor.grdColumn->Cells(kColName, row) == column) return row;
    return -1;
  }
};

}  // namespace testing_objedit
