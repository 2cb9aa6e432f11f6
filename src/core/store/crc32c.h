#pragma once

#include <cstddef>
#include <cstdint>

namespace zelu::store
{

// CRC-32C (Castagnoli), as iSCSI and ext4 use it: crc32c(0, "123456789", 9) is 0xE3069283.
// Continues `crc`, the value of the bytes before: start with 0. Uses the SSE4.2 instruction where
// the processor has it (checked once, at the first call) and a table otherwise.
std::uint32_t crc32c(std::uint32_t crc, const void *data, std::size_t size);

// The same on the table only, whatever the processor has.
std::uint32_t crc32cPortable(std::uint32_t crc, const void *data, std::size_t size);

// Whether crc32c() runs on the processor's instruction.
bool crc32cInHardware();

} // namespace zelu::store
