#include "ProjectFile.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr unsigned kProbeId = 0x7E570001u;
constexpr int kProbeVersion = 3;
constexpr int kProbeParams = 3;
// These payloads are ordinary ints in the file; they fail only because Probe compares against
// them. They must stay distinct from each other and from the values used for good probes, such as
// 0, 9, 11 and 42.
constexpr int kRefusedPayload = -100;            // Probe::Load refuses a block holding it
constexpr int kUnfinishedPayload = -200;         // Probe::PostLoad fails for it
constexpr int kUnsavablePayload = -300;          // Probe::Save fails for it
constexpr int kMemoryShortPayload = -400;        // Probe::Load runs out of memory for it
constexpr int kMemoryShortAtPostLoad = -500;     // Probe::PostLoad runs out of memory for it
constexpr unsigned kMemoryShortId = 0x7E570002u; // a class whose factory makes no object
constexpr const char* kSource = "scene.vxp";

// Raised and lowered by Probe's constructor and destructor, so objects left behind by a refused
// load show up as a difference.
int liveProbes = 0; // Probe objects in existence

// A host object with an int, a double and a colour parameter, one int of its own block, and one
// older parameter layout (version 2: the int and the double; the colour came with version 3).
class Probe : public PreviewObject
{
public:
    Probe()
    {
        ++liveProbes;
        m_numParams = kProbeParams;
        // The parentheses set the slots to null. Should a later new throw, the base destructor
        // still runs over the array and must not find stray pointers.
        m_params = new Param*[kProbeParams]();
        m_params[0] = new SParam<int>(this, 1);
        m_params[0]->name = "Count";
        m_params[1] = new SParam<double>(this, 0.5);
        m_params[1]->name = "Scale";
        m_params[2] = new SParam<Color>(this, Color(1.0, 0.0, 0.0));
        m_params[2]->name = "Tint";
    }
    ~Probe() override { --liveProbes; }

    unsigned UniqueID() override { return kProbeId; }
    std::string ClassName() override { return "Probe"; }
    int ParamVersion() override { return kProbeVersion; }
    // Version 2 had two parameters; -1 says that the class does not know the layout, and the
    // loader turns that into a refusal.
    int OldVersionNumParams(int version) override { return version == 2 ? 2 : -1; }
    int OldVersionParamLoad(int version, VexaInputStream& s) override
    {
        if (version != 2)
            return 0;
        // The values are read in the order they were stored, and the second read is not tried once
        // the first has failed. Parameter 2 is not touched, so it keeps the colour from the
        // constructor.
        return m_params[0]->LoadValue(s) && m_params[1]->LoadValue(s) ? 1 : 0;
    }
    void ParamPostLoad(int version, int index, Param*) override
    {
        // Records the calls in order, so tests can check which indices were reported and with
        // which version.
        postLoaded.emplace_back(version, index);
    }
    int Save(VexaOutputStream& s) override
    {
        PreviewObject::Save(s);
        s << payload;
        // For the unsavable payload the bytes have been written and the stream is fine, so the
        // return value alone tells the caller that the save failed.
        return payload == kUnsavablePayload || s.Failed() ? 0 : 1;
    }
    int Load(VexaInputStream& s) override
    {
        // The reads mirror Save: base data first, then the payload. A different order would take
        // name bytes for the payload.
        if (PreviewObject::Load(s) == 0)
            return 0;
        int value = 0;
        s >> value;
        // The stream is checked first, because after a failed read value does not hold stored
        // data.
        if (s.Failed() || value == kRefusedPayload)
            return 0;
        if (value == kMemoryShortPayload)
            throw std::bad_alloc(); // as a container of the object's would

        payload = value;
        return 1;
    }
    int PostLoad(TList<Plugged*>* objects) override
    {
        // Keeps the number of objects in the list passed in, which shows later when PostLoad was
        // called and for whom.
        objectsAtPostLoad = objects->Count();
        if (payload == kMemoryShortAtPostLoad)
            throw std::bad_alloc();
        return payload == kUnfinishedPayload ? 0 : 1;
    }

