// Table-number literals of references from one schema.
#include "stmttext/schema_table_numbers.h"

#include "schema/db_error_raise.h"
#include "stmtmodel/field_types.h"

namespace korvane {

core::wstring SchemaTableNumbers::tableNumberLiteral(const SqlTypeComponent& component) {
    if (component.kind == sql_kind_none) return u"CAST(NULL AS BINARY(4))";
    uint32_t number = 0;
    // A nested table's rows (named by their path) have no table number: 0.
    if (!component.refTable.empty() && !namesNestedTable(component.refTable)) {
        const IDBTable* table = schema_ != nullptr ? schema_->tableByName(component.refTable) : nullptr;
        if (table == nullptr) raise_db_error1(position_, 207, component.refTable);
        number = static_cast<uint32_t>(table->tableNumber());
    }
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    core::wstring text = u"0x";
    for (int shift = 28; shift >= 0; shift -= 4) text.push_back(hex[(number >> shift) & 15u]);
    return text;
}

}  // namespace korvane
