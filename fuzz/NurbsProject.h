#pragma once

// Curve objects in project files, for the fuzz targets, their seed corpora and the robustness
// tests: an in-process factory for QZ_Nurbs (no module loading), objects made the way a host
// makes them from stored data, and one object's record laid out field by field as the project
// format describes it, so that single fields can be made wrong or written in an older layout.

#include "QZ_Nurbs.h"
#include "QZ_NurbsParams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fuzzsupport {

constexpr unsigned kNurbsClassId = QZ_Nurbs::kUniqueID; // the curve object's class identifier
constexpr int kCurrentLayout = kCurrentParamVersion;    // the parameter version the object writes

// Registers a factory that makes QZ_Nurbs objects with globalCore, replacing any earlier one.
void RegisterNurbsFactory();

// What the object's Save writes after its parameter values: the base data (name and transform)
// and the object's block. count is written as given, so it can disagree with points.
struct NurbsData
{
    std::string name = "path";
    Matrix transform;
    std::uint32_t count = 0;
    bool closed = false;
    Vec3d storedVector;
    std::vector<Vec3d> points; // object space

    static NurbsData WithPoints(const std::vector<Vec3d>& points, bool closed = false);
    std::vector<std::uint8_t> Bytes() const;
    // Reads what Bytes writes; false unless bytes hold exactly that (count points included).
    static bool Parse(const std::vector<std::uint8_t>& bytes, NurbsData& data);
};

// The nine parameter values in index order, with their names' meaning.
struct NurbsParams
{
    int numPoints = 4;                // "Num Points"
    int flip = 0;                     // "Flip Direction !"
    Color curveColor{1.0, 0.0, 0.0};  // "Curve Color"
    Color pointsColor{0.5, 0.5, 0.5}; // "Points Color"
    int drop = 0;                     // "Drop to ground !"
    double groundOffset = 0.0;        // "Ground Offset"
    int selectLow = 0;                // "Select Range Low"
    int selectHigh = 0;               // "Select Range High"
    double groundReference = 0.0;     // "Ground Reference"

    // The values in the stored order of a parameter version: 7 is the current layout, 1 to 6 the
    // older ones (the integers they dropped are written as discarded); any other version is
    // written in the current layout.
    void Write(VexaOutputStream& s, int version, int discarded) const;
};

// The number of values an older layout stores, plus one (the count the host records for it);
// -1 for a version that is not an older layout.
int OldLayoutParamCount(int version);

// One object record (the bytes after its length field).
struct NurbsRecord
{
    unsigned classId = kNurbsClassId;
    int version = kCurrentLayout;
    int paramCount = -1; // -1: the right count for version
    NurbsParams params;
    int discarded = 0; // value of the integers an old layout stores without successor
    std::vector<std::uint8_t> objectData; // NurbsData::Bytes() or an object's Save output

    std::vector<std::uint8_t> Bytes() const;
};

// A project file holding the records in order.
std::vector<std::uint8_t> ProjectBytes(const std::vector<NurbsRecord>& records);

// A project saved by the host from the objects (each a ParamObj); empty when the save fails.
std::vector<std::uint8_t> SavedProject(const std::vector<Plugged*>& objects);

// The base data and block that object's Save writes.
std::vector<std::uint8_t> SavedObjectData(QZ_Nurbs& object);

// The object's parameter values.
NurbsParams ParamsOf(QZ_Nurbs& object);

// An object brought to life from stored data as the host's loader does it: parameter values
// set, Load of objectData (what Save writes), then PostLoad. Null when Load refuses the data.
std::unique_ptr<QZ_Nurbs> LoadedObject(const NurbsParams& params,
                                       const std::vector<std::uint8_t>& objectData);

// LoadedObject with "Num Points" equal to the number of points (the state a saved object of
// that many points has).
std::unique_ptr<QZ_Nurbs> ObjectThrough(const std::vector<Vec3d>& points, bool closed = false);

} // namespace fuzzsupport
