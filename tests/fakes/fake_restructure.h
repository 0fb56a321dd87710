// Stand-ins for what a restructuring reaches outside the schema folder: metadata items with types
// and children (until the metadata folders land), table objects and their provider, a recording
// database component (IDataBase) and the infobase that hands it out (IInfoBase).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fakes/infobase_stand_in.h"
#include "fakes/md_object_stub.h"
#include "interfaces/active_user.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_params.h"
#include "interfaces/infobase_user.h"
#include "interfaces/restructure.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"
#include "schema/db_schema.h"

namespace korvane::testing {

// A metadata item: id, name, type, index setting and children by class.
class FakeMDItem : public core::Implements<MDTypedObjectStub<IAttributeObject>> {
public:
    // The type goes into `type_`, which this class does not declare but inherits from the typed
    // stub. The indexing setting is not a parameter and stays 0 until `setIndexing` is called or
    // the field is written.
    static core::InterfacePtr<FakeMDItem> make(const core::GUID& id, core::wstring name = {},
                                               core::TypeDomainPattern type = {}) {
        core::InterfacePtr<FakeMDItem> item(new FakeMDItem());
        item->id_ = id;
        item->name_ = std::move(name);
        item->type_ = std::move(type);
        return item;
    }
    // The reference returned stays valid while this item holds the child, so a test can go on
    // adding grandchildren through it. `child` must not be null. Ids are not compared with those
    // already held: with a duplicate id under one class, `findChild` returns the one added first,
    // while `child` still reaches both by position.
    FakeMDItem& add(const core::GUID& classId, core::InterfacePtr<FakeMDItem> child) {
        children_[classId].push_back(child);
        return *child;
    }

    // Looks one level down, not into grandchildren. Indexing the map creates an empty list for a
    // class not seen before, so an unknown class ends in null like an unknown id. The pointer
    // returned is borrowed: the list keeps the reference.
    IMDObject* findChild(const core::GUID& classId, const core::GUID& id) override {
        for (const auto& held : children_[classId])
            if (held->id_ == id) return held.get();
        return nullptr;
    }
    const core::GUID* getId() override { return &id_; }
    int32_t childCount(const core::GUID& classId) override { return static_cast<int32_t>(children_[classId].size()); }
    IMDObject* child(const core::GUID& classId, int32_t position) override {
        auto& list = children_[classId];
        // The sign is tested first because a negative position cast to size_t would become a huge
        // number. With two children, positions 0 and 1 answer an item, and -1 and 2 answer null.
        if (position < 0 || static_cast<size_t>(position) >= list.size()) return nullptr;
        return list[static_cast<size_t>(position)].get();
    }
    core::wstring name() override { return name_; }
    void setIndexing(int32_t ordinal) override { indexSetting_ = ordinal; }
    int32_t indexing() override { return indexSetting_; }

    // Public, so a test can preset it or read it without going through `setIndexing` and
    // `indexing`.
    int32_t indexSetting_ = 0;

private:
    core::GUID id_{};
    core::wstring name_;
    // Each list keeps the order of the `add` calls, and that order is the position `child` takes.
    std::map<core::GUID, std::vector<core::InterfacePtr<FakeMDItem>>> children_;
};

// A table object: a table source with its object class (the id), physical name and value ids.
class FakeTableObject : public core::Implements<ITableNames, IObjectClass, ITableIds> {
public:
    FakeTableObject(const core::GUID& id, core::wstring name, std::vector<core::GUID> values)
        : id_(id), name_(std::move(name)), values_(std::move(values)) {}
    // ITableSource and ITableNames
    core::wstring name(int32_t i) override { return i == 0 ? name_ : core::wstring(); }
    // The index is ignored here, whereas `name(i)` gives an empty string for an index other than
    // 0.
    void presentation(core::wstring& out, int32_t) override { out = name_; }
    core::IUnknown* owner() override { return nullptr; }
    int32_t kind() override { return 0; }
    const ColumnList& columns() override { return columns_; }
    IColumn* columnByName(core::wstring_view) override { return nullptr; }
    IColumn* columnById(const core::CompositeID&) override { return nullptr; }
    const std::vector<core::InterfacePtr<core::IUnknown>>& extra() override { return extra_; }
    // The logical name serves as the physical one and the numbers object is not consulted, so it
    // may be null.
    void physicalName(core::wstring& out, IObjectNumbers*) override { out = name_; }
    // IObjectClass
    core::GUID metadataId() override { return id_; }
    core::GUID secondId() override { return {}; }
    core::GUID referenceClassId() override { return {}; }
    core::GUID storedObjectClassId() override { return {}; }
    IColumn* keyColumn() override { return nullptr; }
    core::IUnknown* secondObject() override { return nullptr; }
    core::IUnknown* presentationHolder() override { return nullptr; }
    // Clears the string so that a caller reusing a buffer does not keep earlier text.
    void presentation(core::wstring& out, const std::vector<core::Value>&) override { out.clear(); }
    // ITableIds
    const std::vector<core::GUID>& ids() override { return values_; }

private:
    core::GUID id_;
    core::wstring name_;
    std::vector<core::GUID> values_;
    // Stays empty, as does `extra_`. Both are members because `columns` and `extra` return
    // references, which must live as long as the table object.
    ColumnList columns_;
    std::vector<core::InterfacePtr<core::IUnknown>> extra_;
};

// What the provider of the test process answers, per configuration object.
struct FakeTableCatalogue {
    // A plain description of a table; `tableSources` builds a new table object from it on every
    // call.
    struct Table {
        core::GUID id;
        core::wstring name;
        std::vector<core::GUID> valueIds;
    };
    // The keys are bare addresses and hold no reference. Entries stay until a test erases them, so
    // a later configuration at the same address would find the earlier one's tables.
    std::map<IMDObject*, std::vector<Table>> tables;
    std::map<IMDObject*, std::vector<CompositeTypeEntry>> composites;
    std::map<IMDObject*, std::vector<core::GUID>> indexed;

