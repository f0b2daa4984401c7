/*
 * Checks the helpers that turn routine data into SQL text: CREATE FUNCTION text rebuilt from
 * catalogue rows, routine reports read into DDL lines, skeletons for new routines, schema and name
 * replacement in edited text, and the DROP decision. Tests whose text depends on name case first
 * set the global AppOption.UserLowerName to false, so the result does not depend on what an
 * earlier test left there. Most tests are tables of cases run in a loop, and each EXPECT_EQ is
 * labelled with its case. Every generated text ends with the separator kSep.
 */
#include "objedit/core/fsourcecore.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/ovkinds.h"
#include "app/core/ovoptions.h"
#include "ddl_separator.h"

namespace {

using Lines = std::vector<std::string>;
using testing_objedit::kSep;

// A parameter row reads as mode, type code, a flag whose false adds NOT NULL, then length,
// precision and scale. In the first case, code 6 prints INT and code 1 with length 10 prints
// CHAR(10). The return row gives RETURNS, a quote in the comment is doubled, and with no rows
// RETURNS keeps only its padded label.
TEST(RoutineSourceRules, FunctionTextFromCatalogueRows) {
  AppOption.UserLowerName = false;
  struct Case {
    const char* What;
    std::vector<TFuncParam> Params;
    std::string Comment;
    Lines Expected;
  };
  const std::vector<Case> cases = {
      {"the S.F example",
       {{kParamIn, 6, true, "", "", ""}, {kParamIn, 1, false, "10", "", ""}, {kParamReturn, 6, true, "", "", ""}},
       "",
       {"CREATE FUNCTION S.F(IN INT, IN CHAR(10) NOT NULL)", "RETURNS  INT", "LANGUAGE C", "NAME     'sym'",
        "LIBRARY  '/lib/f.so'", kSep}},
      {"numeric precision, scale, modes and a comment",
       {{kParamInOut, 8, true, "", "5", ""}, {kParamOut, 8, true, "", "5", "2"}, {kParamReturn, 2, true, "8", "", ""}},
       "O'Neil",
       {"CREATE FUNCTION S.F(INOUT NUMERIC(5), OUT NUMERIC(5, 2))", "RETURNS  CHAR VARYING(8)",
        "COMMENT  'O''Neil'", "LANGUAGE C", "NAME     'sym'", "LIBRARY  '/lib/f.so'", kSep}},
      {"a return value keeps its precision and scale", {{kParamReturn, 9, true, "", "5", "3"}}, "",
       {"CREATE FUNCTION S.F()", "RETURNS  DECIMAL(5, 3)", "LANGUAGE C", "NAME     'sym'", "LIBRARY  '/lib/f.so'",
        kSep}},
      {"no rows", {}, "", {"CREATE FUNCTION S.F()", "RETURNS  ", "LANGUAGE C", "NAME     'sym'",
                           "LIBRARY  '/lib/f.so'", kSep}},
  };
  for (const Case& c : cases) {
    // The fields are schema, name, symbol, library, comment and parameters, in that order; symbol
    // and library become the NAME and LIBRARY lines.
    const TFuncText func{"S", "F", "sym", "/lib/f.so", c.Comment, c.Params};
    EXPECT_EQ(FunctionTextFromCatalogue(func, kSep), c.Expected) << c.What;
  }
}

// The catalogue's names are written so that the server reads exactly them:
// the text that re-creates a function names that function and no other.
TEST(RoutineSourceRules, FunctionTextFromCatalogueQuotesItsNames) {
  AppOption.UserLowerName = false;
  struct Case {
    std::string Schema;
    std::string Name;
    std::string Head;
  };
  // A double quote inside a name is doubled within the added quotes. Lower case, a leading "--" or
  // a blank also force quoting, while a plain upper-case name stays bare.
  const std::vector<Case> cases = {
      {"PROBE", "\"T1\"", "CREATE FUNCTION PROBE.\"\"\"T1\"\"\"()"},
      {"PROBE", "lower", "CREATE FUNCTION PROBE.\"lower\"()"},
      {"PROBE", "--X", "CREATE FUNCTION PROBE.\"--X\"()"},
      {"my schema", "F", "CREATE FUNCTION \"my schema\".F()"},
  };
  for (const Case& c : cases) {
    const TFuncText func{c.Schema, c.Name, "sym", "/lib/f.so", "", {}};
    EXPECT_EQ(FunctionTextFromCatalogue(func, kSep).front(), c.Head) << c.Name;
  }
}

// Code 1 takes a length, 9 a precision and scale, and 10 a precision alone; 16 and 13 need no
// size. Codes 0 and 17 have no name and give an empty string.
TEST(RoutineSourceRules, TypeTexts) {
  EXPECT_EQ(ParamTypeText(1, "10", "", ""), "CHAR(10)");
  EXPECT_EQ(ParamTypeText(5, "4", "", ""), "NCHAR VARYING(4)");
  EXPECT_EQ(ParamTypeText(9, "", "7", "3"), "DECIMAL(7, 3)");
  EXPECT_EQ(ParamTypeText(10, "", "10", ""), "FLOAT(10)");
  EXPECT_EQ(ParamTypeText(16, "", "", ""), "INTERVAL");
  EXPECT_EQ(ParamTypeText(13, "", "", ""), "TIMESTAMP");
  EXPECT_EQ(DataTypeName(0), "");
  EXPECT_EQ(DataTypeName(17), "");
}

TEST(RoutineSourceRules, RoutineReportParser) {
  AppOption.UserLowerName = false;
  const Lines procedure = {"Routine information",  "  Routine text information", "CREATE PROCEDURE S.P() BEGIN",
                           "NULL; END",            "rdbprtが正常終了しました", "trailer"};
  const Lines text = ParseRoutineReport(procedure, okProcedure, "S", "P", kSep);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.front().rfind("CREATE PROCEDURE S.P()", 0), 0u);
  EXPECT_EQ(text.back(), kSep);

