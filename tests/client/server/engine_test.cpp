// The test server's statement service on requests laid out by hand as
// the statement request and input encoding are specified: PREPARE
// answers its directory, the execute family decodes the input values and
// changes the table set, ROLLBACK undoes, OPEN keeps a cursor, status
// bytes follow the script.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "marlo_engine.h"

namespace {

// Each packet starts as this many zero bytes, so every field a test does not set reads 0; with the
// 80-byte body at the end, the body begins at offset 52.
constexpr uint32_t kEngineBodyEnd = 132;  // header and the 80-byte body
// Every field the helpers below write into a request or read from a reply goes through this one
// byte order, the big-endian one the packet comment names.
const marlo::byte_order kBig{false};

// A statement request of a level-26 client, big-endian.
struct packet {
  std::vector<uint8_t> b = std::vector<uint8_t>(kEngineBodyEnd, 0);

  void u16(uint32_t at, uint16_t v) { kBig.put16(b.data() + at, v); }
  void u32(uint32_t at, uint32_t v) { kBig.put32(b.data() + at, v); }
  // Pads with zeros to the next multiple of 4: 133 or 135 bytes become 136, while 132 stays. Each
  // appended part calls it first so that its offset is 4-aligned.
  void align() { b.resize((b.size() + 3) & ~size_t{3}, 0); }

