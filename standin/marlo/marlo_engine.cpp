/*
 * Answers client request packets, each named by a function string, from in-memory tables, and
 * returns encoded reply bodies. answer dispatches on the function name and reads every field
 * through request_view, which bounds-checks each read and yields 0 or an empty string outside the
 * packet. prepare and describe build SQLDA-style description parts, execute runs INSERT and DELETE
 * over table rows, and open, fetch and close drive cursors. The engine keeps per-section prepared
 * statements, extended statement and cursor names, open cursors keyed by section and cursor name,
 * fetch descriptions and list sizes, and a snapshot of the tables taken before the transaction's
 * first change so ROLLBACK can restore it. CONNECT should come first, since it sets the mark that
 * encode puts on every later reply.
 */
#include "marlo_engine.h"

#include <string.h>

#include <algorithm>

#include "marlo_array.h"
#include "marlo_reconnect.h"
#include "marlo_values.h"

namespace marlo {

namespace {

// Statement request: body fields and header slots.
constexpr uint32_t kBody = 52;
// Header fields are read at these absolute packet offsets, except the text offset's value, which
// counts from kBody.
constexpr uint32_t kReqcode = 56;
constexpr uint32_t kSection = 60;
constexpr uint32_t kTextOffset = 72;
constexpr uint32_t kName1Offset = 80;
constexpr uint32_t kOutCount = 88;
constexpr uint32_t kStmtSection = 94;
constexpr uint32_t kHoldByte = 97;
// What a description request asks to be told beyond the descriptions:
// column names when its describe kind is 'S', the per-column values when
// the caller registered an area for them; a PREPARE says it per list in
// its descriptor bits, with each list's sqln (none: 0xFFFF).
constexpr uint32_t kDescribeKind = 67;
constexpr uint8_t kNamesAsked = 'S';
constexpr uint32_t kPerColumnAsked = 96;
constexpr uint32_t kSecondSqln = 112;
constexpr uint32_t kFirstSqln = 114;
constexpr uint32_t kDescriptorBits = 117;
constexpr uint16_t kNoSqlda = 0xFFFF;
constexpr uint8_t kBitFirstPerColumn = 0x40;
constexpr uint8_t kBitSecondPerColumn = 0x04;
constexpr uint8_t kBitFirstNames = 0x10;
constexpr uint8_t kBitSecondNames = 0x01;
// From this level a PREPARE body carries its own sqln per list and descriptor bits; below it both
// lists are asked for alike with unlimited room.
constexpr uint32_t kLevelLongBody = 15;
constexpr uint32_t kPartSqln = 12;
constexpr uint32_t kPartHead = 16;
// The room used when a request gives no sqln: description then always has room for every column,
// and names and per_column keep every entry.
constexpr uint32_t kUnlimited = UINT32_MAX;
constexpr uint32_t kKeepByte = 108;
constexpr uint32_t kStmtFlags = 109;
// Statement flags of a FETCH of a cursor in the client's statement list:
// it carries the OPEN that the client completed itself.
constexpr uint8_t kFlagCarriedOpen = 0x02;
// ... and that it keeps the list: the end of the rows closes the cursor,
// whose CLOSE the client then completes itself.
constexpr uint8_t kFlagListed = 0x04;
// ... and of a PREPARE: its SET-variables byte was 'Y'.
constexpr uint8_t kFlagSetVariables = 0x01;
constexpr uint32_t kSlotSecondSqlda = 2;
constexpr uint32_t kConnectNullData = 241;
constexpr uint8_t kYes = 'Y';
constexpr uint32_t kArrayRows = 110;
constexpr size_t kRowsErrd = 2;  // sqlerrd[2]: the rows a FETCH returned
constexpr uint32_t kSlotTable = 20;
constexpr uint32_t kSlotFirstSqlda = 0;
constexpr uint32_t kSlotExtension = 5;
constexpr uint32_t kLevelArrayRows = 18;
constexpr uint32_t kLevelExtension = 13;
constexpr uint32_t kLevelArrayCounts = 20;
constexpr uint32_t kLevelCharsets = 24;
constexpr uint32_t kLevelStandardState = 26;
constexpr uint16_t kExtTypeOwner = 2;
constexpr uint16_t kExtTypeName = 3;
constexpr uint16_t kExtStatementName = 7;
constexpr uint16_t kExtCursorName = 8;
constexpr uint32_t kExtNameLength = 6;
constexpr uint32_t kExtNameHead = 8;
// Caps the walk of a chain of extension elements at 64 links, whatever distances the packet gives.
constexpr int kMaxElements = 64;

// Description part and name entries.
constexpr uint32_t kDescEntry = 16;
// A fixed name entry is a u16 length plus at most 30 name bytes, 2 + 30 = 32 bytes in all.
constexpr uint32_t kNameRoom = 30;
constexpr uint32_t kNameEntry = 32;
constexpr uint32_t kCharsetHead = 32;
// Each character-set name entry is 64 bytes, and put_name writes the name into its second 32
// bytes.
constexpr uint32_t kCharsetName = 64;
constexpr uint32_t kTypeOwnerRoom = 8;

// PREPARE directory, relative to its own start.
enum : uint32_t {
  // Keys handed to part_builder::add for the PREPARE reply's directory, whose size the builder is
  // given as kPrepDirectory.
  kPrepInDesc = 4,
  kPrepInNames = 8,
  kPrepTypeNames = 12,
  kPrepInPerColumn = 16,
  kPrepOutDesc = 20,
  kPrepOutNames = 24,
  kPrepOutPerColumn = 32,
  kPrepInCharset = 36,
  kPrepOutCharset = 40,
  kPrepDirectory = 44,
};

// Extension part, relative to its own start.
constexpr uint32_t kExtTypeNames = 12;
constexpr uint32_t kExtArrayCounts = 28;
constexpr uint32_t kExtDirectory = 52;

// The connection information of a CONNECT reply.
constexpr uint32_t kInfoSize = 40;
constexpr uint32_t kInfoVersion = 2;
constexpr uint32_t kInfoLevel = 24;
constexpr uint32_t kInfoStandardState = 36;
// Offsets inside the 40-byte info part of a CONNECT reply; the pid goes at kConnectInfoPid, from
// the header.
constexpr uint32_t kInfoStatisticsArea = 28;
constexpr size_t kVersionSize = 10;

// The server information request's item and the 512 bytes it answers.
constexpr uint32_t kInfoItem = 56;
constexpr uint32_t kInfoItemServer = 1;
constexpr size_t kServerInfoSize = 512;
// The server information reply is zero-filled except for two code-set bytes at 24 and the two
// configured bytes at 26 and 27.
constexpr size_t kServerInfoCodeSet = 24;
constexpr size_t kServerInfoByte26 = 26;
constexpr size_t kServerInfoByte27 = 27;

// Statement kinds that PREPARE reports in sqlerrd[4]; a cursor
// specification is one of those the client's statement list keeps.
constexpr uint16_t kKindSelect = 0x4000;
constexpr uint16_t kKindInsert = 0x1100;
constexpr uint16_t kKindDelete = 0x1300;
constexpr uint8_t kStatusArrayInsert = 0x01;

// The server's own messages.
constexpr int32_t kSqlSyntax = -104;
// Each is passed to error, which also builds the message number from it.
constexpr int32_t kSqlNoTable = -204;
constexpr int32_t kSqlNoColumn = -205;
constexpr int32_t kSqlVariables = -313;
constexpr int32_t kSqlBadValue = -404;
constexpr int32_t kSqlNotNull = -407;
constexpr int32_t kSqlNoCursor = -501;
constexpr int32_t kSqlOpenCursor = -502;
// The no-more-rows code, set with SQLSTATE "02000" when a FETCH runs out of rows or a DELETE
// removes none.
constexpr int32_t kSqlNotFound = 100;
constexpr char kFetchFn[] = "p_f_sqa_cfetch";
constexpr int32_t kSqlNotPrepared = -514;
constexpr int32_t kSqlNeedsCursor = -515;

// The warning bits of values cut to their variables: sqlwarn0, and
// sqlwarn1 for character data.
constexpr uint8_t kWarnAny = 0x80;
constexpr uint8_t kWarnCut = 0x40;

// A reply of values cut to their variables warns as a server does.
void warn_if_cut(bool cut, reply* r) {
  // The SQLSTATE changes only when sqlcode is 0, so a FETCH that both cuts values and ends its
  // rows keeps "02000" while still getting the warning bits.
  if (!cut) return;
  r->warnings[0] |= kWarnAny | kWarnCut;
  if (r->sqlcode == 0) r->sqlstate = "01000";
}

// Writes a u16 length then the name cut to room bytes, e.g. a 40-byte name with room 30 writes
// length 30 and 30 bytes. The caller must provide 2 + room bytes; nothing is padded here, so
// callers zero their buffers first.
void put_name(uint8_t* entry, const byte_order& o, const std::string& name, uint32_t room) {
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(name.size()), room);
  o.put16(entry, static_cast<uint16_t>(n));
  memcpy(entry + 2, name.data(), n);
}

// Sized to exactly 2 + the written length, so packed entries follow one another with no padding.
std::vector<uint8_t> packed_name(const byte_order& o, const std::string& name, uint32_t room) {
  std::vector<uint8_t> b(2 + std::min<size_t>(name.size(), room), 0);
  put_name(b.data(), o, name, room);
  return b;
}


}  // namespace

