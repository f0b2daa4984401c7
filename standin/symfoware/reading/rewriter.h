// The stand-in's statement rewriter: turns Symfoware SQL into what SQLite
// runs. Only code is touched; literals, quoted names and comments pass
// unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/symfoware/reading/parser.h"

namespace symfoware {

// - unquoted names (every word of the code) are read in upper case, each
//   character by its simple upper case, as the server reads them;
// - "WITH OPTION" clauses are dropped, also when glued to a literal
//   ("'T'WITH OPTION LOCK_MODE(NO LOCK)"); a LIMIT (n) option among them
//   becomes SQLite's "LIMIT n"; one inside parentheses raises SqlError,
//   as the server takes them only at a statement's end; SQLite's own
//   LIMIT outside them raises SqlError;
// - ":NAME" markers become one "?" per occurrence;
// - a value compared with DB_NAME (also trimmed) is upper-cased, as the
//   catalogue holds database names;
// - "<schema>.<sequence>.NEXTVAL" becomes NEXTVAL('<schema>', '<sequence>'),
//   in parentheses as a column's DEFAULT; in a SELECT, INSERT, UPDATE or
//   DELETE "<sequence>.NEXTVAL" becomes NEXTVAL('', '<sequence>'), its
//   schema the user's (sequencedraws.h); "<schema>.<sequence>.CURRVAL"
//   (in those statements "<sequence>.CURRVAL" too) raises SqlError naming
//   it, a form the server does not serve; only where a value stands: in a
//   table's place such a name is the table, and where its qualifier names
//   a table in scope there (grouping.h's RangeNamesAt) a column of it;
// - in a SELECT, INSERT, UPDATE or DELETE, "<schema>.<function>(...)"
//   (but an INSERT's "INTO <schema>.<table> (...)") becomes
//   STANDIN_FUNCTION('<schema>', '<function>', ...), which answers for the
//   routine (routinecall.h);
// - the typed-literal prefixes N, DATE, TIME and TIMESTAMP before a string
//   literal are dropped, leaving the literal;
// - an interval type's leading precision moves behind its last field and
//   its TO is quoted ("INTERVAL DAY(2) TO SECOND" becomes
//   "INTERVAL DAY "TO" SECOND(2)", "INTERVAL DAY TO SECOND(3)" becomes
//   "INTERVAL DAY "TO" SECOND(2,3)"), a type name SQLite takes;
// - an interval literal ("INTERVAL -'1-2' YEAR TO MONTH") becomes the text
//   its value is kept as (intervals.h); one that writes no value of its
//   qualifier, or stands beside an arithmetic operator, raises SqlError,
//   as does a CAST to an interval type;
// - POSITION(a IN b), SUBSTRING(c FROM s [FOR n]), TRIM([BOTH|LEADING|
//   TRAILING] [chars] FROM c) and EXTRACT(field FROM d) become the
//   stand-in's calls (STANDIN_POSITION, STANDIN_SUBSTRING, STANDIN_TRIM,
//   STANDIN_EXTRACT);
// - where the stand-in computes the statement's values, a quantified
//   comparison over a query (x > ALL (SELECT ...)) becomes the form SQLite
//   runs (quantified.h).
// `places`, when given, are the statement's tokens cut already (TokenPlaces).
std::string RewriteStatement(const std::string& sql, const std::vector<TTokenPlace>* places = nullptr);

// The rewritten text and, where the rewrite tells them as it writes (given
// `places`, and no rule writing more than blanks), its tokens as Tokens
// cuts the text: a reading need not cut it again.
// A typed literal (DATE, TIME, TIMESTAMP, INTERVAL) written as its plain
// string, as SQLite stores it, is told by the string's token text, the
// number of literals of that text before it, and the type its words name
// ("DATE", "INTERVAL DAY"): its column's type decides whether it is taken.
struct TTypedLiteral {
  std::string text;
  size_t before = 0;
  std::string type;
};
struct TRewrittenStatement {
  std::string text;
  std::optional<std::vector<Token>> tokens;
  std::vector<TTypedLiteral> typedLiterals;
};
TRewrittenStatement RewriteStatementWithTokens(const std::string& sql, const std::vector<TTokenPlace>* places);

// A text SQLite keeps from a rewritten statement (a column's default) with
// each NEXTVAL('<schema>', '<sequence>') the rewriter wrote read back as the
// server's "<schema>.<sequence>.NEXTVAL" ("<sequence>.NEXTVAL" for an empty
// schema), names quoted where they need it.
std::string WrittenSequenceValues(const std::string& stored);

}  // namespace symfoware
