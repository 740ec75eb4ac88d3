/*
 * Shows the text in an SDL error box; true when SDL succeeded.
 */
#include "platform/message_box.h"

#include <SDL.h>

bool ShowBox(const char *caption, const char *text, SDL_Window *owner)
{
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, owner) == 0;
}
