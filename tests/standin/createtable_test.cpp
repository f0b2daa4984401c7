/*
 * Tests the readers that take Symfoware-only clauses out of CREATE TABLE and CREATE VIEW
 * statements. Each reader works over the statement's tokens. It returns nothing when the statement
 * is not its kind or has no such clause; otherwise it returns splices that cut the clauses out,
 * together with the values it read from them. Made applies those splices so a test can compare the
 * text that is left. A malformed clause throws platform::SqlError rather than yielding nothing.
 */
#include "standin/symfoware/reading/createtable.h"

#include <gtest/gtest.h>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/splices.h"
#include "standin/symfoware/reading/viewtext.h"

namespace symfoware {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The readers as the stand-in calls them: over the statement's tokens.
std::optional<TableComments> CommentsOf(const std::string& sql) { return TakeTableComments(Tokens(sql)); }
std::optional<ViewClauses> ViewOf(const std::string& sql) { return TakeViewClauses(Tokens(sql)); }
std::optional<TemporaryTable> TemporaryOf(const std::string& sql) { return TakeTemporaryClauses(Tokens(sql)); }
// Unlike the other readers, the constraint reader also gets the raw text, which lets it hand back
// a CHECK condition exactly as written, comments included.
std::optional<TableConstraints> ConstraintsOf(const std::string& sql) { return TakeTableConstraints(sql, Tokens(sql)); }
// The statement with a reader's splices made.
std::string Made(const std::string& sql, const std::vector<TSplice>& splices) {
  // Spliced is given tokens taken from the same text, so the splices only make sense for the very
  // statement the reader saw.
  return Spliced(sql, Tokens(sql), splices).text;
}

TEST(TableComments, ColumnAndTableCommentsLeaveTheStatement) {
  const std::string sql =
      "CREATE TABLE S1.T\r\n(\r\n    C1 CHAR(4) NOT NULL COMMENT 'key''s',\r\n    \"c 2\" INTEGER DEFAULT 0 "
      "comment '件数',\r\n    PRIMARY KEY(C1)\r\n)\r\nCOMMENT '表'\r\nON DBSPACE1";
  const std::optional<TableComments> c = CommentsOf(sql);
  ASSERT_TRUE(c);
  // A clause goes with its literal but not the space before it, so "NOT NULL COMMENT 'key''s',"
  // becomes "NOT NULL ,". The table comment, which stood alone on its line, leaves an empty line
  // behind.
  EXPECT_EQ(Made(sql, c->splices),
            "CREATE TABLE S1.T\r\n(\r\n    C1 CHAR(4) NOT NULL ,\r\n    \"c 2\" INTEGER DEFAULT 0 ,\r\n    "
            "PRIMARY KEY(C1)\r\n)\r\n\r\nON DBSPACE1");
  EXPECT_EQ(c->table, "表");
  // The doubled quote is read back as one, the quoted column name loses its quotes, and the
  // keyword is matched in any case ("comment").
  EXPECT_EQ(c->columns, (Pairs{{"C1", "key's"}, {"c 2", "件数"}}));
}

// Only a real COMMENT keyword counts: not one inside a string literal, a quoted identifier, a
// longer word such as COMMENT_X, or a statement that is not CREATE TABLE. The column named
// COMMENTS is kept as a plain name.
TEST(TableComments, OnlyACreateTableWithACommentClause) {
  EXPECT_FALSE(CommentsOf("CREATE TABLE S1.T (C1 CHAR(4) DEFAULT 'COMMENT ''x''')"));
  EXPECT_FALSE(CommentsOf("CREATE TABLE S1.T (\"COMMENT\" INTEGER)"));
  EXPECT_FALSE(CommentsOf("CREATE VIEW S1.V AS SELECT 1 COMMENT_X FROM S1.T"));
  EXPECT_FALSE(CommentsOf("COMMENT 'x'"));
  const std::optional<TableComments> c = CommentsOf("CREATE TABLE T (COMMENTS INTEGER COMMENT 'n')");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->columns, (Pairs{{"COMMENTS", "n"}}));
}

TEST(ViewClauses, CommentsBeforeAsAndTheCheckOptionLeaveTheStatement) {
  struct Case {
    const char* sql;
    const char* plain;
    const char* view;
    Pairs columns;
    bool checkOption;
  };
  const Case cases[] = {
      {"CREATE VIEW S1.V\r\n    (A COMMENT 'x''s',\"b c\",D COMMENT '件')\r\nCOMMENT 'y'\r\nAS\r\nSELECT A, B, D FROM T "
       "WHERE A = 'COMMENT ''z'''\r\nWITH CHECK OPTION",
       "CREATE VIEW S1.V\r\n    (A ,\"b c\",D )\r\n\r\nAS\r\nSELECT A, B, D FROM T WHERE A = 'COMMENT ''z'''",
       "y", {{"A", "x's"}, {"D", "件"}}, true},
      // The query keeps its words: an alias COMMENT after AS is no clause.
      {"create view V as select X comment, 'a' FROM T with check option;", "create view V as select X comment, 'a' FROM T",
       "", {}, true},
      {"CREATE VIEW V AS SELECT 1 COMMENT_X FROM T", "CREATE VIEW V AS SELECT 1 COMMENT_X FROM T", "", {}, false},
  };
  for (const Case& c : cases) {
    const std::optional<ViewClauses> v = ViewOf(c.sql);
    ASSERT_TRUE(v) << c.sql;
    EXPECT_EQ(Made(c.sql, v->comments.splices), c.plain) << c.sql;
    EXPECT_EQ(v->comments.table, c.view) << c.sql;
    EXPECT_EQ(v->comments.columns, c.columns) << c.sql;
    EXPECT_EQ(v->checkOption, c.checkOption) << c.sql;
  }
  // A CREATE TABLE is not a view, even when it has a comment clause.
  EXPECT_FALSE(ViewOf("CREATE TABLE T (A INTEGER COMMENT 'x')"));
}

