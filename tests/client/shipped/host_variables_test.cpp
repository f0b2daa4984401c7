// Statements with input host variables through the shipped library
// against the test server's table set: every column type inserted through
// host variables and through the SQLDA that PREPARE describes, NULLs and
// array statements, checked against the server's tables; every caller
// area lies between guard bytes that must stay as they were.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "marlo_server.h"
#include "shipped_library.h"
#include "zk_harness.h"

namespace {

// Every arena byte starts as this value, so any byte outside a handed-out area that no longer
// holds it was written by the library.
constexpr uint8_t kGuardByte = 0xA5;
// The gap of guard bytes kept before each area and after the last one.
constexpr size_t kGuard = 16;
// The indicator value that marks a host variable as NULL; a zero indicator marks a value as
// present.
constexpr int16_t kNull = -1;

// Caller areas, each between guard bytes.
class arena {
 public:
  // Hands out n zeroed bytes after at least kGuard guard bytes, aligned to 8. Starting from used_
  // 0, the area begins at (0+16+7)&~7 = 16; after a 5-byte area used_ is 21, and the next begins
  // at (21+16+7)&~7 = 40. Returns nullptr when the area and its trailing guard would pass the 64
  // KiB buffer. Each area is recorded in blocks_ so that intact() can skip it.
  void* take(size_t n) {
    // Rounding up after adding the guard means the padding bytes also stay guard bytes, and they
    // are checked as such.
    used_ = (used_ + kGuard + 7) & ~size_t{7};
    if (used_ + n + kGuard > mem_.size()) return nullptr;
    void* p = &mem_[used_];
    memset(p, 0, n);
    blocks_.push_back({used_, n});
    used_ += n;
    return p;
  }
  template <typename T>
  T* make(size_t n = sizeof(T)) {
    // The size defaults to one T, but callers pass a larger n for arrays or for structures with
    // trailing data.
    return static_cast<T*>(take(n));
  }
  SQLDA* sqlda(int16_t n) {
    // The size allows for n SQLVARs, counting one as already inside sizeof(SQLDA). Both sqln and
    // sqld are set to n, so a caller that wants fewer variables in use lowers sqld itself.
    auto* da = make<SQLDA>(sizeof(SQLDA) + (static_cast<size_t>(n) - 1) * sizeof(SQLVAR));
    memcpy(da->sqldaid, "SQLDA   ", 8);
    da->sqln = n;
    da->sqld = n;
    return da;
  }
  // The bytes of `value` in an area of `size` bytes.
  void* value(const std::string& value, size_t size) {
    // The area is at least as large as the value. Because take() zeroes it, the bytes past the
    // value read as zero, which is how a host area ends up "the rest of its area zero".
    void* p = take(std::max(size, value.size()));
    memcpy(p, value.data(), value.size());
    return p;
  }
  int16_t* indicator(int16_t v) {
    auto* p = make<int16_t>();
    *p = v;
    return p;
  }
  // True when no byte outside the areas changed.
  bool intact() const {
    size_t next = 0;
    for (const auto& [at, n] : blocks_) {
      for (size_t i = next; i < at; ++i) {
        if (mem_[i] != kGuardByte) return false;
      }
      next = at + n;
    }
    for (size_t i = next; i < used_ + kGuard; ++i) {
      if (mem_[i] != kGuardByte) return false;
    }
    return true;
  }

