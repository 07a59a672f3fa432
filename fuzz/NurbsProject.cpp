#include "NurbsProject.h"

#include "PathBlock.h"
#include "ProjectFile.h"
#include "QZ_NurbsParams.h"

#include <limits>
#include <new>
#include <utility>

namespace fuzzsupport {
namespace {
constexpr int kMatrixSize = 4; // the transform is stored as 4 x 4 doubles, row by row

// The member's type selects the stream operator and so the stored size; changing a type in
// NurbsParams changes the file layout. An unknown index writes nothing, which would shift every
// later value.
void WriteParam(VexaOutputStream& s, const NurbsParams& p, int index)
{
    switch (index) {
    case QZ_Nurbs::kNumPointsParam:
        s << p.numPoints;
        break;
    case QZ_Nurbs::kFlipParam:
        s << p.flip;
        break;
    case QZ_Nurbs::kCurveColorParam:
        s << p.curveColor;
        break;
    case QZ_Nurbs::kPointsColorParam:
        s << p.pointsColor;
        break;
    case QZ_Nurbs::kDropParam:
        s << p.drop;
        break;
    case QZ_Nurbs::kGroundOffsetParam:
        s << p.groundOffset;
        break;
    case QZ_Nurbs::kSelectLowParam:
        s << p.selectLow;
        break;
    case QZ_Nurbs::kSelectHighParam:
        s << p.selectHigh;
        break;
    case QZ_Nurbs::kGroundReferenceParam:
        s << p.groundReference;
        break;
    default:
        break;
    }
}

class NurbsFactory : public Plugin
{
public:
    unsigned UniqueID() override { return kNurbsClassId; }
    Plugged* Create() override { return new (std::nothrow) QZ_Nurbs(); }
};
} // namespace

void RegisterNurbsFactory()
{
    globalCore.RegisterFactory(new NurbsFactory());
}

NurbsData NurbsData::WithPoints(const std::vector<Vec3d>& points, bool closed)
{
    NurbsData data;
    data.count = static_cast<std::uint32_t>(points.size());
    data.closed = closed;
    data.points = points;
    return data;
}

std::vector<std::uint8_t> NurbsData::Bytes() const
{
    VexaMemoryOutputStream s;
    s << name;
    for (int r = 0; r < kMatrixSize; ++r)
        for (int c = 0; c < kMatrixSize; ++c)
            s << transform.m[r][c];
    PathBlock block;
    block.count = count;
    block.closed = closed;
    block.storedVector = storedVector;
    block.points = points;
    WritePathBlock(s, block);
    return s.Bytes();
}

bool NurbsData::Parse(const std::vector<std::uint8_t>& bytes, NurbsData& data)
{
    VexaInputStream s(bytes);
    NurbsData read;
    s >> read.name;
    for (int r = 0; r < kMatrixSize; ++r)
        for (int c = 0; c < kMatrixSize; ++c)
            s >> read.transform.m[r][c];
    PathBlock block;
    if (s.Failed() || !ReadPathBlock(s, block, std::numeric_limits<std::uint32_t>::max()) ||
        s.Remaining() != 0)
        return false;
    read.count = block.count;
    read.closed = block.closed;
    read.storedVector = block.storedVector;
    read.points = std::move(block.points);
    data = read;
    return true;
}

void NurbsParams::Write(VexaOutputStream& s, int version, int discarded) const
{
    const std::vector<int> layout = OldParamLayout(version);
    if (layout.empty()) {
        for (int i = 0; i < kPathParamCount; ++i)
            WriteParam(s, *this, i);
        return;
    }
    for (const int index : layout) {
        if (index == kDiscardedParam)
            s << discarded;
        else
            WriteParam(s, *this, index);
    }
}

int OldLayoutParamCount(int version)
{
    const std::vector<int> layout = OldParamLayout(version);
    return layout.empty() ? -1 : static_cast<int>(layout.size()) + 1;
}

std::vector<std::uint8_t> NurbsRecord::Bytes() const
{
    int count = paramCount;
    if (count < 0)
        count = OldLayoutParamCount(version) >= 0 ? OldLayoutParamCount(version) : kPathParamCount;
    VexaMemoryOutputStream s;
    s << classId << version << count;
    params.Write(s, version, discarded);
    s.WriteBytes(objectData.data(), objectData.size());
    return s.Bytes();
}

std::vector<std::uint8_t> ProjectBytes(const std::vector<NurbsRecord>& records)
{
    VexaMemoryOutputStream s;
    WriteProjectHeader(s, static_cast<unsigned>(records.size()));
    for (const NurbsRecord& record : records)
        WriteProjectRecord(s, record.Bytes());
    return s.Bytes();
}

std::vector<std::uint8_t> SavedProject(const std::vector<Plugged*>& objects)
{
    VexaMemoryOutputStream s;
    if (!SaveProjectToStream(s, objects, nullptr))
        return {};
    return s.Bytes();
}

std::vector<std::uint8_t> SavedObjectData(QZ_Nurbs& object)
{
    VexaMemoryOutputStream s;
    object.Save(s);
    return s.Bytes();
}

// A field not copied here would silently keep its NurbsParams default.
NurbsParams ParamsOf(QZ_Nurbs& object)
{
    NurbsParams p;
    p.numPoints = object.GetParam(QZ_Nurbs::kNumPointsParam)->GetInt();
    p.flip = object.GetParam(QZ_Nurbs::kFlipParam)->GetInt();
    p.curveColor = object.GetParam(QZ_Nurbs::kCurveColorParam)->GetColor(nullptr);
    p.pointsColor = object.GetParam(QZ_Nurbs::kPointsColorParam)->GetColor(nullptr);
    p.drop = object.GetParam(QZ_Nurbs::kDropParam)->GetInt();
    p.groundOffset = object.GetParam(QZ_Nurbs::kGroundOffsetParam)->GetDouble();
    p.selectLow = object.GetParam(QZ_Nurbs::kSelectLowParam)->GetInt();
    p.selectHigh = object.GetParam(QZ_Nurbs::kSelectHighParam)->GetInt();
    p.groundReference = object.GetParam(QZ_Nurbs::kGroundReferenceParam)->GetDouble();
    return p;
}

std::unique_ptr<QZ_Nurbs> LoadedObject(const NurbsParams& params,
                                       const std::vector<std::uint8_t>& objectData)
{
    auto object = std::make_unique<QZ_Nurbs>();
    VexaMemoryOutputStream values;
    params.Write(values, kCurrentLayout, 0);
    VexaInputStream valueStream(values.Bytes());
    for (int i = 0; i < object->NumParams(); ++i)
        object->GetParam(i)->LoadValue(valueStream);
    VexaInputStream block(objectData);
    // On refusal PostLoad is not run, and the unique_ptr frees the half-loaded object.
    if (object->Load(block) == 0)
        return nullptr;
    TList<Plugged*> objects;
    // The list gets a plain pointer; ownership stays with the unique_ptr that is returned.
    objects.Add(object.get());
    object->PostLoad(&objects);
    return object;
}

std::unique_ptr<QZ_Nurbs> ObjectThrough(const std::vector<Vec3d>& points, bool closed)
{
    NurbsParams params;
    // Without this, five points would be loaded beside the default "Num Points" of 4.
    params.numPoints = static_cast<int>(points.size());
    return LoadedObject(params, NurbsData::WithPoints(points, closed).Bytes());
}

} // namespace fuzzsupport
