#include "score.h"

#include "music.h"
#include "presentation/timeline.h"
#include "scenes/frequency_entries.h"
#include "voices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
// The toms ring on the entry the greetings pulse with.
constexpr double kTomHz = SpectrumEntryHz(kGreetingsPulseEntry);

enum class Part {
    Intro,       // 0-14: pad and a soft arpeggio under the E6 hits (entry 30)
    Spin,        // 14-21: beat starts, a lead answering the C#6 hits (entry 25)
    Drive,       // 21-36: full groove
    Titles,      // 36-44: breakdown with a hit per title word
    TitleGroove, // 44-57
    Fill,        // 57-60, 131-135, 177-179.5: snare roll / break
    Metaballs,   // 60-74: heavy bass
    Trio,        // 74-89: melodic
    Ripple,      // 89-103: intense
    Greetings,   // 103-131: tom groove on entry 7
    Spikes,      // 135-149: bass riff on F3 (entry 4)
    BumpSpike,   // 149-163
    Credits,     // 163-177: calm
    Build,       // 179.5-189.5
    Slime,       // 189.5-208: climax
    Outro,       // 208-225
};

struct Section {
    double start;
    Part part;
};

const Section kSections[] = {
    {0, Part::Intro},        {14, Part::Spin},       {21, Part::Drive},     {36, Part::Titles},
    {44, Part::TitleGroove}, {57, Part::Fill},       {60, Part::Metaballs}, {74, Part::Trio},
    {89, Part::Ripple},      {103, Part::Greetings}, {131, Part::Fill},     {135, Part::Spikes},
    {149, Part::BumpSpike},  {163, Part::Credits},   {177, Part::Fill},     {179.5, Part::Build},
    {189.5, Part::Slime},    {208, Part::Outro},
};

// Chords as MIDI notes (root position around octave 3-4) and their bass roots.
struct Chord {
    int root;               // bass note, octave 2
    std::array<int, 3> pad; // pad voicing
};

// C# minor: C#m - A - E - B.
const Chord kMain[] = {{37, {56, 61, 64}}, {45, {57, 61, 64}}, {40, {56, 59, 64}}, {47, {54, 59, 63}}};
// F minor for the spike riff: Fm - Db - Eb - Fm (the bass stays on F).
const Chord kRiff[] = {{41, {56, 60, 65}}, {41, {56, 61, 65}}, {41, {55, 58, 63}}, {41, {56, 60, 65}}};

Part PartAt(double seconds)
{
    Part part = Part::Intro;
    for (const Section &s : kSections)
        if (seconds + 1e-9 >= s.start)
            part = s.part;
    return part;
}

double SectionEnd(double seconds)
{
    for (const Section &s : kSections)
        if (s.start > seconds + 1e-9)
            return s.start;
    return kMusicSeconds;
}

// Melodies per bar as MIDI notes, 16 sixteenths; 0 holds the note before.
const int kLeadA[16] = {73, 0, 0, 76, 0, 0, 75, 0, 73, 0, 71, 0, 68, 0, 0, 0};
const int kLeadB[16] = {68, 0, 71, 0, 73, 0, 0, 0, 76, 0, 75, 0, 73, 0, 71, 0};

constexpr double kBarLength = 16 * kStep;

// One sixteenth of the piece, as each section's player sees it.
struct Step {
    double t;        // seconds from the start
    Part part;       // the section it falls in
    int bar, pos;    // bars from the start, and the sixteenth within the bar
    Chord chord;     // the bar's chord
    double untilEnd; // seconds to the end of the section
};

// A crash marks each new section, except the breaks, which lead into one.
void MarkSection(Mix &mix, const Step &step, Part previous, int s)
{
    if (step.part != previous && s > 0 && step.part != Part::Titles && step.part != Part::Fill)
        Crash(mix, step.t, 0.35f);
}

// Pads: a bar at a time (cut at the section end) in most parts.
void PlayPads(Mix &mix, const Step &step)
{
    const Part part = step.part;
    const double t = step.t;
    const bool greetingsBreak = part == Part::Fill && t >= 131 && t < 135;
    const bool padded = (part != Part::Fill || greetingsBreak) && part != Part::Metaballs;
    if (padded && step.pos == 0) {
        const std::vector<int> notes(step.chord.pad.begin(), step.chord.pad.end());
        const float gain =
            part == Part::Intro || part == Part::Credits || part == Part::Outro ? 0.16f : 0.11f;
        if (part != Part::Outro || t < 214)
            Pad(mix, t, std::min(kBarLength, step.untilEnd), notes, gain, part == Part::Spikes ? 500 : 800);
    }
}

