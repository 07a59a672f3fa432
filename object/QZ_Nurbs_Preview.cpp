#include "QZ_Nurbs.h"

void QZ_Nurbs::PreparePreview(Camera*, FunContext*) {}

int QZ_Nurbs::UpdatePreview(Camera* camera, FunContext* context)
{
    PreparePreview(camera, context);
    return 1;
}

void QZ_Nurbs::DeletePreview()
{
    m_pointMarkers.reset();
    m_markerCount = 0;
}
