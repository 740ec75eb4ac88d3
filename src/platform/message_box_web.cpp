#include "platform/message_box.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>


namespace {
// clang-format off
EM_JS(void, ShowInPage, (const char *caption, const char *text), {
    if (Module['quillaneMessage'])
        Module['quillaneMessage'](UTF8ToString(caption), UTF8ToString(text));
});
// clang-format on
} // namespace

// The page shows the desktop's boxes with the same caption and text; each
// also goes to the console as "caption: text".
bool ShowBox(const char *caption, const char *text, SDL_Window *)
{
    ShowInPage(caption, text);
    return false;
}