// What a request asks to be told of one list of columns: the list's
// room (the caller's sqln), its names, its per-column values.
struct engine::list_wanted {
  // False only for a PREPARE list whose sqln is 0xFFFF; add_list then adds nothing for that list.
  bool present = true;
  uint32_t room = kUnlimited;
  bool names = false;
  bool per_column = false;
};

// Holds a reference to the packet, so it must not outlive the vector answer was given.
struct engine::request_view {
  const std::vector<uint8_t>& p;
  byte_order o;
  uint32_t level;

  // Checks at first so that size - at cannot wrap; e.g. size 100, at 98, n 4 gives 4 <= 2, false.
  bool has(uint64_t at, uint64_t n) const { return at <= p.size() && n <= p.size() - at; }
  uint32_t u32(uint32_t at) const { return has(at, 4) ? o.u32(p.data() + at) : 0; }
  uint16_t u16(uint32_t at) const { return has(at, 2) ? o.u16(p.data() + at) : 0; }
  uint8_t byte(uint32_t at) const { return has(at, 1) ? p[at] : 0; }
  // Slots are u32 values from offset 20, four bytes apart: slot 5 (the extension) is read at 40.
  uint32_t slot(uint32_t i) const { return u32(kSlotTable + 4 * i); }
  uint16_t section() const { return u16(kSection); }
  // The cursor a request names: its section and its first name.
  std::pair<uint16_t, std::string> cursor() const {
    // The name offset is absolute in the packet; 0 means no name, and the name ends at a zero byte
    // or at the packet's end.
    const uint32_t at = u32(kName1Offset);
    std::string name;
    for (uint32_t i = at; at != 0 && has(i, 1) && p[i] != 0; ++i) name += static_cast<char>(p[i]);
    return {section(), name};
  }
  // The four raw bytes at kReqcode, compared as a string such as "DISR"; a packet too short for
  // them gives an empty code.
  std::string reqcode() const { return has(kReqcode, 4) ? std::string(p.begin() + kReqcode, p.begin() + kReqcode + 4) : ""; }
  uint16_t rows() const {
    // Below level 18, and for array counts of 0 or 1, a request always covers one row; e.g. an
    // array count of 5 at level 18 gives 5.
    const uint16_t r = level >= kLevelArrayRows ? u16(kArrayRows) : 0;
    return r >= 2 ? r : 1;
  }
  // The SQL text field, or empty when the request carries none.
  std::string text() const {
    // The text offset counts from kBody, and the text has a u32 length before it: offset 100 puts
    // the length at 152 and the text at 156. A length running past the packet gives empty text.
    const uint32_t off = u32(kTextOffset);
    if (off == 0) return "";
    const uint64_t at = static_cast<uint64_t>(kBody) + off;
    if (!has(at, 4)) return "";
    const uint32_t n = o.u32(p.data() + at);
    if (!has(at + 4, n)) return "";
    return std::string(p.begin() + static_cast<long>(at) + 4, p.begin() + static_cast<long>(at) + 4 + n);
  }
  // The name that extension element `kind` carries (u16 length, name).
  std::string element(uint16_t kind) const {
    // Elements chain from slot 5: kind at +0, distance to the next at +2, name length at +4, name
    // at +6. The walk stops at a distance of 0 or after kMaxElements.
    uint32_t at = slot(kSlotExtension);
    for (int i = 0; at != 0 && i < kMaxElements && has(at, 6); ++i) {
      const uint16_t distance = u16(at + 2);
      if (u16(at) == kind) {
        const uint16_t n = u16(at + 4);
        return has(at + 6, n) ? std::string(p.begin() + at + 6, p.begin() + at + 6 + n) : "";
      }
      if (distance == 0) break;
      at += distance;
    }
    return "";
  }
  // An extended statement (7) or cursor (8) name: 'G', a reserved byte,
  // u16 length, name.
  std::string extended(uint16_t kind) const {
    // The same chain as element, but here the name length sits at +6 and the name at +8, so both
    // need the 8-byte head.
    uint32_t at = slot(kSlotExtension);
    for (int i = 0; at != 0 && i < kMaxElements && has(at, kExtNameHead); ++i) {
      if (u16(at) == kind) {
        const uint16_t n = u16(at + kExtNameLength);
        return has(at + kExtNameHead, n) ? std::string(p.begin() + at + kExtNameHead, p.begin() + at + kExtNameHead + n)
                                         : "";
      }
      const uint16_t distance = u16(at + 2);
      if (distance == 0) break;
      at += distance;
    }
    return "";
  }
  // Bundles byte order, level and row count for read_descriptor and read_values.
  decode_context decoding() const { return decode_context{o, level, rows()}; }
  // A DESCRIBE's list: the room its SQLDA's head gives.
  list_wanted described() const {
    list_wanted w;
    // The room comes from sqln at offset 12 of the first SQLDA part, and only when the part holds
    // its full 16-byte head; otherwise it stays unlimited.
    const uint32_t part = slot(kSlotFirstSqlda);
    if (part != 0 && has(part, kPartHead)) w.room = u16(part + kPartSqln);
    w.names = byte(kDescribeKind) == kNamesAsked;
    w.per_column = byte(kPerColumnAsked) == kYes;
    return w;
  }
  // A PREPARE's first (output) or second (input) list, by its sqln and
  // descriptor bits; a short body has neither and asks for both lists alike.
  list_wanted prepared_list(bool first) const {
    list_wanted w;
    // Short bodies use the DESCRIBE-style bytes for both lists, which stay present with unlimited
    // room.
    if (level < kLevelLongBody) {
      w.names = byte(kDescribeKind) == kNamesAsked;
      w.per_column = byte(kPerColumnAsked) == kYes;
      return w;
    }
    const uint16_t sqln = u16(first ? kFirstSqln : kSecondSqln);
    // sqln 0xFFFF marks the list absent and its room 0; any other value, 0 included, is taken as
    // the room.
    w.present = sqln != kNoSqlda;
    w.room = w.present ? sqln : 0;
    const uint8_t bits = byte(kDescriptorBits);
    w.names = (bits & (first ? kBitFirstNames : kBitSecondNames)) != 0;
    w.per_column = (bits & (first ? kBitFirstPerColumn : kBitSecondPerColumn)) != 0;
    return w;
  }
};

