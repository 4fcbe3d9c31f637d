#pragma once

#include <cstddef>
#include <cstdint>

namespace tidemoor {

// Sets the bytes from used on (the padding) of count rows of stride bytes lying side by side at
// rows to zero and, with flip, turns the rows over in place (the last row first). BMP files mostly
// hold their rows bottom row first and rasters top row first, so a band read or written is turned
// over once. Rows of 4 or 8 bytes move as whole words: a call per row would cost a tall, narrow
// picture many times its bytes.
void TidyRows(std::uint8_t* rows, std::size_t stride, std::int32_t count, std::size_t used,
              bool flip);

} // namespace tidemoor
