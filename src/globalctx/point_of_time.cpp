// PointOfTime: its type object (definition, constructor), its values (compare, persistence) and
// the constructor-parameters class. A stored reference is created only when its class is a value
// class and is taken only when it is a reference.
#include "globalctx/point_of_time.h"

#include "globalctx/script_type_categories.h"
#include "module/class_registrar.h"
#include "platform/core/context_def_core.h"
#include "platform/core/context_def_ext_core.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_class.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

namespace {

// Implements a script value that joins a date with an optional reference and orders moments by
// date first, then by reference. The type object checks the script's constructor arguments and
// passes them to a helper that creates the value by class id and fills it through set. A further
// class converts between such a value and its list of constructor parameters. Saving and loading
// mirror each other item by item, with the reference in a nested list headed by its class id.
constexpr core::TermPair point_of_time_names{u"PointOfTime", u"МоментВремени"};
constexpr unsigned point_of_time_description_message = 5100;
constexpr core::GUID type_id_number = core::make_guid("{B0BE78F2-0EE6-4D31-A3BB-77DD32BA5BEC}");

// The position here is the property index the code receives: 0 is the date, 1 the reference.
// Reordering the rows means changing getPropVal and getPropType too.
constexpr core::ContextPropDef point_of_time_props[] = {
    {{u"Date", u"Дата"}},
    {{u"Ref", u"Ссылка"}},
};
constexpr core::ContextMethodDef point_of_time_methods[] = {
    {{u"Compare", u"Сравнить"}, 1, true},
};
// The counts 2 and 1 are written by hand and must follow the lengths of the two arrays above.
constexpr core::ContextTables point_of_time_tables{point_of_time_props, 2, point_of_time_methods, 1};

// A reference with its table number compared as a number, then its id bytes in stored order.
int compare_refs(IRefValue* a, IRefValue* b) {
    // A missing reference takes part as a default TableRecordRef, so two missing ones compare as
    // 0.
    const TableRecordRef left = a != nullptr ? a->reference() : TableRecordRef();
    const TableRecordRef right = b != nullptr ? b->reference() : TableRecordRef();
    // Compared as numbers, table 2 comes before table 10; the record ids are looked at only within
    // one table.
    if (left.tableNumber != right.tableNumber) return left.tableNumber < right.tableNumber ? -1 : 1;
    // memcmp compares unsigned bytes, so 0x7F sorts before 0x80. Its result may be any signed
    // number and is reduced to -1, 0 or 1 below.
    const int bytes = std::memcmp(left.recordId, right.recordId, sizeof left.recordId);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

core::InterfacePtr<IRefValue> ref_of(const core::Value& value) { return value.getObject<IRefValue>(); }

class PointOfTimeValue final : public core::Implements<core::ValueImplBase, core::ContextDefExternBase, IPointOfTime,
                                                       core::ISerializableObject> {
public:
    PointOfTimeValue() {
        setTypeId(type_id_point_of_time);
        // Ties the value to the type object registered under this class id, whose tables define
        // the property and method indices used below.
        attachDefinition(CLSID_PointOfTimeType);
    }

    // Replaces both parts together; a null reference makes a moment with a date only.
    void set(const core::Date& date, IRefValue* ref) override {
        date_ = date;
        ref_ = core::InterfacePtr<IRefValue>(ref);
    }
    // Points at the member itself, so the pointer is good only while this value lives, and it
    // shows later changes by set or load.
    const core::Date* date() override { return &date_; }
    IRefValue* ref() override { return ref_.get(); }
    // `other` must not be null; call checks this beforehand. Different dates settle the order
    // whatever the references are.
    int32_t compare(IPointOfTime* other) override {
        if (date_ != *other->date()) return date_ < *other->date() ? -1 : 1;
        return compare_refs(ref_.get(), other->ref());
    }

    bool isEqual(core::IValue* other) override {
        auto moment = core::query_interface<IPointOfTime>(other);
        if (!moment || *moment->date() != date_) return false;
        // A missing reference equals only another missing one; no default reference stands in for
        // it as in compare_refs. Past this line both are null or both are set, which makes the
        // dereferences below valid.
        if ((ref_ == nullptr) != (moment->ref() == nullptr)) return false;
        return ref_ == nullptr || ref_->reference() == moment->ref()->reference();
    }

    bool getPropVal(int32_t prop, core::GenericValue& out) override {
        if (prop == 0) {
            out = core::Value(date_);
            return true;
        }
        if (prop != 1) return false;
        // A moment without a reference still has the property and reads as an empty value.
        out = ref_ ? core::Value(ref_) : core::Value();
        return true;
    }
    // Scripts cannot assign either property; the contents change only through set and load.
    bool setPropVal(int32_t, const core::GenericValue&) override { return false; }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override {
        if (method != 0) return false;
        // An absent argument, a null pointer and a value of another type all end as a null
        // `other`, reported against parameter 0.
        auto other = params.empty() || params[0] == nullptr ? nullptr : params[0]->getObject<IPointOfTime>();
        if (!other) core::parameter_type_mismatch(0, u"");
        // A null result means the caller wants no return value, and the comparison is then not
        // run.
        if (result != nullptr) *result = core::Value(compare(other.get()));
        return true;
    }

    const core::GUID* classId() override { return &CLSID_PointOfTime; }
    // Writes {0, date, {class id, the reference's own data}}. load must read the items in this
    // same order.
    void save(core::IOutPersistenceStorage* storage) override {
        core::ListOutStream& out = storage->stream();
        out.putBeginOfList();
        out.put(0u);
        out.put(date_);
        out.putBeginOfList();
        auto serializable = core::query_interface<core::ISerializableObject>(ref_.get());
        if (serializable) {
            out.put(*serializable->classId());
            serializable->save(storage);
        } else {
            // A null class id marks no reference. A reference that cannot be serialized is written
            // this way too and loads back as none.
            out.put(core::GUID{});
        }
        out.putEndOfList();
        out.putEndOfList();
    }
    void load(core::IInPersistenceStorage* storage) override {
        core::ListInStream& in = storage->stream();
        in.getBeginOfList();
        // Reads past the leading number that save writes as 0; its value is not used.
        in.getUnsigned();
        date_ = in.getDate();
        in.getBeginOfList();
        const core::GUID classId = in.getGUID();
        // Cleared first so that loading into a value already in use does not keep its former
        // reference.
        ref_ = nullptr;
        if (!core::is_null(classId)) ref_ = loadReference(classId, storage);
        // When loadReference refuses the class, its data is still unread. Skipping to the end of
        // the inner list keeps the outer list in step.
        in.skipListContent();
        in.getEndOfList();
        // Also passes over items that follow the reference in the outer list.
        in.skipListContent();
        in.getEndOfList();
    }

private:
    // Only a value class is created; an object that is no reference is released unloaded.
    static core::InterfacePtr<IRefValue> loadReference(const core::GUID& classId,
                                                       core::IInPersistenceStorage* storage) {
        core::SCOM_Process* process = core::current_process();
        // The class id comes from stored data, so it is tested before an object is created from
        // it.
        if (process == nullptr || !core::is_value_class(*process, classId)) return nullptr;
        auto object = process->createObject<core::ISerializableObject>(classId);
        auto ref = core::query_interface<IRefValue>(object.get());
        if (!ref) return nullptr;
        // Reads from the same stream, just after the class id, and only once the object has proved
        // to be a reference.
        object->load(storage);
        return ref;
    }

    core::Date date_;
    core::InterfacePtr<IRefValue> ref_;
};

// Creates the value through the process by class id, so the registration of CLSID_PointOfTime
// below must be in place.
core::InterfacePtr<core::IValue> make_point_of_time(const core::Date& date, IRefValue* ref) {
    auto value = core::current_process()->createObject<core::IValue>(CLSID_PointOfTime);
    if (auto moment = core::query_interface<IPointOfTime>(value.get())) moment->set(date, ref);
    return value;
}

class PointOfTimeType final
    : public core::Implements<core::ObjectTypeCore, core::ContextDefCore, core::ContextDefExtCore> {
public:
    PointOfTimeType() {
        setType(type_id_point_of_time, point_of_time_names);
        setTables(&point_of_time_tables);
    }
    // The constructor has already set the names and tables when this runs.
    core::HRESULT finalConstruct() override { return fillNameCaches(); }

    bool getString(core::wstring& out) override {
        out = core::load_message(point_of_time_description_message);
        return true;
    }
    core::InterfacePtr<core::IValue> createIValue() override { return make_point_of_time(core::Date(), nullptr); }
    // The date is required and the reference optional; ctor applies the same test.
    bool hasCtor(int count) override { return count == 1 || count == 2; }
    core::InterfacePtr<core::IValue> ctor(const core::Value* params, int count) override {
        // An unsupported argument count gives null instead of an error, while an argument of the
        // wrong type is reported with its index.
        if (!hasCtor(count) || params == nullptr) return nullptr;
        std::optional<core::Date> date = params[0].getDate();
        if (!date) core::ctor_parameter_type_mismatch(0, u"");
        core::InterfacePtr<IRefValue> ref;
        // An undefined second argument counts as omitted; anything else given there has to be a
        // reference.
        if (count == 2 && !params[1].isUndefined()) {
            ref = ref_of(params[1]);
            if (!ref) core::ctor_parameter_type_mismatch(1, u"");
        }
        return make_point_of_time(*date, ref.get());
    }

    bool getPropType(int32_t prop, core::TypeDomainPattern& out) override {
        // Only the date declares a fixed type; for the reference the answer is false.
        if (prop != 0) return false;
        out = core::TypeDomainPattern(core::type_id_date);
        return true;
    }
    bool getMethodReturnType(int32_t method, core::TypeDomainPattern& out) override {
        if (method != 0) return false;
        // Compare hands scripts -1, 0 or 1 as a number.
        out = core::TypeDomainPattern(type_id_number);
        return true;
    }
};

class PointOfTimeParams final : public core::Implements<IPointOfTimeParams> {
public:
    void makeFromParams(core::Value& out, const std::vector<core::Value>& params) override {
        // More lenient than ctor: a missing or unsuitable date becomes the default date, and an
        // unsuitable second parameter becomes no reference, without an error.
        const core::Date date = params.empty() ? core::Date() : params[0].getDate().value_or(core::Date());
        auto ref = params.size() < 2 ? nullptr : ref_of(params[1]);
        out = core::Value(make_point_of_time(date, ref.get()));
    }
    void ctorParams(std::vector<core::Value>& out, const core::Value& value) override {
        auto moment = value.getObject<IPointOfTime>();
        // For a value that is not a moment, `out` keeps what it held.
        if (!moment) return;
        // Gives two entries in the order makeFromParams reads them, with an empty value in place
        // of a missing reference.
        out = {core::Value(*moment->date()),
               moment->ref() != nullptr ? core::Value(static_cast<core::IUnknown*>(moment->ref())) : core::Value()};
    }
};

const char16_t* const* point_of_time_class_names() {
    // The closing null ends the list, and static storage keeps the returned pointer valid after
    // the call.
    static const char16_t* const list[] = {point_of_time_names.english, point_of_time_names.russian, nullptr};
    return list;
}

const ClassRegistrar point_of_time_type_record{
    core::make_class_record(CLSID_PointOfTimeType, &core::create_instance<PointOfTimeType>, 1, nullptr,
                            &point_of_time_class_names, &script_type_category_map)};
// Registered without names, unlike the type object above; the code here creates it by class id.
const ClassRegistrar point_of_time_value_record{core::make_class_record(
    CLSID_PointOfTime, &core::create_instance<PointOfTimeValue>, 0, nullptr, nullptr, &core::value_class_category_map)};
const ClassRegistrar point_of_time_params_record{
    core::make_class_record(CLSID_PointOfTimeParams, &core::create_instance<PointOfTimeParams>, 1)};

}  // namespace

}  // namespace korvane
