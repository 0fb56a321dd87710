// Small stand-ins for the list settings' tests: a data field and a list source; a string type of a
// length, and the round trip of an object through a file of the persistence writer.
#pragma once

#include <string>
#include <vector>

#include "fakes/text_storages.h"
#include "interfaces/query.h"
#include "interfaces/table_source.h"
#include "platform/core/file.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "platform/core/type_ids.h"

namespace korvane_test {

// A data field with fixed names (0 English, 1 Russian), presentation, id and types.
class FakeColumn final : public core::Implements<korvane::IColumn> {
public:
    FakeColumn() = default;
    static core::InterfacePtr<korvane::IColumn> make(const core::wstring& name, const core::TypeDomainPattern& types,
                                                     const core::CompositeID& id = core::CompositeID(),
                                                     const core::wstring& russian = {}) {
        core::InterfacePtr<korvane::IColumn> column = core::make_object<FakeColumn, korvane::IColumn>();
        auto* self = static_cast<FakeColumn*>(column.get());
        self->names_[0] = name;
        self->names_[1] = russian.empty() ? name : russian;
        self->types_ = types;
        self->id_ = id;
        return column;
    }
    core::wstring name(int32_t i) override { return i == 1 ? names_[1] : names_[0]; }
    void presentation(core::wstring& out, int32_t) override { out = u"[" + names_[0] + u"]"; }
    core::IUnknown* owner() override { return nullptr; }
    core::CompositeID id() override { return id_; }
    const core::TypeDomainPattern& types() override { return types_; }
    void physicalName(core::wstring& out, korvane::IObjectNumbers*) override { out = names_[0]; }

private:
    core::wstring names_[2];
    core::TypeDomainPattern types_;
    core::CompositeID id_;
};

// A list source of fixed columns, kind and owner (no reference on the owner); also a field source
// of a type.
class FakeListSource final : public core::Implements<korvane::ITableNames> {
public:
    FakeListSource() = default;
    core::wstring name(int32_t) override { return u"Doc"; }
    void presentation(core::wstring& out, int32_t) override { out = u"Doc"; }
    core::IUnknown* owner() override { return owner_; }
    int32_t kind() override { return kind_; }
    const korvane::ColumnList& columns() override { return columns_; }
    korvane::IColumn* columnByName(core::wstring_view name) override {
        for (auto& c : columns_)
            if (c->name(0) == name) return c.get();
        return nullptr;
    }
    korvane::IColumn* columnById(const core::CompositeID& id) override {
        for (auto& c : columns_)
            if (c->id() == id) return c.get();
        return nullptr;
    }
    const std::vector<core::InterfacePtr<core::IUnknown>>& extra() override { return extra_; }
    void physicalName(core::wstring& out, korvane::IObjectNumbers*) override { out = u"Doc"; }

    korvane::ColumnList columns_;
    core::IUnknown* owner_ = nullptr;
    int32_t kind_ = 0;

private:
    std::vector<core::InterfacePtr<core::IUnknown>> extra_;
};

// The field sources of value types, as the query compiler's context lists them.
class FakeTypeFields final : public core::Implements<korvane::IQueryContext> {
public:
    FakeTypeFields() = default;
    const korvane::TableSourceList& classes() override { return none_; }
    korvane::ITableSource* findTable(core::wstring_view) override { return nullptr; }
    void tablesOfType(const core::GUID& typeId, std::vector<core::InterfacePtr<korvane::ITableNames>>& out) override {
        for (auto& [id, source] : sources)
            if (id == typeId) out.push_back(source);
    }
    void substituteTypes(const core::TypeDomainPattern& pattern, core::TypeDomainPattern& out) override {
        out = pattern;
    }

    std::vector<std::pair<core::GUID, core::InterfacePtr<korvane::ITableNames>>> sources;

private:
    korvane::TableSourceList none_;
};

// A string type of the given length (0: unlimited), variable length.
inline core::TypeDomainPattern string_of(uint32_t length) {
    core::TypeDomainPattern p(core::type_id_string);
    p.setStringQualifiers(core::StringQualifiers(length, true));
    return p;
}

// Saves an object through the platform's persistence writer into a file and loads it into another.
inline void save_and_load(core::ISerializableObject& from, core::ISerializableObject& into) {
    core::InterfacePtr<core::IFile> file = core::create_memory_file();
    core::InterfacePtr<core::IOutPersistenceStorage> out = core::open_out_persistence_storage(file.get());
    from.save(out.get());
    core::close_persistence_storage(out.get());
    file->seek(0, core::seek_begin);
    core::InterfacePtr<core::IInPersistenceStorage> in = core::open_in_persistence_storage(file.get());
    into.load(in.get());
    core::close_persistence_storage(in.get());
}

// A stored block, the items it loads (each as a line of text) and whether it is damaged.
struct StoredBlockCase {
    const char* what;
    core::wstring block;
    std::vector<std::string> expected;
    bool damaged;
};

// Loads a stored block into an object; false when the stream reports the block damaged.
inline bool load_block(core::ISerializableObject& into, const core::wstring& block) {
    try {
        into.load(korvane::testing::in_storage(block).get());
    } catch (const core::ListStreamException&) {
        return false;
    }
    return true;
}

}  // namespace korvane_test
