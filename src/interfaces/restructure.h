// The restructuring of an infobase between schema generations: the driver (IRestructurer), the
// services it offers its participants (IRestructureContext), the participants and the collectors
// of indexed attributes it drives (the table providers are those of table_source.h), the writer of "CREATE NEW
// GENERATION" definitions (IGenerationWriter), and the records these exchange.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "interfaces/infobase.h"
#include "interfaces/md_object.h"
#include "interfaces/record_set.h"
#include "interfaces/table_source.h"
#include "platform/core/guid.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class LiteralFormatter;
class IGenerationWriter;

// One entry of the restructuring log. Kinds with a rule of their own: 1 a report on an object,
// 4 an error (stops the restructuring), 8 a repeatable notice.
struct RestructureMessage {
    int32_t kind = 0;
    core::wstring text;
    core::wstring detail;
};

inline constexpr int32_t restructure_report = 1;
inline constexpr int32_t restructure_error = 4;
inline constexpr int32_t restructure_notice = 8;

// The storage form of a field's type laid out against a storage model.
struct FieldTypeLayout {
    uint8_t boolean = 0;
    uint8_t numeric = 0;
    uint8_t date = 0;
    uint8_t string = 0;
    int32_t digits = 0;
    int32_t scale = 0;
    uint32_t dateParts = 0;  // bit value 1 the date part, 2 the time part
    int32_t length = 0;      // 0: unlimited
    uint8_t variable = 0;
    std::vector<core::GUID> referenceTypes;
    uint8_t singleReference = 0;
    uint8_t anyReference = 0;
    uint8_t composite = 0;
    uint8_t binary = 0;

    bool hasPrimitive() const { return boolean || numeric || date || string; }
};

// The outcome of comparing one field of the new configuration with its old counterpart.
struct FieldComparison {
    uint8_t changed = 0;
    uint8_t isNew = 0;
    FieldTypeLayout layout;
};

// A type that stands for a set of other types (expanded when a type is laid out).
using CompositeTypeEntry = ITableSourceProvider::CompositeType;

struct GuidHash {
    size_t operator()(const core::GUID& id) const;  // the first 32-bit word
};
using GuidSet = std::unordered_set<core::GUID, GuidHash>;

// Adds the ids of attributes whose fields need an index; also the category of collector classes.
class IIndexedAttributeCollector : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DA5F0500-1E7D-449D-ACD6-13A48F493A15}");
    virtual void collect(IMDObject* configuration, GuidSet& ids) = 0;  // slot 3
};

class IRestructureContext : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DD63B26F-DEDF-46F0-864A-1DCBFA783D00}");
    virtual IInfoBase* infobase() = 0;                                              // slot 3
    virtual core::wstring& fieldTypeText(core::wstring& out, IMDObject* item) = 0;  // slot 4: returns out
    virtual void dropNewGenerationTable(const core::wstring& tableName) = 0;        // slot 5
    virtual bool checkInterrupted() = 0;                                            // slot 6
    virtual void addMessage(const RestructureMessage& message) = 0;                 // slot 7
    virtual void reportObject(int32_t kind, IMDObject* object) = 0;                 // slot 8
    virtual int32_t writeAttributeFields(IMDObject* object, const core::GUID& classId,
                                         IGenerationWriter* writer) = 0;  // slot 9
    virtual int32_t writeTabularParts(IMDObject* object, const core::GUID& classId,
                                      IGenerationWriter* writer) = 0;  // slot 10
    virtual bool compareField(IMDObject* newItem, IMDObject* oldItem, FieldComparison* out) = 0;
    // slot 12: out[i][j] for child i of the class and its attribute j.
    virtual bool compareChildren(IMDObject* newObject, IMDObject* oldObject, const core::GUID& classId,
                                 std::vector<std::vector<FieldComparison>>& out) = 0;
    virtual void writeDefaultValue(IMDObject* item, IRecordWriter* writer,
                                   const FieldComparison& comparison) = 0;                // slot 13
    virtual void appendDefaultLiteral(IMDObject* item, LiteralFormatter& formatter) = 0;  // 14
    virtual void convertValue(IMDObject* item, IRecordReader* reader, int32_t column, IRecordWriter* writer,
                              const FieldComparison& comparison) = 0;  // 15
    virtual void convertTabularRows(IMDObject* newPart, IMDObject* oldPart, IRecordReader* ownerRow, int32_t column,
                                    IRecordWriter* newOwnerRow,
                                    const std::vector<FieldComparison>& comparisons) = 0;     // 16
    virtual bool isIndexedAttribute(IMDObject* attribute) = 0;                                // slot 17
    virtual core::GUID& typeIdForNumber(core::GUID& out, uint32_t number) = 0;                // slot 18
    virtual uint32_t numberForTypeId(const core::GUID& id) = 0;                               // slot 19
    virtual core::wstring& tableNameForTypeId(core::wstring& out, const core::GUID& id) = 0;  // 20
    virtual bool valuesEqual(IRecordReader* a, int32_t columnA, IRecordReader* b,
                             int32_t columnB) = 0;  // slot 21
};

// A restructuring participant; its interface id is also the category of participant classes.
class IRestructureParticipant : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{46EA179D-AFFA-4045-BC07-4404E3A086C3}");
    virtual void attach(IMDObject* newConfiguration, IMDObject* oldConfiguration,
                        IRestructureContext* context) = 0;           // slot 3
    virtual void writeDefinitions(LiteralFormatter& formatter) = 0;  // slot 4
    virtual void afterCreate() = 0;                                  // slot 5
    virtual void beforeCommit(int32_t argument) = 0;                 // slot 6
};

class IRestructurer : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DC70F111-BAA1-4AD1-9FD0-A1713B5B4C39}");
    virtual void initialize(IMDObject* newConfiguration, IMDObject* oldConfiguration, IInfoBase* infobase,
                            int32_t language) = 0;                       // slot 3
    virtual bool restructure(std::vector<RestructureMessage>& log) = 0;  // slot 4
    virtual bool commit(int32_t argument) = 0;                           // slot 5
    virtual bool finish(uint8_t committed) = 0;                          // slot 6
    virtual bool removeOldGeneration() = 0;                              // slot 7
};

inline constexpr core::GUID CLSID_Restructurer = core::make_guid("{06207ED8-F6AA-4D3A-877C-670B20F249C8}");

// Writes the table definitions of a "CREATE NEW GENERATION" statement into its formatter's text.
class IGenerationWriter : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B62ED147-C525-41CC-9555-7711665510F4}");
    virtual LiteralFormatter& formatter() = 0;  // slot 3
    virtual void begin() = 0;                   // slot 4
    virtual void end() = 0;                     // slot 5
    virtual void beginTable(const core::wstring& name, int32_t number, bool withNumber,
                            const core::wstring& comment) = 0;  // slot 6
    virtual void endTable(const core::wstring& comment) = 0;    // slot 7
    virtual void refField(const core::wstring& name, const core::wstring& table, bool self,
                          const core::wstring& comment) = 0;  // slot 8
    virtual void versionField() = 0;                          // slot 9
    virtual void field(const core::wstring& name, const core::wstring& typeText,
                       const core::wstring& comment) = 0;  // slot 10
    virtual void index(const core::wstring& name, const core::wstring& fields, bool unique,
                       const core::wstring& comment) = 0;  // slot 11
};

inline constexpr core::GUID CLSID_GenerationWriter = core::make_guid("{0B7A6DC6-D916-4EBF-8FB4-77842F6C5B6A}");

}  // namespace korvane
