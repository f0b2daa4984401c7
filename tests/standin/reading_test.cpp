// Each statement is read once: its kind, the tables it names (never a
// column), its numbers with their signs, past the comments before it. The
// stand-in acts on that reading: a commented DECIMAL table keeps exact
// text, a quoted name is always a name, a name SQLite would take for
// another object's is refused, and a table without a schema is the logon
// user's.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "odbc_fixture.h"
#include "platform/sqlbackend.h"
#include "session_script.h"
#include "standin/symfoware/reading/altertable.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"
#include "standin/symfoware/session/standin.h"
#include "standin/symfoware/session/statementrun.h"
#include "standin/symfoware/catalogue/upkeep.h"
#include "standin/symfoware/catalogue/upkeepparts.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;
using symfoware::TStatementKind;

const char kNoColumn[] = "JYP7205E";
const char kCaseTwin[] = "JYP9071E";
const char kNoSchema[] = "JYP9020E";
const char kNoTable[] = "JYP7202E";
const char kSubqueryInCheck[] = "JYP9072E";
const char kUnknownType[] = "JYP9073E";

// A statement's tokens and their places are one cutting: the same kinds
// and places, a word's and a mark's text its place's bytes, a quoted name
// its text between the quotes with a doubled quote made one.
TEST(StatementReading, TokenPlacesAreTheTokensPlaces) {
  const std::vector<std::pair<std::string, Texts>> cases = {
      {"SELECT a.b, 'it''s' FROM \"T\"\"x\"", {"SELECT", "a", ".", "b", ",", "'it''s'", "FROM", "T\"x"}},
      {"-- c 'x\n/* \"y */ INSERT INTO 表 VALUES (-1, '/*', '--')",
       {"INSERT", "INTO", "表", "VALUES", "(", "-", "1", ",", "'/*'", ",", "'--'", ")"}},
      {"a/b - c -- d", {"a", "/", "b", "-", "c"}},
      {"x/", {"x", "/"}},
      {"a\fb\vc\r\nd$#_9", {"a", "b", "c", "d$#_9"}},
      {"\"\"", {""}},
      {"  \t", {}},
  };
  for (const auto& [sql, texts] : cases) {
    SCOPED_TRACE(sql);
    const std::vector<symfoware::Token> tokens = symfoware::Tokens(sql);
    const std::vector<symfoware::TTokenPlace> places = symfoware::TokenPlaces(sql);
    ASSERT_EQ(tokens.size(), places.size());
    Texts read;
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].kind, places[i].kind);
      EXPECT_EQ(tokens[i].begin, places[i].begin);
      EXPECT_EQ(tokens[i].end, places[i].end);
      if (tokens[i].kind != symfoware::Token::Quoted) {
        EXPECT_EQ(tokens[i].text, sql.substr(places[i].begin, places[i].end - places[i].begin));
      }
      read.push_back(tokens[i].text);
    }
    EXPECT_EQ(read, texts);
  }
  EXPECT_THROW(symfoware::TokenPlaces("SELECT 'open"), platform::SqlError);
}

TEST(StatementReading, KindTablesAndSignedNumbers) {
  struct Case {
    const char* sql;
    TStatementKind kind;
    Texts tables;   // schema.name as read, "-" for no schema
    Texts numbers;  // as written, with the sign the reading gives
  };
  const Case cases[] = {
      {"-- money\nCREATE TABLE S1.LINE (W DECIMAL(16,2))", TStatementKind::CreateTable, {"S1.LINE"}, {"16", "2"}},
      {"/* c */ ALTER TABLE s1.\"p\" ADD (U DECIMAL(31,10))", TStatementKind::AlterTable, {"S1.p"}, {"31", "10"}},
      {"SELECT S2.V FROM S1.W S2, t x JOIN \"u\" ON x.a = S2.b", TStatementKind::Select, {"S1.W", "-.T", "-.u"}, {}},
      {"WITH x AS (SELECT a FROM S2.V) SELECT * FROM x WHERE a IN (SELECT b FROM y)", TStatementKind::Select,
       {"S2.V", "-.Y"}, {}},
      {"INSERT INTO S1.T SELECT EXTRACT(YEAR FROM d), - 12.5, -(7), 3 - 1, a-1 FROM S1.U",
       TStatementKind::Insert, {"S1.T", "S1.U"}, {"- 12.5", "-(7", "3", "1", "1"}},
      {"UPDATE T SET N = N + 100 WHERE K = -1e-5", TStatementKind::Update, {"-.T"}, {"100", "-1e-5"}},
      {"DELETE FROM S1.T WHERE \"NAME\" = 'NAME'", TStatementKind::Delete, {"S1.T"}, {}},
      {"CREATE TABLE T (K INTEGER REFERENCES P (K))", TStatementKind::CreateTable, {"-.T", "-.P"}, {}},
      {"CREATE SCHEMA \"s2\"", TStatementKind::CreateSchema, {}, {}},
      {"DROP TABLE S1.T CASCADE", TStatementKind::Drop, {"S1.T"}, {}},
      {"SELECT 'FROM X' FROM DUAL_T WHERE A = '-1'", TStatementKind::Select, {"-.DUAL_T"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string sql = c.sql;
    const symfoware::TStatementReading reading = symfoware::ReadStatement(sql);
    EXPECT_EQ(reading.kind, c.kind);
    EXPECT_EQ(reading.commented, sql.starts_with("--") || sql.starts_with("/*"));
    Texts tables, numbers;
    for (const symfoware::TTableReference& t : reading.tables)
      tables.push_back((t.name.schema.empty() ? "-" : t.name.schema) + "." + t.name.name);
    for (const symfoware::TNumberLiteral& n : reading.numbers) {
      numbers.push_back(sql.substr(n.begin, n.end - n.begin));
      EXPECT_EQ(n.negative, sql[n.begin] == '-');
    }
    EXPECT_EQ(tables, c.tables);
    EXPECT_EQ(numbers, c.numbers);
  }
}

// ALTER TABLE's forms read from its tokens: names as the server reads
// them, definitions cut from the text as written, parentheses that never
// close or a list the catalogue cannot read told apart.
TEST(StatementReading, AlterTableFormsFromTheTokens) {
  using Change = symfoware::TAlterTable::Change;
  const struct {
    const char* sql;
    const char* read;  // change:schema.table:column:comment:definitions|...:keys, "-" for no ALTER TABLE
  } cases[] = {
      {"ALTER TABLE \"s\".\"t\" MODIFY \"c\" -- x\n COMMENT 'it''s';", "1:s.t:c:it's::"},
      {"alter table t comment off", "0:.T::::"},
      {"alter table t add (a char(3) default ')') /* x */ add (b int)", "4:.T:::a char(3) default ')'|b int:"},
      {"ALTER TABLE T ADD COLUMN D /* c */ INT ;", "4:.T:::D /* c */ INT:"},
      {"ALTER TABLE T ADD (A CHAR(3)", "5:.T::::"},
      {"ALTER TABLE T ADD CONSTRAINT \"u\" UNIQUE (A, \"b\")", "2:.T::::A|b"},
      {"ALTER TABLE T ADD UNIQUE (A B)", "2:.T::::"},
      {"ALTER TABLE S.T DROP (a)", "3:S.T:A:::"},
      {"ALTER TABLE T DROP (A", "5:.T::::"},
      {"ALTER TABLE T", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string sql = c.sql;
    const std::optional<symfoware::TAlterTable> a = symfoware::ReadAlterTable(sql, symfoware::Tokens(sql));
    std::string read = "-";
    if (a) {
      const auto joined = [](const std::vector<std::string>& list) {
        std::string out;
        for (const std::string& item : list) out += (out.empty() ? "" : "|") + item;
        return out;
      };
      read = std::to_string(static_cast<int>(a->change)) + ":" + a->table.schema + "." + a->table.name + ":" +
             a->column + ":" + a->comment.value_or("") + ":" + joined(a->definitions) + ":" + joined(a->uniqueKeys);
    }
    EXPECT_EQ(read, c.read);
  }
  static_assert(static_cast<int>(Change::Unknown) == 5);
}

// The passes' changes are made at once over the one reading; the tokens
// that follow them are the tokens of the text they make, so a pass after
// them (the exact expressions) reads that text without cutting it again.
// The clauses SQLite does not know are read from the tokens: comments and
// line breaks inside them, and quoted names that spell a keyword.
TEST(StatementReading, CreateClausesReadPastCommentsAndQuotedKeywords) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* sql;
    bool preserve;
    Pairs spaces;
  } temporaries[] = {
      {"CREATE GLOBAL TEMPORARY TABLE S1.T (A INTEGER) ON /* c */ COMMIT -- rows\n PRESERVE ROWS ON \"ON\" 3, S2 4;",
       true, {{"ON", "3"}, {"S2", "4"}}},
      {"CREATE GLOBAL TEMPORARY TABLE S1.T (\"ROWS\" INTEGER) ON COMMIT DELETE ROWS ON DEFAULT /* x */ DBSPACE 2",
       false, {}},
  };
  for (const auto& c : temporaries) {
    const std::optional<symfoware::TemporaryTable> t = symfoware::TakeTemporaryClauses(symfoware::Tokens(c.sql));
    ASSERT_TRUE(t) << c.sql;
    EXPECT_EQ(t->preserveRows, c.preserve) << c.sql;
    EXPECT_EQ(t->spaces, c.spaces) << c.sql;
  }
  EXPECT_THROW(symfoware::TakeTemporaryClauses(
                   symfoware::Tokens("CREATE GLOBAL TEMPORARY TABLE T (A INTEGER) ON COMMIT 'DELETE' ROWS")),
               platform::SqlError);

  const struct {
    const char* sql;
    const char* plain;
    bool checkOption;
    Pairs columns;
  } views[] = {
      {"CREATE VIEW S1.\"AS\" (A COMMENT 'a') COMMENT 'v' AS SELECT A FROM S1.T\nWITH /* c */ CHECK OPTION ;",
       "CREATE VIEW S1.\"AS\" (A )  AS SELECT A FROM S1.T", true, {{"A", "a"}}},
      {"CREATE VIEW S1.V AS SELECT 'WITH CHECK OPTION' FROM S1.T", "CREATE VIEW S1.V AS SELECT 'WITH CHECK OPTION' FROM S1.T",
       false, {}},
      {"CREATE VIEW S1.V AS SELECT A FROM S1.T -- WITH CHECK OPTION",
       "CREATE VIEW S1.V AS SELECT A FROM S1.T -- WITH CHECK OPTION", false, {}},
  };
  for (const auto& c : views) {
    const std::vector<symfoware::Token> tokens = symfoware::Tokens(c.sql);
    const std::optional<symfoware::ViewClauses> v = symfoware::TakeViewClauses(tokens);
    ASSERT_TRUE(v) << c.sql;
    EXPECT_EQ(symfoware::Spliced(c.sql, tokens, v->comments.splices).text, c.plain);
    EXPECT_EQ(v->checkOption, c.checkOption) << c.sql;
    EXPECT_EQ(v->comments.columns, c.columns) << c.sql;
  }

  const std::string table = "CREATE TABLE S1.T (\"COMMENT\" INTEGER /* COMMENT 'no' */ COMMENT 'yes')";
  const std::vector<symfoware::Token> tokens = symfoware::Tokens(table);
  const std::optional<symfoware::TableComments> t = symfoware::TakeTableComments(tokens);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->columns, (Pairs{{"COMMENT", "yes"}}));
  EXPECT_EQ(symfoware::Spliced(table, tokens, t->splices).text, "CREATE TABLE S1.T (\"COMMENT\" INTEGER /* COMMENT 'no' */ )");
}

