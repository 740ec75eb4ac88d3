#include "sound/wasapi_output.h"

#include <SDL.h>
// clang-format off
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include "sound/pcm_decoder.h"

namespace {
// What Windows keeps queued for us: enough that a stall of our thread or of
// the system's mixer under load never plays as silence. The device's clock
// says what is heard, so the picture never waits on this.
constexpr int kQueuedMs = 200;
constexpr REFERENCE_TIME kHundredNanosecondsPerMs = 10000;
constexpr uint64_t kHundredNanosecondsPerSecond = 10000000;

// One reference to a COM object, released on the thread that made it.
template <typename Interface>
class ComRef {
  public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;
    void Reset()
    {
        if (object)
            object->Release();
        object = nullptr;
    }
    Interface *operator->() const { return object; }
    // Where a call that hands out a reference writes it.
    void **Out()
    {
        Reset();
        return reinterpret_cast<void **>(&object);
    }

  private:
    Interface *object = nullptr;
};

class WasapiOutput final : public AudioOutput {
  public:
    explicit WasapiOutput(Listener &to) : listener(to) {}
    ~WasapiOutput() override
    {
        if (worker.joinable()) {
            quit = true;
            SetEvent(wake);
            worker.join();
        }
        for (HANDLE event : {wake, bufferFree})
            if (event)
                CloseHandle(event);
    }
    WasapiOutput(const WasapiOutput &) = delete;
    WasapiOutput &operator=(const WasapiOutput &) = delete;

    bool Open(std::string &failure)
    {
        wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        bufferFree = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!wake || !bufferFree) {
            failure = "WASAPI: cannot make the thread's events";
            return false;
        }
        std::future<std::string> opened = opening.get_future();
        worker = std::thread([this] { Run(); });
        failure = opened.get();
        return failure.empty();
    }

    // Returns once the worker has started or stopped the stream: stopped,
    // nothing more is pulled.
    void SetRunning(bool run) override
    {
        std::unique_lock<std::mutex> lock(commandMutex);
        wanted = run;
        const unsigned serial = ++commandSerial;
        SetEvent(wake);
        commandDone.wait(lock, [&] { return obeyedSerial == serial || finished; });
    }
    void Lock() override { pullMutex.lock(); }
    void Unlock() override { pullMutex.unlock(); }
    int64_t ReportFrames() const override { return largestWrite.load(std::memory_order_relaxed); }

  private:
    // The worker's whole life: COM objects live and die on it.
    void Run()
    {
        const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        const std::string failure = com ? Setup() : "WASAPI: COM did not start";
        opening.set_value(failure);
        if (failure.empty()) {
            // Windows' mixer takes what is queued on its own schedule; ours
            // only has to keep the queue full under a busy renderer.
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
            Serve();
            if (running)
                client->Stop();
        }
        clock.Reset();
        render.Reset();
        client.Reset();
        if (com)
            CoUninitialize();
        {
            std::lock_guard<std::mutex> lock(commandMutex);
            finished = true;
        }
        commandDone.notify_all();
    }

