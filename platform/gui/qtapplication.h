// The program's application object. Whatever escapes an event handler, a
// timer or a queued call is shown as the program's error message (the
// exception's text with the error icon, through the dialog seam) and the
// program goes on; a silent abort shows nothing. Only the user ends the
// program.
#pragma once

#include <QApplication>

#include <string>

namespace platform {

class ProgramApplication : public QApplication {
 public:
  ProgramApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// What the message says of an escaped exception that is no std::exception.
inline constexpr const char* kUnknownException = "予期しないエラーが発生しました。";

// Shows the text as the program's error message; from another thread it
// is shown once the program's own thread gets to it.
void ShowEscapedError(const std::string& text);

}  // namespace platform