// The catalogue's text of a view's query as the server reads it, the same
// from the view read already as from the text read anew: the words folded,
// quoted names, literals and comments as written, the clauses left out; a
// view without AS is its text whole.
TEST(ViewClauses, TheQueryAsWrittenIsTheSameFromThePlainViewAsFromTheText) {
  const struct Case {
    const char* sql;
    const char* query;
  } cases[] = {
      {"CREATE VIEW S1.V (A COMMENT 'x') COMMENT 'y' AS SELECT A FROM T WHERE A = 'COMMENT ''z''' WITH CHECK OPTION",
       "SELECT A FROM T WHERE A = 'COMMENT ''z'''"},
      {"create view v (\"x\") as select \"k\" from s.t -- note\nwhere n > 0;",
       "SELECT \"k\" FROM S.T -- note\nWHERE N > 0"},
      {"  create view v", "CREATE VIEW V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // The query comes out folded to upper case except for quoted names, literals and comment text.
    // The trailing semicolon is dropped, and a view without AS yields its whole text folded, with
    // the leading spaces trimmed.
    const std::optional<TPlainView> view = PlainView(c.sql, Tokens(c.sql));
    ASSERT_TRUE(view);
    EXPECT_EQ(WrittenViewQuery(*view), c.query);
    EXPECT_EQ(WrittenViewQuery(std::string(c.sql)), std::optional<std::string>(c.query));
  }
  // Text that is not a view gives no query at all.
  EXPECT_FALSE(WrittenViewQuery(std::string("CREATE TABLE T (A INTEGER)")));
}

TEST(TemporaryTables, ClausesPastTheColumns) {
  const std::string sql =
      "CREATE GLOBAL TEMPORARY TABLE S1.T\r\n(\r\n    A CHAR(2) DEFAULT ')',\r\n    B INTEGER\r\n)\r\n"
      "ON COMMIT PRESERVE ROWS\r\nON S1 10,\"d 2\" 5";
  std::optional<TemporaryTable> t = TemporaryOf(sql);
  ASSERT_TRUE(t);
  // GLOBAL TEMPORARY leaves the head of the statement, and everything after the closing
  // parenthesis of the column list goes. The ")" inside the DEFAULT literal does not end that
  // list.
  EXPECT_EQ(Made(sql, t->splices), "CREATE TABLE S1.T\r\n(\r\n    A CHAR(2) DEFAULT ')',\r\n    B INTEGER\r\n)");
  EXPECT_TRUE(t->preserveRows);
  // Each space is read as a name (quotes removed) paired with its number as text.
  EXPECT_EQ(t->spaces, (Pairs{{"S1", "10"}, {"d 2", "5"}}));

  t = TemporaryOf("create global temporary table T (A INTEGER) on commit delete rows");
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->preserveRows);
  EXPECT_TRUE(t->spaces.empty());

  // The data generator's copy: the server's default space.
  t = TemporaryOf("CREATE GLOBAL TEMPORARY TABLE S.T(\"A\" CHAR(2)) ON COMMIT DELETE ROWS ON DEFAULT DBSPACE 1");
  ASSERT_TRUE(t);
  // ON DEFAULT DBSPACE names no space of its own, so no pairs are read.
  EXPECT_TRUE(t->spaces.empty());

  EXPECT_FALSE(TemporaryOf("CREATE TABLE T (A INTEGER) ON D1"));
  // These throw: no ON COMMIT clause, a space without its number, and an unclosed column list.
  for (const char* bad : {"CREATE GLOBAL TEMPORARY TABLE T (A INTEGER)",
                          "CREATE GLOBAL TEMPORARY TABLE T (A INTEGER) ON COMMIT DELETE ROWS ON S1",
                          "CREATE GLOBAL TEMPORARY TABLE T (A INTEGER"})
    EXPECT_THROW(TemporaryOf(bad), platform::SqlError) << bad;
}

