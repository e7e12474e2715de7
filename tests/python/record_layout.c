/* Prints the C compiler's layout of the records the Python package mirrors
   with ctypes, as JSON: {"Record": {"size": n, "fields": {"name": [offset,
   size], ...}}, ...}. The Python tests compare their Structures with it. */
#include <stddef.h>
#include <stdio.h>

#include "xwdfilter/xwdfilter.h"
#include "xwdpicture/picture.h"

/* Prints one member as "name": [offset, size], with a comma before all but the first of its
   record. The sizeof operand is not evaluated, so the null pointer is never followed, and for an
   array member it gives the bytes of the whole array. This expands to two statements, so it cannot
   be the body of an if without braces. */
#define FIELD(Record, field)                                                         \
  printf("%s\"" #field "\": [%zu, %zu]", first ? "" : ", ", offsetof(Record, field), \
         sizeof(((Record*)0)->field));                                               \
  first = 0
/* Opens a record's object and its "fields" object. records++ yields 0 for the first record, which
   gets no separator, and a nonzero count for later ones, which get a comma and a newline. Setting
   first to 1 keeps the record's first FIELD from starting with a comma. */
#define BEGIN(Record)                                                                \
  printf("%s\"" #Record "\": {\"size\": %zu, \"fields\": {", records++ ? ",\n" : "", \
         sizeof(Record));                                                            \
  first = 1
/* Closes both objects that BEGIN opened, "fields" and then the record. A brace has no special
   meaning to printf, so it is not doubled as an escape. */
#define END() printf("}}")

int main(void) {
  int records = 0;
  int first = 1;
  printf("{");
  BEGIN(XwdModule);
  FIELD(XwdModule, handle);
  FIELD(XwdModule, info);
  FIELD(XwdModule, load);
  FIELD(XwdModule, save);
  FIELD(XwdModule, vraxLoad);
  END();
  BEGIN(XwdPictureError);
  FIELD(XwdPictureError, status);
  FIELD(XwdPictureError, message);
  END();
  BEGIN(XwdPictureLimits);
  FIELD(XwdPictureLimits, maxWidth);
  FIELD(XwdPictureLimits, maxHeight);
  FIELD(XwdPictureLimits, maxPixels);
  FIELD(XwdPictureLimits, maxBytes);
  END();
  BEGIN(XwdPictureInfo);
  FIELD(XwdPictureInfo, formatCode);
  FIELD(XwdPictureInfo, width);
  FIELD(XwdPictureInfo, height);
  FIELD(XwdPictureInfo, bitsPerPixel);
  FIELD(XwdPictureInfo, dataSize);
  FIELD(XwdPictureInfo, compression);
  END();
  BEGIN(XwdPictureColorEntry);
  FIELD(XwdPictureColorEntry, pixel);
  FIELD(XwdPictureColorEntry, red);
  FIELD(XwdPictureColorEntry, green);
  FIELD(XwdPictureColorEntry, blue);
  FIELD(XwdPictureColorEntry, flags);
  FIELD(XwdPictureColorEntry, pad);
  END();
  BEGIN(XwdPictureDescription);
  FIELD(XwdPictureDescription, formatCode);
  FIELD(XwdPictureDescription, layout);
  FIELD(XwdPictureDescription, width);
  FIELD(XwdPictureDescription, height);
  FIELD(XwdPictureDescription, depth);
  FIELD(XwdPictureDescription, bitsPerPixel);
  FIELD(XwdPictureDescription, byteOrder);
  FIELD(XwdPictureDescription, bitmapUnit);
  FIELD(XwdPictureDescription, bitmapBitOrder);
  FIELD(XwdPictureDescription, bitmapPad);
  FIELD(XwdPictureDescription, bytesPerLine);
  FIELD(XwdPictureDescription, visualClass);
  FIELD(XwdPictureDescription, redMask);
  FIELD(XwdPictureDescription, greenMask);
  FIELD(XwdPictureDescription, blueMask);
  FIELD(XwdPictureDescription, bitsPerRgb);
  FIELD(XwdPictureDescription, colormapEntries);
  FIELD(XwdPictureDescription, displayType);
  FIELD(XwdPictureDescription, colorCount);
  FIELD(XwdPictureDescription, notes);
  FIELD(XwdPictureDescription, headerSize);
  FIELD(XwdPictureDescription, dataOffset);
  FIELD(XwdPictureDescription, dataSize);
  FIELD(XwdPictureDescription, fileSize);
  FIELD(XwdPictureDescription, deliveredRowBytes);
  FIELD(XwdPictureDescription, colors);
  FIELD(XwdPictureDescription, windowName);
  FIELD(XwdPictureDescription, problem);
  FIELD(XwdPictureDescription, problemStatus);
  FIELD(XwdPictureDescription, xoffset);
  FIELD(XwdPictureDescription, windowX);
  FIELD(XwdPictureDescription, windowY);
  FIELD(XwdPictureDescription, windowWidth);
  FIELD(XwdPictureDescription, windowHeight);
  FIELD(XwdPictureDescription, windowBorderWidth);
  END();
  BEGIN(XwdPictureLoadResult);
  FIELD(XwdPictureLoadResult, undescribedPixels);
  FIELD(XwdPictureLoadResult, rowsDelivered);
  FIELD(XwdPictureLoadResult, notes);
  END();
  BEGIN(XwdPictureValueColours);
  FIELD(XwdPictureValueColours, rgb);
  FIELD(XwdPictureValueColours, undescribed);
  END();
  BEGIN(XwdPictureRgbImage);
  FIELD(XwdPictureRgbImage, width);
  FIELD(XwdPictureRgbImage, height);
  FIELD(XwdPictureRgbImage, stride);
  FIELD(XwdPictureRgbImage, rgb);
  END();
  BEGIN(XwdPictureValueImage);
  FIELD(XwdPictureValueImage, width);
  FIELD(XwdPictureValueImage, height);
  FIELD(XwdPictureValueImage, stride);
  FIELD(XwdPictureValueImage, values);
  FIELD(XwdPictureValueImage, colourCount);
  FIELD(XwdPictureValueImage, colours);
  END();
  BEGIN(XwdPictureSaveOptions);
  FIELD(XwdPictureSaveOptions, formatCode);
  FIELD(XwdPictureSaveOptions, bitsPerPixel);
  FIELD(XwdPictureSaveOptions, dither);
  END();
  BEGIN(XwdPictureSaveResult);
  FIELD(XwdPictureSaveResult, bitsPerPixel);
  FIELD(XwdPictureSaveResult, losses);
  FIELD(XwdPictureSaveResult, lossText);
  END();
  printf("}\n");
  return 0;
}
