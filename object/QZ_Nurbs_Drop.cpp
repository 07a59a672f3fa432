#include "QZ_Nurbs.h"

void QZ_Nurbs::DropToGround() {}
