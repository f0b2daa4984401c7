// Statements run on a stand-in session as the program's query runs them:
// rewritten, intercepted or executed, then reported to the session so that
// its catalogue follows.
#pragma once

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"

namespace testing_odbc {

inline void RunDdl(platform::SqlSession& session, const std::string& sql) {
  const std::string text = session.Rewrite(sql);
  std::vector<QVariant> values;
  if (session.InterceptWritten(sql, values) || session.Intercept(text)) return;
  QSqlQuery q(session.Database());
  const bool ok = q.exec(QString::fromStdString(text));
  session.Executed(sql, {}, q);
  if (!ok) throw platform::SqlError(session.ErrorText(q));
}

// The failure a statement ends with, "" when it ran; its end reported to
// the session as the program reports it.
inline std::string RunFailure(platform::SqlSession& session, const std::string& sql) {
  std::string text;
  try {
    RunDdl(session, sql);
  } catch (const platform::SqlError& e) {
    text = e.what();
  }
  session.StatementDone();
  return text;
}

// The answer of a statement and its rows as texts, "" when it ran.
struct TAnswer {
  std::string error;
  std::vector<std::vector<std::string>> rows;
  // Of a query opened by the session: each field's name, type, size,
  // precision and scale.
  std::vector<std::string> fields;
  bool operator==(const TAnswer&) const = default;
};
// How a statement is run: by Qt's query as written, as the program's
// query runs one that binds nothing (an INSERT of plain rows through the
// statement kept for its shape), or as the program's cursor opens a query
// that binds nothing (a SELECT of a shape seen before through the
// statement kept for it); a NULL is then "NULL".
enum class TRunBy { AsWritten, Unbound, Opened };
// The fields and rows of a query the session opens itself into `answer`;
// false when it leaves the query to Qt's.
inline bool ReadOpened(platform::SqlSession& session, const std::string& sql, const std::string& text,
                       TAnswer& answer) {
  std::optional<platform::SqlSession::OpenedRows> opened = session.OpenRows(sql, text);
  if (!opened) return false;
  for (const platform::SqlFieldDef& field : opened->fields)
    answer.fields.push_back(field.name + ' ' + std::to_string(static_cast<int>(field.type)) + ' ' +
                            std::to_string(field.size) + ' ' + std::to_string(field.precision) + ' ' +
                            std::to_string(field.scale));
  for (std::vector<platform::SqlTextValue> values; opened->cursor->Next(values);) {
    answer.rows.emplace_back();
    for (const platform::SqlTextValue& value : values) answer.rows.back().push_back(value.value_or("NULL"));
  }
  return true;
}
inline TAnswer AnswerOf(platform::SqlSession& session, const std::string& sql, TRunBy by = TRunBy::AsWritten) {
  TAnswer answer;
  try {
    const std::string text = session.Rewrite(sql);
    if (by == TRunBy::Opened && ReadOpened(session, sql, text, answer)) {
      session.StatementDone();
      return answer;
    }
    std::vector<QVariant> values;
    if (!session.InterceptWritten(sql, values) && !session.Intercept(text)) {
      QSqlQuery fresh(session.Database());
      QSqlQuery* ran = &fresh;
      bool ok = false;
      if (by != TRunBy::Unbound) {
        ok = fresh.exec(QString::fromStdString(text));
      } else {
        const std::optional<bool> kept = session.ExecKept(ran, text);
        ok = kept ? *kept : session.ExecUnbound(fresh, text);
      }
      session.Executed(sql, {}, *ran);
      if (!ok) throw platform::SqlError(session.ErrorText(*ran));
      while (ran->isSelect() && ran->next()) {
        answer.rows.emplace_back();
        for (int i = 0; i < ran->record().count(); ++i)
          answer.rows.back().push_back(ran->value(i).toString().toStdString());
      }
    }
  } catch (const platform::SqlError& e) {
    answer.error = e.what();
  }
  session.StatementDone();
  return answer;
}

// The failure of a statement run as the program's query runs one that
// binds nothing, "" when it ran.
inline std::string RunUnboundFailure(platform::SqlSession& session, const std::string& sql) {
  return AnswerOf(session, sql, TRunBy::Unbound).error;
}

// Runs the statements of a fixture script, each ended by ";" at a line's
// end; lines starting "--" are left out.
inline void RunScriptFile(platform::SqlSession& session, const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw platform::SqlError("no script " + path);
  std::string statement;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const std::string text = QString::fromUtf8(line).trimmed().toStdString();
    if (text.empty() || text.rfind("--", 0) == 0) continue;
    statement += (statement.empty() ? "" : "\n") + text;
    if (statement.back() != ';') continue;
    statement.pop_back();
    RunDdl(session, statement);
    statement.clear();
  }
}

}  // namespace testing_odbc
