/*
 * Reads and writes the program's XML documents (user commands, data-generation settings and report
 * definitions), each kept as one file in a folder under the share directory. The menu builders use
 * ReadDocElement, which reads only the attributes of the first element of one kind and gives
 * nothing for any unreadable file instead of throwing. The full readers check the file with
 * WellFormedText, read the root's version with RootVersion, then turn each top-level element into
 * a TDocElement tree. The writers build one TDocElement, and WriteDocument wraps it in the
 * versioned root and writes the file whole. Folders are found by FindFolderAnyCase, so a folder
 * whose name differs in case is still used.
 */
#include "app/core/ovdoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <iterator>

#include "app/core/ovconst.h"
#include "app/core/zarur.h"
#include "app/core/zarurnum.h"
#include "platform/process.h"
#include "platform/savefile.h"

namespace {

// Element and attribute names as they appear in the files; readers compare names exactly, so a
// different case is a different name.
constexpr const char* kRootName = "OVDOC";
constexpr const char* kVersionName = "OVDOC-VERSION";
constexpr const char* kSeqName = "SEQ";
constexpr const char* kShortCutName = "SHORTCUT";
constexpr const char* kTypeName = "TYPE";
constexpr const char* kOutputTypeName = "OUTPUTTYPE";
constexpr const char* kDialogName = "DIALOG";
constexpr const char* kSQLWindowName = "SQLWINDOW";
constexpr const char* kErrorName = "ERROR";
constexpr const char* kSQLName = "SQL";
constexpr const char* kXlsFileName = "XLSFILE";
constexpr const char* kBodyTopName = "BODYTOP";
constexpr const char* kBodyCountName = "BODYCOUNT";
constexpr const char* kHeaderElement = "HEADER";
constexpr const char* kBodyElement = "BODY";
constexpr const char* kBody2Element = "BODY2";
constexpr const char* kPlacementName = "NAME";
constexpr const char* kRowName = "ROW";
constexpr const char* kColName = "COL";
// Documents nest three deep (root, kind, list entries); a file nesting far
// deeper is no document of the program.
constexpr int kMaxDocDepth = 16;

// A name that repeats keeps its last value, because each assignment overwrites the one before.
std::map<std::string, std::string> Attributes(const QXmlStreamAttributes& attributes) {
  std::map<std::string, std::string> values;
  for (const auto& a : attributes) values[a.name().toString().toStdString()] = a.value().toString().toStdString();
  return values;
}

// An integer attribute: 0 when missing; nothing when it is no integer.
std::optional<int> IntegerOf(const std::map<std::string, std::string>& values, const char* name) {
  const auto it = values.find(name);
  if (it == values.end()) return 0;
  bool ok = false;
  const int value = QString::fromStdString(it->second).trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// Compares without case, so "apple" sorts before "Banana".
bool NameLess(const TDocFile& a, const TDocFile& b) {
  return QString::fromStdString(a.Name).compare(QString::fromStdString(b.Name), Qt::CaseInsensitive) < 0;
}

// The decoded text of a document file that is well-formed XML and nests
// no deeper than documents do. Checked first, so that a broken document
// gets the format message whatever its root says, and the element reader
// never goes deeper than this.
QString WellFormedText(const std::string& path) {
  // A file that cannot be opened gets the same format error as a broken one.
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw EDocFormatError();
  const QString text = QString::fromStdString(platform::DecodeToolOutput(file.readAll().toStdString()));
  QXmlStreamReader check(text);
  // The count goes up at each start tag and down at each end tag, so it holds the current nesting;
  // the 17th level throws before the reader goes deeper.
  int depth = 0;
  while (!check.atEnd()) {
    const QXmlStreamReader::TokenType token = check.readNext();
    if (token == QXmlStreamReader::StartElement && ++depth > kMaxDocDepth) throw EDocFormatError();
    if (token == QXmlStreamReader::EndElement) --depth;
  }
  // A tag left unclosed or a syntax error shows up only after the loop, as the reader's error
  // state.
  if (check.hasError()) throw EDocFormatError();
  return text;
}

// Reads the root element, which must be the document's own; its version
// attribute, nothing when missing or no number.
std::optional<double> RootVersion(QXmlStreamReader& xml) {
  // A wrong root name raises the unsupported-version message, not the format error, because the
  // text is already known to be well-formed.
  if (!xml.readNextStartElement() || xml.name() != QLatin1String(kRootName))
    throw std::runtime_error(kUnsupportedVersion);
  bool ok = false;
  const double version = xml.attributes().value(kVersionName).toString().trimmed().toDouble(&ok);
  if (!ok) return std::nullopt;
  return version;
}

}  // namespace

// Gives nothing for an unopenable file, a wrong root, a version that is no number, a version above
// kDocVersion or broken XML. It never throws for these, so a menu can list every file.
// missingVersion stands in for an absent version attribute and is held to the same limit.
std::optional<std::map<std::string, std::string>> ReadDocElement(const std::string& path, const std::string& kind,
                                                                 double missingVersion) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const std::string text = platform::DecodeToolOutput(file.readAll().toStdString());
  QXmlStreamReader xml(QString::fromStdString(text));
  if (!xml.readNextStartElement() || xml.name() != QLatin1String(kRootName)) return std::nullopt;
  double version = missingVersion;
  if (xml.attributes().hasAttribute(kVersionName)) {
    bool ok = false;
    version = xml.attributes().value(kVersionName).toString().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  }
  // A version equal to kDocVersion is accepted; only a newer one is refused.
  if (version > kDocVersion) return std::nullopt;
  std::optional<std::map<std::string, std::string>> found;
  while (xml.readNextStartElement()) {
    // Only the first element of the kind is kept, but every element is still skipped through, so
    // an error later in the file is still detected.
    if (!found && xml.name() == QString::fromStdString(kind)) found = Attributes(xml.attributes());
    xml.skipCurrentElement();
  }
  // A document broken after the element is as unreadable as one broken before it.
  if (xml.hasError()) return std::nullopt;
  return found;
}

