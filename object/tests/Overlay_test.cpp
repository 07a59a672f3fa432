#include "ObjectTestSupport.h"
#include "OffscreenContext.h"

#include <GL/gl.h>

#include <string>

using namespace objtest;

namespace {
constexpr int kChannelTolerance = 3; // 8-bit rounding, blending included
constexpr int kLineReach = 1;        // pixels: where a one-pixel line on a pixel edge may land

struct Rgb
{
    int r;
    int g;
    int b;
};

// The overlay is drawn over a mid-grey view. Translucent shapes have alpha 0.25 and are drawn
// after the strokes of their symbol, so a stroke shows as 0.75 of its colour plus 0.25 of the
// shape's, and the shape over the background as 0.25 of its colour plus 0.375 (0.75 of grey).
constexpr float kGrey = 0.5f;
constexpr Rgb kBackground{128, 128, 128};
constexpr Rgb kYellowOverGrey{159, 159, 96};
constexpr Rgb kCyanOverGrey{96, 159, 159};
constexpr Rgb kBlackUnderYellow{64, 64, 0};
constexpr Rgb kGreenUnderYellow{64, 255, 0};
constexpr Rgb kRedUnderYellow{255, 64, 0};
constexpr Rgb kBlueUnderYellow{64, 64, 191};
constexpr Rgb kBlackUnderCyan{0, 64, 64};
constexpr Rgb kRedUnderCyan{191, 64, 64};
constexpr Rgb kRingRed{255, 0, 0};

bool Is(const Rgba& p, const Rgb& c)
{
    return std::abs(p.r - c.r) <= kChannelTolerance && std::abs(p.g - c.g) <= kChannelTolerance &&
           std::abs(p.b - c.b) <= kChannelTolerance;
}

// A view to draw overlays into, as the host draws them: the host's overlay set-up in view pixels,
// then Draw2DUI. Offsets below are pixels from the marker's position (y down).
class OverlayView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.Create(GlobeScene::kViewWidth, GlobeScene::kViewHeight))
            << m_gl.ErrorText();
    }

    void Draw(QZ_Nurbs& object, DrawingContext context)
    {
        glClearColor(kGrey, kGrey, kGrey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        BeginOverlay(context);
        object.Draw2DUI(&context);
        m_gl.ReadPixels(m_pixels);
    }
    Rgba At(int x, int y) const { return PixelAt(m_pixels, GlobeScene::kViewWidth, x, y); }
    // True when colour c is at the pixel (dx, dy) from the origin, or within reach of it.
    bool Near(const Vec2d& origin, double dx, double dy, const Rgb& c, int reach = kLineReach) const
    {
        const int x = static_cast<int>(std::floor(origin.x + dx));
        const int y = static_cast<int>(std::floor(origin.y + dy));
        for (int j = y - reach; j <= y + reach; ++j)
            for (int i = x - reach; i <= x + reach; ++i)
                if (Is(At(i, j), c))
                    return true;
        return false;
    }
    bool Exactly(const Vec2d& origin, double dx, double dy, const Rgb& c) const
    {
        return Near(origin, dx, dy, c, 0);
    }
    // The marker's position in pixels of the view.
    static Vec2d MarkerPixel(QZ_Nurbs& object)
    {
        const Vec2d m = Peer::MarkerScreenPos(object);
        return Vec2d(m.x * GlobeScene::kViewWidth, m.y * GlobeScene::kViewHeight);
    }

private:
    OffscreenContext m_gl;
    std::vector<std::uint8_t> m_pixels;
};

// The curve on the globe, its editing state left by the mouse handler as a user left it.
class OverlayOnGlobe : public OverlayView
{
protected:
    void Draw(int level, bool keyA, bool keyB)
    {
        OverlayView::Draw(object, scene.Context(level, keyA, keyB));
    }
    Vec2d Marker() { return MarkerPixel(object); }
    Vec2d PointOnScreen(int i) const
    {
        return scene.ScreenOf(scene.world[static_cast<std::size_t>(i)]);
    }
    Vec2d PixelOf(int i) const
    {
        const Vec2d s = PointOnScreen(i);
        return Vec2d(s.x * GlobeScene::kViewWidth, s.y * GlobeScene::kViewHeight);
    }

    GlobeScene scene;
    QZ_Nurbs& object = *scene.object;
};
} // namespace

TEST_F(OverlayOnGlobe, CurveUnderTheCursorShowsASmallYellowSquare)
{
    ASSERT_TRUE(scene.Move(Vec2d(0.5, 0.5)));
    Draw(2, false, false);
    const Vec2d m = Marker();
    EXPECT_TRUE(Exactly(m, 4.5, -4.5, kYellowOverGrey));
    EXPECT_TRUE(Exactly(m, -5.5, 5.5, kYellowOverGrey));
    EXPECT_TRUE(Exactly(m, 11.5, 11.5, kBackground)); // the large square would reach here
    EXPECT_TRUE(Exactly(m, -11.5, 0.5, kBackground));
}