 private:
  // A 64 KiB buffer that starts out as nothing but guard bytes.
  std::vector<uint8_t> mem_ = std::vector<uint8_t>(1 << 16, kGuardByte);
  // Each entry is an area's offset and its size.
  std::vector<std::pair<size_t, size_t>> blocks_;
  size_t used_ = 0;
};

// Copies the value's bytes in the order the host keeps them in memory.
std::string le16(int16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string le64(int64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// One column type with the host variable that fills it.
struct typed {
  const char* name;
  uint8_t host_code;
  uint8_t column_code;
  // For the decimal codes this field is 0, and precision and scale describe the value instead.
  uint32_t length;  // sqllen, or the 32-bit length of 0x90 and 0x92
  uint8_t precision;
  uint8_t scale;
  std::string host;    // the host variable's bytes, the rest of its area zero
  size_t host_size;    // its declared size
  std::string stored;  // the server's cell
  // Rows with this set are dropped from the type test when the server's byte order is not
  // little-endian.
  bool same_order;     // only when the server uses the client's byte order
};

// The host codes DEA and DEC fill a column of code 0xE4. Each other row fills a column of its own
// code. In the P64 row, the packed bytes 01 23 45 67 8D hold eight digits and a trailing D sign
// nibble, which the server stores as "-12345678".
const std::vector<typed>& every_type() {
  static const std::vector<typed> t = {
      {"C30", 0x30, 0xC0, 10, 0, 0, "abc", 11, "abc", false},
      {"C32", 0x32, 0xC4, 6, 0, 0, "xy    ", 6, "xy    ", false},
      {"B44", 0x44, 0x44, 4, 0, 0, "\x01\x02\x03\x04", 4, "\x01\x02\x03\x04", true},
      {"P64", 0x64, 0x64, 0, 8, 0, "\x01\x23\x45\x67\x8D", 5, "-12345678", false},
      {"P6E", 0x6E, 0x6E, 0, 6, 0, "\x01\x23\x45\x6C", 4, "123456", false},
      {"R70", 0x70, 0x70, 4, 0, 0, "\xAA\xBB\xCC\xDD", 4, "\xAA\xBB\xCC\xDD", false},
      {"R78", 0x78, 0x78, 3, 0, 0, "\x01\x02\x03", 3, "\x01\x02\x03", false},
      {"R7C", 0x7C, 0x7C, 8, 0, 0, "ABCDEFGH", 8, "ABCDEFGH", false},
      {"L90", 0x90, 0x90, 100, 0, 0, zk::le32(5) + "hello", 104, "hello", false},
      {"L92", 0x92, 0x92, 100, 0, 0, zk::le32(0) + zk::le32(5) + "world", 108, "world", false},
      {"H9A", 0x9A, 0x9A, 4, 0, 0, zk::le32(77), 4, "77", false},
      {"VA0", 0xA0, 0xA0, 10, 0, 0, le16(3) + "var", 12, "var", false},
      {"FA4", 0xA4, 0xA4, 4, 0, 0, "abcd", 4, "abcd", false},
      {"NB0", 0xB0, 0xB0, 4, 0, 0, le16(2) + "\x82\xa0\x82\xa2", 10, "\x82\xa0\x82\xa2", false},
      {"NB4", 0xB4, 0xB4, 2, 0, 0, "\x82\xa4\x82\xa6", 4, "\x82\xa4\x82\xa6", false},
      {"IE0", 0xE0, 0xE0, 8, 0, 0, le64(-5000000000LL), 8, "-5000000000", false},
      {"IE2", 0xE2, 0xE2, 4, 0, 0, zk::le32(-7), 4, "-7", false},
      {"DE4", 0xE4, 0xE4, 0, 7, 2, "\x12\x34\x56\x7C", 4, "12345.67", false},
      {"DEA", 0xEA, 0xE4, 0, 5, 1, "-12345", 6, "-1234.5", false},
      {"DEC", 0xEC, 0xE4, 0, 4, 0, "1234", 4, "1234", false},
      {"IF0", 0xF0, 0xF0, 4, 0, 0, zk::le32(42), 4, "42", false},
      {"IF4", 0xF4, 0xF4, 2, 0, 0, le16(-3), 2, "-3", false},
      {"VC8", 0xC8, 0xC8, 10, 0, 0, le16(2) + "c8", 12, "c8", false},
  };
  return t;
}

// The three predicates test a base code; callers mask off the low bit, which marks the nullable
// form.
bool decimal_code(uint8_t c) { return c == 0x64 || c == 0x6E || c == 0xE4 || c == 0xEA || c == 0xEC; }
bool long_code(uint8_t c) { return c == 0x90 || c == 0x92; }
// These are the nullable forms of 0x90, 0x92 and 0x9A, whose indicator the test writes as a 32-bit
// value.
bool wide_indicator(uint8_t c) { return c == 0x91 || c == 0x93 || c == 0x9B; }

// Fills one SQLVAR's type and length fields the way its code reads them. Decimals carry precision
// and scale, the two long codes carry a 32-bit length, and every other code carries a 16-bit
// sqllen.
void describe(SQLVAR* v, uint8_t code, uint32_t length, uint8_t precision, uint8_t scale) {
  v->sqlcod = code;
  v->XDIM = 1;
  // Masking with 0xFE lets a nullable code such as 0xE5 take the same branch as 0xE4.
  if (decimal_code(code & 0xFE)) {
    v->len.d.sqlprcsn = precision;
    v->len.d.sqlscale = scale;
  } else if (long_code(code & 0xFE)) {
    v->len.sqllen32 = length;
  } else {
    v->len.s.sqllen = static_cast<int16_t>(length);
  }
}

struct hv_session {
  zk::temp_dir dir;
  std::unique_ptr<marlo::server> server;
  shipped::library lib;
  bool little_endian;

  // The environment is set before the server starts, and PDFESHOST only after it, because the name
  // port is known only once the server is running. A table that fails to declare shows up as a
  // non-empty error string.
  explicit hv_session(marlo::script s, const std::vector<marlo::table>& tables) : little_endian(s.little_endian) {
    setenv("PDMEMTRCFILE", dir.file("pdmem.trc").c_str(), 1);
    setenv("PDCLTPATH", dir.path.c_str(), 1);
    setenv("PDSERVICEGRP", zk::kGroup, 1);
    setenv("PDHOST", "127.0.0.1", 1);
    setenv("PDAUTOCONNECT", "OFF", 1);
    setenv("PDSTANDARDSQLSTATE", "YES", 1);
    setenv("PDCHKARYINSERT", "YES", 1);
    // Sets PDSRVTYPE to PC only when the scripted server is little-endian.
    if (s.little_endian) setenv("PDSRVTYPE", "PC", 1);
    s.services.push_back(zk::kGroup);
    s.sql_service = true;
    s.standard_sqlstate = 'Y';
    for (const marlo::table& t : tables) EXPECT_EQ(s.tables.declare(t), "");
    server = std::make_unique<marlo::server>(std::move(s));
    setenv("PDFESHOST", ("127.0.0.1:" + std::to_string(server->name_port())).c_str(), 1);
  }

  // Passes the request's SQL area to the library's exsql and returns exsql's code; the tests below
  // expect 0 on success and -10 for a reported error.
  int32_t run(zk::request& r) const { return lib.exsql(&r.area); }

  void connect() const {
    zk::request r{"CNCT"};
    zk::blank(r.area.authid, sizeof r.area.authid, "scott");
    zk::blank(r.area.passwd, sizeof r.area.passwd, "tiger");
    zk::blank(r.area.cnctbody, sizeof r.area.cnctbody, "");
    // ASSERT inside a void helper only leaves the helper, so callers keep running after a failed
    // CONNECT.
    ASSERT_EQ(lib.exsql(&r.area), 0) << r.message();
  }
  void disconnect() const {
    zk::request r{"DISC"};
    // The return code is ignored, so a failed DISCONNECT fails no test by itself.
    lib.exsql(&r.area);
  }

  // Copies the server's current table set. A table that is not found yields no rows rather than a
  // failure.
  std::vector<std::vector<marlo::cell>> rows(const char* table) const {
    const marlo::table_set set = server->tables();
    const marlo::table* t = set.find(table);
    return t != nullptr ? t->rows : std::vector<std::vector<marlo::cell>>{};
  }
  // Counts the recorded requests whose server function is exactly `function`.
  int count(const char* function) const {
    int n = 0;
    for (const marlo::request& q : server->requests()) n += q.function == function;
    return n;
  }
};

// A statement request with its text and first SQLDA.
void statement(zk::request& r, const std::string& text, uint16_t section, SQLDA* using_list) {
  // Besides the text, sets the section the statement runs under and the area layout version.
  r.statement(text);
  r.area.section = section;
  r.area.version = zk::kLayout;
  r.area.sqliasda = using_list;
}

class HostVariables : public ::testing::TestWithParam<bool> {};

// Inserts one row with a value in every column, then one row in which every variable is NULL. It
// then checks both rows cell by cell on a server of each byte order.
TEST_P(HostVariables, EveryColumnTypeIsInsertedThroughHostVariablesWithAndWithoutNulls) {
  marlo::script s;
  s.little_endian = GetParam();
  std::vector<typed> types;
  marlo::table t;
  t.name = "ALLTYPES";
  for (const typed& c : every_type()) {
    // The server's table has only the types that are kept, so its columns and the SQLDA stay
    // aligned by index.
    if (c.same_order && !s.little_endian) continue;
    types.push_back(c);
    t.columns.push_back(marlo::column::of(c.name, c.column_code, c.length, c.precision, c.scale));
  }
  hv_session sess(s, {t});
  ASSERT_TRUE(sess.server->ok());
  ASSERT_EQ(sess.lib.error(), "");
  sess.connect();

  std::string text = "INSERT INTO ALLTYPES VALUES (";
  // With three types this builds "INSERT INTO ALLTYPES VALUES (?, ?, ?)".
  for (size_t i = 0; i < types.size(); ++i) text += i == 0 ? "?" : ", ?";
  text += ")";
  for (bool nulls : {false, true}) {
    SCOPED_TRACE(nulls);
    // A fresh arena each pass means the guard check covers only this pass's areas.
    arena a;
    SQLDA* da = a.sqlda(static_cast<int16_t>(types.size()));
    for (size_t i = 0; i < types.size(); ++i) {
      const typed& c = types[i];
      SQLVAR* v = &da->sqlvar[i];
      // Setting the low bit of the code selects its nullable form, which is what makes the library
      // read SQLIND.
      describe(v, static_cast<uint8_t>(c.host_code | (nulls ? 1 : 0)), c.length, c.precision, c.scale);
      v->SQLDATA = a.value(c.host, c.host_size);
      if (nulls) {
        auto* ind = a.make<int32_t>();
        *ind = kNull;  // read as an i16 or an i32 by its code
        v->SQLIND = ind;
        // For codes that read a 16-bit indicator, its first two bytes also hold kNull.
        if (!wide_indicator(v->sqlcod)) *reinterpret_cast<int16_t*>(ind) = kNull;
      }
    }
    zk::request r{"AUI2"};
    statement(r, text, 5, da);
    EXPECT_EQ(sess.run(r), 0) << r.message();
    EXPECT_TRUE(a.intact());
  }
  const auto rows = sess.rows("ALLTYPES");
  // One row comes from each pass: row 0 holds the values and row 1 the NULLs.
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(types[i].name);
    EXPECT_EQ(rows[0][i], marlo::cell::of(types[i].stored));
    EXPECT_TRUE(rows[1][i].null);
  }
  sess.disconnect();
}

INSTANTIATE_TEST_SUITE_P(BothByteOrders, HostVariables, ::testing::Values(false, true));

// Only ID is declared not nullable, so PREPARE describes it with an even code and NAME and PAY
// with odd ones.
marlo::table staff() {
  marlo::table t;
  t.name = "STAFF";
  marlo::column id = marlo::column::of("ID", 0xF0, 4);
  id.nullable = false;
  t.columns = {id, marlo::column::of("NAME", 0xC0, 10), marlo::column::of("PAY", 0xE4, 0, 9, 2)};
  return t;
}

// A column-name area: a count and 32-byte entries.
std::string name_at(const uint8_t* area, int i) {
  // Entry i's 16-bit length lies at 2+32*i and its text at 4+32*i. For i = 2, the length is read
  // at offset 66 and the name at 68.
  uint16_t n;
  memcpy(&n, area + 2 + 32 * i, 2);
  return std::string(reinterpret_cast<const char*>(area + 4 + 32 * i), n);
}

// Runs a PREPARE that fills an input SQLDA, an EXECUTE of one row, an array EXECUTE of three rows,
// and a ROLLBACK, all on one connection.
TEST(ShippedHostVariables, PrepareDescribesTheSqldaThatExecuteThenFillsWithNullsAndArrays) {
  hv_session sess(marlo::script{}, {staff()});
  ASSERT_TRUE(sess.server->ok());
  sess.connect();
  auto getparam = sess.lib.export_of<int32_t(void*)>("p_rdb_getparam");
  ASSERT_NE(getparam, nullptr);

  arena a;
  auto* per_column = a.make<uint32_t>(3 * sizeof(uint32_t));
  SQLDA* out = a.sqlda(3);
  SQLDA* in = a.sqlda(3);
  auto* out_names = a.make<uint8_t>(2 + 3 * 32);
  auto* in_names = a.make<uint8_t>(2 + 3 * 32);
  // Registers per_column before the PREPARE; the PREPARE then writes one position per described
  // column into it.
  ASSERT_EQ(getparam(per_column), 0);
  zk::request prep{"SET "};
  statement(prep, "INSERT INTO STAFF VALUES (?, ?, ?)", 3, out);
  prep.area.sqliasda2 = in;
  prep.area.setvars = 'Y';
  prep.area.desckind = 'S';
  prep.area.colnames1 = out_names;
  prep.area.colnames2 = in_names;
  ASSERT_EQ(sess.run(prep), 0) << prep.message();
  EXPECT_EQ(prep.area.aryinsans, 'Y');
  // An INSERT has no output columns, so the output SQLDA is left with nothing in use.
  EXPECT_EQ(out->sqld, 0);
  ASSERT_EQ(in->sqld, 3);
  EXPECT_EQ(in->sqlvar[0].sqlcod, 0xF0);
  // NAME and PAY are nullable, so they come back with their odd codes, 0xC1 and 0xE5; the
  // non-nullable ID stays 0xF0.
  EXPECT_EQ(in->sqlvar[1].sqlcod, 0xC1);
  EXPECT_EQ(in->sqlvar[1].len.s.sqllen, 10);
  EXPECT_EQ(in->sqlvar[2].sqlcod, 0xE5);
  EXPECT_EQ(in->sqlvar[2].len.d.sqlprcsn, 9);
  EXPECT_EQ(in->sqlvar[2].len.d.sqlscale, 2);
  EXPECT_EQ(name_at(in_names, 0), "ID");
  EXPECT_EQ(name_at(in_names, 2), "PAY");
  EXPECT_EQ(std::vector<uint32_t>(per_column, per_column + 3), (std::vector<uint32_t>{1, 2, 3}));

  // One row with a NULL.
  in->sqlvar[0].SQLDATA = a.value(zk::le32(7), 4);
  in->sqlvar[1].SQLDATA = a.value(le16(3) + "Cho", 12);
  in->sqlvar[1].SQLIND = a.indicator(0);
  // Five packed bytes hold nine digits and a sign for PAY's precision 9. The kNull indicator below
  // makes this value NULL regardless.
  in->sqlvar[2].SQLDATA = a.value(std::string("\x00\x00\x01\x23\x4C", 5), 5);
  in->sqlvar[2].SQLIND = a.indicator(kNull);
  zk::request exec{"AUX "};
  // The EXECUTE names the prepared section and carries no text of its own.
  statement(exec, "", 3, in);
  exec.area.sqltext = nullptr;
  ASSERT_EQ(sess.run(exec), 0) << exec.message();

  // Three rows at once; the per-row counts come back in the array given.
  in->sqlvar[0].len.s.SYS = 4;
  in->sqlvar[0].SQLDATA = a.value(zk::le32(10) + zk::le32(11) + zk::le32(12), 12);
  in->sqlvar[1].len.s.SYS = 12;
  // Three 12-byte VARCHAR elements: "A" of length 1, one of length 0 (its indicator below is
  // kNull), and "Cc" of length 2.
  in->sqlvar[1].SQLDATA = a.value(le16(1) + "A" + std::string(9, '\0') + le16(0) + std::string(10, '\0') + le16(2) + "Cc", 36);
  in->sqlvar[1].SQLIND = a.value(le16(0) + le16(kNull) + le16(0), 6);
  in->sqlvar[2].len.s.SYS = 5;
  // Three 5-byte packed values. 000000100C reads as +1.00 at scale 2, 000000200C as 2.00, and
  // 000000300D as -3.00 because of the D sign.
  in->sqlvar[2].SQLDATA =
      a.value(std::string("\x00\x00\x00\x10\x0C\x00\x00\x00\x20\x0C\x00\x00\x00\x30\x0D", 15), 15);
  in->sqlvar[2].SQLIND = a.value(le16(0) + le16(0) + le16(0), 6);
  auto* counts = a.make<uint32_t>(3 * sizeof(uint32_t));
  // The array given here, not per_column, receives the per-row counts of the array EXECUTE.
  ASSERT_EQ(getparam(counts), 0);
  zk::request rows{"AUX "};
  statement(rows, "", 3, in);
  rows.area.sqltext = nullptr;
  // Sends arycount rows, one for each element of the SQLDA's arrays.
  rows.area.arycount = 3;
  rows.area.elemsize = 1;
  ASSERT_EQ(sess.run(rows), 0) << rows.message();
  EXPECT_EQ(std::vector<uint32_t>(counts, counts + 3), (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_TRUE(a.intact());

  const auto table = sess.rows("STAFF");
  using c = marlo::cell;
  // The single-row EXECUTE comes first, followed by the three array rows in element order.
  const std::vector<std::vector<c>> expected = {{c::of("7"), c::of("Cho"), c::null_cell()},
                                                {c::of("10"), c::of("A"), c::of("1.00")},
                                                {c::of("11"), c::null_cell(), c::of("2.00")},
                                                {c::of("12"), c::of("Cc"), c::of("-3.00")}};
  EXPECT_EQ(table, expected);

  // ROLLBACK undoes all of it.
  zk::request roll{"ROLL"};
  EXPECT_EQ(sess.run(roll), 0) << roll.message();
  // No COMMIT was issued, so ROLLBACK leaves STAFF empty again.
  EXPECT_TRUE(sess.rows("STAFF").empty());
  sess.disconnect();
}

// p_rdb_abort while the server holds the EXECUTE's reply cancels it; the
// DISCONNECT after it sends nothing and ends the connection.
TEST(ShippedHostVariables, AnAbortedExecuteIsCancelledAndDisconnectSendsNothing) {
  marlo::script s;
  // The server keeps back its reply to this function until release() is called.
  s.hold = "p_f_sqa_cauxi";
  hv_session sess(s, {staff()});
  ASSERT_TRUE(sess.server->ok());
  sess.connect();
  auto abort_call = sess.lib.export_of<int32_t()>("p_rdb_abort");
  ASSERT_NE(abort_call, nullptr);

  zk::request exec{"AUXI"};
  statement(exec, "INSERT INTO STAFF (ID) VALUES (5)", 4, nullptr);
  int32_t rc = 0;
  // The EXECUTE blocks inside exsql while the server holds its reply, so it runs on its own
  // thread, and p_rdb_abort is called from this one.
  std::thread caller([&] { rc = sess.run(exec); });
  // Polls for at most about 5 seconds (500 times 10 ms) until the server has received the request.
  for (int i = 0; i < 500 && sess.count("p_f_sqa_cauxi") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(sess.count("p_f_sqa_cauxi"), 1);
  EXPECT_EQ(abort_call(), 0);
  // The join must come before rc and exec are read, because the thread writes them.
  caller.join();
  EXPECT_EQ(rc, -10);
  EXPECT_EQ(exec.sqlcode(), -735);
  EXPECT_EQ(exec.message(), "KFPA11735-E FES(SDS) canceled");

  zk::request leave{"DISC"};
  EXPECT_EQ(sess.run(leave), 0) << leave.message();
  EXPECT_EQ(sess.count("p_f_sqa_cdisconnect"), 0);
  // Lets go of the held reply only after the DISCONNECT, which shows that the DISCONNECT did not
  // wait on it.
  sess.server->release();
  // The connection has ended: the next CONNECT opens a new one.
  sess.connect();
  sess.disconnect();
  // This count covers only the second connection's DISCONNECT, since the first sent none.
  EXPECT_EQ(sess.count("p_f_sqa_cdisconnect"), 1);
}

}  // namespace

namespace {

// Returns "" when the file cannot be opened, so a log that does not exist yet reads as empty.
std::string file_text(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "";
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

// An extended name {i16 length; text}.
void* extended_name(arena& a, int16_t length, const char* text) {
  // A fixed 42-byte area. The stored length need not match the text: length 31 with 31 characters,
  // or 0 with none. The bytes after the text stay zero.
  auto* p = a.make<char>(2 + 40);
  memcpy(p, &length, 2);
  memcpy(p + 2, text, strlen(text));
  return p;
}

// An OPEN of section 3 under an extended cursor name.
void open_named(zk::request& r, arena& a, int16_t length, const char* name) {
  statement(r, "", 3, nullptr);
  r.area.sqltext = nullptr;
  r.area.extcursname = extended_name(a, length, name);
}

struct fault_case {
  const char* what;
  const char* reqcode;
  // Builds the faulty request in the given arena, so the guard check also covers the library's
  // handling of these areas.
  void (*build)(zk::request& r, arena& a);
  int32_t sqlcode;
  const char* message;
  const char* sqlstate;
  // Whether the error log lines added by this case mention an SQLVAR.
  bool sqlvar_logged;
};

SQLDA* one_varchar(arena& a, uint8_t code, int16_t sqllen, const std::string& host, size_t size) {
  SQLDA* da = a.sqlda(1);
  // The name notwithstanding, the code can be any type. The 16-bit sqllen is widened only to pass
  // through describe().
  describe(&da->sqlvar[0], code, static_cast<uint32_t>(sqllen), 0, 0);
  da->sqlvar[0].SQLDATA = a.value(host, size);
  return da;
}

const fault_case kFaults[] = {
    {"extended statement name of 31", "SET ",
     [](zk::request& r, arena& a) {
       statement(r, "SELECT * FROM STAFF", 3, nullptr);
       r.area.extstmtname = extended_name(a, 31, "S234567890123456789012345678901");
     },
     -107, "KFPA11107-E More than 30 characters in identifier S23456789012345678901234567890", "42520", false},
    {"extended cursor name of 0", "OPEN",
     [](zk::request& r, arena& a) { open_named(r, a, 0, ""); },
     -1801, "KFPA19801-E Invalid value of extended cursor name", "22516", false},
    {"extended cursor name from a digit", "OPEN",
     [](zk::request& r, arena& a) { open_named(r, a, 3, "1ab"); },
     -1801, "KFPA19801-E Invalid value of extended cursor name", "22516", false},
    {"VARCHAR longer than its length", "AUI2",
     [](zk::request& r, arena& a) {
       // The VARCHAR states a length of 9 while sqllen allows 4.
       statement(r, "INSERT INTO STAFF (NAME) VALUES (?)", 5, one_varchar(a, 0xA0, 4, le16(9) + "abcd", 6));
     },
     -311, "KFPA11311-E Invalid data type or length of variable \"    1\" (using)", "07001", true},
    {"string without its zero", "AUI2",
     [](zk::request& r, arena& a) {
       // Code 0x30 is zero-terminated, but the 5 bytes "abcde" fill the whole area with no zero in
       // them.
       statement(r, "INSERT INTO STAFF (NAME) VALUES (?)", 5, one_varchar(a, 0x30, 4, "abcde", 5));
     },
     -311, "KFPA11311-E Invalid data type or length of variable \"    1\" (using)", "07001", true},
    {"INTO variable of no type", "AUX ",
     [](zk::request& r, arena& a) {
       statement(r, "", 3, nullptr);
       r.area.sqltext = nullptr;
       r.area.sqliasda2 = one_varchar(a, 0x12, 4, "", 4);
     },
     -311, "KFPA11311-E Invalid data type or length of variable \"    1\" (into)", "07002", true},
    {"more variables in use than allocated", "AUI2",
     [](zk::request& r, arena& a) {
       SQLDA* da = one_varchar(a, 0xF0, 4, zk::le32(1), 4);
       // Two variables are in use while sqln allows for only one.
       da->sqld = 2;
       statement(r, "INSERT INTO STAFF (ID) VALUES (?)", 5, da);
     },
     -310, "KFPA11310-E Invalid number of variables", "07008", false},
};

TEST(ShippedHostVariables, CallerFaultsAreReportedBeforeAnythingIsSent) {
  hv_session sess(marlo::script{}, {staff()});
  ASSERT_TRUE(sess.server->ok());
  sess.connect();
  for (const fault_case& c : kFaults) {
    SCOPED_TRACE(c.what);
    arena a;
    zk::request r{c.reqcode};
    c.build(r, a);
    // The request count and the log contents taken before the call let the test check that nothing
    // new is sent and see which log lines were added.
    const size_t before = sess.server->requests().size();
    const std::string log_before = file_text(sess.dir.file("pderr1.trc"));
    // Each fault must be reported by the library with -10, the SQLCODE, message and SQLSTATE
    // listed for it.
    EXPECT_EQ(sess.run(r), -10);
    EXPECT_EQ(r.sqlcode(), c.sqlcode);
    EXPECT_EQ(r.message(), c.message);
    EXPECT_EQ(r.sqlstate(), c.sqlstate);
    EXPECT_EQ(sess.server->requests().size(), before) << "nothing is sent";
    EXPECT_TRUE(a.intact());
    // Takes only what was added after log_before. This relies on the log having grown by
    // appending.
    const std::string log = file_text(sess.dir.file("pderr1.trc")).substr(log_before.size());
    EXPECT_EQ(log.find("SQLVAR") != std::string::npos, c.sqlvar_logged) << log;
  }
  sess.disconnect();
}

// The data of the last request of a server function.
std::vector<uint8_t> last_request(const hv_session& sess, const char* function) {
  // Keeps overwriting data, so the result is the last matching request's data, or empty when none
  // matched.
  std::vector<uint8_t> data;
  for (const marlo::request& q : sess.server->requests()) {
    if (q.function == function) data = q.data;
  }
  return data;
}

uint32_t be32_at(const std::vector<uint8_t>& b, size_t at) {
  // Reads 4 bytes big-endian, most significant first; gives 0 when they would run past the end.
  return at + 4 <= b.size() ? uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3]
                            : 0;
}

size_t lines_of(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// PREPARE describes the statement into the caller's SQLDAs only when its
// SET-variables byte asks for it; without it nothing is described, and a
// PREPARE without SQLDAs completes.
TEST(ShippedHostVariables, APrepareDescribesOnlyWhenItsSetVariablesByteAsks) {
  hv_session sess(marlo::script{}, {staff()});
  ASSERT_TRUE(sess.server->ok());
  sess.connect();
  zk::request bare{"SET "};
  statement(bare, "SELECT * FROM STAFF", 3, nullptr);
  // A PREPARE with no SQLDAs at all must complete with SQLCODE 0.
  EXPECT_EQ(sess.run(bare), 0) << bare.message();
  EXPECT_EQ(bare.sqlcode(), 0) << bare.message();
  for (char setvars : {'N', 'Y'}) {
    SCOPED_TRACE(setvars);
    arena a;
    SQLDA* out = a.sqlda(3);
    // sqlda() sets sqld to n, so it is cleared here to show whether the PREPARE itself wrote it.
    out->sqld = 0;
    zk::request prep{"SET "};
    statement(prep, "SELECT * FROM STAFF", 4, out);
    prep.area.setvars = setvars;
    ASSERT_EQ(sess.run(prep), 0) << prep.message();
    // With 'Y' the three STAFF columns are described; with 'N' sqld stays 0.
    EXPECT_EQ(out->sqld, setvars == 'Y' ? 3 : 0);
  }
  sess.disconnect();
}

// A statement request tells the server how many lines the connection's
// error log has written so far.
TEST(ShippedHostVariables, AStatementRequestCarriesTheErrorLogsLineCount) {
  // The offset within the request data where the counter is read, as a big-endian 32-bit value.
  constexpr size_t kErrlogCounterAt = 120;
  hv_session sess(marlo::script{}, {staff()});
  ASSERT_TRUE(sess.server->ok());
  sess.connect();
  auto insert = [&](int32_t id) {
    arena a;
    zk::request r{"AUI2"};
    statement(r, "INSERT INTO STAFF (ID) VALUES (?)", 5, one_varchar(a, 0xF0, 4, zk::le32(id), 4));
    EXPECT_EQ(sess.run(r), 0) << r.message();
    // Reads the counter from the request that this insert has just sent.
    return be32_at(last_request(sess, "p_f_sqa_cauxi2"), kErrlogCounterAt);
  };
  const uint32_t before = insert(1);
  const size_t lines_before = lines_of(file_text(sess.dir.file("pderr1.trc")));
  arena a;
  zk::request faulty{"AUI2"};
  // The same VARCHAR fault as in kFaults: it is logged locally and nothing is sent.
  statement(faulty, "INSERT INTO STAFF (NAME) VALUES (?)", 5, one_varchar(a, 0xA0, 4, le16(9) + "abcd", 6));
  EXPECT_EQ(sess.run(faulty), -10);
  const size_t logged = lines_of(file_text(sess.dir.file("pderr1.trc"))) - lines_before;
  ASSERT_GT(logged, 0u);
  // The next request's counter must have grown by exactly the lines that the fault added to the
  // log.
  EXPECT_EQ(insert(2), before + logged);
  sess.disconnect();
}

// String values go out with their own bytes only: what the caller's area
// holds past a value's length or its terminating zero stays at home.
TEST(ShippedHostVariables, NothingPastAStringValueIsSent) {
  // A marker placed past the end of each value. If any of its bytes appear in the request, more
  // was sent than the value.
  constexpr char kStale[] = "STALE!";
  struct row {
    const char* what;
    uint8_t code;
    const char* insert;
    size_t column;
    std::string host;
  };
  const row rows[] = {
      {"VARCHAR", 0xA0, "INSERT INTO NOTES (VA) VALUES (?)", 0, le16(2) + "ab" + kStale},
      {"zero-terminated", 0x30, "INSERT INTO NOTES (VC) VALUES (?)", 1, std::string("ab\0", 3) + kStale},
  };
  marlo::table notes;
  notes.name = "NOTES";
  notes.columns = {marlo::column::of("VA", 0xA0, 8), marlo::column::of("VC", 0xC0, 8)};
  hv_session sess(marlo::script{}, {notes});
  ASSERT_TRUE(sess.server->ok());
  sess.connect();
  for (const row& t : rows) {
    SCOPED_TRACE(t.what);
    arena a;
    zk::request r{"AUI2"};
    // The area is one byte larger than the host string, so the marker is followed by a zero byte.
    statement(r, t.insert, 5, one_varchar(a, t.code, 8, t.host, t.host.size() + 1));
    EXPECT_EQ(sess.run(r), 0) << r.message();
    const std::vector<uint8_t> sent = last_request(sess, "p_f_sqa_cauxi2");
    const std::string bytes(sent.begin(), sent.end());
    // "STA" is the start of the marker, which lies past the value in both rows.
    EXPECT_EQ(bytes.find("STA"), std::string::npos);
    const auto stored = sess.rows("NOTES");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back()[t.column].bytes, "ab");
  }
  sess.disconnect();
}

// A national value whose conversion gives an odd byte count.
TEST(ShippedHostVariables, AnOddNationalConversionIsRefused) {
  marlo::script s;
  // A server code set of "5u" together with the UTF8 conversion mode makes the library convert
  // national values.
  s.code_set = "5u";
  setenv("PDCLTCNVMODE", "UTF8", 1);
  hv_session sess(s, {staff()});
  ASSERT_TRUE(sess.server->ok());
  sess.connect();
  arena a;
  zk::request r{"AUI2"};
  // One national character is given as two bytes. The existing comment says its conversion comes
  // to an odd byte count, which is refused before sending.
  statement(r, "INSERT INTO STAFF (NAME) VALUES (?)", 5, one_varchar(a, 0xB0, 2, le16(1) + "\x82\xa0", 6));
  const size_t before = sess.server->requests().size();
  EXPECT_EQ(sess.run(r), -10);
  EXPECT_EQ(r.sqlcode(), -306);
  EXPECT_EQ(r.message(), "KFPA11306-E Invalid data in input variable     1");
  EXPECT_EQ(r.sqlstate(), "22503");
  EXPECT_EQ(sess.server->requests().size(), before);
  EXPECT_TRUE(a.intact());
  sess.disconnect();
  // Cleared at the end so later tests in the process do not inherit the conversion mode.
  unsetenv("PDCLTCNVMODE");
}

}  // namespace

namespace {

// A connection through the ODBC exports, with a context of its own.
struct odbc_connection {
  int32_t (*init)(int32_t, void**);
  int32_t (*term)(int32_t, void*);
  int32_t (*exodbc)(int32_t, rdb_sql_area*, rdb_odbc_buf*);
  void* handle = nullptr;
  rdb_odbc_buf buf{};

  // Resolves the three exports without checking them here; connect() is where a missing one fails.
  explicit odbc_connection(const shipped::library& lib)
      : init(lib.export_of<int32_t(int32_t, void**)>("p_rdb_initodbc")),
        term(lib.export_of<int32_t(int32_t, void*)>("p_rdb_termodbc")),
        exodbc(lib.export_of<int32_t(int32_t, rdb_sql_area*, rdb_odbc_buf*)>("p_rdb_exodbc")) {}
  void connect() {
    ASSERT_TRUE(init != nullptr && term != nullptr && exodbc != nullptr);
    // The context handle from init travels in buf on every later call.
    ASSERT_EQ(init(0, &handle), 0);
    buf.ctxhandle = handle;
    zk::request cn{"CNCT"};
    zk::blank(cn.area.authid, sizeof cn.area.authid, "scott");
    zk::blank(cn.area.passwd, sizeof cn.area.passwd, "tiger");
    zk::blank(cn.area.cnctbody, sizeof cn.area.cnctbody, "");
    ASSERT_EQ(run(&cn.area), 0) << cn.message();
  }
  int32_t run(rdb_sql_area* area) { return exodbc(0, area, &buf); }
  void disconnect() {
    zk::request disc{"DISC"};
    run(&disc.area);
    // Ends the context after the DISCONNECT that used it.
    term(0, handle);
  }
};

// The same statements on an ODBC connection: the ODBC buffer carries the
// per-column array of PREPARE and the array of an array INSERT's counts.
TEST(ShippedHostVariables, AnOdbcConnectionPreparesAndInsertsThroughItsBuffer) {
  hv_session sess(marlo::script{}, {staff()});
  ASSERT_TRUE(sess.server->ok());
  odbc_connection cn(sess.lib);
  ASSERT_NO_FATAL_FAILURE(cn.connect());
  rdb_odbc_buf& odbc = cn.buf;

  arena a;
  // One entry for each variable the two SQLDAs hold.
  auto* per_column = a.make<uint32_t>(3 * sizeof(uint32_t));
  SQLDA* out = a.sqlda(2);
  SQLDA* in = a.sqlda(1);
  zk::request prep{"SET "};
  statement(prep, "SELECT NAME, PAY FROM STAFF WHERE ID = ?", 3, out);
  prep.area.sqliasda2 = in;
  prep.area.setvars = 'Y';
  odbc.paramflag = 1;
  // On this connection the ODBC buffer, not p_rdb_getparam, carries the array PREPARE fills.
  odbc.parampointer = per_column;
  ASSERT_EQ(cn.run(&prep.area), 0) << prep.message();
  EXPECT_EQ(out->sqld, 2);
  EXPECT_EQ(out->sqlvar[0].sqlcod, 0xC1);
  EXPECT_EQ(in->sqld, 1);
  EXPECT_EQ(in->sqlvar[0].sqlcod, 0xF0);
  // The output columns' positions, then the input's behind them.
  EXPECT_EQ(std::vector<uint32_t>(per_column, per_column + 3), (std::vector<uint32_t>{2, 3, 1}));

  SQLDA* ids = a.sqlda(1);
  describe(&ids->sqlvar[0], 0xF0, 4, 0, 0);
  // A stride of 4, so the 8 bytes hold IDs 1 and 2.
  ids->sqlvar[0].len.s.SYS = 4;
  ids->sqlvar[0].SQLDATA = a.value(zk::le32(1) + zk::le32(2), 8);
  auto* counts = a.make<uint32_t>(2 * sizeof(uint32_t));
  // The same buffer field now points at the array that receives the array INSERT's per-row counts.
  odbc.parampointer = counts;
  zk::request ins{"AUI2"};
  statement(ins, "INSERT INTO STAFF (ID) VALUES (?)", 5, ids);
  ins.area.arycount = 2;
  ins.area.elemsize = 1;
  ASSERT_EQ(cn.run(&ins.area), 0) << ins.message();
  EXPECT_EQ(std::vector<uint32_t>(counts, counts + 2), (std::vector<uint32_t>{1, 1}));
  EXPECT_TRUE(a.intact());
  EXPECT_EQ(sess.rows("STAFF").size(), 2u);

  cn.disconnect();
  // The hv_session never connects in this test, so the one DISCONNECT counted is the ODBC
  // connection's.
  EXPECT_EQ(sess.count("p_f_sqa_cdisconnect"), 1);
}

}  // namespace

namespace {

// STAFF with one row.
marlo::table staff_of_one() {
  marlo::table t = staff();
  t.rows = {{marlo::cell::of("1"), marlo::cell::of("Aoki"), marlo::cell::of("10.00")}};
  return t;
}

// PREPARE of the SELECT into `into` under the section, and OPEN of its cursor.
void open_ids(const std::function<int32_t(rdb_sql_area*)>& run, uint16_t section, SQLDA* into) {
  zk::request prep{"SET "};
  statement(prep, "SELECT ID FROM STAFF", section, into);
  ASSERT_EQ(run(&prep.area), 0) << prep.message();
  zk::request open{"OPN2"};
  statement(open, "", section, nullptr);
  open.area.sqltext = nullptr;
  ASSERT_EQ(run(&open.area), 0) << open.message();
}

// Two connections to one server use the same section and cursor; the
// DISCONNECT of one ends its own statements only, and the other's cursor
// goes on to its end.
TEST(ShippedHostVariables, ADisconnectEndsOnlyItsOwnConnectionsStatements) {
  constexpr uint16_t kSection = 6;
  hv_session sess(marlo::script{}, {staff_of_one()});
  ASSERT_TRUE(sess.server->ok());
  arena a;
  // The same output area serves both connections' SELECTs and the FETCH below.
  SQLDA* into = one_varchar(a, 0xF0, 4, zk::le32(0), 4);
  sess.connect();
  open_ids([&](rdb_sql_area* area) { return sess.lib.exsql(area); }, kSection, into);

  odbc_connection cn(sess.lib);
  ASSERT_NO_FATAL_FAILURE(cn.connect());
  auto odbc_run = [&](rdb_sql_area* area) { return cn.run(area); };
  open_ids(odbc_run, kSection, into);
  // The server counts the two cursors separately, although they share a section number.
  EXPECT_EQ(sess.server->open_cursors(), 2u);

  sess.disconnect();
  // Only the first connection's cursor is closed by its DISCONNECT.
  EXPECT_EQ(sess.server->open_cursors(), 1u);
  zk::request fetch{"FETC"};
  statement(fetch, "", kSection, into);
  fetch.area.sqltext = nullptr;
  ASSERT_EQ(odbc_run(&fetch.area), 0) << fetch.message();
  int32_t id = 0;
  memcpy(&id, into->sqlvar[0].SQLDATA, sizeof id);
  EXPECT_EQ(id, 1);
  // After the only row has been fetched, the next FETCH gives 100, the end of the cursor.
  EXPECT_EQ(odbc_run(&fetch.area), 100) << fetch.message();

  cn.disconnect();
  EXPECT_EQ(sess.count("p_f_sqa_cdisconnect"), 2);
  EXPECT_TRUE(a.intact());
}

// The server information that the test server answers reaches
// p_rdb_srvinf's buffer and p_rdb_get_CltInf's items 9 to 11.
TEST(ShippedHostVariables, TheServerInformationReachesTheClientInformationItems) {
  constexpr size_t kInfoSize = 512;
  constexpr size_t kCodeSetAt = 24;
  marlo::script s;
  // The two information bytes the test server answers with, which item 1 is expected to place at
  // offsets 26 and 27.
  s.info.byte26 = 3;
  s.info.byte27 = 'Y';
  hv_session sess(s, {staff()});
  ASSERT_TRUE(sess.server->ok());
  // Its declaration's type, which carries the calling convention: on a
  // 32-bit build the callee pops its arguments.
  auto srvinf = sess.lib.export_of<decltype(p_rdb_srvinf)>("p_rdb_srvinf");
  auto cltinf = sess.lib.export_of<int32_t(int16_t, int16_t, int16_t*, void*)>("p_rdb_get_CltInf");
  ASSERT_TRUE(srvinf != nullptr && cltinf != nullptr);
  sess.connect();

  // Filled with 0xEE so that bytes which are never written stand out.
  std::vector<uint8_t> info(kInfoSize, 0xEE);
  zk::request r{"    "};
  r.area.srvinfbuf = info.data();
  ASSERT_EQ(srvinf(1, &r.area), 0) << r.message();
  // The code set name arrives as two characters at offset 24.
  EXPECT_EQ(std::string(info.begin() + kCodeSetAt, info.begin() + kCodeSetAt + 2), "1j");
  EXPECT_EQ(info[26], 3);
  EXPECT_EQ(info[27], 'Y');
  // An item the server does not serve is its error, not a success.
  zk::request other{"    "};
  other.area.srvinfbuf = info.data();
  EXPECT_NE(srvinf(2, &other.area), 0);
  EXPECT_LT(other.sqlcode(), 0);

  const struct {
    int16_t item;
    int16_t size;
    uint32_t expect;
  } items[] = {{9, 1, 3}, {10, 1, 'Y'}, {11, 4, 3 + 4}};  // byte 26 of 3 adds 3, byte 27 of 'Y' adds 4
  for (const auto& c : items) {
    SCOPED_TRACE(c.item);
    uint32_t out = 0;
    int16_t length = 0;
    ASSERT_EQ(cltinf(c.item, c.size, &length, &out), 0);
    EXPECT_EQ(length, c.size);
    // For one-byte items only the low 8 bits of out are compared.
    EXPECT_EQ(c.size == 1 ? out & 0xFF : out, c.expect);
  }
  sess.disconnect();
}

}  // namespace
