// A library for the search-order cases; each build answers with its own number.
#ifdef _WIN32
#define PROBE_EXPORT __declspec(dllexport)
#else
#define PROBE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PROBE_EXPORT int ProbeAnswer() {
  return PROBE_ANSWER;
}
