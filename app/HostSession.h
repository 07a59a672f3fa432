#pragma once

#include "VexaCore.h"

#include <cstdint>
#include <string>
#include <vector>

// The host's side of one run of the program: the module loaded with the dynamic loader, its
// factory registered with globalCore, and the scene objects, which the session owns.
//
// Teardown order matters and is the destructor's: the objects are deleted first (their code
// lives in the module), then the factories, and only then is the module unloaded.
class HostSession
{
public:
    HostSession() = default;
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Loads the module at path, checks its five entry points, asks it for its factories
    // (NumPlugs, Plugin(i)) and registers them. False with a message naming the path otherwise.
    bool LoadModule(const std::string& path, std::string& error);
    const std::string& ModuleVersion() const { return m_moduleVersion; }
    // Unique identifier of the class of the module's first factory.
    unsigned FirstClass() const { return m_firstClass; }

    // A new object of the module's first class, made through the registered factory and owned by
    // the session; null with a message when the factory gives none or not a preview object.
    PreviewObject* CreateObject(std::string& error);
    // Adopts the objects of a project file; all or nothing, as the host's loader.
    bool LoadProject(const std::string& path, std::string& error);
    // The same for a project held in memory; messages start with sourceName.
    bool LoadProjectBytes(const std::vector<std::uint8_t>& bytes, const std::string& sourceName,
                          std::string& error);
    // The project file of every object, in memory; false with a message naming path (the file
    // it is meant for) when an object cannot be saved.
    bool ProjectBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                      std::string& error) const;
    // Saves every object through an OutputFile; the previous file survives any failure.
    bool SaveProject(const std::string& path, std::string& error) const;

    const std::vector<PreviewObject*>& Objects() const { return m_objects; }
    // The object at index, or null with a message naming the project file.
    PreviewObject* ObjectAt(std::size_t index, const std::string& projectPath,
                            std::string& error) const;
    void DeleteObjects();
    // Editing the list: object (owned from then on) goes in at index (at most the count);
    // ReleaseObject hands the object at index back to the caller; DeleteObject deletes it.
    void InsertObject(std::size_t index, PreviewObject* object);
    PreviewObject* ReleaseObject(std::size_t index);
    void DeleteObject(std::size_t index);

private:
    // Plugs the core's terrain, when one is installed, into the object's parameters that are
    // evaluated at a context; every object made or loaded gets it.
    static void AttachTerrain(PreviewObject& object);
    bool Adopt(const std::vector<Plugged*>& loaded, const std::string& sourceName,
               std::string& error);

    void* m_module = nullptr;  // handle of the loaded module, owned
    unsigned m_firstClass = 0; // unique identifier of the factory Plugin(0) gave
    std::string m_moduleVersion;
    std::vector<PreviewObject*> m_objects; // owned
};

// The module this executable was built with: <folder of the executable>/../modules/QZ_Nurbs.so.
std::string DefaultModulePath();
