#include "ObjectTestSupport.h"
#include "OffscreenContext.h"

#include <GL/gl.h>

#include <string>

using namespace objtest;

namespace {
constexpr int kChannelTolerance = 2; // 8-bit rounding of colours given as doubles

struct Rgb
{
    int r;
    int g;
    int b;
};
constexpr Rgb kBackground{0, 0, 0};
constexpr Rgb kCurveRed{255, 0, 0};       // "Curve Color" default (1, 0, 0)
constexpr Rgb kPointsGrey{128, 128, 128}; // "Points Color" default (0.5, 0.5, 0.5)

bool Is(const Rgba& p, const Rgb& c)
{
    return std::abs(p.r - c.r) <= kChannelTolerance && std::abs(p.g - c.g) <= kChannelTolerance &&
           std::abs(p.b - c.b) <= kChannelTolerance;
}

// A rendered view of one object: the host's default drawing into a small framebuffer.
class View
{
public:
    View(int width, int height) { m_ok = m_gl.Create(width, height); }
    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_gl.ErrorText(); }

    void Clear()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void Read() { m_gl.ReadPixels(m_pixels); }
    Rgba At(int x, int y) const { return PixelAt(m_pixels, m_gl.Width(), x, y); }
    // How many pixels of colour c lie in the box [x0, x1] x [y0, y1] (rows from the top).
    int Count(const Rgb& c, int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (Is(At(x, y), c))
                    ++count;
        return count;
    }
    bool AllBackground() const
    {
        return Count(kBackground, 0, 0, m_gl.Width() - 1, m_gl.Height() - 1) ==
               m_gl.Width() * m_gl.Height();
    }

private:
    OffscreenContext m_gl;
    bool m_ok = false;
    std::vector<std::uint8_t> m_pixels;
};

// The curve on the globe with its preview made for the view's camera, drawn as the host draws.
// Expected places: the curve on the view's horizontal centre line, each point at its camera
// projection; a marker is 15 pixels long and 10 across (drawn within 12 pixels of its point).
class DrawOnGlobe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(view.Ok()) << view.Error();
        object.PreparePreview(&scene.camera, &globalCore.currentContext);
    }
    void DrawWire()
    {
        DrawingContext context = scene.Context();
        view.Clear();
        object.WireDraw(&context);
        view.Read();
    }
    void DrawTextured()
    {
        DrawingContext context = scene.Context();
        view.Clear();
        object.TextureDraw(&context);
        view.Read();
    }
    // Pixels of colour c near point i but off the curve's row (where the polyline lies).
    int NearPoint(int i, const Rgb& c) const
    {
        const Vec2d s = scene.ScreenOf(scene.world[static_cast<std::size_t>(i)]);
        const int x = static_cast<int>(s.x * GlobeScene::kViewWidth);
        const int y = static_cast<int>(s.y * GlobeScene::kViewHeight);
        return view.Count(c, x - 12, y - 12, x + 12, y - 2) +
               view.Count(c, x - 12, y + 2, x + 12, y + 12);
    }

    GlobeScene scene;
    QZ_Nurbs& object = *scene.object;
    View view{GlobeScene::kViewWidth, GlobeScene::kViewHeight};
};
} // namespace

TEST_F(DrawOnGlobe, PolylineInTheCurveColourWhereTheCurveLies)
{
    DrawWire();
    // On the centre line halfway between neighbouring points, where no marker reaches (a marker
    // reaches 7.5 pixels along the curve, the points are about 30 apart), within a row.
    const int centreRow = GlobeScene::kViewHeight / 2;
    for (int i = 0; i + 1 < 6; ++i) {
        SCOPED_TRACE("between points " + std::to_string(i) + " and " + std::to_string(i + 1));
        const double a = scene.ScreenOf(scene.world[static_cast<std::size_t>(i)]).x;
        const double b = scene.ScreenOf(scene.world[static_cast<std::size_t>(i + 1)]).x;
        const int x = static_cast<int>(0.5 * (a + b) * GlobeScene::kViewWidth);
        EXPECT_EQ(view.Count(kCurveRed, x - 2, centreRow - 1, x + 2, centreRow), 5);
    }
    EXPECT_EQ(view.Count(kCurveRed, 0, 0, GlobeScene::kViewWidth - 1, centreRow - 15), 0);
    EXPECT_EQ(view.Count(kCurveRed, 0, centreRow + 15, GlobeScene::kViewWidth - 1,
                         GlobeScene::kViewHeight - 1),
              0);
}

// The wire-frame view marks where the path starts, whatever the selection.
TEST_F(DrawOnGlobe, WireViewDrawsPointZerosMarkerInTheCurveColour)
{
    SetIntParam(object, QZ_Nurbs::kSelectLowParam, 2);
    SetIntParam(object, QZ_Nurbs::kSelectHighParam, 3);
    DrawWire();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const Rgb own = i == 0 ? kCurveRed : kPointsGrey;
        const Rgb other = i == 0 ? kPointsGrey : kCurveRed;
        EXPECT_GE(NearPoint(i, own), 4);
        EXPECT_EQ(NearPoint(i, other), 0);
    }
}

