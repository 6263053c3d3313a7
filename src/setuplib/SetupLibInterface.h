/* The interface between the setup program and a subsystem's setup library, for the writers of
 * such libraries (docs/setup-libraries.md tells the whole story). C, so that a library can be
 * written in any language that builds a plain dynamic library.
 *
 * A library exports some or all of the functions declared below, under exactly these names and
 * with the calling convention NIVSETUP_CALL. Every export is optional; the program looks each
 * one up by name when it needs it. Define them with NIVSETUP_EXPORT:
 *
 *     NIVSETUP_EXPORT uint8_t NIVSETUP_CALL AskQuestions(void) { return NIVSETUP_ANSWER_OK; }
 *
 * On 32-bit Windows NIVSETUP_CALL is the standard calling convention (the callee removes the
 * arguments). Exports of that convention get decorated names ("_AskQuestions@0") unless the
 * library is linked with a module-definition file or, with the GNU linker, -Wl,--kill-at: the
 * program finds only the plain names.
 *
 * Values: flags and answers are 8-bit values that travel in full 32-bit argument slots and in
 * the low 8 bits of the result register (0 false, anything else true); numbers are 32-bit.
 * Texts are zero-terminated strings in the Windows ANSI code page. The program never passes a
 * null text (an empty text is ""), owns every text it passes, and a library that keeps one
 * beyond the call copies it. A null text that a library passes to a callback counts as "".
 */
#ifndef NIV_SETUPLIB_INTERFACE_H
#define NIV_SETUPLIB_INTERFACE_H

#include <stdint.h>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define NIVSETUP_CALL __stdcall
#else
#define NIVSETUP_CALL
#endif

#if defined(_WIN32)
#define NIVSETUP_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define NIVSETUP_EXPORT __attribute__((visibility("default")))
#else
#define NIVSETUP_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Answers of AskQuestions and Perform. */
#define NIVSETUP_ANSWER_FAILED 0 /* not set up; the program asks the user whether to abort */
#define NIVSETUP_ANSWER_OK 1     /* go on (AskQuestions), set up (Perform) */
#define NIVSETUP_ANSWER_ABORT 2  /* the whole run is to be aborted */

/* Regimes given to SetIUGRegim. */
#define NIVSETUP_REGIME_INSTALL 1   /* a new install, its continuation, added subsystems */
#define NIVSETUP_REGIME_UNINSTALL 2 /* an uninstall, deleted subsystems */

/* Levels given to SetQuestionsLevel. */
#define NIVSETUP_LEVEL_NONE 0     /* the run set no level (an uninstall) */
#define NIVSETUP_LEVEL_DEFAULTS 1 /* install with the default parameters */
#define NIVSETUP_LEVEL_DETAILED 2 /* ask the detailed questions */

/* Callbacks the program hands over. They stay valid while the library is loaded. */

/* Stores position (0 to 100), message and extra as the run's progress: the progress window
 * shows the message above its bar and the position in it (extra is kept, not shown). Non-zero
 * while the run goes on, 0 once the user has cancelled it: then stop the work and return. May
 * be called from any thread. */
typedef int32_t(NIVSETUP_CALL* NivProgressCallback)(int32_t position, const char* message,
                                                    uint32_t extra);
/* Writes text as one line of the program's log. */
typedef void(NIVSETUP_CALL* NivLogCallback)(const char* text);
/* Hide and show the progress window; the caller waits until the window has done it. */
typedef void(NIVSETUP_CALL* NivHideProgressCallback)(void);
typedef void(NIVSETUP_CALL* NivShowProgressCallback)(void);

/* The exports, in the order the program calls them when it prepares a library. Calls 3 to 11
 * come only when SetTreePointer, SetExternalParameter and SetIUGRegim (those exported) have
 * returned true; a missing flag export counts as true. */
void NIVSETUP_CALL SetLogCallBack(NivLogCallback callback);             /* call 1 */
uint8_t NIVSETUP_CALL SetTreePointer(void* block);                      /* 2: the tree block */
uint8_t NIVSETUP_CALL SetExternalParameter(const char* parameter);      /* 3: "Parameter" */
uint8_t NIVSETUP_CALL SetIUGRegim(uint8_t regime);                      /* 4 */
void NIVSETUP_CALL SetQuestionsLevel(uint8_t level);                    /* 5 */
void NIVSETUP_CALL SetPath(const char* installDir);                     /* 6: no trailing \ */
void NIVSETUP_CALL SetClientNumber(int32_t number);                     /* 7: always 0 */
void NIVSETUP_CALL SetProgressCallBack(NivProgressCallback callback);   /* 8 */
void NIVSETUP_CALL SetSessionName(const char* name);                    /* 9: always "" */
void NIVSETUP_CALL SetHideProgressCallBack(NivHideProgressCallback cb); /* 10 */
void NIVSETUP_CALL SetShowProgressCallBack(NivShowProgressCallback cb); /* 11 */
/* On the program's main thread, with the progress window hidden; a NIVSETUP_ANSWER_*. */
uint8_t NIVSETUP_CALL AskQuestions(void);
/* In the install thread, once for each library whose questions were answered with OK, when no
 * library asked for the run to be aborted. */
uint8_t NIVSETUP_CALL Perform(void);
/* The run is aborted after the questions: undo what can be undone. */
void NIVSETUP_CALL UserAbort(void);
/* From the main thread, around the question that follows a press of Cancel, possibly while
 * Perform runs in the install thread: hold the work still, then go on. */
void NIVSETUP_CALL UserSuspendThread(void);
void NIVSETUP_CALL UserResumeThread(void);

/* The tree block handed to SetTreePointer describes the library's subsystem with its whole
 * subtree. It stays at its address, owned by the program, until after the library has been
 * unloaded. Each subsystem's block is laid out as follows (offsets in bytes from the start of
 * that block; integers 32-bit signed little-endian; texts without terminator):
 *
 *     0         L  length of the rest of this block (the block is 4 + L bytes)
 *     4         H  length from offset 8 up to the child count: 14 + P + Q + R
 *     8         the subsystem's mark, 1 byte: 1 already present, 0 to be processed in this run
 *     9         the same mark again, 1 byte
 *     10        P, then P bytes: the subsystem's "Library" value
 *     14+P      Q, then Q bytes: its "Parameter" value
 *     18+P+Q    R, then R bytes: its "Short name" value
 *     8+H       C: the number of child blocks
 *     12+H      C child blocks in child order, each laid out the same way
 *
 * so that L = 8 + H + the sum of (4 + L) over the child blocks, and the blocks of a subtree
 * follow each other in depth-first order: the next block starts 12 + H bytes after the start of
 * the one before. A library may write the mark at offset 8 of any child block (non-zero: that
 * subsystem was set up); the program reads those marks back after AskQuestions and Perform. It
 * must not change anything else: a block whose lengths or counts changed is not read back.
 * The top block's own mark is not read back; Perform's answer decides for that subsystem. */
#define NIVSETUP_BLOCK_LENGTH 0
#define NIVSETUP_BLOCK_HEADER 4
#define NIVSETUP_BLOCK_MARK 8
#define NIVSETUP_BLOCK_MARK_AGAIN 9
#define NIVSETUP_BLOCK_TEXTS 10
/* Offset of the child count, and of the first child block. */
#define NIVSETUP_BLOCK_COUNT(h) (8 + (h))
#define NIVSETUP_BLOCK_CHILDREN(h) (12 + (h))

#ifdef __cplusplus
}
#endif

#endif /* NIV_SETUPLIB_INTERFACE_H */
