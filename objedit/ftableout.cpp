// The table editor's output: printing and saving the CREATE text, the
// report items of the output menu and the reports they write, and the
// script writer with the rows and the indexes (the layouts:
// objedit/core/ftablereportcore and ftabledatacore).
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidgetItem>

#include <memory>
#include <sstream>

#include "app/core/fobjcmdcore.h"
#include "app/core/fobjreportcore.h"
#include "app/core/fobjtreecore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovmainwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/ovshortcut.h"
#include "app/core/zarur.h"
#include "app/ovforms.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftableddl.h"
#include "objedit/findex.h"
#include "objedit/objoutput.h"
#include "objedit/ftable.h"
#include "objedit/rcross.h"
#include "objedit/rstorage.h"
#include "platform/dialogs.h"
#include "platform/qstr.h"
#include "platform/savefile.h"
#include "ui/core/ovworkbook.h"
#include "ui/fprint.h"
#include "ui/fxlssql.h"
#include "ui/ovcomctrls.h"
#include "ui/ovimages.h"
#include "ui/zarurctl.h"

namespace {

constexpr int kTableReportImage = 44;
// Each constraint node keeps its image number under this role; ReportData reads it as the
// constraint's first field.
constexpr int kConstraintImageRole = Qt::UserRole;
// %1 and %2 take the quoted schema and table in WriteRows; the rows are read without taking locks.
constexpr const char* kRowsSql = "SELECT * FROM %1.%2 WITH OPTION LOCK_MODE(NO LOCK)";

// A level-1 node's column text k (the tree's parameters).
std::string ColumnText(const QTreeWidgetItem& node, int k) {
  // The cast assumes every node handed in is a TovTreeNode; SubItem(k) is its k-th column text.
  return static_cast<const TovTreeNode&>(node).SubItem(k).toStdString();
}

}  // namespace

// The Output toolbar button opens popOutput at the cursor, and Print is also put on the object
// menu. BuildReportMenu runs last because it adds report items to popOutput, so the menu must
// exist first.
void TfrmTable::setupOutput() {
  actOutput = MakeAction(this, "actOutput", "出力(&P)", "出力", kTableReportImage);
  actPrint = MakeAction(this, "actPrint", "印刷(&P)", "印刷|オブジェクトの情報を印刷します。", kImageNone);
  actSave = MakeAction(this, "actSave", "ファイル保存(&S)", "ファイル保存|オブジェクトの情報をファイルに保存します。", kImageNone);
  popOutput = new QMenu(this);
  popOutput->setObjectName("popOutput");
  popOutput->addAction(actPrint);
  popOutput->addAction(actSave);
  actOutput->setMenu(popOutput);
  tolCmd->addAction(actOutput);
  mnuObject->addAction(actPrint);
  connect(actOutput, &QAction::triggered, this, [this] { popOutput->popup(QCursor::pos()); });
  connect(actPrint, &QAction::triggered, this, [this] { RunReported([this] { actPrintExecute(); }); });
  connect(actSave, &QAction::triggered, this, [this] { RunReported([this] { actSaveExecute(); }); });
  BuildReportMenu();
}

void TfrmTable::actPrintExecute() {
  // The lines are built only when the callback is run, from BuildCreateDDL, under the title
  // schema.table.
  PrintObjectLines(SchemaName() + "." + ObjectName(), [this] {
    std::vector<std::string> lines;
    BuildCreateDDL(lines);
    return lines;
  });
}

void TfrmTable::actSaveExecute() {
  // Nothing is saved, and nothing is shown, while the editor holds unsaved changes or the table is
  // new.
  if (Changed || IsNew) return;
  SaveObjectLines(SchemaName(), ObjectName(), [this] {
    std::vector<std::string> lines;
    BuildCreateDDL(lines);
    return lines;
  });
}

void TfrmTable::BuildReportMenu() {
  // The previous report items are deleted first, so calling this again replaces the items instead
  // of adding a second set.
  for (QAction* item : reportItems_) delete item;
  reportItems_ = AddReportItems(*this, {mnuObject, popOutput}, kTableReportType,
                                [this](QAction* item) { ReportMenuClick(item); });
}

void TfrmTable::ReportMenuClick(QAction* item) {
  RunReportItem(*item, ObjectName(), [this](const std::string& definition, const std::string& file) {
    WriteReportFile(definition, file);
  });
}

void TfrmTable::WriteReportFile(const std::string& definitionName, const std::string& fileName) {
  WriteReportWorkbook(definitionName, fileName, [&](TovWorksheet& sheet) { WriteReportSheet(definitionName, sheet); });
}

void TfrmTable::WriteReportSheet(const std::string& definitionName, TovWorksheet& sheet) {
  // The definition is read by name, and the layout is built from it and a fresh ReportData for
  // each sheet.
  const TReportDefinition definition = ReadEditorReportDefinition(definitionName);
  WriteReportLayout(sheet, definition, TableReportLayout(definition, ReportData()));
}

TTableReportData TfrmTable::ReportData() {
  TTableReportData data;
  data.Schema = SchemaName();
  data.Table = ObjectName();
  data.Comment = txtComment->text().toStdString();
  data.StorageType = fraStorage->cmbStorageType->currentText().toStdString();
  // The cross trees are loaded for this table before CrossTreeText reads them.
  fraCross->Load(SchemaName(), ObjectName());
  data.Cross = CrossTreeText(*fraCross->lstTree1);
  data.CoverCross = CrossTreeText(*fraCross->lstTree2);
  data.Columns = Columns();
  data.KeyColumns = KeyColumns;
  // Top-level items are groups and their children are the constraints: image number, name (column
  // 0) and column text 1.
  for (int i = 0; i < lstConst->topLevelItemCount(); ++i) {
    const QTreeWidgetItem& root = *lstConst->topLevelItem(i);
    for (int j = 0; j < root.childCount(); ++j) {
      const QTreeWidgetItem& node = *root.child(j);
      data.Constraints.push_back({node.data(0, kConstraintImageRole).toInt(), node.text(0).toStdString(), ColumnText(node, 1)});
    }
  }
  return data;
}

