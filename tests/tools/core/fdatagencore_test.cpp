// The generator's rules: default and allowed kinds, the INSERT text and the
// values of each kind, drawn from a seeded random source.
#include "tools/core/fdatagencore.h"

#include "app/core/zarur.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

namespace {

// A fixed seed makes every Draw repeat its series. kDraws is large enough for the range tests to
// reach both ends.
constexpr uint64_t kSeed = 74;
constexpr int kDraws = 2000;

// Unlike the check test's helper, this one leaves TypeText unset.
TColParams Column(const std::string& name, const std::string& type, int length, int32_t kind) {
  TColParams col;
  col.ColumnName = name;
  col.TypeName = type;
  col.Length = length;
  col.Rule.Name = name;
  col.Rule.SetType = kind;
  return col;
}

// Each call starts a fresh source from kSeed, so two Draws of one column give the same values. The
// row index goes in as the row number, and a NULL is shown as "<NULL>".
std::vector<std::string> Draw(const TColParams& col, int count = kDraws) {
  TSeededRandom random(kSeed);
  TDataGenRowInput input;
  std::vector<std::string> values;
  for (int row = 0; row < count; ++row) {
    TDataGenValue value = ColumnValue(col, row, random, input, 0);
    values.push_back(value ? *value : std::string("<NULL>"));
  }
  return values;
}

// An IT code also needs radix and precision: 3 gives INTERVAL DAY, 7 gives YEAR(2) TO MONTH and 13
// gives MINUTE(4) TO SECOND. Radix 14 gives plain INTERVAL, and an unknown code gives an empty
// name.
TEST(DataGenRules, TypeNamesFromCatalogueCodes) {
  struct Case {
    std::string code;
    int radix, precision;
    std::string name;
  };
  for (const Case& c : std::vector<Case>{{"CH", 0, 0, "CHAR"},
                                         {"NV", 0, 0, "NCHAR VARYING"},
                                         {"DP", 0, 0, "DOUBLE PRECISION"},
                                         {"TM", 0, 0, "TIMESTAMP"},
                                         {"IT", 3, 2, "INTERVAL DAY"},
                                         {"IT", 7, 2, "INTERVAL YEAR(2) TO MONTH"},
                                         {"IT", 13, 4, "INTERVAL MINUTE(4) TO SECOND"},
                                         {"IT", 14, 2, "INTERVAL"},
                                         {"XX", 0, 0, ""}})
    EXPECT_EQ(DataGenTypeName(c.code, c.radix, c.precision), c.name) << c.code << c.radix;
}

// A NOT NULL column whose default is neither blank nor NULL (in any case, trimmed) gets a fixed
// rule. Key columns get a sequence from 1 by 1, filled with zeros only for CHAR. Date keys get a
// date-only sequence from now. A nullable DATE outside a key is the one case left unset.
TEST(DataGenRules, DefaultRulePerTypeKeyAndDefault) {
  const QDateTime now(QDate(2026, 12, 11), QTime(9, 30));
  struct Case {
    std::string type;
    bool notNull, inKey;
    std::string defaultText;
    int32_t kind;
    bool fill;
  };
  for (const Case& c : std::vector<Case>{{"CHAR", false, false, " \t\r\n", dgRandomString, false},
                                         {"INTEGER", true, false, "  5 ", dgFixed, false},
                                         // The catalogue's "NULL" is no default.
                                         {"INTEGER", true, false, " NULL", dgRandomNumber, false},
                                         {"CHAR", true, true, "null", dgSequence, true},
                                         {"CHAR", true, true, "", dgSequence, true},
                                         {"DECIMAL", true, true, "", dgSequence, false},
                                         {"TIMESTAMP", true, true, "", dgDateSequence, false},
                                         {"DATE", false, true, "", dgDateSequence, false},
                                         {"SMALLINT", true, false, "", dgRandomNumber, false},
                                         {"TIME", true, false, "", dgRandomDate, false},
                                         {"BLOB", true, false, "", dgRandomString, false},
                                         {"NCHAR VARYING", false, false, "", dgRandomString, false},
                                         {"INTEGER", false, false, "", dgRandomNumber, false},
                                         {"DECIMAL", false, false, "NULL", dgRandomNumber, false},
                                         {"DATE", false, false, "", dgNone, false}}) {
    TColParams col = Column("C", c.type, 0, dgNone);
    col.NotNull = c.notNull;
    col.DefaultText = c.defaultText;
    AssignDefaultRule(col, c.inKey, now);
    EXPECT_EQ(col.Rule.SetType, c.kind) << c.type << c.inKey << c.notNull;
    EXPECT_EQ(col.Rule.StrFull, c.fill) << c.type;
    // The fixed value is the default text exactly as the catalogue gave it, spaces included.
    if (c.kind == dgFixed) {
      EXPECT_EQ(col.Rule.Variable, std::vector<std::string>{c.defaultText});
    }
    if (c.kind == dgSequence) {
      // NumFrom and Marume are both 1, so the sequence counts 1, 2, 3.
      EXPECT_EQ(std::pair(col.Rule.NumFrom, col.Rule.Marume), std::pair(1.0, 1.0));
    }
    if (c.kind == dgDateSequence) {
      EXPECT_EQ(col.Rule.DateType, kDataGenDateOnly);
      EXPECT_EQ(col.Rule.DateFrom, now);
    }
  }
}

// A column's constraints give its default rule: a foreign key of it alone
// a link to the referenced column, an IN list a pick, comparisons with
// numbers joined by AND or a BETWEEN a range; keys, defaults and other
// conditions keep the rule they have.
TEST(DataGenRules, ConstraintsOfAColumnGiveItsDefaultRule) {
  // The first key spans PID alone and points at S2.P.ID. The second spans A and B together.
  const std::vector<TForeignKey> keys{{"", {"PID"}, "S2", "P", {"ID"}, "", "", "1"},
                                      {"", {"A", "B"}, "S2", "Q", {"X", "Y"}, "", "", "2"}};
  struct Case {
    const char* column;
    const char* type;
    int scale;
    std::string condition;
    bool inKey;
    int32_t kind;
    std::vector<std::string> values;  // a pick's values, or a range's from and to
  };
  // A key column keeps its sequence even under a foreign key. IN lists drop quotes, undo doubled
  // quotes and accept a quoted column name and lower-case in. A strict lower bound moves up one
  // unit, and an inclusive upper bound becomes an exclusive one a unit higher: > 0 AND <= 3 gives
  // 1 to 4. At scale 2 the unit is 0.01, so BETWEEN 1.5 AND 2 gives 2.01. A column comparison or
  // subquery sets no range.
  const Case cases[] = {
      {"PID", "INTEGER", 0, "", false, dgLink, {"S2", "P", "ID"}},
      {"PID", "INTEGER", 0, "", true, dgSequence, {}},
      {"A", "INTEGER", 0, "", false, dgRandomNumber, {"0", "0"}},  // one of two columns: no single link
      {"CODE", "CHAR", 0, "CODE IN ('A', 'it''s', 'C')", false, dgPick, {"A", "it's", "C"}},
      {"N", "INTEGER", 0, "\"N\" in (1, -2)", false, dgPick, {"1", "-2"}},
      {"N", "INTEGER", 0, "N > 0 AND N <= 3", false, dgRandomNumber, {"1", "4"}},
      {"N", "INTEGER", 0, "0 < N AND N < 10", false, dgRandomNumber, {"1", "10"}},
      {"N", "DECIMAL", 2, "N BETWEEN 1.5 AND 2", false, dgRandomNumber, {"1.5", "2.01"}},
      {"N", "INTEGER", 0, "N >= 5", false, dgRandomNumber, {"5", "0"}},
      {"N", "INTEGER", 0, "N > M", false, dgRandomNumber, {"0", "0"}},
      {"N", "INTEGER", 0, "N IN (SELECT X FROM T)", false, dgRandomNumber, {"0", "0"}},
      {"CODE", "CHAR", 0, "CODE > 5", false, dgRandomString, {}},
  };
  const QDateTime now(QDate(2026, 12, 11), QTime(9, 30));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.condition);
    TColParams col = Column(c.column, c.type, 0, dgNone);
    col.NotNull = true;
    col.Scale = c.scale;
    AssignDefaultRule(col, c.inKey, now);
    std::vector<TCheckConstraint> checks;
    if (!c.condition.empty()) checks.push_back({"", c.condition, "3"});
    // The hint is applied on top of the default rule. inKey is passed again so that a key column
    // keeps its sequence.
    ApplyConstraintHint(col, DataGenConstraintHint(col, keys, checks), c.inKey);
    EXPECT_EQ(col.Rule.SetType, c.kind);
    std::vector<std::string> values;
    if (c.kind == dgLink) values = {col.Rule.LinkOwner, col.Rule.LinkTable, col.Rule.LinkColumn};
    if (c.kind == dgPick) values = col.Rule.Variable;
    // Bounds are compared as DataGenNumberText output, so 2.01 is checked as text and not as a
    // binary double.
    if (c.kind == dgRandomNumber) values = {DataGenNumberText(col.Rule.NumFrom), DataGenNumberText(col.Rule.NumTo)};
    EXPECT_EQ(values, c.values);
  }
}

