// The storage and the database space a table's script writes, as the
// storage frame holds them once the definition report's storage is in it.
#include <gtest/gtest.h>

#include "objedit/core/ftableddl.h"

namespace {

// Every field in order: kind, DSO, data, prime and overflow page sizes,
// order, precedence, divide columns, cluster key, not unique, rule, DSIs,
// allocations, temporary spaces, rows kept.
TTableStorage ReadSequential() {
  return {kStorageSequential, "D1", "4", "", "", false, true, "(A)", "(B)", false, "R",
          {{"D1A", "", {"1", "M"}, {}, {"2", "M"}, "", "", ""}, {}},
          {{"D1A", kAllocData, "DBSPACE2", "1", "M"}, {}}, {}, false};
}

TEST(FramedTableStorage, KeepsWhatTheFrameShowsOfEachKind) {
  struct Case {
    const char* show;
    std::optional<TTableStorage> read;
    TTableStorage framed;
  };
  const TTableStorage sequential = ReadSequential();
  const TTableStorage sequentialFramed{kStorageSequential, "D1", "4", "", "", false, true, "", "", false, "",
                                       {sequential.Dsis.front()}, {sequential.Allocations.front()}, {}, false};
  // A prime page size the lists do not offer.
  const TTableStorage odd{kStorageRandomRange, "D1", "4", "64", "8", false, true, "(A)", "(B)", true, "R",
                          sequential.Dsis, sequential.Allocations, {}, false};
  const TTableStorage oddFramed{kStorageRandomRange, "D1", "", "", "8", true, false, "(A)", "(B)", true, "R",
                                sequentialFramed.Dsis, sequentialFramed.Allocations, {}, false};
  const TTableStorage temporary{kStorageTemporary, "unused", "", "", "", true, false, "", "", false, "", {}, {},
                                {{"DBSPACE1", "10"}, {"", ""}, {"DBSPACE2", ""}}, true};
  const TTableStorage temporaryFramed{kStorageTemporary, "", "", "", "", true, false, "", "", false, "", {}, {},
                                      {{"DBSPACE1", "10"}, {"DBSPACE2", ""}}, true};

  const std::vector<Case> cases{
      {"no report's storage: 標準", std::nullopt, TTableStorage{}},
      {"sequential: no partition, cluster or rule; empty rows dropped", sequential, sequentialFramed},
      {"random by range: a page size not offered is empty", odd, oddFramed},
      {"temporary: its spaces and rows only", temporary, temporaryFramed},
  };
  for (const Case& c : cases) EXPECT_EQ(FramedTableStorage(c.read), c.framed) << c.show;
}

TEST(FramedTableSpace, TheFirstAllocationsSpaceWhenListedElseTheFirstSpace) {
  struct Case {
    std::vector<std::string> spaces;
    std::vector<TStorageAllocation> allocations;
    std::string space;
  };
  const std::vector<std::string> spaces{"DBSPACE1", "DBSPACE2"};
  const std::vector<Case> cases{
      {spaces, {{"D1A", kAllocData, "DBSPACE2", "1", "M"}, {"D1A", kAllocData, "DBSPACE1", "1", "M"}}, "DBSPACE2"},
      {spaces, {{"D1A", kAllocData, "ELSEWHERE", "1", "M"}}, "DBSPACE1"},
      {spaces, {}, "DBSPACE1"},
      {{}, {{"D1A", kAllocData, "DBSPACE2", "1", "M"}}, ""},
  };
  for (const Case& c : cases) {
    TTableStorage storage;
    storage.Allocations = c.allocations;
    EXPECT_EQ(FramedTableSpace(c.spaces, storage), c.space) << ::testing::PrintToString(c.spaces);
  }
}

}  // namespace
