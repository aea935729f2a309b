/*
 * Asks the PulseAudio server on this machine for its name and reports whether the name contains
 * "PipeWire". It uses a private main loop, stepped by hand, that never starts a server of its own.
 * The loop runs until the server-info callback answers, the context fails, or IDENTIFY_MS passes.
 * No answer, a remote server or any failure all count as not PipeWire.
 */
#include "audio/pulse_server.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstring>
#include <thread>

/* How long a local server may take to say who it is. */
static const int IDENTIFY_MS = 1000;

// Stores 1 or 0 in the caller's int, which ends the polling loop. A null reply or a missing name
// counts as 0.
static void onServerInfo(pa_context *, const pa_server_info *info, void *pipewire) {
  *static_cast<int *>(pipewire) =
      info && info->server_name && std::strstr(info->server_name, "PipeWire") ? 1 : 0;
}

bool pulseServerIsLocalPipeWire() {
  pa_mainloop *loop = pa_mainloop_new();
  if (!loop)
    return false;
  pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Quavermoth");
  int pipewire = -1; /* not known yet */
  bool asked = false;
  if (context &&
      pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0) {
    auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(IDENTIFY_MS);
    while (pipewire < 0 && std::chrono::steady_clock::now() < giveUp) {
      pa_context_state_t state = pa_context_get_state(context);
      if (!PA_CONTEXT_IS_GOOD(state))
        break;
      if (state == PA_CONTEXT_READY && !asked) {
        /* A server elsewhere is not the PipeWire we would reach here. */
        if (pa_context_is_local(context) != 1)
          break;
        pa_operation *op = pa_context_get_server_info(context, &onServerInfo, &pipewire);
        if (!op)
          break;
        pa_operation_unref(op);
        asked = true;
      }
      // A timeout of 0 keeps each pass from blocking, so the deadline is checked each time. The 1
      // ms sleep keeps the loop from spinning while no answer has come.
      pa_mainloop_iterate(loop, 0, nullptr);
      if (pipewire < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (context) {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  pa_mainloop_free(loop);
  // A timeout leaves -1 here, which reads as false.
  return pipewire == 1;
}
