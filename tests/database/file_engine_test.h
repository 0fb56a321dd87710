// The ground of this folder's end-to-end tests: a data file of the real file engine in a private
// folder, behind the file-engine storage with an empty stored schema, and the rows of a result as
// one text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dataaccess/file_engine_storage.h"
#include "database/data_base_impl.h"
#include "database/parser/token.h"
#include "database/run/batch_runner.h"
#include "database/run/select_handler.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "infobase/file_date_converter.h"
#include "interfaces/batch_report.h"
#include "interfaces/record_set.h"
#include "platform/core/language.h"
#include "platform/core/locale.h"
#include "platform/core/messages.h"
#include "platform/core/numeric.h"
#include "platform/engine/interfaces.h"
#include "platform/host/message_table.h"
#include "schema/db_schema.h"

namespace korvane {

// The host's texts in English while it lives: the previous table and language come back after.
struct HostTextsInEnglish {
    const core::MessageLookup previous = core::register_message_table(&host::message_text);
    const int language = core::current_language();
    HostTextsInEnglish() { core::set_current_language(0); }
    ~HostTextsInEnglish() {
        core::register_message_table(previous);
        core::set_current_language(language);
    }
    HostTextsInEnglish(const HostTextsInEnglish&) = delete;
    HostTextsInEnglish& operator=(const HostTextsInEnglish&) = delete;
};

class FileEngineTest : public ::testing::Test {
protected:
    explicit FileEngineTest(const char* locale = "ru_RU") : locale_(locale) {}

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "k5db-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        database_ = lodrix::create_database();
        database_->create(core::from_utf8((dir_ / "Z7k5.z7d").string()), core::Locale(locale_));
        storage_ = FileEngineStorage::create();
        storage_->setEngineConnection(database_.get());
        auto empty = DBSchema::create();
        storage_->writeStoredObject(u"DBSchema", empty.get());
    }
    void TearDown() override {
        storage_ = nullptr;
        if (database_) database_->close();
        database_ = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Runs engine SQL as it is, past the statement side.
    void engineSql(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> ignored;
        storage_->execute(ignored, text, {}, {}, {});
    }

    std::filesystem::path dir_;
    core::InterfacePtr<lodrix::IDatabase> database_;
    core::InterfacePtr<FileEngineStorage> storage_;
    core::InterfacePtr<DBStructureManager> manager_{new DBStructureManager()};

private:
    const char* locale_;
};

// Runs statement batches over the ground, SELECT through its handler.
class SelectRunnerTest : public FileEngineTest {
protected:
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        runner_ = std::make_unique<SqlBatchRunner>(manager_.get());
        runner_->setEngine(storage_.get());
        select_ = std::make_unique<SqlSelectHandler>(*runner_);
        select_->setDateConverter(dates_.get());
        runner_->setDataStatementHandler([this](int32_t token) {
            if (token != tok_select) return false;
            select_->executeSelect();
            return true;
        });
    }
    void TearDown() override {
        select_.reset();
        runner_.reset();
        FileEngineTest::TearDown();
    }
    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::WideStringStream source(text);
        select_->startBatch();
        return runner_->run(source);
    }
    // As a whole text, as a component runs a string: a batch of one SELECT keeps its plan.
    core::InterfacePtr<IRecordReader> runWhole(const core::wstring& text) {
        core::WideStringStream source(text);
        select_->startBatch();
        return runner_->run(source, nullptr, &text);
    }
    // The rows of the first statement's result.
    core::wstring rows(const core::wstring& text, std::vector<core::wstring>* names = nullptr);

    std::unique_ptr<SqlBatchRunner> runner_;
    core::InterfacePtr<IDateConverter> dates_ = core::make_object<FileDateConverter, IDateConverter>();
    std::unique_ptr<SqlSelectHandler> select_;
};

// Values separated by "|", rows by ";", dates as 14 digits, a nested record set in brackets, a
// null as NULL.
inline core::wstring result_rows_text(IRecordReader& result) {
    core::wstring out;
    bool first = true;
    while (result.next()) {
        if (!first) out += u";";
        first = false;
        for (int32_t c = 0; c < result.columnCount(); ++c) {
            if (c != 0) out += u"|";
            core::wstring s;
            core::Numeric n;
            core::Date d;
            core::InterfacePtr<IRecordReader> nested;
            if (result.getString(c, s)) out += s;
            else if (result.getNumeric(c, n)) out += n.toString();
            else if (result.getDateTime(c, d)) out += d.toString();
            else if (result.getTable(c, nested) && nested) out += u"[" + result_rows_text(*nested) + u"]";
            else if (result.valueKind(c) == cell_null) out += u"NULL";
            else out += u"?";
        }
    }
    return out;
}

// The rows of a batch's first result as above ("<none>" without one); `names` gets its columns.
inline core::wstring first_result_rows(IRecordReader* batch, std::vector<core::wstring>* names = nullptr) {
    EXPECT_TRUE(batch && batch->next());
    if (!batch) return u"<none>";
    core::InterfacePtr<IRecordReader> result;
    EXPECT_TRUE(batch->getTable(0, result));
    if (!result) return u"<none>";
    if (names != nullptr) *names = result->columnNames();
    return result_rows_text(*result);
}

// The columns a batch told for a SELECT's rows: "name kind/length/scale" per type component, a
// nested table's columns in brackets.
inline core::wstring describe_columns(const std::vector<BatchResultColumn>& columns) {
    core::wstring out;
    for (const BatchResultColumn& column : columns) {
        if (!out.empty()) out += u"; ";
        out += column.name;
        for (const SqlTypeComponent& c : column.type)
            out += u" " + core::ascii_to_wide(std::to_string(c.kind) + "/" + std::to_string(c.length) + "/" +
                                              std::to_string(c.scale));
        if (column.table) out += u" [" + describe_columns(column.columns) + u"]";
    }
    return out;
}

// Runs statement batches through a database component attached to the ground (with the date
// converter that `dates()` gives, none unless a fixture says otherwise).
class ComponentTest : public FileEngineTest {
protected:
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        db_->setStatementSide(std::make_unique<SqlStatementSide>(*db_, manager_.get()));
        ASSERT_EQ(db_->attach(storage_.get(), dates()), 0);
    }
    void TearDown() override {
        db_->detach();
        db_ = nullptr;
        FileEngineTest::TearDown();
    }
    virtual IDateConverter* dates() { return nullptr; }
    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db_->executeString(result, text);
        return result;
    }
    // The rows of a one-statement SELECT.
    core::wstring rows(const core::wstring& text) { return first_result_rows(run(text).get()); }

    core::InterfacePtr<DataBaseImpl> db_{new DataBaseImpl()};
};

inline core::wstring SelectRunnerTest::rows(const core::wstring& text, std::vector<core::wstring>* names) {
    return first_result_rows(run(text).get(), names);
}

}  // namespace korvane
