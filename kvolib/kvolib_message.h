// One way for every layer and program to say what went wrong: one message
// channel, a line "<program>: <what>" on standard error. The program's name
// is set once at start-up (the runtime sets it from argv[0]); until then it
// is the name the process was started under.
//
// Everything the library says goes this way: kvo_say and kvo_die, the
// display set-up's check reports, and kvo_platform_fatal's "[title] text"
// (LodePNG's "[lodepng] ..." among them). Nothing goes to standard output.
// A program can take the lines itself (kvo_set_log_output), as into a log
// of its own or onto the screen.
#ifndef KVOLIB_KVOLIB_MESSAGE_H
#define KVOLIB_KVOLIB_MESSAGE_H

#ifdef __cplusplus
extern "C" {
#endif

// Sets the name that starts every message; a path is cut to its last part.
void kvo_set_program_name(const char *name);
const char *kvo_program_name(void);

// Says "<formatted text>": by default as "<program>: <text>\n" on standard
// error, in one write.
void kvo_say(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Where the messages go. output(userdata, text) is called once per message
// with its text alone (no program name, no newline; cut short past 1 KiB) on
// the thread that says it; standard error then gets nothing. Null puts
// back the default. Set it before kvo_init to see every line.
typedef void (*kvo_log_output_t)(void *userdata, const char *text);
void kvo_set_log_output(kvo_log_output_t output, void *userdata);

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
