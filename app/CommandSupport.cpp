#include "CommandSupport.h"

#include "CommandError.h"
#include "FileSystem.h"
#include "OutputFile.h"

#include <cmath>

void LoadModuleOrFail(HostSession& session, const std::string& modulePath)
{
    std::string error;
    if (!session.LoadModule(modulePath, error))
        Fail(error);
}

void OpenProjectOrFail(HostSession& session, const std::string& modulePath,
                       const std::string& projectPath)
{
    LoadModuleOrFail(session, modulePath);
    std::string error;
    if (!session.LoadProject(projectPath, error))
        Fail(error);
    // Objects without a curve are skipped, not rejected, but still count in i, so the reported
    // index is the object's position in the session.
    for (std::size_t i = 0; i < session.Objects().size(); ++i)
        if (session.Objects()[i]->Valid())
            RequireFiniteCurve(*session.Objects()[i], i, projectPath);
}

void RequireFiniteCurve(PreviewObject& object, std::size_t index, const std::string& file)
{
    if (!std::isfinite(object.CurveLength()))
        Fail(file + ": object " + std::to_string(index) + " (\"" + object.Name() +
             "\"): the path has no finite length; its coordinates are too large for its curve "
             "to be computed");
}

// Where the first number that is not finite sits in answer ("objects/0/length"), or false.
bool FindNonFinite(const nlohmann::ordered_json& answer, std::string& where)
{
    // Only floating-point leaves can be infinite or NaN; integers, strings, booleans and null fall
    // through to false.
    if (answer.is_number_float()) {
        if (std::isfinite(answer.get<double>()))
            return false;
        where.clear();
        return true;
    }
    if (!answer.is_structured())
        return false;
    std::size_t position = 0;
    for (auto item = answer.begin(); item != answer.end(); ++item, ++position) {
        if (!FindNonFinite(item.value(), where))
            continue;
        // The path grows from the leaf outwards as the recursion returns: "length", then
        // "0/length", then "objects/0/length". Array elements have no key, so their position
        // stands in.
        const std::string key = answer.is_object() ? item.key() : std::to_string(position);
        where = where.empty() ? key : key + "/" + where;
        return true;
    }
    return false;
}

void FailNonFinite(const std::string& file, const std::string& where)
{
    Fail(file + ": the path gives no finite answer (" + where +
         " is not a finite number); its coordinates are too large for its curve to be computed");
}

void RequireFiniteNumbers(const nlohmann::ordered_json& answer, const std::string& file)
{
    std::string where;
    if (FindNonFinite(answer, where))
        FailNonFinite(file, where);
}

PreviewObject& RequireCurveObject(const HostSession& session, std::size_t index,
                                  const std::string& projectPath)
{
    std::string error;
    PreviewObject* object = session.ObjectAt(index, projectPath, error);
    if (object == nullptr)
        Fail(error);
    // An object can exist at the index yet hold no curve, which needs its own message.
    if (!object->Valid())
        Fail(projectPath + ": object " + std::to_string(index) + " (\"" + object->Name() +
             "\") has no curve");
    return *object;
}

nlohmann::ordered_json VectorJson(const Vec3d& v)
{
    return nlohmann::ordered_json::array({v.x, v.y, v.z});
}

std::string JsonText(const nlohmann::ordered_json& document)
{
    // Names are stored as they came: bytes that are no UTF-8 are printed as U+FFFD rather than
    // failing the whole answer; control characters are escaped as JSON escapes them.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void RequireOutputApartFromInputs(const std::string& output, const std::vector<std::string>& inputs)
{
    if (output.empty() || OutputFile::IsStandardOutputPath(output) ||
        platform::KindOf(output) != platform::PathKind::Regular)
        return;
    for (const std::string& input : inputs)
        if (platform::SameFile(output, input))
            FailUsage(output + ": is the input file " + input +
                      "; writing it would destroy the input (choose another output)");
}

std::vector<std::string> InputAndTerrain(const std::string& input,
                                         const std::vector<std::string>& terrain)
{
    std::vector<std::string> inputs(terrain);
    inputs.push_back(input);
    return inputs;
}

void WriteOutput(const std::string& path, const std::string& text, std::ostream& out)
{
    if (path.empty()) {
        out << text;
        return;
    }
    std::string error;
    if (!WriteOutputFile(path, text, error))
        Fail(error);
}

nlohmann::ordered_json SampleJson(const CurveSample& c, bool withDistance)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    if (withDistance)
        j["s"] = c.s;
    j["t"] = c.t;
    j["point"] = VectorJson(c.point);
    j["tangent"] = VectorJson(c.tangent);
    j["bend"] = VectorJson(c.bend);
    return j;
}
