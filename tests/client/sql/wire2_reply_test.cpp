// Reply analysis: the SQLCA and SQLSTATE from a reply body, the kept
// extension data, descriptions, names and the routing of values; every
// offset of a reply is checked against the bytes received.
#include "CLTRPCPR.h"
#include "CLTSQLAN.h"
#include "wire2_support.h"

namespace {

using wire2::pattern;

// Function codes written to main.funccode; the tests show the analysis choosing by them, so a
// fetch sends values to the converter while a describe or prepare fills the caller's SQLDA and
// arrays.
constexpr int32_t kFuncFetch = 1;
constexpr int32_t kFuncPrepare = 3;
constexpr int32_t kFuncDescribe = 9;
// Level words: the complement of the level.
constexpr int32_t kLevel12 = ~12;
// Each level is stored bitwise complemented, e.g. ~24 is -25, so main.srv_level holds the level
// inverted.
constexpr int32_t kLevel24 = ~24;
constexpr int32_t kLevel26 = ~26;

// A reply body of our own layout: directory, status part, SQLCA part and
// whatever parts a test adds, in the server's byte order.
class body_builder {
 public:
  // The directory is nine 32-bit words (36 bytes) that the tests fill: word 0 the total, 8 status,
  // 12 SQLCA, 16 description or a sub-directory, 20 names, 24 per-column values, 28 extension
  // part, 32 character-set part.
  explicit body_builder(bool little_endian) : le_(little_endian), b_(36, 0) {}

  // Returns the part's offset from the body's start, the value directory words and part-relative
  // sums are built from; the first part added lands at 36, right after the directory.
  uint32_t add(const std::vector<uint8_t>& part) {
    const uint32_t at = static_cast<uint32_t>(b_.size());
    b_.insert(b_.end(), part.begin(), part.end());
    return at;
  }
  // Writes in the builder's byte order: 0x01020304 becomes 01 02 03 04 big-endian and 04 03 02 01
  // little-endian; off+3 must lie within the bytes already added.
  void set32(uint32_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b_[off + i] = static_cast<uint8_t>(le_ ? v >> (8 * i) : v >> (24 - 8 * i));
  }
  // 16-bit counterpart of set32, used for lengths and counts inside parts.
  void set16(uint32_t off, uint16_t v) {
    b_[off] = static_cast<uint8_t>(le_ ? v : v >> 8);
    b_[off + 1] = static_cast<uint8_t>(le_ ? v >> 8 : v);
  }
  std::vector<uint8_t> part(size_t n) const { return std::vector<uint8_t>(n, 0); }

  // Status part with the SQLSTATE and flag bytes 7 and 16.
  void status(const char* sqlstate, uint8_t flags7 = 0, uint8_t flags16 = 0) {
    // SQLSTATE fills bytes 0 to 4; byte 7 carries the reconnect flags, byte 16 the finished bit
    // 0x08 and the array-insert bit 0x01, and one test patches byte 5 with the result byte.
    std::vector<uint8_t> p(32, 0);
    memcpy(p.data(), sqlstate, 5);
    p[7] = flags7;
    p[16] = flags16;
    // The part's offset goes into directory word 8.
    set32(8, add(p));
  }
  // SQLCA part; a message of the given text, or a length that the text
  // does not have.
  void sqlca(int32_t code, const std::string& text, int extra_length = 0) {
    // The eighth eye-catcher byte, Q, comes back as rconn.sqlca_mark, and bytes 44 on hold the
    // source file name.
    std::vector<uint8_t> p(60, 0);
    memcpy(p.data(), "SQLCA  Q", 8);
    memcpy(p.data() + 44, "SRVMODULE X", 12);
    // Set bits, high bit first, become W in sqlwarn: 0x81 gives positions 0 and 7, 0x01 in the
    // next byte position 15.
    p[40] = 0x81;
    p[41] = 0x01;
    const uint32_t at = add(p);
    // SQLCODE at +12, sqlerrd 1 to 6 from +16 and the source line at +56, all in the builder's
    // byte order.
    set32(at + 12, static_cast<uint32_t>(code));
    for (int i = 0; i < 6; ++i) set32(at + 16 + 4 * i, static_cast<uint32_t>(i + 1));
    set32(at + 56, 321);
    // With no text the message offset at +8 stays zero, which is how completion codes get the
    // client's own texts.
    if (!text.empty()) {
      std::vector<uint8_t> m(2 + text.size(), 0);
      memcpy(m.data() + 2, text.data(), text.size());
      const uint32_t mat = add(m);
      // The message offset is relative to the SQLCA part, not to the body.
      set32(at + 8, mat - at);
      // extra_length declares more bytes than the text has; when the message is the last part, one
      // extra byte runs past the body.
      set16(mat, static_cast<uint16_t>(text.size() + static_cast<size_t>(extra_length)));
    }
    // Written last, after any message part is appended.
    set32(12, at);
  }
  std::vector<uint8_t> finish() {
    // Stores the total in word 0 and returns a copy, so the builder can be edited and finished
    // again.
    set32(0, static_cast<uint32_t>(b_.size()));
    return b_;
  }
  // Raw access for patching bytes the helpers do not cover; as with any vector, the next add may
  // invalidate references into it.
  std::vector<uint8_t>& bytes() { return b_; }

 private:
  bool le_;
  std::vector<uint8_t> b_;
};

// One record per converter call: the route the analysis chose and how many bytes it passed.
struct convert_call {
  clt_reply_route route;
  uint32_t length;
};

// Each test builds a body, hands it to clt_reply_analyse with area, then checks sqlca, area, rconn
// or main; the analysis reaches rconn through the locator installed in SetUp.
class ReplyAnalysis : public wire::call_test {
 protected:
  SQLCA sqlca{};
  rdb_sql_area area{};
  clt_reply_conn rconn{};
  std::vector<convert_call> converted;

