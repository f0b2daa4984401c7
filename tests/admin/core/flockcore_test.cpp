/*
 * Checks that ParseLocks turns the lines of a lock report into TLockRow records, each tagged with
 * the DSI named by the latest "DSI-name :" line. Headings, blank lines and empty input give no
 * rows. A second test checks that "\xHH" escapes in names decode to their bytes, and that text
 * that is not a full escape stays as written.
 */
#include "admin/core/flockcore.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseLocks, RowsUnderTheirDsi) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // Field order here is DSI, Pid, Sid, Status, Uid, Type, Module, Unit, Purpose, not the
    // report's column order. Rows seen before any DSI line get an empty DSI. A short line such as
    // "WAIT A 1 2" fills the missing fields with empty strings.
    std::vector<TLockRow> rows;
  } cases[] = {
      {"two DSI blocks, headings and blanks skipped",
       {"RDBII rdblkinf ロック情報", "Status  Uid    Pid   Sid  Type  Module   Unit  Purpose", "", "   ",
        "DSI-name : DB01.EMP_DSI1", "GRANT   HR     4711  12   ODBC  orv/orv  ROW   EX",
        "WAIT    SCOTT  4800  13   ODBC  sqlapp   ROW   SH", "DSI-name : DB01.DEPT_DSI",
        "GRANT   SCOTT  4800  13   ODBC  sqlapp   DSI   SH"},
       {{"DB01.EMP_DSI1", "4711", "12", "GRANT", "HR", "ODBC", "orv/orv", "ROW", "EX"},
        {"DB01.EMP_DSI1", "4800", "13", "WAIT", "SCOTT", "ODBC", "sqlapp", "ROW", "SH"},
        {"DB01.DEPT_DSI", "4800", "13", "GRANT", "SCOTT", "ODBC", "sqlapp", "DSI", "SH"}}},
      {"lines before the first DSI",
       {"GRANT HR 4711 12 ODBC orv/orv ROW EX", "DSI-name : D1", "WAIT A 1 2"},
       {{"", "4711", "12", "GRANT", "HR", "ODBC", "orv/orv", "ROW", "EX"}, {"D1", "1", "2", "WAIT", "A", "", "", "", ""}}},
      {"only headings", {"RDBII rdblkinf ロック情報", "Status Uid Pid"}, {}},
      {"no output", {}, {}},
  };
  // The case name is streamed so that a failure shows which case broke.
  for (const Case& c : cases) EXPECT_EQ(ParseLocks(c.lines), c.rows) << c.name;
}

// Names as the tools write them, every blank, line break, control
// character and escape as "\xHH": each row reads back the names exactly,
// and a text that is no such escape stays as written.
TEST(ParseLocks, NamesWrittenEscapedReadBackExactly) {
  // The first DSI name decodes to CR LF, a space and a backslash, but it stays one line, so the
  // "GRANT" inside it never starts a row. "\xZZ" and the one-digit "\x4" are not escapes.
  // Lower-case hex digits are accepted.
  const std::vector<std::string> lines = {
      "DSI-name : DB01.X\\x0D\\x0AGRANT\\x20A\\x5C",
      "GRANT   HR\\x20TWO  4711  12   ODBC  orv/orv\\x09x  DSI   EX",
      "DSI-name : DB01.\\xZZ\\x4",
      "WAIT    \\x2D  1  2  ODBC  \\xe3\\x80\\x80  DSI  SH"};
  // The escaped bytes in the second row's module must come back unchanged, as raw bytes.
  const std::vector<TLockRow> rows = {
      {"DB01.X\r\nGRANT A\\", "4711", "12", "GRANT", "HR TWO", "ODBC", "orv/orv\tx", "DSI", "EX"},
      {"DB01.\\xZZ\\x4", "1", "2", "WAIT", "-", "ODBC", "\xe3\x80\x80", "DSI", "SH"}};
  EXPECT_EQ(ParseLocks(lines), rows);
}

}  // namespace
