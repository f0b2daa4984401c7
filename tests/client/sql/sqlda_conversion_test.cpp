// Rows in the SQLDA form into the SQLDA's variables: values read in
// sequence in the forms their variables ask for, every code in both byte
// orders, null values with and without data, repetition columns, the
// address text and truncation, and refused replies that leave every
// variable as it was.
#include "cltsqadc.h"
#include "cltsqadg.h"
#include "rows_support.h"

namespace rows {
namespace {

// counted builds a value as a 2-byte length in the given byte order, then the string's bytes. For
// example, counted("abc") gives the length 3 and then 'a', 'b', 'c', so one table row can be
// encoded for either server order.
encode counted(const std::string& s) {
  return [s](const order& o) { return cat({o.u16(static_cast<uint16_t>(s.size())), text(s)}); };
}

// The data part of a SQLDA-form reply: the column count, then the row.
bytes sqlda_data(const order& o, uint16_t columns, const bytes& row) { return cat({o.u16(columns), row}); }

// The fixture sends every row through the area of the shared request r. Each test shapes list's
// variables first and then reads the results back through vars and inds.
class SqldaConversion : public row_lists {
 protected:
  // convert puts the column count in front of the row and builds a whole reply body with the given
  // flags. It returns what clt_sqlda_row_conv returns: 0 for the accepted replies here and -1 for
  // refused ones.
  int32_t convert(const order& o, uint16_t columns, const bytes& row, const bytes& flags = {}) {
    const bytes body = body_with(o, sqlda_data(o, columns, row), flags);
    return clt_sqlda_row_conv(body.data(), static_cast<uint32_t>(body.size()), &r.area);
  }
};

// Each row holds the variable's code, how its SQLVAR is shaped, the value as sent, and the bytes
// expected in the variable. room is how many bytes expect_stored checks, counted from the
// variable's start.
struct sqlda_value_row {
  const char* what;
  uint8_t code;
  std::function<void(SQLVAR&)> shape;
  encode value;
  encode expect;
  size_t room;
};


TEST_F(SqldaConversion, EveryCodeInEitherByteOrder) {
  // Worked examples from this table. A fixed character of sqllen 5 that receives "ab" stores "ab",
  // three blanks and a 0 byte, which is 6 bytes. Packed 1234 with sign nibble C becomes "+1234"
  // with the sign in front, or "1234" zoned. Sign nibble D gives "-12345", or 0x75 as the last
  // zoned digit. A large binary of length 3 is stored as a 4-byte host-order count and then its
  // bytes.
  const sqlda_value_row rows[] = {
      {"ended character", 0x30, sqllen(5), counted("abc"), raw(cat({text("abc"), {0}})), 4},
      {"bytes blank-filled", 0x44, sqllen(5), counted("ab"), raw(text("ab   ")), 5},
      {"fixed character padded and ended", 0xA4, sqllen(5), counted("ab"), raw(cat({text("ab   "), {0}})), 6},
      {"packed of precision 8", 0x64, decimal(8, 0), raw({1, 2, 3, 4, 0x5C}), raw({1, 2, 3, 4, 0x5C}), 5},
      {"decimal copied", 0xE4, decimal(5, 2), raw({0x12, 0x34, 0x5D}), raw({0x12, 0x34, 0x5D}), 3},
      {"four coded bytes", 0x70, sqllen(4), raw({1, 2, 3, 4}), raw({1, 2, 3, 4}), 4},
      {"three coded bytes", 0x78, sqllen(3), raw({7, 8, 9}), raw({7, 8, 9}), 3},
      {"variable coded bytes", 0x7C, sqllen(8), raw(text("20261210")), raw(text("20261210")), 8},
      {"large binary", 0x90, [](SQLVAR& v) { v.len.sqllen32 = 100; },
       [](const order& o) { return cat({o.u32(0), o.u32(3), text("xyz")}); }, raw(cat({host<uint32_t>(3), text("xyz")})),
       7},
      {"handle", 0x94, sqllen(4), [](const order& o) { return o.u32(0x01020304); }, raw(host<uint32_t>(0x01020304)), 4},
      {"variable character", 0xA0, sqllen(10), counted("abc"), raw(cat({host<uint16_t>(3), text("abc")})), 5},
      {"variable character with a set", 0xC0, sqllen(10), counted("abc"), raw(cat({host<uint16_t>(3), text("abc")})), 5},
      {"national variable", 0xB0, sqllen(4), [](const order& o) { return cat({o.u16(2), {0xA4, 0xA2, 0xA4, 0xA4}}); },
       raw(cat({host<uint16_t>(2), {0xA4, 0xA2, 0xA4, 0xA4}})), 6},
      {"national fixed", 0xB4, sqllen(3), [](const order& o) { return cat({o.u16(2), {0xA4, 0xA2, 0xA4, 0xA4}}); },
       raw({0xA4, 0xA2, 0xA4, 0xA4, 0x81, 0x40, 0}), 7},
      {"8-byte number", 0xE0, sqllen(8), [](const order& o) { return o.u64(0x0102030405060708ull); },
       raw(host<uint64_t>(0x0102030405060708ull)), 8},
      {"4-byte number", 0xE2, sqllen(4), [](const order& o) { return o.u32(0xA1B2C3D4u); },
       raw(host<uint32_t>(0xA1B2C3D4u)), 4},
      {"integer", 0xF0, sqllen(4), [](const order& o) { return o.u32(0xFFFFFFFEu); }, raw(host<int32_t>(-2)), 4},
      {"small integer", 0xF4, sqllen(2), [](const order& o) { return o.u16(0x1234); }, raw(host<int16_t>(0x1234)), 2},
      {"sign in front", 0xEA, decimal(4, 0), raw({0x01, 0x23, 0x4C}), raw(text("+1234")), 5},
      {"zoned", 0xEC, decimal(4, 0), raw({0x01, 0x23, 0x4C}), raw(text("1234")), 4},
      {"negative sign in front", 0xEA, decimal(5, 0), raw({0x12, 0x34, 0x5D}), raw(text("-12345")), 6},
      {"negative zoned", 0xEC, decimal(5, 0), raw({0x12, 0x34, 0x5D}), raw({0x31, 0x32, 0x33, 0x34, 0x75}), 5},
      {"an unknown sign nibble gives a zero byte", 0xEA, decimal(3, 0), raw({0x12, 0x31}), raw({0, '1', '2', '3'}), 4},
  };
  // This pair pads the national fixed variable. Two 2-byte characters leave room for one more in
  // sqllen 3, and that room is filled by 0x81 0x40 and then a 0 byte.
  main()->national_space[0] = 0x81;
  main()->national_space[1] = 0x40;
  // order_of is set together with o, so the converter reads the reply in the same byte order the
  // test encoded it in.
  for (bool le : {false, true}) {
    const order o{le};
    order_of(le);
    for (const sqlda_value_row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (le ? " (PC server)" : " (big-endian server)"));
      // Variable 0 is refreshed before each row, so bytes from an earlier row cannot pass for this
      // row's result.
      fresh(0);
      SQLVAR& v = list.var(0);
      v.sqlcod = row.code;
      row.shape(v);
      // A second column after it shows that the value took its bytes.
      fresh(1);
      list.var(1).sqlcod = 0xF4;
      list.var(1).len.s.sqllen = 2;
      // The row is the value followed by a 2-byte 77. If the first column read too few or too many
      // bytes, variable 1 would not end up holding 77.
      ASSERT_EQ(convert(o, 2, cat({row.value(o), o.u16(77)})), 0) << r.message();
      expect_stored(row.expect(o), row.room);
      EXPECT_EQ(vars[1].first(2), host<int16_t>(77));
    }
  }
}

// Two settings are checked one after the other: termbyte 2 with the default mode, then termbyte 1
// with the UCS-2 mode.
TEST_F(SqldaConversion, TerminatorsFollowTheModeAndTheTerminatorByte) {
  list.var(0).sqlcod = 0xA4;
  list.var(0).len.s.sqllen = 5;
  // With termbyte 2 the fixed character gets its blanks but no terminator, so nothing is written
  // from byte 5 on.
  r.area.termbyte = 2;
  ASSERT_EQ(convert(order{false}, 1, counted("ab")(order{false})), 0);
  EXPECT_EQ(vars[0].first(5), text("ab   "));
  EXPECT_TRUE(vars[0].untouched_from(5));

  // In UCS-2 mode, each character of an ended character widens to two bytes, and the terminator is
  // two zero bytes.
  mode(CLT_CNV_UCS2_UJIS);
  r.area.termbyte = 1;
  fresh(0);
  list.var(0).sqlcod = 0x30;
  list.var(0).len.s.sqllen = 8;
  ASSERT_EQ(convert(order{false}, 1, counted("abc")(order{false})), 0);
  // The expected bytes are "abc" as 6 bytes plus a 2-byte terminator, which fills exactly the 8
  // bytes of sqllen.
  EXPECT_EQ(vars[0].first(8), bytes({'a', 0, 'b', 0, 'c', 0, 0, 0}));
}

// A FETCH loop converts its rows by steps made once; whatever the steps
// were made from changes between two rows, the second row is converted
// as the changed SQLDA, area and mode ask: the variable moved or
// described anew, the terminator byte, the indicator, a second area.
TEST_F(SqldaConversion, RowsAfterAChangeFollowTheChange) {
  const order o{false};
  // moved is a second buffer that the first case points SQLDATA at after the first row.
  variable moved;
  // other is a separate request. Only the last case links its area to the same SQLDA list.
  zk::request other;
  const struct {
    const char* what;
    std::function<void()> change;
    encode value;
    std::function<void()> check;
  } cases[] = {
      {"the variable moved", [&] { list.var(0).SQLDATA = moved.data(); }, counted("xy"),
       [&] {
         // The second row goes only to the new buffer. The old buffer keeps the first row's "ab".
         EXPECT_EQ(moved.first(6), cat({text("xy   "), {0}}));
         EXPECT_EQ(vars[0].first(6), cat({text("ab   "), {0}}));
       }},
      {"a shorter length", [&] { list.var(0).len.s.sqllen = 3; }, counted("xy"),
       [&] { EXPECT_EQ(vars[0].first(6), cat({text("xy "), {0}, text(" "), {0}})); }},
      {"another code", [&] { list.var(0).sqlcod = 0xF0; list.var(0).len.s.sqllen = 4; },
       [](const order& x) { return x.u32(7); }, [&] { EXPECT_EQ(vars[0].first(4), host<int32_t>(7)); }},
      {"no terminator", [&] { r.area.termbyte = 2; }, counted("xy"),
       [&] { EXPECT_EQ(vars[0].first(6), cat({text("xy   "), {0}})); }},
      {"a nullable code without its indicator",
       [&] {
         // The code becomes nullable, but with no indicator the value is still read after its
         // 2-byte indicator and stored.
         list.var(0).sqlcod = 0xA5;
         list.var(0).SQLIND = nullptr;
       },
       counted("xy"), [&] { EXPECT_EQ(vars[0].first(6), cat({text("xy   "), {0}})); }},
      {"a nullable code with its indicator", [&] { list.var(0).sqlcod = 0xA5; },
       [](const order& x) { return cat({x.u16(0xFFFF)}); },
       [&] {
         // A null indicator of 0xFFFF is stored as -1, and the variable keeps the first row's
         // data.
         EXPECT_EQ(inds[0][0], -1);
         EXPECT_EQ(vars[0].first(6), cat({text("ab   "), {0}}));
       }},
      {"another area with the same list",
       [&] {
         // The second area has its own termbyte and sqlca, so the second row follows termbyte 2
         // and gets no terminator.
         other.area.sqliasda = list.get();
         other.area.termbyte = 2;
         other.area.sqlca = &other.sqlca;
       },
       counted("xy"), [&] { EXPECT_EQ(vars[0].first(6), cat({text("xy   "), {0}})); }},
  };
  // Every case first converts "ab" with the same setup, so the steps are made from that setup. It
  // then changes one thing and converts a second row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh(0);
    list.var(0).sqlcod = 0xA4;
    list.var(0).len.s.sqllen = 5;
    list.var(0).SQLIND = inds[0];
    r.area.termbyte = 1;
    ASSERT_EQ(convert(o, 1, counted("ab")(o)), 0) << r.message();
    ASSERT_EQ(vars[0].first(6), cat({text("ab   "), {0}}));
    c.change();
    const bytes body = body_with(o, sqlda_data(o, 1, c.value(o)), {});
    // other is used only once its sqliasda is set. It is declared outside the loop, so the choice
    // holds from the case that sets it on.
    rdb_sql_area& area = other.area.sqliasda != nullptr ? other.area : r.area;
    ASSERT_EQ(clt_sqlda_row_conv(body.data(), static_cast<uint32_t>(body.size()), &area), 0) << r.message();
    c.check();
    // guards_kept checks that neither row wrote past the variable.
    EXPECT_TRUE(vars[0].guards_kept());
  }
}

