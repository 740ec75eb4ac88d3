#include "sound/realtime_priority.h"

#include <windows.h>

#include <avrt.h>

namespace {
// A function of avrt.dll by name; null where it is missing. (Through void *,
// as FARPROC's own signature matches none of them.)
template <typename Function> Function Find(HMODULE library, const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}
} // namespace

std::string RaiseCurrentThreadToProAudio()
{
    // Opened at run time like the Linux client libraries, so that the program
    // starts where MMCSS is absent; never freed, as registrations outlive this.
    static const HMODULE avrt = LoadLibraryW(L"avrt.dll");
    if (!avrt)
        return "";
    const auto setCharacteristics =
        Find<decltype(&AvSetMmThreadCharacteristicsW)>(avrt, "AvSetMmThreadCharacteristicsW");
    const auto setPriority = Find<decltype(&AvSetMmThreadPriority)>(avrt, "AvSetMmThreadPriority");
    if (!setCharacteristics)
        return "";
    // The registration lasts as long as the thread: Windows ends it with the thread.
    DWORD taskIndex = 0;
    const HANDLE task = setCharacteristics(L"Pro Audio", &taskIndex);
    if (!task)
        return "";
    if (setPriority)
        setPriority(task, AVRT_PRIORITY_HIGH);
    return "MMCSS";
}
