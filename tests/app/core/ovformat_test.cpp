/*
 * Tests FormatSQL, which lays out SQL text according to the global FormatOption and ends
 * statements at AppOption.Separator. Golden cases fix the exact output lines for each option.
 * LayoutTokens and sql_corpus::Keep compare the text before and after formatting token by token,
 * so that under any layout the operators, literals, quoted names and comments stay as written.
 * Every test writes FormatOption, so the fixture resets it after each one.
 */
#include "app/core/ovformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/ovoptions.h"
#include "bench/sql_corpus.h"

namespace {

// Joins with CRLF and no trailing break, as FormatSQL writes its output. An expected list ending
// in "" therefore means the output ends with a line break.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

// Options in their order: Indent, ItemReturn, ReservePos, CommaPos, AndPos,
// ReserveTrans, ItemTrans.
const TFormatOption kDefaults{.Indent = 4};
// Copies the defaults and changes one int option through a pointer to member, so each golden case
// differs from the defaults in one setting only.
TFormatOption With(int TFormatOption::*field, int value) {
  TFormatOption option = kDefaults;
  option.*field = value;
  return option;
}

struct Golden {
  const char* name;
  TFormatOption options;
  const char* input;
  std::vector<std::string> expected;
};

// Shared by the first cases, so that each option's effect shows on the same statement.
const char* const kQuery = "select a, b from t where x = 1 and y = 2 order by a";

class FormatSqlTest : public ::testing::Test {
 protected:
  void TearDown() override { FormatOption = {}; }
};

TEST_F(FormatSqlTest, GoldenLayouts) {
  // As the cases show: CommaPos 1 puts commas behind items, AndPos 1 puts AND at the line's end,
  // ItemReturn 1 keeps items on one line, and ReservePos 1 left-aligns keywords. ReserveTrans 1
  // lower-cases keywords and ReserveTrans 2 keeps them as typed. ItemTrans does the same for
  // items.
  const Golden cases[] = {
      {"defaults", kDefaults, kQuery,
       {"SELECT A", "      ,B", "  FROM T", " WHERE X = 1", "   AND Y = 2", " ORDER BY A"}},
      {"commas behind", With(&TFormatOption::CommaPos, 1), kQuery,
       {"SELECT A,", "       B", "  FROM T", " WHERE X = 1", "   AND Y = 2", " ORDER BY A"}},
      {"AND behind", With(&TFormatOption::AndPos, 1), kQuery,
       {"SELECT A", "      ,B", "  FROM T", " WHERE X = 1 AND", "       Y = 2", " ORDER BY A"}},
      {"items inline", With(&TFormatOption::ItemReturn, 1), kQuery,
       {"SELECT A, B", "  FROM T", " WHERE X = 1 AND Y = 2", " ORDER BY A"}},
      {"left-aligned", With(&TFormatOption::ReservePos, 1), kQuery,
       {"SELECT A", "      ,B", "FROM   T", "WHERE  X = 1", "AND    Y = 2", "ORDER BY A"}},
      {"lower-case keywords", With(&TFormatOption::ReserveTrans, 1), "Select Count(a) From T",
       {"select count(A)", "  from T"}},
      {"keywords as typed, items lower", TFormatOption{.Indent = 4, .ReserveTrans = 2, .ItemTrans = 1},
       "Select Foo From Tbl Where Col = 1", {"Select foo", "  From tbl", " Where col = 1"}},
      {"items as typed, wide characters unchanged", With(&TFormatOption::ItemTrans, 2), "select Ａb, 名前 from t",
       {"SELECT Ａb", "      ,名前", "  FROM t"}},
      {"order by continues", kDefaults, "select a from t order by a, b desc",
       {"SELECT A", "  FROM T", " ORDER BY A", "         ,B DESC"}},
      {"order by continues left-aligned", With(&TFormatOption::ReservePos, 1), "select a from t group by a, b",
       {"SELECT A", "FROM   T", "GROUP BY A", "        ,B"}},
      {"insert", kDefaults, "insert into t (a, b) values (1, 2)",
       {"INSERT INTO T", "       (A", "       ,B)", "VALUES (1", "       ,2)"}},
      {"comma inside a call, string items", kDefaults, "select f(a, b), 'x y' from t",
       {"SELECT F(A, B)", "      ,'x y'", "  FROM T"}},
      {"IN list, string and BETWEEN in conditions", kDefaults,
       "select a from t where x in (1, 2) and y = 'a b' and z between 1 and 2 or f(x) is null",
       {"SELECT A", "  FROM T", " WHERE X IN(1 , 2)", "   AND Y = 'a b'", "   AND Z BETWEEN 1 AND 2",
        "    OR F(X) IS NULL"}},
      {"AND inline inside parentheses", kDefaults, "select a from t where (a = 1 or b >= 2) and c <> 3",
       {"SELECT A", "  FROM T", " WHERE (A = 1 OR B >= 2)", "   AND C <> 3"}},
      {"joins, group by, having", kDefaults,
       "select a from t left outer join s on s.k = t.k inner join r on r.k = t.k join q on q.k = t.k "
       "left join p on p.k = t.k group by a having count(*) > 1",
       {"SELECT A", "  FROM T", "  LEFT OUTER JOIN S ON S.K = T.K", " INNER JOIN R ON R.K = T.K",
        "  JOIN Q ON Q.K = T.K", "  LEFT JOIN P ON P.K = T.K", " GROUP BY A", "HAVING COUNT(*) > 1"}},
      {"ON directly after a join word", kDefaults, "select a from t inner s on s.k = t.k",
       {"SELECT A", "  FROM T", " INNER S", "    ON S.K = T.K"}},
      {"subquery laid out as a statement", kDefaults,
       "select a from t where x in (select b from u where c = 1 and d = 2) and e = 3",
       {"SELECT A", "  FROM T", " WHERE X IN(", "SELECT B", "  FROM U", " WHERE C = 1", "   AND D = 2)",
        "   AND E = 3"}},
      {"nested parentheses: the first ) ends inline treatment", kDefaults,
       "select f(g(a, b), c), d from t where (x = (1) and y = 2) or z = 3",
       {"SELECT F(G(A, B)", "      ,C)", "      ,D", "  FROM T", " WHERE (X =(1)", "   AND Y = 2)",
        "    OR Z = 3"}},
      {"update and delete", kDefaults, "update t set a = 1, b = f(2, 3) where c = 1; delete from t where a = 1;",
       {"UPDATE T", "   SET A = 1", "      ,B = F(2 , 3)", " WHERE C = 1;", "DELETE", "  FROM T",
        " WHERE A = 1;"}},
      {"union and for update", kDefaults, "select a from t union all select b from u for update;",
       {"SELECT A", "  FROM T", " UNION ALL", "SELECT B", "  FROM U", "   FOR UPDATE;"}},
      {"slash lines end statements", kDefaults, "select a from t   \r\n/\r\nselect b from u\n/",
       {"SELECT A", "  FROM T", "/", "SELECT B", "  FROM U", "/"}},
      {"comment after a comma, commas in front", kDefaults, "select a, -- one\n b from t",
       {"SELECT A", "      , -- one", "       B", "  FROM T"}},
      {"comment after a comma, commas behind", With(&TFormatOption::CommaPos, 1), "select a, -- one\n b from t",
       {"SELECT A, -- one", "       B", "  FROM T"}},
      {"comment after AND behind", With(&TFormatOption::AndPos, 1), "select a from t where x = 1 and -- c\n y = 2",
       {"SELECT A", "  FROM T", " WHERE X = 1 AND -- c", "       Y = 2"}},
      {"comment line before a clause keyword", kDefaults, "select a -- it's\nfrom t where b = 'abc'",
       {"SELECT A -- it's", "  FROM T", " WHERE B = 'abc'"}},
      {"comment before an inline AND keeps its line", With(&TFormatOption::ItemReturn, 1),
       "select a from t where x = 1 -- c\n and y = 2", {"SELECT A", "  FROM T", " WHERE X = 1 -- c", "       AND Y = 2"}},
      {"procedural blocks", kDefaults,
       "create procedure p(a int) is\n x int;\nbegin\n loop\n if x > 1 then\n x := 1;\n elseif x = 0 then\n"
       " x := 2;\n else\n exit;\n end if;\n end loop;\n select a into x from t where b = 1;\nexception\n"
       " when no_data_found then\n x := 0;\n when others then\n raise;\nend;\n/",
       {"CREATE PROCEDURE P(A INT)", "IS", "    X INT;", "BEGIN", "    LOOP", "        IF X > 1 THEN",
        "            X := 1;", "        ELSEIF X = 0 THEN", "            X := 2;", "        ELSE",
        "            EXIT;", "        END IF;", "    END LOOP;", "    SELECT A INTO X", "      FROM T",
        "     WHERE B = 1;", "EXCEPTION", "    WHEN NO_DATA_FOUND THEN", "        X := 0;",
        "    WHEN OTHERS THEN", "        RAISE;", "END;", "/"}},
      {"declare, nested block, loops after FOR and WHILE", With(&TFormatOption::Indent, 2),
       "declare\n x int;\n cursor c is select a from t;\nbegin\n while x < 10 loop\n x := x + 1;\n end loop;\n"
       " for r in c loop\n null;\n end loop;\n begin\n null;\n exception\n when others then\n if x = 1 then\n"
       " null;\n end if;\n end;\nend;",
       {"DECLARE", "  X INT;", "  CURSOR C IS", "  SELECT A", "    FROM T;", "BEGIN", "  WHILE X < 10 LOOP",
        "    X := X + 1;", "  END LOOP;", "  FOR R IN C LOOP", "    NULL;", "  END LOOP;", "  BEGIN", "    NULL;",
        "  EXCEPTION", "    WHEN OTHERS THEN", "      IF X = 1 THEN", "        NULL;", "      END IF;", "  END;",
        "END;", ""}},
      {"text without DML: case only", With(&TFormatOption::ReserveTrans, 1),
       "GRANT  all\tON t TO   u\r\n\r\ncommit", {"grant all on T to U", "commit"}},
  };
  for (const Golden& c : cases) {
    FormatOption = c.options;
    // Under the defaults, clause keywords are right-aligned to end under SELECT's last letter ("
    // FROM", " WHERE"), and continuation lines align under the first item.
    EXPECT_EQ(FormatSQL(c.input), JoinLines(c.expected)) << c.name;
  }
}

// The tokens of SQL text without its blanks: quoted texts and comments
// whole (their line breaks as LF), words upper-cased, a run of operator
// characters one token, any other character one.
std::vector<std::string> LayoutTokens(std::string_view text) {
  // Characters that join into one operator token, so that "<>" and "< >" give different token
  // sequences.
  const auto isOperator = [](char c) { return std::string_view("<>=!^|~@&+-*/%:?").find(c) != std::string_view::npos; };
  // '.', '$', '#' and bytes from 0x80 count as word characters, so a qualified name such as S.K
  // and a multi-byte UTF-8 name each stay one token.
  const auto isWord = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#' || c == '.' || u >= 0x80;
  };
  std::vector<std::string> tokens;
  for (size_t i = 0; i < text.size();) {
    size_t end = i + 1;
    const char c = text[i];
    if (c == '\'' || c == '"') {
      end = text.find(c, i + 1);
      while (end != std::string_view::npos && end + 1 < text.size() && text[end + 1] == c) end = text.find(c, end + 2);
      end = end == std::string_view::npos ? text.size() : end + 1;
    } else if (text.substr(i).starts_with("--")) {
      // A line comment ends before its line break, so the break itself is not part of the token.
      end = std::min(text.find_first_of("\r\n", i), text.size());
    } else if (text.substr(i).starts_with("/*")) {
      end = text.find("*/", i + 2);
      end = end == std::string_view::npos ? text.size() : end + 2;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    } else if (isWord(c) || isOperator(c)) {
      const bool word = isWord(c);
      while (end < text.size() && (word ? isWord(text[end]) : isOperator(text[end]) && !text.substr(end).starts_with("--") &&
                                                                 !text.substr(end).starts_with("/*")))
        ++end;
    }
    std::string token(text.substr(i, end - i));
    // Tokens starting with a quote, '-' or '/' (quoted texts, comments and some operator runs)
    // only lose the CR of each CRLF, so the choice of line break does not count. Every other token
    // is upper-cased, so the case options do not count either.
    if (c == '\'' || c == '"' || c == '-' || c == '/') {
      for (size_t at; (at = token.find("\r\n")) != std::string::npos;) token.erase(at, 1);
    } else {
      std::transform(token.begin(), token.end(), token.begin(), [](unsigned char u) { return std::toupper(u); });
    }
    tokens.push_back(std::move(token));
    i = end;
  }
  return tokens;
}