// parent must end with a separator, because the result is built by joining the strings; the result
// ends with "/".
std::optional<std::string> FindFolderAnyCase(const std::string& parent, const std::string& name) {
  const QDir dir(QString::fromStdString(parent));
  const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  const QString wanted = QString::fromStdString(name);
  // The exact spelling first, so that of two folders differing in case the
  // program's own is read.
  if (folders.contains(wanted)) return parent + name + "/";
  // When only the case differs, the first match in the listing's name order wins.
  for (const QString& folder : folders)
    if (folder.compare(wanted, Qt::CaseInsensitive) == 0) return parent + folder.toStdString() + "/";
  return std::nullopt;
}

// Name is the file name without the extension. A file whose name is only the extension is skipped,
// because its name would be empty.
std::vector<TDocFile> ListDocFiles(const std::string& folder, const std::string& extension) {
  std::vector<TDocFile> files;
  const QDir dir(QString::fromStdString(folder));
  const QString ext = QString::fromStdString(extension);
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
    const QString name = info.fileName();
    // The extension is matched without case, so with extension ".x" a file "Report.X" is listed as
    // "Report".
    if (name.size() <= ext.size() || !name.endsWith(ext, Qt::CaseInsensitive)) continue;
    files.push_back({info.filePath().toStdString(), name.left(name.size() - ext.size()).toStdString()});
  }
  std::sort(files.begin(), files.end(), NameLess);
  return files;
}

// Each pass moves the smallest remaining Seq to position i by swapping, so the result ascends by
// Seq; the cost is quadratic in the number of entries.
void OrderBySeq(std::vector<TUserCommandEntry>& entries) {
  for (size_t i = 0; i + 1 < entries.size(); ++i)
    for (size_t j = i + 1; j < entries.size(); ++j)
      if (entries[i].Seq > entries[j].Seq) std::swap(entries[i], entries[j]);
}

// Every file gets an entry. One that cannot be read, or that has a SEQ or SHORTCUT that is no
// integer, keeps the values the entry was built with, and is still ordered by Seq.
std::vector<TUserCommandEntry> UserCommandMenuEntries(const std::string& shareDir) {
  std::vector<TUserCommandEntry> entries;
  const auto folder = FindFolderAnyCase(shareDir, kUserCommandFolder);
  if (!folder) return entries;
  for (const TDocFile& file : ListDocFiles(*folder, kUserCommandExtension)) {
    TUserCommandEntry entry{file.Name};
    if (const auto element = ReadDocElement(file.Path, kUserCommandElement, kUserCommandMissingVersion)) {
      const auto seq = IntegerOf(*element, kSeqName);
      const auto shortCut = IntegerOf(*element, kShortCutName);
      // A value that is no integer makes the file unreadable as a whole.
      if (seq && shortCut) {
        entry.Seq = *seq;
        entry.ShortCut = *shortCut;
      }
    }
    entries.push_back(entry);
  }
  OrderBySeq(entries);
  return entries;
}

