#pragma once

// The keys a viewer plays with besides Escape, as the window (or the page)
// takes them: the presentation acts on them between its frames.
enum class PlayerKey { None, Pause, Back, Forward, Home };

// Noted in the order they come; a burst beyond a few is dropped rather than
// played out long after the viewer let go.
void NotePlayerKey(PlayerKey key);
// The oldest key not yet taken, or None.
PlayerKey TakePlayerKey();
// Drops every key not yet taken (a new play starts with none).
void ForgetPlayerKeys();