// None is offered only to nullable columns. BLOB and INTERVAL get only none, even when NOT NULL.
// Key columns lose random, pick and template. Parent appears only in parent mode. Date sequence
// appears for NOT NULL DATE and TIMESTAMP but not for TIME.
TEST(DataGenRules, AllowedKindsPerTypeKeyAndMode) {
  struct Case {
    std::string type;
    bool notNull, inKey, parent;
    std::vector<int32_t> kinds;
  };
  for (const Case& c : std::vector<Case>{
           {"BLOB", false, false, true, {dgNone}},
           {"INTERVAL DAY", true, false, false, {dgNone}},
           {"CHAR", false, false, false, {dgNone, dgSequence, dgFixed, dgRandomString, dgPick, dgTemplate, dgLink}},
           {"INTEGER", true, false, true, {dgSequence, dgFixed, dgRandomNumber, dgPick, dgTemplate, dgLink, dgParent}},
           {"INTEGER", true, true, false, {dgSequence, dgFixed, dgLink}},
           {"TIME", false, false, false, {dgNone, dgFixed, dgRandomDate, dgPick, dgTemplate, dgLink}},
           {"TIMESTAMP", true, true, true, {dgDateSequence, dgFixed, dgLink, dgParent}},
           {"DATE", true, false, false, {dgDateSequence, dgFixed, dgRandomDate, dgPick, dgTemplate, dgLink}}}) {
    TColParams col = Column("C", c.type, 0, dgNone);
    col.NotNull = c.notNull;
    EXPECT_EQ(AllowedKinds(col, c.inKey, c.parent), c.kinds) << c.type << c.inKey;
  }
  // DataGenRuleNames holds one name per kind up to dgParent and is indexed by the kind's value.
  EXPECT_EQ(DataGenRuleNames.size(), static_cast<size_t>(dgParent + 1));
  EXPECT_EQ(DataGenRuleNames[dgLink], "リンクテーブル値");
}

