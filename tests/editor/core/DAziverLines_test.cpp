/*
 * Tests TEditorStrings, the line view of the row list, through a TRecordingView that records the
 * changes, caret offsets, refreshes and selection clears the list sends. The tests cover loading
 * and saving files byte for byte, line operations with and without soft wrap, the update bracket,
 * and replace-all with its undo and redo. RowDump shows each row as its text, a bar and a number.
 * In the cases, 0 marks a row ending in a line break and 2 marks the last row with none.
 */
#include "editor/core/DAziverLines.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <iterator>

#include "recordingview.h"
#include "wrap_rows.h"

namespace {

using testing_editor::kW;

// The block size the Windows edition read files in.
constexpr size_t kBlock = 8192;

// Binary mode returns CR, LF, NUL and Ctrl-Z bytes unchanged; if the file cannot be opened, the
// string comes back empty.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode writes the fixture's bytes with no newline translation.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// One fixture: the bytes put on disk, the RowDump expected after loading, and the exact bytes
// SaveToFile must write back.
struct TFileCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;
  std::string written;
};

}  // namespace

// Every case loads into a view that already holds text, so loading must replace that text and
// leave nothing to undo. In the block case, the 8,191 x's end at index 8190, which puts CR at
// index 8191 and LF at 8192, so the pair straddles a kBlock boundary. Mixed breaks are written
// back as CR LF, Ctrl-Z cuts the text even mid-file, and a NUL stays.
TEST(LoadFromFile, ReadsAndWritesBackEveryFixture) {
  const std::string wide(12000, 'x');
  const std::string blockLine(kBlock - 1, 'x');
  const std::vector<TFileCase> cases = {
      {"mixed CR, LF and CR LF", "a\rb\nc\r\nd", {"a|0", "b|0", "c|0", "d|2"}, "a\r\nb\r\nc\r\nd"},
      {"CR as byte 8192, LF as byte 8193", blockLine + "\r\nb", {blockLine + "|0", "b|2"}, blockLine + "\r\nb"},
      {"Ctrl-Z ends the file, also inside", "a\r\nb\x1A" "c\r\nd\x1A", {"a|0", "b|2"}, "a\r\nb"},
      {"a NUL is a character", std::string("a\0b\r\nc\r\n", 8), {std::string("a\0b|0", 5), "c|0"},
       std::string("a\0b\r\nc\r\n", 8)},
      {"no final line break", "a\r\nb", {"a|0", "b|2"}, "a\r\nb"},
      {"a final line break adds no row", "a\r\n\r\n", {"a|0", "|0"}, "a\r\n\r\n"},
      {"CP932", "\x91\x49\x91\xf0\r\nselect", {"選択|0", "select|2"}, "選択\r\nselect"},
      {"a 12,000-column line", wide + "\r\n", {wide + "|0"}, wide + "\r\n"},
      {"an empty file", "", {}, ""},
  };
  // All cases reuse both paths, each write overwriting the last; the directory is removed when dir
  // goes out of scope.
  QTemporaryDir dir;
  const std::string in = dir.filePath("in.sql").toStdString();
  const std::string out = dir.filePath("out.sql").toStdString();
  for (const TFileCase& c : cases) {
    TRecordingView view;
    view.Lines().SetTextStr("old text");
    WriteBytes(in, c.bytes);
    view.Lines().LoadFromFile(in);
    EXPECT_EQ(RowDump(view.List()), c.rows) << c.name;
    EXPECT_FALSE(view.List().UndoObj().CanUndo()) << c.name;
    view.Lines().SaveToFile(out);
    EXPECT_EQ(ReadBytes(out), c.written) << c.name;
  }
}

