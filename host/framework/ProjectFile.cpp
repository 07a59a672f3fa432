#include "ProjectFile.h"

#include "FileSystem.h"
#include "OutputFile.h"
#include "WholeFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace {
constexpr std::size_t kSignatureBytes = sizeof kProjectSignature;
constexpr std::size_t kFieldBytes = 4; // every integer of the format: unsigned or int, 4 bytes
// Class identifier, parameter version and parameter count open every record.
constexpr std::size_t kRecordHeaderBytes = 3 * kFieldBytes;
// The least a stored object can take: its length field and its record header.
constexpr std::size_t kMinObjectBytes = kFieldBytes + kRecordHeaderBytes;
constexpr std::uint64_t kMaxRecordBytes = 0xFFFFFFFFu; // the record length is a 4-byte unsigned

std::string ClassText(unsigned classId, const std::string& className)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", classId);
    std::string text = std::string("class ") + hex;
    if (!className.empty())
        text += " " + className;
    return text;
}

// "object k of n", counting from 1 as a user would.
std::string ObjectText(std::size_t index, std::size_t count)
{
    return "object " + std::to_string(index + 1) + " of " + std::to_string(count);
}

std::string ParamText(int index, const Param& param)
{
    return "parameter " + std::to_string(index) + " \"" + param.name + "\"";
}

// Parameter values of the current layout: every parameter reads its own value, in index order.
bool ReadCurrentParameters(VexaInputStream& record, ParamObj& object, int version, int count,
                           std::string& fault)
{
    if (count != object.NumParams()) {
        fault = "the record stores " + std::to_string(count) +
                " parameter values but the class has " + std::to_string(object.NumParams());
        return false;
    }
    for (int i = 0; i < count; ++i) {
        Param* param = object.GetParam(i);
        if (param == nullptr) {
            fault = "the class has no parameter " + std::to_string(i);
            return false;
        }
        if (!param->LoadValue(record)) {
            fault = "the record ends inside " + ParamText(i, *param);
            return false;
        }
    }
    for (int i = 0; i < count; ++i)
        object.ParamPostLoad(version, i, object.GetParam(i));
    return true;
}

// An older layout is read by the class itself; the host only checks that the class knows it and
// tells it afterwards where each old parameter went.
bool ReadOldParameters(VexaInputStream& record, ParamObj& object, int version, int count,
                       std::string& fault)
{
    const int oldCount = object.OldVersionNumParams(version);
    if (oldCount < 0) {
        fault = "the class does not know parameter version " + std::to_string(version);
        return false;
    }
    if (count != oldCount) {
        fault = "the record declares " + std::to_string(count) + " parameters for version " +
                std::to_string(version) + " but the class's layout has " + std::to_string(oldCount);
        return false;
    }
    if (object.OldVersionParamLoad(version, record) == 0 || record.Failed()) {
        fault = "the class could not read its parameters of version " + std::to_string(version);
        return false;
    }
    for (int oldIndex = 0; oldIndex < oldCount; ++oldIndex) {
        const int index = object.ParamVersionConvert(version, oldIndex);
        Param* param = object.GetParam(index); // null for a parameter that has no successor
        if (param != nullptr)
            object.ParamPostLoad(version, index, param);
    }
    return true;
}

bool ReadParameters(VexaInputStream& record, ParamObj& object, int version, int count,
                    std::string& fault)
{
    const int current = object.ParamVersion();
    if (version <= 0) {
        fault = "parameter version " + std::to_string(version) + " is not valid";
        return false;
    }
    if (version > current) {
        fault = "parameter version " + std::to_string(version) +
                " is newer than the class's version " + std::to_string(current);
        return false;
    }
    if (version == current)
        return ReadCurrentParameters(record, object, version, count, fault);
    return ReadOldParameters(record, object, version, count, fault);
}

