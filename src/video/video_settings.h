/* What a capture is made of: the size it is drawn at, the size and rate it
   is written at, and how good the picture is to be. */
#ifndef QM_VIDEO_VIDEO_SETTINGS_H
#define QM_VIDEO_VIDEO_SETTINGS_H

struct VideoSettings {
  static const int MIN_QUALITY = 0;
  static const int MAX_QUALITY = 100;
  static const int DEFAULT_QUALITY = 85;

  int drawWidth = 1920; /* of the pictures handed in */
  int drawHeight = 1080;
  int width = 1920; /* of the pictures written */
  int height = 1080;
  int fps = 60;
  int quality = DEFAULT_QUALITY; /* 0 smallest file .. 100 best picture */
  int threads = 1;   /* the video encoder's; its output depends on the count */
  int producers = 1; /* threads that may be drawing into the writer at once */
};

#endif