// Operators stay whole and apart as written, comments keep their inner
// lines, whatever the layout; COMMENT ON's IS opens no routine.
TEST_F(FormatSqlTest, KeepsTheTokenSequenceOperatorsAndCommentLines) {
  // The inputs spell not-equal and concatenation in several ways, split operators such as "> ="
  // and "< >" that must stay apart, and hold comments spanning several lines.
  const char* const inputs[] = {
      "select c.relname from pg_class c where c.relkind != 'r' and c.relname <> 'x' and a <= 1 and b >= 2",
      "SELECT a||b, c!=d FROM t WHERE x!=1 AND y^=2 OR z<>3 AND w~=4 AND v !< 5 AND u!>6",
      "update t set a = b || 'x', c = d != e, g = h^=i where f != g and k =>l",
      "select a from t where b < -1 and c > = 2 and d = - 1 and e<-1 and f*-1 = 2 and g < > h",
      "begin x := a || b; if x != 1 then null; end if; end;",
      "select a from t where b !=c and d@>e and f::int = 1 and g<<2 = h>>1",
      "select a /* first\n    second\n      third */ from t where b = 1 /* x\r\n  y */ and c = 2",
      "create procedure p is\nbegin\n  /* keep\n      me */\n  x := 1;\nend;",
      "COMMENT ON TABLE t IS 'the table';\ncreate function f return int is\nbegin\n return 1;\nend;",
  };
  const TFormatOption options[] = {
      kDefaults,
      TFormatOption{.Indent = 2, .ReservePos = 1, .CommaPos = 1, .AndPos = 1},
      TFormatOption{.Indent = 4, .ItemReturn = 1, .ReserveTrans = 1, .ItemTrans = 1},
  };
  for (const TFormatOption& option : options) {
    FormatOption = option;
    for (const char* sql : inputs) {
      const std::string formatted = FormatSQL(sql);
      // Only the tokens are compared, so blanks and line breaks may change freely.
      EXPECT_EQ(LayoutTokens(formatted), LayoutTokens(sql)) << sql << "\n=>\n" << formatted;
    }
  }
  FormatOption = kDefaults;
  // Each not-equal keeps its own spelling, and "^=e" is spaced as "^= E" without the operator
  // being split.
  EXPECT_EQ(FormatSQL("select a from t where b != 1 and c<>2 or d ^=e"),
            JoinLines({"SELECT A", "  FROM T", " WHERE B != 1", "   AND C <> 2", "    OR D ^= E"}));
  // A block comment keeps its bytes, its line feeds too.
  EXPECT_EQ(FormatSQL("select a /* one\n   two\n     three */ from t"),
            JoinLines({"SELECT A /* one\n   two\n     three */", "  FROM T"}));
  // A literal glued to its prefix and a number's exponent stay one token.
  EXPECT_EQ(FormatSQL("select a from t where b = n'x' and c = X'0A' and d > 1.5e-3 and e = \"S\".\"T\""),
            JoinLines({"SELECT A", "  FROM T", " WHERE B = N'x'", "   AND C = X'0A'", "   AND D > 1.5E-3",
                       "   AND E = \"S\".\"T\""}));
  // IS after COMMENT ON opens no routine, so the next statement starts at the margin without
  // indentation.
  EXPECT_EQ(FormatSQL("comment on table t is 'x';\nselect a from t;"),
            JoinLines({"COMMENT ON TABLE T IS 'x';", "SELECT A", "  FROM T;"}));
}

