// A query context over a few made-up stored tables, for the node tests: each table has a
// reference type, an engine SQL name and named columns of given types.
#pragma once

#include <map>
#include <vector>

#include "interfaces/query.h"
#include "interfaces/table_source.h"
#include "platform/core/case_fold.h"
#include "platform/core/object.h"

namespace korvane::query::testing {

// Gives the node tests a query context held in memory, with tables found by name or by reference
// type. A test adds tables to the context and then columns to the returned tables. After that the
// code under test asks the context for a table, the table for a column by name, and both for the
// physical names that go into SQL. The context holds the tables and hands out raw pointers, so it
// has to outlive their use.
class FakeColumn final : public core::Implements<IColumn> {
public:
    FakeColumn(core::wstring name, core::TypeDomainPattern types) : name_(std::move(name)), types_(std::move(types)) {}
    core::wstring name(int32_t) override { return name_; }
    void presentation(core::wstring& out, int32_t) override { out = name_; }
    core::IUnknown* owner() override { return nullptr; }
    core::CompositeID id() override { return {}; }
    const core::TypeDomainPattern& types() override { return types_; }
    // Name becomes _Name, so a test can tell a physical name in SQL from a query name in printed
    // text.
    void physicalName(core::wstring& out, IObjectNumbers*) override { out = u"_" + name_; }

private:
    core::wstring name_;
    core::TypeDomainPattern types_;
};

// One object answers both as a table and as an object class. It has no key column, owner or extra
// objects, so code that needs those gets null or an empty list.
class FakeTable final : public core::Implements<ITableNames, IObjectClass> {
public:
    FakeTable(core::wstring english, core::wstring russian, core::GUID referenceType, core::wstring sqlName)
        : names_{std::move(english), std::move(russian)}, type_(referenceType), sqlName_(std::move(sqlName)) {}

    void addColumn(const core::wstring& name, core::TypeDomainPattern types) {
        columns_.emplace_back(new FakeColumn(name, std::move(types)));
    }
    // Takes a ready column, for tests that need an IColumn other than FakeColumn.
    void addColumn(core::InterfacePtr<IColumn> column) { columns_.push_back(std::move(column)); }
    const core::GUID& referenceType() const { return type_; }

    // Index 1 selects the Russian name, and any other index the English one.
    core::wstring name(int32_t i) override { return i == 1 ? names_[1] : names_[0]; }
    void presentation(core::wstring& out, int32_t lang) override { out = name(lang); }
    core::IUnknown* owner() override { return nullptr; }
    int32_t kind() override { return 0; }
    const ColumnList& columns() override { return columns_; }
    // Case is ignored and the first match in order of adding wins. The table keeps ownership of
    // the returned column, and an unknown name gives null.
    IColumn* columnByName(core::wstring_view name) override {
        for (const auto& column : columns_)
            if (core::equals_nocase(column->name(0), name)) return column.get();
        return nullptr;
    }
    IColumn* columnById(const core::CompositeID&) override { return nullptr; }
    const std::vector<core::InterfacePtr<core::IUnknown>>& extra() override { return extra_; }
    void physicalName(core::wstring& out, IObjectNumbers*) override { out = sqlName_; }

    // The reference type doubles as the metadata id, so the two cannot be told apart in these
    // tests.
    core::GUID metadataId() override { return type_; }
    core::GUID secondId() override { return {}; }
    core::GUID referenceClassId() override { return {}; }
    core::GUID storedObjectClassId() override { return {}; }
    IColumn* keyColumn() override { return nullptr; }
    core::IUnknown* secondObject() override { return nullptr; }
    core::IUnknown* presentationHolder() override { return nullptr; }
    void presentation(core::wstring&, const std::vector<core::Value>&) override {}

private:
    core::wstring names_[2];
    core::GUID type_;
    core::wstring sqlName_;
    ColumnList columns_;
    std::vector<core::InterfacePtr<core::IUnknown>> extra_;
};

// The tables by full name and by reference type; a "type set" maps to several tables.
class FakeQueryTables final : public core::Implements<IQueryContext> {
public:
    // The same table object goes into both lists. The returned pointer stays valid as more tables
    // are added, because growing the vectors moves the holders and not the tables.
    FakeTable* add(core::wstring english, core::wstring russian, core::GUID referenceType, core::wstring sqlName) {
        tables_.emplace_back(new FakeTable(english, russian, referenceType, sqlName));
        classes_.emplace_back(tables_.back().get());
        return tables_.back().get();
    }
    // A type that stands for several tables at once.
    void addTypeSet(const core::GUID& type, std::vector<FakeTable*> tables) { sets_[type] = std::move(tables); }

    const TableSourceList& classes() override { return classes_; }
    // A table is found by either of its two names, whatever the case.
    ITableSource* findTable(core::wstring_view name) override {
        for (const auto& table : tables_)
            if (core::equals_nocase(table->name(0), name) || core::equals_nocase(table->name(1), name))
                return table.get();
        return nullptr;
    }
    // Appends to out without clearing it: first the tables whose own type matches, then the
    // members of a type set with that id. An unknown id adds nothing, and a table that matches
    // both ways would be added twice.
    void tablesOfType(const core::GUID& typeId, std::vector<core::InterfacePtr<ITableNames>>& out) override {
        for (const auto& table : tables_)
            if (table->referenceType() == typeId) out.emplace_back(table.get());
        const auto set = sets_.find(typeId);
        if (set != sets_.end())
            for (FakeTable* table : set->second) out.emplace_back(table);
    }
    // Nothing is substituted; the pattern is passed on as it is.
    void substituteTypes(const core::TypeDomainPattern& pattern, core::TypeDomainPattern& out) override {
        out = pattern;
    }

private:
    std::vector<core::InterfacePtr<FakeTable>> tables_;
    TableSourceList classes_;
    // The sets hold raw pointers, so their tables must be ones that tables_ keeps alive.
    std::map<core::GUID, std::vector<FakeTable*>> sets_;
};

}  // namespace korvane::query::testing
