#include "QZ_Nurbs.h"

QZ_Nurbs::QZ_Nurbs()
    : m_numPoints(4), m_closed(false), m_activePoint(-1), m_hitPoint(-1), m_hitSegment(0),
      m_dragDistance(0.0), m_dragRadiusSq(0.0), m_dragFailed(false), m_mouseOver(false),
      m_dragging(false), m_creating(true), m_structureChanged(true), m_flipRequested(false),
      m_dropRequested(false), m_markerCount(0)
{
}

QZ_Nurbs::~QZ_Nurbs()
{
    m_globalCurve.reset();
    DeletePreview();
}

unsigned QZ_Nurbs::UniqueID() { return 0x80000113u; }
OTYPE QZ_Nurbs::ObjectType() { return 25; }
unsigned QZ_Nurbs::ObjectTypeFamily() { return 16; }
std::string QZ_Nurbs::ClassName() { return "QZ_Nurbs"; }

void QZ_Nurbs::AnimationStart() { Update(-1, &globalCore.currentContext); }
void QZ_Nurbs::AnimationUpdate() { Update(-1, &globalCore.currentContext); }
void QZ_Nurbs::AnimationEnd() { Update(-1, &globalCore.currentContext); }

int QZ_Nurbs::AddToPluginMenu() { return 1; }
bool QZ_Nurbs::DontUseScaleBBox() { return true; }
bool QZ_Nurbs::WantDefaultRTRDrawing() { return true; }
Vec3d QZ_Nurbs::FindTransformCentre() { return Vec3d(0.0, 0.0, 0.0); }
bool QZ_Nurbs::WantOwnUIMode() { return true; }
bool QZ_Nurbs::IsCentrePointMovable() { return false; }
bool QZ_Nurbs::WantUIHandling() { return true; }
bool QZ_Nurbs::DoClickChangeToolThing() { return false; }
void QZ_Nurbs::SetPreviewQuality(double) {}