    int payload = 0;
    int objectsAtPostLoad = -1;
    std::vector<std::pair<int, int>> postLoaded; // (version, index) per ParamPostLoad
};

class ProbePlug : public Plugin
{
public:
    unsigned UniqueID() override { return kProbeId; }
    Plugged* Create() override { return new Probe(); }
};

// The factory of a class when memory is short: it makes no object.
class MemoryShortPlug : public Plugin
{
public:
    unsigned UniqueID() override { return kMemoryShortId; }
    Plugged* Create() override { return nullptr; }
};

int ParamInt(ParamObj& object, int index)
{
    return object.GetParam(index)->GetInt();
}
double ParamDouble(ParamObj& object, int index)
{
    return object.GetParam(index)->GetDouble();
}
Color ParamColor(ParamObj& object, int index)
{
    return object.GetParam(index)->GetColor(nullptr);
}

// Sets name, transform, parameters and payload away from Probe's defaults, so that a field skipped
// by saving or loading is noticed.
std::unique_ptr<Probe> MakeProbe(const std::string& name, int count, double scale, int payload)
{
    auto probe = std::make_unique<Probe>();
    probe->SetName(name);
    probe->Translate(Vec3d(1.0, 2.0, 3.0), nullptr, nullptr);
    probe->GetParam(0)->SetInt(count, nullptr);
    probe->GetParam(1)->SetDouble(scale, nullptr);
    probe->GetParam(2)->SetColor(Color(0.25, 0.5, 0.75), nullptr);
    probe->payload = payload;
    return probe;
}

// The base data PreviewObject writes for a probe, as the format describes them.
void WriteBaseData(VexaOutputStream& s, const std::string& name)
{
    // The name goes first, then sixteen doubles row by row, the order PreviewObject::Load expects.
    // The identity serves because it is finite and has an inverse.
    s << name;
    const Matrix identity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s << identity.m[r][c];
}

// One probe record's content (after its length field), built field by field from the format
// description so that single fields can be made wrong.
struct ProbeRecord
{
    unsigned classId = kProbeId;
    int version = kProbeVersion;
    int count = kProbeParams;
    int countValue = 7;
    double scale = 2.5;
    Color tint = Color(0.1, 0.2, 0.3);
    int payload = 42;
    std::vector<std::uint8_t> extra; // bytes after the block

    std::vector<std::uint8_t> Bytes() const
    {
        VexaMemoryOutputStream s;
        // Class, version and count are the 12-byte record header; the parameter values follow it
        // directly.
        s << classId << version << count << countValue << scale;
        // Versions other than the current one are written with two values, as in the version 2
        // layout, whatever count says.
        if (version == kProbeVersion)
            s << tint;
        WriteBaseData(s, "probe");
        s << payload;
        s.WriteBytes(extra.data(), extra.size());
        return s.Bytes();
    }
};

// Wraps records in a file header and length fields. The default declaredCount is only a marker for
// "use the real number"; any other value goes into the header as it is, even if it does not match
// the records.
std::vector<std::uint8_t> Project(const std::vector<ProbeRecord>& records, unsigned format = 1,
                                  std::uint64_t declaredCount = kProjectNoWriteLimit)
{
    VexaMemoryOutputStream s;
    // Spelled out here and not taken from kProjectSignature, so changing that constant makes these
    // tests fail instead of silently following it.
    const std::uint8_t signature[8] = {0x89, 'V', 'X', 'P', '\r', '\n', 0x1A, '\n'};
    s.WriteBytes(signature, sizeof signature);
    s << format
      << static_cast<unsigned>(declaredCount == kProjectNoWriteLimit ? records.size()
                                                                     : declaredCount);
    for (const ProbeRecord& record : records) {
        const std::vector<std::uint8_t> bytes = record.Bytes();
        // The length counts the record's bytes only, without the four bytes of the length field
        // itself.
        s << static_cast<unsigned>(bytes.size());
        s.WriteBytes(bytes.data(), bytes.size());
    }
    return s.Bytes();
}