// A string literal's value: its doubled quotes undone wherever they stand,
// a long value whole.
TEST(StatementReading, ALiteralsValueUndoesItsDoubledQuotes) {
  const std::string wide(300, 'x');
  const struct {
    std::string literal, value;
  } cases[] = {
      {"''", ""},
      {"'abc'", "abc"},
      {"'it''s'", "it's"},
      {"''''", "'"},
      {"'''a'", "'a"},
      {"'a'''", "a'"},
      {"'a''''b'", "a''b"},
      {"'日本''語'", "日本'語"},
      {"'" + wide + "''" + wide + "'", wide + "'" + wide},
  };
  for (const auto& c : cases) {
    const std::vector<symfoware::Token> tokens = symfoware::Tokens(c.literal);
    ASSERT_EQ(tokens.size(), 1u) << c.literal;
    EXPECT_EQ(symfoware::LiteralValue(tokens.front()), c.value) << c.literal;
  }
}

// Tokens made otherwise than by cutting a text are those its cutting gives.
void ExpectSameTokens(const std::vector<symfoware::Token>& made, const std::vector<symfoware::Token>& cut) {
  ASSERT_EQ(made.size(), cut.size());
  for (size_t i = 0; i < cut.size(); ++i) {
    EXPECT_EQ(made[i].kind, cut[i].kind) << i;
    EXPECT_EQ(made[i].text, cut[i].text) << i;
    EXPECT_EQ(made[i].begin, cut[i].begin) << i;
    EXPECT_EQ(made[i].end, cut[i].end) << i;
  }
}

