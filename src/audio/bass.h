/* Our audio library: the calls the player makes to play and measure its music.
   One MP3 stream at a time, decoded to 44 100 Hz 16-bit stereo. */
#ifndef QM_AUDIO_BASS_H
#define QM_AUDIO_BASS_H

#include <cstdint>

typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int BOOL;
typedef DWORD HSTREAM;

#define BASS_DATA_FFT512 0x80000001u /* 256 magnitudes of a 512-point FFT */
#define BASS_POS_BYTE 0u             /* position in bytes of decoded audio */

/* device -1 is the default output; freq must be 44100. */
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void *win, const void *clsid);

/* Opens an MP3 file (mem must be false). Returns 0 when the file cannot be
   opened or decoded. Only one stream exists; a new one replaces the old. */
HSTREAM BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length,
                              DWORD flags);

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);

/* With BASS_DATA_FFT512: writes 256 floats into buffer, the spectrum of what
   is being heard now. Returns the bytes written, or (DWORD)-1 on failure. */
DWORD BASS_ChannelGetData(DWORD handle, void *buffer, DWORD length);

/* Bytes of decoded audio heard so far; 0 when handle names no stream. */
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);

/* Stops playback and releases everything; harmless twice or before Init. */
BOOL BASS_Free(void);

#endif
