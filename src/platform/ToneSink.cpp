/*
 * Plays lists of tones through a sink set with setSink or, when built with ALSA, on one pooled
 * worker thread that synthesises sine waves and writes them to the default playback device. play
 * hands each list to the custom sink when one is set, otherwise queues it; waitForTones blocks
 * until the queue is empty. Without ALSA and without a sink, tones are dropped.
 */
#include "platform/ToneSink.h"

#include <QLoggingCategory>
#include <QThreadPool>
#include <atomic>
#include <cmath>
#include <vector>

#ifdef TESSARIN_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace tessarin::ToneSink
{

namespace
{

Q_LOGGING_CATEGORY(lcTones, "tessarin.platform.tones")

std::function<void(const QList<Tone> &)> &customSink()
{
    static std::function<void(const QList<Tone> &)> s;
    return s;
}

#ifdef TESSARIN_HAVE_ALSA
// ALSA reports a missing device on standard error, several lines a tone; the sink says so
// once in the log instead.
void quietAlsaError(const char *, int, const char *, int, const char *, ...) {}

void reportNoDevice(int error)
{
    // Shared by every playback run; exchange lets only the first failure reach the log.
    static std::atomic_bool reported = false;
    if (!reported.exchange(true))
        qCInfo(lcTones) << "no sound device, tones stay silent:" << snd_strerror(error);
}

void playAlsa(const QList<Tone> &tones)
{
    // Installed on the first playback and kept for the whole process.
    static const bool quiet = [] { return snd_lib_error_set_handler(quietAlsaError) == 0; }();
    (void)quiet; // set once; where ALSA refuses, its messages simply stay
    snd_pcm_t *pcm = nullptr;
    if (const int error = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0); error < 0) {
        reportNoDevice(error);
        return;
    }
    // Mono signed 16-bit at 22050 Hz, with resampling allowed and 100 ms of latency.
    constexpr unsigned rate = 22050;
    if (const int error =
            snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1, 100000);
        error < 0) {
        reportNoDevice(error);
        snd_pcm_close(pcm);
        return;
    }
    for (const Tone &t : tones) {
        // A 200 ms tone gives 22050 * 200 / 1000 = 4410 frames; a negative length gives none.
        const size_t frames = size_t(rate) * size_t(std::max(0, t.milliseconds)) / 1000;
        std::vector<int16_t> samples(frames);
        for (size_t i = 0; i < frames; ++i)
            samples[i] = int16_t(8000 * std::sin(2 * M_PI * t.frequency * double(i) / rate));
        // A failed write, such as an underrun, re-prepares the device so the next tone still
        // plays.
        if (snd_pcm_writei(pcm, samples.data(), frames) < 0) snd_pcm_prepare(pcm);
    }
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
}

QThreadPool &tonePool()
{
    // One thread: tones queued by several callers play one after another.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}
#endif

} // namespace

void play(const QList<Tone> &tones)
{
    if (tones.isEmpty()) return;
    if (customSink()) {
        customSink()(tones);
        return;
    }
#ifdef TESSARIN_HAVE_ALSA
    // The list is captured by value, so the caller may change or drop its own list at once.
    tonePool().start([tones] { playAlsa(tones); });
#endif
}

void waitForTones()
{
#ifdef TESSARIN_HAVE_ALSA
    tonePool().waitForDone();
#endif
}

void setSink(std::function<void(const QList<Tone> &)> sink)
{
    customSink() = std::move(sink);
}

} // namespace tessarin::ToneSink