TEST(DataGenRules, InsertTextNumbersParametersByListPosition) {
  std::vector<TColParams> cols = {Column("A", "INTEGER", 0, dgSequence), Column("B", "CHAR", 5, dgNone),
                                  Column("C", "CHAR", 5, dgRandomString)};
  // Columns of kind none are left out. A parameter is named by the column's position in the list,
  // not by its count, so C becomes :COL2.
  EXPECT_EQ(BuildInsertSQL(cols, "S", "T", ""), "INSERT INTO \"S\".\"T\"(\"A\", \"C\") VALUES (:COL0, :COL2)");
  cols.push_back(Column("D\"q", "CHAR", 5, dgFixed));
  cols.back().Rule.Variable = {"  CURRENT_DATE", "+ 1,", ""};
  cols.push_back(Column("E", "CHAR", 5, dgPick));
  // A fixed value goes into the text as its joined expression. A given target such as TMP.X is
  // used exactly as written instead of the quoted schema and table.
  EXPECT_EQ(BuildInsertSQL(cols, "s\"1", "t", "TMP.X"),
            "INSERT INTO TMP.X(\"A\", \"C\", \"D\"\"q\", \"E\") VALUES (:COL0, :COL2, CURRENT_DATE + 1, :COL4)");
  EXPECT_EQ(BuildInsertSQL(cols, "s\"1", "t", "").substr(0, 23), "INSERT INTO \"s\"\"1\".\"t\"(");
  EXPECT_EQ(FixedExpressionText({" 'A'", "|| 'B',  "}), "'A' || 'B'");

  // Each parameter column sets one value, in list order, NULL included.
  cols[0].Rule.NumFrom = 1;
  // A NULL ratio of 100 makes C's value always NULL.
  cols[2].Rule.NullPar = 100;
  TSeededRandom random(kSeed);
  // One value for each parameter column, A, C and E. Fixed and none columns add no value.
  const std::vector<TDataGenValue> row = RowValues(cols, 0, random, TDataGenRowInput{});
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0], "1");
  EXPECT_EQ(row[1], std::nullopt);
  EXPECT_EQ(row[2], std::nullopt) << "an empty pick list gives NULL";
}