  void SetUp() override {
    wire::call_test::SetUp();
    // The locator and converter below are captureless lambdas, so they reach this fixture only
    // through the static current_.
    current_ = this;
    // The previous locator is kept and put back in TearDown.
    old_ = clt_reply_set_locator([] { return current_ != nullptr ? &current_->rconn : nullptr; });
    old_svc_ = clt_reply_svc;
    // The converter becomes a recorder that always succeeds, so tests see routes and lengths
    // without any conversion.
    clt_reply_svc.convert = [](clt_reply_route route, const uint8_t*, uint32_t length, rdb_sql_area*) {
      current_->converted.push_back(convert_call{route, length});
      return 0;
    };
    area.sqlca = &sqlca;
    main.srv_level = kLevel24;
    main.funccode = wire::kFuncCommit;
  }
  void TearDown() override {
    // Releases what the analysis kept in rconn, such as a trace block, before services and locator
    // are restored in the reverse order of SetUp.
    clt_reply_free(&rconn);
    clt_reply_svc = old_svc_;
    clt_reply_set_locator(old_);
    current_ = nullptr;
    wire::call_test::TearDown();
  }

  // The message as stored: sqlerrml bytes of sqlerrmc, with no terminator.
  std::string message() const { return std::string(sqlca.sqlerrmc, static_cast<size_t>(sqlca.sqlerrml)); }
  int32_t analyse(const std::vector<uint8_t>& body) {
    return clt_reply_analyse(body.data(), static_cast<uint32_t>(body.size()), &area);
  }
  // The shape of every refused reply: SQLCODE -733, a message starting with the fixed prefix
  // (rfind at 0 tests a prefix) and SQLSTATE R0000.
  void expect_refused() {
    EXPECT_EQ(sqlca.SQLCODE, -733);
    EXPECT_EQ(message().rfind("KFPA11733-E Error occurred in Marlo, inf1=CLTSQLAN, inf2=", 0), 0u) << message();
    EXPECT_EQ(std::string(area.sqlstate, 5), "R0000");
  }

