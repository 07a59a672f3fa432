#include "HostSession.h"

#include "OutputFile.h"
#include "ProjectFile.h"

#include "DynamicModule.h"

#include <filesystem>
#include <system_error>

namespace {
constexpr char kModuleName[] = "QZ_Nurbs";  // the file name before the platform's suffix
constexpr char kModuleFolder[] = "modules"; // beside the executable's own folder in a build
constexpr int kMaxFactories = 64; // more than any module offers; guards a damaged NumPlugs

using VersionStringFunction = const char* (*)();
using NumPlugsFunction = int (*)();
using PluginFunction = Plugin* (*)(int);
} // namespace

HostSession::~HostSession()
{
    DeleteObjects();
    globalCore.ClearFactories();
    // Still null when LoadModule was not called or failed, since the handle is stored only after
    // every check has passed.
    if (m_module != nullptr)
        CloseModule(m_module);
}

bool HostSession::LoadModule(const std::string& path, std::string& error)
{
    // The session has room for one handle and one first class; a second load would overwrite the
    // handle that the destructor has to close.
    if (m_module != nullptr) {
        error = path + ": a module is already loaded";
        return false;
    }
    // With an error code the test returns false instead of throwing, so a path that cannot be
    // examined is also reported as not found.
    std::error_code code;
    if (!std::filesystem::exists(path, code)) {
        error = path + ": module not found";
        return false;
    }
    std::string loaderError;
    void* module = OpenModule(path, loaderError);
    if (module == nullptr) {
        error = path + ": cannot load module: " + loaderError;
        return false;
    }
    // The order is tied to the indices 1, 3 and 4 used below. All five names must resolve,
    // although only three are called.
    const char* const names[] = {"AboutString", "VersionString", "Version", "NumPlugs", "Plugin"};
    constexpr std::size_t kEntryPoints = sizeof names / sizeof names[0];
    void* entries[kEntryPoints] = {};
    for (std::size_t i = 0; i < kEntryPoints; ++i) {
        entries[i] = ModuleSymbol(module, names[i]);
        if (entries[i] == nullptr) {
            // Until m_module is set, nothing else owns the handle, so each failing return has to
            // close it.
            CloseModule(module);
            error = path + ": not a plug-in module: entry point " + names[i] + " missing";
            return false;
        }
    }
    const auto versionString = reinterpret_cast<VersionStringFunction>(entries[1]);
    const auto numPlugs = reinterpret_cast<NumPlugsFunction>(entries[3]);
    const auto plugin = reinterpret_cast<PluginFunction>(entries[4]);

    const int count = numPlugs();
    // Counts such as 0, -1 and 65 are refused before any factory is asked for; 1 to 64 pass.
    if (count < 1 || count > kMaxFactories) {
        CloseModule(module);
        error = path + ": the module offers " + std::to_string(count) + " factories";
        return false;
    }
    std::vector<Plugin*> factories;
    for (int i = 0; i < count; ++i) {
        Plugin* factory = plugin(i);
        if (factory == nullptr) {
            // The factories made so far must go before the module closes, because their
            // destructors are code inside it.
            for (Plugin* made : factories)
                delete made;
            CloseModule(module);
            error = path + ": the module gave no factory " + std::to_string(i);
            return false;
        }
        factories.push_back(factory);
    }
    // No check fails after this point, so the handle passes to the session and the destructor
    // closes it.
    m_module = module;
    const char* version = versionString();
    m_moduleVersion = version != nullptr ? version : "";
    // The count check guarantees at least one factory here. The id is read while the pointers are
    // still held locally.
    m_firstClass = factories.front()->UniqueID();
    for (Plugin* factory : factories)
        globalCore.RegisterFactory(factory); // the core owns them from here on
    return true;
}

// As the host plugs its terrain into a scene: every parameter evaluated at a context (an object's
// "Ground Reference") evaluates the core's terrain there, while one is installed.
void HostSession::AttachTerrain(PreviewObject& object)
{
    if (!globalCore.HasTerrain())
        return;
    for (int i = 0; i < object.NumParams(); ++i) {
        Param* param = object.GetParam(i);
        if (param != nullptr && param->evalFlag == 1)
            param->AttachFunction([](FunContext* at) { return globalCore.PlanetHeight(at, 0); });
    }
}

