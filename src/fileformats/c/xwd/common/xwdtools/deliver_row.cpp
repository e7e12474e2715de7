/*
 * Passes one decoded row to the host's callback, with flags telling it where the image starts and
 * ends.
 */
#include "deliver_row.h"

#include "record_access.h"

namespace xwd {

Status deliverRow(const LoadRequest* request, const uint8_t* row, uint32_t rowIndex,
                  uint32_t height) {
  uint32_t flags = rowFlagsBase;
  if (rowIndex == 0)
    flags |= rowFlagFirst;
  // Not an else: in an image of height 1, row 0 carries both marks.
  if (rowIndex + 1 == height)
    flags |= rowFlagLast;
  RowCallback callback = XWD_LOAD(request, LoadRequest, rowCallback);
  return callback(XWD_LOAD(request, LoadRequest, hostContext),
                  XWD_LOAD(request, LoadRequest, bitmap), row, flags, int32_t(rowIndex), 1,
                  XWD_LOAD(request, LoadRequest, userData));
}

}  // namespace xwd
