// Declared character lengths, enforced as the server enforces them: a value
// longer than its column fails its row. SQLite stores any length, so every
// table a session writes gets temporary triggers of that session, built
// from the catalogue's column rows. They live outside the schema files,
// where each table's SQL stays as it was written (the table editor's
// rebuilds read it back).
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <map>
#include <string>

namespace symfoware {

// The server's refusal of a value too long for its column (SQLSTATE 22001),
// worded as its refusal of a NULL: the table and column follow.
inline constexpr char kTooLongValue[] = "JYP5013E 列の長さを超える値は格納できません: ";

class TLengthChecks {
 public:
  // Registers the width function the triggers use on the connection.
  explicit TLengthChecks(QSqlDatabase& db);

  // Before `sql`, as SQLite runs it, is prepared: each table it inserts
  // into or updates gets the checks of its CHAR, VARCHAR, NCHAR and NCHAR
  // VARYING columns as the catalogue declares them now. Other statements
  // cost a look at their first word.
  void BeforePrepare(const std::string& sql);

 private:
  void CheckTable(const QString& schema, const QString& table);
  // Creates the trigger unless this session made it with the same text and
  // it still exists; an empty text drops it.
  void Keep(const QString& name, const QString& text);

  QSqlDatabase& db_;
  std::map<QString, QString> made_;  // trigger name: its text
};

}  // namespace symfoware
