/*
 * Forwards shared() to the registry, which ends the program if nothing is registered.
 */
#include "SpeechRecognizers.h"

#include "SharedInstance.h"

SpeechRecognizers& SpeechRecognizers::shared() {
    return SharedInstance<SpeechRecognizers>::get("SpeechRecognizers");
}