// The tokens from one token on are those of the text from there on: the
// same kinds, texts and places in it, a comment between them and all.
TEST(StatementReading, TheTokensFromATokenOnAreThoseOfTheTextFromThere) {
  const struct Case {
    const char* sql;
    size_t first;
  } cases[] = {
      {"CREATE VIEW V AS SELECT \"k\"\"x\", 'a''b' FROM T -- c\nWHERE N > 0;", 4},
      {"  SELECT 1", 0},
      {"SELECT a /* b */ FROM 表", 3},
      {"SELECT a FROM T", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string sql = c.sql;
    const std::vector<symfoware::Token> all = symfoware::Tokens(sql);
    const std::vector<symfoware::Token> from = symfoware::TokensFrom(all, c.first);
    const std::vector<symfoware::Token> cut = symfoware::Tokens(sql.substr(all[c.first].begin));
    ExpectSameTokens(from, cut);
    EXPECT_TRUE(symfoware::TokensFrom(all, all.size()).empty());
  }
}

TEST(StatementReading, SplicesMoveTheTokensWithTheText) {
  struct Case {
    const char* sql;
    std::vector<symfoware::TSplice> splices;
    const char* spliced;
  };
  const Case cases[] = {
      {"INSERT INTO T VALUES (- 12345678901234567890.5, 'x')",
       {{12, 12, "\"U\"."}, {22, 46, "'-12345678901234567890.5'"}},
       "INSERT INTO \"U\".T VALUES ('-12345678901234567890.5', 'x')"},
      {"-- c\nDELETE FROM S2.V WHERE K = 1", {{17, 21, "\"S1\".\"T\""}, {27, 27, " (N > 0) AND ("}, {33, 33, ")"}},
       "-- c\nDELETE FROM \"S1\".\"T\" WHERE (N > 0) AND ( K = 1)"},
      {"CREATE TABLE T (W DECIMAL(31,2), N NUMERIC)",
       {{18, 31, "DECIMAL_TEXT(31,2) COLLATE STANDIN_DECIMAL"}, {35, 42, "NUMERIC_TEXT COLLATE STANDIN_DECIMAL"}},
       "CREATE TABLE T (W DECIMAL_TEXT(31,2) COLLATE STANDIN_DECIMAL, N NUMERIC_TEXT COLLATE STANDIN_DECIMAL)"},
      {"SELECT 1", {}, "SELECT 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string sql = c.sql;
    const symfoware::TSplicedText out = symfoware::Spliced(sql, symfoware::Tokens(sql), c.splices);
    EXPECT_EQ(out.text, c.spliced);
    ExpectSameTokens(out.tokens, symfoware::Tokens(out.text));
  }
}

// The statements the catalogue alone runs are told from the reading's
// tokens: comments, WORK, a closing ";" and quoted names as a server reads them.
TEST(StatementReading, TransactionEndsAndSchemaStatementsFromTheTokens) {
  struct Case {
    const char* sql;
    const char* what;  // "commit", "rollback", "create NAME/COMMENT", "drop NAME", "drop NAME cascade", "-"
  };
  const Case cases[] = {
      {"COMMIT", "commit"},
      {"-- end\nrollback work;", "rollback"},
      {"COMMIT WORK AND CHAIN", "-"},
      {"create schema s2", "create S2/"},
      {"/* x */ CREATE SCHEMA \"s\"\"2\" COMMENT 'it''s';", "create s\"2/it's"},
      {"CREATE SCHEMA S2 AUTHORIZATION U", "-"},
      {"DROP SCHEMA \"s2\"", "drop s2"},
      {"drop schema s2 cascade ;", "drop S2 cascade"},
      {"DROP SCHEMA S2 RESTRICT", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::vector<symfoware::Token> t = symfoware::ReadRun(c.sql).tokens;
    std::string what = "-";
    if (const std::optional<bool> end = symfoware::TransactionEnd(t)) what = *end ? "commit" : "rollback";
    if (const auto made = symfoware::CreateSchemaStatement(t)) what = "create " + made->name + "/" + made->comment;
    if (const auto dropped = symfoware::DropSchemaStatement(t))
      what = "drop " + dropped->name + (dropped->cascade ? " cascade" : "");
    EXPECT_EQ(what, c.what);
  }
}

// The upkeep passes read the words of the statement's one reading: marks
// glued to words, quoted names apart (each word here after one blank); a
// text the reading could not cut (an open quote) has none, for no pass to
// take it.
TEST(StatementReading, UpkeepWordsAreTheWordsOfTheStatementsReading) {
  const struct {
    const char* sql;
    const char* words;
  } cases[] = {
      {"GRANT SELECT, UPDATE(C1,C2) ON S1.\"t\"\"x\" TO U1, ROLE R WITH GRANT OPTION;",
       "GRANT SELECT , UPDATE(C1 , C2) ON S1 . \"t\"\"x\" TO U1 , ROLE R WITH GRANT OPTION ;"},
      {"-- why\nCREATE SEQUENCE S1.Q INCREMENT BY -5 START WITH -10 MAXVALUE -1 CACHE 10,2",
       "CREATE SEQUENCE S1 . Q INCREMENT BY -5 START WITH -10 MAXVALUE -1 CACHE 10 , 2"},
      {"REVOKE R1,R2 FROM \"u\".\"v\" ;", "REVOKE R1 , R2 FROM \"u\" . \"v\" ;"},
      {"CREATE ROLE \"a\"\"b\"x", "CREATE ROLE \"a\"\"b\" x"},
      {"LOCK TABLE S1.T IN EXCLUSIVE MODE;", "LOCK TABLE S1 . T IN EXCLUSIVE MODE ;"},
      {"SET SYSTEM PARAMETER MAX=1", "SET SYSTEM PARAMETER MAX=1"},
      {"GRANT SELECT ON S1.T TO 'U", ""},
      {"DROP TABLE S1.\"T", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const symfoware::TStatementRun run = symfoware::ReadRun(c.sql);
    QStringList words;
    for (const QString& word : symfoware::UpkeepWords(run.text, run.tokens)) words << word;
    EXPECT_EQ(words.join(' ').toStdString(), c.words);
  }
}

// The upkeep passes take a word written in any case, and no other: not
// one longer or shorter, nor one of other letters beyond ASCII than Qt's
// case folding makes the same.
TEST(StatementReading, UpkeepPassesTakeAWordInAnyCaseAndNoOther) {
  const struct {
    const char16_t* written;
    const char* word;
    bool taken;
  } cases[] = {
      {u"create", "CREATE", true},     {u"CrEaTe", "CREATE", true},     {u"CREATE", "CREATE", true},
      {u"CREATES", "CREATE", false},   {u"CREAT", "CREATE", false},     {u"", "CREATE", false},
      {u"CREATE", "", false},          {u"CREAT\u00c9", "CREATE", false}, {u"\u212aEY", "KEY", true},
      {u"\uff23REATE", "CREATE", false}, {u"CREATE_", "CREATE", false}, {u"T(ID", "T", false},
  };
  for (const auto& c : cases) {
    const std::vector<QString> words = {QString::fromUtf16(c.written)};
    SCOPED_TRACE(words.front().toStdString() + " " + c.word);
    symfoware::upkeep::TokenReader reader(words);
    EXPECT_EQ(reader.Is(c.word), c.taken);
    EXPECT_EQ(reader.Take(c.word), c.taken);
    EXPECT_EQ(reader.AtEnd(), c.taken);
  }
}

// A name an upkeep pass reads is the server's: folded to upper case
// unless quoted (letters beyond ASCII too), its quotes undoubled; as text
// and as UTF-8 alike.
TEST(StatementReading, AnUpkeepPassReadsANameAsTheServerDoes) {
  const struct {
    const char* written;
    const char* name;
  } cases[] = {
      {"abc", "ABC"}, {"\"low\"", "low"}, {"\"a\"\"b\"", "a\"b"}, {"\xef\xbd\x85x", "\xef\xbc\xa5X"}, {"\"\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const QString written = QString::fromUtf8(c.written);
    EXPECT_EQ(symfoware::NameText(written), c.name);
    EXPECT_EQ(symfoware::NameOf(written).toStdString(), c.name);
  }
}

// The length checks look at a statement's tables once per shape: two
// statements share one only where they differ in their values alone.
TEST(StatementReading, StatementsOfOneShapeDifferInTheirValuesAlone) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"INSERT INTO S.T VALUES (1, 'x')", "-- c\nINSERT INTO S.T VALUES (22, 'it''s')", true},
      {"UPDATE S.T SET A = 1.5 WHERE B = ?", "UPDATE S.T SET A = 22.75 WHERE B = ?", true},
      {"INSERT INTO S.T VALUES (1.5, NULL, DATE '2026-01-01')", "INSERT INTO S.T VALUES (NULL, 7, DATE '2026-01-02')",
       true},
      {"UPDATE S.T SET A = 1.5", "UPDATE S.T SET A = 1 . 5", false},
      {"INSERT INTO S.T VALUES (1)", "INSERT INTO S.U VALUES (1)", false},
      {"INSERT INTO S.\"t\" VALUES (1)", "INSERT INTO S.T VALUES (1)", false},
      {"INSERT INTO S.\"a\" \"b\" VALUES (1)", "INSERT INTO S.\"a\"\" \"\"b\" VALUES (1)", false},
      {"DELETE FROM S.T WHERE A = 1", "DELETE FROM S.T WHERE A = B", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(symfoware::StatementShape(symfoware::ReadRun(c.a).tokens) ==
                  symfoware::StatementShape(symfoware::ReadRun(c.b).tokens),
              c.same);
  }
}

// Whether the failure is the stand-in's refusal of that code.
bool Refused(const std::string& failure, const std::string& code) { return failure.find(code) != std::string::npos; }

class ReadStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    session_ = Open();
    Run("CREATE SCHEMA S1");
  }
  static std::unique_ptr<platform::SqlSession> Open() {
    return symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  }
  // The failure, "" when the statement ran; its end as the program's.
  std::string Run(const std::string& sql, platform::SqlSession* session = nullptr) {
    return testing_odbc::RunFailure(session ? *session : *session_, sql);
  }
  // Rows as the program reads them: through the session's cursor.
  Rows Read(const std::string& sql, platform::SqlSession* session = nullptr) {
    platform::SqlSession& s = session ? *session : *session_;
    QSqlQuery query(s.Database());
    query.setForwardOnly(true);
    if (!query.exec(QString::fromStdString(s.Rewrite(sql)))) throw platform::SqlError(s.ErrorText(query));
    std::unique_ptr<platform::SqlRowCursor> cursor = s.OpenCursor(std::move(query));
    Rows rows;
    for (std::vector<platform::SqlTextValue> values; cursor->Next(values);) {
      std::vector<std::string>& row = rows.emplace_back();
      for (const platform::SqlTextValue& v : values) row.push_back(v.value_or("NULL"));
    }
    s.StatementDone();
    return rows;
  }
  Rows Listed(const std::string& schema) {
    return testing_odbc::DirectQuery(
        *session_, "SELECT TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE SCHEMA_NAME = '" + schema + "' ORDER BY 1");
  }

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> session_;
};

// A comment before a CREATE TABLE or ALTER TABLE ADD of a wide DECIMAL:
// the column keeps exact text, so its values are written, updated and read
// back digit for digit (the program once ended in an endless trigger).
TEST_F(ReadStatements, ACommentedWideDecimalTableKeepsEveryDigit) {
  for (const char* sql : {"-- money\nCREATE TABLE S1.LINE (K INTEGER, W DECIMAL(16,2))",
                          "/* c */ CREATE TABLE S1.P (K INTEGER)", "/* c */ ALTER TABLE S1.P ADD (U DECIMAL(31,10))",
                          "-- a\n/* b */ INSERT INTO S1.LINE VALUES (1, 12345678901234.56)",
                          "INSERT INTO S1.P VALUES (1, 123456789012345678901.1234567891)",
                          "-- c\nUPDATE S1.LINE SET W = 98765432109876.54 WHERE K = 1",
                          "/* d */ UPDATE S1.P SET U = -987654321098765432109.8765432109 WHERE K = 1"})
    ASSERT_EQ(Run(sql), "") << sql;
  EXPECT_EQ(Read("SELECT W FROM S1.LINE"), (Rows{{"98765432109876.54"}}));
  EXPECT_EQ(Read("SELECT U FROM S1.P"), (Rows{{"-987654321098765432109.8765432109"}}));
}

// A double-quoted name no column has is refused, never read as a string:
// no row is deleted, no text returned, no CHECK taken.
TEST_F(ReadStatements, AQuotedNameNoColumnHasIsRefused) {
  for (const char* sql : {"CREATE TABLE S1.T (A INTEGER)", "INSERT INTO S1.T VALUES (1)", "INSERT INTO S1.T VALUES (2)"})
    ASSERT_EQ(Run(sql), "");
  for (const char* sql : {"DELETE FROM S1.T WHERE \"NAME\" = 'NAME'", "SELECT \"NAME\" FROM S1.T",
                          "UPDATE S1.T SET A = 3 WHERE \"NAME\" = 'NAME'"})
    EXPECT_TRUE(Refused(Run(sql), kNoColumn)) << sql << ": " << Run(sql);
  // In a definition too, in the stand-in's words.
  for (const char* sql : {"ALTER TABLE S1.T ADD CHECK (\"NAME\" <> 'x')", "CREATE INDEX S1.T.IX KEY(\"NAME\")",
                          "CREATE VIEW S1.V AS SELECT \"NAME\" FROM S1.T",
                          "CREATE TABLE S1.C (A INTEGER CHECK (\"NAME\" <> 'x'))"})
    EXPECT_TRUE(Refused(Run(sql), kNoColumn)) << sql << ": " << Run(sql);
  EXPECT_EQ(Listed("S1"), (Rows{{"T"}}));
  EXPECT_EQ(Run("INSERT INTO S1.T VALUES (4)"), "");
  EXPECT_EQ(Read("SELECT A FROM S1.T ORDER BY A"), (Rows{{"1"}, {"2"}, {"4"}}));
}

// A quoted lower-case name and its capitals are one object to SQLite: the
// second spelling is refused in the stand-in's words, nothing is made that
// the catalogue does not list, and a refused CREATE SCHEMA leaves the open
// transaction as it was.
TEST_F(ReadStatements, ANameSQLiteWouldTakeForAnothersIsRefused) {
  ASSERT_EQ(Run("CREATE TABLE S1.\"abc\" (A INTEGER)"), "");
  ASSERT_EQ(Run("CREATE VIEW S1.\"vw\" AS SELECT A FROM S1.\"abc\""), "");
  ASSERT_EQ(Run("CREATE SCHEMA \"s2\""), "");
  for (const char* sql : {"INSERT INTO S1.ABC VALUES (1)", "CREATE TABLE S1.ABC (B INTEGER)", "SELECT * FROM S1.ABC",
                          "SELECT * FROM S1.VW", "CREATE VIEW S1.VW AS SELECT 1 X FROM S1.\"abc\"",
                          "CREATE TABLE S2.T (A INTEGER)", "CREATE SCHEMA S2"})
    EXPECT_TRUE(Refused(Run(sql), kCaseTwin)) << sql << ": " << Run(sql);
  EXPECT_EQ(Run("INSERT INTO S1.\"abc\" VALUES (1)"), "");
  EXPECT_EQ(Listed("s2"), Rows{});
  EXPECT_EQ(Listed("S2"), Rows{});
  EXPECT_EQ(Listed("S1"), (Rows{{"abc"}, {"vw"}}));

  ASSERT_TRUE(session_->Database().transaction());
  ASSERT_EQ(Run("INSERT INTO S1.\"abc\" VALUES (2)"), "");
  for (const char* sql : {"CREATE SCHEMA S2", "CREATE SCHEMA S1", "DROP SCHEMA NONE"})
    EXPECT_TRUE(Refused(Run(sql), "JYP")) << sql;
  ASSERT_TRUE(session_->Database().rollback());
  EXPECT_EQ(Read("SELECT A FROM S1.\"abc\""), (Rows{{"1"}}));
}

// A column is one object under one name: a reference that reaches a quoted
// lower-case column only by SQLite's folding is refused naming the name as
// read; the name as made, aliases and qualified names work; a table may not
// get two columns that SQLite would take for one. A view's columns are so
// too: renamed in its own schema or another's, through a view of a view,
// and in a second program logged on before the views were made.
TEST_F(ReadStatements, AColumnIsReachedByItsOwnNameAlone) {
  for (const char* sql : {"CREATE TABLE S1.Q (K INTEGER, \"abc\" INTEGER, Mixed INTEGER)",
                          "INSERT INTO S1.Q VALUES (1, 10, 100)", "INSERT INTO S1.Q VALUES (2, 20, 200)",
                          "CREATE SCHEMA S2"})
    ASSERT_EQ(Run(sql), "") << sql;
  const auto second = Open();
  for (const char* sql : {"CREATE VIEW S1.QA (K, \"low\") AS SELECT K, Mixed FROM S1.Q",
                          "CREATE VIEW S1.QB AS SELECT K, \"low\" AS \"top\" FROM S1.QA",
                          "CREATE VIEW S2.QX AS SELECT K, Mixed AS \"low\" FROM S1.Q",
                          "CREATE VIEW S2.QW AS SELECT K, \"abc\" FROM S1.Q",
                          "CREATE VIEW S2.QY AS SELECT K, \"low\" FROM S2.QX"})
    ASSERT_EQ(Run(sql), "") << sql;
  const struct {
    const char* sql;
    const char* refusal;  // empty: runs
  } cases[] = {
      {"SELECT abc FROM S1.Q", kNoColumn},
      {"SELECT \"ABC\" FROM S1.Q", kNoColumn},
      {"SELECT K FROM S1.Q x WHERE x.Abc = 10", kNoColumn},
      {"SELECT \"abc\" FROM S1.Q WHERE ABC = 10", kNoColumn},
      {"UPDATE S1.Q SET abc = 0", kNoColumn},
      {"DELETE FROM S1.Q WHERE abc = 10", kNoColumn},
      {"INSERT INTO S1.Q (K, ABC) VALUES (3, 30)", kNoColumn},
      {"SELECT \"mixed\" FROM S1.Q", kNoColumn},
      {"CREATE VIEW S1.QV AS SELECT abc FROM S1.Q", kNoColumn},
      {"SELECT \"abc\", q.\"abc\", S1.Q.\"abc\" FROM S1.Q q WHERE \"abc\" = 10", ""},
      {"SELECT K AS abc FROM S1.Q ORDER BY abc", ""},
      {"SELECT mixed, MIXED, \"MIXED\" FROM S1.Q WHERE K = 1", ""},
      {"SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE WHERE schema_name = 'S1' AND table_name = 'Q'", ""},
      {"CREATE TABLE S1.R (\"x\" INTEGER, X INTEGER)", kCaseTwin},
      {"ALTER TABLE S1.Q ADD (\"k\" INTEGER)", kCaseTwin},
      {"ALTER TABLE S1.Q ADD (ABC INTEGER)", kCaseTwin},
      {"SELECT low FROM S1.QA", kNoColumn},
      {"SELECT K FROM S1.QA WHERE LOW = 100", kNoColumn},
      {"SELECT top FROM S1.QB", kNoColumn},
      {"CREATE VIEW S1.QC AS SELECT low FROM S1.QA", kNoColumn},
      {"SELECT K FROM S2.QX x WHERE x.low = 100", kNoColumn},
      {"SELECT K FROM S1.Q WHERE K IN (SELECT K FROM S2.QX WHERE LOW = 100)", kNoColumn},
      {"SELECT Low FROM S2.QY", kNoColumn},
      {"UPDATE S2.QW SET abc = 0", kNoColumn},
      {"DELETE FROM S2.QW WHERE ABC = 10", kNoColumn},
      {"INSERT INTO S2.QW (K, ABC) VALUES (3, 30)", kNoColumn},
      {"SELECT a.\"low\", b.\"top\", x.\"low\" FROM S1.QA a, S1.QB b, S2.QX x WHERE a.K = b.K AND x.\"low\" = 1",
       ""},
      {"UPDATE S2.QW SET \"abc\" = 0 WHERE \"abc\" = 99", ""},
      // An alias given without AS names no column.
      {"SELECT a.K low, q.\"abc\" ABC FROM S1.QA a JOIN S1.Q q ON q.K = a.K ORDER BY low", ""},
  };
  for (platform::SqlSession* session : {session_.get(), second.get()})
    for (const auto& c : cases) {
      const std::string failure = Run(c.sql, session);
      if (*c.refusal)
        EXPECT_TRUE(Refused(failure, c.refusal)) << c.sql << ": " << failure;
      else
        EXPECT_EQ(failure, "") << c.sql;
    }
  // A view's column by its own name is answered in either program.
  const Rows viewRows{{"1", "100", "100", "100", "100"}, {"2", "200", "200", "200", "200"}};
  for (platform::SqlSession* session : {session_.get(), second.get()})
    EXPECT_EQ(Read("SELECT a.K, a.\"low\", b.\"top\", x.\"low\", y.\"low\" FROM S1.QA a JOIN S1.QB b ON b.K = a.K "
                   "JOIN S2.QX x ON x.K = a.K JOIN S2.QY y ON y.K = a.K ORDER BY a.K",
                   session),
              viewRows);
  // Nothing was written by a refused statement; no refused view was made.
  EXPECT_EQ(Read("SELECT K, \"abc\" FROM S1.Q ORDER BY K"), (Rows{{"1", "10"}, {"2", "20"}}));
  EXPECT_EQ(Listed("S1"), (Rows{{"Q"}, {"QA"}, {"QB"}}));
}

// A table named without a schema is the logon user's: refused while that
// schema does not exist, made and catalogued there once it does, seen by a
// second logon; nothing goes into the stand-in's own file.
TEST_F(ReadStatements, AnUnqualifiedTableIsTheLogonUsersSchemas) {
  EXPECT_TRUE(Refused(Run("create table zz9 (a integer)"), kNoSchema));
  EXPECT_TRUE(Refused(Run("select a from zz9"), kNoTable));
  ASSERT_EQ(Run("CREATE SCHEMA ADMIN"), "");
  for (const char* sql : {"create table zz9 (a integer)", "insert into zz9 values (1)",
                          "insert into ADMIN.zz9 select a + 1 from zz9", "create view vz as select a from zz9"})
    ASSERT_EQ(Run(sql), "") << sql;
  EXPECT_EQ(Listed("ADMIN"), (Rows{{"VZ"}, {"ZZ9"}}));
  const auto second = Open();
  EXPECT_EQ(Read("SELECT A FROM zz9 ORDER BY A", second.get()), (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(Read("WITH zz9 AS (SELECT 7 A) SELECT A FROM zz9", second.get()), (Rows{{"7"}}));
  EXPECT_EQ(testing_odbc::DirectQuery(*session_, "SELECT name FROM main.sqlite_master"), Rows{});
  EXPECT_EQ(Run("DROP VIEW vz"), "");
  EXPECT_EQ(Listed("ADMIN"), (Rows{{"ZZ9"}}));
}

// One statement read once and changed by several passes together: a table
// without its schema, a wide DECIMAL column, signs apart from the digits or
// before parentheses, arithmetic made exact over the changed text, a
// view of another schema beside a wide literal, a write through that view.
TEST_F(ReadStatements, EveryPassWorksFromTheOneReading) {
  const char* const steps[] = {
      "CREATE SCHEMA ADMIN",
      "CREATE SCHEMA S2",
      "-- m\ncreate table t (k integer, w decimal(31,10))",
      "insert into t values (1, - 123456789012345678901.1234567891)",
      "/* p */ insert into t values (2, -(123456789012345678901.1234567891))",
      "INSERT INTO t VALUES (3, 5)",
      "insert into t values (4, -(-(123456789012345678901.1234567891)))",
      "insert into t values (5, + 98765432109876543210.5)",
      "update t set w = w + 100 where k = 1",
      "CREATE VIEW S2.V AS SELECT K, W FROM ADMIN.T WHERE K > 1",
      "UPDATE S2.V SET W = W - 0.0000000001 WHERE W < -123456789012345678900",
      "DELETE FROM S2.V WHERE W = 5",
  };
  for (const char* sql : steps) ASSERT_EQ(Run(sql), "") << sql;
  EXPECT_EQ(Read("SELECT K, W FROM t ORDER BY K"),
            (Rows{{"1", "-123456789012345678801.1234567891"},
                  {"2", "-123456789012345678901.1234567892"},
                  {"4", "123456789012345678901.1234567891"},
                  {"5", "98765432109876543210.5"}}));
  EXPECT_EQ(Read("SELECT K FROM S2.V WHERE W = -(123456789012345678901.1234567892)"), (Rows{{"2"}}));
  EXPECT_EQ(Listed("ADMIN"), (Rows{{"T"}}));
}

// What a server's table cannot hold is refused with the stand-in's own
// message: a CHECK reading other rows, a type the server lacks, a column
// without a type.
TEST_F(ReadStatements, ACheckWithASubqueryAndForeignTypesAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"CREATE TABLE S1.C (A INTEGER CHECK (A IN (SELECT 1)))", kSubqueryInCheck},
      {"-- x\nCREATE TABLE S1.C (A TIMESTAMP WITH TIME ZONE)", kUnknownType},
      {"CREATE TABLE S1.C (A INTEGER, B TEXT)", kUnknownType},
      {"ALTER TABLE S1.D ADD (B TEXT)", kUnknownType},
      {"CREATE TABLE S1.C (A INTEGER, B BIGINT)", kUnknownType},
      {"/* c */ CREATE TABLE S1.C (A, B INTEGER)", kUnknownType},
      {"ALTER TABLE S1.D ADD (B INTEGER) ADD (C VARCHAR2(5))", kUnknownType},
      {"ALTER TABLE S1.D ADD COLUMN B NOTYPE", kUnknownType},
  };
  ASSERT_EQ(Run("CREATE TABLE S1.D (A INTEGER)"), "");
  for (const auto& [sql, refusal] : cases) EXPECT_TRUE(Refused(Run(sql), refusal)) << sql << ": " << Run(sql);
  EXPECT_EQ(Listed("S1"), (Rows{{"D"}}));
  // The server's types, constraints in the list and a table made from a
  // query are taken.
  for (const char* sql : {"CREATE TABLE S1.E (A NATIONAL CHAR(2), B DOUBLE PRECISION, C INTERVAL YEAR, D BLOB, "
                          "CONSTRAINT EC CHECK (A BETWEEN 'a' AND 'z'), PRIMARY KEY (B))",
                          "CREATE TABLE S1.F AS SELECT A, B FROM S1.E", "ALTER TABLE S1.D ADD (E DEC(5,2)) ADD (F FLOAT)"})
    EXPECT_EQ(Run(sql), "") << sql;
}

// A definition a server refuses is refused before anything is made: a
// size its type cannot have, a constraint name given twice or added where
// its table has it (another table's name is taken, in CREATE TABLE and
// ALTER TABLE alike), a view naming other than its query's columns,
// SQLite's PRAGMA and COLLATE. The edges still right are taken, and the
// stand-in's own COLLATE of a wide DECIMAL still runs.
TEST_F(ReadStatements, DefinitionsAServerRefusesMakeNothing) {
  const char kBadSize[] = "JYP9091E";
  const char kNameTaken[] = "JYP9092E";
  const char kViewColumns[] = "JYP9053E";
  const char kSyntax[] = "JYP9010E";
  for (const char* sql : {"CREATE SCHEMA S2", "CREATE TABLE S1.P (K INTEGER NOT NULL, PRIMARY KEY (K))",
                          "CREATE TABLE S1.D (A INTEGER, B INTEGER, CONSTRAINT CD CHECK (A > 0))",
                          "CREATE TABLE S1.R (K INTEGER CONSTRAINT RK REFERENCES S1.P)",
                          "INSERT INTO S1.D VALUES (1, 2)"})
    ASSERT_EQ(Run(sql), "") << sql;
  const std::pair<const char*, const char*> cases[] = {
      {"CREATE TABLE S1.T (A DECIMAL(32,2))", kBadSize},
      {"-- c\nCREATE TABLE S1.T (A NUMERIC(40))", kBadSize},
      {"CREATE TABLE S1.T (A DECIMAL(10,12))", kBadSize},
      {"CREATE TABLE S1.T (A DECIMAL(0))", kBadSize},
      {"CREATE TABLE S1.T (A DEC(0,0))", kBadSize},
      {"CREATE TABLE S1.T (A DECIMAL(5,2,1))", kBadSize},
      {"CREATE TABLE S1.T (A INTEGER, B CHAR(0))", kBadSize},
      {"CREATE TABLE S1.T (A VARCHAR(0))", kBadSize},
      {"CREATE TABLE S1.T (A CHAR VARYING (0))", kBadSize},
      {"CREATE TABLE S1.T (A NCHAR(0))", kBadSize},
      {"CREATE TABLE S1.T (A NCHAR VARYING(0))", kBadSize},
      {"CREATE TABLE S1.T (A CHAR(-1))", kBadSize},
      {"CREATE TABLE S1.T (A CHAR(2.5))", kBadSize},
      {"CREATE TABLE S1.T (A VARCHAR(99999999999999999999))", kBadSize},
      {"CREATE TABLE S1.T (A NCHAR(999999999))", kBadSize},
      {"ALTER TABLE S1.D ADD (C DECIMAL(32))", kBadSize},
      {"ALTER TABLE S1.D ADD COLUMN C CHAR(0)", kBadSize},
      {"CREATE TABLE S1.T (A INTEGER, CONSTRAINT X CHECK (A > 0), CONSTRAINT X CHECK (A < 9))", kNameTaken},
      {"CREATE TABLE S1.T (A INTEGER CONSTRAINT X REFERENCES S1.P, B INTEGER, CONSTRAINT \"X\" UNIQUE (B))",
       kNameTaken},
      {"ALTER TABLE S1.D ADD CONSTRAINT CD CHECK (B > 0)", kNameTaken},
      {"ALTER TABLE S1.D ADD CONSTRAINT CD UNIQUE (B)", kNameTaken},
      {"ALTER TABLE S1.D ADD CONSTRAINT \"CD\" FOREIGN KEY (B) REFERENCES S1.P (K)", kNameTaken},
      {"ALTER TABLE S1.R ADD CONSTRAINT RK CHECK (K > 0)", kNameTaken},
      {"ALTER TABLE S1.D ADD (C INTEGER CONSTRAINT CD CHECK (C > 0))", kNameTaken},
      {"ALTER TABLE S1.D DROP CONSTRAINT CD", "JYP9026E"},
      {"CREATE VIEW S1.V (X, Y) AS SELECT A FROM S1.D", kViewColumns},
      {"CREATE VIEW S1.V (X) AS SELECT A, B FROM S1.D", kViewColumns},
      {"CREATE VIEW S2.V (X, Y, Z) AS SELECT A, B FROM S1.D", kViewColumns},
      {"PRAGMA S1.table_info(D)", kSyntax},
      {"/* c */ pragma writable_schema = 1", kSyntax},
      {"SELECT A FROM S1.D ORDER BY A COLLATE NOCASE", kSyntax},
      {"CREATE TABLE S1.T (N CHAR(5) COLLATE NOCASE)", kSyntax},
  };
  const std::string counts =
      "SELECT (SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE), (SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_COLUMN), "
      "(SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_CONSTRAINT), (SELECT COUNT(*) FROM S1.sqlite_master), "
      "(SELECT COUNT(*) FROM S2.sqlite_master), (SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'view')";
  const Rows made = testing_odbc::DirectQuery(*session_, counts);
  for (const auto& [sql, refusal] : cases) {
    const std::string failure = Run(sql);
    EXPECT_TRUE(Refused(failure, refusal)) << sql << ": " << failure;
    EXPECT_EQ(testing_odbc::DirectQuery(*session_, counts), made) << sql;
  }
  for (const char* sql : {"CREATE TABLE S1.E (A DECIMAL(31,31), B CHAR(1), C DECIMAL(1), D NCHAR VARYING(1), "
                          "E NUMERIC(31), \"COLLATE\" INTEGER, CONSTRAINT EA CHECK (A < 1))",
                          "CREATE TABLE S2.T (A INTEGER, CONSTRAINT CD CHECK (A > 0))",
                          // A rebuild's copy of a table keeps its constraints' names.
                          "CREATE TABLE S1.D_COPY (A INTEGER, B INTEGER, CONSTRAINT CD CHECK (A > 0))",
                          "ALTER TABLE S2.T ADD CONSTRAINT RK CHECK (A > 1)",
                          "ALTER TABLE S1.R ADD CONSTRAINT CD CHECK (K > 0)",
                          // Two tables' self-references of one name, made in either way.
                          "CREATE TABLE S1.N1 (ID INTEGER NOT NULL, UP INTEGER, PRIMARY KEY(ID), CONSTRAINT "
                          "FK_PARENT FOREIGN KEY (UP) REFERENCES S1.N1(ID))",
                          "CREATE TABLE S1.N2 (ID INTEGER NOT NULL, UP INTEGER, PRIMARY KEY(ID))",
                          "ALTER TABLE S1.N2 ADD CONSTRAINT FK_PARENT FOREIGN KEY (UP) REFERENCES S1.N2(ID)",
                          "ALTER TABLE S1.D ADD CONSTRAINT DB CHECK (B > 0)", "ALTER TABLE S1.D ADD (C DECIMAL(31, 0))",
                          "CREATE VIEW S1.W (X, Y) AS SELECT A, B FROM S1.D", "CREATE VIEW S2.W (X) AS SELECT A FROM S1.D",
                          "INSERT INTO S1.E VALUES (0.1234567890123456789012345678901, 'x', 9, 'y', 1, 2)",
                          "INSERT INTO S1.E VALUES (0.5, 'z', 1, 'w', 2, 1)"})
    EXPECT_EQ(Run(sql), "") << sql;
  EXPECT_EQ(Read("SELECT A, \"COLLATE\" FROM S1.E ORDER BY A DESC"),
            (Rows{{"0.5", "1"}, {"0.1234567890123456789012345678901", "2"}}));
  EXPECT_EQ(Read("SELECT X, Y FROM S1.W"), (Rows{{"1", "2"}}));
  EXPECT_EQ(Read("SELECT X FROM S2.W"), (Rows{{"1"}}));
  EXPECT_TRUE(Refused(Run("ALTER TABLE S1.N2 ADD CONSTRAINT FK_PARENT CHECK (UP > 0)"), kNameTaken));
}

// A key's column holds no NULL, as the catalogue says: a key refuses a
// NULL written or updated, and a row written before keeps its NULL
// elsewhere. An INTEGER key, SQLite's row number, takes no number for a
// NULL either, and keeps every number written into it.
TEST_F(ReadStatements, AKeyRefusesANullAsTheCatalogueSays) {
  const char kNull[] = "JYP5012E";
  for (const char* sql : {"CREATE TABLE S1.I (A SMALLINT NOT NULL, E INTEGER, PRIMARY KEY(A))",
                          "-- k\nCREATE TABLE S1.J (A SMALLINT PRIMARY KEY, B INTEGER)",
                          "CREATE TABLE S1.K (K CHAR(3), B INTEGER, PRIMARY KEY(K, B))",
                          "CREATE TABLE S1.L (A INTEGER PRIMARY KEY, B INTEGER)",
                          "CREATE TABLE S1.M (A INTEGER, B CHAR(2), PRIMARY KEY(A))",
                          "INSERT INTO S1.I VALUES (1, NULL)", "INSERT INTO S1.J VALUES (1, 1)",
                          "INSERT INTO S1.K VALUES ('a', 1)", "INSERT INTO S1.L VALUES (1, 1)",
                          "INSERT INTO S1.M VALUES (1, 'a')"})
    ASSERT_EQ(Run(sql), "") << sql;
  const std::pair<const char*, const char*> cases[] = {
      {"INSERT INTO S1.L VALUES (NULL, 2)", "L.A"},
      {"INSERT INTO S1.L (B) VALUES (2)", "L.A"},
      {"INSERT INTO S1.M (B) VALUES ('b')", "M.A"},
      {"INSERT INTO S1.M SELECT NULL, 'c' FROM S1.I", "M.A"},
      {"INSERT INTO S1.L SELECT 7, 3 FROM S1.I UNION ALL SELECT NULL, 4 FROM S1.I", "L.A"},
      {"UPDATE S1.L SET A = NULL", "L.A"},
      {"UPDATE S1.L SET B = 9, A = (NULL) WHERE L.B = 1", "L.A"},
      {"UPDATE S1.M SET A = (SELECT E FROM S1.I WHERE E IS NULL)", "M.A"},
      {"INSERT INTO S1.L VALUES (-1, 5)", ""},
      {"INSERT INTO S1.M VALUES (-1, 'd'), (5, 'e')", ""},
      {"INSERT INTO S1.I VALUES (NULL, 1)", "I.A"},
      {"INSERT INTO S1.J (B) VALUES (2)", "J.A"},
      {"INSERT INTO S1.K (B) VALUES (2)", "K.K"},
      {"INSERT INTO S1.K VALUES ('b', NULL)", "K.B"},
      {"UPDATE S1.I SET A = NULL", "I.A"},
      {"UPDATE S1.K SET B = NULL WHERE K = 'a'", "K.B"},
      {"UPDATE S1.I SET E = 5 WHERE E IS NULL", ""},
      {"INSERT INTO S1.J VALUES (2, NULL)", ""},
  };
  for (const auto& [sql, column] : cases) {
    const std::string failure = Run(sql);
    if (*column)
      EXPECT_TRUE(Refused(failure, std::string(kNull) + " NULL値は格納できません: " + column)) << sql << ": " << failure;
    else
      EXPECT_EQ(failure, "") << sql;
  }
  EXPECT_EQ(Read("SELECT A, E FROM S1.I"), (Rows{{"1", "5"}}));
  EXPECT_EQ(Read("SELECT A, B FROM S1.J ORDER BY A"), (Rows{{"1", "1"}, {"2", "NULL"}}));
  EXPECT_EQ(Read("SELECT K, B FROM S1.K"), (Rows{{"a", "1"}}));
  EXPECT_EQ(Read("SELECT A, B FROM S1.L ORDER BY A"), (Rows{{"-1", "5"}, {"1", "1"}}));
  EXPECT_EQ(Read("SELECT A, B FROM S1.M ORDER BY A"), (Rows{{"-1", "d"}, {"1", "a"}, {"5", "e"}}));
}

// A statement SQLite refuses in words of its own is refused in the
// stand-in's code and words: the place of a clause, a row value, an
// ESCAPE, a set operation's ORDER BY, HAVING and GROUP BY, a view of
// itself; SQLite's index hint is a word the server does not know.
TEST_F(ReadStatements, SqlitesOwnRefusalsReachTheUserInTheStandinsWords) {
  for (const char* sql : {"CREATE TABLE S1.T (A INTEGER, B CHAR(5))", "INSERT INTO S1.T VALUES (1, 'x')"})
    ASSERT_EQ(Run(sql), "") << sql;
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT A FROM S1.T ORDER BY A UNION SELECT A FROM S1.T", "JYP9010E 構文に誤りがあります: ORDER BY"},
      {"SELECT A FROM S1.T WHERE A = (SELECT A, B FROM S1.T)", "JYP9037E"},
      {"SELECT (A, B) FROM S1.T", "JYP9037E"},
      {"SELECT A FROM S1.T WHERE B LIKE 'x' ESCAPE 'ab'", "JYP9038E"},
      {"SELECT A FROM S1.T INTERSECT SELECT A FROM S1.T ORDER BY B", "JYP9039E"},
      {"select a from s1.t having a > 1", "JYP9049E"},
      {"SELECT A FROM S1.T GROUP BY COUNT(*)", "JYP9035E 集合関数はこの位置には指定できません: GROUP BY"},
      {"CREATE VIEW S1.W AS SELECT * FROM S1.W", "JYP9054E ビューの定義が自分自身を参照しています: W"},
      {"SELECT A FROM S1.T INDEXED BY NOPE", "JYP9010E 構文に誤りがあります: INDEXED"},
  };
  for (const auto& [sql, refusal] : cases) {
    const std::string failure = Run(sql);
    EXPECT_TRUE(Refused(failure, refusal)) << sql << ": " << failure;
  }
}

