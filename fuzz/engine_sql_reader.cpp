// Fuzz target: engine SQL batches through the database component on a real file engine, from the
// lexer through the statement parser, the checks, the planners and the statement texts to the
// engine. Every input is one batch over a small fixed schema (two tables, a nested table, a
// reference); it must run or end in korvane::DataBaseException, never in another exception, a
// sanitizer report or a stack overflow, however deep or long the text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "dataaccess/file_engine_storage.h"
#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "platform/core/exception.h"
#include "platform/core/locale.h"
#include "platform/core/wstring.h"
#include "platform/engine/interfaces.h"
#include "platform/host/message_table.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"

namespace {

using namespace korvane;

// The schema every batch runs over; a batch that drops or changes it gets it back next time.
constexpr char16_t kSchema[] =
    u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD A NUMERIC(10,2), FIELD Name STRING(20) VARYING, "
    u"FIELD D DATETIME, FIELD B BOOLEAN, TABLE Lines (FIELD L NUMERIC(5,0))); "
    u"CREATE TABLE Sales (FIELD ID REF SELF, FIELD Item REF(Goods), FIELD Any REF ANY, "
    u"FIELD Qty NUMERIC(15,2))";

// One data file in a private folder for the whole run, behind the database component.
class Ground {
public:
    Ground() {
        host::install_message_table();
        // In memory where the system offers it: every write of the engine is synchronous.
        std::error_code ignored;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "k5fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        database_ = lodrix::create_database();
        database_->create(core::from_utf8((dir_ / "Z7k5.z7d").string()), core::Locale("ru_RU"));
        storage_ = FileEngineStorage::create();
        storage_->setEngineConnection(database_.get());
        auto empty = DBSchema::create();
        storage_->writeStoredObject(u"DBSchema", empty.get());
        db_->setStatementSide(std::make_unique<SqlStatementSide>(*db_, manager_.get()));
        if (db_->attach(storage_.get(), nullptr) != 0) std::abort();
    }
    ~Ground() {
        db_->detach();
        db_ = nullptr;
        storage_ = nullptr;
        database_->close();
        database_ = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        // A batch before may have dropped or renamed the tables: they are made again (an error
        // that they exist already is expected).
        try {
            db_->executeString(result, kSchema);
        } catch (const DataBaseException&) {
        }
        try {
            db_->executeString(result, text);
        } catch (const DataBaseException&) {
        }
    }

private:
    std::filesystem::path dir_;
    core::InterfacePtr<lodrix::IDatabase> database_;
    core::InterfacePtr<FileEngineStorage> storage_;
    core::InterfacePtr<DBStructureManager> manager_{new DBStructureManager()};
    core::InterfacePtr<DataBaseImpl> db_{new DataBaseImpl()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Ground ground;
    // The bytes are UTF-8, so Cyrillic names and keywords and any other character can appear;
    // bytes that are not UTF-8 are taken one character each.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    core::wstring text;
    try {
        text = core::from_utf8(bytes);
    } catch (const core::Exception&) {
        text.assign(bytes.begin(), bytes.end());
    }
    ground.run(text);
    return 0;
}
