/*
 * Checks the offscreen context and the PNG encoder by round trips: a known picture goes in, the
 * bytes come back, and chosen pixels or the whole buffer are compared. The context tests draw with
 * plain OpenGL calls, which act on whichever context is current, so Create must succeed before any
 * of them; that is why it is asserted rather than expected. Pixel checks go through ExpectPixel in
 * top-down buffer rows, while drawing uses bottom-up window rows. The PNG tests need no context
 * and decode with a separate image reader.
 */
#include "OffscreenContext.h"
#include "PngWriter.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
constexpr int kWidth = 16; // pixels; small, and not a multiple of 8 in height on purpose
constexpr int kHeight = 10;
constexpr int kChannelTolerance = 1; // 8-bit rounding of a float colour

// Alpha is not compared; y counts from the top row of the buffer, unlike the y given to FillRect.
void ExpectPixel(const std::vector<std::uint8_t>& pixels, int x, int y, int r, int g, int b)
{
    const Rgba p = PixelAt(pixels, kWidth, x, y);
    EXPECT_NEAR(p.r, r, kChannelTolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.g, g, kChannelTolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.b, b, kChannelTolerance) << "at " << x << "," << y;
}

// Window coordinates of OpenGL: pixel units, y = 0 at the bottom row of the framebuffer.
void UseWindowCoordinates()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near -1 and far 1 keep z from -1 to 1 visible, with larger z nearer to the viewer.
    glOrtho(0.0, kWidth, 0.0, kHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Uses the current colour and matrices, so glColor3d and UseWindowCoordinates must come first.
// Whole-number edges fall between pixel centres: y from 0 to 3 fills exactly rows 0, 1 and 2.
void FillRect(double x0, double y0, double x1, double y1, double z)
{
    glBegin(GL_QUADS);
    glVertex3d(x0, y0, z);
    glVertex3d(x1, y0, z);
    glVertex3d(x1, y1, z);
    glVertex3d(x0, y1, z);
    glEnd();
}
} // namespace

TEST(OffscreenContext, ClearColourReadsBackEverywhere)
{
    OffscreenContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.ErrorText();
    EXPECT_EQ(context.Width(), kWidth);
    EXPECT_FALSE(context.Renderer().empty());
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(context.ReadPixels(pixels));
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    // The steps equal the last index, so only y = 0 and 9 and x = 0 and 15 are visited: the four
    // corners.
    for (int y = 0; y < kHeight; y += kHeight - 1)
        for (int x = 0; x < kWidth; x += kWidth - 1)
            ExpectPixel(pixels, x, y, 51, 102, 153); // 0.2, 0.4, 0.6 of 255
}

// OpenGL counts rows from the bottom; the buffer handed out counts them from the top.
TEST(OffscreenContext, RowZeroIsTheTopOfTheView)
{
    OffscreenContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.ErrorText();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    UseWindowCoordinates();
    glColor3d(1.0, 0.0, 0.0);
    FillRect(0.0, 0.0, kWidth, 3.0, 0.0); // the bottom three rows
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(context.ReadPixels(pixels));
    // OpenGL rows 0 to 2 land in buffer rows 9 to 7, so row 7 is the last red one and row 6 the
    // first black one.
    ExpectPixel(pixels, 5, kHeight - 1, 255, 0, 0);
    ExpectPixel(pixels, 5, kHeight - 3, 255, 0, 0);
    ExpectPixel(pixels, 5, kHeight - 4, 0, 0, 0);
    ExpectPixel(pixels, 5, 0, 0, 0, 0);
}

TEST(OffscreenContext, HasADepthBuffer)
{
    OffscreenContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.ErrorText();
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 16);
    // Without the depth clear, the first rectangle would be tested against undefined depths.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    UseWindowCoordinates();
    glColor3d(0.0, 1.0, 0.0);
    FillRect(0.0, 0.0, kWidth, kHeight, 0.5); // nearer (glOrtho maps z = 0.5 in front of 0)
    glColor3d(1.0, 0.0, 0.0);
    // Drawn last but farther: z = -0.5 gives depth 0.75 against 0.25 for the green rectangle, so
    // the default less-than test rejects it. Without a working depth buffer red would win.
    FillRect(0.0, 0.0, kWidth, kHeight, -0.5);
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(context.ReadPixels(pixels));
    ExpectPixel(pixels, kWidth / 2, kHeight / 2, 0, 255, 0);
}

TEST(OffscreenContext, RefusesEmptySizeAndASecondCreate)
{
    OffscreenContext empty;
    EXPECT_FALSE(empty.Create(0, kHeight));
    EXPECT_FALSE(empty.Valid());
    EXPECT_FALSE(empty.ErrorText().empty());
    // Three recognisable bytes, so that a refused read which resized or cleared the buffer would
    // show.
    std::vector<std::uint8_t> pixels(3, 7);
    EXPECT_FALSE(empty.ReadPixels(pixels));
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(3, 7));

    OffscreenContext context;
    ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.ErrorText();
    EXPECT_FALSE(context.Create(kWidth, kHeight));
    // The refused second call must leave the first context usable.
    EXPECT_TRUE(context.Valid());
}

// Two views of the host render side by side; each keeps its own pixels.
TEST(OffscreenContext, TwoContextsKeepTheirOwnFramebuffers)
{
    OffscreenContext red;
    OffscreenContext blue;
    ASSERT_TRUE(red.Create(kWidth, kHeight)) << red.ErrorText();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(blue.Create(kWidth, kHeight)) << blue.ErrorText();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    std::vector<std::uint8_t> pixels;
    // Creating blue left it current, so this read passes only if red's own framebuffer is selected
    // first.
    ASSERT_TRUE(red.ReadPixels(pixels));
    ExpectPixel(pixels, 1, 1, 255, 0, 0);
    ASSERT_TRUE(blue.ReadPixels(pixels));
    ExpectPixel(pixels, 1, 1, 0, 0, 255);
}

TEST(PngWriter, EncodesWhatItIsGivenRowZeroFirst)
{
    // Alpha differs between the rows as well, so a flipped picture or a lost alpha channel fails
    // the final comparison.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight * 4), 0);
    for (int x = 0; x < kWidth; ++x) { // a white top row, the rest transparent black
        pixels[static_cast<std::size_t>(x * 4)] = 255;
        pixels[static_cast<std::size_t>(x * 4 + 1)] = 255;
        pixels[static_cast<std::size_t>(x * 4 + 2)] = 255;
        pixels[static_cast<std::size_t>(x * 4 + 3)] = 255;
    }
    std::vector<unsigned char> png;
    ASSERT_TRUE(EncodePng(kWidth, kHeight, pixels, [&](const void* data, std::size_t size) {
        // The encoder may deliver several pieces, so each is appended.
        const auto* bytes = static_cast<const unsigned char*>(data);
        png.insert(png.end(), bytes, bytes + size);
    }));

    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* read = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                                &height, &channels, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // Copied before the decoder's memory is freed, as the comparison comes afterwards.
    const std::vector<std::uint8_t> readBack(read, read + kWidth * kHeight * 4);
    stbi_image_free(read);
    EXPECT_EQ(readBack, pixels);
}

TEST(PngWriter, RefusesAShortBufferWithoutOutput)
{
    // One byte short: 639 instead of 16 * 10 * 4 = 640.
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight * 4 - 1), 0);
    std::size_t received = 0;
    EXPECT_FALSE(EncodePng(kWidth, kHeight, pixels,
                           [&](const void*, std::size_t size) { received += size; }));
    EXPECT_EQ(received, 0u);
}
