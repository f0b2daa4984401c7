/*
 * Reads the privileges held on a view or sequence so they can be given back once the object is
 * made again. It first finds the object's code, through the table catalogue for a view or a
 * sequence code query otherwise. It then reads the owner the same way. ReadObjectGrants and
 * GrantStatements turn the grants listed under that code into separator-ended GRANT statements.
 */
#include "objedit/core/fgrantback.h"

#include "app/core/dsymfoware.h"
#include "app/core/odsql.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/rgrantcore.h"

namespace {

constexpr const char* kSequenceOwnerSql =
    "SELECT TRIM(SEQUENCE_OWNER) FROM RDBII_SYSTEM.RDBII_SEQUENCE WHERE SEQUENCE_CODE = :SEQUENCE_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)";
// A view's privileges are granted with the TABLE keyword.
constexpr const char* kViewWord = "TABLE";
constexpr const char* kSequenceWord = "SEQUENCE";

// Returns the trimmed first column of the first row, or an empty string when the query yields no
// row; the query is closed before returning.
std::string FirstValue(TovConnectionWindow& window, const std::string& sql, const std::vector<std::string>& values) {
  TovSQLQuery& q = window.OpenSQLParams(sql, values);
  std::string value = q.Eof() ? std::string() : Trim(q.AsString(size_t{0}));
  q.Close();
  return value;
}

}  // namespace

std::vector<std::string> GrantBackStatements(TovConnectionWindow& window, int kind, const std::string& schema,
                                             const std::string& name, const std::string& separator) {
  // Every kind other than okView is read as a sequence.
  const bool view = kind == okView;
  const std::string database = window.Module().GetDataSourceName();
  const std::string code = view ? window.GetTableCode(database, schema, name)
                                : FirstValue(window, kSequenceCodeSql, {database, schema, name});
  // A blank code means the catalogue has no such object, so no owner or grant query runs and the
  // result is empty.
  if (Trim(code).empty()) return {};
  const std::string owner =
      view ? Trim(ReadTableOwner(window, schema, name)) : FirstValue(window, kSequenceOwnerSql, {code});
  return GrantStatements(ReadObjectGrants(window, schema, code), view ? kViewWord : kSequenceWord, schema, name,
                         owner, separator);
}
