/*
 * Unloads a DSI's table to delimited text files and loads such files back into it, working only
 * with text (-t). Unload selects the rows, with an optional WHERE taken from a -f file, renders
 * each field with Field and splits the rows evenly over one or more outputs. Load splits each
 * input line with SplitFields according to -p, -l and -e. It inserts each row inside one
 * transaction after the catalogue's length checks, and counts failures against the -r limit.
 * Errors become a failure report prefixed with the tool's name instead of escaping.
 */
#include "standin/symfoware/tools/loader.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/cataloguereads.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/lengthcheck.h"

namespace symfoware::tools {

namespace {

constexpr QChar kDefaultDelimiter = ',';
constexpr QChar kDoubleQuote = '"';
constexpr QChar kSingleQuote = '\'';
// Values of -l that turn quoting off; the second also keeps the blanks around unquoted fields.
constexpr char kNoQuote[] = "NONE";
constexpr char kNoQuoteKeepBlanks[] = "NONE_VALIDSPACE";
// The -r count that puts no limit on failures.
constexpr char kAllErrors[] = "ALL";


// Without -t, the tool fails; the message says output for rdbunl and input for any other tool.
void RequireText(const ToolArguments& args, const std::string& tool) {
  if (!args.Has("-t"))
    throw std::runtime_error(tool == "rdbunl" ? "バイナリ形式の出力はスタンドインにありません"
                                              : "バイナリ形式の入力はスタンドインにありません");
}

// NULL becomes an unquoted empty field and numbers stay unquoted. Any other value is quoted, with
// inner quotes doubled, so ab"c becomes "ab""c". This matches SplitFields, where an unquoted empty
// field is NULL and "" is an empty string.
QString Field(const QVariant& value) {
  if (value.isNull()) return {};
  const int type = value.typeId();
  if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double) return value.toString();
  QString text = value.toString();
  return kDoubleQuote + text.replace(kDoubleQuote, QString(2, kDoubleQuote)) + kDoubleQuote;
}

// Replaces the file's contents; each line is written as UTF-8 ending in CRLF.
void WriteLines(const std::string& path, const QStringList& lines) {
  QFile file(Q(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("出力先に書き込めません: " + path);
  for (const QString& line : lines) file.write((line + "\r\n").toUtf8());
}

// ---- reading the text format ----

struct TextFormat {
  QChar delimiter = kDefaultDelimiter;
  // A null QChar means fields are never quoted.
  QChar quote = kDoubleQuote;  // null: none
  // Keeps the blanks around unquoted fields instead of trimming them.
  bool keepBlanks = false;
  // Set by -e: a line may end with one delimiter after its last field.
  bool delimiterAfterLast = false;
};

// The fields of a line; an unquoted empty field is NULL.
std::vector<QVariant> SplitFields(const QString& line, const TextFormat& f) {
  std::vector<QVariant> fields;
  QString current;
  bool quoted = false;
  bool wasQuoted = false;
  const auto finish = [&] {
    if (wasQuoted)
      fields.emplace_back(current);
    else {
      const QString text = f.keepBlanks ? current : current.trimmed();
      fields.push_back(text.isEmpty() ? QVariant() : QVariant(text));
    }
    current.clear();
    wasQuoted = false;
  };
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    // Inside quotes, a doubled quote adds one quote, and delimiters are ordinary characters.
    if (quoted) {
      if (c == f.quote && i + 1 < line.size() && line[i + 1] == f.quote) {
        current += c;
        ++i;
      } else if (c == f.quote) {
        quoted = false;
      } else {
        current += c;
      }
    } else if (!f.quote.isNull() && c == f.quote && current.trimmed().isEmpty()) {
      // A quote opens only when the field so far is blank, and the blanks before it are discarded;
      // a quote in the middle of a field is kept as text.
      quoted = wasQuoted = true;
      current.clear();
    } else if (c == f.delimiter) {
      finish();
    } else {
      // Text after a closing quote is added to the field as it is, and the field counts as quoted.
      current += c;
    }
  }
  finish();
  return fields;
}

}  // namespace

Report Unload(const ToolArguments& args, const std::vector<LocalDatabase>& databases) {
  try {
    RequireText(args, "rdbunl");
    const DsiTable dsi = FindDsiTable(databases, args.Value("-i"));
    std::vector<std::string> outputs;
    QString condition;
    // In a -f file, the first meaningful line names the output and the remaining lines, joined
    // with spaces, form the WHERE condition.
    if (args.Has("-f")) {
      const std::vector<std::string> lines = MeaningfulLines(args.Value("-f"));
      if (lines.empty()) throw std::runtime_error("条件指定ファイルに出力先がありません");
      outputs.push_back(DumpPath(lines.front()));
      for (size_t i = 1; i < lines.size(); ++i) condition += (condition.isEmpty() ? "" : " ") + Q(lines[i]);
    } else if (args.Has("-v")) {
      // In a -v file, every meaningful line names an output, and the rows are divided among them.
      for (const std::string& line : MeaningfulLines(args.Value("-v"))) outputs.push_back(DumpPath(line));
      if (outputs.empty()) throw std::runtime_error("分割指定ファイルに出力先がありません");
    } else if (!args.bare.empty()) {
      outputs.push_back(args.bare.front());
    } else {
      throw std::runtime_error("出力先を指定してください");
    }
    SqliteFolder folder(dsi.database->folder);
    QSqlQuery q(folder.Database());
    const QString where = condition.isEmpty() ? QString() : " WHERE " + condition;
    if (!q.exec(Q("SELECT * FROM " + dsi.Qualified()) + where))
      throw std::runtime_error("表を読み込めません: " + q.lastError().text().toStdString());
    QStringList rows;
    while (q.next()) {
      QStringList fields;
      bool hasNull = false;
      for (int i = 0; i < q.record().count(); ++i) {
        hasNull = hasNull || q.value(i).isNull();
        fields << Field(q.value(i));
      }
      // With -n, a row holding any NULL is skipped and is not counted.
      if (hasNull && args.Has("-n")) continue;
      rows << fields.join(kDefaultDelimiter);
    }
    // Each output gets at most the rounded-up share. For example, 10 rows over 3 outputs gives 4,
    // 4 and 2. With no rows, every output is still written, empty.
    const qsizetype run = (rows.size() + static_cast<qsizetype>(outputs.size()) - 1) /
                          std::max<qsizetype>(1, static_cast<qsizetype>(outputs.size()));
    for (size_t i = 0; i < outputs.size(); ++i)
      WriteLines(outputs[i], rows.mid(static_cast<qsizetype>(i) * run, run));
    // The count is of rows written, after any skipped by -n.
    return {{"rdbunl: " + std::to_string(rows.size()) + " 件のデータを出力しました"}, true};
  } catch (const std::exception& e) {
    return Failure(std::string("rdbunl: ") + e.what());
  }
}

Report Load(const ToolArguments& args, const std::vector<LocalDatabase>& databases) {
  try {
    RequireText(args, "rdbsaloader");
    const DsiTable dsi = FindDsiTable(databases, args.Value("-i"));
    if (args.bare.empty()) throw std::runtime_error("入力ファイルを指定してください");
    TextFormat format;
    // Only the first character of -p is used.
    if (args.Has("-p")) format.delimiter = Q(args.Value("-p")).front();
    if (args.Has("-l")) {
      const std::string quote = args.Value("-l");
      // Any other -l value supplies its first character as the quote.
      format.quote = quote == kNoQuote || quote == kNoQuoteKeepBlanks ? QChar() : Q(quote).front();
      format.keepBlanks = quote == kNoQuoteKeepBlanks;
    }
    format.delimiterAfterLast = args.Has("-e");
    // "-r COUNT,FILE": the rows that fail go to FILE; at COUNT failures the
    // load stops.
    long long limit = 0;
    std::string errorFile;
    if (args.Has("-r")) {
      const QString value = Q(args.Value("-r"));
      const qsizetype comma = value.indexOf(',');
      const QString count = value.left(comma).trimmed();
      // For example, "5,err.txt" allows up to 4 failures and writes them to err.txt. "ALL" becomes
      // -1, which never stops the load.
      limit = count == kAllErrors ? -1 : count.toLongLong();
      // Without a comma, left() keeps the whole text as the count and no error file is written;
      // the file name is not trimmed.
      errorFile = comma < 0 ? std::string() : value.mid(comma + 1).toStdString();
    }
    QFile input(Q(args.bare.front()));
    if (!input.open(QIODevice::ReadOnly)) throw std::runtime_error("入力ファイルを読み込めません: " + args.bare.front());
    // Lines are split at LF only; a CR left at the end of a line is removed in the loop below.
    QStringList lines = QString::fromUtf8(input.readAll()).split('\n');
    SqliteFolder folder(dsi.database->folder);
    QSqlDatabase& db = folder.Database();
    QSqlQuery columns(db);
    // A query returning no rows gives the table's column count, which fixes the width of the
    // INSERT.
    if (!columns.exec(Q("SELECT * FROM " + dsi.Qualified() + " LIMIT 0")))
      throw std::runtime_error("表を読み込めません: " + dsi.table);
    const int width = columns.record().count();
    QStringList markers;
    for (int i = 0; i < width; ++i) markers << "?";
    const std::string insert = "INSERT INTO " + dsi.Qualified() + " VALUES (" +
                               markers.join(", ").toStdString() + ")";
    // Each row passes its columns' checks as a session's INSERT does, and
    // keeps its values as the columns keep them: a row the table's types
    // refuse is a row that failed.
    TCatalogueReads reads(db, dsi.database->folder, [](QSqlDatabase&) {});
    TLengthChecks checks(db, reads);
    checks.BeforePrepare(insert, {}, [&insert]() -> const std::string& { return insert; }, true, 0, 0);
    QStringList failed;
    long long added = 0;
    // Every insert belongs to one transaction, so stopping at the limit discards the rows already
    // added as well.
    db.transaction();
    for (QString line : lines) {
      if (line.endsWith('\r')) line.chop(1);
      // Blank lines are neither loaded nor counted as failures.
      if (line.trimmed().isEmpty()) continue;
      std::vector<QVariant> fields = SplitFields(line, format);
      // With -e, a trailing delimiter yields one extra NULL field; it is dropped only when the
      // line has exactly one field more than the table.
      if (format.delimiterAfterLast && static_cast<int>(fields.size()) == width + 1 && fields.back().isNull())
        fields.pop_back();
      try {
        // A line with the wrong number of fields is recorded as a failure like a refused insert.
        if (static_cast<int>(fields.size()) != width)
          throw std::runtime_error("項目の数が表の列の数と違います");
        Run(db, insert, fields);
        ++added;
      } catch (const std::exception&) {
        failed << line;
        if (limit == 0 || (limit > 0 && failed.size() >= limit)) {
          db.rollback();
          // The error file receives every failed line, including the one that reached the limit.
          if (!errorFile.empty()) WriteLines(errorFile, failed);
          return Failure("rdbsaloader: " + std::to_string(failed.size()) + " 件のエラーのため中断しました: " +
                      line.toStdString());
        }
      }
    }
    // Reached only when the limit was never hit. With an error file named, it is rewritten even
    // when no row failed, which leaves it empty.
    db.commit();
    if (!errorFile.empty()) WriteLines(errorFile, failed);
    Report report{{"rdbsaloader: " + std::to_string(added) + " 件のデータを追加しました"}, true};
    if (!failed.isEmpty()) report.lines.push_back("rdbsaloader: " + std::to_string(failed.size()) + " 件のエラーがありました");
    return report;
  } catch (const std::exception& e) {
    return Failure(std::string("rdbsaloader: ") + e.what());
  }
}

}  // namespace symfoware::tools