// Entries stay in the file-name order of ListDocFiles; the Tag is set only for a readable file.
std::vector<TReportEntry> ReportMenuEntries(const std::string& shareDir) {
  std::vector<TReportEntry> entries;
  const auto folder = FindFolderAnyCase(shareDir, kReportFolder);
  if (!folder) return entries;
  for (const TDocFile& file : ListDocFiles(*folder, kReportExtension)) {
    TReportEntry entry{file.Name};
    const auto element = ReadDocElement(file.Path, kReportElement, kReportMissingVersion);
    if (element) {
      const auto type = element->find(kTypeName);
      const auto outputType = IntegerOf(*element, kOutputTypeName);
      // The Tag is set only when TYPE is present, FindReportItem gives a non-zero result for it
      // and OUTPUTTYPE is an integer; OUTPUTTYPE="2" gives Tag 3, and a missing OUTPUTTYPE counts
      // 0 and gives Tag 1.
      if (type != element->end() && FindReportItem(type->second, kReportItemKey) != 0 && outputType)
        entry.Tag = *outputType + 1;
    }
    entries.push_back(entry);
  }
  return entries;
}

// The file name is joined exactly as given; only the folder is looked up without case. A DIALOG,
// SQLWINDOW or ERROR that is no integer makes the whole command unreadable. A missing one counts
// as 0 and so as false.
std::optional<TUserCommand> ReadUserCommand(const std::string& shareDir, const std::string& name) {
  const auto folder = FindFolderAnyCase(shareDir, kUserCommandFolder);
  if (!folder) return std::nullopt;
  const auto element =
      ReadDocElement(*folder + name + kUserCommandExtension, kUserCommandElement, kUserCommandMissingVersion);
  if (!element) return std::nullopt;
  const auto dialog = IntegerOf(*element, kDialogName);
  const auto sqlWindow = IntegerOf(*element, kSQLWindowName);
  const auto error = IntegerOf(*element, kErrorName);
  if (!dialog || !sqlWindow || !error) return std::nullopt;
  TUserCommand command{*dialog != 0, *sqlWindow != 0, *error != 0, {}};
  if (const auto sql = element->find(kSQLName); sql != element->end()) command.SQL = sql->second;
  return command;
}

namespace {

// An integer of a placement: 0 when missing or no integer.
int32_t PlacementNumber(const QXmlStreamAttributes& attributes, const char* name) {
  bool ok = false;
  const int value = attributes.value(name).toString().trimmed().toInt(&ok);
  return ok ? value : 0;
}

// A required count of the definition, at least 1.
int32_t RequiredNumber(const QXmlStreamAttributes& attributes, const char* name, bool belowOneFormatError = false) {
  const QString text = attributes.value(name).toString();
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (ok && value < 1 && belowOneFormatError) throw EDocFormatError();
  if (!ok || value < 1) throw std::runtime_error(InvalidIntegerText(text.toStdString()));
  return value;
}

// Reads the children of the current report element up to its end tag; children of other names are
// skipped.
void ReadPlacements(QXmlStreamReader& xml, TReportDefinition& definition) {
  while (xml.readNextStartElement()) {
    const bool header = xml.name() == QLatin1String(kHeaderElement);
    const bool body2 = xml.name() == QLatin1String(kBody2Element);
    if (header || body2 || xml.name() == QLatin1String(kBodyElement)) {
      const QXmlStreamAttributes a = xml.attributes();
      const TReportPlacement placement{
          PlacementNumber(a, kRowName), PlacementNumber(a, kColName),
          FindReportItem(a.value(kPlacementName).toString().toStdString(), kReportItemKey)};
      // A placement whose row or column is missing, below 1 or no integer is dropped silently.
      if (placement.Row >= 1 && placement.Col >= 1)
        (header ? definition.Header : body2 ? definition.Body2 : definition.Body).push_back(placement);
    }
    xml.skipCurrentElement();
  }
}

}  // namespace

std::string InvalidIntegerText(const std::string& text) { return "'" + text + "' は有効な整数値ではありません。"; }

