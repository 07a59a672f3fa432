#pragma once

// The host's core library: the object framework the module's objects live in, the parameters,
// the core singleton with the planet, the terrain and the current camera, and default drawing.

#include "VexaExport.h"
#include "VexaStream.h"
#include "VexaTypes.h"
#include "VexaUtil.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Camera;
class Param;
class ParamObj;
class Plugged;
class PreviewObject;

typedef int OTYPE;        // host object type code
typedef int SPWidgetType; // host sub-plug widget code

struct VEXA_API OTYPEFamilyPair
{
    OTYPE type = 0;
    int family = 0;
};

// A list the host hands to objects (the objects of a project at post-load).
template <class T> class TList
{
public:
    void Add(const T& item) { m_items.push_back(item); }
    int Count() const { return static_cast<int>(m_items.size()); }
    T& operator[](int i) { return m_items[static_cast<std::size_t>(i)]; }
    const T& operator[](int i) const { return m_items[static_cast<std::size_t>(i)]; }
    void Clear() { m_items.clear(); }

private:
    std::vector<T> m_items;
};

// Where and when a parameter or function is evaluated.
struct VEXA_API FunContext
{
    Vec3d evalPosition;       // world position of the evaluation, scene units
    double presetValue = 0.0; // host value that evaluators may read
    double time = 0.0;        // animation time, seconds
};

struct VEXA_API VexaModifierState
{
    bool keyA = false; // held: a dragged point keeps its distance from the planet centre
    bool keyB = false; // held: a press inserts or deletes a point
};

// Cursor position as fractions of the viewport: (0, 0) is the top-left corner, x runs right and
// y runs down, (1, 1) is the bottom-right corner.
struct VEXA_API VexaUIState
{
    double x = 0.0;
    double y = 0.0;
    VexaModifierState modifiers;
    int level = 0; // UI level of the object; editing needs 2 or more
};

struct VEXA_API VexaMouseEvent
{
    int kind = 3; // 0 press, 1 release, 3 move
    VexaUIState state;
};

// What the host passes to drawing hooks.
struct VEXA_API DrawingContext
{
    VexaUIState uiState;
    int viewportWidth = 0;    // pixels
    int viewportHeight = 0;   // pixels
    Camera* camera = nullptr; // not owned; null means the core's current camera
};

// A perspective camera. Viewport positions are fractions of width and height with (0, 0) at the
// top-left corner and y running down (as VexaUIState); pixel (px, py) of a w x h view is the
// position (px / w, py / h).
class VEXA_API Camera
{
public:
    Camera();
    virtual ~Camera();

    // Eye at eye looking at target; up need not be perpendicular to the view direction.
    // fovY is the vertical field of view in degrees; width and height in pixels.
    void Set(const Vec3d& eye, const Vec3d& target, const Vec3d& up, double fovY, int width,
             int height);

    // World length of one pixel at the depth of p (distance along the view axis; the absolute
    // distance from the eye when p lies beside or behind it).
    virtual double PixelSize(const Vec3d& p) const;
    // The ray through viewport position (x, y): origin the eye, direction of unit length.
    virtual void ScreenToRay(double x, double y, Vec3d& origin, Vec3d& direction) const;
    // The viewport position of a world point; false (screen unchanged) for a point at or behind
    // the eye plane.
    virtual bool WorldToScreen(const Vec3d& p, Vec2d& screen) const;
    // The world point at distance (from the eye) on the ray through (x, y).
    virtual void ScreenToWorld(Vec3d& p, double x, double y, double distance) const;