  // Byte 12 is set to 1 and offset 16 holds 52, where the body begins. The request code goes to 56
  // and the section number to 60, the first bytes of the body.
  packet(const char* reqcode, uint16_t section) {
    b[12] = 1;
    u32(16, 52);
    memcpy(b.data() + 56, reqcode, 4);
    u16(60, section);
  }
  // The text's offset, stored at 72, counts from 52. On a fresh 132-byte packet it is 80, the
  // 4-byte length sits at 132 and the SQL starts at 136. No terminator is added.
  packet& text(const std::string& sql) {
    align();
    u32(72, static_cast<uint32_t>(b.size() - 52));
    b.resize(b.size() + 4, 0);
    u32(static_cast<uint32_t>(b.size() - 4), static_cast<uint32_t>(sql.size()));
    b.insert(b.end(), sql.begin(), sql.end());
    return *this;
  }
  // The statement flags' SET-variables bit: PREPARE describes into SQLDAs.
  packet& set_variables() {
    b[109] |= 0x01;
    return *this;
  }
  // A PREPARE's two lists: their sqln (0xFFFF: none) and descriptor bits.
  packet& lists(uint16_t first_sqln, uint16_t second_sqln, uint8_t bits) {
    u16(114, first_sqln);
    u16(112, second_sqln);
    b[117] = bits;
    return *this;
  }
  // A DESCRIBE's asks: describe kind 'S' for names, 'Y' for the per-column
  // values; its SQLDA's head in slot 0 gives the room.
  packet& describe(bool names, bool per_column, uint16_t sqln) {
    b[67] = names ? 'S' : ' ';
    b[96] = per_column ? 'Y' : 'N';
    align();
    const uint32_t part = static_cast<uint32_t>(b.size());
    // Slot 0 at offset 20 holds this part's offset from the packet start, not from 52. The sqld at
    // part + 14 stays 0.
    u32(20, part);
    b.resize(part + 16, 0);
    memcpy(b.data() + part, "SQLDA   ", 8);
    u16(part + 12, sqln);
    return *this;
  }
  // Offset 110 is the row count. The array-insert test sets 2 and gives every variable two values,
  // and its indicators one per row.
  packet& rows(uint16_t r) {
    u16(110, r);
    return *this;
  }
  // Writes the total length at offset 8 and returns a copy, so it must come last. Bytes added to b
  // afterwards are not counted, and a test that trims the copy rewrites offset 8 itself.
  std::vector<uint8_t> done() {
    u32(8, static_cast<uint32_t>(b.size()));
    return b;
  }
};

// One input variable: its entry and the bytes of its value and indicator,
// each placed at the next offset of its alignment.
struct column_var {
  uint8_t code;
  uint8_t len_hi;  // sqllen high byte, or the precision
  uint8_t len_lo;  // sqllen low byte, or the scale
  std::vector<uint8_t> value;  // empty: offset 0
  // Alignment of the value's start, counted from the packet start; the tests use 4 for the
  // integer, 2 for the VARCHAR and 1 for the packed decimal.
  uint32_t align;
  std::vector<uint8_t> indicator;  // empty: none
};

// The descriptor part in slot 0: head, entries, then values.
void add_descriptor(packet* p, const std::vector<column_var>& vars) {
  p->align();
  const uint32_t part = static_cast<uint32_t>(p->b.size());
  p->u32(20, part);
  p->b.resize(part + 16 + 16 * vars.size(), 0);
  memcpy(p->b.data() + part, "SQLDA   ", 8);
  p->u16(part + 12, static_cast<uint16_t>(vars.size()));
  // sqln and sqld both hold the count, so the list is exactly full.
  p->u16(part + 14, static_cast<uint16_t>(vars.size()));
  for (size_t i = 0; i < vars.size(); ++i) {
    const column_var& v = vars[i];
    const uint32_t e = part + 16 + 16 * static_cast<uint32_t>(i);
    p->b[e + 1] = v.code;
    p->u16(e + 2, 1);
    p->b[e + 4] = v.len_hi;
    p->b[e + 5] = v.len_lo;
    // An empty value leaves the offset at +8 zero and appends nothing; the tests use this for a
    // NULL given by its indicator alone.
    if (!v.value.empty()) {
      p->b.resize((p->b.size() + v.align - 1) / v.align * v.align, 0);
      p->u32(e + 8, static_cast<uint32_t>(p->b.size()) - part);
      p->b.insert(p->b.end(), v.value.begin(), v.value.end());
    }
    if (!v.indicator.empty()) {
      // Indicators are 2-byte values, so each starts at the next even offset whatever the
      // variable's align.
      p->b.resize((p->b.size() + 1) & ~size_t{1}, 0);
      p->u32(e + 12, static_cast<uint32_t>(p->b.size()) - part);
      p->b.insert(p->b.end(), v.indicator.begin(), v.indicator.end());
    }
  }
}

std::vector<uint8_t> be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
std::vector<uint8_t> be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
// A 2-byte big-endian length, then the characters: "Cho" becomes 00 03 followed by three bytes.
std::vector<uint8_t> varchar(const std::string& s) {
  std::vector<uint8_t> b = be16(static_cast<uint16_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// The reply as the client reads it.
struct reply_view {
  std::vector<uint8_t> b;
  uint32_t u32(uint32_t at) const { return kBig.u32(b.data() + at); }
  uint16_t u16(uint32_t at) const { return kBig.u16(b.data() + at); }
  // Offset 12 holds the SQLCA's start. SQLCODE is 4 bytes at +12 and the message offset is at +8,
  // both counted from there.
  uint32_t sqlca() const { return u32(12); }
  int32_t sqlcode() const { return static_cast<int32_t>(u32(sqlca() + 12)); }
  std::string message() const {
    const uint32_t m = u32(sqlca() + 8);
    // A message offset of 0 means no message. Otherwise a 2-byte length lies at the SQLCA plus
    // that offset, with the text right after it.
    return m == 0 ? "" : std::string(b.begin() + sqlca() + m + 2, b.begin() + sqlca() + m + 2 + u16(sqlca() + m));
  }
  // Offset 8 holds where the status bytes begin, and the index counts from there.
  uint8_t status(uint32_t byte) const { return b[u32(8) + byte]; }
  std::string name(uint32_t names, int i) const {
    // A names list is a 2-byte count, then 32-byte entries, each a 2-byte length and its text;
    // entry 1 therefore begins at names + 34.
    const uint32_t e = names + 2 + 32 * static_cast<uint32_t>(i);
    return std::string(b.begin() + e + 2, b.begin() + e + 2 + u16(e));
  }
};

marlo::table staff() {
  marlo::table t;
  t.name = "STAFF";
  marlo::column id;
  id.name = "ID";
  id.code = 0xF0;
  id.length = 4;
  id.nullable = false;
  marlo::column name;
  name.name = "NAME";
  name.code = 0xC0;
  name.length = 10;
  name.charset = "MS932";
  marlo::column pay;
  pay.name = "PAY";
  pay.code = 0xE4;
  pay.precision = 9;
  pay.scale = 2;
  t.columns = {id, name, pay};
  t.rows = {{marlo::cell::of("1"), marlo::cell::of("Aoki"), marlo::cell::of("10.00")}};
  return t;
}

// Each service owns a fresh engine over one STAFF table, so a test's inserts and deletes are seen
// by its later requests and by rows(), but not by other tests.
struct service {
  marlo::engine e;
  explicit service(marlo::engine_config c = {}) : e(set(), c) {}
  static marlo::table_set set() {
    marlo::table_set s;
    s.declare(staff());
    return s;
  }
  reply_view ask(const char* function, std::vector<uint8_t> request) {
    reply_view r;
    // answer returns false for a function the engine does not serve, as the csetopt check shows.
    // ask counts that as a failure and still hands back the reply bytes.
    EXPECT_TRUE(e.answer(function, request, &r.b));
    return r;
  }
  // STAFF's live rows in the engine's table set, which the execute, delete and rollback steps
  // change.
  const std::vector<std::vector<marlo::cell>>& rows() { return e.tables().find("STAFF")->rows; }
};

constexpr char kInsert[] = "INSERT INTO STAFF (ID, NAME, PAY) VALUES (?, ?, ?)";

TEST(TestServerEngine, PrepareAnswersItsDirectoryWithTheInputDescription) {
  service s;
  // Without the SET-variables bit there is nothing to describe into.
  EXPECT_EQ(s.ask("p_f_sqa_csetup", packet("SET ", 4).text(kInsert).done()).u32(16), 0u);
  // Section 3 differs from the first request's 4. lists(4, 4, 0x01) gives both lists room for four
  // entries, more than the three columns.
  const reply_view r =
      s.ask("p_f_sqa_csetup", packet("SET ", 3).text(kInsert).set_variables().lists(4, 4, 0x01).done());
  ASSERT_EQ(r.sqlcode(), 0) << r.message();
  EXPECT_EQ(r.u16(r.sqlca() + 16 + 16 + 2), 0x1100);  // statement kind, second half of sqlerrd[4]
  EXPECT_EQ(r.status(16) & 0x01, 0x01);               // an array insert may follow
  const uint32_t dir = r.u32(16);
  // The directory's entries are offsets from the directory itself: +4 the input description, +8
  // its names, +20 the output description, +36 the input character-set part.
  const uint32_t in = dir + r.u32(dir + 4);
  EXPECT_EQ(r.u16(in + 14), 3);
  EXPECT_EQ(r.b[in + 16 + 1], 0xF0);
  // NAME and PAY come back with codes one above the declared 0xC0 and 0xE4. ID, the one column
  // with nullable false, keeps 0xF0.
  EXPECT_EQ(r.b[in + 32 + 1], 0xC1);
  EXPECT_EQ(r.u16(in + 32 + 4), 10);
  EXPECT_EQ(r.b[in + 48 + 1], 0xE5);
  // For a decimal the two length bytes hold precision 9 and scale 2, not a 2-byte length.
  EXPECT_EQ(r.b[in + 48 + 4], 9);
  EXPECT_EQ(r.b[in + 48 + 5], 2);
  EXPECT_EQ(r.name(dir + r.u32(dir + 8), 1), "NAME");
  const uint32_t out = dir + r.u32(dir + 20);
  // An INSERT has no output columns, so the output description's sqld is 0.
  EXPECT_EQ(r.u16(out + 14), 0);
  // The input character-set part names the charset of NAME alone.
  const uint32_t cs = dir + r.u32(dir + 36);
  EXPECT_EQ(r.u16(cs + 14), 3);
  EXPECT_EQ(r.u16(cs + 32), 0);
  EXPECT_EQ(r.u16(cs + 34), 1);
  // After the 32-byte head comes one 2-byte value per column (0 for ID, 1 for NAME), so the first
  // name entry begins at 38. Its second 32-byte half holds a 2-byte length and then the charset
  // name.
  EXPECT_EQ(std::string(r.b.begin() + cs + 38 + 32 + 2, r.b.begin() + cs + 38 + 32 + 7), "MS932");
}

// A description request gets the names and the per-column values only
// when it asks for them, and no list more than the caller's SQLDA holds.
TEST(TestServerEngine, DescriptionsCarryWhatTheRequestAsksForAndFitTheCallersList) {
  constexpr uint16_t kNone = 0xFFFF;
  // Keys of the PREPARE reply's directory, counted from the directory; the next line's keys are
  // absolute offsets in a DESCRIBE reply's header.
  constexpr uint32_t kPrepOutDesc = 20, kPrepOutNames = 24, kPrepOutPerColumn = 32;
  constexpr uint32_t kData = 16, kNames = 20, kPerColumn = 24;
  struct ask_case {
    const char* what;
    bool prepare;
    uint16_t sqln;
    uint8_t bits;  // PREPARE: descriptor bits; DESCRIBE: 0x10 names, 0x40 values
    int entries;   // of the description; -1: none sent
    int names;     // -1: none sent
    int values;    // -1: none sent
  };
  const ask_case cases[] = {
      {"PREPARE asking for nothing more", true, 3, 0x00, 3, -1, -1},
      {"PREPARE asking for names", true, 3, 0x10, 3, 3, -1},
      {"PREPARE with a parameter area", true, 3, 0x40, 3, -1, 3},
      {"PREPARE asking for both", true, 3, 0x50, 3, 3, 3},
      {"PREPARE into a list of two", true, 2, 0x50, 0, 2, 2},
      {"PREPARE without an output list", true, kNone, 0x50, -1, -1, -1},
      {"DESCRIBE asking for nothing more", false, 3, 0x00, 3, -1, -1},
      {"DESCRIBE asking for names", false, 3, 0x10, 3, 3, -1},
      {"DESCRIBE with a parameter area", false, 3, 0x40, 3, -1, 3},
      {"DESCRIBE into a list of two", false, 2, 0x50, 0, 2, 2},
  };
  for (const ask_case& c : cases) {
    SCOPED_TRACE(c.what);
    service s;
    packet prep("SET ", 3);
    prep.text("SELECT * FROM STAFF").set_variables();
    // DESCRIBE cases prepare with room for three and no descriptor bits, so only the later
    // DESCRIBE decides what comes back.
    prep.lists(c.prepare ? c.sqln : 3, kNone, c.prepare ? c.bits : 0);
    reply_view r = s.ask("p_f_sqa_csetup", prep.done());
    ASSERT_EQ(r.sqlcode(), 0) << r.message();
    uint32_t desc = 0, names = 0, values = 0;
    if (c.prepare) {
      const uint32_t dir = r.u32(16);
      // A zero directory entry means the part was not sent. Any other entry is made absolute, so
      // the checks below treat both request kinds alike.
      const auto part = [&](uint32_t key) { return r.u32(dir + key) == 0 ? 0 : dir + r.u32(dir + key); };
      desc = part(kPrepOutDesc);
      names = part(kPrepOutNames);
      values = part(kPrepOutPerColumn);
      EXPECT_EQ(r.u32(dir + 4), 0u);  // nor is the input list, which has no SQLDA
    } else {
      packet d("DESC", 3);
      // A case's 0x10 and 0x40 bits become DESCRIBE's 'S' and 'Y' asks, so one table drives both
      // kinds.
      d.describe((c.bits & 0x10) != 0, (c.bits & 0x40) != 0, c.sqln);
      r = s.ask("p_f_sqa_cdescribe", d.done());
      ASSERT_EQ(r.sqlcode(), 0) << r.message();
      desc = r.u32(kData);
      names = r.u32(kNames);
      values = r.u32(kPerColumn);
    }
    if (c.entries < 0) {
      EXPECT_EQ(desc, 0u);
    } else {
      ASSERT_NE(desc, 0u);
      // A list of two cannot hold three columns, so entries is then 0 while sqld still says 3. The
      // names and per-column lists are instead cut to the two that fit.
      EXPECT_EQ(r.u16(desc + 12), c.entries);
      EXPECT_EQ(r.u16(desc + 14), 3);  // sqld: every column, whatever the room
    }
    if (c.names < 0) {
      EXPECT_EQ(names, 0u);
    } else {
      ASSERT_NE(names, 0u);
      EXPECT_EQ(r.u16(names), c.names);
      EXPECT_EQ(r.name(names, 0), "ID");
    }
    if (c.values < 0) {
      EXPECT_EQ(values, 0u);
    } else {
      ASSERT_NE(values, 0u);
      EXPECT_EQ(r.u32(values), 1u);
      // The per-column values read 1 first and their count last, e.g. 3 at values + 8 for three
      // columns.
      EXPECT_EQ(r.u32(values + 4 * (c.values - 1)), static_cast<uint32_t>(c.values));
    }
  }
  // Below level 15 a PREPARE has no descriptor bits: its describe kind and
  // per-column bytes ask for both lists alike.
  marlo::engine_config short_body;
  // lists() is never called, so bytes 112 to 117 stay zero; the asserts still expect all three
  // lists filled.
  short_body.level = 14;
  service s(short_body);
  packet prep("SET ", 3);
  prep.text("SELECT * FROM STAFF").set_variables();
  // These are the same two bytes that describe() sets for a DESCRIBE.
  prep.b[67] = 'S';
  prep.b[96] = 'Y';
  const reply_view r = s.ask("p_f_sqa_csetup", prep.done());
  ASSERT_EQ(r.sqlcode(), 0) << r.message();
  const uint32_t dir = r.u32(16);
  EXPECT_EQ(r.u16(dir + r.u32(dir + kPrepOutDesc) + 12), 3);
  EXPECT_EQ(r.u16(dir + r.u32(dir + kPrepOutNames)), 3);
  // The third per-column value, at +8, is 3, so that list covers all three columns.
  EXPECT_EQ(r.u32(dir + r.u32(dir + kPrepOutPerColumn) + 8), 3u);
}

TEST(TestServerEngine, ExecuteDecodesTheInputValuesAndRollbackUndoesThem) {
  service s;
  // Prepared without the SET-variables bit; the reply is not read, since only the statement kept
  // under section 3 matters.
  s.ask("p_f_sqa_csetup", packet("SET ", 3).text(kInsert).done());
  packet exec("AUX ", 3);
  // Values come in the INSERT's column order, and ID, with code 0xF0, carries no indicator. PAY's
  // five bytes hold the nine packed digits 000001234 and a sign nibble, which scale 2 makes 12.34.
  add_descriptor(&exec, {{0xF0, 0, 4, be32(7), 4, {}},
                         {0xC1, 0, 10, varchar("Cho"), 2, be16(0)},
                         {0xE5, 9, 2, {0x00, 0x00, 0x01, 0x23, 0x4C}, 1, be16(0)}});
  reply_view r = s.ask("p_f_sqa_caux", exec.done());
  ASSERT_EQ(r.sqlcode(), 0) << r.message();
  EXPECT_EQ(r.u32(r.sqlca() + 16 + 8), 1u);  // sqlerrd[2]
  ASSERT_EQ(s.rows().size(), 2u);
  EXPECT_EQ(s.rows()[1], (std::vector<marlo::cell>{marlo::cell::of("7"), marlo::cell::of("Cho"), marlo::cell::of("12.34")}));

  // NULL by indicator, and with no value at all.
  packet nulls("AUX ", 3);
  // Indicator 0xFFFF is -1. NAME sends no value at all, while PAY sends zero bytes that its
  // indicator overrides.
  add_descriptor(&nulls, {{0xF0, 0, 4, be32(8), 4, {}},
                          {0xC1, 0, 10, {}, 2, be16(0xFFFF)},
                          {0xE5, 9, 2, {0, 0, 0, 0, 0x0C}, 1, be16(0xFFFF)}});
  ASSERT_EQ(s.ask("p_f_sqa_caux", nulls.done()).sqlcode(), 0);
  EXPECT_TRUE(s.rows()[2][1].null);
  EXPECT_TRUE(s.rows()[2][2].null);

  // No COMMIT came before, so ROLLBACK removes both inserted rows and STAFF is back to its one
  // row.
  EXPECT_EQ(s.ask("p_f_sqa_crollback", packet("ROLL", 0).done()).sqlcode(), 0);
  EXPECT_EQ(s.rows().size(), 1u);
}

TEST(TestServerEngine, AnArrayInsertTakesEveryRowAndAnswersItsCounts) {
  service s;
  s.ask("p_f_sqa_csetup", packet("SET ", 3).text(kInsert).done());
  packet exec("AUX ", 3);
  exec.rows(2);
  // Strings: a table of row offsets (from the part start), then the slots.
  const uint32_t part = (kEngineBodyEnd + 3) & ~3u;
  const uint32_t names_at = 16 + 3 * 16 + 8;  // after the entries and the two integers
  // Row 1's string lies at offset 80, just past this 8-byte table. Row 2's offset 0 gives it no
  // string, and its indicator of -1 makes its NAME NULL.
  const std::vector<uint8_t> names =
      join({be32(names_at + 8), be32(0), varchar("Eda"), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
  // Each value holds both rows back to back, and each indicator list holds one 2-byte entry per
  // row. PAY's first row is NULL by its indicator whatever its bytes, and the second reads 0.00.
  add_descriptor(&exec, {{0xF0, 0, 4, join({be32(20), be32(21)}), 4, {}},
                         {0xC1, 0, 10, names, 4, join({be16(0), be16(0xFFFF)})},
                         {0xE5, 9, 2, {0, 0, 0, 0x50, 0x0C, 0, 0, 0, 0, 0x0C}, 1, join({be16(0xFFFF), be16(0)})}});
  ASSERT_EQ(exec.b.size() > part, true);
  const reply_view r = s.ask("p_f_sqa_caux", exec.done());
  ASSERT_EQ(r.sqlcode(), 0) << r.message();
  ASSERT_EQ(s.rows().size(), 3u);
  EXPECT_EQ(s.rows()[1], (std::vector<marlo::cell>{marlo::cell::of("20"), marlo::cell::of("Eda"), marlo::cell::null_cell()}));
  EXPECT_EQ(s.rows()[2], (std::vector<marlo::cell>{marlo::cell::of("21"), marlo::cell::null_cell(), marlo::cell::of("0.00")}));
  // Offset 28 of the reply points at an extension whose own +28 entry points at the counts: the
  // total of 2, then 1 for each row.
  const uint32_t ext = r.u32(28);
  const uint32_t counts = ext + r.u32(ext + 28);
  EXPECT_EQ(r.u32(counts), 2u);
  EXPECT_EQ(r.u32(counts + 4), 1u);
  EXPECT_EQ(r.u32(counts + 8), 1u);
}

TEST(TestServerEngine, OpenKeepsACursorAndDeleteRemovesByItsPredicate) {
  marlo::engine_config c;
  // Scripts the status bytes of this function's reply; status(6), status(7) and status(16) below
  // read them back.
  c.statuses["p_f_sqa_copen2"] = marlo::status_bytes{1, 0x02, 0x04};
  service s(c);
  packet open("OPN2", 5);
  open.text("SELECT NAME FROM STAFF WHERE ID = ?");
  // One SMALLINT input (0xF4, length 2) fills the ? with 1, so the cursor holds the one matching
  // row, narrowed to NAME.
  add_descriptor(&open, {{0xF4, 0, 2, be16(1), 2, {}}});
  const reply_view r = s.ask("p_f_sqa_copen2", open.done());
  ASSERT_EQ(r.sqlcode(), 0) << r.message();
  EXPECT_EQ(r.status(6), 1);
  EXPECT_EQ(r.status(7), 0x02);
  EXPECT_EQ(r.status(16), 0x04);
  // The cursor is found under section 5 and an empty name.
  ASSERT_EQ(s.e.cursors().count({5, ""}), 1u);
  EXPECT_EQ(s.e.cursors().at({5, ""}).rows, (std::vector<std::vector<marlo::cell>>{{marlo::cell::of("Aoki")}}));
  EXPECT_EQ(s.ask("p_f_sqa_cclose", packet("CLOS", 5).done()).sqlcode(), 0);
  EXPECT_TRUE(s.e.cursors().empty());
  // Closing the same section again finds no cursor and is refused.
  EXPECT_EQ(s.ask("p_f_sqa_cclose", packet("CLOS", 5).done()).sqlcode(), -501);

  // No row has ID 2, so the DELETE answers 100, not an error, and removes nothing.
  EXPECT_EQ(s.ask("p_f_sqa_cauxi", packet("AUXI", 6).text("DELETE FROM STAFF WHERE ID = 2").done()).sqlcode(), 100);
  EXPECT_EQ(s.ask("p_f_sqa_cauxi", packet("AUXI", 6).text("DELETE FROM STAFF WHERE ID = 1").done()).sqlcode(), 0);
  EXPECT_TRUE(s.rows().empty());
  s.ask("p_f_sqa_ccommit", packet("CMIT", 0).done());
  // The delete was committed first, so the ROLLBACK leaves STAFF empty.
  s.ask("p_f_sqa_crollback", packet("ROLL", 0).done());
  EXPECT_TRUE(s.rows().empty());
}

TEST(TestServerEngine, RefusedRequestsAnswerWithTheServersMessage) {
  service s;
  const struct {
    const char* function;
    std::vector<uint8_t> request;
    int32_t sqlcode;
    const char* message;
  } cases[] = {
      {"p_f_sqa_csetup", packet("SET ", 1).text("SELECT * FROM NONE").done(), -204, "KFPA11204-E Table NONE not found"},
      {"p_f_sqa_csetup", packet("SET ", 1).text("SELECT X FROM STAFF").done(), -205, "KFPA11205-E Column X not found"},
      {"p_f_sqa_csetup", packet("SET ", 1).text("UPDATE STAFF").done(), -104,
       "KFPA11104-E SELECT, INSERT or DELETE expected"},
      {"p_f_sqa_caux", packet("AUX ", 9).done(), -514, "KFPA11514-E no statement prepared under section 9"},
      {"p_f_sqa_cauxi", packet("AUXI", 1).text("INSERT INTO STAFF (NAME) VALUES ('x')").done(), -407,
       "KFPA11407-E column ID is NOT NULL"},
      {"p_f_sqa_cauxi", packet("AUXI", 1).text("INSERT INTO STAFF (ID) VALUES (?)").done(), -313,
       "KFPA11313-E Number of input variables does not match"},
  };
  // All cases share one service, so each refusal must leave STAFF unchanged for the check after
  // the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const reply_view r = s.ask(c.function, c.request);
    EXPECT_EQ(r.sqlcode(), c.sqlcode);
    EXPECT_EQ(r.message(), c.message);
  }
  EXPECT_EQ(s.rows().size(), 1u);
  std::vector<uint8_t> unused;
  // The engine does not answer this function, so answer returns false; ask would have failed on
  // it.
  EXPECT_FALSE(s.e.answer("p_f_sqa_csetopt", packet("SOPT", 0).done(), &unused));
}

TEST(TestServerEngine, AValueBeyondTheRequestIsRefusedNotRead) {
  service s;
  s.ask("p_f_sqa_csetup", packet("SET ", 3).text(kInsert).done());
  packet exec("AUX ", 3);
  add_descriptor(&exec, {{0xF0, 0, 4, be32(7), 4, {}}, {0xC1, 0, 10, varchar("Cho"), 2, {}},
                         {0xE5, 9, 2, {0, 0, 1, 0x23, 0x4C}, 1, {}}});
  std::vector<uint8_t> cut = exec.done();
  // Drops the last three bytes, which lie inside PAY's five-byte value, and rewrites the length at
  // offset 8 so the packet stays consistent. Only the value's end then lies past the request.
  cut.resize(cut.size() - 3);
  kBig.put32(cut.data() + 8, static_cast<uint32_t>(cut.size()));
  // The refusal comes before any row is added.
  EXPECT_EQ(s.ask("p_f_sqa_caux", cut).sqlcode(), -404);
  EXPECT_EQ(s.rows().size(), 1u);
}

}  // namespace

namespace {

TEST(TestServerEngine, AGeneratedTablesCursorMakesItsRowsAsItGoes) {
  marlo::engine_config c;
  constexpr size_t kMillion = 1000000;
  size_t made = 0;
  // The generator counts its calls through made, captured by reference, so the test can tell when
  // rows are built.
  c.block.generated["STAFF"] = marlo::generated_rows{kMillion, [&made](size_t i) {
                                                       ++made;
                                                       return std::vector<marlo::cell>{
                                                           marlo::cell::of(std::to_string(i)), marlo::cell::of("n"),
                                                           marlo::cell::of("1.00")};
                                                     }};
  service s(c);
  packet open("OPEN", 5);
  open.text("SELECT NAME, ID FROM STAFF");
  ASSERT_EQ(s.ask("p_f_sqa_copen", open.done()).sqlcode(), 0);
  const marlo::cursor& cur = s.e.cursors().at({5, ""});
  // OPEN stores no rows for a generated table, yet the cursor counts all million and none has been
  // built.
  EXPECT_TRUE(cur.rows.empty());
  EXPECT_EQ(cur.count(), kMillion);
  EXPECT_EQ(made, 0u);
  // The selected columns of the row at an index, made when asked for.
  EXPECT_EQ(cur.row(999999), (std::vector<marlo::cell>{marlo::cell::of("n"), marlo::cell::of("999999")}));
  // Only the one row asked for was generated.
  EXPECT_EQ(made, 1u);
}

}  // namespace
