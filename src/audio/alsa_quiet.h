/* alsa-lib writes "ALSA lib ..." lines to standard error whenever SDL probes
   a card that is not there, which is every start without a sound server. The
   player's standard error is kept for its own reports, so the library's
   messages are dropped while SDL's audio is up. */
#ifndef QM_AUDIO_ALSA_QUIET_H
#define QM_AUDIO_ALSA_QUIET_H

/* Before SDL's audio starts: no SDL audio thread may be running yet, since
   they read the handler without a lock. Does nothing if SDL's audio is up. */
void alsaQuietBegin();
/* After SDL's audio has stopped: the handler in place before goes back. */
void alsaQuietEnd();

#endif