// Fill pads with zeros to the column length, and a flagged prefix takes part of that length. An
// unflagged prefix is ignored. For CHAR VARYING, あ takes 2 of 6 columns, leaving 4 digits. NCHAR
// counts characters and uses full-width digits. A number longer than the column is not cut: 99,
// 100, 101.
TEST(DataGenRules, Sequences) {
  struct Case {
    std::string type;
    int length;
    double from, increment;
    bool fill, prefixed;
    std::string prefix;
    std::vector<std::string> values;
  };
  for (const Case& c : std::vector<Case>{
           {"CHAR", 5, 1, 1, true, false, "", {"00001", "00002", "00003"}},
           {"CHAR", 5, 1, 1, true, true, "A", {"A0001", "A0002", "A0003"}},
           {"CHAR", 5, 1, 1, true, false, "A", {"00001", "00002", "00003"}},
           {"CHAR VARYING", 6, 1, 1, true, true, "あ", {"あ0001", "あ0002", "あ0003"}},
           {"NCHAR", 4, 1, 1, true, false, "", {"０００１", "０００２", "０００３"}},
           {"NCHAR", 4, 1, 1, true, true, "あ", {"あ００１", "あ００２", "あ００３"}},
           {"INTEGER", 0, 10, 5, false, true, "X", {"X10", "X15", "X20"}},
           {"DECIMAL", 0, 0.5, 0.25, false, false, "", {"0.5", "0.75", "1"}},
           {"CHAR", 2, 99, 1, true, false, "", {"99", "100", "101"}}}) {
    TColParams col = Column("C", c.type, c.length, dgSequence);
    col.Rule.NumFrom = c.from;
    col.Rule.Marume = c.increment;
    col.Rule.StrFull = c.fill;
    col.Rule.FlgPrefix = c.prefixed;
    col.Rule.StrPrefix = c.prefix;
    EXPECT_EQ(Draw(col, 3), c.values) << c.type << c.prefix;
  }
}

TEST(DataGenRules, DateSequences) {
  TColParams col = Column("D", "TIMESTAMP", 0, dgDateSequence);
  col.Rule.DateFrom = QDateTime(QDate(2026, 12, 30), QTime(13, 1));
  col.Rule.DateType = kDataGenDateOnly;
  // Date-only rows step one day at midnight and cross the year end: rows 0, 1 and 2 fall on 12-30,
  // 12-31 and 01-01.
  EXPECT_EQ(Draw(col, 3), (std::vector<std::string>{"2026-12-30 00:00:00", "2026-12-31 00:00:00",
                                                    "2027-01-01 00:00:00"}));
  col.Rule.DateType = 0;
  // With DateType 0, each of the 50 TIMESTAMP rows stays on the start day and only its time part
  // is checked.
  for (const std::string& value : Draw(col, 50))
    EXPECT_TRUE(std::regex_match(value, std::regex("2026-12-30 \\d\\d:\\d\\d:\\d\\d"))) << value;
  col.TypeName = "DATE";
  TSeededRandom random(kSeed);
  TDataGenRowInput input;
  input.ShortDateFormat = "yyyy/MM/dd";
  // For a DATE column, row 2 falls two days on and is written in ShortDateFormat.
  EXPECT_EQ(ColumnValue(col, 2, random, input, 0), "2027/01/01");
}

// from, to and unit go into the rule. low, high and step are the expected smallest value, largest
// value and grid.
struct NumberCase {
  std::string type;
  int length;
  double from, to, unit;
  double low, high, step;
};

// to is exclusive, so 10 to 20 gives 10 to 19. A unit of 0 or 1e-20 on an INTEGER acts as 1. Unit
// 5 gives multiples of 5 up to 95. Every value must sit a whole number of steps above low, and the
// 2000 draws must hit both low and high.
TEST(DataGenRules, RandomNumbersStayInRangeAndSteps) {
  for (const NumberCase& c : std::vector<NumberCase>{{"INTEGER", 0, 10, 20, 0, 10, 19, 1},
                                                     {"INTEGER", 0, 0, 100, 5, 0, 95, 5},
                                                     {"DECIMAL", 0, 0, 100, 0.5, 0, 99.5, 0.5},
                                                     {"INTEGER", 0, -5, 5, 0, -5, 4, 1},
                                                     {"INTEGER", 0, 0, 100, 1e-20, 0, 99, 1}}) {
    TColParams col = Column("N", c.type, c.length, dgRandomNumber);
    col.Rule.NumFrom = c.from;
    col.Rule.NumTo = c.to;
    col.Rule.Marume = c.unit;
    std::set<double> seen;
    for (const std::string& text : Draw(col)) {
      const double value = std::stod(text);
      EXPECT_GE(value, c.low) << text;
      EXPECT_LE(value, c.high) << text;
      const double steps = (value - c.low) / c.step;
      EXPECT_EQ(steps, std::floor(steps)) << text << " unit " << c.unit;
      seen.insert(value);
    }
    EXPECT_TRUE(seen.count(c.low) && seen.count(c.high)) << "whole range covered, unit " << c.unit;
  }
}

