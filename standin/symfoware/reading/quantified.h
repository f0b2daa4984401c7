// Quantified comparisons, `x <op> ANY | SOME | ALL (<query>)`, as SQLite
// runs them. SQLite has no such form; the stand-in writes each as one
// scalar subquery over the query's rows, which gives the standard's answer:
//
//   CASE (SELECT COALESCE((x <op> "Q"."V") * 2, 1)
//         FROM (WITH "Q"("V") AS (<query>) SELECT * FROM "Q") AS "Q"
//         ORDER BY 1 DESC)
//   WHEN 2 THEN 1 WHEN 1 THEN NULL ELSE 0 END
//
// ("Q" being kQuantifiedQuery with the quantifier's word). Each row's
// comparison ranks 2 when true, 1 when unknown, 0 when false; ANY and SOME
// take the highest rank (true if one is true, else unknown if one is,
// else false; no row is false), ALL the lowest (ORDER BY 1 ascending:
// false if one is false, else unknown if one is, else true; no row is
// true). x stands before the query, so the markers of a prepared statement
// keep their order, and in the select list of the subquery, where an
// aggregate of the query around it may stand; the WITH names the query's
// one column whatever its item is (a query of more columns is refused by
// SQLite's words for it, which ServerErrorText words as the server's).
// The typing (values/exactexpr.h) finds the form by QuantifiedFormAt and
// types x against the query's value as any comparison.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/symfoware/reading/parser.h"

namespace symfoware {

enum class TQuantifier { Any, Some, All };

// The word a quantifier is written with.
const char* QuantifierWord(TQuantifier quantifier);

// The statement with each quantified comparison over a query written as
// SQLite runs it; as it is when it holds none. A quantifier before
// anything but a parenthesised query is left for SQLite to refuse.
std::string WithQuantifiedComparisons(const std::string& sql);

// The tokens of the reference to the query's value in the form.
inline constexpr size_t kQuantifiedValueTokens = 3;

// A comparison so written, found among the tokens of its text: where x,
// the comparison's marks, the query's value and the query stand, and its
// END.
struct TQuantifiedForm {
  TQuantifier quantifier = TQuantifier::Any;
  size_t operand = 0;  // x's first token
  size_t sign = 0;     // the comparison's first mark; x ends before it
  size_t value = 0;    // "Q"."V": kQuantifiedValueTokens
  size_t open = 0;     // the query's parentheses
  size_t close = 0;
  size_t end = 0;  // the END
};
// The form whose CASE is token `at`; nothing for another CASE or token.
std::optional<TQuantifiedForm> QuantifiedFormAt(const std::vector<Token>& t, size_t at);

// `text` with each comparison so written back as written (x <op> ANY
// (<query>)), as a select list's item is named; `changed` tells whether
// it held one.
std::string QuantifiedWritten(const std::string& text, bool* changed = nullptr);

}  // namespace symfoware