// The nullable code takes a 2-byte indicator before its data. By default a null has no data after
// it, so the next 4 bytes belong to the second column.
TEST_F(SqldaConversion, NullValuesCarryDataOnlyWhenTheSettingAndMarkSaySo) {
  const order o{false};
  list.var(0).sqlcod = 0xF1;
  list.var(0).len.s.sqllen = 4;
  list.var(1).sqlcod = 0xF0;
  list.var(1).len.s.sqllen = 4;
  ASSERT_EQ(convert(o, 2, cat({o.u16(0xFFFF), o.u32(9)})), 0);
  EXPECT_EQ(inds[0][0], -1);
  EXPECT_TRUE(vars[0].untouched_from(0));
  EXPECT_EQ(vars[1].first(4), host<int32_t>(9));

  // With pddflnval set to 'Y', a null carries its 4 data bytes. Here they are stored while the
  // indicator still reads -1.
  env()->pddflnval = 'Y';
  ASSERT_EQ(convert(o, 2, cat({o.u16(0xFFFF), o.u32(5), o.u32(9)})), 0);
  EXPECT_EQ(inds[0][0], -1);
  EXPECT_EQ(vars[0].first(4), host<int32_t>(5));
  // A mark that is not blank: no data after a null.
  fresh(0);
  // Even with pddflnval 'Y', this mark makes the null come without data. The 9 that follows is
  // again the second column's value.
  reply()->sqlca_mark = 'X';
  ASSERT_EQ(convert(o, 2, cat({o.u16(0xFFFF), o.u32(9)})), 0);
  EXPECT_TRUE(vars[0].untouched_from(0));
}

