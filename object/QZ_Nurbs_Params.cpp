#include "QZ_Nurbs.h"

#include "VexaUtil.h"

namespace {
constexpr int kParamCount = 9;
constexpr int kSubPlugCount = 1;

// Host editor kinds the parameter panel understands.
constexpr int kEditorIndex = 0;   // a point index
constexpr int kEditorColor = 2;   // a colour swatch
constexpr int kEditorValue = 11;  // a plain number (the host default)
constexpr int kEditorButton = 12; // a one-shot button that returns to 0

constexpr int kDropGroup = 0; // the parameters the drop to the ground uses; also sub-plug 0

constexpr int kLowestPointCount = static_cast<int>(QZ_Nurbs::kMinPoints);
constexpr int kHighestPointCount = static_cast<int>(QZ_Nurbs::kMaxPoints);
constexpr int kMaxPointIndex = kHighestPointCount - 1;
constexpr int kNoSelection = -1; // deliberately below the index range: the first Update fixes it

const Color kDefaultCurveColor(1.0, 0.0, 0.0);
const Color kDefaultPointsColor(0.5, 0.5, 0.5);

// The attributes every parameter gets, in the order the host expects them set.
void Describe(Param* param, int evalFlag, const char* name, int editorKind)
{
    param->evalFlag = evalFlag;
    param->name = name;
    param->editorKind = editorKind;
}
} // namespace

// m_hitSegment, m_dragDistance and m_dragRadiusSq have no meaning until a hover test or a drag
// sets them; they start at 0 so that copying a fresh object reads defined values.
QZ_Nurbs::QZ_Nurbs()
    : m_numPoints(4), m_closed(false), m_activePoint(-1), m_hitPoint(-1), m_hitSegment(0),
      m_dragDistance(0.0), m_dragRadiusSq(0.0), m_dragFailed(false), m_mouseOver(false),
      m_dragging(false), m_creating(true), m_structureChanged(true), m_flipRequested(false),
      m_dropRequested(false), m_markerCount(0)
{
    SetName(ObjectBaseName(ClassName()));

    m_dragFailed = false;
    m_globalCurve.reset();
    m_closed = false;
    m_pointMarkers.reset();
    m_activePoint = -1;
    m_hitPoint = -1;
    m_mouseOver = false;
    m_dragging = false;
    m_numPoints = 4;
    m_creating = true;
    m_structureChanged = true;
    m_flipRequested = false;
    m_dropRequested = false;

    // Zero-filled, so that a parameter allocation failing half way leaves the base an array it
    // can free.
    m_numParams = kParamCount;
    m_params = new Param*[kParamCount]();

    auto* numPoints = new SParam<int>(this, static_cast<int>(m_numPoints));
    m_params[0] = numPoints;
    Describe(numPoints, 0, "Num Points", kEditorValue);
    numPoints->SetRange(kLowestPointCount, kHighestPointCount);

    auto* flip = new SParam<int>(this, m_flipRequested ? 1 : 0);
    m_params[1] = flip;
    Describe(flip, 0, "Flip Direction !", kEditorButton);

    auto* curveColor = new SParam<Color>(this, kDefaultCurveColor);
    m_params[2] = curveColor;
    Describe(curveColor, 0, "Curve Color", kEditorColor);

    auto* pointsColor = new SParam<Color>(this, kDefaultPointsColor);
    m_params[3] = pointsColor;
    Describe(pointsColor, 0, "Points Color", kEditorColor);

    auto* drop = new SParam<int>(this, m_dropRequested ? 1 : 0);
    m_params[4] = drop;
    Describe(drop, 0, "Drop to ground !", kEditorButton);
    drop->group = kDropGroup;

    auto* groundOffset = new SParam<double>(this, 0.0);
    m_params[5] = groundOffset;
    Describe(groundOffset, 0, "Ground Offset", kEditorValue);
    groundOffset->group = kDropGroup;

    auto* rangeLow = new SParam<int>(this, kNoSelection);
    m_params[6] = rangeLow;
    Describe(rangeLow, 0, "Select Range Low", kEditorIndex);
    rangeLow->SetRange(0, kMaxPointIndex);
    rangeLow->indexFlag = 1;
    rangeLow->group = kDropGroup;

    auto* rangeHigh = new SParam<int>(this, kNoSelection);
    m_params[7] = rangeHigh;
    Describe(rangeHigh, 0, "Select Range High", kEditorIndex);
    rangeHigh->SetRange(0, kMaxPointIndex);
    rangeHigh->indexFlag = 1;
    rangeHigh->group = kDropGroup;

    // Evaluated at a context: the host may attach the terrain height under the position.
    auto* groundReference = new SParam<double>(this, 0.0);
    m_params[8] = groundReference;
    Describe(groundReference, 1, "Ground Reference", kEditorValue);
    groundReference->group = kDropGroup;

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
