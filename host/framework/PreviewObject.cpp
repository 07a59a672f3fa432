/*
 * Gives scene objects their base behaviour: storing and restoring a name and transform, cloning
 * through the class factory, and neutral defaults for drawing, mouse and curve queries. Save and
 * Load handle only this base part; the project code writes and reads parameter values ahead of it
 * in the same record. Load and Clone set the transform and its inverse together, so the two stay a
 * matching pair.
 */
#include "VexaCore.h"

#include <algorithm>
#include <cmath>

namespace {
// The project code compares the results of Save, Load and PostLoad with 0, so kNotDone has to stay
// 0 and kDone nonzero.
constexpr int kDone = 1;
constexpr int kNotDone = 0;
} // namespace

PreviewObject::PreviewObject() = default;
PreviewObject::PreviewObject(const PreviewObject& other) = default;
PreviewObject& PreviewObject::operator=(const PreviewObject& other) = default;
PreviewObject::~PreviewObject() = default;

// Base data: the name, then the 16 transform entries row by row. The inverse is not stored.
int PreviewObject::Save(VexaOutputStream& s)
{
    // Load reads these 17 values in this same order, so a change here needs the same change there
    // and makes stored records unreadable.
    s << m_name;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s << m_transform.m[r][c];
    return s.Failed() ? kNotDone : kDone;
}

// All or nothing: a short stream, a non-finite entry or a transform without inverse leaves the
// object as it was.
int PreviewObject::Load(VexaInputStream& s)
{
    // Everything is read into locals first; the members are assigned only after the last check has
    // passed.
    std::string name;
    Matrix transform;
    s >> name;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s >> transform.m[r][c];
    // One test covers all 17 reads, and it comes before the entries are examined because a failed
    // read leaves nothing worth checking.
    if (s.Failed())
        return kNotDone;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(transform.m[r][c]))
                return kNotDone;
    Matrix inverse = transform;
    if (!inverse.Invert())
        return kNotDone;
    m_name = name;
    m_transform = transform;
    m_inverseTransform = inverse;
    return kDone;
}

// There are no links to other objects to restore here; a result of 0 would make the project loader
// drop every object it has loaded.
int PreviewObject::PostLoad(TList<Plugged*>*)
{
    return kDone;
}

// A new object of this object's class through the factory registered for its identifier, with
// the base part copied: name, transform and the values of the parameters both objects have.
Plugged* PreviewObject::Clone(int, int)
{
    Plugged* made = globalCore.CreateObject(UniqueID());
    if (made == nullptr)
        return nullptr;
    // The name is set before the cast, so an object of a class outside PreviewObject is still
    // returned with its name, though without transform or parameters.
    made->SetName(m_name);
    auto* copy = dynamic_cast<PreviewObject*>(made);
    if (copy == nullptr)
        return made;
    copy->m_transform = m_transform;
    copy->m_inverseTransform = m_inverseTransform;
    // Parameters are paired by index, not by name. With 5 here and 3 in the copy, indices 0 to 2
    // are copied; with 3 here and 5 in the copy, its last two keep what the factory gave them.
    const int shared = std::min(m_numParams, copy->m_numParams);
    for (int i = 0; i < shared; ++i) {
        Param* target = copy->GetParam(i);
        const Param* source = GetParam(i);
        if (target != nullptr && source != nullptr)
            target->CopyValueFrom(*source);
    }
    return made;
}

// Neutral answers of an object that has nothing of its own to show, edit or report.
int PreviewObject::AddToPluginMenu()
{
    return 0;
}
void PreviewObject::OnDefaultWireDraw(DrawingContext*) {}
void PreviewObject::OnDefaultTextureDraw(DrawingContext*) {}
bool PreviewObject::DontUseScaleBBox()
{
    return false;
}
int PreviewObject::MouseDown(Vec3d, FunContext*, const Matrix&)
{
    return 0;
}
int PreviewObject::MouseDrag(Vec3d, FunContext*)
{
    return 0;
}
int PreviewObject::MouseUp(Vec3d, FunContext*)
{
    return 0;
}
void PreviewObject::PreparePreview(Camera*, FunContext*) {}
int PreviewObject::UpdatePreview(Camera*, FunContext*)
{
    return 0;
}
void PreviewObject::DeletePreview() {}
void PreviewObject::WireDraw(DrawingContext* context)
{
    DoDefaultWireDraw(context);
}
void PreviewObject::ShadeDraw(DrawingContext* context)
{
    DoDefaultShadeDraw(context);
}
// Textured drawing uses the same default as ShadeDraw.
void PreviewObject::TextureDraw(DrawingContext* context)
{
    DoDefaultShadeDraw(context);
}
void PreviewObject::Draw2DUI(DrawingContext*) {}
void PreviewObject::DropToGround() {}
int PreviewObject::QuickHit(const Vec3d&, const Vec3d&, Vec3d&)
{
    return 0;
}
BBox3d PreviewObject::PrimBoundBox(FunContext*)
{
    return BBox3d();
}
bool PreviewObject::WantDefaultRTRDrawing()
{
    return false;
}
Vec3d PreviewObject::FindTransformCentre()
{
    return Vec3d();
}
bool PreviewObject::WantOwnUIMode()
{
    return false;
}
bool PreviewObject::IsCentrePointMovable()
{
    return false;
}
bool PreviewObject::HandleUIMouseEvent(VexaMouseEvent)
{
    return false;
}
bool PreviewObject::WantUIHandling()
{
    return false;
}
bool PreviewObject::DoClickChangeToolThing()
{
    return false;
}
void PreviewObject::SetGlobalPoint(int, const Vec3d&) {}
Vec3d PreviewObject::GetGlobalPoint(int)
{
    return Vec3d();
}
void PreviewObject::GetGlobalPointInfo(int, GlobalPointInfo&) {}
double PreviewObject::CurveLength(double, double) const
{
    return 0.0;
}
double PreviewObject::CurveLength() const
{
    return 0.0;
}
bool PreviewObject::Valid()
{
    return false;
}
// The output vectors are left untouched, so a caller has to look at the result before using them.
bool PreviewObject::EvaluatePoint(double, Vec3d&, Vec3d&, Vec3d&) const
{
    return false;
}
double PreviewObject::EvaluatePointAtMetricPosition(double, Vec3d&, Vec3d&, Vec3d&) const
{
    return 0.0;
}
bool PreviewObject::GetClosestPoint(const Vec3d&, Vec3d&, double&, double, double, double) const
{
    return false;
}
bool PreviewObject::GetClosestPoint(const Vec3d&, Vec3d&, double&) const
{
    return false;
}
void PreviewObject::SetPreviewQuality(double) {}

// Turns QuickHit's integer into a yes or no: any nonzero value counts as a hit. With the QuickHit
// above the answer is false and hit keeps its old value.
bool PreviewObject::HitTest(const Vec3d& origin, const Vec3d& direction, Vec3d& hit)
{
    return QuickHit(origin, direction, hit) != 0;
}
