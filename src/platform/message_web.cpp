#include "platform/message.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

// The browser build's messages: where the desktop shows a box, the page shows
// the same caption and text (its quillaneMessage); each also goes to the
// console as "caption: text".

namespace {
struct MessageChannel {
    bool boxesAllowed = false;
    SDL_Window *owner = nullptr;
    MessageHook hook;
    std::set<std::pair<std::string, std::string>> said; // caption, text
};

MessageChannel channel;

// One thread in the page: nothing here needs a lock.
bool FirstTime(const char *text, const char *caption)
{
    return channel.said.emplace(caption, text).second;
}

// clang-format off
EM_JS(void, ShowInPage, (const char *caption, const char *text), {
    if (Module['quillaneMessage'])
        Module['quillaneMessage'](UTF8ToString(caption), UTF8ToString(text));
});
// clang-format on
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
    if (channel.boxesAllowed)
        ShowInPage(caption, text);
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
