/*
 * Implements the backup and recovery tools that RunBackupTool picks by name; any exception a tool
 * throws becomes a Failure report. Retain and inhibit states are empty marker files in a dsistate
 * folder inside each data-source folder. Restrict sets and clears them; Recover checks and clears
 * the inhibit marker. A DSI dump is a JSON object tagged with kDumpFormat, holding the table's
 * column names and its rows with each value encoded by type. A dictionary dump holds each local
 * database's catalogue file as base64, and DescribeDump, Recover and RecoverDictionary read dumps
 * back through ReadDump.
 */
#include "standin/symfoware/tools/backup.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <map>
#include <stdexcept>

#include "platform/savefile.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware::tools {

namespace {

constexpr char kStateFolder[] = "dsistate";
constexpr char kRetained[] = ".retained";
constexpr char kInhibited[] = ".inhibited";
constexpr char kDumpFormat[] = "orv-standin-dump";
constexpr char kDsiKind[] = "DSI";
constexpr char kDictionaryKind[] = "DIC";
constexpr char kDumpTool[] = "rdbdmp";
constexpr char kDictionaryDumpTool[] = "rdbdmpdic";
constexpr char kCommentMark = '#';
constexpr int kKilobyte = 1024;
// "rdbdvinf" pads its last line's words to these widths.
constexpr int kCommandWidth = 10;
constexpr int kKindWidth = 6;

bool SameName(const std::string& a, const std::string& b) { return Q(a).compare(Q(b), Qt::CaseInsensitive) == 0; }

// ---- state ----

QString StateFile(const std::string& folder, const std::string& target, const char* suffix) {
  // The target is upper-cased, so "db1.dsi1" and "DB1.DSI1" share one marker. Folder /d, target
  // db1.dsi1 and kRetained give /d/dsistate/DB1.DSI1.retained.
  return QDir(Q(folder)).filePath(QString(kStateFolder) + "/" + Q(Upper(target)) + suffix);
}
bool InState(const std::string& folder, const std::string& target, const char* suffix) {
  return QFileInfo::exists(StateFile(folder, target, suffix));
}
void SetState(const std::string& folder, const std::string& target, const char* suffix, bool on) {
  // Setting creates the state folder and an empty file. Clearing removes the file, and a file that
  // is already absent is no error.
  const QString path = StateFile(folder, target, suffix);
  if (!on) {
    QFile::remove(path);
    return;
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("状態を記録できません: " + path.toStdString());
}

// The folders and the name of a "-i DB.DSI" target, or of the dictionary.
struct Target {
  std::vector<std::string> folders;
  std::string name;
};
Target TargetOf(const ToolArguments& args, const std::vector<LocalDatabase>& databases) {
  // With -z, the target is the dictionary in every distinct data-source folder, kept in first-seen
  // order. Otherwise it is the one folder of the -i DSI, named DB.DSI as configuration and
  // catalogue spell it.
  if (args.Has("-z")) {
    Target target{{}, kDictionary};
    for (const LocalDatabase& db : databases)
      if (std::find(target.folders.begin(), target.folders.end(), db.folder) == target.folders.end())
        target.folders.push_back(db.folder);
    return target;
  }
  const DsiTable dsi = FindDsiTable(databases, args.Value("-i"));
  return {{dsi.database->folder}, dsi.database->name + "." + dsi.dsi};
}

// ---- dump files ----

QJsonValue Encode(const QVariant& value) {
  // Integers are kept as strings under "i" so 64-bit values keep digits a JSON number, a double,
  // would lose. Doubles go under "r", bytes as base64 under "b", and any other type as plain text.
  if (value.isNull()) return QJsonValue::Null;
  switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
      return QJsonObject{{"i", value.toString()}};
    case QMetaType::Double:
      return QJsonObject{{"r", value.toDouble()}};
    case QMetaType::QByteArray:
      return QJsonObject{{"b", QString::fromLatin1(value.toByteArray().toBase64())}};
    default:
      return value.toString();
  }
}

QVariant Decode(const QJsonValue& value) {
  // Reverses Encode: an object with neither "i" nor "r" is read as bytes.
  if (value.isNull()) return QVariant();
  if (value.isString()) return value.toString();
  const QJsonObject o = value.toObject();
  if (o.contains("i")) return o["i"].toString().toLongLong();
  if (o.contains("r")) return o["r"].toDouble();
  return QByteArray::fromBase64(o["b"].toString().toLatin1());
}


QJsonObject DumpOf(const DsiTable& dsi) {
  SqliteFolder folder(dsi.database->folder);
  QSqlQuery q(folder.Database());
  if (!q.exec(Q("SELECT * FROM " + dsi.Qualified())))
    throw std::runtime_error("表を読み込めません: " + dsi.schema + "." + dsi.table);
  QJsonArray columns;
  const QSqlRecord record = q.record();
  // Column names come from the result record, so each row array follows the same order.
  for (int i = 0; i < record.count(); ++i) columns.append(record.fieldName(i));
  QJsonArray rows;
  while (q.next()) {
    QJsonArray row;
    for (int i = 0; i < record.count(); ++i) row.append(Encode(q.value(i)));
    rows.append(row);
  }
  return {{"format", kDumpFormat},       {"tool", kDumpTool},        {"kind", kDsiKind},
          {"target", Q(dsi.database->name + "." + dsi.dsi)},          {"database", Q(dsi.database->name)},
          {"schema", Q(dsi.schema)},      {"table", Q(dsi.table)},    {"columns", columns},
          {"rows", rows},                 {"created", QDateTime::currentDateTime().toString(Qt::ISODate)}};
}

void WriteDump(const std::string& path, const QJsonObject& dump, bool overwrite) {
  // SaveFileWhole returns a nonzero error number on failure, which strerror turns into the
  // message.
  if (!overwrite && QFileInfo::exists(Q(path))) throw std::runtime_error("出力先がすでに存在します: " + path);
  const QByteArray bytes = QJsonDocument(dump).toJson(QJsonDocument::Compact);
  if (const int error = platform::SaveFileWhole(path, std::string_view(bytes.constData(), bytes.size())))
    throw std::runtime_error("出力先に書き込めません: " + path + ": " + std::strerror(error));
}

// The dump in a file, or none when the file holds none.
std::optional<QJsonObject> ReadDump(const std::string& path) {
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  // A JSON object without the format tag counts as no dump, the same as an unreadable file.
  if (!doc.isObject() || doc.object()["format"].toString() != kDumpFormat) return std::nullopt;
  return doc.object();
}

// The first line of a specification file that is neither blank nor a
// comment: the file it names.
std::string SpecifiedFile(const std::string& specFile) {
  const std::vector<std::string> lines = MeaningfulLines(specFile);
  if (lines.empty()) throw std::runtime_error("指定ファイルに出力先がありません: " + specFile);
  // The named line may itself be NAME@DIR.
  return DumpPath(lines.front());
}

// The lines of a DSI list: "DB.DSI <file>" each.
std::vector<std::pair<std::string, std::string>> ListEntries(const std::string& listFile) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& line : MeaningfulLines(listFile)) {
    // Splits at the first blank: "DB1.DSI1 out@/bk" gives DB1.DSI1 and /bk/out. A line with no
    // blank is skipped.
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    entries.emplace_back(line.substr(0, blank), DumpPath(Q(line.substr(blank + 1)).trimmed().toStdString()));
  }
  return entries;
}

