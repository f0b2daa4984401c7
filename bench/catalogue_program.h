// catalogue_program: the start of a benchmark over one large stand-in
// catalogue: its options, its application (offscreen unless
// QT_QPA_PLATFORM names a platform) and the catalogue built and in use.
#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include "bench/bench_harness.h"
#include "bench/standin_bench.h"

namespace bench {

// The platform is chosen before the application starts.
inline int& OffscreenUnlessSet(int& argc) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  return argc;
}

// Members in the order they are made: the catalogue's set-up time is
// printed as it is built.
struct TCatalogueProgram {
  TCatalogueProgram(int& argc, char** argv, const char* dataSource, int defaultObjects, const char* setupProgram)
      : Options(ParseOptions(argc, argv)),
        App(OffscreenUnlessSet(argc), argv),
        Sources(Work.path()),
        Objects(BuildCatalogue(Sources, dataSource, argc, argv, defaultObjects, Options.Scale, setupProgram)) {}

  const TOptions Options;
  QApplication App;
  QTemporaryDir Work;
  TStandinSources Sources;
  const int Objects;
};

}  // namespace bench