// With no bounds, a DECIMAL draws fractions of 1 to 4 digits.
TEST(DataGenRules, RandomNumbersWithoutBounds) {
  TColParams decimal = Column("N", "DECIMAL", 0, dgRandomNumber);
  size_t longestFraction = 0;
  for (const std::string& text : Draw(decimal)) {
    const size_t point = text.find('.');
    if (point != std::string::npos) longestFraction = std::max(longestFraction, text.size() - point - 1);
  }
  EXPECT_GE(longestFraction, 1u);
  EXPECT_LE(longestFraction, 4u);

  // Lengths of 10 and more go past 32 bits and stay below 10^length.
  TColParams wide = Column("N", "INTEGER", 12, dgRandomNumber);
  double largest = 0;
  for (const std::string& text : Draw(wide)) largest = std::max(largest, std::stod(text));
  EXPECT_GT(largest, 2147483647.0);
  EXPECT_LT(largest, 1e12);
}

// A NOT NULL numeric column's default rule draws only what its type holds,
// the whole of it from 0 on.
TEST(DataGenRules, RandomNumbersWithoutBoundsStayWithinTheColumnsType) {
  const struct {
    const char* type;
    int precision, scale;
    double above;
    size_t decimals;
  } cases[] = {
      {"SMALLINT", 0, 0, 32768, 0},  {"INTEGER", 10, 0, 2147483648.0, 0}, {"DECIMAL", 5, 2, 1000, 2},
      {"NUMERIC", 3, 0, 1000, 0},    {"DECIMAL", 2, 2, 1, 2},
  };
  // 20000 rows make it near certain that the top 1% of each range is drawn.
  constexpr int kRows = 20000;
  for (const auto& c : cases) {
    TColParams col = Column("N", c.type, 0, dgNone);
    col.NotNull = true;
    col.Precision = c.precision;
    col.Scale = c.scale;
    // An empty QDateTime is enough here, since no date rule is expected.
    AssignDefaultRule(col, false, QDateTime());
    ASSERT_EQ(col.Rule.SetType, dgRandomNumber) << c.type;
    double largest = 0;
    size_t longestFraction = 0;
    for (const std::string& text : Draw(col, kRows)) {
      const double value = std::stod(text);
      ASSERT_GE(value, 0) << c.type << " " << text;
      ASSERT_LT(value, c.above) << c.type << " " << text;
      largest = std::max(largest, value);
      const size_t point = text.find('.');
      if (point != std::string::npos) longestFraction = std::max(longestFraction, text.size() - point - 1);
    }
    // above is the exclusive limit: 2^31 for precision 10, 1000 for DECIMAL(5,2) and NUMERIC(3,0),
    // 1 for DECIMAL(2,2). The fraction length must equal the scale exactly.
    EXPECT_GE(largest, c.above * 0.99) << c.type << ": the type's whole range is drawn";
    EXPECT_EQ(longestFraction, c.decimals) << c.type;
  }
}

// Units and bounds of any size are plain decimals: "1e-05" or "1e+15"
// would not read back in the window's number boxes.
TEST(DataGenRules, NumbersAreWrittenWithoutExponents) {
  const struct {
    double value;
    const char* text;
  } texts[] = {{0.00001, "0.00001"}, {1e15, "1000000000000000"}, {2e15, "2000000000000000"},
               {-1.5e-7, "-0.00000015"}, {0.1 + 0.2, "0.3"}, {123, "123"}};
  // 0.1 + 0.2 is written 0.3, so the binary rounding noise does not show in the text.
  for (const auto& t : texts) EXPECT_EQ(DataGenNumberText(t.value), t.text) << t.value;

  TColParams col = Column("N", "DOUBLE PRECISION", 0, dgRandomNumber);
  col.Rule.NumFrom = 1e15;
  col.Rule.NumTo = 2e15;
  col.Rule.Marume = 0.00001;
  std::set<std::string> seen;
  // 200 draws between 1e15 and 2e15 in steps of 0.00001 must all be written without an exponent,
  // stay within range and not all be the same value.
  for (const std::string& text : Draw(col, kDraws / 10)) {
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    const double value = std::stod(text);
    EXPECT_GE(value, 1e15) << text;
    EXPECT_LT(value, 2e15) << text;
    seen.insert(text);
  }
  EXPECT_GT(seen.size(), 1u) << "not one value for every row";
}

