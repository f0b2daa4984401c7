// ovclientds: the client data set the data grids show: the records of one
// query held in memory, fetched in packets, with browse, edit and insert
// states and a cache of changes that ApplyUpdates writes through a
// resolver. Each record is one compact byte block (ovrecordblock.h), so a
// large result costs less than its text.
#pragma once

#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/odsql.h"
#include "ui/core/ovdbgridcore.h"
#include "ui/core/ovlargememory.h"
#include "ui/core/ovrecordblock.h"
#include "ui/core/ovrecordlist.h"

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// One field of the data set.
struct TovField {
  int Index = 0;
  std::string FieldName;
  std::string DisplayLabel;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;
  // Digits of an exact number, and of them after the point; -1 unknown.
  int Precision = -1;
  int Scale = -1;
  int DisplayWidth = 0;
  bool Visible = true;
  bool ReadOnly = false;
  TAlignment Alignment = TAlignment::taLeftJustify;
  std::string BaseSchema;
  std::string BaseTable;
  std::string BaseColumn;

  bool IsBlob() const;
  bool IsMemo() const;
  bool IsString() const;
  // An integer, floating or exact number.
  bool IsNumber() const;
  // Usable to find a record again by its original value.
  bool Comparable() const { return !IsBlob() && !IsMemo(); }
};

// A value of a record: its text (raw bytes for binary fields) or null.
struct TFieldValue {
  bool Null = true;
  std::string Text;
  bool operator==(const TFieldValue&) const = default;
};
using TRecordValues = std::vector<TFieldValue>;

// The value as the database takes it: integers and floating numbers as
// numbers, binary fields as bytes, null as a null, others as text.
QVariant FieldVariant(const TovField& field, const TFieldValue& value);

// Display width of a field from its type and size.
int DefaultDisplayWidth(TFieldType type, int size, int precision);

// A grid's link to the data set. The data set calls these while its
// controls are enabled.
class TovDataLink {
 public:
  virtual ~TovDataLink() = default;
  virtual void ActiveChanged(bool active) = 0;
  virtual void DataSetChanged() = 0;
  virtual void DataSetScrolled(int distance) = 0;
  virtual void EditingChanged() = 0;
  // A field's value changed; -1 for the whole record.
  virtual void RecordChanged(int field) = 0;
};

// Writes one cached change; raises EDatabaseError when it cannot.
class TovResolver {
 public:
  virtual ~TovResolver() = default;
  virtual void ApplyUpdate(TUpdateKind kind, const std::vector<TovField>& fields, const TRecordValues& original,
                           const TRecordValues& current) = 0;
};

class TovClientDataSet {
 public:
  TovClientDataSet();
  ~TovClientDataSet();
  TovClientDataSet(const TovClientDataSet&) = delete;
  TovClientDataSet& operator=(const TovClientDataSet&) = delete;

  // Records fetched at a time; -1 fetches everything on open.
  static constexpr int kAllRecords = -1;
  static constexpr int kDefaultPacketRecords = 100;
  int PacketRecords = kDefaultPacketRecords;
  bool ReadOnly = false;

  // Hooks of the result frame: after a change was written, when writing
  // it failed (the message), and when the failure is to be reconciled.
  // Runs after each change is written; a database error it raises is the
  // change's failure.
  std::function<void(TUpdateKind)> AfterUpdateRecord;
  std::function<void(TUpdateKind, const std::string&)> OnUpdateError;
  std::function<void(TUpdateKind, const std::string&)> OnReconcileError;
  // Asked before each change ApplyUpdates writes (done of total); false
  // stops the pass there, what was not written staying pending.
  std::function<bool(int done, int total)> OnApplyProgress;
  // Asked now and then while Last reads the result to its end, with the
  // records held; false stops the read there: the records read stay, the
  // last of them current, and the rest is read when next asked for.
  std::function<bool(size_t held)> OnReadProgress;

