// INSERT statements that differ only in their literal values share one
// prepared statement, as a server keeps the plan of a statement it has
// seen: a script of thousands of INSERTs parses and compiles its table's
// length checks once, not once a row.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace symfoware {

class TLengthChecks;
struct Token;

// A number written with a point or an exponent ("1.50", ".5", "1e5", its
// sign in front when the minus before it is its own): the statement reads its text through the marker
// kDecimalMarker, which converts it as SQLite converts the literal.
struct TShapedDecimal {
  std::string Text;
  bool operator==(const TShapedDecimal&) const = default;
};
// A literal taken out of a statement: an integer, a string's bytes as
// written with each doubled quote made one, a decimal, or NULL.
using TShapedValue = std::variant<long long, std::string, TShapedDecimal, std::monostate>;

// Where a decimal stands in a shape's text: SQLite's own reading of the
// bound text as a REAL, the reading of a literal, with no affinity of its
// own (the unary plus), as a literal has none.
inline constexpr char kDecimalMarker[] = "+CAST(? AS REAL)";

// Takes off the end of `text` a minus that is the sign of the number to
// follow, not a subtraction (after a mark an operand starts at); whether
// there was one.
bool TakeSign(std::string& text);

// Whether a minus stands at the end of `text`, but for blanks and opening
// parentheses: it negates what follows. SQLite negates a zero literal to a
// negative zero and a zero value to a positive one.
bool Negated(std::string_view text);
// Whether a number literal's digits before its exponent are all zeros.
bool IsZeroLiteral(std::string_view literal);

// The value of a string literal as written, quotes and all, of an
// integer's or a decimal's digits, or of NULL.
TShapedValue ShapedValue(std::string_view literal);
// The same into `value`; a decimal keeps the sign `value` had.
void ReadShapedValue(std::string_view literal, TShapedValue& value);
// Whether `shaped` is the value of `literal` but for a decimal's sign.
bool SameLiteral(const TShapedValue& shaped, const TShapedValue& literal);
// Binds a value to a statement's marker as the literal reads (a text is
// copied when `copy`).
int BindShapedValue(sqlite3_stmt* stmt, int at, const TShapedValue& value, bool copy);

// An INSERT ... VALUES statement with its literals taken out: the text
// with a "?" in place of each (kDecimalMarker for a decimal), and their
// values.
struct TInsertShape {
  std::string Text;
  std::vector<TShapedValue> Values;
  // The decimals among them that a minus before them negates (Negated):
  // a zero there is no value of the shape.
  std::vector<size_t> Negated;
  // The places in Text of its words, marks and quoted names before its
  // VALUES, and where VALUES stands: npos when a literal comes first.
  std::vector<std::pair<size_t, size_t>> Code;
  size_t ValuesAt = std::string::npos;
  // Where known before: Text with its columns in one order (OrderedInsert)
  // and, for each of its holes, the hole of Text it is.
  std::string Ordered;
  std::vector<size_t> OrderedHoles;
};

// The shape of `sql` (SQLite's text) when it is one INSERT whose VALUES
// rows hold no query and no zero decimal a minus negates; none for any
// other statement. Literals whose value a bound value might not repeat exactly
// (numbers with a point or an exponent of more digits than a double holds,
// blobs, integers past 64 bits) stay in the text.
std::optional<TInsertShape> InsertShape(const std::string& sql);
// The same of `sql` cut into `tokens` already (Tokens), without cutting it again.
std::optional<TInsertShape> InsertShape(const std::string& sql, const std::vector<Token>& tokens);

// The columns the one row of an INSERT shape fills, in the order of its
// values (none named: the table's, in its order), and which of its
// values are decimals; none when the row is not of holes alone (a value
// of an expression is worked out before the row is checked) or names a
// column otherwise than by a word or a double-quoted name.
struct TInsertColumns {
  bool named = false;
  std::vector<std::string> names;  // as SQLite reads them, unquoted
  std::vector<bool> decimal;       // of each value
};
std::optional<TInsertColumns> InsertColumns(const std::string& text);

// The INSERT shape `text` with its column list in one order (by each
// name as SQLite reads it, its ASCII letters in one case) and its holes
// with it, blanks as the stand-in writes them: INSERTs naming the same
// columns in other orders or layouts share one prepared statement. `order`
// gets, for each hole of the result, the hole of `text` it is. None when
// `text` is no INSERT of one row of holes alone under a column list of
// names each other than the rest. `shape`, when given, is the shape whose
// Text `text` is: its code is not cut again.
std::optional<std::string> OrderedInsert(const std::string& text, std::vector<size_t>& order,
                                         const TInsertShape* shape = nullptr);

// What a column's affinity (SQLite's rule on its declared type) hands
// its row's triggers unchanged of a value bound into it: a text, an
// integer, both, or neither (a REAL column makes a number of an integer).
enum class TPassed { Text, Integer, Both, Neither };
TPassed PassedBy(std::string_view declared);

