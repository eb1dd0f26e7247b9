// The blocks the OSE loader and the host's loader read from the module image.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t LM_CONFIG_BLOCK_SIZE = 0x1044;
constexpr std::size_t LM_SIGNATURE_BLOCK_SIZE = 0x41C;

// Load-module configuration block, big-endian (its own section).
extern std::array<unsigned char, LM_CONFIG_BLOCK_SIZE> lm_config_block;
// Module signature block, directly after it (its own section).
extern std::array<unsigned char, LM_SIGNATURE_BLOCK_SIZE> lm_signature_block;

// Writes the block's own load address into its address field, as the
// loader's relocation does.
void LmConfigBlockRelocate();