// A column an INSERT or UPDATE names twice is refused, folded or quoted
// alike, and nothing is written; each named once, or read twice, runs.
TEST_F(ReadStatements, AColumnWrittenTwiceIsRefused) {
  for (const char* sql : {"CREATE TABLE S1.T (A INTEGER, B CHAR(2), C INTEGER)", "INSERT INTO S1.T VALUES (1, 'x', 2)"})
    ASSERT_EQ(Run(sql), "") << sql;
  const std::pair<const char*, bool> cases[] = {
      {"INSERT INTO S1.T (A, A) VALUES (5, 6)", true},
      {"/* c */ insert into s1.t (a, \"A\") values (5, 6)", true},
      {"UPDATE S1.T SET A = 1, B = 'y', a = 2", true},
      {"UPDATE S1.T SET (A, B) = (1, 'w'), A = 3", true},
      {"INSERT INTO S1.T (A, B) SELECT A, B FROM S1.T WHERE A = A", false},
      {"UPDATE S1.T SET A = (SELECT MAX(A) FROM S1.T t WHERE t.A IN (1, 2)), B = 'z'", false},
  };
  for (const auto& [sql, refused] : cases) {
    const std::string failure = Run(sql);
    EXPECT_EQ(Refused(failure, "JYP9051E 同じ列が複数回指定されています: \"A\""), refused) << sql << ": " << failure;
  }
  EXPECT_EQ(Read("SELECT A, B, C FROM S1.T ORDER BY COALESCE(C, 0) DESC"), (Rows{{"1", "z", "2"}, {"1", "z", "NULL"}}));
}

