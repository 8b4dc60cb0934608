#pragma once
// A request to stop from outside: Ctrl+C, a build system stopping its jobs, a session ending
// (SIGINT, SIGTERM, SIGHUP; on Windows the console's Ctrl+C, Ctrl+Break and close). Once watched,
// such a request only raises a flag, which the program polls to cancel its conversions, clean up,
// and then end as the request would have ended it.

// From now on, a stop request sets the flag instead of ending the process.
void watchStopSignals();

// The signal that asked to stop, or 0 while none has.
int stopSignalReceived();

// Ends the process as the signal would have without our handler: the default action restored and
// the signal raised again, so the parent sees it (a shell's 128 + n, make and Ninja's "interrupted").
[[noreturn]] void endByStopSignal(int signal);