    const Vec3d& Eye() const { return m_eye; }
    const Vec3d& Forward() const { return m_forward; }
    const Vec3d& Right() const { return m_right; }
    const Vec3d& Up() const { return m_up; }
    double FieldOfView() const { return m_fovY; } // degrees, vertical
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    double Aspect() const;
    // World-to-eye transform (row-vector convention) for the drawing set-up.
    Matrix ViewMatrix() const;
    // Eye-to-clip perspective transform over the clip range, in the same row-vector layout (which
    // is OpenGL's column-major one): the eye looks down -z.
    Matrix ProjectionMatrix() const;
    // Near and far clipping distances used for drawing: chosen to cover the given distance range.
    void ClipRange(double& nearDistance, double& farDistance) const;
    void SetClipRange(double nearDistance, double farDistance);

private:
    Vec3d m_eye;
    Vec3d m_forward{0.0, 0.0, -1.0};
    Vec3d m_right{1.0, 0.0, 0.0};
    Vec3d m_up{0.0, 1.0, 0.0};
    double m_fovY = 45.0;
    double m_tanHalfFov = 0.41421356237309503; // tan(m_fovY / 2), kept by Set: asked per pixel
    int m_width = 800;
    int m_height = 600;
    double m_near = 0.1;
    double m_far = 1e8;
};

// Value conversion service the parameters are bound to; the stand-in only identifies it.
class VEXA_API Converter
{
public:
    virtual ~Converter();
};
VEXA_API extern Converter globalConverter;

enum class ParamType { Int, Double, Color };

// A parameter of a host object. The host never clamps: values are stored as given; the range is
// for user interfaces to validate against.
class VEXA_API Param
{
public:
    Param(ParamObj* owner, ParamType type);
    virtual ~Param();
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    ParamType Type() const { return m_type; }
    ParamObj* Owner() const { return m_owner; }

    virtual int GetInt() const = 0;
    virtual double GetDouble() const = 0;
    virtual Color GetColor(FunContext* context) const = 0;
    // The value as a double, or the result of the function attached with AttachFunction.
    virtual double Evaluate(FunContext* context) const = 0;
    virtual void SetInt(int value, FunContext* context) = 0;
    virtual void SetDouble(double value, FunContext* context) = 0;
    virtual void SetColor(const Color& value, FunContext* context) = 0;
    // Reads one value in the stream form of the type; false (value unchanged) on a short stream.
    virtual bool LoadValue(VexaInputStream& s) = 0;
    virtual void SaveValue(VexaOutputStream& s) const = 0;
    // A deep copy with the same value, range and attributes, owned by newOwner.
    virtual Param* Clone(ParamObj* newOwner) const = 0;
    // Copies the value only; the types must agree (otherwise nothing happens).
    virtual void CopyValueFrom(const Param& other) = 0;
    // The range as doubles (colours: of the red component), for user interfaces and validation.
    virtual double LowDouble() const = 0;
    virtual double HighDouble() const = 0;

    // A host function that Evaluate returns instead of the stored value (for example the terrain
    // height under the evaluation position); empty to detach.
    void AttachFunction(std::function<double(FunContext*)> function) { m_function = function; }
    bool HasFunction() const { return static_cast<bool>(m_function); }

    std::string name;
    int editorKind = 11;
    int group = -1;
    int indexFlag = 0;
    int evalFlag = 0;
    Converter* converter = &globalConverter;

protected:
    void CopyAttributesFrom(const Param& other);
    std::function<double(FunContext*)> m_function;

private:
    ParamObj* m_owner; // not owned
    ParamType m_type;
};

template <class T> struct SParamTraits;
template <> struct SParamTraits<int>
{
    static constexpr ParamType kType = ParamType::Int;
};
template <> struct SParamTraits<double>
{
    static constexpr ParamType kType = ParamType::Double;
};
template <> struct SParamTraits<Color>
{
    static constexpr ParamType kType = ParamType::Color;
};

