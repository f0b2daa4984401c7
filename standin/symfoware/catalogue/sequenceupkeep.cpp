// The catalogue upkeep of sequences: CREATE SEQUENCE with its clauses,
// checked as the server checks them; the sequence lives in the catalogue
// alone.
#include <QSqlQuery>

#include <optional>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/sqlite.h"

#include "standin/symfoware/catalogue/upkeepparts.h"

namespace symfoware {

using namespace upkeep;

namespace {

using platform::SqlError;

const char kSequenceExists[] = "JYP9017E 同じ名前の順序が既に定義されています: ";
const char kBadSequence[] = "JYP9018E 順序の定義に誤りがあります: ";
const char kNoFlag[] = "N";
const char kYesFlag[] = "Y";
constexpr long long kSequenceLimit = 999999999999999999LL;

// Reads a token as a 64-bit integer. A missing or non-numeric token gives nothing, which the
// callers turn into the definition error.
std::optional<long long> NumberOf(const std::optional<QString>& token) {
  if (!token) return std::nullopt;
  bool ok = false;
  const long long value = token->toLongLong(&ok);
  return ok ? std::optional<long long>(value) : std::nullopt;
}

}  // namespace

// Returns false only when the words do not begin CREATE SEQUENCE. After that, any malformed or
// inconsistent clause throws the definition error quoting the statement.
bool CatalogueUpkeep::CreateSequence(const std::string& sql, const std::vector<QString>& words) {
  TokenReader r(words);
  if (!r.Take({"CREATE", "SEQUENCE"})) return false;
  // Whitespace in the statement is collapsed for the error message.
  const std::string text = QString::fromStdString(sql).simplified().toStdString();
  const auto bad = [&] { return SqlError(StandinMessage(kBadSequence + text)); };
  std::optional<QString> first = r.Next();
  if (!first) throw bad();
  // An unqualified name goes into the current user's schema.
  QString schema = user_, name = NameOf(*first);
  if (r.Take(".")) {
    const std::optional<QString> second = r.Next();
    if (!second) throw bad();
    schema = name;
    name = NameOf(*second);
  }
  std::optional<long long> increment, start, max, min, cacheAlloc, cacheKeep;
  bool cycle = false, order = false;
  // Clauses may come in any order, and a repeated clause overwrites the earlier one.
  while (!r.AtEnd()) {
    if (r.Take({"INCREMENT", "BY"})) {
      increment = NumberOf(r.Next());
      if (!increment || *increment == 0) throw bad();
    } else if (r.Take({"START", "WITH"})) {
      if (!(start = NumberOf(r.Next()))) throw bad();
    } else if (r.Take("MAXVALUE")) {
      if (!(max = NumberOf(r.Next()))) throw bad();
    } else if (r.Take("MINVALUE")) {
      if (!(min = NumberOf(r.Next()))) throw bad();
    } else if (r.Take("CYCLE")) {
      cycle = true;
    } else if (r.Take("ORDER")) {
      order = true;
    } else if (r.Take("CACHE")) {
      // CACHE takes two numbers separated by a comma, as in "CACHE 20, 10"; both must be present.
      if (!(cacheAlloc = NumberOf(r.Next())) || !r.Take(",") || !(cacheKeep = NumberOf(r.Next()))) throw bad();
    } else {
      throw bad();
    }
  }
  // The defaults follow the direction of the step. With INCREMENT BY -2 and nothing else, low is
  // -999999999999999999, high is -1, and the start is -1.
  const long long step = increment.value_or(1);
  const long long low = min.value_or(step > 0 ? 1 : -kSequenceLimit);
  const long long high = max.value_or(step > 0 ? kSequenceLimit : -1);
  const long long startValue = start.value_or(step > 0 ? low : high);
  // Bounds that cross, or a start outside them, are refused before the catalogue is read.
  if (low > high || startValue < low || startValue > high) throw bad();
  QSqlQuery owner = Run(db_, "SELECT SCHEMA_CODE FROM " + Qualified("RDBII_SCHEMA") +
                                 " WHERE DB_CODE = ? AND SCHEMA_NAME = ?",
                        {dbCode_, schema});
  if (!owner.next()) throw SqlError(StandinMessage(kNoSuchSchema + schema.toStdString()));
  const long long schemaCode = owner.value(0).toLongLong();
  owner.finish();
  QSqlQuery held = Run(db_, "SELECT 1 FROM " + Qualified("RDBII_SEQUENCE") +
                                " WHERE DB_CODE = ? AND SCHEMA_NAME = ? AND SEQUENCE_NAME = ?",
                       {dbCode_, schema, name});
  const bool exists = held.next();
  held.finish();
  if (exists) throw SqlError(StandinMessage(kSequenceExists + Dotted(schema, name).toStdString()));
  Atomically([&] {
    // CYCLE and ORDER are stored as the Y/N flags, and an absent CACHE stores 0 for both of its
    // numbers.
    Run(db_, "INSERT INTO " + Qualified("RDBII_SEQUENCE") +
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {dbCode_, QString::fromStdString(dbName_), schemaCode, schema, NextObjectCode(db_), name, user_, startValue,
         low, high, step, QString::fromLatin1(cycle ? kYesFlag : kNoFlag),
         QString::fromLatin1(order ? kYesFlag : kNoFlag), cacheAlloc.value_or(0), cacheKeep.value_or(0),
         QString::fromStdString(CatalogueTime())});
  });
  return true;
}

}  // namespace symfoware
