#include "Integrator.h"

void Integrator::CosineTransform(int, double, double, double*) {}
