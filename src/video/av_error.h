/* FFmpeg's error codes as text. */
#ifndef QM_VIDEO_AV_ERROR_H
#define QM_VIDEO_AV_ERROR_H

#include <string>

std::string avErrorText(int code);

#endif