 private:
  // Null outside a test, so the locator then yields null.
  static inline ReplyAnalysis* current_ = nullptr;
  clt_reply_locator old_ = nullptr;
  clt_reply_services old_svc_{};
};

TEST_F(ReplyAnalysis, TheSqlcaIsFilledInEitherByteOrder) {
  for (bool le : {false, true}) {
    SCOPED_TRACE(le);
    // byteorder 1 tells the analysis the server is little-endian, matching the builder's order.
    main.byteorder = le ? 1 : 0;
    body_builder b(le);
    b.status("42000");
    b.sqlca(-204, "KFAA30204-E table not found");
    ASSERT_EQ(analyse(b.finish()), 0) << message();
    EXPECT_EQ(sqlca.SQLCODE, -204);
    EXPECT_EQ(message(), "KFAA30204-E table not found");
    EXPECT_EQ(std::string(area.sqlstate, 5), "42000");
    // sqlcabc is set nowhere in the body; 336 is filled in by the analysis.
    EXPECT_EQ(sqlca.sqlcabc, 336);
    EXPECT_EQ(sqlca.sqlerrd[5], 6);
    EXPECT_EQ(sqlca.sqlsrcline, 321);
    EXPECT_EQ(std::string(sqlca.sqlsrcfile, 10), "SRVMODULE ");
    EXPECT_EQ(std::string(sqlca.sqlwarn, 16), "W      W       W");
    EXPECT_EQ(std::string(sqlca.sqlerrp, 8), "        ");
    EXPECT_EQ(rconn.sqlca_mark, 'Q');
  }
}

TEST_F(ReplyAnalysis, CompletionCodesGetTheClientsOwnTexts) {
  const struct {
    int32_t code;
    const char* text;
  } rows[] = {{0, "KFPA12000-I Processing of SQL completed"}, {100, "KFPA12100-I No rows satisfying search condition"}};
  for (const auto& r : rows) {
    body_builder b(false);
    b.status("00000");
    // An empty text leaves no message part, so the client supplies the texts for codes 0 and 100.
    b.sqlca(r.code, "");
    ASSERT_EQ(analyse(b.finish()), 0);
    EXPECT_EQ(message(), r.text);
  }
  EXPECT_EQ(strlen(rows[1].text), 47u);
}

TEST_F(ReplyAnalysis, RepliesThatDoNotHoldTheirPartsAreRefused) {
  struct row {
    const char* what;
    std::vector<uint8_t> body;
    uint32_t received;
  };
  body_builder good(false);
  good.status("00000");
  good.sqlca(-1, "message");
  // ok is a valid 137-byte body: 36 directory, 32 status, 60 SQLCA and 9 message bytes (2 length,
  // 7 text); each copy below breaks one thing.
  const std::vector<uint8_t> ok = good.finish();

  std::vector<uint8_t> empty = ok;
  memset(empty.data(), 0, 4);
  std::vector<uint8_t> long_total = ok;
  // The total is big-endian, so byte 3 is its low byte: 137 becomes 138, one more than arrives.
  long_total[3] = static_cast<uint8_t>(long_total[3] + 1);
  std::vector<uint8_t> no_status = ok;
  memset(no_status.data() + 8, 0, 4);
  std::vector<uint8_t> far_sqlca = ok;
  // Byte 14 is the SQLCA offset's second-lowest byte: 68 (0x44) becomes 0x7F44, 32580, far past
  // 137 bytes.
  far_sqlca[14] = 0x7F;
  body_builder long_msg(false);
  long_msg.status("00000");
  long_msg.sqlca(-1, "message", 1);

  const row rows[] = {
      {"empty reply", empty, static_cast<uint32_t>(empty.size())},
      {"total beyond the bytes received", long_total, static_cast<uint32_t>(long_total.size())},
      {"status part missing", no_status, static_cast<uint32_t>(no_status.size())},
      {"SQLCA part outside", far_sqlca, static_cast<uint32_t>(far_sqlca.size())},
      {"message longer than the body", long_msg.finish(), 0},
      {"fewer bytes than a length word", ok, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sqlca = SQLCA{};
    // A received count of 0 in the table means the whole body.
    const uint32_t received = r.received != 0 ? r.received : static_cast<uint32_t>(r.body.size());
    EXPECT_EQ(clt_reply_analyse(r.body.data(), received, &area), -1);
    expect_refused();
  }
}

TEST_F(ReplyAnalysis, ExtensionDataIsKeptInTheConnection) {
  body_builder b(false);
  b.status("00000");
  b.sqlca(0, "");
  // A 52-byte extension part whose words hold offsets relative to the part: +4 trace block, +32
  // trace control, +36 error-log text; directory word 28 locates the part.
  std::vector<uint8_t> ext(52, 0);
  const uint32_t e = b.add(ext);
  const uint32_t trace = b.add(pattern(40, 3));
  // Trace control: word 5, word 6, then the 16-bit 7, read into srvtrc_value, srvtrc_count and
  // srvtrc_prmsize.
  const uint32_t trcctl = b.add(std::vector<uint8_t>{0, 0, 0, 5, 0, 0, 0, 6, 0, 7, 8, 9});
  std::vector<uint8_t> text{'l', 'o', 'g', 0};
  const uint32_t errlog = b.add(text);
  b.set32(e + 4, trace - e);
  b.set32(e + 32, trcctl - e);
  b.set32(e + 36, errlog - e);
  b.set32(28, e);
  ASSERT_EQ(analyse(b.finish()), 0) << message();
  ASSERT_NE(rconn.trace_block, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(rconn.trace_block, rconn.trace_block + 40), pattern(40, 3));
  EXPECT_EQ(main.srvtrc_value, 5u);
  EXPECT_EQ(main.srvtrc_count, 6u);
  EXPECT_EQ(main.srvtrc_prmsize, 7);
  EXPECT_EQ(main.srvtrc_pending, 0xFF);
  EXPECT_EQ(rconn.errlog_flag, 'Y');
  EXPECT_STREQ(rconn.errlog_text, "log");

  // The same text without its end inside the body is refused.
  std::vector<uint8_t> cut = b.finish();
  // Drops the last byte, the NUL of log, then copies a total of the shorter size into cut's word 0
  // through the builder, so only the terminator is missing.
  cut.resize(cut.size() - 1);
  b.set32(0, static_cast<uint32_t>(cut.size()));
  memcpy(cut.data(), b.bytes().data(), 4);
  EXPECT_EQ(analyse(cut), -1);
  expect_refused();
}

// The identity comes complemented; the second field stays as delivered,
// padded with complemented blanks.
struct identity_call {
  static inline clt_req_identity identity{};
  static inline clt_req_conn conn{};
  // Locator for clt_req_set_locator: every request context points at these two statics, where the
  // test reads what the analysis stored.
  static clt_req_ctx locate() {
    clt_req_ctx c{};
    c.identity = &identity;
    c.conn = &conn;
    return c;
  }
};

TEST_F(ReplyAnalysis, ANewIdentityFromTheServerIsKeptForReconnection) {
  const clt_req_locator old = clt_req_set_locator(identity_call::locate);
  const struct {
    uint16_t len1;
    uint16_t len2;
    int32_t result;
  } rows[] = {{4, 3, 0}, {31, 3, -1}, {4, 31, -1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.len1 * 100 + r.len2);
    identity_call::identity = clt_req_identity{};
    identity_call::conn.sess_auth = 'N';
    body_builder b(false);
    b.status("00000");
    b.sqlca(0, "");
    const uint32_t e = b.add(std::vector<uint8_t>(52, 0));
    // Identity as a 16-bit length and 30 bytes; at +32 the second field, again a 16-bit length and
    // 30 bytes.
    std::vector<uint8_t> auth(32 + 2 + 30, 0);
    const uint32_t at = b.add(auth);
    b.set16(at, r.len1);
    // Stored complemented; the analysis undoes it, giving plain_id USER.
    for (int i = 0; i < 4; ++i) b.bytes()[at + 2 + i] = static_cast<uint8_t>(~"USER"[i]);
    b.set16(at + 32, r.len2);
    memcpy(&b.bytes()[at + 34], "\x01\x02\x03", 3);
    b.set32(e + 40, at - e);
    b.set32(28, e);
    EXPECT_EQ(analyse(b.finish()), r.result);
    if (r.result != 0) {
      expect_refused();
      // A refused identity leaves sess_auth as it was.
      EXPECT_EQ(identity_call::conn.sess_auth, 'N');
      continue;
    }
    EXPECT_STREQ(identity_call::identity.plain_id, "USER");
    EXPECT_EQ(identity_call::identity.password[2], 3);
    // 0xDF is ~0x20, a complemented blank padding the 3 delivered bytes.
    EXPECT_EQ(identity_call::identity.password[3], 0xDF);
    EXPECT_EQ(identity_call::conn.sess_auth, 'Y');
  }
  clt_req_set_locator(old);
}

// A server level that knows only the first fields sends a shorter
// extension part at the end of the body; it is read as far as it goes.
TEST_F(ReplyAnalysis, AShortExtensionPartAtTheEndOfTheBodyIsRead) {
  body_builder b(false);
  b.status("00000");
  b.sqlca(0, "");
  // Eight bytes reach only words 0 and 4; the zero trace offset gives no trace block, and later
  // words are not read.
  const uint32_t e = b.add(std::vector<uint8_t>(8, 0));  // up to the trace word only
  b.set32(28, e);
  ASSERT_EQ(analyse(b.finish()), 0) << message();
  EXPECT_EQ(rconn.trace_block, nullptr);
  EXPECT_EQ(sqlca.SQLCODE, 0);
}

TEST_F(ReplyAnalysis, BelowLevel13TheExtensionPartIsNotRead) {
  main.srv_level = kLevel12;
  body_builder b(false);
  b.status("00000");
  b.sqlca(0, "");
  // At level 12 word 28 is ignored, however far it points.
  b.set32(28, 0x7FFFFFF0);  // would lie far outside the body
  ASSERT_EQ(analyse(b.finish()), 0) << message();
  EXPECT_EQ(rconn.trace_block, nullptr);
}

TEST_F(ReplyAnalysis, AFinishedReplyLeavesTheSqlcaAlone) {
  body_builder b(false);
  // Byte 16 flag 0x08 marks the reply finished.
  b.status("00000", 0, 0x08);
  b.sqlca(-1, "never read");
  // A value a finished reply must not overwrite.
  sqlca.SQLCODE = 55;
  ASSERT_EQ(analyse(b.finish()), 0);
  EXPECT_EQ(rconn.finished, 'Y');
  EXPECT_EQ(sqlca.SQLCODE, 55);
}

TEST_F(ReplyAnalysis, ReconnectStateFollowsTheStatusFlags) {
  const struct {
    uint8_t flags7;
    uint16_t state;
  } rows[] = {{0x08, 1}, {0x18, 1}, {0x10, 0}, {0x00, 2}};
  for (const auto& r : rows) {
    body_builder b(false);
    b.status("00000", r.flags7);
    b.sqlca(0, "");
    ASSERT_EQ(analyse(b.finish()), 0);
    EXPECT_EQ(rconn.reconnect_state, r.state) << static_cast<int>(r.flags7);
  }
}

// A description part: header, then entries of 16 bytes.
void description(body_builder& b, int16_t sqln, int16_t sqld) {
  // A negative sqld adds no entries and the loop below does not run.
  std::vector<uint8_t> d(16 + 16 * static_cast<size_t>(std::max<int16_t>(sqld, 0)), 0);
  memcpy(d.data(), "SQLDA   ", 8);
  const uint32_t at = b.add(d);
  b.set16(at + 12, static_cast<uint16_t>(sqln));
  b.set16(at + 14, static_cast<uint16_t>(sqld));
  for (int i = 0; i < sqld; ++i) {
    const uint32_t e = at + 16 + 16 * static_cast<uint32_t>(i);
    b.bytes()[e + 1] = i == 0 ? 0xE4 : 0xC1;  // a decimal, then a character column
    // The word at +2 comes back as XDIM.
    b.set16(e + 2, 1);
    if (i == 0) {
      // Decimal precision and scale are single bytes at +4 and +5; a character column gets the
      // 16-bit length 10*i, 10 for the second column.
      b.bytes()[e + 4] = 9;
      b.bytes()[e + 5] = 2;
    } else {
      b.set16(e + 4, static_cast<uint16_t>(10 * i));
    }
  }
}

// A successful reply whose description part stands at offset 16.
void described_body(body_builder& b, int16_t sqln, int16_t sqld) {
  b.status("00000");
  b.sqlca(0, "");
  // The description starts where the body ends, after the SQLCA part.
  const uint32_t desc = static_cast<uint32_t>(b.bytes().size());
  description(b, sqln, sqld);
  b.set32(16, desc);
}

// SQLVAR storage behind the SQLDA, so a sqln of 3 has entries to write.
struct sqlda3 {
  SQLDA da;
  SQLVAR more[2];
};

TEST_F(ReplyAnalysis, ADescribeFillsTheSqldaAndTheColumnNames) {
  main.funccode = kFuncDescribe;
  sqlda3 out{};
  out.da.sqln = 3;
  area.sqliasda = &out.da;
  // A 16-bit count, then 32-byte entries of a 16-bit length and the name.
  uint8_t names[2 + 3 * 32] = {};
  area.colnames1 = names;
  area.desckind = 'S';
  body_builder b(false);
  described_body(b, 2, 2);
  std::vector<uint8_t> n(2 + 2 * 32, 0);
  const uint32_t nat = b.add(n);
  // Count 2, entry one at +2 (length 2, C1), entry two at +34 (length 5, PRICE).
  b.set16(nat, 2);
  b.set16(nat + 2, 2);
  memcpy(&b.bytes()[nat + 4], "C1", 2);
  b.set16(nat + 34, 5);
  memcpy(&b.bytes()[nat + 36], "PRICE", 5);
  b.set32(20, nat);
  // Per-column values for the caller's registered array.
  uint32_t params[3] = {0, 0, 0xEEEE};
  // param_flag and param_pointer register the caller's array; the values part at word 24 has one
  // word per column, so with sqld 2 the third slot keeps 0xEEEE.
  main.param_flag = 1;
  main.param_pointer = params;
  const uint32_t pc = b.add(std::vector<uint8_t>(8, 0));
  b.set32(pc, 7);
  b.set32(pc + 4, 9);
  b.set32(24, pc);
  // A character-set part: two codes, one name entry.
  std::vector<uint8_t> cs(32 + 4 + 64, 0);
  // +12 and +14 hold code counts, +16 and +18 name counts, codes start at +32, then each name as a
  // 16-bit length and text.
  const uint32_t csat = b.add(cs);
  b.set16(csat + 12, 2);
  b.set16(csat + 14, 2);
  b.set16(csat + 16, 1);
  b.set16(csat + 18, 1);
  b.set16(csat + 32, 0x3132);
  b.set16(csat + 34, 0x3334);
  b.set16(csat + 36, 4);
  memcpy(&b.bytes()[csat + 38], "UTF8", 4);
  b.set32(32, csat);
  uint8_t csna[32 + 4 + 64] = {};
  // The caller's own counts at +12, in host order: room for two codes and one name, none in use.
  const int16_t own[4] = {2, 0, 1, 0};
  memcpy(csna + 12, own, sizeof own);
  area.sqlcsna1 = csna;
  ASSERT_EQ(analyse(b.finish()), 0) << message();
  EXPECT_EQ(params[0], 7u);
  EXPECT_EQ(params[1], 9u);
  EXPECT_EQ(params[2], 0xEEEEu) << "one value per variable";
  uint16_t code2;
  // The caller's area is host order; the second code lands at +34 as 0x3334 though the reply
  // carried it big-endian.
  memcpy(&code2, csna + 34, 2);
  EXPECT_EQ(code2, 0x3334);
  uint16_t name_len;
  memcpy(&name_len, csna + 36, 2);
  EXPECT_EQ(name_len, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(csna + 38), 4), "UTF8");
  EXPECT_EQ(out.da.sqld, 2);
  EXPECT_EQ(out.da.sqlvar[0].sqlcod, 0xE4);
  EXPECT_EQ(out.da.sqlvar[0].len.d.sqlprcsn, 9);
  EXPECT_EQ(out.da.sqlvar[0].len.d.sqlscale, 2);
  const SQLVAR* vars = &out.da.sqlvar[0];
  EXPECT_EQ(vars[1].len.s.sqllen, 10);
  EXPECT_EQ(vars[1].XDIM, 1);
  uint16_t count;
  memcpy(&count, names, 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(names + 2 + 32 + 2), 5), "PRICE");
  EXPECT_TRUE(converted.empty()) << "a description is copied, not converted";
}

