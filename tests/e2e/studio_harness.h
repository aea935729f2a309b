/* The end-to-end harness with the studio as the program. */
#ifndef QM_TESTS_E2E_STUDIO_HARNESS_H
#define QM_TESTS_E2E_STUDIO_HARNESS_H

#include "harness.h"

namespace e2e {

/* runPlayer's run, defaults and all, of quavermoth-studio. */
Run runStudio(Options options);

} // namespace e2e

#endif
