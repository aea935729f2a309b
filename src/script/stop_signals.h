/* SIGINT and SIGTERM as a request to end, whatever the script is doing: its
   code stops at the next check (slb/interrupt.h) and the program, seeing
   stopSignal(), shuts down the normal way. Where no check comes (a finaliser,
   a native call that does not return), the program is ended all the same
   LAST_RESORT_MS after the signal, or at once on a second one: its buffered
   standard output written, a line on standard error, status 128 + signal. */
#ifndef QM_SCRIPT_STOP_SIGNALS_H
#define QM_SCRIPT_STOP_SIGNALS_H

const int LAST_RESORT_MS = 750;

/* Once, before SDL starts (it leaves a handled signal alone). A signal that
   was ignored when the program started stays ignored. */
void stopOnSignals(const char *programName);

/* The first ending signal taken, or 0. */
int stopSignal();

#endif
