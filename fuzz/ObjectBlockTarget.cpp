// Fuzz target: the curve object's own reading, without the host's checks around it. The input is
// a parameter version (4-byte little-endian int), the parameter values in that version's layout
// (the host reads the current layout, the object the older ones) and what Save writes: base data
// and block. They are read into a placed five-point object. Every refusal must leave the object
// exactly as it was; a version the object does not know must read nothing; what loads must
// answer every path query.

#include "NurbsProject.h"
#include "PathExercise.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<std::uint8_t> ParamBytes(QZ_Nurbs& object)
{
    VexaMemoryOutputStream s;
    for (int i = 0; i < object.NumParams(); ++i)
        object.GetParam(i)->SaveValue(s);
    return s.Bytes();
}

// A bent row, so that a refused load that touched the points would show.
std::unique_ptr<QZ_Nurbs> PlacedObject()
{
    return fuzzsupport::ObjectThrough({Vec3d(0.0, 0.0, 0.0), Vec3d(10.0, 5.0, 0.0),
                                       Vec3d(20.0, 0.0, 2.0), Vec3d(30.0, -5.0, 0.0),
                                       Vec3d(40.0, 0.0, 1.0)});
}

// The host's own reading of the current layout: each parameter reads its value in index order.
bool ReadCurrentLayout(QZ_Nurbs& object, VexaInputStream& s)
{
    for (int i = 0; i < object.NumParams(); ++i)
        if (!object.GetParam(i)->LoadValue(s))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (fuzzsupport::RegisterNurbsFactory(), true);
    Expect(registered);

    VexaInputStream s(data, size);
    int version = 0;
    s >> version;
    if (s.Failed())
        return 0;
    std::unique_ptr<QZ_Nurbs> object = PlacedObject();
    Expect(object != nullptr);

    if (version == fuzzsupport::kCurrentLayout) {
        if (!ReadCurrentLayout(*object, s))
            return 0;
    } else {
        const std::vector<std::uint8_t> paramsBefore = ParamBytes(*object);
        const std::size_t positionBefore = s.Position();
        const bool known = version >= 1 && version < fuzzsupport::kCurrentLayout;
        if (object->OldVersionParamLoad(version, s) == 0) {
            Expect(ParamBytes(*object) == paramsBefore);
            if (!known)
                Expect(s.Position() == positionBefore);
        } else {
            Expect(known);
        }
    }

    const std::vector<std::uint8_t> dataBefore = fuzzsupport::SavedObjectData(*object);
    const std::vector<std::uint8_t> paramsBefore = ParamBytes(*object);
    const bool validBefore = object->Valid();
    if (object->Load(s) == 0) {
        Expect(fuzzsupport::SavedObjectData(*object) == dataBefore);
        Expect(ParamBytes(*object) == paramsBefore);
        Expect(object->Valid() == validBefore);
        return 0;
    }
    TList<Plugged*> objects;
    objects.Add(object.get());
    object->PostLoad(&objects);
    fuzzsupport::ExercisePath(*object);
    return 0;
}
