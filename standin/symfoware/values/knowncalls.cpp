#include "standin/symfoware/values/knowncalls.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/rewriter.h"
#include "standin/symfoware/reading/routinedef.h"
#include "standin/symfoware/reading/sqliteonly.h"
#include "standin/symfoware/values/exactrewrite.h"
#include "standin/symfoware/values/exprwords.h"
#include "standin/symfoware/values/typing.h"

namespace symfoware {

namespace {

// The server's reserved words but those of its functions: one before a "("
// starts a clause, a list, a query or a type's size, no call.
const std::unordered_set<std::string_view> kServerWords = {
    "ABSOLUTE", "ACTION", "ADD", "ADMIN", "AFTER", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS", "ASC",
    "ASSERTION", "AT", "AUTHORIZATION", "BEFORE", "BEGIN", "BETWEEN", "BINARY", "BIT", "BLOB", "BOTH", "BY", "CALL",
    "CASCADE", "CASCADED", "CASE", "CATALOG", "CHARACTER", "CHECK", "CLOSE", "COLLATE", "COLLATION", "COLUMN",
    "COMMIT", "CONDITION", "CONNECT", "CONNECTION", "CONSTRAINT", "CONSTRAINTS", "CONTINUE", "CORRESPONDING",
    "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR",
    "DAY", "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC",
    "DESCRIBE", "DESCRIPTOR", "DIAGNOSTICS", "DISCONNECT", "DISTINCT", "DO", "DOMAIN", "DOUBLE", "DROP", "EACH",
    "ELSE", "ELSEIF", "END", "END-EXEC", "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXIT",
    "EXTERNAL", "FALSE", "FETCH", "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND", "FROM", "FULL", "FUNCTION", "GET",
    "GLOBAL", "GO", "GOTO", "GRANT", "GROUP", "HANDLER", "HAVING", "HOUR", "IDENTITY", "IF", "IMMEDIATE", "IN",
    "INDICATOR", "INITIALLY", "INNER", "INOUT", "INPUT", "INSENSITIVE", "INSERT", "INSTEAD", "INT", "INTEGER",
    "INTERSECT", "INTERVAL", "INTO", "IS", "ISOLATION", "JOIN", "KEY", "LANGUAGE", "LARGE", "LAST", "LEADING",
    "LEAVE", "LEFT", "LEVEL", "LOCAL", "LOOP", "MINUTE", "MODULE", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR",
    "NEW", "NEW_TABLE", "NEXT", "NO", "NONE", "NOT", "NULL", "NUMERIC", "OBJECT", "OF", "OLD", "OLD_TABLE", "ON",
    "ONLY", "OPEN", "OPTION", "OR", "ORDER", "OUT", "OUTER", "OUTPUT", "OVERLAPS", "PAD", "PARALLEL", "PARAMETER",
    "PARTIAL", "PRECISION", "PREPARE", "PRESERVE", "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ",
    "REAL", "REDO", "REFERENCES", "REFERENCING", "RELATIVE", "REPEAT", "RESIGNAL", "RESTRICT", "RETURN", "RETURNS",
    "REVOKE", "RIGHT", "ROLE", "ROLLBACK", "ROUTINE", "ROW", "ROW_ID", "ROWNUM", "ROWS", "SCHEMA", "SCROLL",
    "SECOND", "SECTION", "SELECT", "SEQUENCE", "SESSION", "SESSION_USER", "SET", "SIGNAL", "SIZE", "SMALLINT",
    "SOME", "SPACE", "SPECIFIC", "SQL", "SQLCODE", "SQLERROR", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING",
    "SYSTEM_USER", "TABLE", "TEMPORARY", "THEN", "TIMESTAMP", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO", "TRAILING",
    "TRANSACTION", "TRANSLATION", "TRIGGER", "TRUE", "UNDO", "UNION", "UNIQUE", "UNKNOWN", "UNTIL", "UPDATE",
    "USAGE", "USER", "USING", "VALUE", "VALUES", "VARCHAR", "VARYING", "VIEW", "WHEN", "WHENEVER", "WHERE", "WHILE",
    "WITH", "WORK", "WRITE", "YEAR", "ZONE"
};
// Its words SQLite also runs as functions: a type after AS or NATIONAL (a
// CAST's), an operator after its operand; a call elsewhere.
const std::initializer_list<const char*> kTypeWords = {"CHAR", "DATE", "TIME"};
const std::initializer_list<const char*> kTypeBefore = {"AS", "NATIONAL"};
const std::initializer_list<const char*> kOperatorWords = {"LIKE", "MATCH"};

// SQLite's functions the server has in another form: the form to write,
// which the refusal names before the call written.
struct TServerForm {
  const char* function;
  const char* form;
};
const TServerForm kServerForms[] = {{"IFNULL", "COALESCE(...)"},
                                    {"TOTAL", "COALESCE(SUM(...), 0)"},
                                    {"SUBSTR", "SUBSTRING(... FROM s FOR n)"},
                                    {"INSTR", "POSITION(... IN ...)"},
                                    {"LENGTH", "CHAR_LENGTH(...)"}};
// And its trims of a set of characters (a second argument), where the
// server takes one character off a side.
const TServerForm kSideTrims[] = {{"LTRIM", "TRIM(LEADING 'c' FROM ...)"}, {"RTRIM", "TRIM(TRAILING 'c' FROM ...)"}};
const char kFormHead[] = "(";
const char kFormTail[] = " を指定してください)";
// The function the rewriting takes a sequence's value through, and the
// reference to write where its call names no sequence as literals.
constexpr char kSequenceFunction[] = "NEXTVAL";
constexpr char kSequenceReference[] = "<順序名>.NEXTVAL";

const std::initializer_list<const char*> kRowStatementWords = {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH",
                                                               "VALUES"};
// STANDIN_FUNCTION('<schema>', '<name>', ...): where its names stand.
constexpr size_t kCalledSchemaAt = 2, kCalledNameAt = 4;

// The index of the ")" closing the "(" at `open`; the tokens' count when
// none does.
size_t CallClosing(const std::vector<Token>& t, size_t open) {
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    depth += IsMarkAt(t, i, '(') ? 1 : IsMarkAt(t, i, ')') ? -1 : 0;
    if (depth == 0) return i;
  }
  return t.size();
}

// The arguments of the call whose "(" is at `open`.
size_t CallArguments(const std::vector<Token>& t, size_t open) {
  const size_t close = CallClosing(t, open);
  if (close == open + 1) return 0;
  size_t count = 1;
  int depth = 0;
  for (size_t i = open + 1; i < close; ++i) {
    depth += IsMarkAt(t, i, '(') ? 1 : IsMarkAt(t, i, ')') ? -1 : 0;
    if (depth == 0 && IsMarkAt(t, i, ',')) ++count;
  }
  return count;
}

// The tokens of table references: a name followed by "(" there is a
// table's (INSERT INTO's column list), no call.
std::vector<bool> TableReferenceTokens(const TStatementReading& reading) {
  const std::vector<Token>& t = reading.tokens;
  std::vector<bool> table(t.size(), false);
  for (const TTableReference& ref : reading.tables)
    for (size_t i = ref.token; i < t.size() && t[i].end <= ref.end; ++i) table[i] = true;
  return table;
}

// Marks [from, to) as holding values.
void MarkValues(std::vector<bool>& values, size_t from, size_t to) {
  for (size_t i = from; i < to && i < values.size(); ++i) values[i] = true;
}

// The tokens of the statement that hold values: a row statement's all; a
// view's query; a table's query, CHECK conditions and DEFAULT values; an
// index's keys. Other statements hold none.
std::vector<bool> ValueTokens(const TStatementReading& reading) {
  const std::vector<Token>& t = reading.tokens;
  std::vector<bool> values(t.size(), false);
  if (t.empty()) return values;
  if (IsWordToken(t[0], kRowStatementWords)) {
    MarkValues(values, 0, t.size());
    return values;
  }
  const bool view = reading.kind == TStatementKind::CreateView;
  const bool table = reading.kind == TStatementKind::CreateTable || reading.kind == TStatementKind::AlterTable;
  if (reading.kind == TStatementKind::CreateIndex) {
    for (size_t i = 0; i + 1 < t.size(); ++i)
      if (IsWordToken(t[i], {"ON"})) {
        MarkValues(values, i + 1, t.size());
        break;
      }
    return values;
  }
  if (!view && !table) return values;
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (IsMarkAt(t, i, '(')) ++depth;
    if (IsMarkAt(t, i, ')')) --depth;
    if (depth == 0 && IsWordToken(t[i], {"AS"})) {
      MarkValues(values, i + 1, t.size());
      break;
    }
    if (!table) continue;
    if (IsWordToken(t[i], {"CHECK"}) && IsMarkAt(t, i + 1, '(')) MarkValues(values, i + 1, CallClosing(t, i + 1) + 1);
    if (!IsWordToken(t[i], {"DEFAULT"})) continue;
    // A default ends its column's definition, at its list's "," or ")".
    size_t end = i + 1;
    for (int inner = 0; end < t.size(); ++end) {
      if (inner == 0 && (IsMarkAt(t, end, ',') || IsMarkAt(t, end, ')'))) break;
      inner += IsMarkAt(t, end, '(') ? 1 : IsMarkAt(t, end, ')') ? -1 : 0;
    }
    MarkValues(values, i + 1, end);
  }
  return values;
}

