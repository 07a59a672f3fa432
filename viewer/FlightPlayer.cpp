#include "FlightPlayer.h"

#include "FlightCamera.h"
#include "ObjectAccess.h"
#include "ObjectPath.h"
#include "PathFrames.h"
#include "PathMotion.h"
#include "ViewerWindow.h"

#include <imgui.h>

#include <algorithm>

namespace {
constexpr float kMinDuration = 1.0f; // seconds, the duration field's range
constexpr float kMaxDuration = 600.0f;
constexpr double kChaseBack = 0.04;        // the eye behind the point, relative to the length
constexpr double kChaseRise = 0.015;       // and above it
constexpr double kChaseFieldOfView = 50.0; // degrees, vertical
constexpr double kSmooth = 0.25;           // seconds, as qzhost animate's default
// As qzhost animate: the up turns about forward beyond the path's turn at most 30 degrees a
// second (radians per second).
constexpr double kMaxTwistSpeed = 30.0 * 3.14159265358979323846 / 180.0;
} // namespace

// Defaulted here, where ObjectPath and PathFrames are complete types: the unique_ptr members could
// not delete what the header only forward-declares.
FlightPlayer::FlightPlayer() = default;
FlightPlayer::~FlightPlayer() = default;

const PathFrames* FlightPlayer::Frames(PreviewObject& object)
{
    const double length = object.CurveLength();
    if (&object == m_object && length == m_length && m_duration == m_framesDuration &&
        m_frames) // exact: any change rebuilds
        return m_frames.get();
    m_frames.reset();
    m_path.reset();
    m_object = &object;
    m_length = length;
    m_framesDuration = m_duration;
    PathBlock block;
    if (!(length > 0.0) || !ReadPathBlock(object, block))
        return nullptr;
    m_path = std::make_unique<ObjectPath>(object, length, block.closed);
    FrameOptions options;
    options.maxTwistRate = kMaxTwistSpeed * m_duration / length;
    m_frames = std::make_unique<PathFrames>(*m_path, options);
    return m_frames.get();
}

void FlightPlayer::operator()(ViewerWindow& window)
{
    ImGui::Separator();
    ImGui::TextUnformatted("Flight");
    PreviewObject* object = window.Document().SelectedObject();
    const PathFrames* frames = object != nullptr && object->Valid() ? Frames(*object) : nullptr;
    if (frames == nullptr) {
        m_playing = false;
        ImGui::TextDisabled("select a path to fly along it");
        return;
    }
    if (ImGui::Button(m_playing ? "Pause" : "Play")) {
        if (!m_playing && m_time >= m_duration)
            m_time = 0.0; // played to the end: from the start again
        m_playing = !m_playing;
    }
    ImGui::SameLine();
    float duration = static_cast<float>(m_duration);
    ImGui::SetNextItemWidth(80.0f);
    if (ImGui::DragFloat("seconds", &duration, 0.1f, kMinDuration, kMaxDuration, "%.1f"))
        m_duration =
            std::clamp(static_cast<double>(duration), double(kMinDuration), double(kMaxDuration));
    float time = static_cast<float>(m_time);
    const bool scrubbed =
        ImGui::SliderFloat("time", &time, 0.0f, static_cast<float>(m_duration), "%.2f s");
    if (scrubbed)
        m_time = time;
    if (m_playing && !scrubbed) {
        m_time += ImGui::GetIO().DeltaTime;
        if (m_time >= m_duration) {
            m_time = m_duration;
            m_playing = false;
        }
    }
    if (!m_playing && !scrubbed)
        return;           // the camera is the user's while the flight stands still
    window.KeepDrawing(); // every frame while the flight moves, not only on input

    MotionOptions motion;
    motion.length = m_length;
    motion.duration = m_duration;
    motion.speed = m_length / m_duration;
    motion.closed = m_path->Closed();
    const PathMotion timing(motion);
    CameraOptions options;
    options.aim = CameraAim::Chase;
    options.chaseBack = kChaseBack * m_length;
    options.chaseUp = kChaseRise * m_length;
    options.smooth = kSmooth;
    const CameraPose pose = FlightCamera(*frames, timing, m_duration, options).At(m_time);
    window.PlaceCamera(pose.frame.position, pose.pathPoint, pose.frame.up, kChaseFieldOfView);
}
