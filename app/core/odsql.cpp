#include "app/core/odsql.h"

#include <QSqlError>
#include <QSqlQuery>

#include <strings.h>

#include <algorithm>

#include "platform/odbcenv.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/session/standin.h"

namespace {

const char kNoTransaction[] = "トランザクションが開始されていません。";
const char kInTransaction[] = "トランザクションは既に開始されています。";
const char kUnknownField[] = "フィールドが見つかりません: ";
const char kNoRecord[] = "レコードがありません。";
const char kDriverAttribute[] = "Driver";

// The stand-in serves data sources whose driver entry names it; every
// other data source is reached through unixODBC.
bool StandinServes(const std::string& dataSource) {
  const std::optional<std::string> driver = platform::OdbcDataSourceAttribute(dataSource, kDriverAttribute);
  return driver && symfoware::IsStandinDriver(*driver);
}

std::unique_ptr<platform::SqlSession> OpenBackend(bool standin, const std::string& dataSource, const std::string& user,
                                                  const std::string& password) {
  if (standin) return symfoware::OpenStandinSession(dataSource, user, password);
  return platform::OpenOdbcSession(dataSource, user, password);
}

// Tells the session that its statement is done, however it ended; made
// before the statement's query, so that query is finished first.
class TStatementEnd {
 public:
  explicit TStatementEnd(platform::SqlSession& session) : session_(session) {}
  ~TStatementEnd() { session_.StatementDone(); }
  TStatementEnd(const TStatementEnd&) = delete;
  TStatementEnd& operator=(const TStatementEnd&) = delete;

 private:
  platform::SqlSession& session_;
};

}  // namespace

// ---- TovSQLConnection ----

TovSQLConnection::TovSQLConnection() = default;

TovSQLConnection::~TovSQLConnection() { Disconnect(); }

void TovSQLConnection::Connect() {
  Disconnect();
  // The user and password go as typed: brace-quoted in the connection
  // string, so no character of them can break it or add attributes.
  const std::string dataSource = QString::fromStdString(DataSource).toUpper().toStdString();
  // The driver entry read once: the session and what it is told of agree.
  const bool standin = StandinServes(dataSource);
  session_ = OpenBackend(standin, dataSource, UserName, Password);
  standin_ = standin;
  try {
    session_->SetReadUncommitted();
  } catch (...) {
    session_.reset();
    throw;
  }
}

void TovSQLConnection::Disconnect() {
  if (!session_) return;
  // Closing with an open transaction discards it, as the driver would.
  if (inTransaction_) session_->Database().rollback();
  inTransaction_ = false;
  session_.reset();
}

platform::SqlSession& TovSQLConnection::Session() {
  if (!session_) throw EDatabaseError(kNotConnected);
  return *session_;
}

void TovSQLConnection::BeginTrans() {
  QSqlDatabase& db = Session().Database();
  if (inTransaction_) throw EDatabaseError(kInTransaction);
  if (!db.transaction()) throw EDatabaseError(Session().TransactionErrorText(db.lastError(), "BEGIN"));
  inTransaction_ = true;
}

void TovSQLConnection::CommitTrans() {
  QSqlDatabase& db = Session().Database();
  if (!inTransaction_) throw EDatabaseError(kNoTransaction);
  Session().Committing();
  if (db.commit()) {
    inTransaction_ = false;
    return;
  }
  // A commit that fails ends the transaction on the server: the connection
  // must not go on as if one were open. A server that kept it open (SQLite
  // after some errors) is told to drop it; that it has none is no news.
  const std::string message = Session().TransactionErrorText(db.lastError(), "COMMIT");
  inTransaction_ = false;
  db.rollback();
  throw EDatabaseError(message);
}

void TovSQLConnection::RollbackTrans() {
  QSqlDatabase& db = Session().Database();
  if (!inTransaction_) throw EDatabaseError(kNoTransaction);
  // Whether or not the server could roll back, the transaction is over.
  inTransaction_ = false;
  if (!db.rollback()) throw EDatabaseError(Session().TransactionErrorText(db.lastError(), "ROLLBACK"));
}

// ---- TovSQLQuery ----

TovSQLQuery::TovSQLQuery(TovSQLConnection* connection) : connection_(connection) {}

void TovSQLQuery::SetConnection(TovSQLConnection* connection) {
  Close();
  ForgetPrepared();
  connection_ = connection;
}

void TovSQLQuery::SetKeepPrepared(bool on) {
  keepPrepared_ = on;
  ForgetPrepared();
}

void TovSQLQuery::ForgetPrepared() {
  prepared_.reset();
  preparedFor_ = nullptr;
  convertedText_.clear();
  rewrittenText_.clear();
}

void TovSQLQuery::SetSQL(const std::string& sql) {
  Close();
  ForgetPrepared();
  sql_ = sql;
  if (!paramCheck_) return;
  parameters_.clear();
  for (const std::string& name : platform::ConvertMarkers(sql).names) parameters_.push_back({name, {}});
}