// The statement with a comment, block and line by turns, between each two
// of its words outside the parentheses (a dotted name kept whole) and
// around every COMMENT: what a script with notes in its DDL sends.
std::string Commented(const std::string& sql) {
  const std::vector<symfoware::Token> t = symfoware::Tokens(sql);
  const auto is = [&](size_t i, const char* text) { return t[i].kind != symfoware::Token::Quoted && t[i].text == text; };
  std::string out = sql.substr(0, t.front().begin);
  int depth = 0;
  bool line = false;
  for (size_t i = 0; i < t.size(); ++i) {
    out += sql.substr(t[i].begin, t[i].end - t[i].begin);
    depth += is(i, "(") ? 1 : is(i, ")") ? -1 : 0;
    if (i + 1 == t.size()) break;
    const bool noted = (depth == 0 || is(i, "COMMENT") || is(i + 1, "COMMENT")) && !is(i, ".") && !is(i + 1, ".");
    out += noted ? ((line = !line) ? " -- c\n" : " /* c */ ") : sql.substr(t[i].end, t[i + 1].begin - t[i].end);
  }
  return out;
}

// CREATE [GLOBAL TEMPORARY] TABLE, CREATE VIEW and every form of ALTER
// TABLE read from the statement's words: with comments between them the
// catalogue holds what the plain statement makes (columns, comments,
// space, table type, constraints, temporary spaces, base storage) and
// SQLite the same columns; a form the catalogue cannot follow is refused
// either way.
TEST_F(ReadStatements, CommentsBetweenTheWordsOfTableDdlChangeNothingMade) {
  const std::string catalogue =
      "SELECT 'T', T.TABLE_NAME, T.TABLE_TYPE, IFNULL(T.CHECK_OPTION, ''), IFNULL(X.DBSPACE_NAME, '') FROM "
      "RDBII_SYSTEM.RDBII_TABLE T JOIN RDBII_SYSTEM.RDBII_TABLE_EX X ON X.TABLE_CODE = T.TABLE_CODE "
      "WHERE T.SCHEMA_NAME = 'S1' UNION ALL "
      "SELECT 'C', T.TABLE_NAME, C.COLUMN_NAME, C.ORDINAL_POSITION, C.DATA_TYPE FROM RDBII_SYSTEM.RDBII_COLUMN C "
      "JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = C.TABLE_CODE WHERE T.SCHEMA_NAME = 'S1' UNION ALL "
      "SELECT 'M', T.TABLE_NAME, M.COMMENT_TYPE, IFNULL((SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C WHERE "
      "C.TABLE_CODE = M.TABLE_CODE AND C.COLUMN_CODE = M.COLUMN_CODE), ''), M.COMMENT_VALUE FROM "
      "RDBII_SYSTEM.RDBII_COMMENT M JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = M.TABLE_CODE "
      "WHERE T.SCHEMA_NAME = 'S1' UNION ALL "
      "SELECT 'K', T.TABLE_NAME, K.CONSTRAINT_TYPE || IFNULL((SELECT ' ' || CONSTRAINT_NAME FROM "
      "RDBII_SYSTEM.RDBII_CHECK_CONSTRAINT H WHERE H.CONSTRAINT_CODE = K.CONSTRAINT_CODE), ''), "
      "(SELECT group_concat(C.COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN_USAGE U JOIN RDBII_SYSTEM.RDBII_COLUMN C ON "
      "C.TABLE_CODE = U.TABLE_CODE AND C.COLUMN_CODE = U.COLUMN_CODE WHERE U.OBJECT_CODE = K.CONSTRAINT_CODE), "
      "IFNULL((SELECT group_concat(R.CONSTRAINT_NAME || ' ' || R.REF_TABLE_NAME || '.' || R.REF_COLUMN_NAME || ' ' || "
      "R.DELETE_RULE) FROM RDBII_SYSTEM.RDBII_REFERENTIAL_CONSTRAINT R WHERE R.CONSTRAINT_CODE = K.CONSTRAINT_CODE), "
      "'') FROM RDBII_SYSTEM.RDBII_CONSTRAINT K JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.TABLE_CODE = K.TABLE_CODE "
      "WHERE T.SCHEMA_NAME = 'S1' UNION ALL "
      "SELECT 'S', TABLE_NAME, SPACE_NAME, USERS, '' FROM RDBII_SYSTEM.STANDIN_TEMPORARY_SPACE WHERE SCHEMA_NAME = 'S1' "
      "UNION ALL SELECT 'D', TABLE_NAME, DSO_NAME, NAME, TYPE FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE SCHEMA_NAME = "
      "'S1' UNION ALL SELECT 'Q', 'T', group_concat(name), '', '' FROM pragma_table_info('T', 'S1') "
      "ORDER BY 1, 2, 3, 4, 5";
  const char kParent[] = "CREATE TABLE S1.P (K INTEGER NOT NULL, PRIMARY KEY(K))";
  const char kTable[] = "CREATE TABLE S1.T (A INTEGER NOT NULL, B INTEGER, M CHAR(1), PRIMARY KEY(A))";
  const struct {
    std::vector<const char*> before;
    const char* sql;
    const char* refusal;  // "": runs
  } cases[] = {
      {{}, "CREATE TABLE S1.T (A INTEGER NOT NULL COMMENT 'a', B CHAR(3), PRIMARY KEY(A)) COMMENT 't' ON DBSPACE1", ""},
      {{}, "create global temporary table s1.t (A INTEGER COMMENT 'a') COMMENT 't' ON COMMIT PRESERVE ROWS ON DBSPACE1 5;",
       ""},
      {{}, "CREATE GLOBAL TEMPORARY TABLE S1.T (A INTEGER) ON COMMIT DELETE ROWS", ""},
      {{kParent},
       "CREATE TABLE S1.T (A INTEGER CONSTRAINT FA REFERENCES S1.P ON DELETE CASCADE, B INTEGER, "
       "CONSTRAINT CB CHECK (B > 0), FOREIGN KEY (B) REFERENCES S1.P (K)) ON DBSPACE1;",
       ""},
      {{kParent}, "CREATE VIEW S1.V (K COMMENT 'k') COMMENT 'v' AS SELECT K FROM S1.P WHERE K > 0 WITH CHECK OPTION", ""},
      {{kTable}, "ALTER TABLE S1.T COMMENT 't'", ""},
      {{kTable, "ALTER TABLE S1.T COMMENT 't'"}, "ALTER TABLE S1.T COMMENT OFF;", ""},
      {{kTable}, "ALTER TABLE S1.T MODIFY M COMMENT 'm'", ""},
      {{kTable, "ALTER TABLE S1.T MODIFY M COMMENT 'm'"}, "alter table s1.t modify m comment off", ""},
      {{kTable}, "ALTER TABLE S1.T ADD CONSTRAINT CB CHECK (B > 0)", ""},
      {{kTable}, "ALTER TABLE S1.T ADD UNIQUE (B, M)", ""},
      {{kParent, kTable}, "ALTER TABLE S1.T ADD CONSTRAINT FB FOREIGN KEY (B) REFERENCES S1.P (K)", ""},
      {{kTable}, "ALTER TABLE S1.T DROP (M)", ""},
      {{kTable}, "ALTER TABLE S1.T DROP COLUMN M", ""},
      {{kTable}, "ALTER TABLE S1.T ADD COLUMN D DECIMAL(20,2)", ""},
      {{kTable}, "ALTER TABLE S1.T ADD (D INTEGER) ADD (E CHAR(2) DEFAULT 'x');", ""},
      {{kTable}, "ALTER TABLE S1.T RENAME TO U", "JYP9026E"},
  };
  for (const auto& c : cases) {
    Rows made[2];
    for (const bool commented : {false, true}) {
      const std::string sql = commented ? Commented(c.sql) : c.sql;
      SCOPED_TRACE(sql);
      for (const char* before : c.before) ASSERT_EQ(Run(before), "") << before;
      const std::string failure = Run(sql);
      EXPECT_TRUE(*c.refusal ? Refused(failure, c.refusal) : failure.empty()) << failure;
      made[commented] = testing_odbc::SqliteQuery(*session_, catalogue);
      ASSERT_EQ(Run("DROP SCHEMA S1 CASCADE"), "");
      ASSERT_EQ(Run("CREATE SCHEMA S1"), "");
    }
    EXPECT_EQ(made[1], made[0]) << c.sql;
    EXPECT_GT(made[0].size(), 1u) << c.sql;
  }
}

