/*
 * Renders each instrument hit or note sample by sample into the buses of a Mix: drums, bass,
 * music, and the reverb and delay sends. Each function turns its start time into a frame and
 * builds its own oscillators, filters and noise. It then runs a per-sample loop in which
 * exponential envelopes advance by multiplying with a DecayFactor. Most voices scale by Taper so
 * their buffer fades out at the end. Filter cutoffs and ADSR values are recomputed only every 16,
 * 32 or 64 samples and held in between. Kick also lowers the shared mix.duck curve, so other
 * voices can be pumped under it.
 */
#include "voices.h"

#include <algorithm>
#include <cmath>

namespace {
// Per-sample factor of an exponential decay with time constant tau seconds.
double DecayFactor(double tau)
{
    // Multiplying by this once per sample shrinks a level by e^-1 (about 0.37) after tau seconds;
    // for example DecayFactor(0.22) leaves an envelope at 0.37 after 0.22 s.
    return std::exp(-1.0 / (tau * kSampleRate));
}

// Gain that takes the last 5 ms of a voice's buffer down to zero, so no voice ends in a click.
float Taper(size_t i, size_t frames)
{
    // Requires i < frames, since the subtraction is unsigned. The last 220 samples ramp linearly:
    // at i = frames - 110 the gain is 0.5, and at the final sample it is 1/220.
    const size_t left = frames - i;
    return left >= 220 ? 1.0f : static_cast<float>(left) / 220.0f;
}
} // namespace

// ---- drums -----------------------------------------------------------------

void Kick(Mix &mix, double at, float gain)
{
    const size_t start = Frame(at), length = Frame(1.0);
    Oscillator osc, tick;
    // Three envelopes with separate time constants: pitch sweep 30 ms, body 220 ms, click 4 ms.
    const double sweepK = DecayFactor(0.03), envK = DecayFactor(0.22), clickK = DecayFactor(0.004);
    double sweep = 1, env = 1, click = 0.4;
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The pitch starts at 158 Hz and falls toward 48 Hz; after 30 ms the sweep is about 0.37,
        // giving roughly 88 Hz.
        const double hz = 48 + 110 * sweep;
        // Ramps from 0 to 1 over the first 2 ms, so the body does not start with a step.
        const float attack = std::min(1.0f, static_cast<float>(t / 0.002));
        // The tanh of 1.6 times the sine saturates the wave, flattening its peaks before the
        // envelope applies.
        const float body = static_cast<float>(std::tanh(1.6 * osc.Sine(hz)) * env) * attack;
        mix.drums.Add(start + i,
                      gain * Taper(i, length) * (body + static_cast<float>(click) * tick.Sine(1800)), 0);
        // The envelopes advance after use, so the first sample is at full level.
        sweep *= sweepK, env *= envK, click *= clickK;
    }
    // Pump the pads and bass under the kick.
    const size_t duckLength = Frame(0.3);
    // The size check keeps a kick near the end of the timeline from writing past the duck buffer.
    for (size_t i = 0; i < duckLength && start + i < mix.duck.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(duckLength);
        // Taking the minimum lets overlapping kicks keep the deeper duck. The curve starts at 0.45
        // and rises quadratically; halfway through (t = 0.5) it is 0.5875.
        mix.duck[start + i] = std::min(mix.duck[start + i], 0.45f + 0.55f * t * t);
    }
}

void Snare(Mix &mix, double at, float gain, double bodyHz, float reverb)
{
    const size_t start = Frame(at), length = Frame(0.35);
    Oscillator osc;
    // Seeding from the start frame gives snares at different frames different seeds. The
    // multipliers and offsets differ from Hat and Crash, so those voices at the same frame get
    // different seeds.
    Noise noise(static_cast<uint32_t>(start) * 7 + 3);
    Svf bright;
    bright.Set(2600, 0.2);
    const double bodyK = DecayFactor(0.09), hissK = DecayFactor(0.11);
    double bodyEnv = 1, hissEnv = 1;
    for (size_t i = 0; i < length; ++i) {
        const float body = osc.Sine(bodyHz) * static_cast<float>(bodyEnv);
        // A high-pass at 2600 Hz keeps only the bright part of the noise for the hiss.
        const float hiss = bright.High(noise.Next()) * static_cast<float>(hissEnv);
        bodyEnv *= bodyK, hissEnv *= hissK;
        const float v = gain * Taper(i, length) * (0.8f * body + 0.55f * hiss);
        mix.drums.Add(start + i, v, 0.05f);
        mix.reverbSend.Add(start + i, v * reverb, 0);
    }
}

void Tom(Mix &mix, double at, double hz, float gain, float pan)
{
    const size_t start = Frame(at), length = Frame(1.0);
    Oscillator osc;
    const double dropK = DecayFactor(0.012), envK = DecayFactor(0.2);
    // The pitch starts 25% above hz and falls with a 12 ms constant; hz = 100 starts at 125 Hz and
    // is about 109 Hz 12 ms later.
    double drop = 0.25, env = 1;
    for (size_t i = 0; i < length; ++i) {
        // A short drop into the tuned pitch, then the body rings on it.
        const double f = hz * (1 + drop);
        const float v = gain * Taper(i, length) * osc.Sine(f) * static_cast<float>(env);
        drop *= dropK, env *= envK;
        mix.drums.Add(start + i, v, pan);
        mix.reverbSend.Add(start + i, v * 0.15f, 0);
    }
}

