#pragma once

#include "VexaCore.h"

#include <vector>

// How far below its surface the planet's depth is laid down, in pixels of the view at the
// distance concerned (a pixel's size there, as Camera::PixelSize measures it at that distance).
// A line's fragments and a surface's pixel centres differ by up to half a pixel on the screen,
// which at a slant is a long way in depth; a path lying on the ground shows with this, and a point
// counts as hidden only when the planet is in front of it by more than this.
constexpr double kPlanetDepthPixels = 1.0;

// A patch of the sphere between two latitudes and two longitudes (radians, lat0 < lat1,
// lon0 < lon1).
struct PlanetPatch
{
    double lat0;
    double lat1;
    double lon0;
    double lon1;
    double nearestDistance = 0.0; // a lower bound on its distance from the eye, scene units
};

// The part of the planet sphere that an eye above it can see, as triangles around the eye:
// patches of latitude and longitude halved until each is small against its distance from the
// eye, so the ground a metre under the eye and the horizon thousands of kilometres away are both
// close to the sphere. Vertices are kept relative to the eye (scene units), so that OpenGL's
// single precision rounds them relative to their distance, not to the planet's radius.
class PlanetSurface
{
public:
    // Empty when there is no planet or the eye is not above the sphere. With textured the
    // shaded surface is built, else the grid of latitudes and longitudes.
    PlanetSurface(const Camera& camera, bool textured);

    bool Empty() const { return m_empty; }
    // Whether a surface built for camera now would be this one: the same eye, pixel size and
    // look, the same planet, and no terrain (whose colours may change between calls).
    bool SameAs(const Camera& camera, bool textured) const;
    // The planet's colour over the whole view, with planes of its own; depth testing is left off
    // and the depth buffer untouched.
    void DrawColour(const Camera& camera) const;
    // The planet's depth (no colour) within camera's clip range, lowered by the depth
    // tolerance; patches wholly beyond the far plane are not sent (clipping them is most of the
    // cost). Depth testing is left on (GL_LEQUAL) for what is drawn next.
    void DrawDepth(const Camera& camera) const;
    // A lower bound on the distance along camera's view axis of every point of the sphere in
    // its view (scene units); 0 when empty.
    double NearestDepth(const Camera& camera) const;
    // The distance from the eye of the farthest vertex drawn (scene units); 0 when empty.
    double FarthestDistance() const { return m_farthest; }

private:
    void BuildShaded(const std::vector<PlanetPatch>& patches);
    void BuildGrid();
    void BuildDepth(const std::vector<PlanetPatch>& patches);

    bool m_empty = true;
    bool m_textured = false;
    Vec3d m_eye;   // world
    Vec3d m_nadir; // unit: the eye's direction from the planet centre
    double m_radius = 0.0;
    double m_height = 0.0;       // of the eye above the sphere, > 0 when not empty
    double m_horizonAngle = 0.0; // radians at the centre between the nadir and the horizon
    double m_farthest = 0.0;
    double m_pixelShare = 0.0;            // one pixel's size at a distance, as a share of it
    std::vector<double> m_colourVertices; // x, y, z relative to the eye: triangles, or lines
    std::vector<double> m_colours;        // r, g, b per colour vertex (shaded view only)
    std::vector<double> m_depthVertices;  // x, y, z relative to the eye: lowered triangles, by
                                          // patch, nearest patch first
    std::vector<double> m_depthNearest;   // each patch's nearestDistance, ascending
    std::vector<std::size_t> m_depthEnds; // the end of each patch's vertices (vertex count)
};
