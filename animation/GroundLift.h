#pragma once

#include <vector>

// How far to raise a camera so that it keeps its clearance above the ground, smoothly.
//
// deficit[k] is how far the eye at frame k (frames step seconds apart, step > 0) lies below the
// clearance, in scene units; zero or negative where it is clear. The lift returned for every
// frame is at least the deficit and at least 0, has no steps, and its vertical acceleration is
// at most maxAcceleration (scene units per second squared, > 0): the upper envelope of parabolas
// of that acceleration over the deficits, its running maximum over the time T = sqrt(2 D / a)
// the deepest deficit D takes to rise to, then averaged by a triangle of half-width T. The
// second derivative of a triangle mean is (M(t + T) - 2 M(t) + M(t - T)) / T^2, at most
// 2 D / T^2 = a for values between 0 and D.
std::vector<double> GroundLift(const std::vector<double>& deficit, double step,
                               double maxAcceleration);
