// The program's options as a first start has them, for tests that start
// the program again in one process.
#pragma once

#include "app/core/ovoptions.h"

namespace testing_support {

// Every option as a first start has it: a test that set one leaves it to
// the next test of its process.
inline void FreshOptions() {
  AppOption = {};
  OracleHome.clear();
  PrintOption = {};
  ScriptOption = {};
  ExpOption = {};
  ImpOption = {};
  LoadOption = {};
  StatsOption = {};
  TrcOption = {};
  CompOption = {};
  PerformOption = {};
  DbOption = {};
  LockOption = {};
  FormatOption = {};
  DBTestOption = {};
  ShortCuts = DefaultShortCuts();
  WorkSpaces.clear();
}

}  // namespace testing_support