TEST_F(DrawOnGlobe, TexturedViewHighlightsTheSelectedRangeUnlit)
{
    SetIntParam(object, QZ_Nurbs::kSelectLowParam, 2);
    SetIntParam(object, QZ_Nurbs::kSelectHighParam, 3);
    DrawTextured(); // the host turns lighting on around the hook: exact colours show it is off
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const bool selected = i == 2 || i == 3;
        EXPECT_GE(NearPoint(i, selected ? kCurveRed : kPointsGrey), 4);
        EXPECT_EQ(NearPoint(i, selected ? kPointsGrey : kCurveRed), 0);
    }
    const int centreRow = GlobeScene::kViewHeight / 2;
    EXPECT_GE(view.Count(kCurveRed, 150, centreRow - 1, 150, centreRow), 1);
}

TEST_F(DrawOnGlobe, DefaultSelectionHighlightsNoMarker)
{
    SetIntParam(object, QZ_Nurbs::kSelectLowParam, -1);
    SetIntParam(object, QZ_Nurbs::kSelectHighParam, -1);
    DrawTextured();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(NearPoint(i, kCurveRed), 0) << "point " << i;
}

// Point 0's base is seen obliquely from the eye: filled, it covers more of the view than its
// outline does.
TEST_F(DrawOnGlobe, TexturedViewFillsTheMarkerBases)
{
    DrawWire();
    const int hollow = NearPoint(0, kCurveRed);
    DrawTextured();
    const int filled = NearPoint(0, kPointsGrey);
    EXPECT_GT(filled, hollow) << "wire " << hollow << ", textured " << filled;
}

namespace {
struct SilentCase
{
    const char* name;
    int suppressed;
    bool creating;
};

class DrawingSilenced : public DrawOnGlobe, public ::testing::WithParamInterface<SilentCase>
{
protected:
    void TearDown() override { globalCore.drawingSuppressed = 0; }
};
} // namespace

// Suppressed drawing, or an object still being created: no pixel and, in the textured hook,
// not even the lighting switch.
TEST_P(DrawingSilenced, DrawsNothingAndLeavesLighting)
{
    const SilentCase c = GetParam();
    globalCore.drawingSuppressed = c.suppressed;
    Peer::Creating(object) = c.creating;
    DrawWire();
    EXPECT_TRUE(view.AllBackground());
    DrawTextured();
    EXPECT_TRUE(view.AllBackground());
    glEnable(GL_LIGHTING);
    DrawingContext context = scene.Context();
    object.OnDefaultTextureDraw(&context);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_LIGHTING);
}

