#pragma once

#include <cstdint>

// The 24-bit row step of the blue-water pass, open to tests so that each instruction set's
// version can be checked against the per-pixel rule on any machine that has it.
namespace tidemoor::detail {

enum class RowKernel { Scalar, Sse2, Avx2 };

bool HasRowKernel(RowKernel kernel);
// The fastest kernel this processor runs.
RowKernel BestRowKernel();

// Turns every bluish pixel of 24-bit pixels [p, end) (blue, green, red bytes) into water blue
// with the given kernel, which must be available. end - p is a multiple of 3.
void BlueWaterRow24(std::uint8_t* p, std::uint8_t* end, RowKernel kernel);

} // namespace tidemoor::detail
