#include "QZ_NurbsPlug.h"

#include "QZ_Nurbs.h"

#include <new>

namespace {
// Identity of the class this factory makes; the objects answer the same values.
constexpr unsigned kUniqueID = 0x80000113u;
constexpr OTYPE kObjectType = 25;
constexpr unsigned kObjectTypeFamily = 16;
constexpr char kClassWord[] = "QZ_Nurbs";
} // namespace

unsigned QZ_NurbsPlug::UniqueID()
{
    return kUniqueID;
}

OTYPE QZ_NurbsPlug::Type()
{
    return kObjectType;
}

unsigned QZ_NurbsPlug::ObjectTypeFamily()
{
    return kObjectTypeFamily;
}

Plugged* QZ_NurbsPlug::Create()
{
    return new (std::nothrow) QZ_Nurbs(); // null when memory is short; a throwing
} // constructor still frees the block

std::string QZ_NurbsPlug::Description()
{
    return kClassWord;
}
