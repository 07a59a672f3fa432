// qz_window_bench: the editing window's frame and its answer to the mouse, on the display named
// by DISPLAY (bench/run starts Xvfb for it; Mesa renders in software there).
//
// BM_WindowFrame: one whole frame (events, panel, scene with ten paths of 64 points, overlay,
// swap with swap interval 0) of a 1280 x 800 window.
// BM_DragMoveToFrame: during a drag of a point, one cursor move through the window's callbacks
// and the frame that shows its result.
// BM_DragLatency: the same in a 1598 x 960 window, each move timed on its own; the counters
// p50_ms and p90_ms are the median and the 90th percentile of the moves of a run (it runs last:
// it resizes the one window of the process).

#include "EditDocument.h"
#include "ObjectAccess.h"
#include "SceneRender.h"
#include "ViewerWindow.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kPaths = 10;
constexpr int kPoints = 64;
constexpr double kPathSpacing = 2.0; // degrees of longitude between the paths' starts
constexpr double kPathLength = 6.0;  // degrees of latitude each path spans
constexpr double kDragStep = 3.0;    // screen coordinates per move of the drag
constexpr int kLatencyWidth = 1598;  // the window of the latency figures, screen coordinates
constexpr int kLatencyHeight = 960;
constexpr int kLatencyMoves = 300; // moves timed per run
constexpr int kSettleFrames = 5;   // frames for the X server to apply the new window size

// Ten paths of 64 points side by side on the globe, made as a user makes them.
struct Scene
{
    HostSession session;
    std::unique_ptr<EditDocument> document;
    std::unique_ptr<ViewerWindow> window;
    std::string error;

    bool Make()
    {
        error.clear();
        if (!session.LoadModule(QZ_MODULE_PATH, error))
            return false;
        document = std::make_unique<EditDocument>(session);
        const double radius = globalCore.PlanetRadius();
        for (int i = 0; i < kPaths; ++i) {
            PreviewObject* object = document->CreateObject(error);
            if (object == nullptr)
                return false;
            const double longitude = i * kPathSpacing;
            object->MouseDown(SpherePoint(radius, 40.0, longitude), &globalCore.currentContext,
                              Matrix::Identity());
            object->MouseUp(SpherePoint(radius, 40.0 + kPathLength, longitude + 1.0),
                            &globalCore.currentContext);
            SetIntParam(*object, "Num Points", kPoints);
            // Onto the ground, as a user would: the creation drag's straight line runs up to 9 km
            // under the globe, where the window hides it and lets nothing grab it.
            SetSelectRange(*object, 0, kPoints - 1);
            SetIntParam(*object, "Drop to ground !", 1);
        }
        document->Select(0);
        window = std::make_unique<ViewerWindow>(*document);
        if (!window->Create(kWidth, kHeight, true, error))
            return false;
        window->FrameAll();
        window->Frame();
        return true;
    }

    // Window coordinates of user point index of the selected path.
    bool PointOnScreen(int index, double& x, double& y, int width = kWidth, int height = kHeight)
    {
        PreviewObject& object = *document->SelectedObject();
        Vec2d screen;
        if (!window->ViewCamera().WorldToScreen(ToWorld(object, object.GetGlobalPoint(index)),
                                                screen))
            return false;
        x = screen.x * width;
        y = screen.y * height;
        return true;
    }
};

ScriptLine Line(ScriptLine::Kind kind, double x = 0.0, double y = 0.0, int code = 0)
{
    ScriptLine line;
    line.kind = kind;
    line.x = x;
    line.y = y;
    line.code = code;
    return line;
}

// One window for every run of every case: a process opens one window (the GL driver stays
// loaded after it, see ViewerWindow::Create).
Scene& SharedScene()
{
    static Scene scene;
    static const bool made = scene.Make();
    (void)made;
    return scene;
}

void BM_WindowFrame(benchmark::State& state)
{
    Scene& scene = SharedScene();
    if (scene.window == nullptr || !scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state)
        scene.window->Frame();
}

void BM_DragMoveToFrame(benchmark::State& state)
{
    Scene& scene = SharedScene();
    double x = 0.0;
    double y = 0.0;
    if (scene.window == nullptr || !scene.error.empty() ||
        !scene.PointOnScreen(kPoints / 2, x, y)) {
        state.SkipWithError(scene.error.empty() ? "the point is off the screen"
                                                : scene.error.c_str());
        return;
    }
    ViewerWindow& window = *scene.window;
    window.DeliverScriptLine(Line(ScriptLine::Move, x, y));
    window.Frame();
    window.DeliverScriptLine(Line(ScriptLine::Press, x, y, GLFW_MOUSE_BUTTON_LEFT));
    double step = kDragStep;
    int moves = 0;
    for (auto _ : state) {
        // Back and forth over a few pixels, so that the point stays on the screen.
        if (++moves % 20 == 0)
            step = -step;
        x += step;
        window.DeliverScriptLine(Line(ScriptLine::Move, x, y));
        window.Frame();
        glFinish(); // the frame is on the screen, not only queued
    }
    window.DeliverScriptLine(Line(ScriptLine::Release, x, y, GLFW_MOUSE_BUTTON_LEFT));
    double nowX = 0.0;
    double nowY = 0.0;
    if (!scene.PointOnScreen(kPoints / 2, nowX, nowY) || std::fabs(nowX - x) > 1.0)
        state.SkipWithError("the drag did not follow the cursor");
}

void BM_DragLatency(benchmark::State& state)
{
    Scene& scene = SharedScene();
    if (scene.window == nullptr || !scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    ViewerWindow& window = *scene.window;
    glfwSetWindowSize(window.Handle(), kLatencyWidth, kLatencyHeight);
    for (int i = 0; i < kSettleFrames; ++i)
        window.Frame();
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window.Handle(), &width, &height);
    window.FrameAll();
    window.Frame();
    double x = 0.0;
    double y = 0.0;
    if (width != kLatencyWidth || height != kLatencyHeight ||
        !scene.PointOnScreen(kPoints / 2, x, y, width, height)) {
        state.SkipWithError("the window was not resized, or the point is off the screen");
        return;
    }
    window.DeliverScriptLine(Line(ScriptLine::Move, x, y));
    window.Frame();
    window.DeliverScriptLine(Line(ScriptLine::Press, x, y, GLFW_MOUSE_BUTTON_LEFT));
    double step = kDragStep;
    int moves = 0;
    std::vector<double> milliseconds;
    for (auto _ : state) {
        if (++moves % 20 == 0)
            step = -step;
        x += step;
        const auto start = std::chrono::steady_clock::now();
        window.DeliverScriptLine(Line(ScriptLine::Move, x, y));
        window.Frame();
        glFinish();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        milliseconds.push_back(took.count() * 1e3);
    }
    window.DeliverScriptLine(Line(ScriptLine::Release, x, y, GLFW_MOUSE_BUTTON_LEFT));
    std::sort(milliseconds.begin(), milliseconds.end());
    const std::size_t n = milliseconds.size();
    state.counters["p50_ms"] = milliseconds[n / 2];
    state.counters["p90_ms"] = milliseconds[(n * 9 + 9) / 10 - 1]; // the ceil(0.9 n)-th
}
} // namespace

// Wall-clock time: the software renderer draws in threads of its own, which the frame waits for.
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DragMoveToFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DragLatency)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kLatencyMoves)
    ->UseManualTime();
BENCHMARK_MAIN();
