// RecordExchange: the IRecordExchange handed to binders, over one record or one key.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/engine/catalogue.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/sql_value.h"

namespace lodrix {

class RecordExchange : public core::Implements<IRecordExchange> {
public:
    // Over a record's values: reading (record -> program) or writing (program -> record).
    RecordExchange(const TableInfo& table, std::vector<SqlValue>& record, bool reading);
    // Over the values of a key of the index.
    RecordExchange(const TableInfo& table, const IndexInfo& index, std::vector<SqlValue>& key);
    // A reading exchange moves on to another record of the same table (a cursor's next row).
    void readRecord(std::vector<SqlValue>& record);

    void keyNumeric(int32_t position, const Numeric& value) override;
    void keyDate(int32_t position, const Date& value) override;
    void keyBool(int32_t position, bool value) override;
    void keyString(int32_t position, const core::wstring& value) override;
    void keyString(IColumn* column, const core::wstring& value) override;
    void keyBytes(int32_t position, const ByteString& value) override;
    void keyBytes(IColumn* column, const ByteString& value) override;
    void keyInt32(int32_t position, int32_t value) override;
    bool isReading() override { return reading_; }

    void string(int32_t column, core::wstring& value, bool* isNull) override;
    void string(IColumn* column, core::wstring& value, bool* isNull) override;
    void bytes(int32_t column, ByteString& value, bool* isNull) override;
    void bytes(IColumn* column, ByteString& value, bool* isNull) override;
    void boolean(int32_t column, bool& value, bool* isNull) override;
    void boolean(IColumn* column, bool& value, bool* isNull) override;
    void numeric(int32_t column, Numeric& value, bool* isNull) override;
    void numeric(IColumn* column, Numeric& value, bool* isNull) override;
    void int32(int32_t column, int32_t& value, bool* isNull) override;
    void int32(IColumn* column, int32_t& value, bool* isNull) override;
    void date(int32_t column, Date& value, bool* isNull) override;
    void date(IColumn* column, Date& value, bool* isNull) override;
    void content(int32_t column, core::IFile* file, bool* isNull) override;
    void content(IColumn* column, core::IFile* file, bool* isNull) override;
    void eightBytes(int32_t column, uint8_t (&value)[8], bool* isNull) override;

private:
    int number(IColumn* column) const;
    const ColumnDefinition& recordColumn(int32_t column) const;
    const ColumnDefinition& keyColumn(int32_t position) const;
    int keyPosition(IColumn* column) const;
    // Reading: the stored value, or null (reported through isNull when given).
    const SqlValue* readable(int32_t column, bool* isNull) const;
    // Writing: whether the program gives a null (stored as such).
    bool writesNull(int32_t column, bool* isNull);

    const TableInfo& table_;
    const IndexInfo* index_ = nullptr;
    std::vector<SqlValue>* values_;
    bool reading_;
};

}  // namespace lodrix
