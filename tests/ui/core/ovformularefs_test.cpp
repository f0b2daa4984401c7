#include "ui/core/ovformularefs.h"

#include <gtest/gtest.h>

#include <iterator>

#include "ui/core/ovxlsxformulas.h"

namespace {

TEST(FormulaReferences, ACopyMovesRelativePartsOnly) {
  struct Case {
    const char* formula;
    int rows, columns;
    const char* moved;
  } cases[] = {
      {"A1+B2", 1, 0, "A2+B3"},
      {"$A$1+A$1+$A1", 2, 1, "$A$1+B$1+$A3"},
      {"SUM(C3:C10)/COUNT($C$3:C3)", 1, 0, "SUM(C4:C11)/COUNT($C$3:C4)"},
      {"IF(合計=0,0,E3/合計)", 5, 0, "IF(合計=0,0,E8/合計)"},
      // Strings, functions named like cells, exponents, tables and R1C1
      // look-alikes are no references.
      {"\"A1\"&A1&\"\"\"B2\"", 1, 0, "\"A1\"&A2&\"\"\"B2\""},
      {"LOG10(A1)+1E3+2.5e-3+TRUE", 1, 0, "LOG10(A2)+1E3+2.5e-3+TRUE"},
      {"Table1[Col]+TAB1+SUM(Table1[[#This Row],[A1]])", 1, 0, "Table1[Col]+TAB2+SUM(Table1[[#This Row],[A1]])"},
      {"R1C1+_xlfn.STDEV.S(B1:B2)", 1, 0, "R1C1+_xlfn.STDEV.S(B2:B3)"},
      {"'My Sheet'!B2*Sheet2!$C3+[1]Other!A1", 1, 1, "'My Sheet'!C3*Sheet2!$C4+[1]Other!B2"},
      {"SUM(A:A)+SUM(2:2)+SUM($A:$B)+SUM($3:4)", 1, 1, "SUM(B:B)+SUM(3:3)+SUM($A:$B)+SUM($3:5)"},
      {"#REF!+#N/A+#DIV/0!+a1", 1, 0, "#REF!+#N/A+#DIV/0!+A2"},
      // Moved off the sheet.
      {"A1+1", -1, 0, "#REF!+1"},
      {"SUM(Sheet1!A1:B2)", 0, -1, "SUM(#REF!)"},
      {"XFD1048576", 0, 1, "#REF!"},
      {"XFD1048576", -1, -1, "XFC1048575"},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveFormula(c.formula, c.rows, c.columns), c.moved) << c.formula;
}

TEST(FormulaReferences, RenamedAndDeletedSheets) {
  const TSheetMapper renamed = SheetRenamed("一覧", "表");
  const TSheetMapper quoted = SheetRenamed("Sheet1", "It's mine");
  const TSheetMapper deleted = SheetDeleted({"First", "Gone", "Middle", "Last"}, "Gone");
  // The form's references spread over the sheets made from it, where a
  // function sums or counts over sheets.
  const TSheetMapper spread = SheetReplaced({"Cover", "A", "B", "Form"}, "Form", {"A", "B", {"A", "B"}});
  // Names that need quotes: one reference a sheet.
  const TSheetMapper listed = SheetReplaced({"表紙", "S.表1", "S.表2", "S.表3", "明細"}, "明細",
                                            {"S.表1", "S.表3", {"S.表1", "S.表2", "S.表3"}});
  struct Case {
    const TSheetMapper* map;
    const char* formula;
    const char* mapped;
  } cases[] = {
      {&renamed, "COUNTA(一覧!B3:B21)+'一覧'!E22", "COUNTA('表'!B3:B21)+'表'!E22"},
      {&renamed, "\"一覧!A1\"&一覧!合計&一覧2!A1", "\"一覧!A1\"&'表'!合計&一覧2!A1"},
      {&renamed, "SUM(一覧:Sheet3!A1)+SUM('Sheet3:一覧'!A1)", "SUM('表:Sheet3'!A1)+SUM('Sheet3:表'!A1)"},
      // Another book's sheet of that name stays.
      {&renamed, "[1]一覧!A1+'[2]一覧'!A1", "[1]一覧!A1+'[2]一覧'!A1"},
      {&quoted, "Sheet1!A1+sheet1!$B$1:C2+'Sheet1'!1:1", "'It''s mine'!A1+'It''s mine'!$B$1:C2+'It''s mine'!1:1"},
      {&deleted, "Gone!A1+1+SUM('Gone'!A1:B2)+Gone!Total", "#REF!+1+SUM(#REF!)+#REF!"},
      {&deleted, "SUM(First:Gone!A1)+SUM(Gone:Last!A1)+SUM(Gone:Middle!A1)", "SUM(First!A1)+SUM(Middle:Last!A1)+SUM(Middle!A1)"},
      {&deleted, "Last!A1+Gone2!A1", "Last!A1+Gone2!A1"},
      {&spread, "COUNTA(Form!B3:B12)+_xlfn.STDEV.S(Form!A1:A2)", "COUNTA(A:B!B3:B12)+_xlfn.STDEV.S(A:B!A1:A2)"},
      {&spread, "SUM(Form!D3,1)+Form!D13", "SUM(A:B!D3,1)+#REF!"},
      {&spread, "IF(Form!A1>0,SUM(Form!A1),0)+VLOOKUP(1,Form!A1:B2,2)", "IF(#REF!>0,SUM(A:B!A1),0)+VLOOKUP(1,#REF!,2)"},
      {&spread, "SUM(Cover:Form!A1)+A!A1", "SUM(Cover:B!A1)+A!A1"},
      {&listed, "COUNTA(明細!B3:B12)+明細!A1", "COUNTA('S.表1'!B3:B12,'S.表2'!B3:B12,'S.表3'!B3:B12)+#REF!"},
      // Whole columns and rows in a span take their ends, the form every
      // program reads.
      {&spread, "SUM(Form!E:E)+COUNT(Form!$3:$4)", "SUM(A:B!E$1:E$1048576)+COUNT(A:B!$A$3:$XFD$4)"},
      {&renamed, "SUM(一覧:Sheet3!C:$D)+SUM(一覧!C:C)", "SUM('表:Sheet3'!C$1:$D$1048576)+SUM('表'!C:C)"},
      {&listed, "SUM(明細!E:E)", "SUM('S.表1'!E$1:E$1048576,'S.表2'!E$1:E$1048576,'S.表3'!E$1:E$1048576)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapFormulaSheets(c.formula, *c.map), c.mapped) << c.formula;
}

// A formula reads only other books when each of its references is another
// book's and it names nothing of this book.
TEST(FormulaReferences, FormulasOnOtherBooksOnly) {
  struct Case {
    const char* formula;
    bool others;
  } cases[] = {
      {"[1]Sheet1!$A$1*2", true},
      {"SUM('[2]一覧'!A1:B2)+[1]Sheet1!A1", true},
      {"IF([1]Sheet1!A1>0,TRUE,FALSE)", true},
      {"[1]!Total*2", true},
      {"[1]Sheet1!A1+A1", false},
      {"[1]Sheet1!A1*合計", false},
      {"[1]Sheet1!A1+Sheet2!B1", false},
      {"COUNTA(明細表[名前])+[1]Sheet1!A1", false},
      {"1+2", false},
      {"\"[1]Sheet1!A1\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadsOnlyOtherBooks(c.formula), c.others) << c.formula;
}

// An error value ends at its own text, so that what follows it is read as
// anything else; another book's reference moved off the sheet keeps its
// book and sheet.
TEST(FormulaReferences, ErrorValuesEndAtTheirOwnTextAndOtherBooksKeepTheirSheet) {
  const TSheetMapper renamed = SheetRenamed("Sheet1", "表");
  struct Case {
    const char* formula;
    int rows, columns;
    const char* moved;
    const char* renamed;
  } cases[] = {
      {"#N/A/A1", 1, 0, "#N/A/A2", "#N/A/A1"},
      {"#n/a/Sheet1!B2", 1, 0, "#n/a/Sheet1!B3", "#n/a/'表'!B2"},
      {"#REF!+A1-#DIV/0!*B2", 0, 1, "#REF!+B1-#DIV/0!*C2", "#REF!+A1-#DIV/0!*B2"},
      {"#NAME?&C3&#NULL!&#NUM!&#VALUE!&#GETTING_DATA&Sheet1!D4", 1, 1,
       "#NAME?&D4&#NULL!&#NUM!&#VALUE!&#GETTING_DATA&Sheet1!E5",
       "#NAME?&C3&#NULL!&#NUM!&#VALUE!&#GETTING_DATA&'表'!D4"},
      {"IF(ISNA(#N/A),Sheet1!A1,#VALUE!)", 2, 0, "IF(ISNA(#N/A),Sheet1!A3,#VALUE!)", "IF(ISNA(#N/A),'表'!A1,#VALUE!)"},
      // A "#" that starts no error stands alone.
      {"A1#+#B2", 1, 0, "A2#+#B3", "A1#+#B2"},
      // Moved off the sheet: this book's reference is #REF!, another's
      // keeps its book and sheet.
      {"[1]Sheet1!A1+1", -1, 0, "[1]Sheet1!#REF!+1", "[1]Sheet1!A1+1"},
      {"SUM('[2]一覧'!A1:B1)+Sheet1!A1", 0, -1, "SUM('[2]一覧'!#REF!)+#REF!", "SUM('[2]一覧'!A1:B1)+'表'!A1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoveFormula(c.formula, c.rows, c.columns), c.moved) << c.formula;
    EXPECT_EQ(MapFormulaSheets(c.formula, renamed), c.renamed) << c.formula;
  }
}

// Structured references follow their tables' new names and columns; a
// table gone leaves #REF!; names of other tables, sheets' and other books'
// names and texts stay.
TEST(FormulaReferences, StructuredReferencesFollowTheirTables) {
  const std::vector<TTableRefChange> changes{
      {"明細表", "明細表_2", {{"名前", "T1"}}}, {"Gone", "", {}}, {"Sales", "Sales_2", {{"qty", "Count"}, {"a]b", "c#d"}}}};
  struct Case {
    const char* formula;
    const char* mapped;
  } cases[] = {
      {"COUNTA(明細表[名前])", "COUNTA(明細表_2[T1])"},
      {"SUM(明細表[[#This Row],[名前]:[件数]])", "SUM(明細表_2[[#This Row],[T1]:[件数]])"},
      {"明細表[#Headers]&明細表[]&明細表&明細表[@名前]&明細表[@[名前]]",
       "明細表_2[#Headers]&明細表_2[]&明細表_2&明細表_2[@T1]&明細表_2[@[T1]]"},
      {"sales[QTY]+SALES[[a']b]]", "Sales_2[Count]+Sales_2[[c'#d]]"},
      {"SUM(Gone[x])+Gone+1", "SUM(#REF!)+#REF!+1"},
      {"明細表2[名前]+Sheet1!明細表+[1]!明細表[名前]+\"明細表[名前]\"+明細表(1)",
       "明細表2[名前]+Sheet1!明細表+[1]!明細表[名前]+\"明細表[名前]\"+明細表(1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapTableReferences(c.formula, changes), c.mapped) << c.formula;
}

TEST(FormulaReferences, SheetPrefixesAreQuotedWhereTheProgramQuotesThem) {
  struct Case {
    TSheetSpan span;
    const char* prefix;
  } cases[] = {
      {{"Sheet1", {}}, "Sheet1!"},     {{"_data.v2", {}}, "_data.v2!"}, {{"My Sheet", {}}, "'My Sheet'!"},
      {{"一覧", {}}, "'一覧'!"},       {{"2024", {}}, "'2024'!"},       {{"AB12", {}}, "'AB12'!"},
      {{"rc", {}}, "'rc'!"},           {{"R2C3", {}}, "'R2C3'!"},       {{"True", {}}, "'True'!"},
      {{"it's", {}}, "'it''s'!"},      {{"S1", "S 3"}, "'S1:S 3'!"},    {{"Jan", "Dec"}, "Jan:Dec!"},
  };
  for (const Case& c : cases) EXPECT_EQ(SheetPrefix(c.span), c.prefix) << c.span.First;
}

// Any text, formula or not, comes back as it was when nothing moves or is
// renamed: the lexer loses no character, whatever quotes or brackets are
// left open.
TEST(FormulaReferences, TextsComeBackWhole) {
  constexpr const char* kPieces[] = {"A1", "$B$2", ":", "!", "'", "\"", "[", "]", "#REF!", "#", "1", "E", ".",
                                     "一覧", " ", "(", ")", ",", "Sheet1", "XFD", "$", "''", "_x", "&", "1048577"};
  constexpr int kTexts = 3000;
  constexpr int kMaxPieces = 9;
  const TSheetMapper same = [](const TSheetSpan& span) { return std::optional(span); };
  unsigned seed = 12345;
  auto next = [&seed](unsigned bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  for (int i = 0; i < kTexts; ++i) {
    std::string text;
    for (unsigned n = next(kMaxPieces); n > 0; --n) text += kPieces[next(std::size(kPieces))];
    EXPECT_EQ(MoveFormula(text, 0, 0), text);
    EXPECT_EQ(MapFormulaSheets(text, same), text);
    MoveFormula(text, -1, 1);
    MapFormulaSheets(text, SheetDeleted({"Sheet1", "一覧"}, "Sheet1"));
  }
}

}  // namespace
