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
    project.WriteBytes(kProjectSignature, sizeof kProjectSignature);
    project << kProjectFormatVersion;
    project << 1u;
    project << static_cast<unsigned>(record.Bytes().size());
    project.WriteBytes(record.Bytes().data(), record.Bytes().size());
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
    block.count = static_cast<unsigned>(points.size());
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

    PreviewObject& object = *session.Objects().back();
    PathBlock check;
    if (!ReadPathBlock(object, check) || check.points != points || check.closed != closed ||
        !object.Valid())
        Fail(sourceName + ": the loaded path object does not hold the points");
    RequireFiniteCurve(object, session.Objects().size() - 1, sourceName);
    return object;
}

void RunNew(const NewOptions& options, const std::string& modulePath, std::ostream& out)
{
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
