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
  bool operator==(const TAnswer&) const = default;
};
// How a statement is run: by Qt's query as written, or as the program's
// query runs one that binds nothing (an INSERT of plain rows through the
// statement kept for its shape).
enum class TRunBy { AsWritten, Unbound };
inline TAnswer AnswerOf(platform::SqlSession& session, const std::string& sql, TRunBy by = TRunBy::AsWritten) {
  TAnswer answer;
  try {
    const std::string text = session.Rewrite(sql);
    std::vector<QVariant> values;
    if (!session.InterceptWritten(sql, values) && !session.Intercept(text)) {
      QSqlQuery fresh(session.Database());
      QSqlQuery* ran = &fresh;
      bool ok = false;
      if (by == TRunBy::AsWritten) {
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