  const Lines function = {"Routine information",
                          "    Parameter mode ......IN",
                          "    Parameter type ......INT",
                          "    Parameter mode ......IN",
                          "    Parameter type ......CHAR(10)",
                          "    Parameter mode ......RETURN",
                          "    Parameter type ......INT",
                          "  Comment",
                          "  adds one  ",
                          "    Language  ......C",
                          "    Symbol    ......addone",
                          "    Library   ....../lib/f.so",
                          "rdbprtが正常終了しました"};
  // Each mode and type pair becomes one parameter line: the first is indented and the rest are led
  // by " ,". The RETURN pair closes the list as ")RETURNS INT", the comment is trimmed and quoted,
  // and the lower-case name f is quoted.
  EXPECT_EQ(ParseRoutineReport(function, okFunction, "S", "f", kSep),
            (Lines{"CREATE FUNCTION S.\"f\"(", "  IN  INT", " ,IN  CHAR(10)", ")RETURNS INT", "COMMENT 'adds one'",
                   "LANGUAGE C", "NAME 'addone'", "LIBRARY '/lib/f.so'", kSep}));
  // No comment: no COMMENT line; a quoted one stays as it is.
  Lines noComment = function;
  // Index 8 is the comment text line of the function report.
  noComment[8] = "";
  EXPECT_EQ(ParseRoutineReport(noComment, okFunction, "S", "F", kSep)[4], "LANGUAGE C");
  noComment[8] = "'quoted'";
  EXPECT_EQ(ParseRoutineReport(noComment, okFunction, "S", "F", kSep)[4], "COMMENT 'quoted'");

