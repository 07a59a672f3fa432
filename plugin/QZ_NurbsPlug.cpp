#include "QZ_NurbsPlug.h"

#include "AllocationHook.h"
#include "QZ_Nurbs.h"

#include <new>

// The factory answers with the identity of the class it makes.
unsigned QZ_NurbsPlug::UniqueID()
{
    return QZ_Nurbs::kUniqueID;
}

OTYPE QZ_NurbsPlug::Type()
{
    return QZ_Nurbs::kObjectType;
}

unsigned QZ_NurbsPlug::ObjectTypeFamily()
{
    return QZ_Nurbs::kObjectTypeFamily;
}

Plugged* QZ_NurbsPlug::Create()
{
    return NewOrNull<QZ_Nurbs>(); // null when memory is short; a throwing
} // constructor still frees the block

std::string QZ_NurbsPlug::Description()
{
    return QZ_Nurbs::kClassWord;
}
