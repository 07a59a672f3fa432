#pragma once

#include "SP_NurbsCurve.h"
#include "VexaCore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The object's plain state: values copied as they are by copies and assignments, each with its
// default. What is not plain (the curve, the preview buffers) stays in QZ_Nurbs.
struct QZ_NurbsState
{
    std::uint32_t m_numPoints = 4; // user points; mirrors "Num Points"
    Vec3d m_createStart;           // creation drag start (world, then object space)
    Vec3d m_createEnd;             // creation drag end (world, then object space)
    Vec3d m_storedVector;          // kept in the stored form and by clones; nothing reads it
    bool m_closed = false;         // a loop; set only by loading and copying, never below 3 points
    int m_activePoint = -1;        // point an insertion or deletion works on, -1 for none
    int m_hitPoint = -1;           // user point under the cursor, -1 for none
    // m_hitSegment, m_dragDistance and m_dragRadiusSq have no meaning until a hover test or a
    // drag sets them; they start at 0 so that copying a fresh object reads defined values.
    int m_hitSegment = 0;           // insertion index from the last hover test
    Vec3d m_hitPosition;            // world position of the last hit
    Vec2d m_markerScreenPos;        // viewport position (fractions) of the feedback marker
    double m_dragDistance = 0.0;    // eye to dragged point, scene units
    double m_dragRadiusSq = 0.0;    // squared distance of the dragged point from the planet centre
    bool m_dragFailed = false;      // the last sphere-drag step found no position
    bool m_mouseOver = false;       // the last hover test hit the curve or a point
    bool m_dragging = false;        // button went down over the curve and is still down
    bool m_creating = true;         // not yet placed by the creation drag
    bool m_structureChanged = true; // set by Update on a new point count, a flip or a drop
    bool m_flipRequested = false;   // a flip of the point order is pending
    bool m_dropRequested = false;   // a drop to the ground is pending
    Color m_curveColor;             // cached "Curve Color"
    Color m_pointsColor;            // cached "Points Color"
};

// The path object: a smooth quadratic curve through 4 to 64 user points placed and edited in the
// host's views, used by the host's animation system as a path.
//
// Points are stored in object space, only in m_globalCurve. While an open path has fewer than 4
// points (only a stored object can bring that about) the curve is made for 4 records: user point
// i is record i + 1 and the first and last points are doubled at the ends. A closed path (3 or
// more points) is a loop with one record per point: point 0 at t = 0 and again at t = 1.
class QZ_Nurbs : public PreviewObject, private QZ_NurbsState
{
public:
    QZ_Nurbs();
    QZ_Nurbs(const QZ_Nurbs& other);
    QZ_Nurbs& operator=(const QZ_Nurbs& other);

