#pragma once

#include "model/core/Exceptions.h"

namespace tidemoor::document {

// A command without the memory it needs is refused, and says so, instead of the empty error box
// that a bare std::bad_alloc would give.
[[noreturn]] inline void ThrowOutOfMemory() {
    throw Exception(ErrorKind::OutOfMemory, "Out of memory");
}

} // namespace tidemoor::document