// Row 0 holds a NUL, then a quote and b. Scanning it with its stored row attributes gives only the
// {toAnk, 0, 1} token and nothing for the quote. Row 1 gives one toAnk token for the word select,
// so no string runs on from row 0.
TEST(LoadFromFile, ANulEndsTheColouringOfItsRowOnly) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("nul.sql").toStdString();
  WriteBytes(path, std::string("a\0'b\r\nselect", 13));
  TRecordingView view;
  view.UseSqlFountain();
  view.BracketsFull = true;
  view.Lines().LoadFromFile(path);
  TEditorScreenStrings& list = view.List();
  const std::unique_ptr<TFountainParser> parser = view.ActiveFountain()->CreateParser();
  EXPECT_EQ(Scan(*parser, list.Get(0), list.RowAttributeData(0)), (std::vector<TTok>{{toAnk, 0, 1}}));
  EXPECT_EQ(Scan(*parser, list.Get(1), list.RowAttributeData(1)), (std::vector<TTok>{{toAnk, 0, 6}}))
      << "the quote after the NUL opens no string";
}

// Integer division counts the full-width rows of the 12,000-byte line, and the + 1 adds its
// shorter last row; the end line adds one more row. Lines still sees two lines and returns the
// wide one whole.
TEST(LoadFromFile, WrapsLongLinesWhenSoftWrapIsOn) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("wide.sql").toStdString();
  const std::string wide(12000, 'x');
  WriteBytes(path, wide + "\r\nend");
  TRecordingView view;
  view.List().WrapOption().SetWrapByte(TEditorWrapOption::kDefaultWrapByte);
  view.List().SetWordWrap(true);
  view.Lines().LoadFromFile(path);
  const int rowsOfWide = 12000 / TEditorWrapOption::kDefaultWrapByte + 1;
  EXPECT_EQ(view.List().GetCount(), rowsOfWide + 1);
  EXPECT_EQ(view.Lines().GetCount(), 2);
  EXPECT_EQ(view.Lines().Get(0), wide);
  EXPECT_EQ(view.Lines().GetTextStr(), wide + "\r\nend");
}

// The failed open throws std::runtime_error, and the old text is kept. No update bracket stays
// open and no caret hide is left unmatched.
TEST(LoadFromFile, AFileThatCannotBeReadLeavesTheText) {
  TRecordingView view;
  view.Lines().SetTextStr("keep\r\nme");
  EXPECT_THROW(view.Lines().LoadFromFile("/nonexistent/folder/x.sql"), std::runtime_error);
  EXPECT_EQ(view.Lines().GetTextStr(), "keep\r\nme");
  EXPECT_FALSE(view.Updating);
  EXPECT_EQ(view.CaretHides, 0);
}

// Add returns the new line's index. When the text has no final break, the line added after it
// becomes the last row (|2), and the row before it gains a break.
TEST(EditorStrings, LineOperationsWithoutWrap) {
  TRecordingView view;
  TEditorStrings& lines = view.Lines();
  EXPECT_EQ(lines.Add("one"), 0);
  EXPECT_EQ(lines.Add("two"), 1);
  EXPECT_EQ(lines.GetTextStr(), "one\r\ntwo\r\n");
  lines.SetTextStr("one\r\ntwo");
  EXPECT_EQ(lines.Add("three"), 2);
  EXPECT_EQ(RowDump(view.List()), (std::vector<std::string>{"one|0", "two|0", "three|2"}));
  EXPECT_EQ(view.Offsets.back(), (std::pair<int, int>{1, 10})) << "caret after what was written";

  // Put keeps each line's break state, so the last line still has no break. Deleting the last
  // line, four, leaves THREE with its break.
  lines.Put(2, "THREE");
  lines.Put(0, "ONE");
  EXPECT_EQ(lines.GetTextStr(), "ONE\r\ntwo\r\nTHREE") << "the last line keeps having no break";
  lines.Insert(1, "one and a half");
  lines.Insert(4, "four");
  EXPECT_EQ(lines.GetTextStr(), "ONE\r\none and a half\r\ntwo\r\nTHREE\r\nfour");
  lines.Delete(0);
  lines.Delete(3);
  EXPECT_EQ(lines.GetTextStr(), "one and a half\r\ntwo\r\nTHREE\r\n");
  EXPECT_EQ(lines.GetCount(), 3);
  EXPECT_EQ(lines.Get(2), "THREE");
  EXPECT_EQ(view.CaretHides, 0);
  EXPECT_GT(view.SelectionCleans, 0);

  // Get past the end throws EStringListError, and its message ends with the bad index in
  // parentheses. Delete(-1) and Put(5) throw the same type.
  try {
    lines.Get(3);
    FAIL() << "no line 3";
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "リストのインデックスが範囲を超えています (3)");
  }
  EXPECT_THROW(lines.Delete(-1), EStringListError);
  EXPECT_THROW(lines.Put(5, "x"), EStringListError);

  // Assign gives every line a break, as Add does, and leaves the caret at row 2, column 0, below
  // the last line.
  lines.Assign({"x", "y"});
  EXPECT_EQ(lines.GetTextStr(), "x\r\ny\r\n");
  EXPECT_EQ(view.Row(), 2);
  EXPECT_EQ(view.Col(), 0);
  lines.Clear();
  EXPECT_EQ(lines.GetCount(), 0);
}

