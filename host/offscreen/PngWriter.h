#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height RGBA bytes (row 0 at the top, as OffscreenContext::ReadPixels gives them)
// as a PNG file; false when the buffer is too small or the file cannot be written.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& pixels);
