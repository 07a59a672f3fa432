#include "PngWriter.h"

// The one translation unit with the PNG writer's implementation; static so that no other copy of
// the same single-file library in the process can clash with it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {
constexpr int kChannels = 4; // RGBA

extern "C" void ToSink(void* context, void* data, int size)
{
    if (size > 0)
        (**static_cast<const PngSink**>(context))(data, static_cast<std::size_t>(size));
}
} // namespace

bool EncodePng(int width, int height, const std::vector<std::uint8_t>& pixels, const PngSink& sink)
{
    if (width < 1 || height < 1)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kChannels;
    if (pixels.size() < rowBytes * static_cast<std::size_t>(height))
        return false;
    const PngSink* context = &sink;
    return stbi_write_png_to_func(ToSink, &context, width, height, kChannels, pixels.data(),
                                  static_cast<int>(rowBytes)) != 0;
}
