// Steps a test runs on a modal window once its event loop shows it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

namespace testing_support {

// Runs `step` on the next modal window of type T once it shows. The wait
// belongs to the test that asked: once that test has ended, a retry still
// queued gives up instead of answering a later test's dialog with the
// variables of one that no longer exists.
template <typename T>
void WhenShown(std::function<void(T&)> step) {
  const testing::TestInfo* owner = testing::UnitTest::GetInstance()->current_test_info();
  QTimer::singleShot(0, [step, owner] {
    if (testing::UnitTest::GetInstance()->current_test_info() != owner) return;
    if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
      step(*window);
    } else {
      WhenShown<T>(step);
    }
  });
}

}  // namespace testing_support
