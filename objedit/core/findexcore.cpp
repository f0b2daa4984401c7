/*
 * Holds the plain rules of the index editor. It reads the DEFAULT_INDEX_SIZE values and chooses
 * between CREATE INDEX and a DSO by database level, reduction and remote connection. It writes the
 * CREATE INDEX lines and fills the default storage of a new index. It also decides when a compile
 * drops the index, writes the DROP DSO statement and gives the save file name.
 */
#include "objedit/core/findexcore.h"

#include "app/core/zarur.h"
#include "objedit/core/rstoragecore.h"

namespace {

constexpr size_t kDefIdxSizeCount = 6;
constexpr int kFirstDsoLevel = 10;
constexpr const char* kTemporaryTypes[] = {"TD", "TP"};
constexpr const char* kKilobytes = "KB";
constexpr const char* kDescendingKey = "DESC";

}  // namespace

// Fewer than six comma pieces, or a blank value, leave `sizes` untouched; with seven pieces the
// first six are used.
void ReadDefIdxSize(const std::string& value, TDefIdxSize& sizes) {
  const std::string text = Trim(value);
  if (text.empty()) return;
  const std::vector<std::string> items = CommaPieces(text);
  if (items.size() < kDefIdxSizeCount) return;
  sizes = {items[0], items[1], items[2], items[3], items[4], items[5]};
}

// E.g. level 9 gives true; level 10 gives true only when reduced; level 11 reduced on a local
// connection gives false. IndexCompileCloses differs there, since it counts reduction at any
// level.
bool UsesCreateIndexForm(int level, bool reduced, bool remote) {
  return level < kFirstDsoLevel || (level == kFirstDsoLevel && reduced) || remote;
}

bool IndexCompileCloses(int level, bool reduced, bool remote) {
  return level < kFirstDsoLevel || reduced || remote;
}

// A plain ascending column keeps the column form; a descending column becomes its quoted name plus
// " DESC", and an expression stays as written, with " DESC" when descending. The order is trimmed
// and compared case-sensitively.
TIndexKey IndexKeyOfCatalogue(const std::string& column, const std::string& expression, const std::string& order) {
  const bool descending = Trim(order) == kDescendingKey;
  if (expression.empty() && !descending) return TIndexKey(column);
  return TIndexKey::AsWritten((expression.empty() ? QuoteIdent(column) : expression) +
                              (descending ? std::string(" ") + kDescendingKey : std::string()));
}

std::string IndexKeyShown(const TIndexKey& key) { return key.Written.empty() ? key.Column : key.Written; }

std::vector<std::string> CreateIndexLines(const TCreateIndex& index) {
  std::string keys;
  for (const TIndexKey& key : index.KeyColumns) keys += (keys.empty() ? "" : ", ") + IndexKeyText(key);
  std::vector<std::string> lines{
      "CREATE INDEX " + index.SchemaPrefix + QuoteIdent(index.Table) + "." + QuoteTypedIdent(index.Name),
      "KEY(" + keys + ")"};
  bool temporary = false;
  // Tables of type TD or TP get no ON clause.
  for (const char* type : kTemporaryTypes) temporary = temporary || index.TableType == type;
  if (!temporary && !index.Reduced) lines.push_back("ON " + QuoteIdent(index.Space));
  return lines;
}

// Fills only what is still empty, so the user's entries survive every compile. With an empty index
// name only the page sizes are filled; no DSI or allocation row is added.
void InitIndexStorage(TIndexStorage& storage, const std::string& indexName, const TDefIdxSize& sizes,
                      const std::string& firstSpace) {
  if (storage.DsoName.empty()) storage.DsoName = indexName;
  if (storage.BasePageSize.empty()) storage.BasePageSize = sizes.BasePageSize;
  if (storage.IndexPageSize.empty()) storage.IndexPageSize = sizes.IndexPageSize;
  if (indexName.empty()) return;
  // Expansion is on unless ExpandAllocation is exactly "0"; an empty value counts as expanding.
  const bool expands = sizes.ExpandAllocation != kNoExpansion;
  if (storage.Dsis.empty()) {
    TStorageDsi dsi;
    dsi.Name = indexName;
    if (expands) {
      dsi.Expand = {sizes.ExpandTrigger, kKilobytes};
      dsi.Allocation = {sizes.ExpandAllocation, kKilobytes};
    }
    storage.Dsis.push_back(dsi);
  }
  if (storage.Allocations.empty()) {
    storage.Allocations.push_back({indexName, kAllocBase, firstSpace, sizes.BaseAllocation, kKilobytes});
    storage.Allocations.push_back({indexName, kAllocIndex, firstSpace, sizes.IndexAllocation, kKilobytes});
    // The expansion allocation row carries no size or unit.
    if (expands) storage.Allocations.push_back({indexName, kAllocExpand, firstSpace, "", ""});
  }
}

bool IndexNeedsDrop(const TIndexDropTest& t) {
  return t.IsNew || t.ScriptMode || t.SourcePage || t.StorageChanged || t.TableOwnerChanged || t.TableNameChanged ||
         t.KeysChanged;
}

std::string DropIndexStatement(const std::string& dsoName) { return "DROP DSO " + QuoteIdent(dsoName) + " CASCADE"; }

// The directory is joined directly, so it must already end with its path separator.
std::string IndexSaveFileName(const std::string& fileDir, const std::string& schema, const std::string& name) {
  return fileDir + schema + "." + name + ".sql";
}
