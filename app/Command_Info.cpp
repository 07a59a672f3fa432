#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "DisplayText.h"
#include "NumberText.h"
#include "ObjectAccess.h"

#include <memory>
#include <string>
#include <vector>

namespace {
struct InfoOptions
{
    std::string project;
    bool json = false;
};

// A type outside the cases gives null, so the parameter still appears under its name. The text
// form below has the same cases and has to be extended together with this one.
nlohmann::ordered_json ParamValueJson(const Param& param)
{
    switch (param.Type()) {
    case ParamType::Int:
        return param.GetInt();
    case ParamType::Double:
        return param.GetDouble();
    case ParamType::Color: {
        const Color c = param.GetColor(&globalCore.currentContext);
        return nlohmann::ordered_json::array({c.r, c.g, c.b});
    }
    }
    return nullptr;
}

std::string ParamValueText(const Param& param)
{
    switch (param.Type()) {
    case ParamType::Int:
        return std::to_string(param.GetInt());
    case ParamType::Double:
        return NumberText(param.GetDouble());
    case ParamType::Color: {
        const Color c = param.GetColor(&globalCore.currentContext);
        return NumberText(c.r) + " " + NumberText(c.g) + " " + NumberText(c.b);
    }
    }
    return "";
}

// Everything info shows about one object, as JSON; the text form is printed from it.
nlohmann::ordered_json ObjectJson(PreviewObject& object, const std::string& projectPath,
                                  std::size_t index)
{
    // Reading the block doubles as the test that the object is a path. The block supplies the
    // count and the closed flag, while the coordinates are asked from the object.
    PathBlock block;
    if (!ReadPathBlock(object, block))
        Fail(projectPath + ": object " + std::to_string(index) + " (class " + object.ClassName() +
             ") does not store a path");
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (unsigned i = 0; i < block.count; ++i) {
        const int k = static_cast<int>(i);
        points.push_back(VectorJson(object.GetGlobalPoint(k)));
        GlobalPointInfo info{};
        object.GetGlobalPointInfo(k, info);
        records.push_back({{"parameter", info.parameter},
                           {"length", info.length},
                           {"tangent", VectorJson(info.tangent)},
                           {"bend", VectorJson(info.bend)}});
    }
    // The 4 by 4 matrix is stored flat, row after row, and PrintObject relies on this when it
    // reads element r * 4 + c: row 1, column 2 is entry 6.
    nlohmann::ordered_json transform = nlohmann::ordered_json::array();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transform.push_back(object.Transform().m[r][c]);
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    // Empty parameter slots are skipped. Entries are keyed by name, so a repeated name would keep
    // the value of the later parameter.
    for (int i = 0; i < object.NumParams(); ++i)
        if (const Param* param = object.GetParam(i))
            parameters[param->name] = ParamValueJson(*param);
    // The ordered JSON type keeps the keys as they are listed here, so this order is the one seen
    // in the output.
    return {{"class", object.ClassName()},    {"name", object.Name()},  {"closed", block.closed},
            {"num_points", block.count},      {"points", points},       {"records", records},
            {"length", object.CurveLength()}, {"transform", transform}, {"parameters", parameters}};
}

// Expects an array of at least three numbers, as VectorJson makes for points, tangents and bends.
std::string Triple(const nlohmann::ordered_json& v)
{
    return NumberText(v[0].get<double>()) + " " + NumberText(v[1].get<double>()) + " " +
           NumberText(v[2].get<double>());
}

void PrintObject(PreviewObject& object, const nlohmann::ordered_json& o, std::size_t index,
                 std::ostream& out)
{
    out << "object " << index << ": " << VisibleText(o["class"].get<std::string>()) << " \""
        << VisibleText(o["name"].get<std::string>()) << "\", "
        << (o["closed"].get<bool>() ? "closed" : "open") << ", " << o["num_points"].get<unsigned>()
        << " points, length " << NumberText(o["length"].get<double>()) << "\n";
    out << "  transform (row by row):\n";
    for (int r = 0; r < 4; ++r) {
        out << "   ";
        for (int c = 0; c < 4; ++c)
            out << " " << NumberText(o["transform"][r * 4 + c].get<double>());
        out << "\n";
    }
    out << "  points (object space) with parameter, length, tangent, bend:\n";
    for (std::size_t i = 0; i < o["points"].size(); ++i) {
        const nlohmann::ordered_json& record = o["records"][i];
        out << "    " << i << ": " << Triple(o["points"][i]) << "  parameter "
            << NumberText(record["parameter"].get<double>()) << "  length "
            << NumberText(record["length"].get<double>()) << "  tangent "
            << Triple(record["tangent"]) << "  bend " << Triple(record["bend"]) << "\n";
    }
    out << "  parameters:\n";
    for (int i = 0; i < object.NumParams(); ++i)
        if (const Param* param = object.GetParam(i))
            out << "    " << param->name << " = " << ParamValueText(*param) << "\n";
}

void RunInfo(const InfoOptions& options, const std::string& modulePath, std::ostream& out)
{
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    const std::vector<PreviewObject*>& list = session.Objects();
    if (options.json) {
        nlohmann::ordered_json objects = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < list.size(); ++i)
            objects.push_back(ObjectJson(*list[i], options.project, i));
        RequireFiniteNumbers(objects, options.project);
        out << JsonText({{"objects", objects}});
        return;
    }
    // The text is printed from each object's JSON, made twice and never kept: once for all the
    // checks (which fail as on the whole list, the first object that is no path before any number
    // that is not finite), once to print. Kept for all objects, the JSON and the text of a
    // project of a thousand 64-point paths would take some 65 MB beside the paths themselves.
    bool finite = true;
    std::string where;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string inside;
        if (FindNonFinite(ObjectJson(*list[i], options.project, i), inside) && finite) {
            finite = false;
            where = inside.empty() ? std::to_string(i) : std::to_string(i) + "/" + inside;
        }
    }
    if (!finite)
        FailNonFinite(options.project, where);
    out << VisibleText(options.project) << ": " << list.size() << " object"
        << (list.size() == 1 ? "" : "s") << "\n";
    for (std::size_t i = 0; i < list.size(); ++i)
        PrintObject(*list[i], ObjectJson(*list[i], options.project, i), i, out);
}
} // namespace

void AddInfoCommand(CLI::App& app, const CommandSetup& setup)
{
    auto info = std::make_shared<InfoOptions>();
    CLI::App* command = app.add_subcommand("info", "every object of a project");
    AddProjectArgument(*command, info->project);
    command->add_flag("--json", info->json, "print JSON");
    command->callback([info, &setup] {
        setup.run = [info, &setup](std::ostream& o) { RunInfo(*info, setup.modulePath, o); };
    });
}
