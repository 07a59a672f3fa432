#include "CommandSupport.h"

#include "CommandError.h"
#include "OutputFile.h"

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
}

PreviewObject& RequireCurveObject(const HostSession& session, std::size_t index,
                                  const std::string& projectPath)
{
    std::string error;
    PreviewObject* object = session.ObjectAt(index, projectPath, error);
    if (object == nullptr)
        Fail(error);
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
    return document.dump(2) + "\n";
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