// The SQL window and the script runner end a statement only at a line
// holding the separator alone, and drop remark lines at a statement's
// edges: the formatter keeps such lines as they are, so a formatted script
// runs as the same statements.
TEST_F(FormatSqlTest, SeparatorAndRemarkLinesStayLinesOfTheirOwn) {
  struct Case {
    const char* name;
    std::string separator;
    const char* input;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"semicolon line", ";", "select a from t\r\n;\r\nselect b from t",
       {"SELECT A", "  FROM T", ";", "SELECT B", "  FROM T"}},
      {"semicolon at a line's end", ";", "select a from t;\nselect b from t",
       {"SELECT A", "  FROM T;", "SELECT B", "  FROM T"}},
      {"slash line with blanks", "/", "delete from t where a = 1 -- gone\r\n  /  \r\nupdate t set a = 1",
       {"DELETE", "  FROM T", " WHERE A = 1 -- gone", "/", "UPDATE T", "   SET A = 1"}},
      {"GO after procedural text", "GO", "begin\r\nnull;\r\nend;\r\nGO\r\nselect 1 from t",
       {"BEGIN", "    NULL;", "END;", "GO", "SELECT 1", "  FROM T"}},
      {"inside a literal it is text", ";", "select 'a\r\n;\r\nb' from t", {"SELECT 'a", ";", "b'", "  FROM T"}},
      {"remark lines", ";",
       "REM don't load twice\r\nselect a from t\r\n  rem it's done\r\n;\r\nselect b from t where c = 1\r\n"
       "REMARK /* old\r\nand d = 2\r\nREMARKS x",
       {"REM don't load twice", "SELECT A", "  FROM T", "rem it's done", ";", "SELECT B", "  FROM T", " WHERE C = 1",
        "REMARK /* old", "   AND D = 2 REMARKS X"}},
  };
  // AppOption is global, so the separator is saved and restored for the tests that follow.
  const std::string saved = AppOption.Separator;
  FormatOption = kDefaults;
  for (const Case& c : cases) {
    AppOption.Separator = c.separator;
    EXPECT_EQ(FormatSQL(c.input), JoinLines(c.expected)) << c.name;
  }
  AppOption.Separator = saved;
}

