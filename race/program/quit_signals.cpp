#include "race/program/quit_signals.h"

#include <atomic>
#include <csignal>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Any thread may take the signal: the note is lock-free, and so safe in a handler.
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void note(int)
{
    signalled.store(true);
}

}  // namespace

void quit_signals_install()
{
    signalled.store(false);
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kQuitSignals)
        sigaction(s, &action, nullptr);
}

void quit_signals_remove()
{
    for (const int s : kQuitSignals)
        signal(s, SIG_DFL);
}

bool quit_signalled()
{
    return signalled.load();
}
