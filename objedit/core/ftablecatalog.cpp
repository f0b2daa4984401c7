/*
 * Reads what a table's re-creation needs from the catalogue: grants, owner, index names and
 * comments, stored columns, and the views, triggers and referencing foreign keys that depend on
 * the table. Every query runs inside CatalogueRead, which gives the callback a transaction of its
 * own and commits it even when the callback throws. Under a TReadsInHold for the same connection
 * with a transaction open, the callback instead joins that transaction and leaves it open. Most
 * readers first turn names into database, schema and table codes through Codes, then bind them to
 * the query's markers in that order.
 */
#include "objedit/core/ftablecatalog.h"

#include <algorithm>

#include "app/core/dsymfoware.h"
#include "app/core/odsql.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "objedit/core/fconstraints.h"
#include "objedit/core/ftablecore.h"

namespace {

// The grants query, each half telling whether its grantees are users or
// roles: a role's privileges go back "TO ROLE".
constexpr const char* kGrantSql =
    "SELECT TRIM(A.GRANTEE) GRANTEE, TRIM(A.PRIVILEGE_TYPE) PRIVILEGE_TYPE, TRIM(A.IS_GRANTABLE) IS_GRANTABLE, "
    "'U' GRANTEE_KIND FROM RDBII_SYSTEM.RDBII_PRIVILEGES A WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE "
    "AND TABLE_CODE = :OBJECT_CODE UNION SELECT TRIM(B.ROLE_NAME) GRANTEE, TRIM(A.PRIVILEGE_TYPE) PRIVILEGE_TYPE, '' "
    "IS_GRANTABLE, 'R' GRANTEE_KIND FROM RDBII_SYSTEM.RDBII_ROLE_PRIV A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_ROLE B ON "
    "B.ROLE_CODE = A.ROLE_CODE WHERE A.DB_CODE = :DB_CODE AND A.SCHEMA_CODE = :SCHEMA_CODE AND A.OBJECT_CODE = "
    ":OBJECT_CODE WITH OPTION LOCK_MODE(NO LOCK)";
// Binds the three codes in the order Codes returns them; only the first column is read, by
// ReadTableIndexNames.
constexpr const char* kIndexSql =
    "SELECT TRIM(INDEX_DSO_NAME), CONSTRAINT_CODE FROM RDBII_SYSTEM.RDBII_INDEX WHERE DB_CODE = :DB_CODE AND "
    "SCHEMA_CODE = :SCHEMA_CODE AND TABLE_CODE = :TABLE_CODE";
constexpr const char* kIndexCommentSql =
    "SELECT TRIM(I.INDEX_DSO_NAME), C.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_INDEX I, RDBII_SYSTEM.RDBII_COMMENT C "
    "WHERE I.DB_CODE = :DB_CODE AND I.SCHEMA_CODE = :SCHEMA_CODE AND I.TABLE_CODE = :TABLE_CODE AND C.DB_CODE = "
    "I.DB_CODE AND C.SCHEMA_CODE = I.SCHEMA_CODE AND C.INDEX_DSO_CODE = I.INDEX_DSO_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)";
constexpr const char* kColumnSql =
    "SELECT TRIM(COLUMN_NAME), COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = "
    ":SCHEMA_CODE AND TABLE_CODE = :TABLE_CODE";
// Takes only a table code, so the same query walks from a table to its views and from a view to
// the views that use it.
constexpr const char* kUsingViewsSql =
    "SELECT T.TABLE_CODE, T.SCHEMA_CODE, TRIM(T.SCHEMA_NAME), TRIM(T.TABLE_NAME), TRIM(T.TABLE_OWNER) FROM "
    "RDBII_SYSTEM.RDBII_TABLE_USAGE "
    "U, RDBII_SYSTEM.RDBII_TABLE T WHERE U.TABLE_CODE = :TABLE_CODE AND T.TABLE_CODE = U.OBJECT_CODE AND "
    "T.TABLE_TYPE = 'VW' WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kTriggerSql =
    "SELECT TRIG_CODE, TRIG_SCHEMA_CODE, TRIM(TRIG_SCHEMA_NAME), TRIM(TRIG_NAME), TRIM(TRIG_OWNER) FROM "
    "RDBII_SYSTEM.RDBII_TRIGGER "
    "WHERE TRIG_DB_CODE = :DB_CODE AND EVENT_OBJ_SCH_CODE = :SCHEMA_CODE AND EVENT_OBJ_TBL_CODE = :TABLE_CODE WITH "
    "OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kOwnerSql =
    "SELECT TRIM(TABLE_OWNER) FROM RDBII_SYSTEM.RDBII_TABLE WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE "
    "AND TABLE_CODE = :TABLE_CODE WITH OPTION LOCK_MODE(NO LOCK)";
// Compared with the trimmed IS_GRANTABLE column; the role half of the grants query selects '', so
// a role's grant never counts as grantable.
constexpr const char* kGrantable = "YES";
constexpr const char* kRoleGrantee = "R";
constexpr const char* kViewObjectWord = "TABLE";
constexpr const char* kTriggerWord = "TRIGGER";

// Database, schema and table code; `database` as the reader names it.
std::vector<std::string> Codes(TovConnectionWindow& window, const std::string& database, const std::string& schema,
                               const std::string& table) {
  // The three lookups share one catalogue read; callers index the result as 0 = database, 1 =
  // schema, 2 = table.
  std::vector<std::string> codes;
  CatalogueRead(window, [&] {
    codes = {window.GetDBCode(database), window.GetSchemaCode(database, schema),
             window.GetTableCode(database, schema, table)};
  });
  return codes;
}

// The connection's DataSource; ReadStoredColumns passes Module().GetDataSourceName() to Codes
// instead.
std::string TypedDataSource(TovConnectionWindow& window) { return window.Module().Connection.DataSource; }

// One row of the views or triggers query, fields in the query's column order.
struct TDependentRow {
  std::string Code, SchemaCode, Schema, Name, Owner;
};

std::vector<TTableGrant> GrantsOf(TovConnectionWindow& window, const std::string& dbCode,
                                  const std::string& schemaCode, const std::string& objectCode) {
  std::vector<TTableGrant> grants;
  CatalogueRead(window, [&] {
    // Each code is passed twice, once for each half of the UNION, matching the six markers in
    // kGrantSql.
    for (TovSQLQuery& q =
             window.OpenSQLParams(kGrantSql, {dbCode, schemaCode, objectCode, dbCode, schemaCode, objectCode});
         !q.Eof(); q.Next())
      grants.push_back({q.AsString(size_t{0}), q.AsString(1), Trim(q.AsString(2)) == kGrantable,
                        Trim(q.AsString(3)) == kRoleGrantee});
  });
  return grants;
}

}  // namespace