// A typed parameter: int, double or Color.
template <class T> class SParam : public Param
{
public:
    SParam(ParamObj* owner, const T& initial)
        : Param(owner, SParamTraits<T>::kType), m_value(initial)
    {
        ExtremeHelper::GetExtremes(m_low, m_high);
    }

    void SetRange(const T& low, const T& high)
    {
        m_low = low;
        m_high = high;
    }
    const T& Low() const { return m_low; }
    const T& High() const { return m_high; }
    const T& Value() const { return m_value; }

    int GetInt() const override { return ToInt(m_value); }
    double GetDouble() const override { return ToDouble(m_value); }
    Color GetColor(FunContext*) const override { return ToColor(m_value); }
    double Evaluate(FunContext* context) const override
    {
        return m_function ? m_function(context) : ToDouble(m_value);
    }
    void SetInt(int value, FunContext*) override { Assign(m_value, static_cast<double>(value)); }
    void SetDouble(double value, FunContext*) override { Assign(m_value, value); }
    void SetColor(const Color& value, FunContext*) override { AssignColor(m_value, value); }
    bool LoadValue(VexaInputStream& s) override
    {
        T value = m_value;
        s >> value;
        if (s.Failed())
            return false;
        m_value = value;
        return true;
    }
    void SaveValue(VexaOutputStream& s) const override { s << m_value; }
    Param* Clone(ParamObj* newOwner) const override
    {
        auto* copy = new SParam<T>(newOwner, m_value);
        copy->m_low = m_low;
        copy->m_high = m_high;
        copy->CopyAttributesFrom(*this);
        return copy;
    }
    void CopyValueFrom(const Param& other) override
    {
        if (other.Type() == Type())
            m_value = static_cast<const SParam<T>&>(other).m_value;
    }
    double LowDouble() const override { return ToDouble(m_low); }
    double HighDouble() const override { return ToDouble(m_high); }

private:
    static int ToInt(int v) { return v; }
    static int ToInt(double v) { return static_cast<int>(v); }
    static int ToInt(const Color& v) { return static_cast<int>(v.r); }
    static double ToDouble(int v) { return v; }
    static double ToDouble(double v) { return v; }
    static double ToDouble(const Color& v) { return v.r; }
    static Color ToColor(int v) { return Color(v, v, v); }
    static Color ToColor(double v) { return Color(v, v, v); }
    static Color ToColor(const Color& v) { return v; }
    static void Assign(int& target, double v) { target = static_cast<int>(v); }
    static void Assign(double& target, double v) { target = v; }
    static void Assign(Color& target, double v) { target = Color(v, v, v); }
    static void AssignColor(int& target, const Color& v) { target = static_cast<int>(v.r); }
    static void AssignColor(double& target, const Color& v) { target = v.r; }
    static void AssignColor(Color& target, const Color& v) { target = v; }

    T m_value;
    T m_low;
    T m_high;
};

// Every object the host knows. Names are given by the host (ObjectBaseName) or by loading.
class VEXA_API Plugged
{
public:
    Plugged();
    Plugged(const Plugged& other);
    Plugged& operator=(const Plugged& other);

    virtual unsigned UniqueID();
    virtual OTYPE ObjectType();
    virtual unsigned ObjectTypeFamily();
    virtual std::string ClassName();
    // Base data of the stored form: the name. Return 1 when done.
    virtual int Load(VexaInputStream& s);
    virtual int Save(VexaOutputStream& s);
    virtual int PostLoad(TList<Plugged*>* objects);
    virtual ~Plugged();
    // A new object of this object's class, made through the registered factory, with the base
    // part copied; null when no factory is registered or creation fails.
    virtual Plugged* Clone(int a, int b);

    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

protected:
    std::string m_name;
};

// One entry of the notification log that every ParamObj keeps (for the host and for tests).
struct VEXA_API ParamNotification
{
    enum Kind { Prepare, Changed, DependsOn, Update };
    Kind kind;
    int value; // DependsOn: the message; Update: the parameter index; else 0
};

// An object with parameters. m_params, m_numParams, m_numSubPlugs and m_subPlugNames are filled by
// the derived class (arrays allocated with new[]) and owned and freed by this base.
class VEXA_API ParamObj : public Plugged
{
public:
    ParamObj();
    ParamObj(const ParamObj& other); // deep copy: the copy owns its own parameters
    ParamObj& operator=(const ParamObj& other);
    ~ParamObj() override;

    // Parameter values are the host's: the project loader reads and writes them.
    int NumParams() const { return m_numParams; }
    Param* GetParam(int index) const;
    int NumSubPlugs() const { return m_numSubPlugs; }
    std::string SubPlugName(int index) const;

    // Base handling of a parameter change (index -1: everything); logged as an Update entry.
    virtual void Update(int which, FunContext* context);
    virtual void AnimationStart();
    virtual void AnimationUpdate();
    virtual void AnimationEnd();
    virtual SPWidgetType SubPlugWidgetType(int index);
    virtual void SubPlugType(int index, std::vector<OTYPEFamilyPair>& types);
    virtual int SubPlugCreate(int index);
    virtual int ParamVersion();
    virtual int OldVersionParamLoad(int version, VexaInputStream& s);
    virtual int OldVersionNumParams(int version);
    virtual int ParamVersionConvert(int version, int index);
    virtual void ParamPostLoad(int version, int index, Param* param);

