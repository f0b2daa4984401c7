/*
 * Connects the generator to the database: one prepared INSERT runs per row with the row's values
 * bound as parameters, while link queries and a parent query supply values the rules read. Per
 * row, AdvanceRow moves each link query on at random and copies its current fields into the row
 * input, and NextParentRow steps the parent query. Prepare comes before Execute, and FreeQueries
 * closes the link and parent queries.
 */
#include "tools/core/fdatagenport.h"

#include <QString>

namespace {

// A link query moves on by a draw of this many: 0 keeps its row, 1 moves
// and draws again, any other moves once.
constexpr int64_t kLinkDraw = 20;
constexpr int64_t kLinkKeep = 0;
constexpr int64_t kLinkMoveAgain = 1;

// A missing value is bound as a null QVariant of string type rather than an untyped one.
QVariant DatagenportBoundValue(const TDataGenValue& value) {
  if (!value) return QVariant(QMetaType::fromType<QString>());
  return QString::fromStdString(*value);
}

}  // namespace

TDataGenQueryPort::TDataGenQueryPort(TovSQLConnection& connection, const std::vector<TColParams>& cols,
                                     const std::vector<std::string>& linkQueries, std::string parentSQL,
                                     TDataGenRandom& random, TDataGenPortHooks hooks)
    : connection_(connection),
      cols_(cols),
      exec_(&connection),
      parent_(&connection),
      parentSQL_(std::move(parentSQL)),
      random_(random),
      hooks_(std::move(hooks)) {
  for (const std::string& sql : linkQueries) {
    TLinkQuery link{std::make_unique<TovSQLQuery>(&connection), false};
    link.Query->SetParamCheck(false);
    link.Query->SetSQL(sql);
    links_.push_back(std::move(link));
  }
}

void TDataGenQueryPort::Prepare(const std::string& sql) {
  exec_.SetParamCheck(true);
  exec_.SetSQL(sql);
  // Every row runs the one statement: prepared once.
  exec_.SetKeepPrepared(true);
}

void TDataGenQueryPort::Execute(const std::vector<TDataGenValue>& values) {
  std::vector<TovParameter>& parameters = exec_.Parameters();
  // Parameters beyond the given values are bound as NULL, and values beyond the parameter count
  // are ignored.
  for (size_t i = 0; i < parameters.size(); ++i)
    parameters[i].Value = i < values.size() ? DatagenportBoundValue(values[i]) : QVariant(QMetaType::fromType<QString>());
  exec_.ExecSQL();
}

void TDataGenQueryPort::Commit() {
  if (connection_.InTransaction()) connection_.CommitTrans();
  // A new transaction is begun whether or not one was open, so later rows always run inside one.
  connection_.BeginTrans();
}

void TDataGenQueryPort::Rollback() {
  if (connection_.InTransaction()) connection_.RollbackTrans();
  connection_.BeginTrans();
}

void TDataGenQueryPort::MoveOn(TLinkQuery& link) {
  TovSQLQuery& query = *link.Query;
  // Each draw is 0..19: 0 (1 in 20) stays, 1 (1 in 20) moves and draws again, and 2..19 move once.
  // For example, the draws 1, 1, 7 advance three rows.
  while (query.Active() && !query.Eof()) {
    const int64_t draw = random_.Next(kLinkDraw);
    if (draw == kLinkKeep) break;
    query.Next();
    if (draw != kLinkMoveAgain) break;
  }
  if (query.Active() && !query.Eof()) return;
  // Past its end it starts over on its first row.
  query.Open();
  // A query that has no rows even after reopening is marked Empty, so it is never moved again and
  // its columns stay nullopt.
  if (query.Eof()) link.Empty = true;
}

void TDataGenQueryPort::AdvanceRow(TDataGenRowInput& input) {
  for (TLinkQuery& link : links_)
    if (!link.Empty) MoveOn(link);
  // With no link queries, LinkValues is left as the caller had it.
  if (links_.empty()) return;
  input.LinkValues.assign(cols_.size(), std::nullopt);
  for (size_t i = 0; i < cols_.size(); ++i) {
    const TColParams& col = cols_[i];
    if (col.Rule.SetType != dgLink || col.LinkQueryIndex < 0) continue;
    const TLinkQuery& link = links_[static_cast<size_t>(col.LinkQueryIndex)];
    if (link.Empty) continue;
    const auto field = static_cast<size_t>(col.LinkFieldIndex);
    if (!link.Query->Value(field).isNull()) input.LinkValues[i] = link.Query->AsString(field);
  }
}

bool TDataGenQueryPort::NextParentRow(TDataGenRowInput& input) {
  // The first call opens the query and records the column names, and each later call steps one
  // row; the result is false once past the last row.
  if (!parent_.Active()) {
    parent_.SetParamCheck(false);
    parent_.SetSQL(parentSQL_);
    parent_.Open();
    input.ParentColumns.clear();
    for (const TovFieldDef& field : parent_.Fields()) input.ParentColumns.push_back(field.name);
  } else {
    parent_.Next();
  }
  if (parent_.Eof()) return false;
  input.ParentRow.clear();
  for (size_t i = 0; i < parent_.Fields().size(); ++i)
    input.ParentRow.push_back(parent_.Value(i).isNull() ? TDataGenValue() : TDataGenValue(parent_.AsString(i)));
  return true;
}

// The hook is asked only when the pace says a check is due, not on every row.
bool TDataGenQueryPort::EscapePressed() { return escapePace_.Due() && hooks_.EscapePressed(); }

void TDataGenQueryPort::Log(const std::string& line) { hooks_.Log(line); }

bool TDataGenQueryPort::AskContinue(bool& ignoreLater) { return hooks_.AskContinue(ignoreLater); }

void TDataGenQueryPort::FreeQueries() {
  exec_.SetKeepPrepared(false);
  for (TLinkQuery& link : links_) link.Query->Close();
  links_.clear();
  parent_.Close();
}

std::string DataGenParentSQL(const std::string& schema, const std::string& table) {
  return "SELECT * FROM " + QuoteIdent(schema) + "." + QuoteIdent(table);
}
