#include "sound/wasapi_backend.h"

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
#include "sound/realtime_priority.h"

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

// Tells the backend when Windows' default device for playback changes (a
// headset plugged in, or chosen in the settings): the sound follows it.
class DefaultDeviceWatch final : public IMMNotificationClient {
  public:
    explicit DefaultDeviceWatch(AudioBackend::Feed &to) : feed(to) {}
    virtual ~DefaultDeviceWatch() = default;
    // Lives as long as the backend, which registers and unregisters it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **out) override
    {
        if (id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient)) {
            *out = static_cast<IMMNotificationClient *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override
    {
        if (flow == eRender && role == eConsole)
            feed.Lost("WASAPI: the default sound device changed");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

  private:
    AudioBackend::Feed &feed;
};

class WasapiBackend final : public AudioBackend {
  public:
    explicit WasapiBackend(Feed &to) : feed(to), watch(to) {}
    ~WasapiBackend() override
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
    WasapiBackend(const WasapiBackend &) = delete;
    WasapiBackend &operator=(const WasapiBackend &) = delete;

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

    const char *Kind() const override { return "wasapi"; }
    void Start() override { Command(true); }
    void Stop() override { Command(false); }

  private:
    // Returns once the worker has started or stopped the stream: stopped,
    // nothing more is rendered.
    void Command(bool run)
    {
        std::unique_lock<std::mutex> lock(commandMutex);
        wanted = run;
        const unsigned serial = ++commandSerial;
        SetEvent(wake);
        commandDone.wait(lock, [&] { return obeyedSerial == serial || finished; });
    }
    // The worker's whole life: COM objects live and die on it.
    void Run()
    {
        const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        const std::string failure = com ? Setup() : "WASAPI: COM did not start";
        opening.set_value(failure);
        if (failure.empty()) {
            // Windows' mixer takes what is queued on its own schedule; ours
            // only has to keep the queue full under a busy renderer: the
            // multimedia scheduler's "Pro Audio" class where it is granted.
            if (RaiseCurrentThreadToProAudio().empty())
                SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
            if (!Serve())
                feed.Lost("WASAPI: the sound device went away");
            if (running)
                client->Stop();
        }
        if (watching)
            devices->UnregisterEndpointNotificationCallback(&watch);
        devices.Reset();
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
        HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                          __uuidof(IMMDeviceEnumerator), devices.Out());
        if (FAILED(result))
            return failed("listing the sound devices", result);
        watching = SUCCEEDED(devices->RegisterEndpointNotificationCallback(&watch));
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

    // Until told to quit (true) or the device goes (false): obeys start and
    // stop, and tops the buffer up whenever Windows has taken from it.
    bool Serve()
    {
        const HANDLE events[] = {wake, bufferFree};
        for (;;) {
            const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
            if (quit)
                return true;
            if (woken == WAIT_FAILED)
                return false;
            if (woken == WAIT_OBJECT_0) {
                if (!Obey())
                    return false;
            } else if (running && !Fill(false)) {
                return false;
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
            // Reset drops what was queued: the next start is heard from its first frame.
            ok = SUCCEEDED(client->Stop()) && SUCCEEDED(client->Reset());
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
        // Windows' mixer found the queue empty: it played silence meanwhile.
        if (!starting && queued == 0)
            feed.Underrun(0);
        ReportHeard();
        const UINT32 free = bufferFrames - std::min(queued, bufferFrames);
        if (free == 0)
            return true;
        BYTE *data = nullptr;
        if (FAILED(render->GetBuffer(free, &data)))
            return false;
        feed.Render(reinterpret_cast<int16_t *>(data), free);
        return SUCCEEDED(render->ReleaseBuffer(free, 0));
    }

    // The device's clock counts from the stream's first frame, as the frames
    // rendered do, and says when it read so.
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
        feed.Heard(heard, ticks);
    }

    Feed &feed;
    DefaultDeviceWatch watch;
    std::promise<std::string> opening; // what Open waits for: "" once the stream is set up
    std::thread worker;
    HANDLE wake = nullptr;       // a command, or quit
    HANDLE bufferFree = nullptr; // Windows has taken frames from the buffer
    std::atomic<bool> quit{false};

    std::mutex commandMutex;
    std::condition_variable commandDone;
    bool wanted = false;
    unsigned commandSerial = 0;
    unsigned obeyedSerial = 0;
    bool finished = false;

    // The worker's own.
    ComRef<IMMDeviceEnumerator> devices;
    bool watching = false;
    ComRef<IAudioClient> client;
    ComRef<IAudioRenderClient> render;
    ComRef<IAudioClock> clock;
    UINT64 clockFrequency = 0;
    UINT32 bufferFrames = 0;
    bool running = false;
};
} // namespace

std::unique_ptr<AudioBackend> OpenWasapiBackend(AudioBackend::Feed &feed, std::string &failure)
{
    return MakeOpenBackend<WasapiBackend>(feed, failure);
}
