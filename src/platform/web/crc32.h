// The CRC-32 of the files in the zip the page makes.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 (that of zip files) of crc's bytes followed by n more at p.
uint32_t web_crc32(uint32_t crc, const uint8_t* p, size_t n);