TEST_F(OverlayOnGlobe, KeyBOverTheCurveShowsTheInsertSymbol)
{
    ASSERT_TRUE(scene.Move(Vec2d(0.5, 0.5), false, true));
    Draw(2, false, true);
    const Vec2d m = Marker();
    EXPECT_TRUE(Near(m, 11.0, 9.0, kBlackUnderYellow)); // the plus sign at (9, 9)
    EXPECT_TRUE(Near(m, 9.0, 6.5, kBlackUnderYellow));
    EXPECT_TRUE(Near(m, -6.0, -6.0, kGreenUnderYellow)); // corner strokes
    EXPECT_TRUE(Near(m, 6.0, -6.0, kGreenUnderYellow));
    EXPECT_TRUE(Near(m, -6.0, 6.0, kGreenUnderYellow));
    EXPECT_TRUE(Exactly(m, 12.5, -4.5, kYellowOverGrey)); // the large square
    EXPECT_TRUE(Exactly(m, 18.5, 0.5, kBackground));
}

TEST_F(OverlayOnGlobe, PointUnderTheCursorShowsTheMoveCursor)
{
    ASSERT_TRUE(scene.Move(PointOnScreen(3)));
    Draw(2, false, false);
    const Vec2d m = Marker();
    EXPECT_TRUE(Near(m, 0.0, -12.0, kBlueUnderYellow)); // the vertical stroke reaches -14
    EXPECT_TRUE(Near(m, 0.0, 12.0, kBlueUnderYellow));
    EXPECT_TRUE(Near(m, 12.0, 0.0, kGreenUnderYellow));
    EXPECT_TRUE(Near(m, -12.0, 0.0, kGreenUnderYellow));
    EXPECT_TRUE(Exactly(m, 10.5, 10.5, kYellowOverGrey));
    EXPECT_TRUE(Exactly(m, 17.5, 17.5, kBackground));
}

// The sphere drag's cursor: a shorter red vertical stroke and a trapezoid, wide at the top.
TEST_F(OverlayOnGlobe, KeyAOverAPointShowsTheSphereCursor)
{
    ASSERT_TRUE(scene.Move(PointOnScreen(3), true));
    Draw(2, true, false);
    const Vec2d m = Marker();
    EXPECT_TRUE(Near(m, 0.0, -7.0, kRedUnderYellow));
    EXPECT_TRUE(Exactly(m, 0.5, 13.5, kBackground)); // the plain cursor's stroke reaches here
    EXPECT_TRUE(Near(m, 12.0, 0.0, kGreenUnderYellow));
    EXPECT_TRUE(Exactly(m, 15.5, -8.5, kYellowOverGrey)); // reaches 19.25 to the side there
    EXPECT_TRUE(Exactly(m, 15.5, 8.5, kBackground));      // only 10.75 there
}

TEST_F(OverlayOnGlobe, FailedSphereDragDrawsTheCursorInBlack)
{
    ASSERT_TRUE(scene.Move(PointOnScreen(1), true));
    ASSERT_TRUE(scene.Press(PointOnScreen(1), true));
    ASSERT_TRUE(scene.Move(Vec2d(10.0 / GlobeScene::kViewWidth, 0.5), true)); // past the rim
    ASSERT_TRUE(Peer::DragFailed(object));
    Draw(2, true, false);
    const Vec2d m = Marker();
    EXPECT_TRUE(Near(m, 0.0, -7.0, kBlackUnderYellow));
    EXPECT_TRUE(Near(m, 12.0, 0.0, kBlackUnderYellow));
    EXPECT_FALSE(Near(m, 12.0, 0.0, kGreenUnderYellow));
    EXPECT_FALSE(Near(m, 0.0, -7.0, kRedUnderYellow));
}

// Both keys at level 2: a ring of about 12 pixels around every point, wherever the cursor is.
TEST_F(OverlayOnGlobe, BothKeysRingEveryPointFromLevelTwo)
{
    ASSERT_FALSE(scene.Move(Vec2d(0.5, 0.2), true, true));
    Draw(2, true, true);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const Vec2d p = PixelOf(i);
        EXPECT_TRUE(Near(p, 12.0, 0.0, kRingRed));
        EXPECT_TRUE(Near(p, -12.0, 0.0, kRingRed));
        EXPECT_TRUE(Near(p, 0.0, 12.0, kRingRed));
        EXPECT_TRUE(Exactly(p, 0.0, 0.0, kBackground));
    }

    Draw(1, true, true);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(Near(PixelOf(i), 12.0, 0.0, kRingRed)) << "level 1, point " << i;
    Draw(2, true, false);
    EXPECT_FALSE(Near(PixelOf(0), 12.0, 0.0, kRingRed)) << "keyA alone";
}

TEST_F(OverlayOnGlobe, LevelOneStillShowsTheCursorSymbol)
{
    ASSERT_TRUE(scene.Move(PointOnScreen(3)));
    Draw(1, false, false);
    EXPECT_TRUE(Exactly(Marker(), 10.5, 10.5, kYellowOverGrey));
}

