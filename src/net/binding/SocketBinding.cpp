/*
 * Owns the one socket library of the process and its start-up record. LoadSocketProc loads and
 * starts it on first demand, through a loader that tests can replace, then looks entry points up
 * in it. UnloadSocketLibrary cleans up, drops the library and empties every slot, so the
 * forwarders bind afresh against whatever library is loaded next. The count of live components
 * drives unloading: once it falls below 1 the library goes.
 */
#include "net/binding/SocketBinding.h"

#include "net/base/DebugLog.h"
#include "net/base/SocketException.h"
#include "net/binding/SocketSlots.h"

#include <atomic>
#include <cstdio>

namespace corvex::net {

namespace {

constexpr const char* kLibraryName = "wsock32.dll";
constexpr std::uint16_t kRequestedVersion = 0x0101;

struct Binding {
    SocketLibraryLoader loader;
    std::unique_ptr<SocketLibrary> library;
    WSAData startup;
    std::atomic<int> instances{0};
};

// Never destroyed: socket components that outlive the program-end release still find it.
Binding& State() {
    static Binding* const state = new Binding;
    return *state;
}

// Program end releases a library that is still loaded.
struct ReleaseAtExit {
    ~ReleaseAtExit() { UnloadSocketLibrary(); }
} releaseAtExit;

} // namespace

void* LoadSocketProc(const std::string& name) {
    Binding& state = State();
    if (!state.library) {
        int error = 0;
        // An empty loader selects the default library; error is filled by whichever loader runs
        // and goes into the message.
        auto library = state.loader ? state.loader(error) : LoadDefaultSocketLibrary(error);
        if (!library) {
            throw ESocketException(std::string("Unable to load ") + kLibraryName + " Error #" +
                                   std::to_string(error));
        }
        state.library = std::move(library);
        // The library is stored before this call because ws::WSAStartup binds itself through
        // LoadSocketProc; with state.library still empty that lookup would start loading all over
        // again.
        if (const int result = ws::WSAStartup(kRequestedVersion, &state.startup); result != 0) {
            char message[128];
            std::snprintf(message, sizeof message, "%s: WSAStartup error #%d", kLibraryName,
                          result);
            throw ESocketException(message);
        }
    }
    if (name.empty()) {
        return nullptr;
    }
    void* const address = state.library->GetProc(name);
    if (address == nullptr) {
        throw ESocketException("Procedure " + name + " not found in " + kLibraryName + " Error #" +
                               std::to_string(state.library->LastError()));
    }
    return address;
}

void UnloadSocketLibrary() {
    Binding& state = State();
    if (state.library) {
        try {
            ws::WSACleanup();
        } catch (const ESocketException& e) {
            // A library without WSACleanup is released all the same.
            DebugLogDiscard("UnloadSocketLibrary, WSACleanup", e.what());
        }
        state.library.reset();
        // Addresses from the released library must not be called again; empty slots make the next
        // forwarder call bind anew, loading a library first.
        for (auto& slot : binding::slots) {
            slot.store(nullptr, std::memory_order_relaxed);
        }
    }
    // The count is reset even when no library was loaded.
    state.instances = 0;
}

bool SocketLibraryLoaded() {
    return State().library != nullptr;
}

void SetSocketLibraryLoader(SocketLibraryLoader loader) {
    // Loading happens only while no library is held, so unloading first makes the next
    // LoadSocketProc use the new loader.
    UnloadSocketLibrary();
    State().loader = std::move(loader);
}

void IncrementSocketInstanceCount() {
    ++State().instances;
}

int DecrementSocketInstanceCount() {
    Binding& state = State();
    const int count = --state.instances;
    // Example: with two components, decrements give 1 and then 0, and the second unloads and
    // returns 0. A count already at 0 goes to -1, also unloads, and reports 0.
    if (count < 1) {
        UnloadSocketLibrary();
        return 0;
    }
    return count;
}

int SocketInstanceCount() {
    return State().instances;
}

} // namespace corvex::net