    // Bracket a parameter change made by the object itself; neither calls Update.
    void PrepareForParameterSetChanged();
    void ParameterSetChanged();
    // Tells dependants that the object changed.
    void TellDependsOn(int message, void* context);
    void SetSubPlug(int index, Plugged* plug);
    void HandleDependsOnMessage(int message, void* context);
    void HandleDependedOnByMessage(int message, void* context);

    const std::vector<ParamNotification>& Notifications() const { return m_notifications; }
    void ClearNotifications() { m_notifications.clear(); }

protected:
    Param** m_params = nullptr; // owned, m_numParams entries
    int m_numParams = 0;
    int m_numSubPlugs = 0;
    std::string* m_subPlugNames = nullptr; // owned, m_numSubPlugs entries

private:
    void FreeParams();
    void CopyParamsFrom(const ParamObj& other);
    std::vector<ParamNotification> m_notifications;
};

// A placed object with an object-to-world transform (row-vector convention: world = p * T) and
// its inverse, kept in step by every transform operation.
class VEXA_API Object : public ParamObj
{
public:
    Object();
    Object(const Object& other);
    Object& operator=(const Object& other);
    ~Object() override;

    // Moves the object by v (world units). With start given, the move is from that transform
    // (the one at TransformStart) instead of from the current one; startInverse is not read.
    virtual void Translate(Vec3d v, Matrix* start, Matrix* startInverse);
    virtual void Scale(Vec3d factors, Matrix* start, Matrix* startInverse);
    // Rotates by angle (radians) about the world axis through the object's origin.
    virtual void Rotate(Vec3d axis, double angle, Matrix* start, Matrix* startInverse);
    // Removes any scale from the transform, keeping rotation and position.
    virtual void SetUnitScale();
    // Ends an interactive transform: the inverse is recomputed from the transform.
    virtual void TransformEnd();
    virtual void TransformStart();
    void ConformMatrices();
    void TranslatePivot(Vec3d v);
    void RotatePivot(Vec3d axis, double angle);

    const Matrix& Transform() const { return m_transform; }
    const Matrix& InverseTransform() const { return m_inverseTransform; }
    // Sets the transform and its inverse; false (unchanged) for a singular transform.
    bool SetTransform(const Matrix& transform);

protected:
    Matrix m_transform;        // object space to world space
    Matrix m_inverseTransform; // world space to object space
    Matrix m_transformAtStart; // the transform at TransformStart
};

// An object that keeps preview data and draws itself in the host's views. Save/Load of this base
// write and read the base data (name, transform) that precede the object's own block.
class VEXA_API PreviewObject : public Object
{
public:
    PreviewObject();
    PreviewObject(const PreviewObject& other);
    PreviewObject& operator=(const PreviewObject& other);
    ~PreviewObject() override;

    int Load(VexaInputStream& s) override;
    int Save(VexaOutputStream& s) override;
    int PostLoad(TList<Plugged*>* objects) override;
    Plugged* Clone(int a, int b) override;

