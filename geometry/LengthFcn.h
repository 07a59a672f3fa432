#pragma once

#include "Integrator.h"

class SP_NurbsCurve;

// What LengthFcn::Value receives as its context.
struct LengthContext
{
    int spanHint; // knot index i of the span [KnotAt(i), KnotAt(i + 1)] being integrated; only a
                  // starting guess for the span search (it is one past the span index)
    const SP_NurbsCurve* curve; // the curve measured; not owned
};

// The arc-length integrand: the speed |C'(x)| of the context's curve, scene units per unit of t.
class LengthFcn final : public IntegratorFunction
{
public:
    double Value(double x, void* context) override;
};
