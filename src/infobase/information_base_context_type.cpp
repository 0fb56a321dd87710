// The script type of the infobase's combined context, and the class records of the type and of
// the context itself.
#include "infobase/information_base_context.h"
#include "module/class_registrar.h"
#include "platform/core/messages.h"
#include "platform/core/object_type_core.h"

namespace korvane {

namespace {

constexpr core::TermPair information_base_context_names{u"InformationBaseContext", u"КонтекстИнформационнойБазы"};
constexpr unsigned information_base_context_description = 5096;

class InformationBaseContextType final : public core::Implements<core::ObjectTypeCore> {
public:
    InformationBaseContextType() { setType(type_id_information_base_context, information_base_context_names); }

    bool getString(core::wstring& out) override {
        out = core::load_message(information_base_context_description);
        return true;
    }
    core::InterfacePtr<core::IValue> createIValue() override { return create_information_base_context(); }
    // Scripts cannot construct it: the infobase builds it for its script environment.
    bool hasCtor(int) override { return false; }
};

const core::CategoryMapEntry type_categories[] = {{core::category_implemented, &core::IType::iid}, {0, nullptr}};
const core::CategoryMapEntry* type_category_map() { return type_categories; }

const ClassRegistrar information_base_context_type_record{
    core::make_class_record(type_id_information_base_context, &core::create_instance<InformationBaseContextType>, 0,
                            nullptr, &core::class_names_of<information_base_context_names>, &type_category_map)};
const ClassRegistrar information_base_context_record{
    core::make_class_record(CLSID_InformationBaseContext, &core::create_instance<InformationBaseContext>)};

}  // namespace

}  // namespace korvane
