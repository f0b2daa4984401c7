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
  bool accepted;   // the server takes every statement sent (on a table S.T of columns A and B)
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
       {"REM don't load twice", "INSERT INTO S.T VALUES (1, 1)", ";", "INSERT INTO S.T VALUES (2, 2)"},
       false,
       true,
       {"exec INSERT INTO S.T VALUES (1, 1)", "exec INSERT INTO S.T VALUES (2, 2)"},
       {"INSERT INTO S.T VALUES (1, 1)", "INSERT INTO S.T VALUES (2, 2)"}},
      {"comment opener and apostrophe in remarks between",
       ";",
       {"INSERT INTO S.T VALUES (1, 1)", ";", "REM /* old part", "INSERT INTO S.T VALUES (2, 2)", ";",
        "  remark Owner's tables", ";", "DELETE FROM S.T"},
       false,
       true,
       {"exec INSERT INTO S.T VALUES (1, 1)", "exec INSERT INTO S.T VALUES (2, 2)", "exec DELETE FROM S.T"},
       {"INSERT INTO S.T VALUES (1, 1)", "INSERT INTO S.T VALUES (2, 2)", "DELETE FROM S.T"}},
      {"remarks after and inside",
       ";",
       {"UPDATE S.T", "REM it's kept", "SET A = 1", "rem it's done", ";", "DELETE FROM S.T", "REM /* no"},
       false,
       false,
       {"exec UPDATE S.T\r\nREM it's kept\r\nSET A = 1", "exec DELETE FROM S.T"},
       {"UPDATE S.T\r\nREM it's kept\r\nSET A = 1", "DELETE FROM S.T"}},
      {"trailing comment",
       ";",
       {"DELETE FROM S.T", ";", "-- end of script"},
       false,
       true,
       {"exec DELETE FROM S.T"},
       {"DELETE FROM S.T"}},
      {"comments and remarks alone between and after",
       ";",
       {"DELETE FROM S.T", ";", "/* nothing", "REM here */", "-- nor here", ";", "UPDATE S.T SET A = 1", ";", "",
        "-- end", "/* done */"},
       false,
       true,
       {"exec DELETE FROM S.T", "exec UPDATE S.T SET A = 1"},
       {"DELETE FROM S.T", "UPDATE S.T SET A = 1"}},
      {"slash separator with remarks",
       "/",
       {"REM don't", "DELETE FROM S.T", "/", "REMARK /* x", "UPDATE S.T SET A = 1 -- it's", "/", "-- end"},
       false,
       true,
       {"exec DELETE FROM S.T", "exec UPDATE S.T SET A = 1 "},
       {"DELETE FROM S.T", "UPDATE S.T SET A = 1 -- it's"}},
      {"two statements formatted",
       ";",
       {"select a, b from s.t where a = 1", ";", "update s.t set a = 1 where b = 2"},
       true,
       true,
       {"open SELECT A\r\n,B\r\nFROM S.T\r\nWHERE A = 1", "exec UPDATE S.T\r\nSET A = 1\r\nWHERE B = 2"},
       {"SELECT A\r\n      ,B\r\n  FROM S.T\r\n WHERE A = 1", "UPDATE S.T\r\n   SET A = 1\r\n WHERE B = 2"}},
      {"three statements formatted with slash lines",
       "/",
       {"insert into s.t (a) values (1)", "/", "delete from s.t where a = 1 -- gone", "/", "select * from s.t"},
       true,
       true,
       {"exec INSERT INTO S.T\r\n(A)\r\nVALUES (1)", "exec DELETE\r\nFROM S.T\r\nWHERE A = 1 ", "open SELECT *\r\nFROM S.T"},
       {"INSERT INTO S.T\r\n       (A)\r\nVALUES (1)", "DELETE\r\n  FROM S.T\r\n WHERE A = 1 -- gone", "SELECT *\r\n  FROM S.T"}},
      {"remark lines formatted",
       ";",
       {"REM don't load twice", "select a from s.t", "rem it's done", ";", "REMARK /* old", "update s.t set a = 1 where b = 2"},
       true,
       true,
       {"open SELECT A\r\nFROM S.T", "exec UPDATE S.T\r\nSET A = 1\r\nWHERE B = 2"},
       {"SELECT A\r\n  FROM S.T", "UPDATE S.T\r\n   SET A = 1\r\n WHERE B = 2"}},
  };
  return cases;
}

}  // namespace testing_scripts