std::vector<std::uint8_t> Append(std::vector<std::uint8_t> bytes, std::size_t count)
{
    bytes.insert(bytes.end(), count, 0xAB);
    return bytes;
}

void SetUInt(std::vector<std::uint8_t>& bytes, std::size_t offset, unsigned value)
{
    // The lowest byte goes first, as in the stream format: 8 is stored as 08 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The caller's scene: one object that a refused load must leave in place.
class ProjectLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The core takes ownership. Doing this before each test is harmless, since registering the
        // same identifier again replaces the earlier factory.
        globalCore.RegisterFactory(new ProbePlug());
        globalCore.RegisterFactory(new MemoryShortPlug());
        m_scene.push_back(&m_sceneObject);
    }
    void TearDown() override
    {
        // Starts at 1 because entry 0 is a member of the fixture and not from new. Entries after
        // it were made by a load and belong to the test.
        for (std::size_t i = 1; i < m_scene.size(); ++i)
            delete m_scene[i];
    }

    bool Load(const std::vector<std::uint8_t>& bytes, std::string& error)
    {
        VexaInputStream s(bytes);
        return LoadProjectFromStream(s, kSource, &m_scene, &error);
    }

    // A refused load leaves the scene as it was and no object made from the file alive.
    void ExpectRefused(const std::vector<std::uint8_t>& bytes, const std::string& message)
    {
        // Taken before the load, as the scene's own probe and any others a test holds are counted
        // too.
        const int liveBefore = liveProbes;
        std::string error;
        EXPECT_FALSE(Load(bytes, error));
        EXPECT_EQ(error, std::string(kSource) + ": " + message);
        // An ASSERT, so that the next line does not index an empty scene.
        ASSERT_EQ(m_scene.size(), 1u);
        EXPECT_EQ(m_scene[0], &m_sceneObject);
        EXPECT_EQ(liveProbes, liveBefore);
    }

    Probe m_sceneObject;
    std::vector<Plugged*> m_scene; // [0] is m_sceneObject, the rest owned by the test
};
} // namespace

