// The data-source interfaces through which host lists show and edit a collection's lines.
#pragma once

#include <cstdint>

#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {

class GenericValue;
class Value;

// A line of a data source, by identity only (no operations).
class IK5Bookmark : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{379295BF-7FC0-4B26-9B8B-B14505719EDC}");
};

struct LineInfo {
    int32_t index = -1;  // position among the lines, -1 when the bookmark has no line
    int32_t level = 0;   // 0 in flat sources
    int32_t flags = 0;
    InterfacePtr<IK5Bookmark> parent;    // null in flat sources
    InterfacePtr<IK5Bookmark> bookmark;  // the line's own bookmark, as the caller gave it
};

// The description of a column as data sources give it.
struct ColumnInfo {
    wstring name0;
    wstring name1;
    wstring title;
    int32_t width = 0;
    TypeDomainPattern type;
    uint8_t flag = 0;
};

enum class LinkType : int32_t { Parent = 0, First = 1, Last = 2, Previous = 3, Next = 4, Same = 5 };

class IK5DataSource : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{8E7D2FE9-E045-4032-8CF3-3AAC9071AD01}");
    virtual int32_t getSourceType() = 0;                                                  // slot 3
    virtual bool getLineInfo(IK5Bookmark* line, LineInfo& out) = 0;                       // slot 4
    virtual bool getCellValue(IK5Bookmark* line, int32_t column, GenericValue& out) = 0;  // slot 5
    // Null when there is no such line (First/Last work without a bookmark).
    virtual InterfacePtr<IK5Bookmark> getLinkedBookmark(IK5Bookmark* line, LinkType link) = 0;  // slot 6
    // Whether the source took the page size (most sources have no pages and answer false).
    virtual bool setPageSize(int32_t lines) = 0;  // slot 7
};

// Editing: a line being edited keeps its former cells until it is finished or cancelled.
class IK5DataSourceEdit : public IK5DataSource {
public:
    static constexpr GUID iid = make_guid("{798E8DDE-2ECC-451A-8EF3-33F22CE4E868}");
    // A new line before `before` (null: at the end); null when refused.
    virtual InterfacePtr<IK5Bookmark> addLine(IK5Bookmark* before) = 0;  // slot 8
    virtual bool startEditLine(IK5Bookmark* line) = 0;                   // slot 9
    // The bookmark of the finished line (null when the line is refused).
    virtual InterfacePtr<IK5Bookmark> finishEditLine(IK5Bookmark* line) = 0;                      // slot 10
    virtual bool cancelEditLine(IK5Bookmark* line) = 0;                                           // slot 11
    virtual bool deleteLine(IK5Bookmark* line) = 0;                                               // slot 12
    virtual bool setCellValue(IK5Bookmark* line, int32_t column, const GenericValue& value) = 0;  // slot 13
};

class IK5ScrollInfo : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{8DEA7B8B-8C64-4E2C-8F79-EBA4E478C40C}");
    // The number of lines, as seen from the line `line` (a source may answer only for its lines).
    virtual int32_t getApproxLinesCnt(IK5Bookmark* line) = 0;                                      // slot 3
    virtual InterfacePtr<IK5Bookmark> getLineByScrollPos(double position, IK5Bookmark* line) = 0;  // slot 4: 0..1
    virtual double getScrollPos(IK5Bookmark* line, IK5Bookmark* top) = 0;                          // slot 5
};

class IK5RangeDataSource : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{458929A9-BEDD-48DB-98D3-7AE6A0A21DCE}");
    // The first and last line of the source.
    virtual bool getBookmarkRange(InterfacePtr<IK5Bookmark>& first, InterfacePtr<IK5Bookmark>& last) = 0;  // slot 3
};

class IK5DSColumnInfo : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{537EDCA2-E9ED-4595-AB03-A677AE55578D}");
    virtual int32_t getColumnCount() = 0;                         // slot 3
    virtual int32_t getColumnId(int32_t index) = 0;               // slot 4: -1 out of range
    virtual bool getColumnInfo(int32_t id, ColumnInfo& out) = 0;  // slot 5
};

// Lines by value: how a host list finds the line of a chosen value and reads a line back. Each
// operation returns its first argument. The value list answers it (lines are its items); lists
// that show a value list forward it.
class IK5LineValues : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{F4B97679-43E0-4789-9B63-8313B6077CED}");
    // slot 3: the first line holding the value; null when none does.
    virtual InterfacePtr<IK5Bookmark>& lineOfValue(InterfacePtr<IK5Bookmark>& out, const Value& value) = 0;
    // slot 4: the line's value; Undefined for a bookmark that is no line of this source.
    virtual Value& lineValue(Value& out, IK5Bookmark* line) = 0;
    // slot 5: the line's presentation (its text, else its value's); empty for no line.
    virtual wstring& linePresentation(wstring& out, IK5Bookmark* line) = 0;
};

}  // namespace core
