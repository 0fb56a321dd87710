// The reference search: objects marked for deletion, the references to a set of objects (one pass
// per table of the set's objects, one statement per table that can refer to them), the settling
// of what can be deleted, and the deletion itself. Statements are engine SQL written with the
// value-literal codec; rights are tested through the infobase.
#include "globalctx/reference_search.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>

#include "globalctx/literal_formatter.h"
#include "globalctx/module_errors.h"
#include "globalctx/service_accessors.h"
#include "interfaces/config_storage.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase_service.h"
#include "interfaces/md_script_object.h"
#include "interfaces/record_set.h"
#include "interfaces/ref_value.h"
#include "interfaces/rights.h"
#include "interfaces/table_source.h"
#include "module/class_registrar.h"
#include "platform/core/exception.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_domain.h"
#include "platform/core/value_array.h"
#include "platform/core/value_table_interfaces.h"

namespace korvane {

namespace {

constexpr unsigned message_object_unreachable = 30;
constexpr unsigned message_no_access = 512;
constexpr unsigned message_delete_right_title = 531;
constexpr int32_t type_kind_reference = 8;
// Tested against the configuration's root object in canSetExclusiveMode, unlike the right_ids
// rights, which are asked on tables and fields.
constexpr core::GUID set_exclusive_mode_right = core::make_guid("{8FB221E3-0D4F-43F2-AD71-1984CAD63375}");

// A message's first line: a right's title.
core::wstring first_line(core::wstring text) {
    // Text with no line break comes back whole.
    const size_t end = text.find(u'\n');
    if (end != core::wstring::npos) text.resize(end);
    return text;
}

// A column qualifies only if its declared types list this very type id. searchObjectTable and
// searchRecordTable use this to leave out columns that cannot hold the pass's references before
// any statement is written.
bool domain_has_type(const core::TypeDomainPattern& pattern, const core::GUID& typeId) {
    for (const core::Type& type : core::TypeDomain(pattern).types())
        if (type.getTypeID() == typeId) return true;
    return false;
}

// The temporary interface pointer gives up its reference on return, so the result is a borrowed
// pointer that relies on the table's owner staying alive. Callers that store it wrap it in an
// InterfacePtr of their own.
IMDObject* metadata_of(ITableSource* table) { return core::query_interface<IMDObject>(table->owner()).get(); }

// A missing database raises an exception. The callers still test the reader for null before
// stepping through it.
core::InterfacePtr<IRecordReader> run(IInfoBase& infoBase, LiteralFormatter& text) {
    auto db = infoBase.database();
    if (!db) throw core::Exception(u"the infobase has no open database");
    return run_select(*db, text);
}

// "(name IN (L,L…))" for each name, the conditions joined by `separator`.
void append_in_conditions(LiteralFormatter& text, const std::vector<core::wstring>& names, core::wstring_view separator,
                          const std::vector<TableRecordRef>& refs) {
    // With names A and B, references r1 and r2 and the separator " OR " the text becomes "(A IN
    // (r1,r2)) OR (B IN (r1,r2))". The whole literal list is repeated for each name, so the
    // statement grows with names times references. Both lists must be non-empty to give a usable
    // condition; the callers return early when no column matches, and a pass holds at least one
    // object.
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text.appendText(separator);
        text.appendText(u"(" + names[i] + u" IN (");
        for (size_t j = 0; j < refs.size(); ++j) {
            if (j > 0) text.appendText(u",");
            text.appendRefLiteral(refs[j]);
        }
        text.appendText(u"))");
    }
}

// The cell's kind is tested first because a column may admit other types beside references; for
// such a cell `out` is not touched.
bool reference_at(IRecordReader& rows, int32_t column, TableRecordRef& out) {
    return rows.typeKind(column) == type_kind_reference && rows.getReference(column, out);
}

// Adds `object` to `list` unless it is there.
template <typename T>
void add_once(std::vector<T*>& list, T* object) {
    // Null is accepted and dropped, so the result of a lookup such as inPass can be handed over
    // unchecked. The linear search suits the short lists it serves: the distinct objects named by
    // one row.
    if (object != nullptr && std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
}

}  // namespace

// The maps below are bases and members of ReferenceSearch's own classes, so they are not in an
// unnamed namespace (a class with external linkage must not hold a type of one).
namespace reference_search_maps {

// Keys mapped to non-null pointers in one flat open-addressing table (a null pointer marks a free
// slot): a search asks for a hundred thousand rows' references, and a node per key cost more than
// the rest of the search.
template <typename Key, typename Pointer, typename Hash>
class FlatPointerMap {
public:
    // Makes room for `more` keys beyond those held without growing.
    void reserve(size_t more) {
        // Twice the expected number of keys, rounded up by doubling, keeps the table at most half
        // full. For an empty map and 100 more keys the need is 200 slots, so 64 goes to 128 and
        // then to 256.
        size_t slots = slots_.empty() ? 64 : slots_.size();
        while (slots < (size_ + more) * 2) slots *= 2;
        // The slot count starts from the present one and only doubles, so reserving never shrinks
        // the table.
        if (slots != slots_.size()) grow(slots);
    }
    // The pointer of `key`, or null.
    Pointer find(const Key& key) const {
        // Without slots the mask below would wrap round to the largest size_t and index an empty
        // vector.
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        // Linear probing: start at the hash cut to the table's size and step on, wrapping at the
        // end. Since the table is at most half full there is a free slot to stop at, and since
        // keys are not removed one by one a free slot proves the key absent. Removing single keys
        // would need another stop rule.
        for (size_t i = Hash{}(key)&mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.pointer == nullptr || slot.key == key) return slot.pointer;
        }
    }
    // Maps `key` to `pointer` unless it is mapped; false when it was.
    bool insert(const Key& key, Pointer pointer) {
        // A null pointer marks a free slot, so an entry stored with one would be lost to find and
        // overwritten by a later insert.
        assert(pointer != nullptr);
        // Growth is decided before the key is looked up, so the probe below is sure to meet a free
        // slot. With 64 slots the 32nd key still fits (64 is not above 64), and the 33rd makes the
        // table grow to 128.
        if ((size_ + 1) * 2 > slots_.size()) grow(slots_.empty() ? 64 : slots_.size() * 2);
        const size_t mask = slots_.size() - 1;
        for (size_t i = Hash{}(key)&mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.pointer == nullptr) {
                slot = {key, pointer};
                ++size_;
                return true;
            }
            // The first mapping wins; the pointer already stored is left as it is.
            if (slot.key == key) return false;
        }
    }

private:
    struct Slot {
        Key key{};
        Pointer pointer = nullptr;
    };
    // A key's place depends on the mask, so each entry is inserted afresh rather than copied
    // across. The count restarts at zero because insert counts again. `slots` must be a power of
    // two and at least twice the entries held, otherwise the mask arithmetic fails or insert would
    // grow the table in the middle of this loop.
    void grow(size_t slots) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(slots, Slot{});
        size_ = 0;
        for (const Slot& slot : old)
            if (slot.pointer != nullptr) insert(slot.key, slot.pointer);
    }

    std::vector<Slot> slots_;  // a power of two, at most half full
    size_t size_ = 0;
};

