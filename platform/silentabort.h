// The exception that ends an operation without a word: whoever raises it
// has told the user already, or the user asked for the stop. The
// program's exception display shows nothing for it.
#pragma once

#include <exception>

namespace platform {

class SilentAbort : public std::exception {};

}  // namespace platform
