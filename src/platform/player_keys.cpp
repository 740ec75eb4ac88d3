#include "platform/player_keys.h"

#include <array>
#include <cstddef>

namespace {
// Keys come on the thread that takes the window's messages (or the page's),
// and the presentation takes them on that same thread: no lock.
struct KeyQueue {
    std::array<PlayerKey, 8> keys{};
    size_t first = 0;
    size_t count = 0;
};
KeyQueue queue;
} // namespace

void NotePlayerKey(PlayerKey key)
{
    if (key == PlayerKey::None || queue.count == queue.keys.size())
        return;
    queue.keys[(queue.first + queue.count) % queue.keys.size()] = key;
    ++queue.count;
}

PlayerKey TakePlayerKey()
{
    if (queue.count == 0)
        return PlayerKey::None;
    const PlayerKey key = queue.keys[queue.first];
    queue.first = (queue.first + 1) % queue.keys.size();
    --queue.count;
    return key;
}

void ForgetPlayerKeys()
{
    queue.count = 0;
}
