#pragma once

// The rebuild's sample fill: every sample's arc length from t = 0 and the span of each block's
// first sample. The same fill runs on one of several instruction sets, chosen once by a check of
// the processor; every path gives the same bits as the plain scalar loop. Private to the curve's
// sources (and their tests).

#include "CurveWorkspace.h"
#include "SP_NurbsCurve.h"

// The instruction sets the fill can run on; Automatic takes the widest the processor and the
// operating system support.
enum class SampleFillPath {
    Automatic,
    Scalar, // one sample at a time: the straightforward loop the others are held to
    Sse2,   // 2 samples at a time
    Avx2,   // 4
    Avx512  // 8
};

// Fills lengths[0 .. count - 1] for count samples a step h apart (t_0 = 0, t_k = t_(k-1) + h,
// accumulated) and blockSpans[b], the span of block b's first sample, from the power form in ws.
void FillSampleLengths(const CurveWorkspace& ws, double h, int count, double* lengths,
                       std::int32_t* blockSpans);

// Test hook: every later fill runs on path (Automatic restores the choice by the processor).
// False, and the choice left as it was, when this build or this processor has no such path.
bool ForceSampleFillPath(SampleFillPath path);
bool SampleFillPathAvailable(SampleFillPath path);
SampleFillPath ActiveSampleFillPath(); // the path the next fill runs on, never Automatic

// What a vector path needs of the integration rule, read once per fill: the node offsets and
// weights of the 5- and 9-point levels and the convergence test's accuracies.
struct SampleFillRule
{
    double offset5;  // the nodes' offsets from the ends, in half steps
    double offset9;  //   ... of the 9-point pair near the ends
    double offset9b; //   ... of the 9-point pair near the midpoint
    double end5;     // 5-point weights of the halved ends, the midpoint and the pair
    double mid5;
    double pair5;
    double end9; // 9-point weights
    double mid9;
    double pair9;
    double nearEnds9;
    double nearMiddle9;
    double accuracy;     // relative, asked of every step
    double rootAccuracy; // its square root, for the first test
};

SampleFillRule MakeSampleFillRule(); // the rule of every fill

// The scalar length of the step [a, b] inside span s (end speeds fa, fb) where the 9-point
// levels disagree: the full nested rule. Called by the vector paths for such steps.
double SampleStepRefined(const PowerSpan& s, double a, double b, double fa, double fb);

// A vector path: fills samples i, i + 1, .. of span s (index span) in runs of its width while a
// whole run lies inside the span, before end and below count, with t the parameter of sample i and
// previousSpeed the speed at sample i - 1. Returns the next sample not filled, with t and
// previousSpeed moved on to it.
using SampleRunFill = int (*)(const SampleFillRule& rule, const PowerSpan& s, int span, double h,
                              int i, int count, double end, double& t, double& previousSpeed,
                              double* lengths, std::int32_t* blockSpans);

// The vector path of an instruction set, null where this build has none or the processor (and
// its operating system, which must save the wide registers) lacks the instructions.
SampleRunFill SampleRunFillOf(SampleFillPath path);
SampleRunFill SampleRunFillSse2(); // null where the build has no such path
SampleRunFill SampleRunFillAvx2();
SampleRunFill SampleRunFillAvx512();
