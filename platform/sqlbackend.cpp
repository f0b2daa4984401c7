/*
 * Backs SqlSession with Qt's SQL module and its ODBC driver. The base class gives defaults for
 * every hook that pass statements straight through, builds field metadata from Qt's record and
 * reads rows as text through NextQtRow. The ODBC session refines field types from each column's
 * ODBC SQL type, fills base-table names through SQLColAttribute and reads timestamp columns
 * through SQLGetData. OpenOdbcSession first checks and quotes the logon through
 * OdbcLogonAttributes, then registers a Qt connection under a fresh name and opens it; the
 * session's destructor closes the connection and unregisters that name.
 */
#include "platform/sqlbackend.h"

#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <atomic>
#include <utility>

namespace platform {

namespace {
// Shared by SqlValueText and the timestamp reader. The forms with milliseconds are picked only
// when the milliseconds are nonzero, so a time of exactly noon prints as 12:00:00.
const char kDateFormat[] = "yyyy-MM-dd";
const char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
const char kDateTimeMsFormat[] = "yyyy-MM-dd HH:mm:ss.zzz";
const char kTimeFormat[] = "HH:mm:ss";
const char kTimeMsFormat[] = "HH:mm:ss.zzz";


const QString kOdbcDriver = QStringLiteral("QODBC");
// OdbcLogonAttributes refuses a data source name that holds any one of these characters before the
// name reaches the driver.
const char kForbiddenInDsn[] = "[]{}(),;?*=!@\\";
const char kBadDataSourceName[] = "データソース名が正しくありません: ";
// What makes Qt read a name that passes kForbiddenInDsn as a file DSN.
const char kFileDsnWord[] = ".DSN";

// Maps by width, with signed and unsigned types of the same width treated alike. Any type not
// listed, bool included, gives ftUnknown.
TFieldType TypeFromMeta(const QMetaType& type) {
  switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
      return TFieldType::ftSmallint;
    case QMetaType::Int:
    case QMetaType::UInt:
      return TFieldType::ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return TFieldType::ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
      return TFieldType::ftFloat;
    case QMetaType::QDate:
      return TFieldType::ftDate;
    case QMetaType::QTime:
      return TFieldType::ftTime;
    case QMetaType::QDateTime:
      return TFieldType::ftDateTime;
    case QMetaType::QByteArray:
      return TFieldType::ftBlob;
    case QMetaType::QString:
      return TFieldType::ftString;
    default:
      return TFieldType::ftUnknown;
  }
}

// Qt's ODBC driver keeps the ODBC SQL type of each column; it tells more
// than the Qt type (DECIMAL is a double there, SMALLINT an int).
TFieldType TypeFromOdbc(int sqlType, const QMetaType& fallback) {
  // Codes not listed here fall back to TypeFromMeta on the Qt type, so an unfamiliar column still
  // gets the type Qt would give it.
  switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
      return TFieldType::ftString;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      return TFieldType::ftWideString;
    case SQL_LONGVARCHAR:
      return TFieldType::ftMemo;
    case SQL_WLONGVARCHAR:
      return TFieldType::ftWideMemo;
    case SQL_SMALLINT:
    case SQL_TINYINT:
      return TFieldType::ftSmallint;
    case SQL_INTEGER:
      return TFieldType::ftInteger;
    case SQL_BIGINT:
      return TFieldType::ftLargeint;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return TFieldType::ftBCD;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return TFieldType::ftFloat;
    case SQL_TYPE_DATE:
      return TFieldType::ftDate;
    case SQL_TYPE_TIME:
      return TFieldType::ftTime;
    case SQL_TYPE_TIMESTAMP:
      return TFieldType::ftDateTime;
    case SQL_BINARY:
      return TFieldType::ftBytes;
    case SQL_VARBINARY:
      return TFieldType::ftVarBytes;
    case SQL_LONGVARBINARY:
      return TFieldType::ftBlob;
    default:
      return TypeFromMeta(fallback);
  }
}