    // Host interface, in the host's slot order.
    unsigned UniqueID() override;
    OTYPE ObjectType() override;
    unsigned ObjectTypeFamily() override;
    std::string ClassName() override;
    int Load(VexaInputStream& s) override;
    int Save(VexaOutputStream& s) override;
    int PostLoad(TList<Plugged*>* objects) override;
    ~QZ_Nurbs() override;
    Plugged* Clone(int a, int b) override;
    void Update(int which, FunContext* context) override;
    void AnimationStart() override;
    void AnimationUpdate() override;
    void AnimationEnd() override;
    SPWidgetType SubPlugWidgetType(int index) override;
    void SubPlugType(int index, std::vector<OTYPEFamilyPair>& types) override;
    int SubPlugCreate(int index) override;
    int ParamVersion() override;
    int OldVersionParamLoad(int version, VexaInputStream& s) override;
    int OldVersionNumParams(int version) override;
    int ParamVersionConvert(int version, int index) override;
    void ParamPostLoad(int version, int index, Param* param) override;
    void Translate(Vec3d v, Matrix* start, Matrix* startInverse) override;
    void Scale(Vec3d factors, Matrix* start, Matrix* startInverse) override;
    void Rotate(Vec3d axis, double angle, Matrix* start, Matrix* startInverse) override;
    void SetUnitScale() override;
    void TransformEnd() override;
    int AddToPluginMenu() override;
    void OnDefaultWireDraw(DrawingContext* context) override;
    void OnDefaultTextureDraw(DrawingContext* context) override;
    bool DontUseScaleBBox() override;
    int MouseDown(Vec3d position, FunContext* context, const Matrix& transform) override;
    int MouseDrag(Vec3d position, FunContext* context) override;
    int MouseUp(Vec3d position, FunContext* context) override;
    void PreparePreview(Camera* camera, FunContext* context) override;
    int UpdatePreview(Camera* camera, FunContext* context) override;
    void DeletePreview() override;
    void WireDraw(DrawingContext* context) override;
    void ShadeDraw(DrawingContext* context) override;
    void TextureDraw(DrawingContext* context) override;
    void Draw2DUI(DrawingContext* context) override;
    void DropToGround() override;
    int QuickHit(const Vec3d& origin, const Vec3d& direction, Vec3d& hit) override;
    BBox3d PrimBoundBox(FunContext* context) override;
    bool DoClickChangeToolThing() override;
    Vec3d FindTransformCentre() override;
    bool WantOwnUIMode() override;
    bool IsCentrePointMovable() override;
    bool HandleUIMouseEvent(VexaMouseEvent event) override;
    bool WantUIHandling() override;
    bool WantDefaultRTRDrawing() override;

private:
    // Point access through the host interface (object space; indices not checked).
    void SetGlobalPoint(int index, const Vec3d& p) override;
    Vec3d GetGlobalPoint(int index) override;
    void GetGlobalPointInfo(int index, GlobalPointInfo& info) override;

public:
    double CurveLength(double a, double b) const override;
    double CurveLength() const override;
    bool Valid() override;
    bool EvaluatePoint(double t, Vec3d& point, Vec3d& tangent, Vec3d& bend) const override;
    double EvaluatePointAtMetricPosition(double s, Vec3d& point, Vec3d& tangent,
                                         Vec3d& bend) const override;
    bool GetClosestPoint(const Vec3d& p, Vec3d& closest, double& t, double maxDistance,
                         double rangeStart, double rangeEnd) const override;
    bool GetClosestPoint(const Vec3d& p, Vec3d& closest, double& t) const override;
    void SetPreviewQuality(double quality) override;

    static constexpr int kPreviewCount = 1001; // polyline samples, t from point 0 to 1
    static constexpr int kMarkerVertices = 5;  // per point marker: base corners c0..c3, tip c4
    static constexpr int kHandled = 1;         // the mouse handlers' and UpdatePreview's answer
    static constexpr int kWholeObject = -1;    // Update index: bring everything up to date
    static constexpr double kCurveEnd = 1.0;   // curve parameter of the last record and the
                                               // end of the tables

    // Identity of the class; its factory answers the same values.
    static constexpr unsigned kUniqueID = 0x80000113u;
    static constexpr OTYPE kObjectType = 25;
    static constexpr unsigned kObjectTypeFamily = 16;
    static constexpr const char* kClassWord = "QZ_Nurbs";
    // Positions of the parameters in m_params.
    static constexpr int kNumPointsParam = 0;       // "Num Points"
    static constexpr int kFlipParam = 1;            // "Flip Direction !"
    static constexpr int kCurveColorParam = 2;      // "Curve Color"
    static constexpr int kPointsColorParam = 3;     // "Points Color"
    static constexpr int kDropParam = 4;            // "Drop to ground !"
    static constexpr int kGroundOffsetParam = 5;    // "Ground Offset"
    static constexpr int kSelectLowParam = 6;       // "Select Range Low"
    static constexpr int kSelectHighParam = 7;      // "Select Range High"
    static constexpr int kGroundReferenceParam = 8; // "Ground Reference"
    static constexpr std::uint32_t kMaxPoints = 64; // insertion refuses a 65th point
    static constexpr std::uint32_t kMinPoints = 4;  // deletion refuses to go below

private:
    friend struct QZ_NurbsTestPeer;

