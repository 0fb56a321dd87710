// korvane::DBObjectException: a data-access error about one stored object, with the raiser's
// further information and the object's record reference.
#pragma once

#include "dataaccess/db_data_exception.h"
#include "interfaces/table_record_ref.h"

namespace korvane {

class DBObjectException : public DBDataException {
public:
    static constexpr core::GUID kind_id = core::make_guid("{E95662A3-03B1-4ADD-BF73-9E5D68EFD07A}");

    // Code 4, info 0 and the empty reference of table 0.
    DBObjectException();
    DBObjectException(int32_t code, int32_t info, const TableRecordRef& record, core::wstring text,
                      core::InterfacePtr<core::IExceptionObject> inner = {});

    int32_t info() const { return info_; }
    const TableRecordRef& record() const { return record_; }
    void setInfo(int32_t info) { info_ = info; }
    void setRecord(const TableRecordRef& record) { record_ = record; }

    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<DBObjectException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<DBObjectException, DBDataException>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {{<base form>, code}, info, record}, the record as "number:32 hexadecimal digits"; items
    // after the known ones are skipped in both lists.
    void serialize(core::ListOutStream& out) const override;
    void deserialize(core::ListInStream& in) override;

private:
    int32_t info_ = 0;
    TableRecordRef record_;
};

}  // namespace korvane
