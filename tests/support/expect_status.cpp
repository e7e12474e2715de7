#include "expect_status.h"

#include <string>

#include "status_names.h"

namespace testsupport {

std::string statusText(int64_t status) {
  if (status < INT32_MIN || status > INT32_MAX)
    return "status " + std::to_string(status);
  return xwdpicture::statusName(Status(status));
}

testing::AssertionResult statusIs(const char* actualText, const char* /*wantText*/, int64_t actual,
                                  int64_t want) {
  if (actual == want)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << actualText << " is " << statusText(actual) << ", want " << statusText(want);
}

testing::AssertionResult statusIsNot(const char* actualText, const char* /*otherText*/,
                                     int64_t actual, int64_t other) {
  if (actual != other)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << actualText << " is " << statusText(actual) << ", want anything else";
}

}  // namespace testsupport