// The driver's messages about a handle, one a line.
std::string DiagnosticText(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  // The state buffer leaves room for the terminator; the state is read but not added to the text.
  SQLCHAR state[SQL_SQLSTATE_SIZE + 1];
  SQLCHAR message[SQL_MAX_MESSAGE_LENGTH];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // Diagnostic records are numbered from 1, and SQLGetDiag returns SQL_NO_DATA after the last one,
  // which ends the loop.
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length) == SQL_SUCCESS; ++i) {
    if (!text.empty()) text += "\n";
    text += reinterpret_cast<const char*>(message);
  }
  return text;
}

// Timestamps without a zone as the driver gives them: Qt's driver makes a
// local date-time of each, which is void for a time a daylight-saving
// change skips and asks the system's zone for every value. Such columns are
// read here as the driver's fields; the others as Qt reads them, in column
// order (drivers need not give columns out of order).
class OdbcRowCursor : public SqlRowCursor {
 public:
  explicit OdbcRowCursor(QSqlQuery query) : query_(std::move(query)) {
    const QSqlRecord record = query_.record();
    for (int i = 0; i < record.count(); ++i) {
      // Here typeID is the driver's ODBC SQL type, so both the ODBC 3 timestamp code and the older
      // one mark a column that Timestamp reads. The flags are fixed once, when the cursor is
      // opened.
      const int type = record.field(i).typeID();
      timestamps_.push_back(type == SQL_TYPE_TIMESTAMP || type == SQL_TIMESTAMP);
    }
  }

  bool Next(std::vector<SqlTextValue>& values) override {
    if (!query_.next()) {
      // A false next() means the end only when Qt recorded no error; otherwise the failure is
      // raised rather than taken as the last row.
      if (query_.lastError().isValid()) throw SqlError(SqlErrorText(query_.lastError()));
      return false;
    }
    // Resized every row from the flags taken at open, so a vector the caller reuses keeps one slot
    // per column.
    values.resize(timestamps_.size());
    for (size_t i = 0; i < timestamps_.size(); ++i) {
      if (timestamps_[i]) {
        // ODBC numbers columns from 1, while Qt numbers them from 0.
        values[i] = Timestamp(static_cast<SQLUSMALLINT>(i + 1));
        continue;
      }
      const QVariant v = query_.value(static_cast<int>(i));
      values[i] = v.isNull() ? SqlTextValue() : SqlTextValue(SqlValueText(v));
    }
    return true;
  }

 private:
  static constexpr SQLUINTEGER kNanosPerMilli = 1000000;

  SqlTextValue Timestamp(SQLUSMALLINT column) {
    const QVariant handle = query_.result()->handle();
    // The result handle is a QVariant that wraps the driver's SQLHSTMT. An invalid or null handle
    // leaves nothing to read, so the query's last error is raised.
    SQLHSTMT hstmt = handle.isValid() ? *static_cast<SQLHSTMT const*>(handle.constData()) : nullptr;
    if (!hstmt) throw SqlError(SqlErrorText(query_.lastError()));
    SQL_TIMESTAMP_STRUCT t{};
    SQLLEN indicator = 0;
    // Reads the driver's own timestamp structure, so no local time zone is involved in the
    // conversion.
    const SQLRETURN rc = SQLGetData(hstmt, column, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicator);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) throw SqlError(DiagnosticText(SQL_HANDLE_STMT, hstmt));
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    const QDate date(t.year, t.month, t.day);
    // The fraction field is in nanoseconds. For example, 123456789 gives 123 ms (truncated) and
    // the text ends in .123; a zero fraction gives no fractional part.
    const QTime time(t.hour, t.minute, t.second, static_cast<int>(t.fraction / kNanosPerMilli));
    return (date.toString(QLatin1String(kDateFormat)) + ' ' +
            time.toString(QLatin1String(time.msec() ? kTimeMsFormat : kTimeFormat)))
        .toStdString();
  }

  QSqlQuery query_;
  std::vector<bool> timestamps_;
};

