#pragma once

#include "platform/Error.h"

// The meeting chat's own failures: domain "ChatViewModel", codes 1001 to 1011.
// They end as an apology in the conversation and are never shown as such.
namespace ChatViewModelError {

inline constexpr auto domain = "ChatViewModel";

Error openAIClientNotConfigured();                // 1001
Error openRouterKeyNotFound();                    // 1001
Error emptyOpenAIResponse();                      // 1002
Error openRouterModelNotSpecified();              // 1003
Error unreadableOpenRouterResponse();             // 1003
Error openRouterTimedOut();                       // 1004
Error openRouterError(const QString& message);    // 1005
Error unparsableOpenRouterResponse();             // 1006
Error openAIAPIError(const QString& description); // 1007
Error noOpenAIKey();                              // 1008
Error noOpenRouterKey();                          // 1009
Error noOpenRouterModel();                        // 1010
Error unsupportedProvider();                      // 1011

} // namespace ChatViewModelError
