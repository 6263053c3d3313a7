/* A setup library that exports nothing at all: it loads, and its subsystem is never set up. */
int NivEmptyLibraryInside(void);
int NivEmptyLibraryInside(void) {
  return 0;
}