// The first column is made of two pad bytes, the count 3, and a 4-byte column indicator of 0. Then
// come three 2-byte element indicators and data only for the two non-null elements. The column
// takes 24 bytes from a row start of 4k+2, which ends at 4k+26. So two more pad bytes bring the
// second column to 4k+28.
TEST_F(SqldaConversion, RepetitionColumns) {
  for (bool le : {false, true}) {
    SCOPED_TRACE(le);
    const order o{le};
    order_of(le);
    fresh(0);
    fresh(1);
    SQLVAR& v = list.var(0);
    v.sqlcod = 0xF1;
    v.len.s.sqllen = 4;
    v.XDIM = 3;
    // The column starts on a multiple of 4 from the body's start: the row
    // begins 2 bytes past one.
    SQLVAR& w = list.var(1);
    w.sqlcod = 0xA5;
    w.len.s.sqllen = 3;
    w.XDIM = 2;
    w.SQLIND = inds[1];
    r.area.termbyte = 1;
    const bytes row = cat({{0xEE, 0xEE}, o.u32(3), o.u32(0), o.u16(0), o.u16(0xFFFF), o.u16(0), o.u32(11), o.u32(33),
                           {0xEE, 0xEE}, o.u32(2), o.u32(0), o.u16(0), o.u16(0), o.u16(2), text("ab"), text("cd")});
    ASSERT_EQ(convert(o, 2, row), 0) << r.message();
    // Each element has a fixed 4-byte slot after the count. The null second element leaves its
    // slot as guard bytes.
    EXPECT_EQ(vars[0].first(16), cat({host<uint32_t>(3), host<int32_t>(11), {kGuard, kGuard, kGuard, kGuard},
                                      host<int32_t>(33)}));
    // The 4-byte column indicator fills inds[0][0] and inds[0][1], so the element indicators start
    // at index 2.
    EXPECT_EQ(inds[0][2], 0);
    EXPECT_EQ(inds[0][3], -1);
    EXPECT_EQ(inds[0][4], 0);
    // Each character element takes sqllen+1 = 4 bytes: its 2 bytes, a blank and a 0 terminator.
    EXPECT_EQ(vars[1].first(12), cat({host<uint32_t>(2), text("ab "), {0}, text("cd "), {0}}));
  }
}