// What SQLite has and a server lacks reaches no user: its own statements
// (VACUUM INTO writes no copy, with AutoCommit on), statement forms,
// tables and functions are refused as the server refuses what it does not
// know, and change nothing. The functions the server shares with SQLite
// and its own, names spelt like SQLite's words, and texts naming its
// tables still work.
TEST_F(ReadStatements, WhatSQLiteAloneHasIsRefused) {
  for (const char* sql : {"CREATE USER U1 WITH DBMS PASSWORD 'pw1' FOR USER", "CREATE TABLE S1.T (A INTEGER)",
                          "CREATE TABLE S1.\"TYPEOF\" (\"REPLACE\" CHAR(5), A INTEGER)", "INSERT INTO S1.T VALUES (1)",
                          "GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE S1.T TO U1",
                          "GRANT SELECT, INSERT ON TABLE S1.\"TYPEOF\" TO U1"})
    ASSERT_EQ(Run(sql), "") << sql;
  const auto user = symfoware::OpenStandinSession("ORVTEST", "U1", "pw1");
  const std::string copy = odbc_.Dir() + "/copy.db";
  const char kSyntax[] = "JYP9010E 構文に誤りがあります: ";
  const char kNoFunction[] = "JYP9050E 関数が存在しません: ";
  const std::pair<std::string, std::string> cases[] = {
      {"VACUUM S1 INTO '" + copy + "'", std::string(kSyntax) + "VACUUM"},
      {"/* c */ vacuum", std::string(kSyntax) + "VACUUM"},
      {"ANALYZE S1", std::string(kSyntax) + "ANALYZE"},
      {"REINDEX S1.T", std::string(kSyntax) + "REINDEX"},
      {"EXPLAIN SELECT A FROM S1.T", std::string(kSyntax) + "EXPLAIN"},
      {"REPLACE INTO S1.T VALUES (9)", std::string(kSyntax) + "REPLACE"},
      {"INSERT OR REPLACE INTO S1.T VALUES (9)", std::string(kSyntax) + "OR"},
      {"insert or ignore into s1.t values (9)", std::string(kSyntax) + "OR"},
      {"UPDATE OR FAIL S1.T SET A = 9", std::string(kSyntax) + "OR"},
      {"WITH C (A) AS (SELECT 9 FROM S1.T) REPLACE INTO S1.T SELECT A FROM C", std::string(kSyntax) + "REPLACE"},
      {"WITH C (A) AS (SELECT 9 FROM S1.T) INSERT OR IGNORE INTO S1.T SELECT A FROM C", std::string(kSyntax) + "OR"},
      {"INSERT INTO S1.T VALUES (9) ON CONFLICT DO NOTHING", std::string(kSyntax) + "CONFLICT"},
      {"DELETE FROM S1.T RETURNING A", std::string(kSyntax) + "RETURNING"},
      {"UPDATE S1.T SET A = 9 RETURNING *", std::string(kSyntax) + "RETURNING"},
      {"SELECT * FROM S1.sqlite_master", std::string(kNoTable) + " 表またはビューが存在しません: S1.SQLITE_MASTER"},
      {"SELECT sql FROM sqlite_schema", kNoTable},
      {"SELECT * FROM S1.\"sqlite_sequence\"", kNoTable},
      {"SELECT * FROM temp.sqlite_temp_master", kNoTable},
      {"SELECT * FROM S1.sqlite_stat1", kNoTable},
      {"SELECT A FROM S1.T WHERE A IN (SELECT rootpage FROM S1.sqlite_master)", kNoTable},
      {"SELECT * FROM json_each('[1]')", kNoTable},
      {"SELECT sqlite_version() FROM S1.T", std::string(kNoFunction) + "SQLITE_VERSION"},
      {"SELECT load_extension('/tmp/x.so') FROM S1.T", std::string(kNoFunction) + "LOAD_EXTENSION"},
      {"SELECT TYPEOF(A), printf('%d', A) FROM S1.T", std::string(kNoFunction) + "TYPEOF"},
      {"SELECT A FROM S1.T WHERE likely(A > 0)", std::string(kNoFunction) + "LIKELY"},
      {"SELECT json_extract('{}', '$') FROM S1.T", std::string(kNoFunction) + "JSON_EXTRACT"},
      {"SELECT \"iif\"(A > 0, 1, 2) FROM S1.T", std::string(kNoFunction) + "\"iif\"(A > 0, 1, 2)"},
      {"UPDATE S1.T SET A = last_insert_rowid()", std::string(kNoFunction) + "LAST_INSERT_ROWID"},
      {"INSERT INTO S1.T SELECT CHAR_LENGTH(randomblob(4)) FROM S1.T", std::string(kNoFunction) + "RANDOMBLOB"},
  };
  const std::string state = "SELECT (SELECT group_concat(A) FROM S1.T), (SELECT COUNT(*) FROM S1.sqlite_master), "
                            "(SELECT COUNT(*) FROM RDBII_SYSTEM.RDBII_TABLE)";
  const Rows before = testing_odbc::DirectQuery(*session_, state);
  for (const auto& [sql, refusal] : cases) {
    const std::string failure = Run(sql, user.get());
    EXPECT_TRUE(Refused(failure, refusal)) << sql << ": " << failure;
    EXPECT_EQ(testing_odbc::DirectQuery(*session_, state), before) << sql;
  }
  // Nor for an administrator, whose rights would cover every table copied.
  EXPECT_TRUE(Refused(Run("VACUUM INTO '" + copy + "'"), std::string(kSyntax) + "VACUUM"));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
  ASSERT_EQ(Run("INSERT INTO S1.\"TYPEOF\" (\"REPLACE\", A) VALUES ('r', 2)", user.get()), "");
  EXPECT_EQ(Read("SELECT \"REPLACE\", COALESCE(A, 0), SUBSTRING('abc' FROM 2 FOR 1), TRIM(' x '), UPPER('q'), ABS(-2), "
                 "NVL(NULL, 7), RPAD('x', 3, '-'), 'sqlite_master' FROM S1.TYPEOF",
                 user.get()),
            (Rows{{"r", "2", "b", "x", "Q", "2", "7", "x--", "sqlite_master"}}));
}