TEST_F(ReplyAnalysis, UserDefinedTypesGetTheirTypeNames) {
  main.funccode = kFuncDescribe;
  area.attrkind = 'T';
  const struct {
    uint16_t owner_length;
    int32_t result;
  } rows[] = {{3, 0}, {9, -1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.owner_length);
    sqlda3 out{};
    out.da.sqln = 3;
    area.sqliasda = &out.da;
    // 0x55 fill shows which bytes the analysis writes into the 42-byte entries behind the count.
    uint8_t types[2 + 3 * 42];
    memset(types, 0x55, sizeof types);
    area.attrarea = types;
    body_builder b(false);
    b.status("00000");
    b.sqlca(0, "");
    const uint32_t desc = static_cast<uint32_t>(b.bytes().size());
    description(b, 2, 2);
    b.bytes()[desc + 16 + 1] = 0x82;  // the first column is of a user-defined type
    b.set32(16, desc);
    // Part: two zero bytes, owner length and owner, name length and name; extension word 12 points
    // to it; an owner of 9 bytes is refused, 3 fits.
    std::vector<uint8_t> part(2 + 2 + 9 + 2 + 6, 0);
    const uint32_t tp = b.add(part);
    b.set16(tp + 2, r.owner_length);
    memcpy(&b.bytes()[tp + 4], "OWNXXXXXX", r.owner_length);
    b.set16(tp + 4 + r.owner_length, 6);
    memcpy(&b.bytes()[tp + 6 + r.owner_length], "MYTYPE", 6);
    const uint32_t e = b.add(std::vector<uint8_t>(52, 0));
    b.set32(e + 12, tp - e);
    b.set32(28, e);
    EXPECT_EQ(analyse(b.finish()), r.result);
    if (r.result != 0) {
      expect_refused();
      continue;
    }
    // Entry one has the owner length at +2 and the name length at +12; entry two starts at +44.
    uint16_t w[4];
    memcpy(&w[0], types, 2);
    memcpy(&w[1], types + 2, 2);
    memcpy(&w[2], types + 2 + 10, 2);
    memcpy(&w[3], types + 2 + 42, 2);
    EXPECT_EQ(w[0], 2) << "one entry per variable";
    EXPECT_EQ(w[1], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(types + 4), 3), "OWN");
    EXPECT_EQ(w[2], 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(types + 14), 6), "MYTYPE");
    EXPECT_EQ(w[3], 0) << "other types have no type names";
  }
}

