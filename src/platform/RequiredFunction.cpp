/*
 * Logs the message and ends the program through qFatal().
 */
#include "RequiredFunction.h"

#include <QtGlobal>

void failEmptyRequiredFunction() {
    qFatal("A required function was given empty: the bundle that holds it must be given a function to call");
}
