// resolveKeyColumn: reads the name of a result column that serves as a keyset cursor's key,
// resolves it against the physical schema (for the key's field and its nullability), and cuts out
// the SQL expression the cursor writes for the key.
#pragma once

#include <cstddef>

#include "dataaccess/item_scanner.h"
#include "interfaces/db_schema.h"
#include "platform/core/wstring.h"

namespace korvane {

struct KeyColumnResolution {
    core::InterfacePtr<IDBField> field;  // the resolved field, or none
    core::InterfacePtr<IDBTable> table;  // the table reached last, or none
    size_t exprStart = 0;                // the expression within the name
    size_t exprLength = 0;

    bool hasField() const { return static_cast<bool>(field); }
    core::wstring expression(core::wstring_view name) const {
        return core::wstring(name.substr(exprStart, exprLength));
    }
};

// Resolves `name`: a path of table, fields (a step through a single REF field goes into its
// table) and nested tables, or a CAST of such a path; after ":" comes the key's expression (without
// one the whole name is the expression). Names compare without regard to case. Errors are raised
// by raise_cursor_error with messages 324 to 328.
KeyColumnResolution resolveKeyColumn(core::wstring_view name, IDBSchema* schema);

class KeyColumnResolver {
public:
    KeyColumnResolver(core::wstring_view name, IDBSchema* schema) : name_(name), schema_(schema), scanner_(name) {}

    KeyColumnResolution resolve();

private:
    KeyColumnResolution resolvePath();
    void stepWord(KeyColumnResolution& at, core::wstring_view word);
    IDBTable* parseKeyCast();
    void parseTypeArguments();
    IDBTable* tableNamed(core::wstring_view tableName);
    [[noreturn]] void fail(int32_t messageId, core::wstring_view second = {});

    core::wstring_view name_;
    IDBSchema* schema_;
    ItemScanner scanner_;
};

}  // namespace korvane