    // One catalogue for the whole process, so a test can fill it without having the provider
    // instance at hand.
    static FakeTableCatalogue& instance() {
        static FakeTableCatalogue catalogue;
        return catalogue;
    }
};

class FakeTableProvider : public core::Implements<ITableSourceProvider, IIndexedAttributeCollector> {
public:
    // The catalogue is keyed by the configuration's IMDObject.
    static IMDObject* key(core::IUnknown* configuration) {
        // `queryInterface` hands out a counted reference. It is released at once because the
        // address alone is needed as a key, so the result must not be kept as an owner. A null
        // configuration, or one without IMDObject, gives the null key.
        IMDObject* object = nullptr;
        if (configuration != nullptr &&
            configuration->queryInterface(IMDObject::iid, reinterpret_cast<void**>(&object)) == core::S_OK)
            object->release();
        return object;
    }
    static constexpr core::GUID clsid = core::make_guid("{4D1E8A77-2F6B-4C55-9A0E-6B3C2D1F0A11}");
    // Appends to `out` without clearing it. A configuration with no entry gets an empty one and
    // adds nothing.
    void tableSources(core::IUnknown* configuration, TableSourceList& out) override {
        for (const auto& t : FakeTableCatalogue::instance().tables[key(configuration)])
            out.push_back(core::InterfacePtr<ITableSource>(
                static_cast<ITableNames*>(new FakeTableObject(t.id, t.name, t.valueIds))));
    }
    void compositeTypes(core::IUnknown* configuration, std::vector<CompositeTypeEntry>& out) override {
        for (const auto& c : FakeTableCatalogue::instance().composites[key(configuration)]) out.push_back(c);
    }
    void addReferenceTypes(core::IUnknown*, core::TypeDomainPattern&) override {}
    // Gets an IMDObject already, so it skips `key`; the pointer must be the same one the test used
    // in `indexed`.
    void collect(IMDObject* configuration, GuidSet& ids) override {
        for (const auto& id : FakeTableCatalogue::instance().indexed[configuration]) ids.insert(id);
    }
};

// A database component that records each statement text and answers scripted results in order
// (an empty queue answers null); "GET NGENERATIONS" answers `generations`.
class RecordingDataBase : public core::Implements<IDataBase> {
public:
    // Holds the statements whose hook returned normally; one whose hook threw is absent.
    std::vector<core::wstring> statements;
    int32_t generations = 1;
    core::InterfacePtr<IDBSchema> schemaInForce = core::InterfacePtr<IDBSchema>(DBSchema::create().get());
    // Runs before a statement is recorded as done; may throw.
    std::function<void(const core::wstring&)> onStatement;

