/* Prints the C compiler's layout of the records the Python package mirrors
   with ctypes, as JSON: {"Record": {"size": n, "fields": {"name": [offset,
   size], ...}}, ...}. The Python tests compare their Structures with it. */
#include <stddef.h>
#include <stdio.h>

#include "xwdfilter/xwdfilter.h"
#include "xwdpicture/pixel_description.h"

#define FIELD(Record, field)                                                         \
  printf("%s\"" #field "\": [%zu, %zu]", first ? "" : ", ", offsetof(Record, field), \
         sizeof(((Record*)0)->field));                                               \
  first = 0
#define BEGIN(Record)                                                                \
  printf("%s\"" #Record "\": {\"size\": %zu, \"fields\": {", records++ ? ",\n" : "", \
         sizeof(Record));                                                            \
  first = 1
#define END() printf("}}")

int main(void) {
  int records = 0;
  int first = 1;
  printf("{");
  BEGIN(ColorQuad);
  FIELD(ColorQuad, blue);
  FIELD(ColorQuad, green);
  FIELD(ColorQuad, red);
  FIELD(ColorQuad, reserved);
  END();
  BEGIN(ImageFileInfo);
  FIELD(ImageFileInfo, formatCode);
  FIELD(ImageFileInfo, width);
  FIELD(ImageFileInfo, height);
  FIELD(ImageFileInfo, bitsPerPixel);
  FIELD(ImageFileInfo, dataSize);
  FIELD(ImageFileInfo, compression);
  FIELD(ImageFileInfo, infoValueA);
  FIELD(ImageFileInfo, infoValueB);
  END();
  BEGIN(InfoRequest);
  FIELD(InfoRequest, file);
  FIELD(InfoRequest, info);
  END();
  BEGIN(LoadRequest);
  FIELD(LoadRequest, fileName);
  FIELD(LoadRequest, bitmap);
  FIELD(LoadRequest, rowCallback);
  FIELD(LoadRequest, userData);
  FIELD(LoadRequest, hostContext);
  END();
  BEGIN(SaveRequest);
  FIELD(SaveRequest, fileName);
  FIELD(SaveRequest, bitmap);
  FIELD(SaveRequest, bitsPerPixel);
  FIELD(SaveRequest, formatCode);
  FIELD(SaveRequest, flags);
  FIELD(SaveRequest, convertParamA);
  FIELD(SaveRequest, convertParamB);
  FIELD(SaveRequest, prepareSave);
  FIELD(SaveRequest, finishSave);
  FIELD(SaveRequest, fetchSaveRow);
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
  END();
  BEGIN(XwdPictureRgbLoad);
  FIELD(XwdPictureRgbLoad, undescribedPixels);
  FIELD(XwdPictureRgbLoad, rowsDelivered);
  END();
  printf("}\n");
  return 0;
}
