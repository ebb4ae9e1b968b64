#pragma once

#include <QString>

// Texts that go into HTTP headers. A trimmed value with a line break or another
// control character inside would end its header early and start one of its own,
// so such a value is never sent.
namespace HeaderValues {

bool hasControlCharacters(const QString& text);

} // namespace HeaderValues
