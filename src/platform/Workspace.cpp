/*
 * Looks up the shared Workspace under its name in SharedInstance.
 */
#include "Workspace.h"

#include "SharedInstance.h"

Workspace& Workspace::shared() {
    return SharedInstance<Workspace>::get("Workspace");
}
