/*
 * Closes a window by its title through Xlib. FindWindow walks the window tree depth first from the
 * root, and CloseWindow sends the window it finds the WM_DELETE_WINDOW client message that a
 * window manager sends.
 */
#include "close_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {
// Checks a window's own name before its children's, and returns the first match in tree order, or
// 0 when none matches.
Window FindWindow(Display *display, Window root, const std::string &title)
{
    char *name = nullptr;
    if (XFetchName(display, root, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match)
            return root;
    }
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = FindWindow(display, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}
} // namespace

int CloseWindow(const std::string &title)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "close-window: no display\n");
        return 1;
    }
    const Window window = FindWindow(display, DefaultRootWindow(display), title);
    if (!window) {
        std::fprintf(stderr, "close-window: no window titled '%s'\n", title.c_str());
        XCloseDisplay(display);
        return 1;
    }
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // XCloseDisplay flushes the queued event. The result of XSendEvent is not checked, so a return
    // of 0 means only that the window was found.
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}
