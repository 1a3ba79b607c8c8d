// Built on its own with -fsanitize=thread (see tests/CMakeLists.txt; built on request): the EQ
// analyser's path from the audio thread to the message thread. An "audio" thread writes engine
// periods into the analyser FIFO while the tap word says a track is tapped, and reads the bypass
// word as the block does; the "message" thread switches both words, as the EQ editor does, and
// runs the analyser's updates, which pull the FIFO empty, so the sanitizer sees every
// cross-thread access of that path.
#include "engine/AnalyserFifo.h"
#include "ui/instrument/SpectrumAnalyser.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

int main()
{
    grovik::AnalyserFifo fifo (16384);
    std::atomic<std::int32_t> tapTrack { -1 }, bypassTrack { -1 };
    std::atomic<bool> stop { false };
    std::atomic<long> periods { 0 }, channelSum { 0 };

    std::thread audio ([&] {
        constexpr int ksmps = 32;
        double period[ksmps];
        long frame = 0;
        while (! stop.load())
        {
            channelSum.fetch_add (bypassTrack.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            if (tapTrack.load (std::memory_order_relaxed) >= 0 && fifo.freeSpace() >= ksmps)
            {
                for (int i = 0; i < ksmps; ++i, ++frame)
                    period[i] = 0.5 * std::sin (2.0 * 3.14159265358979 * 100.0 * grovik::SpectrumAnalyser::binHz * (double) frame / 44100.0);
                fifo.write (period, ksmps);
                periods.fetch_add (1);
            }
            else
                std::this_thread::yield();
        }
    });

    grovik::SpectrumAnalyser analyser;
    auto source = [&fifo] (float* out, int n) { return fifo.read (out, n); };
    float loudest = -90.0f;
    for (int tick = 0; tick < 3000; ++tick)
    {
        if (tick % 200 == 0)
            tapTrack.store ((tick / 200) % 3 == 2 ? -1 : (tick / 200) % 12);
        if (tick % 150 == 0)
            bypassTrack.store ((tick / 150) % 2 == 0 ? -1 : 4);
        analyser.update (source);
        loudest = std::max (loudest, analyser.spectrumDb[100]);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    stop.store (true);
    audio.join();

    std::printf ("periods %ld, bin 100 peak %.2f dB\n", periods.load(), (double) loudest);
    // The tapped sine reached the analyser: about 20 log10 (0.5) on its bin.
    return periods.load() > 0 && loudest > -7.0f && loudest < -5.0f ? 0 : 1;
}
