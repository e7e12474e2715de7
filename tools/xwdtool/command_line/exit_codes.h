// The tool's exit codes.
#pragma once

namespace xwdtool {

constexpr int exitOk = 0;          // every file succeeded
constexpr int exitSomeFailed = 1;  // some file failed; the others were done
// A usage error, a run refused before any work, or no module to load.
constexpr int exitUsage = 2;
// Standard output's reader went away: ended quietly, as a filter killed by
// SIGPIPE would be (128 + 13 to a shell).
constexpr int exitOutputClosed = 141;
// Stopped by signal N: the process ends by that signal (128 + N to a shell).

}  // namespace xwdtool