// ---- tools ----

Report Restrict(const std::string& tool, const ToolArguments& args, const std::vector<LocalDatabase>& databases) {
  // rdbrtr sets the retained marker and rdbinh sets the inhibited one; rdbrls and rdbpmt only
  // clear. Every folder is checked before any marker is written, so a refusal leaves every folder
  // unchanged. Only the same restriction already being set causes a refusal, so retaining an
  // inhibited DSI is allowed.
  const Target target = TargetOf(args, databases);
  const bool retain = tool == "rdbrtr";
  const bool inhibit = tool == "rdbinh";
  for (const std::string& folder : target.folders) {
    if ((retain && InState(folder, target.name, kRetained)) || (inhibit && InState(folder, target.name, kInhibited)))
      return Failure(tool + ": DSI " + target.name + " は他のプロセスで" + (retain ? "退避中" : "閉塞中") + "です");
  }
  for (const std::string& folder : target.folders) {
    if (retain || inhibit) SetState(folder, target.name, retain ? kRetained : kInhibited, true);
    // A release ends either restriction; a permit ends the inhibition.
    if (tool == "rdbrls") SetState(folder, target.name, kRetained, false);
    if (tool == "rdbrls" || tool == "rdbpmt") SetState(folder, target.name, kInhibited, false);
  }
  return {};
}

