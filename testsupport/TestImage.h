#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An image read back from a PNG file, 8-bit RGB, rows top to bottom.
struct Image
{
    int width = 0; // pixels; 0 when the file could not be read
    int height = 0;
    std::vector<unsigned char> rgb; // width * height * 3 bytes
    // The pixel at column x, row y (0 <= x < width, 0 <= y < height): its three bytes.
    const unsigned char* At(int x, int y) const
    {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// The image of path, any channel layout turned into RGB; an empty image when it cannot be read.
Image ReadPng(const std::string& path);
