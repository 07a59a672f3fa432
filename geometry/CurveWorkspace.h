#pragma once

// Private data of SP_NurbsCurve shared by its source files: the scratch of a rebuild and the power
// form of each knot span.

#include "DenseMatrix.h"
#include "VexaTypes.h"

#include <cstdint>
#include <vector>

// The bend of sample b averages the tangent differences m = b - 100 .. b + 99 (clipped to
// 1 .. N - 1; on a loop taken around it, with a period of N - 1): the rebuild's window,
// recomputed by the table queries.
constexpr int kBendHalfWindow = 100;
// Samples per block of the built tables' directory (a power of two): a block holds one span index
// and two parameters, 0.3 bytes per sample, and its parameters are found in one multiply-add.
constexpr std::uint32_t kBlockShift = 6;
constexpr std::uint32_t kSamplesPerBlock = 1u << kBlockShift;
// A loop of n points is kept cut open at t = 0 as a clamped curve of n + 3 vertices: n + 1 spans
// (the seam's span of the periodic curve in two pieces), each with its middle vertex, and the
// two clamped ends.
constexpr int kLoopExtraVertices = 3;

// Entries of the length index, less one (4 KB a curve): a share of the total within 1 / 1024 of
// it leads to its step, to within the samples of that share (4 on a 4-point curve, 64 on a
// 64-point one) and, where the speed is even over them, to within one.
constexpr std::uint32_t kLengthIndexEntries = 1024;

constexpr int kCoordinateColumns = 3;    // x, y and z beside a dense system's matrix
constexpr double kLengthAccuracy = 1e-8; // relative, asked of every span integration: the
                                         // tables and the literal lengths ask the same

// One knot span [start, end] of the quadratic curve as a polynomial in u = t - start:
// C(t) = point + u (d1 + u halfD2), C'(t) = d1 + u d2, and the squared speed
// |C'(t)|^2 = speed0 + u (speed1 + u speed2). An empty span has start == end.
struct PowerSpan
{
    double start = 0.0;
    double end = 0.0;
    Vec3d point;              // C(start), scene units
    Vec3d d1;                 // C'(start), scene units per unit of t
    Vec3d halfD2;             // C'' / 2
    Vec3d d2;                 // C'', constant on the span
    double speed0 = 0.0;      // |d1|^2, squared scene units per unit of t squared
    double speed1 = 0.0;      // 2 d1 . d2
    double speed2 = 0.0;      // |d2|^2
    bool smoothSteps = false; // the 9-point rule converges on every sample step (see the rebuild)
};

// A node of the closest-point search's tree over the spans: a box holding every curve point of
// spans firstSpan .. lastSpan. A leaf (left < 0) holds one span.
struct SpanBound
{
    Vec3d centre;  // scene units
    Vec3d half;    // half the box's extent along each axis, rounded outwards
    int left = -1; // child nodes; -1 for a leaf
    int right = -1;
    int firstSpan = 0;
    int lastSpan = 0;
};

// Curves of more non-empty spans than this (the object's have at most 65) are searched group by
// group instead of through the tree, whose open nodes the search keeps on its stack.
constexpr int kMostTreeSpans = 128;

struct CurveWorkspace
{
    CurveWorkspace(int recordCount, int vertexCount);

    // Room for the dense solve of recordCount records (the matrices and pivot rows below), so that
    // it and every later one allocate nothing. Reserved on the first rebuild that needs it, then
    // kept: the banded solve serves almost every curve, and the dense scratch would be a fifth of
    // an idle 64-point curve's memory (137 KB beside its 549 KB of tables). False, and nothing
    // held, when memory is short.
    bool ReserveDense(int recordCount);

    std::vector<PowerSpan> spans; // span j = [knot j + 1, knot j + 2], j = 0 .. vertices - 3
    bool powerFormValid = false;  // spans describe the current vertices
    int firstSpan = 0;            // first and last non-empty span
    int lastSpan = 0;

    // The closest-point search's tree over the non-empty spans, built with the power form:
    // leaves in span order, each parent over two neighbours; boundRoot < 0 when not built.
    // Sized at construction (two nodes per span). pointsLow and pointsHigh: the records' box.
    std::vector<SpanBound> boundTree;
    int boundRoot = -1;
    Vec3d pointsLow;
    Vec3d pointsHigh;

    std::vector<double> parameters; // interpolation parameter t(r) of every record
    // Closed curves: the periodic knots u(-2) .. u(n) (u(k) = (t(k) + t(k + 1)) / 2, u(k + n) =
    // u(k) + 1), so that periodic span k = [u(k - 1), u(k)] reads its four knots at k .. k + 3.
    std::vector<double> loopKnots;

    // ParameterAtLength's index from a share of the total length to the length table's step:
    // entry b (0 .. kLengthIndexEntries) is the step k of the last rebuild's table holding
    // b / kLengthIndexEntries of the total, lengths[k] < s <= lengths[k + 1] (0 for entry 0 and
    // on tables without a positive total), so that the step holding any s lies between the two
    // entries around its share and, where the speed is even between them, in proportion.
    std::vector<std::uint32_t> lengthIndex;
    // Every entry of the index lies within kEvenSpeedSamples of its share of the samples (chord
    // parameters keep open paths so), where s's share of the samples is as good a first guess
    // as the index's and needs no load.
    bool evenSpeed = false;

    // Interpolation matrix, banded form: row r has basis values at columns rowSpan[r] .. + 2.
    std::vector<int> rowSpan;
    // Closed curves: columns rowSpan[r] .. + 2 taken modulo the records (rowSpan may be -1).
    std::vector<double> rowBasis; // 3 per row
    std::vector<double> diagonal; // tridiagonal elimination
    std::vector<double> lower;
    std::vector<double> upper;
    std::vector<double> lastColumn;   // cyclic elimination: fill of the last column per row
    std::vector<double> lastRowTerms; // ... and the last row's multipliers per pivot
    std::vector<double> unit;         // a unit right-hand side, for the inverse's row sums
    std::vector<double> rowSums;      // sums of |inverse| along each row
    std::vector<Vec3d> right;         // positions, then vertices
    std::vector<Vec3d> solution; // vertices (closed: periodic ones first, then the clamped ones)
    // Open curves: their n + 1 knots as the last rebuild left them, put back when a rebuild fails
    // (a loop's rebuild writes its knots only once it has its vertices).
    std::vector<double> keptKnots;

    // Dense fallback for systems the banded solve does not vouch for: empty until ReserveDense.
    bool denseReserved = false;
    DenseMatrix system;           // n x n, inverted in place
    DenseMatrix positions;        // n x 3
    DenseMatrix vertices;         // n x 3
    DenseMatrix augmented;        // n x (n + 3), reduced for rank-deficient systems
    DenseMatrix nullBasis;        // n x free
    DenseMatrix energy;           // free x free
    DenseMatrix energyRight;      // free x 3
    std::vector<int> pivotColumn; // per row of the reduction: its pivot column or -1
    std::vector<int> freeColumns;
    std::vector<char> columnUsed;
};