class OdbcSession : public SqlSession {
 public:
  using SqlSession::SqlSession;

  std::unique_ptr<SqlRowCursor> OpenCursor(QSqlQuery query) const override {
    return std::make_unique<OdbcRowCursor>(std::move(query));
  }

  std::vector<SqlFieldDef> DescribeFields(const QSqlQuery& query) const override {
    // Starts from the base metadata (name, size, nullability) and replaces the type. The same
    // record drives both loops, so the indexes line up.
    std::vector<SqlFieldDef> fields = SqlSession::DescribeFields(query);
    QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
      QSqlField f = record.field(i);
      fields[i].type = TypeFromOdbc(f.typeID(), f.metaType());
      // Qt reports the decimal digits as the precision; for exact numerics
      // they are the scale and the column size is the precision.
      if (fields[i].type == TFieldType::ftBCD) {
        // For example, a DECIMAL(10,2) column that Qt reports with length 10 and precision 2 ends
        // with precision 10 and scale 2.
        fields[i].scale = f.precision();
        fields[i].precision = f.length();
      }
    }
    SetBaseColumns(query, fields);
    return fields;
  }

  void SetReadUncommitted() override {
    // The driver's handle QVariant holds the connection's SQLHDBC. The attribute is set on the
    // connection, so it applies to transactions begun after this call.
    QVariant handle = Database().driver()->handle();
    SQLHDBC hdbc = *static_cast<SQLHDBC const*>(handle.constData());
    SQLRETURN rc = SQLSetConnectAttr(hdbc, SQL_ATTR_TXN_ISOLATION,
                                     reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_UNCOMMITTED), 0);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) return;
    throw SqlError(DiagnosticText(SQL_HANDLE_DBC, hdbc));
  }

 private:
  // The driver's base-table descriptors; a computed column has no base
  // column name, and a driver that does not know leaves them empty.
  static void SetBaseColumns(const QSqlQuery& query, std::vector<SqlFieldDef>& fields) {
    const QVariant handle = query.result()->handle();
    if (!handle.isValid()) return;
    SQLHSTMT hstmt = *static_cast<SQLHSTMT const*>(handle.constData());
    if (!hstmt) return;
    // Reads one text attribute into a zero-filled buffer, so the string is terminated even when
    // the driver writes nothing. A failed call gives an empty text, which is read as not known.
    const auto text = [hstmt](SQLUSMALLINT column, SQLUSMALLINT attribute) {
      SQLCHAR value[kDescriptorLength] = {};
      SQLSMALLINT length = 0;
      const SQLRETURN rc = SQLColAttribute(hstmt, column, attribute, value, sizeof value, &length, nullptr);
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return std::string();
      return std::string(reinterpret_cast<const char*>(value));
    };
    for (size_t i = 0; i < fields.size(); ++i) {
      const auto column = static_cast<SQLUSMALLINT>(i + 1);
      fields[i].baseTable = text(column, SQL_DESC_BASE_TABLE_NAME);
      fields[i].baseColumn = text(column, SQL_DESC_BASE_COLUMN_NAME);
      fields[i].baseSchema = text(column, SQL_DESC_SCHEMA_NAME);
      // A table without a column, or a column without a table, cannot locate a value. The table
      // name is cleared so that an empty baseTable alone marks the field as not coming from a base
      // column.
      if (fields[i].baseTable.empty() || fields[i].baseColumn.empty()) fields[i].baseTable.clear();
    }
  }

  static constexpr SQLSMALLINT kDescriptorLength = 256;

};

