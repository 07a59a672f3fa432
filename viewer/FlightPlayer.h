#pragma once

#include <memory>

class ObjectPath;
class PathFrames;
class PreviewObject;
class ViewerWindow;

// The panel's flight section: a play button and a timeline that move the camera along the
// selected path with the camera of qzhost animate --chase (constant speed, the whole path in the
// duration, the steady radial up, the turns smoothed, a closed path lap after lap). The camera
// follows a little behind and above the moving point, which stays at the centre of the view.
class FlightPlayer
{
public:
    FlightPlayer();
    ~FlightPlayer();
    FlightPlayer(const FlightPlayer&) = delete;
    FlightPlayer& operator=(const FlightPlayer&) = delete;

    // Draws the section and, while playing, advances the time and places the camera.
    void operator()(ViewerWindow& window);

private:
    // The frames of object, made again when another path is selected, this one changed or the
    // duration (and with it the speed the up's twist limit is set for) changed.
    const PathFrames* Frames(PreviewObject& object);

    double m_duration = 10.0; // seconds for the whole path
    double m_time = 0.0;      // seconds into the flight
    bool m_playing = false;
    PreviewObject* m_object = nullptr; // the object the frames were made for, not owned
    double m_length = 0.0;             // its length then
    double m_framesDuration = 0.0;     // the duration then
    std::unique_ptr<ObjectPath> m_path;
    std::unique_ptr<PathFrames> m_frames;
};
