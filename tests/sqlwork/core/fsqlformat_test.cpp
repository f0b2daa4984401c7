// A script laid out by the SQL formatter cuts into the statements it held:
// the formatter keeps every separator line a line of its own, whatever
// remark lines and comments stand around it, for the separator it is given.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/ovformat.h"
#include "app/core/ovoptions.h"
#include "bench/sql_corpus.h"
#include "bench/sql_window_cut.h"

namespace {

using sql_corpus::Cut;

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

// Text the layout must not cut differently, under the options that move
// separators and operators to the line's head or end: the same statements
// before and after, formatting twice gives what formatting once gave, and
// comments keep every byte, their line feeds included.
TEST(FormattedScript, MakesNoSeparatorLineAndFormatsOnceForAll) {
  struct Case {
    const char* name;
    std::string separator;
    std::string text;
  };
  const Case cases[] = {
      {"a ; heading the line after a line comment", ";", "UPDATE T SET A = 1 -- one\n; UPDATE T SET B = 2"},
      {"an empty statement", ";", "SELECT A FROM T;;\nSELECT B FROM T"},
      {"a ; heading the text", ";", "; SELECT A FROM T"},
      {"a ; after a block keyword", ";", "BEGIN ; END;\nIF A THEN ;\nEND IF;"},
      {"the / operator where / separates", "/",
       "SELECT A, /\n-- c\n2 FROM T\n/\nIF A THEN /\n2; END IF;\nSELECT A -- c\n/ 2 FROM T"},
      {"a block comment with line feeds", ";", "SELECT A /* a\nb\r\n  c */ FROM T\n;\nSELECT /*\n;\n*/ B FROM T"},
      {"a REM word after a break", ";", "SELECT A FROM T;REM\n;\nBEGIN X := 1; REM := 2; END;"},
      {"a CR alone breaks no line", ";", "SELECT A\r; FROM T\r\n;\r\nSELECT B -- b\r;\nFROM T"},
      {"a routine with each", ";",
       "CREATE PROCEDURE S1.P(X INTEGER) IS BEGIN -- c\n; X := 1;; /* a\nb */\nIF X > 0 THEN /\n2; END IF; END"},
      {"a routine with each, / separating", "/",
       "; CREATE PROCEDURE S1.P(X INTEGER) IS BEGIN -- c\n/ 2; X := 1;; /* a\nb */\nIF X > 0 THEN /\n2; END IF; END"},
  };
  const TFormatOption options[] = {
      TFormatOption{.Indent = 4},
      TFormatOption{.Indent = 2, .ReservePos = 1, .CommaPos = 1, .AndPos = 1},
  };
  const auto block = [](const std::string& text) {
    std::string laid = text;
    FormatSQLBlock(laid);
    return laid;
  };
  const std::string saved = AppOption.Separator;
  for (const TFormatOption& option : options) {
    FormatOption = option;
    for (const Case& c : cases) {
      AppOption.Separator = c.separator;
      const auto sql = [&](const std::string& text) { return FormatSQL(text, c.separator); };
      for (const auto& [formatter, format] :
           {std::pair<const char*, std::function<std::string(const std::string&)>>{"FormatSQL", sql},
            {"FormatSQLBlock", block}}) {
        const std::string once = format(c.text);
        const std::string context = std::string(c.name) + " by " + formatter + "\n=>\n" + once;
        EXPECT_EQ(Cut(once, c.separator), Cut(c.text, c.separator)) << context;
        EXPECT_EQ(format(once), once) << context;
        EXPECT_EQ(sql_corpus::Keep(once).commentTexts, sql_corpus::Keep(c.text).commentTexts) << context;
      }
    }
  }
  AppOption.Separator = saved;
  FormatOption = {};
}

}  // namespace
