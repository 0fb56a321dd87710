// Support of the tabular-part table tests: a configuration with an owner whose tabular part has
// the attributes A and B (numbers) and C (a string), the column source of the tabular part, and a
// table bound to it through a recording runtime context (language code "ru", script language 0).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "interfaces/md_column_source.h"
#include "interfaces/tabular_part_table.h"
#include "metadata/classes/tabular/tabular_part_value_table.h"
#include "metadata/metadata_test_support.h"
#include "metadata/test_md_classes.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/type_ids.h"
#include "platform/host/recording_stand_ins.h"

namespace tabular_test {

inline core::TypeDomainPattern number_type() {
    core::TypeDomainPattern type(core::type_id_number);
    type.setNumericQualifiers(core::NumericQualifiers(10, 0, false));
    return type;
}

class TabularTableTest : public metadata_test::ValuesTest {
public:
    void SetUp() override {
        ValuesTest::SetUp();
        metadata_test::register_tabular_owner_classes(service());
        root_ = storedRoot();
        owner_ = add(md_object_of(root_.get()), metadata_test::owner_class);
        part_ = add(owner_, korvane::CLSID_MDTabularPart);
        for (const char16_t* name : {u"A", u"B", u"C"}) {
            korvane::IMDObject* attribute = add(part_, korvane::CLSID_MDAttribute);
            attribute->setName(name);
            if (name[0] != u'C') core::query_interface<korvane::IMDTypedObject>(attribute)->setType(number_type());
        }
        context_ = host::make_recording_runtime_context(u"ru", 0);
        table_ = boundTable();
    }
    void TearDown() override {
        table_ = nullptr;
        context_ = nullptr;
        root_ = nullptr;
        ValuesTest::TearDown();
    }

    // The column source the tabular part makes for its first type id.
    core::InterfacePtr<korvane::IMDColumnSource> columnSource() {
        auto ids = core::query_interface<korvane::ITabularPartObject>(part_);
        core::InterfacePtr<core::IUnknown> value;
        core::query_interface<korvane::IMDValueFactory>(part_)->createValue(value, *ids->typeId0());
        return core::query_interface<korvane::IMDColumnSource>(value.get());
    }
    // A new table bound to a new column source of the tabular part.
    core::InterfacePtr<korvane::ITabularPartValueTable> boundTable(
        const core::GUID& rowClass = korvane::CLSID_TabularPartRow) {
        auto table = process_->createObject<korvane::ITabularPartValueTable>(korvane::CLSID_TabularPartValueTable);
        if (table) table->bindColumns(context_.get(), columnSource().get(), core::GUID{}, rowClass, nullptr);
        return table;
    }
    // Rows of (A, B) values, C left empty.
    void fill(const std::vector<std::pair<int, int>>& rows) { fill(table_.get(), rows); }
    // A stored column appended to the table as its binding appends them (no operation of the
    // table's interface adds one).
    static int32_t addStoredColumn(korvane::ITabularPartValueTable* table, const core::VTColumnInfo& info) {
        return static_cast<korvane::TabularPartValueTable*>(table)->addColumn(info, -1, -1);
    }
    static void fill(korvane::ITabularPartValueTable* table, const std::vector<std::pair<int, int>>& rows) {
        for (const auto& [a, b] : rows) {
            table->add();
            table->setValue(table->rowCount() - 1, 0, core::Value(a));
            table->setValue(table->rowCount() - 1, 1, core::Value(b));
        }
    }
    // The (A, B) values of every row, as whole numbers.
    std::vector<std::pair<int, int>> rows() { return rows(table_.get()); }
    static std::vector<std::pair<int, int>> rows(korvane::ITabularPartValueTable* table) {
        std::vector<std::pair<int, int>> out;
        for (int32_t r = 0; r < table->rowCount(); ++r)
            out.emplace_back(static_cast<int>(table->getValue(r, 0).toNumeric().toInt64()),
                             static_cast<int>(table->getValue(r, 1).toNumeric().toInt64()));
        return out;
    }
    // Calls a script method with the arguments; the result.
    static core::Value call(core::IUnknown* object, int32_t method, std::vector<core::Value> args) {
        std::vector<core::GenericValue> values(args.begin(), args.end());
        std::vector<core::GenericValue*> params;
        for (core::GenericValue& v : values) params.push_back(&v);
        core::GenericValue result;
        auto context = core::query_interface<core::IContext>(object);
        EXPECT_TRUE(context->call(method, &result, params));
        return result;
    }
    core::Value call(int32_t method, std::vector<core::Value> args = {}) {
        return call(table_.get(), method, std::move(args));
    }

    core::InterfacePtr<korvane::IConfiguration> root_;
    korvane::IMDObject* owner_ = nullptr;
    korvane::IMDObject* part_ = nullptr;
    core::InterfacePtr<host::IScriptRuntimeContext> context_;
    core::InterfacePtr<korvane::ITabularPartValueTable> table_;
};

}  // namespace tabular_test
