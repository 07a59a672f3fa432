#include "ObjectAccess.h"

#include "CommandError.h"

#include <limits>

bool IsLoop(PreviewObject& object)
{
    PathBlock block;
    // An object whose block cannot be read counts as not closed.
    return ReadPathBlock(object, block) && block.closed;
}

bool ReadPathBlock(PreviewObject& object, PathBlock& block)
{
    VexaMemoryOutputStream base;
    object.PreviewObject::Save(base);
    VexaMemoryOutputStream whole;
    object.Save(whole);
    if (base.Failed() || whole.Failed() || whole.Bytes().size() < base.Bytes().size())
        return false;
    const std::vector<std::uint8_t>& bytes = whole.Bytes();
    const std::size_t offset = base.Bytes().size();
    VexaInputStream s(bytes.data() + offset, bytes.size() - offset);
    PathBlock read;
    if (!ReadPathBlock(s, read, std::numeric_limits<std::uint32_t>::max()) || s.Remaining() != 0)
        return false;
    block = std::move(read);
    return true;
}

int FindParam(const ParamObj& object, const std::string& name)
{
    for (int i = 0; i < object.NumParams(); ++i) {
        const Param* param = object.GetParam(i);
        if (param != nullptr && param->name == name)
            return i;
    }
    return -1;
}

Param& RequireParam(const ParamObj& object, const std::string& name)
{
    const int index = FindParam(object, name);
    if (index < 0)
        Fail("object \"" + object.Name() + "\" has no parameter \"" + name + "\"");
    return *object.GetParam(index);
}

void SetIntParam(ParamObj& object, const std::string& name, int value)
{
    Param& param = RequireParam(object, name);
    param.SetInt(value, &globalCore.currentContext);
    // Update takes an index, not a reference, hence the second lookup; it runs after the value is
    // stored.
    object.Update(FindParam(object, name), &globalCore.currentContext);
}

void SetDoubleParam(ParamObj& object, const std::string& name, double value)
{
    Param& param = RequireParam(object, name);
    param.SetDouble(value, &globalCore.currentContext);
    object.Update(FindParam(object, name), &globalCore.currentContext);
}

void SetSelectRange(ParamObj& object, int low, int high)
{
    // Each update keeps low <= high by moving the value just set; setting the bound that the
    // other one does not block first keeps both as asked.
    const int currentHigh = RequireParam(object, "Select Range High").GetInt();
    // Going from 2:5 to 8:10, a low of 8 would pass the current high of 5, so the high moves
    // first. Going from 8:10 to 2:5, the low moves first.
    if (low > currentHigh) {
        SetIntParam(object, "Select Range High", high);
        SetIntParam(object, "Select Range Low", low);
    } else {
        SetIntParam(object, "Select Range Low", low);
        SetIntParam(object, "Select Range High", high);
    }
}

Vec3d ToWorld(const PreviewObject& object, const Vec3d& p)
{
    return p * object.Transform();
}

Vec3d DirectionToWorld(const PreviewObject& object, const Vec3d& d)
{
    return d.DirectionApply(object.Transform());
}

Vec3d ToObject(const PreviewObject& object, const Vec3d& p)
{
    return p * object.InverseTransform();
}

std::vector<Vec3d> WorldPoints(PreviewObject& object)
{
    PathBlock block;
    std::vector<Vec3d> points;
    if (!ReadPathBlock(object, block))
        return points;
    // The block supplies just the count; positions come from the object itself, with indices from
    // 0.
    for (unsigned i = 0; i < block.count; ++i)
        points.push_back(ToWorld(object, object.GetGlobalPoint(static_cast<int>(i))));
    return points;
}
