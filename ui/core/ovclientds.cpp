/*
 * A client-side data set over a SQL query. It reads rows on demand into packed record blocks
 * carved from growing memory chunks, and keeps a clamped cursor over them. Edits and inserts go
 * into a field buffer until Post writes them back as a new block. The data set records each
 * record's first original values and each deleted record's neighbour, so ApplyUpdates can send the
 * changes through a resolver and CancelUpdates can restore them. Attached data links are told of
 * every change unless controls are disabled, and the free functions at the end paste, copy and
 * delete selections through the public methods.
 */
#include "ui/core/ovclientds.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <iterator>
#include <utility>
#include <cstdlib>
#include <cstring>

namespace {

const char kNotOpen[] = "データセットが開いていません。";
const char kReadOnly[] = "データセットは読み取り専用のため, 変更できません。";
const char kNoRecordHere[] = "レコードがありません。";
const char kPendingChanges[] = "未反映の変更があるため, 再表示できません。";
// Used in the middle of the message: BadValueText puts the quoted text before it and the field's
// display label after it.
const char kBadValue[] = "は次のフィールドの値として正しくありません: ";
const char kFieldRange[] = "フィールド番号が範囲外です: ";
// Fixed formats used only to check typed text in AcceptsText; no locale or user format takes part.
const char kDateFormat[] = "yyyy-MM-dd";
const char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
const char kDateTimeMsFormat[] = "yyyy-MM-dd HH:mm:ss.zzz";
const char kTimeFormat[] = "HH:mm:ss";

// Fallback widths in characters for DefaultDisplayWidth, used when a number type has no precision
// or the type is a date or time.
constexpr int kDateTimeWidth = 18;
constexpr int kDateWidth = 10;
constexpr int kTimeWidth = 8;
constexpr int kSmallintWidth = 6;
constexpr int kIntegerWidth = 11;
constexpr int kLargeintWidth = 20;
constexpr int kFloatWidth = 22;
constexpr int kUnknownWidth = 20;
// The integer types narrower than the text's own 64-bit reading.
struct TIntegerRange {
  TFieldType Type;
  qlonglong Least, Greatest;
};
// Types absent here (ftLargeint) accept anything that parses as a 64-bit integer; for example
// ftSmallint rejects "40000" and ftWord rejects "-1".
constexpr TIntegerRange kIntegerRanges[] = {
    {TFieldType::ftSmallint, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()},
    {TFieldType::ftInteger, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    {TFieldType::ftWord, 0, std::numeric_limits<std::uint16_t>::max()},
};
constexpr double kDecimalRadix = 10;

bool IsIntegerType(TFieldType type) {
  return type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftWord ||
         type == TFieldType::ftLargeint;
}

bool IsNumberType(TFieldType type) {
  return IsIntegerType(type) || type == TFieldType::ftFloat || type == TFieldType::ftBCD;
}

// Fields whose texts are digits and a few signs, held two characters a
// byte.
bool HoldsPacked(TFieldType type) {
  // Gives one flag per field to packed_, which Open builds and every block read or write passes
  // along.
  return IsNumberType(type) || type == TFieldType::ftDate || type == TFieldType::ftTime ||
         type == TFieldType::ftDateTime;
}

// Whether the text is a value of the field's type that the field can hold
// (a number within its type, an exact number with no more digits before
// its point than it has; digits past its scale are the server's to round);
// empty text is null and always accepted.
bool AcceptsText(const TovField& field, const std::string& text) {
  // Only truly empty text counts as null; "  " is not empty, trims to "" and then fails the
  // numeric parses below.
  if (text.empty()) return true;
  const QString q = QString::fromStdString(text).trimmed();
  if (IsIntegerType(field.DataType)) {
    bool ok = false;
    // toLongLong fails on anything beyond the 64-bit range, so such text is rejected before the
    // table is consulted.
    const qlonglong v = q.toLongLong(&ok);
    if (!ok) return false;
    for (const TIntegerRange& range : kIntegerRanges)
      if (range.Type == field.DataType) return v >= range.Least && v <= range.Greatest;
    // Reached only for ftLargeint, whose range is the parse itself.
    return true;
  }
  if (IsNumberType(field.DataType)) {
    bool ok = false;
    const double v = q.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    // ftFloat and BCD without a declared precision accept any finite number.
    if (field.DataType != TFieldType::ftBCD || field.Precision <= 0) return true;
    // Digits allowed before the point; for example Precision 5 and Scale 2 allow 3, so "0123.456"
    // passes (the leading zero is skipped by 0*) while "1234.5" fails.
    const int whole = field.Precision - std::max(field.Scale, 0);
    // Digits counted as written: a double rounds a wide number's last ones.
    static const QRegularExpression kPlain(QStringLiteral("^[+-]?0*(\\d*)(\\.\\d*)?$"));
    // Digits after the point are not counted here; text the pattern does not match, such as "1e3",
    // falls to the magnitude test, where 1000 is not below 10^3 and is rejected.
    if (const QRegularExpressionMatch m = kPlain.match(q); m.hasMatch()) return m.capturedLength(1) <= whole;
    return std::fabs(v) < std::pow(kDecimalRadix, whole);
  }
  if (field.DataType == TFieldType::ftDate) return QDate::fromString(q, QLatin1String(kDateFormat)).isValid();
  // A datetime field takes a full timestamp with or without milliseconds, or a bare date.
  if (field.DataType == TFieldType::ftDateTime)
    return QDateTime::fromString(q, QLatin1String(kDateTimeFormat)).isValid() ||
           QDateTime::fromString(q, QLatin1String(kDateTimeMsFormat)).isValid() ||
           QDate::fromString(q, QLatin1String(kDateFormat)).isValid();
  if (field.DataType == TFieldType::ftTime) return QTime::fromString(q, QLatin1String(kTimeFormat)).isValid();
  // Strings, memos, blobs and other types are not checked here.
  return true;
}

std::string BadValueText(const TovField& field, const std::string& text) {
  return "'" + text + "' " + kBadValue + field.DisplayLabel;
}

}  // namespace

// IsBlob decides that FieldText and FieldTextAt show bytes as hex and that FieldVariant hands back
// a QByteArray.
bool TovField::IsBlob() const {
  return DataType == TFieldType::ftBlob || DataType == TFieldType::ftBytes || DataType == TFieldType::ftVarBytes ||
         DataType == TFieldType::ftOraBlob;
}

bool TovField::IsMemo() const {
  return DataType == TFieldType::ftMemo || DataType == TFieldType::ftWideMemo || DataType == TFieldType::ftOraClob;
}

bool TovField::IsNumber() const { return IsNumberType(DataType); }

bool TovField::IsString() const {
  return DataType == TFieldType::ftString || DataType == TFieldType::ftWideString;
}

QVariant FieldVariant(const TovField& field, const TFieldValue& value) {
  // Null comes back as an invalid QVariant.
  if (value.Null) return QVariant();
  const QString text = QString::fromStdString(value.Text).trimmed();
  // Integers and floats are read from trimmed text; text Qt cannot parse yields 0. BCD, dates and
  // strings stay untrimmed strings.
  if (IsIntegerType(field.DataType)) return text.toLongLong();
  if (field.DataType == TFieldType::ftFloat) return text.toDouble();
  if (field.IsBlob()) return QByteArray(value.Text.data(), static_cast<qsizetype>(value.Text.size()));
  return QString::fromStdString(value.Text);
}

// Strings take their declared size, at least 1. A number with a precision takes that precision
// plus two, so a BCD of precision 10 is 12 wide. Other numbers fall back to a width by type. Size
// matters only for strings.
int DefaultDisplayWidth(TFieldType type, int size, int precision) {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      return std::max(size, 1);
    case TFieldType::ftDateTime:
      return kDateTimeWidth;
    case TFieldType::ftDate:
      return kDateWidth;
    case TFieldType::ftTime:
      return kTimeWidth;
    default:
      break;
  }
  // A sign and a decimal point beside the digits.
  if (IsNumberType(type) && precision > 0) return precision + 2;
  switch (type) {
    case TFieldType::ftSmallint:
      return kSmallintWidth;
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
      return kIntegerWidth;
    case TFieldType::ftLargeint:
      return kLargeintWidth;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
      return kFloatWidth;
    default:
      return kUnknownWidth;
  }
}