Report Dump(const ToolArguments& args, const std::vector<LocalDatabase>& databases) {
  const bool overwrite = args.Has("-y");
  Report report;
  // Each listed DSI is dumped in turn. A failure throws and ends the list, and files written
  // before it stay.
  if (args.Has("-t")) {
    for (const auto& [name, path] : ListEntries(args.Value("-t"))) {
      WriteDump(path, DumpOf(FindDsiTable(databases, name)), overwrite);
      report.lines.push_back("rdbdmp: " + name + " を " + path + " に出力しました");
    }
    if (report.lines.empty()) return Failure("rdbdmp: 指定ファイルにDSIがありません");
    return report;
  }
  const DsiTable dsi = FindDsiTable(databases, args.Value("-i"));
  const std::string spec = args.Value("-f");
  // An -f value containing '@' names the output directly. Otherwise it names a specification file
  // whose first meaningful line gives the output.
  const std::string path = spec.find('@') != std::string::npos ? DumpPath(spec) : SpecifiedFile(spec);
  WriteDump(path, DumpOf(dsi), overwrite);
  return {{"rdbdmp: " + dsi.database->name + "." + dsi.dsi + " を " + path + " に出力しました"}, true};
}

Report DumpDictionary(const ToolArguments& args, const std::vector<LocalDatabase>& databases) {
  const std::string path = DumpPath(args.Value("-f"));
  QJsonArray catalogues;
  // Each configured database gets its own entry, even when several databases share a folder.
  // "database" is "-" because the dump covers all of them.
  for (const LocalDatabase& db : databases) {
    QFile file(Q(SchemaFilePath(db.folder, kCatalogueSchema)));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("ディクショナリを読み込めません: " + db.name);
    catalogues.append(QJsonObject{{"database", Q(db.name)}, {"folder", Q(db.folder)},
                                  {"bytes", QString::fromLatin1(file.readAll().toBase64())}});
  }
  WriteDump(path,
            {{"format", kDumpFormat}, {"tool", kDictionaryDumpTool}, {"kind", kDictionaryKind},
             {"target", kDictionary}, {"database", "-"}, {"catalogues", catalogues},
             {"created", QDateTime::currentDateTime().toString(Qt::ISODate)}},
            args.Has("-y"));
  return {{"rdbdmpdic: ディクショナリを " + path + " に出力しました"}, true};
}

// leftJustified pads with blanks and never cuts, so a longer word pushes the next column to the
// right.
std::string Padded(const QString& text, int width) { return text.leftJustified(width).toStdString(); }

