// The faces of a query result that other components use: the column description record,
// IQueryResultData (choosing selections and unloading), IQueryResultSource (what selections,
// searches and unloading read), IResultRowLocator, and the two faces of a result grouping.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/guid.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {

// The class ids of a result's objects and of its four script types.
inline constexpr core::GUID CLSID_QueryResultData = core::make_guid("{3438C6C9-AB52-42E5-9D93-B51A60476F98}");
inline constexpr core::GUID CLSID_QueryResultType = core::make_guid("{0F725605-EA6E-420C-8968-A82DBFCD51CD}");
inline constexpr core::GUID CLSID_QueryResultColumn = core::make_guid("{F37A830A-59E5-475B-8710-7BAE991688D5}");
inline constexpr core::GUID CLSID_QueryResultColumnType = core::make_guid("{9A0CFB52-E77C-49FA-ACDF-226348DB7FEF}");
inline constexpr core::GUID CLSID_QueryResultColumns = core::make_guid("{6CA1CE2A-7A54-4991-9162-E222BC98DF81}");
inline constexpr core::GUID CLSID_QueryResultColumnsType = core::make_guid("{431F9E28-40CB-4E59-BFA8-3E6A38A52934}");
inline constexpr core::GUID CLSID_QueryResultSelection = core::make_guid("{5F76B514-0EA4-4B59-9D7C-2096CD2C61CC}");
inline constexpr core::GUID CLSID_QueryResultSelectionType = core::make_guid("{ED7A9BB8-F9E7-4C56-A8C6-D4523BDEC998}");

class IRecordReader;
class IResultSelection;  // a selection over a result (interfaces/result_selection.h)
class ISelectionTotals;  // the totals face of a selection (interfaces/result_selection.h)

// What a consumer that builds tables learns of one column of a result.
struct ResultColumnDescription {
    enum Kind : int32_t { detail_column = 0, grouping_column = 1, totals_column = 2 };
    enum PairRole : int32_t { no_pair = 0, first_of_pair = 1, second_of_pair = 2, pair_in_memory = 4 };

    core::wstring name;
    core::wstring title;
    core::wstring tooltip;
    int32_t width = 0;
    core::TypeDomainPattern valueType;
    int32_t kind = detail_column;
    int32_t pairRole = no_pair;
};

// The codes of the grouping lists of a choice: a grouping number (0 and up) or one of these.
enum GroupingListCode : int32_t {
    grouping_all_values = -1,      // "ALL" / "ВСЕ" in the group values
    grouping_no_value = -2,        // an empty group values item
    grouping_detail_records = -3,  // an empty last groupings item
};

// One grouping of a result: what a selection, a search or an unloading reads of it.
class IResultGrouping : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{F318C761-E9DF-49A8-BD90-25A3DEB91D69}");
    virtual int32_t groupingKey() = 0;                                              // slot 3
    virtual void columnInfo(ResultColumnDescription& out) = 0;                      // slot 4
    virtual int32_t descriptionWord() = 0;                                          // slot 5
    virtual int32_t extraColumnCount() = 0;                                         // slot 6
    virtual int32_t extraColumnIndex(int32_t index) = 0;                            // slot 7
    virtual void extraColumnInfo(int32_t index, ResultColumnDescription& out) = 0;  // slot 8
    // slot 9: the row handles under a handle (null: the top rows).
    virtual void childHandles(core::IUnknown* handle, std::vector<core::InterfacePtr<core::IUnknown>>& out) = 0;
    virtual core::InterfacePtr<core::IUnknown> keyValues(core::IUnknown* handle) = 0;              // slot 10
    virtual core::InterfacePtr<core::IUnknown> handleByKey(core::IUnknown* keyValues) = 0;         // slot 11
    virtual bool valueAtHandle(core::IUnknown* handle, core::Value& out) = 0;                      // slot 12
    virtual bool sameFieldValueAtHandle(core::IUnknown* handle, core::Value& out) = 0;             // slot 13
    virtual bool extraValueAtHandle(core::IUnknown* handle, int32_t index, core::Value& out) = 0;  // slot 14
    virtual core::IUnknown* reserved15() = 0;                                                      // slot 15: null
    virtual int32_t reserved16() = 0;                                                              // slot 16: -100
    virtual void reserved17(core::IUnknown** out) = 0;  // slot 17: clears out
    // slot 18: 1 without HIERARCHY, 2 HIERARCHY keeping detail records, 3 HIERARCHY ONLY.
    virtual int32_t hierarchyKind() = 0;
};

// The description of a grouping as a whole.
struct GroupingDescription {
    core::wstring name;
    core::wstring title;
    core::wstring tooltip;
    core::TypeDomainPattern valueType;
    int32_t descriptionWord = 0;
    bool overall = false;
};