TEST(EditorStrings, LinesAreParagraphsWithWrap) {
  TRecordingView view;
  view.List().WrapOption().SetWrapByte(kW);
  view.List().SetWordWrap(true);
  TEditorStrings& lines = view.Lines();
  const std::string longLine = std::string(kW + 5, 'a');
  lines.SetTextStr("x\r\n" + longLine + "\r\ny");
  EXPECT_EQ(view.List().GetCount(), 4);
  EXPECT_EQ(lines.GetCount(), 3);
  EXPECT_EQ(lines.LineToRow(2), 3);
  EXPECT_EQ(lines.Get(1), longLine);
  lines.Put(1, "short");
  EXPECT_EQ(RowDump(view.List()), (std::vector<std::string>{"x|0", "short|0", "y|2"}));
  lines.Insert(1, longLine);
  EXPECT_EQ(lines.Get(1), longLine);
  lines.Delete(1);
  EXPECT_EQ(lines.GetTextStr(), "x\r\nshort\r\ny");
}

// Between BeginUpdate and EndUpdate the two Adds send no change. EndUpdate sends one, and the
// second view on the same list is refreshed once.
TEST(EditorStrings, UpdateBracketReachesTheViewsOnce) {
  TRecordingView view;
  TRecordingView other(&view.List());
  view.Lines().BeginUpdate();
  EXPECT_TRUE(view.Updating);
  view.Lines().Add("a");
  view.Lines().Add("b");
  EXPECT_TRUE(view.Changes.empty());
  view.Lines().EndUpdate();
  EXPECT_FALSE(view.Updating);
  EXPECT_EQ(view.Changes.size(), 1U);
  EXPECT_EQ(other.Refreshes, 1);
  EXPECT_EQ(view.CaretHides, 0);
}

namespace {

struct TReplaceCase {
  const char* name;
  std::string text;
  std::string find;
  std::string replace;
  bool matchCase;
  bool wrap;
  int stopAt;  // the count at which the caller says stop; 0: never
  std::string expected;
  int count;
};

}  // namespace