platform::SqlSession& TovSQLQuery::PreparedSession() {
  Close();
  if (!connection_) throw EDatabaseError(kNotConnected);
  return connection_->Session();
}

std::vector<QVariant> TovSQLQuery::BoundValues() const {
  std::vector<QVariant> values;
  values.reserve(parameters_.size());
  for (const TovParameter& p : parameters_) values.push_back(p.Value);
  return values;
}

void TovSQLQuery::ReadBack(const std::vector<QVariant>& values) {
  for (size_t i = 0; i < parameters_.size() && i < values.size(); ++i)
    if (parameters_[i].Direction != TParamDirection::Input) parameters_[i].Value = values[i];
}

namespace {

// The driver writes an output value into the bound one: a text of Size
// characters gives it the room.
QVariant BindValue(const TovParameter& p) {
  if (p.Direction != TParamDirection::Output) return p.Value;
  return QString(std::max(p.Size, 1), QLatin1Char(' '));
}

QSql::ParamType BindType(TParamDirection direction) {
  switch (direction) {
    case TParamDirection::Output:
      return QSql::Out;
    case TParamDirection::InputOutput:
      return QSql::InOut;
    case TParamDirection::Input:
      break;
  }
  return QSql::In;
}

}  // namespace

std::string TovSQLQuery::RewrittenText(platform::SqlSession& session) const {
  return session.Rewrite(paramCheck_ ? platform::ConvertMarkers(sql_).text : sql_);
}

QSqlQuery TovSQLQuery::Execute(platform::SqlSession& session, const std::string& rewritten) {
  std::optional<QSqlQuery> query;
  Checked(session, Run(session, query, rewritten, true, TRowsRead::Yes));
  return std::move(*query);
}

bool TovSQLQuery::BindsNothing(const std::string& rewritten, bool prepare) const {
  // Without parameter parsing it runs directly, so nothing in the text is
  // taken for a marker. With it, a statement without markers to bind runs
  // at once, without the search of the text for markers that a prepare
  // makes; a "?" anywhere, even in a literal, goes the prepared way, which
  // refuses markers without values.
  return !paramCheck_ || (prepare && parameters_.empty() && !keepPrepared_ && rewritten.find('?') == std::string::npos);
}

TovSQLQuery::TRun TovSQLQuery::Run(platform::SqlSession& session, std::optional<QSqlQuery>& query,
                                   const std::string& rewritten, bool prepare, TRowsRead rows, int* affected) {
  bool ok = true;
  std::vector<QVariant> values;
  QSqlQuery* ran = nullptr;
  const auto own = [&]() -> QSqlQuery& {
    if (!query) {
      // A statement kept prepared stays on the session's own connection.
      query.emplace(&query != &prepared_ ? session.QueryDatabase(rewritten) : session.Database());
      query->setForwardOnly(true);
    }
    ran = &*query;
    return *query;
  };
  const auto direct = [&] {
    if (rows == TRowsRead::Yes) return own().exec(QString::fromStdString(rewritten));
    // A statement the session runs on a query it keeps needs none made.
    if (const std::optional<bool> kept = session.ExecKept(ran, rewritten)) return *kept;
    return session.ExecUnbound(own(), rewritten);
  };
  if (!BindsNothing(rewritten, prepare)) {
    QSqlQuery& prepared = own();
    if (prepare) ok = prepared.prepare(QString::fromStdString(rewritten));
    if (ok) {
      for (size_t i = 0; i < parameters_.size(); ++i) {
        const TovParameter& p = parameters_[i];
        prepared.bindValue(static_cast<int>(i), BindValue(p), BindType(p.Direction));
        values.push_back(p.Value);
      }
      ok = prepared.exec();
    }
  } else {
    ok = direct();
  }
  // The session's own upkeep after the statement may run statements of its
  // own on the connection, whose count the driver would give instead.
  if (affected) *affected = ok ? ran->numRowsAffected() : -1;
  session.Executed(sql_, values, *ran);
  return {ran, ok};
}

// In the caller's own frame.
[[gnu::always_inline]] inline QSqlQuery& TovSQLQuery::Checked(platform::SqlSession& session, TRun run) {
  if (!run.second) throw EDatabaseError(session.ErrorText(*run.first));
  return *run.first;
}

QSqlQuery& TovSQLQuery::KeptQuery(platform::SqlSession& session, int& affected) {
  const bool reuse = prepared_ && preparedFor_ == &session;
  if (!reuse) prepared_.reset();
  try {
    Checked(session, Run(session, prepared_, rewrittenText_, !reuse, TRowsRead::No, &affected));
  } catch (...) {
    // A statement that failed to prepare is not kept.
    if (!reuse) ForgetPrepared();
    throw;
  }
  preparedFor_ = &session;
  return *prepared_;
}

