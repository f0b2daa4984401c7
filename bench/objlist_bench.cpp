// objlist_bench: the object list of a connection window on a large
// stand-in catalogue.
//
//   objlist_bench [OBJECTS] [--scale N]        (default 100000)
//
// Builds a stand-in data source of OBJECTS objects (tables, indexes and
// views that SQLite holds, sequences, procedures, functions and triggers
// that only the catalogue lists) with symfoware-setup and prints how long
// that took. Past 100,000 objects (the run at ten times the size) the
// tables, indexes and views are catalogue rows alone: the list reads only
// the catalogue, and SQLite's own cost of a CREATE grows with its file. Then, in a real connection window, fills the list for a schema
// node and for the root, in turns with the anchor: the same catalogue
// SELECTs run bare on the same connection, every field of every row read.
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/fobjtreecore.h"
#include "app/core/odsql.h"
#include "app/core/ovreg.h"
#include "app/core/zarur.h"
#include "app/fmain.h"
#include "app/fobject.h"
#include "bench/catalogue_program.h"

namespace {

constexpr int kDefaultObjects = 100000;
const char kDataSource[] = "ORVBENCH";

// The catalogue SELECTs of one fill, run bare: every field of every row read.
void RunBare(TfrmObject& window, const TTreeSelection& node) {
  const std::string user = window.DataModule->GetUserName();
  const std::string dataSource = window.DataModule->GetDataSourceName();
  const TListScope scope = ListScopeOf(node, {AppOption.TreeSort, window.SchemaFilter, AppOption.ShowLevel0,
                                              AppOption.ShowLevel1, user});
  std::vector<std::string> schemas;
  if (scope.StoredSchemaSet)
    schemas = ReadStoredSchemaList(dataSource);
  else
    window.GetSchemaList(schemas);
  const TListLayout layout = ObjectListLayout(scope.Kind, AppOption.TreeData, window.Level());
  const TListQuery query = ObjectListQuery(layout.Key, window.Level(), dataSource, window.GetDBCode(dataSource),
                                           SchemaCondition(scope.Schema, schemas, user), "%", scope.Kind);
  TovSQLQuery& q = window.OpenSQLParams(query.SQL, query.Values);
  size_t characters = 0;
  for (; !q.Eof(); q.Next())
    for (size_t field = 0; field < q.Fields().size(); ++field) characters += q.AsString(field).size();
  q.Close();
  if (characters == 0) std::fprintf(stderr, "objlist_bench: the query read nothing\n");
}

void Measure(const bench::TOptions& options, TfrmObject& window, QTreeWidgetItem* node, const char* label) {
  {
    const QSignalBlocker blocker(window.lstTree);
    window.lstTree->setCurrentItem(node);
  }
  TTreeSelection selection;
  selection.Level = node->parent() ? (node->parent()->parent() ? 2 : 1) : 0;
  selection.Text = node->text(0).toStdString();
  if (node->parent()) selection.ParentText = node->parent()->text(0).toStdString();
  window.FillObjectList(false);
  const auto objects = static_cast<double>(window.lstObject->topLevelItemCount());
  bench::Compare(
      options, label,
      {"fill", [&] { return bench::Seconds([&] { window.FillObjectList(false); }); }, objects},
      {"bare SELECTs", [&] { return bench::Seconds([&] { RunBare(window, selection); }); }, objects}, "object");
  std::printf("    %d objects listed\n", window.lstObject->topLevelItemCount());
}

}  // namespace

int main(int argc, char* argv[]) {
  const bench::TCatalogueProgram program(argc, argv, kDataSource, kDefaultObjects, SYMFOWARE_SETUP);
  const bench::TOptions& options = program.Options;

  InitFolders();
  TfrmMain main;
  main.show();
  auto* window = new TfrmObject(&main, bench::kStandinPassword, bench::kStandinUser, kDataSource);
  QTreeWidgetItem* rootNode = window->lstTree->topLevelItem(0);
  Measure(options, *window, rootNode->child(0), "schema node");
  Measure(options, *window, rootNode, "root");
  return 0;
}
