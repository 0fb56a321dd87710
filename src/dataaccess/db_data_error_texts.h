// korvane::DBDataErrorTexts: the texts of the data error codes 1 to 3.
#pragma once

#include "interfaces/data_error_texts.h"
#include "platform/core/object.h"

namespace korvane {

class DBDataErrorTexts : public core::Implements<IDBDataErrorTexts> {
public:
    void text(core::wstring& out, int32_t code, const core::wstring& detail) override;
};

}  // namespace korvane
