#pragma once

#include "PathFrames.h"
#include "VexaCore.h"

// A path object as the host's animation sees it: distances along the object's curve
// (EvaluatePointAtMetricPosition), points and tangents in world coordinates. The object must
// outlive this and keep its curve.
class ObjectPath : public PathSampler
{
public:
    ObjectPath(PreviewObject& object, double length, bool closed)
        : m_object(object), m_length(length), m_closed(closed)
    {
    }
    double Length() const override { return m_length; }
    bool Closed() const override { return m_closed; }
    void Sample(double s, Vec3d& point, Vec3d& tangent) const override;

private:
    PreviewObject& m_object;
    double m_length;
    bool m_closed;
};
