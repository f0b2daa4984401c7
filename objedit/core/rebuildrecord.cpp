#include "objedit/core/rebuildrecord.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/folders.h"
#include "platform/savefile.h"

namespace {

constexpr const char* kRecordSuffix = ".rebuild";
constexpr const char* kSavedSuffix = ".SQL";
constexpr const char* kTableFolder = "TABLE";
constexpr const char* kFormatKey = "format";
constexpr int kFormat = 1;
constexpr mode_t kRecordMode = S_IRUSR | S_IWUSR;

QString RecordText(const std::string& text) { return QString::fromStdString(text); }
std::string RecordString(const QJsonValue& value) { return value.toString().toStdString(); }

QJsonArray RecordTexts(const std::vector<std::string>& texts) {
  QJsonArray array;
  for (const std::string& text : texts) array.append(RecordText(text));
  return array;
}
std::vector<std::string> RecordTexts(const QJsonValue& value) {
  std::vector<std::string> texts;
  for (const QJsonValue& item : value.toArray()) texts.push_back(RecordString(item));
  return texts;
}

// Names written as the kinds are spelt in the record.
constexpr const char* kStepKinds[] = {"DROP", "CREATE", "STORAGE", "ROWS", "KEPT"};

QJsonObject StepObject(const TWayBackStep& step) {
  QJsonObject o;
  o["kind"] = kStepKinds[static_cast<size_t>(step.Kind)];
  o["statements"] = RecordTexts(step.Statements);
  o["item"] = RecordText(step.Item);
  if (step.Needs) o["needs"] = static_cast<qint64>(*step.Needs);
  return o;
}
std::optional<TWayBackStep> StepOf(const QJsonObject& o, size_t index) {
  TWayBackStep step;
  const std::string kind = RecordString(o["kind"]);
  size_t k = 0;
  while (k < std::size(kStepKinds) && kind != kStepKinds[k]) ++k;
  if (k == std::size(kStepKinds)) return std::nullopt;
  step.Kind = static_cast<TWayBackStep::TKind>(k);
  step.Statements = RecordTexts(o["statements"]);
  step.Item = RecordString(o["item"]);
  if (o.contains("needs")) {
    const qint64 needs = o["needs"].toInteger(-1);
    // A step needs one before it.
    if (needs < 0 || static_cast<size_t>(needs) >= index) return std::nullopt;
    step.Needs = static_cast<size_t>(needs);
  }
  return step;
}

int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

std::string RecordFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::string RebuildRecordPath(const std::string& savedPath) {
  std::string stem = savedPath;
  if (stem.size() >= std::string(kSavedSuffix).size() && stem.ends_with(kSavedSuffix))
    stem.resize(stem.size() - std::string(kSavedSuffix).size());
  return stem + kRecordSuffix;
}

int WriteRebuildRecord(const std::string& path, const TRebuildRecord& r) {
  QJsonObject o;
  o[kFormatKey] = kFormat;
  o["dataSource"] = RecordText(r.DataSource);
  o["schema"] = RecordText(r.Schema);
  o["table"] = RecordText(r.Table);
  o["copy"] = RecordText(r.Copy);
  o["oldColumns"] = RecordTexts(r.OldColumns);
  o["newColumns"] = RecordTexts(r.NewColumns);
  o["saved"] = RecordText(r.Saved);
  o["stage"] = static_cast<int>(r.Stage);
  o["separator"] = RecordText(r.Separator);
  o["remote"] = r.Remote;
  QJsonArray objects;
  for (const TRebuildObject& object : r.Objects)
    objects.append(QJsonObject{{"kind", RecordText(object.Kind)}, {"schema", RecordText(object.Schema)}, {"name", RecordText(object.Name)}});
  o["objects"] = objects;
  QJsonArray steps;
  for (const TWayBackStep& step : r.WayBack) steps.append(StepObject(step));
  o["wayBack"] = steps;
  const std::string folder = RecordFolder(path);
  if (!platform::CreatePrivateFolder(folder)) return EACCES;
  // A work file: never written through a link someone put in its place.
  const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
  if (const int error = platform::SaveWorkFile(path, std::string_view(bytes.constData(), bytes.size()), kRecordMode))
    return error;
  return SyncFolder(folder);
}

std::optional<TRebuildRecord> ReadRebuildRecord(const std::string& path) {
  QFile file(RecordText(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  if (!document.isObject()) return std::nullopt;
  const QJsonObject o = document.object();
  if (o[kFormatKey].toInt() != kFormat) return std::nullopt;
  TRebuildRecord r;
  r.DataSource = RecordString(o["dataSource"]);
  r.Schema = RecordString(o["schema"]);
  r.Table = RecordString(o["table"]);
  r.Copy = RecordString(o["copy"]);
  r.OldColumns = RecordTexts(o["oldColumns"]);
  r.NewColumns = RecordTexts(o["newColumns"]);
  r.Saved = RecordString(o["saved"]);
  const int stage = o["stage"].toInt(-1);
  if (stage < static_cast<int>(TRebuildStage::Begun) || stage > static_cast<int>(TRebuildStage::GoingBack))
    return std::nullopt;
  r.Stage = static_cast<TRebuildStage>(stage);
  r.Separator = RecordString(o["separator"]);
  r.Remote = o["remote"].toBool();
  for (const QJsonValue& item : o["objects"].toArray()) {
    const QJsonObject object = item.toObject();
    r.Objects.push_back({RecordString(object["kind"]), RecordString(object["schema"]), RecordString(object["name"])});
  }
  for (const QJsonValue& item : o["wayBack"].toArray()) {
    std::optional<TWayBackStep> step = StepOf(item.toObject(), r.WayBack.size());
    if (!step) return std::nullopt;
    r.WayBack.push_back(std::move(*step));
  }
  if (r.DataSource.empty() || r.Schema.empty() || r.Table.empty() || r.Copy.empty() || r.Separator.empty())
    return std::nullopt;
  return r;
}

int RemoveRebuildRecord(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  return SyncFolder(RecordFolder(path));
}

std::vector<std::string> FindRebuildRecords(const std::vector<std::string>& roots) {
  std::set<std::string> seen;
  std::vector<std::string> paths;
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    const QDir top(RecordText(root));
    for (const QString& schema : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
      const QDir tables(top.filePath(schema) + "/" + kTableFolder);
      for (const QFileInfo& info :
           tables.entryInfoList({QString("*") + kRecordSuffix}, QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        const std::string path = info.canonicalFilePath().toStdString();
        if (!path.empty() && seen.insert(path).second) paths.push_back(path);
      }
    }
  }
  return paths;
}
