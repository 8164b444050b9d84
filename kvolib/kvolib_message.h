// One way for every layer and program to say what went wrong: a line
// "<program>: <what>" on standard error. The program's name is set once at
// start-up (the runtime sets it from argv[0]); until then it is the name the
// process was started under.
//
// Only kvo_platform_fatal ("[title] text" on standard output) keeps a form
// of its own; the display set-up's check reports are kvo_say lines too.
#ifndef KVOLIB_KVOLIB_MESSAGE_H
#define KVOLIB_KVOLIB_MESSAGE_H

#ifdef __cplusplus
extern "C" {
#endif

// Sets the name that starts every message; a path is cut to its last part.
void kvo_set_program_name(const char *name);
const char *kvo_program_name(void);

// Prints "<program>: <formatted text>\n" on standard error.
void kvo_say(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The C library's text for an errno value in the words of every message of
// this system, which calls a directory a folder: "No such file or folder",
// "Is a folder". Safe to call from any thread.
const char *kvo_error_text(int errnum);

// kvo_say, then ends the process with that status.
__attribute__((noreturn)) void kvo_die(int status, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

#ifdef __cplusplus
}
#endif

#endif