TEST_F(ReplyAnalysis, NamesMustFitTheCallersArea) {
  main.funccode = kFuncDescribe;
  const struct {
    const char* what;
    int16_t sqln;
    uint16_t count;
    uint16_t length;
  } rows[] = {{"more names than sqln", 1, 2, 2}, {"a name longer than 30", 3, 1, 31}};
  // Both cases refuse the whole reply.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    sqlda3 out{};
    out.da.sqln = r.sqln;
    area.sqliasda = &out.da;
    uint8_t names[2 + 3 * 32] = {};
    area.colnames1 = names;
    area.desckind = 'S';
    body_builder b(false);
    b.status("00000");
    b.sqlca(0, "");
    std::vector<uint8_t> n(2 + 3 * 32, 0);
    const uint32_t nat = b.add(n);
    b.set16(nat, r.count);
    b.set16(nat + 2, r.length);
    b.set32(20, nat);
    EXPECT_EQ(analyse(b.finish()), -1);
    expect_refused();
  }
}

TEST_F(ReplyAnalysis, ACharacterSetPartLargerThanTheCallersAreaKeepsItsLists) {
  main.funccode = kFuncDescribe;
  sqlda3 out{};
  out.da.sqln = 3;
  area.sqliasda = &out.da;
  body_builder b(false);
  described_body(b, 1, 1);
  // Three codes claimed and in use, one written; 0x4142 would land at csna+32 if the list were
  // copied.
  std::vector<uint8_t> cs(32 + 6, 0);
  const uint32_t csat = b.add(cs);
  b.set16(csat + 12, 3);
  b.set16(csat + 14, 3);
  b.set16(csat + 32, 0x4142);
  b.set32(32, csat);
  uint8_t csna[32 + 4] = {};
  const int16_t own[4] = {2, 0, 0, 0};  // room for two codes only
  memcpy(csna + 12, own, sizeof own);
  area.sqlcsna1 = csna;
  ASSERT_EQ(analyse(b.finish()), 0) << message();
  uint16_t code1;
  memcpy(&code1, csna + 32, 2);
  EXPECT_EQ(code1, 0) << "three codes do not fit two entries";
}

// The caller's allocated counts are the caller's: a reply that claims
// more entries never raises them, so the next reply cannot write past
// the area either.
TEST_F(ReplyAnalysis, CharacterSetRepliesNeverRaiseTheCallersAllocatedCounts) {
  main.funccode = kFuncDescribe;
  sqlda3 out{};
  out.da.sqln = 3;
  area.sqliasda = &out.da;
  constexpr uint16_t kClaimed = 100;
  struct {
    uint8_t csna[32 + 2 * 2];
    uint8_t guard[256];
  } room{};
  // Guard bytes right behind the caller's 36-byte area catch any write past it.
  memset(room.guard, 0xA5, sizeof room.guard);
  const int16_t own[4] = {2, 0, 0, 0};  // room for two codes, no names
  memcpy(room.csna + 12, own, sizeof own);
  area.sqlcsna1 = room.csna;
  // First a reply whose in-use count fits, then one claiming 100 in use against two allocated.
  for (const uint16_t inUse : {uint16_t{1}, kClaimed}) {
    body_builder b(false);
    described_body(b, 1, 1);
    // The part really holds 100 codes and names of 0x11 bytes, so a copy sized by the reply's
    // counts would have bytes to write.
    std::vector<uint8_t> cs(32 + 2u * kClaimed + 64u * kClaimed, 0x11);
    const uint32_t csat = b.add(cs);
    b.set16(csat + 12, kClaimed);
    b.set16(csat + 14, inUse);
    b.set16(csat + 16, kClaimed);
    b.set16(csat + 18, inUse);
    b.set32(32, csat);
    ASSERT_EQ(analyse(b.finish()), 0) << message();
    int16_t counts[4];
    memcpy(counts, room.csna + 12, sizeof counts);
    EXPECT_EQ(counts[0], 2) << inUse;
    EXPECT_LE(counts[1], counts[0]) << inUse;
    EXPECT_EQ(counts[2], 0) << inUse;
    EXPECT_LE(counts[3], counts[2]) << inUse;
    for (uint8_t g : room.guard) ASSERT_EQ(g, 0xA5) << inUse;
  }
  area.sqliasda = nullptr;  // the list ends with the test
}