namespace {
// A function-local static, so there is one held-connection pointer for the program; the reference
// lets the constructor and destructor assign it.
const TovSQLConnection*& HeldConnection() {
  static const TovSQLConnection* held = nullptr;
  return held;
}
}  // namespace

// Saves the pointer in force and installs this connection; the destructor puts the saved one back,
// so an inner hold restores the outer one when it ends.
TReadsInHold::TReadsInHold(const TovSQLConnection& connection) : previous_(HeldConnection()) {
  HeldConnection() = &connection;
}

TReadsInHold::~TReadsInHold() { HeldConnection() = previous_; }

// Compares addresses, so only the very connection object passed to a live hold counts.
bool TReadsInHold::Active(const TovSQLConnection& connection) { return HeldConnection() == &connection; }

std::string HoldTableStatement(const std::string& qualified) {
  return "LOCK TABLE " + qualified + " IN EXCLUSIVE MODE";
}

// Concrete order of the non-held path: commit any open transaction, begin a new one, run `read`,
// commit.
void CatalogueRead(TovConnectionWindow& window, const std::function<void()>& read) {
  TovSQLConnection& connection = window.Module().Connection;
  // Both conditions are needed: a hold whose transaction has already ended falls through to a
  // fresh transaction.
  if (TReadsInHold::Active(connection) && connection.InTransaction()) {
    read();
    return;
  }
  // Work already open on the connection is committed before the read begins its own transaction.
  if (connection.InTransaction()) connection.CommitTrans();
  connection.BeginTrans();
  try {
    read();
  } catch (...) {
    // On failure the transaction is committed, not rolled back, and the exception goes on to the
    // caller.
    if (connection.InTransaction()) connection.CommitTrans();
    throw;
  }
  if (connection.InTransaction()) connection.CommitTrans();
}

// The object code is taken as given; only the database and schema codes are looked up.
std::vector<TTableGrant> ReadObjectGrants(TovConnectionWindow& window, const std::string& schema,
                                          const std::string& objectCode) {
  const std::string database = TypedDataSource(window);
  std::string dbCode, schemaCode;
  CatalogueRead(window, [&] {
    dbCode = window.GetDBCode(database);
    schemaCode = window.GetSchemaCode(database, schema);
  });
  return GrantsOf(window, dbCode, schemaCode, objectCode);
}

std::vector<TTableGrant> ReadTableGrants(TovConnectionWindow& window, const std::string& schema,
                                         const std::string& table) {
  const std::vector<std::string> codes = Codes(window, TypedDataSource(window), schema, table);
  return GrantsOf(window, codes[0], codes[1], codes[2]);
}

std::string ReadTableOwner(TovConnectionWindow& window, const std::string& schema, const std::string& table) {
  const std::vector<std::string> codes = Codes(window, TypedDataSource(window), schema, table);
  std::string owner;
  CatalogueRead(window, [&] {
    TovSQLQuery& q = window.OpenSQLParams(kOwnerSql, codes);
    if (!q.Eof()) owner = q.AsString(size_t{0});
  });
  return owner;
}

