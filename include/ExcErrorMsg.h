// Raising a job error from anywhere in the module.
#pragma once

// Raises the error through the host's ExceptionThrow (setting up the service
// object first when needed). Never returns; without a registered host the
// error is traced on the debug console and the module's own fault is thrown.
[[noreturn]] void ExcErrorMsg(int code, int line, const char* file, const char* text);

// Internal assertions: code 32, text "assert failed: " and the condition.
#define LM_ASSERT(cond)                                                        \
    do {                                                                       \
        if (!(cond)) ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: " #cond); \
    } while (0)

// The module's own fault, thrown when an error is raised with no host to take
// it, so the code that raised it never carries on.
struct LmFatalError {
    int code;
    int line;
    const char* file;
};
