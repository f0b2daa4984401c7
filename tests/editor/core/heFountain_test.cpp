/*
 * Tests how the SQL fountain's parser carries scanning state from one display row to the next, and
 * how the plain fountain framework scans quoted strings and reserved words. The RowState fixture
 * stores rows together with how each one ends. Out computes a row's end state from its start
 * state, and Paint lists the tokens painted for a row, so each test chains Out from row to row and
 * paints the next row from the carried state. A token cut by a soft wrap is carried in
 * WrappedByte, with Remain counting the cells still to come, and an open bracket region is carried
 * in BracketIndex. TPlainParser and TPlainFountain give the framework without colours, to show how
 * it scans without a language subclass.
 */
#include "editor/core/heFountain.h"

#include <gtest/gtest.h>

#include "sqlscanner.h"

namespace {

// Display rows: text and how each ends.
struct TRowText {
  const char* text;
  // One of the row end kinds such as raCrlf, raWrapped or raEof; Paint joins a raWrapped row to
  // the row after it.
  int end;
};

class RowState : public ::testing::Test {
 protected:
  void SetRows(const std::vector<TRowText>& texts) {
    for (const TRowText& r : texts) {
      const int i = rows.Add(TCellString::FromUtf8(r.text));
      // Add returns the new row's index, which then takes the end kind.
      rows.SetRows(i, r.end);
    }
  }
  // The state at the end of the row from the state at its start.
  TRowAttributeData Out(int row, TRowAttributeData state) {
    // The row's own end kind goes into the state before RowStateOut, because wrapped rows and
    // broken rows carry state on differently.
    state.RowAttribute = rows.Rows(row);
    parser->RowStateOut(row, rows, state);
    return state;
  }
  // The tokens of the row as the painter sees them: a wrapped row is scanned
  // with the next row's text behind it, and only tokens starting in the row
  // count.
  std::vector<TTok> Paint(int row, const TRowAttributeData& state, std::vector<TFountainColor*>* colours = nullptr) {
    const TCellString& own = rows.Get(row);
    // A wrapped row is scanned together with the next row, so a token cut by the wrap is read
    // whole.
    const TCellString text = rows.Rows(row) == raWrapped ? own + rows.Get(row + 1) : own;
    TRowAttributeData start = state;
    // A bracket state that is not yet computed is scanned as outside any bracket.
    if (start.BracketIndex == kBracketNotComputed) start.BracketIndex = kNoBracket;
    parser->RowStateIn(text, start);
    std::vector<TTok> tokens;
    // The loop stops at the end of the text or at the first token that starts past the row's own
    // cells. So a token that starts in this row keeps its full length even where it runs into the
    // next row, as SELECT does in the wrap test below.
    for (int kind = parser->Next(); kind != toEof && parser->TokenStart() < own.Length(); kind = parser->Next()) {
      tokens.push_back({kind, parser->TokenStart(), parser->TokenLength()});
      if (colours) colours->push_back(parser->TokenToFountainColor());
    }
    return tokens;
  }
  // The state for a first row: no bracket region open, and every other field at its default.
  static TRowAttributeData Start() {
    TRowAttributeData state;
    state.BracketIndex = kNoBracket;
    return state;
  }

