/* A setup library for tests that behaves as its subsystem's "Parameter" text says, so that one
 * library covers many scenarios. The text is a list of words separated by blanks:
 *
 *   name=S      the name in its log lines until the tree block gives the short name
 *   tree=0      SetTreePointer refuses the block
 *   param=0     SetExternalParameter refuses the parameter
 *   regime=N    SetIUGRegim accepts only regime N (0: none)
 *   ask=N       AskQuestions answers N (default 1)
 *   perform=N   Perform answers N (default 1)
 *   show        AskQuestions shows the progress window and hides it again through the callbacks
 *   marks=D...  Perform writes the marks of the child blocks, in block order: '0' or '1' each,
 *               '-' leaves one as it is
 *   umarks=D... the same in the uninstall regime (marks= there when umarks= is not given)
 *   bend=K      Perform adds 1 to the length at the start of the K-th child block (block order,
 *               from 0), which the library must never do
 *   slow=N      Perform reports its progress in N steps ("step i of N") and stops, answering 0,
 *               as soon as a report says that the run has been cancelled
 *   wait        after its first report Perform waits until it has been suspended and resumed
 *               (a Cancel of the user landed inside it)
 *
 * Behaviour needed before SetExternalParameter (tree=0, the name) comes from the parameter in
 * the tree block itself. Every call is logged through the log callback as " lib S: call".
 *
 * Built with NIVTEST_PARTIAL, the library omits SetTreePointer, SetIUGRegim, SetSessionName,
 * UserAbort, UserSuspendThread and UserResumeThread.
 *
 * The library keeps its state in plain statics (C has no unique ones), so unloading it really
 * unloads it; NivTestCalls tells how many interface calls it has seen since it was loaded. */
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "setuplib/SetupLibInterface.h"

static NivLogCallback logCallback;
static NivProgressCallback progressCallback;
static NivHideProgressCallback hideCallback;
static NivShowProgressCallback showCallback;
static unsigned char* block;
static char parameter[1024];
static char shortName[256];
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static int calls;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
#ifndef NIVTEST_PARTIAL
static int suspended;
#endif
static int resumes;
static int uninstalling; /* the regime set was the uninstall regime */

static void Log(const char* format, ...) {
  char text[2048];
  int used;
  va_list args;
  pthread_mutex_lock(&mutex);
  ++calls;
  pthread_mutex_unlock(&mutex);
  if (!logCallback) return;
  used = snprintf(text, sizeof text, " lib %s: ", shortName[0] ? shortName : "?");
  va_start(args, format);
  vsnprintf(text + used, sizeof text - (size_t)used, format, args);
  va_end(args);
  logCallback(text);
}

