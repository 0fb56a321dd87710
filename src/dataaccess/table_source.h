// korvane::TableSource: the descriptor of a table kept in the database, with its physical name and
// the holders that the metadata class fills (its IObjectClass among them).
#pragma once

#include "dataaccess/table_core.h"
#include "platform/core/object.h"

namespace korvane {

class ObjectClassHolder;
class TableSourceExtra;

class TableSource final : public core::Implements<ITableNames, ITableSourceSetup> {
public:
    TableSource();
    ~TableSource() override;

    // ITableSourceSetup
    void setup(const TableSetup& table, const core::wstring& physicalName, const core::GUID& metadataId) override;
    void setObjectClass(const core::GUID (&ids)[4], IColumn* keyColumn, core::IUnknown* second,
                        core::IUnknown* presentationHolder) override;
    void setLinks(const UnknownList& items, core::IUnknown* first, core::IUnknown* second) override;
    void setParts(core::IUnknown* object, const UnknownList& items, int32_t value) override;
    void setItems(const UnknownList& items) override;
    void setIds(const std::vector<core::GUID>& ids) override;

    // ITableSource
    core::wstring name(int32_t i) override { return core_.name(i); }
    void presentation(core::wstring& out, int32_t lang) override { core_.presentation(out, lang); }
    core::IUnknown* owner() override { return core_.owner(); }
    int32_t kind() override { return core_.kind(); }
    const ColumnList& columns() override { return core_.columns(); }
    IColumn* columnByName(core::wstring_view name) override { return core_.columnByName(name); }
    IColumn* columnById(const core::CompositeID& id) override { return core_.columnById(id); }
    const UnknownList& extra() override { return core_.extra(); }
    // ITableNames: the stored name, or the registry's name for the metadata id and the purpose.
    void physicalName(core::wstring& out, IObjectNumbers* registry) override;

protected:
    // A query for a holder's interface answers the holder (and fails while there is none).
    void* findInterface(const core::GUID& riid) override;

private:
    TableCore core_;
    core::wstring physicalName_;
    core::GUID metadataId_;
    core::InterfacePtr<IObjectClass> objectClass_;
    core::InterfacePtr<ITableLinks> links_;
    core::InterfacePtr<ITableParts> parts_;
    core::InterfacePtr<ITableItems> items_;
    core::InterfacePtr<ITableIds> ids_;
};

}  // namespace korvane
