// comp_bench: the object comparison of two stand-in data sources.
//
//   comp_bench [TABLES] [--scale N]        (default 1000 a side)
//
// Builds two data sources of TABLES tables in schema S each, alike but for
// every tenth table, whose second column is longer on the second side, and
// compares their tables as the comparison window does (its run with the
// listing and each pair's DDL through the logons of a real main window),
// in turns with the anchor: the plain catalogue comparison of the same
// tables' columns, one SELECT of every column row a side, compared table by
// table. The stand-in's tools are on the PATH, as on a local connection.
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "app/fmain.h"
#include "app/fobject.h"
#include "bench/bench_harness.h"
#include "bench/standin_bench.h"
#include "objedit/objregister.h"
#include "tools/core/fcompcore.h"

namespace {

constexpr int kDefaultTables = 1000;
constexpr int kChangedEvery = 10;
const char* const kSources[] = {"ORVCOMP1", "ORVCOMP2"};
const char kSchema[] = "S";
constexpr char kGoal[] = "<= 5 ms a pair";

std::string Script(int tables, bool second) {
  std::string script = "CREATE SCHEMA S;\n";
  for (int i = 1; i <= tables; ++i) {
    const bool changed = second && i % kChangedEvery == 0;
    bench::Add(script, {"CREATE TABLE S.", bench::ObjectName('T', i),
                        " (ID INTEGER NOT NULL PRIMARY KEY, NAME CHAR(", changed ? "30" : "20",
                        "), PRICE DECIMAL(9,2), MADE DATE);\n"});
  }
  return script;
}

// Both sides' tables compared as the window compares them; the pairs found unequal.
size_t Compare(TfrmObject* const (&windows)[2]) {
  size_t unequal = 0;
  TCompPorts ports;
  ports.List = [&](int side, std::vector<TCompObject>& objects) {
    TfrmObject& window = *windows[side - 1];
    const std::string dataSource = window.DataModule->GetDataSourceName();
    const TCompListing listing = CompListingQuery(
        {TCompKind::Table}, {window.DataModule->GetUserName(), dataSource, kSchema, window.GetDBCode(dataSource)});
    for (TovSQLQuery& q = window.OpenSQLParams(listing.SQL, listing.Values); !q.Eof(); q.Next())
      objects.push_back({q.AsString(kCompOwnerField), q.AsString(kCompNameField), q.AsString(kCompTypeField)});
    return true;
  };
  ports.DDL = [&](int side, int kind, const std::string& schema, const std::string& name) {
    std::ostringstream ddl;
    windows[side - 1]->GenerateDDL(kind, schema, name, ddl, "", "");
    return ddl.str();
  };
  ports.Escape = [] { return IsEscapePressed(); };  // as the window asks, which lets posted events run
  ports.Clear = [] {};
  ports.Row = [&](const TCompRow& row) { unequal += row.Result == TCompResult::NotEqual ? 1 : 0; };
  RunComparison({kSchema, kSchema, {true, true, true, true}}, ports);
  return unequal;
}

// The columns of each table of a side, as one text a table.
std::map<std::string, std::string> Columns(platform::SqlSession& session) {
  QSqlQuery q(session.Database());
  q.setForwardOnly(true);
  q.exec(QString::fromStdString(session.Rewrite(
      "SELECT T.TABLE_NAME, C.COLUMN_NAME, C.DATA_TYPE, C.CHAR_MAX_LENGTH, C.NUMERIC_PRECISION, C.NUMERIC_SCALE, "
      "C.NULLABLE, C.DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_TABLE T JOIN RDBII_SYSTEM.RDBII_COLUMN C ON "
      "C.TABLE_CODE = T.TABLE_CODE WHERE T.SCHEMA_NAME = 'S' AND T.TABLE_TYPE = 'BS' "
      "ORDER BY T.TABLE_NAME, C.ORDINAL_POSITION")));
  std::map<std::string, std::string> tables;
  while (q.next()) {
    std::string& text = tables[q.value(0).toString().toStdString()];
    for (int field = 1; field < q.record().count(); ++field) text += q.value(field).toString().toStdString() + '\t';
    text += '\n';
  }
  return tables;
}

size_t CompareColumns(platform::SqlSession& first, platform::SqlSession& second) {
  const std::map<std::string, std::string> one = Columns(first);
  const std::map<std::string, std::string> two = Columns(second);
  size_t unequal = 0;
  for (const auto& [table, columns] : one) {
    const auto other = two.find(table);
    unequal += other != two.end() && other->second != columns ? 1 : 0;
  }
  return unequal;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bench::TOptions options = bench::ParseOptions(argc, argv);
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int tables = (argc > 1 ? std::max(std::atoi(argv[1]), kChangedEvery) : kDefaultTables) * options.Scale;
  QTemporaryDir work;
  bench::TStandinSources sources(work.path());
  for (int side = 0; side < 2; ++side) {
    const double seconds = sources.Build(kSources[side], Script(tables, side == 1), SYMFOWARE_SETUP);
    std::printf("setup        %7d tables  built in %.1f s\n", tables, seconds);
  }
  sources.Use();
  qputenv("PATH", QByteArray(SYMFOWARE_TOOLS) + ":" + qgetenv("PATH"));

  InitFolders();
  TfrmMain main;
  main.show();
  RegisterObjEdit();
  TfrmObject* const windows[2] = {new TfrmObject(&main, bench::kStandinPassword, bench::kStandinUser, kSources[0]),
                                  new TfrmObject(&main, bench::kStandinPassword, bench::kStandinUser, kSources[1])};
  const std::unique_ptr<platform::SqlSession> bare1 = bench::OpenBareSession(kSources[0]);
  const std::unique_ptr<platform::SqlSession> bare2 = bench::OpenBareSession(kSources[1]);
  size_t unequal = 0;
  size_t columnsUnequal = 0;
  const auto units = static_cast<double>(tables);
  bench::Compare(options, "compare the tables",
                 {"object comparison", [&] { return bench::Seconds([&] { unequal = Compare(windows); }); }, units},
                 {"catalogue columns", [&] { return bench::Seconds([&] { columnsUnequal = CompareColumns(*bare1, *bare2); }); },
                  units},
                 "pair", kGoal);
  std::printf("    %zu pairs unequal by their DDL, %zu by their columns\n", unequal, columnsUnequal);
  return 0;
}