// An object of the set and an object that refers to it.
struct ListedPair {
    // Serves as an identity only: it is compared and hashed, not followed.
    const void* object = nullptr;
    TableRecordRef ref;
    bool operator==(const ListedPair&) const = default;
};

// Both halves enter the hash, because one referring object may be paired with many objects of the
// set and one object with many referrers.
struct ListedPairHash {
    size_t operator()(const ListedPair& pair) const noexcept {
        return TableRecordRefHash{}(pair.ref) ^ std::hash<const void*>{}(pair.object);
    }
};

// The (object of the set, referring object) pairs a pass has listed.
using ListedPairs = FlatPointerMap<ListedPair, const void*, ListedPairHash>;

}  // namespace reference_search_maps

// The objects of the set by reference.
class ReferenceSearch::ObjectIndex
    : public reference_search_maps::FlatPointerMap<TableRecordRef, SearchObject*, TableRecordRefHash> {};

// One pass: objects of one table, searched together.
struct ReferenceSearch::Batch {
    // The type id that a column's declared types must include for the column to be searched in
    // this pass.
    core::GUID referenceType{};
    // Null when the data model has no class for the objects' table number; searchReferences then
    // does not run the pass.
    IObjectClass* table = nullptr;
    bool checkViewRight = false;
    bool resolveOwners = false;
    const ObjectIndex* set = nullptr;  // every object of the set
    std::vector<SearchObject*> objects;
    ObjectIndex byRef;  // the objects of the pass
    // The referring objects each object of the pass lists in objectRefs. An object table's
    // statement gives each referring object (its key) in one row and no other table's statement
    // gives it, so its pairs can only meet those that records add for their owners: the table is
    // kept only from the first owner on, holding every pair listed before it.
    reference_search_maps::ListedPairs listed;
    // While this is false firstListing neither reads nor fills `listed`, so a pass that meets no
    // owner pays nothing for the pair table.
    bool listing = false;

    // False when `x` lists `ref` already (always true before the first owner).
    bool firstListing(SearchObject* x, const TableRecordRef& ref) { return !listing || listed.insert({x, ref}, x); }
    // From now on every pair is checked: the table takes the pairs listed so far.
    void startListing() {
        // Called for each owner row, but only the first call does the work. It must come before
        // that row's firstListing calls, or pairs listed earlier from object tables would be
        // missed and listed twice.
        if (listing) return;
        listing = true;
        size_t count = 0;
        for (const SearchObject* object : objects) count += object->objectRefs.size();
        listed.reserve(count);
        for (SearchObject* object : objects)
            for (const FoundReference& found : object->objectRefs) listed.insert({object, found.ref}, object);
    }

    // The references follow the order of `objects`; they become the literals of each statement's
    // IN lists.
    std::vector<TableRecordRef> refs() const {
        std::vector<TableRecordRef> out;
        for (const SearchObject* object : objects) out.push_back(object->ref);
        return out;
    }
    // Decides which cells count as hits: a row fetched for one column may hold references to other
    // objects in its other columns, and those give null here.
    SearchObject* inPass(const TableRecordRef& ref) const { return byRef.find(ref); }
    // Decides whether a referrer belongs to the set itself. Null means a referrer from outside,
    // which settle treats as a reason to keep the object.
    SearchObject* inSet(const TableRecordRef& ref) const { return set->find(ref); }
};

// Succeeds even without a current infobase, leaving the pointers null. The failure comes later, as
// an exception from infoBase() or dataModel(), when a method needs them.
core::HRESULT ReferenceSearch::finalConstruct() {
    auto service = core::current_service<IInfoBaseService>();
    infoBase_ = service ? service->currentInfoBase() : nullptr;
    if (infoBase_) dataModel_ = infoBase_->objectManager();
    return core::S_OK;
}

IInfoBase& ReferenceSearch::infoBase() {
    if (!infoBase_) throw core::Exception(u"the reference search has no current infobase");
    return *infoBase_;
}

IObjectManager& ReferenceSearch::dataModel() {
    if (!dataModel_) throw core::Exception(u"the reference search has no data model of the current infobase");
    return *dataModel_;
}

// A linear scan over the whole list. Code that looks up many references builds an ObjectIndex
// instead.
ReferenceSearch::SearchObject* ReferenceSearch::find(const TableRecordRef& ref) {
    for (const auto& object : objects_)
        if (object->ref == ref) return object.get();
    return nullptr;
}

