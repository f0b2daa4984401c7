#include "standin/symfoware/catalogue/cataloguetext.h"

#include <sqlite3.h>

#include <string_view>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/parser.h"

namespace symfoware {

namespace {
namespace cataloguetext {

const char kBadCondition[] = "JYP9081E 検査制約の条件には式だけを指定できます: ";
// The stand-in's own functions: those it calls from its triggers and
// rewritten statements, and the sequence's, which changes what it reads.
const char kOwnFunctionPrefix[] = "STANDIN_";
const char kSequenceFunction[] = "NEXTVAL";
// Words that start a statement or a subquery, which no expression holds.
const char* const kQueryWords[] = {"SELECT", "VALUES", "WITH", "RAISE"};
const char* const kViewQueryStarts[] = {"SELECT", "WITH"};
const char kTempViewHead[] = "CREATE TEMP VIEW ";
// "CREATE TEMP VIEW <name>": the tokens before the column list or AS.
constexpr size_t kViewHeadTokens = 4;

// How many functions `db` holds of the name ?1, and how many of them have
// of the flags ?2 just ?3.
const char kFunctionFlags[] =
    "SELECT COUNT(*), COUNT(CASE WHEN (flags & ?2) = ?3 THEN 1 END) FROM pragma_function_list "
    "WHERE name = ?1 COLLATE NOCASE";

// A word standing after a checked text.
const char kNextWord[] = "X";

bool IsBareWord(const Token& t) { return t.kind == Token::Word && t.text[0] != '\''; }
bool IsWord(const Token& t, std::string_view word) { return IsBareWord(t) && Upper(t.text) == word; }
bool IsName(const Token& t) { return IsBareWord(t) || t.kind == Token::Quoted; }

bool IsOwnFunction(const std::string& name) {
  const std::string upper = Upper(name);
  return upper.starts_with(kOwnFunctionPrefix) || upper == kSequenceFunction;
}

// One of the stand-in's own functions that gives a value alone: every one
// `db` holds of the name is deterministic and may stand in a definition.
// The stand-in's rewrite writes such calls into the conditions it runs;
// its triggers' functions and a sequence's are none.
bool GivesValueAlone(sqlite3* db, const std::string& name) {
  SqliteStatement q(db, kFunctionFlags);
  if (!q.Ok()) return false;
  q.Bind(1, name);
  q.Bind(2, static_cast<long long>(SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY));
  q.Bind(3, static_cast<long long>(SQLITE_DETERMINISTIC));
  return q.Step() == SQLITE_ROW && q.Int(0) > 0 && q.Int(1) == q.Int(0);
}

// The tokens of a text that holds nothing but them: comments between them
// (each ends before the token after it) and after the last (a line break
// the stand-in writes after the text ends a line comment; with
// `commentsEnd` nothing follows the text at all, otherwise a block
// comment left open is refused: it would swallow what follows), no
// statement's end, no quoting SQLite takes and the server does not,
// parentheses that pair, and no call of the stand-in's own functions but
// those `mayCall` lets through. Nothing when it holds more.
template <class MayCall>
std::optional<std::vector<Token>> PlainTokens(const std::string& text, bool commentsEnd, const MayCall& mayCall) {
  std::vector<Token> t;
  try {
    t = Tokens(text);
  } catch (const platform::SqlError&) {
    return std::nullopt;
  }
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (IsMarkToken(t[i], ';') || IsMarkToken(t[i], '[') || IsMarkToken(t[i], ']') || IsMarkToken(t[i], '`'))
      return std::nullopt;
    if (IsMarkToken(t[i], '(')) ++depth;
    if (IsMarkToken(t[i], ')') && --depth < 0) return std::nullopt;
    if (IsName(t[i]) && i + 1 < t.size() && IsMarkToken(t[i + 1], '(') && IsOwnFunction(t[i].text) &&
        !mayCall(t[i].text))
      return std::nullopt;
  }
  // What follows the last token, ended by the line break written after it,
  // leaves the next word to be read.
  const std::string tail = text.substr(t.empty() ? 0 : t.back().end) + kConditionEnd;
  if ((!commentsEnd && StatementStart(tail + kNextWord) != tail.size()) || depth != 0) return std::nullopt;
  return t;
}

// A query SQLite reads as one statement that writes nothing. A query whose
// tables are gone cannot be prepared; its text alone was checked, and
// reading the view tells they are missing.
bool ReadOnlyQuery(sqlite3* db, const std::string& query) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, query.c_str(), static_cast<int>(query.size()), &stmt, &tail);
  const bool alone = rc != SQLITE_OK || !stmt ||
                     (sqlite3_stmt_readonly(stmt) && std::string_view(tail).find_first_not_of(" \t\r\n") ==
                                                         std::string_view::npos);
  const bool empty = rc == SQLITE_OK && !stmt;
  sqlite3_finalize(stmt);
  return alone && !empty;
}

}  // namespace cataloguetext
}  // namespace

std::optional<std::string> ConditionFault(sqlite3* db, const std::string& condition, const std::string& what) {
  using namespace cataloguetext;
  const std::optional<std::vector<Token>> t =
      PlainTokens(condition, false, [db](const std::string& name) { return GivesValueAlone(db, name); });
  bool plain = t && !t->empty();
  if (plain)
    for (const Token& token : *t)
      for (const char* word : kQueryWords) plain = plain && !IsWord(token, word);
  if (plain) return std::nullopt;
  return kBadCondition + what;
}

std::optional<std::string> CheckedCrossView(sqlite3* db, const std::string& stored, const std::string& name) {
  using namespace cataloguetext;
  std::vector<Token> t;
  try {
    t = Tokens(stored);
  } catch (const platform::SqlError&) {
    return std::nullopt;
  }
  if (t.size() <= kViewHeadTokens || !IsWord(t[0], "CREATE") || !IsWord(t[1], "TEMP") || !IsWord(t[2], "VIEW") ||
      t[3].kind != Token::Quoted || t[3].text != name)
    return std::nullopt;
  // An optional list of column names, then AS.
  size_t as = kViewHeadTokens;
  if (IsMarkToken(t[as], '(')) {
    for (++as; as + 1 < t.size() && IsName(t[as]) && IsMarkToken(t[as + 1], ','); as += 2) {
    }
    if (as + 1 >= t.size() || !IsName(t[as]) || !IsMarkToken(t[as + 1], ')')) return std::nullopt;
    as += 2;
  }
  if (as + 1 >= t.size() || !IsWord(t[as], "AS")) return std::nullopt;
  const std::string query = stored.substr(t[as].end);
  const std::optional<std::vector<Token>> q = PlainTokens(query, true, [](const std::string&) { return false; });
  if (!q || q->empty() || !(IsWord(q->front(), kViewQueryStarts[0]) || IsWord(q->front(), kViewQueryStarts[1])) ||
      !ReadOnlyQuery(db, query))
    return std::nullopt;
  return kTempViewHead + QuotedName(name) + stored.substr(t[3].end);
}

}  // namespace symfoware
