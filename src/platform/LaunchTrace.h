#pragma once

#include <QString>

// Timing marks from launch to a settled first view, for finding where the time
// goes on the way to the screen. Off unless the environment variable
// FOLVIX_TRACE is set (read once); then each mark is one line on stderr:
//   folvix-trace <ms since the process started> <thread id> <event> <detail>
// The process start comes from the kernel (10 ms resolution), so the figures
// include loading the program and its libraries. Any thread; a mark costs a
// clock read and one write when enabled and one relaxed load when not.
namespace LaunchTrace {

bool enabled();
void mark(const char* event, const QString& detail = QString());

} // namespace LaunchTrace