  // Each report, read as the kind beside it, must throw runtime_error carrying kLoadFailed. The
  // list covers empty reports of both kinds, reports with the other closing line, and a text
  // section holding only blanks.
  const std::vector<std::pair<Lines, int>> unreadable = {
      {{"rdbprtが異常終了しました"}, okProcedure},
      {{"  Routine text information", "x", "rdbprtが異常終了しました"}, okProcedure},
      {{"qdg12345: rdbprtが異常終了しました"}, okFunction},
      {{}, okProcedure},
      {{}, okFunction},
      {{"  Routine text information", "   ", "rdbprtが正常終了しました"}, okProcedure},
  };
  for (const auto& [report, kind] : unreadable) {
    try {
      ParseRoutineReport(report, kind, "S", "P", kSep);
      ADD_FAILURE() << "read " << report.size() << " lines";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), kLoadFailed);
    }
  }
  EXPECT_EQ(RoutineControlText("S", "P"), "ROUTINE(S.P)");
}

TEST(RoutineSourceRules, SkeletonsAndReplacement) {
  AppOption.UserLowerName = false;
  EXPECT_EQ(RoutineSkeleton(okProcedure, "S", "p", kSep),
            (Lines{"CREATE PROCEDURE S.\"p\" (引数, 引数...)", "COMMENT 'コメント句'", "BEGIN", "  NULL;", "END", kSep}));
  EXPECT_EQ(RoutineSkeleton(okFunction, "S", "F", kSep),
            (Lines{"CREATE FUNCTION S.F (引数, 引数...)", "RETURNS  戻り値のデータ型", "COMMENT  コメント句",
                   "LANGUAGE 言語名", "NAME     シンボル名", "LIBRARY  ライブラリのパス", kSep}));
  struct Case {
    bool Schema;
    const char* Old;
    const char* New;
    Lines Before;
    Lines After;
    bool Replaced;
  };
  // Only the first match across all lines is replaced; in the first and fourth cases the later
  // occurrence stays. Matching ignores case (s.p in the second case). No match returns false and
  // leaves the lines unchanged, and a lower-case new name is quoted.
  const std::vector<Case> cases = {
      {true, "S", "T", {"-- S.", "CREATE PROCEDURE S.P"}, {"-- T.", "CREATE PROCEDURE S.P"}, true},
      {true, "S", "T", {"create procedure s.p"}, {"create procedure T.p"}, true},
      {true, "X", "T", {"CREATE PROCEDURE S.P"}, {"CREATE PROCEDURE S.P"}, false},
      {false, "P", "Q", {"CREATE PROCEDURE S.P (A INT)", "S.P"}, {"CREATE PROCEDURE S.Q (A INT)", "S.P"}, true},
      {false, "P", "q", {"CREATE PROCEDURE S.P"}, {"CREATE PROCEDURE S.\"q\""}, true},
  };
  for (const Case& c : cases) {
    Lines lines = c.Before;
    const bool replaced =
        c.Schema ? ReplaceSourceSchema(lines, c.Old, c.New) : ReplaceSourceName(lines, c.Old, c.New);
    EXPECT_EQ(replaced, c.Replaced) << c.Before[0];
    EXPECT_EQ(lines, c.After) << c.Before[0];
  }
}

TEST(RoutineSourceRules, DropIsQuotedAndOnlyWithALastGoodText) {
  AppOption.UserLowerName = false;
  EXPECT_EQ(DropRoutineStatement(okProcedure, "S", "p1"), "DROP PROCEDURE S.\"p1\"");
  EXPECT_EQ(DropRoutineStatement(okFunction, "S", "F"), "DROP FUNCTION S.F");
  // RoutineNeedsDrop is true only for this combination: first flag false, second flag true, and
  // lines holding text. A set first flag, a cleared second flag or only blank lines each give
  // false.
  EXPECT_TRUE(RoutineNeedsDrop(false, true, {"CREATE PROCEDURE S.P", kSep}));
  EXPECT_FALSE(RoutineNeedsDrop(true, true, {"CREATE PROCEDURE S.P"}));
  EXPECT_FALSE(RoutineNeedsDrop(false, false, {"CREATE PROCEDURE S.P"}));
  EXPECT_FALSE(RoutineNeedsDrop(false, true, {"", "  "}));
}

}  // namespace
