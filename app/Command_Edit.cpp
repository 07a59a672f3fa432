#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "OutputFile.h"

// The edits reach the object as the host's parameter panel sends them, one parameter at a time
// with an Update for it, in the order the options are listed: point count, flip, selection,
// offset, drop.
void RunEdit(const EditOptions& options, const std::string& modulePath, std::ostream& out)
{
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    PreviewObject& object = RequireCurveObject(session, options.object, options.project);

    if (options.numPoints)
        SetIntParam(object, "Num Points", *options.numPoints);
    if (options.flip)
        SetIntParam(object, "Flip Direction !", 1);
    if (options.selectLow) {
        const int count = RequireParam(object, "Num Points").GetInt();
        if (*options.selectHigh >= count)
            Fail(options.project + ": selection " + std::to_string(*options.selectLow) + ":" +
                 std::to_string(*options.selectHigh) + " goes beyond the last point, " +
                 std::to_string(count - 1));
        SetSelectRange(object, *options.selectLow, *options.selectHigh);
    }
    if (options.offset)
        SetDoubleParam(object, "Ground Offset", *options.offset);
    if (options.drop)
        SetIntParam(object, "Drop to ground !", 1);

    std::string error;
    if (!session.SaveProject(options.output, error))
        Fail(error);
    if (OutputFile::IsStandardOutputPath(options.output))
        return;
    out << "wrote " << options.output << ": " << RequireParam(object, "Num Points").GetInt()
        << " points, length " << NumberText(object.CurveLength()) << "\n";
}
