#include "standin/symfoware/reading/sqliteonly.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"

namespace symfoware {

namespace {

// SQLite's own tables all start so, and the functions of its pragmas that
// a query reads as tables.
const char kSqliteTableHead[] = "sqlite_";
const char kPragmaTableHead[] = "pragma_";
// Words after which an operand starts: a word there is a name, not an
// operator.
const char* const kBeforeOperand[] = {"SELECT", "WHERE", "AND", "OR", "ON", "BY", "WHEN", "THEN", "ELSE", "SET",
                                      "HAVING", "DISTINCT", "ALL", "AS", "FROM", "CASE", "NOT", "IS", "IN", "LIKE"};
// An aggregate's FILTER clause, SQLite's; the word follows.
const char kFilterClause[] =
    "JYP9125E 集合関数にFILTER句は指定できません。条件はCASE式で集合関数の引数に指定してください"
    "(COUNT(CASE WHEN 条件 THEN 1 END)、SUM(CASE WHEN 条件 THEN 値 END)): ";

// Statements SQLite alone has, by their first word.
const char* const kSqliteStatements[] = {"VACUUM", "ANALYZE", "REINDEX", "EXPLAIN"};

bool StartsWithNoCase(const std::string& text, const char* head) {
  return strncasecmp(text.c_str(), head, std::strlen(head)) == 0;
}

bool OpensAt(const std::vector<Token>& t, size_t i, char c) {
  return i < t.size() && t[i].kind == Token::Punct && t[i].text[0] == c;
}

[[noreturn]] void RefuseWord(const Token& word) {
  throw platform::SqlError(StandinMessage(kSyntaxErrorText + word.text));
}

// The words the forms below start at.
const std::initializer_list<const char*> kFormWords = {"RETURNING", "INDEXED", "GLOB",   "REGEXP", "IN",
                                                      "CONFLICT",  "OR",      "INTO",   "FILTER"};

// SQLite's statements and its forms of INSERT, UPDATE and REPLACE, and of
// queries: its LIKE operators, its index hints, its "==", its quotes and
// its IN of a table.
void RefuseSqliteForms(const std::vector<Token>& t) {
  if (t.empty()) return;
  for (const char* statement : kSqliteStatements)
    if (IsWordToken(t[0], {statement})) RefuseWord(t[0]);
  // Also after a WITH: INSERT OR REPLACE ..., UPDATE OR IGNORE ..., REPLACE INTO ...
  for (size_t i = 0; i < t.size(); ++i) {
    // A quoted name, a literal or a number is none of the words below.
    if (t[i].kind == Token::Quoted || (t[i].kind == Token::Word && (t[i].text[0] == '\'' || IsDigitByte(t[i].text[0]))))
      continue;
    // Every form below starts at one of these words or marks: the rest of
    // a statement's tokens are passed at once.
    if (t[i].kind == Token::Punct ? t[i].text[0] != '`' && t[i].text[0] != '='
                                  : !IsWordToken(t[i], kFormWords))
      continue;
    if (IsWordToken(t[i], {"RETURNING"}) || (t[i].kind == Token::Punct && t[i].text[0] == '`')) RefuseWord(t[i]);
    if (i == 0) continue;
    const bool byFollows = i + 1 < t.size() && IsWordToken(t[i + 1], {"BY"});
    if (IsWordToken(t[i], {"INDEXED"}) && (IsWordToken(t[i - 1], {"NOT"}) || byFollows)) RefuseWord(t[i]);
    // "a GLOB b", "a NOT REGEXP b": a word of that name elsewhere is a name.
    const size_t operand = IsWordToken(t[i - 1], {"NOT"}) && i > 1 ? i - 2 : i - 1;
    if (IsWordToken(t[i], {"GLOB", "REGEXP"}) && EndsOperand(t, operand)) RefuseWord(t[i]);
    if (t[i].kind == Token::Punct && t[i].text[0] == '=' && t[i - 1].kind == Token::Punct && t[i - 1].text[0] == '=' &&
        t[i - 1].end == t[i].begin)
      throw platform::SqlError(StandinMessage(kSyntaxErrorText + t[i - 1].text + t[i].text));
    // "a IN t": SQLite reads a table there, the server a list or a query
    // (LOCK TABLE's "IN <mode> MODE" is no such IN).
    if (IsWordToken(t[i], {"IN"}) && !IsWordToken(t[0], {"LOCK"}) && EndsOperand(t, operand) && i + 1 < t.size() && !OpensAt(t, i + 1, '(') &&
        (t[i + 1].kind == Token::Quoted || (t[i + 1].kind == Token::Word && t[i + 1].text[0] != '\'')))
      throw platform::SqlError(StandinMessage(kSyntaxErrorText + t[i].text + ' ' + t[i + 1].text));
    if (IsWordToken(t[i], {"CONFLICT"}) && IsWordToken(t[i - 1], {"ON"})) RefuseWord(t[i]);
    if (IsWordToken(t[i], {"OR"}) && IsWordToken(t[i - 1], {"INSERT", "UPDATE"})) RefuseWord(t[i]);
    if (IsWordToken(t[i], {"INTO"}) && IsWordToken(t[i - 1], {"REPLACE"})) RefuseWord(t[i - 1]);
    // "COUNT(*) FILTER (WHERE ...)": a call's FILTER, which SQLite takes.
    if (IsWordToken(t[i], {"FILTER"}) && OpensAt(t, i + 1, '(') && t[i - 1].kind == Token::Punct &&
        t[i - 1].text[0] == ')')
      throw platform::SqlError(StandinMessage(kFilterClause + t[i].text));
  }
}

// CAST(<value> AS <type>): a type of the server's, as a column's type is;
// SQLite would take any word (TEXT) as a type of its own.
void RefuseCastTypes(const std::vector<Token>& t) {
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (!IsWordToken(t[i], {"CAST"}) || !OpensAt(t, i + 1, '(')) continue;
    int depth = 0;
    for (size_t j = i + 1; j < t.size(); ++j) {
      depth += OpensAt(t, j, '(') ? 1 : OpensAt(t, j, ')') ? -1 : 0;
      if (depth == 0) break;
      if (depth != 1 || !IsWordToken(t[j], {"AS"}) || j + 1 >= t.size()) continue;
      const Token& type = t[j + 1];
      if (type.kind == Token::Punct || !IsWordToken(type, kServerTypeWords))
        throw platform::SqlError(StandinMessage(kUnknownColumnType + type.text));
      break;
    }
  }
}

// A table of SQLite's own, with or without a schema, is none of the
// catalogue's; nor is a call of a pragma's function where a table stands (a
// user's table of such a name is read as any other).
void RefuseSqliteTables(const std::vector<Token>& t, const std::vector<TTableReference>& tables) {
  for (const TTableReference& ref : tables) {
    size_t after = ref.token;
    while (after < t.size() && t[after].end <= ref.end) ++after;
    const bool read = ref.token > 0 && (IsWordToken(t[ref.token - 1], {"FROM", "JOIN"}) || OpensAt(t, ref.token - 1, ','));
    const bool called = read && after < t.size() && OpensAt(t, after, '(');
    if (StartsWithNoCase(ref.name.name, kSqliteTableHead) ||
        (called && StartsWithNoCase(ref.name.name, kPragmaTableHead)))
      throw platform::SqlError(StandinMessage(ServerErrorText(
          kSqliteNoTable + (ref.name.schema.empty() ? std::string() : ref.name.schema + '.') + ref.name.name)));
  }
}

}  // namespace

bool EndsOperand(const std::vector<Token>& t, size_t i) {
  if (t[i].kind == Token::Quoted || (t[i].kind == Token::Punct && t[i].text[0] == ')')) return true;
  if (t[i].kind != Token::Word) return false;
  for (const char* word : kBeforeOperand)
    if (IsWordToken(t[i], {word})) return false;
  return true;
}

void RefuseSqliteOnly(const TStatementReading& reading) {
  // A routine's text is kept, not run.
  if (IsWrittenStatement(reading.tokens)) return;
  RefuseSqliteForms(reading.tokens);
  RefuseCastTypes(reading.tokens);
  RefuseSqliteTables(reading.tokens, reading.tables);
}

}  // namespace symfoware
