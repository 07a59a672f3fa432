#pragma once

#include "TrackFile.h"
#include "VexaTypes.h"

#include <cstddef>
#include <vector>

// From a line of a track file to the world positions a path is fitted to: heights completed,
// positions on the sphere, repeats dropped.

// Track points closer than this to the previous one are repeats (a stationary receiver, a
// doubled export), metres.
constexpr double kDuplicateDistance = 1e-3;

// Heights of the line's points, metres: the file's where it gives one; a missing one
// interpolated by distance along the line between the nearest points before and after it that
// have one (before the first and after the last such point, that point's height); fallback for
// every point when the line has no height at all.
std::vector<double> LineHeights(const TrackLine& line, double fallback);

// x = (R + h) cos(latitude) cos(longitude), y = (R + h) cos(latitude) sin(longitude),
// z = (R + h) sin(latitude), angles in degrees: the renderer's convention, z north.
Vec3d GeoPoint(double radius, double latitude, double longitude);

// The line's positions on the sphere of the given radius (metres) at the heights LineHeights
// gives, without repeats; for a closed path also without a last point that repeats the first.
std::vector<Vec3d> DistinctTrack(const TrackLine& line, double radius, double fallback,
                                 bool closed);

// Distinct points a path needs: 2, or 3 for a closed one.
std::size_t NeededPoints(bool closed);

// The index of the first line with at least NeededPoints(closed) distinct points, or
// document.lines.size() when no line has enough.
std::size_t FirstUsableLine(const TrackDocument& document, double radius, double fallback,
                            bool closed);