void PlayIntro(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int bar = step.bar, pos = step.pos;
    // The logo's hits take E6 on the beat (see LogoHits); a soft
    // arpeggio fills the sixteenths between them, well clear of E6
    // and of the notes whose overtones land on it (E5, E4).
    const int pattern[4] = {0, 83, 80, 85};
    const float gain = static_cast<float>(0.12 + 0.08 * std::min(1.0, t / 6));
    if (pattern[pos % 4] > 0)
        Pluck(mix, t, pattern[pos % 4] - (bar % 2 && pos % 4 == 3 ? 12 : 0), gain, 2500,
              pos % 2 ? 0.35f : -0.35f, 0.85f, 0.12);
    if (t > 7 && pos % 4 == 2)
        Hat(mix, t, 0.08f, false);
    if (t > 10.5 && pos % 4 == 0)
        Kick(mix, t, 0.45f);
}

void PlaySpin(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int pos = step.pos;
    if (pos % 4 == 0)
        Kick(mix, t, 0.8f);
    if (pos % 4 == 2)
        Hat(mix, t, 0.14f, false);
    if (pos % 2 == 0)
        Bass(mix, t, kStep * 1.6, step.chord.root, 0.22f, 350);
    // The logo's hits take C#6 on the beat (see LogoHits); the lead
    // answers between them on other notes, none near C#6.
    const int riff[16] = {-1, -1, 80, -1, -1, 88, -1, 80, -1, -1, 88, 90, -1, 88, 80, -1};
    if (riff[pos] > 0)
        Lead(mix, t, kStep * 0.9, riff[pos], 0.16f, 1400, 0.8f);
}

// The full groove, shared by the drive, the title groove, the bump spike and the slime.
void PlayGroove(Mix &mix, const Step &step)
{
    const double t = step.t;
    const Part part = step.part;
    const int bar = step.bar, pos = step.pos;
    const Chord &chord = step.chord;
    const bool big = part == Part::Slime || part == Part::TitleGroove;
    if (pos % 4 == 0)
        Kick(mix, t, 0.85f);
    if (pos == 4 || pos == 12)
        Snare(mix, t, 0.55f);
    Hat(mix, t, pos % 2 ? 0.07f : 0.12f, pos % 4 == 2 && big);
    const int bassPattern[16] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0};
    if (bassPattern[pos])
        Bass(mix, t, kStep * 0.8, chord.root + (pos == 7 || pos == 14 ? 12 : 0), 0.24f, 420);
    if (pos % 2 == 0) {
        const int arp[4] = {chord.pad[0] + 12, chord.pad[1] + 12, chord.pad[2], chord.pad[1]};
        Pluck(mix, t, arp[(pos / 2) % 4], 0.09f, 1500, pos % 4 ? 0.5f : -0.5f, 0.6f, 0.12);
    }
    if (part != Part::Drive) {
        const int *melody = (bar % 2) ? kLeadB : kLeadA;
        if (melody[pos] > 0) {
            int length = 1;
            while (pos + length < 16 && melody[pos + length] == 0)
                ++length;
            Lead(mix, t, kStep * length * 0.95, melody[pos] - (part == Part::BumpSpike ? 12 : 0),
                 big ? 0.16f : 0.13f, 1100);
        }
    }
}

// A breakdown: pad, a ticking hat and a riser; the hits themselves are cues (see PlayCues).
void PlayTitles(Mix &mix, const Step &step)
{
    // The hat stops a moment before the first word's hit.
    if (step.pos % 4 == 2 && step.t < kTitleWordCues[0] / 10.0 - 0.2)
        Hat(mix, step.t, 0.06f, false);
}

void PlayFill(Mix &mix, const Step &step)
{
    const double t = step.t;
    const double into = 1 - step.untilEnd / 4.0;
    if (t < 131 || t >= 135) // a rising snare roll
        Snare(mix, t, static_cast<float>(0.2 + 0.35 * into), kSnareHz, 0.1f);
    else if (step.pos % 8 == 0) // the greetings break: only distant toms
        Tom(mix, t, 95, 0.3f, -0.3f);
}

