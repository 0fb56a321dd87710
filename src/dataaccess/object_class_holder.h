// korvane::ObjectClassHolder: the IObjectClass of a table source: the ids of the class's metadata
// object and of its reference and stored-object classes, its key column and its presentation. It
// answers the interfaces of its table source too (ITableNames among them), so that the object a
// directory gives by table number leads to the table.
#pragma once

#include "interfaces/table_source.h"
#include "platform/core/object.h"

namespace korvane {

class ObjectClassHolder final : public core::Implements<IObjectClass> {
public:
    // `tableSource` is not counted: the table source holds this holder, and the holder lives no
    // longer than the registry that holds both.
    ObjectClassHolder(const core::GUID (&ids)[4], IColumn* keyColumn, core::IUnknown* second,
                      core::IUnknown* presentationHolder, core::IUnknown* tableSource = nullptr);

    core::GUID metadataId() override { return ids_[0]; }
    core::GUID secondId() override { return ids_[1]; }
    core::GUID referenceClassId() override { return ids_[2]; }
    core::GUID storedObjectClassId() override { return ids_[3]; }
    IColumn* keyColumn() override { return keyColumn_.get(); }
    core::IUnknown* secondObject() override { return second_.get(); }
    core::IUnknown* presentationHolder() override { return presentationHolder_.get(); }
    // Empty without a presentation-column holder; else the text of the value it makes of `values`.
    void presentation(core::wstring& out, const std::vector<core::Value>& values) override;

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    core::IUnknown* tableSource_;
    core::GUID ids_[4];
    core::InterfacePtr<IColumn> keyColumn_;
    core::InterfacePtr<core::IUnknown> second_;
    core::InterfacePtr<core::IUnknown> presentationHolder_;
};

}  // namespace korvane
