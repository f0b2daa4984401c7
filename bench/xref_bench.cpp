// xref_bench: the tools that read the catalogue once per selected object,
// over 1,000 tables of a large stand-in catalogue.
//
//   xref_bench [OBJECTS] [--scale N]        (default 10000)
//
// Builds a catalogue of OBJECTS objects (bench/standin_bench.h; --scale
// multiplies the catalogue, never the tables selected), selects 1,000 of its
// tables in a real connection window and runs, in turns with the anchor:
// each page of the cross-reference matrix (the real window), the full-text
// search's work per candidate (the table's DDL written and searched), and the
// comment check's query of 1,000 procedures. The anchor runs the same
// catalogue SELECTs bare on a session of the stand-in itself, every field
// of every row read. The costs per object at two sizes tell whether a
// tool's cost grows with the catalogue.
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "admin/core/fcommentcore.h"
#include "admin/core/fmatrixcore.h"
#include "admin/fmatrix.h"
#include "app/core/fobjcmdcore.h"
#include "app/core/ovkinds.h"
#include "app/core/ovoptions.h"
#include "app/core/zarur.h"
#include "app/fmain.h"
#include "app/fobject.h"
#include "bench/catalogue_program.h"
#include "objedit/objregister.h"
#include "ui/ovgrid.h"

