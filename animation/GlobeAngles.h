#pragma once

#include "PathFrames.h"

// A camera as virtual-globe tools describe one, on a sphere centred at the world origin with z
// towards the north pole and x towards latitude 0, longitude 0 (the host's planet).
//
// Unrolled, a camera with tilt 0 looks straight down with the top of its view towards the
// heading; tilt turns it up about its right axis (90: level, looking towards the heading; 180:
// straight up), then roll turns it about its view axis, positive counter-clockwise as seen from
// behind the camera (the top of the view to the left).
struct GlobeCamera
{
    double latitude = 0.0;  // degrees, -90 to 90
    double longitude = 0.0; // degrees, -180 to 180
    double height = 0.0;    // scene units above the sphere
    double heading = 0.0;   // degrees clockwise from north, [0, 360)
    double tilt = 0.0;      // degrees from looking straight down, [0, 180]
    double roll = 0.0;      // degrees, (-180, 180]
};

// The globe description of frame (eye at frame.position, looking along frame.forward with
// frame.up the top of the view) over a sphere of the given radius. Looking straight down or up
// the heading is taken from the top of the view and the roll is 0. At the poles east is +y.
GlobeCamera GlobeAngles(const Frame& frame, double radius);

// The frame of a globe camera over a sphere of the given radius: the inverse of GlobeAngles.
Frame GlobeFrame(const GlobeCamera& camera, double radius);
