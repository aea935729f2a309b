/*
 * Holds the two hint texts a program prints, after its own name, when no Renderer exists for the
 * script's callbacks.
 */
#include "script/renderer_notes.h"

const char *const NO_RENDERER_NOTE =
    "no Renderer is alive after skript.lua ran, so onFrame, onBeat and onBeat16 are "
    "never called: construct one with SLB.demo.Renderer() and keep it in a global";

const char *const RENDERER_GONE_NOTE =
    "the Renderer was destroyed (kept only in a local and collected?), so the "
    "callbacks stop: keep it in a global";
