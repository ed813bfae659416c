// Tones of a given frequency and length (the system's beeps: the failed-login pair, the
// reminder and hourly-chime sounds). Played asynchronously on a worker thread so the window
// never waits. Where there is no sound device the tones stay silent, and the log
// ("tessarin.platform.tones") says so once. Tests install a recording sink.
#pragma once

#include <QList>
#include <functional>

namespace tessarin
{

struct Tone {
    int frequency = 0; // Hz
    int milliseconds = 0;
    bool operator==(const Tone &o) const = default;
};

namespace ToneSink
{

// Queues tones to be played one after another; a tone of frequency 0 is a pause.
void play(const QList<Tone> &tones);
inline void beep(int frequency, int milliseconds)
{
    play({Tone{frequency, milliseconds}});
}

// Waits until every queued tone has played (tests; the end of the program).
void waitForTones();

// Replaces the sound output (tests record instead of playing); an empty function restores it.
void setSink(std::function<void(const QList<Tone> &)> sink);

} // namespace ToneSink
} // namespace tessarin
