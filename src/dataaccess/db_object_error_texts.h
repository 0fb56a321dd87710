// korvane::DBObjectErrorTexts: the texts of the object error codes 4 to 6.
#pragma once

#include "interfaces/data_error_texts.h"
#include "platform/core/object.h"

namespace korvane {

class DBObjectErrorTexts : public core::Implements<IDBObjectErrorTexts> {
public:
    void text(core::wstring& out, int32_t code, const core::wstring& detail) override;
};

}  // namespace korvane