void PlayMetaballs(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int pos = step.pos;
    if (pos % 4 == 0)
        Kick(mix, t, 0.9f);
    if (pos == 4 || pos == 12)
        Snare(mix, t, 0.5f);
    if (pos % 2 == 1)
        Hat(mix, t, 0.09f, false);
    // Heavy driven bass with a wobbling filter.
    const double wobble = 250 + 500 * (0.5 + 0.5 * std::sin(2 * M_PI * t * kBpm / 60 / 2));
    Bass(mix, t, kStep * 0.95, step.chord.root, 0.26f, wobble, 2.0);
}

void PlayTrio(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int bar = step.bar, pos = step.pos;
    const Chord &chord = step.chord;
    if (pos == 0 || pos == 10)
        Kick(mix, t, 0.75f);
    if (pos == 8)
        Snare(mix, t, 0.45f);
    if (pos % 4 == 2)
        Hat(mix, t, 0.08f, false);
    if (pos % 4 == 0)
        Bass(mix, t, kStep * 3.5, chord.root, 0.22f, 300);
    const int arp[8] = {chord.pad[0], chord.pad[1], chord.pad[2],      chord.pad[0] + 12,
                        chord.pad[2], chord.pad[1], chord.pad[0] + 12, chord.pad[2]};
    Pluck(mix, t, arp[pos % 8], 0.1f, 1200, pos % 2 ? 0.4f : -0.4f, 0.6f, 0.15);
    const int *melody = (bar % 2) ? kLeadB : kLeadA;
    if (melody[pos] > 0)
        Lead(mix, t, kStep * 2.5, melody[pos] - 12, 0.14f, 900, 0.3f);
}

void PlayRipple(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int pos = step.pos;
    const Chord &chord = step.chord;
    if (pos % 4 == 0)
        Kick(mix, t, 0.9f);
    if (pos == 4 || pos == 12 || pos == 15)
        Snare(mix, t, 0.5f);
    Hat(mix, t, pos % 2 ? 0.08f : 0.13f, pos % 4 == 2);
    Bass(mix, t, kStep * 0.7, chord.root + (pos % 4 == 3 ? 12 : 0), 0.23f, 600, 1.5);
    const int arp[4] = {chord.pad[0] + 12, chord.pad[2], chord.pad[1] + 12, chord.pad[2]};
    Pluck(mix, t, arp[pos % 4], 0.08f, 1800, pos % 2 ? 0.5f : -0.5f, 0.5f, 0.1);
}

// A tom groove tuned to the entry the greeting reads: the greeting pulses with it.
void PlayGreetings(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int pos = step.pos;
    if (pos == 0 || pos == 6 || pos == 10)
        Kick(mix, t, 0.75f);
    const int toms[16] = {0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1};
    if (toms[pos])
        Tom(mix, t, kTomHz, 0.7f, pos % 3 ? 0.25f : -0.25f);
    if (pos == 4 || pos == 12)
        Snare(mix, t, 0.5f, kTomHz);
    if (pos % 2 == 0)
        Hat(mix, t, 0.07f, false);
    if (pos % 8 == 0)
        Bass(mix, t, kStep * 6, step.chord.root, 0.18f, 250);
}

// The bass riff on F3 (entry 4): the wire ball swells with it.
void PlaySpikes(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int pos = step.pos;
    if (pos % 4 == 0)
        Kick(mix, t, 0.45f);
    if (pos == 4 || pos == 12)
        Snare(mix, t, 0.45f);
    if (pos % 2 == 1)
        Hat(mix, t, 0.1f, false);
    const int riff[16] = {53, 0, 53, 53, 0, 53, 41, 53, 53, 0, 53, 53, 0, 53, 56, 53};
    if (riff[pos] > 0) {
        int length = 1;
        while (pos + length < 16 && riff[pos + length] == 0)
            ++length;
        Bass(mix, t, kStep * length * 0.9, riff[pos], 0.85f, 450, 1.0);
    }
}

void PlayCredits(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int pos = step.pos;
    const Chord &chord = step.chord;
    if (pos % 4 == 2)
        Hat(mix, t, 0.06f, false);
    if (pos == 0)
        Kick(mix, t, 0.5f);
    if (pos == 0)
        Bass(mix, t, kBarLength * 0.9, chord.root, 0.16f, 200);
    if (pos % 2 == 0) {
        const int arp[8] = {chord.pad[0] + 12, chord.pad[1] + 12, chord.pad[2] + 12, chord.pad[1] + 12,
                            chord.pad[0] + 12, chord.pad[2],      chord.pad[1],      chord.pad[2]};
        Pluck(mix, t, arp[(pos / 2) % 8] - 12, 0.1f, 1000, pos % 4 ? 0.5f : -0.5f, 0.7f, 0.25);
    }
}

