/*
 * Container wraps one AVFormatContext: create allocates the muxer, streams are added through
 * context(), start opens the file and writes the header, write sends packets and finish writes the
 * trailer and closes the file. The destructor calls close, which frees the context and any file
 * left open after a failure. Each error is recorded once with the path and FFmpeg's text for the
 * code.
 */
#include "video/container.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "video/av_error.h"

Container::~Container() { close(); }

bool Container::fail(const std::string &what, int code) {
  if (error_.empty())
    error_ = what + ": " + avErrorText(code);
  return false;
}

bool Container::create(const char *format, const std::string &path) {
  path_ = path;
  /* "file:" so that a name with a colon is never taken for a protocol. */
  int code = avformat_alloc_output_context2(&context_, nullptr, format,
                                            ("file:" + path).c_str());
  if (code < 0)
    return fail(path, code);
  return true;
}

bool Container::start(AVDictionary **options) {
  // Muxers with AVFMT_NOFILE, such as image2, open their own files, so no pb is opened for them.
  if (!(context_->oformat->flags & AVFMT_NOFILE)) {
    int code = avio_open(&context_->pb, context_->url, AVIO_FLAG_WRITE);
    if (code < 0)
      return fail(path_, code);
  }
  int code = avformat_write_header(context_, options);
  if (code < 0)
    return fail(path_, code);
  started_ = true;
  return true;
}

bool Container::write(AVPacket *packet) {
  int code = av_interleaved_write_frame(context_, packet);
  if (code < 0)
    return fail(path_, code);
  /* Buffered bytes that could not be written show up here first. */
  if (context_->pb && context_->pb->error < 0)
    return fail(path_, context_->pb->error);
  return true;
}

bool Container::finish() {
  int code = av_write_trailer(context_);
  // Cleared before the result is checked, so a failed trailer also counts as no longer started.
  started_ = false;
  if (code < 0)
    return fail(path_, code);
  if (context_->pb) {
    // Flushing first makes a failed write of the buffered tail show in pb->error.
    avio_flush(context_->pb);
    if (context_->pb->error < 0)
      return fail(path_, context_->pb->error);
    code = avio_closep(&context_->pb);
    if (code < 0)
      return fail(path_, code);
  }
  return true;
}

void Container::close() {
  if (!context_)
    return;
  // After a good finish pb is already null, so the file is closed only when finish did not get
  // that far.
  if (context_->pb && !(context_->oformat->flags & AVFMT_NOFILE))
    avio_closep(&context_->pb);
  avformat_free_context(context_);
  context_ = nullptr;
}
