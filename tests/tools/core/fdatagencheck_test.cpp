// Around the generator's rules: the column record from its catalogue row,
// the column list's summaries, the checks before a run and the test run's
// temporary table.
#include "tools/core/fdatagencheck.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// Copies the name into both the column and its rule, and the type into both TypeName and TypeText.
// Every other field keeps its default.
TColParams TypedColumn(const std::string& name, const std::string& type, int length, int32_t kind) {
  TColParams col;
  col.ColumnName = name;
  col.TypeName = type;
  col.TypeText = type;
  col.Length = length;
  col.Rule.Name = name;
  col.Rule.SetType = kind;
  return col;
}

// A QVariant that has the QString type but no value, standing for a NULL cell of the catalogue
// row.
QVariant Null() { return QVariant(QMetaType::fromType<QString>()); }

// Row order as the cases use it: name, type code, nullable flag ("NO" gives NotNull), length,
// precision, scale, a seventh value and the default. TypeText is built from the code: CH with
// length 5 gives CHAR(5), and DE with 11 and 2 gives DECIMAL(11,2). With 10 in the seventh place,
// the IT row reads INTERVAL DAY(2) TO SECOND. A NULL length or scale becomes 0.
TEST(DataGenCheck, ColumnRecordsFromCatalogueRows) {
  struct Case {
    std::vector<QVariant> row;
    std::string name;
    std::string typeText;
    int length;
    bool notNull;
    std::string defaultText;
    int precision = 0;
    int scale = 0;
  } cases[] = {
      {{"CODE", "CH", "NO", 5, Null(), Null(), Null(), Null()}, "CODE", "CHAR(5)", 5, true, ""},
      {{"AMOUNT", "DE", "YES", Null(), 11, 2, Null(), "0"}, "AMOUNT", "DECIMAL(11,2)", 0, false, "0", 11, 2},
      {{"N", "IN", "YES", Null(), 10, 0, Null(), Null()}, "N", "INTEGER", 0, false, "", 10, 0},
      {{"SPAN", "IT", "YES", Null(), 2, Null(), 10, Null()}, "SPAN", "INTERVAL DAY(2) TO SECOND", 0, false, "", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TColParams> col = DataGenColumnFromRow(c.row);
    // ASSERT ends the whole test rather than dereference an empty optional in the checks below.
    ASSERT_TRUE(col);
    EXPECT_EQ(col->ColumnName, c.name);
    EXPECT_EQ(col->Rule.Name, c.name);
    EXPECT_EQ(col->TypeText, c.typeText);
    EXPECT_EQ(col->Length, c.length);
    EXPECT_EQ(col->NotNull, c.notNull);
    EXPECT_EQ(col->DefaultText, c.defaultText);
    EXPECT_EQ(col->Precision, c.precision);
    EXPECT_EQ(col->Scale, c.scale);
    EXPECT_EQ(col->Rule.SetType, dgNone) << "rules start cleared";
  }
  // A table without columns gives one row of NULLs through its outer join.
  EXPECT_FALSE(DataGenColumnFromRow({Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null()}));
}

TEST(DataGenCheck, SummariesAsTheColumnListShowsThem) {
  // Builds a CHAR(10) column of the given kind and lets set fill its rule.
  const auto with = [](int32_t kind, auto set) {
    TColParams col = TypedColumn("C", "CHAR", 10, kind);
    set(col.Rule);
    return col;
  };
  struct Case {
    TColParams col;
    std::string summary;
  } cases[] = {
      {with(dgSequence, [](TDataGenColumn& r) { r.NumFrom = 1; r.Marume = 1; }), "1～0(1)"},
      {with(dgSequence, [](TDataGenColumn& r) { r.FlgPrefix = true; r.StrPrefix = "A"; r.Marume = 2; }), "A + (2)"},
      {with(dgRandomNumber, [](TDataGenColumn& r) { r.NumFrom = 10; r.NumTo = 20; r.Marume = 0.5; r.NullPar = 30; }),
       "10～20(0.5) NULL30%"},
      {with(dgRandomString, [](TDataGenColumn& r) { r.StrType = dsMail; }), "メールアドレス"},
      {with(dgRandomString, [](TDataGenColumn& r) { r.StrType = -1; }), ""},
      {with(dgRandomDate, [](TDataGenColumn& r) { r.DateType = kDataGenDateOnly; }), "日付のみ ( 時刻は 0 時固定 )"},
      {with(dgPick, [](TDataGenColumn& r) { r.Variable = {" A", "B", ""}; }), "A,B"},
      {with(dgFixed, [](TDataGenColumn& r) { r.Variable = {"'X'", "|| 'Y',"}; }), "'X' || 'Y'"},
      {with(dgTemplate, [](TDataGenColumn& r) { r.Temp2 = "名"; }), "名"},
      {with(dgLink, [](TDataGenColumn& r) { r.LinkOwner = "S"; r.LinkTable = "T"; r.LinkColumn = "C"; }), "S.T.C"},
      {with(dgLink, [](TDataGenColumn& r) { r.LinkColumn = "C"; }), "C"},
      {with(dgParent, [](TDataGenColumn& r) { r.LinkColumn = "P"; r.NullPar = 100; }), "P NULL100%"},
  };
  // The summary text doubles as the failure message, naming the case that broke.
  for (const Case& c : cases) EXPECT_EQ(ColumnRuleSummary(c.col), c.summary) << c.summary;
}

// Settings are checked before columns: count, then parent table and child count in mode 1. Next
// comes the "all unset" check, then each column in list order with its index. fixedWorks records
// every expression handed to it.
TEST(DataGenCheck, InputCheckStopsAtTheFirstProblemInItsOrder) {
  TDataGenDocument normal;
  normal.Count = 10;
  TDataGenDocument dependent;
  dependent.Mode = 1;
  dependent.MastOwner = "S";
  dependent.MastTable = "P";
  dependent.CountF = 1;
  dependent.CountT = 3;
  // A CHAR column of length 4 by default, so the length and size cases below measure against 4.
  const auto column = [](int32_t kind, auto set, int length = 4) {
    TColParams col = TypedColumn("C", "CHAR", length, kind);
    set(col.Rule);
    return col;
  };
  // A column with precision and scale set, for the type-range cases. Its length stays 0.
  const auto typed = [](const char* type, int precision, int scale, int32_t kind, auto set) {
    TColParams col = TypedColumn("C", type, 0, kind);
    col.Precision = precision;
    col.Scale = scale;
    set(col.Rule);
    return col;
  };
  const auto nothing = [](TDataGenColumn&) {};
  std::vector<std::string> tried;
  const auto fixedWorks = [&tried](const std::string& expression) {
    tried.push_back(expression);
    return expression != "BAD";
  };
  struct Case {
    std::string name;
    TDataGenDocument settings;
    std::vector<TColParams> cols;
    std::optional<TDataGenProblem> problem;
  } cases[] = {
      {"no count", TDataGenDocument{}, {column(dgPick, nothing)},
       TDataGenProblem{"作成件数を入力して下さい。", TDataGenFocus::Count, -1}},
      {"no parent", TDataGenDocument{1, 0, "S", "", 1, 1, {}}, {},
       TDataGenProblem{"親テーブルを指定して下さい。", TDataGenFocus::MasterTable, -1}},
      {"no child count", TDataGenDocument{1, 0, "S", "P", 0, 1, {}}, {},
       TDataGenProblem{"作成件数を入力して下さい。", TDataGenFocus::ChildCount, -1}},
      {"all unset", normal, {TypedColumn("A", "CHAR", 1, dgNone)},
       TDataGenProblem{"いずれかの項目に設定値を指定して下さい。", TDataGenFocus::ColumnList, -1}},
      {"from too large", normal,
       {TypedColumn("A", "CHAR", 1, dgNone), column(dgSequence, [](TDataGenColumn& r) { r.NumFrom = 10001; r.Marume = 1; })},
       TDataGenProblem{"開始値の値が大きすぎます。", TDataGenFocus::Column, 1}},
      {"to too large", normal, {column(dgRandomNumber, [](TDataGenColumn& r) { r.NumTo = 10001; })},
       TDataGenProblem{"終了値の値が大きすぎます。", TDataGenFocus::Column, 0}},
      {"from below a SMALLINT", normal,
       {typed("SMALLINT", 0, 0, dgRandomNumber, [](TDataGenColumn& r) { r.NumFrom = -32769; })},
       TDataGenProblem{kFromBelowType, TDataGenFocus::Column, 0}},
      {"to beyond a SMALLINT", normal,
       {typed("SMALLINT", 0, 0, dgRandomNumber, [](TDataGenColumn& r) { r.NumTo = 32769; })},
       TDataGenProblem{kToAboveType, TDataGenFocus::Column, 0}},
      {"to just beyond the last SMALLINT (never drawn)", normal,
       {typed("SMALLINT", 0, 0, dgRandomNumber, [](TDataGenColumn& r) { r.NumFrom = -32768; r.NumTo = 32768; })},
       std::nullopt},
      {"sequence from beyond an INTEGER", normal,
       {typed("INTEGER", 0, 0, dgSequence, [](TDataGenColumn& r) { r.NumFrom = 2147483648.0; r.Marume = 1; })},
       TDataGenProblem{kFromAboveType, TDataGenFocus::Column, 0}},
      {"to beyond a DECIMAL(5,2)", normal,
       {typed("DECIMAL", 5, 2, dgRandomNumber, [](TDataGenColumn& r) { r.NumTo = 1000.5; })},
       TDataGenProblem{kToAboveType, TDataGenFocus::Column, 0}},
      {"from below a DECIMAL(5,2)", normal,
       {typed("NUMERIC", 5, 2, dgRandomNumber, [](TDataGenColumn& r) { r.NumFrom = -1000; })},
       TDataGenProblem{kFromBelowType, TDataGenFocus::Column, 0}},
      {"a DECIMAL(5,2) range it holds", normal,
       {typed("DECIMAL", 5, 2, dgRandomNumber, [](TDataGenColumn& r) { r.NumFrom = -999.99; r.NumTo = 1000; })},
       std::nullopt},
      {"no increment", normal, {column(dgSequence, nothing)},
       TDataGenProblem{"増分値が指定されていません。", TDataGenFocus::Column, 0}},
      {"to below from", normal, {column(dgRandomNumber, [](TDataGenColumn& r) { r.NumFrom = 20; r.NumTo = 10; })},
       TDataGenProblem{kFromAboveTo, TDataGenFocus::Column, 0}},
      {"to 0 is no bound", normal, {column(dgRandomNumber, [](TDataGenColumn& r) { r.NumFrom = 20; })}, std::nullopt},
      {"empty prefix", normal,
       {column(dgSequence, [](TDataGenColumn& r) { r.Marume = 1; r.FlgPrefix = true; })},
       TDataGenProblem{"接頭句が指定されていません。", TDataGenFocus::Column, 0}},
      {"no string kind", normal, {column(dgRandomString, [](TDataGenColumn& r) { r.StrType = -1; })},
       TDataGenProblem{"設定内容が指定されていません。", TDataGenFocus::Column, 0}},
      {"length above the column's", normal, {column(dgRandomString, [](TDataGenColumn& r) { r.StrDigit = "5"; })},
       TDataGenProblem{"指定した長さが列の長さを超えています。", TDataGenFocus::StrDigit, 0}},
      {"dates reversed", normal,
       {column(dgRandomDate, [](TDataGenColumn& r) {
         // DateFrom falls a month after DateTo, so the same reversed-range problem as for numbers
         // applies.
         r.DateFrom = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
         r.DateTo = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
       })},
       TDataGenProblem{kFromAboveTo, TDataGenFocus::Column, 0}},
      {"empty pick list", normal, {column(dgPick, nothing)},
       TDataGenProblem{"選択値が指定されていません。", TDataGenFocus::Column, 0}},
      {"empty fixed value", normal, {column(dgFixed, [](TDataGenColumn& r) { r.Variable = {" "}; })},
       TDataGenProblem{"固定値が指定されていません。", TDataGenFocus::Column, 0}},
      {"fixed value refused", normal, {column(dgFixed, [](TDataGenColumn& r) { r.Variable = {"BAD"}; })},
       TDataGenProblem{"固定値として設定された値が無効です。", TDataGenFocus::Column, 0}},
      {"sequence value untried", normal, {column(dgFixed, [](TDataGenColumn& r) { r.Variable = {"s1.seq.nextval"}; })},
       std::nullopt},
      {"no template", normal, {column(dgTemplate, nothing)},
       TDataGenProblem{"テンプレートファイルが指定されていません。", TDataGenFocus::Column, 0}},
      {"no link table", normal, {column(dgLink, [](TDataGenColumn& r) { r.LinkColumn = "X"; })},
       TDataGenProblem{"リンクテーブルが指定されていません。", TDataGenFocus::Column, 0}},
      {"no link column", normal, {column(dgLink, [](TDataGenColumn& r) { r.LinkTable = "T"; })},
       TDataGenProblem{"リンクテーブル列が指定されていません。", TDataGenFocus::Column, 0}},
      {"no parent column", dependent, {column(dgParent, nothing)},
       TDataGenProblem{"マスターテーブル列が指定されていません。", TDataGenFocus::Column, 0}},
      {"all well", dependent, {column(dgParent, [](TDataGenColumn& r) { r.LinkColumn = "P"; })}, std::nullopt},
  };
  // tried collects across all cases. Only "BAD" reaches fixedWorks, because every other case stops
  // earlier or is not a fixed value.
  for (const Case& c : cases) EXPECT_EQ(InputCheck(c.settings, c.cols, fixedWorks), c.problem) << c.name;
  EXPECT_EQ(tried, std::vector<std::string>{"BAD"}) << "only a value without .NEXTVAL is tried";
  // The probe selects the expression from RDBII_SYSTEM.RDBII_ASSISTTABLE.
  EXPECT_EQ(FixedValueProbeSQL("SYSDATE"), "SELECT SYSDATE FROM RDBII_SYSTEM.RDBII_ASSISTTABLE");
}

// The name is cut to 19 display columns and then given MMddhhmmss from now. Here that suffix is
// 0304050607.
TEST(DataGenCheck, TheTestTableIsAQuotedCopyOnItsSpace) {
  const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
  EXPECT_EQ(DataGenTestTableName("ORDERS", now), "ORDERS0304050607");
  // Cut at 19 columns, never inside a character.
  EXPECT_EQ(DataGenTestTableName("受注明細テーブルの控え", now), "受注明細テーブルの0304050607");
  EXPECT_EQ(DataGenTestTableName("ABCDEFGHIJKLMNOPQRSTUV", now), "ABCDEFGHIJKLMNOPQRS0304050607");
  std::vector<TColParams> cols = {TypedColumn("A", "CHAR", 5, dgSequence), TypedColumn("b\"c", "INTEGER", 0, dgNone)};
  cols[0].TypeText = "CHAR(5)";
  // Schema, table and space names stay bare when they read as upper-case identifiers and are
  // quoted otherwise. Column names are always quoted, with an inner quote doubled. The type comes
  // from TypeText.
  EXPECT_EQ(DataGenTestCreateSQL("S1", "T0304050607", cols, "DBSPACE1"),
            "CREATE GLOBAL TEMPORARY TABLE S1.T0304050607(\"A\" CHAR(5),\"b\"\"c\" INTEGER) ON COMMIT DELETE ROWS "
            "ON DBSPACE1 1");
  // An empty space name gives ON DEFAULT DBSPACE.
  EXPECT_EQ(DataGenTestCreateSQL("s1", "t", {cols[0]}, ""),
            "CREATE GLOBAL TEMPORARY TABLE \"s1\".\"t\"(\"A\" CHAR(5)) ON COMMIT DELETE ROWS ON DEFAULT DBSPACE 1");
  EXPECT_EQ(DataGenTestCreateSQL("S1", "T", {cols[0]}, "space 2"),
            "CREATE GLOBAL TEMPORARY TABLE S1.T(\"A\" CHAR(5)) ON COMMIT DELETE ROWS ON \"space 2\" 1");
  // Only the lower-case schema is quoted; T1 stays bare.
  EXPECT_EQ(DataGenTestTarget("s1", "T1"), "\"s1\".T1");
}

}  // namespace