    virtual int AddToPluginMenu();
    virtual void OnDefaultWireDraw(DrawingContext* context);
    virtual void OnDefaultTextureDraw(DrawingContext* context);
    virtual bool DontUseScaleBBox();
    virtual int MouseDown(Vec3d position, FunContext* context, const Matrix& transform);
    virtual int MouseDrag(Vec3d position, FunContext* context);
    virtual int MouseUp(Vec3d position, FunContext* context);
    virtual void PreparePreview(Camera* camera, FunContext* context);
    virtual int UpdatePreview(Camera* camera, FunContext* context);
    virtual void DeletePreview();
    virtual void WireDraw(DrawingContext* context);
    virtual void ShadeDraw(DrawingContext* context);
    virtual void TextureDraw(DrawingContext* context);
    virtual void Draw2DUI(DrawingContext* context);
    virtual void DropToGround();
    virtual int QuickHit(const Vec3d& origin, const Vec3d& direction, Vec3d& hit);
    virtual BBox3d PrimBoundBox(FunContext* context);
    virtual bool DoClickChangeToolThing();
    virtual Vec3d FindTransformCentre();
    virtual bool WantOwnUIMode();
    virtual bool IsCentrePointMovable();
    virtual bool HandleUIMouseEvent(VexaMouseEvent event);
    virtual bool WantUIHandling();
    virtual bool WantDefaultRTRDrawing();
    virtual void SetGlobalPoint(int index, const Vec3d& p);
    virtual Vec3d GetGlobalPoint(int index);
    virtual void GetGlobalPointInfo(int index, GlobalPointInfo& info);
    virtual double CurveLength(double a, double b) const;
    virtual double CurveLength() const;
    virtual bool Valid();
    virtual bool EvaluatePoint(double t, Vec3d& point, Vec3d& tangent, Vec3d& bend) const;
    virtual double EvaluatePointAtMetricPosition(double s, Vec3d& point, Vec3d& tangent,
                                                 Vec3d& bend) const;
    virtual bool GetClosestPoint(const Vec3d& p, Vec3d& closest, double& t, double maxDistance,
                                 double rangeStart, double rangeEnd) const;
    virtual bool GetClosestPoint(const Vec3d& p, Vec3d& closest, double& t) const;
    virtual void SetPreviewQuality(double quality);
    bool HitTest(const Vec3d& origin, const Vec3d& direction, Vec3d& hit);

    // Default drawing: projection from the context's camera (or the core's), model-view from
    // the camera's view and this object's transform, then the object's hook. The shade draw also
    // enables GL_LIGHTING before calling OnDefaultTextureDraw.
    void DoDefaultWireDraw(DrawingContext* context);
    void DoDefaultShadeDraw(DrawingContext* context);
};

// The host's factory interface, one per object class a module offers.
class VEXA_API Plugin
{
public:
    Plugin();
    Plugin(const Plugin& other);
    Plugin& operator=(const Plugin& other);
    virtual unsigned UniqueID();
    virtual OTYPE Type();
    virtual unsigned ObjectTypeFamily();
    virtual Plugged* Create();
    virtual std::string Description();
    virtual int Reserved(); // answers 0
    virtual ~Plugin();
};

// The host core. One instance, globalCore, lives in the core library.
class VEXA_API Core
{
public:
    Core();
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Planet radius in scene units; default the Earth's mean radius, 6,371,000.
    double PlanetRadius() const { return m_planetRadius; }
    void SetPlanetRadius(double radius) { m_planetRadius = radius; }
    // Terrain height (scene units above the base sphere) at context->evalPosition; 0 without a
    // terrain function or context. The int selects a terrain layer (only 0 exists).
    double PlanetHeight(FunContext* context, int layer);
    // Installs (or with an empty function removes) the terrain: height over a world position.
    // The surface object's parameter 1 evaluates the same function.
    void SetTerrain(std::function<double(const Vec3d&)> height);
    bool HasTerrain() const { return static_cast<bool>(m_terrain); }

    // Factory registry by class unique identifier. The core takes ownership of the factory;
    // a second factory for the same identifier replaces (and deletes) the first.
    void RegisterFactory(Plugin* factory);
    Plugin* FindFactory(unsigned uniqueID) const;
    // A new object of the class, or null.
    Plugged* CreateObject(unsigned uniqueID);
    // Deletes every factory (before the module that made them is unloaded).
    void ClearFactories();

    FunContext currentContext;
    Camera* currentCamera = nullptr; // not owned
    ParamObj* surfaceObject;         // owned by the core; parameter 1 evaluates the terrain
    int drawingSuppressed = 0;

private:
    double m_planetRadius = 6371000.0;
    std::function<double(const Vec3d&)> m_terrain;
    std::vector<Plugin*> m_factories; // owned
};
VEXA_API extern Core globalCore;

// Sets up OpenGL for the host's 2D overlay of a view: pixel coordinates of the view,
// (0, 0) at the top-left corner and y running down, consistent with viewport positions.
VEXA_API void BeginOverlay(const DrawingContext& context);
