#include "QZ_Nurbs.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr int kDone = 1;
constexpr int kNotDone = 0;

constexpr int kCurrentParamVersion = 7; // the nine parameters in index order, read by the host
constexpr int kFirstLayoutWithoutLeadingInt = 6; // versions below begin with a dropped integer
constexpr std::uint64_t kStoredPointBytes = 24;  // a Vec3d in the host stream: three doubles
// Most points a stored block may hold. Each point costs about 80 KB of sample tables, so this
// bounds what a small (possibly damaged) file can make the object allocate to about 85 MB, far
// beyond the 64 points a user can make.
constexpr std::uint32_t kMaxStoredPoints = 1024;

const Color kDefaultCurveColor(1.0, 0.0, 0.0);
const Color kDefaultPointsColor(0.5, 0.5, 0.5);

// The object's own block, read in full before anything of the object is touched.
struct StoredBlock
{
    std::uint32_t count = 0; // user points
    bool closed = false;
    Vec3d storedVector;
    std::vector<Vec3d> points; // object space, count entries
};

bool Finite(const Vec3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// False for a block that ends early, claims more points than the rest of the stream can hold or
// than kMaxStoredPoints (both checked before anything is allocated), or has a point that is not
// finite.
bool ReadBlock(VexaInputStream& s, StoredBlock& block)
{
    s >> block.count >> block.closed >> block.storedVector;
    if (s.Failed())
        return false;
    if (block.count > kMaxStoredPoints ||
        static_cast<std::uint64_t>(block.count) * kStoredPointBytes > s.Remaining())
        return false;
    block.points.resize(block.count);
    for (Vec3d& p : block.points) {
        s >> p;
        if (s.Failed() || !Finite(p))
            return false;
    }
    return true;
}

// A parameter of an old layout that has no successor: read into a temporary and thrown away.
bool DiscardInt(ParamObj* owner, VexaInputStream& s)
{
    SParam<int> discarded(owner, 0);
    return discarded.LoadValue(s);
}
} // namespace

int QZ_Nurbs::Save(VexaOutputStream& s)
{
    PreviewObject::Save(s);
    if (m_globalCurve) {
        s << static_cast<unsigned>(m_numPoints) << m_closed << m_storedVector;
        for (std::uint32_t i = 0; i < m_numPoints; ++i)
            s << GetGlobalPoint(static_cast<int>(i));
    } else {
        s << 0u << false << Vec3d(0.0, 0.0, 0.0);
    }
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

    StoredBlock block;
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

// Versions 1 to 5 begin with an integer that later layouts dropped; versions up to 6 have two
// more integers after "Num Points". Values are read into copies of the parameters and taken over
// only once the whole layout has been read, so a short stream changes nothing and answers 0.
// A version the object does not know (0 or less, 7 or more) reads nothing and answers 0.
int QZ_Nurbs::OldVersionParamLoad(int version, VexaInputStream& s)
{
    if (version <= 0 || version >= kCurrentParamVersion)
        return kNotDone;

    std::vector<std::pair<int, std::unique_ptr<Param>>> staged;
    bool complete = true;
    const auto read = [&](int index) {
        std::unique_ptr<Param> value(m_params[index]->Clone(this));
        complete = complete && value->LoadValue(s);
        staged.emplace_back(index, std::move(value));
    };

    if (version < kFirstLayoutWithoutLeadingInt)
        complete = DiscardInt(this, s);
    read(kNumPointsParam);
    if (version >= 2) {
        complete = complete && DiscardInt(this, s) && DiscardInt(this, s);
        if (version >= 3) {
            read(kFlipParam);
            read(kCurveColorParam);
            read(kPointsColorParam);
            if (version >= 4) {
                read(kDropParam);
                read(kGroundOffsetParam);
                read(kSelectLowParam);
                read(kSelectHighParam);
                if (version >= 5)
                    read(kGroundReferenceParam);
            }
        }
    }
    if (!complete)
        return kNotDone;

    for (const auto& [index, value] : staged)
        m_params[index]->CopyValueFrom(*value);

    // The parameters an old layout did not have get their defaults, falling through.
    FunContext* context = &globalCore.currentContext;
    if (version <= 2) {
        m_params[kFlipParam]->SetInt(0, context);
        m_params[kCurveColorParam]->SetColor(kDefaultCurveColor, context);
        m_params[kPointsColorParam]->SetColor(kDefaultPointsColor, context);
    }
    if (version <= 3) {
        m_params[kDropParam]->SetInt(0, context);
        m_params[kGroundOffsetParam]->SetDouble(0.0, context);
        m_params[kSelectLowParam]->SetInt(0, context);
        m_params[kSelectHighParam]->SetInt(0, context);
    }
    if (version <= 4)
        m_params[kGroundReferenceParam]->SetDouble(0.0, context);
    return kDone;
}

// One more than the values OldVersionParamLoad reads: the host's count for the old layout.
int QZ_Nurbs::OldVersionNumParams(int version)
{
    switch (version) {
    case 1:
        return 3;
    case 2:
        return 5;
    case 3:
        return 8;
    case 4:
        return 12;
    case 5:
        return 13;
    case 6:
        return 12;
    default:
        return -1;
    }
}

// Old layouts below version 6 had one parameter before "Num Points".
int QZ_Nurbs::ParamVersionConvert(int version, int index)
{
    return version < kFirstLayoutWithoutLeadingInt ? index - 1 : index;
}

void QZ_Nurbs::ParamPostLoad(int, int, Param*) {}
