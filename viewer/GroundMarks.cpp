#include "GroundMarks.h"

#include "GroundHeight.h"
#include "ObjectAccess.h"
#include "ObjectPath.h"

#include <GL/gl.h>

namespace {
constexpr int kSamples = 512;      // equal steps along each path at which the height is asked
constexpr float kMarkWidth = 4.0f; // pixels
constexpr float kMarkColour[3] = {1.0f, 0.85f, 0.0f}; // amber, apart from any curve colour

bool BelowGround(const Vec3d& p)
{
    double height = 0.0;
    return HeightAboveGround(p, height) && height < -kGroundRounding * globalCore.PlanetRadius();
}
} // namespace

void DrawBelowGround(const std::vector<PreviewObject*>& objects, const Camera& camera)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    const Matrix projection = camera.ProjectionMatrix();
    glLoadMatrixd(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const Matrix view = camera.ViewMatrix(); // row-vector layout is OpenGL's column-major one
    glLoadMatrixd(&view.m[0][0]);
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(kMarkWidth);
    glColor3fv(kMarkColour);
    for (PreviewObject* object : objects) {
        PathBlock block;
        const double length = object != nullptr && object->Valid() ? object->CurveLength() : 0.0;
        if (!(length > 0.0) || !ReadPathBlock(*object, block))
            continue;
        const ObjectPath path(*object, length, block.closed);
        glBegin(GL_LINES);
        Vec3d previous, tangent;
        path.Sample(0.0, previous, tangent);
        bool previousBelow = BelowGround(previous);
        for (int i = 1; i <= kSamples; ++i) {
            Vec3d point;
            path.Sample(i == kSamples ? length : length * i / kSamples, point, tangent);
            const bool below = BelowGround(point);
            if (below || previousBelow) { // a step with either end underground
                glVertex3d(previous.x, previous.y, previous.z);
                glVertex3d(point.x, point.y, point.z);
            }
            previous = point;
            previousBelow = below;
        }
        glEnd();
    }
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