// "/*" right after "*" opens a comment: its words keep their case and a
// quote in it opens nothing.
TEST_F(FormatSqlTest, ACommentRightAfterAnAsteriskIsAComment) {
  FormatOption = kDefaults;
  EXPECT_EQ(FormatSQL("select 2*/*Factor*/3 from t"), JoinLines({"SELECT 2* /*Factor*/3", "  FROM T"}));
  // The apostrophe inside the comment opens no literal, so "and d = 1" is still laid out as a
  // condition.
  EXPECT_EQ(FormatSQL("select a from t where b = 2*/*it's*/c and d = 1"),
            JoinLines({"SELECT A", "  FROM T", " WHERE B = 2 * /*it's*/ C", "   AND D = 1"}));
}

TEST_F(FormatSqlTest, KeepsCodeCommentsAndQuotedTexts) {
  std::vector<std::string> corpus(std::begin(sql_corpus::kStatements), std::end(sql_corpus::kStatements));
  // These add quotes inside comments, comment markers inside quotes, tabs and CRLF inside
  // literals, doubled quotes and an unterminated literal.
  corpus.insert(corpus.end(), {
      kQuery,
      "select a -- it's a quote\r\n, 'b' from t where c = 'x' and d = \"q -- \"",
      "select a /* don't */ from t where c = 'abc' -- ' \r\n and \"e\" = 'f /* g'",
      "select 'a\tb\r\n  c', \"x\ty\" from t where v = 'line\r\n  two' and w = 1 - -1 and z = 4 / *",
      "select */* c */ x from t where a = b*/*c*/d and e = f / - 2",
      "insert into t (a, b) values ('it''s', \"q\"\"x\") -- end ' open\r\n/\r\nbegin null; end;",
      "select f(g(a, b), c), d from t where (x = (1) and y = 2) or z = 3 group by 1 having 1 = 1 order by 2",
      "update t set a = 'x' -- c\r\n, b = 2 where c = 'unterminated",
      "REM don't\r\nselect a from t\r\n  rem /* x\r\n;\r\nselect 'b' from u where c = 1\r\nremark it's\r\nand d = 2",
  });
  // The sample database's script and the benchmark's text, whole.
  std::ifstream sample(TEST_FIXTURE_DIR "/../../standin/symfoware/sample.sql", std::ios::binary);
  // The sample script is read whole in binary, and the test stops if the file cannot be opened.
  ASSERT_TRUE(sample);
  corpus.emplace_back(std::istreambuf_iterator<char>(sample), std::istreambuf_iterator<char>());
  corpus.emplace_back();
  // The last entry is every corpus statement run together with nothing between them, formatted as
  // one text.
  for (std::string_view statement : sql_corpus::kStatements) corpus.back() += statement;
  // Four option sets, the last with the widest indent and with keywords and items as typed.
  const TFormatOption options[] = {
      kDefaults,
      TFormatOption{.Indent = 2, .ReservePos = 1, .CommaPos = 1, .AndPos = 1},
      TFormatOption{.Indent = 4, .ItemReturn = 1, .ReserveTrans = 1, .ItemTrans = 1},
      TFormatOption{.Indent = 8, .ReserveTrans = 2, .ItemTrans = 2},
  };
  for (const TFormatOption& option : options) {
    FormatOption = option;
    for (const std::string& sql : corpus) {
      const std::string formatted = FormatSQL(sql);
      // The Keep results are compared whole, so a change to quoted text, comments or code fails
      // the case and prints the input and output.
      EXPECT_EQ(sql_corpus::Keep(formatted), sql_corpus::Keep(sql)) << sql << "\n=>\n" << formatted;
    }
  }
}

}  // namespace
