// The literal formatter: the codec by class id, and a buffer sized for the codec's cache.
#include "globalctx/literal_formatter.h"

#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/scom_process.h"

namespace korvane {

LiteralFormatter::LiteralFormatter() {
    if (core::SCOM_Process* process = core::current_process())
        process->createObject(CLSID_ValueLiteralCodec, nullptr, IValueLiteralCodec::iid, codec_.putVoid());
    // A formatter without a codec could only write statements with their values missing.
    if (!codec_) throw core::Exception(u"the value-literal codec of the database component is not available");
    buffer_.cache.reserve(core::bucket_count_for(100));
}

}  // namespace korvane
