#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Receives the encoded PNG, in one or more pieces in file order.
using PngSink = std::function<void(const void* data, std::size_t size)>;

// Encodes width x height RGBA bytes (row 0 at the top, as OffscreenContext::ReadPixels gives
// them) as a PNG and hands the bytes to sink; false when the buffer is too small or the encoder
// runs out of memory. Errors of the sink are the caller's to track.
bool EncodePng(int width, int height, const std::vector<std::uint8_t>& pixels, const PngSink& sink);
