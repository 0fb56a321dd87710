// The condition object: a counted holder of one condition, guarded by its own mutex.
#include "platform/host/condition_object.h"

#include <mutex>

#include "interfaces/table_condition.h"
#include "platform/core/object.h"

namespace host {

namespace {

class ConditionObject final : public core::Implements<korvane::IConditionObject> {
public:
    void setCondition(core::IUnknown* holder) override {
        std::lock_guard<std::mutex> lock(mutex_);
        holder_ = core::InterfacePtr<core::IUnknown>(holder);
    }
    core::InterfacePtr<core::IUnknown> condition() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return holder_;
    }

private:
    std::mutex mutex_;
    core::InterfacePtr<core::IUnknown> holder_;
};

}  // namespace

core::HRESULT create_condition_object_instance(core::IUnknown* outer, const core::GUID& riid, void** out) {
    return core::create_instance<ConditionObject>(outer, riid, out);
}

}  // namespace host