// No loaded double or colour may be infinite or NaN: nothing downstream can mean one.
bool ParametersFinite(ParamObj& object, std::string& fault)
{
    for (int i = 0; i < object.NumParams(); ++i) {
        Param* param = object.GetParam(i);
        if (param == nullptr)
            continue;
        bool finite = true;
        if (param->Type() == ParamType::Double) {
            finite = std::isfinite(param->GetDouble());
        } else if (param->Type() == ParamType::Color) {
            const Color c = param->GetColor(nullptr);
            finite = std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b);
        }
        if (!finite) {
            fault = ParamText(i, *param) + " is not finite";
            return false;
        }
    }
    return true;
}

// Makes and fills one object from its record; null with fault (prefixed by who it is) on failure.
std::unique_ptr<Plugged> LoadObject(VexaInputStream& record, const std::string& where,
                                    std::string& fault)
{
    unsigned classId = 0;
    int version = 0;
    int count = 0;
    record >> classId >> version >> count;
    if (record.Failed()) {
        fault = where + ": the record is too short for its header";
        return nullptr;
    }
    std::unique_ptr<Plugged> object(globalCore.CreateObject(classId));
    if (object == nullptr) {
        fault = where + " (" + ClassText(classId, std::string()) + "): " +
                (globalCore.FindFactory(classId) == nullptr
                     ? "no class with this identifier is registered"
                     : "out of memory (the class's factory made no object)");
        return nullptr;
    }
    const std::string who = where + " (" + ClassText(classId, object->ClassName()) + ")";
    auto* paramObject = dynamic_cast<ParamObj*>(object.get());
    if (paramObject == nullptr) {
        fault = who + ": the class has no parameters and cannot be loaded";
        return nullptr;
    }
    std::string detail;
    if (!ReadParameters(record, *paramObject, version, count, detail) ||
        !ParametersFinite(*paramObject, detail)) {
        fault = who + ": " + detail;
        return nullptr;
    }
    bool loaded = false;
    try {
        loaded = object->Load(record) != 0;
    } catch (const std::bad_alloc&) { // the object's own allocations: its points, its tables
        fault = who + ": out of memory";
        return nullptr;
    }
    if (!loaded || record.Failed()) {
        fault = who + ": the object refused its stored data (a damaged block, or parameter "
                      "values that do not fit it)";
        return nullptr;
    }
    if (record.Remaining() != 0) {
        fault = who + ": " + std::to_string(record.Remaining()) +
                " bytes of the record were not read (damaged record)";
        return nullptr;
    }
    return object;
}

// Reads the bytes of a project file. Only the signature is read from a file that does not start
// with it (the loader then names what is wrong), so that a stream that is no project is not read
// on to an end that may never come.
bool ReadProjectFile(WholeFileReader& reader, std::vector<std::uint8_t>& bytes, std::string& error)
{
    if (!reader.Open(error) || !reader.Read(kSignatureBytes, bytes, error))
        return false;
    if (bytes.size() < kSignatureBytes ||
        std::memcmp(bytes.data(), kProjectSignature, bytes.size()) != 0)
        return true;
    return reader.ReadRest(bytes, error);
}

bool Refuse(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
    return false;
}

} // namespace

void WriteProjectHeader(VexaOutputStream& s, unsigned recordCount)
{
    s.WriteBytes(kProjectSignature, kSignatureBytes);
    s << kProjectFormatVersion << recordCount;
}

bool WriteProjectRecord(VexaOutputStream& s, const std::vector<std::uint8_t>& record)
{
    if (record.size() > kMaxRecordBytes)
        return false;
    s << static_cast<unsigned>(record.size());
    s.WriteBytes(record.data(), record.size());
    return true;
}

