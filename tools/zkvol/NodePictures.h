#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The three 16x16 PNG pictures a built volume carries, in dictionary order:
// closed folder, open folder, table.
std::array<std::vector<std::uint8_t>, 3> NodePictures();
