#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tidemoor {

// What went wrong, for code that must tell failures apart without parsing their text.
enum class ErrorKind {
    CannotOpen,      // "Cannot open file <path>"
    ReadError,       // "Stream read error"
    NotValid,        // "Bitmap image is not valid"
    CannotCreate,    // "Cannot create file <path>"
    WriteError,      // "Stream write error"
    ResourceMissing, // "Resource <name> not found"
    OutOfMemory,     // "Out of memory": an edit that needs more memory than there is
    SystemError,     // "System Error.  Code: <n>.\r\n<text>": a picture the system has no room for
    Aborted,         // EAbort: never shown
};

// A failure the user must see: the message is shown in the error box as it stands.
class Exception : public std::runtime_error {
public:
    Exception(ErrorKind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    // With the system's reason ("No such file or directory"), which the batch tool tells after the
    // message; the error box shows the message alone.
    Exception(ErrorKind kind, const std::string& message, std::string reason)
        : std::runtime_error(message), kind_(kind), reason_(std::move(reason)) {}
    ErrorKind Kind() const { return kind_; }
    std::string Message() const { return what(); }
    // Empty when none was given.
    const std::string& Reason() const { return reason_; }

private:
    ErrorKind kind_;
    std::string reason_;
};

// The system's text for an errno value ("Permission denied").
std::string SystemReason(int error);

// The silent failure: dropped without a box.
class EAbort : public Exception {
public:
    EAbort() : Exception(ErrorKind::Aborted, "Operation aborted") {}
};

// The failure of a request the system refused, in the system's own words, for the error code
// (an errno value): "System Error.  Code: 12.\r\nCannot allocate memory" for ENOMEM.
Exception SystemError(int code);

// The message as the error box shows it: a "." is added when the message is not empty and its
// last character's code lies above that of "." itself, so "!", "," and a closing "." are kept.
std::string WithErrorPeriod(const std::string& message);

} // namespace tidemoor
