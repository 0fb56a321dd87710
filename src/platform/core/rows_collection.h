// The rows collection of a value table, and the iterator over a script object's properties.
#pragma once

#include <cstdint>

#include "platform/core/collection_interfaces.h"
#include "platform/core/icontext.h"

namespace core {

class IValueTableBaseRO;

inline constexpr GUID CLSID_RowsCollection = make_guid("{ADD80403-975E-4627-B0A3-253EFD91EBDB}");

// Initialises a rows collection: the rows of `table` under `line` (null: the first level, the
// whole flat table; a row: its own rows, which a flat table's rows do not have); `columnId` -1.
// The collection then answers IValueIterator (restarted by reset; refusing to go on after rows
// were added, removed or moved) and IIndexedValues over those rows.
class IRowsCollectionInit : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{23B3F157-7E32-4870-85E4-23979F23A0D8}");
    virtual void init(IValueTableBaseRO* table, IUnknown* line, int32_t columnId) = 0;  // slot 3
};

HRESULT create_rows_collection_instance(IUnknown* outer, const GUID& riid, void** out);

// The platform's iterator over the properties of a script object: attached to an IContext, it
// answers IValueIterator with the value of each readable property in index order.
inline constexpr GUID CLSID_ContextIterator = make_guid("{B641F29B-C031-4375-9E66-FED5FB51D593}");
class IContextIteratorAttach : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{5D88288A-1493-415D-9E96-77940D038FAE}");
    virtual void attach(IContext* context) = 0;  // slot 3
};

HRESULT create_context_iterator_instance(IUnknown* outer, const GUID& riid, void** out);

}  // namespace core
