#include "Integrator.h"

IntegratorFunction::~IntegratorFunction() = default;

Integrator::Integrator(IntegratorFunction* function)
    : m_table(new double[110]()), m_tableLength(100), m_function(nullptr)
{
    Init(function);
}

Integrator::~Integrator() { delete[] m_table; }

void Integrator::Init(IntegratorFunction* function)
{
    BuildWeightTable(m_tableLength, m_table);
    m_function = function;
}

double Integrator::Integrate(void*, double, double, double, double* err)
{
    *err = 0.0;
    return 0.0;
}

void Integrator::BuildWeightTable(int, double*) {}
