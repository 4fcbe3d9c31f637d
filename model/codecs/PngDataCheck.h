#pragma once

#include <cstdint>

namespace tidemoor {

class ByteSource;

// What libspng leaves unchecked once the last scanline is out: it stops inflating there, so the
// end of the compressed stream and its zlib (Adler-32) checksum go unread whenever they lie in a
// later piece of the data. This walks the chunks of the PNG in source (whose chunks libspng has
// read and whose CRCs it has checked) and inflates the image data to its end. Fails with the read
// error when the file ends inside a chunk, or at a chunk's end before the compressed stream does,
// and with NotValid when the stream is damaged or its checksum is wrong; a file that ends after a
// whole chunk, the stream complete, passes without its end chunk.
void CheckPngImageData(ByteSource& source);

} // namespace tidemoor