// With fill the string takes the full length, and without it 1 up to the length. StrDigit "3" caps
// the digits at 3. A URL's middle holds 10 letters at length 20 with fill, and 3 at length 5.
TEST(DataGenRules, RandomStringShapes) {
  struct Case {
    int32_t kind;
    std::string type;
    int length;
    bool fill;
    std::string greatest;
    std::string pattern;
  };
  for (const Case& c : std::vector<Case>{
           {dsLetters, "CHAR", 10, false, "", "[A-Z]{1,10}"},
           {dsLetters, "CHAR", 10, true, "", "[A-Z]{10}"},
           {dsDigits, "CHAR", 10, false, "3", "[0-9]{1,3}"},
           {dsAlphaNumerics, "CHAR VARYING", 8, true, "", "[0-9A-Z]{8}"},
           {dsUrl, "CHAR", 20, true, "", "www\\.[a-z]{10}\\.(com|co\\.jp|ne\\.jp|ac\\.jp|jp|net)"},
           {dsUrl, "CHAR", 5, false, "", "www\\.[a-z]{3}\\.(com|co\\.jp|ne\\.jp|ac\\.jp|jp|net)"},
           {dsMail, "CHAR", 30, true, "", "[a-z]+@[a-z]+\\.(com|co\\.jp|ne\\.jp|ac\\.jp|jp|net)"},
           {dsTelephone, "CHAR", 20, false, "",
            "0[346]-\\d{4}-\\d{4}|0\\d{2}-\\d{3}-\\d{4}|0\\d{3}-\\d{2}-\\d{4}"},
           {dsPostal, "CHAR", 8, false, "", "\\d{3}-\\d{4}"}}) {
    TColParams col = Column("S", c.type, c.length, dgRandomString);
    col.Rule.StrType = c.kind;
    col.Rule.StrFull = c.fill;
    col.Rule.StrDigit = c.greatest;
    for (const std::string& value : Draw(col, 300))
      ASSERT_TRUE(std::regex_match(value, std::regex(c.pattern))) << c.kind << ": " << value;
  }
  // A mail address of 4 drawn letters repeats one beside the "@": 5 letters
  // and the "@" before its ending.
  TColParams mail = Column("S", "CHAR", 14, dgRandomString);
  mail.Rule.StrType = dsMail;
  mail.Rule.StrFull = true;
  // Length 14 with fill puts the first dot at offset 6, after the 6 characters of the name, "@"
  // and domain start.
  for (const std::string& value : Draw(mail, 50)) EXPECT_EQ(value.find('.'), 6u) << value;

  // Full-width: half the count, in characters of the full-width table.
  TColParams wide = Column("S", "NCHAR", 10, dgRandomString);
  wide.Rule.StrType = dsFullWidth;
  wide.Rule.StrFull = true;
  for (const std::string& value : Draw(wide, 50)) {
    // QString size counts UTF-16 units, so 5 full-width characters give 5 here and a display width
    // of 10.
    EXPECT_EQ(QString::fromStdString(value).size(), 5) << value;
    EXPECT_EQ(DisplayWidth(value), 10) << value;
  }
  // An NCHAR column gets letters mapped to full width.
  TColParams national = Column("S", "NCHAR", 4, dgRandomString);
  // The default string kind on an NCHAR(4) column fills 8 display columns, all in full width.
  national.Rule.StrFull = true;
  for (const std::string& value : Draw(national, 20)) EXPECT_EQ(DisplayWidth(value), 8) << value;
}

