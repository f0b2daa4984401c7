// A string or number literal a statement writes whole into a column is
// decided as the statement is read, as a server decides an assignment it
// can see: one its column cannot hold (a text that is no date of a DATE
// column, no number of an INTEGER one, no interval of an INTERVAL one's
// fields, longer than a CHAR's length; a number past a SMALLINT's range
// or a DECIMAL's precision) is refused with the very refusal its row
// would get (lengthcheck.h), whether a row is ever written or not. The reading finds the literals and their columns
// once per statement shape; each statement's own values are checked.
// Parameters and values a row computes stay its row's to check.
#pragma once

#include <sqlite3.h>

#include <QVariant>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "standin/symfoware/catalogue/statementnames.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/rewriter.h"
#include "standin/symfoware/reading/splices.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/rowkeyfit.h"
#include "standin/symfoware/values/typing.h"

namespace symfoware {

// A literal written into a column: its token (a number's first and last
// pieces, its sign apart), the column's catalogue type with its declared
// sizes, and "<table>.<column>" as its row's refusal names it.
struct TAssignedLiteral {
  size_t token = 0;
  size_t last = 0;
  bool number = false;
  bool negative = false;
  std::string code;
  QVariant length, precision, scale, qualifier;
  std::string named;
  // A typed literal's type (typing.h) and its column's: the pair
  // AssignedAs refuses is refused as the row would be.
  TTyped typed, column;
  TColumnCheck check;  // of `code` with its sizes
};
using TAssignedLiterals = std::vector<TAssignedLiteral>;

// The literals (alone, in parentheses or not, a number with its sign) that an INSERT ...
// VALUES, the select lists of an INSERT ... SELECT or an UPDATE's SET of
// `reading` write into a column of a table of the catalogue, by their
// tokens in `reading`; `written` is WrittenValues(reading), `typed` the
// typed literals the rewrite wrote as plain strings.
TAssignedLiterals AssignedLiterals(const TStatementNames& names, const TStatementReading& reading,
                                   const TWrittenValues& written, const std::vector<TTypedLiteral>& typed);

// The same literals by their tokens in the text `splices` make of the
// reading's (Spliced): where a splice took a literal's token, it is left
// to its row.
TAssignedLiterals SplicedLiterals(const TAssignedLiterals& assigned, const std::vector<Token>& read,
                                  const std::vector<TSplice>& splices, const std::vector<Token>& spliced);

// The check of each statement's literals, through statements of SQLite's
// kept on a connection of its own: a literal is read as a value of its
// own, as its row's check would read it, the literals of a statement
// together in one step. That connection holds no schema: no DDL of the
// session's makes a statement compile again.
class TAssignedChecks {
 public:
  TAssignedChecks() = default;
  ~TAssignedChecks();
  TAssignedChecks(const TAssignedChecks&) = delete;
  TAssignedChecks& operator=(const TAssignedChecks&) = delete;

  // The refusal of the first literal of `tokens` (the statement's, with
  // its own values) that its column does not take, none when each is
  // taken; a number is read as SQLite reads its literal. Given, not
  // thrown: a script of refused rows pays for no unwinding here. Throws
  // only SQLite's own failure to read them.
  std::optional<std::string> Refusal(const std::vector<Token>& tokens, const TAssignedLiterals& assigned);

  // The most literals read in one step; a statement of more reads them in
  // steps of this many.
  static constexpr size_t kMostRead = 16;

 private:
  // The statement reading `count` values, prepared at its first use.
  sqlite3_stmt* Reading(size_t count);

  // Opened at its first use.
  sqlite3* db_ = nullptr;
  // held_[n - 1] reads n values.
  std::array<sqlite3_stmt*, kMostRead> held_{};
  // The values bound to the step, kept until it is reset.
  std::array<std::string, kMostRead> values_;
};

}  // namespace symfoware