namespace {
// Writes the project into s; fault says what failed (without a file name).
bool WriteProject(VexaOutputStream& s, const std::vector<Plugged*>& objects, std::string& fault)
{
    if (objects.size() > kMaxRecordBytes) {
        fault = "too many objects for one project";
        return false;
    }
    WriteProjectHeader(s, static_cast<unsigned>(objects.size()));
    for (std::size_t k = 0; k < objects.size() && !s.Failed(); ++k) {
        const std::string where = ObjectText(k, objects.size());
        Plugged* object = objects[k];
        if (object == nullptr) {
            fault = where + ": there is no object";
            return false;
        }
        const std::string who =
            where + " (" + ClassText(object->UniqueID(), object->ClassName()) + ")";
        auto* paramObject = dynamic_cast<ParamObj*>(object);
        if (paramObject == nullptr) {
            fault = who + ": the class has no parameters and cannot be saved";
            return false;
        }
        VexaMemoryOutputStream record;
        record << object->UniqueID() << paramObject->ParamVersion() << paramObject->NumParams();
        for (int i = 0; i < paramObject->NumParams(); ++i) {
            const Param* param = paramObject->GetParam(i);
            if (param == nullptr) {
                fault = who + ": the object has no parameter " + std::to_string(i);
                return false;
            }
            param->SaveValue(record);
        }
        if (object->Save(record) == 0 || record.Failed()) {
            fault = who + ": the object could not write its data";
            return false;
        }
        if (!WriteProjectRecord(s, record.Bytes())) {
            fault = who + ": the object's record is larger than a project record can be";
            return false;
        }
    }
    if (s.Failed()) {
        fault = "writing failed after " + std::to_string(s.BytesWritten()) + " bytes";
        return false;
    }
    return true;
}

// Writes bytes to path through the host's checked writer, which replaces the file only once the
// new one is complete and flushed. A write limit (a full disk, for tests) fails the write after
// that many bytes as a full disk would, with the writer's messages.
bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 std::size_t failAfterBytes, std::string& error)
{
    OutputFile file(path);
    if (!file.Open(error))
        return false;
    if (bytes.size() > failAfterBytes) {
        if (file.Write(bytes.data(), failAfterBytes, error))
            error = path + ": cannot write: the write limit was reached; the previous file is "
                           "unchanged";
        return false; // the file, dropped uncommitted, removes its temporary
    }
    return file.Write(bytes.data(), bytes.size(), error) && file.Commit(error);
}
} // namespace

bool SaveProjectToStream(VexaOutputStream& s, const std::vector<Plugged*>& objects,
                         std::string* error)
{
    std::string fault;
    if (!WriteProject(s, objects, fault))
        return Refuse(error, fault);
    return true;
}

bool SaveProject(const std::string& path, const std::vector<Plugged*>& objects, std::string* error,
                 std::size_t failAfterBytes)
{
    // The whole project is made in memory first, so an object that cannot save itself stops the
    // save before the disk is touched.
    VexaMemoryOutputStream content;
    std::string fault;
    if (!WriteProject(content, objects, fault))
        return Refuse(error, path + ": " + fault);
    if (!ReplaceFile(path, content.Bytes(), failAfterBytes, fault))
        return Refuse(error, fault);
    return true;
}