// No metadata means no right. Callers that want an object without metadata to pass, such as
// searchBatch and the rows of fillTable, test for null before asking.
bool ReferenceSearch::userMay(IMDObject* metadata, const core::GUID& right) {
    return metadata != nullptr && infoBase().hasRight(metadata->id(), right);
}

core::Value ReferenceSearch::refValue(const TableRecordRef& ref) {
    core::InterfacePtr<IStoredObjectRef> value;
    dataModel().createObject(value, ref);
    return core::Value(value);
}

// Replaces the list with the marked objects of each table where the user holds the right to delete
// marked objects interactively. Tables that lack a name, a key column or a mark column are passed
// over, as are those without the right. Each remaining table gets one statement of the form
// "SELECT key FROM table WHERE mark=true". No references are looked for here; that is left to
// searchReferences.
bool ReferenceSearch::findMarkedForDeletion() {
    IInfoBase& ib = infoBase();
    IObjectManager& model = dataModel();
    objects_.clear();
    // The objects it could point to have just been destroyed.
    currentObject_ = nullptr;
    // Read by searchBatch: with it set, record tables are searched as well as object tables.
    searchRecordTables_ = true;
    for (const auto& table : model.classes()) {
        auto names = core::query_interface<ITableNames>(table.get());
        auto objectClass = core::query_interface<IObjectClass>(table.get());
        if (!names || !objectClass) continue;
        if (!userMay(metadata_of(table.get()), right_ids::interactive_delete_marked)) continue;
        IColumn* refField = objectClass->keyColumn();
        auto markField = core::query_interface<IColumn>(objectClass->secondObject());
        if (refField == nullptr || !markField) continue;
        core::wstring refName, tableName, markName;
        refField->physicalName(refName, ib.objectNumbers().get());
        names->physicalName(tableName, ib.objectNumbers().get());
        markField->physicalName(markName, ib.objectNumbers().get());
        LiteralFormatter text;
        text.appendText(u"SELECT " + refName + u" FROM " + tableName + u" WHERE " + markName + u"=");
        text.appendBoolLiteral(true);
        auto rows = run(ib, text);
        while (rows && rows->next()) {
            auto object = std::make_unique<SearchObject>();
            rows->getReference(0, object->ref);
            objects_.push_back(std::move(object));
        }
    }
    return true;
}

// Makes the list match `refs` while keeping the objects already there, together with their found
// references and status. With A, B, C listed and C, D given, C stays, D is appended, and A and B
// go. A reference given twice yields one object, since new ones enter the index at once.
void ReferenceSearch::replaceObjects(const std::vector<TableRecordRef>& refs) {
    ObjectIndex index;
    index.reserve(objects_.size() + refs.size());
    for (const auto& object : objects_) {
        // `selected` doubles as the mark for staying: it is cleared on all, set again for those
        // named in `refs`, and those without it are erased below. After the call every object left
        // is selected, whatever was selected before.
        object->selected = false;
        index.insert(object->ref, object.get());
    }
    for (const TableRecordRef& ref : refs) {
        if (SearchObject* listed = index.find(ref)) {
            listed->selected = true;
            continue;
        }
        auto object = std::make_unique<SearchObject>();
        object->ref = ref;
        object->selected = true;
        index.insert(ref, object.get());
        objects_.push_back(std::move(object));
    }
    // The predicate runs before the object is destroyed, so this is the last moment at which the
    // current object can be recognised by its address and dropped.
    std::erase_if(objects_, [this](const std::unique_ptr<SearchObject>& object) {
        if (object->selected) return false;
        if (currentObject_ == object.get()) currentObject_ = nullptr;
        return true;
    });
    // Found references of the objects that stay may name removed ones: those are known by address
    // alone (they are gone).
    std::unordered_set<const SearchObject*> staying;
    // Collected after the erasure, so the set holds just the living objects. The loops below
    // compare the stored addresses with it and do not follow them, as some may point to destroyed
    // objects.
    staying.reserve(objects_.size());
    for (const auto& object : objects_) staying.insert(object.get());
    for (const auto& object : objects_)
        for (auto* list : {&object->objectRefs, &object->recordRefs})
            for (FoundReference& found : *list) {
                // With null here the referrer counts as one from outside the set; its reference
                // and metadata stay in the entry.
                if (found.referencingObject != nullptr && staying.count(found.referencingObject) == 0)
                    found.referencingObject = nullptr;
                // A record whose last owner goes is left with an empty owner list, which is how a
                // record from outside the set looks.
                if (found.record)
                    std::erase_if(found.record->owners,
                                  [&staying](SearchObject* owner) { return staying.count(owner) == 0; });
            }
}

// Elements that are no references are skipped silently; arrayHoldsReferences can tell beforehand
// whether there are some. A null or empty array empties the whole list.
void ReferenceSearch::setObjects(core::IValueArray* array) {
    std::vector<TableRecordRef> refs;
    for (int32_t i = 0; array != nullptr && i < array->count(); ++i) {
        core::Value element;
        array->get(i, element);
        if (auto ref = element.getObject<IRefValue>()) refs.push_back(ref->reference());
    }
    replaceObjects(refs);
}

namespace {

// The reference that a line of a data source holds in column 0, or none.
std::optional<TableRecordRef> line_reference(core::IK5DataSource* source, core::IK5Bookmark* line) {
    // The three ways to get none are a missing source or line, a cell that cannot be read, and a
    // value that is not a reference.
    if (source == nullptr || line == nullptr) return std::nullopt;
    core::GenericValue value;
    if (!source->getCellValue(line, 0, value)) return std::nullopt;
    auto ref = value.getObject<IRefValue>();
    if (!ref) return std::nullopt;
    return ref->reference();
}

// Calls `visit` with each line of the source, from the first on; stops when it answers false.
template <class Visit>
void for_each_line(core::IK5DataSource* source, Visit visit) {
    // Asking for the first line takes no bookmark; each further step starts from the line before
    // it and ends at a null bookmark.
    if (source == nullptr) return;
    for (auto line = source->getLinkedBookmark(nullptr, core::LinkType::First); line;
         line = source->getLinkedBookmark(line.get(), core::LinkType::Next))
        if (!visit(line.get())) return;
}

}  // namespace