static int32_t ReadInt(const unsigned char* at) {
  return (int32_t)((uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 |
                   (uint32_t)at[3] << 24);
}

static void WriteInt(unsigned char* at, int32_t value) {
  uint32_t v = (uint32_t)value;
  at[0] = (unsigned char)v;
  at[1] = (unsigned char)(v >> 8);
  at[2] = (unsigned char)(v >> 16);
  at[3] = (unsigned char)(v >> 24);
}

/* The value of a word "key=value" of the parameter, copied into out; 0 when there is none. */
static int Option(const char* key, char* out, size_t size) {
  size_t keyLength = strlen(key);
  const char* p = parameter;
  while (*p) {
    size_t length;
    while (*p == ' ') ++p;
    length = strcspn(p, " ");
    if (length > keyLength && strncmp(p, key, keyLength) == 0 && p[keyLength] == '=') {
      size_t valueLength = length - keyLength - 1;
      if (valueLength >= size) valueLength = size - 1;
      memcpy(out, p + keyLength + 1, valueLength);
      out[valueLength] = 0;
      return 1;
    }
    if (length == keyLength && strncmp(p, key, keyLength) == 0) {
      out[0] = 0;
      return 1;
    }
    p += length;
  }
  return 0;
}

static int NumberOption(const char* key, int otherwise) {
  char value[32];
  return Option(key, value, sizeof value) ? atoi(value) : otherwise;
}

#ifndef NIVTEST_PARTIAL
static void CopyText(char* out, size_t size, const unsigned char* from, int32_t length) {
  size_t n = length < 0 ? 0 : (size_t)length;
  if (n >= size) n = size - 1;
  memcpy(out, from, n);
  out[n] = 0;
}
#endif

static void TakeName(void) {
  char name[256];
  if (!shortName[0] && Option("name", name, sizeof name)) strcpy(shortName, name);
}

/* The blocks below the top one, in block order: each starts 12 + H bytes after the one before,
 * up to the end of the top block. */
static unsigned char* ChildBlockAt(int wanted) {
  unsigned char* end = block + 4 + ReadInt(block);
  unsigned char* at = block + NIVSETUP_BLOCK_CHILDREN(ReadInt(block + NIVSETUP_BLOCK_HEADER));
  int index = 0;
  while (at < end) {
    if (index++ == wanted) return at;
    at += NIVSETUP_BLOCK_CHILDREN(ReadInt(at + NIVSETUP_BLOCK_HEADER));
  }
  return NULL;
}

NIVSETUP_EXPORT int NivTestCalls(void) {
  int seen;
  pthread_mutex_lock(&mutex);
  seen = calls;
  pthread_mutex_unlock(&mutex);
  return seen;
}

NIVSETUP_EXPORT void NIVSETUP_CALL SetLogCallBack(NivLogCallback callback) {
  logCallback = callback;
  Log("SetLogCallBack");
}

#ifndef NIVTEST_PARTIAL
NIVSETUP_EXPORT uint8_t NIVSETUP_CALL SetTreePointer(void* pointer) {
  const unsigned char* texts;
  int32_t p, q, r;
  block = (unsigned char*)pointer;
  texts = block + NIVSETUP_BLOCK_TEXTS;
  p = ReadInt(texts);
  q = ReadInt(texts + 4 + p);
  r = ReadInt(texts + 8 + p + q);
  CopyText(parameter, sizeof parameter, texts + 8 + p, q);
  CopyText(shortName, sizeof shortName, texts + 12 + p + q, r);
  TakeName();
  Log("SetTreePointer %d bytes", 4 + ReadInt(block));
  return NumberOption("tree", 1) != 0;
}
#endif

NIVSETUP_EXPORT uint8_t NIVSETUP_CALL SetExternalParameter(const char* text) {
  snprintf(parameter, sizeof parameter, "%s", text ? text : "");
  TakeName();
  Log("SetExternalParameter %s", parameter);
  return NumberOption("param", 1) != 0;
}

#ifndef NIVTEST_PARTIAL
NIVSETUP_EXPORT uint8_t NIVSETUP_CALL SetIUGRegim(uint8_t regime) {
  int accepted = NumberOption("regime", -1);
  Log("SetIUGRegim %d", regime);
  uninstalling = regime == 2;
  return accepted < 0 || accepted == regime;
}
#endif

NIVSETUP_EXPORT void NIVSETUP_CALL SetQuestionsLevel(uint8_t level) {
  Log("SetQuestionsLevel %d", level);
}

NIVSETUP_EXPORT void NIVSETUP_CALL SetPath(const char* path) {
  Log("SetPath %s", path);
}

NIVSETUP_EXPORT void NIVSETUP_CALL SetClientNumber(int32_t number) {
  Log("SetClientNumber %d", (int)number);
}

NIVSETUP_EXPORT void NIVSETUP_CALL SetProgressCallBack(NivProgressCallback callback) {
  progressCallback = callback;
  Log("SetProgressCallBack");
}

#ifndef NIVTEST_PARTIAL
NIVSETUP_EXPORT void NIVSETUP_CALL SetSessionName(const char* name) {
  Log("SetSessionName \"%s\"", name);
}
#endif

NIVSETUP_EXPORT void NIVSETUP_CALL SetHideProgressCallBack(NivHideProgressCallback callback) {
  hideCallback = callback;
  Log("SetHideProgressCallBack");
}

NIVSETUP_EXPORT void NIVSETUP_CALL SetShowProgressCallBack(NivShowProgressCallback callback) {
  showCallback = callback;
  Log("SetShowProgressCallBack");
}

NIVSETUP_EXPORT uint8_t NIVSETUP_CALL AskQuestions(void) {
  int answer = NumberOption("ask", 1);
  char none[1];
  Log("AskQuestions %d", answer);
  if (Option("show", none, sizeof none) && showCallback && hideCallback) {
    Log("show progress");
    showCallback();
    Log("hide progress");
    hideCallback();
  }
  return (uint8_t)answer;
}

static int Report(int32_t position, const char* message, uint32_t extra) {
  int goesOn = progressCallback ? progressCallback(position, message, extra) != 0 : 1;
  Log("progress %d %s -> %d", (int)position, message, goesOn);
  return goesOn;
}

static void WaitForCancel(void) {
  pthread_mutex_lock(&mutex);
  while (resumes == 0) pthread_cond_wait(&changed, &mutex);
  pthread_mutex_unlock(&mutex);
}

static int DoSteps(int steps) {
  char none[1];
  int wait = Option("wait", none, sizeof none);
  for (int i = 1; i <= steps; ++i) {
    char message[64];
    snprintf(message, sizeof message, "step %d of %d", i, steps);
    if (!Report(i * 100 / steps, message, (uint32_t)i)) return 0;
    if (wait && i == 1) WaitForCancel();
  }
  return 1;
}

static void WriteMarks(void) {
  char marks[256];
  if (!block) return;
  if (!(uninstalling && Option("umarks", marks, sizeof marks)) &&
      !Option("marks", marks, sizeof marks))
    return;
  for (int i = 0; marks[i]; ++i) {
    unsigned char* child = ChildBlockAt(i);
    if (!child) break;
    if (marks[i] != '-') child[NIVSETUP_BLOCK_MARK] = (unsigned char)(marks[i] == '1');
  }
}

NIVSETUP_EXPORT uint8_t NIVSETUP_CALL Perform(void) {
  int answer = NumberOption("perform", 1);
  int bend = NumberOption("bend", -1);
  Log("Perform %d", answer);
  if (!DoSteps(NumberOption("slow", 0))) {
    Log("Perform stopped");
    return 0;
  }
  WriteMarks();
  if (block && bend >= 0) {
    unsigned char* child = ChildBlockAt(bend);
    if (child) WriteInt(child, ReadInt(child) + 1);
  }
  return (uint8_t)answer;
}

#ifndef NIVTEST_PARTIAL
NIVSETUP_EXPORT void NIVSETUP_CALL UserAbort(void) {
  Log("UserAbort");
}

NIVSETUP_EXPORT void NIVSETUP_CALL UserSuspendThread(void) {
  pthread_mutex_lock(&mutex);
  suspended = 1;
  pthread_mutex_unlock(&mutex);
  Log("UserSuspendThread");
}

NIVSETUP_EXPORT void NIVSETUP_CALL UserResumeThread(void) {
  Log("UserResumeThread"); /* before Perform may go on and log */
  pthread_mutex_lock(&mutex);
  if (suspended) ++resumes;
  suspended = 0;
  pthread_cond_broadcast(&changed);
  pthread_mutex_unlock(&mutex);
}
#endif