namespace {
// The signature, the format version and the object count; fault (without the source's name)
// says what is wrong.
bool ReadProjectHeader(VexaInputStream& s, unsigned& count, std::string& fault)
{
    if (s.Remaining() == 0) {
        fault = "the file is empty, not a project file";
        return false;
    }
    std::uint8_t signature[kSignatureBytes] = {};
    if (!s.ReadBytes(signature, kSignatureBytes) ||
        std::memcmp(signature, kProjectSignature, kSignatureBytes) != 0) {
        fault = "not a project file (wrong signature)";
        return false;
    }
    unsigned format = 0;
    s >> format;
    if (!s.Failed() && format != kProjectFormatVersion) {
        fault = "format version " + std::to_string(format) +
                " is not supported (this host reads version " +
                std::to_string(kProjectFormatVersion) + ")";
        return false;
    }
    s >> count;
    if (s.Failed()) {
        fault = "the file ends inside its header";
        return false;
    }
    if (count > s.Remaining() / kMinObjectBytes) {
        fault = "the header declares " + std::to_string(count) +
                " objects but the file has room for at most " +
                std::to_string(s.Remaining() / kMinObjectBytes);
        return false;
    }
    return true;
}

// Makes the count objects of the records that follow, each from its own record only (a damaged
// block cannot reach its neighbours), into loaded; then nothing may follow.
bool ReadObjectRecords(VexaInputStream& s, unsigned count,
                       std::vector<std::unique_ptr<Plugged>>& loaded, std::string& fault)
{
    std::string where = "the list of objects";
    try {
        loaded.reserve(count);
    } catch (const std::bad_alloc&) {
        fault = where + ": out of memory";
        return false;
    }
    for (unsigned k = 0; k < count; ++k) {
        try {
            where = ObjectText(k, count);
            unsigned length = 0;
            s >> length;
            if (s.Failed()) {
                fault = where + ": the file ends before its record";
                return false;
            }
            if (length > s.Remaining()) {
                fault = where + ": the record is cut short (" + std::to_string(length) +
                        " bytes declared, " + std::to_string(s.Remaining()) + " left in the file)";
                return false;
            }
            std::vector<std::uint8_t> bytes(length);
            s.ReadBytes(bytes.data(), bytes.size());
            VexaInputStream record(std::move(bytes));
            std::unique_ptr<Plugged> object = LoadObject(record, where, fault);
            if (object == nullptr)
                return false;
            loaded.push_back(std::move(object));
        } catch (const std::bad_alloc&) {
            // The loader's own allocations (the record, the object, the list).
            fault = where + ": out of memory";
            return false;
        }
    }
    if (s.Remaining() != 0) {
        fault = std::to_string(s.Remaining()) + " bytes follow the last object (damaged file)";
        return false;
    }
    return true;
}

// PostLoad for every object, once all are read, with the whole list.
bool CompleteLoading(const std::vector<std::unique_ptr<Plugged>>& loaded, std::string& fault)
{
    TList<Plugged*> list;
    for (const auto& object : loaded)
        list.Add(object.get());
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        Plugged& object = *loaded[k];
        const std::string who = ObjectText(k, loaded.size()) + " (" +
                                ClassText(object.UniqueID(), object.ClassName()) + ")";
        try {
            if (object.PostLoad(&list) == 0) {
                fault = who + ": the object could not complete loading";
                return false;
            }
        } catch (const std::bad_alloc&) {
            fault = who + ": out of memory";
            return false;
        }
    }
    return true;
}
} // namespace

bool LoadProjectFromStream(VexaInputStream& s, const std::string& sourceName,
                           std::vector<Plugged*>* objects, std::string* error)
{
    const std::string prefix = sourceName + ": ";
    if (objects == nullptr)
        return Refuse(error, prefix + "there is no list to load the objects into");
    // Owned here until every object has loaded and completed; any failure deletes them all.
    std::vector<std::unique_ptr<Plugged>> loaded;
    unsigned count = 0;
    std::string fault;
    if (!ReadProjectHeader(s, count, fault) || !ReadObjectRecords(s, count, loaded, fault) ||
        !CompleteLoading(loaded, fault))
        return Refuse(error, prefix + fault);
    objects->reserve(objects->size() + loaded.size()); // the hand-over below cannot fail
    for (auto& object : loaded)
        objects->push_back(object.release());
    return true;
}

bool LoadProject(const std::string& path, std::vector<Plugged*>* objects, std::string* error)
{
    // A regular file has a size to trust and is read whole; anything else is bounded.
    const std::size_t bound = platform::KindOf(path) == platform::PathKind::Regular
                                  ? std::numeric_limits<std::size_t>::max()
                                  : kProjectMaxStreamBytes;
    WholeFileReader reader(path, "project file", bound);
    std::vector<std::uint8_t> bytes;
    std::string fault;
    try {
        if (!ReadProjectFile(reader, bytes, fault))
            return Refuse(error, fault);
    } catch (const std::bad_alloc&) {
        return Refuse(error, path + ": out of memory reading the file");
    }
    VexaInputStream file(std::move(bytes));
    return LoadProjectFromStream(file, path, objects, error);
}
