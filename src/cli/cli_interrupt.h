#pragma once
// SIGINT and SIGTERM end a run between exchanges, so that what arrived is written
// (see interrupt() in cli_app.h). A pause of the run wakes at once when one comes.
namespace rovozo::cli {

// The signal that asked the run to end, 0 while none did.
int pendingSignal();
// Forgets an earlier request; called as a run starts.
void clearInterrupt();
// Waits `ms` milliseconds while delivering events; returns early on an interrupt.
void pauseInterruptibly(int ms);

}  // namespace rovozo::cli