// Whether the word at `i`, before a "(", is one of the server's words there
// rather than a call's name.
bool ServerWordAt(const std::vector<Token>& t, size_t i) {
  const Token& word = t[i];
  if (word.kind != Token::Word) return false;
  if (IsWordToken(word, kTypeWords)) return i > 0 && IsWordToken(t[i - 1], kTypeBefore);
  if (IsWordToken(word, kOperatorWords)) {
    const size_t operand = i > 1 && IsWordToken(t[i - 1], {"NOT"}) ? i - 2 : i - 1;
    return i > 0 && EndsOperand(t, operand);
  }
  return kServerWords.contains(Upper(word.text));
}

// A WITH query's name and columns: "<name> (<columns>) AS (".
bool WithQueryAt(const std::vector<Token>& t, size_t i) {
  const size_t close = CallClosing(t, i + 1);
  return close + 1 < t.size() && IsWordToken(t[close + 1], {"AS"});
}

// The call's text from its name to its ")".
std::string CallText(const std::string& text, const std::vector<Token>& t, size_t at) {
  const size_t close = CallClosing(t, at + 1);
  const size_t end = close < t.size() ? t[close].end : text.size();
  return text.substr(t[at].begin, end - t[at].begin);
}

// The same of a statement as rewritten, as written: the stand-in's forms
// as the standard's.
std::string CallWritten(const std::string& text, const std::vector<Token>& t, size_t at) {
  return exactrewrite::TExactRewrite::FormsWritten(CallText(text, t, at));
}

