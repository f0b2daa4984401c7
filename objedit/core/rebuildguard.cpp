/*
 * Builds and reads the marks a rebuild leaves as its copy table's comment: a fixed head, the
 * quoted table, the program field and the stage, joined by field separators. MarkProgram parses
 * the program field back out, so MarkProgramEnded can test whether the marking process on this
 * machine still runs, and ForeignMarkText and CopyMarkText turn marks into messages. The
 * definitions a rebuild keeps beside its copy are written as Base64 in fixed-size rows of a table
 * named after the copy, then read back in SEQ order and decoded by DefinitionsText. BasisChange
 * compares two basis reads part by part and gives one message line per differing part.
 */
#include "objedit/core/rebuildguard.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSysInfo>

#include <unistd.h>

#include <algorithm>
#include <functional>

#include "app/core/ovconnwin.h"
#include "app/core/ovlinebreak.h"
#include "app/core/zarur.h"
#include "app/core/zarursql.h"

namespace {

constexpr const char* kMarkHead = "orv rebuild: ";
constexpr const char* kMarkFieldSeparator = " | ";
constexpr const char* kMarkProgram = "orv %1@%2 pid %3 start %4 boot %5";
constexpr const char* kMarkedElsewhere =
    "次のテーブルは、別のプログラムが再作成の途中です (データソースに再作成中の印があります)。";
constexpr const char* kMarkAdvice =
    "そのプログラムが再作成を終えるか、次の接続で元に戻すのを待ってから、もう一度行って下さい。";

constexpr const char* kMarkedCopy =
    "次のテーブルは、別のプログラムが再作成中のテーブルの退避テーブルです。再作成中のテーブルのデータはこの退避テーブルにあります。";
constexpr const char* kRebuiltTableLabel = "再作成中のテーブル: ";

constexpr const char* kBasisCodeLine = "テーブルが作り直されています。";
constexpr const char* kBasisColumnsLine = "列の名前、型、順序のいずれかが変わっています。";
constexpr const char* kBasisColumnCodesLine = "列が削除されて作り直されています。";
constexpr const char* kBasisDependentsLine = "インデックス、ビュー、トリガ、権限または注釈が変わっています。";
constexpr const char* kBasisConstraintsLine = "制約が変わっています。";
constexpr const char* kBasisReferencingKeysLine = "このテーブルを参照する他のテーブルの外部キーが変わっています。";
constexpr const char* kBasisGoneLine = "テーブルがありません。";

}  // namespace

std::string RebuildMarkPrefix(const std::string& schema, const std::string& table) {
  // The schema and table are quoted and the prefix ends with the separator, so a prefix test on a
  // mark text matches only a mark of exactly this table.
  return kMarkHead + QuoteIdent(schema) + "." + QuoteIdent(table) + kMarkFieldSeparator;
}

std::string RebuildMarkText(const std::string& schema, const std::string& table, const std::string& user,
                            const std::string& stage) {
  const TRebuildHolder self = ThisProgram(kHolderRebuild);
  // QString::arg fills the lowest placeholders first: the pair fills %1 and %2, the pid %3, and
  // the last pair %4 and %5, giving e.g. "orv U@host1 pid 4711 start 123 boot ab-cd".
  // MarkProgram's pattern reads this shape back, so the two must change together.
  const std::string program = QString::fromLatin1(kMarkProgram)
                                  .arg(QString::fromStdString(user), QSysInfo::machineHostName())
                                  .arg(self.Pid)
                                  .arg(QString::fromStdString(self.Started), QString::fromStdString(self.Boot))
                                  .toStdString();
  return RebuildMarkPrefix(schema, table) + program + kMarkFieldSeparator + stage;
}

std::string RebuildMarkStatement(const std::string& schema, const std::string& copy, const std::string& text) {
  std::string literal;
  // Each single quote is doubled so the whole text stays one SQL string literal ("a'b" becomes
  // "a''b"). The copy goes in as given, already written as statements write it, while the schema
  // is quoted here.
  for (const char ch : text) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
  return "ALTER TABLE " + QuoteIdent(schema) + "." + copy + " COMMENT '" + literal + "'";
}

namespace {
// Each row holds one part of the text, in Base64 so that no statement
// reader takes any of it for anything but a literal.
constexpr int kDefinitionsPart = 30000;
}  // namespace

std::string DefinitionsTableName(const std::string& copy) {
  // A quoted copy gets the suffix inside its closing quote ("\"x\"" becomes "\"x_DEF\""), so the
  // name keeps its case and characters; an unquoted x becomes x_DEF.
  if (copy.size() >= 2 && copy.front() == '"' && copy.back() == '"')
    return copy.substr(0, copy.size() - 1) + kDefinitionsSuffix + "\"";
  return copy + kDefinitionsSuffix;
}

std::vector<std::string> DefinitionsStatements(const std::string& schema, const std::string& copy,
                                               const std::string& text, const std::string& separator) {
  const std::string table = QuoteIdent(schema) + "." + DefinitionsTableName(copy);
  std::vector<std::string> list{
      "CREATE TABLE " + table + " (SEQ INTEGER NOT NULL, PART VARCHAR(" + std::to_string(kDefinitionsPart) + "))",
      separator};
  const QByteArray encoded = QByteArray::fromStdString(text).toBase64();
  // Each INSERT carries at most kDefinitionsPart Base64 characters, numbered from 1. For example,
  // 65000 encoded characters give rows of 30000, 30000 and 5000; an empty text gives the CREATE
  // alone.
  for (qsizetype at = 0, seq = 1; at < encoded.size(); at += kDefinitionsPart, ++seq) {
    list.push_back("INSERT INTO " + table + " (SEQ, PART) VALUES (" + std::to_string(seq) + ", '" +
                   encoded.mid(at, kDefinitionsPart).toStdString() + "')");
    list.push_back(separator);
  }
  return list;
}