    SP_NurbsCurve* NewGlobalCurve();
    int FastHit(const Vec3d& origin, const Vec3d& direction, Vec3d& hit, int& pointIndex,
                int& insertIndex);
    // Steps of FastHit (object space ray, a usable direction, a curve and a camera given).
    bool NearestPointHit(const Camera& camera, const Vec3d& origin, const Vec3d& direction,
                         Vec3d& hit, int& pointIndex);
    bool NearestCurveHit(const Camera& camera, const Vec3d& origin, const Vec3d& direction,
                         Vec3d& hit, double& bestT);
    int InsertionIndexAt(double t);
    void AddNewPoint(const Vec3d& p);
    void DeleteActivePoint();
    void FlipDirection();
    // Replaces the curve by a new one made for points.size() points (object space), writes them
    // and rebuilds it; m_numPoints becomes the new count. False, and the object unchanged, when
    // no curve could be made or rebuilt (memory is short) or its answers would not be finite.
    // Sends no notification.
    bool ReplacePointRow(const std::vector<Vec3d>& points);
    // True when the rebuilt curve answers every query with finite numbers inside the extent the
    // object accepts; every edit that installs or changes points asks it before keeping them.
    bool CurveAnswersFinite();
    // Rebuilds the curve after points were written into it. When the rebuild fails (memory for
    // the dense solve is short) or its answers would not be finite, writes previous (every user
    // point before the edit, object space) back, rebuilds again and answers false: the edit is
    // refused. The second rebuild needs no memory: the previous points were built before.
    bool RebuildOrRevert(const std::vector<Vec3d>& previous);
    // Steps of HandleUIMouseEvent: a keyB press over the curve or a point, the hover test of
    // what lies under the cursor, and one step of a point drag. camera may be null (no view).
    // Steps of Draw2DUI: the marker at the hovered place, the rings at every point.
    void DrawFeedbackMarker(double x, double y, const VexaUIState& s);
    void DrawPointRings(const DrawingContext& context, const Camera& camera);
    void InsertOrDeleteAtHit();
    void HoverTest(const Camera* camera, const VexaUIState& state);
    void DragStep(const Camera* camera, const VexaUIState& state);
    // Steps of Update: what the change asks for, the caches, the curve work (the first curve
    // along the creation drag, the resampling of the curve to a new count, a flip or a drop), and
    // the clamping of the select range to the points.
    bool ClassifyChange(int which, FunContext* context, std::uint32_t& wantedCount);
    void RefreshCaches(int which, FunContext* context);
    void RunCurveWork(std::uint32_t wantedCount, FunContext* context);
    void BuildFirstCurve();
    bool ResampleTo(std::uint32_t newCount);
    void KeepSelectionInside(FunContext* context);
    // The preview polyline as drawn and boxed: before the first preview preparation, kPreviewCount
    // points at the origin (one array shared by every object).
    const Vec3d* PreviewPolyline() const;
    // The other object's polyline, or none where it has none; without memory for it, none either
    // (the copy shows the unprepared polyline until its next preview).
    void CopyPreviewPolyline(const QZ_Nurbs& other);
    void CopyCurve(const QZ_Nurbs& other);

    std::unique_ptr<SP_NurbsCurve> m_globalCurve; // null until the first build
    // kPreviewCount entries, object space; made by the first preview preparation that has the
    // memory, so that an object never previewed (a loaded project's) holds none: 24 KB a path.
    std::unique_ptr<Vec3d[]> m_previewPoints;
    std::unique_ptr<Vec3d[]> m_pointMarkers; // kMarkerVertices per point
    std::uint32_t m_markerCount;             // points the marker buffer was built for
};
