/*
 * Draws into a small offscreen OpenGL context and checks what the default drawing sets up around
 * an object's hooks. A Recorder copies matrices, viewport and lighting while its hook runs, and
 * Project then repeats OpenGL's vertex arithmetic on the copy, so the result can be compared with
 * Camera::WorldToScreen. The fixture creates the context before any GL call and skips the test
 * when none is available. The overlay test draws a single point and reads the pixels back instead.
 */
#include "OffscreenContext.h"
#include "VexaCore.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

namespace {
constexpr int kWidth = 64;               // pixels
constexpr int kHeight = 48;              // pixels
constexpr double kScreenRounding = 1e-6; // fractions of the viewport: GL keeps matrices as floats

using GLMatrix = std::array<double, 16>; // column-major, as OpenGL returns it

// One snapshot of GL state. A calls value of 0 means the hook did not run and the other fields are
// only their initial values.
struct DrawState
{
    GLMatrix projection{};
    GLMatrix modelView{};
    std::array<int, 4> viewport{};
    bool lighting = false;
    int calls = 0;
};

// Records the OpenGL state the default drawing hands to the object's hooks.
class Recorder : public PreviewObject
{
public:
    void OnDefaultWireDraw(DrawingContext*) override { Record(wire); }
    void OnDefaultTextureDraw(DrawingContext*) override { Record(shade); }
    void Place(const Matrix& t) { SetTransform(t); }

    DrawState wire;
    DrawState shade;

private:
    static void Record(DrawState& state)
    {
        // This has to be read inside the hook, because the default drawing restores the matrices
        // and switches lighting off again before it returns.
        glGetDoublev(GL_PROJECTION_MATRIX, state.projection.data());
        glGetDoublev(GL_MODELVIEW_MATRIX, state.modelView.data());
        glGetIntegerv(GL_VIEWPORT, state.viewport.data());
        state.lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
        ++state.calls;
    }
};

// The viewport position OpenGL gives an object-space point under the recorded matrices.
Vec2d Project(const DrawState& state, const Vec3d& p)
{
    const double in[4] = {p.x, p.y, p.z, 1.0};
    double eye[4] = {};
    double clip[4] = {};
    // Entry (r, c) of a column-major matrix is at c * 4 + r, so this is matrix times column
    // vector: model-view first, then projection.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            eye[r] += state.modelView[c * 4 + r] * in[c];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            clip[r] += state.projection[c * 4 + r] * eye[c];
    // The division by w gives -1 to 1, which is mapped to 0 to 1. The y axis is turned over
    // because screen positions count from the top: a clip y/w of 1 becomes 0, and -1 becomes 1.
    return Vec2d(0.5 * (clip[0] / clip[3] + 1.0), 0.5 * (1.0 - clip[1] / clip[3]));
}

class OffscreenView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test makes GL calls without
        // a context.
        if (!m_gl.Create(kWidth, kHeight))
            GTEST_SKIP() << "no offscreen OpenGL: " << m_gl.ErrorText();
        m_camera.Set(Vec3d(3.0, 2.0, 20.0), Vec3d(1.0, 0.0, 0.0), Vec3d(0.0, 1.0, 0.0), 50.0,
                     kWidth, kHeight);
        m_context.camera = &m_camera;
        m_context.viewportWidth = kWidth;
        m_context.viewportHeight = kHeight;
    }

    OffscreenContext m_gl;
    Camera m_camera;
    DrawingContext m_context;
};

GLMatrix Current(GLenum which)
{
    GLMatrix m{};
    glGetDoublev(which, m.data());
    return m;
}
} // namespace

// What the hook draws lands where the camera says the world point is.
TEST_F(OffscreenView, WireDrawMatricesAgreeWithTheCamera)
{
    Recorder object;
    // Points are row vectors multiplied from the left, so the rotation acts first and the
    // translation second.
    object.Place(Matrix::Rotation(Vec3d(0.0, 1.0, 0.0), 0.4) *
                 Matrix::Translation(Vec3d(1.0, -1.0, 2.0)));
    const GLMatrix projectionBefore = Current(GL_PROJECTION_MATRIX);
    const GLMatrix modelViewBefore = Current(GL_MODELVIEW_MATRIX);
    object.DoDefaultWireDraw(&m_context);
    ASSERT_EQ(object.wire.calls, 1);
    EXPECT_EQ(object.shade.calls, 0);
    EXPECT_FALSE(object.wire.lighting);
    EXPECT_EQ(object.wire.viewport, (std::array<int, 4>{0, 0, kWidth, kHeight}));
    for (const Vec3d& p : {Vec3d(), Vec3d(1.0, 2.0, -3.0), Vec3d(-2.0, 0.5, 1.0)}) {
        Vec2d expected;
        // The expected side moves the point to world space itself, while Project starts from
        // object space. They agree only if the recorded model-view matrix contains the object's
        // transform as well as the view.
        ASSERT_TRUE(m_camera.WorldToScreen(p * object.Transform(), expected));
        const Vec2d actual = Project(object.wire, p);
        EXPECT_NEAR(actual.x, expected.x, kScreenRounding);
        EXPECT_NEAR(actual.y, expected.y, kScreenRounding);
    }
    EXPECT_EQ(Current(GL_PROJECTION_MATRIX), projectionBefore); // restored
    EXPECT_EQ(Current(GL_MODELVIEW_MATRIX), modelViewBefore);
}

TEST_F(OffscreenView, ShadeDrawLightsOnlyDuringTheHookAndFallsBackToTheCoreCamera)
{
    Recorder object;
    // With no camera in the drawing context, the one set in globalCore has to be used.
    m_context.camera = nullptr;
    globalCore.currentCamera = &m_camera;
    object.DoDefaultShadeDraw(&m_context);
    // Cleared before the first ASSERT, which could leave the test early and let the global keep
    // pointing at a camera that dies with the fixture.
    globalCore.currentCamera = nullptr;
    ASSERT_EQ(object.shade.calls, 1);
    EXPECT_TRUE(object.shade.lighting);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    Vec2d expected;
    // This object was not placed, so its object space is world space and the point needs no
    // transform.
    ASSERT_TRUE(m_camera.WorldToScreen(Vec3d(0.5, 0.5, 0.5), expected));
    const Vec2d actual = Project(object.shade, Vec3d(0.5, 0.5, 0.5));
    EXPECT_NEAR(actual.x, expected.x, kScreenRounding);
    EXPECT_NEAR(actual.y, expected.y, kScreenRounding);
}

// Pixel (px, py) counted from the top-left corner is where the overlay draws (px, py).
TEST_F(OffscreenView, OverlayCoordinatesArePixelsFromTheTopLeft)
{
    // Switched on first, so that the check after BeginOverlay proves the overlay turned it off.
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    BeginOverlay(m_context);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_POINTS);
    glVertex2d(5.5, 3.5); // the centre of pixel (5, 3)
    glEnd();
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(m_gl.ReadPixels(pixels));
    EXPECT_EQ(PixelAt(pixels, kWidth, 5, 3).r, 255);
    // Row 48 - 1 - 3 = 44 is where the point would land if y counted from the bottom.
    EXPECT_EQ(PixelAt(pixels, kWidth, 5, kHeight - 1 - 3).r, 0); // not flipped
    EXPECT_EQ(PixelAt(pixels, kWidth, 6, 3).r, 0);
}