// Only the 4-byte column indicator is stored, as -1. The count and elements are not written, so
// even the count slot stays untouched.
TEST_F(SqldaConversion, ANullRepetitionColumnStoresItsIndicatorOnly) {
  const order o{false};
  SQLVAR& v = list.var(0);
  v.sqlcod = 0xF1;
  v.len.s.sqllen = 4;
  v.XDIM = 3;
  ASSERT_EQ(convert(o, 1, cat({{0xEE, 0xEE}, o.u32(0), o.u32(0xFFFFFFFFu)})), 0) << r.message();
  int32_t column = 0;
  memcpy(&column, inds[0], 4);
  EXPECT_EQ(column, -1);
  EXPECT_TRUE(vars[0].untouched_from(0)) << "no count with a null column";
}

TEST_F(SqldaConversion, FlaggedColumnsCarryTheAddressText) {
  server_address("10.1.2.3");
  const order o{false};
  list.var(0).sqlcod = 0xA1;
  list.var(0).len.s.sqllen = 20;
  ASSERT_EQ(convert(o, 1, cat({o.u16(4), counted("wxyz")(o)}), {0x01}), 0) << r.message();
  // The address text is put in front of the value. The 8 address characters plus "wxyz" make the
  // count 12.
  EXPECT_EQ(vars[0].first(14), cat({host<uint16_t>(12), text("10.1.2.3wxyz")}));
  // The stored indicator is the new length of 12, although the reply's indicator field held 4.
  EXPECT_EQ(inds[0][0], 12);
}

