#include "platform/message.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/message_box.h"

namespace {
// The message channel is process-wide, like the message boxes it stands for.
struct MessageChannel {
    bool boxesAllowed = false;
    SDL_Window *owner = nullptr;
    MessageHook hook;
    // Notices may come from worker threads (the soundtrack's decoder).
    std::mutex saidMutex;
    std::set<std::pair<std::string, std::string>> said; // caption, text
};

MessageChannel channel;

// False when this caption and text were already said.
bool FirstTime(const char *text, const char *caption)
{
    std::lock_guard lock(channel.saidMutex);
    return channel.said.emplace(caption, text).second;
}
} // namespace

void SetMessageBoxesAllowed(bool allowed)
{
    channel.boxesAllowed = allowed;
}

void SetMessageOwner(SDL_Window *window)
{
    channel.owner = window;
}

SDL_Window *MessageOwner()
{
    return channel.owner;
}

void SetMessageHook(MessageHook hook)
{
    channel.hook = std::move(hook);
    std::lock_guard lock(channel.saidMutex);
    channel.said.clear();
}

void ShowMessage(const char *text, const char *caption)
{
    if (!FirstTime(text, caption))
        return;
    if (channel.hook) {
        channel.hook(text, caption);
        return;
    }
    if (channel.boxesAllowed && ShowBox(caption, text, channel.owner))
        return;
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

void ShowNotice(const char *text, const char *caption)
{
    if (!FirstTime(text, caption))
        return;
    if (channel.hook)
        channel.hook(text, caption);
    else
        std::fprintf(stderr, "%s: %s\n", caption, text);
}
