// grep_bench: the full-text search of the connection window over 1,000
// tables of a large stand-in catalogue.
//
//   grep_bench [OBJECTS] [--scale N]        (default 10000)
//
// Builds a catalogue of OBJECTS objects (bench/standin_bench.h; --scale
// multiplies the catalogue, never the tables searched), selects 1,000 of its
// tables in a real connection window and runs its search command ("全文検索"
// over the selected objects, for a text found nowhere, so that every table's
// DDL is written and searched whole), in turns with the anchor: the same
// catalogue SELECTs run bare on a session of the stand-in itself, every field
// of every row read. The stand-in's tools are on the PATH, as on a local
// connection: with the script setting Storage on (its default) each table's
// storage lines come from an rdbprt child, so the search runs once with it
// off and once on. The costs per table at two sizes tell whether the
// search's cost grows with the catalogue.
#include <QSignalBlocker>
#include <QTreeWidget>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/fobjcmdcore.h"
#include "app/core/ovoptions.h"
#include "app/fmain.h"
#include "app/fobject.h"
#include "bench/catalogue_program.h"
#include "objedit/objregister.h"
#include "platform/dialogs.h"

namespace {

constexpr int kDefaultObjects = 10000;
constexpr int kSearched = 1000;
const char kDataSource[] = "ORVGREP";
const char kTableType[] = "TABLE";
const char kText[] = "NO SUCH TEXT";  // found nowhere: every candidate is searched whole
constexpr char kGoal[] = "<= 10 ms a table, within 1.5x between the sizes";
constexpr int kTypeColumn = 2;

// Lists every object (the root node) and selects the first kSearched tables.
std::vector<TObjectItem> SelectTables(TfrmObject& window) {
  {
    const QSignalBlocker quiet(window.lstTree);
    window.lstTree->setCurrentItem(window.lstTree->topLevelItem(0));
  }
  window.FillObjectList(true);
  window.lstObject->clearSelection();
  int chosen = 0;
  for (int i = 0; i < window.lstObject->topLevelItemCount() && chosen < kSearched; ++i)
    if (QTreeWidgetItem* item = window.lstObject->topLevelItem(i); item->text(kTypeColumn) == kTableType) {
      item->setSelected(true);
      ++chosen;
    }
  return window.SelectedObjects();
}

}  // namespace

int main(int argc, char* argv[]) {
  const bench::TCatalogueProgram program(argc, argv, kDataSource, kDefaultObjects, SYMFOWARE_SETUP);
  const bench::TOptions& options = program.Options;
  qputenv("PATH", QByteArray(SYMFOWARE_TOOLS) + ":" + qgetenv("PATH"));

  InitFolders();
  platform::ScopedScriptedDialogs dialogs;  // answers the closing "検索を完了しました。"
  TfrmMain main;
  main.show();
  RegisterObjEdit();
  SetGrepDialog([](TGrepRequest& request) {
    request = {kText, gsSelected, false};
    return true;
  });
  auto* window = new TfrmObject(&main, bench::kStandinPassword, bench::kStandinUser, kDataSource);
  const std::unique_ptr<platform::SqlSession> bare = bench::OpenBareSession(kDataSource);
  const std::vector<TObjectItem> tables = SelectTables(*window);
  std::printf("%zu tables selected of a catalogue of %d objects\n", tables.size(), program.Objects);

  for (const bool storage : {false, true}) {
    ScriptOption.Storage = storage;
    // The search's SELECTs, recorded table by table as it writes each DDL.
    bench::TBareReplay replay;
    for (const TObjectItem& item : tables)
      replay.Record([&] {
        std::ostringstream ddl;
        window->GenerateDDL(item.Kind, item.Schema, item.Name, ddl, "", "");
      });
    size_t found = 0;
    const auto search = [&] {
      SelectTables(*window);
      const double seconds = bench::Seconds([&] { window->actGrepExecute(); });
      found = static_cast<size_t>(window->lstObject->topLevelItemCount());
      return seconds;
    };
    const auto units = static_cast<double>(tables.size());
    bench::Compare(options, std::string("full-text search, storage lines ") + (storage ? "on" : "off"),
                   {"search", search, units},
                   {"bare SELECTs", [&] { return bench::Seconds([&] { replay.Run(*bare); }); }, units}, "table",
                   kGoal);
    std::printf("    %zu SELECTs a run, %zu tables found\n", replay.Size(), found);
  }
  return 0;
}
