// korvane::TypeDomainService: empty values judged against their type's default, and notifications
// handed to the infobase's attached services of the filter-criterion category.
#include "interfaces/type_domain_service.h"

#include "interfaces/filter_condition.h"
#include "interfaces/infobase.h"
#include "interfaces/ref_value.h"
#include "module/class_registrar.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_domain.h"

namespace korvane {

namespace {

// Neither operation keeps state between calls. A notification goes from each class id of the
// category to the source's infobase, from there to the component of that class, and ends in its
// notify. The emptiness test builds a one-type domain for a primitive value and compares the value
// with that domain's default; a reference is judged by its record GUID.
class TypeDomainService final : public core::Implements<ITypeDomainService> {
public:
    void notifyServices(core::IUnknown* source, core::IUnknown* argument) override {
        core::SCOM_Process* process = core::current_process();
        if (process == nullptr) return;
        for (const core::GUID& classId : process->classesOfCategory(IFilterCriterionIndex::iid)) {
            // The source's operation 4 is a slot of the object handed over, asked under no id.
            auto* from = static_cast<INotificationSource*>(source);
            // A null source, or one without an infobase, skips every pass, so nothing is notified
            // and no error is raised.
            auto infoBase = from ? core::query_interface<IInfoBase>(from->infoBase().get()) : nullptr;
            if (!infoBase) continue;
            auto service = core::query_interface<IFilterCriterionIndex>(infoBase->component(classId).get());
            if (service) service->notify(source, argument);
        }
    }

    bool isEmptyValue(const core::TypedValue& typed) override {
        const core::Value& value = typed.value();
        const int32_t code = static_cast<int32_t>(value.typeCode());
        if (code == core::Type::Undefined || code == core::Type::Null) return true;
        if (code >= core::Type::Boolean && code <= core::Type::Date) {
            core::TypeDomain domain{core::Type(static_cast<core::Type::Code>(code))};
            const core::TypeDomainPattern& own = typed.domain();
            // The default must be built under the value's own qualifiers. A Number takes only the
            // numeric ones; a Boolean matches none of the three lines and is compared with the
            // default of the plain type.
            if (code == core::Type::Number) domain.setNumericQualifiers(own.numericQualifiers());
            if (code == core::Type::String) domain.setStringQualifiers(own.stringQualifiers());
            if (code == core::Type::Date) domain.setDateQualifiers(own.dateQualifiers());
            return value == core::TypedValue::emptyValue(domain.pattern());
        }
        auto ref = value.getObject<IRefValue>();
        // Values outside the primitive range that give no IRefValue count as empty.
        if (!ref) return true;
        return core::is_null(ref->reference().recordGuid());
    }
};

const ClassRegistrar type_domain_service_record{
    core::make_class_record(CLSID_TypeDomainService, &core::create_instance<TypeDomainService>, 1)};

}  // namespace

}  // namespace korvane
