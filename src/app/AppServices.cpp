/*
 * Takes the bundle from the composition root made last, built anew each call.
 */
#include "AppServices.h"

#include "CompositionRoot.h"

AppServices AppServices::shared() {
    return CompositionRoot::shared().services();
}