// Header, record length and record header at the offsets the format description gives.
TEST_F(ProjectLoading, SavedBytesFollowTheDescribedLayout)
{
    std::unique_ptr<Probe> probe = MakeProbe("first", 3, 1.5, 9);
    VexaMemoryOutputStream s;
    std::string error;
    ASSERT_TRUE(SaveProjectToStream(s, {probe.get()}, &error)) << error;
    const std::vector<std::uint8_t>& bytes = s.Bytes();

    VexaInputStream in(bytes);
    std::uint8_t signature[8];
    ASSERT_TRUE(in.ReadBytes(signature, 8));
    const std::uint8_t expected[8] = {0x89, 0x56, 0x58, 0x50, 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(std::vector<std::uint8_t>(signature, signature + 8),
              std::vector<std::uint8_t>(expected, expected + 8));
    unsigned format = 0, count = 0, length = 0, classId = 0;
    int version = 0, params = 0;
    in >> format >> count >> length >> classId >> version >> params;
    EXPECT_EQ(format, 1u);
    EXPECT_EQ(count, 1u);
    // Class, version and count have already been read, so their 12 bytes are added to what
    // remains. With a single object nothing follows its record.
    EXPECT_EQ(length, in.Remaining() + 12); // the record is the rest, its header included
    EXPECT_EQ(classId, kProbeId);
    EXPECT_EQ(version, kProbeVersion);
    EXPECT_EQ(params, kProbeParams);
    int countValue = 0;
    double scale = 0.0;
    Color tint;
    std::string name;
    in >> countValue >> scale >> tint >> name;
    EXPECT_EQ(countValue, 3);
    EXPECT_EQ(scale, 1.5);
    EXPECT_EQ(tint, Color(0.25, 0.5, 0.75));
    EXPECT_EQ(name, "first");
}

TEST_F(ProjectLoading, RoundTripAppendsObjectsAndCompletesEachOnce)
{
    std::unique_ptr<Probe> first = MakeProbe("first", 3, 1.5, 9);
    std::unique_ptr<Probe> second = MakeProbe("second", 4, -2.0, 11);
    VexaMemoryOutputStream s;
    std::string error;
    ASSERT_TRUE(SaveProjectToStream(s, {first.get(), second.get()}, &error)) << error;

    ASSERT_TRUE(Load(s.Bytes(), error)) << error;
    ASSERT_EQ(m_scene.size(), 3u);
    // Loaded objects go behind what the caller already had, in file order, and the existing entry
    // stays first.
    EXPECT_EQ(m_scene[0], &m_sceneObject);
    auto* a = dynamic_cast<Probe*>(m_scene[1]);
    auto* b = dynamic_cast<Probe*>(m_scene[2]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Name(), "first");
    EXPECT_EQ(b->Name(), "second");
    EXPECT_EQ(a->Transform(), first->Transform());
    EXPECT_EQ(ParamInt(*a, 0), 3);
    EXPECT_EQ(ParamDouble(*b, 1), -2.0);
    EXPECT_EQ(ParamColor(*b, 2), Color(0.25, 0.5, 0.75));
    EXPECT_EQ(a->payload, 9);
    EXPECT_EQ(b->payload, 11);
    // It is 2 and not 3, so the scene's own object is left out. The first probe sees 2 as well,
    // which means that PostLoad starts only after every record has been loaded.
    EXPECT_EQ(a->objectsAtPostLoad, 2); // the list holds the project's objects only
    EXPECT_EQ(b->objectsAtPostLoad, 2);
    // One call per parameter in index order, each with the stored version 3. An object completed
    // twice would show six entries.
    const std::vector<std::pair<int, int>> current = {{3, 0}, {3, 1}, {3, 2}};
    EXPECT_EQ(a->postLoaded, current);
}

// An older layout is read by the class; the host maps each old index with ParamVersionConvert.
TEST_F(ProjectLoading, OlderLayoutIsReadByTheClass)
{
    ProbeRecord old;
    // Bytes() leaves the tint out for this version, so the record holds just the int and the
    // double before the base data.
    old.version = 2;
    old.count = 2;
    std::string error;
    ASSERT_TRUE(Load(Project({old}), error)) << error;
    ASSERT_EQ(m_scene.size(), 2u);
    auto* probe = dynamic_cast<Probe*>(m_scene[1]);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(ParamInt(*probe, 0), 7);
    EXPECT_EQ(ParamDouble(*probe, 1), 2.5);
    EXPECT_EQ(ParamColor(*probe, 2), Color(1.0, 0.0, 0.0)); // not in version 2: the default
    EXPECT_EQ(probe->payload, 42);
    // Only the two stored parameters are reported, with the version from the file and not the
    // class's own. The colour has no old index and gets no call.
    const std::vector<std::pair<int, int>> mapped = {{2, 0}, {2, 1}};
    EXPECT_EQ(probe->postLoaded, mapped);
}

// One damaged file and the fault it must be refused with. The message leaves out the source name,
// which ExpectRefused puts in front.
struct RefusalCase
{
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;
};

TEST_F(ProjectLoading, DamagedFilesAreRefusedWithTheirFault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ProbeRecord good;
    ProbeRecord unknownClass;
    unknownClass.classId = 0x12345678u;
    ProbeRecord versionZero;
    versionZero.version = 0;
    ProbeRecord versionNewer;
    versionNewer.version = 4;
    ProbeRecord versionUnknown;
    // Below the current version and not known to Probe, whose OldVersionNumParams gives -1 for it.
    versionUnknown.version = 1;
    versionUnknown.count = 2;
    ProbeRecord oldCountWrong;
    oldCountWrong.version = 2;
    oldCountWrong.count = 3;
    ProbeRecord countWrong;
    countWrong.count = 2;
    ProbeRecord nanScale;
    nanScale.scale = nan;
    ProbeRecord infTint;
    // Only the middle component is infinite, so a check that looked at the first one alone would
    // let it through.
    infTint.tint = Color(0.0, -inf, 0.0);
    ProbeRecord refused;
    refused.payload = kRefusedPayload;
    ProbeRecord unfinished;
    unfinished.payload = kUnfinishedPayload;
    ProbeRecord memoryShort;
    memoryShort.payload = kMemoryShortPayload;
    ProbeRecord memoryShortAtPostLoad;
    memoryShortAtPostLoad.payload = kMemoryShortAtPostLoad;
    ProbeRecord noObject;
    noObject.classId = kMemoryShortId;
    ProbeRecord longer;
    // Probe reads its block and stops, which leaves these 4 bytes inside the declared record.
    longer.extra = {1, 2, 3, 4};
    std::vector<std::uint8_t> cutRecord = Project({good});
    // The header is 8 bytes of signature, 4 of format and 4 of count, so the first record's length
    // is at offset 16. The file has 16 + 4 + 189 = 209 bytes; 209 is declared while 189 are left.
    SetUInt(cutRecord, 16, static_cast<unsigned>(cutRecord.size())); // longer than the file
    std::vector<std::uint8_t> shortRecord = Project({good});
    // The record header needs 12 bytes for class, version and count, so a length of 8 cannot hold
    // it.
    SetUInt(shortRecord, 16, 8); // too short even for the record header
    std::vector<std::uint8_t> wrongSignature = Project({good});
    wrongSignature[1] = 'W';
    std::vector<std::uint8_t> shortHeader = Project({});
    // Without records the file is just its 16-byte header; 15 bytes end inside the count.
    shortHeader.pop_back();

    const std::string probe1of1 = "object 1 of 1 (class 0x7E570001 Probe): ";
    // Where the bad record comes second, an object has already been made from the good one and
    // must be deleted again. In the first post-load case both records load and the first then
    // fails to complete, which still refuses the whole project. Messages name the class only once
    // it is found, and its name only once an object exists.
    const std::vector<RefusalCase> cases = {
        {"empty", {}, "the file is empty, not a project file"},
        {"signature", wrongSignature, "not a project file (wrong signature)"},
        {"short header", shortHeader, "the file ends inside its header"},
        {"format", Project({good}, 2),
         "format version 2 is not supported (this host reads version 1)"},
        // One record of 189 bytes and its length field: room for 12 of the smallest, 16 bytes.
        {"object count", Project({good}, 1, 1000),
         "the header declares 1000 objects but the file has room for at most 12"},
        {"cut record", cutRecord,
         "object 1 of 1: the record is cut short (" + std::to_string(cutRecord.size()) +
             " bytes declared, " + std::to_string(cutRecord.size() - 20) + " left in the file)"},
        {"short record", shortRecord, "object 1 of 1: the record is too short for its header"},
        {"class", Project({unknownClass}),
         "object 1 of 1 (class 0x12345678): no class with this identifier is registered"},
        {"version 0", Project({versionZero}), probe1of1 + "parameter version 0 is not valid"},
        {"version 4", Project({versionNewer}),
         probe1of1 + "parameter version 4 is newer than the class's version 3"},
        {"version 1", Project({versionUnknown}),
         probe1of1 + "the class does not know parameter version 1"},
        {"old count", Project({oldCountWrong}),
         probe1of1 + "the record declares 3 parameters for version 2 but the class's layout has 2"},
        {"parameter count", Project({countWrong}),
         probe1of1 + "the record stores 2 parameter values but the class has 3"},
        {"NaN", Project({nanScale}), probe1of1 + "parameter 1 \"Scale\" is not finite"},
        {"infinity", Project({infTint}), probe1of1 + "parameter 2 \"Tint\" is not finite"},
        {"refused block", Project({good, refused}),
         "object 2 of 2 (class 0x7E570001 Probe): the object refused its stored data (a damaged "
         "block, or parameter values that do not fit it)"},
        {"unread bytes", Project({longer}),
         probe1of1 + "4 bytes of the record were not read (damaged record)"},
        {"trailing bytes", Append(Project({good}), 3),
         "3 bytes follow the last object (damaged file)"},
        {"post-load", Project({unfinished, good}),
         "object 1 of 2 (class 0x7E570001 Probe): the object could not complete loading"},
        // Memory running out is named as such, with the object it happened in.
        {"memory in load", Project({good, memoryShort}),
         "object 2 of 2 (class 0x7E570001 Probe): out of memory"},
        {"memory in post-load", Project({good, memoryShortAtPostLoad}),
         "object 2 of 2 (class 0x7E570001 Probe): out of memory"},
        {"no object made", Project({good, noObject}),
         "object 2 of 2 (class 0x7E570002): out of memory (the class's factory made no object)"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.bytes, c.message);
    }
}

TEST_F(ProjectLoading, ProjectCutAtEveryByteIsRefused)
{
    // Two records of 189 bytes make 16 + 2 * 193 = 402 bytes. The cut at 209 falls exactly between
    // them, and there only the declared count of 2 reveals that something is missing.
    const std::vector<std::uint8_t> whole = Project({ProbeRecord(), ProbeRecord()});
    std::string error;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + size);
        EXPECT_FALSE(Load(cut, error));
        // A match at position 0 means the message starts with the source name; the rest depends on
        // where the cut fell.
        EXPECT_EQ(error.rfind(std::string(kSource) + ": ", 0), 0u);
        EXPECT_EQ(m_scene.size(), 1u);
        EXPECT_EQ(liveProbes, 1); // the scene's own probe
    }
    // The uncut file loads, so the refusals above come from the cuts and not from the data.
    EXPECT_TRUE(Load(whole, error)) << error;
}

