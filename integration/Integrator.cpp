#include "Integrator.h"

#include "ClenshawCurtis.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kLowestWeight = 63; // the weight blocks occupy entries 63 .. 100

// The weights depend on nothing but the table length, so they are built once and copied.
struct WeightTable
{
    double values[clenshaw_curtis::kTableSize] = {};
    WeightTable()
    {
        Integrator::BuildWeightTable(clenshaw_curtis::kTableLength, values);
        // Entries 0..16 held the transforms' scratch; an Integrator's work area starts clean.
        for (int i = 0; i < clenshaw_curtis::kWorkSize; ++i)
            values[i] = 0.0;
    }
};

} // namespace

IntegratorFunction::~IntegratorFunction() = default;

const double* Integrator::SharedWeights()
{
    static const WeightTable table;
    return table.values;
}

Integrator::Integrator(IntegratorFunction* function)
    : m_table(m_storage), m_tableLength(clenshaw_curtis::kTableLength), m_function(nullptr)
{
    Init(function);
}

Integrator::~Integrator() = default;

void Integrator::Init(IntegratorFunction* function)
{
    // Same values as BuildWeightTable(m_tableLength, m_table), without recomputing them: the
    // weight blocks only; the work area is written before it is read, the rest is never used.
    const double* shared = SharedWeights();
    std::memcpy(m_table + kLowestWeight, shared + kLowestWeight,
                sizeof(double) * (clenshaw_curtis::kTableLength + 1 - kLowestWeight));
    m_function = function;
}

double Integrator::Integrate(void* context, double a, double b, double eps, double* err)
{
    IntegratorFunction* function = m_function;
    auto f = [function, context](double x) { return function->Value(x, context); };
    const double fa = f(a);
    const double fb = f(b);
    return clenshaw_curtis::IntegrateNested(m_table, m_table, f, a, b, fa, fb, eps, std::sqrt(eps),
                                            err);
}

void Integrator::BuildWeightTable(int length, double* table)
{
    int n = 2;
    int k = length;
    double h = 0.5;
    double c2 = 0.0; // 2 cos(pi / (2n)) after each level
    double s1 = 1.0; // sin(pi / n) at the start of each level
    double s2 = 1.0; // 1 - cos(pi / (2n)) after each level
    while (n < k - n - 1) {
        table[0] = h / 2;
        for (int j = 1; j <= n; ++j)
            table[j] = h / static_cast<double>(1 - 4 * j * j);
        table[n] = table[n] / 2;

        CosineTransform(n, c2 / 2, s1, table);

        c2 = std::sqrt(2 + c2);
        s1 = s1 / c2;
        s2 = s2 / (2 + c2);

        table[k] = s2;
        table[k - 1] = table[0];
        table[k - 2] = table[n];
        k = k - 3;
        // Odd multiples of n/2, n/4, ..., 1: the order in which Integrate stores its sums.
        int m = n;
        while (m > 1) {
            m = m / 2;
            for (int j = m; j <= n - m; j += 2 * m) {
                table[k] = table[j];
                k = k - 1;
            }
        }
        h = h / 2;
        n = 2 * n;
    }
}