INSTANTIATE_TEST_SUITE_P(DrawOnGlobe, DrawingSilenced,
                         ::testing::Values(SilentCase{"Suppressed", 1, false},
                                           SilentCase{"Creating", 0, true},
                                           SilentCase{"Both", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawOnGlobe, TexturedHookLeavesLightingOff)
{
    glEnable(GL_LIGHTING);
    DrawingContext context = scene.Context();
    object.OnDefaultTextureDraw(&context);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

namespace {
// Markers made by hand, their bases facing the eye: a camera 100 units up the z axis looks at
// the origin (a pixel there is 1.52 units), and marker i is a diamond of radius 12 units in the
// plane z = 0 centred at x = 30 (i - 1), its tip 10 units behind the centre. Seen from the eye the
// tip lies at the centre, so the edges to it run along the diamond's diagonals and the inside
// between them is covered only by a filled base. The polyline runs along y = -25 out of the way.
class FacingMarkers : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr double kHalfWidth = 12.0; // diamond radius, scene units (7.9 pixels)
    static constexpr double kSpacing = 30.0;   // between marker centres along x, scene units

    void SetUp() override
    {
        ASSERT_TRUE(view.Ok()) << view.Error();
        camera.Set(Vec3d(0.0, 0.0, 100.0), Vec3d(0.0, 0.0, 0.0), Vec3d(0.0, 1.0, 0.0), 40.0, kWidth,
                   kHeight);
        globalCore.currentCamera = &camera;
        Vec3d* polyline = Peer::PreviewPoints(*object);
        for (int i = 0; i < QZ_Nurbs::kPreviewCount; ++i)
            polyline[i] = Vec3d(-40.0 + 80.0 * i / (QZ_Nurbs::kPreviewCount - 1), -25.0, 0.0);
        std::vector<Vec3d> markers;
        for (int i = 0; i < 3; ++i) {
            const Vec3d c(kSpacing * (i - 1), 0.0, 0.0);
            markers.push_back(c + Vec3d(kHalfWidth, 0.0, 0.0));
            markers.push_back(c + Vec3d(0.0, kHalfWidth, 0.0));
            markers.push_back(c + Vec3d(-kHalfWidth, 0.0, 0.0));
            markers.push_back(c + Vec3d(0.0, -kHalfWidth, 0.0));
            markers.push_back(c + Vec3d(0.0, 0.0, -10.0));
        }
        Peer::SetMarkers(*object, markers, 3);
    }

    void Draw(bool textured)
    {
        DrawingContext context;
        context.viewportWidth = kWidth;
        context.viewportHeight = kHeight;
        context.camera = &camera;
        view.Clear();
        if (textured)
            object->TextureDraw(&context);
        else
            object->WireDraw(&context);
        view.Read();
    }
    Vec2d Pixel(const Vec3d& p) const
    {
        Vec2d s;
        camera.WorldToScreen(p, s);
        return Vec2d(s.x * kWidth, s.y * kHeight);
    }
    // Marker i's inside, between its diagonals: one pixel in each quadrant, 2 to 3 pixels along
    // each axis from the centre (the diamond reaches 7.9).
    int InsideCount(int i, const Rgb& c) const
    {
        const Vec2d centre = Pixel(Vec3d(kSpacing * (i - 1), 0.0, 0.0));
        const int x = static_cast<int>(centre.x);
        const int y = static_cast<int>(centre.y);
        return view.Count(c, x - 3, y - 3, x - 3, y - 3) +
               view.Count(c, x + 2, y - 3, x + 2, y - 3) +
               view.Count(c, x - 3, y + 2, x - 3, y + 2) +
               view.Count(c, x + 2, y + 2, x + 2, y + 2);
    }
    // Pixels of colour c on marker i's right corner (its outline and an edge to the tip meet).
    int CornerCount(int i, const Rgb& c) const
    {
        const Vec2d corner = Pixel(Vec3d(kSpacing * (i - 1) + kHalfWidth - 1.0, 0.0, 0.0));
        const int x = static_cast<int>(corner.x);
        const int y = static_cast<int>(corner.y);
        return view.Count(c, x - 1, y - 1, x + 1, y + 1);
    }

    CoreStateGuard guard;
    Camera camera;
    std::unique_ptr<QZ_Nurbs> object = MakePlacedObject(UnitRow(3));
    View view{kWidth, kHeight};
};
} // namespace

TEST_F(FacingMarkers, WireViewLeavesBasesHollow)
{
    Draw(false);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("marker " + std::to_string(i));
        const Rgb colour = i == 0 ? kCurveRed : kPointsGrey;
        EXPECT_GE(CornerCount(i, colour), 1);
        EXPECT_EQ(InsideCount(i, kBackground), 4);
    }
}

TEST_F(FacingMarkers, TexturedViewFillsBasesInTheirColours)
{
    SetIntParam(*object, QZ_Nurbs::kSelectLowParam, 1);
    SetIntParam(*object, QZ_Nurbs::kSelectHighParam, 1);
    Draw(true);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("marker " + std::to_string(i));
        EXPECT_EQ(InsideCount(i, i == 1 ? kCurveRed : kPointsGrey), 4);
    }
}

// Points added since the last preview have no marker data: only the points the buffer was
// built for get a marker, even where the buffer would hold more (and reading past a buffer of
// just that size would be caught by the sanitizers); without a buffer only the polyline shows.
TEST_F(FacingMarkers, MarkersOnlyForThePointsTheBufferWasBuiltFor)
{
    SetIntParam(*object, QZ_Nurbs::kSelectLowParam, -1);
    SetIntParam(*object, QZ_Nurbs::kSelectHighParam, -1);
    const std::vector<Vec3d> three(Peer::Markers(*object), Peer::Markers(*object) + 15);
    const std::vector<Vec3d> two(three.begin(), three.begin() + 10);
    for (const std::vector<Vec3d>* buffer : {&three, &two}) {
        SCOPED_TRACE(std::to_string(buffer->size()) + " vectors built for 2 points");
        Peer::SetMarkers(*object, *buffer, 2);
        Draw(true);
        EXPECT_EQ(InsideCount(0, kPointsGrey), 4);
        EXPECT_EQ(InsideCount(1, kPointsGrey), 4);
        EXPECT_EQ(InsideCount(2, kBackground), 4);
        EXPECT_EQ(CornerCount(2, kBackground), 9);
    }

    Peer::SetMarkers(*object, {}, 0);
    Draw(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CornerCount(i, kBackground), 9) << "marker " << i;
    const Vec2d line = Pixel(Vec3d(0.0, -25.0, 0.0));
    EXPECT_GE(view.Count(kCurveRed, static_cast<int>(line.x), static_cast<int>(line.y) - 1,
                         static_cast<int>(line.x), static_cast<int>(line.y) + 1),
              1);
}

// A marker the preview could not form (a non-finite vertex) is left out; nothing non-finite
// reaches OpenGL and the other markers are drawn.
TEST_F(FacingMarkers, SkipsAMarkerWithANonFiniteVertex)
{
    SetIntParam(*object, QZ_Nurbs::kSelectLowParam, -1);
    SetIntParam(*object, QZ_Nurbs::kSelectHighParam, -1);
    std::vector<Vec3d> markers(Peer::Markers(*object), Peer::Markers(*object) + 15);
    markers[5 + 4].x = std::nan(""); // marker 1's tip
    Peer::SetMarkers(*object, markers, 3);
    Draw(true);
    EXPECT_EQ(InsideCount(0, kPointsGrey), 4);
    EXPECT_EQ(InsideCount(1, kBackground), 4);
    EXPECT_EQ(InsideCount(2, kPointsGrey), 4);
}
