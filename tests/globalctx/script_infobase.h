// An infobase double for the global context and the script call guard: a database component that
// records transaction calls and counts their level, a depth-giving application-module object, a
// configuration with roles, a rights catalogue slot and a main part, a recording event log, and
// scripted users, rights, lock-mode switches, statements and a data model.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/config_storage_stub.h"
#include "fakes/fake_restructure.h"
#include "fakes/md_object_stub.h"
#include "interfaces/event_log.h"
#include "interfaces/infobase_user.h"
#include "interfaces/md_script_object.h"
#include "interfaces/rights.h"
#include "interfaces/script_modules.h"
#include "platform/core/text.h"
#include "schema/record_buffer.h"

namespace korvane::testing {

// Stands in for an infobase whose answers the test scripts and whose calls it reads back.
// ScriptInfoBase is the centre: it owns the database, depth, storage and log doubles and hands
// them out through the infobase interface, so code under test reaches the same objects the test
// holds. Public fields are set before the call, and vectors such as statements, modeSwitches,
// rightQueries and events are read after it. The configuration is not connected by itself: a test
// puts one into Storage::root. Configuration answers this fixed id, so rights queries and log
// entries can be compared with it.
inline const core::GUID configuration_id = core::make_guid("{6A0B7C11-0000-4000-8000-0000000000C0}");

// A copy of rows of references (other cells are copied as NULL): an answer may be given twice.
inline core::InterfacePtr<IRecordReader> copy_of(IRecordReader& rows) {
    auto copy = RecordBuffer::create();
    copy->begin(rows.columnNames());
    // Rewinds the source first, since an earlier copy left it past its last row and a second one
    // would otherwise come out empty.
    rows.reset();
    while (rows.next()) {
        for (int32_t c = 0; c < rows.columnCount(); ++c) {
            TableRecordRef ref;
            // Every cell puts exactly one value, so the columns stay in step with their names: a
            // row of a reference and a string becomes the reference and NULL. A reference that
            // can't be read becomes NULL too.
            if (rows.typeKind(c) == cell_reference && rows.getReference(c, ref)) copy->putReference(ref);
            else copy->putNull();
        }
        copy->endRow();
    }
    return core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(copy.get()));
}

// A database component that records transaction calls and answers a lock mode.
class TransactionsDataBase final : public RecordingDataBase {
public:
    int32_t lockMode = 1;
    // Open transactions. Tests may set it directly to start inside a transaction without recording
    // a statement; nothing stops it from going below 0.
    int32_t level = 0;
    std::function<void()> onRollback;  // may throw
    bool commits = true;               // what commitTransaction answers (false: refused, rolled back)
    int32_t openMode() override { return lockMode; }
    int32_t beginTransaction() override {
        statements.push_back(u"begin");
        return ++level;
    }
    // The level drops whatever `commits` says: with false, level 1 still becomes 0, and the answer
    // is the only sign of the refusal, as no "rollback" is recorded.
    bool commitTransaction() override {
        statements.push_back(u"commit");
        --level;
        return commits;
    }
    void rollbackTransaction() override {
        statements.push_back(u"rollback");
        // Runs between the record and the decrement: if it throws, "rollback" is already in the
        // statements but the level is unchanged, as after a rollback that failed.
        if (onRollback) onRollback();
        --level;
    }
    int32_t transactionDepth() override { return level; }

    // Statements run through the literal formatter: recorded, then answered by `answer` (no rows
    // without one), as the component answers: a batch whose one row holds the rows in its cell.
    std::function<core::InterfacePtr<IRecordReader>(const core::wstring&)> answer;
    void executeStatement(core::InterfacePtr<IRecordReader>& out, const LiteralTextBuffer& statement) override {
        const core::wstring text = statement.str();
        statements.push_back(text);
        core::InterfacePtr<IRecordReader> rows = answer ? answer(text) : nullptr;
        // Cleared before the early return, so that a statement without rows doesn't leave the
        // caller with the reader of an earlier one.
        out = nullptr;
        if (!rows) return;
        auto batch = RecordBuffer::create();
        batch->begin({u"Result"});
        // Copied because `answer` may return the same reader for several statements. The copy
        // keeps references only, so other cells of a scripted answer reach the caller as NULL.
        batch->putTable(copy_of(*rows).get());
        batch->endRow();
        out = core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(batch.get()));
        // Rewound so that the caller starts at the beginning: it moves to the batch's one row,
        // takes the table from cell 0 and reads the rows there.
        out->reset();
    }
};

