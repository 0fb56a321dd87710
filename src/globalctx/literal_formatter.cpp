// The literal formatter: the codec by class id, and a buffer sized for the codec's cache.
#include "globalctx/literal_formatter.h"

#include <limits>

#include "interfaces/data_base.h"
#include "interfaces/record_set.h"
#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/scom_process.h"

namespace korvane {

LiteralFormatter::LiteralFormatter() {
    if (core::SCOM_Process* process = core::current_process())
        process->createObject(CLSID_ValueLiteralCodec, nullptr, IValueLiteralCodec::iid, codec_.putVoid());
    buffer_.cache.reserve(core::bucket_count_for(100));
}

IValueLiteralCodec& LiteralFormatter::codec() {
    // Without a codec a value could only be left out of the statement.
    if (!codec_) throw core::Exception(u"the value-literal codec of the database component is not available");
    return *codec_;
}

void LiteralFormatter::appendStringLiteral(core::wstring_view text) {
    IValueLiteralCodec& target = codec();
    // The codec takes a string's length as an int.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw core::Exception(u"a string literal is too long for a statement");
    target.writeStringN(buffer_, text.data(), static_cast<int>(text.size()));
}

void LiteralFormatter::appendFormatter(const LiteralFormatter& other) {
    if (other.buffer_.text && !other.buffer_.text->empty()) {
        if (!buffer_.text) buffer_.text = std::make_shared<core::WideRope>();
        buffer_.text->append(*other.buffer_.text);
    }
    for (const auto& [name, parameter] : other.buffer_.parameters) buffer_.parameters.emplace(name, parameter);
    for (const auto& [key, text] : other.buffer_.cache) buffer_.cache.emplace(key, text);
}

core::InterfacePtr<IRecordReader> run_select(IDataBase& db, LiteralFormatter& statement) {
    core::InterfacePtr<IRecordReader> batch;
    db.executeStatement(batch, statement.buffer());
    core::InterfacePtr<IRecordReader> rows;
    if (!batch || !batch->next() || !batch->getTable(0, rows) || !rows) return nullptr;
    rows->reset();
    return rows;
}

}  // namespace korvane
