/*
 * Tests FormatSQLBlock, which rewrites procedural SQL text in place. Each case checks the exact
 * output. sql_corpus::Keep then compares the quoted texts, the comments and the code of input and
 * output, so a change of layout can never alter a literal, a quoted name or a comment. The global
 * FormatOption is set for the run and reset after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/core/ovformat.h"
#include "app/core/ovoptions.h"
#include "bench/sql_corpus.h"

namespace {

TEST(FormatSQLBlock, LaysOutTheCodeAndKeepsLiteralsNamesAndCommentsByteForByte) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The cases show line breaks at ";", at a whole-word BEGIN, at END followed by two blanks and at
  // the first COMMENT only. Statements after BEGIN are indented, and none of these breaks happens
  // inside quotes or comments.
  const Case cases[] = {
      {"blank text unchanged", " \r\n\t ", " \r\n\t "},
      {"BEGIN on its own line, any case, as a word", "P begin X; MYBEGIN; S1.BEGIN(1);",
       "P\r\nBEGIN\r\n    X;\r\n    MYBEGIN;\r\n    S1.BEGIN(1);\r\n"},
      {"only the first COMMENT gets its line break", "T comment 'a' COMMENT 'b'", "T\r\nCOMMENT 'a' COMMENT 'b'"},
      {"semicolons end lines", "a;b;", "A;\r\nB;\r\n"},
      {"END and two blanks, any case", "X end  Y", "X\r\nEND\r\nY"},
      {"code lines trimmed", "  A  \r\n   B  ", "A\r\nB"},
      {"a literal keeps its ; and its blanks", "SET B = 'x;y';\r\nSET C = '  a  \r\n   b  ';",
       "SET B = 'x;y';\r\nSET C = '  a  \r\n   b  ';\r\n"},
      {"a line comment stays a comment, on a line of its own", "SET A = 1; -- set it; then return\r\nRETURN;",
       "SET A = 1;\r\n-- set it; then return\r\nRETURN;\r\n"},
      {"block words inside a block comment", "BEGIN /* BEGIN x; END  y\r\n  COMMENT */ NULL; END",
       "BEGIN\r\n    /* BEGIN x; END  y\r\n  COMMENT */ NULL;\r\nEND"},
      {"quoted names holding ; and BEGIN", "CALL \"S;1\".\"begin; x\"(1);", "CALL \"S;1\".\"begin; x\"(1);\r\n"},
      {"a national literal stays glued", "IF X = N'a;b' THEN NULL; END IF;",
       "IF X = N'a;b' THEN\r\n    NULL;\r\nEND IF;\r\n"},
  };
  // Indent 4 gives the four-blank lines under BEGIN in the expected texts.
  FormatOption = TFormatOption{.Indent = 4};
  for (const Case& c : cases) {
    std::string text = c.text;
    FormatSQLBlock(text);
    EXPECT_EQ(text, c.expected) << c.name;
    // Whatever the layout, the literals and names stay, and so does the
    // text of every comment.
    const sql_corpus::Kept before = sql_corpus::Keep(c.text), after = sql_corpus::Keep(text);
    EXPECT_EQ(after.quoted, before.quoted) << c.name;
    EXPECT_EQ(after.comments, before.comments) << c.name;
    EXPECT_EQ(after.code, before.code) << c.name;
  }
  // Resets the global so that later tests start from the defaults.
  FormatOption = {};
}

}  // namespace