class DepthObject final : public core::Implements<IApplicationModuleObject> {
public:
    // A plain number set by the test, not linked to TransactionsDataBase::level; a test that needs
    // the two to agree must set both.
    int32_t depth = 0;
    int32_t transactionDepth() override { return depth; }
    void setDelegate(core::IUnknown*) override {}
    core::InterfacePtr<core::IUnknown> getDelegate() override { return nullptr; }
};

class MDItem final : public core::Implements<MDObjectStub<IMDObject>> {
public:
    MDItem(core::GUID id, core::wstring name) : id_(id), name_(std::move(name)) {}
    // Points into this object, so the pointer is good only while the item lives.
    const core::GUID* getId() override { return &id_; }
    core::wstring name() override { return name_; }

private:
    core::GUID id_;
    core::wstring name_;
};

class MainPart final : public core::Implements<ConfigurationMainStub> {
public:
    core::GUID role{};
    // Answers the address of the field, so a role assigned later is seen through a pointer handed
    // out earlier.
    const core::GUID* defaultRole() override { return &role; }
};

// One object is both the configuration root and a metadata object, so querying the root for
// IMDObject leads back to it.
class Configuration final : public core::Implements<ConfigurationStub, MDObjectStub<IMDObject>> {
public:
    std::vector<core::InterfacePtr<IMDObject>> roles;
    std::vector<core::InterfacePtr<IMDObject>> filters;
    // Only roles and filter criteria have lists. For another class the null becomes a count of 0
    // in childCount and a null child in child.
    std::vector<core::InterfacePtr<IMDObject>>* childrenOf(const core::GUID& classId) {
        if (classId == CLSID_MDRole) return &roles;
        if (classId == CLSID_MDFilterCriterion) return &filters;
        return nullptr;
    }
    core::InterfacePtr<MainPart> main{new MainPart()};
    core::InterfacePtr<IRightsCatalogue> rights;
    const core::GUID* getId() override { return &configuration_id; }
    core::GUID id() { return configuration_id; }
    int32_t childCount(const core::GUID& classId) override {
        auto* list = childrenOf(classId);
        return list != nullptr ? static_cast<int32_t>(list->size()) : 0;
    }
    IMDObject* child(const core::GUID& classId, int32_t position) override {
        auto* list = childrenOf(classId);
        // The sign is checked before the cast to size_t, where -1 would turn into a huge index.
        // The pointer returned is bare: the list keeps the child alive.
        if (list == nullptr || position < 0 || position >= static_cast<int32_t>(list->size())) return nullptr;
        return (*list)[static_cast<size_t>(position)].get();
    }
    IMDObject* findPart(const core::GUID& classId) override {
        return classId == CLSID_MDMainPart
                   ? reinterpret_cast<IMDObject*>(static_cast<IConfigurationMainObject*>(main.get()))
                   : nullptr;
    }
    IRightsCatalogue* rightsTable() override { return rights.get(); }
};

class Storage final : public core::Implements<ConfigStorageStub> {
public:
    // Empty until a test assigns it, and metadata() answers null until then.
    core::InterfacePtr<IConfiguration> root;
    core::InterfacePtr<IConfiguration> metadata() override { return root; }
};

// A metadata object as scripts hold it.
class ScriptMDObject final : public core::Implements<IMDScriptObject> {
public:
    core::InterfacePtr<IMDObject> object;
    // Holds its own reference to the object, which keeps the bare pointer from boundObject valid;
    // the first argument is ignored.
    void bind(core::IUnknown*, IMDObject* o) override { object = core::InterfacePtr<IMDObject>(o); }
    IMDObject* boundObject() override { return object.get(); }
};

