// An ALSA playback device that discards its audio but takes it at the pace of a real sound card,
// so the Standalone app's audio thread, and with it the sequencer, runs in real time on machines
// without one (a virtual display in a container). ALSA's own "null" device takes any amount at
// once, which would spin the audio thread and race the sequencer through its bars.
//
// Loaded by the driver's private ~/.asoundrc:
//   pcm_type.clocked { lib "<this module>" }
//   pcm.!default { type clocked }
//
// The device position follows the monotonic clock from the start; it never runs ahead of what was
// written, so a late application pauses the device instead of causing an underrun.

// ALSA declares a loadable plug-in's version symbol only for position-independent builds.
#ifndef PIC
#define PIC 1
#endif
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace
{
struct ClockedPcm
{
    snd_pcm_ioplug_t io {};
    snd_pcm_uframes_t written = 0;   // frames handed over since prepare
    double consumed = 0.0;           // frames the clock has taken of them
    timespec last {};
    bool running = false;
};

ClockedPcm& self (snd_pcm_ioplug_t* io) { return *static_cast<ClockedPcm*> (io->private_data); }

double secondsSince (const timespec& then, const timespec& now)
{
    return (double) (now.tv_sec - then.tv_sec) + (double) (now.tv_nsec - then.tv_nsec) * 1e-9;
}

void advanceClock (ClockedPcm& p)
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    // One frame always stays unplayed: a position a whole buffer ahead of the last one reads the
    // same as no progress at all, and would stall a writer that waits for room.
    if (p.running && p.written > 0)
        p.consumed = std::min ((double) (p.written - 1), p.consumed + secondsSince (p.last, now) * (double) p.io.rate);
    p.last = now;
}

void armTimer (ClockedPcm& p, bool on)
{
    itimerspec timerPeriod {};
    if (on)
    {
        // Four ticks a period: a writer waiting for a period of room wakes soon after it frees,
        // long before the rest of the buffer runs dry.
        const long nanos = (long) ((double) p.io.period_size * 1e9 / (4.0 * (double) p.io.rate));
        timerPeriod.it_interval.tv_sec = nanos / 1000000000L;
        timerPeriod.it_interval.tv_nsec = nanos % 1000000000L;
        timerPeriod.it_value = timerPeriod.it_interval;
    }
    timerfd_settime (p.io.poll_fd, 0, &timerPeriod, nullptr);
}

int clockedStart (snd_pcm_ioplug_t* io)
{
    auto& p = self (io);
    advanceClock (p);
    p.running = true;
    armTimer (p, true);
    return 0;
}

int clockedStop (snd_pcm_ioplug_t* io)
{
    auto& p = self (io);
    advanceClock (p);
    p.running = false;
    armTimer (p, false);
    return 0;
}

int clockedPrepare (snd_pcm_ioplug_t* io)
{
    auto& p = self (io);
    p.written = 0;
    p.consumed = 0.0;
    p.running = false;
    armTimer (p, false);
    return 0;
}

snd_pcm_sframes_t clockedPointer (snd_pcm_ioplug_t* io)
{
    auto& p = self (io);
    advanceClock (p);
    return io->buffer_size == 0 ? 0 : (snd_pcm_sframes_t) ((snd_pcm_uframes_t) p.consumed % io->buffer_size);
}

snd_pcm_sframes_t clockedTransfer (snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t*, snd_pcm_uframes_t, snd_pcm_uframes_t size)
{
    self (io).written += size;
    return (snd_pcm_sframes_t) size;
}

int clockedPollRevents (snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
    *revents = 0;
    if (nfds == 1 && (pfd[0].revents & POLLIN) != 0)
    {
        uint64_t ticks = 0;
        [[maybe_unused]] const auto ignored = read (io->poll_fd, &ticks, sizeof (ticks));
        *revents = POLLOUT;
    }
    return 0;
}

int clockedClose (snd_pcm_ioplug_t* io)
{
    auto* p = &self (io);
    close (io->poll_fd);
    delete p;
    return 0;
}

const snd_pcm_ioplug_callback_t callbacks = [] {
    snd_pcm_ioplug_callback_t c {};
    c.start = clockedStart;
    c.stop = clockedStop;
    c.pointer = clockedPointer;
    c.transfer = clockedTransfer;
    c.close = clockedClose;
    c.prepare = clockedPrepare;
    c.poll_revents = clockedPollRevents;
    return c;
}();

int setConstraints (snd_pcm_ioplug_t* io)
{
    const unsigned int access[] = { SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_RW_NONINTERLEAVED };
    const unsigned int formats[] = { SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S16_LE };
    int err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_ACCESS, 2, access);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_FORMAT, 3, formats);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_RATE, 22050, 192000);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 128, 1 << 18);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIODS, 2, 32);
    return err;
}
} // namespace

extern "C" SND_PCM_PLUGIN_DEFINE_FUNC (clocked)
{
    (void) root;
    (void) conf;
    if (stream != SND_PCM_STREAM_PLAYBACK)
        return -EINVAL;

    auto* p = new ClockedPcm();
    p->io.version = SND_PCM_IOPLUG_VERSION;
    p->io.name = "Clocked null output";
    p->io.callback = &callbacks;
    p->io.private_data = p;
    p->io.poll_fd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    p->io.poll_events = POLLIN;
    if (p->io.poll_fd < 0)
    {
        delete p;
        return -errno;
    }
    int err = snd_pcm_ioplug_create (&p->io, name, stream, mode);
    if (err < 0)
    {
        close (p->io.poll_fd);
        delete p;
        return err;
    }
    err = setConstraints (&p->io);
    if (err < 0)
    {
        snd_pcm_ioplug_delete (&p->io);
        return err;
    }
    *pcmp = p->io.pcm;
    return 0;
}

extern "C" { SND_PCM_PLUGIN_SYMBOL (clocked) }