// A searched UPDATE or DELETE naming its table's rows by a correlation
// name, with or without AS, acts as the same statement written without one:
// in SET, WHERE and correlated subqueries, through another schema's view,
// exact on wide decimals, with a key's NULL and a column's case refused, and
// a user's privileges those of the table.
TEST_F(ReadStatements, ACorrelationNameActsAsItsTable) {
  const char kNoPrivilege[] = "JYP3511E";
  const char kNull[] = "JYP5012E";
  for (const char* sql : {"CREATE SCHEMA S2", "CREATE TABLE S1.T (K INTEGER, N VARCHAR(8), W DECIMAL(31,2), \"low\" INTEGER)",
                          "CREATE TABLE S1.U (K INTEGER, M INTEGER)", "CREATE TABLE S1.L (A INTEGER PRIMARY KEY, B INTEGER)",
                          "CREATE VIEW S2.V AS SELECT K, N FROM S1.T WHERE K > 1",
                          "CREATE VIEW S2.VQ AS SELECT K, N FROM S1.T WHERE T.K > 1", "INSERT INTO S1.U VALUES (1, 10)",
                          "INSERT INTO S1.U VALUES (2, 20)", "CREATE USER P1 WITH DBMS PASSWORD 'pw1' FOR USER",
                          "GRANT UPDATE ON TABLE S1.T TO P1"})
    ASSERT_EQ(Run(sql), "") << sql;
  const std::unique_ptr<platform::SqlSession> updater = symfoware::OpenStandinSession("ORVTEST", "P1", "pw1");
  const auto reset = [&] {
    for (const char* sql : {"DELETE FROM S1.T", "DELETE FROM S1.L", "INSERT INTO S1.L VALUES (1, 1)",
                            "INSERT INTO S1.L VALUES (2, 2)",
                            "INSERT INTO S1.T VALUES (1, 'a', 12345678901234567890123456789.01, 1)",
                            "INSERT INTO S1.T VALUES (2, 'b', 0.5, 2)", "INSERT INTO S1.T VALUES (3, 'c', NULL, 3)"})
      ASSERT_EQ(Run(sql), "") << sql;
  };
  const struct {
    const char* aliased;
    const char* plain;
    const char* refusal;  // "" when both run
    bool byUpdater;
  } cases[] = {
      {"UPDATE S1.T X SET N = 'y' WHERE X.K = 1", "UPDATE S1.T SET N = 'y' WHERE K = 1", "", false},
      {"update s1.t as x set n = x.n || 'z' where x.k > 1", "UPDATE S1.T SET N = N || 'z' WHERE K > 1", "", false},
      {"UPDATE S1.T X SET \"low\" = (SELECT MAX(U.M) FROM S1.U U WHERE U.K = X.K)",
       "UPDATE S1.T SET \"low\" = (SELECT MAX(U.M) FROM S1.U U WHERE U.K = T.K)", "", false},
      {"UPDATE S1.T \"x\" SET W = \"x\".W + 1 WHERE \"x\".\"low\" < 3", "UPDATE S1.T SET W = W + 1 WHERE \"low\" < 3",
       "", false},
      {"UPDATE S1.T X SET N = 'q' WHERE X.LOW = 1", "UPDATE S1.T SET N = 'q' WHERE LOW = 1", kNoColumn, false},
      {"DELETE FROM S1.T X WHERE X.K = 1", "DELETE FROM S1.T WHERE K = 1", "", false},
      {"DELETE FROM S1.T AS X WHERE EXISTS (SELECT 1 FROM S1.U WHERE U.K = X.K)",
       "DELETE FROM S1.T WHERE EXISTS (SELECT 1 FROM S1.U WHERE U.K = T.K)", "", false},
      {"DELETE FROM S1.T X;", "DELETE FROM S1.T;", "", false},
      {"UPDATE S2.V X SET N = 'v' WHERE X.K = 3 OR X.K = 1", "UPDATE S2.V SET N = 'v' WHERE K = 3 OR K = 1", "", false},
      {"DELETE FROM S2.V X WHERE X.K < 3", "DELETE FROM S2.V WHERE K < 3", "", false},
      {"UPDATE S2.VQ X SET N = 'v' WHERE X.K <> 2", "UPDATE S2.VQ SET N = 'v' WHERE K <> 2", "", false},
      {"UPDATE S1.L X SET A = NULL WHERE X.B = 1", "UPDATE S1.L SET A = NULL WHERE B = 1", kNull, false},
      {"UPDATE S1.L X SET A = X.A + 10 WHERE X.B = 2", "UPDATE S1.L SET A = A + 10 WHERE B = 2", "", false},
      {"UPDATE S1.T X SET N = 'p'", "UPDATE S1.T SET N = 'p'", "", true},
      {"DELETE FROM S1.T X WHERE X.K = 1", "DELETE FROM S1.T WHERE K = 1", kNoPrivilege, true},
  };
  // B as text beside N: a set operation's column has one type.
  const char kRows[] =
      "SELECT K, N, W, \"low\" FROM S1.T UNION ALL SELECT A, CAST(B AS VARCHAR(11)), NULL, NULL FROM S1.L ORDER BY 1, 2";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aliased);
    platform::SqlSession* session = c.byUpdater ? updater.get() : nullptr;
    Rows rows[2];
    for (const bool aliased : {false, true}) {
      reset();
      const std::string failure = Run(aliased ? c.aliased : c.plain, session);
      EXPECT_TRUE(*c.refusal ? Refused(failure, c.refusal) : failure.empty()) << aliased << ": " << failure;
      rows[aliased] = Read(kRows);
    }
    EXPECT_EQ(rows[1], rows[0]);
  }
  reset();
  ASSERT_EQ(Run("UPDATE S1.T X SET W = X.W + 1 WHERE X.K = 1"), "");
  EXPECT_EQ(Read("SELECT W FROM S1.T WHERE K = 1"), (Rows{{"12345678901234567890123456790.01"}}));
}