// The server's form of the SQLite function called at `at`; nullptr where
// it has none.
const char* ServerFormOf(const std::vector<Token>& t, size_t at) {
  for (const TServerForm& f : kServerForms)
    if (platform::SameSqlWord(t[at].text, f.function)) return f.form;
  constexpr size_t kCharacterSet = 2;
  for (const TServerForm& f : kSideTrims)
    if (platform::SameSqlWord(t[at].text, f.function) && CallArguments(t, at + 1) >= kCharacterSet) return f.form;
  return nullptr;
}

// The refusal of a call the server has no function of, naming its form
// to write where there is one.
std::string NoFunction(const std::string& call, const std::string& form) {
  std::string refusal = kNoFunctionText + call;
  if (!form.empty()) refusal.insert(refusal.find(": "), kFormHead + form + kFormTail);
  return StandinMessage(refusal);
}

// Whether the token at `i` calls the sequence function unqualified: by
// its word, or quoted as its own upper-case name.
bool SequenceFunctionAt(const std::vector<Token>& t, size_t i) {
  const Token& name = t[i];
  const bool named =
      name.kind == Token::Quoted ? name.text == kSequenceFunction : IsWordToken(name, {kSequenceFunction});
  return named && IsMarkAt(t, i + 1, '(') && !(i > 0 && IsMarkAt(t, i - 1, '.'));
}

// Whether the call at `at` is taken: a function the server has and the
// stand-in types (a quoted name as its own upper-case name), one the
// stand-in's rewriting wrote, or a user's function the catalogue holds.
bool Taken(const std::vector<Token>& t, size_t at, const TFunctionFound& found) {
  const Token& name = t[at];
  // The stand-in's own, however written, are RefuseOwnCalls' to refuse.
  if (Upper(name.text).starts_with(exprwords::kStandinPrefix) && !platform::SameSqlWord(name.text, kRoutineFunction))
    return true;
  if (name.kind == Token::Quoted) return name.text == Upper(name.text) && IsTypedFunction(name.text);
  if (platform::SameSqlWord(name.text, kRoutineFunction))
    return at + kCalledNameAt < t.size() && IsLiteralToken(t[at + kCalledSchemaAt]) && IsLiteralToken(t[at + kCalledNameAt]) &&
           found(LiteralValue(t[at + kCalledSchemaAt]), LiteralValue(t[at + kCalledNameAt]));
  return !ServerFormOf(t, at) && IsTypedFunction(name.text);
}