// Wraps the value in braces and doubles each closing brace. For example, a}b becomes {a}}b}, and
// an empty value gives {}.
std::string BraceQuoted(const std::string& value) {
  std::string quoted = "{";
  for (char c : value) {
    quoted.push_back(c);
    if (c == '}') quoted.push_back('}');
  }
  quoted.push_back('}');
  return quoted;
}

}  // namespace

SqlSession::SqlSession(QSqlDatabase database) : database_(std::move(database)) {}

SqlSession::~SqlSession() {
  // The name is read first because the connection reset below no longer carries it. removeDatabase
  // comes last, once this object holds no live handle for that name.
  QString name = database_.connectionName();
  database_.close();
  database_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

std::string SqlSession::Rewrite(const std::string& sql) const { return sql; }

// The default never refuses a statement: the failure text is left untouched and Rewrite's result
// is used.
bool SqlSession::TryRewrite(const std::string& sql, std::string& rewritten, std::string&) const {
  rewritten = Rewrite(sql);
  return true;
}

// These defaults do nothing: the backend handles no statement itself, keeps no prepared
// statements, and every statement runs on the session's own connection.
bool SqlSession::Intercept(const std::string&) { return false; }

std::optional<bool> SqlSession::ExecKept(QSqlQuery*&, const std::string&) { return std::nullopt; }

bool SqlSession::ExecUnbound(QSqlQuery& query, const std::string& rewritten) {
  return query.exec(QString::fromStdString(rewritten));
}

std::optional<SqlSession::OpenedRows> SqlSession::OpenRows(const std::string&, const std::string&) {
  return std::nullopt;
}

QSqlDatabase& SqlSession::QueryDatabase(const std::string&) { return database_; }

bool SqlSession::InterceptWritten(const std::string&, std::vector<QVariant>&) { return false; }

std::string SqlSession::ErrorText(const QSqlQuery& query) const { return SqlErrorText(query.lastError()); }

void SqlSession::Executed(const std::string&, const std::vector<QVariant>&, const QSqlQuery&) {}

void SqlSession::Committing() {}

void SqlSession::StatementDone() noexcept {}

// std::exchange empties the list as it hands it over, so a second call returns nothing.
std::vector<std::string> SqlSession::TakeLogonWarnings() { return std::exchange(logonWarnings_, {}); }

void SqlSession::AddLogonWarning(std::string text) { logonWarnings_.push_back(std::move(text)); }

std::string SqlSession::TransactionErrorText(const QSqlError& error, const char*) const { return SqlErrorText(error); }

// Builds one definition per record column, in order. Size and precision are Qt's figures, which
// can be -1 when unknown, and a field is nullable unless Qt marks it Required, so an unknown
// status counts as nullable.
std::vector<SqlFieldDef> SqlSession::DescribeFields(const QSqlQuery& query) const {
  std::vector<SqlFieldDef> fields;
  QSqlRecord record = query.record();
  for (int i = 0; i < record.count(); ++i) {
    QSqlField f = record.field(i);
    SqlFieldDef def;
    def.name = f.name().toStdString();
    def.type = TypeFromMeta(f.metaType());
    def.size = f.length();
    def.precision = f.precision();
    def.nullable = f.requiredStatus() != QSqlField::Required;
    fields.push_back(def);
  }
  return fields;
}

// Binary values keep their raw bytes, zero bytes included. A date-time shows milliseconds only
// when they are nonzero: 10:00:00 stays as is, while a quarter second past gives 10:00:00.250.
std::string SqlValueText(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    case QMetaType::QDate:
      return value.toDate().toString(QLatin1String(kDateFormat)).toStdString();
    case QMetaType::QDateTime: {
      const QDateTime t = value.toDateTime();
      return t.toString(QLatin1String(t.time().msec() ? kDateTimeMsFormat : kDateTimeFormat)).toStdString();
    }
    case QMetaType::QTime:
      return value.toTime().toString(QLatin1String(kTimeFormat)).toStdString();
    default:
      return value.toString().toStdString();
  }
}

