#include "standin/symfoware/session/insertshape.h"

#include <gtest/gtest.h>

#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/splices.h"

namespace {

struct ShapeCase {
  const char* sql;
  const char* shape;  // nullptr: no shape
  std::vector<symfoware::TShapedValue> values;
};

TEST(InsertShape, TakesOutTheLiteralsOfTheRowsOnly) {
  const ShapeCase cases[] = {
      {"INSERT INTO \"S\".\"T\" (\"A\", B) VALUES (1, 'x''y')", "INSERT INTO \"S\".\"T\" (\"A\", B) VALUES (?, ?)",
       {1LL, std::string("x'y")}},
      {"insert into T values (1, 'a'), (-2, ''),(007,'日本')", "insert into T values (?, ?), (-?, ?),(?,?)",
       {1LL, std::string("a"), 2LL, std::string(""), 7LL, std::string("日本")}},
      // A decimal is read through SQLite's own reading of its text; numbers
      // a bound value might not repeat stay written.
      // Numbers of every form SQLite reads as a double are bound as text it
      // reads alike; a hexadecimal, an integer past 64 bits and a number of
      // more digits than a double holds stay.
      {"INSERT INTO T VALUES (1.5, .5, 2., 1e5, 1e+5, 1E-5, -1.5e3, 0x1F, 9223372036854775808, 1234567890.1234567, "
       "1e5x, 1.2.3)",
       "INSERT INTO T VALUES (+CAST(? AS REAL), +CAST(? AS REAL), +CAST(? AS REAL), +CAST(? AS REAL), "
       "+CAST(? AS REAL), +CAST(? AS REAL), +CAST(? AS REAL), 0x1F, 9223372036854775808, 1234567890.1234567, 1e5x, "
       "1.2.3)",
       {symfoware::TShapedDecimal{"1.5"}, symfoware::TShapedDecimal{".5"}, symfoware::TShapedDecimal{"2."},
        symfoware::TShapedDecimal{"1e5"}, symfoware::TShapedDecimal{"1e+5"}, symfoware::TShapedDecimal{"1E-5"},
        symfoware::TShapedDecimal{"-1.5e3"}}},
      // A minus that is a decimal's sign goes with it: "-0.0" is a negative zero.
      {"INSERT INTO T VALUES (-1.5, 3 -2.25, 3 - -0.0,- 7.5)",
       "INSERT INTO T VALUES (+CAST(? AS REAL), ? -+CAST(? AS REAL), ? - +CAST(? AS REAL),+CAST(? AS REAL))",
       {symfoware::TShapedDecimal{"-1.5"}, 3LL, symfoware::TShapedDecimal{"2.25"}, 3LL,
        symfoware::TShapedDecimal{"-0.0"}, symfoware::TShapedDecimal{"-7.5"}}},
      // A zero another minus negates keeps the sign SQLite gives the literal.
      {"INSERT INTO T VALUES (-(0.0))", nullptr, {}},
      {"INSERT INTO T VALUES (1 -0e5)", nullptr, {}},
      {"INSERT INTO T VALUES (9223372036854775807, X'41', NULL, DEFAULT, CURRENT_DATE, 2 * (3 + 'a'))",
       "INSERT INTO T VALUES (?, X'41', ?, DEFAULT, CURRENT_DATE, ? * (? + ?))",
       {9223372036854775807LL, std::monostate(), 2LL, 3LL, std::string("a")}},
      {"  INSERT INTO T (A) VALUES\n ('a')  \n", "  INSERT INTO T (A) VALUES\n (?)  \n", {std::string("a")}},
      // Comments before the statement are no part of its shape.
      {"-- row 1\n/* x */ INSERT INTO T VALUES (1)", "\n INSERT INTO T VALUES (?)", {1LL}},
      {"/* a */ INSERT INTO T VALUES (1) /* b */", nullptr, {}},
      {"-- 'x\nINSERT INTO T VALUES ('a')", "\nINSERT INTO T VALUES (?)", {std::string("a")}},
      // A literal before VALUES is the statement's own.
      {"INSERT INTO T (\"'\") VALUES (1)", "INSERT INTO T (\"'\") VALUES (?)", {1LL}},
      // Not one INSERT of plain rows.
      {"INSERT INTO T SELECT 1", nullptr, {}},
      {"INSERT INTO T VALUES ((SELECT MAX(A) FROM T))", nullptr, {}},
      {"INSERT INTO T DEFAULT VALUES", nullptr, {}},
      {"INSERT INTO T VALUES (1) ON CONFLICT DO NOTHING", nullptr, {}},
      {"INSERT INTO T VALUES (1) RETURNING A", nullptr, {}},
      {"INSERT INTO T VALUES (1), 2", nullptr, {}},
      {"INSERT INTO T VALUES (1); DELETE FROM T", nullptr, {}},
      {"INSERT INTO T VALUES (1) -- one", nullptr, {}},
      {"INSERT INTO T VALUES (?, 1)", nullptr, {}},
      {"INSERT INTO T VALUES ('a", nullptr, {}},
      {"INSERT INTO T VALUES (1", nullptr, {}},
      {"INSERT INTO T (A, (B) VALUES (1)", nullptr, {}},
      {"INSERT INTO T VALUES", nullptr, {}},
      {"UPDATE T SET A = 1", nullptr, {}},
      {"WITH X AS (SELECT 1) INSERT INTO T VALUES (1)", nullptr, {}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::optional<symfoware::TInsertShape> shape = symfoware::InsertShape(c.sql);
    ASSERT_EQ(shape.has_value(), c.shape != nullptr);
    if (!shape) continue;
    EXPECT_EQ(shape->Text, c.shape);
    EXPECT_EQ(shape->Values, c.values);
  }
}

// The session shapes an INSERT from the tokens its reading gave the text
// it runs, spliced: the shape is the text's own, or none where the tokens
// are not the text's as it reads (two words glued by a splice).
TEST(InsertShape, FromASplicedTextsTokensAsFromTheText) {
  const struct {
    const char* sql;
    std::vector<symfoware::TSplice> splices;
    bool shaped;
  } cases[] = {
      {"INSERT INTO T (ID, B) VALUES (1.5, 'x')", {{30, 30, "FIT("}, {33, 33, ", 'T', 'ID')"}}, true},
      {"INSERT INTO T (ID, B) VALUES (-1.5e3, 2)", {{30, 30, "FIT("}, {36, 36, ")"}}, true},
      {"INSERT INTO T (ID, B) VALUES (1, 2)", {{12, 13, "\"T\""}, {30, 31, "'a'"}}, true},
      {"INSERT INTO T (ID, B) VALUES (1, 2)", {{30, 31, "7.25"}}, true},
      {"INSERT INTO T (ID, B) VALUES (1, 2)", {{28, 28, " /* c */ "}}, false},
      {"INSERT INTO T (ID, B) VALUES (1, 2)", {{17, 17, "X"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const symfoware::TSplicedText spliced = symfoware::Spliced(c.sql, symfoware::Tokens(c.sql), c.splices);
    const std::optional<symfoware::TInsertShape> text = symfoware::InsertShape(spliced.text);
    const std::optional<symfoware::TInsertShape> tokens = symfoware::InsertShape(spliced.text, spliced.tokens);
    ASSERT_EQ(tokens.has_value(), c.shaped) << spliced.text;
    if (!tokens) continue;
    ASSERT_TRUE(text.has_value()) << spliced.text;
    EXPECT_EQ(tokens->Text, text->Text);
    EXPECT_EQ(tokens->Values, text->Values);
    EXPECT_EQ(tokens->Negated, text->Negated);
  }
}

}  // namespace

namespace {

// INSERT shapes naming the same columns in any order or layout come out
// as one text, their holes following their columns; none where the order
// could change what the statement says.
TEST(InsertShape, ColumnsInOneOrderCarryTheirHolesWithThem) {
  const struct {
    const char* shape;
    const char* ordered;  // nullptr: none
    std::vector<size_t> order;
  } cases[] = {
      {"INSERT INTO B.T (QTY, ID, NAME) VALUES (?, +CAST(? AS REAL), ?)",
       "INSERT INTO B . T (ID, NAME, QTY) VALUES (+CAST(? AS REAL), ?, ?)", {1, 2, 0}},
      {"\n  INSERT   INTO B.T(ID,NAME ,QTY)VALUES(+CAST(? AS REAL),?,?)  ",
       "INSERT INTO B . T (ID, NAME, QTY) VALUES (+CAST(? AS REAL), ?, ?)", {0, 1, 2}},
      // A quoted name is read as SQLite reads it, its letters in either case.
      {"INSERT INTO T (\"b\"\"c\", A) VALUES (?, ?)", "INSERT INTO T (A, \"b\"\"c\") VALUES (?, ?)", {1, 0}},
      {"INSERT INTO \"S\".\"T\" (z, \"Y\") VALUES (?, ?)", "INSERT INTO \"S\" . \"T\" (\"Y\", z) VALUES (?, ?)", {1, 0}},
      // A column named twice, a value that is no hole, no column list, rows.
      {"INSERT INTO T (A, \"a\") VALUES (?, ?)", nullptr, {}},
      {"INSERT INTO T (B, A) VALUES (?, ? + 1)", nullptr, {}},
      {"INSERT INTO T (B, A) VALUES (?, X'41')", nullptr, {}},
      {"INSERT INTO T VALUES (?, ?)", nullptr, {}},
      {"INSERT INTO T (B, A) VALUES (?, ?), (?, ?)", nullptr, {}},
      {"INSERT INTO T (B, A, C) VALUES (?, ?)", nullptr, {}},
      {"UPDATE T SET A = ?1", nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    std::vector<size_t> order;
    const std::optional<std::string> ordered = symfoware::OrderedInsert(c.shape, order);
    ASSERT_EQ(ordered.has_value(), c.ordered != nullptr);
    if (!ordered) continue;
    EXPECT_EQ(*ordered, c.ordered);
    EXPECT_EQ(order, c.order);
  }
}

// A shape ordered from the code its making kept is ordered as from its
// text cut again: blanks, comments before it, quoted names, a literal or a
// name past the list, words glued to marks.
TEST(InsertShape, AShapeOrderedFromItsKeptCodeIsOrderedAsFromItsText) {
  for (const char* sql : {
           "INSERT INTO B.T (QTY, ID, NAME) VALUES (1, 2.5, 'a')",
           "-- c\n  INSERT\tINTO B.T(ID,NAME ,QTY)VALUES(1.5,'x',3)  ",
           "INSERT INTO \"S\".\"T\" (z, \"Y\"\"y\") VALUES (NULL, -1.5)",
           "INSERT INTO 'T' (B, A) VALUES (1, 2)",
           "INSERT INTO T (B, A) VALUES (1, 2), (3, 4)",
           "INSERT INTO T (A, \"a\") VALUES (1, 2)",
           "INSERT INTO T VALUES (1, 2)",
           "INSERT INTO T (B, A) VALUES (1, X'41')",
           "INSERT INTO T (B, A, C) VALUES (1, 2)",
       }) {
    SCOPED_TRACE(sql);
    const std::optional<symfoware::TInsertShape> shape = symfoware::InsertShape(sql);
    ASSERT_TRUE(shape.has_value());
    std::vector<size_t> kept, cut;
    const std::optional<std::string> fromKept = symfoware::OrderedInsert(shape->Text, kept, &*shape);
    EXPECT_EQ(fromKept, symfoware::OrderedInsert(shape->Text, cut));
    EXPECT_EQ(kept, cut);
  }
}

}  // namespace