// Moves the tables into a new shared set, owned by this engine alone.
engine::engine(table_set tables, engine_config config)
    : engine(std::make_shared<table_set>(std::move(tables)), std::move(config)) {}

// Engines built from the same pointer share one table set and see each other's changes. order_ is
// built from config_ after config_ is moved in, which relies on config_ being declared before
// order_.
engine::engine(std::shared_ptr<table_set> tables, engine_config config)
    : tables_(std::move(tables)), config_(std::move(config)), order_{config_.little_endian} {}

// The message number is 1000 - sqlcode, so -204 gives "KFPA11204-E " before the text.
reply engine::error(int32_t sqlcode, const char* sqlstate, const std::string& message) const {
  reply r;
  r.sqlcode = sqlcode;
  r.sqlstate = sqlstate;
  r.message = "KFPA1" + std::to_string(1000 - sqlcode) + "-E " + message;
  return r;
}

// Code set takes the first 2 bytes and the version at most 10 bytes from offset 2. The level is
// stored bit-inverted, and the standard-SQLSTATE byte is written only from level 26.
reply engine::connect_reply() const {
  reply r;
  std::vector<uint8_t> info(kInfoSize, 0);
  memcpy(info.data(), config_.code_set.data(), std::min<size_t>(config_.code_set.size(), 2));
  memcpy(info.data() + kInfoVersion, config_.version.data(), std::min(config_.version.size(), kVersionSize));
  order_.put32(info.data() + kConnectInfoPid, config_.pid);
  order_.put32(info.data() + kInfoLevel, ~config_.level);
  if (config_.level >= kLevelStandardState) info[kInfoStandardState] = config_.standard_sqlstate;
  order_.put32(info.data() + kInfoStatisticsArea, statistics_area(config_.trace));
  r.parts[kReplyExtension] = info;
  return r;
}

// Only item 1 is answered; any other item gives -404 with SQLSTATE 22023.
reply engine::server_information(const request_view& rq) const {
  const uint32_t item = rq.u32(kInfoItem);
  if (item != kInfoItemServer) return error(kSqlBadValue, "22023", "No server information item " + std::to_string(item));
  reply r;
  r.server_info.assign(kServerInfoSize, 0);
  memcpy(r.server_info.data() + kServerInfoCodeSet, config_.code_set.data(), std::min<size_t>(config_.code_set.size(), 2));
  r.server_info[kServerInfoByte26] = config_.info.byte26;
  r.server_info[kServerInfoByte27] = config_.info.byte27;
  return r;
}

std::vector<uint8_t> engine::description(const std::vector<column>& cols, uint32_t room) const {
  // A list without room for every column learns only how many there are.
  const size_t entries = cols.size() <= room ? cols.size() : 0;
  // With 3 columns and room 2, entries is 0, so the part is only the head and its count at 14
  // still says 3. With room 3 or more, all three 16-byte entries follow.
  std::vector<uint8_t> b(kDescHead + kDescEntry * entries, 0);
  // Head: eyecatcher, total size at 8, entries written at 12, columns in the list at 14.
  memcpy(b.data(), "SQLDA   ", 8);
  order_.put32(b.data() + 8, static_cast<uint32_t>(b.size()));
  order_.put16(b.data() + 12, static_cast<uint16_t>(entries));
  order_.put16(b.data() + 14, static_cast<uint16_t>(cols.size()));
  for (size_t i = 0; i < entries; ++i) {
    const column& c = cols[i];
    uint8_t* e = b.data() + kDescHead + kDescEntry * i;
    // Each entry has the described code at 1 and an element count, at least 1, at 2. The length
    // field at 4 holds precision and scale bytes for decimals, a u32 for large codes, and a u16
    // otherwise.
    e[1] = c.described_code();
    order_.put16(e + 2, c.elements > 0 ? c.elements : 1);
    if (kind_of(c.code) == kind::decimal) {
      e[4] = c.precision;
      e[5] = c.scale;
    } else if (large_code(c.code)) {
      order_.put32(e + 4, c.length);
    } else {
      order_.put16(e + 4, static_cast<uint16_t>(c.length));
    }
  }
  return b;
}

// Column names: u16 count and 32-byte entries, or (DESCRIBE TYPE) packed
// entries of a u16 length and exactly that many bytes.
std::vector<uint8_t> engine::names(const std::vector<column>& cols, bool packed, uint32_t room) const {
  // Unlike description, names cut the list to the room instead of leaving it empty: room 2 with 3
  // columns gives 2 names.
  const size_t count = std::min<size_t>(cols.size(), room);
  std::vector<uint8_t> b(2, 0);
  order_.put16(b.data(), static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const column& c = cols[i];
    // Packed entries are 2 + name bytes each; fixed entries always take 32 bytes and are
    // zero-padded.
    if (packed) {
      const std::vector<uint8_t> e = packed_name(order_, c.name, kNameRoom);
      b.insert(b.end(), e.begin(), e.end());
    } else {
      b.resize(b.size() + kNameEntry, 0);
      put_name(b.data() + b.size() - kNameEntry, order_, c.name, kNameRoom);
    }
  }
  return b;
}