TEST_F(ReplyAnalysis, MoreColumnsThanTheCallersSqldaHoldsStayOutOfItsArrays) {
  main.funccode = kFuncDescribe;
  SQLDA one{};
  one.sqln = 1;
  area.sqliasda = &one;
  body_builder b(false);
  described_body(b, 3, 3);
  // One slot for the one column sqln allows, then two guards.
  uint32_t params[1 + 2] = {0, 0xEEEE, 0xEEEE};  // one slot, then guards
  main.param_flag = 1;
  main.param_pointer = params;
  const uint32_t pc = b.add(std::vector<uint8_t>(12, 0));
  b.set32(pc, 7);
  b.set32(pc + 4, 8);
  b.set32(pc + 8, 9);
  b.set32(24, pc);
  ASSERT_EQ(analyse(b.finish()), 0) << message();
  EXPECT_EQ(one.sqld, 3) << "the caller learns how many columns there are";
  EXPECT_EQ(params[0], 7u);
  EXPECT_EQ(params[1], 0xEEEEu);
  EXPECT_EQ(params[2], 0xEEEEu);
}

TEST_F(ReplyAnalysis, CharacterSetNamesLandBehindTheCallersOwnCodeRoom) {
  main.funccode = kFuncDescribe;
  sqlda3 out{};
  out.da.sqln = 3;
  area.sqliasda = &out.da;
  // The server counts its codes in use as it likes; the names always go
  // behind the room the caller allocated for codes, never further.
  for (const uint16_t codesInUse : {uint16_t{1}, uint16_t{3000}}) {
    body_builder b(false);
    described_body(b, 1, 1);
    // With 3000 codes the reply puts its name 6032 bytes into the part, yet the caller's copy
    // still goes to +40, after room for four codes (32 + 4*2).
    const uint32_t codesBytes = codesInUse == 1 ? 2 : 2u * codesInUse;
    std::vector<uint8_t> cs(32 + codesBytes + 64, 0);
    const uint32_t csat = b.add(cs);
    b.set16(csat + 12, codesInUse);
    b.set16(csat + 14, codesInUse);
    b.set16(csat + 16, 1);
    b.set16(csat + 18, 1);
    b.set16(csat + 32 + codesBytes, 4);
    memcpy(&b.bytes()[csat + 32 + codesBytes + 2], "UTF8", 4);
    b.set32(32, csat);
    struct {
      uint8_t csna[32 + 2 * 4 + 64];
      uint8_t guard[64];
    } room{};
    memset(room.guard, 0xA5, sizeof room.guard);
    const int16_t own[4] = {4, 0, 1, 0};  // room for four codes, one name
    memcpy(room.csna + 12, own, sizeof own);
    area.sqlcsna1 = room.csna;
    ASSERT_EQ(analyse(b.finish()), 0) << message();
    uint16_t nameLen = 0;
    memcpy(&nameLen, room.csna + 32 + 8, 2);
    EXPECT_EQ(nameLen, 4) << codesInUse;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(room.csna + 32 + 8 + 2), 4), "UTF8") << codesInUse;
    for (uint8_t g : room.guard) ASSERT_EQ(g, 0xA5) << codesInUse;
  }
  area.sqliasda = nullptr;  // the list ends with the test
}

// An offset inside a part is relative to the part and reckoned in 32 bits:
// added to the part's own offset it may wrap around. Where the sum lands
// inside the body that is where the data is read; where it lands past the
// body the reply is refused. It is never read 4 GB past the reply.
TEST_F(ReplyAnalysis, OffsetsThatWrapAroundThirtyTwoBitsStayInsideTheReply) {
  main.srv_level = kLevel26;
  main.funccode = kFuncDescribe;
  const struct {
    const char* what;
    uint32_t field;  // word of the extension part holding the offset
  } rows[] = {{"trace block", 4},      {"access-path block", 8}, {"type names", 12}, {"SQL-trace block", 20},
              {"trace control", 32},  {"error-log text", 36},   {"identity", 40},   {"kept block", 44},
              {"name pair", 48}};
  constexpr uint32_t kTargetSize = 128;
  for (const auto& r : rows) {
    for (const bool inside : {true, false}) {
      SCOPED_TRACE(std::string(r.what) + (inside ? " inside" : " past the body"));
      sqlda3 out{};
      out.da.sqln = 3;
      area.sqliasda = &out.da;
      // Every area an extension field could be copied to is supplied.
      area.attrkind = 'T';
      uint8_t types[2 + 3 * 42] = {};
      area.attrarea = types;
      uint8_t pair[2 * 32] = {};
      area.namepair = pair;
      body_builder b(false);
      described_body(b, 1, 1);
      const uint32_t e = b.add(std::vector<uint8_t>(52, 0));
      // Small lengths and a text end wherever the wrapped sum points.
      const uint32_t target = b.add(std::vector<uint8_t>(kTargetSize, 0));
      // inside aims at a zeroed 128-byte part, where small lengths and a NUL are found; outside
      // aims one byte past that last part, beyond the body.
      const uint32_t lands = inside ? target : target + kTargetSize + 1;
      // The word is taken modulo 2^32 so that adding it to e in 32 bits yields lands.
      b.set32(e + r.field, static_cast<uint32_t>(0x100000000ull - e + lands));
      b.set32(28, e);
      if (inside) {
        EXPECT_EQ(analyse(b.finish()), 0) << message();
      } else {
        EXPECT_EQ(analyse(b.finish()), -1);
        expect_refused();
      }
    }
  }
  area.sqliasda = nullptr;  // the list ends with the test
}

