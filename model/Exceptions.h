#pragma once

#include <stdexcept>
#include <string>

namespace tidemoor {

// A failure the user must see: the message is shown in the error box as it stands.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The silent failure: dropped without a box.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

} // namespace tidemoor