  std::unique_ptr<TEditorFountain> fountain = MakeSqlFountain();
  std::unique_ptr<TFountainParser> parser = fountain->CreateParser();
  TRowAttributeStringList rows;
};

TEST_F(RowState, BracketRegionCarriedOverRows) {
  // Row 0 opens a comment bracket, and row 1 closes it after "still ".
  SetRows({{"x /* open", raCrlf}, {"still */ y", raCrlf}, {"z", raEof}});
  const TRowAttributeData end0 = Out(0, Start());
  EXPECT_EQ(end0.BracketIndex, 0);
  EXPECT_EQ(Paint(1, end0), (std::vector<TTok>{{toBracket, 0, 8}, {toAnk, 9, 1}}));
  const TRowAttributeData end1 = Out(1, end0);
  // Closing the region resets the carried index to kNoBracket, so row 2 scans as plain text.
  EXPECT_EQ(end1.BracketIndex, kNoBracket);
  EXPECT_EQ(Paint(2, end1), (std::vector<TTok>{{toAnk, 0, 1}}));
}

TEST_F(RowState, RowOfBlanksLeavesTheStateUnchanged) {
  SetRows({{"   ", raCrlf}, {"", raCrlf}});
  TRowAttributeData inside = Start();
  inside.BracketIndex = 0;
  inside.ElementIndex = 7;
  // Starting inside a bracket region with element index 7, neither the blank row nor the empty row
  // changes the state or starts a carried token.
  for (int row : {0, 1}) {
    const TRowAttributeData out = Out(row, inside);
    EXPECT_EQ(out.BracketIndex, 0) << row;
    EXPECT_EQ(out.ElementIndex, 7) << row;
    EXPECT_EQ(out.WrappedByte, 0) << row;
  }
}

TEST_F(RowState, ReservedWordCutByAWrapKeepsItsColourOnBothRows) {
  // The wrap splits SELECT: "SEL" ends row 0 and "ECT" starts row 1.
  SetRows({{"a SEL", raWrapped}, {"ECT b", raCrlf}});
  std::vector<TFountainColor*> colours;
  // Row 0 is scanned as "a SELECT b", so its second token starts at 2 and runs 6 cells into row 1;
  // its kind stays toAnk, but its colour is the reserved-word colour.
  EXPECT_EQ(Paint(0, Start(), &colours), (std::vector<TTok>{{toAnk, 0, 1}, {toAnk, 2, 6}}));
  EXPECT_EQ(colours.back(), &fountain->Colors().Reserve());

  const TRowAttributeData end0 = Out(0, Start());
  // The cut word is carried as toReserve, with the 3 cells of "ECT" still to come.
  EXPECT_EQ(end0.WrappedByte, toReserve);
  EXPECT_EQ(end0.Remain, 3);
  colours.clear();
  // Row 1 opens with those 3 cells as a toReserve token, then b at 4 in the plain colour.
  EXPECT_EQ(Paint(1, end0, &colours), (std::vector<TTok>{{toReserve, 0, 3}, {toAnk, 4, 1}}));
  EXPECT_EQ(colours.front(), &fountain->Colors().Reserve());
  EXPECT_EQ(colours.back(), &fountain->Colors().Ank());
  const TRowAttributeData end1 = Out(1, end0);
  // Row 1 ends with a line break and nothing cut, so nothing is carried on.
  EXPECT_EQ(end1.WrappedByte, 0);
  EXPECT_EQ(end1.Remain, 0);
}

TEST_F(RowState, TokensCutByAWrapContinueOnTheNextRow) {
  struct Case {
    const char* name;
    std::vector<TRowText> rows;
    int carried, remain, bracket;
    std::vector<TTok> next;  // tokens of row 1
  };
  const Case cases[] = {
      {"string", {{"x 'ab", raWrapped}, {"cd' y", raCrlf}}, toQuotation, 3, kNoBracket,
       {{toQuotation, 0, 3}, {toAnk, 4, 1}}},
      {"number", {{"12", raWrapped}, {"34.5 z", raCrlf}}, toFloat, 4, kNoBracket,
       {{toFloat, 0, 4}, {toAnk, 5, 1}}},
      {"comment continues by scanning", {{"a -- x", raWrapped}, {"yz", raCrlf}}, toComment, 0, kNoBracket,
       {{toComment, 0, 2}}},
      {"cut inside the right bracket", {{"/* a *", raWrapped}, {"/ b", raCrlf}}, toBracket, 1, 0,
       {{toBracket, 0, 1}, {toAnk, 2, 1}}},
      {"region closed in the next row", {{"/* a", raWrapped}, {"b */ c", raCrlf}}, 0, 0, 0,
       {{toBracket, 0, 4}, {toAnk, 5, 1}}},
      {"cut at a token boundary", {{"ab ", raWrapped}, {"cd", raCrlf}}, 0, 0, kNoBracket, {{toAnk, 0, 2}}},
      {"wide run", {{"かな", raWrapped}, {"かなx", raCrlf}}, toDBHira, 4, kNoBracket,
       {{toDBHira, 0, 4}, {toAnk, 4, 1}}},
  };
  for (const Case& c : cases) {
    // The rows are cleared so that each case starts at row 0.
    rows.Clear();
    SetRows(c.rows);
    const TRowAttributeData end0 = Out(0, Start());
    EXPECT_EQ(end0.WrappedByte, c.carried) << c.name;
    EXPECT_EQ(end0.Remain, c.remain) << c.name;
    EXPECT_EQ(end0.BracketIndex, c.bracket) << c.name;
    EXPECT_EQ(Paint(1, end0), c.next) << c.name;
  }
}

TEST_F(RowState, CommentRunningOnCoversTheWholeRow) {
  // A comment that starts on row 0 runs through two wrapped rows and ends at the line break after
  // d.
  SetRows({{"-- a", raWrapped}, {"bc", raWrapped}, {"d", raCrlf}, {"e", raCrlf}});
  TRowAttributeData state = Out(0, Start());
  EXPECT_EQ(state.WrappedByte, toComment);
  state = Out(1, state);
  EXPECT_EQ(state.WrappedByte, toComment) << "a wrapped row carries the comment on";
  // Row 2 is painted as a single comment token, although it has no comment marker of its own.
  EXPECT_EQ(Paint(2, state), (std::vector<TTok>{{toComment, 0, 1}}));
  state = Out(2, state);
  EXPECT_EQ(state.WrappedByte, 0) << "a line break ends it";
  // Row 3, after the line break, is plain text again.
  EXPECT_EQ(Paint(3, state), (std::vector<TTok>{{toAnk, 0, 1}}));
}

// The framework alone: no colours of its own.
class TPlainParser : public TFountainParser {
 public:
  using TFountainParser::TFountainParser;
  TFountainColor* TokenToFountainColor() override { return nullptr; }
};

class TPlainFountain : public TFountain {
 public:
  // Returns a factory that makes a TPlainParser bound to the given fountain.
  TFountainParserClass GetParserClass() override {
    return [](TFountain* f) -> std::unique_ptr<TFountainParser> { return std::make_unique<TPlainParser>(f); };
  }
};

TEST(FountainFramework, QuotedStringsContinueFromACarriedKind) {
  auto fountain = Make<TPlainFountain>();
  auto parser = fountain->CreateParser();
  TRowAttributeData state;
  state.BracketIndex = kNoBracket;
  // Starting inside a single-quoted string, "a''b'" is one token of 5 cells: the doubled quote
  // stays in the string and the quote at 4 closes it.
  state.WrappedByte = toSingleQuotation;
  EXPECT_EQ(Scan(*parser, "a''b' c", state), (std::vector<TTok>{{toSingleQuotation, 0, 5}, {toAnk, 6, 1}}));
  state.WrappedByte = toDoubleQuotation;
  // The same holds for a double-quoted string carried in: "x\"" is a token of 2 cells.
  EXPECT_EQ(Scan(*parser, "x\" y", state), (std::vector<TTok>{{toDoubleQuotation, 0, 2}, {toAnk, 3, 1}}));
  // With a default state the quotes are plain symbols, the blank at 3 makes no token, and the tab
  // is a toTab token at 4.
  EXPECT_EQ(Scan(*parser, "'a' \t", {}), (std::vector<TTok>{{toSymbol, 0, 1}, {toAnk, 1, 1}, {toSymbol, 2, 1}, {toTab, 4, 1}}))
      << "without a subclass a quote is a symbol";
}

TEST(FountainFramework, ReservedWordsAreFoundWithoutRegardToCase) {
  auto fountain = Make<TPlainFountain>();
  auto parser = fountain->CreateParser();
  const TCellString text = TCellString::FromUtf8("Select x");
  // The parser is placed on "Select" before the fountain holds any reserved words.
  parser->RowStateIn(text, {});
  parser->Next();
  EXPECT_FALSE(parser->IsReserveWord()) << "an empty list holds no word";
  // The list is set after the token was read; IsReserveWord consults it at the time of the call
  // and matches "Select" to "SELECT" without regard to case.
  fountain->SetReserveWordList({"WHERE", "SELECT", "FROM"});
  EXPECT_TRUE(parser->IsReserveWord());
  int kind = toAnk;
  // ReserveKind turns the kind into toReserve because the current token is a reserved word.
  parser->ReserveKind(kind);
  EXPECT_EQ(kind, toReserve);
  // The next token, x, is not in the list.
  parser->Next();
  EXPECT_FALSE(parser->IsReserveWord());
}

}  // namespace
