// korvane::Restructurer: the restructuring driver. It drives the participants through a new
// generation (create, convert, commit or remove), keeps the storage models of the new and the old
// configuration and the message log, and offers the participants its shared services.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "interfaces/restructure.h"
#include "platform/core/object.h"
#include "schema/storage_model.h"

namespace korvane {

// Whether two ids hold the same bytes (the restructuring compares ids by their bytes).
inline bool same_guid_bytes(const core::GUID& a, const core::GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The value ids that an object present in both configurations lost.
struct RemovedValues {
    core::GUID tableId;
    std::vector<core::GUID> removedIds;
};

class Restructurer : public core::Implements<IRestructurer, IRestructureContext> {
public:
    static constexpr core::GUID clsid = CLSID_Restructurer;

    Restructurer();
    ~Restructurer() override;

    // IRestructurer
    void initialize(IMDObject* newConfiguration, IMDObject* oldConfiguration, IInfoBase* infobase,
                    int32_t language) override;
    bool restructure(std::vector<RestructureMessage>& log) override;
    bool commit(int32_t argument) override;
    bool finish(uint8_t committed) override;
    bool removeOldGeneration() override;

    // IRestructureContext
    IInfoBase* infobase() override { return infobase_; }
    core::wstring& fieldTypeText(core::wstring& out, IMDObject* item) override;
    void dropNewGenerationTable(const core::wstring& tableName) override;
    bool checkInterrupted() override;
    void addMessage(const RestructureMessage& message) override;
    void reportObject(int32_t kind, IMDObject* object) override;
    int32_t writeAttributeFields(IMDObject* object, const core::GUID& classId, IGenerationWriter* writer) override;
    int32_t writeTabularParts(IMDObject* object, const core::GUID& classId, IGenerationWriter* writer) override;
    bool compareField(IMDObject* newItem, IMDObject* oldItem, FieldComparison* out) override;
    bool compareChildren(IMDObject* newObject, IMDObject* oldObject, const core::GUID& classId,
                         std::vector<std::vector<FieldComparison>>& out) override;
    void writeDefaultValue(IMDObject* item, IRecordWriter* writer, const FieldComparison& comparison) override;
    void appendDefaultLiteral(IMDObject* item, LiteralFormatter& formatter) override;
    void convertValue(IMDObject* item, IRecordReader* reader, int32_t column, IRecordWriter* writer,
                      const FieldComparison& comparison) override;
    void convertTabularRows(IMDObject* newPart, IMDObject* oldPart, IRecordReader* ownerRow, int32_t column,
                            IRecordWriter* newOwnerRow, const std::vector<FieldComparison>& comparisons) override;
    bool isIndexedAttribute(IMDObject* attribute) override;
    core::GUID& typeIdForNumber(core::GUID& out, uint32_t number) override;
    uint32_t numberForTypeId(const core::GUID& id) override;
    core::wstring& tableNameForTypeId(core::wstring& out, const core::GUID& id) override;
    bool valuesEqual(IRecordReader* a, int32_t columnA, IRecordReader* b, int32_t columnB) override;

    // Read by tests and participants of this module.
    const std::vector<RestructureMessage>& log() const { return log_; }
    const std::vector<RemovedValues>& removedValues() const { return removedValues_; }
    const StorageModel& newModel() const { return newModel_; }
    const StorageModel& oldModel() const { return oldModel_; }

protected:
    void finalRelease() override;

private:
    IDataBase* requireDatabase();
    core::InterfacePtr<IRecordReader> run(const core::wstring& text);
    void runDiscard(const core::wstring& text) { run(text); }
    void commitGeneration();
    void rebuildRemovedValues();
    bool restructureSteps();
    const std::vector<uint8_t>& defaultBinaryValue();
    int32_t attributePosition(IMDObject* part, const core::GUID& id);
    // An error message that stops the restructuring (DBStruException).
    [[noreturn]] void stop(const core::wstring& text);
    // The item's full name in the driver's language (its own name where the navigation service is
    // missing or gives none).
    core::wstring presentationOf(IMDObject* item);
    core::InterfacePtr<IMDObject> newConfiguration_;
    core::InterfacePtr<IMDObject> oldConfiguration_;
    int32_t language_ = 0;
    IInfoBase* infobase_ = nullptr;  // not counted: the infobase outlives its restructuring
    std::vector<core::InterfacePtr<IRestructureParticipant>> participants_;
    std::vector<RestructureMessage> log_;
    StorageModel newModel_;
    StorageModel oldModel_;
    std::vector<RemovedValues> removedValues_;
    std::vector<uint8_t> defaultBinaryValue_;
};

}  // namespace korvane
