// Renders every window of the run (0 to 225 s) at 800x600 in
// fixed-step mode on whatever GL the machine has, and reports per window the
// frames per second and where a frame's time goes: "cpu_ms" is the scene
// routine up to its presented frame (our code and the GL driver's command
// building), "gl_ms" the wait in glFinish for the rasteriser to catch up.
//
// Needs the media: run it where data/ is, or set QUILLANE_DATA_DIR.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <time.h>

#include "demo/demo.h"
#include "demo/render_state.h"
#include "demo/resources.h"
#include "effects/metaballs.h"
#include "platform/clock.h"
#include "platform/glwindow.h"
#include "platform/picture.h"
#include "platform/picture_scaler.h"
#include "platform/timer.h"
#include "presentation/timeline.h"
#include "scenes/common.h"
#include "scenes/ripple.h"

namespace {

constexpr int kFps = 30;

// The window, media and clock, made once for every benchmark.
struct Presentation {
    GLWindow window;
    std::unique_ptr<Resources> resources;
    FixedStepClock clock{kFps, 1};
    Timer timer{clock};
    Demo demo{window, timer};
    bool ready = false;

    explicit Presentation(WindowSize size = {}) : window(800, 600, 32, false, "quillane bench", size)
    {
        if (!window.context || !std::filesystem::exists("data/twisty4.ebr"))
            return;
        resources = std::make_unique<Resources>();
        SetGlobalRenderState();
        LoadScenePerspective();
        ResetMetaballs();
        demo.resources = resources.get();
        ready = true;
    }
};

Presentation &Shared()
{
    static Presentation presentation;
    presentation.window.MakeCurrent();
    return presentation;
}

// The other display sizes, made on first use (each its own window, context and media).
Presentation &ScaledUp()
{
    static Presentation presentation(WindowSize{1920, 1080, false, 800, 600});
    presentation.window.MakeCurrent();
    return presentation;
}

Presentation &NativeLarge()
{
    static Presentation presentation(WindowSize{1920, 1080, false, 0, 0});
    presentation.window.MakeCurrent();
    return presentation;
}

double WindowStart(int k)
{
    return k == 0 ? 0.0 : static_cast<double>(kTimeline[k - 1].end);
}

int64_t PassOf(double tenths)
{
    return static_cast<int64_t>(std::ceil(tenths / 10.0 * kFps));
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The process's processor time (every thread: ours and the rasteriser's), in
// milliseconds. Unlike wall time it hardly moves with other programs' load.
double ProcessMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// The window's frame at `pass` with the GL state of the window's start:
// one frame of every window before it, as the run would have drawn them.
void EnterWindow(Presentation &p, int k)
{
    for (int before = 0; before <= k; ++before) {
        p.clock.SetPass(PassOf(WindowStart(before)));
        RunTimelinePass(p.demo);
    }
    glFinish();
}

// Frames of one window, passes stepping at 30 per second through it and
// starting over at its beginning.
void BM_Window(benchmark::State &state)
{
    Presentation &p = Shared();
    if (!p.ready) {
        state.SkipWithError("no GL context or no data/ here (set QUILLANE_DATA_DIR)");
        return;
    }
    const int k = static_cast<int>(state.range(0));
    // One frame of every window before, so the GL state is the one the window meets.
    EnterWindow(p, k);
    const int64_t first = PassOf(WindowStart(k));
    const int64_t end = PassOf(kTimeline[k].end);
    int64_t pass = first;
    double cpu = 0.0, gl = 0.0;
    for (auto _ : state) {
        p.clock.SetPass(pass);
        const auto t0 = Clock::now();
        RunTimelinePass(p.demo);
        const auto t1 = Clock::now();
        glFinish();
        const auto t2 = Clock::now();
        cpu += Milliseconds(t1 - t0);
        gl += Milliseconds(t2 - t1);
        pass = pass + 1 < end ? pass + 1 : first;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = frames * 1000.0 / (cpu + gl);
    state.counters["cpu_ms"] = cpu / frames;
    state.counters["gl_ms"] = gl / frames;
    state.SetLabel(std::to_string(static_cast<int>(WindowStart(k))) + "-" +
                   std::to_string(static_cast<int>(kTimeline[k].end)));
}
BENCHMARK(BM_Window)->DenseRange(0, kTimelineWindows - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One window's frames on several display sizes side by side: each
// iteration draws the same pass on each of them in turn (the order swapping
// every iteration), so a change of the machine's load hits them all alike.
void BM_DisplaySizes(benchmark::State &state)
{
    const int k = static_cast<int>(state.range(0));
    const bool withNative = state.range(1) != 0;
    std::vector<Presentation *> sizes = {&Shared(), &ScaledUp()};
    if (withNative)
        sizes.push_back(&NativeLarge());
    for (Presentation *p : sizes)
        if (!p->ready) {
            state.SkipWithError("no GL context or no data/ here (set QUILLANE_DATA_DIR)");
            return;
        }
    for (Presentation *p : sizes) {
        p->window.MakeCurrent();
        EnterWindow(*p, k);
    }
    const int64_t first = PassOf(WindowStart(k));
    const int64_t end = PassOf(kTimeline[k].end);
    int64_t pass = first;
    std::vector<double> wall(sizes.size(), 0.0);
    std::vector<double> processor(sizes.size(), 0.0);
    bool reversed = false;
    for (auto _ : state) {
        for (size_t n = 0; n < sizes.size(); ++n) {
            const size_t i = reversed ? sizes.size() - 1 - n : n;
            Presentation &p = *sizes[i];
            p.window.MakeCurrent();
            p.clock.SetPass(pass);
            const double cpu0 = ProcessMilliseconds();
            const auto t0 = Clock::now();
            RunTimelinePass(p.demo);
            glFinish();
            wall[i] += Milliseconds(Clock::now() - t0);
            processor[i] += ProcessMilliseconds() - cpu0;
        }
        reversed = !reversed;
        pass = pass + 1 < end ? pass + 1 : first;
    }
    Shared(); // the other benchmarks expect the 800x600 window current
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps_800"] = frames * 1000.0 / wall[0];
    state.counters["fps_1920_scaled"] = frames * 1000.0 / wall[1];
    state.counters["rate_scaled"] = wall[0] / wall[1];
    state.counters["cpu_scaled"] = processor[1] / processor[0];
    if (withNative) {
        state.counters["fps_1920_native"] = frames * 1000.0 / wall[2];
        state.counters["rate_native"] = wall[0] / wall[2];
        state.counters["cpu_native"] = processor[2] / processor[0];
    }
    state.SetLabel(std::to_string(static_cast<int>(WindowStart(k))) + "-" +
                   std::to_string(static_cast<int>(kTimeline[k].end)));
}
BENCHMARK(BM_DisplaySizes)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kTimelineWindows - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pieces, timed one after another on the 1920x1080 window; false when
// that window does not scale its frame.
bool TimeShowingPieces(benchmark::State &state, double (&wall)[3])
{
    const PictureArea area = CurrentPictureArea();
    PictureScaler scaler(area);
    if (!area.Scaled() || !scaler.Ok())
        return false;
    const std::vector<uint32_t> picture(static_cast<size_t>(area.width) * static_cast<size_t>(area.height),
                                        0xff336699u);
    const auto scale = [&] { scaler.Present(area); };
    const auto put = [&] {
        glRasterPos2f(-1.0f, -1.0f); // the picture's lower-left corner in its viewport
        glDrawPixels(area.width, area.height, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
    };
    const auto clear = [] { glClear(GL_COLOR_BUFFER_BIT); };
    const std::function<void()> pieces[] = {scale, put, clear};

    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT);
    glViewport(area.x, area.y, area.width, area.height);
    for (GLenum stack : {GLenum{GL_PROJECTION}, GLenum{GL_MODELVIEW}}) {
        glMatrixMode(stack);
        glPushMatrix();
        glLoadIdentity();
    }
    for (GLenum capability : {GLenum{GL_DEPTH_TEST}, GLenum{GL_TEXTURE_2D}, GLenum{GL_BLEND}, GLenum{GL_FOG},
                              GLenum{GL_LIGHTING}, GLenum{GL_SCISSOR_TEST}})
        glDisable(capability);

    bool reversed = false;
    for (auto _ : state) {
        for (int n = 0; n < 3; ++n) {
            const int i = reversed ? 2 - n : n;
            const auto t0 = Clock::now();
            pieces[i]();
            glFinish();
            wall[i] += Milliseconds(Clock::now() - t0);
        }
        reversed = !reversed;
    }

    for (GLenum stack : {GLenum{GL_PROJECTION}, GLenum{GL_MODELVIEW}}) {
        glMatrixMode(stack);
        glPopMatrix();
    }
    glPopAttrib();
    return true;
}

// What showing an 800x600 frame on a 1920x1080 display costs the GL, each
// piece waited for on its own, side by side (the order swapping every
// iteration): "scale_ms" the filtered quad that scales the frame up (with the
// copy and the bars), "put_ms" the cheapest way to put a picture of the
// scaled size into the drawable at all (glDrawPixels, one pixel per pixel),
// "clear_ms" a clear of the whole drawable, which paints every pixel without
// the fragment pipeline. A window keeps 90% of its 800x600 rate only if
// showing costs at most a ninth of its 800x600 frame time.
void BM_ScaleUpCost(benchmark::State &state)
{
    double wall[3] = {};
    const bool scaled = ScaledUp().window.context && TimeShowingPieces(state, wall);
    Shared(); // the other benchmarks expect the 800x600 window current
    if (!scaled) {
        state.SkipWithError("no GL context, or the 1920x1080 window does not scale its frame");
        return;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["scale_ms"] = wall[0] / frames;
    state.counters["put_ms"] = wall[1] / frames;
    state.counters["clear_ms"] = wall[2] / frames;
}
BENCHMARK(BM_ScaleUpCost)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole movement once (from and to in tenths), ten passes a second: frames
// spread evenly over time, so their mean rate is the movement's mean as a
// viewer would see it.
void BM_Movement(benchmark::State &state)
{
    Presentation &p = Shared();
    if (!p.ready) {
        state.SkipWithError("no GL context or no data/ here (set QUILLANE_DATA_DIR)");
        return;
    }
    const int64_t from = state.range(0);
    const int64_t passes = state.range(1) - from;
    double cpu = 0.0, gl = 0.0;
    for (auto _ : state) {
        p.demo.heldTime = 0.0f;
        p.demo.stepAngle = 0.0f;
        for (int64_t n = 0; n < passes; ++n) {
            p.clock.SetPass(PassOf(static_cast<double>(from + n)));
            const auto t0 = Clock::now();
            RunTimelinePass(p.demo);
            const auto t1 = Clock::now();
            glFinish();
            const auto t2 = Clock::now();
            cpu += Milliseconds(t1 - t0);
            gl += Milliseconds(t2 - t1);
        }
    }
    const double frames = static_cast<double>(state.iterations() * passes);
    state.counters["fps"] = frames * 1000.0 / (cpu + gl);
    state.counters["cpu_ms"] = cpu / frames;
    state.counters["gl_ms"] = gl / frames;
}
BENCHMARK(BM_Movement)
    ->Args({0, 1030})
    ->Args({1030, 2250})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The rippling sphere's CPU side alone: the ripple from the rest shape and
// the normals of the result.
void BM_RippleSphere(benchmark::State &state)
{
    Presentation &p = Shared();
    if (!p.ready || p.resources->meshHisphere.objectCount < 1) {
        state.SkipWithError("no data/hisphere.ebr here");
        return;
    }
    SubMesh &sphere = *p.resources->meshHisphere.objects[0];
    const SubMesh &rest = *p.resources->meshHisphereB.objects[0];
    float t = 900.0f;
    for (auto _ : state) {
        const float phase = static_cast<float>(t * 0.02);
        RippleFromRest(sphere, rest, RippleWavesAt(phase), phase);
        if (state.range(0))
            p.resources->meshHisphere.RecomputeNormals();
        t += 1.0f;
    }
    state.counters["vertices"] = sphere.vertexCount;
}
BENCHMARK(BM_RippleSphere)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
