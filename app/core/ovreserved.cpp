/*
 * Keeps the server's reserved words in one fixed array and offers two views of it, each built from
 * the array on first use and kept for the rest of the run. The first is an ordered list for
 * callers that walk the words. The second is a hash set for exact membership tests. Both views
 * come from the same array, so they always hold the same words.
 */
#include "app/core/ovreserved.h"

#include <iterator>
#include <unordered_set>

namespace {

// This array is the only source for both views. Its order is the order ServerReservedWords
// returns, and a word added here reaches both the list and the lookup.
constexpr const char* kServerReservedWords[] = {
    "ABSOLUTE", "ACTION", "ADD", "ADMIN", "AFTER", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS",
    "ASC", "ASSERTION", "AT", "AUTHORIZATION", "AVG", "BEFORE", "BEGIN", "BETWEEN", "BINARY", "BIT",
    "BIT_LENGTH", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASCADED", "CASE", "CAST", "CATALOG", "CHAR",
    "CHARACTER", "CHARACTER_LENGTH", "CHAR_LENGTH", "CHECK", "CLOSE", "COALESCE", "COLLATE", "COLLATION",
    "COLUMN", "COMMIT", "CONDITION", "CONNECT", "CONNECTION", "CONSTRAINT", "CONSTRAINTS", "CONTINUE",
    "CONVERT", "CORRESPONDING", "COUNT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEALLOCATE", "DEC", "DECIMAL", "DECLARE",
    "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DESCRIBE", "DESCRIPTOR", "DIAGNOSTICS",
    "DISCONNECT", "DISTINCT", "DO", "DOMAIN", "DOUBLE", "DROP", "EACH", "ELSE", "ELSEIF", "END", "END-EXEC",
    "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXTERNAL", "EXTRACT", "FALSE",
    "FETCH", "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND", "FROM", "FULL", "FUNCTION", "GET", "GLOBAL", "GO",
    "GOTO", "GRANT", "GROUP", "HANDLER", "HAVING", "HOUR", "IDENTITY", "IF", "IMMEDIATE", "IN", "INDICATOR",
    "INITIALLY", "INNER", "INOUT", "INPUT", "INSENSITIVE", "INSERT", "INSTEAD", "INT", "INTEGER",
    "INTERSECT", "INTERVAL", "INTO", "IS", "ISOLATION", "JOIN", "KEY", "LANGUAGE", "LARGE", "LAST",
    "LEADING", "LEAVE", "LEFT", "LEVEL", "LIKE", "LOCAL", "LOOP", "LOWER", "MATCH", "MAX", "MIN", "MINUTE",
    "MODULE", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEW", "NEW_TABLE", "NEXT", "NO", "NONE",
    "NOT", "NULL", "NULLIF", "NUMERIC", "OBJECT", "OCTET_LENGTH", "OF", "OLD", "OLD_TABLE", "ON", "ONLY",
    "OPEN", "OPTION", "OR", "ORDER", "OUT", "OUTER", "OUTPUT", "OVERLAPS", "PAD", "PARALLEL", "PARAMETER",
    "PARTIAL", "POSITION", "PRECISION", "PREPARE", "PRESERVE", "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE",
    "PUBLIC", "READ", "REAL", "REDO", "REFERENCES", "REFERENCING", "RELATIVE", "REPEAT", "RESIGNAL",
    "RESTRICT", "RETURN", "RETURNS", "REVOKE", "RIGHT", "ROLE", "ROLLBACK", "ROUTINE", "ROW", "ROW_ID",
    "ROWNUM", "ROWS", "SCHEMA", "SCROLL", "SECOND", "SECTION", "SELECT", "SEQUENCE", "SESSION",
    "SESSION_USER", "SET", "SIGNAL", "SIZE", "SMALLINT", "SOME", "SPACE", "SPECIFIC", "SQL", "SQLCODE",
    "SQLERROR", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING", "SUBSTRING", "SUM", "SYSTEM_USER", "TABLE",
    "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO", "TRAILING",
    "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIGGER", "TRIM", "TRUE", "UNDO", "UNION", "UNIQUE",
    "UNKNOWN", "UNTIL", "UPDATE", "UPPER", "USAGE", "USER", "USING", "VALUE", "VALUES", "VARCHAR", "VARYING",
    "VIEW", "WHEN", "WHENEVER", "WHERE", "WHILE", "WITH", "WORK", "WRITE", "YEAR", "ZONE",
};

}  // namespace

// The vector is built on the first call and lives until the program ends, so the returned
// reference stays valid for every caller.
const std::vector<std::string>& ServerReservedWords() {
  static const std::vector<std::string> kWords(std::begin(kServerReservedWords), std::end(kServerReservedWords));
  return kWords;
}

bool IsReservedWord(const std::string& word) {
  // A separate set makes each check a hash probe instead of a scan of the list. Matching is case
  // sensitive, so "select" misses while "SELECT" hits; callers must upper-case a name before
  // asking.
  static const std::unordered_set<std::string> kWords(std::begin(kServerReservedWords),
                                                      std::end(kServerReservedWords));
  // Set keys are unique, so count is 0 or 1 here.
  return kWords.count(word) > 0;
}