// An INTEGER key, SQLite's row number, keeps what any INTEGER column of its
// table keeps (a fraction rounded half away from zero, a text that writes a
// number) and refuses the rest as that column does, naming itself: on
// INSERT, named or by place, and on UPDATE.
TEST_F(ReadStatements, AnIntegerKeyTakesWhatAnIntegerColumnTakes) {
  ASSERT_EQ(Run("CREATE TABLE S1.Q (A INTEGER PRIMARY KEY, B INTEGER)"), "");
  const struct {
    const char* value;
    const char* kept;  // "" when refused
  } cases[] = {{"1.5", "2"}, {"2.5", "3"}, {"-1.5", "-2"}, {"'7'", "7"}, {"(1 + 0.5) * 3", "5"}, {"'x'", ""},
               {"3000000000", ""}, {"1e20", ""}};
  const auto written = [&](const std::string& sql, const char* column, const char* other) {
    EXPECT_EQ(Run("DELETE FROM S1.Q"), "");
    EXPECT_EQ(Run("INSERT INTO S1.Q VALUES (100, 100)"), "");
    std::string failure = Run(sql);
    // The refusal names the column written: either is "Q.*" here.
    if (const size_t at = failure.find(std::string("Q.") + column); at != std::string::npos)
      failure.replace(at, 3, "Q.*");
    const Rows rows = Read(std::string("SELECT ") + column + " FROM S1.Q WHERE " + other + " IS NULL OR " + other +
                           " <> 100 OR " + column + " <> 100 ORDER BY " + other);
    return std::pair{failure, rows};
  };
  for (const auto& c : cases) {
    const std::string v = c.value;
    SCOPED_TRACE(v);
    const std::pair<std::string, std::string> forms[] = {
        {"INSERT INTO S1.Q (A, B) VALUES (" + v + ", 1)", "INSERT INTO S1.Q (B, A) VALUES (" + v + ", 1)"},
        {"INSERT INTO S1.Q VALUES (" + v + ", 1), (200, 2)", "INSERT INTO S1.Q VALUES (1, " + v + "), (2, 200)"},
        {"UPDATE S1.Q SET A = " + v + " WHERE B = 100", "UPDATE S1.Q SET B = " + v + " WHERE A = 100"},
        {"INSERT INTO S1.Q (A, B) SELECT " + v + ", 1 FROM S1.Q", "INSERT INTO S1.Q (B, A) SELECT " + v + ", 1 FROM S1.Q"},
        {"INSERT INTO S1.Q WITH W AS (SELECT 1 AS O) SELECT " + v + ", O FROM W;",
         "INSERT INTO S1.Q WITH W AS (SELECT 1 AS O) SELECT O, " + v + " FROM W;"},
    };
    for (const auto& [key, plain] : forms) {
      SCOPED_TRACE(key);
      const auto byKey = written(key, "A", "B");
      const auto byColumn = written(plain, "B", "A");
      EXPECT_EQ(byKey.first.substr(0, byKey.first.find('\n')), byColumn.first.substr(0, byColumn.first.find('\n')));
      EXPECT_EQ(byKey.second, byColumn.second);
      if (*c.kept) {
        EXPECT_EQ(byKey.first, "");
        EXPECT_TRUE(byKey.second.size() >= 1 && byKey.second[0] == Texts{c.kept}) << byKey.second.size();
      } else {
        EXPECT_TRUE(Refused(byKey.first, "Q.*")) << byKey.first;
      }
    }
  }
  // A value bound to a marker is fitted as one written; one that reaches
  // SQLite's row number as it is (a row of values set together) is refused
  // naming the key.
  ASSERT_EQ(Run("DELETE FROM S1.Q"), "");
  QSqlQuery bound(session_->Database());
  ASSERT_TRUE(bound.prepare(QString::fromStdString(session_->Rewrite("INSERT INTO S1.Q (A, B) VALUES (?, ?)"))));
  bound.addBindValue(4.5);
  bound.addBindValue(4.5);
  EXPECT_TRUE(bound.exec()) << session_->ErrorText(bound);
  session_->StatementDone();
  EXPECT_EQ(Read("SELECT A, B FROM S1.Q"), (Rows{{"5", "5"}}));
  const std::string together = Run("UPDATE S1.Q SET (A, B) = (5.5, 1)");
  EXPECT_TRUE(Refused(together, "JYP5017E") && Refused(together, "Q.A")) << together;
  // The key is looked up anew once the table is made again.
  for (const char* sql : {"DROP TABLE S1.Q", "CREATE TABLE S1.Q (B INTEGER, A INTEGER PRIMARY KEY)",
                          "INSERT INTO S1.Q VALUES (1, 2.5)"})
    EXPECT_EQ(Run(sql), "") << sql;
  EXPECT_EQ(Read("SELECT B, A FROM S1.Q"), (Rows{{"1", "3"}}));
}

}  // namespace