class IGroupingDescription : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{34C2DA43-9366-4615-8688-756AAF0D3079}");
    virtual void describe(GroupingDescription& out) = 0;  // slot 3
};

// The result of a run as the choosing and unloading of selections see it.
class IQueryResultData : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4C3E197D-1739-49A9-8A09-E816ADBF62AC}");
    // slot 3: a value table (iteration 0) or a value tree of the result.
    virtual void unload(core::InterfacePtr<core::IUnknown>& out, int32_t iteration) = 0;
    // slot 4: a selection over the result; the codes are those of GroupingListCode.
    virtual void choose(core::InterfacePtr<IResultSelection>& out, int32_t iteration,
                        const std::vector<int32_t>& groupingCodes, const std::vector<int32_t>& valueCodes) = 0;
    // slot 5: the two lists given as texts (group values null when not given).
    virtual void chooseByNames(core::InterfacePtr<IResultSelection>& out, int32_t iteration,
                               const core::wstring& groupings, const core::wstring* groupValues) = 0;
    virtual void chooseAll(core::InterfacePtr<IResultSelection>& out, int32_t iteration) = 0;  // slot 6
    virtual int32_t groupingCount() = 0;                                                       // slot 7
    virtual core::InterfacePtr<IGroupingDescription> groupingAt(int32_t index) = 0;            // slot 8
    virtual int32_t columnCount() = 0;                                                         // slot 9
    virtual int32_t columnIndex(int32_t index) = 0;                                            // slot 10
    // slot 11: false past the visible columns; the kind is left as it is.
    virtual bool columnInfo(int32_t index, ResultColumnDescription& out) = 0;
};

// The result as its selections, searches and unloading read it.
class IQueryResultSource : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A6D97CC4-EADD-4FC9-8AE1-3B4A570FD34F}");
    // slot 3: a selection by groups below `parent` (an IResultSelection) at the row handle.
    virtual void createSelection(core::InterfacePtr<ISelectionTotals>& out, core::IUnknown* parent,
                                 core::IUnknown* rowHandle, int32_t groupingCode, int32_t valueCode) = 0;
    virtual bool hasNoGroupings() = 0;               // slot 4
    virtual int32_t columnCount() = 0;               // slot 5
    virtual int32_t columnIndex(int32_t index) = 0;  // slot 6
    // slot 7: kind 0; nothing happens past the visible columns.
    virtual void columnInfo(int32_t index, ResultColumnDescription& out) = 0;
    virtual int32_t groupingCount() = 0;                                        // slot 8
    virtual int32_t groupingIndex(int32_t index) = 0;                           // slot 9
    virtual core::InterfacePtr<IResultGrouping> groupingAt(int32_t index) = 0;  // slot 10
    // slot 11: null for a dotted name or when no grouping bears the name.
    virtual core::InterfacePtr<IResultGrouping> groupingByName(const core::wstring& name) = 0;
    virtual int32_t pairWord() = 0;                                                  // slot 12
    virtual int32_t totalsColumnIndex(int32_t index) = 0;                            // slot 13
    virtual void totalsColumnInfo(int32_t index, ResultColumnDescription& out) = 0;  // slot 14
    virtual void reserved15(int32_t first, int32_t second) = 0;                      // slot 15: nothing
    virtual bool overallTotal(int32_t index, core::Value& out) = 0;                  // slot 16
    virtual bool reserved17(int32_t argument) = 0;                                   // slot 17: false
    virtual bool reserved18(int32_t argument) = 0;                                   // slot 18: false
    virtual void reserved19(int32_t argument) = 0;                                   // slot 19: nothing
    virtual void reserved20(int32_t argument) = 0;                                   // slot 20: nothing
    virtual void reserved21() = 0;                                                   // slot 21: nothing
};

// The face by which a result's columns collection recognises one of its column values.
class IQueryResultColumnRef : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4A43BF8F-A667-479F-B2D5-18CD6B989F7E}");
    virtual int32_t columnNumber() = 0;                           // slot 3
    virtual core::InterfacePtr<core::IUnknown> resultData() = 0;  // slot 4: null when unbound
};

// Finds the record set and row that hold the cells of a row of a result (not a component
// interface: reached through a pointer to it).
class IResultRowLocator {
public:
    virtual bool locateRow(int32_t rowToken, int32_t rowSetIndex, int32_t rowNumber, IRecordReader*& rowSet,
                           int32_t& outRowNumber, int32_t& outRowToken) = 0;

protected:
    ~IResultRowLocator() = default;
};

}  // namespace korvane
