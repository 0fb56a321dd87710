// QueryField, the shared record of one field of a compiled query (a select item, an ORDER BY or
// TOTALS entry, a field the passes bind to storage), and FieldPath, the tree of the possible
// resolutions of a dotted name through reference fields.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "interfaces/table_source.h"
#include "platform/core/composite_id.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/typed_value.h"
#include "platform/core/wstring.h"
#include "query/compiler/expr_node_ref.h"

namespace korvane::query {

// The identity of a component object: the pointer its IUnknown query gives (null for null).
core::IUnknown* object_identity(core::IUnknown* object);

// Whether one of the column's names (languages 0, 1, 2, up to the first empty one) equals `name`
// without regard to letter case.
bool column_named(IColumn* column, core::wstring_view name);

// An ordered set of counted table objects (tables, or the composite columns that stand for the
// tables a reference may point into), keyed by object identity.
class TableSet {
public:
    // Adds the object unless it is there (a null object is not added); true when it was added.
    bool insert(core::IUnknown* object);
    bool contains(core::IUnknown* object) const;
    bool empty() const { return objects_.empty(); }
    size_t size() const { return objects_.size(); }
    void clear() { objects_.clear(); }
    auto begin() const { return objects_.begin(); }
    auto end() const { return objects_.end(); }

private:
    std::map<core::IUnknown*, core::InterfacePtr<core::IUnknown>> objects_;
};

// The storage-binding data of one slot: a count and six ids.
struct SlotIdBlock {
    int32_t count = 1;
    core::CompositeID ids[6];
};

// Shared by every holder (std::shared_ptr counts the holders); members in their fixed order.
class QueryField {
public:
    explicit QueryField(ExprNodeRef node = nullptr) : node(std::move(node)) {}
    explicit QueryField(ExprNode* node) : node(node) {}

    ExprNodeRef node;
    bool viewFlag = false;  // the name was written (AS) in the text
    core::wstring alias;
    core::wstring secondName;  // the SQL alias
    bool secondFlag = false;
    core::InterfacePtr<IColumn> columnObject;  // the descriptor an outer query binds to
    core::TypedValue value;
    bool valueFlag = false;
    core::TypeDomainPattern resultType;
    int32_t count = 1;               // SQL columns of the value
    bool itemFlag = false;           // part 0 is the type part
    std::vector<int32_t> indexes;    // per column of a column set: its SQL columns
    std::vector<uint8_t> partFlags;  // per column of a column set: its type-part flag
    TableSet tables;
    std::vector<TableSet> tableSets;
    // A value of several kinds united by a UNION part without ALL: one cell per kind (a reference
    // to any table for the references), each holding the value when it is of that kind and NULL
    // otherwise, so that the engine compares plain cells. Empty: the value is written whole.
    std::vector<core::TypeDomainPattern> kindCells;
    // Not empty: the engine type the value is CAST to, so that it takes the storage columns of
    // the other UNION parts' values (a value of fewer kinds, a narrower reference, NULL).
    core::wstring wholeType;
    ExprNodeRef extraNode;  // the node totals group by, when it is not `node` (a hierarchy key)
    // Storage binding: the one storage field of each trait kind 0-5 the value is made of, its
    // traits (the trait word in `count`) and its id; the binding flags; the partners (select
    // index + 1: slot 0 kind 0, slot 1 kinds 1/2, slot 2 kinds 3/4); the storage group number
    // and, for a storage-group column, its id.
    ExprNodeRef slotNodes[6];
    SlotIdBlock slotIdBlocks[6];
    core::CompositeID slotIds[6];
    uint32_t storageFlags = 1;
    core::CompositeID boundIds[6];
    int32_t boundIndex = -1;
    core::CompositeID boundId;
    // Bytes the parser and the passes add.
    uint8_t grouping = 0;       // a GROUP BY entry
    uint8_t fromStar = 0;       // made by the expansion of *
    uint8_t implicitGroup = 0;  // a GROUP BY entry the passes added
};

class FieldPathNode;

// The branches of one step of a path and whether the step's field may refer to more than one table.
class FieldPath {
public:
    std::vector<std::shared_ptr<FieldPathNode>> nodes;
    bool multiTable = false;

    bool empty() const { return nodes.empty(); }
    size_t size() const { return nodes.size(); }
    void clear() {
        nodes.clear();
        multiTable = false;
    }
    // Makes `target` a deep copy of `source` (new nodes over the same objects).
    static void cloneInto(const FieldPath& source, FieldPath& target);
};

// One step: the table the component was looked up in (null for a root and inside a nested table),
// the nested table reached, the field named, and the next step.
class FieldPathNode {
public:
    FieldPathNode() = default;
    FieldPathNode(ITableSource* table, ICompositeColumn* nestedTable, IColumn* field)
        : table(table), nestedTable(nestedTable), field(field) {}

    std::shared_ptr<FieldPathNode> clone() const;

    core::InterfacePtr<ITableSource> table;
    core::InterfacePtr<ICompositeColumn> nestedTable;
    core::InterfacePtr<IColumn> field;
    FieldPath children;
};

}  // namespace korvane::query
