#include "QZ_Nurbs.h"

void QZ_Nurbs::Update(int which, FunContext* context) { ParamObj::Update(which, context); }

SPWidgetType QZ_Nurbs::SubPlugWidgetType(int) { return 3; }

void QZ_Nurbs::SubPlugType(int, std::vector<OTYPEFamilyPair>& types)
{
    OTYPEFamilyPair pair;
    pair.type = 25;
    pair.family = 0;
    types.push_back(pair);
}

int QZ_Nurbs::SubPlugCreate(int) { return 0; }