// At level 0 the overlay makes no OpenGL call: no pixel, and the state it would set (enables,
// blend function, current colour) as it was.
TEST_F(OverlayOnGlobe, LevelZeroTouchesNothing)
{
    ASSERT_TRUE(scene.Move(PointOnScreen(3)));
    glEnable(GL_LIGHTING);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    Draw(0, true, true);
    EXPECT_TRUE(Exactly(Marker(), 10.5, 10.5, kBackground));
    EXPECT_TRUE(Exactly(Marker(), 0.0, 12.0, kBackground));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_DST_COLOR);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.1f);
    EXPECT_FLOAT_EQ(colour[3], 0.4f);
    glDisable(GL_LIGHTING);
}

namespace {
struct StateCase
{
    bool blend;
    bool lighting;
    bool overCurve; // a translucent shape is drawn (which turns blending on)
};
void PrintTo(const StateCase& c, std::ostream* out)
{
    *out << "blend " << c.blend << ", lighting " << c.lighting << ", over curve " << c.overCurve;
}

class OverlayState : public OverlayOnGlobe, public ::testing::WithParamInterface<StateCase>
{
};
} // namespace

// Blending and lighting are as the overlay found them, in every case: also blending that was
// on when no translucent shape was drawn.
TEST_P(OverlayState, BlendAndLightingAsFound)
{
    const StateCase c = GetParam();
    scene.Move(c.overCurve ? Vec2d(0.5, 0.5) : Vec2d(0.5, 0.2));
    ASSERT_EQ(Peer::MouseOver(object), c.overCurve);
    if (c.blend)
        glEnable(GL_BLEND);
    if (c.lighting)
        glEnable(GL_LIGHTING);
    Draw(2, false, false);
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blend);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, c.lighting);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
}

INSTANTIATE_TEST_SUITE_P(
    OverlayOnGlobe, OverlayState,
    ::testing::Values(StateCase{false, false, false}, StateCase{true, false, false},
                      StateCase{false, true, false}, StateCase{true, true, false},
                      StateCase{false, false, true}, StateCase{true, false, true},
                      StateCase{false, true, true}, StateCase{true, true, true}));

namespace {
struct DeleteCase
{
    int points;
    bool deleteSymbol; // a press would delete: more than four points
};
void PrintTo(const DeleteCase& c, std::ostream* out)
{
    *out << c.points << " points";
}

class KeyBOverAPoint : public OverlayView, public ::testing::WithParamInterface<DeleteCase>
{
};
} // namespace

TEST_P(KeyBOverAPoint, ShowsTheDeleteSymbolOnlyAboveFourPoints)
{
    const DeleteCase c = GetParam();
    GlobeScene scene(c.points);
    ASSERT_TRUE(scene.Move(scene.ScreenOf(scene.world[1]), false, true));
    Draw(*scene.object, scene.Context(2, false, true));
    const Vec2d m = MarkerPixel(*scene.object);
    EXPECT_TRUE(Exactly(m, 12.5, -4.5, c.deleteSymbol ? kCyanOverGrey : kYellowOverGrey));
    EXPECT_EQ(Near(m, -6.0, -6.0, kRedUnderCyan), c.deleteSymbol);     // a corner stroke
    EXPECT_EQ(Near(m, 11.0, 9.0, kBlackUnderCyan), c.deleteSymbol);    // the minus sign
    EXPECT_EQ(Near(m, 0.0, -12.0, kBlueUnderYellow), !c.deleteSymbol); // else the move cursor
}

INSTANTIATE_TEST_SUITE_P(OverlayOnGlobe, KeyBOverAPoint,
                         ::testing::Values(DeleteCase{4, false}, DeleteCase{5, true},
                                           DeleteCase{6, true}));

// At 64 points no insertion is possible: over the curve, keyB shows only the small square.
TEST_F(OverlayView, SixtyFourPointsShowNoInsertSymbol)
{
    CoreStateGuard guard;
    auto full = MakePlacedObject(UnitRow(64));
    Peer::MouseOver(*full) = true; // as a hover over the curve leaves it
    Peer::HitPoint(*full) = -1;
    Peer::MarkerScreenPos(*full) = Vec2d(0.5, 0.5);
    DrawingContext context;
    context.uiState.level = 2;
    context.uiState.modifiers.keyB = true;
    context.viewportWidth = GlobeScene::kViewWidth;
    context.viewportHeight = GlobeScene::kViewHeight;
    Draw(*full, context);
    const Vec2d m = MarkerPixel(*full);
    EXPECT_TRUE(Exactly(m, 4.5, -4.5, kYellowOverGrey));
    EXPECT_TRUE(Exactly(m, 12.5, -4.5, kBackground));
    EXPECT_FALSE(Near(m, -6.0, -6.0, kGreenUnderYellow));
    EXPECT_FALSE(Near(m, 11.0, 9.0, kBlackUnderYellow));
}
