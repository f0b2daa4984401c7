// The headers every test source sees, given to the compiler before each
// source (see PROJECT_TEST_HEADERS).
#pragma once
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#ifdef QT_TESTLIB_LIB
// QTest alone: the <QtTest> module header reads every header of QtCore
// besides, and each source names the Qt classes it uses.
#include <QTest>
#endif
