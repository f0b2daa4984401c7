// A script laid out by the SQL formatter cuts into the statements it held:
// the formatter keeps every separator line a line of its own, whatever
// remark lines and comments stand around it, for the separator it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/ovformat.h"
#include "app/core/ovoptions.h"
#include "bench/sql_corpus.h"
#include "sqlwork/core/fsqlcore.h"
#include "sqlwork/core/ovsqlbld.h"

namespace {

// The statements the SQL window cuts the text into (those holding code),
// each as what formatting must keep of it.
std::vector<sql_corpus::Kept> Cut(const std::string& text, const std::string& separator) {
  std::vector<sql_corpus::Kept> statements;
  TStatementSplitter splitter(separator);
  std::string statement;
  const auto flush = [&](bool code) {
    if (code) statements.push_back(sql_corpus::Keep(statement));
    statement.clear();
  };
  for (const std::string& line : SQLTextLines(text)) {
    const bool code = splitter.HasCode();
    if (splitter.EndsStatement(line))
      flush(code);
    else
      statement += line + "\r\n";
  }
  flush(splitter.HasCode());
  return statements;
}

TEST(FormattedScript, CutsIntoTheSameStatements) {
  struct Case {
    const char* name;
    std::string separator;
    std::string script;
    size_t statements;
  };
  const Case cases[] = {
      {"remark lines with apostrophes, comments after statements, separator lines, a trailing comment", ";",
       "REM don't load twice\r\n"
       "INSERT INTO S.T VALUES (1, 'it''s') -- the first one's\r\n"
       ";\r\n"
       "REM Owner's part\r\n"
       "UPDATE S.T SET A = 2 WHERE B = 1; -- done\r\n"
       ";\r\n"
       "  rem it's the check\r\n"
       "SELECT A, B FROM S.T WHERE A = 2\r\n"
       "  ;  \r\n"
       "DELETE FROM S.T -- it's gone\r\n"
       "REM end's here\r\n"
       ";\r\n"
       "-- that's all\r\n",
       4},
      {"separator lines after a line comment and a remark line", ";",
       "select a from s.t -- c\n;\nREM x\n;\nselect b from s.t\nrem y\n;\n/* it's */\n;\nselect c from s.t", 3},
      {"slash lines", "/",
       "insert into s.t (a) values (1) -- it's\r\n/\r\nREM don't\r\n  /  \r\ndelete from s.t where a = 1\r\n/\r\n"
       "select * from s.t -- end",
       3},
      // A word in another case than the separator is no separator line, and
      // the formatter's upper case must not make it one.
      {"a word as separator", "GO",
       "create table s.u (a int)\r\ngo\r\nREM it's\r\ninsert into s.u values (1) -- one\r\nGO\r\n"
       "select a from s.u -- done",
       2},
  };
  // The option holds another separator, as after an earlier run with it:
  // the script is formatted for the one it is given.
  const std::string saved = AppOption.Separator;
  FormatOption = TFormatOption{.Indent = 4};
  for (const Case& c : cases) {
    AppOption.Separator = c.separator == "/" ? ";" : "/";
    const std::string formatted = FormatSQL(c.script, c.separator);
    EXPECT_EQ(Cut(c.script, c.separator).size(), c.statements) << c.name;
    EXPECT_EQ(Cut(formatted, c.separator), Cut(c.script, c.separator)) << c.name << "\n=>\n" << formatted;
  }
  AppOption.Separator = saved;
  FormatOption = {};
}

}  // namespace
