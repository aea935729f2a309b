/* What a program with the show says when the script's callbacks cannot run
   for want of a Renderer: the same words in every program, each with its
   own name in front. */
#ifndef QM_SCRIPT_RENDERER_NOTES_H
#define QM_SCRIPT_RENDERER_NOTES_H

/* skript.lua's top level left no Renderer alive. */
extern const char *const NO_RENDERER_NOTE;
/* The Renderer went away later, while the show ran. */
extern const char *const RENDERER_GONE_NOTE;

#endif
