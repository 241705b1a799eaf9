// The one way the program stops on an error: an exception that carries the
// exact text to print on standard output and the exit code. Only the
// driver's run entry catches it.
#pragma once

#include <new>
#include <string>

namespace torvell {

struct Abort {
    int code;
    std::string text;
};

// Prints "\n<msg>\n" (through the run entry) and ends the run with exit_code.
[[noreturn]] void abortmsg(const std::string& msg, int exit_code);
// Ends the run with exit code 1, printing `text` exactly as it stands.
[[noreturn]] void fail_print(std::string text);

// Runs f; a failed allocation inside it ends the run with msg.
template <class F> void or_abort(const char* msg, F&& f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
        abortmsg(msg, 1);
    }
}

} // namespace torvell
