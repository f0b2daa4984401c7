// Qt's own warnings while a test runs ("edit: editing failed" among them),
// so that a test can ask for none.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace testing_support {

class QtWarnings {
 public:
  QtWarnings() : previous_(qInstallMessageHandler(&Hear)) { heard_ = &texts_; }
  ~QtWarnings() {
    qInstallMessageHandler(previous_);
    heard_ = nullptr;
  }
  QtWarnings(const QtWarnings&) = delete;
  QtWarnings& operator=(const QtWarnings&) = delete;
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  static void Hear(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // The offscreen platform's note on window sizes says nothing of the program.
    if (text.contains(QLatin1String(kPlatformNote))) return;
    if (heard_ && type != QtDebugMsg && type != QtInfoMsg) heard_->push_back(text.toStdString());
  }
  static constexpr const char* kPlatformNote = "does not support propagateSizeHints";
  static inline std::vector<std::string>* heard_ = nullptr;
  std::vector<std::string> texts_;
  QtMessageHandler previous_;
};

}  // namespace testing_support