namespace {

using record_block::TValueView;

// Fetched blocks are carved from chunks that start small and double up to
// the largest size, so a one-row result costs a few hundred bytes (a window
// keeps thousands of them, and each page of heap they take is a fault) and
// a large one few allocations; the large ones are TovLargeMemory's huge
// pages.
// Records read between two asks of OnReadProgress: an ask reads the clock,
// which costs more than a record.
constexpr size_t kReadAskRecords = 4096;

constexpr size_t kFirstChunkBytes = 256;
constexpr size_t kChunkDoublings = 14;  // to 4 MiB

// The chunk size doubles with each chunk already made: the first is 256 bytes, the third 1024, and
// from the fifteenth on the cap. A block bigger than that gets a chunk of exactly its own size.
size_t ChunkLength(size_t chunks, size_t needed) {
  return std::max(needed, kFirstChunkBytes << std::min(chunks, kChunkDoublings));
}

}  // namespace

// Returns the null flag and the raw bytes of one field from the record's block, which record_block
// locates through Data and EndWidth.
TValueView TovClientDataSet::TRecord::View(size_t field, size_t count) const {
  return record_block::HeldView(Data, EndWidth, field, count);
}

// A nonzero packed flag tells ReadText the bytes hold two characters each.
TFieldValue TovClientDataSet::TRecord::Value(size_t field, record_block::TPackedFields packed) const {
  const TValueView v = View(field, packed.size());
  return {v.first, record_block::ReadText(v.second, packed[field] != 0)};
}

// Yields one value per packed flag, so packed must have one entry per field.
TRecordValues TovClientDataSet::TRecord::Values(record_block::TPackedFields packed) const {
  TRecordValues values;
  values.reserve(packed.size());
  for (size_t i = 0; i < packed.size(); ++i) values.push_back(Value(i, packed));
  return values;
}

// Kept in deleted_ until ApplyUpdates sends the delete, or CancelUpdates puts the record back
// after After.
struct TovClientDataSet::TDeleted {
  TBookmark Bookmark;
  // The record before it when it was deleted (none at the top).
  std::optional<TBookmark> After;
  TRecordValues Original;
  TRecordValues Current;
};