  // Runs the query (owned by the caller) and reads its records in packets
  // as they are needed; the resolver writes the changes, none makes the
  // data set read-only.
  void Open(TovSQLQuery& query, TovResolver* resolver);
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }

  const std::vector<TovField>& Fields() const { return fields_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  int FieldIndex(const std::string& name) const;
  bool CanModify() const;

  // Navigation. Moving posts a pending edit or insert first.
  void First();
  void Last();
  // Moves by distance records (fetching as needed); the distance moved.
  int MoveBy(int distance);
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const;
  // 1-based number of the current record, 0 when empty.
  int RecNo() const;
  void SetRecNo(int number);
  // Fetches every record.
  int RecordCount();
  // Reads the result to its end, asking OnReadProgress as Last does; false
  // when the read stopped short.
  bool ReadToEnd();
  bool AllFetched() const { return allFetched_; }

  // Records held so far; FetchUpTo reads more, up to count records.
  size_t LoadedCount() const;
  void FetchUpTo(size_t count);
  // The display text and bookmark of a held record by its 0-based index,
  // without making it current (the current one shows its edit buffer).
  std::string FieldTextAt(size_t index, int field) const;
  TBookmark BookmarkAt(size_t index) const;
  bool IsNullAt(size_t index, int field) const;
  // A field whose display settings (label, width, alignment, read-only)
  // the grids change.
  TovField& FieldDef(int field);

  TBookmark Bookmark() const;
  bool BookmarkValid(TBookmark bookmark) const;
  void GotoBookmark(TBookmark bookmark);
  int CompareBookmarks(TBookmark a, TBookmark b) const;

  // Values of the current record (the edit buffer while editing).
  bool IsNull(int field) const;
  // Text as displayed: binary fields as hexadecimal.
  std::string FieldText(int field) const;
  // The value's text as held (binary fields their bytes).
  std::string AsString(int field) const;
  QVariant Value(int field) const;
  // The field's message when the text is no value the field can take
  // (not of its type, or a number outside it); nothing when it can.
  std::optional<std::string> FieldTextError(int field, const std::string& text) const;
  // Checks the text as FieldTextError does (raising its message) and puts
  // it into the edit buffer (empty text is null); puts the data set into
  // edit state first.
  void SetFieldText(int field, const std::string& text);
  void SetNull(int field);

  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Deletes the records in the order given, as Delete one after the other
  // would, in one pass over the records; bookmarks of no record are skipped.
  void DeleteRecords(const std::vector<TBookmark>& bookmarks);
  // A field was set since the edit or insert began.
  bool Modified() const { return modified_; }

  // Cached changes.
  int ChangeCount() const;
  // Writes the cached changes, the result read to its end first as
  // ReadToEnd reads it (none read when nothing is cached); stops after more
  // than maxErrors failures (-1: no limit), or where the read or
  // OnApplyProgress stopped. Changes not written stay cached. The number of
  // failures.
  int ApplyUpdates(int maxErrors);
  void CancelUpdates();
  // Reads the records again; cached changes must be applied or cancelled.
  void Refresh();

  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  void AddDataLink(TovDataLink* link);
  void RemoveDataLink(TovDataLink* link);

 private:
  // A record: its bookmark, its cache status, the width of its block's
  // field ends and its block. Sixteen bytes, so a million records cost
  // little beside their texts.
  struct TRecord {
    enum TStatus : std::uint8_t { usUnmodified, usModified, usInserted };
    std::uint64_t Bookmark : 60;
    std::uint64_t Status : 2;
    std::uint64_t EndWidth : 2;  // ends of 1, 2 or 4 bytes (0, 1, 2)
    const char* Data = nullptr;

    TRecord(TBookmark bookmark, TStatus status) : Bookmark(bookmark), Status(status), EndWidth(0) {}
    // Field `field` of `count`: null or not, and its bytes as held.
    record_block::TValueView View(size_t field, size_t count) const;
    TFieldValue Value(size_t field, record_block::TPackedFields packed) const;
    TRecordValues Values(record_block::TPackedFields packed) const;
  };
  // The chunks fetched records' blocks are carved from take their memory
  // from the data set's TovLargeMemory, as the record list does.
  class TChunk {
   public:
    TChunk(TovLargeMemory& memory, size_t length) : length_(length), data_(memory.Allocate(length_)) {}
    ~TChunk() { TovLargeMemory::Free(data_, length_); }
    TChunk(TChunk&& other) noexcept : length_(other.length_), data_(std::exchange(other.data_, nullptr)) {}
    TChunk& operator=(TChunk&&) = delete;
    char* Data() const { return data_; }
    size_t Length() const { return length_; }
    // Keeps at least the first `used` bytes, giving back what it can of
    // the rest.
    void Shrink(size_t used) { length_ = TovLargeMemory::Shrink(data_, length_, used); }

   private:
    size_t length_ = 0;
    char* data_ = nullptr;
  };
  struct TDeleted;

  // Reads up to `wanted` records; `stoppable` asks OnReadProgress between
  // them.
  void Fetch(size_t wanted, bool stoppable = false);
  // Gives the record a block of its own holding the values.
  void SetData(TRecord& record, const TRecordValues& values);
  void ClearRecords();
  void FetchAll() { Fetch(SIZE_MAX); }
  // A record leaving the set: unless inserted here, its deletion is kept to
  // be written, with the record it followed (`after`, none at the top).
  void ForgetRecord(TRecord& record, const TRecord* after);
  TRecord& Current();
  const TRecord& Current() const;
  const TFieldValue* BufferValue(int field) const;
  TFieldValue CurrentValue(int field) const;
  void CheckActive() const;
  void CheckBrowse();
  void CheckField(int field) const;
  void StartInsert(size_t at);
  void IndexChanged() { positions_.clear(); }
  size_t PositionOf(TBookmark bookmark) const;
  void SetCurrent(size_t index);
  template <class F>
  void Notify(F f);
  void NotifyActive();
  struct TUpdateFailure {
    TUpdateKind Kind;
    std::string Message;
  };
  bool ApplyOne(TUpdateKind kind, const TRecordValues& original, const TRecordValues& current,
                std::vector<TUpdateFailure>& failures);

  std::vector<TovField> fields_;
  // Per field, whether its values are held two characters a byte.
  std::vector<std::uint8_t> packed_;
  TovSQLQuery* query_ = nullptr;
  TovResolver* resolver_ = nullptr;
  TDataSetState state_ = TDataSetState::dsInactive;
  // Before the records and chunks, which give their memory back to it.
  TovLargeMemory memory_;
  TovRecordList<TRecord> records_{memory_};
  // Fetched records' blocks, carved from large chunks; a record the
  // program wrote has a block of its own, and a changed one its original
  // values, both by bookmark.
  std::vector<TChunk> chunks_;
  char* chunkNext_ = nullptr;
  size_t chunkFree_ = 0;
  std::unordered_map<TBookmark, std::unique_ptr<char[]>> own_;
  std::unordered_map<TBookmark, TRecordValues> originals_;
  std::vector<platform::SqlTextView> row_;
  std::vector<TDeleted> deleted_;
  size_t current_ = 0;
  bool bof_ = true;
  bool eof_ = true;
  bool allFetched_ = false;
  TBookmark nextBookmark_ = 0;
  TRecordValues buffer_;
  bool modified_ = false;
  int disableCount_ = 0;
  bool activeChanged_ = false;
  std::vector<TovDataLink*> links_;
  mutable std::unordered_map<TBookmark, size_t> positions_;
};

