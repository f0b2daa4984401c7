/*
 * Validates the input of the unload and load dialogs and turns it into rdbunl and rdbsaloader
 * command lines. Each Check function returns the first missing or invalid field, with its message
 * and the field to focus, or nothing when the input passes. Each Command function expects input
 * that has already passed its check. It appends options in a fixed order, quoting names and paths
 * through the platform layer, and names the table as "<data source>.<DSI>".
 */
#include "admin/core/floadercore.h"

#include <QString>

#include "admin/core/admincore.h"
#include "platform/process.h"

namespace {

constexpr int kLeastErrorCount = 1;
constexpr char kAllErrors[] = "ALL";
constexpr char kLoaderSingleQuote[] = "'";

// Text of only spaces counts as blank, so "  " fails a check the same way as a missing name.
bool Blank(const std::string& text) { return Trimmed(text).empty(); }

// Binary-defined and any unknown format add no option, so the tool's default format applies.
std::string DataFormatOption(int dataFormat) {
  if (dataFormat == ldText) return " -t";
  if (dataFormat == ldBinaryValid) return " -o";
  return "";
}

}  // namespace

bool UnloadWritesOutFile(int outFormat) { return outFormat == ufStandard; }
bool IsTextFormat(int dataFormat) { return dataFormat == ldText; }
bool IsBinaryFormat(int dataFormat) { return dataFormat == ldBinaryValid || dataFormat == ldBinaryDefined; }

// Checks run in order and the first failure wins, so an empty output file is reported before an
// empty DSI.
std::optional<TLoaderError> CheckUnloadInput(const TUnloadInput& in) {
  if (Blank(in.OutFile)) return TLoaderError{"出力先ファイル名を入力して下さい。", lfOutFile};
  if (Blank(in.Dsi)) return TLoaderError{"出力する表のDSI名を入力して下さい。", lfOutDsi};
  return std::nullopt;
}

std::optional<TLoaderError> CheckLoadInput(const TLoadInput& in) {
  if (Blank(in.InFile)) return TLoaderError{"入力ファイル名を入力して下さい。", lfInFile};
  // A blank count is allowed because LoadCommand then passes ALL. Only a non-blank count is
  // parsed.
  if (in.Error && !Blank(in.ErrRec)) {
    bool number = false;
    // The number is parsed from the trimmed text, so " 5 " passes while "5a" or "0" fail.
    const int count = QString::fromStdString(in.ErrRec).trimmed().toInt(&number);
    if (!number || count < kLeastErrorCount)
      return TLoaderError{"中段までのエラー件数は1以上の値を入れてください。", lfErrRec};
  }
  if (in.Error && Blank(in.ErrFile)) return TLoaderError{"エラー出力ファイル名を入力して下さい。", lfErrFile};
  return std::nullopt;
}

std::string UnloadCommand(const TUnloadInput& in) {
  std::string command = "rdbunl -i " + platform::QuoteArgument(in.DataSource + "." + in.Dsi) + DataFormatOption(in.DataFormat);
  if (in.NoNullRows) command += " -n";
  // The condition and split formats write through a control file after -f or -v. Any other format
  // gets just a space here.
  if (in.OutFormat == ufCondition)
    command += " -f ";
  else if (in.OutFormat == ufSplit)
    command += " -v ";
  else
    command += " ";
  // The standard format names OutFile. A format outside the three names no file, leaving a
  // trailing space.
  if (UnloadWritesOutFile(in.OutFormat))
    command += platform::QuotePathArgument(in.OutFile);
  else if (in.OutFormat == ufCondition || in.OutFormat == ufSplit)
    command += platform::QuotePathArgument(in.CtrlFile);
  return command;
}

std::string LoadCommand(const TLoadInput& in) {
  // Built by appending: GCC 12 misjudges "literal" + std::string here.
  std::string command = "rdbsaloader -ma -i ";
  command += platform::QuoteArgument(in.DataSource + "." + in.Dsi);
  // A ratio equal to the default is dropped, so -f appears only for a changed ratio.
  const std::string ratio = in.IdxMisiyo == kDefaultIdxMisiyo ? std::string() : in.IdxMisiyo;
  if (!Blank(ratio)) command.append(" -f ").append(platform::QuoteArgument(Trimmed(ratio)));
  command += DataFormatOption(in.DataFormat);
  // NullRows is honoured only for the binary formats.
  if (IsBinaryFormat(in.DataFormat) && in.NullRows) command += " -n";
  if (IsTextFormat(in.DataFormat)) {
    if (in.DelimiterAfterLast) command += " -e";
    if (!Blank(in.Delimiter)) command.append(" -p ").append(platform::QuoteArgument(in.Delimiter));
    if (in.Quote == lqSingle) command.append(" -l ").append(platform::QuoteArgument(kLoaderSingleQuote));
    if (in.Quote == lqNoneValidSpace || in.Quote == lqNoneAtAll) command.append(" -l ").append(kLoaderQuoteItems[in.Quote]);
  }
  if (in.Error) {
    // -r takes "<count>,<error file>". For example, a blank count with error file e.log gives " -r
    // ALL," followed by the quoted path.
    command.append(" -r ").append(Blank(in.ErrRec) ? std::string(kAllErrors) : Trimmed(in.ErrRec));
    command.append(",").append(platform::QuotePathArgument(in.ErrFile));
  }
  // The input file always comes last, after every option.
  return command.append(" ").append(platform::QuotePathArgument(in.InFile));
}