Report DescribeDump(const ToolArguments& args) {
  const std::string path = args.Value("-r");
  const std::optional<QJsonObject> dump = ReadDump(path);
  if (!dump) return Failure("rdbdvinf: ダンプファイルではありません: " + path);
  const QJsonObject& d = *dump;
  // Size is rounded up to whole kilobytes: 1 byte gives 1K, 1024 gives 1K and 1025 gives 2K. Host
  // is the machine running this tool.
  const long long size = QFileInfo(Q(path)).size();
  return {{"RDB dump file information", "File name    : " + path,
           "Created      : " + d["created"].toString().toStdString(),
           "Database     : " + d["database"].toString().toStdString(),
           "Host         : " + QSysInfo::machineHostName().toStdString(), "Version      : 1",
           "Size         : " + std::to_string((size + kKilobyte - 1) / kKilobyte) + "K", "Command   Kind  Target",
           Padded(d["tool"].toString(), kCommandWidth) + Padded(d["kind"].toString(), kKindWidth) +
               d["target"].toString().toStdString()},
          true};
}

// Each work folder must be there.
void CheckWorkFolders(const std::string& folders) {
  // Items are split at ';', with empties dropped and each item trimmed. An empty list, or any item
  // that is not an existing directory, throws. The folders are only checked.
  const QStringList list = Q(folders).split(';', Qt::SkipEmptyParts);
  if (list.isEmpty()) throw std::runtime_error("ワークファイルパスを指定してください");
  for (const QString& folder : list)
    if (!QFileInfo(folder.trimmed()).isDir())
      throw std::runtime_error("ワークファイルパスが見つかりません: " + folder.trimmed().toStdString());
}

// Puts the dump's rows back into the DSI's table and gives access back.
std::string Recover(const std::vector<LocalDatabase>& databases, const std::string& target, const std::string& path) {
  const DsiTable dsi = FindDsiTable(databases, target);
  const std::string name = dsi.database->name + "." + dsi.dsi;
  // Recovery needs the inhibited state, and a DSI dump whose target matches DB.DSI ignoring case.
  if (!InState(dsi.database->folder, name, kInhibited))
    throw std::runtime_error("DSI " + name + " はアクセス禁止状態ではありません");
  const std::optional<QJsonObject> dump = ReadDump(path);
  if (!dump || (*dump)["kind"].toString() != kDsiKind) throw std::runtime_error("ダンプファイルではありません: " + path);
  if (!SameName((*dump)["target"].toString().toStdString(), name))
    throw std::runtime_error("ダンプファイルは " + (*dump)["target"].toString().toStdString() + " のものです");
  SqliteFolder folder(dsi.database->folder);
  QSqlDatabase& db = folder.Database();
  QStringList columns;
  QStringList markers;
  for (const QJsonValue& column : (*dump)["columns"].toArray()) {
    columns << symfoware::Quoted(column.toString());
    markers << "?";
  }
  const QJsonArray rows = (*dump)["rows"].toArray();
  // The table's rows are replaced in one transaction: every row is deleted, then each dump row is
  // inserted with its values decoded in column order. Any throw rolls back and rethrows. The
  // inhibition is cleared only after the commit.
  db.transaction();
  try {
    Run(db, "DELETE FROM " + dsi.Qualified());
    const std::string insert = "INSERT INTO " + dsi.Qualified() + " (" +
                               columns.join(", ").toStdString() + ") VALUES (" + markers.join(", ").toStdString() + ")";
    for (const QJsonValue& row : rows) {
      std::vector<QVariant> values;
      for (const QJsonValue& value : row.toArray()) values.push_back(Decode(value));
      Run(db, insert, values);
    }
  } catch (...) {
    db.rollback();
    throw;
  }
  db.commit();
  SetState(dsi.database->folder, name, kInhibited, false);
  return "rdbrcv: " + name + " を復元しました (" + std::to_string(rows.size()) + " 件)";
}

Report RecoverTool(const ToolArguments& args, const std::vector<LocalDatabase>& databases) {
  // Work folders are checked before anything else. With -t, a throw ends the list, and recoveries
  // made before it are already committed.
  CheckWorkFolders(args.Value("-w"));
  Report report;
  if (args.Has("-t")) {
    for (const auto& [name, path] : ListEntries(args.Value("-t"))) report.lines.push_back(Recover(databases, name, path));
    if (report.lines.empty()) return Failure("rdbrcv: 制御ファイルにDSIがありません");
    return report;
  }
  const std::string spec = args.Value("-f");
  std::string path = DumpPath(spec);
  // Without '@', -f is first tried as a dump file itself. Only when it holds no dump is it read as
  // a specification file that names one.
  if (spec.find('@') == std::string::npos && !ReadDump(path)) path = SpecifiedFile(spec);
  report.lines.push_back(Recover(databases, args.Value("-i"), path));
  return report;
}

