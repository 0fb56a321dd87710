// A database component over the real file engine in a private folder, for the tests of the record
// writer: the component with its statement side, rows to write and rows read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "dataaccess/file_engine_storage.h"
#include "database/data_base_impl.h"
#include "database/run/uuid_service.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "file_engine_test.h"
#include "platform/core/locale.h"
#include "platform/engine/interfaces.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/record_buffer.h"

namespace korvane::testing {

// Hands out UUIDs whose bytes tell the block and the slot: byte 0 the block (from 1), byte 1 the
// slot, byte 15 0xEE.
class CountingUuidService final : public core::Implements<IUuidService> {
public:
    void createUuids(uint32_t count, uint8_t* slots) override {
        ++blocks;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* slot = slots + 16 * static_cast<size_t>(i);
            for (int b = 0; b < 16; ++b) slot[b] = static_cast<uint8_t>(0x10 + b);
            slot[0] = static_cast<uint8_t>(blocks);
            slot[1] = static_cast<uint8_t>(i);
            slot[15] = 0xEE;
        }
    }
    int blocks = 0;
};

class FileEngineComponent : public FileEngineTest {
protected:
    FileEngineComponent() : FileEngineTest("en_US") {}
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        auto side = std::make_unique<SqlStatementSide>(*db_, manager_.get());
        side_ = side.get();
        db_->setStatementSide(std::move(side));
        ASSERT_EQ(db_->attach(storage_.get(), nullptr), 0);
        side_->recordWriter().setUuidService(uuids_.get());
    }
    void TearDown() override {
        db_->detach();
        db_ = nullptr;
        FileEngineTest::TearDown();
    }

    void run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db_->executeString(result, text);
    }
    // The rows of an engine SQL query, its columns read as the given kinds.
    core::InterfacePtr<IRecordReader> query(const core::wstring& text, const std::vector<int32_t>& kinds) {
        core::InterfacePtr<IRecordReader> out;
        storage_->execute(out, text, kinds, {}, {});
        return out;
    }
    int32_t count(const core::wstring& table) {
        auto rows = query(u"SELECT COUNT(*) FROM " + table, {cell_int32});
        int32_t n = -1;
        if (rows && rows->next()) rows->getInt32(0, n);
        return n;
    }
    int32_t tableNumber(const core::wstring& name) {
        core::InterfacePtr<IDBSchema> schema;
        db_->currentSchema(schema);
        IDBTable* table = schema ? schema->tableByName(name) : nullptr;
        return table != nullptr ? table->tableNumber() : -1;
    }
    // {kind, message id} of a DataBaseException, {-1, -1} when the work passes.
    static std::pair<int32_t, int32_t> failure(const std::function<void()>& work) {
        try {
            work();
        } catch (const DataBaseException& e) {
            return {e.code(), e.messageId()};
        }
        return {-1, -1};
    }
    static core::InterfacePtr<RecordBuffer> rows(const std::vector<core::wstring>& names) {
        auto buffer = RecordBuffer::create();
        buffer->begin(names);
        return buffer;
    }
    static TableRecordRef ref(int32_t table, uint8_t tag) {
        uint8_t id[16] = {};
        id[0] = tag;
        id[15] = 0x5A;
        return TableRecordRef(static_cast<uint32_t>(table), id);
    }

    core::InterfacePtr<DataBaseImpl> db_{new DataBaseImpl()};
    SqlStatementSide* side_ = nullptr;
    core::InterfacePtr<CountingUuidService> uuids_{new CountingUuidService()};
};

}  // namespace korvane::testing
