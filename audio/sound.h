#pragma once

#include <QtGlobal>

#include <vector>

namespace pruvel
{

// Bounds that keep the held sound's memory finite: files longer than this are refused and a
// recording stops by itself when it reaches it. The worst case held in memory is
// kMaxSoundSeconds * kMaxSampleRate * kMaxChannels floats (about 440 MiB).
inline constexpr int kMaxSoundSeconds = 600;
inline constexpr int kMaxSampleRate = 96000;
// Files with more channels are mixed down to mono as they are read.
inline constexpr int kMaxChannels = 2;

// What a new recording asks the microphone for; speech needs no more.
inline constexpr int kRecordRate = 44100;
inline constexpr int kRecordChannels = 1;

// A sound held in memory: interleaved frames in [-1, 1].
struct Sound {
    std::vector<float> samples;
    int rate = kRecordRate;
    int channels = kRecordChannels;

    qint64 frames() const { return channels > 0 ? qint64(samples.size()) / channels : 0; }
    bool isEmpty() const { return samples.empty(); }
    qint64 maxFrames() const { return qint64(kMaxSoundSeconds) * rate; }
};

} // namespace pruvel