namespace {
std::vector<std::uint8_t> FileBytes(const fs::path& path)
{
    // Binary mode matters, as the signature contains line-end bytes that text mode may convert. A
    // file that cannot be opened gives an empty vector, which differs from any saved project.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// A fresh folder under the system's temporary directory, removed with everything in it.
class ProjectSaving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globalCore.RegisterFactory(new ProbePlug());
        const std::string pattern = MakeTemporaryFolder("qz_project_");
        ASSERT_FALSE(pattern.empty());
        m_folder = pattern;
        m_first = MakeProbe("first", 3, 1.5, 9);
        m_second = MakeProbe("second", 4, -2.0, 11);
    }
    void TearDown() override
    {
        // The error_code form does not throw, so a folder that cannot be removed does not end the
        // test with an exception.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::vector<fs::path> FolderEntries() const
    {
        std::vector<fs::path> entries;
        // Keeps only the file names, so the result can be compared with "scene.vxp" wherever the
        // folder is. A forgotten temporary file would be a second entry.
        for (const auto& entry : fs::directory_iterator(m_folder))
            entries.push_back(entry.path().filename());
        return entries;
    }

    fs::path m_folder;
    std::unique_ptr<Probe> m_first;
    std::unique_ptr<Probe> m_second;
};
} // namespace

