// The application object of a test process, created on first use and
// shared by the tests the process runs. It is never destroyed: tearing Qt down
// among the static destructors at exit crashes. A test binary built with
// widgets gets the program's own application object, which shows what
// escapes a handler as the program does; one without them (the stand-in's)
// gets the core application, which is all Qt SQL needs.
#pragma once

#if __has_include(<QApplication>)
#include "platform/gui/qtapplication.h"
using TestApplication = platform::ProgramApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

inline TestApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static TestApplication* app = new TestApplication(argc, argv);
  return *app;
}
