/*
 * Tests the storage-usage core. ReadStorageUsage turns a space report into TStorageRow records
 * (name, device, size, static, dynamic, free, usage) in kilobytes or megabytes. StorageUsage and
 * UsageBarWidth turn sizes into a usage ratio and a bar width, and StorageScriptPath picks where a
 * space's script is written.
 */
#include "admin/core/fstoragecore.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using Lines = std::vector<std::string>;

// Holds two full blocks, then the tool's closing line, then a block that must be ignored because
// it comes after that line.
const Lines kUsage{"Database space : SPACE1",
                   "Device         : /srv/rdb/space1.dat",
                   "Size           : 2048K",
                   "Static allocate size",
                   "  total   :     1024K",
                   "Dynamic allocate size",
                   "  total   :      512K",
                   "Free size",
                   "  total   :      512K",
                   "Database space : EMPTY",
                   "Device         : /srv/rdb/empty.dat",
                   "Size           : 0K",
                   "Static allocate size",
                   "  total   :        0K",
                   "Dynamic allocate size",
                   "  total   :        0K",
                   "Free size",
                   "  total   :        0K",
                   "",
                   "rdbspcinfが正常終了しました 復帰コード 00",
                   "Database space : LATE"};

// Usage is (size − free) / size to two decimals: (2048 − 512) / 2048 = "0.75". A size of 0 gives
// "0.00". Megabytes divide by 1024 to three decimals, so 2048K becomes "2.000". A report without
// any space block returns false, and a size that is not a number throws std::invalid_argument.
TEST(StorageUsage, RowsInKilobytesAndMegabytes) {
  std::vector<TStorageRow> rows;
  ASSERT_TRUE(ReadStorageUsage(kUsage, false, rows));
  ASSERT_EQ(rows.size(), 2u) << "the scan stops at the tool's line";
  EXPECT_EQ(rows[0], (TStorageRow{"SPACE1", "/srv/rdb/space1.dat", "2048", "1024", "512", "512", "0.75"}));
  EXPECT_EQ(rows[1][stUsage], "0.00") << "a space of size 0";
  ASSERT_TRUE(ReadStorageUsage(kUsage, true, rows));
  EXPECT_EQ(rows[0], (TStorageRow{"SPACE1", "/srv/rdb/space1.dat", "2.000", "1.000", "0.500", "0.500", "0.75"}));
  EXPECT_FALSE(ReadStorageUsage({"rdbspcinfが正常終了しました 復帰コード 00"}, false, rows));
  EXPECT_THROW(ReadStorageUsage({"Database space : X", "Size           : abcK"}, true, rows), std::invalid_argument);
}

TEST(StorageUsage, PointWhateverTheLocale) {
  // Copied, because the pointer setlocale returns may be overwritten by the next call.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  // Skipped when no comma-decimal locale is installed. Otherwise numbers must still print with a
  // point under it.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no comma locale here";
  EXPECT_EQ(StorageSize("1536K", true), "1.500");
  EXPECT_EQ(StorageUsage("2048", "512"), "0.75");
  // Restores the old locale so that later tests run unchanged.
  std::setlocale(LC_NUMERIC, old.c_str());
}

// Width is usage times cell width: 0.75 × 100 = 75. Results clamp to [0, width], and text that is
// not a number, or NaN, gives 0.
TEST(StorageUsage, BarWidth) {
  EXPECT_EQ(UsageBarWidth("0.75", 100), 75);
  EXPECT_EQ(UsageBarWidth("1.00", 37), 37);
  EXPECT_EQ(UsageBarWidth("x", 100), 0) << "not a number counts as 0";
  // A report whose free size lies beyond its size keeps the bar in its cell.
  const struct {
    const char* size;
    const char* free;
    const char* usage;
    int width;
  } reports[] = {{"1024", "2048", "-1.00", 0}, {"1024", "-1024", "2.00", 100}, {"1024", "1024", "0.00", 0}};
  for (const auto& r : reports) {
    const std::string usage = StorageUsage(r.size, r.free);
    EXPECT_EQ(usage, r.usage) << r.free;
    EXPECT_EQ(UsageBarWidth(usage, 100), r.width) << r.free;
  }
  EXPECT_EQ(UsageBarWidth("nan", 100), 0);
  EXPECT_EQ(UsageBarWidth("1e300", 100), 100);
  // The bar width above assumes this width of the usage column.
  EXPECT_EQ(kStorageColumns[stUsage].Width, 100);
}

// A per-space script is NAME.SQL, optionally in a TABLESPACE subfolder. One script for everything
// uses just the folder, whatever subDir says. A "/" is dropped from the name.
TEST(StorageUsage, ScriptPaths) {
  const struct {
    bool oneScript, subDir;
    const char* name;
    const char* path;
  } cases[] = {
      {false, false, "SPACE1", "/out/SPACE1.SQL"},
      {false, true, "SPACE1", "/out/TABLESPACE/SPACE1.SQL"},
      {true, true, "SPACE1", "/out/"},
      {false, false, "A/B", "/out/AB.SQL"},  // a name never leaves the folder
  };
  for (const auto& c : cases) EXPECT_EQ(StorageScriptPath(c.oneScript, c.subDir, "/out/", c.name), c.path) << c.name;
}

}  // namespace
