#pragma once

#include "PathBlock.h"
#include "VexaCore.h"

#include <cstddef>
#include <string>
#include <vector>

// What the host reads from an object through its interface and its stored form.

// Reads the object's block (PathBlock.h) from its Save output, past the base data that
// PreviewObject::Save writes; false when the output is not such a block.
bool ReadPathBlock(PreviewObject& object, PathBlock& block);
// True when the object's stored block says closed: the path is a loop, its distances wrap.
bool IsLoop(PreviewObject& object);

// The index of the parameter with this name, or -1.
int FindParam(const ParamObj& object, const std::string& name);
// The parameter with this name; throws a CommandError naming the object when there is none.
Param& RequireParam(const ParamObj& object, const std::string& name);

// Parameter edits as the host's parameter panel sends them: the new value, then Update(index)
// with the core's current context.
void SetIntParam(ParamObj& object, const std::string& name, int value);
void SetDoubleParam(ParamObj& object, const std::string& name, double value);
// Sets "Select Range Low" and "Select Range High" (low <= high) in an order in which neither
// update pulls the other value along.
void SetSelectRange(ParamObj& object, int low, int high);

// Object space to world space and back, with the object's transform.
Vec3d ToWorld(const PreviewObject& object, const Vec3d& p);
Vec3d DirectionToWorld(const PreviewObject& object, const Vec3d& d);
Vec3d ToObject(const PreviewObject& object, const Vec3d& p);

// The user points of the object in world space, read with GetGlobalPoint; count from its block.
std::vector<Vec3d> WorldPoints(PreviewObject& object);