// Works like setObjects: lines without a reference are skipped, and a null or empty source empties
// the list.
void ReferenceSearch::setObjectsFromSource(core::IK5DataSource* source) {
    std::vector<TableRecordRef> refs;
    for_each_line(source, [&](core::IK5Bookmark* line) {
        if (std::optional<TableRecordRef> ref = line_reference(source, line)) refs.push_back(*ref);
        return true;
    });
    replaceObjects(refs);
}

bool ReferenceSearch::sourceHoldsReferences(core::IK5DataSource* source) {
    // Stays true for a null source or one without lines. In the visitor the same flag is both the
    // answer and the signal to go on, so the walk stops at the first line without a reference and
    // later lines cannot turn the result back to true.
    bool all = true;
    for_each_line(source, [&](core::IK5Bookmark* line) {
        all = line_reference(source, line).has_value();
        return all;
    });
    return all;
}

// Answers false, not an error, for a line without a reference and for one whose table cannot be
// found or has no metadata to ask the right on.
bool ReferenceSearch::canViewLine(core::IK5DataSource* source, core::IK5Bookmark* line) {
    std::optional<TableRecordRef> ref = line_reference(source, line);
    if (!ref) return false;
    auto table = core::query_interface<ITableSource>(dataModel().classByTableNumber(ref->tableNumber));
    return table && userMay(metadata_of(table.get()), right_ids::view);
}

// A null or empty array answers true, as sourceHoldsReferences does for a source without lines.
bool ReferenceSearch::arrayHoldsReferences(core::IValueArray* array) {
    for (int32_t i = 0; array != nullptr && i < array->count(); ++i) {
        core::Value element;
        array->get(i, element);
        if (!element.getObject<IRefValue>()) return false;
    }
    return true;
}

// Drops the earlier results and searches the selected objects in passes, one for each table among
// them. With A1, B1 and A2 selected, where A and B are tables, the first pass takes A1 and A2 and
// the second B1. `toDelete` is not reset here and settle can only clear it, so a fresh verdict
// needs markAllToDelete first.
bool ReferenceSearch::searchReferences(bool checkViewRight, bool resolveOwners) {
    IObjectManager& model = dataModel();
    for (const auto& object : objects_) {
        object->searched = false;
        object->clearReferenceBookmarks();
        object->objectRefs.clear();
        object->recordRefs.clear();
    }
    // Holds unselected objects too, so a reference from one of them is tied to its object in the
    // list. It stays valid through all passes because the list does not change during the search.
    ObjectIndex set;
    set.reserve(objects_.size());
    for (const auto& object : objects_) set.insert(object->ref, object.get());
    for (;;) {
        Batch batch;
        batch.set = &set;
        batch.checkViewRight = checkViewRight;
        batch.resolveOwners = resolveOwners;
        for (const auto& object : objects_) {
            if (!object->selected || object->searched) continue;
            IObjectClass* table = model.classByTableNumber(object->ref.tableNumber);
            // The first object still waiting fixes the table of the pass; the later ones join if
            // their table is the same and otherwise wait for another round.
            if (batch.objects.empty()) {
                batch.table = table;
                batch.referenceType = table != nullptr ? table->metadataId() : core::GUID{};
            } else if (table != batch.table) {
                continue;
            }
            // Set even when the table is unknown and the pass will not be run. This is what ends
            // the outer loop: each round uses up at least one waiting object.
            object->searched = true;
            batch.objects.push_back(object.get());
            batch.byRef.insert(object->ref, object.get());
        }
        if (batch.objects.empty()) break;
        if (batch.table != nullptr) searchBatch(batch);
    }
    // Runs after the last pass, since whether one object can go depends on the references found
    // for objects of other tables.
    settle();
    return true;
}

// Sends each table of the data model to the method for its kind: tables with an object class are
// object tables, the rest are record tables. With checkViewRight, tables the user may not view are
// passed over whole, so their references are neither listed nor weighed in settle. A table without
// metadata has no right to ask and is searched.
void ReferenceSearch::searchBatch(Batch& batch) {
    for (const auto& table : dataModel().classes()) {
        IMDObject* metadata = metadata_of(table.get());
        if (batch.checkViewRight && metadata != nullptr && !userMay(metadata, right_ids::view)) continue;
        if (!core::query_interface<ITableNames>(table.get())) continue;
        if (core::query_interface<IObjectClass>(table.get())) searchObjectTable(batch, table.get(), metadata);
        else if (searchRecordTables_) searchRecordTable(batch, table.get(), metadata);
    }
}

