#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tidemoor {

// Writes bytes as the file at path. A regular file is written beside the target under a
// temporary name and renamed over it only when every byte is written, so a failure leaves an
// existing file exactly as it was and no temporary file behind; an existing file keeps its
// permissions, and a symbolic link keeps pointing where it did. Fails with Exception of kind
// CannotCreate, "Cannot create file <path>" (no such folder, no permission, a folder of that
// name), or WriteError, "Stream write error" (the disk filled up or the write failed).
void ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The same for a file made of pieces written one after the other (a header, then rows straight
// from a raster), so that no copy of the whole file is needed.
using ByteSpan = std::span<const std::uint8_t>;
void ReplaceFile(const std::string& path, std::span<const ByteSpan> pieces);

} // namespace tidemoor
