#pragma once

// Nested Clenshaw-Curtis quadrature over an abstract integrand.

// An integrand: value at x; context is handed through unchanged from Integrate.
class IntegratorFunction
{
public:
    virtual double Value(double x, void* context) = 0;
    virtual ~IntegratorFunction();
};

class Integrator
{
public:
    explicit Integrator(IntegratorFunction* function); // function not owned
    ~Integrator();
    Integrator(const Integrator&) = delete;
    Integrator& operator=(const Integrator&) = delete;

    void Init(IntegratorFunction* function);
    // Integral of the bound function from a to b (signed) with relative accuracy eps. *err gets
    // the error estimate: non-negative on success, negative when the tolerances were not met.
    double Integrate(void* context, double a, double b, double eps, double* err);

    // Fills the weight blocks of a table of the given length (only 100 is used).
    static void BuildWeightTable(int length, double* table);
    // In place: a[k] := sum_{j=0..n} a[j] cos(pi j k / n), k = 0..n; n a power of two >= 2,
    // wr = cos(pi / n), wi = sin(pi / n).
    static void CosineTransform(int n, double wr, double wi, double* a);

    // The table every Integrator starts from: BuildWeightTable(100) once per process, entries
    // outside the weight blocks 0.0. Read-only; each Integrator copies it into its own table,
    // whose low entries it then uses as its work area.
    static const double* SharedWeights();

private:
    double* m_table;                // owned: m_storage; weights at 63..100, work area at 0..16
    int m_tableLength;              // always 100
    IntegratorFunction* m_function; // not owned
    double m_storage[110];
};