// Finds the objects of one table that refer to objects of the pass, through their own fields or
// the columns of their sections. One statement fetches the key and each column that can hold such
// a reference; the hits are then sorted out by lookup rather than by a query for each object.
void ReferenceSearch::searchObjectTable(Batch& batch, ITableSource* table, IMDObject* metadata) {
    IInfoBase& ib = infoBase();
    auto numbers = ib.objectNumbers();
    auto objectClass = core::query_interface<IObjectClass>(table);
    IColumn* refField = objectClass->keyColumn();
    if (refField == nullptr) return;
    struct Column {
        core::wstring name;
        bool section;
    };
    // The order here fixes the positions in the result: the key is column 0, and columns[c] is
    // read at c + 1.
    std::vector<Column> columns;
    for (const auto& field : table->columns()) {
        // The key names the row's own object, so a hit in it would be no reference from another
        // place.
        if (field.get() == refField) continue;
        core::wstring name;
        if (auto section = core::query_interface<ICompositeColumn>(field.get())) {
            field->physicalName(name, numbers.get());
            for (const auto& sub : section->subColumns()) {
                if (!domain_has_type(sub->types(), batch.referenceType)) continue;
                core::wstring subName;
                sub->physicalName(subName, numbers.get());
                // A section's column is addressed as "section.column". Each one comes back as a
                // nested table with that single column, which is why the nested reader below reads
                // column 0.
                columns.push_back({name + u"." + subName, true});
            }
        } else if (domain_has_type(field->types(), batch.referenceType)) {
            field->physicalName(name, numbers.get());
            columns.push_back({name, false});
        }
    }
    // No column of this table can hold the type, so no statement is sent and the WHERE clause
    // cannot end up empty.
    if (columns.empty()) return;

    core::wstring refName, tableName;
    refField->physicalName(refName, numbers.get());
    core::query_interface<ITableNames>(table)->physicalName(tableName, numbers.get());
    LiteralFormatter text;
    // For a field F and a section column S.G the statement reads "SELECT key, F, S.G FROM table
    // WHERE (F IN (…)) OR (S.G IN (…))".
    text.appendText(u"SELECT " + refName);
    for (const Column& column : columns) text.appendText(u", " + column.name);
    text.appendText(u" FROM " + tableName + u" WHERE ");
    std::vector<core::wstring> names;
    for (const Column& column : columns) names.push_back(column.name);
    append_in_conditions(text, names, u" OR ", batch.refs());
    auto rows = run(ib, text);
    // Just an estimate: a row may list several pairs or none, and the table still grows if needed.
    // A negative row count is taken as zero.
    if (rows && batch.listing) batch.listed.reserve(static_cast<size_t>(std::max(rows->rowCount(), 0)));
    // Each row's cells are read once and the objects they name found by reference; each object
    // lists a referring object once, in row order.
    const core::InterfacePtr<IMDObject> tableMetadata(metadata);
    std::vector<SearchObject*> referred;
    while (rows && rows->next()) {
        referred.clear();
        for (size_t c = 0; c < columns.size(); ++c) {
            const int32_t column = static_cast<int32_t>(c + 1);
            TableRecordRef value;
            if (!columns[c].section) {
                // The statement asks for a hit in at least one column, so this cell may hold an
                // unrelated reference; inPass then gives null and add_once drops it. An object
                // named by several columns of the row is kept once.
                if (reference_at(*rows, column, value)) add_once(referred, batch.inPass(value));
                continue;
            }
            core::InterfacePtr<IRecordReader> nested;
            if (!rows->getTable(column, nested) || !nested) continue;
            nested->reset();
            while (nested->next())
                if (reference_at(*nested, 0, value)) add_once(referred, batch.inPass(value));
        }
        if (referred.empty()) continue;
        TableRecordRef referencing;
        rows->getReference(0, referencing);
        // The referrer may be the referred object itself. It then points to itself, and settle
        // does not let such a reference keep the object.
        SearchObject* inSet = batch.inSet(referencing);
        for (SearchObject* x : referred) {
            if (!batch.firstListing(x, referencing)) continue;
            FoundReference& found = x->objectRefs.emplace_back();
            found.ref = referencing;
            found.metadata = tableMetadata;
            found.referencingObject = inSet;
        }
    }
}