// The address text may make a value longer than its variable: it is cut
// there as a conversion would cut it.
TEST_F(SqldaConversion, AnAddressTextBeyondTheVariableIsCutAsATruncation) {
  // The 15-character address plus "wxyz" is 19 characters, which is the full length expect_cut is
  // given. A variable of 10 keeps "192.168.10": behind a 2-byte count for 0xA1 (12 bytes), or with
  // a 0 terminator for 0x31 (11 bytes).
  server_address("192.168.100.200");
  const order o{false};
  const struct {
    uint8_t code;
    bytes expect;
    size_t room;
  } rows[] = {
      {0xA1, cat({host<uint16_t>(10), text("192.168.10")}), 12},
      {0x31, cat({text("192.168.10"), {0}}), 11},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.code));
    fresh_case(CLT_CNV_NOUSE, row.code, 10);
    ASSERT_EQ(convert(o, 1, cat({o.u16(0), counted("wxyz")(o)}), {0x01}), 0) << r.message();
    EXPECT_EQ(vars[0].first(row.room), row.expect);
    EXPECT_TRUE(vars[0].untouched_from(row.room));
    expect_cut(row.expect, 19);
  }
}

TEST_F(SqldaConversion, ACutValueGetsItsMeasuredLength) {
  mode(CLT_CNV_EUCHJ);
  const order o{false};
  list.var(0).sqlcod = 0x31;
  list.var(0).len.s.sqllen = 3;
  // Only 3 of the 6 characters fit, followed by the terminator.
  ASSERT_EQ(convert(o, 1, cat({o.u16(0), counted("abcdef")(o)})), 0);
  EXPECT_EQ(vars[0].first(4), cat({text("abc"), {0}}));
  // The indicator holds the length before the cut (6), while the variable holds 3. The cut is also
  // reported as a warning with sqlstate 01000.
  EXPECT_EQ(inds[0][0], 6);
  EXPECT_EQ(warnings(), "WW");
  EXPECT_EQ(r.sqlstate(), "01000");
}

// indicator is the length before the cut, which expect_cut compares with what the converter
// stored.
struct sqlda_cut_row {
  const char* what;
  uint8_t mode;
  uint8_t code;
  int16_t sqllen;
  encode value;
  bytes expect;
  int16_t indicator;
};

