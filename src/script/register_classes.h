/* The one registration of the script classes, before the runner exists. */
#ifndef QM_SCRIPT_REGISTER_CLASSES_H
#define QM_SCRIPT_REGISTER_CLASSES_H

void registerClasses();

#endif