// Finds the records that refer to objects of the pass. The form of the result depends on the
// table's links: without links there is one entry for each field holding the object; with an owner
// field the record is shown under its owner, or replaced by it when owners are resolved; with
// links but no owner field the entry carries a data value built from the record's aspect values.
void ReferenceSearch::searchRecordTable(Batch& batch, ITableSource* table, IMDObject* metadata) {
    IInfoBase& ib = infoBase();
    auto numbers = ib.objectNumbers();
    auto links = core::query_interface<ITableLinks>(table);
    std::vector<IColumn*> matching;
    for (const auto& field : table->columns()) {
        if (!domain_has_type(field->types(), batch.referenceType)) continue;
        // Without an owner aspect each field stands for a metadata object of its own (its id),
        // whose View right the search may ask for; a field with no such id has none to ask.
        if (batch.checkViewRight && !links && field->id().isGuid() && !ib.hasRight(field->id().guid(), right_ids::view))
            continue;
        matching.push_back(field.get());
    }
    if (matching.empty()) return;
    // The key columns serve two ends: they tell which objects of the set own a record, and one of
    // them supplies the owner's reference.
    std::vector<IColumn*> keys;
    if (auto items = core::query_interface<ITableItems>(table))
        for (const auto& item : items->items())
            if (auto column = core::query_interface<IColumn>(item.get())) keys.push_back(column.get());
    // Compared by address with the key columns later on, so the owner's reference is read from the
    // key that is this same column.
    auto ownerField = links ? core::query_interface<IColumn>(links->first()) : nullptr;
    std::vector<IColumn*> aspectFields;
    if (links && links->first() == nullptr)
        for (const auto& item : links->items())
            if (auto column = core::query_interface<IColumn>(item.get())) aspectFields.push_back(column.get());

    auto nameOf = [&](IColumn* column) {
        core::wstring name;
        column->physicalName(name, numbers.get());
        return name;
    };
    core::wstring tableName;
    core::query_interface<ITableNames>(table)->physicalName(tableName, numbers.get());
    LiteralFormatter text;
    // The columns are selected in three runs: matching fields, keys, aspect fields. A field that
    // is both a match and a key appears twice, which keeps the positions in each run simple.
    core::wstring select = u"SELECT ";
    for (size_t i = 0; i < matching.size(); ++i) select += (i == 0 ? u"" : u", ") + nameOf(matching[i]);
    for (IColumn* key : keys) select += u", " + nameOf(key);
    for (IColumn* field : aspectFields) select += u", " + nameOf(field);
    text.appendText(select + u" FROM " + tableName + u" WHERE ");
    std::vector<core::wstring> names;
    for (IColumn* field : matching) names.push_back(nameOf(field));
    // Record tables put "OR " straight after the previous condition.
    append_in_conditions(text, names, u"OR ", batch.refs());
    auto rows = run(ib, text);
    core::wstring presentation;
    table->presentation(presentation, core::current_process() ? core::current_process()->currentLanguage() : 0);
    core::wstring ownerText;
    if (ownerField) ownerField->presentation(ownerText, 0);
    const core::InterfacePtr<IMDObject> tableMetadata(metadata);
    // Without an owner aspect a record is listed once per field that holds the object, each entry
    // naming that field's metadata object (found under the configuration's root by the field's id)
    // after the table's presentation; a field whose id names no object keeps the table's.
    struct FieldEntry {
        core::wstring text;
        core::InterfacePtr<IMDObject> metadata;
    };
    std::vector<FieldEntry> fieldEntries;
    // Filled in the order of `matching`, so a result column's number is also the index of its
    // entry.
    if (!links) {
        auto root = configurationRoot();
        for (IColumn* field : matching) {
            FieldEntry& entry = fieldEntries.emplace_back();
            const core::CompositeID id = field->id();
            IMDObject* object = id.isGuid() && root ? find_metadata_object(root.get(), &id.guid()) : nullptr;
            entry.text = presentation + u" " + fullName(object);
            entry.metadata = object != nullptr ? core::InterfacePtr<IMDObject>(object) : tableMetadata;
        }
    }
    // With 2 matching fields, 3 keys and 1 aspect field, the matches are columns 0 and 1, the keys
    // 2 to 4 and the aspect field 5: keyStart is 2 and aspectStart 5.
    const int32_t keyStart = static_cast<int32_t>(matching.size());
    const int32_t aspectStart = keyStart + static_cast<int32_t>(keys.size());
    std::vector<SearchObject*> referred;
    std::vector<SearchObject*> owners;
    std::vector<core::Value> values;
    // The row's cells are read once; the objects of the pass it refers to are found by reference.
    while (rows && rows->next()) {
        referred.clear();
        for (int32_t c = 0; c < keyStart; ++c) {
            TableRecordRef value;
            if (reference_at(*rows, c, value)) add_once(referred, batch.inPass(value));
        }
        if (referred.empty()) continue;
        // The owner object, from the key column of the owner field.
        TableRecordRef owner;
        if (ownerField)
            for (size_t k = 0; k < keys.size(); ++k)
                if (keys[k] == ownerField.get()) reference_at(*rows, keyStart + static_cast<int32_t>(k), owner);
        if (ownerField && batch.resolveOwners) {
            // The record stands for its owner: each object lists the owner once among its objects.
            batch.startListing();
            // Looked up by the owner's own table number for each row, since an owner field may
            // admit objects of more than one table. It stays null when no class or table is found.
            core::InterfacePtr<IMDObject> ownerMetadata;
            if (auto ownerClass = dataModel().classByTableNumber(owner.tableNumber))
                if (auto ownerTable = core::query_interface<ITableSource>(ownerClass))
                    ownerMetadata = core::InterfacePtr<IMDObject>(metadata_of(ownerTable.get()));
            for (SearchObject* x : referred) {
                // A document with 50 records naming the object is listed once, and not again if
                // its own fields have already listed it.
                if (!batch.firstListing(x, owner)) continue;
                FoundReference& object = x->objectRefs.emplace_back();
                object.ref = owner;
                object.referencingObject = batch.inSet(owner);
                object.metadata = ownerMetadata;
            }
            // The owner has taken the record's place, so the row leaves no entry in recordRefs.
            continue;
        }
        values.clear();
        if (links && !ownerField)
            for (size_t a = 0; a < aspectFields.size(); ++a) {
                core::Value value;
                dataModel().columnToValue(value, rows.get(), aspectStart + static_cast<int32_t>(a));
                values.push_back(std::move(value));
            }
        // Every object of the set named by a key owns the record and takes it along when deleted.
        // The referred object can be among them, when a key names it. Repeats do no harm, because
        // settle asks only whether some owner is to be deleted.
        owners.clear();
        for (size_t k = 0; k < keys.size(); ++k) {
            TableRecordRef keyRef;
            if (reference_at(*rows, keyStart + static_cast<int32_t>(k), keyRef))
                if (SearchObject* keyOwner = batch.inSet(keyRef)) owners.push_back(keyOwner);
        }
        if (!links) {
            for (SearchObject* x : referred) {
                // Starts anew for each referred object, so each of them gets one entry with owners
                // from this row.
                bool first = true;
                for (int32_t c = 0; c < keyStart; ++c) {
                    TableRecordRef value;
                    // Other fields of the row may be empty or hold other objects; only those
                    // holding this very object make an entry for it.
                    if (!reference_at(*rows, c, value) || value != x->ref) continue;
                    FoundReference& entry = x->recordRefs.emplace_back();
                    entry.kind = 1;
                    entry.record = std::make_unique<RecordPart>();
                    entry.record->text = fieldEntries[static_cast<size_t>(c)].text;
                    entry.metadata = fieldEntries[static_cast<size_t>(c)].metadata;
                    // Only the row's first entry is owned by the objects its keys name.
                    if (first) entry.record->owners = owners;
                    first = false;
                }
            }
            continue;
        }
        // Tables with links give one entry for each record and object, however many fields of the
        // record hold that object.
        for (SearchObject* x : referred) {
            FoundReference& entry = x->recordRefs.emplace_back();
            entry.kind = 1;
            entry.metadata = tableMetadata;
            RecordPart& record = *(entry.record = std::make_unique<RecordPart>());
            record.text = presentation;
            if (ownerField) {
                record.text += u" " + ownerText;
                record.ownedByObject = true;
                // Reached only when owners are not resolved; the reference is kept with the record
                // so that the owner is still known.
                record.ownerRef = owner;
            } else {
                // The record's data value, made by the aspect from the record's aspect values.
                record.values = values;
                // fillTable puts this value in its data column. Records of the other two forms
                // leave `data` at its initial value.
                links->dataValue(record.data, record.values);
            }
            // Copied, because the same list goes to each object of the row and the vector is
            // reused for the next row.
            record.owners = owners;
        }
    }
}