void Hat(Mix &mix, double at, float gain, bool open)
{
    // Open hats get a 0.6 s buffer with a 120 ms decay; closed hats get 0.11 s with 22 ms.
    const size_t start = Frame(at), length = Frame(open ? 0.6 : 0.11);
    Noise noise(static_cast<uint32_t>(start) * 13 + 5);
    Svf filter;
    filter.Set(8000, 0.3);
    const double envK = DecayFactor(open ? 0.12 : 0.022);
    double env = 1;
    for (size_t i = 0; i < length; ++i) {
        const float v = gain * Taper(i, length) * filter.High(noise.Next()) * static_cast<float>(env);
        env *= envK;
        mix.drums.Add(start + i, v, 0.3f);
    }
}

void Crash(Mix &mix, double at, float gain)
{
    const size_t start = Frame(at), length = Frame(2.5);
    Noise noise(static_cast<uint32_t>(start) * 17 + 11);
    Svf filter;
    filter.Set(5000, 0.1);
    Oscillator ring1, ring2;
    const double envK = DecayFactor(0.7);
    double env = 1;
    for (size_t i = 0; i < length; ++i) {
        // Multiplying two pulse oscillators yields sum and difference frequencies of their
        // partials, adding inharmonic tones to the noise.
        const float metal = 0.3f * ring1.Pulse(3321, 0.5) * ring2.Pulse(4789, 0.5);
        // The tones are added before the high-pass, so the 5 kHz filter shapes noise and tones
        // together.
        const float v = gain * Taper(i, length) * filter.High(noise.Next() + metal) * static_cast<float>(env);
        env *= envK;
        mix.drums.Add(start + i, v, -0.25f);
        mix.reverbSend.Add(start + i, v * 0.3f, 0);
    }
}

void Riser(Mix &mix, double from, double to, float gain)
{
    // There is no Taper here; the x² envelope rises toward 1, so the riser ends loud. If length is
    // 0, the loop never runs and x is never divided by zero.
    const size_t start = Frame(from), length = Frame(to - from);
    Noise noise(static_cast<uint32_t>(start) + 99);
    Svf filter;
    for (size_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(length);
        if (i % 32 == 0)
            filter.Set(300 * std::pow(40.0, x), 0.6);
        const float v = gain * static_cast<float>(x * x) * filter.Band(noise.Next());
        // The pan swings within ±0.5, about 3.2 cycles over the whole riser.
        mix.music.Add(start + i, v, static_cast<float>(std::sin(x * 20) * 0.5));
        mix.reverbSend.Add(start + i, v * 0.3f, 0);
    }
}

void Boom(Mix &mix, double at, float gain)
{
    const size_t start = Frame(at), length = Frame(1.6);
    Oscillator osc;
    const double sweepK = DecayFactor(0.08), envK = DecayFactor(0.5);
    double sweep = 1, env = 1;
    for (size_t i = 0; i < length; ++i) {
        mix.drums.Add(start + i,
                      gain * Taper(i, length) * osc.Sine(38 + 60 * sweep) * static_cast<float>(env), 0);
        sweep *= sweepK, env *= envK;
    }
}

// ---- pitched voices ------------------------------------------------------------

// Bass: a sawtooth and a square sub through a low-pass whose cutoff falls after the attack.
void Bass(Mix &mix, double at, double length, int midi, float gain, double cutoff, double drive)
{
    // The extra 0.15 s past the held length gives the ADSR release and the taper room to finish.
    const size_t start = Frame(at), frames = Frame(length + 0.15);
    Oscillator saw, sub(0.25);
    Svf filter;
    float env = 0;
    const double hz = NoteHz(midi);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        if (i % 16 == 0) {
            // The cutoff starts at four times cutoff and decays back with a 60 ms constant; cutoff
            // 200 gives 800 Hz at onset and about 420 Hz after 60 ms.
            filter.Set(cutoff * (1 + 3 * std::exp(-t / 0.06)), 0.35);
            env = Adsr(t, length, 0.004, 0.15, 0.7, 0.03);
        }
        const float raw = 0.6f * saw.Saw(hz) + 0.7f * sub.Sine(hz);
        const float v =
            gain * env * Taper(i, frames) * std::tanh(static_cast<float>(drive) * filter.Low(raw));
        mix.bass.Add(start + i, v, 0);
    }
}