// One writeEvent call. Texts are kept as UTF-8 so that tests can compare them with ordinary string
// literals.
struct LoggedEvent {
    std::string event;
    int level;
    std::string comment;
    core::GUID metadata;
    core::Value data;
    std::string presentation;
};

class RecordingEventLog final : public core::Implements<IEventLog> {
public:
    std::vector<LoggedEvent> events;
    void writeEvent(const EventLogEventId& event, const core::wstring& comment, const core::GUID& metadata,
                    const core::Value& data, const core::wstring& presentation) override {
        events.push_back({core::to_utf8(event.id), event.level, core::to_utf8(comment), metadata, data,
                          core::to_utf8(presentation)});
    }
    // Reading finds nothing, even after writes: what was written is seen through `events` alone.
    uint64_t readForward(uint64_t, unsigned, const EventLogFilter&, std::vector<EventLogRecord>&) override { return 0; }
    uint64_t readBackward(uint64_t, unsigned, const EventLogFilter&, std::vector<EventLogRecord>&) override {
        return 0;
    }
    void getDictionaryLists(std::set<core::GUID>&, std::set<core::wstring>&, std::set<core::wstring>&,
                            std::set<core::wstring>&, std::set<core::GUID>&) override {}
    void reduce(int, const core::Date&, core::IFile*) override {}
    void extract(const EventLogFilter&, core::IFile*) override {}
};

class ScriptInfoBase final : public InfoBaseStandIn {
public:
    core::InterfacePtr<TransactionsDataBase> db{new TransactionsDataBase()};
    core::InterfacePtr<DepthObject> depth{new DepthObject()};
    core::InterfacePtr<Storage> storage{new Storage()};
    core::InterfacePtr<RecordingEventLog> log{new RecordingEventLog()};
    // While empty, currentUser answers false and leaves its output untouched.
    std::optional<InfoBaseUser> user;
    std::vector<std::pair<core::GUID, core::GUID>> rightQueries;  // (object, right)
    bool grant = true;
    std::function<bool(const core::GUID& object, const core::GUID& right)> rightRule;  // else `grant`
    std::vector<int32_t> modeSwitches;
    std::function<void(int32_t)> onModeSwitch;
    core::wstring languageCode = u"ru";
    core::InterfacePtr<IObjectManager> model;
    core::InterfacePtr<IObjectManager> objectManager() override { return model; }

    // The mode is recorded before the hook runs, so a switch that the hook refuses by throwing is
    // still listed. The database's lockMode doesn't follow: openMode keeps answering the old value
    // unless the test or the hook changes it.
    void openDatabase(int32_t mode) override {
        modeSwitches.push_back(mode);
        if (onModeSwitch) onModeSwitch(mode);
    }
    void closeDatabase() override {}
    // The same component every time, whether or not openDatabase or closeDatabase was called.
    core::InterfacePtr<IDataBase> database() override { return core::InterfacePtr<IDataBase>(db.get()); }
    core::InterfacePtr<IObjectNumbers> objectNumbers() override { return nullptr; }
    // The depth object serves as the application module, so code that asks the module for its
    // transaction depth gets DepthObject::depth.
    core::InterfacePtr<core::IUnknown> module() const override {
        return core::InterfacePtr<core::IUnknown>(depth.get());
    }
    core::InterfacePtr<IConfigStorage> configStorage() const override {
        return core::InterfacePtr<IConfigStorage>(storage.get());
    }
    core::InterfacePtr<IEventLog> eventLog() const override { return core::InterfacePtr<IEventLog>(log.get()); }
    bool currentUser(InfoBaseUser& out) const override {
        if (!user) return false;
        out = *user;
        return true;
    }
    // The query is recorded before it is answered, refused ones included. Once rightRule is set,
    // `grant` no longer counts: a rule that answers false refuses even with grant true.
    bool hasRight(const core::GUID& object, const core::GUID& right) override {
        rightQueries.emplace_back(object, right);
        return rightRule ? rightRule(object, right) : grant;
    }
    core::wstring userLanguageCode() override { return languageCode; }
};

}  // namespace korvane::testing
