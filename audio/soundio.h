#pragma once

namespace pruvel {

// Where the device's sound goes and comes from; the program uses the sound card, tests fakes.
class SoundOut
{
public:
    virtual ~SoundOut() = default;
};

class SoundIn
{
public:
    virtual ~SoundIn() = default;
};

} // namespace pruvel