TEST_F(ProjectSaving, SavedFileLoadsBackAndReplacesTheOldOneKeepingItsPermissions)
{
    const fs::path path = m_folder / "scene.vxp";
    std::string error;
    ASSERT_TRUE(SaveProject(path.string(), {m_first.get()}, &error)) << error;
    // Set between the two saves. The second one replaces the file, so these permissions survive
    // only if they are carried over to the new one.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(SaveProject(path.string(), {m_first.get(), m_second.get()}, &error)) << error;
    EXPECT_EQ(FolderEntries(), std::vector<fs::path>{"scene.vxp"}); // no temporary file left
    // Where the system has no such permissions, reading them back would not give the same set.
    if (HasPosixPermissions()) {
        EXPECT_EQ(fs::status(path).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }

    std::vector<Plugged*> loaded;
    ASSERT_TRUE(LoadProject(path.string(), &loaded, &error)) << error;
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1]->Name(), "second");
    // A successful load hands the objects over to the caller, who has to delete them.
    for (Plugged* object : loaded)
        delete object;
}

// Each failure names the path and leaves the previous file byte for byte, with no temporary
// file beside it.
TEST_F(ProjectSaving, FailedSaveLeavesThePreviousFile)
{
    const fs::path path = m_folder / "scene.vxp";
    std::string error;
    ASSERT_TRUE(SaveProject(path.string(), {m_first.get()}, &error)) << error;
    const std::vector<std::uint8_t> previous = FileBytes(path);
    VexaMemoryOutputStream full;
    ASSERT_TRUE(SaveProjectToStream(full, {m_first.get(), m_second.get()}, &error));
    const std::size_t total = full.Bytes().size();

    // A full disk after k bytes: inside the signature, the header, a record, the last byte.
    for (const std::size_t k :
         {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{40}, total / 2, total - 1}) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(SaveProject(path.string(), {m_first.get(), m_second.get()}, &error, k));
        EXPECT_EQ(error, path.string() + ": cannot write: the write limit was reached; the "
                                         "previous file is unchanged");
        EXPECT_EQ(FileBytes(path), previous);
        EXPECT_EQ(FolderEntries(), std::vector<fs::path>{"scene.vxp"});
    }
    EXPECT_TRUE(SaveProject(path.string(), {m_first.get(), m_second.get()}, &error, total))
        << error;
}