// One u32 per column: its position in its table, from 1.
std::vector<uint8_t> engine::per_column(const std::vector<int>& positions, uint32_t room) const {
  // Positions are 0-based column indexes turned 1-based: selected {2, 0} gives 3 and 1. Cut to the
  // room as names are.
  const size_t count = std::min<size_t>(positions.size(), room);
  std::vector<uint8_t> b(4 * count, 0);
  for (size_t i = 0; i < count; ++i) order_.put32(b.data() + 4 * i, static_cast<uint32_t>(positions[i] + 1));
  return b;
}

void engine::add_list(part_builder* dir, const prepare_keys& keys, const std::vector<column>& cols,
                      const std::vector<int>& positions, const list_wanted& w) const {
  // The description goes in whenever the list is present; names and per-column values only when
  // the request asks.
  if (!w.present) return;
  dir->add(keys.desc, description(cols, w.room));
  if (w.names) dir->add(keys.names, names(cols, false, w.room));
  if (w.per_column) dir->add(keys.per_column, per_column(positions, w.room));
}

// The character-set part, from level 24, when a column names one.
std::vector<uint8_t> engine::charsets(const std::vector<column>& cols) const {
  // Codes number the distinct charset names from 1 in order of first use, 0 for a column with
  // none; charsets x, none, y, x give codes 1, 0, 2, 1.
  std::vector<std::string> names_used;
  std::vector<uint16_t> codes;
  for (const column& c : cols) {
    uint16_t code = 0;
    if (!c.charset.empty()) {
      auto it = std::find(names_used.begin(), names_used.end(), c.charset);
      if (it == names_used.end()) it = names_used.insert(names_used.end(), c.charset);
      code = static_cast<uint16_t>(it - names_used.begin() + 1);
    }
    codes.push_back(code);
  }
  // Below level 24, or when no column names a charset, the part is empty and callers leave it out.
  if (config_.level < kLevelCharsets || names_used.empty()) return {};
  // Layout: 32-byte head, one u16 code per column, then one 64-byte entry per distinct name.
  std::vector<uint8_t> b(kCharsetHead + 2 * codes.size() + kCharsetName * names_used.size(), 0);
  memcpy(b.data(), "SQLCSNA ", 8);
  order_.put32(b.data() + 8, static_cast<uint32_t>(b.size()));
  order_.put16(b.data() + 12, static_cast<uint16_t>(codes.size()));
  order_.put16(b.data() + 14, static_cast<uint16_t>(codes.size()));
  order_.put16(b.data() + 16, static_cast<uint16_t>(names_used.size()));
  order_.put16(b.data() + 18, static_cast<uint16_t>(names_used.size()));
  for (size_t i = 0; i < codes.size(); ++i) order_.put16(b.data() + kCharsetHead + 2 * i, codes[i]);
  for (size_t i = 0; i < names_used.size(); ++i) {
    uint8_t* e = b.data() + kCharsetHead + 2 * codes.size() + kCharsetName * i;
    put_name(e + kNameEntry, order_, names_used[i], kNameRoom);
  }
  return b;
}

// Owner and type name of every column of a user-defined type.
std::vector<uint8_t> engine::type_names(const std::vector<column>& cols) const {
  // The count is written last, after the loop has counted the named-kind columns; with none the
  // part is just a zero count.
  std::vector<uint8_t> b(2, 0);
  uint16_t count = 0;
  for (const column& c : cols) {
    if (kind_of(c.code) != kind::named) continue;
    ++count;
    // Per column, the owner (cut to 8 bytes) then the type name (cut to 30), each packed as u16
    // length plus bytes.
    for (const std::vector<uint8_t>& e :
         {packed_name(order_, c.type_owner, kTypeOwnerRoom), packed_name(order_, c.type_name, kNameRoom)}) {
      b.insert(b.end(), e.begin(), e.end());
    }
  }
  order_.put16(b.data(), count);
  return b;
}

// Precedence: a cursor allocated under an extended name, then a nonzero statement section in the
// request, then the request's own section.
uint16_t engine::statement_section(const request_view& rq) const {
  // A cursor allocated under an extended name runs its statement's.
  if (auto cursor = allocated_.find(rq.extended(kExtCursorName)); cursor != allocated_.end()) return cursor->second;
  return rq.u16(kStmtSection) != 0 ? rq.u16(kStmtSection) : rq.section();
}

// Maps the cursor's extended name to the section of the statement prepared under the extended
// statement name; an unknown statement name gives -514 with 07003.
reply engine::allocate_cursor(const request_view& rq) {
  auto statement = named_.find(rq.extended(kExtStatementName));
  if (statement == named_.end()) return error(kSqlNotPrepared, "07003", "Statement not prepared");
  allocated_[rq.extended(kExtCursorName)] = statement->second;
  reply r;
  r.status.hold = prepared_[statement->second].held ? 1 : 0;
  return r;
}

// Drops the prepared statement found by extended name, or, when the name is unknown or absent, the
// one under the request's section.
void engine::deallocate(const request_view& rq) {
  const std::string name = rq.extended(kExtStatementName);
  auto named = named_.find(name);
  prepared_.erase(named != named_.end() ? named->second : rq.section());
  if (named != named_.end()) named_.erase(named);
}

// Text in the request is parsed afresh and wins over any prepared statement; without text the
// statement prepared under statement_section is copied.
std::string engine::statement_of(const request_view& rq, statement* st) const {
  const std::string text = rq.text();
  if (!text.empty()) return parse_statement(text, st);
  const uint16_t stmt = statement_section(rq);
  auto it = prepared_.find(stmt);
  if (it == prepared_.end()) return "no statement prepared under section " + std::to_string(stmt);
  *st = it->second.st;
  return "";
}

// Fills the table, the selected column indexes (every column when none are listed) and the columns
// that take input markers: INSERT values in order, then the predicate. This is the order
// operand_cell consumes inputs in. A null table on failure means the table is missing; callers use
// that to pick -204 over -205.
std::string engine::resolve(const statement& st, const table** t, std::vector<int>* selected,
                            std::vector<int>* marker_columns) const {
  *t = tables_->find(st.table);
  if (*t == nullptr) return "Table " + st.table + " not found";
  auto column_of = [&](const std::string& name, int* out) -> std::string {
    *out = (*t)->find(name);
    return *out < 0 ? "Column " + name + " not found" : "";
  };
  selected->clear();
  marker_columns->clear();
  if (st.columns.empty()) {
    for (size_t i = 0; i < (*t)->columns.size(); ++i) selected->push_back(static_cast<int>(i));
  } else {
    for (const std::string& c : st.columns) {
      int at = 0;
      if (std::string why = column_of(c, &at); !why.empty()) return why;
      selected->push_back(at);
    }
  }
  if (st.kind == statement_kind::insert) {
    if (st.values.size() != selected->size()) return "Number of values does not match the columns of " + st.table;
    for (size_t i = 0; i < st.values.size(); ++i) {
      if (st.values[i].marker) marker_columns->push_back((*selected)[i]);
    }
  }
  if (st.has_predicate) {
    int at = 0;
    if (std::string why = column_of(st.predicate_column, &at); !why.empty()) return why;
    if (st.predicate.marker) marker_columns->push_back(at);
  }
  return "";
}