void PlayBuild(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int pos = step.pos;
    const double into = (t - 179.5) / 10.0;
    if (pos % 4 == 0)
        Kick(mix, t, 0.8f);
    if (into > 0.5 ? pos % 2 == 0 : pos % 4 == 0)
        Snare(mix, t, static_cast<float>(0.2 + 0.3 * into), kSnareHz, 0.15f);
    Hat(mix, t, 0.09f, false);
    if (pos % 2 == 0)
        Bass(mix, t, kStep * 1.8, step.chord.root, 0.22f, 200 + 900 * into);
}

void PlayOutro(Mix &mix, const Step &step)
{
    const double t = step.t;
    const int pos = step.pos;
    const Chord &chord = step.chord;
    const double fade = std::clamp((222.0 - t) / 14.0, 0.0, 1.0);
    if (t < 214 && pos % 4 == 0)
        Kick(mix, t, static_cast<float>(0.7 * fade));
    if (t < 216 && pos % 4 == 2)
        Hat(mix, t, static_cast<float>(0.08 * fade), false);
    if (t < 214 && pos % 2 == 0)
        Bass(mix, t, kStep * 1.5, chord.root, static_cast<float>(0.2 * fade), 300);
    if (t < 218 && pos % 2 == 0) {
        const int arp[4] = {chord.pad[0] + 12, chord.pad[1] + 12, chord.pad[2] + 12, chord.pad[1] + 12};
        Pluck(mix, t, arp[(pos / 2) % 4] - 12, static_cast<float>(0.1 * fade), 900, pos % 4 ? 0.5f : -0.5f,
              0.7f, 0.2);
    }
}

void PlaySection(Mix &mix, const Step &step)
{
    switch (step.part) {
    case Part::Intro:
        return PlayIntro(mix, step);
    case Part::Spin:
        return PlaySpin(mix, step);
    case Part::Drive:
    case Part::TitleGroove:
    case Part::BumpSpike:
    case Part::Slime:
        return PlayGroove(mix, step);
    case Part::Titles:
        return PlayTitles(mix, step);
    case Part::Fill:
        return PlayFill(mix, step);
    case Part::Metaballs:
        return PlayMetaballs(mix, step);
    case Part::Trio:
        return PlayTrio(mix, step);
    case Part::Ripple:
        return PlayRipple(mix, step);
    case Part::Greetings:
        return PlayGreetings(mix, step);
    case Part::Spikes:
        return PlaySpikes(mix, step);
    case Part::Credits:
        return PlayCredits(mix, step);
    case Part::Build:
        return PlayBuild(mix, step);
    case Part::Outro:
        return PlayOutro(mix, step);
    }
}

// What falls on a moment rather than on the grid: the title hits, one per
// word, exactly on the scene's cue; the risers into the breaks; the close.
void PlayCues(Mix &mix)
{
    const double firstWord = kTitleWordCues[0] / 10.0;
    Riser(mix, 36.0, firstWord, 0.5f);
    const std::vector<int> stab = {49, 56, 61, 64, 68};
    for (const float cue : kTitleWordCues) {
        const double at = cue / 10.0;
        Kick(mix, at, 0.9f);
        Boom(mix, at, 0.45f);
        Crash(mix, at, 0.4f);
        Stab(mix, at, stab, 0.55f);
    }
    Riser(mix, 133.0, 135.0, 0.4f);
    Riser(mix, 187.5, 189.5, 0.45f);
    // The closing chord rings out and is gone by 225 s.
    Pad(mix, 214.0, 7.5, {49, 56, 61, 64}, 0.2f, 700);
    Crash(mix, 208.0, 0.35f);
}
} // namespace

void Compose(Mix &mix)
{
    const int steps = static_cast<int>(kMusicSeconds / kStep);
    Part previous = Part::Intro;
    for (int s = 0; s < steps; ++s) {
        const double t = s * kStep;
        const Part part = PartAt(t);
        const int bar = s / 16;
        const Step step{
            t, part, bar, s % 16, part == Part::Spikes ? kRiff[bar % 4] : kMain[bar % 4], SectionEnd(t) - t};
        MarkSection(mix, step, previous, s);
        previous = part;
        PlayPads(mix, step);
        PlaySection(mix, step);
    }
    PlayCues(mix);
}