bool NextQtRow(QSqlQuery& query, std::vector<SqlTextValue>& values) {
  if (!query.next()) {
    if (query.lastError().isValid()) throw SqlError(SqlErrorText(query.lastError()));
    return false;
  }
  // The column count is read from the record on every row, not cached.
  const int count = query.record().count();
  values.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const QVariant v = query.value(i);
    values[static_cast<size_t>(i)] = v.isNull() ? SqlTextValue() : SqlTextValue(SqlValueText(v));
  }
  return true;
}

namespace {

// Rows through Qt's own reading of the result.
class QtRowCursor : public SqlRowCursor {
 public:
  explicit QtRowCursor(QSqlQuery query) : query_(std::move(query)) {}
  bool Next(std::vector<SqlTextValue>& values) override { return NextQtRow(query_, values); }

 private:
  QSqlQuery query_;
};

}  // namespace

void ViewRow(const std::vector<SqlTextValue>& values, std::vector<SqlTextView>& views) {
  views.resize(values.size());
  // The views point into values, so values must not change or be destroyed while the views are in
  // use.
  for (size_t i = 0; i < values.size(); ++i) views[i] = values[i] ? SqlTextView(*values[i]) : SqlTextView();
}

bool SqlRowCursor::NextInPlace(std::vector<SqlTextView>& views) {
  // held_ keeps the row's texts between calls, so the views stay valid until the next call
  // overwrites them.
  if (!Next(held_)) return false;
  ViewRow(held_, views);
  return true;
}

std::unique_ptr<SqlRowCursor> SqlSession::OpenCursor(QSqlQuery query) const {
  return std::make_unique<QtRowCursor>(std::move(query));
}

std::string SqlErrorText(const QSqlError& error) {
  // Tries the server's message first, then the driver's, then Qt's combined text. Each is trimmed,
  // so a message that is only whitespace counts as absent.
  QString text = error.databaseText().trimmed();
  if (text.isEmpty()) text = error.driverText().trimmed();
  if (text.isEmpty()) text = error.text().trimmed();
  return text.toStdString();
}

QString NewConnectionName() {
  // The counter is atomic, so sessions opened on different threads never get the same name.
  // Pre-increment makes the first name end in 1.
  static std::atomic<unsigned> counter{0};
  return QStringLiteral("orv-connection-%1").arg(++counter);
}

OdbcLogon OdbcLogonAttributes(const std::string& dataSource, const std::string& user, const std::string& password) {
  // Drivers read the DSN value unquoted; a name free of the characters
  // ODBC forbids in data source names cannot break the string.
  if (dataSource.empty() || dataSource.find_first_of(kForbiddenInDsn) != std::string::npos ||
      QString::fromStdString(dataSource).toUpper().contains(QLatin1String(kFileDsnWord)))
    throw SqlError(kBadDataSourceName + dataSource);
  // The data source goes to the driver unchanged. User and password are brace-quoted, so a
  // password holding ; or = stays a single value.
  return {dataSource, BraceQuoted(user), BraceQuoted(password)};
}

std::unique_ptr<SqlSession> OpenOdbcSession(const std::string& dataSource, const std::string& user,
                                            const std::string& password) {
  // The logon is checked before any Qt connection is registered, so a refused name leaves no
  // connection behind.
  const OdbcLogon logon = OdbcLogonAttributes(dataSource, user, password);
  // The session owns the connection from here on, so when the open below fails, destroying the
  // session still removes the connection.
  auto session = std::make_unique<OdbcSession>(QSqlDatabase::addDatabase(kOdbcDriver, NewConnectionName()));
  session->Database().setDatabaseName(QString::fromStdString(logon.Database));
  session->Database().setUserName(QString::fromStdString(logon.User));
  session->Database().setPassword(QString::fromStdString(logon.Password));
  if (!session->Database().open()) throw SqlError(SqlErrorText(session->Database().lastError()));
  return session;
}

}  // namespace platform
