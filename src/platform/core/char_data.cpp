// The wide character table's one instance; its data is made when the library is built.
#include "platform/core/char_data.h"

namespace core {

const WideCharData& WideCharData::instance() {
    static const WideCharData table;
    return table;
}

}  // namespace core