// Whether the statement writes rows of the catalogue: the stand-in's
// set-up alone does, with functions of its own; a user's such statement is
// refused for the write before it runs.
bool WritesCatalogue(const TStatementReading& reading) {
  const bool writes = reading.kind == TStatementKind::Insert || reading.kind == TStatementKind::Update ||
                      reading.kind == TStatementKind::Delete;
  return writes && !reading.tables.empty() && reading.tables.front().name.schema == kCatalogueSchema;
}

// Whether `text` holds `part` (upper-case), letters of any case: each place
// of its last byte, in either case, found by a search of the text a run of
// bytes at a time, is looked at alone.
bool HoldsNoCase(std::string_view text, std::string_view part) {
  const size_t before = part.size() - 1;
  const char last = part.back();
  const char lower = last >= 'A' && last <= 'Z' ? static_cast<char>(last - 'A' + 'a') : last;
  for (const char c : {last, lower}) {
    for (size_t at = text.find(c, before); at != std::string_view::npos; at = text.find(c, at + 1))
      if (platform::SameSqlWord(text.substr(at - before, part.size()), part)) return true;
    if (lower == last) break;
  }
  return false;
}

}  // namespace

void RefuseOwnCalls(const std::string& sql) {
  if (!HoldsNoCase(sql, exprwords::kStandinPrefix)) return;
  const TStatementReading reading = ReadStatement(sql);
  const std::vector<Token>& t = reading.tokens;
  if (IsWrittenStatement(t)) return;
  const std::vector<bool> table = TableReferenceTokens(reading);
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i].kind != Token::Punct && !table[i] && IsMarkAt(t, i + 1, '(') &&
        Upper(t[i].text).starts_with(exprwords::kStandinPrefix))
      throw platform::SqlError(StandinMessage(kOwnFunction + CallText(sql, t, i)));
}

void RefuseSequenceFunctionCalls(const std::string& sql) {
  if (!HoldsNoCase(sql, kSequenceFunction)) return;
  const TStatementReading reading = ReadStatement(sql);
  const std::vector<Token>& t = reading.tokens;
  if (IsWrittenStatement(t)) return;
  const std::vector<bool> table = TableReferenceTokens(reading);
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (table[i] || !SequenceFunctionAt(t, i)) continue;
    const std::string call = CallText(sql, t, i);
    // A call of literals reads back as the reference the rewriting makes
    // it of, its name however written.
    const std::string asWritten = kSequenceFunction + call.substr(t[i].end - t[i].begin);
    const std::string reference = WrittenSequenceValues(asWritten);
    throw platform::SqlError(NoFunction(call, reference == asWritten ? kSequenceReference : reference));
  }
}

void RefuseUnknownCalls(const std::string& text, const TStatementReading& reading, const TFunctionFound& found) {
  const std::vector<Token>& t = reading.tokens;
  if (IsWrittenStatement(t) || WritesCatalogue(reading)) return;
  const std::vector<bool> values = ValueTokens(reading);
  const std::vector<bool> table = TableReferenceTokens(reading);
  for (size_t i = 0; i < t.size(); ++i) {
    if (!values[i] || t[i].kind == Token::Punct || IsLiteralToken(t[i]) || IsDigitByte(t[i].text[0])) continue;
    // A window, which the server's functions have none of.
    if ((IsWordToken(t[i], {"OVER"}) && i > 0 && IsMarkAt(t, i - 1, ')')) ||
        (IsWordToken(t[i], {"WINDOW"}) && i + 2 < t.size() && IsWordToken(t[i + 2], {"AS"})))
      throw platform::SqlError(StandinMessage(kSyntaxErrorText + t[i].text));
    if (table[i] || !IsMarkAt(t, i + 1, '(') || ServerWordAt(t, i) || WithQueryAt(t, i) || Taken(t, i, found))
      continue;
    const char* form = ServerFormOf(t, i);
    throw platform::SqlError(NoFunction(CallWritten(text, t, i), form ? form : ""));
  }
}

}  // namespace symfoware