TEST(DataGenRules, RandomDatesAndTimes) {
  TColParams day = Column("D", "DATE", 0, dgRandomDate);
  day.Rule.DateFrom = QDateTime(QDate(2026, 3, 1), QTime(15, 0));
  day.Rule.DateTo = QDateTime(QDate(2026, 3, 1), QTime(18, 0));
  // A range within one day gives only that day, written as yyyy/MM/dd for a DATE.
  for (const std::string& value : Draw(day, 100)) EXPECT_EQ(value, "2026/03/01");
  day.Rule.DateTo = QDateTime(QDate(2026, 3, 4), QTime(0, 0));
  std::set<std::string> days;
  for (const std::string& value : Draw(day, 200)) days.insert(value);
  EXPECT_EQ(days, (std::set<std::string>{"2026/03/01", "2026/03/02", "2026/03/03"})) << "the last day is never drawn";

  TColParams stamp = Column("T", "TIMESTAMP", 0, dgRandomDate);
  stamp.Rule.DateFrom = day.Rule.DateFrom;
  stamp.Rule.DateTo = day.Rule.DateFrom;
  stamp.Rule.DateType = kDataGenDateOnly;
  // From equal to to, with date only, gives that day at midnight.
  for (const std::string& value : Draw(stamp, 20)) EXPECT_EQ(value, "2026-03-01 00:00:00");

  TColParams time = Column("T", "TIME", 0, dgRandomDate);
  bool shortPart = false;
  for (const std::string& value : Draw(time, 200)) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(value, parts, std::regex("(\\d{1,2}):(\\d{1,2}):(\\d{1,2})"))) << value;
    EXPECT_LT(std::stoi(parts[1]), 24);
    EXPECT_LT(std::stoi(parts[2]), 60);
    for (int i = 1; i <= 3; ++i) {
      // Time parts have no leading zeros, so a two-digit part may not start with 0. The draws must
      // also show at least one one-digit part.
      EXPECT_NE(parts[i].str().front() == '0' && parts[i].length() == 2, true) << "no leading zeros: " << value;
      shortPart = shortPart || parts[i].length() == 1;
    }
  }
  EXPECT_TRUE(shortPart);
  time.Rule.DateType = kDataGenDateOnly;
  // Date only on a TIME gives midnight written with two digits per part.
  EXPECT_EQ(Draw(time, 1), std::vector<std::string>{"00:00:00"});
}

TEST(DataGenRules, PicksTemplatesLinksAndNullRatios) {
  TColParams pick = Column("P", "CHAR", 5, dgPick);
  pick.Rule.Variable = {"A", "B", "C"};
  std::set<std::string> picked;
  for (const std::string& value : Draw(pick, 100)) picked.insert(value);
  // 100 draws must reach every pick value.
  EXPECT_EQ(picked, (std::set<std::string>{"A", "B", "C"}));

  TColParams words = Column("W", "CHAR", 7, dgTemplate);
  words.Words1 = {"東京", "大阪"};
  words.Words2 = {"支店", "本社"};
  words.Rule.TempSep = "-";
  // The template writes a Words1 word, TempSep and a Words2 word, cut to 7 columns: 東京 plus -
  // takes 5 columns, so only 支 of 支店 fits.
  for (const std::string& value : Draw(words, 30))
    EXPECT_TRUE(std::regex_match(value, std::regex("(東京|大阪)-(支|本)"))) << "cut at 7 columns: " << value;
  words.Words1.clear();
  // With Words1 empty, only a Words2 word is written, with no separator.
  for (const std::string& value : Draw(words, 10)) EXPECT_TRUE(value == "支店" || value == "本社") << value;

  TColParams link = Column("L", "TIMESTAMP", 0, dgLink);
  TSeededRandom random(kSeed);
  TDataGenRowInput input;
  input.LinkValues = {std::nullopt};
  // A link value of nullopt becomes NULL.
  EXPECT_EQ(ColumnValue(link, 0, random, input, 0), std::nullopt) << "a link table with no rows";
  input.LinkValues = {std::string("2026/01/02 03:04:05")};
  // A TIMESTAMP link's slashes are written as dashes.
  EXPECT_EQ(ColumnValue(link, 0, random, input, 0), "2026-01-02 03:04:05");
  input.LinkValues = {std::string("tomorrow")};
  // A link text that cannot be read as a timestamp throws runtime_error.
  EXPECT_THROW(ColumnValue(link, 0, random, input, 0), std::runtime_error);

  TColParams parent = Column("P", "INTEGER", 0, dgParent);
  parent.Rule.LinkColumn = "ID";
  input.ParentColumns = {"NAME", "ID"};
  input.ParentRow = {std::string("x"), std::string("42")};
  // The parent value is taken from ParentRow at the position of LinkColumn in ParentColumns. ID is
  // at index 1, giving 42, whatever the row number.
  EXPECT_EQ(ColumnValue(parent, 3, random, input, 0), "42");

  TColParams seq = Column("N", "INTEGER", 0, dgSequence);
  seq.Rule.Marume = 1;
  seq.Rule.NullPar = 100;
  for (const std::string& value : Draw(seq, 100)) EXPECT_EQ(value, "<NULL>");
  seq.Rule.NullPar = 0;
  for (const std::string& value : Draw(seq, 100)) EXPECT_NE(value, "<NULL>");
  seq.Rule.NullPar = 30;
  const auto values = Draw(seq);
  const auto nulls = std::count(values.begin(), values.end(), "<NULL>");
  // A ratio of 30 must land between 400 and 800 NULLs out of 2000 draws, 20% to 40%.
  EXPECT_GT(nulls, kDraws / 5);
  EXPECT_LT(nulls, kDraws * 2 / 5);
}

