#pragma once

#include "QZ_Nurbs.h"
#include "VexaTypes.h"

#include <vector>

// The path object's nine parameters as values, in their index order (the order of the current
// stored layout): what the constructor makes, what the host's panel shows and what an old stored
// layout falls back to. The host finds them by name; the indices are QZ_Nurbs::k…Param.

enum class PathParamKind { Int, Double, Color };

// Host editor kinds the parameter panel understands.
constexpr int kEditorIndex = 0;   // a point index
constexpr int kEditorColor = 2;   // a colour swatch
constexpr int kEditorValue = 11;  // a plain number (the host default)
constexpr int kEditorButton = 12; // a one-shot button that returns to 0

constexpr int kNoGroup = -1;  // the host's default
constexpr int kDropGroup = 0; // the parameters the drop to the ground uses; also sub-plug 0
constexpr int kPathParamCount = 9;
constexpr int kLowestPointCount = static_cast<int>(QZ_Nurbs::kMinPoints);
constexpr int kHighestPointCount = static_cast<int>(QZ_Nurbs::kMaxPoints);
constexpr int kMaxPointIndex = kHighestPointCount - 1;
constexpr double kNoSelection = -1.0; // below the index range: the first Update fixes it

struct PathParamRow
{
    const char* name;
    PathParamKind kind;
    int editorKind;
    int evalFlag;  // 1: evaluated at a context (the host may attach the terrain height)
    int group;     // kNoGroup or kDropGroup
    int indexFlag; // 1: the value is a point index
    bool ranged;   // an integer range low … high applies
    int low;
    int high;
    double number; // default of an Int or Double parameter
    Color color;   // default of a Color parameter
};

inline const PathParamRow kPathParams[kPathParamCount] = {
    {"Num Points", PathParamKind::Int, kEditorValue, 0, kNoGroup, 0, true, kLowestPointCount,
     kHighestPointCount, 4.0, Color()},
    {"Flip Direction !", PathParamKind::Int, kEditorButton, 0, kNoGroup, 0, false, 0, 0, 0.0,
     Color()},
    {"Curve Color", PathParamKind::Color, kEditorColor, 0, kNoGroup, 0, false, 0, 0, 0.0,
     Color(1.0, 0.0, 0.0)},
    {"Points Color", PathParamKind::Color, kEditorColor, 0, kNoGroup, 0, false, 0, 0, 0.0,
     Color(0.5, 0.5, 0.5)},
    {"Drop to ground !", PathParamKind::Int, kEditorButton, 0, kDropGroup, 0, false, 0, 0, 0.0,
     Color()},
    {"Ground Offset", PathParamKind::Double, kEditorValue, 0, kDropGroup, 0, false, 0, 0, 0.0,
     Color()},
    {"Select Range Low", PathParamKind::Int, kEditorIndex, 0, kDropGroup, 1, true, 0,
     kMaxPointIndex, kNoSelection, Color()},
    {"Select Range High", PathParamKind::Int, kEditorIndex, 0, kDropGroup, 1, true, 0,
     kMaxPointIndex, kNoSelection, Color()},
    {"Ground Reference", PathParamKind::Double, kEditorValue, 1, kDropGroup, 0, false, 0, 0, 0.0,
     Color()},
};

constexpr int kCurrentParamVersion = 7; // the nine parameters in index order
// Marks a stored integer of an old layout that has no successor: read and thrown away.
constexpr int kDiscardedParam = -1;

// The stored order of an older parameter version (1 to 6): a parameter index per value, or
// kDiscardedParam. Empty for any other version. The object reads old files with it and the
// fuzz seeds write them with it; the stored-form tests keep their own statement of the bytes.
std::vector<int> OldParamLayout(int version);