// Pad: three detuned saws per note, slow attack, dark low-pass with a slow sweep.
void Pad(Mix &mix, double at, double length, const std::vector<int> &notes, float gain, double cutoff)
{
    // The 2 s tail past the held length covers the 0.5 s release and the taper.
    const size_t start = Frame(at), frames = Frame(length + 2.0);
    int voice = 0;
    for (int midi : notes) {
        // Three detuned saws through one filter (the filter is linear, so that is the same as three filters).
        Oscillator osc[3] = {Oscillator(0.13 * (voice + 1)), Oscillator(0.5 + 0.13 * voice),
                             Oscillator(0.77)};
        Svf filter;
        float env = 0;
        const double hz = NoteHz(midi);
        // Notes alternate sides: voice 0 pans to +0.45, voice 1 to -0.45, and so on.
        const float pan = voice % 2 ? -0.45f : 0.45f;
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            if (i % 64 == 0) {
                // The sweep uses absolute time at + t, so pads started at different times share
                // one sweep phase; the cutoff moves ±30% with a period of about 7 s.
                filter.Set(cutoff * (1 + 0.3 * std::sin((at + t) * 0.9)), 0.15);
                // Taper is folded into env here, so it only updates every 64 samples.
                env = Adsr(t, length, 0.35, 1.0, 0.85, 0.5) * Taper(i, frames);
            }
            // A ±0.35% detune, about ±6 cents, gives the chorus of the three saws.
            const float saws = osc[0].Saw(hz * 0.9965) + osc[1].Saw(hz) + osc[2].Saw(hz * 1.0035);
            const float v = gain * env * filter.Low(saws) / 3;
            mix.music.Add(start + i, v, pan);
            mix.reverbSend.Add(start + i, v * 0.35f, 0);
        }
        ++voice;
    }
}

// Pluck: a short bright note for arpeggios; a sine body keeps its energy on the fundamental.
void Pluck(Mix &mix, double at, int midi, float gain, double cutoff, float pan, float sineMix, double decay)
{
    // Five decay constants: the level falls to about e^-5 (0.0067) before the taper ends the note.
    const size_t start = Frame(at), frames = Frame(decay * 5);
    Oscillator saw, sine;
    Svf filter;
    const double hz = NoteHz(midi);
    const double envK = DecayFactor(decay);
    double level = 1;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        if (i % 16 == 0)
            filter.Set(cutoff * (0.5 + 2 * std::exp(-t / 0.05)), 0.3);
        const float env =
            static_cast<float>(level) * std::min(1.0f, static_cast<float>(t / 0.002)) * Taper(i, frames);
        level *= envK;
        // sineMix crossfades the filtered saw against an unfiltered sine of the same pitch.
        const float v = gain * env * ((1 - sineMix) * filter.Low(saw.Saw(hz)) + sineMix * sine.Sine(hz));
        mix.music.Add(start + i, v, pan);
        mix.delaySend.Add(start + i, v * 0.35f, pan);
    }
}

// Lead: a pulse wave with delayed vibrato and a filter envelope.
void Lead(Mix &mix, double at, double length, int midi, float gain, double cutoff, float sineMix)
{
    const size_t start = Frame(at), frames = Frame(length + 0.3);
    Oscillator osc, sine, lfo;
    Svf filter;
    float env = 0;
    const double hz = NoteHz(midi);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        if (i % 16 == 0) {
            filter.Set(cutoff * (1 + 1.5 * std::exp(-t / 0.1)), 0.4);
            env = Adsr(t, length, 0.01, 0.3, 0.75, 0.06) * Taper(i, frames);
        }
        // The vibrato depth ramps from 0 to 0.006 over 0.4 s at a 5.5 Hz rate; both oscillators
        // use it, so they stay in tune with each other.
        const double vibrato = 1 + 0.006 * std::min(1.0, t / 0.4) * lfo.Sine(5.5);
        const float body =
            (1 - sineMix) * filter.Low(osc.Pulse(hz * vibrato, 0.5)) + sineMix * sine.Sine(hz * vibrato);
        const float v = gain * env * body;
        mix.music.Add(start + i, v, -0.15f);
        mix.delaySend.Add(start + i, v * 0.45f, 0);
        mix.reverbSend.Add(start + i, v * 0.25f, 0);
    }
}

// Stab: a bright chord hit for the title words.
void Stab(Mix &mix, double at, const std::vector<int> &notes, float gain)
{
    const size_t start = Frame(at), frames = Frame(2.0);
    for (size_t n = 0; n < notes.size(); ++n) {
        Oscillator a, b(0.3);
        Svf filter;
        const double hz = NoteHz(notes[n]);
        const double envK = DecayFactor(0.4);
        double level = 1;
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            if (i % 16 == 0)
                filter.Set(600 + 3000 * std::exp(-t / 0.15), 0.3);
            const float env = static_cast<float>(level) * Taper(i, frames);
            level *= envK;
            // Dividing by the note count keeps a chord near one note's level. With an empty notes
            // vector the outer loop never runs, so this never divides by zero.
            const float v = gain * env * filter.Low(a.Saw(hz * 1.003) + b.Saw(hz * 0.997)) /
                            static_cast<float>(notes.size());
            // Notes alternate sides starting left at -0.4, the opposite order from Pad.
            mix.music.Add(start + i, v, n % 2 ? 0.4f : -0.4f);
            mix.reverbSend.Add(start + i, v * 0.5f, 0);
        }
    }
}