TovClientDataSet::TovClientDataSet() = default;
TovClientDataSet::~TovClientDataSet() = default;

template <class F>
void TovClientDataSet::Notify(F f) {
  // The link list is copied, so a handler that adds or removes links does not disturb the loop.
  if (disableCount_ > 0) return;
  for (TovDataLink* link : std::vector<TovDataLink*>(links_)) f(*link);
}

// Any open result is closed first. Fields are rebuilt from the query's definitions, with the label
// starting as the column name and a negative size stored as 0.
void TovClientDataSet::Open(TovSQLQuery& query, TovResolver* resolver) {
  Close();
  query.OpenCursor();
  fields_.clear();
  for (const TovFieldDef& def : query.Fields()) {
    TovField f;
    f.Index = static_cast<int>(fields_.size());
    f.FieldName = def.name;
    f.DisplayLabel = def.name;
    f.DataType = def.type;
    f.Size = std::max(def.size, 0);
    f.Precision = def.precision;
    f.Scale = def.scale;
    f.DisplayWidth = DefaultDisplayWidth(def.type, def.size, def.precision);
    f.Alignment = IsNumberType(def.type) ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
    f.BaseSchema = def.baseSchema;
    f.BaseTable = def.baseTable;
    f.BaseColumn = def.baseColumn;
    fields_.push_back(std::move(f));
  }
  packed_.clear();
  for (const TovField& f : fields_) packed_.push_back(HoldsPacked(f.DataType) ? 1 : 0);
  // Writable only as one base table; a column computed or from elsewhere
  // is read-only.
  std::string schema, table;
  // The first field with a base table names the table; a field is writable only if it has a base
  // column in that same schema and table.
  for (const TovField& f : fields_)
    if (!f.BaseTable.empty()) {
      schema = f.BaseSchema;
      table = f.BaseTable;
      break;
    }
  bool oneTable = !table.empty();
  for (TovField& f : fields_) {
    const bool own = !f.BaseColumn.empty() && f.BaseTable == table && f.BaseSchema == schema;
    f.ReadOnly = !own;
  }
  for (const TovField& f : fields_)
    if (!f.BaseTable.empty() && (f.BaseTable != table || f.BaseSchema != schema)) oneTable = false;
  query_ = &query;
  resolver_ = oneTable ? resolver : nullptr;
  allFetched_ = false;
  state_ = TDataSetState::dsBrowse;
  // The first packet: all rows for kAllRecords, otherwise PacketRecords rows, and one row when it
  // is below 1.
  Fetch(PacketRecords == kAllRecords ? SIZE_MAX : static_cast<size_t>(std::max(PacketRecords, 1)));
  SetCurrent(0);
  NotifyActive();
}

void TovClientDataSet::Close() {
  // Closing discards pending changes and the edit buffer without applying them.
  if (!Active()) return;
  ClearRecords();
  deleted_.clear();
  buffer_.clear();
  // Frees the connection of a result not read to its end.
  if (query_) query_->Close();
  query_ = nullptr;
  resolver_ = nullptr;
  state_ = TDataSetState::dsInactive;
  modified_ = false;
  current_ = 0;
  bof_ = eof_ = true;
  NotifyActive();
}

