#include "model/core/Exceptions.h"

#include <system_error>

namespace tidemoor {

Exception SystemError(int code) {
    return Exception(ErrorKind::SystemError,
                     "System Error.  Code: " + std::to_string(code) + ".\r\n" + SystemReason(code));
}

std::string WithErrorPeriod(const std::string& message) {
    // Compared as a byte, so a message ending in a UTF-8 sequence also gets its period.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

std::string SystemReason(int error) {
    return std::generic_category().message(error);
}

} // namespace tidemoor