// PREPARE fills the caller's per-column array with the output columns,
// then the input columns right behind the entries the output pass wrote:
// a server that counts more output columns than the caller's SQLDA holds
// moves the input entries neither apart nor past the array.
TEST_F(ReplyAnalysis, PrepareInputEntriesFollowTheOutputEntriesWritten) {
  main.funccode = kFuncPrepare;
  SQLDA output{};
  output.sqln = 1;
  sqlda3 input{};
  input.da.sqln = 2;
  area.sqliasda = &output;
  area.sqliasda2 = &input.da;
  constexpr uint32_t kGuard = 0xEEEE;
  uint32_t params[1 + 2 + 3] = {0, 0, 0, kGuard, kGuard, kGuard};
  main.param_flag = 1;
  main.param_pointer = params;

  body_builder b(false);
  b.status("00000");
  b.sqlca(0, "");
  // A 44-byte sub-directory at word 16, with offsets relative to it: +20 output description, +32
  // output values, +4 input description, +16 input values.
  const uint32_t dir = b.add(std::vector<uint8_t>(44, 0));
  const uint32_t out_desc = static_cast<uint32_t>(b.bytes().size());
  description(b, 3, 3);  // three output columns, more than the caller's one
  const uint32_t out_values = b.add(std::vector<uint8_t>(12, 0));
  for (uint32_t i = 0; i < 3; ++i) b.set32(out_values + 4 * i, 10 + i);
  const uint32_t in_desc = static_cast<uint32_t>(b.bytes().size());
  description(b, 2, 2);
  const uint32_t in_values = b.add(std::vector<uint8_t>(8, 0));
  b.set32(in_values, 20);
  b.set32(in_values + 4, 21);
  b.set32(dir + 20, out_desc - dir);
  b.set32(dir + 32, out_values - dir);
  b.set32(dir + 4, in_desc - dir);
  b.set32(dir + 16, in_values - dir);
  b.set32(16, dir);
  ASSERT_EQ(analyse(b.finish()), 0) << message();
  EXPECT_EQ(output.sqld, 3);
  EXPECT_EQ(input.da.sqld, 2);
  // Output sqln is 1, so of 10, 11, 12 only 10 is written; input values 20 and 21 follow at
  // params[1] and [2], leaving the guards.
  EXPECT_EQ(params[0], 10u);
  EXPECT_EQ(params[1], 20u);
  EXPECT_EQ(params[2], 21u);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(params[i], kGuard) << i;
  area.sqliasda = nullptr;  // the list ends with the test
  area.sqliasda2 = nullptr;
}

TEST_F(ReplyAnalysis, FetchedValuesGoToTheirConverter) {
  main.funccode = kFuncFetch;
  sqlda3 out{};
  out.da.sqln = 3;
  out.da.sqld = 1;
  area.sqliasda = &out.da;
  const struct {
    int16_t rows;
    uint8_t descriptor_form;
    int16_t blkf;
    clt_reply_route route;
  } rows[] = {{1, 0, 0, clt_reply_route::sqlda_single},
              {1, 1, 0, clt_reply_route::output},
              {5, 0, 0, clt_reply_route::sqlda_array},
              {5, 1, 0, clt_reply_route::column},
              {1, 0, 4, clt_reply_route::block}};
  // One row takes sqlda_single, or output with descriptor_form 1; five rows take sqlda_array or
  // column; PDBLKF 4 selects block.
  for (const auto& r : rows) {
    converted.clear();
    area.fetchrows = r.rows;
    rconn.descriptor_form = r.descriptor_form;
    env.pdblkf = r.blkf;
    body_builder b(false);
    b.status("00000");
    b.sqlca(0, "");
    b.set32(16, b.add(std::vector<uint8_t>(16, 0)));
    const std::vector<uint8_t> body = b.finish();
    ASSERT_EQ(analyse(body), 0) << message();
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted[0].route, r.route);
    // The converter gets the whole body, not just the values part.
    EXPECT_EQ(converted[0].length, body.size());
  }
  area.sqliasda = nullptr;  // the list ends with the test
}

TEST_F(ReplyAnalysis, AFailedFetchStopsAtTheErrorGate) {
  main.funccode = kFuncFetch;
  sqlda3 out{};
  out.da.sqln = 3;
  area.sqliasda = &out.da;
  body_builder b(false);
  b.status("22000");
  b.sqlca(-301, "conversion error");
  b.set32(16, b.add(std::vector<uint8_t>(16, 0)));
  // The analysis itself succeeds; only the converter is skipped.
  ASSERT_EQ(analyse(b.finish()), 0);
  EXPECT_EQ(sqlca.SQLCODE, -301);
  EXPECT_TRUE(converted.empty());
}

TEST_F(ReplyAnalysis, ValuesWithoutAConverterOrSqldaAreAClientError) {
  main.funccode = kFuncFetch;
  body_builder b(false);
  b.status("00000");
  b.sqlca(0, "");
  b.set32(16, b.add(std::vector<uint8_t>(16, 0)));
  // The fixture's area has no sqliasda.
  EXPECT_EQ(analyse(b.finish()), -1);
  EXPECT_EQ(sqlca.SQLCODE, -720) << "no SQLDA";
}

TEST_F(ReplyAnalysis, ConnectKeepsTheServersMessageUnconverted) {
  main.funccode = wire::kFuncConnect;
  env.pdcltcnvmode = 6;
  body_builder b(false);
  b.status("08004");
  b.sqlca(-1, "refused");
  const std::vector<uint8_t> body = b.finish();
  // clt_reply_complete takes the body directly; with the connect code and PDCLTCNVMODE 6 the
  // message stays as received.
  ASSERT_EQ(clt_reply_complete(&sqlca, body.data(), static_cast<uint32_t>(body.size())), 0);
  EXPECT_EQ(message(), "refused");
}

}  // namespace