TEST_F(SqldaConversion, ConversionsCutPerFamilyAndMode) {
  const order o{false};
  // Worked examples from this table. In EUCHJ2, "abc" into sqllen 2 keeps "ab" with count 2, no
  // blank padding, and indicator 3. The national codes count characters: three 2-byte characters
  // into sqllen 2 keep two characters (4 bytes) with indicator 3. In UCS-2, sqllen 4 holds "ab"
  // widened to 4 bytes plus two zero bytes, and the indicator is 6.
  const sqlda_cut_row rows[] = {
      {"ended host, EUC", CLT_CNV_UJIS, 0x31, 3, counted("abcdef"), cat({text("abc"), {0}}), 6},
      {"prefixed host, UTF-8", CLT_CNV_UTF8, 0xA1, 3, counted("abcdef"), cat({host<uint16_t>(3), text("abc")}), 6},
      {"prefixed host, EUCHJ2 leaves no blanks", CLT_CNV_EUCHJ2, 0xC1, 2, counted("abc"),
       cat({host<uint16_t>(2), text("ab")}), 3},
      {"fixed host, UTF8_EX", CLT_CNV_UTF8_EX, 0xA5, 4, counted("abcdef"), cat({text("abcd"), {0}}), 6},
      {"national variable counts characters", CLT_CNV_UJIS, 0xB1, 2,
       [](const order& x) { return cat({x.u16(3), {0xA4, 0xA2, 0xA4, 0xA4, 0xA4, 0xA6}}); },
       cat({host<uint16_t>(2), {0x82, 0xA0, 0x82, 0xA2}}), 3},
      {"national fixed counts characters", CLT_CNV_EUCHJ, 0xB5, 2,
       [](const order& x) { return cat({x.u16(3), {0xA4, 0xA2, 0xA4, 0xA4, 0xA4, 0xA6}}); },
       {0x82, 0xA0, 0x82, 0xA2, 0}, 3},
      {"UCS-2 ended host, two zero bytes", CLT_CNV_UCS2_UJIS, 0x31, 4, counted("abc"), {'a', 0, 'b', 0, 0, 0}, 6},
  };
  for (const sqlda_cut_row& row : rows) {
    SCOPED_TRACE(row.what);
    fresh_case(row.mode, row.code, row.sqllen);
    // Every code in the table takes a 2-byte indicator, sent as 0, before its value.
    ASSERT_EQ(convert(o, 1, cat({o.u16(0), row.value(o)})), 0) << r.message();
    expect_cut(row.expect, row.indicator);
  }
}

TEST_F(SqldaConversion, FixedUtf16OfOddLengthIsInvalid) {
  // names gives the character set that makes the fixed 0xC4 variable UTF-16. A byte length of 7
  // cannot hold whole 2-byte units.
  csna_buf names(4, {{0, {"MASTER", "UTF-16BE"}}});
  r.area.sqlcsna1 = names.storage.data();
  const order o{false};
  list.var(0).sqlcod = 0xC4;
  list.var(0).len.s.sqllen = 7;
  list.var(1).sqlcod = 0xF0;
  list.var(1).len.s.sqllen = 4;
  const bytes body = body_with(o, sqlda_data(o, 2, cat({o.u16(4), {0, 'a', 0, 'b'}, o.u32(5)})));
  int32_t position = 0;
  // The column converter is called directly, with a position, a blank, element 0, two columns and
  // the reply's kept flags.
  ASSERT_EQ(clt_sqlda_conv(body.data(), static_cast<uint32_t>(body.size()), &r.area, &position, ' ', 0, 2,
                           &reply()->kept_flags),
            0);
  // The call returns 0, yet the sqlca reports -306 and the message names variable 1.
  EXPECT_EQ(r.sqlcode(), -306);
  EXPECT_EQ(r.message(), "KFPA11306-E Invalid data to output variable     1");
  EXPECT_EQ(position, 0) << "the position stays";
  // The second column is not reached, so its variable stays untouched.
  EXPECT_TRUE(vars[1].untouched_from(0));
}