// CHECK and FOREIGN KEY constraints, of a column or of the table: the
// foreign keys leave the statement (SQLite takes no schema in REFERENCES),
// the checks stay for SQLite to keep.
TEST(TableConstraints, ChecksStayForeignKeysLeaveAndBothAreRead) {
  using Type = TableConstraint::Type;
  using Names = std::vector<std::string>;
  const std::string sql =
      "CREATE TABLE S1.ORD\r\n(\r\n    ID INTEGER NOT NULL,\r\n    QTY DECIMAL(5,2) CHECK (QTY > 0),\r\n"
      "    CUST INTEGER CONSTRAINT FK_C REFERENCES SALES.CUSTOMER ON DELETE CASCADE,\r\n"
      "    \"st\" CHAR(1) DEFAULT 'CHECK (x)',\r\n    PRIMARY KEY(ID),\r\n"
      "    CONSTRAINT CK_2 CHECK(\"st\" IN ('A', 'Q') AND QTY < 100 -- not ID\r\n),\r\n"
      "    FOREIGN KEY(ID, CUST) REFERENCES s1.\"Pair\"(A, b) ON UPDATE NO ACTION ON DELETE SET NULL\r\n)\r\nON D1";
  const std::optional<TableConstraints> t = ConstraintsOf(sql);
  ASSERT_TRUE(t);
  // The column-level foreign key goes but leaves its leading space ("CUST INTEGER ,"). The
  // table-level one goes together with the comma before it, so the CK_2 line closes straight onto
  // ")".
  EXPECT_EQ(Made(sql, t->splices),
            "CREATE TABLE S1.ORD\r\n(\r\n    ID INTEGER NOT NULL,\r\n    QTY DECIMAL(5,2) CHECK (QTY > 0),\r\n"
            "    CUST INTEGER ,\r\n    \"st\" CHAR(1) DEFAULT 'CHECK (x)',\r\n    PRIMARY KEY(ID),\r\n"
            "    CONSTRAINT CK_2 CHECK(\"st\" IN ('A', 'Q') AND QTY < 100 -- not ID\r\n)\r\n)\r\nON D1");
  // Constraints are listed in statement order. A column CHECK carries its own column as its only
  // column.
  ASSERT_EQ(t->constraints.size(), 4u);
  const TableConstraint& qty = t->constraints[0];
  EXPECT_EQ(qty.type, Type::Check);
  EXPECT_EQ(qty.name, "");
  EXPECT_EQ(qty.condition, "QTY > 0");
  EXPECT_EQ(qty.columns, Names{"QTY"});
  const TableConstraint& cust = t->constraints[1];
  EXPECT_EQ(cust.type, Type::ForeignKey);
  EXPECT_EQ(cust.name, "FK_C");
  EXPECT_EQ(cust.columns, Names{"CUST"});
  // The REFERENCES target is split into schema and table as written. A column foreign key with no
  // column list leaves refColumns empty.
  EXPECT_EQ(cust.refSchema + "." + cust.refTable, "SALES.CUSTOMER");
  EXPECT_TRUE(cust.refColumns.empty());
  EXPECT_EQ(cust.deleteRule, "CASCADE");
  const TableConstraint& named = t->constraints[2];
  EXPECT_EQ(named.name, "CK_2");
  EXPECT_EQ(named.condition, "\"st\" IN ('A', 'Q') AND QTY < 100 -- not ID");
  // The columns a table CHECK reads are not in the order they appear, since "st" comes first in
  // the condition.
  EXPECT_EQ(named.columns, (Names{"QTY", "st"}));
  const TableConstraint& pair = t->constraints[3];
  EXPECT_EQ(pair.columns, (Names{"ID", "CUST"}));
  // An unquoted "s1" is folded to S1 while the quoted "Pair" keeps its case, and the referenced
  // column b comes back as B.
  EXPECT_EQ(pair.refSchema + "." + pair.refTable, "S1.Pair");
  EXPECT_EQ(pair.refColumns, (Names{"A", "B"}));
  EXPECT_EQ(pair.updateRule, "NO ACTION");
  EXPECT_EQ(pair.deleteRule, "SET NULL");

  // A table-level foreign key first in the list takes its comma along.
  const std::string listed = "CREATE TABLE T (FOREIGN KEY (A) REFERENCES P, A INTEGER)";
  const std::optional<TableConstraints> first = ConstraintsOf(listed);
  ASSERT_TRUE(first);
  // When the foreign key comes first, the comma that follows it is taken instead, leaving the
  // space before A.
  EXPECT_EQ(Made(listed, first->splices), "CREATE TABLE T ( A INTEGER)");

  // No constraint is found for a CHECK inside a literal, a view, or a quoted column named CHECK.
  for (const char* none : {"CREATE TABLE T (A INTEGER, B CHAR(5) DEFAULT 'CHECK')", "CREATE VIEW V AS SELECT 1 FROM T",
                           "CREATE TABLE T (\"CHECK\" INTEGER)"})
    EXPECT_FALSE(ConstraintsOf(none)) << none;
  // These throw: REFERENCES with no table, an unknown rule (NOW), and FOREIGN KEY without
  // REFERENCES.
  for (const char* bad : {"CREATE TABLE T (A INTEGER REFERENCES)", "CREATE TABLE T (A INTEGER REFERENCES P ON DELETE NOW)",
                          "CREATE TABLE T (A INTEGER, FOREIGN KEY (A) P)"})
    EXPECT_THROW(ConstraintsOf(bad), platform::SqlError) << bad;
}

}  // namespace
}  // namespace symfoware