// Each catalogue of the dump goes into the data source of its name that
// the tool's settings hold, never into the folder the dump was made from:
// that may be another data source's. A dump naming a data source the
// settings lack is refused before anything is written.
Report RecoverDictionary(const ToolArguments& args, const std::vector<LocalDatabase>& databases) {
  const std::string path = DumpPath(args.Value("-f"));
  const std::optional<QJsonObject> dump = ReadDump(path);
  if (!dump || (*dump)["kind"].toString() != kDictionaryKind)
    return Failure("rdbrcvdic: ディクショナリのダンプファイルではありません: " + path);
  std::vector<std::pair<std::string, QByteArray>> writes;
  for (const QJsonValue& value : (*dump)["catalogues"].toArray()) {
    const QJsonObject catalogue = value.toObject();
    const std::string name = catalogue["database"].toString().toStdString();
    const LocalDatabase* database = FindDatabase(databases, name);
    if (!database)
      return Failure("rdbrcvdic: ダンプファイルのデータベース " + name + " はこの環境のデータソースにありません: " + path);
    writes.emplace_back(SchemaFilePath(database->folder, kCatalogueSchema),
                        QByteArray::fromBase64(catalogue["bytes"].toString().toLatin1()));
  }
  if (writes.empty()) return Failure("rdbrcvdic: ダンプファイルにディクショナリがありません: " + path);
  // Writes go in dump order. A failed write returns at once, and catalogues written before it stay
  // in place.
  for (const auto& [target, bytes] : writes)
    if (const int error = platform::SaveFileWhole(target, std::string_view(bytes.constData(), bytes.size())))
      return Failure("rdbrcvdic: ディクショナリを書き込めません: " + target + ": " + std::strerror(error));
  return {{"rdbrcvdic: ディクショナリを " + path + " から復元しました"}, true};
}

}  // namespace

bool ToolArguments::Has(const std::string& option) const {
  return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == option; });
}

// The first option of that name is used. An absent option gives an empty value, so FindDsiTable
// then throws for a target with no dot.
std::string ToolArguments::Value(const std::string& option) const {
  for (const auto& [name, value] : options)
    if (name == option) return value;
  return {};
}

ToolArguments ParseToolArguments(int argc, char* argv[], const std::vector<std::string>& withValue) {
  ToolArguments args;
  // argv[0] is skipped. A value option takes the next word even if it starts with '-'. One that
  // comes last, with no word after it, is kept with an empty value. For example, "-i DB.DSI -y x"
  // with withValue {-i} gives (-i, DB.DSI), (-y, "") and the bare word x.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takes = std::find(withValue.begin(), withValue.end(), arg) != withValue.end();
    if (takes && i + 1 < argc)
      args.options.emplace_back(arg, argv[++i]);
    else if (!arg.empty() && arg[0] == '-')
      args.options.emplace_back(arg, "");
    else
      args.bare.push_back(arg);
  }
  return args;
}

std::vector<std::string> MeaningfulLines(const std::string& path) {
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("指定ファイルを読み込めません: " + path);
  std::vector<std::string> lines;
  // The file is read as UTF-8 and split at '\n'; trimming also drops a trailing '\r'. A line whose
  // first non-blank character is '#' is a comment.
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
    const QString text = line.trimmed();
    if (!text.isEmpty() && text.front() != kCommentMark) lines.push_back(text.toStdString());
  }
  return lines;
}

