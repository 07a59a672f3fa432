#include "QZ_Nurbs.h"

int QZ_Nurbs::Save(VexaOutputStream& s) { return PreviewObject::Save(s); }
int QZ_Nurbs::Load(VexaInputStream& s) { return PreviewObject::Load(s); }
int QZ_Nurbs::PostLoad(TList<Plugged*>* objects) { return PreviewObject::PostLoad(objects); }
int QZ_Nurbs::ParamVersion() { return 7; }
int QZ_Nurbs::OldVersionParamLoad(int, VexaInputStream&) { return 0; }
int QZ_Nurbs::OldVersionNumParams(int) { return -1; }
int QZ_Nurbs::ParamVersionConvert(int, int index) { return index; }
void QZ_Nurbs::ParamPostLoad(int, int, Param*) {}
