// The record set interfaces: IRecordWriter writes typed rows under a header of column names,
// IRecordReader reads them with a movable position.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "interfaces/table_record_ref.h"
#include "platform/core/file.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {
class Date;
class Numeric;
}  // namespace core

namespace korvane {

// The kinds of record set cells.
enum CellKind : int32_t {
    cell_null = 0,
    cell_undefined = 1,
    cell_boolean = 2,
    cell_numeric = 3,
    cell_datetime = 4,
    cell_string = 5,
    cell_binary = 6,
    cell_rowversion = 7,
    cell_reference = 8,
    cell_table = 9,
    cell_guid = 10,
    cell_bytes4k = 11,
    cell_bytes4a = 12,
    cell_int4c = 14,
    cell_type_code = 15,
    cell_binary_data = 16,
    cell_int32 = 17,
    cell_stream = 18,
};

// A binary value kept by reference: a memory block (kind 0) or a stream (kind 1). A record set
// that keeps a memory block holds its buffer; a block given without a buffer is copied.
struct BinaryDataRef {
    int32_t kind = 0;
    std::shared_ptr<const std::vector<uint8_t>> buffer;  // kind 0: the block's owner, or null
    const uint8_t* data = nullptr;                       // kind 0: the first byte
    uint32_t size = 0;                                   // kind 0: bytes; kind 1: the stream's size
    core::InterfacePtr<core::IFile> stream;              // kind 1
};

class IRecordReader;

class IRecordWriter : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{1B4E7EFE-F7BD-4B9D-99EB-08ECFE4AB851}");
    static constexpr core::GUID iid_alias = core::make_guid("{5AEA5049-269B-4D0D-A314-224C5825CE47}");

    virtual void shareArena(IRecordWriter* other) = 0;                                     // slot 3
    virtual void begin(const std::vector<core::wstring>& names) = 0;                       // slot 4
    virtual void putNull() = 0;                                                            // slot 5
    virtual void putUndefined() = 0;                                                       // slot 6
    virtual void copyValue(IRecordReader* source, int32_t column, int32_t maxLength) = 0;  // slot 7
    virtual void putUInt32(uint32_t value) = 0;                                            // slot 8
    virtual void putInt32(int32_t value) = 0;                                              // slot 9
    virtual void putBinaryData(const BinaryDataRef& value) = 0;                            // slot 10
    virtual void putTable(IRecordReader* other) = 0;                                       // slot 11
    virtual void putReference(const TableRecordRef& value) = 0;                            // slot 12
    virtual void putStream(core::IFile* stream) = 0;                                       // slot 13
    virtual void putBinary(std::span<const uint8_t> bytes) = 0;                            // slot 14
    virtual void putString(core::wstring_view text) = 0;                                   // slot 15
    virtual void putDateTime(const core::Date& value) = 0;                                 // slot 16
    virtual void putNumeric(const core::Numeric& value) = 0;                               // slot 17
    virtual void putBoolean(bool value) = 0;                                               // slot 18
    virtual void endRow() = 0;                                                             // slot 19
    virtual void reverseRows() = 0;                                                        // slot 20
    virtual void setValue(int32_t kind, const void* data, uint32_t length) = 0;            // slot 21
    virtual void putTypeCode(int32_t code) = 0;                                            // slot 22
    virtual void putInt4C(int32_t value) = 0;                                              // slot 23
    virtual void putBytes4A(const uint8_t (&bytes)[4]) = 0;                                // slot 24
    virtual void putBytes4K(const uint8_t (&bytes)[4]) = 0;                                // slot 25
    virtual void putGuid(const core::GUID& value) = 0;                                     // slot 26
    virtual void putRowVersion(uint32_t low, uint32_t high) = 0;                           // slot 27
};

class IRecordReader : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{D210B3C7-9FD3-456A-AA9E-304971795567}");
    static constexpr core::GUID iid_alias = core::make_guid("{A3CA4455-7DB4-47A8-95E2-6A0F9B7C1F70}");

    virtual int32_t rowCount() = 0;                                                     // slot 3
    virtual int32_t columnCount() = 0;                                                  // slot 4
    virtual const std::vector<core::wstring>& columnNames() = 0;                        // slot 5
    virtual int32_t columnIndex(core::wstring_view name) = 0;                           // slot 6
    virtual bool next() = 0;                                                            // slot 7
    virtual void reset() = 0;                                                           // slot 8
    virtual bool seek(int32_t row) = 0;                                                 // slot 9
    virtual int32_t position() = 0;                                                     // slot 10
    virtual int32_t typeKind(int32_t column) = 0;                                       // slot 11
    virtual int32_t length(int32_t column) = 0;                                         // slot 12
    virtual bool getUInt32(int32_t column, uint32_t& out) = 0;                          // slot 13
    virtual bool getInt32(int32_t column, int32_t& out) = 0;                            // slot 14
    virtual bool getBinaryData(int32_t column, BinaryDataRef& out) = 0;                 // slot 15
    virtual bool getTable(int32_t column, core::InterfacePtr<IRecordReader>& out) = 0;  // slot 16
    virtual bool getReference(int32_t column, TableRecordRef& out) = 0;                 // slot 17
    virtual core::InterfacePtr<core::IFile> getBinaryFile(int32_t column) = 0;          // slot 18
    virtual bool getBinaryBytes(int32_t column, std::vector<uint8_t>& out) = 0;         // slot 19
    virtual bool writeBinaryTo(int32_t column, core::IFile* target) = 0;                // slot 20
    virtual bool getString(int32_t column, core::wstring& out) = 0;                     // slot 21
    virtual bool getDateTime(int32_t column, core::Date& out) = 0;                      // slot 22
    virtual bool getNumeric(int32_t column, core::Numeric& out) = 0;                    // slot 23
    virtual bool getBoolean(int32_t column, bool& out) = 0;                             // slot 24
    virtual void appendLiteral(int32_t column, core::wstring& out) = 0;                 // slot 25
    virtual int32_t valueKind(int32_t column) = 0;                                      // slot 26
    virtual bool getTypeCode(int32_t column, int32_t& out) = 0;                         // slot 27
    virtual bool getInt4C(int32_t column, int32_t& out) = 0;                            // slot 28
    virtual bool getGuid(int32_t column, core::GUID& out) = 0;                          // slot 29
    virtual bool getBytes4A(int32_t column, uint8_t (&out)[4]) = 0;                     // slot 30
    virtual bool getBytes4K(int32_t column, uint8_t (&out)[4]) = 0;                     // slot 31
    virtual bool getRowVersion(int32_t column, uint32_t& low, uint32_t& high) = 0;      // slot 32
};

// The module's own reads of a record set by row number, beside IRecordReader (whose table ends at
// slot 32): a reader made elsewhere need not answer it, and callers then do without.
class IRecordRowAccess : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{0EBDE772-6CED-409D-83CD-A6F8E0E9E31B}");
    // A hint that row `row` will be read soon: its cells are brought towards the processor's
    // caches. Changes no position and no value; a row outside the record set is ignored.
    virtual void prefetchRow(int32_t row) = 0;  // slot 3
    // The reference in cell `column` of row `row`, read without moving the position; false when
    // the row or column is outside the record set or the cell holds no reference.
    virtual bool referenceAt(int32_t row, int32_t column, TableRecordRef& out) = 0;  // slot 4
};

inline constexpr core::GUID CLSID_RecordBuffer = core::make_guid("{8182374E-7600-47BF-974E-05F8E0432420}");

}  // namespace korvane
