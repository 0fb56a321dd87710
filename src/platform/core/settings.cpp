// Settings: one process-wide table of settings behind every instance of the settings service.
#include "platform/core/settings.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/core/case_fold.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"

namespace core {

namespace {

struct SettingsTable {
    std::mutex mutex;
    std::map<std::pair<GUID, wstring>, Value> values;  // by scope and folded name
};

SettingsTable& settings_table() {
    // Never destroyed: object values may be released by other statics' destructors at exit.
    static SettingsTable* table = new SettingsTable();
    return *table;
}

class Settings final : public Implements<ISettings> {
public:
    void set(const wstring& name, const GUID& scope, const Value& value) override {
        Value previous;  // an object value goes outside the lock
        SettingsTable& table = settings_table();
        std::lock_guard guard(table.mutex);
        Value& slot = table.values[{scope, to_lower(name)}];
        previous = std::exchange(slot, value);
    }

    bool get(const wstring& name, const GUID& scope, Value& out) override {
        SettingsTable& table = settings_table();
        std::lock_guard guard(table.mutex);
        auto it = table.values.find({scope, to_lower(name)});
        if (it == table.values.end()) {
            out = Value();
            return false;
        }
        out = it->second;
        return true;
    }

    bool remove(const wstring& name, const GUID& scope) override {
        Value previous;
        SettingsTable& table = settings_table();
        std::lock_guard guard(table.mutex);
        auto it = table.values.find({scope, to_lower(name)});
        if (it == table.values.end()) return false;
        previous = std::move(it->second);
        table.values.erase(it);
        return true;
    }
};

}  // namespace

HRESULT create_settings_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<Settings>(outer, riid, out);
}

ISettings* current_settings() {
    if (SCOM_Process* process = current_process()) {
        InterfacePtr<ISettings> service;
        process->queryService(ISettings::iid, ISettings::iid, service.putVoid());
        if (service) return service.get();  // the process keeps its service alive
    }
    static InterfacePtr<ISettings> instance = make_object<Settings, ISettings>();
    return instance.get();
}

}  // namespace core
