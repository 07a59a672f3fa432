#pragma once

#include "VexaTypes.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

// The subcommands of qzhost. Each loads the module from modulePath into a fresh HostSession,
// writes its report to out and throws a CommandError when it cannot do its work. Output files
// are complete or absent: an existing file is replaced only by a complete new one.

struct DemoOptions
{
    std::string outFolder = "demo-out";
};

struct NewOptions
{
    std::string pointsPath;
    bool closed = false;
    std::string output;
};

struct InfoOptions
{
    std::string project;
    bool json = false;
};

struct AtOptions
{
    std::string project;
    std::size_t object = 0;
    std::optional<double> t; // curve parameter in [0, 1]
    std::optional<double> s; // distance along the path from its start, scene units, >= 0
    bool json = false;
};

struct PathOptions
{
    std::string project;
    std::size_t object = 0;
    std::optional<int> count;   // samples, start and end included, >= 2
    std::optional<double> step; // spacing in scene units, > 0
    bool json = false;          // --format json; csv otherwise
    bool world = false;
    std::string output; // empty: standard output
};

struct ClosestOptions
{
    std::string project;
    std::size_t object = 0;
    Vec3d position;       // object space of the curve
    bool nearest = false; // the point nearest to position, not to the line through it
    bool json = false;
};

struct EditOptions
{
    std::string project;
    std::size_t object = 0;
    std::optional<int> numPoints;
    bool flip = false;
    std::optional<int> selectLow; // with selectHigh; 0 <= low <= high <= 63
    std::optional<int> selectHigh;
    bool drop = false;
    std::optional<double> offset;
    std::string output;
};

struct CameraPlacement
{
    Vec3d eye;
    Vec3d target;
    double fovY = 45.0; // degrees
};

struct RenderOptions
{
    std::string project;
    bool textured = false; // --view textured; wire otherwise
    bool overlay = false;
    int width = 800;  // pixels
    int height = 600; // pixels
    std::optional<CameraPlacement> camera;
    std::string output;
};

struct AnimateOptions
{
    std::string project;
    std::size_t object = 0;
    double duration = 0.0;       // seconds, > 0
    int fps = 0;                 // 1 to 240
    std::optional<double> speed; // scene units per second; default: the length in the duration
    bool easeIn = false;
    bool easeOut = false;
    bool pingPong = false;
    bool rmf = false; // rotation-minimising up; radial otherwise
    bool bank = false;
    double lookAhead = 0.0;          // scene units, >= 0
    double smooth = 0.25;            // seconds of orientation smoothing, >= 0; 0 for none
    std::optional<double> clearance; // scene units the camera keeps above the ground
    std::optional<Vec3d> lookAt;     // latitude, longitude (degrees), height above the sphere
    bool chase = false;              // follow behind and above the path point, looking at it
    double chaseBack = 0.0;          // scene units
    double chaseUp = 0.0;            // scene units
    std::string kmlTour;             // KML tour file, empty for none
    std::string czml;                // CZML file, empty for none
    std::string keys;                // keyframe file, empty for none
    bool keysJson = false;           // .json; .csv otherwise
    std::string framesFolder;        // rendered frames, empty for none
    std::string video;               // MP4 file, empty for none
    int width = 640;                 // pixels
    int height = 360;                // pixels
};

struct ViewOptions
{
    std::string project; // empty: an empty scene
    std::string script;  // empty: interactive
    int width = 1280;    // window size in screen coordinates
    int height = 800;
    std::optional<CameraPlacement> camera; // none: framing every path
};

void RunDemo(const DemoOptions& options, const std::string& modulePath, std::ostream& out);
void RunNew(const NewOptions& options, const std::string& modulePath, std::ostream& out);
void RunInfo(const InfoOptions& options, const std::string& modulePath, std::ostream& out);
void RunAt(const AtOptions& options, const std::string& modulePath, std::ostream& out);
void RunPath(const PathOptions& options, const std::string& modulePath, std::ostream& out);
void RunClosest(const ClosestOptions& options, const std::string& modulePath, std::ostream& out);
void RunEdit(const EditOptions& options, const std::string& modulePath, std::ostream& out);
void RunRender(const RenderOptions& options, const std::string& modulePath, std::ostream& out);
// Progress of long renders goes to err.
void RunAnimate(const AnimateOptions& options, const std::string& modulePath, std::ostream& out,
                std::ostream& err);
