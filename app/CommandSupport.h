#pragma once

#include "Commands.h"
#include "HostSession.h"
#include "VexaTypes.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

// Pieces every subcommand uses.

// Loads the module into the session; throws a CommandError with the loader's message.
void LoadModuleOrFail(HostSession& session, const std::string& modulePath);
// Loads the module, then the project file; throws a CommandError naming the file, also when an
// object's path has no finite length (RequireFiniteCurve).
void OpenProjectOrFail(HostSession& session, const std::string& modulePath,
                       const std::string& projectPath);
// The object at index that holds a curve; throws naming the project otherwise.
PreviewObject& RequireCurveObject(const HostSession& session, std::size_t index,
                                  const std::string& projectPath);

// Throws naming file and the object when the object's curve has no finite length: its
// coordinates, though finite, are too large for the curve to be computed.
void RequireFiniteCurve(PreviewObject& object, std::size_t index, const std::string& file);
// Throws naming file when any number of an answer is infinite or NaN, so that no command prints
// one (JSON would show null, text nan).
void RequireFiniteNumbers(const nlohmann::ordered_json& answer, const std::string& file);
// Its two steps: where the first number that is not finite sits in answer ("objects/0/length",
// empty for answer itself), or false; and the error that names it.
bool FindNonFinite(const nlohmann::ordered_json& answer, std::string& where);
[[noreturn]] void FailNonFinite(const std::string& file, const std::string& where);

nlohmann::ordered_json VectorJson(const Vec3d& v);
// One answer of the path at a distance or a parameter, as at and path print it.
struct CurveSample
{
    double s = 0.0; // distance from the start, scene units
    double t = 0.0; // curve parameter
    Vec3d point;
    Vec3d tangent;
    Vec3d bend;
};
// s (when withDistance), t, point, tangent, bend.
nlohmann::ordered_json SampleJson(const CurveSample& c, bool withDistance);
// JSON text as the program prints it: two-space indent, a final line feed. Doubles are in the
// shortest form that reads back to the same value; strings are valid UTF-8, ill-formed bytes
// written as U+FFFD.
std::string JsonText(const nlohmann::ordered_json& document);
// Refuses (a usage error, exit 2) an output path that is the same regular file as any of the
// inputs, however spelled (a link, "./"), before anything is read or written: the input stays.
// "-", devices, FIFOs and new files are never an input's file.
void RequireOutputApartFromInputs(const std::string& output,
                                  const std::vector<std::string>& inputs);
// The inputs of a command that reads one file and the elevation rasters of --terrain.
std::vector<std::string> InputAndTerrain(const std::string& input,
                                         const std::vector<std::string>& terrain);
// Writes text to path through an OutputFile ("-" is standard output; throws naming the path), or
// to out when path is empty.
void WriteOutput(const std::string& path, const std::string& text, std::ostream& out);

// A new object of the module's class through points (object space, identity transform), made
// the way the host stores and loads objects; owned by the session. Throws naming sourceName.
PreviewObject& MakePathObject(HostSession& session, const std::string& modulePath,
                              const std::vector<Vec3d>& points, bool closed,
                              const std::string& sourceName);
// The distances along the path of the samples of qzhost path (--count or --step of options),
// over one lap without its end when loop; throws naming the project when a step gives too many.
std::vector<double> SampleDistances(const PathOptions& options, double length, bool loop);
