#include "QZ_Nurbs.h"
#include "QZ_NurbsParams.h"

#include "VexaUtil.h"

namespace {
constexpr int kSubPlugCount = 1;

// A parameter made from its row of the table, owned by owner's parameter array once stored.
Param* MakeParam(ParamObj* owner, const PathParamRow& row)
{
    Param* param = nullptr;
    switch (row.kind) {
    case PathParamKind::Int: {
        auto* value = new SParam<int>(owner, static_cast<int>(row.number));
        if (row.ranged)
            value->SetRange(row.low, row.high);
        param = value;
        break;
    }
    case PathParamKind::Double:
        param = new SParam<double>(owner, row.number);
        break;
    case PathParamKind::Color:
        param = new SParam<Color>(owner, row.color);
        break;
    }
    // The attributes in the order the host expects them set.
    param->evalFlag = row.evalFlag;
    param->name = row.name;
    param->editorKind = row.editorKind;
    param->indexFlag = row.indexFlag;
    param->group = row.group;
    return param;
}
} // namespace

// Every plain member starts at its default (QZ_NurbsState); the parameters come from the table.
QZ_Nurbs::QZ_Nurbs() : m_markerCount(0)
{
    SetName(ObjectBaseName(ClassName()));

    // Zero-filled, so that a parameter allocation failing half way leaves the base an array it
    // can free.
    m_numParams = kPathParamCount;
    m_params = new Param*[kPathParamCount]();
    for (int i = 0; i < kPathParamCount; ++i)
        m_params[i] = MakeParam(this, kPathParams[i]);

    m_numSubPlugs = kSubPlugCount;
    m_subPlugNames = new std::string[kSubPlugCount]{"Drop"};
}

// Parameters and sub-plug names belong to the host base, which frees them after this runs.
QZ_Nurbs::~QZ_Nurbs()
{
    m_globalCurve.reset();
    DeletePreview();
}

unsigned QZ_Nurbs::UniqueID()
{
    return kUniqueID;
}
OTYPE QZ_Nurbs::ObjectType()
{
    return kObjectType;
}
unsigned QZ_Nurbs::ObjectTypeFamily()
{
    return kObjectTypeFamily;
}
std::string QZ_Nurbs::ClassName()
{
    return kClassWord;
}

// The object brings itself up to date at the core's current context.
void QZ_Nurbs::AnimationStart()
{
    Update(kWholeObject, &globalCore.currentContext);
}
void QZ_Nurbs::AnimationUpdate()
{
    Update(kWholeObject, &globalCore.currentContext);
}
void QZ_Nurbs::AnimationEnd()
{
    Update(kWholeObject, &globalCore.currentContext);
}

int QZ_Nurbs::AddToPluginMenu()
{
    return 1;
}
bool QZ_Nurbs::DontUseScaleBBox()
{
    return true;
}
bool QZ_Nurbs::WantDefaultRTRDrawing()
{
    return true;
}
// The points are edited one by one; the transform centre is the object's origin.
Vec3d QZ_Nurbs::FindTransformCentre()
{
    return Vec3d(0.0, 0.0, 0.0);
}
bool QZ_Nurbs::WantOwnUIMode()
{
    return true;
}
bool QZ_Nurbs::IsCentrePointMovable()
{
    return false;
}
bool QZ_Nurbs::WantUIHandling()
{
    return true;
}
bool QZ_Nurbs::DoClickChangeToolThing()
{
    return false;
}
// Previews always use the full sample count.
void QZ_Nurbs::SetPreviewQuality(double) {}
