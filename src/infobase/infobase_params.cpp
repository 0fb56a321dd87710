// The constructed infobase parameters: the global locale's name, every override unset.
#include "interfaces/infobase_params.h"

#include "platform/core/locale.h"

namespace korvane {

InfoBaseParams::InfoBaseParams() : localeName(core::Locale::global().name()) {}

}  // namespace korvane
