// Exceptions: copies keep their class, the saved form comes back through the exception object as
// the same class with its inner exception, and hostile or unknown saved forms are handled.
#include "platform/core/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/context_exception.h"
#include "platform/core/exception_kinds.h"
#include "platform/core/exception_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/locale_exception.h"
#include "platform/core/messages.h"
#include "platform/core/numeric.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "platform/core/storage_exception.h"
#include "support/exception_round_trip.h"

namespace {

using core::Exception;
using core::InterfacePtr;

// An exception class of the kind a module adds: a code and a detail text.
class SampleModuleException : public Exception {
public:
    // The same id serves twice: the constructor hands it to the base as the exception's kind, and
    // the registrar below files the class under it. The two must agree, or a saved sample error
    // would not find its class again when loaded.
    static constexpr core::GUID kind_id = core::make_guid("{0D3A4E52-7B61-4C9E-8F20-6A5B4C3D2E1F}");
    SampleModuleException(int code, core::wstring detail, InterfacePtr<core::IExceptionObject> inner = {})
        : Exception(kind_id, u"sample error", std::move(inner)), code_(code), detail_(std::move(detail)) {}
    int code() const { return code_; }
    const core::wstring& detail() const { return detail_; }
    // Copies through the concrete type, so code and detail survive when the caller holds only an
    // Exception reference.
    std::unique_ptr<Exception> clone() const override { return std::make_unique<SampleModuleException>(*this); }
    // A throw expression uses the static type of its operand, so each class needs this override.
    // One inherited from the base would throw a bare Exception cut out of this object.
    [[noreturn]] void rethrow() const override { throw *this; }
    void assignFrom(const Exception& e) override { core::assign_by_class<SampleModuleException, Exception>(*this, e); }
    // The base writes its own list as the first item, then come the fields of this class. With
    // code 7, detail "x" and no inner exception the result is {{1,kind,"sample error",{}},7,"x"}.
    void serialize(core::ListOutStream& out) const override {
        out.putBeginOfList();
        Exception::serialize(out);
        out.put(code_);
        out.put(detail_);
        out.putEndOfList();
    }
    // Reads in exactly the order serialize writes. Fields are overwritten as they are read, so an
    // error at the detail leaves the new code already in place.
    void deserialize(core::ListInStream& in) override {
        in.getBeginOfList();
        Exception::deserialize(in);
        code_ = in.getInt();
        detail_ = in.getString();
        in.getEndOfList();
    }

private:
    int code_;
    core::wstring detail_;
};

// Runs during static initialization, before any test starts. The factory's 0 and empty detail are
// only placeholders that deserialize overwrites; without this registration the kind would load as
// a plain Exception.
const core::ExceptionKindRegistrar sample_registrar(SampleModuleException::kind_id, [] {
    return std::unique_ptr<Exception>(std::make_unique<SampleModuleException>(0, u""));
});

// What makes two exceptions equal here: class, kind, text, own data and the inner chain.
std::string describe(const Exception& e) {
    // Applied to a reference to a polymorphic class, typeid gives the class of the actual object,
    // so a copy cut down to its base yields a different description.
    std::string d = typeid(e).name();
    d += "|" + core::to_utf8(core::ListOutStream::guidText(e.kind())) + "|" + e.what();
    // The casts below add the fields of the classes they name. A class without a branch is
    // compared by class, kind, text and inner chain alone, so a new field needs a branch here
    // before the tests can notice its loss.
    if (auto* f = dynamic_cast<const core::FileException*>(&e))
        d += "|code " + std::to_string(f->code()) + "|" + core::to_utf8(f->urlText());
    if (auto* l = dynamic_cast<const core::ListStreamException*>(&e))
        d += "|at " + std::to_string(l->position()) + "|" + core::to_utf8(l->reason());
    if (auto* s = dynamic_cast<const core::StorageException*>(&e)) d += "|code " + std::to_string(s->code());
    if (auto* m = dynamic_cast<const SampleModuleException*>(&e))
        d += "|code " + std::to_string(m->code()) + "|" + core::to_utf8(m->detail());
    // Recurses down the inner chain. Both the inner object and the exception it holds may be null,
    // and either one ends the chain.
    if (e.inner() && e.inner()->exception()) d += " <- " + describe(*e.inner()->exception());
    return d;
}

// Saves through the exception object into a storage over a memory file, loads into a new object
// created by the saved class id, raises it and describes what was caught.
std::string save_load_raise(const Exception& original) {
    auto saved = core::make_exception_object(original);
    auto serializable = saved.query<core::ISerializableObject>();
    EXPECT_TRUE(serializable);
    // For a freshly made object the class id equals the exception's kind. This need not last:
    // setException can later change the kind while the class id stays.
    const core::GUID classId = *serializable->classId();
    EXPECT_EQ(classId, original.kind());

    auto loaded = test_support::save_and_load_exception(saved.get());
    try {
        // Raising is the only way the result leaves this function normally, so the description is
        // of what a catcher receives, not of what the object holds.
        loaded->raise();
    } catch (const Exception& caught) {
        return describe(caught);
    }
    // Reached only if raise returns. The text matches no description, since those contain "|"
    // separators, so the comparison in the test fails.
    return "nothing raised";
}

// Callers pass temporaries that die at the end of the statement, so the tests rely on the object
// holding its own copy of the exception.
InterfacePtr<core::IExceptionObject> object_of(const Exception& e) { return core::make_exception_object(e); }

TEST(Exceptions, SavedThroughTheirObjectComeBackEqualWithTheirInner) {
    const core::FileException fileError(5, u"file:///data/Z7k5.z7d");
    // Factories instead of values, because an array of Exception would cut every element down to
    // the base class. The texts include quotes, commas and braces, which are also the list syntax
    // and so must be told apart from it on loading.
    const std::function<std::unique_ptr<Exception>()> cases[] = {
        [] { return std::make_unique<Exception>(u"plain"); },
        [] {
            return std::make_unique<Exception>(core::make_guid("{11111111-2222-3333-4444-555555555555}"), u"odd kind");
        },
        [&] { return std::make_unique<core::FileException>(2, u"a\"b,{c}", object_of(Exception(u"cause"))); },
        [] { return std::make_unique<core::ListStreamException>(u"a comma was expected", 17); },
        [] { return std::make_unique<core::StorageException>(3, u"stream \"root\""); },
        [] { return std::make_unique<core::ContextException>(u"for the script"); },
        [&] {
            // Here the kind is given explicitly instead of being left to the class, and loading by
            // that kind must still produce a ContextException.
            return std::make_unique<core::ContextException>(core::ContextException::bad_index_kind, u"bad index",
                                                            object_of(fileError));
        },
        [] { return std::make_unique<core::LocaleException>(u"no such locale"); },
        [] { return std::make_unique<core::NumericException>(1, u"division by zero"); },
        [&] {
            // Three levels: module error <- list error <- file error.
            auto middle = object_of(core::ListStreamException(u"bad", 3, object_of(fileError)));
            // The zero character is built separately because a literal that starts with one would
            // convert to an empty string. The unpaired surrogate after it is not valid UTF-16, and
            // both must survive the round trip.
            return std::make_unique<SampleModuleException>(7, core::wstring(1, u'\0') + u"\xD800 detail", middle);
        },
    };
    for (const auto& make : cases) {
        auto original = make();
        EXPECT_EQ(save_load_raise(*original), describe(*original));
    }
}

TEST(Exceptions, CopiesKeepTheirClass) {
    const core::FileException original(4, u"x", object_of(core::StorageException(1)));
    std::unique_ptr<Exception> copy = original.clone();
    EXPECT_EQ(describe(*copy), describe(original));
    // The call goes through a base pointer, so this passes only if both clone and rethrow kept the
    // derived class.
    EXPECT_THROW(copy->rethrow(), core::FileException);
    auto object = object_of(original);
    EXPECT_THROW(object->raise(), core::FileException);
}

// An exception object keeps its class and its held exception for its whole life: setting an
// exception copies its fields in (the base part, and the held class's own fields where the given
// exception has them), and so does a load; an address taken from exception() stays good.
TEST(Exceptions, AnObjectKeepsItsClassAndItsHeldExceptionForItsLife) {
    auto object = object_of(core::FileException(4, u"x"));
    // The address is kept to show that later changes happen inside the same exception and do not
    // replace it.
    const Exception* held = object->exception();
    auto serializable = object.query<core::ISerializableObject>();

    object->setException(core::ContextException(u"other"));
    ASSERT_EQ(object->exception(), held);
    // Kind and text come from the given ContextException, while code 4 and "x" stay because it has
    // no such fields. The class in front is still FileException.
    EXPECT_EQ(describe(*held), std::string(typeid(core::FileException).name()) + "|" +
                                   core::to_utf8(core::ListOutStream::guidText(core::ContextException::kind_id)) +
                                   "|other|code 4|x");
    EXPECT_THROW(object->raise(), core::FileException);
    // The class id follows the object's class, not the kind it now carries, which is that of
    // ContextException.
    EXPECT_EQ(*serializable->classId(), core::FileException::kind_id);

    // Same class this time, so every field is replaced, the inner exception included.
    const core::FileException second(1, u"y", object_of(Exception(u"in")));
    object->setException(second);
    ASSERT_EQ(object->exception(), held);
    EXPECT_EQ(describe(*held), describe(second));

    auto file = core::create_memory_file();
    auto out = core::open_out_persistence_storage(file.get());
    object_of(core::FileException(7, u"z")).query<core::ISerializableObject>()->save(out.get());
    core::close_persistence_storage(out.get());
    // Writing left the file's position at its end, so it must go back to the start before anything
    // can be read.
    file->seek(0, core::seek_begin);
    auto in = core::open_in_persistence_storage(file.get());
    serializable->load(in.get());
    ASSERT_EQ(object->exception(), held);
    // The expected value has no inner exception, so the load must also have dropped the "in" set
    // above.
    EXPECT_EQ(describe(*held), describe(core::FileException(7, u"z")));
}

TEST(Exceptions, AnObjectRefusesToSaveOrLoadWithoutAStorage) {
    auto serializable = object_of(core::StorageException(1)).query<core::ISerializableObject>();
    EXPECT_THROW(serializable->save(nullptr), Exception);
    EXPECT_THROW(serializable->load(nullptr), Exception);
}

TEST(Exceptions, SavedFormIsTheDocumentedList) {
    core::ListOutStream out;
    core::FileException(1, u"f", object_of(Exception(u"in"))).serialize(out);
    // The outer list is {base, code, url} and the base is {version, kind, text, {inner}}. The
    // inner slot holds the inner exception's kind followed by its own list, or stays {} when there
    // is none.
    const core::wstring expected =
        u"{{1," + core::ListOutStream::guidText(core::FileException::kind_id) + u",\"file not found: f\",{" +
        core::ListOutStream::guidText(core::generic_exception_kind) + u",{1," +
        core::ListOutStream::guidText(core::generic_exception_kind) + u",\"in\",{}}}},1,\"f\"}";
    EXPECT_EQ(core::to_utf8(out.text()), core::to_utf8(expected));
}

TEST(Exceptions, UnknownKindLoadsAsPlainExceptionWithItsBase) {
    // A module exception whose class is not registered here: {base, code, detail, more}.
    const core::GUID unknown = core::make_guid("{9A9A9A9A-0000-4000-8000-000000000001}");
    const core::wstring g = core::ListOutStream::guidText(unknown);
    // The base lies two lists deep, as for a class derived from another module class: 5 belongs to
    // the middle class, "x" and {1,2} to the outermost. The loader has to follow first items down
    // until it meets the list that starts with the version.
    core::ListInStream in(g + u",{{{1," + g + u",\"deep\",{}},5},\"x\",{1,2}}");
    std::unique_ptr<Exception> e = core::load_exception(in);
    EXPECT_EQ(typeid(*e), typeid(Exception));
    EXPECT_EQ(e->kind(), unknown);
    EXPECT_TRUE(e->text() == u"deep");
    // The items it could not interpret were consumed too, so a reader could go on with whatever
    // follows the exception.
    EXPECT_TRUE(in.atEnd());
}

TEST(Exceptions, LaterItemsAreSkippedAndBadFormsRaise) {
    const core::wstring kind = core::ListOutStream::guidText(core::StorageException::kind_id);
    {
        // Extra items stand at the end of both the base list and the class's own list, where a
        // later version would append its fields.
        core::ListInStream in(kind + u",{{1," + kind + u",\"t\",{},\"later\"},3,\"later\"}");
        auto e = core::load_exception(in);
        ASSERT_NE(dynamic_cast<core::StorageException*>(e.get()), nullptr);
        EXPECT_EQ(static_cast<core::StorageException&>(*e).code(), 3);
    }
    // Each row departs in one point from the valid form kind,{{1,kind,"t",{}},3}, so the failure
    // can be traced to that point.
    const core::wstring bad[] = {
        kind + u",{{2," + kind + u",\"t\",{}},3}",      // a version from the future
        kind + u",{{1," + kind + u",\"t\"},3}",         // no inner list
        kind + u",{{1," + kind + u",\"t\",{}}}",        // no code
        kind + u",{{1," + kind + u",\"t\",{}},\"3\"}",  // code of the wrong kind
        kind,                                           // truncated
    };
    for (const auto& text : bad) {
        core::ListInStream in(text);
        EXPECT_THROW(core::load_exception(in), core::ListStreamException) << core::to_utf8(text);
    }
}

TEST(Exceptions, DeeplyNestedInnerExceptionsAreRefused) {
    const core::wstring g = core::ListOutStream::guidText(core::generic_exception_kind);
    core::wstring text;
    const int depth = 10000;
    // Every level opens two lists, the exception's own and its inner slot, and the next loop
    // closes two. The text is therefore well formed, and only its depth of 10000 can be the reason
    // for the refusal.
    for (int i = 0; i < depth; ++i) text += g + u",{1," + g + u",\"x\",{";
    for (int i = 0; i < depth; ++i) text += u"}}";
    core::ListInStream in(text);
    EXPECT_THROW(core::load_exception(in), core::ListStreamException);
}

TEST(Exceptions, FailedLoadKeepsTheHeldException) {
    auto object = object_of(core::StorageException(1));
    auto file = core::create_memory_file();
    // A list that is opened but never closed, so the load fails while parsing.
    file->write("{oops", 5);
    file->seek(0, core::seek_begin);
    auto in = core::open_in_persistence_storage(file.get());
    EXPECT_THROW(object.query<core::ISerializableObject>()->load(in.get()), core::ListStreamException);
    EXPECT_THROW(object->raise(), core::StorageException);
}

TEST(Exceptions, ObjectCreatorFollowsTheProtocol) {
    void* out = nullptr;
    EXPECT_EQ(
        core::exception_object_creator<core::StorageException::kind_id>(nullptr, core::IExceptionObject::iid, nullptr),
        core::E_POINTER);
    ASSERT_EQ(
        core::exception_object_creator<core::StorageException::kind_id>(nullptr, core::IExceptionObject::iid, &out),
        core::S_OK);
    // The creator hands out a reference through a void pointer. Adopt takes that reference over,
    // and the cast is valid because this very interface was requested.
    auto object = InterfacePtr<core::IExceptionObject>::adopt(static_cast<core::IExceptionObject*>(out));
    EXPECT_EQ(*object.query<core::ISerializableObject>()->classId(), core::StorageException::kind_id);
    EXPECT_THROW(object->raise(), core::StorageException);
}

TEST(Exceptions, AComponentsFaceLetsOnlyTheSystemsOwnExceptionsLeave) {
    // Without a message table the memory error still has a text of its own.
    const core::MessageLookup table = core::register_message_table(nullptr);
    EXPECT_EQ(core::at_component_face([] { return 7; }), 7);
    // Each body is paired with the text expected after conversion. An empty one means that some
    // text must be there but its wording is left to the standard library.
    const std::pair<std::function<void()>, core::wstring> cases[] = {
        {[] { throw std::bad_alloc(); }, u"Not enough memory"},
        {[] { throw std::length_error("basic_string::_M_create"); }, u"basic_string::_M_create"},
        {[] { (void)std::vector<int>().at(3); }, u""},
    };
    for (const auto& [body, text] : cases) {
        try {
            core::at_component_face(body);
            ADD_FAILURE() << "nothing was thrown";
        } catch (const core::Exception& e) {
            // Compares the exact class, because a catch by reference would also accept a derived
            // one.
            EXPECT_EQ(typeid(e), typeid(core::Exception));
            if (text.empty()) {
                EXPECT_FALSE(e.text().empty());
            } else {
                EXPECT_EQ(e.text(), text);
            }
        }
    }
    // The system's own exceptions keep their class and text.
    EXPECT_THROW(core::at_component_face([] { throw core::StorageException(1); }), core::StorageException);
    // Puts back the table that was taken out at the start, so that later tests get their messages.
    core::register_message_table(table);
}

}  // namespace
