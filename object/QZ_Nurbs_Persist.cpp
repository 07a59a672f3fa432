#include "QZ_Nurbs.h"

#include "PathBlock.h"
#include "QZ_NurbsParams.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr int kDone = 1;
constexpr int kNotDone = 0;

constexpr int kFirstLayoutWithoutLeadingInt = 6; // versions below begin with a dropped integer
// Most points a stored block may hold. Each point costs about 80 KB of sample tables, so this
// bounds what a small (possibly damaged) file can make the object allocate to about 85 MB, far
// beyond the 64 points a user can make.
constexpr std::uint32_t kMaxStoredPoints = 1024;

bool Finite(const Vec3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The object's own block, read in full before anything of the object is touched. False for a
// block that ends early, claims more points than the rest of the stream can hold or than
// kMaxStoredPoints, or has a point that is not finite.
bool ReadBlock(VexaInputStream& s, PathBlock& block)
{
    if (!ReadPathBlock(s, block, kMaxStoredPoints))
        return false;
    for (const Vec3d& p : block.points)
        if (!Finite(p))
            return false;
    return true;
}

// A parameter of an old layout that has no successor: read into a temporary and thrown away.
bool DiscardInt(ParamObj* owner, VexaInputStream& s)
{
    SParam<int> discarded(owner, 0);
    return discarded.LoadValue(s);
}
} // namespace

std::vector<int> OldParamLayout(int version)
{
    const int d = kDiscardedParam;
    const int count = QZ_Nurbs::kNumPointsParam;
    const int flip = QZ_Nurbs::kFlipParam;
    const int curve = QZ_Nurbs::kCurveColorParam;
    const int marks = QZ_Nurbs::kPointsColorParam;
    const int drop = QZ_Nurbs::kDropParam;
    const int offset = QZ_Nurbs::kGroundOffsetParam;
    const int low = QZ_Nurbs::kSelectLowParam;
    const int high = QZ_Nurbs::kSelectHighParam;
    const int ground = QZ_Nurbs::kGroundReferenceParam;
    switch (version) {
    case 1:
        return {d, count};
    case 2:
        return {d, count, d, d};
    case 3:
        return {d, count, d, d, flip, curve, marks};
    case 4:
        return {d, count, d, d, flip, curve, marks, drop, offset, low, high};
    case 5:
        return {d, count, d, d, flip, curve, marks, drop, offset, low, high, ground};
    case 6:
        return {count, d, d, flip, curve, marks, drop, offset, low, high, ground};
    default:
        return {};
    }
}

int QZ_Nurbs::Save(VexaOutputStream& s)
{
    PreviewObject::Save(s);
    if (m_globalCurve)
        WritePathBlock(s, m_numPoints, m_closed, m_storedVector,
                       [this](std::uint32_t i) { return GetGlobalPoint(static_cast<int>(i)); });
    else
        WritePathBlock(s, PathBlock());   // no points, open, the zero vector
    return s.Failed() ? kNotDone : kDone; // a failed stream is not a saved object
}