// Narrows `toDelete` to the largest group whose members are held only by each other. If C is
// referred to from outside, B by C and A by B, the first loop clears C and the rounds below clear
// B and then A. Two objects that refer only to each other both keep the flag and can go together.
void ReferenceSearch::settle() {
    for (const auto& x : objects_) {
        // A reference comes from outside when its referrer is no object of the set, or when none
        // of its record's keys names one.
        const bool referencedFromOutside =
            std::any_of(x->objectRefs.begin(), x->objectRefs.end(),
                        [](const FoundReference& f) { return f.referencingObject == nullptr; }) ||
            std::any_of(x->recordRefs.begin(), x->recordRefs.end(),
                        [](const FoundReference& f) { return f.record->owners.empty(); });
        // Objects that were not searched lose the flag as well, since nothing is known about who
        // refers to them. If they refer to others, they then hold those back too.
        if (!x->searched || referencedFromOutside) x->toDelete = false;
    }
    for (bool changed = true; changed;) {
        // Each round clears at most one flag and then starts over, so the loop ends after at most
        // one round more than there are objects.
        changed = false;
        for (const auto& x : objects_) {
            if (!x->toDelete) continue;
            // An object reference is harmless only if its referrer goes too, while a record needs
            // just one departing owner. The referrer can be followed unchecked: an object with a
            // null one lost its flag in the loop above.
            const bool blocked =
                std::any_of(x->objectRefs.begin(), x->objectRefs.end(),
                            [](const FoundReference& f) { return !f.referencingObject->toDelete; }) ||
                std::any_of(x->recordRefs.begin(), x->recordRefs.end(), [](const FoundReference& f) {
                    const auto& owners = f.record->owners;
                    return std::none_of(owners.begin(), owners.end(), [](SearchObject* o) { return o->toDelete; });
                });
            if (!blocked) continue;
            x->toDelete = false;
            changed = true;
            break;
        }
    }
}