// Stricter than ReadXlsDefDocument: a missing or non-numeric version is refused here, and BODYTOP
// and BODYCOUNT must be integers of at least 1. TYPE comes from the first report element only;
// each later one overwrites XlsFile, BodyTop and BodyCount and adds its placements to the same
// lists.
TReportDefinition ReadReportDefinition(const std::string& path, bool countFormatError) {
  QXmlStreamReader xml(WellFormedText(path));
  const std::optional<double> version = RootVersion(xml);
  if (!version || *version > kDocVersion) throw std::runtime_error(kUnsupportedVersion);
  TReportDefinition definition;
  bool typeRead = false;
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String(kReportElement)) {
      xml.skipCurrentElement();
      continue;
    }
    const QXmlStreamAttributes a = xml.attributes();
    if (!typeRead) definition.Type = a.value(kTypeName).toString().toStdString();
    typeRead = true;
    definition.XlsFile = a.value(kXlsFileName).toString().toStdString();
    definition.BodyTop = RequiredNumber(a, kBodyTopName);
    definition.BodyCount = RequiredNumber(a, kBodyCountName, countFormatError);
    ReadPlacements(xml, definition);
  }
  return definition;
}

// Gives a path even when the folder does not exist, falling back to the folder name spelled as the
// program spells it.
std::string ReportDefinitionPath(const std::string& shareDir, const std::string& name) {
  const auto folder = FindFolderAnyCase(shareDir, kReportFolder);
  return (folder ? *folder : shareDir + kReportFolder + "/") + name + kReportExtension;
}

std::string ReportFormPath(const std::string& shareDir, const std::string& xlsFile, const std::string& output) {
  // A definition saved with an empty form box has no form: the report
  // goes into a new workbook, not into the folder that would be named.
  if (TrimBlanks(xlsFile).empty()) return {};
  std::string form = xlsFile;
  // A form name without '/' lies in the report folder; one that has '/' is used as given.
  if (xlsFile.find('/') == std::string::npos) {
    const auto folder = FindFolderAnyCase(shareDir, kReportFolder);
    form = (folder ? *folder : shareDir + kReportFolder + "/") + xlsFile;
  }
  // A file with the form's base name and the output's extension is preferred: form "a.b.xls" and
  // output "out.xlsx" look for "a.b.xlsx" next to the form and fall back to "a.b.xls". An output
  // without an extension looks for the bare base name.
  const QFileInfo formInfo(QString::fromStdString(form));
  const QString outputSuffix = QFileInfo(QString::fromStdString(output)).suffix();
  const QString withOutputExtension =
      formInfo.dir().filePath(formInfo.completeBaseName() + (outputSuffix.isEmpty() ? "" : "." + outputSuffix));
  if (QFileInfo::exists(withOutputExtension)) return withOutputExtension.toStdString();
  return form;
}

// ---- whole documents ----

namespace {

constexpr const char* kNameName = "NAME";
constexpr const char* kColumnElementPrefix = "COL";
constexpr const char* kTrueText = "True";
constexpr const char* kFalseText = "False";
// Every written line ends in CR LF, and LinesOf accepts both CR LF and a lone LF.
constexpr const char* kDocumentLineEnd = "\r\n";
constexpr int kIndentSpaces = 2;
// The version from which column elements carry their column's name in
// NAME; older ones were named after the column.
constexpr double kNamedColumnsVersion = 2;
// The date-time forms a reader accepts, the written one first.
constexpr const char* kDateTimeFormats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyy/MM/dd H:mm:ss", "yyyy/MM/dd"};
// Indexed by TDataGenAttribute, so the two lists must keep the same order.
constexpr const char* kDataGenAttributes[] = {"MODE", "COUNT", "MASTOWNER", "MASTTABLE", "COUNTF", "COUNTT"};

// Attributes are written in the order they were added, and each child is written in full before
// the next one.
void WriteElement(QXmlStreamWriter& xml, const TDocElement& element) {
  xml.writeStartElement(QString::fromStdString(element.Name));
  for (const auto& [name, value] : element.Attributes)
    xml.writeAttribute(QString::fromStdString(name), QString::fromStdString(value));
  for (const TDocElement& child : element.Children) WriteElement(xml, child);
  xml.writeEndElement();
}

// Consumes the element up to its own end tag; text content is not kept. The recursion is bounded
// by the depth check of WellFormedText.
TDocElement ReadElement(QXmlStreamReader& xml) {
  TDocElement element{xml.name().toString().toStdString(), {}, {}};
  for (const auto& a : xml.attributes())
    element.Add(a.name().toString().toStdString(), a.value().toString().toStdString());
  while (xml.readNextStartElement()) element.Children.push_back(ReadElement(xml));
  return element;
}

// A missing attribute reads as an empty string.
std::string Text(const std::string* text) { return text ? *text : std::string(); }

// Throws for any name IsDocumentName refuses, so nothing is written outside the folder under an
// altered name.
std::string PathIn(const std::string& folder, const std::string& name, const char* extension) {
  if (!IsDocumentName(name)) throw std::runtime_error(kInvalidNameMessage);
  return folder + name + extension;
}

}  // namespace