// Parses, resolves, then stores the statement under the request's section, replacing any earlier
// one. Held comes from hold byte 1, kept from keep byte 'Y'.
reply engine::prepare(const request_view& rq) {
  statement st;
  const std::string text = rq.text();
  if (std::string why = parse_statement(text, &st); !why.empty()) return error(kSqlSyntax, "42000", why);
  const table* t = nullptr;
  std::vector<int> selected;
  std::vector<int> inputs;
  if (std::string why = resolve(st, &t, &selected, &inputs); !why.empty()) {
    return error(t == nullptr ? kSqlNoTable : kSqlNoColumn, t == nullptr ? "42S02" : "42S22", why);
  }
  prepared_[rq.section()] = prepared{st, text, rq.byte(kHoldByte) == 1, rq.byte(kKeepByte) == kYes};
  if (std::string name = rq.extended(kExtStatementName); !name.empty()) named_[name] = rq.section();
  // Only a SELECT has output columns; input columns come from the markers of any kind.
  std::vector<column> out_cols;
  std::vector<int> out_positions;
  if (st.kind == statement_kind::select) {
    out_positions = selected;
    for (int i : selected) out_cols.push_back(t->columns[static_cast<size_t>(i)]);
  }
  std::vector<column> in_cols;
  for (int i : inputs) in_cols.push_back(t->columns[static_cast<size_t>(i)]);
  reply r;
  r.statement_kind = st.kind == statement_kind::select ? kKindSelect
                     : st.kind == statement_kind::insert ? kKindInsert
                                                         : kKindDelete;
  if (auto kind = config_.statement_kinds.find(rq.section()); kind != config_.statement_kinds.end()) {
    r.statement_kind = kind->second;
  }
  r.status.hold = prepared_[rq.section()].held ? 1 : 0;
  // flags16 gets the array-insert bit only for an INSERT that has markers.
  if (st.kind == statement_kind::insert && !inputs.empty()) r.status.flags16 |= kStatusArrayInsert;
  // The directory describes the statement into the SQLDAs, which only a
  // PREPARE with its SET-variables flag brings.
  if ((rq.byte(kStmtFlags) & kFlagSetVariables) == 0) return r;
  // Output list, input list, input type names, then each charset part that is not empty.
  part_builder dir(order_, kPrepDirectory);
  add_list(&dir, prepare_keys{kPrepOutDesc, kPrepOutNames, kPrepOutPerColumn}, out_cols, out_positions,
           rq.prepared_list(true));
  add_list(&dir, prepare_keys{kPrepInDesc, kPrepInNames, kPrepInPerColumn}, in_cols, inputs, rq.prepared_list(false));
  dir.add(kPrepTypeNames, type_names(in_cols));
  const std::vector<uint8_t> out_sets = charsets(out_cols);
  const std::vector<uint8_t> in_sets = charsets(in_cols);
  if (!out_sets.empty()) dir.add(kPrepOutCharset, out_sets);
  if (!in_sets.empty()) dir.add(kPrepInCharset, in_sets);
  r.parts[kReplyData] = dir.bytes();
  return r;
}

// Works only on a statement prepared under the request's section; every resolve failure is
// reported as -204 here.
reply engine::describe(const request_view& rq) {
  auto it = prepared_.find(rq.section());
  if (it == prepared_.end()) return error(kSqlNotPrepared, "07003", "Statement not prepared");
  const table* t = nullptr;
  std::vector<int> selected;
  std::vector<int> inputs;
  if (std::string why = resolve(it->second.st, &t, &selected, &inputs); !why.empty()) {
    return error(kSqlNoTable, "42S02", why);
  }
  std::vector<column> cols;
  // A statement other than SELECT describes zero columns, and per_column then has no positions.
  if (it->second.st.kind != statement_kind::select) selected.clear();
  for (int i : selected) cols.push_back(t->columns[static_cast<size_t>(i)]);
  reply r;
  const list_wanted w = rq.described();
  r.parts[kReplyData] = description(cols, w.room);
  if (w.names) r.parts[kReplyNames] = names(cols, false, w.room);
  if (w.per_column) r.parts[kReplyPerColumn] = per_column(selected, w.room);
  if (std::vector<uint8_t> sets = charsets(cols); !sets.empty()) r.parts[kReplyCharset] = sets;
  // From level 13 the reply also carries an extension part with the columns' type names.
  if (config_.level >= kLevelExtension) {
    part_builder ext(order_, kExtDirectory);
    ext.add(kExtTypeNames, type_names(cols));
    r.parts[kReplyExtension] = ext.bytes();
  }
  return r;
}

// The type is found from the owner and name elements. All its columns are described with unlimited
// room, and names come packed.
reply engine::describe_type(const request_view& rq) {
  const std::string owner = rq.element(kExtTypeOwner);
  const std::string name = rq.element(kExtTypeName);
  const table* t = tables_->find_type(owner, name);
  if (t == nullptr) return error(kSqlNoTable, "42S02", "Type " + owner + "." + name + " not found");
  std::vector<int> positions;
  for (size_t i = 0; i < t->columns.size(); ++i) positions.push_back(static_cast<int>(i));
  reply r;
  const list_wanted w = rq.described();
  r.parts[kReplyData] = description(t->columns, kUnlimited);
  if (w.names) r.parts[kReplyNames] = names(t->columns, true, kUnlimited);
  if (w.per_column) r.parts[kReplyPerColumn] = per_column(positions, kUnlimited);
  if (std::vector<uint8_t> sets = charsets(t->columns); !sets.empty()) r.parts[kReplyCharset] = sets;
  if (config_.level >= kLevelExtension) {
    part_builder ext(order_, kExtDirectory);
    ext.add(kExtTypeNames, type_names(t->columns));
    r.parts[kReplyExtension] = ext.bytes();
  }
  return r;
}

