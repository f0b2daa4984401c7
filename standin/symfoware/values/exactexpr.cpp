#include "standin/symfoware/values/exactexpr.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/division.h"
#include "standin/symfoware/values/exactaggregate.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/intervalarith.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/columnsread.h"
#include "standin/symfoware/values/exprwords.h"
#include "standin/symfoware/values/typing.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/quantified.h"
#include "standin/symfoware/reading/standardforms.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/viewtext.h"

#include "standin/symfoware/values/exactrewrite.h"

namespace symfoware {

namespace {

using namespace exprwords;
using exactrewrite::TExactRewrite;

// The statement rewritten; once more where an item of its select lists
// gives a name the type of a date, time, timestamp or interval that the
// statement then reads (a subquery of FROM's, a WITH query's column), or
// a set operation's column reads exact numbers in another member than
// the item.
std::string TypedRewrite(const std::string& sql, const std::vector<Token>& tokens, TColumnsRead& columns) {
  TExactRewrite rewrite(sql, tokens, columns);
  std::string text = rewrite.Run();
  if (rewrite.NamedKinds().empty() && rewrite.ItemsToOrder().empty()) return text;
  columns.kinds.insert(rewrite.NamedKinds().begin(), rewrite.NamedKinds().end());
  TExactRewrite again(sql, tokens, columns);
  again.OrderItems(rewrite.ItemsToOrder());
  return again.Run();
}

}  // namespace

std::string WithExactExpressions(sqlite3* db, const std::string& sql, const std::vector<Token>& tokens,
                                 const TSqliteColumnsOf* columnsOf) {
  if (tokens.empty() || !IsExprWord(tokens.front(), kRowStatements) || !HoldsExpressions(tokens)) return sql;
  std::optional<TColumnsRead> columns = ColumnsRead(db, sql, columnsOf);
  if (!columns) return sql;
  return TypedRewrite(sql, tokens, *columns);
}

std::string ViewWithExactExpressions(sqlite3* db, const std::string& createView, const std::vector<Token>& all) {
  const std::optional<size_t> as = ViewAsToken(all);
  if (!as || *as + 1 >= all.size()) return createView;
  const size_t start = all[*as + 1].begin;
  const std::string query = createView.substr(start);
  const std::vector<Token> tokens = TokensFrom(all, *as + 1);
  if (tokens.empty() || !IsExprWord(tokens.front(), kRowStatements) || !HoldsExpressions(tokens)) return createView;
  // A query naming tables of its own schema alone compiles only in the
  // view: its divisions are checked all the same.
  std::optional<TColumnsRead> columns = ColumnsRead(db, query);
  if (!columns) columns.emplace();
  return createView.substr(0, start) + TypedRewrite(query, tokens, *columns);
}

std::string CheckWithExactExpressions(sqlite3* db, const std::string& schema, const std::string& table,
                                      const std::string& condition) {
  const std::string head =
      "SELECT 1 FROM " + (schema.empty() ? std::string() : QuotedName(schema) + '.') + QuotedName(table) + " WHERE ";
  const std::string query = head + '(' + condition + ')';
  const std::vector<Token> tokens = Tokens(query);
  if (!HoldsExpressions(tokens)) return condition;
  std::optional<TColumnsRead> columns = ColumnsRead(db, query);
  if (!columns) return condition;
  const std::string typed = TypedRewrite(query, tokens, *columns);
  // The rewrite changes the condition alone.
  if (typed == query || !typed.starts_with(head)) return condition;
  return typed.substr(head.size());
}

}  // namespace symfoware
