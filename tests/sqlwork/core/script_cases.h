// Scripts as people and tools write them, run by the SQL window and by the
// script runner: remark lines holding quotes and comment openers, trailing
// comments, formatted text. Each lists what each of the two sends: the
// window strips comments and trims lines, the runner sends the lines as
// read without the remark lines at a statement's edges.
#pragma once

#include <string>
#include <vector>

#include "app/core/ovformat.h"
#include "app/core/ovoptions.h"
#include "sqlwork/core/ovsqlbld.h"

namespace testing_scripts {

using Lines = std::vector<std::string>;

struct ScriptCase {
  const char* name;
  std::string separator;
  Lines lines;
  bool formatted;  // the lines go through the formatter first
  Lines window;    // "exec TEXT" or "open TEXT", as the window's recorder lists them
  Lines runner;
};

// The lines of the script as run: formatted under the case's separator when
// the case says so.
inline Lines ScriptLines(const ScriptCase& c) {
  if (!c.formatted) return c.lines;
  AppOption.Separator = c.separator;
  return SQLTextLines(FormatSQL(JoinSQLLines(c.lines)));
}

inline const std::vector<ScriptCase>& ScriptCases() {
  static const std::vector<ScriptCase> cases = {
      {"apostrophe in a remark before",
       ";",
       {"REM don't load twice", "INSERT INTO T VALUES (1)", ";", "INSERT INTO T VALUES (2)"},
       false,
       {"exec INSERT INTO T VALUES (1)", "exec INSERT INTO T VALUES (2)"},
       {"INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)"}},
      {"comment opener and apostrophe in remarks between",
       ";",
       {"INSERT INTO T VALUES (1)", ";", "REM /* old part", "INSERT INTO T VALUES (2)", ";",
        "  remark Owner's tables", ";", "DELETE FROM T"},
       false,
       {"exec INSERT INTO T VALUES (1)", "exec INSERT INTO T VALUES (2)", "exec DELETE FROM T"},
       {"INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)", "DELETE FROM T"}},
      {"remarks after and inside",
       ";",
       {"UPDATE T", "REM it's kept", "SET A = 1", "rem it's done", ";", "DELETE FROM T", "REM /* no"},
       false,
       {"exec UPDATE T\r\nREM it's kept\r\nSET A = 1", "exec DELETE FROM T"},
       {"UPDATE T\r\nREM it's kept\r\nSET A = 1", "DELETE FROM T"}},
      {"trailing comment",
       ";",
       {"DELETE FROM T", ";", "-- end of script"},
       false,
       {"exec DELETE FROM T"},
       {"DELETE FROM T"}},
      {"comments and remarks alone between and after",
       ";",
       {"DELETE FROM T", ";", "/* nothing", "REM here */", "-- nor here", ";", "UPDATE T SET A = 1", ";", "",
        "-- end", "/* done */"},
       false,
       {"exec DELETE FROM T", "exec UPDATE T SET A = 1"},
       {"DELETE FROM T", "UPDATE T SET A = 1"}},
      {"slash separator with remarks",
       "/",
       {"REM don't", "DELETE FROM T", "/", "REMARK /* x", "UPDATE T SET A = 1 -- it's", "/", "-- end"},
       false,
       {"exec DELETE FROM T", "exec UPDATE T SET A = 1 "},
       {"DELETE FROM T", "UPDATE T SET A = 1 -- it's"}},
      {"two statements formatted",
       ";",
       {"select a, b from t where x = 1", ";", "update t set a = 1 where b = 2"},
       true,
       {"open SELECT A\r\n,B\r\nFROM T\r\nWHERE X = 1", "exec UPDATE T\r\nSET A = 1\r\nWHERE B = 2"},
       {"SELECT A\r\n      ,B\r\n  FROM T\r\n WHERE X = 1", "UPDATE T\r\n   SET A = 1\r\n WHERE B = 2"}},
      {"three statements formatted with slash lines",
       "/",
       {"insert into t (a) values (1)", "/", "delete from t where a = 1 -- gone", "/", "select * from t"},
       true,
       {"exec INSERT INTO T\r\n(A)\r\nVALUES (1)", "exec DELETE\r\nFROM T\r\nWHERE A = 1 ", "open SELECT *\r\nFROM T"},
       {"INSERT INTO T\r\n       (A)\r\nVALUES (1)", "DELETE\r\n  FROM T\r\n WHERE A = 1 -- gone", "SELECT *\r\n  FROM T"}},
  };
  return cases;
}

}  // namespace testing_scripts
