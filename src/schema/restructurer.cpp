// The restructuring driver: initialize, restructure, commit, finish, the message log, the
// interruption check and the generation statements with their definitions.
#include "schema/restructurer.h"

#include <algorithm>
#include <cstring>

#include "globalctx/literal_formatter.h"
#include "globalctx/service_accessors.h"
#include "platform/core/exception.h"
#include "platform/core/scom_process.h"
#include "platform/core/thread.h"
#include "platform/core/thread_death.h"
#include "schema/db_stru_exception.h"

namespace korvane {

namespace {
// A run of kind-8 messages holds at most this many of one text.
constexpr int32_t max_repeated_notices = 50;
constexpr unsigned msg_interrupted = 5051;
constexpr unsigned msg_report_first = 301;  // 301, 302, 303 for report kinds 1, 2, 3

}  // namespace

Restructurer::Restructurer() = default;
Restructurer::~Restructurer() = default;

// Closes a database left open, which happens when finish was not reached. The infobase is held by
// an uncounted pointer, so it must still exist when the last reference to the driver goes.
void Restructurer::finalRelease() {
    if (infobase_ != nullptr && infobase_->database()) {
        try {
            infobase_->closeDatabase();
        } catch (...) {
            // The object goes either way; a failing close must not escape a release.
        }
    }
    // The participants were attached with plain pointers to both configurations, so they are let
    // go while the driver still holds those.
    participants_.clear();
    newConfiguration_ = nullptr;
    oldConfiguration_ = nullptr;
}

// Prepares the driver but opens no database and builds no model; restructure does both. A second
// call replaces the participants of the first. Without a current process the driver has no
// participants, so its later loops over them do nothing.
void Restructurer::initialize(IMDObject* newConfiguration, IMDObject* oldConfiguration, IInfoBase* infobase,
                              int32_t language) {
    newConfiguration_ = core::InterfacePtr<IMDObject>(newConfiguration);
    oldConfiguration_ = core::InterfacePtr<IMDObject>(oldConfiguration);
    infobase_ = infobase;
    language_ = language;
    participants_.clear();
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return;
    for (const core::GUID& classId : process->classesOfCategory(IRestructureParticipant::iid)) {
        core::InterfacePtr<IRestructureParticipant> participant;
        process->createObject(classId, nullptr, IRestructureParticipant::iid, participant.putVoid());
        // A class that does not yield the participant interface is left out. The order of this
        // loop is the order in which participants are called in every later phase.
        if (!participant) continue;
        participant->attach(newConfiguration, oldConfiguration, this);
        participants_.push_back(participant);
    }
}

IDataBase* Restructurer::requireDatabase() {
    if (infobase_ == nullptr) throw core::Exception(u"the restructuring has no infobase");
    auto database = infobase_->database();
    if (!database) throw core::Exception(u"the infobase has no open database component");
    return database.get();  // the infobase keeps it while it is open
}

core::InterfacePtr<IRecordReader> Restructurer::run(const core::wstring& text) {
    auto database = infobase_ != nullptr ? infobase_->database() : nullptr;
    // Called for its exception, which tells a missing infobase from a database that is not open.
    if (!database) requireDatabase();
    core::InterfacePtr<IRecordReader> result;
    database->executeString(result, text);
    return result;
}

// Pairs the tables of the two models by object id and records the value ids found only in the old
// one. With old values A, B, C and new values A, C the entry holds B. A table without a
// counterpart, or one that lost nothing, gets no entry. Both models must be built first.
void Restructurer::rebuildRemovedValues() {
    removedValues_.clear();
    std::vector<core::GUID> before, after;
    for (const auto& fresh : newModel_.tables) {
        if (!table_value_ids(fresh.get(), after)) continue;
        const core::GUID id = table_object_id(fresh.get());
        auto counterpart = std::find_if(oldModel_.tables.begin(), oldModel_.tables.end(),
                                        [&](const auto& t) { return same_guid_bytes(table_object_id(t.get()), id); });
        if (counterpart == oldModel_.tables.end()) continue;
        table_value_ids(counterpart->get(), before);
        RemovedValues entry{id, {}};
        for (const core::GUID& value : before)
            if (std::none_of(after.begin(), after.end(),
                             [&](const core::GUID& v) { return same_guid_bytes(v, value); }))
                entry.removedIds.push_back(value);
        if (!entry.removedIds.empty()) removedValues_.push_back(std::move(entry));
    }
}

// The order counts: the schema is read after the switch to the new generation, and the object
// numbers are purged against that schema before the commit statement ends the sequence. An
// infobase without object numbers skips only the purge.
void Restructurer::commitGeneration() {
    runDiscard(u"SET GENERATION NEW;");
    core::InterfacePtr<IDBSchema> schema;
    requireDatabase()->currentSchema(schema);
    if (auto numbers = infobase_->objectNumbers()) numbers->purge(schema.get());
    runDiscard(u"COMMIT NEW GENERATION");
}

// Runs the phases in order: collect definitions, create the new generation, resolve numbers, let
// the participants work, commit. An error logged through addMessage arrives here as
// DBStruException and becomes false, with its message already in the log.
bool Restructurer::restructureSteps() {
    try {
        LiteralFormatter definitions;
        for (const auto& participant : participants_) participant->writeDefinitions(definitions);
        // Without definitions no statement is sent, yet the participants still get afterCreate and
        // may log messages that lead to a commit.
        if (!definitions.text().empty()) {
            LiteralFormatter statement;
            statement.appendText(u"CREATE NEW GENERATION\n(");
            statement.appendText(definitions.text());
            statement.appendText(u"\n);");
            // appendText carried over only the characters of the definitions, so the parameters
            // gathered with them must be copied as well.
            statement.buffer().parameters = definitions.buffer().parameters;
            runDiscard(u"SET GENERATION NEW;");
            core::InterfacePtr<IRecordReader> ignored;
            requireDatabase()->executeStatement(ignored, statement.buffer());
        }
        // Done after the definitions are written and the create statement has run, so that
        // participants find the numbers resolved in afterCreate.
        newModel_.resolveNumbers(infobase_);
        oldModel_.resolveNumbers(infobase_);
        for (const auto& participant : participants_) participant->afterCreate();
        // An empty log means that no participant reported anything, and then nothing is committed.
        // commit and finish apply the same test.
        if (!log_.empty()) commitGeneration();
    } catch (const DBStruException&) {
        return false;
    }
    return true;
}

// Starts with an empty driver log and copies it to the caller whether the steps end in true or
// false. Without an infobase the caller's log is emptied and the result is false.
bool Restructurer::restructure(std::vector<RestructureMessage>& log) {
    log_.clear();
    if (infobase_ == nullptr) {
        log.clear();
        return false;
    }
    infobase_->openDatabase(0);
    auto generations = run(u"GET NGENERATIONS");
    int32_t count = 0;
    // The count is column 0 of the first row, so next must come before getInt32. No reader, no row
    // or no value leaves out the restore.
    if (generations && generations->next() && generations->getInt32(0, count) && count == 3) runDiscard(u"RESTORE");
    newModel_.build(newConfiguration_.get(), infobase_);
    oldModel_.build(oldConfiguration_.get(), infobase_);
    // Needs both models, and runs before the steps so that participants can already read the
    // removed values.
    rebuildRemovedValues();
    // An error of the database component or of a participant, or an interruption, passes
    // through; the caller's log is then left as it was (the driver's log keeps the messages).
    const bool result = restructureSteps();
    log = log_;
    return result;
}

// Repeats the number resolution and then gives each participant beforeCommit with the caller's
// argument. The log is not cleared here, so messages left by restructure still count. False means
// no infobase or an error logged on the way.
bool Restructurer::commit(int32_t argument) {
    if (infobase_ == nullptr) return false;
    infobase_->openDatabase(0);
    try {
        newModel_.resolveNumbers(infobase_);
        oldModel_.resolveNumbers(infobase_);
        for (const auto& participant : participants_) participant->beforeCommit(argument);
        // A single message is enough, whether it came from restructure or was added by
        // beforeCommit just now.
        if (!log_.empty()) commitGeneration();
    } catch (const DBStruException&) {
        return false;
    }
    return true;
}

// Removes the generation that lost: the old one when committed is nonzero, the new one when it is
// zero. With an empty log no generation is removed and the database is just closed. A database
// that is already closed counts as finished.
bool Restructurer::finish(uint8_t committed) {
    if (infobase_ == nullptr) return false;
    if (!infobase_->database()) return true;
    if (!log_.empty()) runDiscard(committed != 0 ? u"REMOVE OLD GENERATION;" : u"REMOVE NEW GENERATION;");
    infobase_->closeDatabase();
    return true;
}

// Does not look at the log, unlike finish, so it also works on a driver that has run no
// restructuring. Having no infobase counts as success here.
bool Restructurer::removeOldGeneration() {
    if (infobase_ == nullptr) return true;
    infobase_->openDatabase(0);
    runDiscard(u"REMOVE OLD GENERATION;");
    infobase_->closeDatabase();
    return true;
}

// ---- the log ------------------------------------------------------------------------------------

void Restructurer::addMessage(const RestructureMessage& message) {
    if (message.kind == restructure_notice) {
        int32_t sameText = 0;
        // Walks back from the newest message and stops at the first of another kind, so a report
        // or an error between notices starts a new run with a fresh count.
        for (auto it = log_.rbegin(); it != log_.rend() && it->kind == restructure_notice; ++it) {
            if (it->text != message.text) continue;
            if (it->detail == message.detail) return;  // a duplicate
            // With 49 earlier notices of this text the new one is stored as the fiftieth; with 50
            // it is dropped, even if its detail is new.
            if (++sameText >= max_repeated_notices) return;
        }
    }
    // Stored before the throw below, so that the log names the error that stopped the work.
    log_.push_back(message);
    if (message.kind != restructure_error) return;
    core::wstring text = message.text;
    if (!message.detail.empty()) text += u" (" + message.detail + u")";
    throw DBStruException(std::move(text));
}

// Returns false or throws, never true. The message goes straight into the log because addMessage
// would throw DBStruException for an error, which restructureSteps and commit turn into a plain
// false.
bool Restructurer::checkInterrupted() {
    if (!core::Thread::interrupted()) return false;
    log_.push_back({restructure_error, load_message(msg_interrupted), {}});
    throw core::ThreadDeath();
}

void Restructurer::reportObject(int32_t kind, IMDObject* object) {
    core::wstring text;
    // Kind 2 gives 301 + (2 - 1) = 302. A kind outside 1 to 3 loads no message, and the text then
    // begins with the colon.
    if (kind >= 1 && kind <= 3) text = load_message(msg_report_first + static_cast<unsigned>(kind - 1));
    addMessage({restructure_report, text + u": " + presentationOf(object), {}});
}

core::wstring Restructurer::presentationOf(IMDObject* item) {
    core::wstring name;
    if (item == nullptr) return name;
    if (auto navigator = get_metadata_service()) navigator->fullName(name, item, language_, true, "", false, false);
    // An item the navigation service cannot place keeps its own name.
    if (name.empty()) name = item->name();
    return name;
}

void Restructurer::stop(const core::wstring& text) {
    addMessage({restructure_error, text, {}});
    // Keeps the noreturn promise in a form the compiler can see, since addMessage itself is not
    // declared so.
    throw DBStruException(text);  // addMessage has thrown already
}

// ---- the generation statements ------------------------------------------------------------------

core::wstring& Restructurer::fieldTypeText(core::wstring& out, IMDObject* item) {
    // The type text comes from the new configuration's model. The result is a reference to the
    // caller's own string.
    return out = newModel_.typeText(newModel_.layout(md_type_of(item)));
}

void Restructurer::dropNewGenerationTable(const core::wstring& tableName) {
    runDiscard(u"DROP NEW GENERATION TABLE " + tableName + u";");
}

namespace {
// One id can carry several names, told apart by purpose: a tabular part asks for VT and LineNo, an
// attribute for Fld and ByField. Without a number registry the name is empty.
core::wstring registry_name(IObjectNumbers* numbers, const core::GUID& id, const core::wstring& purpose) {
    core::wstring name;
    if (numbers != nullptr) numbers->nameOf(name, id, purpose);
    return name;
}

core::wstring quoted(const core::wstring& text) { return u"\"" + text + u"\""; }
}  // namespace

// Writes the fields into the table the writer has open, so beginTable must come first. The result
// is the child count and includes children that were null and skipped.
int32_t Restructurer::writeAttributeFields(IMDObject* object, const core::GUID& classId, IGenerationWriter* writer) {
    auto numbers = infobase_ != nullptr ? infobase_->objectNumbers() : nullptr;
    const int32_t count = object->childCount(classId);
    for (int32_t i = 0; i < count; ++i) {
        core::InterfacePtr<IMDObject> attribute(object->child(classId, i));
        if (!attribute) continue;
        core::wstring type;
        fieldTypeText(type, attribute.get());
        writer->field(registry_name(numbers.get(), attribute->id(), u"Fld"), type,
                      u"Field  " + quoted(attribute->name()));
    }
    return count;
}

// Writes each part as a table of its own: the line number field, the attribute fields, then the
// indexes. The result counts null parts too.
int32_t Restructurer::writeTabularParts(IMDObject* object, const core::GUID& classId, IGenerationWriter* writer) {
    auto numbers = infobase_ != nullptr ? infobase_->objectNumbers() : nullptr;
    const int32_t count = object->childCount(classId);
    for (int32_t i = 0; i < count; ++i) {
        core::InterfacePtr<IMDObject> part(object->child(classId, i));
        if (!part) continue;
        const core::GUID partId = part->id();
        writer->beginTable(registry_name(numbers.get(), partId, u"VT"), 0, false,
                           u"Value table  " + quoted(part->name()));
        writer->field(registry_name(numbers.get(), partId, u"LineNo"), u"NUMERIC(5)", u"Line no");
        writeAttributeFields(part.get(), CLSID_MDAttribute, writer);
        const int32_t attributes = part->childCount(CLSID_MDAttribute);
        for (int32_t j = 0; j < attributes; ++j) {
            core::InterfacePtr<IMDObject> attribute(part->child(CLSID_MDAttribute, j));
            if (!attribute) continue;
            core::InterfacePtr<IAttributeObject> indexing;
            attribute->queryInterface(IAttributeObject::iid, indexing.putVoid());
            // Either source is enough for an index: the new model, or the attribute's own setting
            // of 1. An attribute without the IAttributeObject interface depends on the model
            // alone.
            if (!isIndexedAttribute(attribute.get()) && !(indexing && indexing->indexing() == 1)) continue;
            const core::GUID id = attribute->id();
            // The field is named by the same id and the same purpose as in writeAttributeFields,
            // so the index refers to the column written there.
            writer->index(registry_name(numbers.get(), id, u"ByField"), registry_name(numbers.get(), id, u"Fld"), false,
                          u"By field");
        }
        writer->endTable(u"End Value table " + quoted(part->name()));
    }
    return count;
}

// ---- the models ---------------------------------------------------------------------------------

bool Restructurer::isIndexedAttribute(IMDObject* attribute) {
    return attribute != nullptr && newModel_.isIndexedAttribute(attribute->id());
}

// This lookup and the two after it ask the new model only; the old configuration's numbers and
// table names are not consulted.
core::GUID& Restructurer::typeIdForNumber(core::GUID& out, uint32_t number) {
    out = newModel_.typeIdForNumber(number);
    return out;
}

uint32_t Restructurer::numberForTypeId(const core::GUID& id) { return newModel_.numberForTypeId(id); }

core::wstring& Restructurer::tableNameForTypeId(core::wstring& out, const core::GUID& id) {
    out = newModel_.tableNameForTypeId(id);
    return out;
}

}  // namespace korvane
