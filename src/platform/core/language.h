// The process language: 0 English, 1 Russian. Message texts and script-visible names follow it.
#pragma once

namespace core {

int current_language();
// Values other than 0 and 1 are ignored.
void set_current_language(int language);

}  // namespace core