// All or nothing: a short or damaged block, a "Num Points" that cannot go with the stored
// points, or points whose curve would answer with numbers that are not finite, leave the object
// exactly as it was (base data included) and answer 0. The curve is rebuilt here, to be judged.
int QZ_Nurbs::Load(VexaInputStream& s)
{
    const std::string oldName = m_name;
    const Matrix oldTransform = m_transform;
    const Matrix oldInverse = m_inverseTransform;
    const auto restoreBase = [&] {
        m_name = oldName;
        m_transform = oldTransform;
        m_inverseTransform = oldInverse;
    };
    if (PreviewObject::Load(s) == kNotDone) // the base reads all of its data or nothing
        return kNotDone;

    PathBlock block;
    if (!ReadBlock(s, block)) {
        restoreBase();
        return kNotDone;
    }
    // PostLoad's update adopts "Num Points": it resamples a stored row to it, or builds the first
    // curve with that many points when none is stored. A count outside the range the user works
    // in is only sound as the count of the stored row itself.
    const Param* numPointsParam = GetParam(kNumPointsParam);
    if (numPointsParam != nullptr) {
        const int wanted = numPointsParam->GetInt();
        const bool inRange =
            wanted >= static_cast<int>(kMinPoints) && wanted <= static_cast<int>(kMaxPoints);
        const bool isStoredCount =
            block.count > 0 && static_cast<std::uint32_t>(wanted) == block.count;
        if (!inRange && !isStoredCount) {
            restoreBase();
            return kNotDone;
        }
    }

    const std::uint32_t oldCount = m_numPoints;
    const bool oldClosed = m_closed;
    m_numPoints = block.count;
    // Two points (or fewer) make no loop: such a closed path loads, and then saves, as open.
    m_closed = block.closed && block.count >= kMinLoopPoints;
    std::unique_ptr<SP_NurbsCurve> curve(block.count > 0 ? NewGlobalCurve() : nullptr);
    if (block.count > 0 && !curve) {
        m_numPoints = oldCount;
        m_closed = oldClosed;
        restoreBase();
        return kNotDone;
    }
    m_globalCurve.swap(curve); // count 0: no curve; curve holds the old one until the end
    for (std::uint32_t i = 0; i < block.count; ++i)
        SetGlobalPoint(static_cast<int>(i), block.points[i]);
    if (m_globalCurve) {
        if (!m_globalCurve->Rebuild() || !CurveAnswersFinite()) {
            m_globalCurve.swap(curve);
            m_numPoints = oldCount;
            m_closed = oldClosed;
            restoreBase();
            return kNotDone;
        }
    }
    m_storedVector = block.storedVector;
    return kDone;
}

int QZ_Nurbs::PostLoad(TList<Plugged*>* objects)
{
    m_creating = false; // a loaded object is placed
    PreviewObject::PostLoad(objects);
    // Load rebuilt the curve it installed, and nothing has changed its points since.
    Update(kWholeObject, &globalCore.currentContext);
    return kDone;
}

int QZ_Nurbs::ParamVersion()
{
    return kCurrentParamVersion;
}

// Versions 1 to 5 begin with an integer that later layouts dropped, versions 2 to 6 have two
// more after "Num Points" (OldParamLayout). Values are read into copies of the parameters and
// taken over only once the whole layout has been read, so a short stream changes nothing and
// answers 0. A version the object does not know (0 or less, 7 or more) reads nothing and answers
// 0.
int QZ_Nurbs::OldVersionParamLoad(int version, VexaInputStream& s)
{
    const std::vector<int> layout = OldParamLayout(version);
    if (layout.empty())
        return kNotDone;

    std::vector<std::pair<int, std::unique_ptr<Param>>> staged;
    bool stored[kPathParamCount] = {};
    for (const int index : layout) {
        if (index == kDiscardedParam) {
            if (!DiscardInt(this, s))
                return kNotDone;
            continue;
        }
        std::unique_ptr<Param> value(m_params[index]->Clone(this));
        if (!value->LoadValue(s))
            return kNotDone;
        staged.emplace_back(index, std::move(value));
        stored[index] = true;
    }

    for (const auto& [index, value] : staged)
        m_params[index]->CopyValueFrom(*value);

    // The parameters an old layout did not have get their defaults, in index order. Deliberate:
    // such a layout's select range is point 0, not the new object's range below the points.
    FunContext* context = &globalCore.currentContext;
    for (int index = 0; index < kPathParamCount; ++index) {
        if (stored[index])
            continue;
        const PathParamRow& row = kPathParams[index];
        if (index == kSelectLowParam || index == kSelectHighParam)
            m_params[index]->SetInt(0, context);
        else if (row.kind == PathParamKind::Color)
            m_params[index]->SetColor(row.color, context);
        else if (row.kind == PathParamKind::Double)
            m_params[index]->SetDouble(row.number, context);
        else
            m_params[index]->SetInt(static_cast<int>(row.number), context);
    }
    return kDone;
}

// One more than the values of the old layout: the host's count for it.
int QZ_Nurbs::OldVersionNumParams(int version)
{
    const std::vector<int> layout = OldParamLayout(version);
    return layout.empty() ? -1 : static_cast<int>(layout.size()) + 1;
}

// Old layouts below version 6 had one parameter before "Num Points".
int QZ_Nurbs::ParamVersionConvert(int version, int index)
{
    return version < kFirstLayoutWithoutLeadingInt ? index - 1 : index;
}

void QZ_Nurbs::ParamPostLoad(int, int, Param*) {}
