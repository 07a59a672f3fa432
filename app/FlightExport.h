#pragma once

#include "GlobeAngles.h"
#include "PathFrames.h"
#include "TextOutput.h"

#include <vector>

// A flight's camera written for other tools, step by step as the frames are made: a KML 2.2 tour
// for virtual globes and a CZML document for web globes. Positions are latitude, longitude
// (degrees) and height above the planet's sphere (metres, absolute); the path goes along as a
// line of points over the same sphere.

struct GlobePoint
{
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    double height = 0.0;    // above the sphere
};

// A gx:Tour of gx:FlyTo steps in smooth mode, each as long as its frame's time since the previous
// one (0 for the first), then the path as a LineString.
class KmlTourWriter
{
public:
    explicit KmlTourWriter(TextOutput& out);
    void Step(double duration, const GlobeCamera& camera);
    void Finish(const std::vector<GlobePoint>& path);

private:
    TextOutput& m_out;
};

// A document packet with the clock, a "camera" packet with the interpolation and the path
// graphics, one packet per frame adding the time-tagged position (cartographic degrees) and
// orientation (a unit quaternion [x, y, z, w] rotating the camera body's axes, x forward,
// y left, z up, onto the Earth-fixed x, y, z), and a "path" packet with the path's polyline.
// Times are seconds after kCzmlEpoch.
class CzmlWriter
{
public:
    CzmlWriter(TextOutput& out, double duration);
    void Step(double time, const GlobeCamera& camera, const Frame& frame);
    void Finish(const std::vector<GlobePoint>& path);

private:
    TextOutput& m_out;
};

extern const char kCzmlEpoch[]; // ISO 8601, UTC