std::optional<std::string> DefinitionsText(const std::vector<std::string>& parts) {
  QByteArray encoded;
  for (const std::string& part : parts) encoded += QByteArray::fromStdString(part);
  const QByteArray::FromBase64Result decoded =
      QByteArray::fromBase64Encoding(encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  // Decoding aborts on any character outside Base64, which yields none. No parts at all also
  // yields none, so a definitions table without rows is not taken as an empty record.
  if (!decoded || encoded.isEmpty()) return std::nullopt;
  return decoded.decoded.toStdString();
}

std::string DefinitionsReadStatement(const std::string& schema, const std::string& copy) {
  // ORDER BY SEQ returns the parts in the order DefinitionsStatements numbered them, which
  // DefinitionsText relies on when it joins them.
  return "SELECT PART FROM " + QuoteIdent(schema) + "." + DefinitionsTableName(copy) + " ORDER BY SEQ";
}

std::string DefinitionsDropStatement(const std::string& schema, const std::string& copy) {
  return "DROP TABLE " + QuoteIdent(schema) + "." + DefinitionsTableName(copy);
}

// Only the head is checked, so a mark on any table, of any stage or program form, counts.
bool IsRebuildMark(const std::string& comment) { return comment.starts_with(kMarkHead); }

bool MarkOfSecondStage(const TRebuildMark& mark) {
  // The stage is the last field of the text, so the separator followed by the second stage's name
  // at the end identifies it.
  return mark.Text.ends_with(kMarkFieldSeparator + std::string(kMarkSecondStage));
}

std::string CatalogueCopyName(const std::string& copy) { return NormalizeSQLName(copy); }

std::string RebuildMarkOffStatement(const std::string& schema, const std::string& copy) {
  return "ALTER TABLE " + QuoteIdent(schema) + "." + copy + " COMMENT OFF";
}

// The first capture is the machine, the second the pid, and the third and fourth are empty for an
// older mark. A pid of digits too long for long long fails toLongLong and gives none.
std::optional<TMarkProgram> MarkProgram(const TRebuildMark& mark) {
  // The program field as RebuildMarkText writes it, between two field
  // separators: "orv <user>@<machine> pid <process> start <ticks> boot
  // <boot>"; an older mark ends after the process.
  static const QRegularExpression kProgram(
      QStringLiteral("\\| orv [^|]*@([^@|]*) pid ([0-9]+)(?: start ([0-9]*) boot ([0-9a-f-]*))? \\|"));
  const QRegularExpressionMatch match = kProgram.match(QString::fromStdString(mark.Text));
  if (!match.hasMatch()) return std::nullopt;
  bool number = false;
  const long long pid = match.captured(2).toLongLong(&number);
  if (!number) return std::nullopt;
  return TMarkProgram{match.captured(1).toStdString(), pid, match.captured(3).toStdString(),
                      match.captured(4).toStdString()};
}

bool MarkProgramEnded(const TRebuildMark& mark) {
  const std::optional<TMarkProgram> program = MarkProgram(mark);
  // A mark from another machine, or one whose program field cannot be read, is never judged ended,
  // because only a process on this machine can be checked.
  return program && program->Host == QSysInfo::machineHostName().toStdString() &&
         !ProcessRuns(program->Pid, program->Started, program->Boot);
}

std::string ForeignMarkText(const std::vector<TRebuildMark>& marks, const std::vector<std::string>& ownCopies,
                            const char* note) {
  // The first mark whose copy no own record names decides the message. Own copies are compared in
  // catalogue form because mark.Copy holds the name as the catalogue keeps it.
  for (const TRebuildMark& mark : marks) {
    const bool own = std::any_of(ownCopies.begin(), ownCopies.end(),
                                 [&](const std::string& copy) { return CatalogueCopyName(copy) == mark.Copy; });
    if (own) continue;
    return kMarkedElsewhere + std::string(kLineBreak) + kMarkedCopyLabel + mark.Copy + kLineBreak +
           kMarkLabel + mark.Text + kLineBreak + kMarkAdvice + kLineBreak + note;
  }
  return {};
}

std::string CopyMarkText(const std::string& schema, const std::string& table, const TRebuildMark& mark,
                         const char* note) {
  return kMarkedCopy + std::string(kLineBreak) + kMarkedCopyLabel + schema + "." + mark.Copy + kLineBreak +
         kRebuiltTableLabel + schema + "." + table + kLineBreak + kMarkLabel + mark.Text + kLineBreak +
         kMarkAdvice + kLineBreak + note;
}

std::vector<std::string> BasisChange(const TTableBasis& then, const std::optional<TTableBasis>& now) {
  // A basis that can no longer be read is reported as the single gone line.
  if (!now) return {kBasisGoneLine};
  // Each differing part adds its own line in a fixed order, so several changes are reported
  // together; an empty result means the two reads agree.
  std::vector<std::string> lines;
  if (now->Code != then.Code) lines.push_back(kBasisCodeLine);
  if (now->Inventory.Columns != then.Inventory.Columns) lines.push_back(kBasisColumnsLine);
  if (now->ColumnCodes != then.ColumnCodes) lines.push_back(kBasisColumnCodesLine);
  if (now->Inventory.Dependents != then.Inventory.Dependents) lines.push_back(kBasisDependentsLine);
  if (now->Storage != then.Storage) lines.push_back(kStorageMoved);
  if (now->Constraints != then.Constraints) lines.push_back(kBasisConstraintsLine);
  if (now->ReferencingKeys != then.ReferencingKeys) lines.push_back(kBasisReferencingKeysLine);
  return lines;
}