    std::string Setup()
    {
        const auto failed = [](const char *step, HRESULT result) {
            char text[96];
            std::snprintf(text, sizeof text, "WASAPI: %s failed (0x%08lx)", step, static_cast<unsigned long>(result));
            return std::string(text);
        };
        ComRef<IMMDeviceEnumerator> devices;
        HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                          __uuidof(IMMDeviceEnumerator), devices.Out());
        if (FAILED(result))
            return failed("listing the sound devices", result);
        ComRef<IMMDevice> device;
        result = devices->GetDefaultAudioEndpoint(eRender, eConsole, reinterpret_cast<IMMDevice **>(device.Out()));
        if (FAILED(result))
            return failed("finding the default sound device", result);
        result = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.Out());
        if (FAILED(result))
            return failed("opening the sound device", result);
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = kPcmChannels;
        format.nSamplesPerSec = kPcmRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = kPcmBytesPerFrame;
        format.nAvgBytesPerSec = kPcmRate * kPcmBytesPerFrame;
        // Windows converts to its mixer's format and rate.
        const DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                            AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
        result = client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, kQueuedMs * kHundredNanosecondsPerMs, 0,
                                    &format, nullptr);
        if (FAILED(result))
            return failed("starting a 44.1 kHz stereo stream", result);
        UINT32 frames = 0;
        if (FAILED(result = client->SetEventHandle(bufferFree)) || FAILED(result = client->GetBufferSize(&frames)) ||
            FAILED(result = client->GetService(__uuidof(IAudioRenderClient), render.Out())) ||
            FAILED(result = client->GetService(__uuidof(IAudioClock), clock.Out())) ||
            FAILED(result = clock->GetFrequency(&clockFrequency)) || clockFrequency == 0)
            return failed("setting up the stream", result);
        bufferFrames = frames;
        return {};
    }

    // Until told to quit or the device goes: obeys start and stop, and tops
    // the buffer up whenever Windows has taken from it.
    void Serve()
    {
        const HANDLE events[] = {wake, bufferFree};
        for (;;) {
            const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
            if (quit || woken == WAIT_FAILED)
                return;
            if (woken == WAIT_OBJECT_0) {
                if (!Obey())
                    return;
            } else if (running && !Fill(false)) {
                return;
            }
        }
    }

    bool Obey()
    {
        bool want = false;
        unsigned serial = 0;
        {
            std::lock_guard<std::mutex> lock(commandMutex);
            want = wanted;
            serial = commandSerial;
        }
        bool ok = true;
        // The buffer is filled whole before it plays: playback starts with a full queue.
        if (want && !running)
            ok = Fill(true) && SUCCEEDED(client->Start());
        else if (!want && running)
            ok = SUCCEEDED(client->Stop());
        running = ok && want;
        {
            std::lock_guard<std::mutex> lock(commandMutex);
            obeyedSerial = serial;
        }
        commandDone.notify_all();
        return ok;
    }

    // Reports what is heard, then fills what the buffer has free. False when
    // the device has gone (unplugged, or its format changed).
    bool Fill(bool starting)
    {
        UINT32 queued = 0;
        if (FAILED(client->GetCurrentPadding(&queued)))
            return false;
        ReportHeard();
        const UINT32 free = bufferFrames - std::min(queued, bufferFrames);
        if (free == 0)
            return true;
        BYTE *data = nullptr;
        if (FAILED(render->GetBuffer(free, &data)))
            return false;
        {
            std::lock_guard<std::mutex> pulling(pullMutex);
            listener.Pull(reinterpret_cast<int16_t *>(data), free, position);
        }
        position += free;
        if (FAILED(render->ReleaseBuffer(free, 0)))
            return false;
        // The first fill is the whole queue at once, not a step between reports.
        if (!starting)
            largestWrite.store(std::max<int64_t>(largestWrite.load(std::memory_order_relaxed), free),
                               std::memory_order_relaxed);
        return true;
    }

    // The device's clock counts from the stream's first frame, as `position`
    // does, and says when it read so.
    void ReportHeard()
    {
        UINT64 played = 0;
        UINT64 when = 0; // in 100 ns units of the performance counter
        if (FAILED(clock->GetPosition(&played, &when)))
            return;
        const auto heard = static_cast<int64_t>(played * kPcmRate / clockFrequency);
        uint64_t ticks = SDL_GetPerformanceCounter();
        if (when != 0) {
            const uint64_t perSecond = SDL_GetPerformanceFrequency();
            ticks = when / kHundredNanosecondsPerSecond * perSecond +
                    when % kHundredNanosecondsPerSecond * perSecond / kHundredNanosecondsPerSecond;
        }
        listener.Playing(heard, ticks);
    }

    Listener &listener;
    std::promise<std::string> opening; // what Open waits for: "" once the stream is set up
    std::thread worker;
    HANDLE wake = nullptr;       // a command, or quit
    HANDLE bufferFree = nullptr; // Windows has taken frames from the buffer
    std::atomic<bool> quit{false};
    std::mutex pullMutex;

    std::mutex commandMutex;
    std::condition_variable commandDone;
    bool wanted = false;
    unsigned commandSerial = 0;
    unsigned obeyedSerial = 0;
    bool finished = false;

    // The worker's own.
    ComRef<IAudioClient> client;
    ComRef<IAudioRenderClient> render;
    ComRef<IAudioClock> clock;
    UINT64 clockFrequency = 0;
    UINT32 bufferFrames = 0;
    bool running = false;
    int64_t position = 0; // frames written to the buffer so far
    std::atomic<int64_t> largestWrite{kPcmRate / 100};
};
} // namespace

std::unique_ptr<AudioOutput> OpenWasapiOutput(AudioOutput::Listener &listener, std::string &failure)
{
    return MakeOpenOutput<WasapiOutput>(listener, failure);
}
