/* The shared library's own translation unit: its code is the core's, linked
   whole; the export map keeps the C interface and hides the rest. */