namespace {

constexpr int kDefaultObjects = 10000;
constexpr int kSelected = 1000;
const char kDataSource[] = "ORVXREF";
const char kSearched[] = "NO SUCH TEXT";
// The matrix's memory is kept by the cells that hold a mark.
constexpr double kMatrixMemoryGoalMegabytes = 16;  // found nowhere: every candidate is searched whole

// Lists every object (the root node) and selects the first kSelected of a kind.
std::vector<TObjectItem> Select(TfrmObject& window, const char* kind) {
  {
    const QSignalBlocker blocker(window.lstTree);
    window.lstTree->setCurrentItem(window.lstTree->topLevelItem(0));
  }
  window.FillObjectList(true);
  window.lstObject->clearSelection();
  for (int i = 0, chosen = 0; i < window.lstObject->topLevelItemCount() && chosen < kSelected; ++i) {
    QTreeWidgetItem* item = window.lstObject->topLevelItem(i);
    if (item->text(2) != kind) continue;
    item->setSelected(true);
    ++chosen;
  }
  return window.SelectedObjects();
}

// The bare side of a run: the statements `record` ran, replayed.
double Bare(const bench::TBareReplay& replay, platform::SqlSession& session) {
  return bench::Seconds([&] { replay.Run(session); });
}

void MeasureMatrix(const bench::TOptions& options, TfrmObject& window, platform::SqlSession& bare,
                   const std::vector<TObjectItem>& tables) {
  TfrmMatrix* matrix = TfrmMatrix::Create(window);
  for (int page = 0; page < matrix->pagMatrix->count(); ++page) {
    {
      const QSignalBlocker quiet(matrix->pagMatrix);
      matrix->pagMatrix->setCurrentIndex(page);
    }
    bench::TBareReplay replay;
    // The journal keeps the latest statements only: the page's SELECTs are
    // recorded object by object, as the window runs them.
    const std::string dataSource = window.DataModule->GetDataSourceName();
    for (const TObjectItem& item : tables) {
      replay.Record([&] {
        if (page == static_cast<int>(TMatrixPage::Field)) {
          window.OpenSQLParams(kMatrixPrimaryKeySql, {dataSource, item.Schema, item.Name});
          window.OpenSQLParams(MatrixColumnSql(item.Kind), {dataSource, item.Schema, item.Name});
        } else {
          window.OpenSQLParams(MatrixObjectSql(kMatrixPages[page]), {item.Schema, item.Name, ObjectKindName(item.Kind)});
        }
      });
    }
    const std::string label = "matrix, " + matrix->pagMatrix->tabText(page).toStdString();
    const auto units = static_cast<double>(tables.size());
    long growth = 0;
    const auto reload = [&] {
      // Emptied first (one row left), so that the peak is what this page's
      // filling takes.
      matrix->grdMatrix->ClearData();
      const long before = bench::SettledResidentBytes();
      bench::ResetPeakResident();
      const double seconds = bench::Seconds([&] { matrix->Reload(nullptr); });
      growth = std::max(growth, bench::PeakResidentBytes() - before);
      return seconds;
    };
    bench::Compare(options, label, {"matrix page", reload, units},
                   {"bare SELECTs", [&] { return Bare(replay, bare); }, units}, "object");
    std::printf("    %d x %d cells; peak resident growth of the filling %.1f MB  goal <= %.0f MB\n",
                matrix->grdMatrix->RowCount(), matrix->grdMatrix->ColCount(), bench::Megabytes(static_cast<double>(growth)),
                kMatrixMemoryGoalMegabytes);
  }
  matrix->close();
}

void MeasureSearch(const bench::TOptions& options, TfrmObject& window, platform::SqlSession& bare,
                   const std::vector<TObjectItem>& tables) {
  // As the search runs each candidate: the script setting Insert off.
  const bool insert = ScriptOption.Insert;
  ScriptOption.Insert = false;
  size_t found = 0;
  const auto search = [&] {
    for (const TObjectItem& item : tables) {
      std::ostringstream ddl;
      window.GenerateDDL(item.Kind, item.Schema, item.Name, ddl, "", "");
      found += GrepMatches(ddl.str(), kSearched, false) ? 1 : 0;
    }
  };
  bench::TBareReplay replay;
  for (const TObjectItem& item : tables)
    replay.Record([&] {
      std::ostringstream ddl;
      window.GenerateDDL(item.Kind, item.Schema, item.Name, ddl, "", "");
    });
  const auto units = static_cast<double>(tables.size());
  bench::Compare(options, "full-text search", {"search", [&] { return bench::Seconds(search); }, units},
                 {"bare SELECTs", [&] { return Bare(replay, bare); }, units}, "object");
  ScriptOption.Insert = insert;
  std::printf("    %zu SELECTs a run, %zu found\n", replay.Size(), found);
}

void MeasureComments(const bench::TOptions& options, TfrmObject& window, platform::SqlSession& bare,
                     const std::vector<TObjectItem>& routines) {
  const std::string dataSource = window.DataModule->GetDataSourceName();
  const auto check = [&] {
    for (const TObjectItem& item : routines)
      for (TovSQLQuery& q = window.OpenSQLParams(CommentSQL(item.Kind), {dataSource, item.Schema, item.Name}); !q.Eof();
           q.Next())
        q.AsString(size_t{0});
  };
  bench::TBareReplay replay;
  for (const TObjectItem& item : routines)
    replay.Record([&] { window.OpenSQLParams(CommentSQL(item.Kind), {dataSource, item.Schema, item.Name}); });
  const auto units = static_cast<double>(routines.size());
  bench::Compare(options, "comment check", {"comment check", [&] { return bench::Seconds(check); }, units},
                 {"bare SELECTs", [&] { return Bare(replay, bare); }, units}, "object");
}

}  // namespace

int main(int argc, char* argv[]) {
  const bench::TCatalogueProgram program(argc, argv, kDataSource, kDefaultObjects, SYMFOWARE_SETUP);
  const bench::TOptions& options = program.Options;

  InitFolders();
  TfrmMain main;
  main.show();
  RegisterObjEdit();
  auto* window = new TfrmObject(&main, bench::kStandinPassword, bench::kStandinUser, kDataSource);
  const std::unique_ptr<platform::SqlSession> bare = bench::OpenBareSession(kDataSource);
  const std::vector<TObjectItem> tables = Select(*window, "TABLE");
  std::printf("%zu tables selected of a catalogue of %d objects\n", tables.size(), program.Objects);
  MeasureMatrix(options, *window, *bare, tables);
  MeasureSearch(options, *window, *bare, tables);
  MeasureComments(options, *window, *bare, Select(*window, "PROCEDURE"));
  return 0;
}
