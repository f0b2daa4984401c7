#include "standin/symfoware/catalogue/catalogue.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/columntypes.h"
#include "standin/symfoware/catalogue/crossview.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/catalogue/heldobjects.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/catalogue/passwords.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/intervals.h"
#include "standin/symfoware/reading/rewriter.h"

namespace symfoware {


std::string Qualified(const std::string& table) { return std::string(kCatalogueSchema) + "." + table; }

QString Quoted(const QString& name) { return '"' + QString(name).replace('"', "\"\"") + '"'; }

std::string QuotedName(const std::string& name) {
  // A '"' byte is the character itself in UTF-8: doubled where it stands.
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += '"';
  for (const char c : name) quoted.append(c == '"' ? 2 : 1, c);
  quoted += '"';
  return quoted;
}

std::string SchemaPragma(const std::string& schema, const char* pragma, const std::string& object) {
  std::string sql = "PRAGMA ";
  sql += QuotedName(schema);
  sql += '.';
  sql += pragma;
  sql += '(';
  sql += QuotedName(object);
  sql += ')';
  return sql;
}

namespace {

const char kDefaultSpace[] = "DBSPACE1";
// RDBII_PRIVILEGES's OBJECT_TYPE of a table or view.
const char kTableOrView[] = "TV";
// RDBII_COLUMN_USAGE's LIST_TYPE of a key's columns and of an index's.
const char kKeyList[] = "U";
const char kIndexList[] = "I";
// RDBII_INDEX_KEY's KEY_ORDER.
const char kAscending[] = "ASC";
const char kDescending[] = "DESC";
// SQLite's column number of an index key that is an expression.
constexpr long long kExpressionColumn = -2;
// SQL's default of CHAR without a length.
constexpr int kDefaultCharLength = 1;
constexpr long long kFirstCode = 1;
// "yyyy-mm-dd hh:mm:ss" and its terminating zero, with room for a year
// past 9999.
constexpr size_t kCatalogueTimeSize = 32;
// Level 11: the catalogue has the log-management table and the system
// parameter that keeps the storage pages available.
const char kDefaultIndexSize[] = "4,4,64,64,0,0";

// Every catalogue object with the columns the program reads; character
// values are stored without trailing blanks.
const char* const kCatalogueDdl[] = {
    "CREATE TABLE RDBII_DATABASE (DB_CODE INTEGER, DB_NAME VARCHAR(36))",
    "CREATE TABLE RDBII_SCHEMA (DB_CODE INTEGER, DB_NAME VARCHAR(36), SCHEMA_CODE INTEGER, "
    "SCHEMA_NAME VARCHAR(36), SCHEMA_OWNER VARCHAR(36), CREATE_TIME VARCHAR(26))",
    "CREATE TABLE RDBII_USER (USER_CODE INTEGER, USER_NAME VARCHAR(36), IDENT VARCHAR(2), "
    "USER_KIND VARCHAR(1), PASSWORD_STATUS VARCHAR(1), LAST_LOGIN_DATE VARCHAR(26), "
    "LOGIN_FAILED_TIME INTEGER)",
    "CREATE TABLE RDBII_PARAMETER (USER_CODE INTEGER, PARAMETER_NAME VARCHAR(36), "
    "PARAMETER_VALUE VARCHAR(64), SET_USER_CODE INTEGER)",
    "CREATE TABLE RDBII_ROLE (ROLE_CODE INTEGER, ROLE_NAME VARCHAR(36), ROLE_OWNER VARCHAR(36), "
    "CREATE_TIME VARCHAR(26))",
    "CREATE TABLE RDBII_ROLE_GRANT (ROLE_CODE INTEGER, GRANTOR VARCHAR(36), GRANTEE VARCHAR(36))",
    "CREATE TABLE RDBII_ROLE_PRIV (ROLE_CODE INTEGER, GRANTOR VARCHAR(36), DB_CODE INTEGER, "
    "SCHEMA_CODE INTEGER, OBJECT_CODE INTEGER, OBJECT_TYPE VARCHAR(2), PRIVILEGE_TYPE VARCHAR(10))",
    "CREATE TABLE RDBII_PRIVILEGES (GRANTOR VARCHAR(36), GRANTEE VARCHAR(36), DB_CODE INTEGER, "
    "SCHEMA_CODE INTEGER, TABLE_CODE INTEGER, OBJECT_TYPE VARCHAR(2), PRIVILEGE_TYPE VARCHAR(10), "
    "IS_GRANTABLE VARCHAR(3))",
    "CREATE TABLE RDBII_TABLE (DB_CODE INTEGER, DB_NAME VARCHAR(36), SCHEMA_CODE INTEGER, "
    "SCHEMA_NAME VARCHAR(36), TABLE_CODE INTEGER, TABLE_NAME VARCHAR(36), TABLE_TYPE VARCHAR(2), "
    "TABLE_OWNER VARCHAR(36), CREATE_TIME VARCHAR(26), UPDATABLE VARCHAR(3), CHECK_OPTION VARCHAR(1))",
    "CREATE TABLE RDBII_TABLE_EX (DB_CODE INTEGER, DB_NAME VARCHAR(36), SCHEMA_CODE INTEGER, "
    "SCHEMA_NAME VARCHAR(36), TABLE_CODE INTEGER, TABLE_NAME VARCHAR(36), TABLE_TYPE VARCHAR(2), "
    "TABLE_OWNER VARCHAR(36), CREATE_TIME VARCHAR(26), UPDATABLE VARCHAR(3), CHECK_OPTION VARCHAR(1), "
    "DBSPACE_NAME VARCHAR(36))",
    "CREATE TABLE RDBII_COLUMN (DB_CODE INTEGER, SCHEMA_CODE INTEGER, TABLE_CODE INTEGER, "
    "COLUMN_CODE INTEGER, COLUMN_NAME VARCHAR(36), ORDINAL_POSITION INTEGER, DATA_TYPE VARCHAR(2), "
    "CHAR_MAX_LENGTH INTEGER, CHAR_OCTET_LENGTH INTEGER, NUMERIC_PRECISION INTEGER, "
    "NUMERIC_SCALE INTEGER, NUMERIC_RADIX INTEGER, NULLABLE VARCHAR(3), DEFAULT_VALUE VARCHAR(256))",
    "CREATE TABLE RDBII_COMMENT (DB_CODE INTEGER, SCHEMA_CODE INTEGER, TABLE_CODE INTEGER, "
    "COLUMN_CODE INTEGER, INDEX_DSO_CODE INTEGER, COMMENT_TYPE VARCHAR(2), COMMENT_VALUE VARCHAR(512))",
    "CREATE TABLE RDBII_INDEX (DB_CODE INTEGER, SCHEMA_CODE INTEGER, TABLE_CODE INTEGER, "
    "INDEX_DSO_CODE INTEGER, INDEX_DSO_NAME VARCHAR(36), INDEX_DSO_OWNER VARCHAR(36), "
    "CONSTRAINT_CODE INTEGER, CREATE_TIME VARCHAR(26))",
    "CREATE TABLE RDBII_CONSTRAINT (DB_CODE INTEGER, SCHEMA_CODE INTEGER, TABLE_CODE INTEGER, "
    "CONSTRAINT_CODE INTEGER, CONSTRAINT_TYPE VARCHAR(2))",
    // A CHECK constraint's condition and a FOREIGN KEY's referenced table
    // and columns (one row per column, in key order), with the names they
    // were given ("" for none).
    "CREATE TABLE RDBII_CHECK_CONSTRAINT (DB_CODE INTEGER, SCHEMA_CODE INTEGER, TABLE_CODE INTEGER, "
    "CONSTRAINT_CODE INTEGER, CONSTRAINT_NAME VARCHAR(36), CHECK_CONDITION VARCHAR(4096))",
    "CREATE TABLE RDBII_REFERENTIAL_CONSTRAINT (DB_CODE INTEGER, SCHEMA_CODE INTEGER, TABLE_CODE INTEGER, "
    "CONSTRAINT_CODE INTEGER, CONSTRAINT_NAME VARCHAR(36), ORDINAL_POSITION INTEGER, REF_SCHEMA_NAME VARCHAR(36), "
    "REF_TABLE_NAME VARCHAR(36), REF_COLUMN_NAME VARCHAR(36), UPDATE_RULE VARCHAR(11), DELETE_RULE VARCHAR(11))",
    "CREATE TABLE RDBII_COLUMN_USAGE (DB_CODE INTEGER, SCHEMA_CODE INTEGER, TABLE_CODE INTEGER, "
    "COLUMN_CODE INTEGER, OBJ_SCHEMA_CODE INTEGER, OBJECT_CODE INTEGER, LIST_TYPE VARCHAR(1), "
    "ORDINAL_POSITION INTEGER)",
    // Every key of an index in key order: its column's code (0 for an
    // expression), the expression as written, and ASC or DESC.
    "CREATE TABLE RDBII_INDEX_KEY (DB_CODE INTEGER, SCHEMA_CODE INTEGER, TABLE_CODE INTEGER, "
    "INDEX_DSO_CODE INTEGER, ORDINAL_POSITION INTEGER, COLUMN_CODE INTEGER, KEY_EXPRESSION VARCHAR(4096), "
    "KEY_ORDER VARCHAR(4))",
    "CREATE TABLE RDBII_TRIGGER (TRIG_DB_CODE INTEGER, TRIG_DB_NAME VARCHAR(36), "
    "TRIG_SCHEMA_CODE INTEGER, TRIG_SCHEMA_NAME VARCHAR(36), TRIG_CODE INTEGER, TRIG_NAME VARCHAR(36), "
    "TRIG_OWNER VARCHAR(36), EVENT_OBJ_SCH_CODE INTEGER, EVENT_OBJ_SCH_NAME VARCHAR(36), "
    "EVENT_OBJ_TBL_CODE INTEGER, EVENT_OBJ_TBL_NAME VARCHAR(36), EVENT_MANIPURATION VARCHAR(6), "
    "COND_TIMING VARCHAR(6), COND_REF_OLD_TABLE VARCHAR(36), COND_REF_NEW_TABLE VARCHAR(36), "
    "ACTION_CONDITION VARCHAR(1024), ACTION_STMT_LIST VARCHAR(4096), ACTION_ORIENTATION VARCHAR(9), "
    "COL_LIST_IS_IMPLCT VARCHAR(3), CREATE_TIME VARCHAR(26))",
    "CREATE TABLE RDBII_TRIG_COLUMNS (TRIG_DB_CODE INTEGER, TRIG_SCHEMA_CODE INTEGER, "
    "TRIG_CODE INTEGER, EVENT_OBJ_COL_CODE INTEGER)",
    "CREATE TABLE RDBII_SEQUENCE (DB_CODE INTEGER, DB_NAME VARCHAR(36), SCHEMA_CODE INTEGER, "
    "SCHEMA_NAME VARCHAR(36), SEQUENCE_CODE INTEGER, SEQUENCE_NAME VARCHAR(36), "
    "SEQUENCE_OWNER VARCHAR(36), START_WITH_VAL INTEGER, MIN_VAL INTEGER, MAX_VAL INTEGER, "
    "INCREMENT_VAL INTEGER, CYCLE_SPEC VARCHAR(1), ORDER_SPEC VARCHAR(1), CACHE_VAL INTEGER, "
    "CACHE_MIN_VAL INTEGER, CREATE_TIME VARCHAR(26))",
    "CREATE TABLE RDBII_OBJECT_SEQ (DB_CODE INTEGER, SEQ_CODE INTEGER, SEQ_NUM INTEGER)",
    "CREATE TABLE RDBII_PROC (DB_CODE INTEGER, DB_NAME VARCHAR(36), SCHEMA_CODE INTEGER, "
    "SCHEMA_NAME VARCHAR(36), PROCEDURE_CODE INTEGER, PROCEDURE_NAME VARCHAR(36), "
    "PROCEDURE_OWNER VARCHAR(36), PROCEDURE_TYPE INTEGER, ROUTINE_TYPE INTEGER, CREATE_TIME VARCHAR(26))",
    "CREATE TABLE RDBII_PROC_EX (DB_CODE INTEGER, DB_NAME VARCHAR(36), SCHEMA_CODE INTEGER, "
    "SCHEMA_NAME VARCHAR(36), PROCEDURE_CODE INTEGER, PROCEDURE_NAME VARCHAR(36), "
    "PROCEDURE_TYPE INTEGER, ROUTINE_NAME VARCHAR(256), LIBRARY_PATH VARCHAR(1024))",
    "CREATE TABLE RDBII_PROC_COL (DB_CODE INTEGER, SCHEMA_CODE INTEGER, PROCEDURE_CODE INTEGER, "
    "ORDINAL_POSITION INTEGER, COLUMN_NAME VARCHAR(36), COLUMN_TYPE INTEGER, DATA_TYPE INTEGER, "
    "NULLABLE VARCHAR(3), CHAR_MAX_LENGTH INTEGER, NUMERIC_PRECISION INTEGER, NUMERIC_SCALE INTEGER)",
    "CREATE TABLE RDBII_DESCRIPTION (DB_CODE INTEGER, SCHEMA_CODE INTEGER, OBJECT_CODE INTEGER, "
    "DESC_TYPE VARCHAR(1), DESC_VALUE TEXT)",
    "CREATE TABLE RDBII_TABLE_USAGE (OBJECT_CODE INTEGER, TABLE_CODE INTEGER)",
    "CREATE TABLE RDBII_OBJECT (DB_NAME VARCHAR(36), OBJECT_ID VARCHAR(1), OBJECT_NAME VARCHAR(36))",
    "CREATE TABLE RDBII_DSI_STATUS (DB_CODE INTEGER, DB_NAME VARCHAR(36), SCHEMA_NAME VARCHAR(36), "
    "TABLE_NAME VARCHAR(36), DSO_NAME VARCHAR(36), NAME VARCHAR(36), CODE INTEGER, TYPE VARCHAR(1))",
    "CREATE TABLE RDBII_SYS_PRM (PARAMETER_NAME VARCHAR(36), PARAMETER_VALUE VARCHAR(256), "
    "KIND VARCHAR(3))",
    "CREATE TABLE RDBII_CON_INF (NAME VARCHAR(36), CONNECTION_ID INTEGER, PROCESS_ID INTEGER, "
    "ELAPSE VARCHAR(26), IDLE VARCHAR(26), CLIENT_TYPE VARCHAR(36), LOGIN_NAME VARCHAR(36), "
    "TRANSACTION_STATUS VARCHAR(36), ACTION_INF VARCHAR(256), CLIENT_INF VARCHAR(256), "
    "MODULE_INF VARCHAR(256), DB_NAME VARCHAR(36))",
    "CREATE TABLE RDBII_TEMP_LOG (LOG_GROUP_NAME VARCHAR(36), TEMPORARY_LOG_STATUS VARCHAR(16), "
    "AI_LOG_PATH VARCHAR(1024), BI_LOG_PATH VARCHAR(1024), LOG_INDEX_PATH VARCHAR(1024), "
    "AI_LOG_SIZE INTEGER, FREE_AI_SIZE INTEGER, BI_LOG_SIZE INTEGER, FREE_BI_SIZE INTEGER)",
    "CREATE TABLE RDBII_ASSISTTABLE (DUMMY VARCHAR(1))",
    "CREATE VIEW SCHEMATA AS SELECT DB_CODE, SCHEMA_CODE, SCHEMA_NAME, SCHEMA_OWNER FROM RDBII_SCHEMA",
    "CREATE VIEW USERS AS SELECT USER_NAME FROM RDBII_USER",
    "CREATE VIEW TABLE_CONSTRAINTS AS SELECT DB_CODE, SCHEMA_CODE, TABLE_CODE, CONSTRAINT_CODE, "
    "CONSTRAINT_TYPE FROM RDBII_CONSTRAINT",
    "CREATE VIEW KEY_COLUMN_USAGE AS SELECT DB_CODE, SCHEMA_CODE, TABLE_CODE, COLUMN_CODE, "
    "OBJECT_CODE CONSTRAINT_CODE, ORDINAL_POSITION FROM RDBII_COLUMN_USAGE WHERE LIST_TYPE = 'U'",
    // The stand-in's own tables: passwords and the object-code counter.
    "CREATE TABLE STANDIN_PASSWORD (USER_NAME VARCHAR(36) PRIMARY KEY, PASSWORD VARCHAR(256))",
    "CREATE TABLE STANDIN_COUNTER (NEXT_CODE INTEGER)",
    // What rdbddlex was told of a database space, and the ALLOCATE grants,
    // which only the rdbprt report shows.
    "CREATE TABLE STANDIN_DBSPACE (DB_NAME VARCHAR(36), SPACE_NAME VARCHAR(36), FILE_NAME VARCHAR(1024), "
    "DEVICE_KIND VARCHAR(16), SIZE_KB INTEGER, CREATOR VARCHAR(36), CREATED VARCHAR(26), LOG_GROUP VARCHAR(36))",
    "CREATE TABLE STANDIN_DBSPACE_PRIV (DB_NAME VARCHAR(36), SPACE_NAME VARCHAR(36), GRANTEE VARCHAR(36), "
    "GRANTOR VARCHAR(36), IS_GRANTABLE VARCHAR(3), IS_ROLE INTEGER)",
    // Storage structures as their statements gave them, which the catalogue
    // proper does not hold; the definition report prints them. Every row
    // names its table and DSO, so a dropped table or DSO takes its rows along.
    // Views reading another schema's tables, which SQLite keeps only in a
    // connection's TEMP database: each session makes them from here.
    "CREATE TABLE STANDIN_CROSS_VIEW (SCHEMA_NAME VARCHAR(36), VIEW_NAME VARCHAR(36), VIEW_SQL TEXT)",
    // What a view's compile reads that RDBII_TABLE_USAGE does not list (a
    // table it reads no column of, what it reads through another view), by
    // code, so that a DROP compiles only the views that read what goes. A
    // NULL code: a view whose reads are not known, compiled by every DROP.
    "CREATE TABLE STANDIN_VIEW_READ (VIEW_CODE INTEGER, TABLE_CODE INTEGER)",
    "CREATE TABLE STANDIN_PROC_INTERVAL (PROCEDURE_CODE INTEGER, ORDINAL_POSITION INTEGER, QUALIFIER INTEGER)",
    // The CHECKs ALTER TABLE added, which each session's triggers keep, with
    // each condition as the stand-in runs it: the catalogue keeps it as
    // written, and no text of the catalogue is run.
    "CREATE TABLE STANDIN_ADDED_CHECK (TABLE_CODE INTEGER, CONSTRAINT_CODE INTEGER, RUN_CONDITION TEXT)",
    "CREATE TABLE STANDIN_DSO (SCHEMA_NAME VARCHAR(36), TABLE_NAME VARCHAR(36), DSO_NAME VARCHAR(36), "
    "DSO_TYPE VARCHAR(1), STRUCTURE VARCHAR(10), PAGE_SIZE1 VARCHAR(2), PAGE_SIZE2 VARCHAR(2), "
    "ORDER_VALUE VARCHAR(1), PRECEDENCE INTEGER, CLUSTER_KEY TEXT, NOT_UNIQUE INTEGER, RULE_TEXT TEXT, "
    "DIVIDE_COLUMNS TEXT, RANGE_DIVIDED INTEGER, INDEX_OPTION VARCHAR(11))",
    "CREATE TABLE STANDIN_DSI (SCHEMA_NAME VARCHAR(36), TABLE_NAME VARCHAR(36), DSO_NAME VARCHAR(36), "
    "DSI_NAME VARCHAR(36), DIVIDE_VALUE TEXT, DSI_OPTION VARCHAR(11), BASE_DSI VARCHAR(36), ALARM VARCHAR(20), "
    "CAPACITY VARCHAR(20), EXPAND_SIZE VARCHAR(20))",
    "CREATE TABLE STANDIN_DSI_SPACE (SCHEMA_NAME VARCHAR(36), TABLE_NAME VARCHAR(36), DSO_NAME VARCHAR(36), "
    "DSI_NAME VARCHAR(36), KIND VARCHAR(8), SPACE_NAME VARCHAR(36), SPACE_SIZE VARCHAR(20))",
    "CREATE TABLE STANDIN_SCOPE (SCOPE_NAME VARCHAR(36), SCHEMA_NAME VARCHAR(36), TABLE_NAME VARCHAR(36), "
    "DSO_NAME VARCHAR(36), DSI_NAME VARCHAR(36))",
    // The database spaces of a global temporary table with their numbers
    // of users, in the order of its ON list.
    "CREATE TABLE STANDIN_TEMPORARY_SPACE (SCHEMA_NAME VARCHAR(36), TABLE_NAME VARCHAR(36), "
    "SPACE_NAME VARCHAR(36), USERS INTEGER)",
};

// The catalogue's keys, as a server keeps its dictionary: every name and
// code that the program's catalogue SELECTs filter and join on, and every
// code by which a drop removes rows, so that a statement's cost does not
// grow with the catalogue. The program compares trimmed names, which the
// keys on TRIM(...) serve; the rows hold names without trailing blanks.
// Folders made before a key existed get it when they are opened.
struct TCatalogueKey {
  const char* Name;
  const char* Table;
  const char* Columns;
  // The rows it keys, when not all of them.
  const char* Where = nullptr;
};
const TCatalogueKey kCatalogueKeys[] = {
    {"STANDIN_TABLE_NAME", "RDBII_TABLE", "SCHEMA_CODE, TABLE_NAME"},
    {"STANDIN_TABLE_CODE", "RDBII_TABLE", "TABLE_CODE"},
    {"STANDIN_TABLE_SCHEMA_NAME", "RDBII_TABLE", "SCHEMA_NAME, TABLE_NAME"},
    {"STANDIN_TABLE_TRIMMED", "RDBII_TABLE", "TRIM(SCHEMA_NAME), TRIM(TABLE_NAME)"},
    {"STANDIN_TABLE_TYPE", "RDBII_TABLE", "TABLE_TYPE"},
    {"STANDIN_TABLE_EX_CODE", "RDBII_TABLE_EX", "TABLE_CODE"},
    {"STANDIN_TABLE_EX_NAME", "RDBII_TABLE_EX", "SCHEMA_NAME, TABLE_NAME"},
    {"STANDIN_TABLE_EX_TRIMMED", "RDBII_TABLE_EX", "TRIM(SCHEMA_NAME), TRIM(TABLE_NAME)"},
    {"STANDIN_COLUMN_NAME", "RDBII_COLUMN", "TABLE_CODE, COLUMN_NAME"},
    {"STANDIN_COLUMN_CODE", "RDBII_COLUMN", "COLUMN_CODE"},
    {"STANDIN_COMMENT_TABLE", "RDBII_COMMENT", "TABLE_CODE, COLUMN_CODE"},
    {"STANDIN_COMMENT_INDEX", "RDBII_COMMENT", "INDEX_DSO_CODE"},
    {"STANDIN_INDEX_NAME", "RDBII_INDEX", "SCHEMA_CODE, INDEX_DSO_NAME"},
    {"STANDIN_INDEX_TABLE", "RDBII_INDEX", "TABLE_CODE"},
    {"STANDIN_INDEX_CODE", "RDBII_INDEX", "INDEX_DSO_CODE"},
    {"STANDIN_INDEX_DSO_NAME", "RDBII_INDEX", "INDEX_DSO_NAME"},
    {"STANDIN_CONSTRAINT_TABLE", "RDBII_CONSTRAINT", "TABLE_CODE"},
    {"STANDIN_CONSTRAINT_CODE", "RDBII_CONSTRAINT", "CONSTRAINT_CODE"},
    {"STANDIN_CHECK_CONSTRAINT_TABLE", "RDBII_CHECK_CONSTRAINT", "TABLE_CODE"},
    {"STANDIN_REFERENTIAL_TABLE", "RDBII_REFERENTIAL_CONSTRAINT", "TABLE_CODE"},
    {"STANDIN_REFERENTIAL_CODE", "RDBII_REFERENTIAL_CONSTRAINT", "CONSTRAINT_CODE"},
    {"STANDIN_REFERENTIAL_REF", "RDBII_REFERENTIAL_CONSTRAINT", "REF_SCHEMA_NAME, REF_TABLE_NAME"},
    {"STANDIN_CHECK_CONSTRAINT_CODE", "RDBII_CHECK_CONSTRAINT", "CONSTRAINT_CODE"},
    {"STANDIN_CHECK_CONSTRAINT_NAME", "RDBII_CHECK_CONSTRAINT", "CONSTRAINT_NAME"},
    {"STANDIN_REFERENTIAL_NAME", "RDBII_REFERENTIAL_CONSTRAINT", "CONSTRAINT_NAME"},
    {"STANDIN_ADDED_CHECK_TABLE", "STANDIN_ADDED_CHECK", "TABLE_CODE"},
    {"STANDIN_COLUMN_USAGE_TABLE", "RDBII_COLUMN_USAGE", "TABLE_CODE, COLUMN_CODE"},
    {"STANDIN_COLUMN_USAGE_OBJECT", "RDBII_COLUMN_USAGE", "OBJECT_CODE"},
    {"STANDIN_INDEX_KEY_CODE", "RDBII_INDEX_KEY", "INDEX_DSO_CODE"},
    {"STANDIN_INDEX_KEY_TABLE", "RDBII_INDEX_KEY", "TABLE_CODE"},
    {"STANDIN_TRIGGER_NAME", "RDBII_TRIGGER", "TRIG_SCHEMA_NAME, TRIG_NAME"},
    {"STANDIN_TRIGGER_TRIMMED", "RDBII_TRIGGER", "TRIM(TRIG_SCHEMA_NAME), TRIM(TRIG_NAME)"},
    {"STANDIN_TRIGGER_EVENT_TRIMMED", "RDBII_TRIGGER", "TRIM(EVENT_OBJ_SCH_NAME), TRIM(EVENT_OBJ_TBL_NAME)"},
    {"STANDIN_TRIGGER_CODE", "RDBII_TRIGGER", "TRIG_CODE"},
    {"STANDIN_TRIGGER_TABLE", "RDBII_TRIGGER", "EVENT_OBJ_TBL_CODE"},
    {"STANDIN_TRIG_COLUMNS_CODE", "RDBII_TRIG_COLUMNS", "TRIG_CODE"},
    {"STANDIN_SEQUENCE_NAME", "RDBII_SEQUENCE", "SCHEMA_NAME, SEQUENCE_NAME"},
    {"STANDIN_SEQUENCE_TRIMMED", "RDBII_SEQUENCE", "TRIM(SCHEMA_NAME), TRIM(SEQUENCE_NAME)"},
    {"STANDIN_SEQUENCE_CODE", "RDBII_SEQUENCE", "SEQUENCE_CODE"},
    {"STANDIN_OBJECT_SEQ_CODE", "RDBII_OBJECT_SEQ", "SEQ_CODE"},
    {"STANDIN_PROC_NAME", "RDBII_PROC", "SCHEMA_NAME, PROCEDURE_NAME"},
    {"STANDIN_PROC_TRIMMED", "RDBII_PROC", "TRIM(SCHEMA_NAME), TRIM(PROCEDURE_NAME)"},
    {"STANDIN_PROC_CODE", "RDBII_PROC", "PROCEDURE_CODE"},
    {"STANDIN_PROC_EX_CODE", "RDBII_PROC_EX", "PROCEDURE_CODE"},
    {"STANDIN_PROC_COL_CODE", "RDBII_PROC_COL", "PROCEDURE_CODE"},
    {"STANDIN_DESCRIPTION_CODE", "RDBII_DESCRIPTION", "OBJECT_CODE"},
    {"STANDIN_TABLE_USAGE_OBJECT", "RDBII_TABLE_USAGE", "OBJECT_CODE"},
    {"STANDIN_TABLE_USAGE_TABLE", "RDBII_TABLE_USAGE", "TABLE_CODE"},
    {"STANDIN_VIEW_READ_VIEW", "STANDIN_VIEW_READ", "VIEW_CODE"},
    {"STANDIN_VIEW_READ_TABLE", "STANDIN_VIEW_READ", "TABLE_CODE"},
    {"STANDIN_PROC_INTERVAL_CODE", "STANDIN_PROC_INTERVAL", "PROCEDURE_CODE"},
    {"STANDIN_PRIVILEGES_CODE", "RDBII_PRIVILEGES", "TABLE_CODE"},
    // The privileges granted to others, which the session reads whole:
    // an owner's own rows are most of the table.
    {"STANDIN_PRIVILEGES_GRANTED", "RDBII_PRIVILEGES", "GRANTEE", "GRANTOR <> GRANTEE"},
    {"STANDIN_PRIVILEGES_GRANTEE", "RDBII_PRIVILEGES", "GRANTEE"},
    {"STANDIN_ROLE_PRIV_CODE", "RDBII_ROLE_PRIV", "OBJECT_CODE"},
    {"STANDIN_DSI_STATUS_TABLE", "RDBII_DSI_STATUS", "SCHEMA_NAME, TABLE_NAME"},
    {"STANDIN_DSI_STATUS_DSO", "RDBII_DSI_STATUS", "DSO_NAME"},
    {"STANDIN_DSI_STATUS_NAME", "RDBII_DSI_STATUS", "NAME"},
    {"STANDIN_DSO_TABLE", "STANDIN_DSO", "SCHEMA_NAME, TABLE_NAME"},
    {"STANDIN_DSO_NAME", "STANDIN_DSO", "DSO_NAME"},
    {"STANDIN_DSI_TABLE", "STANDIN_DSI", "SCHEMA_NAME, TABLE_NAME"},
    {"STANDIN_DSI_DSO", "STANDIN_DSI", "DSO_NAME"},
    {"STANDIN_DSI_SPACE_TABLE", "STANDIN_DSI_SPACE", "SCHEMA_NAME, TABLE_NAME"},
    {"STANDIN_DSI_SPACE_DSO", "STANDIN_DSI_SPACE", "DSO_NAME"},
    {"STANDIN_SCOPE_TABLE", "STANDIN_SCOPE", "SCHEMA_NAME, TABLE_NAME"},
    {"STANDIN_SCOPE_DSO", "STANDIN_SCOPE", "DSO_NAME"},
    {"STANDIN_TEMPORARY_SPACE_TABLE", "STANDIN_TEMPORARY_SPACE", "SCHEMA_NAME, TABLE_NAME"},
};

// Creates the catalogue tables that `prefix`'s catalogue ("" for the main
// database) does not have yet: a folder made before they existed.
void CreateMissingCatalogueTables(QSqlDatabase& db, const std::string& prefix) {
  static const std::string kCreateTable = "CREATE TABLE ";
  std::set<QString> existing;
  QSqlQuery q = Run(db, "SELECT name FROM " + prefix + "sqlite_master WHERE type = 'table'");
  while (q.next()) existing.insert(q.value(0).toString());
  q.finish();
  for (const std::string ddl : kCatalogueDdl) {
    if (!ddl.starts_with(kCreateTable)) continue;
    const std::string rest = ddl.substr(kCreateTable.size());
    const QString table = QString::fromStdString(rest.substr(0, rest.find(' ')));
    if (existing.count(table)) continue;
    Run(db, kCreateTable + prefix + rest);
    // Listed in the dictionary as a new catalogue lists its tables, which
    // the program probes for before it reads one.
    Run(db,
        "INSERT INTO " + prefix + "RDBII_TABLE (DB_CODE, DB_NAME, SCHEMA_CODE, SCHEMA_NAME, TABLE_CODE, TABLE_NAME, "
        "TABLE_TYPE, TABLE_OWNER, CREATE_TIME) SELECT DB_CODE, DB_NAME, SCHEMA_CODE, SCHEMA_NAME, ?, ?, TABLE_TYPE, "
        "TABLE_OWNER, ? FROM " + prefix + "RDBII_TABLE WHERE DB_NAME = ? LIMIT 1",
        {NextObjectCode(db), table, QString::fromStdString(CatalogueTime()), kDictionary});
  }
}

// A column of a catalogue table that a folder made before it existed
// lacks, and what fills it there (%1 the catalogue's prefix).
struct TLateColumn {
  const char* Table;
  const char* Column;
  const char* Fill;
};
const TLateColumn kLateColumns[] = {
    // Before the catalogue kept a CHECK's condition as written, it kept the
    // stand-in's own text, the one its triggers ran.
    {"STANDIN_ADDED_CHECK", "RUN_CONDITION TEXT",
     "UPDATE %1STANDIN_ADDED_CHECK SET RUN_CONDITION = (SELECT K.CHECK_CONDITION FROM %1RDBII_CHECK_CONSTRAINT K "
     "WHERE K.CONSTRAINT_CODE = STANDIN_ADDED_CHECK.CONSTRAINT_CODE)"},
};

// Adds the columns that `prefix`'s catalogue lacks, each with its rows
// filled, in one transaction: another program opening the folder at once
// finds the column there, filled, or not at all.
void AddLateColumns(QSqlDatabase& db, const std::string& prefix) {
  const QString schema = QString::fromStdString(prefix.substr(0, prefix.find('.')));
  const auto lacking = [&](const TLateColumn& late) {
    const QString column = QString::fromLatin1(late.Column).section(' ', 0, 0);
    QSqlQuery q = Run(db, "SELECT 1 FROM main.pragma_table_info(?, ?) WHERE name = ?",
                      {QString::fromLatin1(late.Table), schema.isEmpty() ? QStringLiteral("main") : schema, column});
    return !q.next();
  };
  if (std::none_of(std::begin(kLateColumns), std::end(kLateColumns), lacking)) return;
  Run(db, "BEGIN IMMEDIATE");
  try {
    for (const TLateColumn& late : kLateColumns) {
      if (!lacking(late)) continue;
      Run(db, "ALTER TABLE " + prefix + late.Table + " ADD COLUMN " + late.Column);
      Run(db, QString::fromLatin1(late.Fill).arg(QString::fromStdString(prefix)).toStdString());
    }
    Run(db, "COMMIT");
  } catch (const platform::SqlError&) {
    Run(db, "ROLLBACK");
    throw;
  }
}

// A folder made before views' reads were kept gets their table with each
// view it holds marked as read unknown, in one transaction: another program
// opening the folder at once finds the table there, filled, or not at all.
void AddViewReads(QSqlDatabase& db, const std::string& prefix) {
  const auto lacking = [&] {
    QSqlQuery q = Run(db, "SELECT 1 FROM " + prefix + "sqlite_master WHERE type = 'table' AND name = ?",
                      {QString::fromLatin1(kViewReadTable)});
    return !q.next();
  };
  if (!lacking()) return;
  Run(db, "BEGIN IMMEDIATE");
  try {
    if (lacking()) {
      const std::string head = "CREATE TABLE ";
      for (const std::string ddl : kCatalogueDdl)
        if (ddl.starts_with(head + kViewReadTable + ' ')) Run(db, head + prefix + ddl.substr(head.size()));
      Run(db, "INSERT INTO " + prefix + kViewReadTable + " SELECT TABLE_CODE, NULL FROM " + prefix +
                  "RDBII_TABLE WHERE TABLE_TYPE = 'VW'");
    }
    Run(db, "COMMIT");
  } catch (const platform::SqlError&) {
    Run(db, "ROLLBACK");
    throw;
  }
}

// The index names `prefix`'s catalogue ("" for the main database) has.
std::set<QString> CatalogueIndexNames(QSqlDatabase& db, const std::string& prefix) {
  std::set<QString> existing;
  QSqlQuery q = Run(db, "SELECT name FROM " + prefix + "sqlite_master WHERE type = 'index'");
  while (q.next()) existing.insert(q.value(0).toString());
  q.finish();
  return existing;
}

// The statements, each ended by ";", that make the keys of `prefix`'s
// catalogue not among `existing`.
std::string MissingKeysDdl(const std::set<QString>& existing, const std::string& prefix) {
  std::string ddl;
  for (const TCatalogueKey& key : kCatalogueKeys)
    if (!existing.count(QString::fromLatin1(key.Name)))
      ddl += std::string("CREATE INDEX ") + prefix + key.Name + " ON " + key.Table + " (" + key.Columns + ")" +
             (key.Where ? std::string(" WHERE ") + key.Where : std::string()) + ";\n";
  return ddl;
}

// Runs statements each ended by ";" in one call: SQLite reads each as the
// last one has run, with no statement object kept.
void RunBatch(QSqlDatabase& db, const std::string& statements) {
  sqlite3* handle = SqliteHandle(db);
  if (sqlite3_exec(handle, statements.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw platform::SqlError(sqlite3_errmsg(handle));
}

// A folder made before some of the keys gets them in one transaction that
// holds the catalogue's write lock: another program opening the folder at
// once finds every key there, or waits and finds none missing.
void AddCatalogueKeys(QSqlDatabase& db, const std::string& prefix) {
  if (MissingKeysDdl(CatalogueIndexNames(db, prefix), prefix).empty()) return;
  Run(db, "BEGIN IMMEDIATE");
  try {
    RunBatch(db, MissingKeysDdl(CatalogueIndexNames(db, prefix), prefix));
    Run(db, "COMMIT");
  } catch (const platform::SqlError&) {
    Run(db, "ROLLBACK");
    throw;
  }
}

// Tables the level probes look for that the stand-in never fills.
const char* const kProbeOnlyTables[] = {"RDBII_LOGMNG"};

const char kAdministratorKind[] = "A";
const char kUserKind[] = "U";

// `prefix` is "" while the catalogue file is the main database, else the
// qualifying schema with its dot.
void InsertUser(QSqlDatabase& db, const std::string& prefix, const std::string& user,
                const std::string& password, const char* kind) {
  QString name = QString::fromStdString(user);
  Run(db, "INSERT INTO " + prefix + "RDBII_USER VALUES (?, ?, 'DB', ?, 'O', NULL, 0)",
      {NextObjectCode(db), name, kind});
  Run(db, "INSERT INTO " + prefix + "STANDIN_PASSWORD VALUES (?, ?)",
      {name, QString::fromStdString(HashedPassword(password))});
}

// Writes the dictionary rows and the first values into a catalogue file
// opened as the main database.
void FillNewCatalogue(QSqlDatabase& db, const std::string& dataSource, const std::string& adminUser,
                      const std::string& adminPassword) {
  // Its tables and keys in one batch: a new file has none of them.
  std::string ddl;
  for (const char* table : kCatalogueDdl) ddl += std::string(table) + ";\n";
  RunBatch(db, ddl + MissingKeysDdl({}, ""));
  Run(db, "INSERT INTO RDBII_ASSISTTABLE VALUES ('X')");

  std::string now = CatalogueTime();
  // The dictionary rows' statement, prepared once. They and the database
  // take the first codes in turn; the counter starts past them.
  TDescribeStatements kept(db);
  long long next = kFirstCode;
  const long long dictionaryCode = next++;
  const long long catalogueSchemaCode = next++;
  QSqlQuery tables = Run(db,
                         "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND "
                         "name NOT LIKE 'STANDIN%' ORDER BY name");
  std::vector<std::string> names;
  while (tables.next()) names.push_back(tables.value(0).toString().toStdString());
  for (const char* name : kProbeOnlyTables) names.push_back(name);
  static const std::string kDictionaryRow =
      "INSERT INTO RDBII_TABLE (DB_CODE, DB_NAME, SCHEMA_CODE, SCHEMA_NAME, TABLE_CODE, "
      "TABLE_NAME, TABLE_TYPE, TABLE_OWNER, CREATE_TIME) VALUES (?, ?, ?, ?, ?, ?, 'BS', ?, ?)";
  for (const std::string& name : names) {
    const long long code = next++;
    kept.Exec(kDictionaryRow, {dictionaryCode, kDictionary, catalogueSchemaCode, kCatalogueSchema, code,
                               QString::fromStdString(name), QString::fromStdString(adminUser),
                               QString::fromStdString(now)});
  }
  kept.Finish();

  const long long dbCode = next++;
  Run(db, "INSERT INTO STANDIN_COUNTER VALUES (?)", {next});
  QString ds = QString::fromStdString(dataSource).toUpper();
  Run(db, "INSERT INTO RDBII_DATABASE VALUES (?, ?)", {dbCode, ds});
  Run(db, "INSERT INTO RDBII_OBJECT VALUES (?, '2', ?)", {ds, kDefaultSpace});
  Run(db, "INSERT INTO RDBII_SYS_PRM VALUES ('DEFAULT_INDEX_SIZE', ?, 'SYS')", {kDefaultIndexSize});
  Run(db, "INSERT INTO RDBII_SYS_PRM VALUES ('CHOOSE_TID_UNION', 'YES', 'SYS')");
  InsertUser(db, "", adminUser, adminPassword, kAdministratorKind);
}

// ---- catalogue rows of SQLite objects ----

}  // namespace

namespace {

constexpr const char* kIntervalWord = "INTERVAL";
constexpr const char* kIntervalTo = " TO ";

// "INTERVAL DAY TO SECOND" with its leading precision (the default where
// none is written) and, for a type ending in SECOND, the fraction digits
// written (NUMERIC_SCALE, NULL for the default); nothing for fields the
// server does not take together.
std::optional<ColumnType> IntervalType(const QString& word, const QVariant& precision, const QVariant& fraction) {
  const QString fields = word.mid(static_cast<qsizetype>(std::strlen(kIntervalWord))).simplified();
  const qsizetype to = fields.indexOf(QLatin1String(kIntervalTo));
  const std::optional<TIntervalField> first =
      IntervalFieldNamed((to < 0 ? fields : fields.left(to)).toStdString());
  const std::optional<TIntervalField> last =
      to < 0 ? first : IntervalFieldNamed(fields.mid(to + static_cast<qsizetype>(std::strlen(kIntervalTo))).toStdString());
  const std::optional<int> code = first && last ? IntervalCode(*first, *last) : std::nullopt;
  if (!code) return std::nullopt;
  return ColumnType{kIntervalTypeCode, {}, precision.isValid() ? precision : QVariant(kDefaultIntervalLeading),
                    *last == TIntervalField::Second ? fraction : QVariant(), *code};
}

// A declaration read as "<words> [(<digits> [, <digits>])]" with blanks
// anywhere between: its words of A-Z, "_" and spaces, and the numbers as
// written; the words the whole text where it reads otherwise.
struct TDeclaredParts {
  QStringView words;
  QStringView first;
  QStringView second;
};

TDeclaredParts DeclaredParts(QStringView text) {
  const auto blank = [](QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
  };
  const auto wordChar = [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || u == '_' || u == ' ';
  };
  const auto digit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
  const qsizetype size = text.size();
  qsizetype i = 0;
  const auto skipBlanks = [&] {
    while (i < size && blank(text[i])) ++i;
  };
  const auto digits = [&] {
    const qsizetype from = i;
    while (i < size && digit(text[i])) ++i;
    return text.sliced(from, i - from);
  };
  const TDeclaredParts whole{text, {}, {}};
  skipBlanks();
  const qsizetype from = i;
  while (i < size && wordChar(text[i])) ++i;
  qsizetype end = i;
  while (end > from && text[end - 1] == u' ') --end;
  if (end == from) return whole;
  TDeclaredParts parts{text.sliced(from, end - from), {}, {}};
  skipBlanks();
  if (i < size && text[i] == u'(') {
    ++i;
    skipBlanks();
    parts.first = digits();
    if (parts.first.isEmpty()) return whole;
    skipBlanks();
    if (i < size && text[i] == u',') {
      ++i;
      skipBlanks();
      parts.second = digits();
      if (parts.second.isEmpty()) return whole;
      skipBlanks();
    }
    if (i == size || text[i] != u')') return whole;
    ++i;
    skipBlanks();
  }
  return i == size ? parts : whole;
}

}  // namespace

ColumnType TypeOfDeclaration(const QString& declared) {
  return ServerTypeOfDeclaration(declared).value_or(ColumnType{"CV", {}, {}, {}, {}});
}

// SQLite keeps the declared type as the DDL wrote it.
std::optional<ColumnType> ServerTypeOfDeclaration(const QString& declared) {
  // An interval's quoted TO counts as the word.
  const QString upper = declared.toUpper().remove(QLatin1Char('"'));
  const TDeclaredParts parts = DeclaredParts(upper);
  const QStringView word = parts.words;
  QVariant first = parts.first.isEmpty() ? QVariant() : QVariant(parts.first.toInt());
  QVariant written = parts.second.isEmpty() ? QVariant() : QVariant(parts.second.toInt());
  QVariant second = written.isValid() ? written : QVariant(0);
  struct Entry {
    const char* word;
    const char* code;
  };
  static const Entry kCharacter[] = {
      {"CHAR", "CH"},          {"CHARACTER", "CH"},         {"VARCHAR", "CV"},
      {"CHAR VARYING", "CV"},  {"CHARACTER VARYING", "CV"}, {"NCHAR", "CN"},
      {"NATIONAL CHAR", "CN"}, {"NATIONAL CHARACTER", "CN"}, {"NCHAR VARYING", "NV"},
      {"NATIONAL CHAR VARYING", "NV"}, {"NATIONAL CHARACTER VARYING", "NV"}, {"NVARCHAR", "NV"}};
  for (const Entry& e : kCharacter)
    if (word == QLatin1String(e.word))
      return ColumnType{e.code, first.isValid() ? first : QVariant(kDefaultCharLength), {}, {}, {}};
  static const Entry kExact[] = {{"NUMERIC", "NU"},          {"DECIMAL", "DE"},         {"DEC", "DE"},
                                 {kNumericTextType, "NU"}, {kDecimalTextType, "DE"}};
  for (const Entry& e : kExact)
    if (word == QLatin1String(e.word))
      return ColumnType{e.code, {}, first.isValid() ? first : QVariant(kDefaultDecimalPrecision), second, {}};
  static const Entry kPlain[] = {
      {"INTEGER", "IN"}, {"INT", "IN"},  {"SMALLINT", "SI"},  {"REAL", "RE"}, {"DOUBLE PRECISION", "DP"},
      {"DATE", "DT"},    {"TIME", "TI"}, {"TIMESTAMP", "TM"}, {"BLOB", "BL"}};
  for (const Entry& e : kPlain)
    if (word == QLatin1String(e.word)) return ColumnType{e.code, {}, {}, {}, {}};
  if (word == QLatin1String("FLOAT")) return ColumnType{"FL", {}, first, {}, {}};
  if (word.startsWith(QLatin1String(kIntervalWord))) return IntervalType(word.toString(), first, written);
  return std::nullopt;
}

namespace {

struct Schema {
  long long code;
  QString name;
};

// SQLite's optimizations, each bit one, all off and all on.
constexpr unsigned kNoOptimizations = 0xffffffffU;
constexpr unsigned kAllOptimizations = 0;

std::vector<Schema> UserSchemas(QSqlDatabase& db, long long dbCode) {
  QSqlQuery q = Run(db,
                    "SELECT SCHEMA_CODE, SCHEMA_NAME FROM " + Qualified("RDBII_SCHEMA") +
                        " WHERE DB_CODE = ? ORDER BY SCHEMA_CODE",
                    {dbCode});
  std::vector<Schema> result;
  while (q.next()) result.push_back({q.value(0).toLongLong(), q.value(1).toString()});
  return result;
}

// The counter of object codes, in the catalogue file.
std::string CounterTable(QSqlDatabase& db);
std::string CounterReadSql(QSqlDatabase& db) { return "SELECT NEXT_CODE FROM " + CounterTable(db); }
std::string CounterWriteSql(QSqlDatabase& db) { return "UPDATE " + CounterTable(db) + " SET NEXT_CODE = ?"; }
// Moves the counter on only from the value it is thought to hold.
std::string CounterClaimSql(QSqlDatabase& db) { return CounterWriteSql(db) + " WHERE NEXT_CODE = ?"; }
long long CounterValue(TKeptStatement& read) { return read.Next() ? read.Int(0) : kFirstCode; }
// The code of a user schema (?1 the database, ?2 its name), of the table
// or view of a name (?3) it lists, and the counter (NULL where it has no
// row, as CounterValue reads it).
std::string SchemaRowSql(QSqlDatabase& db) {
  return "SELECT S.SCHEMA_CODE, (SELECT TABLE_CODE FROM " + Qualified("RDBII_TABLE") +
         " T WHERE T.SCHEMA_CODE = S.SCHEMA_CODE AND T.TABLE_NAME = ?3 AND T.DB_CODE = ?1), "
         "(SELECT IFNULL(NEXT_CODE, 0) FROM " + CounterTable(db) + ") FROM " + Qualified("RDBII_SCHEMA") +
         " S WHERE S.DB_CODE = ?1 AND S.SCHEMA_NAME = ?2";
}

// One describing pass over the user schemas: object codes are counted in
// memory from the counter (`next` where its caller read it, else read at
// the first), written back at the end; the statements are reset however it
// ends.
class DescribePass {
 public:
  explicit DescribePass(TDescribeStatements& statements, std::optional<long long> next = std::nullopt)
      : statements_(statements), next_(next) {}
  ~DescribePass() { statements_.Finish(); }
  DescribePass(const DescribePass&) = delete;
  DescribePass& operator=(const DescribePass&) = delete;

  TKeptStatement& Exec(const std::string& sql, const std::vector<QVariant>& values) { return statements_.Exec(sql, values); }
  long long NextCode() {
    if (!next_) next_ = CounterValue(statements_.Exec(CounterReadSql(Database())));
    return (*next_)++;
  }
  // The pass's one code: where the counter still holds what these
  // statements last wrote, moving it on takes the code without a read.
  // After a CREATE INDEX SQLite compiles each statement again as it runs.
  long long OnlyCode() {
    if (const std::optional<long long> left = next_ ? std::nullopt : statements_.CounterLeft()) {
      statements_.Exec(CounterClaimSql(Database()), {*left + 1, *left});
      if (sqlite3_changes(SqliteHandle(Database())) > 0) {
        written_ = *left + 1;
        next_ = written_;
        return *left;
      }
    }
    return NextCode();
  }
  void Finish() {
    statements_.Finish();
    if (!next_) return;
    if (next_ != written_) statements_.Exec(CounterWriteSql(Database()), {*next_});
    statements_.LeaveCounter(*next_);
  }
  QSqlDatabase& Database() { return statements_.Database(); }

 private:
  TDescribeStatements& statements_;
  // The next code, once the counter is read or moved on.
  std::optional<long long> next_;
  // What the pass wrote to the counter.
  std::optional<long long> written_;
};

// A key of an index made: its column, or the expression as written.
struct TDescribedKey {
  QString column;
  QString expression;
  bool descending = false;
};

class ObjectDescriber {
 public:
  // The objects' owner is `creator`, or the schema's owner when none is given.
  // The columns' defaults are catalogued as `defaults` gives them.
  // A view's reads are `reads` where given, else read as it is described.
  ObjectDescriber(DescribePass& pass, long long dbCode, const QString& dbName, const Schema& schema,
                  const QString& creator, const TColumnDefaults& defaults, const TViewReads* reads = nullptr)
      : pass_(pass),
        dbCode_(dbCode),
        dbName_(dbName),
        schema_(schema),
        now_(QString::fromStdString(CatalogueTime())),
        owner_(creator.isEmpty() ? Owner() : creator),
        defaults_(defaults),
        reads_(reads) {}

  // A view SQLite holds in the connection's TEMP database, as `tempName`.
  long long DescribeTempView(const QString& name, const QString& tempName, const QString& viewQuery) {
    sqliteSchema_ = QString::fromLatin1(kTempSchema);
    tempName_ = tempName;
    return DescribeTable(true, name, viewQuery);
  }

  // One table or view a statement made; its code, 0 when not there.
  long long DescribeMade(bool isView, const QString& name, const QString& viewQuery, bool withoutUniqueKeys) {
    withoutUniqueKeys_ = withoutUniqueKeys;
    sqlite3* db = SqliteHandle(pass_.Database());
    const std::string schema = schema_.name.toStdString(), object = name.toStdString();
    // A view whose reads its maker gives was made and read by it just now.
    const bool held = isView ? reads_ || HoldsView(db, schema, object) : HoldsTable(db, schema, object);
    if (!held) return 0;
    return DescribeTable(isView, name, viewQuery);
  }

  // One index a statement made on the table of code `tableCode` (0 where
  // the catalogue lists none) with the keys it wrote: SQLite tells each
  // key's column and order, the statement an expression's text. One made
  // IF NOT EXISTS may be listed already; any other is new to SQLite, and so
  // to the catalogue, which lists an index only beside SQLite's.
  void DescribeMadeIndex(const QString& index, long long tableCode, const std::vector<TIndexKey>& written,
                         bool mayBeListed) {
    // The pragma itself: SQLite compiles every statement again after the
    // CREATE INDEX, and its table function's compiling costs the most.
    SqliteStatement info(SqliteHandle(pass_.Database()),
                         SchemaPragma(schema_.name.toStdString(), "index_xinfo", index.toStdString()));
    std::vector<TDescribedKey> keys;
    while (info.Ok() && info.Next()) {
      if (info.Int(kIndexInfoKey) == 0) continue;
      const size_t position = static_cast<size_t>(info.Int(kIndexInfoPosition));
      const bool expression = info.Int(kIndexInfoColumnCode) == kExpressionColumn;
      keys.push_back({info.IsNull(kIndexInfoName) ? QString() : QString::fromStdString(info.Text(kIndexInfoName)),
                      expression && position < written.size() ? QString::fromStdString(written[position].text)
                                                              : QString(),
                      info.Int(kIndexInfoDescending) != 0});
    }
    if (!keys.empty()) DescribeIndex(index, tableCode, keys, mayBeListed);
  }

  // The columns an ALTER TABLE ... ADD gave a listed table.
  void DescribeAddedColumns(const QString& table) {
    if (const long long code = TableCode(table)) DescribeColumns(code, table, Columns::Added);
  }

 private:
  TKeptStatement& Exec(const std::string& sql, const std::vector<QVariant>& values) { return pass_.Exec(sql, values); }

  // Rows of one catalogue table, in order, in one statement: SQLite keeps
  // the pages it changes for undoing the statement once, not once a row.
  void InsertRows(const char* table, const std::vector<std::vector<QVariant>>& rows) {
    if (rows.empty()) return;
    std::string sql = "INSERT INTO " + Qualified(table) + " VALUES ";
    std::vector<QVariant> values;
    for (size_t row = 0; row < rows.size(); ++row) {
      sql += row == 0 ? "(" : ", (";
      for (size_t i = 0; i < rows[row].size(); ++i) sql += i == 0 ? "?" : ", ?";
      sql += ')';
      values.insert(values.end(), rows[row].begin(), rows[row].end());
    }
    Exec(sql, values);
  }

  // The code of the schema's table or view of that name; 0 when the
  // catalogue lists none.
  long long TableCode(const QString& table) {
    static const std::string kSql = "SELECT TABLE_CODE FROM " + Qualified("RDBII_TABLE") +
                                    " WHERE SCHEMA_CODE = ? AND TABLE_NAME = ? AND DB_CODE = ?";
    TKeptStatement& q = Exec(kSql, {schema_.code, table, dbCode_});
    return q.Next() ? q.Int(0) : 0;
  }

  long long ColumnCode(long long tableCode, const QString& column) {
    static const std::string kSql =
        "SELECT COLUMN_CODE FROM " + Qualified("RDBII_COLUMN") + " WHERE TABLE_CODE = ? AND COLUMN_NAME = ?";
    TKeptStatement& q = Exec(kSql, {tableCode, column});
    return q.Next() ? q.Int(0) : 0;
  }

  QString Owner() {
    static const std::string kSql = "SELECT SCHEMA_OWNER FROM " + Qualified("RDBII_SCHEMA") + " WHERE SCHEMA_CODE = ?";
    TKeptStatement& q = Exec(kSql, {schema_.code});
    return q.Next() ? q.Text(0) : QString();
  }

  long long DescribeTable(bool isView, const QString& table, const QString& viewQuery) {
    long long code = pass_.NextCode();
    QVariant updatable = isView ? QVariant(QStringLiteral("NO")) : QVariant();
    // SQLite takes no WITH CHECK OPTION: the view's making sets it after.
    QVariant checkOption = isView ? QVariant(QStringLiteral("N")) : QVariant();
    std::vector<QVariant> values{dbCode_, dbName_,   schema_.code,         schema_.name,
                                 code,    table,     isView ? "VW" : "BS", owner_,
                                 now_,    updatable, checkOption};
    static const std::string kTableRow =
        "INSERT INTO " + Qualified("RDBII_TABLE") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    static const std::string kTableExRow =
        "INSERT INTO " + Qualified("RDBII_TABLE_EX") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    static const std::string kViewText = "INSERT INTO " + Qualified("RDBII_DESCRIPTION") + " VALUES (?, ?, ?, 'V', ?)";
    Exec(kTableRow, values);
    values.push_back(isView ? QVariant() : QVariant(kDefaultSpace));
    Exec(kTableExRow, values);
    if (isView) Exec(kViewText, {dbCode_, schema_.code, code, viewQuery});
    static const std::string kOfTable = OwnerPrivilegesSql(TablePrivileges());
    static const std::string kOfView = OwnerPrivilegesSql(ViewPrivileges());
    Exec(isView ? kOfView : kOfTable,
         {owner_, dbCode_, schema_.code, code, QString::fromLatin1(kTableOrView), QString::fromLatin1(kGrantable)});
    DescribeColumns(code, table, isView ? Columns::OfView : Columns::OfTable);
    if (isView) DescribeUsage(code, table);
    return code;
  }

  // Whose columns DescribeColumns lists: a new table's with its keys, a new
  // view's (which has none), or those ALTER added to a listed table.
  enum class Columns { OfTable, OfView, Added };

  // Columns already listed keep their rows; the key is described only with
  // the table (columns added later never join it).
  void DescribeColumns(long long tableCode, const QString& table, Columns of) {
    const bool added = of == Columns::Added;
    // The pragma itself, not its table function, which would compile it
    // anew inside for each table.
    SqliteStatement info(SqliteHandle(pass_.Database()),
                         SchemaPragma(SqliteSchema().toStdString(), "table_info", SqliteName(table).toStdString()));
    if (!info.Ok()) throw platform::SqlError(info.Error());
    // A column of the primary key, with the code its row was just given.
    struct Key {
      int position;
      long long code;
    };
    std::vector<Key> keys;
    int ordinal = 0;
    std::vector<std::vector<QVariant>> columns;
    while (info.Next()) {
      ++ordinal;
      QString name = QString::fromStdString(info.Text(1));
      if (added && ColumnCode(tableCode, name) != 0) continue;
      ColumnType type = TypeOfDeclaration(QString::fromStdString(info.Text(2)));
      const int pk = static_cast<int>(info.Int(5));
      bool notNull = info.Int(3) != 0 || pk > 0;
      // The catalogue holds a default as the statement wrote it; one SQLite
      // keeps of no such statement, with a sequence's value and a user's
      // name as written rather than the calls they became.
      const auto written = defaults_.find(name.toStdString());
      const QString def = written != defaults_.end() ? QString::fromStdString(written->second)
                          : info.IsNull(4)           ? QStringLiteral("NULL")
                                           : QString::fromStdString(WrittenDefault(info.Text(4)));
      QVariant octets = type.length.isValid()
                            ? QVariant(type.length.toInt() *
                                       (type.code == "CN" || type.code == "NV" ? kNationalCharBytes : 1))
                            : QVariant();
      const long long code = pass_.NextCode();
      columns.push_back({dbCode_, schema_.code, tableCode, code, name, ordinal, QString::fromStdString(type.code),
                         type.length, octets, type.precision, type.scale, type.qualifier, notNull ? "NO" : "YES",
                         def});
      if (pk > 0) keys.push_back({pk, code});
    }
    InsertRows("RDBII_COLUMN", columns);
    // Constraints belong to the table as created: added columns never join
    // one, and a view has none.
    if (of != Columns::OfTable) return;
    if (!keys.empty()) {
      std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.position < b.position; });
      std::vector<long long> codes;
      for (const Key& key : keys) codes.push_back(key.code);
      DescribeKey(tableCode, "PK", codes);
    }
    // A table whose statement writes no UNIQUE has none to read.
    if (withoutUniqueKeys_) return;
    // UNIQUE constraints as the table's statement writes them; where it
    // cannot be read, SQLite's automatic indexes of origin "u".
    // Read once a table, not kept: a statement naming a schema's own
    // table list is compiled again with every change of the schema. The
    // list has no key: read from its end, where SQLite has just added the
    // table's row, it is not read whole for each new table.
    SqliteStatement made(SqliteHandle(pass_.Database()),
                         ("SELECT sql FROM " + Quoted(SqliteSchema()) +
                          ".sqlite_master WHERE type = 'table' AND name = ? ORDER BY rowid DESC LIMIT 1")
                             .toStdString());
    if (made.Ok()) made.Bind(1, SqliteName(table).toStdString());
    if (const std::optional<std::vector<std::vector<std::string>>> written =
            made.Ok() && made.Step() == SQLITE_ROW ? UniqueKeysOf(made.Text(0)) : std::nullopt) {
      for (const std::vector<std::string>& key : *written) {
        std::vector<QString> names;
        for (const std::string& name : key) names.push_back(QString::fromStdString(name));
        DescribeConstraint(tableCode, "UK", names);
      }
      return;
    }
    TKeptStatement& list = Exec("SELECT name FROM main.pragma_index_list(?, ?) WHERE origin = 'u' ORDER BY seq DESC",
                           {table, schema_.name});
    std::vector<QString> indexes;
    while (list.Next()) indexes.push_back(list.Text(0));
    for (const QString& index : indexes) {
      TKeptStatement& info = Exec("SELECT name FROM main.pragma_index_info(?, ?) ORDER BY seqno", {index, schema_.name});
      std::vector<QString> names;
      while (info.Next()) names.push_back(info.Text(0));
      DescribeConstraint(tableCode, "UK", names);
    }
  }

  void DescribeConstraint(long long tableCode, const char* type, const std::vector<QString>& columns) {
    std::vector<long long> codes;
    for (const QString& column : columns) codes.push_back(ColumnCode(tableCode, column));
    DescribeKey(tableCode, type, codes);
  }

  // A key of the columns of those codes, in order.
  void DescribeKey(long long tableCode, const char* type, const std::vector<long long>& columnCodes) {
    long long constraint = pass_.NextCode();
    static const std::string kSql = "INSERT INTO " + Qualified("RDBII_CONSTRAINT") + " VALUES (?, ?, ?, ?, ?)";
    Exec(kSql, {dbCode_, schema_.code, tableCode, constraint, QString::fromLatin1(type)});
    int position = 0;
    for (const long long code : columnCodes) DescribeKeyColumn(tableCode, constraint, kKeyList, code, ++position);
  }

  // The tables and views a view reads itself (not through another view):
  // SQLite names, for each column it reads, the innermost view that reads
  // it. What else its compile reads (a table it reads no column of, whose
  // schema SQLite leaves unnamed, and what it reads through other views) is
  // the stand-in's record for DROP, which compiles only the views that read
  // what goes; a name without its schema stands for that name in every
  // schema.
  void DescribeUsage(long long viewCode, const QString& view) {
    TViewReads own;
    if (!reads_) ProbeView(SqliteHandle(pass_.Database()), SqliteSchema(), SqliteName(view), own);
    const TViewReads& probe = reads_ ? *reads_ : own;
    // Each name looked up once; the view's own is its reader's, not a read.
    std::map<std::pair<QString, QString>, std::vector<long long>> codes;
    const auto codesOf = [&](const std::pair<QString, QString>& object) -> const std::vector<long long>& {
      auto it = codes.find(object);
      if (it == codes.end()) it = codes.emplace(object, ReadCodes(object.first, object.second)).first;
      return it->second;
    };
    static const std::string kUsed = "INSERT INTO " + Qualified("RDBII_TABLE_USAGE") + " VALUES (?, ?)";
    std::set<long long> usedCodes{viewCode};
    for (const auto& object : probe.used)
      for (const long long usedCode : codesOf(object)) {
        Exec(kUsed, {viewCode, usedCode});
        usedCodes.insert(usedCode);
      }
    // A view outside TEMP reads its own schema alone, through other views too.
    const bool temp = SqliteSchema() == QLatin1String(kTempSchema);
    std::set<long long> readCodes;
    for (auto [schema, table] : probe.read) {
      if (schema.isEmpty() && !temp) schema = SqliteSchema();
      if (schema.compare(SqliteSchema(), Qt::CaseInsensitive) == 0 &&
          table.compare(SqliteName(view), Qt::CaseInsensitive) == 0)
        continue;
      for (const long long readCode : codesOf({schema, table}))
        if (!usedCodes.count(readCode)) readCodes.insert(readCode);
    }
    static const std::string kRead = "INSERT INTO " + Qualified(kViewReadTable) + " VALUES (?, ?)";
    for (const long long readCode : readCodes) Exec(kRead, {viewCode, readCode});
    if (!probe.unfolded) Exec(kRead, {viewCode, QVariant()});
  }

  // The codes of what a view reads as SQLite names it: a view of another
  // schema through its TEMP view; a name without a schema in every schema
  // (a TEMP view's, which reads any schema's views).
  std::vector<long long> ReadCodes(QString schema, QString table) {
    if (schema == QLatin1String(kTempSchema)) {
      static const std::string kCross = "SELECT SCHEMA_NAME, VIEW_NAME FROM " + Qualified(kCrossViewTable) +
                                        " WHERE SCHEMA_NAME || '.' || VIEW_NAME = ?";
      TKeptStatement& cross = Exec(kCross, {table});
      if (!cross.Next()) return {};
      schema = cross.Text(0);
      table = cross.Text(1);
    }
    static const std::string kInAnySchema = "SELECT TABLE_CODE FROM " + Qualified("RDBII_TABLE") +
                                            " WHERE SCHEMA_NAME IN (SELECT SCHEMA_NAME FROM " + Qualified("RDBII_SCHEMA") +
                                            " WHERE DB_CODE = ?) AND TABLE_NAME = ? AND DB_CODE = ?";
    static const std::string kInSchema = "SELECT TABLE_CODE FROM " + Qualified("RDBII_TABLE") +
                                         " WHERE SCHEMA_NAME = ? AND TABLE_NAME = ? AND DB_CODE = ?";
    std::vector<long long> codes;
    TKeptStatement& found = schema.isEmpty() ? Exec(kInAnySchema, {dbCode_, table, dbCode_})
                                             : Exec(kInSchema, {schema, table, dbCode_});
    while (found.Next()) codes.push_back(found.Int(0));
    return codes;
  }

  void DescribeIndex(const QString& index, long long tableCode, const std::vector<TDescribedKey>& keys,
                     bool mayBeListed) {
    // The schema is compared here, not in the statement, which SQLite then
    // compiles faster each time after a CREATE INDEX.
    static const std::string kNamed = "SELECT SCHEMA_CODE FROM " + Qualified("RDBII_INDEX") + " WHERE INDEX_DSO_NAME = ?";
    static const std::string kIndexRow = "INSERT INTO " + Qualified("RDBII_INDEX") + " VALUES (?, ?, ?, ?, ?, ?, 0, ?)";
    static const std::string kKeyRow =
        "INSERT INTO " + Qualified("RDBII_INDEX_KEY") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    if (mayBeListed)
      for (TKeptStatement& named = Exec(kNamed, {index}); named.Next();)
        if (!named.IsNull(0) && named.Int(0) == schema_.code) return;
    long long code = pass_.OnlyCode();
    Exec(kIndexRow, {dbCode_, schema_.code, tableCode, code, index, owner_, now_});
    int position = 0;
    for (const TDescribedKey& key : keys) {
      // Looked up once, in a statement of its own, for both rows: after
      // CREATE INDEX SQLite prepares again each statement run, and plain
      // INSERTs and a lookup cost it less than INSERTs that look it up.
      // An expression's code is 0.
      const bool column = key.expression.isEmpty();
      const long long columnCode = column ? ColumnCode(tableCode, key.column) : 0;
      DescribeKeyColumn(tableCode, code, kIndexList, columnCode, ++position);
      Exec(kKeyRow, {dbCode_, schema_.code, tableCode, code, position, columnCode,
                     column ? QVariant() : QVariant(key.expression),
                     QString::fromLatin1(key.descending ? kDescending : kAscending)});
    }
  }

  // A column of a key or index at `position` of its list, by its code
  // (ColumnCode's: 0 for one the catalogue does not list).
  void DescribeKeyColumn(long long tableCode, long long objectCode, const char* list, long long columnCode,
                         int position) {
    static const std::string kSql =
        "INSERT INTO " + Qualified("RDBII_COLUMN_USAGE") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    Exec(kSql,
         {dbCode_, schema_.code, tableCode, columnCode, schema_.code, objectCode, QString::fromLatin1(list), position});
  }

  // The rows of the privileges an owner holds on a new table or view, in
  // one statement whose values are bound once, not once a row: the owner,
  // the database, schema and object codes, the object type and the
  // grantable mark.
  static std::string OwnerPrivilegesSql(const std::vector<const char*>& privileges) {
    std::string sql =
        "INSERT INTO " + Qualified("RDBII_PRIVILEGES") + " SELECT ?1, ?1, ?2, ?3, ?4, ?5, column1, ?6 FROM (VALUES ";
    for (const char* privilege : privileges)
      sql += (privilege == privileges.front() ? "(" : ", (") + TextLiteral(privilege) + ')';
    return sql + ')';
  }

  // The privileges an owner holds on a new table or view.
  static const std::vector<const char*>& TablePrivileges() {
    static const std::vector<const char*> kList{"ALTER",  "DELETE", "DROP",    "INDEX",
                                                "INSERT", "SELECT", "TRIGGER", "UPDATE"};
    return kList;
  }
  static const std::vector<const char*>& ViewPrivileges() {
    static const std::vector<const char*> kList{"DELETE", "INSERT", "SELECT", "UPDATE"};
    return kList;
  }

  // Where SQLite holds a table or view of the schema.
  QString SqliteSchema() const { return sqliteSchema_.isEmpty() ? schema_.name : sqliteSchema_; }
  QString SqliteName(const QString& name) const { return tempName_.isEmpty() ? name : tempName_; }

  DescribePass& pass_;
  QString sqliteSchema_;
  QString tempName_;
  bool withoutUniqueKeys_ = false;
  long long dbCode_;
  QString dbName_;
  Schema schema_;
  QString now_;
  QString owner_;
  const TColumnDefaults& defaults_;
  const TViewReads* reads_;
};

}  // namespace

std::optional<std::string> ProbeView(sqlite3* db, const QString& schema, const QString& view, TViewReads& reads) {
  struct Probe {
    QByteArray view;
    TViewReads& reads;
  } probe{view.toUtf8(), reads};
  const auto collect = [](void* data, int action, const char* table, const char*, const char* schema,
                          const char* inner) {
    auto* p = static_cast<Probe*>(data);
    if (action != SQLITE_READ || !table) return SQLITE_OK;
    const std::pair<QString, QString> object{schema ? QString::fromUtf8(schema) : QString(), QString::fromUtf8(table)};
    if (schema && inner && p->view.compare(inner, Qt::CaseInsensitive) == 0) p->reads.used.insert(object);
    p->reads.read.insert(object);
    return SQLITE_OK;
  };
  // Compiled as written: a view folded into its reader would leave no
  // trace of itself where no column of it is read.
  reads.unfolded = sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kNoOptimizations) == SQLITE_OK;
  const std::string named = (schema.isEmpty() ? QString() : Quoted(schema) + '.').toStdString() + QuotedName(view.toStdString());
  const bool compiled = ProbeCompile(db, "SELECT * FROM " + named, collect, &probe) == SQLITE_OK;
  const std::optional<std::string> failure = compiled ? std::nullopt : std::optional<std::string>(sqlite3_errmsg(db));
  if (reads.unfolded) sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kAllOptimizations);
  return failure;
}

