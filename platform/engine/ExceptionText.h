#pragma once

#include <exception>

#include <QString>

namespace Platform {

// The message of a caught exception for a log line: what() of a standard exception, else a
// fixed text, so that every boundary that catches and logs reads the same.
[[nodiscard]] QString ExceptionText(const std::exception_ptr &error);

} // namespace Platform