TEST_F(SqldaConversion, RowsFollowEachOtherIntoArrayElements) {
  const order o{false};
  r.area.fetchrows = 2;
  list.var(0).sqlcod = 0xF1;
  list.var(0).len.s.sqllen = 4;
  // Three rows share one column. The null row is only its 2-byte indicator.
  const bytes body = body_with(o, sqlda_data(o, 1, cat({o.u16(0), o.u32(1), o.u16(0xFFFF), o.u16(0), o.u32(3)})));
  int32_t position = 0;
  // Each call converts one row into element e, and position carries on from where the previous
  // call stopped.
  for (int16_t e : {0, 1, 2}) {
    ASSERT_EQ(clt_sqlda_conv(body.data(), static_cast<uint32_t>(body.size()), &r.area, &position, ' ', e, 1,
                             &reply()->kept_flags),
              0);
  }
  // Position counts from the start of the data part: the 2-byte column count, then 6 bytes, 2
  // bytes and 6 bytes for the three rows.
  EXPECT_EQ(position, 2 + 6 + 2 + 6);
  // Elements sit 4 bytes apart, and the null element leaves its guard bytes.
  EXPECT_EQ(vars[0].first(12), cat({host<int32_t>(1), {kGuard, kGuard, kGuard, kGuard}, host<int32_t>(3)}));
  EXPECT_EQ(inds[0][0], 0);
  EXPECT_EQ(inds[0][1], -1);
  EXPECT_EQ(inds[0][2], 0);
}

TEST_F(SqldaConversion, VariablesOfOtherCodesAreRefused) {
  const order o{false};
  list.var(0).sqlcod = 0xF0;
  list.var(0).len.s.sqllen = 4;
  struct row {
    uint8_t code;
    int32_t sqlcode;
    const char* message;
  };
  // Each code in this list is refused. Codes 0x92 and 0x98 give -720, while 0xE6 and 0xA8 give
  // -733, and the message names cltsqadg as inf1.
  for (const row& t : {row{0x92, -720, "KFPA11720-E Error occurred in Marlo/client, inf1=cltsqadg, inf2="},
                       row{0x98, -720, "KFPA11720-E Error occurred in Marlo/client, inf1=cltsqadg, inf2="},
                       row{0xE6, -733, "KFPA11733-E Error occurred in Marlo, inf1=cltsqadg, inf2="},
                       row{0xA8, -733, "KFPA11733-E Error occurred in Marlo, inf1=cltsqadg, inf2="}}) {
    SCOPED_TRACE(t.code);
    fresh(0);
    list.var(1).sqlcod = t.code;
    list.var(1).len.sqllen32 = 10;
    r.sqlca.SQLCODE = 0;
    // The refusal comes at the second column, after column 0 has already stored its 5.
    EXPECT_EQ(convert(o, 2, cat({o.u32(5), o.u32(0), o.u32(1), {1}})), -1);
    EXPECT_EQ(r.sqlcode(), t.sqlcode);
    EXPECT_EQ(r.message().rfind(t.message, 0), 0u) << r.message();
    EXPECT_EQ(vars[0].first(4), host<int32_t>(5)) << "the columns before keep their values";
  }
}

TEST_F(SqldaConversion, RefusedRepliesWriteNoVariable) {
  struct bad_row {
    const char* what;
    std::function<void(SQLVAR&)> shape;
    encode row;
  };
  // Each row is valid until column 1, and each case spoils one thing there. The cases are: a
  // length of 200 with only one byte present, a 3-byte large binary for 2 bytes of room, a count
  // of 3 against XDIM 2, a null column indicator followed by an element, and a 1-byte indicator.
  const bad_row rows[] = {
      {"a value past the body", [](SQLVAR& v) { v.sqlcod = 0xA0; v.len.s.sqllen = 300; },
       [](const order& o) { return cat({o.u32(1), o.u16(200), text("x")}); }},
      {"a large binary longer than its variable", [](SQLVAR& v) { v.sqlcod = 0x90; v.len.sqllen32 = 2; },
       [](const order& o) { return cat({o.u32(1), o.u32(0), o.u32(3), text("xyz")}); }},
      {"more elements than XDIM", [](SQLVAR& v) { v.sqlcod = 0xF0; v.XDIM = 2; },
       [](const order& o) { return cat({o.u32(1), {0xEE, 0xEE}, o.u32(3), o.u32(1), o.u32(2), o.u32(3)}); }},
      {"a null repetition with elements", [](SQLVAR& v) { v.sqlcod = 0xF1; v.XDIM = 2; },
       [](const order& o) { return cat({o.u32(1), {0xEE, 0xEE}, o.u32(1), o.u32(0xFFFFFFFFu), o.u16(0)}); }},
      {"an indicator cut short", [](SQLVAR& v) { v.sqlcod = 0xF1; },
       [](const order& o) { return cat({o.u32(1), bytes{0}}); }},
  };
  for (const bad_row& t : rows) {
    SCOPED_TRACE(t.what);
    plain_pair(list, vars, inds);
    t.shape(list.var(1));
    r.sqlca.SQLCODE = 0;
    EXPECT_EQ(convert(order{false}, 2, t.row(order{false})), -1);
    // The check names cltsqadg and the variables and indicators that plain_pair set up.
    expect_refused_untouched(r, "cltsqadg", vars, inds);
  }
}