// Disables the data set's controls for its lifetime.
class TovControlsOff {
 public:
  explicit TovControlsOff(TovClientDataSet& data) : data_(data) { data_.DisableControls(); }
  ~TovControlsOff() { data_.EnableControls(); }
  TovControlsOff(const TovControlsOff&) = delete;
  TovControlsOff& operator=(const TovControlsOff&) = delete;

 private:
  TovClientDataSet& data_;
};

// The grids' record operations on the data set.
// Pastes lines of cells as new records: each line fills the fields by
// their position in the field list (read-only fields and surplus cells are
// skipped; a binary field takes hexadecimal), the records keep the order of
// the lines, and an empty new record is left in insert state after the
// last. A value a field rejects stops the paste there; the records before
// it stay.
void PasteRecords(TovClientDataSet& data, std::string_view text);

// The clipboard text of the selected records (CopyText) read from the data
// set: the fields are those at the positions given, in that order (the
// grid's), and the range counts in that list; binary values as
// hexadecimal, so they survive the clipboard's text. The current record
// stays.
std::string SelectedRecordsText(TovClientDataSet& data, const TBookmarkList& selected, const std::vector<int>& fields,
                                const TCopyRange& range);

// Deletes the selected records from the last to the first, removing each
// from the list as it goes.
void DeleteSelectedRecords(TovClientDataSet& data, TBookmarkList& selected);