// Returns the first match; the pointer points into the element and stays valid only while its
// attribute list is unchanged.
const std::string* TDocElement::Attribute(const std::string& name) const {
  for (const auto& [key, value] : Attributes)
    if (key == name) return &value;
  return nullptr;
}

// The whole document is built in memory and handed to platform::WriteFileWhole in one call. The
// root always carries the current version text, whatever version the document was read with.
void WriteDocument(const std::string& path, const TDocElement& kind) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(kIndentSpaces);
  xml.writeStartDocument();
  xml.writeStartElement(kRootName);
  xml.writeAttribute(kVersionName, kDocVersionText);
  WriteElement(xml, kind);
  xml.writeEndElement();
  xml.writeEndDocument();
  platform::WriteFileWhole(path, std::string_view(bytes.constData(), bytes.size()));
}

// A missing or non-numeric version takes missingVersion; a version above kDocVersion throws. Every
// top-level element is kept, whatever its name.
TDocument ReadDocument(const std::string& path, double missingVersion) {
  QXmlStreamReader xml(WellFormedText(path));
  TDocument doc{RootVersion(xml).value_or(missingVersion), {}};
  if (doc.Version > kDocVersion) throw std::runtime_error(kUnsupportedVersion);
  while (xml.readNextStartElement()) doc.Elements.push_back(ReadElement(xml));
  return doc;
}

// Refuses the empty name, "." and "..", and any name that SanitizeFileName would change, so a name
// with a character that is unusable in file names is refused rather than altered.
bool IsDocumentName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && SanitizeFileName(name) == name;
}

std::string DocFolder(const std::string& shareDir, const std::string& name) {
  const auto folder = FindFolderAnyCase(shareDir, name);
  return folder ? *folder : shareDir + name + "/";
}

// mkpath also creates missing parent folders and succeeds when the folder already exists.
std::string EnsureDocFolder(const std::string& shareDir, const std::string& name) {
  const std::string folder = DocFolder(shareDir, name);
  if (!QDir().mkpath(QString::fromStdString(folder)))
    throw std::runtime_error("フォルダ " + folder + " を作成できません。");
  return folder;
}

std::string RealText(double value) { return PlainDecimalText(value); }

// A missing value or one that is no number gives def; surrounding blanks are ignored.
double AttrReal(const std::string* text, double def) {
  if (!text) return def;
  bool ok = false;
  const double value = QString::fromStdString(*text).trimmed().toDouble(&ok);
  return ok ? value : def;
}

int32_t AttrInteger(const std::string* text, int32_t def) {
  if (!text) return def;
  bool ok = false;
  const int value = QString::fromStdString(*text).trimmed().toInt(&ok);
  return ok ? value : def;
}

bool AttrFlag(const std::string* text) { return AttrInteger(text) != 0; }

// True for "True" in any case, with blanks trimmed, or for any non-zero integer: " TRUE " and "2"
// give true, while "False", "0", "x" and a missing value give false.
bool AttrBoolean(const std::string* text) {
  return (text && QString::fromStdString(*text).trimmed().compare(kTrueText, Qt::CaseInsensitive) == 0) ||
         AttrFlag(text);
}

std::string BooleanText(bool value) { return value ? kTrueText : kFalseText; }

// An invalid date-time is written as empty text, which AttrDateTime reads back as invalid.
std::string DateTimeText(const QDateTime& value) {
  return value.isValid() ? value.toString(kDateTimeFormats[0]).toStdString() : std::string();
}

QDateTime AttrDateTime(const std::string* text) {
  if (!text) return {};
  const QString value = QString::fromStdString(*text).trimmed();
  // Formats are tried in order and the first that parses wins, so the written form is recognised
  // first.
  for (const char* format : kDateTimeFormats) {
    const QDateTime parsed = QDateTime::fromString(value, format);
    if (parsed.isValid()) return parsed;
  }
  return {};
}

// The last line gets a line end too: {"a","b"} gives "a\r\nb\r\n".
std::string LinesWithBreaks(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kDocumentLineEnd;
  return text;
}

// Splits on LF and drops one trailing CR per line; a final line end adds no empty line, so
// "a\r\nb\r\n" gives {"a","b"}, "a\n\nb" gives {"a","","b"} and empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// ---- USERCMD ----

