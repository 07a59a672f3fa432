#include "WindowEntry.h"
#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "EditDocument.h"
#include "FlightPlayer.h"
#include "GroundRasters.h"
#include "InputScript.h"
#include "ViewerWindow.h"
#include "WholeFileReader.h"

namespace {
constexpr std::size_t kMaxScriptBytes = 16u << 20; // far above any session's events, one a line

void RunView(const ViewOptions& options, const std::string& modulePath, std::ostream&)
{
    std::vector<ScriptLine> script;
    if (!options.script.empty()) {
        std::string text;
        std::string error;
        if (!ReadWholeFile(options.script, "script", kMaxScriptBytes, text, error))
            Fail(error);
        if (!ParseScript(text, options.script, script, error))
            FailUsage(error);
    }

    HostSession session;
    LoadModuleOrFail(session, modulePath);
    const GroundRasters ground(options.terrain);
    EditDocument document(session);
    std::string openError;
    if (!options.project.empty() && !document.Open(options.project, openError))
        document.Select(EditDocument::kNoSelection);

    std::string error;
    {
        FlightPlayer player; // outlives the window, whose panel draws it
        ViewerWindow window(document);
        if (!window.Create(options.width, options.height, !options.script.empty(), error))
            Fail(error);
        window.AddPanelSection([&player](ViewerWindow& w) { player(w); });
        if (options.camera)
            window.PlaceCamera(options.camera->eye, options.camera->target, options.camera->fovY);
        // A project that cannot be read opens nothing; the window says why.
        if (!openError.empty())
            window.Report(openError);
        if (options.script.empty())
            window.Run();
        else if (!window.RunScript(script, options.script, error))
            Fail(error);
    }
}
} // namespace

ViewRunner WindowRunner()
{
    return RunView;
}