// Case-insensitive and first match wins; -1 when no field has the name. Index equals the field's
// position in fields_.
int TovClientDataSet::FieldIndex(const std::string& name) const {
  for (const TovField& f : fields_)
    if (QString::fromStdString(f.FieldName).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
      return f.Index;
  return -1;
}

// resolver_ is set only by Open for a result from one base table.
bool TovClientDataSet::CanModify() const { return Active() && !ReadOnly && resolver_ != nullptr; }

// Reads at most wanted rows. When stoppable, OnReadProgress is asked before every row after each
// 4096 read (after 4096, 8192, ...), and a false answer ends the read.
void TovClientDataSet::Fetch(size_t wanted, bool stoppable) {
  const size_t count = fields_.size();
  size_t fetched = 0;
  // The row and the fields as locals: a block's bytes are written through
  // a char pointer, which may alias the data set's own members, and read
  // again after every byte.
  const record_block::TPackedFields packed = packed_;
  const platform::SqlTextView* row = nullptr;
  const auto value = [&row](size_t i) {
    const platform::SqlTextView& v = row[i];
    return v ? TValueView(false, *v) : TValueView(true, {});
  };
  // A read that at least doubles the records held has each next chunk, and
  // the record list's next segment, made ahead as one is begun.
  const auto readsOn = [&] { return wanted - fetched > records_.size(); };
  // What the read did not reach goes back as it ends, also on a failure.
  const std::unique_ptr<TovLargeMemory, void (*)(TovLargeMemory*)> dropAhead(
      &memory_, [](TovLargeMemory* memory) { memory->DropAhead(); });
  const auto goesOn = [&] {
    return !stoppable || fetched == 0 || fetched % kReadAskRecords != 0 || OnReadProgress(records_.size());
  };
  while (fetched < wanted && goesOn() && query_ && query_->FetchRowInPlace(row_)) {
    row = row_.data();
    // Bookmarks come from one counter shared with inserted and restored records, so no two records
    // get the same one.
    TRecord& record = records_.push_back(TRecord(nextBookmark_++, TRecord::usUnmodified), readsOn());
    const auto text = record_block::BlockText(packed, value);
    const size_t room = record_block::BlockSize(count, text);
    // Whatever is left of the current chunk when a block does not fit is abandoned; the new chunk
    // is sized for at least this block.
    if (room > chunkFree_) {
      const TChunk& chunk = chunks_.emplace_back(memory_, ChunkLength(chunks_.size(), room));
      chunkNext_ = chunk.Data();
      chunkFree_ = chunk.Length();
      if (readsOn()) memory_.MakeAhead(ChunkLength(chunks_.size(), 0));
    }
    // WriteBlock returns the bytes used, and the chunk cursor moves past them.
    const size_t size = record_block::WriteBlock(chunkNext_, packed, text.second, value);
    record.EndWidth = text.second;
    record.Data = chunkNext_;
    chunkNext_ += size;
    chunkFree_ -= size;
    ++fetched;
  }
  // The result counts as fully read once the query no longer has an open cursor.
  if (!query_ || !query_->CursorOpen()) allFetched_ = true;
  // Read to its end, the result carves no more blocks: the last chunk,
  // made whole ahead of a read that went on, keeps what it holds.
  if (allFetched_ && !chunks_.empty()) {
    TChunk& last = chunks_.back();
    const size_t used = last.Length() - chunkFree_;
    // Shrink may keep more than asked, so the free room is recomputed from the chunk's new length.
    last.Shrink(used);
    chunkFree_ = last.Length() - used;
  }
}

// Edited, inserted and restored records get a heap block owned by own_ under their bookmark.
// Replacing the entry frees the record's previous own block, while fetched records keep pointing
// into the chunks. At least one byte is allocated.
void TovClientDataSet::SetData(TRecord& record, const TRecordValues& values) {
  const auto value = [&values](size_t i) { return TValueView(values[i].Null, values[i].Text); };
  const auto text = record_block::BlockText(packed_, value);
  auto block = std::make_unique_for_overwrite<char[]>(std::max<size_t>(record_block::BlockSize(values.size(), text), 1));
  record_block::WriteBlock(block.get(), packed_, text.second, value);
  record.EndWidth = text.second;
  record.Data = block.get();
  own_[record.Bookmark] = std::move(block);
}

void TovClientDataSet::ClearRecords() {
  // The list's memory goes too, as the chunks' does: a closed set holds none.
  records_.clear();
  chunks_.clear();
  chunkNext_ = nullptr;
  chunkFree_ = 0;
  own_.clear();
  originals_.clear();
  IndexChanged();
}

void TovClientDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError(kNotOpen);
}

void TovClientDataSet::CheckField(int field) const {
  if (field < 0 || field >= FieldCount()) throw EDatabaseError(kFieldRange + std::to_string(field));
}

TovClientDataSet::TRecord& TovClientDataSet::Current() {
  // Throws on an empty set; elsewhere current_ is kept in range by SetCurrent.
  if (records_.empty()) throw EDatabaseError(kNoRecordHere);
  return records_[current_];
}

const TovClientDataSet::TRecord& TovClientDataSet::Current() const {
  if (records_.empty()) throw EDatabaseError(kNoRecordHere);
  return records_[current_];
}

void TovClientDataSet::SetCurrent(size_t index) {
  // Clamps to the last record, for example 15 becomes 9 with ten records, and 0 on an empty set.
  current_ = records_.empty() ? 0 : std::min(index, records_.size() - 1);
}

