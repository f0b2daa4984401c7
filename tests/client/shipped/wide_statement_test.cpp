// Statements of any width through the shipped library on every transport:
// PREPARE with its description and DESCRIBE, with and without the column
// names, of 1 to 300 columns whose names are long or Japanese. The test
// server sends the names and the per-column values only when the request
// asks for them, so each reply fits the capacity the client computed; a
// reply longer than that capacity is refused.
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "transport_session.h"

namespace {

using shipped::transport_case;

constexpr int kWidths[] = {1, 16, 100, 300};
constexpr size_t kNameRoom = 30;
constexpr size_t kNameEntry = 32;
constexpr uint8_t kInteger = 0xF0;
constexpr char kPrepareFn[] = "p_f_sqa_csetup";
constexpr char kDescribeFn[] = "p_f_sqa_cdescribe";
// "列名" in Shift-JIS, the server's code.
constexpr char kJapanese[] = "\x97\xf1\x96\xbc";

// Column i of a wide table: a name of the full 30 bytes, in turn plain and
// Japanese.
std::string wide_name(int i) {
  char number[16];
  snprintf(number, sizeof number, "%06d", i);
  std::string name;
  if (i % 2 == 0) {
    name = "LONG_COLUMN_NAME_NUMBER_";
  } else {
    for (int k = 0; k < 6; ++k) name += kJapanese;
  }
  name += number;
  EXPECT_EQ(name.size(), kNameRoom);
  return name;
}

std::string wide_table(int n) { return "W" + std::to_string(n); }

marlo::script wide_tables() {
  marlo::script s;
  for (int n : kWidths) {
    marlo::table t;
    t.name = wide_table(n);
    for (int i = 0; i < n; ++i) {
      marlo::column c = marlo::column::of(wide_name(i).c_str(), kInteger, 4);
      c.nullable = false;
      t.columns.push_back(c);
    }
    EXPECT_EQ(s.tables.declare(t), "");
  }
  return s;
}

// An SQLDA of n entries and a column-name area of n entries.
struct wide_list {
  std::vector<uint8_t> da_bytes;
  std::vector<uint8_t> names;
  explicit wide_list(int n)
      : da_bytes(offsetof(SQLDA, sqlvar) + static_cast<size_t>(n) * sizeof(SQLVAR), 0),
        names(2 + static_cast<size_t>(n) * kNameEntry, 0) {
    memcpy(da()->sqldaid, "SQLDA   ", 8);
    da()->sqln = static_cast<int16_t>(n);
  }
  SQLDA* da() { return reinterpret_cast<SQLDA*>(da_bytes.data()); }
  uint16_t name_count() const {
    uint16_t count;
    memcpy(&count, names.data(), sizeof count);
    return count;
  }
  std::string name(int i) const {
    const uint8_t* e = names.data() + 2 + static_cast<size_t>(i) * kNameEntry;
    uint16_t length;
    memcpy(&length, e, sizeof length);
    return std::string(reinterpret_cast<const char*>(e + 2), length);
  }
};

void wide_request(zk::request& r, int n, wide_list& list, bool with_names) {
  r.area.section = static_cast<uint16_t>(n);
  r.area.version = zk::kLayout;
  r.area.sqliasda = list.da();
  r.area.desckind = with_names ? 'S' : ' ';
  r.area.colnames1 = with_names ? list.names.data() : nullptr;
}

// Every column of the n-column table described, with its name when asked.
void expect_described(wide_list& list, int n, bool with_names) {
  ASSERT_EQ(list.da()->sqld, n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(list.da()->sqlvar[i].sqlcod, kInteger) << i;
  }
  if (!with_names) return;
  ASSERT_EQ(list.name_count(), n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(list.name(i), wide_name(i)) << i;
}

class ShippedWideStatements : public ::testing::TestWithParam<transport_case> {};

TEST_P(ShippedWideStatements, EveryWidthIsDescribedWithTheNamesAndValuesAskedFor) {
  shipped::transport_session sess(GetParam(), wide_tables());
  ASSERT_TRUE(sess.server->ok());
  ASSERT_NO_FATAL_FAILURE(sess.connect());
  for (int n : kWidths) {
    SCOPED_TRACE(n);
    wide_list prepared(n);
    zk::request prep{"SET "};
    prep.statement("SELECT * FROM " + wide_table(n));
    wide_request(prep, n, prepared, true);
    prep.area.setvars = 'Y';
    ASSERT_EQ(sess.run(prep), 0) << prep.message();
    ASSERT_EQ(prep.sqlcode(), 0) << prep.message();
    expect_described(prepared, n, true);
    for (bool with_names : {true, false}) {
      SCOPED_TRACE(with_names ? "DESCRIBE with names" : "DESCRIBE without names");
      wide_list described(n);
      zk::request desc{"DESC"};
      wide_request(desc, n, described, with_names);
      ASSERT_EQ(sess.run(desc), 0) << desc.message();
      ASSERT_EQ(desc.sqlcode(), 0) << desc.message();
      expect_described(described, n, with_names);
      if (!with_names) {
        EXPECT_EQ(described.name_count(), 0);
      }
    }
  }
  // With a parameter area registered (for the next request) the
  // per-column values come too.
  auto getparam = sess.lib.export_of<int32_t(void*)>("p_rdb_getparam");
  ASSERT_NE(getparam, nullptr);
  for (int n : kWidths) {
    SCOPED_TRACE(n);
    std::vector<uint32_t> per_column(static_cast<size_t>(n), 0);
    ASSERT_EQ(getparam(per_column.data()), 0);
    wide_list described(n);
    zk::request desc{"DESC"};
    wide_request(desc, n, described, true);
    ASSERT_EQ(sess.run(desc), 0) << desc.message();
    expect_described(described, n, true);
    EXPECT_EQ(per_column[0], 1u);
    EXPECT_EQ(per_column[static_cast<size_t>(n) - 1], static_cast<uint32_t>(n));
  }
  const int widths = static_cast<int>(std::size(kWidths));
  EXPECT_EQ(sess.carried(kPrepareFn), widths);
  EXPECT_EQ(sess.carried(kDescribeFn), 3 * widths);
  EXPECT_EQ(sess.closings(), 0);
  zk::request disc{"DISC"};
  EXPECT_EQ(sess.run(disc), 0) << disc.message();
}

// A PREPARE reply that the server makes longer than the capacity the
// request was given: every transport refuses it, except the direct frame,
// whose exchange takes a longer reply into a larger buffer.
TEST_P(ShippedWideStatements, AReplyLongerThanItsCapacityIsRefused) {
  // More than the shared-memory channel's reply section holds, too.
  constexpr size_t kExtra = 40000;
  constexpr int kWidth = 16;
  marlo::script s = wide_tables();
  s.reply_edit = [](const std::string& function, std::vector<uint8_t>* body) {
    if (function == kPrepareFn) body->resize(body->size() + kExtra, 0);
  };
  shipped::transport_session sess(GetParam(), std::move(s));
  ASSERT_TRUE(sess.server->ok());
  ASSERT_NO_FATAL_FAILURE(sess.connect());
  wide_list prepared(kWidth);
  zk::request prep{"SET "};
  prep.statement("SELECT * FROM " + wide_table(kWidth));
  wide_request(prep, kWidth, prepared, true);
  prep.area.setvars = 'Y';
  sess.run(prep);
  if (GetParam().how == shipped::transport::frame) {
    EXPECT_EQ(prep.sqlcode(), 0) << prep.message();
    expect_described(prepared, kWidth, true);
  } else {
    EXPECT_LT(prep.sqlcode(), 0) << prep.message();
    EXPECT_NE(prep.message(), "");
  }
  // What is left of the connection ends with the program.
  zk::request disc{"DISC"};
  sess.run(disc);
}

std::vector<transport_case> every_transport() {
  std::vector<transport_case> all(std::begin(shipped::kTransports), std::end(shipped::kTransports));
  all.push_back(shipped::kRpcOnly);
  return all;
}

INSTANTIATE_TEST_SUITE_P(Transports, ShippedWideStatements, ::testing::ValuesIn(every_transport()),
                         [](const ::testing::TestParamInfo<transport_case>& info) { return info.param.name; });

}  // namespace
