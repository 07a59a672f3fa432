#include "QZ_Nurbs.h"

void QZ_Nurbs::Draw2DUI(DrawingContext*) {}