std::string UserCommandPath(const std::string& shareDir, const std::string& name) {
  // Unlike the writer, this neither checks the name nor creates the folder.
  return DocFolder(shareDir, kUserCommandFolder) + name + kUserCommandExtension;
}

void WriteUserCommandDocument(const std::string& shareDir, const std::string& name, const TUserCommandDocument& doc) {
  // The folder is created before the name is checked, so a refused name can still leave an empty
  // folder behind.
  const std::string path = PathIn(EnsureDocFolder(shareDir, kUserCommandFolder), name, kUserCommandExtension);
  TDocElement element{kUserCommandElement, {}, {}};
  element.Add(kSeqName, std::to_string(doc.Seq));
  element.Add(kNameName, name);
  element.Add(kShortCutName, std::to_string(doc.ShortCut));
  // Flags are written as "1" and "0", which both IntegerOf and AttrFlag read.
  element.Add(kDialogName, doc.Command.Dialog ? "1" : "0");
  element.Add(kSQLWindowName, doc.Command.SQLWindow ? "1" : "0");
  element.Add(kErrorName, doc.Command.Error ? "1" : "0");
  element.Add(kSQLName, doc.Command.SQL);
  WriteDocument(path, element);
}

// Only the first user-command element is read; a missing attribute gives 0, false or empty text.
// Errors of ReadDocument propagate.
TUserCommandDocument ReadUserCommandDocument(const std::string& path) {
  TUserCommandDocument doc;
  for (const TDocElement& element : ReadDocument(path).Elements) {
    if (element.Name != kUserCommandElement) continue;
    doc.Seq = AttrInteger(element.Attribute(kSeqName));
    doc.ShortCut = AttrInteger(element.Attribute(kShortCutName));
    doc.Command.Dialog = AttrFlag(element.Attribute(kDialogName));
    doc.Command.SQLWindow = AttrFlag(element.Attribute(kSQLWindowName));
    doc.Command.Error = AttrFlag(element.Attribute(kErrorName));
    doc.Command.SQL = Text(element.Attribute(kSQLName));
    break;
  }
  return doc;
}

// The name sort runs first, and OrderBySeq then orders the entries by Seq.
void SortUserCommands(std::vector<TUserCommandEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const TUserCommandEntry& a, const TUserCommandEntry& b) {
    return QString::fromStdString(a.Name).compare(QString::fromStdString(b.Name), Qt::CaseInsensitive) < 0;
  });
  OrderBySeq(entries);
}

std::vector<TUserCommandEntry> UserCommandListEntries(const std::string& shareDir) {
  std::vector<TUserCommandEntry> entries;
  const auto folder = FindFolderAnyCase(shareDir, kUserCommandFolder);
  if (!folder) return entries;
  for (const TDocFile& file : ListDocFiles(*folder, kUserCommandExtension)) {
    TUserCommandEntry entry{file.Name};
    // The list shows every file; one it cannot read keeps number 0.
    try {
      entry.Seq = ReadUserCommandDocument(file.Path).Seq;
    } catch (const std::exception&) {
    }
    entries.push_back(entry);
  }
  SortUserCommands(entries);
  return entries;
}

// ---- DATAGEN ----

