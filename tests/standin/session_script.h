// Statements run on a stand-in session as the program's query runs them:
// rewritten, intercepted or executed, then reported to the session so that
// its catalogue follows.
#pragma once

#include <QFile>
#include <QSqlQuery>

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

// The same for a statement run as the program's query runs one that binds
// nothing: an INSERT of plain rows through the statement the session keeps
// for its shape.
inline std::string RunUnboundFailure(platform::SqlSession& session, const std::string& sql) {
  std::string failure;
  try {
    const std::string text = session.Rewrite(sql);
    std::vector<QVariant> values;
    if (!session.InterceptWritten(sql, values) && !session.Intercept(text)) {
      QSqlQuery fresh(session.Database());
      QSqlQuery* ran = &fresh;
      const std::optional<bool> kept = session.ExecKept(ran, text);
      const bool ok = kept ? *kept : session.ExecUnbound(fresh, text);
      session.Executed(sql, {}, *ran);
      if (!ok) failure = session.ErrorText(*ran);
    }
  } catch (const platform::SqlError& e) {
    failure = e.what();
  }
  session.StatementDone();
  return failure;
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