TEST(DataGenRules, LinkQueriesOnePerLinkTable) {
  std::vector<TColParams> cols = {Column("A", "CHAR", 5, dgLink), Column("B", "CHAR", 5, dgSequence),
                                  Column("C", "CHAR", 5, dgLink), Column("D", "CHAR", 5, dgLink)};
  cols[0].Rule.LinkOwner = "S";
  cols[0].Rule.LinkTable = "M";
  cols[0].Rule.LinkColumn = "X";
  cols[2].Rule.LinkOwner = " ";
  cols[2].Rule.LinkTable = "m";
  cols[2].Rule.LinkColumn = "Y";
  cols[3].Rule.LinkOwner = "S";
  cols[3].Rule.LinkTable = "M";
  cols[3].Rule.LinkColumn = "Z";
  // One SELECT per owner and table, in the order each table is first seen, naming its link columns
  // in list order. A blank owner leaves the table alone, and the lower-case m is quoted.
  EXPECT_EQ(BuildLinkQueries(cols), (std::vector<std::string>{"SELECT X, Z FROM S.M", "SELECT Y FROM \"m\""}));
  // The index pair gives the query and the field position within it. D is the second field of
  // query 0.
  EXPECT_EQ(std::pair(cols[3].LinkQueryIndex, cols[3].LinkFieldIndex), std::pair(0, 1));
  EXPECT_EQ(std::pair(cols[2].LinkQueryIndex, cols[2].LinkFieldIndex), std::pair(1, 0));
  // A column that is not a link keeps -1.
  EXPECT_EQ(cols[1].LinkQueryIndex, -1);
}

TEST(DataGenRules, TemplateWordsLoadFromTheSharedFolder) {
  QTemporaryDir share;
  ASSERT_TRUE(QDir(share.path()).mkpath("DATAGEN"));
  QFile file(share.path() + "/DATAGEN/city.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("東京\r\n大阪\r\n");
  file.close();
  std::vector<TColParams> cols = {Column("W", "CHAR", 10, dgTemplate), Column("X", "CHAR", 10, dgPick)};
  cols[0].Rule.Temp1 = "city";
  cols[0].Rule.Temp2 = "missing";
  cols[0].Words2 = {"kept"};
  cols[1].Rule.Temp1 = "city";
  // Reads DATAGEN/<Temp1>.txt under the given folder into Words1, one word per line with CRLF
  // removed. A missing Temp2 file leaves Words2 as it was. A pick column is not loaded, even
  // though it names a file.
  LoadTemplateWords(cols, share.path().toStdString() + "/");
  EXPECT_EQ(cols[0].Words1, (std::vector<std::string>{"東京", "大阪"}));
  EXPECT_EQ(cols[0].Words2, std::vector<std::string>{"kept"});
  EXPECT_TRUE(cols[1].Words1.empty());
}

TEST(DataGenRules, FullWidthMappingAndSeededRepeat) {
  EXPECT_EQ(ToFullWidth("A1 z~"), "Ａ１　ｚ～");
  EXPECT_EQ(ToFullWidth("あ"), "あ");
  // Half-width katakana with a voicing mark become one full-width character each. - and ｰ map to
  // different characters.
  EXPECT_EQ(ToFullWidth("ｶﾞｷﾞﾊﾟ-ｰ｡"), "ガギパ－ー。");
  // 600 letters would take 1200 columns; the output is cut at 1024.
  EXPECT_EQ(DisplayWidth(ToFullWidth(std::string(600, 'A'))), 1024) << "cut at 1024 columns";
  TSeededRandom random(kSeed);
  // Next(0) returns 0.
  EXPECT_EQ(random.Next(0), 0);
  TColParams col = Column("S", "CHAR", 12, dgRandomString);
  EXPECT_EQ(Draw(col, 20), Draw(col, 20)) << "one seed, one series";
}

}  // namespace