TEST_F(ProjectSaving, UnusablePathsAndObjectsAreReported)
{
    const fs::path path = m_folder / "scene.vxp";
    std::string error;
    ASSERT_TRUE(SaveProject(path.string(), {m_first.get()}, &error)) << error;
    const std::vector<std::uint8_t> previous = FileBytes(path);

    const fs::path missing = m_folder / "missing" / "scene.vxp";
    EXPECT_FALSE(SaveProject(missing.string(), {m_first.get()}, &error));
    EXPECT_EQ(error, missing.string() + ": cannot create a file in " +
                         (m_folder / "missing").string() + ": No such file or directory");

    const fs::path underFile = path / "inner.vxp"; // the parent is a regular file
    EXPECT_FALSE(SaveProject(underFile.string(), {m_first.get()}, &error));
    // The reason is the system's: POSIX says the parent is not a folder, Windows that the path
    // does not exist.
    const std::string underFilePrefix =
        underFile.string() + ": cannot create a file in " + path.string() + ": ";
    EXPECT_TRUE(error == underFilePrefix + "Not a directory" ||
                error == underFilePrefix + "No such file or directory")
        << error;

    EXPECT_FALSE(SaveProject(m_folder.string(), {m_first.get()}, &error));
    EXPECT_EQ(error, m_folder.string() + ": is a folder");

    // Objects that cannot be saved stop the save before the disk is touched.
    m_second->payload = kUnsavablePayload;
    EXPECT_FALSE(SaveProject(path.string(), {m_first.get(), m_second.get()}, &error));
    EXPECT_EQ(error, path.string() +
                         ": object 2 of 2 (class 0x7E570001 Probe): the object could not write "
                         "its data");
    Plugged bare;
    EXPECT_FALSE(SaveProject(path.string(), {&bare}, &error));
    EXPECT_EQ(error, path.string() +
                         ": object 1 of 1 (class 0x00000000): the class has no parameters and "
                         "cannot be saved");
    EXPECT_FALSE(SaveProject(path.string(), {m_first.get(), nullptr}, &error));
    EXPECT_EQ(error, path.string() + ": object 2 of 2: there is no object");

    EXPECT_EQ(FileBytes(path), previous);
    EXPECT_EQ(FolderEntries(), std::vector<fs::path>{"scene.vxp"});
}

TEST_F(ProjectSaving, UnreadableFilesAreNamed)
{
    std::vector<Plugged*> loaded;
    std::string error;
    const fs::path missing = m_folder / "none.vxp";
    EXPECT_FALSE(LoadProject(missing.string(), &loaded, &error));
    EXPECT_EQ(error, missing.string() + ": cannot open: No such file or directory");
    EXPECT_FALSE(LoadProject(m_folder.string(), &loaded, &error));
    EXPECT_EQ(error, m_folder.string() + ": is a folder, not a project file");
    EXPECT_TRUE(loaded.empty());
}
