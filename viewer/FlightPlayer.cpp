/*
 * Draws the flight controls once per frame and, while the flight plays or its timeline is dragged,
 * moves the window's camera along the selected path. Each call first gets the path's frames from a
 * one-entry cache, then lets the widgets change the time and duration, and last turns the time
 * into a point on the path with an eye near it.
 */
#include "FlightPlayer.h"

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
} // namespace

// Defaulted here, where ObjectPath and PathFrames are complete types: the unique_ptr members could
// not delete what the header only forward-declares.
FlightPlayer::FlightPlayer() = default;
FlightPlayer::~FlightPlayer() = default;

const PathFrames* FlightPlayer::Frames(PreviewObject& object)
{
    const double length = object.CurveLength();
    if (&object == m_object && length == m_length && m_frames) // exact: any change rebuilds
        return m_frames.get();
    // The frames go before the path they were built from. After a failed rebuild m_frames stays
    // null, so the next call tries again.
    m_frames.reset();
    m_path.reset();
    m_object = &object;
    m_length = length;
    PathBlock block;
    // The negated test refuses a NaN length too.
    if (!(length > 0.0) || !ReadPathBlock(object, block))
        return nullptr;
    m_path = std::make_unique<ObjectPath>(object, length, block.closed);
    m_frames = std::make_unique<PathFrames>(*m_path, FrameOptions());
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
    // A number typed into the field can pass the drag limits, hence the clamp; it also keeps the
    // division by m_duration below away from zero.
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
        return; // the camera is the user's while the flight stands still

    MotionOptions motion;
    motion.length = m_length;
    motion.duration = m_duration;
    motion.speed = m_length / m_duration;
    motion.closed = m_path->Closed();
    const MotionState state = PathMotion(motion).At(m_time);
    const Frame frame = frames->At(state.s, state.direction, state.speed);
    // With a length of 1000 the eye sits 40 behind the point and 15 above it.
    const Vec3d eye = frame.position - frame.forward * (kChaseBack * m_length) +
                      frame.up * (kChaseRise * m_length);
    window.PlaceCamera(eye, frame.position, kChaseFieldOfView);
}
