/*
 * An FFmpeg error code as av_strerror's message, or "error " with the number when it has none.
 */
#include "video/av_error.h"

extern "C" {
#include <libavutil/error.h>
}

std::string avErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  if (av_strerror(code, text, sizeof text) < 0)
    return "error " + std::to_string(code);
  return text;
}
