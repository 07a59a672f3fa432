#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "OutputFile.h"
#include "PointsFile.h"
#include "ProjectFile.h"
#include "SP_NurbsCurve.h"

#include <memory>

namespace {
struct NewOptions
{
    std::string pointsPath;
    bool closed = false;
    std::string output;
};

// A project of one object record, as the host's project file lays it out: the record holds the
// class identifier, the current parameter version and values, the base data and the object's
// block. The parameter values and base data are those of templateObject, a fresh object of the
// class (its name and the identity transform).
std::vector<std::uint8_t> OneObjectProject(PreviewObject& templateObject, const PathBlock& block)
{
    VexaMemoryOutputStream record;
    record << templateObject.UniqueID();
    record << templateObject.ParamVersion();
    record << templateObject.NumParams();
    for (int i = 0; i < templateObject.NumParams(); ++i)
        templateObject.GetParam(i)->SaveValue(record);
    templateObject.PreviewObject::Save(record);
    WritePathBlock(record, block);

    VexaMemoryOutputStream project;
    WriteProjectHeader(project, 1);
    WriteProjectRecord(project, record.Bytes()); // 64 points: far below the largest record
    return project.Bytes();
}
} // namespace

// The host writes the object's record itself, with "Num Points" equal to the point count (the
// update after loading would otherwise resample the path to the default count), and loads it
// back through the project loader like any stored object.
PreviewObject& MakePathObject(HostSession& session, const std::string& modulePath,
                              const std::vector<Vec3d>& points, bool closed,
                              const std::string& sourceName)
{
    PathBlock block;
    block.count = static_cast<std::uint32_t>(points.size());
    block.closed = closed;
    block.points = points;
    std::vector<std::uint8_t> bytes;
    {
        std::unique_ptr<Plugged> made(globalCore.CreateObject(session.FirstClass()));
        auto* templateObject = dynamic_cast<PreviewObject*>(made.get());
        if (templateObject == nullptr)
            Fail(modulePath + ": the module's factory made no path object");
        RequireParam(*templateObject, "Num Points")
            .SetInt(static_cast<int>(points.size()), &globalCore.currentContext);
        bytes = OneObjectProject(*templateObject, block);
    }
    // The record is the host's own, so a refusal can only be the points': finite, but too large
    // for a curve through them to be computed.
    std::string error;
    if (!session.LoadProjectBytes(bytes, sourceName, error))
        Fail(sourceName + ": the path object refused these points; their coordinates are " +
             "too large for a curve through them to be computed");

    // Checked through the host interface: the count the object adopted and every point as it
    // answers it. The closed flag needs no check: the object keeps it for 3 points or more, and
    // fewer are refused above.
    PreviewObject& object = *session.Objects().back();
    bool holdsPoints = object.Valid() && RequireParam(object, "Num Points").GetInt() ==
                                             static_cast<int>(points.size());
    for (std::size_t i = 0; holdsPoints && i < points.size(); ++i)
        holdsPoints = object.GetGlobalPoint(static_cast<int>(i)) == points[i];
    if (!holdsPoints)
        Fail(sourceName + ": the loaded path object does not hold the points");
    RequireFiniteCurve(object, session.Objects().size() - 1, sourceName);
    return object;
}

namespace {
void RunNew(const NewOptions& options, const std::string& modulePath, std::ostream& out)
{
    RequireOutputApartFromInputs(options.output, {options.pointsPath});
    std::vector<Vec3d> points;
    std::string error;
    if (!ReadPointsFile(options.pointsPath, points, error))
        Fail(error);
    // The command line was right and the file decides: a failure (exit 1), not a usage fault.
    if (options.closed && points.size() < kMinLoopPoints)
        Fail(options.pointsPath + ": a closed path needs at least " +
             std::to_string(kMinLoopPoints) + " points, the file has " +
             std::to_string(points.size()));

    HostSession session;
    LoadModuleOrFail(session, modulePath);
    PreviewObject& object =
        MakePathObject(session, modulePath, points, options.closed, options.pointsPath);
    if (!session.SaveProject(options.output, error))
        Fail(error);
    if (OutputFile::IsStandardOutputPath(options.output))
        return;
    out << "wrote " << options.output << ": one " << (options.closed ? "closed" : "open")
        << " path of " << points.size() << " points, length " << NumberText(object.CurveLength())
        << "\n";
}
} // namespace

void AddNewCommand(CLI::App& app, const CommandSetup& setup)
{
    auto made = std::make_shared<NewOptions>();
    CLI::App* command =
        app.add_subcommand("new", "a project with one path object through the points of a file");
    command->add_option("--points", made->pointsPath, "text file, one \"x y z\" per line")
        ->required()
        ->type_name("FILE");
    command->add_flag("--closed", made->closed,
                      "make a closed path: a loop through every point and back to the first, "
                      "3 points or more");
    command->add_option("-o,--output", made->output, "project file to write")
        ->required()
        ->type_name("PROJECT");
    command->callback([made, &setup] {
        setup.run = [made, &setup](std::ostream& o) { RunNew(*made, setup.modulePath, o); };
    });
}