namespace {

// The operands of one row: literals and the row's input values, each as
// a cell of its column.
struct row_operands {
  // Not filled or read by any code here.
  std::vector<cell> values;  // INSERT: per value of the statement
  cell predicate;
};

// A literal is converted to the column; a marker takes the next input in order and advances next.
// The row index is clamped to the input's last row, so a one-row input serves every row of an
// array, e.g. row 3 of one input row reads row 0.
std::string operand_cell(const column& col, const operand& o, const std::vector<input_value>& inputs, size_t* next,
                         size_t row, cell* out) {
  if (!o.marker) {
    std::string why;
    return literal_cell(col, o.literal, out, &why) ? "" : why;
  }
  if (*next >= inputs.size()) return "fewer input variables than markers";
  const input_value& v = inputs[(*next)++];
  const size_t at = std::min(row, v.rows.size() - 1);
  *out = v.rows[at];
  // A repetition input fits only a column with elements, and a null value keeps its elements
  // untouched.
  if (v.entry.xdim >= kLeastRepetition) {
    if (col.elements == 0) return "a repetition value for column " + col.name;
    if (!out->null) out->elements = v.elements[at];
  }
  return fit_cell(col, out);
}

}  // namespace

// into skips that many leading input variables of the first SQLDA. The inputs must number exactly
// the statement's markers, else -313 with 07001.
reply engine::execute(const request_view& rq, const statement& st, size_t into) {
  if (st.kind == statement_kind::select) return error(kSqlNeedsCursor, "07005", "SELECT is run through a cursor");
  const table* found = nullptr;
  std::vector<int> selected;
  std::vector<int> marker_columns;
  if (std::string why = resolve(st, &found, &selected, &marker_columns); !why.empty()) {
    return error(found == nullptr ? kSqlNoTable : kSqlNoColumn, found == nullptr ? "42S02" : "42S22", why);
  }
  std::vector<input_value> inputs;
  const uint32_t part = rq.slot(kSlotFirstSqlda);
  if (part != 0) {
    descriptor d;
    std::string why = read_descriptor(rq.p, part, rq.decoding(), &d);
    if (why.empty()) why = read_values(rq.p, part, d, into, rq.decoding(), &inputs);
    if (!why.empty()) return error(kSqlBadValue, "22000", why);
  }
  if (inputs.size() != st.markers()) return error(kSqlVariables, "07001", "Number of input variables does not match");
  // The snapshot is taken once per transaction, before the first change, so ROLLBACK restores the
  // state the transaction began with.
  if (!changed_) {
    saved_ = *tables_;
    changed_ = true;
  }
  table& t = *tables_->find(st.table);
  const uint16_t rows = rq.rows();
  std::vector<uint32_t> counts;
  int32_t total = 0;
  // Each array row runs the statement once. A failure in a later row returns after earlier rows
  // were applied, and only the snapshot undoes those.
  for (size_t row = 0; row < rows; ++row) {
    size_t next = 0;
    uint32_t count = 0;
    if (st.kind == statement_kind::insert) {
      // Columns the INSERT does not name start null, and then every column is fitted, so a null in
      // a column that refuses it gives -407 with 23000.
      std::vector<cell> fresh(t.columns.size(), cell::null_cell());
      for (size_t i = 0; i < st.values.size(); ++i) {
        const column& col = t.columns[static_cast<size_t>(selected[i])];
        cell c;
        if (std::string why = operand_cell(col, st.values[i], inputs, &next, row, &c); !why.empty()) {
          return error(kSqlBadValue, "22001", why);
        }
        fresh[static_cast<size_t>(selected[i])] = c;
      }
      for (size_t i = 0; i < fresh.size(); ++i) {
        if (std::string why = fit_cell(t.columns[i], &fresh[i]); !why.empty()) {
          return error(fresh[i].null ? kSqlNotNull : kSqlBadValue, fresh[i].null ? "23000" : "22001", why);
        }
      }
      t.rows.push_back(fresh);
      count = 1;
    } else {
      std::vector<std::vector<cell>> kept;
      // Without a predicate every row matches and the DELETE empties the table; a null predicate
      // value matches no row.
      const int at = st.has_predicate ? t.find(st.predicate_column) : -1;
      cell wanted;
      if (at >= 0) {
        if (std::string why = operand_cell(t.columns[static_cast<size_t>(at)], st.predicate, inputs, &next, row, &wanted);
            !why.empty()) {
          return error(kSqlBadValue, "22001", why);
        }
      }
      for (std::vector<cell>& r : t.rows) {
        const bool hit = at < 0 || (!wanted.null && r[static_cast<size_t>(at)] == wanted);
        if (hit) {
          ++count;
        } else {
          kept.push_back(std::move(r));
        }
      }
      t.rows = std::move(kept);
    }
    counts.push_back(count);
    total += static_cast<int32_t>(count);
  }
  reply r;
  r.errd[2] = total;
  // A DELETE removing no row over all array rows gives 100 and 02000; an INSERT always counts one
  // per row.
  if (total == 0 && st.kind == statement_kind::remove) {
    r.sqlcode = 100;
    r.sqlstate = "02000";
  }
  // Per-row counts are sent only for arrays of 2 or more rows from level 20: u32 count then one
  // u32 per row, e.g. rows deleting 2, 0 and 1 give 3, 2, 0, 1.
  if (rows >= 2 && config_.level >= kLevelArrayCounts) {
    std::vector<uint8_t> list(4 + 4 * counts.size(), 0);
    order_.put32(list.data(), static_cast<uint32_t>(counts.size()));
    for (size_t i = 0; i < counts.size(); ++i) order_.put32(list.data() + 4 + 4 * i, counts[i]);
    part_builder ext(order_, kExtDirectory);
    ext.add(kExtArrayCounts, list);
    r.parts[kReplyExtension] = ext.bytes();
  }
  return r;
}

