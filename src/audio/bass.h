/* Our audio library: the calls the player makes to play and measure its music,
   and those the studio and the capture tool add to pause, seek and read it.
   MP3 streams decoded to 44 100 Hz 16-bit stereo whatever the file's own
   rate and channel count, so 176.4 bytes are always a millisecond. Without a
   usable output device a stream plays silently in real time. All calls from
   one thread (the main one). */
#ifndef QM_AUDIO_BASS_H
#define QM_AUDIO_BASS_H

#include <cstdint>

typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int BOOL;
typedef DWORD HSTREAM;

#define BASS_DATA_FFT512 0x80000001u /* 256 magnitudes of a 512-point FFT */
#define BASS_POS_BYTE 0u             /* position in bytes of decoded audio */
#define BASS_STREAM_DECODE 0x200000u /* a stream read by the caller, not played */
#define BASS_ACTIVE_STOPPED 0u
#define BASS_ACTIVE_PLAYING 1u
#define BASS_ACTIVE_PAUSED 3u

/* device -1 is the default output; device 0 is none (decode streams only,
   no device opened, no thread running). freq must be 44100. */
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void *win, const void *clsid);

/* Opens an MP3 file (mem must be false, offset and length 0: the whole
   file). Returns 0 when the file cannot be opened or decoded, or when it is
   to be played and BASS_Init was given no device. There is one stream to
   play and one decode stream (flag BASS_STREAM_DECODE); a new one replaces
   (and stops) the old one of its kind. */
HSTREAM BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length,
                              DWORD flags);

/* Starts playback: with restart, from the beginning even if playing;
   without, on from where the stream stands (a paused one resumes from the
   very frame it held at). False for a decode stream. */
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);

/* Holds playback: the position and the spectrum hold until it plays again.
   False unless the stream is playing. */
BOOL BASS_ChannelPause(DWORD handle);

/* Moves to byte pos (mode BASS_POS_BYTE), rounded down to a whole frame and
   to the end of the stream at most. From the return on, the position reads
   it, the spectrum shows it and the next frames heard (or read, on a decode
   stream) are the song's own from there. A stream keeps playing, paused or
   stopped as it was; one that had ended stays stopped. */
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);

/* Bytes in the whole decoded stream (mode BASS_POS_BYTE), or (QWORD)-1. */
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);

/* BASS_ACTIVE_PLAYING, _PAUSED or _STOPPED (never played, or played to the
   end; a decode stream stops once all of it has been read). */
DWORD BASS_ChannelIsActive(DWORD handle);

/* With BASS_DATA_FFT512: writes 256 floats into buffer, the spectrum of what
   is being heard now (zeros before anything is heard and after the end); on
   a decode stream, what playback would show with the next frame to be read
   being heard, without reading. Returns the bytes written, or (DWORD)-1 on
   failure; when handle names no stream the buffer is still filled with
   zeros. With a byte count (no flag bits), on a decode stream only: reads
   that many bytes' worth of whole frames into buffer and returns the bytes
   read, fewer at the end, (DWORD)-1 once all has been read. */
DWORD BASS_ChannelGetData(DWORD handle, void *buffer, DWORD length);

/* Bytes of decoded audio heard so far (read so far, on a decode stream):
   never decreasing while playing, stopping at the last byte at the end; 0
   when handle names no stream. */
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);

/* Stops playback and releases everything; harmless twice or before Init. */
BOOL BASS_Free(void);

#endif
