// INSERT statements that differ only in their literal values share one
// prepared statement, as a server keeps the plan of a statement it has
// seen: a script of thousands of INSERTs parses and compiles its table's
// length checks once, not once a row.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace symfoware {

// A literal taken out of a statement: an integer, or a string's bytes as
// written with each doubled quote made one.
using TShapedValue = std::variant<long long, std::string>;

// The value of a string literal as written, quotes and all, or of an
// integer's digits.
TShapedValue ShapedValue(std::string_view literal);
// The same into `value`.
void ReadShapedValue(std::string_view literal, TShapedValue& value);

// An INSERT ... VALUES statement with its integer and string literals
// taken out: the text with a "?" in place of each, and their values.
struct TInsertShape {
  std::string Text;
  std::vector<TShapedValue> Values;
};

// The shape of `sql` (SQLite's text) when it is one INSERT whose VALUES
// rows hold no query; none for any other statement. Literals whose value
// a bound value might not repeat exactly (decimals, blobs, integers past
// 64 bits) stay in the text.
std::optional<TInsertShape> InsertShape(const std::string& sql);

class TShapedResult;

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
  std::optional<bool> Exec(QSqlQuery*& query, const std::string& text, const std::vector<TShapedValue>& values);
  // Each kept statement goes: what it was prepared under (the user's
  // privileges, the tables' definitions) may have changed.
  void Forget() { kept_.clear(); }

 private:
  struct TKept {
    std::unique_ptr<QSqlQuery> query;  // owns the result
    TShapedResult* result;
  };
  QSqlDatabase db_;
  std::unordered_map<std::string, TKept> kept_;
};

}  // namespace symfoware