std::string SchemaFilePath(const std::string& folder, const std::string& schema) {
  return QDir(QString::fromStdString(folder))
      .filePath(QString::fromStdString(schema + kSchemaFileSuffix))
      .toStdString();
}

std::string CatalogueTime() {
  // The C library's local time: Qt's looks the zone up again on each call.
  // A script makes many objects a second: each second's text is made once.
  thread_local std::time_t shownAt = -1;
  thread_local std::string shown;
  const std::time_t now = std::time(nullptr);
  if (now == shownAt) return shown;
  std::tm local{};
  localtime_r(&now, &local);
  char text[kCatalogueTimeSize];
  shown.assign(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
  shownAt = now;
  return shown;
}

namespace {

// The counter lives in the catalogue file, which is the main database
// while a folder is created and attached as RDBII_SYSTEM afterwards.
// Looked up once per connection: listing the tables costs more than the
// counter's own statements.
std::string CounterTable(QSqlDatabase& db) {
  static const std::string kCounter = "STANDIN_COUNTER";
  static std::map<QString, std::string> known;
  auto it = known.find(db.connectionName());
  if (it == known.end()) {
    const bool main = db.tables().contains(QString::fromStdString(kCounter));
    it = known.emplace(db.connectionName(), main ? kCounter : Qualified(kCounter)).first;
  }
  return it->second;
}

}  // namespace

long long ReadObjectCounter(TDescribeStatements& statements) {
  const long long next = CounterValue(statements.Exec(CounterReadSql(statements.Database())));
  statements.Finish();
  return next;
}

void WriteObjectCounter(TDescribeStatements& statements, long long next) {
  statements.Exec(CounterWriteSql(statements.Database()), {next});
}

namespace {

constexpr char16_t kFirstNonAscii = 0x80;

// A value bound as Qt's SQLite driver binds it: a null QString is NULL, a
// string is bound from its own characters, not a copy converted first.
// ASCII text, most catalogue values being names and codes, is bound as
// the UTF-8 it is already, from `kept`, which holds it while it is bound:
// SQLite reads it there rather than copying it.
int BindValue(sqlite3_stmt* stmt, int index, const QVariant& value, std::string& kept) {
  if (value.isNull()) return sqlite3_bind_null(stmt, index);
  if (value.typeId() == QMetaType::QString) {
    const auto* text = static_cast<const QString*>(value.constData());
    if (text->isNull()) return sqlite3_bind_null(stmt, index);
    const auto* chars = reinterpret_cast<const char16_t*>(text->constData());
    const qsizetype size = text->size();
    // SQLite would convert UTF-16 to the catalogue's UTF-8 as it stores it.
    kept.resize(static_cast<size_t>(size));
    qsizetype i = 0;
    while (i < size && chars[i] < kFirstNonAscii) {
      kept[static_cast<size_t>(i)] = static_cast<char>(chars[i]);
      ++i;
    }
    if (i == size) return sqlite3_bind_text(stmt, index, kept.data(), static_cast<int>(size), SQLITE_STATIC);
    return sqlite3_bind_text16(stmt, index, chars, static_cast<int>(size * sizeof(char16_t)), SQLITE_TRANSIENT);
  }
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::LongLong:
      return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
      return sqlite3_bind_double(stmt, index, value.toDouble());
    default: {
      const QByteArray text = value.toString().toUtf8();
      return sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
}

}  // namespace

TKeptStatement::TKeptStatement(sqlite3_stmt* stmt)
    : stmt_(stmt), texts_(static_cast<size_t>(sqlite3_bind_parameter_count(stmt))) {}

bool TKeptStatement::Next() {
  if (pending_) {
    pending_ = false;
    return true;
  }
  if (done_) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) throw platform::SqlError(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  done_ = true;
  return false;
}

long long TKeptStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

QString TKeptStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
}

bool TKeptStatement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

TKeptStatement& TDescribeStatements::Exec(const std::string& sql, const std::vector<QVariant>& values) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    sqlite3* db = SqliteHandle(db_);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      throw platform::SqlError(sqlite3_errmsg(db));
    }
    it = prepared_.emplace(sql, TKeptStatement(stmt)).first;
  }
  TKeptStatement& kept = it->second;
  if (!kept.run_) {
    run_.push_back(&kept);
    kept.run_ = true;
  }
  sqlite3_reset(kept.stmt_);
  kept.pending_ = false;
  kept.done_ = false;
  if (values.size() > kept.texts_.size()) throw platform::SqlError(sqlite3_errstr(SQLITE_RANGE));
  for (size_t i = 0; i < values.size(); ++i)
    if (BindValue(kept.stmt_, static_cast<int>(i + 1), values[i], kept.texts_[i]) != SQLITE_OK)
      throw platform::SqlError(sqlite3_errmsg(sqlite3_db_handle(kept.stmt_)));
  kept.pending_ = kept.Next();
  return kept;
}