std::vector<std::string> ReadTableIndexNames(TovConnectionWindow& window, const std::string& schema,
                                             const std::string& table) {
  const std::vector<std::string> codes = Codes(window, TypedDataSource(window), schema, table);
  std::vector<std::string> names;
  CatalogueRead(window, [&] {
    for (TovSQLQuery& q = window.OpenSQLParams(kIndexSql, codes); !q.Eof(); q.Next())
      names.push_back(q.AsString(size_t{0}));
  });
  return names;
}

std::vector<TIndexComment> ReadIndexComments(TovConnectionWindow& window, const std::string& schema,
                                             const std::string& table) {
  const std::vector<std::string> codes = Codes(window, TypedDataSource(window), schema, table);
  std::vector<TIndexComment> comments;
  CatalogueRead(window, [&] {
    for (TovSQLQuery& q = window.OpenSQLParams(kIndexCommentSql, codes); !q.Eof(); q.Next())
      comments.push_back({q.AsString(size_t{0}), q.AsString(1)});
  });
  return comments;
}

std::vector<TStoredColumn> ReadStoredColumns(TovConnectionWindow& window, const std::string& schema,
                                             const std::string& table) {
  // Uses the module's data source name rather than TypedDataSource to look up the codes.
  const std::vector<std::string> codes = Codes(window, window.Module().GetDataSourceName(), schema, table);
  std::vector<TStoredColumn> columns;
  CatalogueRead(window, [&] {
    for (TovSQLQuery& q = window.OpenSQLParams(kColumnSql, codes); !q.Eof(); q.Next())
      columns.push_back({q.AsString(size_t{0}), q.AsString(1)});
  });
  return columns;
}

std::vector<TTableDependent> ReadTableDependents(TovConnectionWindow& window, const std::string& schema,
                                                 const std::string& table, const TDependentWriter& write) {
  const std::vector<std::string> codes = Codes(window, TypedDataSource(window), schema, table);
  // Breadth first from the table; a view reached again moves behind the
  // one that reached it, so each comes after every view it uses.
  std::vector<TDependentRow> views;
  // The queue starts at the table's own code; each view found is queued so views using it are
  // found in turn.
  std::vector<std::string> pending{codes[2]};
  while (!pending.empty()) {
    const std::string used = pending.front();
    pending.erase(pending.begin());
    std::vector<TDependentRow> found;
    CatalogueRead(window, [&] {
      for (TovSQLQuery& q = window.OpenSQLParams(kUsingViewsSql, {used}); !q.Eof(); q.Next())
        found.push_back({q.AsString(size_t{0}), q.AsString(1), q.AsString(2), q.AsString(3), q.AsString(4)});
    });
    for (const TDependentRow& view : found) {
      // Example: the table is used by B and A, and B also uses A. The first pass gives views [B,
      // A]; querying A finds B, which is removed and appended, giving [A, B], so B follows the
      // view it uses.
      std::erase_if(views, [&](const TDependentRow& v) { return v.Code == view.Code; });
      views.push_back(view);
      pending.push_back(view.Code);
    }
  }
  // Only triggers fired by the table itself are read, with the table's codes.
  std::vector<TDependentRow> triggers;
  CatalogueRead(window, [&] {
    for (TovSQLQuery& q = window.OpenSQLParams(kTriggerSql, codes); !q.Eof(); q.Next())
      triggers.push_back({q.AsString(size_t{0}), q.AsString(1), q.AsString(2), q.AsString(3), q.AsString(4)});
  });
  std::vector<TTableDependent> dependents;
  // Each dependent gets its DDL from `write` and its grants from GrantsOf, using the table's
  // database code with the row's own schema and object codes.
  const auto add = [&](const TDependentRow& row, int kind, const char* word) {
    dependents.push_back({word, row.Schema, row.Name, write(kind, row.Schema, row.Name),
                          GrantsOf(window, codes[0], row.SchemaCode, row.Code), row.Owner});
  };
  // Views come before triggers in the result, keeping the order built above.
  for (const TDependentRow& view : views) add(view, okView, kViewObjectWord);
  for (const TDependentRow& trigger : triggers) add(trigger, okTrigger, kTriggerWord);
  // CASCADE takes the other tables' foreign keys to the table: each is
  // added again once the table stands with its rows.
  std::vector<TReferencingKey> keys;
  CatalogueRead(window, [&] { keys = ReadReferencingKeys(window, schema, table, codes); });
  for (const TReferencingKey& k : keys) {
    // The quoted schema and "." qualify both the altered table and the key line ForeignKeyLine
    // writes.
    const std::string prefix = QuoteIdent(k.Schema) + ".";
    const std::vector<std::string> add{"ALTER TABLE " + prefix + QuoteIdent(k.Table) + " ADD",
                                       ForeignKeyLine(k.Key, k.Schema, prefix)};
    // The entry is named by the referencing table under the word "TABLE", with empty grants and
    // owner.
    dependents.push_back({kViewObjectWord, k.Schema, k.Table, add, {}, {}});
  }
  return dependents;
}
