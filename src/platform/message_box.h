#pragma once

struct SDL_Window;

// Shows a message where a person reads it, owned by the window (nullptr:
// none): a modal box on the desktop, which returns once it is answered; the
// page's own message strip in the browser, which also goes to its console.
// False when nothing could be shown: the caller writes it to standard error.
bool ShowBox(const char *caption, const char *text, SDL_Window *owner);
