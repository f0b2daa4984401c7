#include "standin/symfoware/catalogue/sequencedefaults.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/sequencedraws.h"
#include "standin/symfoware/reading/splices.h"
#include "standin/symfoware/values/rowkeyfit.h"

namespace symfoware {

namespace {

// A table's columns and their defaults as SQLite keeps them.
const char kDefaultsSql[] = "SELECT name, dflt_value FROM main.pragma_table_info(?1, ?2) WHERE dflt_value IS NOT NULL";

using TSequenceName = std::pair<std::string, std::string>;  // schema, sequence

// The sequence a default takes the next value of, written as the rewriter
// writes a reference (in parentheses); nothing for another default.
std::optional<TSequenceName> DefaultSequence(const std::string& stored) {
  // Parentheses that wrap the whole default are peeled off pairwise. For "(NEXTVAL('S','Q'))" the
  // 8 tokens shrink to first=1, last=7, leaving the 6 tokens of the call itself.
  const std::vector<Token> t = Tokens(stored);
  size_t first = 0, last = t.size();
  while (last > first + 1 && IsMarkAt(t, first, '(') && ClosingToken(t, first) == last) {
    ++first;
    --last;
  }
  const std::optional<TSequenceName> call = SequenceCallAt(t, first);
  // The call is the whole default: NEXTVAL ( 'schema' , 'sequence' ).
  constexpr size_t kCallTokens = 6;
  // A default must name its schema. Anything else around the call, such as an added "+ 1", makes
  // the token count differ from 6 and rejects it.
  if (!call || last - first != kCallTokens || call->first.empty()) return std::nullopt;
  return call;
}

}  // namespace

std::optional<std::string> WithSequenceDefaults(sqlite3* db, const TStatementNames& names, const std::string& sql,
                                                const TStatementReading& reading) {
  // Only an INSERT can leave a column to its default.
  if (reading.kind != TStatementKind::Insert) return std::nullopt;
  const std::vector<Token>& t = reading.tokens;
  const std::string& home = names.Home(reading);
  std::set<TSequenceName> called;
  for (size_t at = 0; at < t.size(); ++at)
    if (std::optional<TSequenceName> call = SequenceCallAt(t, at)) {
      // A call without a schema takes the statement's home schema, so it compares equal to a
      // stored default, which always carries one.
      if (call->first.empty()) call->first = home;
      called.insert(std::move(*call));
    }
  if (called.empty()) return std::nullopt;
  const TWrittenValues written = WrittenValues(reading);
  // Its columns named: a VALUES row's values by name, or the query's columns.
  if (!written.table || !written.rows.empty() || (written.named.empty() && written.columns.empty())) return std::nullopt;
  const TTableReference& table = *written.table;
  // The "(" of the column list follows the table name: one token after a bare name, three after
  // schema "." name.
  const size_t open = table.token + (table.name.schema.empty() ? 1 : 3);
  if (!IsMarkAt(t, open, '(')) return std::nullopt;
  // ClosingToken gives the index past the ")", so close is the ")" itself.
  const size_t close = ClosingToken(t, open) - 1;
  std::set<std::string> named;
  // A column the statement already names keeps what the statement writes into it.
  for (size_t i = open + 1; i < close; ++i)
    if (const std::optional<std::string> name = TokenName(t[i])) named.insert(*name);
  SqliteStatement defaults(db, kDefaultsSql);
  if (!defaults.Ok()) throw platform::SqlError(StandinMessage(defaults.Error()));
  defaults.Bind(1, table.name.name);
  defaults.Bind(2, table.name.schema.empty() ? home : table.name.schema);
  std::string columns, calls;
  while (defaults.Next()) {
    const std::string column = defaults.Text(0);
    const std::optional<TSequenceName> sequence = DefaultSequence(defaults.Text(1));
    // A column is skipped when its default is no sequence call, when its sequence is not one the
    // statement draws, or when it is already named.
    if (!sequence || !called.contains(*sequence) || named.contains(column)) continue;
    columns += ", " + QuotedName(column);
    // For column ID with default NEXTVAL('S','Q'), this appends ", " and the quoted ID to columns,
    // and ", NEXTVAL(" with the two text literals to calls.
    calls += ", NEXTVAL(" + TextLiteral(sequence->first) + ", " + TextLiteral(sequence->second) + ')';
  }
  if (columns.empty()) return std::nullopt;
  // Each splice inserts text without removing any (begin equals end): the names go before the
  // column list's ")", and the calls go before each VALUES row's ")".
  std::vector<TSplice> splices{{t[close].begin, t[close].begin, columns}};
  for (const auto& [rowOpen, rowClose] : written.rowMarks) splices.push_back({t[rowClose].begin, t[rowClose].begin, calls});
  // A query whose select lists are not read is left as written.
  const std::vector<std::vector<TValueTokens>> lists =
      written.query ? SelectedValues(t, *written.query) : std::vector<std::vector<TValueTokens>>();
  for (const std::vector<TValueTokens>& list : lists) {
    // One empty select list gives up the whole rewrite.
    if (list.empty()) return std::nullopt;
    splices.push_back({t[list.back().second].end, t[list.back().second].end, calls});
  }
  // If only the column-list splice exists, no row would receive the calls, so the statement is
  // left unchanged.
  if (splices.size() == 1) return std::nullopt;
  return Spliced(sql, t, std::move(splices)).text;
}

}  // namespace symfoware
