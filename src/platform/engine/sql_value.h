// SqlValue: one stored value as the storage holds it (null, integer, UTF-8 text or bytes).
#pragma once

#include <cstdint>
#include <string>

namespace lodrix {

struct SqlValue {
    enum Type { null, integer, text, blob };
    Type type = null;
    int64_t number = 0;
    std::string bytes;  // the text (UTF-8) or the blob

    static SqlValue ofInteger(int64_t v) { return SqlValue{integer, v, {}}; }
    static SqlValue ofText(std::string v) { return SqlValue{text, 0, std::move(v)}; }
    static SqlValue ofBlob(std::string v) { return SqlValue{blob, 0, std::move(v)}; }
    bool isNull() const { return type == null; }
};

}  // namespace lodrix
