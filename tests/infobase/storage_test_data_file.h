// A data file of its own for storage tests: the files tables "Params" and "Files" over an adapter.
#pragma once

#include <string>

#include "dataaccess/file_engine_storage.h"
#include "infobase_test_support.h"
#include "platform/engine/interfaces.h"

namespace infobase_test {

using korvane::FileEngineStorage;
using korvane::IEngineConnection;
using korvane::StoredFileContent;

// A data file of its own with the files tables "Params" and "Files", reached through an adapter.
class DataFile {
public:
    DataFile() {
        engine_ = lodrix::create_database();
        engine_->create(core::from_utf8(dir_.file("Z7k5.z7d")), core::Locale("en_US"));
        adapter_ = FileEngineStorage::create();
        adapter_->setEngineConnection(engine_.get());
        for (const char16_t* name : {u"Params", u"Files"}) {
            adapter_->createFile(name, u"__aa__");
            adapter_->removeFiles(name, u"__aa__", {});
        }
    }
    ~DataFile() {
        adapter_ = nullptr;
        engine_->close();
    }
    IEngineConnection* adapter() { return adapter_.get(); }
    // What the files table holds now, not what an open copy holds.
    std::string stored(const core::wstring& storage, const core::wstring& name) {
        StoredFileContent content;
        if (!adapter_->readFile(storage, name, content)) return "<none>";
        return content.data ? std::string(content.data->begin(), content.data->end()) : std::string();
    }

private:
    TempDir dir_;
    core::InterfacePtr<lodrix::IDatabase> engine_;
    core::InterfacePtr<FileEngineStorage> adapter_;
};

}  // namespace infobase_test
