/* Who the PulseAudio server is: PulseAudio itself, or PipeWire's. */
#ifndef QM_AUDIO_PULSE_SERVER_H
#define QM_AUDIO_PULSE_SERVER_H

/* Whether the PulseAudio server is PipeWire's (pipewire-pulse), on this
   machine. Its timing info leaves out the buffer it keeps queued in the
   graph, a quantum long (PipeWire 0.3.65: the clock ran 5 ms ahead at a
   quantum of 256, 19 ms at 1024), so there we play on PipeWire itself. */
bool pulseServerIsLocalPipeWire();

#endif
