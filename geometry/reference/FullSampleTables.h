#pragma once

// The sample tables of a built curve stored in full, 81 bytes a sample (point, tangent and bend,
// the length and a ready byte), filled by the rebuild's straightforward loop over the power form,
// and the table queries on them: what the curve computed before it kept only the lengths. Every
// answer of the curve's own queries must equal these bit for bit.

#include "SP_NurbsCurve.h"

#include <cstdint>
#include <vector>

struct FullSampleTables
{
    // The tables of curve's last rebuild (curve must be built; it stays referenced, not owned).
    explicit FullSampleTables(SP_NurbsCurve& curve);
    // Fills the tables again from the curve's last rebuild, reusing their memory.
    void Fill();
    // Heap bytes of the curve's own sample tables (lengths, block directory, lazy columns).
    static std::size_t CurveTableBytes(const SP_NurbsCurve& curve);

    double LengthAt(double t) const;
    Vec3d SampleAt(double t, Vec3d& tangent, Vec3d& bend) const;
    Vec3d SamplePointAt(double t) const;
    // The curve's bisection for the parameter, then SampleAt on these tables.
    double ParameterAtLength(double s, Vec3d& point, Vec3d& tangent, Vec3d& bend) const;
    std::size_t Bytes() const; // heap bytes of the five tables

    SP_NurbsCurve* curve; // not owned
    std::vector<Vec3d> points;
    std::vector<Vec3d> tangents;
    std::vector<Vec3d> bends;
    std::vector<double> lengths;
    std::vector<std::uint8_t> ready;
};