namespace {

// Reads directory word 8 big-endian, so it fits only bodies built with little_endian false.
uint32_t status_at(body_builder& b) {
  const std::vector<uint8_t>& p = b.bytes();
  return static_cast<uint32_t>(p[8]) << 24 | static_cast<uint32_t>(p[9]) << 16 | static_cast<uint32_t>(p[10]) << 8 | p[11];
}

TEST_F(ReplyAnalysis, TheResultByteArrayInsertAnswerAndCountersComeFromEveryReply) {
  main.funccode = kFuncPrepare;
  env.pdchkaryinsert = 'Y';
  const struct {
    int32_t level;
    uint8_t flags16;
    char answer;
  } rows[] = {{kLevel24, 0x01, 'Y'}, {kLevel24, 0x00, 'N'}, {~18, 0x01, 'U'}};
  // At level 24 bit 0x01 of byte 16 answers Y or N; at level 18 the answer is U even with the bit
  // set.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.answer);
    main.srv_level = r.level;
    clt_global_data ctx{};
    ctx.runtime.req_counters[0] = 3;
    ctx.runtime.req_counters[3] = 9;
    // The counters live in the global context reached through clt_cur_global; both seeded counters
    // must come back 0.
    clt_cur_global.store(&ctx);
    area.trcword = 77;
    area.aryinsans = 0;
    body_builder b(false);
    b.status("00000", 0, r.flags16);
    // Byte 5 of the status part becomes area.result.
    b.bytes()[status_at(b) + 5] = 'R';
    b.sqlca(0, "");
    EXPECT_EQ(analyse(b.finish()), 0) << message();
    clt_cur_global.store(nullptr);
    EXPECT_EQ(area.result, 'R');
    // Each reply clears trcword.
    EXPECT_EQ(area.trcword, 0u);
    EXPECT_EQ(area.aryinsans, r.answer);
    EXPECT_EQ(ctx.runtime.req_counters[0], 0);
    EXPECT_EQ(ctx.runtime.req_counters[3], 0);
  }
  // Without PDCHKARYINSERT the answer byte stays as it was.
  env.pdchkaryinsert = 'N';
  area.aryinsans = 0;
  body_builder b(false);
  b.status("00000", 0, 0x01);
  b.sqlca(0, "");
  EXPECT_EQ(analyse(b.finish()), 0);
  EXPECT_EQ(area.aryinsans, 0);
}

TEST_F(ReplyAnalysis, ArrayResultCountsFillTheRegisteredArrayOrAreRefused) {
  const clt_req_locator old = clt_req_set_locator(identity_call::locate);
  constexpr uint32_t kGuard = 0xA5A5A5A5;
  main.funccode = 7;
  area.arycount = 3;
  const struct {
    int count;  // counts the reply gives; -1: no E+28
    int32_t result;
    std::vector<uint32_t> expected;
  } rows[] = {{3, 0, {1, 2, 0, kGuard}}, {-1, 0, {0, 0, 0, kGuard}}, {4, -1, {kGuard, kGuard, kGuard, kGuard}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.count);
    uint32_t counts[4] = {kGuard, kGuard, kGuard, kGuard};
    main.param_pointer = counts;
    identity_call::conn.array_result = 1;
    body_builder b(false);
    b.status("00000");
    b.sqlca(0, "");
    const uint32_t e = b.add(std::vector<uint8_t>(52, 0));
    // Extension word 28 points to a count word and that many 32-bit counts.
    if (r.count >= 0) {
      const uint32_t list = b.add(std::vector<uint8_t>(4 + 4 * static_cast<size_t>(r.count), 0));
      b.set32(list, static_cast<uint32_t>(r.count));
      for (int i = 0; i < r.count; ++i) b.set32(list + 4 + 4 * static_cast<uint32_t>(i), i == 1 ? 2 : i == 0 ? 1 : 0);
      b.set32(e + 28, list - e);
    }
    b.set32(28, e);
    EXPECT_EQ(analyse(b.finish()), r.result);
    if (r.result != 0) expect_refused();
    // Three counts fill the three slots, no list zeroes them, and four counts, more than arycount
    // 3, are refused with nothing written.
    EXPECT_EQ(std::vector<uint32_t>(counts, counts + 4), r.expected);
    EXPECT_EQ(identity_call::conn.array_result, 0) << "the registration ends with the reply";
    // ary_count takes arycount, 3, in every case.
    EXPECT_EQ(main.ary_count, 3);
  }
  main.param_pointer = nullptr;
  clt_req_set_locator(old);
}

TEST_F(ReplyAnalysis, DescribeTypeNamesArePackedEntries) {
  main.funccode = 35;
  area.desckind = 'S';
  const struct {
    uint16_t second_length;
    int32_t result;
  } rows[] = {{4, 0}, {31, -1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.second_length);
    sqlda3 attrs{};
    attrs.da.sqln = 3;
    area.sqliasda2 = &attrs.da;
    uint8_t names[2 + 3 * 32];
    memset(names, 0x55, sizeof names);
    area.colnames2 = names;
    body_builder b(false);
    b.status("00000");
    b.sqlca(0, "");
    const uint32_t desc = static_cast<uint32_t>(b.bytes().size());
    description(b, 2, 2);
    b.set32(16, desc);
    // Packed: count, then per entry a 16-bit length and its bytes back to back, so the second
    // length sits at +5, after one byte A.
    std::vector<uint8_t> part(2 + 2 + 1 + 2 + r.second_length, 'x');
    const uint32_t np = b.add(part);
    b.set16(np, 2);
    b.set16(np + 2, 1);
    b.bytes()[np + 4] = 'A';
    b.set16(np + 5, r.second_length);
    memcpy(&b.bytes()[np + 7], "ATTR", 4);
    b.set32(20, np);
    EXPECT_EQ(analyse(b.finish()), r.result);
    if (r.result != 0) {
      expect_refused();
      continue;
    }
    uint16_t w[3];
    memcpy(&w[0], names, 2);
    memcpy(&w[1], names + 2, 2);
    // The caller's area keeps fixed 32-byte slots, so the packed second entry lands at +34.
    memcpy(&w[2], names + 2 + 32, 2);
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[1], 1);
    EXPECT_EQ(names[4], 'A');
    EXPECT_EQ(w[2], 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(names + 36), 4), "ATTR");
  }
  // The names need their area.
  area.colnames2 = nullptr;
  // Without colnames2 a names part is a client error, SQLCODE -720, not a refusal.
  body_builder b(false);
  b.status("00000");
  b.sqlca(0, "");
  const uint32_t desc = static_cast<uint32_t>(b.bytes().size());
  description(b, 0, 0);
  b.set32(16, desc);
  const uint32_t np = b.add(std::vector<uint8_t>(2, 0));
  b.set32(20, np);
  sqlda3 attrs{};
  area.sqliasda2 = &attrs.da;
  EXPECT_EQ(analyse(b.finish()), -1);
  EXPECT_EQ(sqlca.SQLCODE, -720);
}

}  // namespace