// ---- the script writer ----

void TfrmTable::WriteRows(TovConnectionWindow& owner, const TScriptArgs& args, std::ostream& stream) {
  TovSQLQuery query(&owner.Module().Connection);
  query.SetParamCheck(false);
  query.SetSQL(QString::fromUtf8(kRowsSql).arg(Q(QuoteIdent(args.Schema)), Q(QuoteIdent(args.Name))).toStdString());
  query.OpenCursor();
  const auto prefix = [&](const std::string& schema) {
    return SchemaPrefixText(schema, schema, true, ScriptOption.Schema, owner.Module().GetUserName());
  };
  // Both new schema and new name given: the target is the new schema and name. Otherwise the old
  // schema is kept, with the new name if given. For example, Schema S, Name T, NewName U and no
  // NewSchema gives prefix(S) followed by the quoted U.
  std::string head = "INSERT INTO ";
  if (!args.NewSchema.empty() && !args.NewName.empty())
    head += prefix(args.NewSchema) + QuoteIdent(args.NewName);
  else
    head += prefix(args.Schema) + QuoteIdent(args.NewName.empty() ? args.Name : args.NewName);
  // With InsertMode 0 there is no data file, and every INSERT goes to the stream.
  const std::optional<TDataFilePlace> place =
      ScriptOption.InsertMode == 0
          ? std::nullopt
          : DataFilePlace(ScriptOption, AppOption.TreeSort == kTreeBySchema, args.Schema, args.Name);
  // The data file is replaced whole: a table's own file when its rows are
  // written, the one data file of all tables when the output ends.
  std::unique_ptr<platform::WholeFileWriter> ownFile;
  platform::WholeFileWriter* file = nullptr;
  std::vector<platform::SqlTextValue> values;
  std::vector<std::string> literals;
  std::vector<std::string> lines;
  while (query.FetchRow(values)) {
    // The file is opened on the first row only, so a table without rows makes no folder or file.
    // Appending during a running output uses that output's shared file; otherwise the table gets a
    // file of its own.
    if (place && !file) {
      QDir().mkpath(Q(place->Folder));
      if (TScriptFiles* output = TScriptFiles::Running(); output && place->Append) {
        file = &output->Shared(place->File, TFileMode::Append);
      } else {
        ownFile = std::make_unique<platform::WholeFileWriter>(place->File, place->Append);
        file = ownFile.get();
      }
    }
    literals.clear();
    // Each value becomes a literal by the type of its field at the same position.
    for (size_t i = 0; i < values.size(); ++i) literals.push_back(InsertLiteral(query.Fields()[i].type, values[i]));
    lines.clear();
    AppendInsertStatement(head, literals, AppOption.Separator, lines);
    if (!file) {
      stream << CrLfText(lines);
      continue;
    }
    file->Append(CrLfText(lines));
    CheckScriptFile(*file, place->File);
  }
  // Only a file this call opened is committed here; the shared file is left to the running output.
  if (ownFile) CommitScriptFile(*ownFile, place->File);
}

void TfrmTable::WriteIndexes(TovConnectionWindow& owner, const std::string& schema, const std::string& table,
                             std::ostream& stream) {
  std::vector<TTableIndex> indexes;
  // Indexes are read only when the table's head is found; otherwise none are written.
  CatalogueRead(owner, [&] {
    if (const std::optional<TTableHead> head = ReadTableHead(owner, schema, table))
      indexes = ReadTableIndexes(owner, head->Codes);
  });
  for (const TTableIndex& index : indexes) {
    // An index that cannot be written is passed over whole.
    std::ostringstream one;
    try {
      // Each index is written to its own buffer first, so one that throws adds nothing partial to
      // the stream.
      TScriptArgs args;
      args.Schema = schema;
      args.Name = index.Name;
      TovObjectEditor::CreateScript<TfrmIndex>(owner, args, one);
    } catch (...) {
      continue;
    }
    stream << one.str();
  }
}

void TfrmTable::CreateReportFile(TovConnectionWindow& owner, const std::string& definition, const std::string& schema,
                                 const std::string& table, const std::string& folder) {
  // A hidden editor loads the table and writes to a unique name made by appending the table and
  // extension directly to folder. The form is discarded on both paths and an exception is
  // rethrown.
  auto* form = new TfrmTable(owner);
  try {
    form->LoadInvisible(schema, table);
    form->WriteReportFile(definition, UniqueFileName(folder + table + AppOption.ExcelExt));
  } catch (...) {
    form->Discard();
    throw;
  }
  form->Discard();
}

void TfrmTable::CreateReportSheet(TovConnectionWindow& owner, const std::string& definition, const std::string& schema,
                                  const std::string& table, TovWorksheet& sheet) {
  // Same as CreateReportFile, but the report goes into the caller's sheet instead of a file of its
  // own.
  auto* form = new TfrmTable(owner);
  try {
    form->LoadInvisible(schema, table);
    form->WriteReportSheet(definition, sheet);
  } catch (...) {
    form->Discard();
    throw;
  }
  form->Discard();
}