void TDescribeStatements::Finish() {
  for (TKeptStatement* kept : run_) {
    sqlite3_reset(kept->stmt_);
    kept->pending_ = false;
    kept->done_ = false;
    kept->run_ = false;
  }
  run_.clear();
}

void TDescribeStatements::Forget() {
  for (auto& [sql, kept] : prepared_) sqlite3_finalize(kept.stmt_);
  prepared_.clear();
  run_.clear();
}

long long NextObjectCode(QSqlDatabase& db) {
  TDescribeStatements statements(db);
  const long long code = ReadObjectCounter(statements);
  WriteObjectCounter(statements, code + 1);
  return code;
}

TMadeFolder CreateDataSourceFolder(const std::string& folder, const std::string& dataSource,
                                   const std::string& adminUser, const std::string& adminPassword) {
  std::string path = SchemaFilePath(folder, kCatalogueSchema);
  if (QFileInfo::exists(QString::fromStdString(path)))
    throw platform::SqlError(StandinMessage("データベースは既に作成されています: " + path));
  // The data source is its owner's alone, whatever the umask.
  MakePrivateFolder(folder);
  // The commit file its sessions open is made beside it: the folder's
  // names go to the disk once for both.
  if (!CreatePrivateFiles({path, CommitFilePath(folder)}))
    throw platform::SqlError(StandinMessage("データベースのフォルダにファイルを作成できません: " + folder));
  SqliteFile file(path);
  QSqlDatabase& db = file.Database();
  if (!db.transaction()) throw platform::SqlError(platform::SqlErrorText(db.lastError()));
  FillNewCatalogue(db, dataSource, adminUser, adminPassword);
  if (!db.commit()) throw platform::SqlError(platform::SqlErrorText(db.lastError()));
  return TMadeFolder(folder, adminUser);
}