namespace {

// The attributes of a column element, in written order, with their fields.
struct TColumnField {
  // The attribute name; the table's order is the order attributes are written in.
  const char* Name;
  // Turns the field into attribute text.
  std::function<std::string(const TDataGenColumn&)> Write;
  // Sets the field from the attribute; the pointer is null when the attribute is missing, and each
  // reader then stores its default.
  std::function<void(TDataGenColumn&, const std::string*)> Read;
};

// Works for any integer field type that std::to_string accepts; reading goes through AttrInteger,
// so a missing value gives its default.
template <class T>
TColumnField IntegerField(const char* name, T TDataGenColumn::*field) {
  return {name, [field](const TDataGenColumn& c) { return std::to_string(c.*field); },
          [field](TDataGenColumn& c, const std::string* v) { c.*field = AttrInteger(v); }};
}
TColumnField RealField(const char* name, double TDataGenColumn::*field) {
  return {name, [field](const TDataGenColumn& c) { return RealText(c.*field); },
          [field](TDataGenColumn& c, const std::string* v) { c.*field = AttrReal(v); }};
}
TColumnField TextField(const char* name, std::string TDataGenColumn::*field) {
  return {name, [field](const TDataGenColumn& c) { return c.*field; },
          [field](TDataGenColumn& c, const std::string* v) { c.*field = Text(v); }};
}
TColumnField DateField(const char* name, QDateTime TDataGenColumn::*field) {
  return {name, [field](const TDataGenColumn& c) { return DateTimeText(c.*field); },
          [field](TDataGenColumn& c, const std::string* v) { c.*field = AttrDateTime(v); }};
}

// Built once on first use and shared by the writer and the reader, so adding a field here changes
// both sides.
const std::vector<TColumnField>& ColumnFields() {
  using C = TDataGenColumn;
  static const std::vector<TColumnField> fields = {
      TextField(kNameName, &C::Name),
      IntegerField("SETTYPE", &C::SetType),
      IntegerField("NULLPAR", &C::NullPar),
      RealField("NUMFROM", &C::NumFrom),
      RealField("NUMTO", &C::NumTo),
      RealField("MARUME", &C::Marume),
      IntegerField("STRTYPE", &C::StrType),
      {"STRFULL", [](const C& c) { return std::string(c.StrFull ? "1" : "0"); },
       [](C& c, const std::string* v) { c.StrFull = AttrFlag(v); }},
      {"FLGPREFIX", [](const C& c) { return BooleanText(c.FlgPrefix); },
       [](C& c, const std::string* v) { c.FlgPrefix = AttrBoolean(v); }},
      TextField("STRPREFIX", &C::StrPrefix),
      TextField("STRDIGIT", &C::StrDigit),
      IntegerField("DATETYPE", &C::DateType),
      DateField("DATEFROM", &C::DateFrom),
      DateField("DATETO", &C::DateTo),
      {"VARIABLE", [](const C& c) { return LinesWithBreaks(c.Variable); },
       [](C& c, const std::string* v) { c.Variable = LinesOf(Text(v)); }},
      TextField("TEMP1", &C::Temp1),
      TextField("TEMP2", &C::Temp2),
      TextField("TEMPSEP", &C::TempSep),
      TextField("LINKOWNER", &C::LinkOwner),
      TextField("LINKTABLE", &C::LinkTable),
      TextField("LINKCOLUMN", &C::LinkColumn),
  };
  return fields;
}

// Positions in kDataGenAttributes.
enum TDataGenAttribute { kMode, kCount, kMastOwner, kMastTable, kCountF, kCountT };

}  // namespace

// Two table names that sanitize to the same text share one file.
std::string DataGenPath(const std::string& shareDir, const std::string& table) {
  return DocFolder(shareDir, kDataGenFolder) + SanitizeFileName(table) + kDataGenExtension;
}

void WriteDataGenDocument(const std::string& shareDir, const std::string& table, const TDataGenDocument& doc) {
  // The table name is sanitized before PathIn checks it, so only a name that is still refused
  // after that, such as an empty one, throws.
  const std::string path = PathIn(EnsureDocFolder(shareDir, kDataGenFolder), SanitizeFileName(table), kDataGenExtension);
  TDocElement element{kDataGenElement, {}, {}};
  element.Add(kDataGenAttributes[kMode], std::to_string(doc.Mode));
  element.Add(kDataGenAttributes[kCount], std::to_string(doc.Count));
  element.Add(kDataGenAttributes[kMastOwner], doc.MastOwner);
  element.Add(kDataGenAttributes[kMastTable], doc.MastTable);
  element.Add(kDataGenAttributes[kCountF], std::to_string(doc.CountF));
  element.Add(kDataGenAttributes[kCountT], std::to_string(doc.CountT));
  for (size_t i = 0; i < doc.Columns.size(); ++i) {
    // Column elements are named COL0, COL1 and so on by position; the column's own name goes in
    // NAME.
    TDocElement column{kColumnElementPrefix + std::to_string(i), {}, {}};
    for (const TColumnField& field : ColumnFields()) column.Add(field.Name, field.Write(doc.Columns[i]));
    element.Children.push_back(column);
  }
  WriteDocument(path, element);
}