// A data part or a row that the body's total leaves out is refused before
// any variable is written.
TEST_F(SqldaConversion, ADataPartPastTheBodyIsRefused) {
  struct bad_row {
    const char* what;
    std::function<void(const order&, bytes&, uint32_t*)> change;
    const char* module;  // the entry reads the column count, the row converter the values
  };
  // Each case spoils one length in an otherwise good two-column body. It either rewrites the
  // 32-bit field at offset 16 or 0 in the test's byte order, or shrinks the length passed in.
  const bad_row rows[] = {
      {"the data part past the body",
       [](const order& o, bytes& b, uint32_t*) { o.put32(b, 16, static_cast<uint32_t>(b.size())); }, "cltsqadc"},
      {"a total beyond the bytes received", [](const order&, bytes&, uint32_t* length) { *length -= 2; }, "cltsqadg"},
      {"a total below the row",
       [](const order& o, bytes& b, uint32_t*) { o.put32(b, 0, static_cast<uint32_t>(b.size()) - 2); }, "cltsqadg"},
  };
  for (bool le : {false, true}) {
    const order o{le};
    order_of(le);
    for (const bad_row& t : rows) {
      SCOPED_TRACE(std::string(t.what) + (le ? " (PC server)" : " (big-endian server)"));
      plain_pair(list, vars, inds);
      bytes body = body_with(o, sqlda_data(o, 2, cat({o.u32(1), o.u32(2)})));
      uint32_t length = static_cast<uint32_t>(body.size());
      t.change(o, body, &length);
      r.sqlca.SQLCODE = 0;
      // length is passed rather than body.size(), so the case that shrinks it takes effect.
      EXPECT_EQ(clt_sqlda_row_conv(body.data(), length, &r.area), -1);
      expect_refused_untouched(r, t.module, vars, inds);
    }
  }
}

TEST_F(SqldaConversion, TheReplysColumnCountIsBoundByTheSqlda) {
  const order o{false};
  for (int i = 0; i < 3; ++i) {
    list.var(i).sqlcod = 0xF0;
    list.var(i).len.s.sqllen = 4;
  }
  // sqld of 1 is below the reply's two columns, so the entry refuses the reply before any variable
  // is written.
  list.get()->sqld = 1;
  EXPECT_EQ(convert(o, 2, cat({o.u32(1), o.u32(2)})), -1);
  EXPECT_EQ(r.sqlcode(), -733);
  EXPECT_EQ(r.message().rfind("KFPA11733-E Error occurred in Marlo, inf1=cltsqadc, inf2=", 0), 0u) << r.message();
  EXPECT_TRUE(vars[0].untouched_from(0));

  r.sqlca.SQLCODE = 0;
  // With sqld 3 the reply's two columns are accepted. The third variable gets no value.
  list.get()->sqld = 3;
  ASSERT_EQ(convert(o, 2, cat({o.u32(1), o.u32(2)})), 0);
  EXPECT_EQ(vars[1].first(4), host<int32_t>(2));
  EXPECT_TRUE(vars[2].untouched_from(0));
}

TEST_F(SqldaConversion, NoRowsTouchesNothing) {
  // SQLCODE 100 and 110 both mean the reply carries no row. The call returns 0 and leaves the
  // variable and its indicator guard as they were.
  for (int32_t code : {100, 110}) {
    r.sqlca.SQLCODE = code;
    list.var(0).sqlcod = 0xF1;
    list.var(0).len.s.sqllen = 4;
    ASSERT_EQ(convert(order{false}, 1, cat({order{false}.u16(0), order{false}.u32(1)})), 0);
    EXPECT_TRUE(vars[0].untouched_from(0));
    EXPECT_EQ(inds[0][0], kIndicatorGuard);
  }
}

}  // namespace
}  // namespace rows
