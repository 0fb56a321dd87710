// A small catalogue of engine tables for the SQL translator and executor tests.
#pragma once

#include <map>
#include <string>

#include "platform/engine/sql_translator.h"

namespace lodrix::test {

class TestCatalog : public SqlCatalog, public SqlTempTables {
  public:
    TestCatalog() {
        add(u"_Reference5", {{u"_IDRRef", SqlType::binary(16, false)},
                             {u"_Code", SqlType::string(9, false)},
                             {u"_Description", SqlType::string(50, true)},
                             {u"_Marked", SqlType::of(SqlTypeKind::Logical)},
                             {u"_Amount", SqlType::numeric(15, 2)},
                             {u"_Date", SqlType::of(SqlTypeKind::DateTime)},
                             {u"_Fld7_TYPE", SqlType::binary(1, false)},
                             {u"_Fld7_N", SqlType::numeric(10, 0)},
                             {u"_Fld7_RTRef", SqlType::binary(4, false)},
                             {u"_Fld7_RRRef", SqlType::binary(16, false)}});
        add(u"_Document9", {{u"_IDRRef", SqlType::binary(16, false)},
                            {u"_Number", SqlType::string(11, false)},
                            {u"_Date_Time", SqlType::of(SqlTypeKind::DateTime)},
                            {u"_Sum", SqlType::numeric(15, 2)},
                            {u"_Posted", SqlType::of(SqlTypeKind::Logical)},
                            {u"_Fld20RRef", SqlType::binary(16, false)}});
        add(u"_Document9_VT1", {{u"_Document9_IDRRef", SqlType::binary(16, false)},
                                {u"_KeyField", SqlType::binary(4, false)},
                                {u"_LineNo5", SqlType::numeric(5, 0)},
                                {u"_Qty", SqlType::numeric(20, 10)}});
    }

    std::optional<SqlTableInfo> table(core::wstring_view name) const override {
        for (const auto& [n, t] : tables_) {
            if (sql_names_equal(n, name)) return t;
        }
        return std::nullopt;
    }
    const std::vector<SqlResultColumn>* find(core::wstring_view name) const override {
        for (const auto& [n, cols] : temps_) {
            if (sql_names_equal(n, name)) return &cols;
        }
        return nullptr;
    }

    void addTemp(const core::wstring& name, std::vector<SqlResultColumn> cols) {
        temps_[name] = std::move(cols);
    }
    const std::map<core::wstring, SqlTableInfo>& tables() const { return tables_; }

  private:
    void add(const core::wstring& name, std::vector<SqlColumnInfo> cols) {
        SqlTableInfo t;
        t.sqliteName = core::to_utf8(name);
        t.columns = std::move(cols);
        tables_[name] = std::move(t);
    }

    std::map<core::wstring, SqlTableInfo> tables_;
    std::map<core::wstring, std::vector<SqlResultColumn>> temps_;
};

}  // namespace lodrix::test
