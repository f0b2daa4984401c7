/*
 * Works out the script output dialog's state without its widgets: which controls are enabled, the
 * target path as stored, and the single-script file proposed in a folder. It also maintains the
 * "<data source>=<table>" name-table lines, which StoreScriptOption updates while copying the
 * shown options over the stored ones.
 */
#include "sqlwork/core/fsoptioncore.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/core/fobjcmdcore.h"
#include "app/core/ovlinebreak.h"
#include "app/core/zarur.h"

namespace {
constexpr char kFolderEnd = '/';
constexpr char kEntrySeparator = '=';
constexpr char kSchemaSeparator = '.';

// Only the part before the first "=" is compared, upper-cased on both sides; a line without "="
// never matches and is left alone.
bool IsEntryOf(const std::string& entry, const std::string& dataSource) {
  const size_t equals = entry.find(kEntrySeparator);
  return equals != std::string::npos && UpperCase(entry.substr(0, equals)) == UpperCase(dataSource);
}
}  // namespace

TScriptOptionEnabling ScriptOptionEnabling(const TScriptOptionInput& in) {
  TScriptOptionEnabling out;
  out.SubDir = !in.OneScript;
  out.NameTable = !in.OneScript && in.HasConnection;
  out.NameTableButton = !in.NameTableEmpty && in.HasConnection;
  out.InsertMode = in.Insert;
  out.GrantMode = in.Grant;
  return out;
}

std::optional<std::string> ScriptTargetError(const std::string& text) {
  if (Trim(text).empty()) return kNoScriptTarget;
  return std::nullopt;
}

// A one-script target, and a folder that already ends in "/", keep their blanks. Any other target
// is trimmed and given the "/": "out " becomes "out/".
std::string StoredScriptTarget(const std::string& text, bool oneScript) {
  if (oneScript || (!text.empty() && text.back() == kFolderEnd)) return text;
  return Trim(text) + kFolderEnd;
}

std::optional<std::string> OneScriptFileIn(const std::string& target, const std::string& dataSource) {
  std::string folder = Trim(target);
  std::error_code error;
  // A failed directory check reports through `error` and counts as no folder, so this check does
  // not throw.
  if (folder.empty() || (folder.back() != kFolderEnd && !std::filesystem::is_directory(folder, error)))
    return std::nullopt;
  if (folder.back() != kFolderEnd) folder += kFolderEnd;
  return folder + SafePathPart(dataSource.empty() ? kOneScriptName : dataSource) + kScriptExtension;
}

std::string OneScriptFolderQuestion(const std::string& folder, const std::string& file) {
  return "出力先 " + folder + " はフォルダです。スクリプトを一つにまとめる場合は、出力先にファイル名を指定して下さい。" +
         kLineBreak + file + " に出力しますか？";
}

void SetNameTableFor(std::vector<std::string>& nameTable, const std::string& dataSource, const std::string& table) {
  // An empty table starts as kept, so every matching line is erased. Example: {"a=x","B=y","A=z"}
  // with data source "A" and table "t" gives {"A=t","B=y"}.
  bool kept = table.empty();
  for (auto it = nameTable.begin(); it != nameTable.end();) {
    if (!IsEntryOf(*it, dataSource)) {
      ++it;
    } else if (!kept) {
      *it = dataSource + kEntrySeparator + table;
      kept = true;
      ++it;
    } else {
      it = nameTable.erase(it);
    }
  }
  if (!kept) nameTable.push_back(dataSource + kEntrySeparator + table);
}

std::string NameTableSchemaPart(const std::string& entry) {
  const size_t dot = entry.find(kSchemaSeparator);
  return dot == std::string::npos ? std::string() : entry.substr(0, dot);
}

std::string NameTableCheckSQL(const std::string& table) {
  if (!ValidNameTable(table)) throw std::runtime_error(kInvalidNameTable);
  return "SELECT DB_NAME, SCHEMA_NAME,  OBJECT_NAME, OBJECT_TYPE, SCRIPT_NAME FROM " + table;
}

void StoreScriptOption(TScriptOption& stored, const TScriptOption& shown, const std::string& nameTable,
                       const std::optional<std::string>& dataSource) {
  // Copied before `stored` is overwritten, because `shown` brings its own NameTable.
  std::vector<std::string> names = stored.NameTable;
  if (dataSource) SetNameTableFor(names, *dataSource, nameTable);
  stored = shown;
  stored.Path = StoredScriptTarget(shown.Path, shown.OneScript);
  stored.NameTable = std::move(names);
}