// with_inputs false skips the first SQLDA, so the statement must then have no markers. A cursor
// already open under the same section and name is replaced silently here.
reply engine::open(const request_view& rq, const statement& st, bool with_inputs) {
  if (st.kind != statement_kind::select) return error(kSqlNoCursor, "24000", "Only a SELECT opens a cursor");
  const table* t = nullptr;
  std::vector<int> selected;
  std::vector<int> marker_columns;
  if (std::string why = resolve(st, &t, &selected, &marker_columns); !why.empty()) {
    return error(t == nullptr ? kSqlNoTable : kSqlNoColumn, t == nullptr ? "42S02" : "42S22", why);
  }
  std::vector<input_value> inputs;
  const uint32_t part = with_inputs ? rq.slot(kSlotFirstSqlda) : 0;
  if (part != 0) {
    descriptor d;
    std::string why = read_descriptor(rq.p, part, rq.decoding(), &d);
    if (why.empty()) why = read_values(rq.p, part, d, 0, rq.decoding(), &inputs);
    if (!why.empty()) return error(kSqlBadValue, "22000", why);
  }
  if (inputs.size() != st.markers()) return error(kSqlVariables, "07001", "Number of input variables does not match");
  cursor c;
  const auto known = prepared_.find(statement_section(rq));
  // A statement given as text uses the request's hold byte alone; a prepared one is also held when
  // it was prepared held.
  c.held = rq.byte(kHoldByte) == 1 || (rq.text().empty() && known != prepared_.end() && known->second.held);
  for (int i : selected) c.columns.push_back(t->columns[static_cast<size_t>(i)]);
  // A generated table keeps no rows in the cursor: rows are produced on demand through a pointer
  // into config_, and such a table refuses a predicate.
  auto generated = config_.block.generated.find(t->name);
  if (generated != config_.block.generated.end()) {
    if (st.has_predicate) return error(kSqlSyntax, "42000", "A generated table is read whole");
    c.generated = &generated->second;
    c.selected = selected;
    cursors_[rq.cursor()] = c;
    reply r;
    r.status.hold = c.held ? 1 : 0;
    return r;
  }
  const int at = st.has_predicate ? t->find(st.predicate_column) : -1;
  cell wanted;
  size_t next = 0;
  if (at >= 0) {
    if (std::string why = operand_cell(t->columns[static_cast<size_t>(at)], st.predicate, inputs, &next, 0, &wanted);
        !why.empty()) {
      return error(kSqlBadValue, "22001", why);
    }
  }
  // Other tables are copied at OPEN, projected to the selected columns, so later changes to the
  // table do not reach this cursor.
  for (const std::vector<cell>& row : t->rows) {
    if (at >= 0 && (wanted.null || !(row[static_cast<size_t>(at)] == wanted))) continue;
    std::vector<cell> out;
    for (int i : selected) out.push_back(row[static_cast<size_t>(i)]);
    c.rows.push_back(out);
  }
  cursors_[rq.cursor()] = c;
  reply r;
  r.status.hold = c.held ? 1 : 0;
  return r;
}

reply engine::close(const request_view& rq) {
  // An unknown cursor gives -501 with 24000.
  if (cursors_.erase(rq.cursor()) == 0) return error(kSqlNoCursor, "24000", "Cursor not open");
  return reply{};
}

reply engine::carried_open(const request_view& rq, bool* list_moved) {
  statement st;
  // A statement that cannot be found gives -514 with 07003, and a cursor already open gives -502.
  if (std::string why = statement_of(rq, &st); !why.empty()) return error(kSqlNotPrepared, "07003", why);
  // The OPEN's values come first; the FETCH's own list then stands in
  // slot 2, or is left out when the server keeps its description.
  const bool values = st.markers() > 0;
  *list_moved = values || rq.slot(kSlotSecondSqlda) != 0;
  if (cursors_.count(rq.cursor()) != 0) return error(kSqlOpenCursor, "24000", "Cursor already open");
  return open(rq, st, values);
}

// A carried OPEN runs first, and only a negative sqlcode from it stops the FETCH. Then the
// description is read into the section's entry, which outlives this call. The reply mode is a
// block when the block word asks, an array when the array count reaches kArrayFetch, and otherwise
// one row.
std::vector<uint8_t> engine::fetch(const request_view& rq) {
  bool moved = false;
  if ((rq.byte(kStmtFlags) & kFlagCarriedOpen) != 0) {
    reply opened = carried_open(rq, &moved);
    if (opened.sqlcode < 0) return encode(opened, kFetchFn);
  }
  std::vector<fetch_entry>& kept = descriptions_[rq.section()];
  read_fetch_description(config_.little_endian, rq.p, &kept, moved);
  auto it = cursors_.find(rq.cursor());
  if (it == cursors_.end()) return encode(error(kSqlNoCursor, "24000", "Cursor not open"), kFetchFn);
  if (kept.empty()) return encode(error(kSqlVariables, "07001", "FETCH without a description"), kFetchFn);
  cursor& c = it->second;
  // When the packet has no list the section keeps its previous sqln, 0 at first, for block
  // replies.
  fetch_list_sqln(config_.little_endian, rq.p, &list_sqln_[rq.section()]);
  const bool listed = (rq.byte(kStmtFlags) & kFlagListed) != 0;
  const uint16_t blocked = block_rows_asked(config_.little_endian, rq.p);
  if (blocked != 0) {
    std::vector<uint8_t> block = fetch_block(rq, c, kept, blocked);
    // With the listed flag the end of the rows closes the cursor itself; without it the cursor
    // stays until CLOSE.
    if (c.next >= c.count() && listed) cursors_.erase(it);
    return block;
  }
  const int16_t asked = array_count(config_.little_endian, rq.p);
  if (asked >= kArrayFetch) {
    // The rows left, up to the array count; fewer than asked end the cursor.
    const std::vector<std::vector<cell>> rows = c.ahead(static_cast<size_t>(asked));
    // With 7 rows left and 10 asked, n is 7, sqlcode 100 and errd[2] 7.
    const size_t n = rows.size();
    reply r;
    r.status.hold = c.held ? 1 : 0;
    if (n < static_cast<size_t>(asked)) {
      r.sqlcode = kSqlNotFound;
      r.sqlstate = "02000";
    }
    r.errd[kRowsErrd] = static_cast<int32_t>(n);
    warn_if_cut(any_cut(config_.little_endian, kept, rows), &r);
    std::vector<uint8_t> body = encode(r, kFetchFn);
    const std::string why = array_reply(config_.little_endian, descriptor_form(rq.p), kept, rows, config_.fetch, &body);
    if (!why.empty()) return encode(error(kSqlBadValue, "22003", why), kFetchFn);
    // The cursor advances only after array_reply succeeds, so a failed reply leaves the same rows
    // for the next FETCH.
    c.next += n;
    if (n < static_cast<size_t>(asked) && listed) cursors_.erase(it);
    return body;
  }
  reply answer;
  answer.status.hold = c.held ? 1 : 0;
  // Past the end a single-row FETCH gives 100 with no row data.
  if (c.next >= c.count()) {
    answer.sqlcode = kSqlNotFound;
    answer.sqlstate = "02000";
    if (listed) cursors_.erase(it);
    return encode(answer, kFetchFn);
  }
  const std::vector<cell> row = c.row(c.next);
  warn_if_cut(any_cut(config_.little_endian, kept, {row}), &answer);
  // The header is encoded before the row is appended, so the warning must be set on answer first.
  std::vector<uint8_t> body = encode(answer, kFetchFn);
  const std::string why = row_reply(config_.little_endian, descriptor_form(rq.p), kept, row, config_.fetch, &body);
  if (!why.empty()) return encode(error(kSqlBadValue, "22003", why), kFetchFn);
  ++c.next;
  return body;
}

std::vector<cell> cursor::row(size_t i) const {
  // Stored rows were projected at OPEN; generated rows are produced whole and projected here.
  if (generated == nullptr) return rows[i];
  const std::vector<cell> whole = generated->row(i);
  std::vector<cell> out;
  for (int at : selected) out.push_back(whole[static_cast<size_t>(at)]);
  return out;
}

std::vector<std::vector<cell>> cursor::ahead(size_t most) const {
  // next is clamped to the count, so past the end n is 0; count 10, next 8, most 5 gives 2. next
  // is not advanced here.
  const size_t n = std::min(most, count() - std::min(next, count()));
  std::vector<std::vector<cell>> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(row(next + i));
  return out;
}

