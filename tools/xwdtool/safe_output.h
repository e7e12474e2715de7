// Output that never leaves a partial file: everything is written to a new
// file beside the target and renamed over it only once complete, so a failed
// save leaves an existing target as it was.
#pragma once

#include <string>

#include "status_names.h"

namespace xwdtool {

struct SafeOutput {
  std::string target;     // "-" is standard output
  std::string temporary;  // the file to write, by name
  int error = 0;          // errno of the failure, 0 when the system was not at fault
};

// Creates the temporary file, empty: beside the target, or in the temporary
// directory for standard output. statusCreateFailed when it cannot be made
// (error tells why), also when the target is a directory.
Status safeOutputBegin(const std::string& target, SafeOutput* output);
// Flushes the temporary file to disk and renames it over the target, or
// copies it to standard output; the temporary file is gone afterwards.
Status safeOutputCommit(SafeOutput* output);
// Removes the temporary file; the target is untouched.
Status safeOutputAbandon(SafeOutput* output);

// Standard input copied into a new temporary file, since the module opens
// files by name. The caller removes it.
Status spoolStandardInput(std::string* path, int* error);

}  // namespace xwdtool
