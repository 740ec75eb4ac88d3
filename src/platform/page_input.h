#pragma once

// The page's keys reach the presentation through here (the browser build):
// an Escape pressed stays pressed for the main loop until the next play.
void NoteEscapePressed();
void ForgetEscape();