void KeepCatalogueKeys(QSqlDatabase& db) {
  const std::string prefix = std::string(kCatalogueSchema) + ".";
  AddViewReads(db, prefix);
  CreateMissingCatalogueTables(db, prefix);
  AddLateColumns(db, prefix);
  AddCatalogueKeys(db, prefix);
}

void AddUser(QSqlDatabase& db, const std::string& user, const std::string& password) {
  const TOwnStatements own(SqliteHandle(db));
  InsertUser(db, std::string(kCatalogueSchema) + ".", user, password, kUserKind);
}

namespace {

platform::SqlError NoDatabase(const std::string& dataSource) {
  return platform::SqlError(StandinMessage("データベースがありません: " + dataSource));
}

// The code of the database `dataSource` names, or the stand-in's refusal.
long long DatabaseCode(TDescribeStatements& statements, const std::string& dataSource) {
  static const std::string kSql = "SELECT DB_CODE FROM " + Qualified("RDBII_DATABASE") + " WHERE DB_NAME = ?";
  TKeptStatement& q = statements.Exec(kSql, {QString::fromStdString(dataSource).toUpper()});
  if (!q.Next()) throw NoDatabase(dataSource);
  return q.Int(0);
}

}  // namespace

void DescribeAddedColumns(TDescribeStatements& statements, const std::string& dataSource, const QString& schema,
                          const QString& table, const TColumnDefaults& defaults) {
  const long long dbCode = DatabaseCode(statements, dataSource);
  DescribePass pass(statements);
  for (const Schema& s : UserSchemas(statements.Database(), dbCode))
    if (s.name == schema)
      ObjectDescriber(pass, dbCode, QString::fromStdString(dataSource).toUpper(), s, {}, defaults)
          .DescribeAddedColumns(table);
  pass.Finish();
}