// A kept INSERT shape's check of its row before SQLite writes it: a
// statement that fails as the row's write would fail first, its markers
// numbered as the shape's values, and the holes it reads with what their
// columns pass on unchanged.
struct TRowCheck {
  std::shared_ptr<sqlite3_stmt> stmt;
  std::vector<std::pair<size_t, TPassed>> holes;
  // Whether a failure of its run is the row's refusal, not the check's own.
  std::function<bool(std::string_view)> refuses;
};
using TMakeRowCheck = std::function<std::optional<TRowCheck>(const std::string& text)>;
// The row check of the INSERT shape `text` into `schema`.`table` (the
// length checks' InsertCheck with the shape's values in place), prepared
// on `db`; none where its values are not certainly those the trigger
// would read: a decimal there, a column left to a default of its own or
// generated, a name not of the table.
std::optional<TRowCheck> MakeRowCheck(sqlite3* db, TLengthChecks& lengths, const QString& schema,
                                      const QString& table, const std::string& text);

// The rows the sessions of this process refused by their check before
// SQLite wrote them: a figure for a benchmark.
unsigned long long RowsRefusedBeforeWrite();
// Counts a row refused by its check before SQLite wrote it.
void CountRowRefusedBeforeWrite();

class TShapedResult;
class TRefusedResult;

class TShapedStatements {
 public:
  explicit TShapedStatements(const QSqlDatabase& db);
  ~TShapedStatements();
  TShapedStatements(const TShapedStatements&) = delete;
  TShapedStatements& operator=(const TShapedStatements&) = delete;

  // Runs a statement of the shape `text` with `values` through the kept
  // statement of the shape and points `query` at it; none when the shape
  // does not prepare (the statement as written gives its own message). The
  // values are bound as SQLite takes them; the query reports its failure
  // as Qt's would.
  // With `check`, an INSERT's row, of a shape a row of was refused for a
  // value before, is checked first by the check `check`
  // makes once for the shape and again when `checkAt` moves: a row it
  // refuses is refused at once, with the run's own failure, before SQLite
  // takes a lock; the check is left out for values their columns would not
  // pass on as bound.
  // `shape`, when given, is the INSERT shape whose Text `text` is.
  std::optional<bool> Exec(QSqlQuery*& query, const std::string& text, const std::vector<TShapedValue>& values,
                           const TMakeRowCheck* check = nullptr, unsigned long long checkAt = 0,
                           const TInsertShape* shape = nullptr);
  // The failure Exec would give of the row `values` of the kept shape
  // `text` by the shape's row check, when it checks its rows (a row of it
  // was refused for a value) and refuses this one; none otherwise, and
  // for a shape not kept. Nothing runs of the row itself.
  std::optional<QSqlError> RowRefusal(const std::string& text, const std::vector<TShapedValue>& values,
                                      const TMakeRowCheck& check, unsigned long long checkAt);
  // The kept statements go with the decisions they were kept for: what
  // they were prepared under (the user's privileges, the tables'
  // definitions) may have changed, and one SQLite prepared before a change
  // of a schema it would prepare again within its run, whose undo counts as
  // a rollback of the session's.
  void Forget() {
    kept_.clear();
    ordered_.clear();
  }
  // Points `query` at one that reports `failure`, SQLite's refusal to
  // prepare `text`, as Qt's query run on `text` would have: false.
  bool Refuse(QSqlQuery*& query, const std::string& text, const QSqlError& failure);

 private:
  struct TKept;
  // The kept statement of the shape `text`, prepared at its first use when
  // `prepare` (none when SQLite refuses it), kept under its columns in one
  // order (OrderedInsert) where that prepares: `key` gets the text it is
  // kept under and `values` the statement's values in its order (in room
  // kept).
  TKept* Find(const std::string& text, const std::vector<TShapedValue>*& values, const std::string*& key, bool prepare,
              const TInsertShape* shape = nullptr);
  // The same of one text, as it is written.
  TKept* FindWritten(const std::string& text, bool prepare);
  struct TKept {
    std::unique_ptr<QSqlQuery> query;  // owns the result; none for a shape SQLite refused
    TShapedResult* result;
    std::optional<TRowCheck> check;
    std::optional<unsigned long long> checkAt;  // when `check` was made
    bool checksRows;  // once a row of it was refused for a value
  };
  // The shape's row check for `values`, made again once `checkAt` moved;
  // none when it checks no rows yet or the values are not as bound.
  static const TRowCheck* CheckOf(TKept& shaped, const std::string& text, const std::vector<TShapedValue>& values,
                                  const TMakeRowCheck* check, unsigned long long checkAt);
  QSqlDatabase db_;
  std::unordered_map<std::string, TKept> kept_;
  // The shapes' texts kept under their columns in one order: that text
  // and, for each of its holes, the shape's hole it is.
  struct TOrdered {
    std::string key;
    std::vector<size_t> order;
  };
  std::unordered_map<std::string, TOrdered> ordered_;
  // The values of the statement last found, in that order.
  std::vector<TShapedValue> orderedValues_;
  TRefusedResult* refused_;  // owned by its query
  std::unique_ptr<QSqlQuery> refusedQuery_;
};

}  // namespace symfoware