std::string DumpPath(const std::string& spec) {
  // Splits at the last '@': "a@b@/dir" gives the name "a@b" inside /dir.
  const size_t at = spec.rfind('@');
  if (at == std::string::npos) return spec;
  const std::string folder = spec.substr(at + 1);
  return QDir(Q(folder)).filePath(Q(spec.substr(0, at))).toStdString();
}

std::string DsiTable::Qualified() const {
  return (symfoware::Quoted(Q(schema)) + '.' + symfoware::Quoted(Q(table))).toStdString();
}

DsiTable FindDsiTable(const std::vector<LocalDatabase>& databases, const std::string& target) {
  // Splits at the first dot and finds the database by name. Then it looks up RDBII_DSI_STATUS in
  // that database's catalogue, matching both names ignoring case and only table DSOs. The first
  // matching row gives the DSI, schema and table names as the catalogue spells them.
  const size_t dot = target.find('.');
  if (dot == std::string::npos) throw std::runtime_error("<データベース名>.<DSI名> を指定してください: " + target);
  DsiTable found;
  found.database = FindDatabase(databases, target.substr(0, dot));
  if (!found.database) throw std::runtime_error("データベースが見つかりません: " + target.substr(0, dot));
  SqliteFile file(SchemaFilePath(found.database->folder, kCatalogueSchema));
  QSqlQuery q(file.Database());
  q.prepare("SELECT NAME, SCHEMA_NAME, TABLE_NAME FROM RDBII_DSI_STATUS WHERE UPPER(DB_NAME) = UPPER(?) "
            "AND UPPER(NAME) = UPPER(?) AND TYPE = ?");
  q.addBindValue(Q(found.database->name));
  q.addBindValue(Q(target.substr(dot + 1)));
  q.addBindValue(kTableDsoType);
  if (!q.exec() || !q.next()) throw std::runtime_error("表のDSIが見つかりません: " + target);
  found.dsi = q.value(0).toString().toStdString();
  found.schema = q.value(1).toString().toStdString();
  found.table = q.value(2).toString().toStdString();
  return found;
}

bool IsBackupTool(const std::string& tool) {
  static const std::vector<std::string> kTools = {"rdbrtr",   "rdbrls", "rdbinh",    "rdbpmt",  "rdbdmp", "rdbdmpdic",
                                                  "rdbdvinf", "rdbrcv", "rdbrcvdic", "rdbstop", "rdbstart"};
  return std::find(kTools.begin(), kTools.end(), tool) != kTools.end();
}

std::vector<std::string> BackupToolValueOptions(const std::string& tool) {
  // rdbdvinf takes only -r. Every other tool takes -i, -f, -t and -w, while options such as -y and
  // -z are flags.
  if (tool == "rdbdvinf") return {"-r"};
  return {"-i", "-f", "-t", "-w"};
}

Report RunBackupTool(const std::string& tool, const ToolArguments& args, const std::vector<LocalDatabase>& databases) {
  // rdbstop and rdbstart only report and change no state. A name that none of these branches
  // matches gets the not-available failure.
  try {
    if (tool == "rdbrtr" || tool == "rdbrls" || tool == "rdbinh" || tool == "rdbpmt")
      return Restrict(tool, args, databases);
    if (tool == "rdbdmp") return Dump(args, databases);
    if (tool == "rdbdmpdic") return DumpDictionary(args, databases);
    if (tool == "rdbdvinf") return DescribeDump(args);
    if (tool == "rdbrcv") return RecoverTool(args, databases);
    if (tool == "rdbrcvdic") return RecoverDictionary(args, databases);
    if (tool == "rdbstop") return {{"rdbstop: Symfoware/RDBを停止しました"}, true};
    if (tool == "rdbstart") return {{"rdbstart: Symfoware/RDBを起動しました"}, true};
  } catch (const std::exception& e) {
    return Failure(tool + ": " + e.what());
  }
  return Failure(tool + ": この機能はスタンドインにありません");
}

}  // namespace symfoware::tools