PreviewObject* HostSession::CreateObject(std::string& error)
{
    Plugged* made = globalCore.CreateObject(m_firstClass);
    if (made == nullptr) {
        error = "the module's factory made no object";
        return nullptr;
    }
    auto* object = dynamic_cast<PreviewObject*>(made);
    if (object == nullptr) {
        delete made;
        error = "the module's factory made an object that cannot be shown";
        return nullptr;
    }
    AttachTerrain(*object);
    m_objects.push_back(object);
    return object;
}

bool HostSession::LoadProject(const std::string& path, std::string& error)
{
    std::vector<Plugged*> loaded;
    // The leading :: selects the free function; without it the name would resolve to this member.
    if (!::LoadProject(path, &loaded, &error))
        return false;
    return Adopt(loaded, path, error);
}

bool HostSession::LoadProjectBytes(const std::vector<std::uint8_t>& bytes,
                                   const std::string& sourceName, std::string& error)
{
    VexaInputStream s(bytes);
    std::vector<Plugged*> loaded;
    if (!::LoadProjectFromStream(s, sourceName, &loaded, &error))
        return false;
    return Adopt(loaded, sourceName, error);
}

// Every loaded object must be one the host can show and query; otherwise none is kept.
bool HostSession::Adopt(const std::vector<Plugged*>& loaded, const std::string& sourceName,
                        std::string& error)
{
    std::vector<PreviewObject*> objects;
    for (Plugged* plugged : loaded) {
        auto* object = dynamic_cast<PreviewObject*>(plugged);
        if (object == nullptr) {
            const std::string className = plugged->ClassName();
            for (Plugged* p : loaded)
                delete p;
            error = sourceName + ": object of class " + className + " cannot be shown by this host";
            return false;
        }
        objects.push_back(object);
    }
    for (PreviewObject* object : objects)
        AttachTerrain(*object);
    m_objects.insert(m_objects.end(), objects.begin(), objects.end());
    return true;
}

bool HostSession::ProjectBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                               std::string& error) const
{
    // A vector of PreviewObject pointers does not convert to one of Plugged pointers, so the
    // pointers are copied; the objects are not.
    const std::vector<Plugged*> objects(m_objects.begin(), m_objects.end());
    VexaMemoryOutputStream content;
    std::string fault;
    if (!SaveProjectToStream(content, objects, &fault)) {
        error = path + ": " + fault;
        return false;
    }
    bytes = content.Bytes();
    return true;
}

bool HostSession::SaveProject(const std::string& path, std::string& error) const
{
    std::vector<std::uint8_t> bytes;
    // The file is not opened until every object has been serialized, so an object that cannot be
    // saved never touches it.
    return ProjectBytes(path, bytes, error) && WriteOutputFile(path, bytes, error);
}

PreviewObject* HostSession::ObjectAt(std::size_t index, const std::string& projectPath,
                                     std::string& error) const
{
    // Valid indices end one below the count: with three objects, index 3 gives "no object 3 (the
    // project holds 3)".
    if (index < m_objects.size())
        return m_objects[index];
    error = projectPath + ": no object " + std::to_string(index) + " (the project holds " +
            std::to_string(m_objects.size()) + ")";
    return nullptr;
}

void HostSession::DeleteObjects()
{
    for (PreviewObject* object : m_objects)
        delete object;
    // Emptying the list keeps the destructor's later call from deleting the same objects again.
    m_objects.clear();
}

void HostSession::InsertObject(std::size_t index, PreviewObject* object)
{
    // An index equal to the count appends. Nothing is checked here, so a larger one is undefined
    // behaviour; objects from index on move up by one.
    m_objects.insert(m_objects.begin() + static_cast<std::ptrdiff_t>(index), object);
}

PreviewObject* HostSession::ReleaseObject(std::size_t index)
{
    // The caller must pass an index below the count. Later objects move down by one, so indices
    // held elsewhere go stale.
    PreviewObject* object = m_objects[index];
    m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(index));
    return object;
}

void HostSession::DeleteObject(std::size_t index)
{
    delete ReleaseObject(index);
}

std::string DefaultModulePath()
{
    const std::string file = std::string(kModuleName) + ModuleFileSuffix();
    const std::string folder = ExecutableFolder();
    // Without a known executable folder the path is relative to the current directory.
    if (folder.empty())
        return std::string(kModuleFolder) + "/" + file;
    // For a folder /opt/app/bin, parent_path gives /opt/app and the result is /opt/app/modules/
    // plus the file name. A trailing slash on the folder would make parent_path strip only that
    // slash.
    return (std::filesystem::path(folder).parent_path() / kModuleFolder / file)
        .lexically_normal()
        .string();
}
