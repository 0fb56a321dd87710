// Database: the engine's component object (IDatabase) over one data file.
#pragma once

#include <memory>

#include "platform/core/object.h"
#include "platform/engine/interfaces.h"

namespace lodrix {

class DatabaseCore;
class SqlSession;

class Database : public core::Implements<IDatabase> {
public:
    Database() = default;
    ~Database() override;

    void open(const core::wstring& path, int32_t mode, int32_t flags) override;
    void create(const core::wstring& path, const core::Locale& locale) override;
    void create(const core::wstring& path, const core::Locale& locale, int32_t mode) override;
    void close() override;
    void maintenance(int32_t what) override;
    int32_t accessLevel() override;
    void setAccessLevel(int32_t level) override;
    bool isOpen() override;
    void configure(int32_t value) override { configured_ = value; }
    int64_t catalogueVersion() override;
    int64_t checkedCatalogueVersion() override;
    void markSchemaChange(bool on) override;
    void locale(core::Locale& out) override;
    void setLocale(const core::Locale& locale) override;
    void openTable(core::InterfacePtr<ITable>& out, const core::wstring& name) override;
    void createTable(core::InterfacePtr<ITable>& out, const core::wstring& definition) override;
    void dropTable(ITable* table) override;
    void renameTable(ITable* table, const core::wstring& name) override;
    void renameColumn(ITable* table, const core::wstring& oldName, const core::wstring& newName) override;
    void replaceFile(const core::wstring& source) override;
    void begin() override;
    bool inTransaction() override;
    int32_t pendingChanges() override;
    bool commit() override;
    void rollback() override;
    // A statement inside the open transaction that can be undone alone (DatabaseCore).
    void beginStatement();
    void endStatement(bool keep);
    // Whether SQLite ended the open transaction by itself at an error (DatabaseCore::endedByEngine).
    bool endedByEngine();
    void execute(core::InterfacePtr<ITable>& out, const core::wstring& sql, const std::vector<IDatabase*>& others,
                 const std::vector<Parameter>& parameters) override;
    void execute(core::InterfacePtr<ITable>& out, const core::wstring& sql,
                 const std::vector<IDatabase*>& others) override;

    // The open state, for the engine's own objects (null when closed).
    const std::shared_ptr<DatabaseCore>& core() const { return core_; }

private:
    DatabaseCore& openCore() const;

    std::shared_ptr<DatabaseCore> core_;
    std::unique_ptr<SqlSession> sql_;  // statement execution, made on first use
    int32_t configured_ = 0;
};

}  // namespace lodrix
