#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace grovik
{
// The one door to the Csound library: a thin object around a single Csound instance, offering
// the calls the engine makes. No other file includes the library's header.
//
// Creation first points the library's opcode folder (and CS_USER_PLUGINDIR) at an empty folder
// the program owns, so no external opcode library is ever loaded: loading them is slow per
// instance and destabilises the process after many create/reset cycles. The orchestras use the
// built-in opcodes only. When that folder cannot be prepared, no instance is created and every
// call below fails harmlessly (isValid() is false).
class Csound
{
public:
    Csound();
    ~Csound();

    bool isValid() const noexcept { return instance != nullptr; }

    // Drops every engine message. The library forgets the callback on reset, so Reset()
    // installs it again.
    void SetMessageCallback();
    // Brings the instance back to the state creation left it in. An instance nothing has been
    // given since its creation or last reset is in that state already and is left alone (a reset
    // rebuilds the library's opcode tables, milliseconds of every engine start).
    void Reset();
    int SetOption (const char* option);
    // Declares that the program moves the audio itself, so a period never sleeps to real time.
    void SetHostImplementedAudioIO (bool hostDoesIO);
    // mode 1: `text` is CSD text (the only form the program uses).
    int CompileCSD (const char* text, int mode, int async);
    int CompileOrc (const char* orchestraText);
    int Start();
    int GetKsmps() const;
    int GetNchnls() const;
    double GetSr() const;
    // Numeric score event of the given type ('i' for instruments); synchronous.
    int Event (char type, const double* pfields, long count, int async);
    // One text score statement, handled before the next period.
    void EventString (const char* line, int async);
    int PerformKsmps();
    // Ends every running instance of an instrument at once (no release). Not while a period runs.
    int KillInstances (int instrument);
    // Copies one period of an audio channel into `samples` (at least ksmps values).
    void GetAudioChannel (const char* name, double* samples);
    // The output buffer of the last period: ksmps frames of nchnls interleaved values.
    const double* GetSpout() const;
    void SetControlChannel (const char* name, double value);
    // The value of a declared control channel, to be read and written without a name lookup
    // (the engine's own atomic access); nullptr when there is no such channel. Valid until the
    // next reset. Not on the audio thread: an undeclared name would be created here.
    double* GetControlChannelPointer (const char* name);
    // Writes a value through such a pointer, changing it only when it differs (audio thread).
    static void WriteControlChannel (double* channel, double value) noexcept;
    double GetControlChannel (const char* name, bool* ok = nullptr) const;
    // Frames of a function table, or -1 when it does not exist.
    int TableLength (int table) const;
    // The values of a function table (written in place) and their count, or -1 when it does not
    // exist.
    int GetTable (int table, double** values);

    struct ChannelInfo
    {
        std::string name;
        bool control = false, audio = false, input = false, output = false;
    };
    // Every channel the compiled orchestra has created or declared.
    std::vector<ChannelInfo> ListChannels() const;

    // The empty folder given to the library as its opcode folder (empty File when unresolved).
    static juce::File getOpcodeFolder();

private:
    // The instance, for a call that may change its state: it then needs a reset to be fresh.
    void* use() noexcept
    {
        used = true;
        return instance;
    }

    void* instance = nullptr;
    bool used = false;

    JUCE_DECLARE_NON_COPYABLE (Csound)
};
} // namespace grovik