void TovSQLQuery::Open() {
  platform::SqlSession& session = PreparedSession();
  const TStatementEnd end(session);
  QSqlQuery query = Execute(session, RewrittenText(session));
  std::vector<TovFieldDef> fields = session.DescribeFields(query);
  std::vector<std::vector<QVariant>> rows;
  while ((maxRecords_ <= 0 || rows.size() < static_cast<size_t>(maxRecords_)) && query.next()) {
    std::vector<QVariant> row;
    row.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) row.push_back(query.value(static_cast<int>(i)));
    rows.push_back(std::move(row));
  }
  if (query.lastError().isValid()) throw EDatabaseError(session.ErrorText(query));
  query.finish();
  fields_ = std::move(fields);
  rows_ = std::move(rows);
  recNo_ = 0;
  active_ = true;
}

void TovSQLQuery::OpenCursor() {
  platform::SqlSession& session = PreparedSession();
  // A statement that opens is done when its cursor closes; one that fails
  // is done at once, so it holds nothing while the program is idle.
  try {
    const std::string rewritten = RewrittenText(session);
    std::optional<platform::SqlSession::OpenedRows> opened;
    if (BindsNothing(rewritten, true)) opened = session.OpenRows(sql_, rewritten);
    if (opened) {
      fields_ = std::move(opened->fields);
      cursor_ = std::move(opened->cursor);
    } else {
      QSqlQuery query = Execute(session, rewritten);
      fields_ = session.DescribeFields(query);
      cursor_ = session.OpenCursor(std::move(query));
    }
  } catch (...) {
    session.StatementDone();
    throw;
  }
  active_ = true;
}

bool TovSQLQuery::FetchRow(std::vector<platform::SqlTextValue>& values) {
  return cursor_ && Fetched(cursor_->Next(values));
}

bool TovSQLQuery::FetchRowInPlace(std::vector<platform::SqlTextView>& views) {
  return cursor_ && Fetched(cursor_->NextInPlace(views));
}

bool TovSQLQuery::Fetched(bool row) {
  if (!row) CloseCursor();
  return row;
}

void TovSQLQuery::CloseCursor() {
  if (!cursor_) return;
  cursor_.reset();
  if (connection_ && connection_->Connected()) connection_->Session().StatementDone();
}

bool TovSQLQuery::RewriteConverted(platform::SqlSession& session) {
  try {
    if (session.TryRewrite(convertedText_, rewrittenText_, rewriteFailure_)) return true;
  } catch (...) {
    session.StatementDone();
    throw;
  }
  session.StatementDone();
  return false;
}

int TovSQLQuery::ExecSQL() {
  platform::SqlSession& session = PreparedSession();
  // A kept statement keeps its texts too: converting and rewriting them
  // again would cost more than running it.
  if (!keepPrepared_ || preparedFor_ != &session || convertedText_.empty()) {
    convertedText_ = paramCheck_ ? platform::ConvertMarkers(sql_).text : sql_;
    // A refusal is raised here, with nothing of this frame to undo: a
    // script of refused rows unwinds the least.
    if (!RewriteConverted(session)) throw EDatabaseError(rewriteFailure_);
  }
  const TStatementEnd end(session);
  std::vector<QVariant> values = BoundValues();
  if (session.InterceptWritten(convertedText_, values)) {
    ReadBack(values);
    return 0;
  }
  if (session.Intercept(rewrittenText_)) return 0;
  // Made by the run when the session has no query of its own for it.
  std::optional<QSqlQuery> fresh;
  int affected = -1;
  QSqlQuery& query = !keepPrepared_ || !paramCheck_ ? Checked(session, Run(session, fresh, rewrittenText_, true, TRowsRead::No, &affected))
                                                    : KeptQuery(session, affected);
  if (paramCheck_) {
    const QVariantList bound = query.boundValues();
    ReadBack(std::vector<QVariant>(bound.begin(), bound.end()));
  }
  query.finish();
  return affected;
}

void TovSQLQuery::Close() {
  CloseCursor();
  active_ = false;
  fields_.clear();
  rows_.clear();
  recNo_ = 0;
}

int TovSQLQuery::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (strcasecmp(fields_[i].name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

void TovSQLQuery::Next() {
  if (!Eof()) ++recNo_;
}

const QVariant& TovSQLQuery::Value(size_t field) const {
  if (field >= fields_.size()) throw EDatabaseError(kUnknownField + std::to_string(field));
  if (Eof()) throw EDatabaseError(kNoRecord);
  return rows_[recNo_][field];
}

const QVariant& TovSQLQuery::FieldByName(const std::string& name) const {
  int index = FieldIndex(name);
  if (index < 0) throw EDatabaseError(kUnknownField + name);
  return Value(static_cast<size_t>(index));
}

std::string TovSQLQuery::AsString(size_t field) const { return Value(field).toString().toStdString(); }

std::string TovSQLQuery::AsString(const std::string& name) const {
  return FieldByName(name).toString().toStdString();
}