// Deletes the objects flagged `toDelete` and takes them off the list; those that fail stay, with
// the reason in `status`. Unflagged objects count as not deleted: of 5 objects with 3 flagged and
// one of those refused, `deleted` is 2 and `notDeleted` is 3. The answer is true even if some were
// refused.
bool ReferenceSearch::deleteMarked(int32_t* deleted, int32_t* notDeleted) {
    int32_t done = 0;
    int32_t kept = 0;
    for (size_t i = 0; i < objects_.size();) {
        // Refers to the object, not to its place in the vector, and must not be used after the
        // erase at the end of the loop.
        SearchObject& x = *objects_[i];
        bool removed = false;
        if (x.toDelete) {
            core::InterfacePtr<IStoredObject> object;
            dataModel().object(object, x.ref);
            IObjectClass* objectClass = dataModel().classByTableNumber(x.ref.tableNumber);
            auto table = core::query_interface<ITableSource>(objectClass);
            if (!object) {
                x.status = load_message(message_object_unreachable);
            } else if (!table || !userMay(metadata_of(table.get()), right_ids::remove)) {
                // Deleting needs the right Delete on the object's table.
                x.status = first_line(load_message(message_delete_right_title));
            } else {
                try {
                    object->remove();
                    removed = true;
                } catch (const core::Exception& e) {
                    // Only a database error is turned into a status, and the loop goes on. Any
                    // other exception leaves the method: objects deleted so far are already off
                    // the list, and the two counters are not written.
                    if (e.kind() != database_exception_kind) throw;
                    x.status = e.text();
                }
            }
        }
        if (!removed) {
            ++kept;
            ++i;
            continue;
        }
        ++done;
        if (currentObject_ == &x) currentObject_ = nullptr;
        // The pointers to the object are cleared before it is destroyed. Its references remain
        // listed, but from now on they look like references from outside the set.
        for (const auto& other : objects_)
            for (auto* list : {&other->objectRefs, &other->recordRefs})
                for (FoundReference& found : *list) {
                    if (found.referencingObject == &x) found.referencingObject = nullptr;
                    if (found.record) std::erase(found.record->owners, &x);
                }
        // The next object moves into position i, so the index is not advanced on this path.
        objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (deleted != nullptr) *deleted = done;
    if (notDeleted != nullptr) *notDeleted = kept;
    return true;
}

// One reference value for each object, in list order, replacing what the array held.
void ReferenceSearch::fillArray(core::IValueArray* array) {
    if (array == nullptr) return;
    array->clear(0);
    for (const auto& object : objects_) array->append(array->makeElement(refValue(object->ref)));
}

// Writes one row for each found reference: the object, the referring object or record data, and
// the metadata object of the place. The table must already have these three columns, since rows
// are filled by position. With blockingOnly, objects to be deleted are left out, as are object
// references from within the set; record references of the remaining objects are all written.
void ReferenceSearch::fillTable(core::IValueTableBase* table, bool blockingOnly) {
    if (table == nullptr) return;
    table->clear();
    // Gives an empty value when there is no metadata or the wrapper object cannot be created, so
    // the row is still written.
    auto metadataValue = [this](IMDObject* metadata) {
        if (metadata == nullptr) return core::Value();
        auto script = core::current_process()->createObject<IMDScriptObject>(CLSID_MetadataObjectWrapper);
        if (!script) return core::Value();
        script->bind(infoBase_.get(), metadata);
        return core::Value(script);
    };
    auto addRow = [&](const core::Value& ref, const core::Value& data, IMDObject* metadata) {
        auto row = table->add();
        if (!row) return;
        row->setValueAt(0, ref);
        // A row from a table the user may not view keeps its reference and table, not its data.
        const bool visible = metadata == nullptr || userMay(metadata, right_ids::view);
        row->setValueAt(1, visible ? data : core::Value(load_message(message_no_access)));
        row->setValueAt(2, metadataValue(metadata));
    };
    for (const auto& x : objects_) {
        if (blockingOnly && x->toDelete) continue;
        // Made once for each object and shared by all its rows.
        const core::Value refX = refValue(x->ref);
        for (const FoundReference& e : x->objectRefs) {
            if (blockingOnly && e.referencingObject != nullptr) continue;
            addRow(refX, refValue(e.ref), e.metadata.get());
        }
        for (const FoundReference& e : x->recordRefs) addRow(refX, e.record->data, e.metadata.get());
    }
}

// Stores the four filters in a fixed order. In result mode the current object is dropped when the
// new flags hide its group: a kept object, for example, goes when showKept is false.
void ReferenceSearch::setViewFlags(bool showToDelete, bool showKept, bool showRefsFromKept, bool showRefsFromDeleted) {
    viewFlags_[0] = showToDelete;
    viewFlags_[1] = showKept;
    viewFlags_[2] = showRefsFromKept;
    viewFlags_[3] = showRefsFromDeleted;
    if (resultMode_ && currentObject_ != nullptr &&
        ((currentObject_->toDelete && !showToDelete) || (!currentObject_->toDelete && !showKept)))
        currentObject_ = nullptr;
}

// The selection decides what the next searchReferences looks at; settle clears `toDelete` on
// objects that were left out.
void ReferenceSearch::selectAll() {
    for (const auto& object : objects_) object->selected = true;
}

void ReferenceSearch::deselectAll() {
    for (const auto& object : objects_) object->selected = false;
}

// Adds to the pattern and removes nothing, so types already in it stay.
void ReferenceSearch::addViewableRefTypes(core::TypeDomainPattern& pattern) {
    for (const auto& table : dataModel().classes()) {
        auto objectClass = core::query_interface<IObjectClass>(table.get());
        if (objectClass && userMay(metadata_of(table.get()), right_ids::view))
            pattern.addType(objectClass->metadataId());
    }
}

// The starting point for settle, which only takes the flag away. Call it before searchReferences,
// as calling it afterwards would overwrite the verdict that deleteMarked acts on.
void ReferenceSearch::markAllToDelete() {
    for (const auto& object : objects_) object->toDelete = true;
}

// Null when there is no storage or its metadata does not offer the interface; userMay then answers
// false, and searchRecordTable falls back to the table's metadata.
core::InterfacePtr<IMDObject> ReferenceSearch::configurationRoot() {
    auto storage = infoBase().configStorage();
    return storage ? core::query_interface<IMDObject>(storage->metadata().get()) : nullptr;
}

bool ReferenceSearch::canSetExclusiveMode() { return userMay(configurationRoot().get(), set_exclusive_mode_right); }

// Mode 0 is the value setExclusiveMode opens the database with for exclusive use. Without an open
// database the answer is false.
bool ReferenceSearch::isExclusiveMode() {
    auto db = infoBase().database();
    return db && db->openMode() == 0;
}

// Opens the database in the wanted mode. On success neither output is written, so a caller should
// set them beforehand or read them only after false.
bool ReferenceSearch::setExclusiveMode(bool exclusive, bool* othersConnected, core::wstring* error) {
    try {
        infoBase().openDatabase(exclusive ? 0 : 1);
        return true;
    } catch (const core::Exception& e) {
        // Only infobase errors become a false answer; others pass through to the caller.
        if (e.kind() != infobase_exception_kind) throw;
        if (error != nullptr) *error = e.text();
        // Tells a refusal caused by other connections apart from the other infobase errors, by the
        // code carried in the exception.
        if (othersConnected != nullptr)
            *othersConnected = module_error_fields(e).code == infobase_code_others_connected;
        return false;
    }
}

// Each output may be null if the caller does not want that count.
void ReferenceSearch::getCounts(int32_t* total, int32_t* selected, int32_t* toDelete) {
    int32_t s = 0;
    int32_t d = 0;
    for (const auto& object : objects_) {
        s += object->selected ? 1 : 0;
        d += object->toDelete ? 1 : 0;
    }
    if (total != nullptr) *total = static_cast<int32_t>(objects_.size());
    if (selected != nullptr) *selected = s;
    if (toDelete != nullptr) *toDelete = d;
}

// Counts for the current object, both zero when there is none. The test for blocking follows
// settle: with object references from outside, from a kept object and from one to be deleted, plus
// a record without owners, the total is 4 and blocking is 3.
void ReferenceSearch::getReferenceCounts(int32_t* total, int32_t* blocking) {
    int32_t t = 0;
    int32_t b = 0;
    if (currentObject_ != nullptr) {
        t = static_cast<int32_t>(currentObject_->objectRefs.size() + currentObject_->recordRefs.size());
        for (const FoundReference& f : currentObject_->objectRefs)
            b += f.referencingObject == nullptr || !f.referencingObject->toDelete ? 1 : 0;
        for (const FoundReference& f : currentObject_->recordRefs)
            b += std::none_of(f.record->owners.begin(), f.record->owners.end(),
                              [](SearchObject* o) { return o->toDelete; })
                     ? 1
                     : 0;
    }
    if (total != nullptr) *total = t;
    if (blocking != nullptr) *blocking = b;
}

namespace {

// Built during static initialisation, it ties the class id to the function that creates a
// ReferenceSearch.
const ClassRegistrar reference_search_record{
    core::make_class_record(CLSID_ReferenceSearch, &core::create_instance<ReferenceSearch>)};

}  // namespace

}  // namespace korvane