// Leaving a record posts what was changed and drops an untouched edit or
// insert, so stepping past a new record never writes an empty one.
void TovClientDataSet::CheckBrowse() {
  // Each navigation calls this first, so a pending edit or insert is resolved before the cursor
  // moves.
  CheckActive();
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

void TovClientDataSet::First() {
  // No rows are read; eof_ is set only when nothing is loaded.
  CheckBrowse();
  SetCurrent(0);
  bof_ = true;
  eof_ = records_.empty();
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

bool TovClientDataSet::ReadToEnd() {
  CheckActive();
  // Stoppable only when OnReadProgress is set; false means the user stopped the read.
  Fetch(SIZE_MAX, OnReadProgress != nullptr);
  return allFetched_;
}

void TovClientDataSet::Last() {
  CheckBrowse();
  ReadToEnd();
  SetCurrent(records_.empty() ? 0 : records_.size() - 1);
  // A read stopped short is not at the end: the next step reads on.
  eof_ = allFetched_;
  bof_ = records_.empty();
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

// Moves forward, fetching enough for the target plus one packet. For example, at 5 with 8 held,
// moving 10 asks for 15 - 8 + 1 + PacketRecords rows. A target still out of reach sets eof_ and
// lands on the last record; moving back past the first sets bof_ and lands on 0. The distance
// actually moved is returned, for example -2 when moving -5 from 2, and 0 when stepping past the
// last record.
int TovClientDataSet::MoveBy(int distance) {
  CheckBrowse();
  bof_ = eof_ = false;
  const size_t from = current_;
  if (distance > 0) {
    const size_t want = current_ + static_cast<size_t>(distance);
    if (want >= records_.size() && !allFetched_)
      Fetch(want - records_.size() + 1 + static_cast<size_t>(std::max(PacketRecords, 0)));
    if (records_.empty() || want >= records_.size()) eof_ = true;
  } else if (distance < 0 && static_cast<size_t>(-distance) > current_) {
    bof_ = true;
  }
  const long long target = static_cast<long long>(current_) + distance;
  SetCurrent(static_cast<size_t>(std::max<long long>(target, 0)));
  const int moved = static_cast<int>(static_cast<long long>(current_) - static_cast<long long>(from));
  if (moved != 0) Notify([moved](TovDataLink& l) { l.DataSetScrolled(moved); });
  return moved;
}

// Record numbers are 1-based; numbers below 1 mean the first, and numbers past the end land on the
// last record loaded.
void TovClientDataSet::SetRecNo(int number) {
  CheckBrowse();
  if (number < 1) number = 1;
  if (static_cast<size_t>(number) > records_.size()) Fetch(static_cast<size_t>(number) - records_.size());
  SetCurrent(static_cast<size_t>(number - 1));
  bof_ = eof_ = false;
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

int TovClientDataSet::RecordCount() {
  CheckActive();
  // Counting reads the whole result first.
  FetchAll();
  return static_cast<int>(records_.size());
}

// Only loaded records count for IsEmpty and LoadedCount; RecNo is 1-based and 0 when empty.
bool TovClientDataSet::IsEmpty() const { return records_.empty(); }

size_t TovClientDataSet::LoadedCount() const { return records_.size(); }

int TovClientDataSet::RecNo() const { return records_.empty() ? 0 : static_cast<int>(current_) + 1; }

void TovClientDataSet::FetchUpTo(size_t count) {
  // count is a total, so holding 100 and asking for 150 fetches 50 more.
  if (Active() && count > records_.size() && !allFetched_) Fetch(count - records_.size());
}

std::string TovClientDataSet::FieldTextAt(size_t index, int field) const {
  // The current record goes through FieldText so an open edit buffer shows; other records are read
  // from their stored block, and at throws past the loaded ones.
  if (index == current_) return FieldText(field);
  CheckField(field);
  const TFieldValue v = records_.at(index).Value(static_cast<size_t>(field), packed_);
  return fields_[static_cast<size_t>(field)].IsBlob() ? HexOfBytes(v.Text) : v.Text;
}

TBookmark TovClientDataSet::BookmarkAt(size_t index) const { return records_.at(index).Bookmark; }

bool TovClientDataSet::IsNullAt(size_t index, int field) const {
  if (index == current_) return IsNull(field);
  CheckField(field);
  return records_.at(index).View(static_cast<size_t>(field), fields_.size()).first;
}

TovField& TovClientDataSet::FieldDef(int field) {
  CheckField(field);
  return fields_[static_cast<size_t>(field)];
}

TBookmark TovClientDataSet::Bookmark() const { return Current().Bookmark; }

// The bookmark map is built lazily when empty and cleared by IndexChanged after any reordering. A
// bookmark not loaded gives SIZE_MAX.
size_t TovClientDataSet::PositionOf(TBookmark bookmark) const {
  if (positions_.empty())
    for (size_t i = 0; i < records_.size(); ++i) positions_.emplace(records_[i].Bookmark, i);
  const auto at = positions_.find(bookmark);
  return at == positions_.end() ? SIZE_MAX : at->second;
}

bool TovClientDataSet::BookmarkValid(TBookmark bookmark) const { return PositionOf(bookmark) != SIZE_MAX; }

void TovClientDataSet::GotoBookmark(TBookmark bookmark) {
  CheckBrowse();
  const size_t at = PositionOf(bookmark);
  if (at == SIZE_MAX) throw EDatabaseError(kNoRecordHere);
  SetCurrent(at);
  bof_ = eof_ = false;
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

int TovClientDataSet::CompareBookmarks(TBookmark a, TBookmark b) const {
  // Unknown bookmarks sort after all loaded ones, and two unknown ones compare equal.
  const size_t pa = PositionOf(a), pb = PositionOf(b);
  return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// The pointer points into buffer_ and is valid only until the buffer changes.
const TFieldValue* TovClientDataSet::BufferValue(int field) const {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    return &buffer_[static_cast<size_t>(field)];
  return nullptr;
}

TFieldValue TovClientDataSet::CurrentValue(int field) const {
  CheckActive();
  CheckField(field);
  if (const TFieldValue* v = BufferValue(field)) return *v;
  if (records_.empty()) return {};
  // Outside an edit, the stored block of the current record is read.
  return Current().Value(static_cast<size_t>(field), packed_);
}

bool TovClientDataSet::IsNull(int field) const { return CurrentValue(field).Null; }

std::string TovClientDataSet::AsString(int field) const { return CurrentValue(field).Text; }

std::string TovClientDataSet::FieldText(int field) const {
  const TFieldValue v = CurrentValue(field);
  return fields_[static_cast<size_t>(field)].IsBlob() ? HexOfBytes(v.Text) : v.Text;
}

QVariant TovClientDataSet::Value(int field) const {
  const TFieldValue v = CurrentValue(field);
  return FieldVariant(fields_[static_cast<size_t>(field)], v);
}

std::optional<std::string> TovClientDataSet::FieldTextError(int field, const std::string& text) const {
  CheckField(field);
  const TovField& f = fields_[static_cast<size_t>(field)];
  // nullopt when the text is acceptable, otherwise a message naming the text and the field.
  if (AcceptsText(f, text)) return std::nullopt;
  return BadValueText(f, text);
}

void TovClientDataSet::SetFieldText(int field, const std::string& text) {
  // Text is checked before anything else, so invalid text changes no state. From browse, Edit is
  // started next, which may throw or append on an empty set. A read-only field then throws with
  // the edit already begun and nothing modified. Empty text is stored as null.
  if (const std::optional<std::string> error = FieldTextError(field, text)) throw EDatabaseError(*error);
  const TovField& f = fields_[static_cast<size_t>(field)];
  if (state_ == TDataSetState::dsBrowse) Edit();
  if (f.ReadOnly) throw EDatabaseError(kReadOnly);
  buffer_[static_cast<size_t>(field)] = {text.empty(), text};
  modified_ = true;
  Notify([field](TovDataLink& l) { l.RecordChanged(field); });
}

void TovClientDataSet::SetNull(int field) { SetFieldText(field, std::string()); }

void TovClientDataSet::Edit() {
  CheckActive();
  // Calling it while already editing or inserting does nothing; an empty set appends instead.
  if (state_ != TDataSetState::dsBrowse) return;
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  if (records_.empty()) {
    Append();
    return;
  }
  buffer_ = Current().Values(packed_);
  modified_ = false;
  state_ = TDataSetState::dsEdit;
  Notify([](TovDataLink& l) { l.EditingChanged(); });
}

// A record with all fields null is placed at the position at, with its own block, and Cancel
// removes it again if nothing is posted.
void TovClientDataSet::StartInsert(size_t at) {
  CheckBrowse();
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  TRecord record(nextBookmark_++, TRecord::usInserted);
  buffer_.assign(fields_.size(), TFieldValue{});
  SetData(record, buffer_);
  records_.insert(at, record);
  IndexChanged();
  current_ = at;
  bof_ = eof_ = false;
  modified_ = false;
  state_ = TDataSetState::dsInsert;
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

// Inserts before the current record; Append reads the whole result first, so the new record
// follows the last row.
void TovClientDataSet::Insert() { StartInsert(records_.empty() ? 0 : current_); }

void TovClientDataSet::Append() {
  CheckBrowse();
  FetchAll();
  StartInsert(records_.size());
}

void TovClientDataSet::Post() {
  CheckActive();
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  TRecord& record = Current();
  // Only the first modification saves the record's values to originals_. A record already modified
  // keeps its earliest original, and an inserted record stays usInserted.
  if (state_ == TDataSetState::dsEdit && modified_ && record.Status == TRecord::usUnmodified) {
    originals_[record.Bookmark] = record.Values(packed_);
    record.Status = TRecord::usModified;
  }
  SetData(record, buffer_);
  buffer_.clear();
  modified_ = false;
  state_ = TDataSetState::dsBrowse;
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

// Cancelling an insert removes the placeholder record and its block, and re-clamping moves the
// cursor back if it was the last record. Cancelling an edit only drops the buffer, since the
// stored block was never touched.
void TovClientDataSet::Cancel() {
  CheckActive();
  if (state_ == TDataSetState::dsInsert) {
    own_.erase(records_[current_].Bookmark);
    records_.erase(current_);
    IndexChanged();
    SetCurrent(current_);
  }
  buffer_.clear();
  modified_ = false;
  state_ = TDataSetState::dsBrowse;
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

void TovClientDataSet::ForgetRecord(TRecord& record, const TRecord* after) {
  // Inserted records never reached the server, so they are dropped. Others go to deleted_ with
  // their original (from originals_ if modified, else their current values) and the record before
  // them.
  if (record.Status != TRecord::usInserted) {
    TDeleted gone;
    gone.Bookmark = record.Bookmark;
    if (after) gone.After = static_cast<TBookmark>(after->Bookmark);
    gone.Current = record.Values(packed_);
    const auto original = originals_.find(record.Bookmark);
    gone.Original = original != originals_.end() ? std::move(original->second) : gone.Current;
    if (original != originals_.end()) originals_.erase(original);
    deleted_.push_back(std::move(gone));
  }
  own_.erase(record.Bookmark);
}

// Deletes the records with the given bookmarks, skipping unknown and repeated ones; positions are
// read before any record is erased.
void TovClientDataSet::DeleteRecords(const std::vector<TBookmark>& bookmarks) {
  CheckBrowse();
  if (bookmarks.empty()) return;
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  // before[k] leads, through records already gone, to the nearest record
  // still present in front of record k (k = 0: none); paths are halved.
  const size_t count = records_.size();
  std::vector<size_t> before(count + 1);
  for (size_t k = 0; k <= count; ++k) before[k] = k;
  const auto present = [&before](size_t k) {
    while (before[k] != k) {
      before[k] = before[before[k]];
      k = before[k];
    }
    return k;
  };
  std::vector<bool> gone(count, false);
  size_t last = current_;
  for (const TBookmark bookmark : bookmarks) {
    const size_t at = PositionOf(bookmark);
    if (at == SIZE_MAX || gone[at]) continue;
    // For example, of records 0 to 4, delete 2 then 3. For 2, present(2) is 2, so its predecessor
    // is record 1, and before[3] becomes 2. For 3, present(3) follows 3 to 2, so its predecessor
    // is still record 1.
    const size_t previous = present(at);
    ForgetRecord(records_[at], previous > 0 ? &records_[previous - 1] : nullptr);
    gone[at] = true;
    before[at + 1] = at;
    last = at;
  }
  // The current record is where the last one deleted stood.
  const auto removedBefore = static_cast<size_t>(std::count(gone.begin(), gone.begin() + static_cast<std::ptrdiff_t>(last), true));
  size_t index = 0;
  records_.erase_if([&](const TRecord&) { return gone[index++]; });
  IndexChanged();
  SetCurrent(last - removedBefore);
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

void TovClientDataSet::Delete() {
  CheckActive();
  // Deleting during an insert only cancels the placeholder; an edit is discarded first, so the
  // stored values are what gets deleted.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (state_ == TDataSetState::dsEdit) Cancel();
  if (!CanModify()) throw EDatabaseError(kReadOnly);
  ForgetRecord(Current(), current_ > 0 ? &records_[current_ - 1] : nullptr);
  records_.erase(current_);
  IndexChanged();
  SetCurrent(current_);
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

// The record being inserted counts only once posted, and an edited record only once a Post has
// marked it modified.
int TovClientDataSet::ChangeCount() const {
  int count = static_cast<int>(deleted_.size());
  for (size_t i = 0; i < records_.size(); ++i) {
    const bool beingInserted = state_ == TDataSetState::dsInsert && i == current_;
    if (records_[i].Status != TRecord::usUnmodified && !beingInserted) ++count;
  }
  return count;
}

// Only EDatabaseError is caught and recorded as a failure; any other exception leaves the pass.
bool TovClientDataSet::ApplyOne(TUpdateKind kind, const TRecordValues& original, const TRecordValues& current,
                                std::vector<TUpdateFailure>& failures) {
  try {
    if (!resolver_) throw EDatabaseError(kReadOnly);
    resolver_->ApplyUpdate(kind, fields_, original, current);
    // What follows the change (its commit) failing fails the change.
    if (AfterUpdateRecord) AfterUpdateRecord(kind);
  } catch (const EDatabaseError& e) {
    failures.push_back({kind, e.what()});
    if (OnUpdateError) OnUpdateError(kind, e.what());
    return false;
  }
  return true;
}

// Deletes go first, then inserts and modifications in record order. Changes that succeed are
// forgotten, and failed ones stay for a later pass. Before each change, tooMany stops the pass if
// a read or progress handler stopped it, or once failures exceed maxErrors; for example 0 stops at
// the first failure, and a negative value never stops. A stopped read leaves everything pending
// and returns 0.
int TovClientDataSet::ApplyUpdates(int maxErrors) {
  CheckBrowse();
  const int total = ChangeCount();
  // With nothing to write the rest stays unread: each step through a large
  // result applies, and would read it to its end.
  if (total == 0) return 0;
  // The changes go through the same connection, which many drivers serve
  // only once the open result has been read to its end; Esc during that
  // read stops the pass before its first change.
  bool stopped = !ReadToEnd();
  std::vector<TUpdateFailure> failures;
  int done = 0;
  const auto tooMany = [&] {
    stopped = stopped || (OnApplyProgress && !OnApplyProgress(done++, total));
    return stopped || (maxErrors >= 0 && static_cast<int>(failures.size()) > maxErrors);
  };
  for (auto it = deleted_.begin(); it != deleted_.end() && !tooMany();) {
    if (ApplyOne(TUpdateKind::ukDelete, it->Original, it->Current, failures)) {
      it = deleted_.erase(it);
    } else {
      ++it;
    }
  }
  const size_t count = fields_.size();
  for (size_t i = 0; i < records_.size(); ++i) {
    TRecord& record = records_[i];
    if (record.Status == TRecord::usUnmodified) continue;
    if (tooMany()) break;
    const TRecordValues current = record.Values(packed_);
    const bool inserted = record.Status == TRecord::usInserted;
    const TRecordValues original = inserted ? TRecordValues(count) : originals_.at(record.Bookmark);
    if (ApplyOne(inserted ? TUpdateKind::ukInsert : TUpdateKind::ukModify, original, current, failures)) {
      record.Status = TRecord::usUnmodified;
      originals_.erase(record.Bookmark);
    }
  }
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
  // Reconciled once the pass is over: a handler may cancel the changes and
  // read the records again, which the pass walks.
  if (OnReconcileError)
    for (const TUpdateFailure& failure : failures) OnReconcileError(failure.Kind, failure.Message);
  return static_cast<int>(failures.size());
}

// Inserted records are dropped, and modified ones take back their first original values.
void TovClientDataSet::CancelUpdates() {
  CheckActive();
  if (state_ != TDataSetState::dsBrowse) Cancel();
  records_.erase_if([this](const TRecord& r) {
    if (r.Status != TRecord::usInserted) return false;
    own_.erase(r.Bookmark);
    return true;
  });
  for (size_t i = 0; i < records_.size(); ++i)
    if (TRecord& record = records_[i]; record.Status == TRecord::usModified) {
      SetData(record, originals_.at(record.Bookmark));
      record.Status = TRecord::usUnmodified;
    }
  originals_.clear();
  // The latest deletion first, so each finds the record it followed.
  for (auto it = deleted_.rbegin(); it != deleted_.rend(); ++it) {
    // The index is rebuilt every time, since each insertion shifts positions. For example, with A
    // B C, deleting B then C records both as after A. C goes back after A first, then B after A,
    // giving A B C. A missing predecessor puts the record at the end, and none puts it at the top.
    IndexChanged();
    const size_t after = it->After ? PositionOf(*it->After) : SIZE_MAX;
    const size_t at = it->After && after != SIZE_MAX ? after + 1 : (it->After ? records_.size() : 0);
    // Restored records keep their old bookmark, so bookmarks held elsewhere find them again.
    TRecord record(it->Bookmark, TRecord::usUnmodified);
    SetData(record, it->Original);
    records_.insert(at, record);
  }
  deleted_.clear();
  IndexChanged();
  SetCurrent(current_);
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

void TovClientDataSet::Refresh() {
  CheckBrowse();
  // Rereads the query from the start, at least as far as the old position or one packet, then
  // re-clamps the cursor.
  if (ChangeCount() > 0) throw EDatabaseError(kPendingChanges);
  const size_t keep = current_;
  ClearRecords();
  query_->OpenCursor();
  allFetched_ = false;
  Fetch(PacketRecords == kAllRecords ? SIZE_MAX : std::max(keep + 1, static_cast<size_t>(std::max(PacketRecords, 1))));
  SetCurrent(keep);
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

void TovClientDataSet::DisableControls() { ++disableCount_; }

// Opened or closed while the controls were disabled, the links learn it
// when they are enabled again: their fields may have changed.
void TovClientDataSet::NotifyActive() {
  // The flag is left set while notices are suppressed and cleared once they are delivered, so
  // EnableControls knows to send ActiveChanged instead of DataSetChanged.
  activeChanged_ = disableCount_ > 0;
  Notify([this](TovDataLink& l) { l.ActiveChanged(Active()); });
}

void TovClientDataSet::EnableControls() {
  // An extra enable at zero is ignored; only the call that brings the count to zero notifies.
  if (disableCount_ == 0 || --disableCount_ > 0) return;
  if (activeChanged_) return NotifyActive();
  Notify([](TovDataLink& l) { l.DataSetChanged(); });
}

// Duplicates are not checked on adding; removing erases every occurrence.
void TovClientDataSet::AddDataLink(TovDataLink* link) { links_.push_back(link); }

void TovClientDataSet::RemoveDataLink(TovDataLink* link) { std::erase(links_, link); }

// Fills records from pasted lines, starting with an insert at the current record. Values go to
// fields by position: extra values are ignored and read-only fields skipped. The insert left open
// after the last line is never modified, so the next navigation cancels it.
void PasteRecords(TovClientDataSet& data, std::string_view text) {
  const TovControlsOff off(data);
  data.Insert();
  for (const std::vector<std::string>& line : ParsePasteText(text)) {
    const size_t count = std::min(line.size(), static_cast<size_t>(data.FieldCount()));
    for (size_t i = 0; i < count; ++i) {
      const TovField& f = data.Fields()[i];
      if (f.ReadOnly) continue;
      // Binary values travel as hexadecimal, as the grids show and copy them.
      const std::optional<std::string> bytes = f.IsBlob() ? BytesOfHex(line[i]) : std::optional<std::string>(line[i]);
      if (!bytes) throw EDatabaseError(BadValueText(f, line[i]));
      data.SetFieldText(f.Index, *bytes);
    }
    // The next record goes after this one, so the lines keep their order.
    data.Post();
    // At the last record MoveBy returns 0 and a new record is appended; otherwise the insert goes
    // before the next record, that is, right after the one just posted.
    if (data.MoveBy(1) == 0) {
      data.Append();
    } else {
      data.Insert();
    }
  }
}

// Collects the text of the visible listed fields from each selected record, keyed by column
// position; negative field entries are skipped and Ora blob or clob fields copy as empty text. The
// starting record is restored whether the walk succeeds or throws.
std::string SelectedRecordsText(TovClientDataSet& data, const TBookmarkList& selected, const std::vector<int>& fields,
                                const TCopyRange& range) {
  const TovControlsOff off(data);
  const TBookmark saved = data.Bookmark();
  std::vector<std::vector<TCopyField>> records;
  try {
    for (const TBookmark bookmark : selected.Items()) {
      data.GotoBookmark(bookmark);
      std::vector<TCopyField>& record = records.emplace_back();
      for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] < 0) continue;
        const TovField& f = data.Fields().at(static_cast<size_t>(fields[i]));
        if (!f.Visible) continue;
        const bool empty = f.DataType == TFieldType::ftOraBlob || f.DataType == TFieldType::ftOraClob;
        record.push_back({static_cast<int>(i), empty ? std::string() : data.FieldText(f.Index)});
      }
    }
  } catch (...) {
    data.GotoBookmark(saved);
    throw;
  }
  data.GotoBookmark(saved);
  return CopyText(records, range);
}

void DeleteSelectedRecords(TovClientDataSet& data, TBookmarkList& selected) {
  const TovControlsOff off(data);
  // The last selected first, as the user's deletions of one record each would go.
  const std::vector<TBookmark> bookmarks(selected.Items().rbegin(), selected.Items().rend());
  // DeleteRecords puts the cursor where the last of these, the first selected, stood; the
  // selection is then cleared.
  data.DeleteRecords(bookmarks);
  selected.Clear();
}