// Replace-all over the logical lines, whatever their rows: every case goes
// back in one undo step and comes again in one redo, and the caret lands
// after the last replacement.
TEST(ReplaceAll, ReplacesEveryHitAsOneUndoStep) {
  // kW - 2 a's put from two bytes before the wrap point, so the hit spans two rows and matching
  // must join the rows of one line.
  const std::string wrapped = std::string(kW - 2, 'a') + "from" + std::string(kW, 'b');
  const std::vector<TReplaceCase> cases = {
      {"case-blind", "select a From t;\r\nFROM x\r\n", "from", "FROM", false, false, 0,
       "select a FROM t;\r\nFROM x\r\n", 2},
      {"case kept", "select a From t;\r\nfrom x", "from", "FROM", true, false, 0, "select a From t;\r\nFROM x", 1},
      {"wide characters around", "表から\r\nあfromい from", "from", "ふろむ", true, false, 0,
       "表から\r\nあふろむい ふろむ", 2},
      {"a hit across wrapped rows", wrapped + "\r\nz", "from", "F", true, true, 0,
       std::string(kW - 2, 'a') + "F" + std::string(kW, 'b') + "\r\nz", 1},
      {"a find over a line break", "a\r\nb\r\na\r\nb", "a\r\nb", "x", true, false, 0, "x\r\nx", 2},
      {"a replacement with a line break", "a;b;c", ";", "\r\n", true, false, 0, "a\r\nb\r\nc", 2},
      {"stopped after two", "x x x x", "x", "yy", true, false, 2, "yy yy x x", 2},
      {"nothing found", "abc", "z", "y", true, false, 0, "abc", 0},
  };
  for (const TReplaceCase& c : cases) {
    TRecordingView view;
    if (c.wrap) {
      view.List().WrapOption().SetWrapByte(kW);
      view.List().SetWordWrap(true);
    }
    view.Lines().SetTextStr(c.text);
    // The callback gets the number done so far and returns whether to go on. With stopAt 2 it
    // returns false at 2, leaving "yy yy x x".
    const int count = view.Lines().ReplaceAll(c.find, c.replace, c.matchCase,
                                              [&c](int done) { return c.stopAt == 0 || done < c.stopAt; });
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_EQ(view.Lines().GetTextStr(), c.expected) << c.name;
    if (count == 0) {
      EXPECT_FALSE(view.List().UndoObj().CanUndo()) << c.name;
      continue;
    }
    // The caret goes after the last replacement: its byte offset in the new text.
    const size_t lastEnd = c.expected.rfind(c.replace) + c.replace.size();
    ASSERT_FALSE(view.Offsets.empty()) << c.name;
    EXPECT_EQ(view.Offsets.back(), (std::pair<int, int>{0, static_cast<int>(lastEnd)})) << c.name;
    // A single Undo restores the original and leaves nothing more to undo, so every replacement
    // made up one step; a single Redo puts them all back.
    view.List().Undo();
    EXPECT_EQ(view.Lines().GetTextStr(), c.text) << c.name;
    EXPECT_FALSE(view.List().UndoObj().CanUndo()) << c.name;
    view.List().Redo();
    EXPECT_EQ(view.Lines().GetTextStr(), c.expected) << c.name;
  }
}

// The rows of a replaced text are the rows a loaded file has; the marks of
// the lines stay on the lines of the same numbers, also through undo.
TEST(ReplaceAll, KeepsTheRowsOfALoadedTextAndTheLinesMarks) {
  TRecordingView view;
  view.List().WrapOption().SetWrapByte(kW);
  view.List().SetWordWrap(true);
  const std::string text = "from\r\n" + std::string(kW + 3, 'x') + "\r\nfrom from";
  view.Lines().SetTextStr(text);
  view.List().SetRowMarks(1, 2);
  view.List().SetRowMarks(3, 4);
  ASSERT_EQ(view.Lines().ReplaceAll("from", "FROM", true, [](int) { return true; }), 3);
  TRecordingView loaded;
  loaded.List().WrapOption().SetWrapByte(kW);
  loaded.List().SetWordWrap(true);
  loaded.Lines().SetTextStr(view.Lines().GetTextStr());
  EXPECT_EQ(RowDump(view.List()), RowDump(loaded.List()));
  EXPECT_EQ(view.List().RowMarks(1), 2) << "the first row of the second line";
  EXPECT_EQ(view.List().RowMarks(3), 4);
  EXPECT_EQ(view.List().RowMarks(0) | view.List().RowMarks(2), 0);
  view.List().Undo();
  EXPECT_EQ(view.Lines().GetTextStr(), text);
  EXPECT_EQ(view.List().RowMarks(1), 2);
  EXPECT_EQ(view.List().RowMarks(3), 4);
}