    int32_t openMode() override { return 0; }
    void currentSchema(core::InterfacePtr<IDBSchema>& out) override { out = schemaInForce; }
    // Goes through `executeString`, so the hook, the recording and the answer are the same for
    // both forms.
    void executeStatement(core::InterfacePtr<IRecordReader>& out, const LiteralTextBuffer& statement) override {
        executeString(out, statement.str());
    }
    void executeString(core::InterfacePtr<IRecordReader>& out, const core::wstring& text) override {
        // The hook comes first so that a throw acts as a failed statement: if it throws on the
        // third one, `statements` holds two and `out` is untouched. The test for an empty hook is
        // needed because calling an empty std::function throws.
        if (onStatement) onStatement(text);
        statements.push_back(text);
        out = nullptr;
        // The comparison is exact: other case or spacing leaves the answer null.
        if (text == u"GET NGENERATIONS") out = generationsResult();
    }
    void executeRope(core::InterfacePtr<IRecordReader>&, const core::WideRope&) override { unused(); }
    void executeStream(core::InterfacePtr<IRecordReader>&, core::WideInputStream&) override { unused(); }
    int32_t beginTransaction() override { unused(); }
    bool commitTransaction() override { unused(); }
    void rollbackTransaction() override { unused(); }
    // Constant 0 agrees with `beginTransaction`, which throws, so no transaction can be open here.
    int32_t transactionDepth() override { return 0; }
    void applyRecordSet(const core::wstring&, IRecordReader*, core::IUnknown*) override { unused(); }
    int32_t beginHold() override { unused(); }
    int32_t endHold() override { unused(); }
    void applyRecordSetSimple(const core::wstring&, IRecordReader*) override { unused(); }
    void openCursorOnStatement(core::InterfacePtr<IKeysetCursor>&, const LiteralTextBuffer&,
                               const std::vector<KeySpec>&) override {
        unused();
    }
    void openCursor(core::InterfacePtr<IKeysetCursor>&, const core::wstring&, const std::vector<KeySpec>&) override {
        unused();
    }
    int32_t enterScope() override { unused(); }
    int32_t leaveScope() override { unused(); }
    int32_t scopeCount() override { return 0; }
    void executeStatementCollect(core::InterfacePtr<IRecordReader>&, const LiteralTextBuffer&,
                                 core::InterfacePtr<IChangeSet>&, uint8_t&) override {
        unused();
    }
    void executeRopeCollect(core::InterfacePtr<IRecordReader>&, const core::WideRope&, core::InterfacePtr<IChangeSet>&,
                            uint8_t&) override {
        unused();
    }
    void executeStreamCollect(core::InterfacePtr<IRecordReader>&, core::WideInputStream&,
                              core::InterfacePtr<IChangeSet>&, uint8_t&) override {
        unused();
    }
    void executeStringCollect(core::InterfacePtr<IRecordReader>&, const core::wstring&, core::InterfacePtr<IChangeSet>&,
                              uint8_t&) override {
        unused();
    }
    void takeChangeSet(core::InterfacePtr<IChangeSet>&) override { unused(); }

private:
    // Throws so that an unexpected call fails the test instead of passing unnoticed. Being
    // noreturn, it lets the methods with a result call it without a return statement.
    [[noreturn]] static void unused() { throw core::Exception(u"not used by the restructuring"); }
    // Builds a result of one column N and one row; with `generations` at 1 the row holds 1. The
    // record buffer class must be registered with the current process beforehand.
    core::InterfacePtr<IRecordReader> generationsResult() {
        core::InterfacePtr<IRecordWriter> rows;
        core::current_process()->createObject(CLSID_RecordBuffer, nullptr, IRecordWriter::iid, rows.putVoid());
        rows->begin({u"N"});
        rows->putInt32(generations);
        rows->endRow();
        core::InterfacePtr<IRecordReader> reader;
        // The reader is a second interface of the same buffer, with its own reference, so the rows
        // outlive the writer pointer released on return.
        rows->queryInterface(IRecordReader::iid, reader.putVoid());
        return reader;
    }
};

// An infobase whose database component is a recording one, opened and closed on request.
class FakeInfoBase : public InfoBaseStandIn {
public:
    // Exists from construction, even while the infobase is closed, so a test can set the hook or
    // the schema before opening. It also survives closing: statements from several openings pile
    // up in one list.
    core::InterfacePtr<RecordingDataBase> db{new RecordingDataBase()};
    core::InterfacePtr<IObjectNumbers> numbers;
    bool open = false;
    std::vector<core::wstring> calls;

    void openDatabase(int32_t mode) override {
        // Mode 1 is logged as "open(1)". One character is made from the mode, so it reads as a
        // digit for 0 to 9.
        calls.push_back(u"open(" + core::wstring(1, static_cast<char16_t>(u'0' + mode)) + u")");
        open = true;
    }
    void closeDatabase() override {
        // Logged even if the infobase was not open, so `calls` shows the exact sequence of
        // requests.
        calls.push_back(u"close");
        open = false;
    }
    core::InterfacePtr<IDataBase> database() override {
        // Null while closed, so code that asks for the component before `openDatabase` or after
        // `closeDatabase` gets nothing.
        return open ? core::InterfacePtr<IDataBase>(db.get()) : nullptr;
    }
    core::InterfacePtr<IObjectNumbers> objectNumbers() override { return numbers; }
};

}  // namespace korvane::testing
