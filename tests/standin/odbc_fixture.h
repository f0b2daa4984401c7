// A private ODBC configuration for a test: the fixture odbcinst.ini and
// odbc.ini copied into a temporary folder (the data sources' files live
// there too), with ODBCSYSINI and ODBCINI pointing at it.
#pragma once

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/files/sqlite.h"
#include "tests/platform/testapp.h"
#include "tests/standin/process_folder.h"

namespace testing_odbc {

// Data sources: LITE (SQLite through unixODBC), ORVTEST and ORVTEST2 (the
// stand-in, folders made by CreateStandin; ORVTEST's client SQL trace goes
// to the folder "trace" once a test makes it), SYMREAL (a Symfoware driver that is not
// installed), PGDATA (another driver), NOFOLDER (stand-in without folder).
// Every fixture of a process uses the same folder (process_folder.h).
class OdbcFixture {
 public:
  OdbcFixture() : dir_(EmptiedProcessFolder<OdbcFixture>()) {
    TestApp();  // Qt SQL wants an application object
    QString fixtures = QStringLiteral(TEST_FIXTURE_DIR "/odbc/");
    QFile::copy(fixtures + "odbcinst.ini", dir_.filePath("odbcinst.ini"));
    QFile in(fixtures + "odbc.ini.in");
    in.open(QIODevice::ReadOnly);
    QByteArray text = in.readAll().replace("@DIR@", dir_.path().toUtf8());
    QFile out(dir_.filePath("odbc.ini"));
    out.open(QIODevice::WriteOnly);
    out.write(text);
    out.close();
    setenv("ODBCSYSINI", dir_.path().toUtf8().constData(), 1);
    setenv("ODBCINI", dir_.filePath("odbc.ini").toUtf8().constData(), 1);
  }

  std::string Path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }
  std::string Dir() const { return dir_.path().toStdString(); }

  // Makes the folder of a stand-in data source with one administrator.
  void CreateStandin(const std::string& user, const std::string& password,
                     const std::string& dataSource = "ORVTEST") const {
    symfoware::CreateDataSourceFolder(Path(dataSource), dataSource, user, password);
  }

 private:
  QDir dir_;
};

// Runs a statement on the session's database as it stands, without the
// session's rewriting, and gives every row's values as texts.
inline std::vector<std::vector<std::string>> DirectQuery(platform::SqlSession& session, const std::string& sql) {
  QSqlQuery q(session.Database());
  if (!q.exec(QString::fromStdString(sql))) throw platform::SqlError(platform::SqlErrorText(q.lastError()));
  std::vector<std::vector<std::string>> rows;
  while (q.next()) {
    std::vector<std::string> row;
    for (int i = 0; i < q.record().count(); ++i) row.push_back(q.value(i).toString().toStdString());
    rows.push_back(row);
  }
  return rows;
}

// A query as the program runs it: rewritten by the session, refused with
// the session's own text.
inline std::vector<std::vector<std::string>> RewrittenQuery(platform::SqlSession& session, const std::string& sql) {
  QSqlQuery q(session.Database());
  if (!q.exec(QString::fromStdString(session.Rewrite(sql)))) throw platform::SqlError(session.ErrorText(q));
  std::vector<std::vector<std::string>> rows;
  while (q.next()) {
    std::vector<std::string> row;
    for (int i = 0; i < q.record().count(); ++i) row.push_back(q.value(i).toString().toStdString());
    rows.push_back(row);
  }
  return rows;
}

// Reads what SQLite itself holds (its pragma functions), which no user's
// statement reads, as the stand-in's own statements read it.
inline std::vector<std::vector<std::string>> SqliteQuery(platform::SqlSession& session, const std::string& sql) {
  const symfoware::TOwnStatements own(symfoware::SqliteHandle(session.Database()));
  return DirectQuery(session, sql);
}

// Writes catalogue rows as the stand-in's own upkeep or set-up would (a
// user's statement may not), for objects that no statement makes here.
inline void WriteCatalogue(platform::SqlSession& session, const std::string& sql) {
  const symfoware::TOwnStatements own(symfoware::SqliteHandle(session.Database()));
  DirectQuery(session, sql);
}

// The same on the connection of a program's connection window, committed
// at once as its statements are with AutoCommit; its transaction goes on.
template <class Window>
void WriteCatalogue(Window& window, const std::string& sql) {
  platform::SqlSession& session = window.Module().Connection.Session();
  WriteCatalogue(session, sql);
  if (sqlite3_get_autocommit(symfoware::SqliteHandle(session.Database())) != 0) return;
  DirectQuery(session, "COMMIT");
  DirectQuery(session, "BEGIN");
}

}  // namespace testing_odbc
