/*
 * Test helpers for sound: encoding interleaved PCM to MP3 with libmp3lame, generating sine tones,
 * computing a spectrum bin's centre frequency and reading raw PCM back from disk. WriteMp3 splits
 * the input into channels, encodes it in blocks into one byte buffer, flushes the encoder, then
 * copies the LAME tag frame over the start of that buffer before saving it.
 */
#include "mp3_fixture.h"

#include <lame/lame.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>

bool WriteMp3(const std::string &path, const std::vector<int16_t> &pcm, int rate, int channels, int kbps)
{
    lame_global_flags *lame = lame_init();
    if (!lame)
        return false;
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : STEREO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 2);
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }

    // For mono, channels - 1 is 0, so left and right read the same sample. For stereo, frame i
    // takes samples 2i and 2i+1.
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    std::vector<int16_t> left(frames), right(frames);
    for (size_t i = 0; i < frames; ++i) {
        left[i] = pcm[i * static_cast<size_t>(channels)];
        right[i] = pcm[i * static_cast<size_t>(channels) + static_cast<size_t>(channels - 1)];
    }
    // The buffer is sized from the frame count of the whole input, so it is larger than any single
    // 8192-frame block or the flush can need.
    std::vector<unsigned char> mp3(frames * 5 / 4 + 7200 + 16384);
    std::vector<unsigned char> file;
    constexpr size_t kBlock = 8192;
    for (size_t at = 0; at < frames; at += kBlock) {
        const int count = static_cast<int>(std::min(kBlock, frames - at));
        const int written =
            lame_encode_buffer(lame, &left[at], &right[at], count, mp3.data(), static_cast<int>(mp3.size()));
        if (written < 0) {
            lame_close(lame);
            return false;
        }
        // The buffer is reused on every call, so only the bytes this call reports as written are
        // appended.
        file.insert(file.end(), mp3.begin(), mp3.begin() + written);
    }
    const int flushed = lame_encode_flush(lame, mp3.data(), static_cast<int>(mp3.size()));
    if (flushed < 0) {
        lame_close(lame);
        return false;
    }
    file.insert(file.end(), mp3.begin(), mp3.begin() + flushed);
    // The tag (encoder delay and padding) goes over the frame LAME reserved for it.
    unsigned char tag[4096];
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    lame_close(lame);
    // A size of zero means no tag was produced. A tag longer than the output could not fit over
    // its first frame.
    if (tagSize == 0 || tagSize > file.size())
        return false;
    std::copy(tag, tag + tagSize, file.begin());

    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    // The stream's state reflects both the open and the write, so either failure returns false.
    return static_cast<bool>(out);
}

double BinCentre(int bin)
{
    // Bin 10, for example, is 10 × 44100 / 1024 ≈ 430.66 Hz.
    return bin * 44100.0 / 1024.0;
}

void AppendTone(std::vector<int16_t> &pcm, int channels, int rate, int64_t frames, double leftHz,
                double rightHz, double amplitude)
{
    const double hz[2] = {leftHz, rightHz};
    for (int64_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c) {
            // The phase is computed from the frame index, so every tone starts at phase 0. A
            // frequency of 0 Hz gives sin(0) = 0, which is silence. Mono uses only hz[0].
            const double phase = 2.0 * std::numbers::pi * hz[c] * static_cast<double>(n) / rate;
            pcm.push_back(static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(phase))));
        }
}

std::vector<int16_t> ReadPcmFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An odd trailing byte is dropped. The bytes are copied in host byte order.
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}
