/*
 * Forwards calls to one Csound instance, and gives a failure value or does nothing when that
 * instance could not be created. Construction prepares a process-wide opcode folder once, then
 * creates the instance; the usual path after that is options, compile, Start(), then
 * PerformKsmps() once per period. Calls that may alter the instance fetch it through use(), which
 * sets the flag Reset() checks before doing any work. Two mutexes are shared by every instance in
 * the process: one ties the opcode folder to creation, the other keeps parsing to one thread at a
 * time.
 */
#include "engine/CsoundAdapter.h"

#include "model/ProgramFolders.h"

#include <csound/csound.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

namespace grovik
{
namespace
{
CSOUND* cs (void* p) { return static_cast<CSOUND*> (p); }

// Takes the messages and does nothing, so the library does not fall back on printing them.
void dropMessage (CSOUND*, int, const char*, va_list) {}

// The folder lives for the whole process; the library keeps the pointer given to it.
struct OpcodeFolder
{
    juce::File folder;
    std::string utf8;
    bool ready = false;
};

const OpcodeFolder& opcodeFolder()
{
    // A static local is initialised once, even when several threads arrive together. A failed
    // attempt is kept too: `ready` stays false for the rest of the process and no later
    // constructor tries again.
    static const OpcodeFolder instance = [] {
        OpcodeFolder f;
        const auto base = getUserDataFolder();
        if (base == juce::File() || ! juce::File::isAbsolutePath (base.getFullPathName()))
            return f;

        f.folder = base.getChildFile ("EngineModules");
        if (! f.folder.isDirectory() && ! f.folder.createDirectory().wasOk())
            return f;
        // Private to the user: nobody else may place a library here.
        f.folder.setExecutePermission (true);
        juce::ignoreUnused (::chmod (f.folder.getFullPathName().toRawUTF8(), 0700));

        f.utf8 = f.folder.getFullPathName().toStdString();
        ::setenv ("CS_USER_PLUGINDIR", f.utf8.c_str(), 1);
        // The flags keep the library from installing its own signal handlers and exit hook in the
        // host process. The environment variable is set before this, so it is in place for
        // whatever initialisation reads.
        csoundInitialize (CSOUNDINIT_NO_SIGNAL_HANDLER | CSOUNDINIT_NO_ATEXIT);
        csoundSetDefaultMessageCallback (dropMessage);
        csoundSetOpcodedir (f.utf8.c_str());
        f.ready = true;
        return f;
    }();
    return instance;
}

// Held across setting the folder and creating the instance, so that the two act as one step among
// threads.
std::mutex& creationMutex()
{
    static std::mutex m;
    return m;
}

// The engine library's parser is not safe to run in two instances at once: two offline renders
// compiling together made one of them fail, and so did about one in four of eight instances
// compiling at once. Building the parsed code in the instance is safe, so that part (which
// makes the tables) runs outside the lock, and instances preparing at once wait for each other
// only while they parse. Never on the audio thread.
std::mutex& compileMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

juce::File Csound::getOpcodeFolder() { return opcodeFolder().folder; }

Csound::Csound()
{
    const auto& folder = opcodeFolder();
    if (! folder.ready)
        return;

    // The library's opcode-folder override is process-wide; creation reads it.
    std::lock_guard<std::mutex> lock (creationMutex());
    csoundSetOpcodedir (folder.utf8.c_str());
    instance = csoundCreate (nullptr);
    if (instance != nullptr)
        SetMessageCallback();
}

Csound::~Csound()
{
    if (instance != nullptr)
        csoundDestroy (cs (instance));
}

void Csound::SetMessageCallback()
{
    if (instance != nullptr)
        csoundSetMessageCallback (cs (instance), dropMessage);
}

// Clears `used` only after the library's reset, so a second Reset() with nothing in between
// returns at once. Pointers obtained from GetControlChannelPointer() or GetTable() must be dropped
// before calling this.
void Csound::Reset()
{
    if (instance == nullptr || ! used)
        return;
    csoundReset (cs (instance));
    used = false;
    SetMessageCallback();
}

int Csound::SetOption (const char* option)
{
    return instance != nullptr ? csoundSetOption (cs (use()), option) : -1;
}

void Csound::SetHostImplementedAudioIO (bool hostDoesIO)
{
    if (instance != nullptr)
        csoundSetHostImplementedAudioIO (cs (use()), hostDoesIO ? 1 : 0, 0);
}

int Csound::CompileCSD (const char* text, int mode, int async)
{
    juce::ignoreUnused (async);
    if (instance == nullptr || text == nullptr || mode != 1)
        return -1;
    // This call parses and builds in one go, so the lock covers both; CompileOrc() can split them
    // and holds it for less time.
    const std::lock_guard<std::mutex> lock (compileMutex());
    return csoundCompileCsdText (cs (use()), text);
}

// Parses under the lock, builds the tree without it, then takes the lock again to free the tree. A
// parse failure gives -1 with nothing to free; otherwise the build's result is kept and returned
// after the tree is gone, whether or not the build succeeded.
int Csound::CompileOrc (const char* orchestraText)
{
    if (instance == nullptr || orchestraText == nullptr)
        return -1;
    TREE* tree = nullptr;
    {
        const std::lock_guard<std::mutex> lock (compileMutex());
        tree = csoundParseOrc (cs (use()), orchestraText);
    }
    if (tree == nullptr)
        return -1;
    // Plain `instance` is enough here, since the parse above has already marked it used.
    const int result = csoundCompileTree (cs (instance), tree);
    const std::lock_guard<std::mutex> lock (compileMutex());
    csoundDeleteTree (cs (instance), tree);
    return result;
}

int Csound::Start() { return instance != nullptr ? csoundStart (cs (use())) : -1; }

int Csound::GetKsmps() const
{
    return instance != nullptr ? static_cast<int> (csoundGetKsmps (cs (instance))) : 0;
}

int Csound::GetNchnls() const
{
    return instance != nullptr ? static_cast<int> (csoundGetNchnls (cs (instance))) : 0;
}

double Csound::GetSr() const { return instance != nullptr ? csoundGetSr (cs (instance)) : 0.0; }

int Csound::Event (char type, const double* pfields, long count, int async)
{
    if (instance == nullptr)
        return -1;
    if (async != 0)
    {
        // The asynchronous call reports no outcome, so 0 here means handed over, not accepted.
        csoundScoreEventAsync (cs (use()), type, pfields, count);
        return 0;
    }
    return csoundScoreEvent (cs (use()), type, pfields, count);
}

void Csound::EventString (const char* line, int async)
{
    if (instance == nullptr)
        return;
    if (async != 0)
        csoundInputMessageAsync (cs (use()), line);
    else
        csoundInputMessage (cs (use()), line);
}

// With no instance this returns 1: non-zero is how the library tells a performance loop to stop,
// so such a loop ends instead of spinning.
int Csound::PerformKsmps() { return instance != nullptr ? csoundPerformKsmps (cs (instance)) : 1; }

int Csound::KillInstances (int instrument)
{
    // Mode 0: every instance of the instrument; no release segment.
    return instance != nullptr ? csoundKillInstance (cs (use()), (double) instrument, nullptr, 0, 0) : -1;
}

void Csound::GetAudioChannel (const char* name, double* samples)
{
    if (instance != nullptr)
        csoundGetAudioChannel (cs (instance), name, samples);
}

const double* Csound::GetSpout() const
{
    return instance != nullptr ? csoundGetSpout (cs (instance)) : nullptr;
}

void Csound::SetControlChannel (const char* name, double value)
{
    if (instance != nullptr)
        csoundSetControlChannel (cs (use()), name, value);
}

double* Csound::GetControlChannelPointer (const char* name)
{
    if (instance == nullptr || name == nullptr)
        return nullptr;
    MYFLT* pointer = nullptr;
    // Goes through use() because the lookup can create the channel, which is a change a later
    // Reset() has to undo.
    if (csoundGetChannelPtr (cs (use()), &pointer, name, CSOUND_CONTROL_CHANNEL | CSOUND_INPUT_CHANNEL) != CSOUND_SUCCESS)
        return nullptr;
    return pointer;
}

// Compares bit patterns, not numbers: writing -0.0 over 0.0 does store, while writing a NaN over
// the identical NaN does not. `channel` must be non-null, as it is dereferenced unchecked.
void Csound::WriteControlChannel (double* channel, double value) noexcept
{
    static_assert (sizeof (MYFLT) == sizeof (std::int64_t));
    // The same 64-bit atomic access the engine's own channel calls use.
    std::int64_t bits = 0, current = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    current = __atomic_load_n (reinterpret_cast<std::int64_t*> (channel), __ATOMIC_RELAXED);
    if (current != bits)
        __atomic_store_n (reinterpret_cast<std::int64_t*> (channel), bits, __ATOMIC_SEQ_CST);
}

double Csound::GetControlChannel (const char* name, bool* ok) const
{
    // Starts as an error, so without an instance `ok` becomes false and the value is 0.0.
    int err = 1;
    double value = 0.0;
    if (instance != nullptr)
        value = csoundGetControlChannel (cs (instance), name, &err);
    if (ok != nullptr)
        *ok = (err == 0);
    return value;
}

int Csound::TableLength (int table) const
{
    return instance != nullptr ? csoundTableLength (cs (instance), table) : -1;
}

int Csound::GetTable (int table, double** values)
{
    if (values != nullptr)
        *values = nullptr;
    if (instance == nullptr || values == nullptr)
        return -1;
    // Marks the instance used because the caller receives a writable pointer into the table.
    return csoundGetTable (cs (use()), values, table);
}

std::vector<Csound::ChannelInfo> Csound::ListChannels() const
{
    std::vector<ChannelInfo> result;
    if (instance == nullptr)
        return result;

    controlChannelInfo_t* list = nullptr;
    const int count = csoundListChannels (cs (instance), &list);
    if (count <= 0 || list == nullptr)
        return result;

    result.reserve (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
    {
        ChannelInfo info;
        info.name = list[i].name != nullptr ? list[i].name : "";
        // The kind is a number in the low bits, with direction flags above it, so it is masked and
        // compared for equality. Control is 1, audio 2 and string 3: testing single bits would
        // report a string channel as both control and audio. A control channel open both ways sets
        // `control`, `input` and `output`.
        const int kind = list[i].type & CSOUND_CHANNEL_TYPE_MASK;
        info.control = kind == CSOUND_CONTROL_CHANNEL;
        info.audio = kind == CSOUND_AUDIO_CHANNEL;
        info.input = (list[i].type & CSOUND_INPUT_CHANNEL) != 0;
        info.output = (list[i].type & CSOUND_OUTPUT_CHANNEL) != 0;
        result.push_back (std::move (info));
    }
    // The names are already copied into strings, so the result does not depend on the list freed
    // here.
    csoundDeleteChannelList (cs (instance), list);
    return result;
}
} // namespace grovik