// Merges into doc rather than replacing it: only columns already in doc.Columns are filled, each
// matched by name, and a saved column with no match is ignored. Each data-generation element
// present is applied in turn.
void ReadDataGenDocument(const std::string& path, TDataGenDocument& doc) {
  const TDocument read = ReadDocument(path);
  for (const TDocElement& element : read.Elements) {
    if (element.Name != kDataGenElement) continue;
    // A missing MODE reads as -1, so a missing or out-of-range mode keeps the mode doc already
    // has.
    const int32_t mode = AttrInteger(element.Attribute(kDataGenAttributes[kMode]), -1);
    if (mode == 0 || mode == 1) doc.Mode = mode;
    doc.Count = AttrInteger(element.Attribute(kDataGenAttributes[kCount]));
    doc.MastOwner = Text(element.Attribute(kDataGenAttributes[kMastOwner]));
    doc.MastTable = Text(element.Attribute(kDataGenAttributes[kMastTable]));
    doc.CountF = AttrInteger(element.Attribute(kDataGenAttributes[kCountF]));
    doc.CountT = AttrInteger(element.Attribute(kDataGenAttributes[kCountT]));
    for (const TDocElement& child : element.Children) {
      // Older documents named each column element after its column.
      const std::string name =
          read.Version >= kNamedColumnsVersion ? Text(child.Attribute(kNameName)) : child.Name;
      const auto column = std::find_if(doc.Columns.begin(), doc.Columns.end(),
                                       [&name](const TDataGenColumn& c) { return c.Name == name; });
      if (column == doc.Columns.end()) continue;
      for (const TColumnField& field : ColumnFields())
        if (field.Name != std::string(kNameName)) field.Read(*column, child.Attribute(field.Name));
      // A fixed-value column always ends with NullPar 0, whatever the file says.
      if (column->SetType == kDataGenFixedValue) column->NullPar = 0;
    }
  }
}

// ---- XLSDEF ----

namespace {

// An item index at or beyond kReportItemCount is written with the key of item 0.
void AddPlacements(TDocElement& element, const char* name, const std::vector<TReportPlacement>& placements) {
  for (const TReportPlacement& p : placements) {
    TDocElement child{name, {}, {}};
    child.Add(kPlacementName, ReportItems[p.Item < kReportItemCount ? p.Item : 0].Key);
    child.Add(kRowName, std::to_string(p.Row));
    child.Add(kColName, std::to_string(p.Col));
    element.Children.push_back(child);
  }
}

// A missing key is looked up as empty text.
uint8_t ItemOfKey(const std::string* key) { return FindReportItem(Text(key), kReportItemKey); }

}  // namespace

void WriteXlsDefDocument(const std::string& shareDir, const std::string& name, const TXlsDefDocument& doc) {
  // As with user commands, the folder is created before the name is checked.
  const std::string path = PathIn(EnsureDocFolder(shareDir, kReportFolder), name, kReportExtension);
  TDocElement element{kReportElement, {}, {}};
  element.Add(kXlsFileName, doc.XlsFile);
  element.Add(kBodyTopName, std::to_string(doc.BodyTop));
  element.Add(kBodyCountName, std::to_string(doc.BodyCount));
  element.Add(kOutputTypeName, std::to_string(doc.OutputType));
  element.Add(kTypeName, ReportItems[doc.Type < kReportItemCount ? doc.Type : 0].Key);
  AddPlacements(element, kHeaderElement, doc.Header);
  AddPlacements(element, kBodyElement, doc.Body);
  AddPlacements(element, kBody2Element, doc.Body2);
  WriteDocument(path, element);
}

// More lenient than ReadReportDefinition: missing numbers read as 0, and every placement is kept
// whatever its row and column. A later report element overwrites the single values and appends to
// the placement lists.
TXlsDefDocument ReadXlsDefDocument(const std::string& path) {
  TXlsDefDocument doc;
  for (const TDocElement& element : ReadDocument(path).Elements) {
    if (element.Name != kReportElement) continue;
    doc.XlsFile = Text(element.Attribute(kXlsFileName));
    doc.BodyTop = AttrInteger(element.Attribute(kBodyTopName));
    doc.BodyCount = AttrInteger(element.Attribute(kBodyCountName));
    doc.OutputType = AttrInteger(element.Attribute(kOutputTypeName));
    doc.Type = ItemOfKey(element.Attribute(kTypeName));
    for (const TDocElement& child : element.Children) {
      // Children named other than HEADER, BODY and BODY2 are skipped.
      std::vector<TReportPlacement>* grid = child.Name == kHeaderElement  ? &doc.Header
                                            : child.Name == kBodyElement  ? &doc.Body
                                            : child.Name == kBody2Element ? &doc.Body2
                                                                          : nullptr;
      if (!grid) continue;
      grid->push_back({AttrInteger(child.Attribute(kRowName)), AttrInteger(child.Attribute(kColName)),
                       ItemOfKey(child.Attribute(kPlacementName))});
    }
  }
  return doc;
}
