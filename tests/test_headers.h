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
#include <QtTest>
#endif
