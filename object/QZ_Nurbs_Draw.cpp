#include "QZ_Nurbs.h"

void QZ_Nurbs::WireDraw(DrawingContext* context) { PreviewObject::DoDefaultWireDraw(context); }
void QZ_Nurbs::ShadeDraw(DrawingContext* context) { PreviewObject::DoDefaultShadeDraw(context); }
void QZ_Nurbs::TextureDraw(DrawingContext* context) { ShadeDraw(context); }
void QZ_Nurbs::OnDefaultWireDraw(DrawingContext*) {}
void QZ_Nurbs::OnDefaultTextureDraw(DrawingContext*) {}
