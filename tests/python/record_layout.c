/* Prints the C compiler's layout of the records the Python package mirrors
   with ctypes, as JSON: {"Record": {"size": n, "fields": {"name": [offset,
   size], ...}}, ...}. The Python tests compare their Structures with it. */
#include <stddef.h>
#include <stdio.h>

#include "xwdfilter/xwdfilter.h"
#include "xwdhost/pixel_description.h"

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

/* Each record is one BEGIN, its FIELD lines and one END; the JSON is well formed only in that
   order. The lists are kept by hand: a member added to a record in its header shows up here only
   after it gets a FIELD line, while the printed size follows the compiler at once. */
int main(void) {
  /* The macros use these two variables by name, so both must be in scope under these names
     wherever the macros are used. */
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
  BEGIN(XwdHostColorEntry);
  FIELD(XwdHostColorEntry, pixel);
  FIELD(XwdHostColorEntry, red);
  FIELD(XwdHostColorEntry, green);
  FIELD(XwdHostColorEntry, blue);
  FIELD(XwdHostColorEntry, flags);
  FIELD(XwdHostColorEntry, pad);
  END();
  BEGIN(XwdHostPixelDescription);
  FIELD(XwdHostPixelDescription, formatCode);
  FIELD(XwdHostPixelDescription, layout);
  FIELD(XwdHostPixelDescription, width);
  FIELD(XwdHostPixelDescription, height);
  FIELD(XwdHostPixelDescription, depth);
  FIELD(XwdHostPixelDescription, bitsPerPixel);
  FIELD(XwdHostPixelDescription, byteOrder);
  FIELD(XwdHostPixelDescription, bitmapUnit);
  FIELD(XwdHostPixelDescription, bitmapBitOrder);
  FIELD(XwdHostPixelDescription, bitmapPad);
  FIELD(XwdHostPixelDescription, bytesPerLine);
  FIELD(XwdHostPixelDescription, visualClass);
  FIELD(XwdHostPixelDescription, redMask);
  FIELD(XwdHostPixelDescription, greenMask);
  FIELD(XwdHostPixelDescription, blueMask);
  FIELD(XwdHostPixelDescription, bitsPerRgb);
  FIELD(XwdHostPixelDescription, colormapEntries);
  FIELD(XwdHostPixelDescription, displayType);
  FIELD(XwdHostPixelDescription, colorCount);
  FIELD(XwdHostPixelDescription, notes);
  FIELD(XwdHostPixelDescription, headerSize);
  FIELD(XwdHostPixelDescription, dataOffset);
  FIELD(XwdHostPixelDescription, dataSize);
  FIELD(XwdHostPixelDescription, fileSize);
  FIELD(XwdHostPixelDescription, deliveredRowBytes);
  FIELD(XwdHostPixelDescription, colors);
  FIELD(XwdHostPixelDescription, windowName);
  FIELD(XwdHostPixelDescription, problem);
  END();
  BEGIN(XwdHostRgbLoad);
  FIELD(XwdHostRgbLoad, undescribedPixels);
  FIELD(XwdHostRgbLoad, rowsDelivered);
  END();
  /* Closes the outer object opened before the first record; the last record leaves no trailing
     comma, since separators are printed before a record and not after it. */
  printf("}\n");
  return 0;
}
