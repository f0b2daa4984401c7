// A help viewer that records the help files it was asked to open.
#pragma once

#include <string>
#include <vector>

#include "platform/helpviewer.h"

namespace testing_support {

struct OpenedHelp : platform::HelpViewer {
  explicit OpenedHelp(std::vector<std::string>* into) : opened(into) {}
  bool OpenHelpFile(const std::string& helpFile) override {
    opened->push_back(helpFile);
    return true;
  }
  void ShowPopup(const std::string&, int, int) override {}
  void ShowStatus(const std::string&) override {}
  std::vector<std::string>* opened;
};

}  // namespace testing_support
