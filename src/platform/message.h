#pragma once

#include <functional>

// The one way the presentation tells a person about a failure (a message box
// on Windows). A box is shown only where somebody can answer it: interactive
// play on a display. Everywhere else (no display, tests, capture, frame shots)
// the message goes to standard error as "caption: text" and the call returns.
// The same text under the same caption is shown once: a file the media set
// names twice fails once for the viewer.
void ShowMessage(const char *text, const char *caption);

// A problem the presentation plays on through without asking anybody: always
// "caption: text" on standard error, never a box; shown once, like messages.
void ShowNotice(const char *text, const char *caption);

// Interactive play turns boxes on; everything else leaves them off.
void SetMessageBoxesAllowed(bool allowed);

// The presentation's window, once it exists, owns every box: a box without an
// owner can open behind a full-screen window, where nobody sees it and the
// presentation waits for an answer forever. nullptr when there is none.
struct SDL_Window;
void SetMessageOwner(SDL_Window *window);
SDL_Window *MessageOwner();

// Tests watch the messages and notices through this hook; while one is set,
// nothing is shown or written. Setting it (or removing it) forgets what was
// already said. Pass an empty function to remove it.
using MessageHook = std::function<void(const char *text, const char *caption)>;
void SetMessageHook(MessageHook hook);