long long DescribeMadeObject(TDescribeStatements& statements, long long dbCode, const std::string& dataSource,
                             const TMadeObject& made, const QString& viewQuery, const std::string& creator,
                             const QString& tempName, const TColumnDefaults& defaults, const TViewReads* reads) {
  const QString dbName = QString::fromStdString(dataSource).toUpper();
  const QString schemaName = QString::fromStdString(made.object.schema);
  // The schema, when it is a user schema of the database. An index's table
  // row names its schema's code too: one lookup finds both, where SQLite
  // compiles each statement run again after every CREATE INDEX (the
  // database is compared here, which compiles faster). Else the schema is
  // looked up by its key, in one statement with the code of a table or view
  // of the object's name the catalogue lists already and the object counter
  // (a join would have SQLite build a filter of the whole schema list
  // first). A table the catalogue does not list has code 0.
  std::optional<Schema> userSchema;
  const bool index = made.kind == TMadeObject::Index && tempName.isEmpty();
  const QString table = QString::fromStdString(made.table);
  const QString name = QString::fromStdString(made.object.name);
  long long tableCode = 0;
  static const std::string kTableRows = "SELECT SCHEMA_CODE, TABLE_CODE, DB_CODE FROM " + Qualified("RDBII_TABLE") +
                                        " WHERE SCHEMA_NAME = ? AND TABLE_NAME = ?";
  constexpr int kTableRowDatabase = 2;
  if (index && made.object.schema != kCatalogueSchema) {
    TKeptStatement& found = statements.Exec(kTableRows, {schemaName, table});
    while (!userSchema && found.Next())
      if (!found.IsNull(kTableRowDatabase) && found.Int(kTableRowDatabase) == dbCode) {
        userSchema = Schema{found.Int(0), schemaName};
        tableCode = found.Int(1);
      }
  }
  std::optional<long long> listed;
  std::optional<long long> counter;
  if (!userSchema && made.object.schema != kCatalogueSchema) {
    enum { kSchemaCode, kListedCode, kCounter };
    TKeptStatement& found = statements.Exec(SchemaRowSql(statements.Database()), {dbCode, schemaName, name});
    if (found.Next()) {
      userSchema = Schema{found.Int(kSchemaCode), schemaName};
      if (!found.IsNull(kListedCode)) listed = found.Int(kListedCode);
      counter = found.IsNull(kCounter) ? kFirstCode : found.Int(kCounter);
    }
  }
  statements.Finish();
  if (!userSchema || (listed && !index)) return 0;
  DescribePass pass(statements, counter);
  ObjectDescriber describer(pass, dbCode, dbName, *userSchema, QString::fromStdString(creator), defaults, reads);
  long long code = 0;
  if (!tempName.isEmpty())
    code = describer.DescribeTempView(name, tempName, viewQuery);
  else if (index)
    describer.DescribeMadeIndex(name, tableCode, made.keys, made.ifNotExists);
  else
    code = describer.DescribeMade(made.kind == TMadeObject::View, name, viewQuery, made.withoutUniqueKeys);
  pass.Finish();
  return code;
}

}  // namespace symfoware
