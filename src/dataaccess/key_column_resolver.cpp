// The key column resolver of the keyset cursor.
#include "dataaccess/key_column_resolver.h"

#include "dataaccess/cursor_error.h"
#include "schema/name_fold.h"

namespace korvane {

// Resolves a name in one pass over its tokens: resolvePath hands plain words to stepWord and a
// CAST to parseKeyCast, which calls resolvePath again for its operand. The table and field reached
// so far travel in a KeyColumnResolution, while the scanner is shared, so each method must leave
// the current token where its caller expects it. The scanner is never rewound, so a resolver
// serves one call of resolve.
KeyColumnResolution resolveKeyColumn(core::wstring_view name, IDBSchema* schema) {
    return KeyColumnResolver(name, schema).resolve();
}

void KeyColumnResolver::fail(int32_t messageId, core::wstring_view second) {
    raise_cursor_error(messageId, name_, second);
}

IDBTable* KeyColumnResolver::tableNamed(core::wstring_view tableName) {
    IDBTable* table = schema_ != nullptr ? schema_->tableByName(core::wstring(tableName)) : nullptr;
    if (table == nullptr) fail(325, tableName);
    return table;
}

KeyColumnResolution KeyColumnResolver::resolve() {
    KeyColumnResolution result = resolvePath();
    // The length is still zero unless a second colon cut it, and the expression then runs to where
    // scanning stopped. For Goods:T1.Price the start is 6 and the scan stops at 14, which gives
    // the 8 characters of T1.Price.
    if (result.exprLength == 0) result.exprLength = scanner_.scanPosition() - result.exprStart;
    return result;
}

KeyColumnResolution KeyColumnResolver::resolvePath() {
    KeyColumnResolution at;
    int colons = 0;
    for (;;) {
        const ItemToken token = scanner_.next();
        if (token == item_cast) {
            // A CAST to a named table moves the path there and drops the field. Other CASTs return
            // null and leave the path as it was.
            if (IDBTable* target = parseKeyCast()) {
                at.table = core::InterfacePtr<IDBTable>(target);
                at.field = nullptr;
            }
        } else if (scanner_.atWord()) {
            // REF is a word here too: a field may be called Ref.
            stepWord(at, scanner_.tokenText());
        } else {
            fail(324);
        }

        const ItemToken after = scanner_.next();
        if (after == item_dot) continue;
        if (after != item_colon) return at;
        ++colons;
        if (colons == 1) at.exprStart = scanner_.scanPosition();
        else if (colons == 2) at.exprLength = scanner_.tokenStart() - at.exprStart;
        // The word after a colon is passed over without a lookup, and the path goes on from what
        // was reached before it: in Goods:T1.Price, Price is looked up in Goods.
        scanner_.next();
        if (!scanner_.atWord()) fail(324);
        if (scanner_.next() != item_dot) return at;
    }
}

void KeyColumnResolver::stepWord(KeyColumnResolution& at, core::wstring_view word) {
    const core::wstring key(word);
    if (!at.table) {
        at.table = core::InterfacePtr<IDBTable>(tableNamed(word));
        at.field = nullptr;
        return;
    }
    if (at.field) {
        // A step through a reference: the field must refer to records of one table.
        const SqlType& type = at.field->type();
        if (type.size() != 1 || type[0].kind != sql_ref || type[0].isAnyRef()) fail(327, at.field->name());
        // A self reference that names no table leads back to the table holding the field, so the
        // path stays there.
        IDBTable* target =
            type[0].isSelfRef() && type[0].refTable.empty() ? at.table.get() : tableNamed(type[0].refTable);
        at.table = core::InterfacePtr<IDBTable>(target);
        at.field = nullptr;
        if (IDBField* field = target->fieldByName(key)) {
            at.field = core::InterfacePtr<IDBField>(field);
        } else if (IDBTable* nested = target->tableByName(key)) {
            at.table = core::InterfacePtr<IDBTable>(nested);
        } else {
            fail(327, word);
        }
        return;
    }
    // A field wins over a nested table of the same name. If neither exists, the table's own name
    // is accepted and moves nothing, as in Goods.Goods.Price.
    if (IDBField* field = at.table->fieldByName(key)) {
        at.field = core::InterfacePtr<IDBField>(field);
    } else if (IDBTable* nested = at.table->tableByName(key)) {
        at.table = core::InterfacePtr<IDBTable>(nested);
    } else if (core::wstring_view(word) != at.table->name()) {
        // The table's own name is matched exactly, unlike the lookups of fields and tables.
        fail(326, word);
    }
}

IDBTable* KeyColumnResolver::parseKeyCast() {
    if (scanner_.next() != item_open) fail(324);
    KeyColumnResolution inner = resolvePath();
    if (!inner.hasField()) fail(328);
    // resolvePath has already read the token after the path, so this word is tested without
    // another call of next.
    if (!scanner_.atWord()) fail(324);  // AS

    IDBTable* target = nullptr;
    const ItemToken type = scanner_.next();
    if (type == item_ref) {
        const ItemToken afterRef = scanner_.next();
        if (afterRef == item_open) {
            scanner_.next();
            if (!scanner_.atWord()) fail(328);
            target = tableNamed(scanner_.tokenText());
            if (scanner_.next() != item_close) fail(328);
            scanner_.next();
        } else if (scanner_.atWord()) {
            scanner_.next();
        } else {
            fail(328);
        }
    } else if (scanner_.atWord()) {
        const ItemToken afterType = scanner_.next();
        if (afterType == item_open) {
            parseTypeArguments();
            scanner_.next();
        } else if (afterType != item_close) {
            fail(328);
        }
    } else {
        fail(324);
    }
    // Every branch above must leave the token after the type current, because this one check
    // covers the closing bracket of the CAST for all of them.
    if (scanner_.token() != item_close) fail(324);
    return target;
}

void KeyColumnResolver::parseTypeArguments() {
    int words = 0;
    for (;;) {
        const ItemToken token = scanner_.next();
        // The scanner skips commas, so NUMERIC(10, 2) gives the words 10 and 2. An empty list and
        // a fourth word both fail.
        if (token == item_close && words > 0) return;
        if (!scanner_.atWord() || ++words > 3) fail(324);
    }
}

}  // namespace korvane