std::vector<uint8_t> engine::fetch_block(const request_view& rq, cursor& c, const std::vector<fetch_entry>& d,
                                         uint16_t asked) {
  const std::vector<std::vector<cell>> rows = c.ahead(asked);
  const size_t n = rows.size();
  reply r;
  r.status.hold = c.held ? 1 : 0;
  // errd[2] comes from the configuration, not from the rows sent.
  r.errd[kRowsErrd] = config_.block.errd2;
  // The block that reaches the end of the rows says so itself.
  if (c.next + n >= c.count()) {
    // The block that holds the last rows carries 100 with them: count 10, next 6, 4 asked gives 10
    // >= 10.
    r.sqlcode = kSqlNotFound;
    r.sqlstate = "02000";
  }
  // Scripted answers are looked up by block index and override sqlcode, flags7 and message. A
  // negative scripted sqlcode sets "R0000", and any other keeps the SQLSTATE found so far.
  auto scripted = config_.block.scripted.find(c.blocks);
  if (scripted != config_.block.scripted.end()) {
    r.sqlcode = scripted->second.sqlcode;
    r.status.flags7 = scripted->second.flags7;
    r.message = scripted->second.message;
    r.sqlstate = r.sqlcode < 0 ? "R0000" : r.sqlstate;
  }
  warn_if_cut(any_cut(config_.little_endian, d, rows), &r);
  std::vector<uint8_t> body = encode(r, kFetchFn);
  const std::string why = block_reply(config_.little_endian, descriptor_form(rq.p), config_.block.variant5,
                                      config_.block.extra_rows, list_sqln_[rq.section()], d, rows, config_.fetch,
                                      &body);
  if (!why.empty()) return encode(error(kSqlBadValue, "22003", why), kFetchFn);
  // Position and block index move only after block_reply succeeds.
  c.next += n;
  ++c.blocks;
  return body;
}

std::vector<uint8_t> engine::encode(reply r, const std::string& function) const {
  // A scripted status for the function replaces the whole status, hold bit included.
  auto scripted = config_.statuses.find(function);
  if (scripted != config_.statuses.end()) r.status = scripted->second;
  // The ' ' mark is what block_reply reads to choose carried rows.
  if (null_data_) r.mark = ' ';
  // Session functions get no trace parts.
  const bool session = function == "p_f_sqa_cconnect" || function == "p_f_sqa_cdisconnect" ||
                       function == "p_f_sqa_ctran_discon";
  if (!session) add_trace_parts(config_.trace, order_, function, &r);
  return encode_reply(r, order_);
}

void engine::end_transaction(bool commit) {
  // The snapshot is restored only on ROLLBACK after a change, and it is cleared either way.
  if (changed_ && !commit) *tables_ = saved_;
  changed_ = false;
  saved_ = table_set{};
  // Held cursors stay open over COMMIT; ROLLBACK closes every cursor.
  for (auto it = cursors_.begin(); it != cursors_.end();) {
    // COMMIT keeps held cursors; ROLLBACK erases every cursor, so only kept or held statements can
    // survive it.
    it = commit && it->second.held ? std::next(it) : cursors_.erase(it);
  }
  // A statement outlives its transaction when it is kept, or when its
  // cursors are held.
  if (!config_.transaction_statements) return;
  for (auto it = prepared_.begin(); it != prepared_.end();) {
    const uint16_t section = it->first;
    // A cursor key's first member is its section, so an open cursor keeps its statement.
    const bool in_use = std::any_of(cursors_.begin(), cursors_.end(),
                                    [section](const auto& open) { return open.first.first == section; });
    it = it->second.kept || it->second.held || in_use ? std::next(it) : prepared_.erase(it);
  }
}

// Returns false, leaving body untouched, for a function it does not know.
bool engine::answer(const std::string& function, const std::vector<uint8_t>& packet, std::vector<uint8_t>* body) {
  const request_view rq{packet, order_, config_.level};
  reply r;
  statement st;
  std::string why;
  if (function == "p_f_sqa_cconnect") {
    // Set on each CONNECT, the mark then applies to every reply until the next CONNECT.
    null_data_ = rq.byte(kConnectNullData) == kYes;
    r = connect_reply();
  } else if (function == "p_f_sqa_cdisconnect" || function == "p_f_sqa_ctran_discon") {
    // DISCONNECT commits, as COMMIT RELEASE does; ROLLBACK RELEASE undoes.
    end_transaction(rq.reqcode() != "DISR");
    // After ending the transaction every piece of session state is dropped, so sections and names
    // start fresh.
    cursors_.clear();
    prepared_.clear();
    named_.clear();
    allocated_.clear();
    descriptions_.clear();
    list_sqln_.clear();
    add_statistics(config_.trace, order_, &r);
  } else if (function == "p_f_sqa_ccommit" || function == "p_f_sqa_ctrns_commit") {
    end_transaction(true);
  } else if (function == "p_f_sqa_crollback" || function == "p_f_sqa_ctrns_rollbk") {
    end_transaction(false);
  } else if (function == "p_f_sqa_csetup") {
    r = prepare(rq);
  } else if (function == "p_f_sqa_cdescribe") {
    r = describe(rq);
  } else if (function == "p_f_sqa_cdesc_type") {
    r = describe_type(rq);
  } else if (function == "p_f_sqa_caux" || function == "p_f_sqa_cauxi" || function == "p_f_sqa_cauxo" ||
             function == "p_f_sqa_cauxi3" || function == "p_f_sqa_cauxi2") {
    // AUI2 sends its INTO variables first in the same list.
    const size_t into = function == "p_f_sqa_cauxi2" ? rq.u16(kOutCount) : 0;
    // For AUI2 the INTO count comes from kOutCount, and the other functions skip no variables.
    why = statement_of(rq, &st);
    r = why.empty() ? execute(rq, st, into) : error(kSqlNotPrepared, "07003", why);
  } else if (function == "p_f_sqa_copen" || function == "p_f_sqa_copen2") {
    why = statement_of(rq, &st);
    // Opens with inputs read from the first SQLDA.
    r = why.empty() ? open(rq, st) : error(kSqlNotPrepared, "07003", why);
  } else if (function == "p_f_sqa_cclose") {
    r = close(rq);
  } else if (function == "p_f_sqa_csvrinf") {
    r = server_information(rq);
  } else if (function == "p_f_sqa_calcr") {
    r = allocate_cursor(rq);
  } else if (function == "p_f_sqa_cdset") {
    deallocate(rq);
  } else if (function == kFetchFn) {
    *body = fetch(rq);
    // fetch builds its own encoded body, so the shared encode below is skipped.
    return true;
  } else {
    return false;
  }
  *body = encode(r, function);
  return true;
}

}  // namespace marlo
