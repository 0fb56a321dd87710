// Loaders under damaged input: every truncation and many single-character changes of valid saved
// lists either load or raise the platform's error; none may crash or read out of bounds.
#include <gtest/gtest.h>

#include <random>

#include "platform/core/date.h"
#include "platform/core/exception.h"
#include "platform/core/persistence_storage.h"
#include "schema/record_buffer.h"
#include "schema_builders.h"

using namespace korvane;
using namespace korvane::testing;

namespace {
// The schema mixes a self reference, a nullable field of several types, a nested table and two
// indexes, so that damage reaches many branches of the loader.
core::wstring saved_schema() {
    auto schema = DBSchema::create();
    auto goods = make_table(u"Goods");
    add_field(goods.get(), u"ID", {self_t(u"Goods")});
    add_field(goods.get(), u"Val", {numeric_t(10, 2), string_t(50, true), any_t()}, true);
    DBTable* prices = add_nested(goods.get(), u"Prices");
    add_field(prices, u"Price", {numeric_t(15, 2)});
    add_index(prices, u"ByPrice", {u"Price"});
    add_index(goods.get(), u"ByVal", {u"Val"}, true);
    schema->createTables(nullptr, {core::InterfacePtr<IDBTable>(goods.get())}, 0, {});
    core::ListOutStream out;
    schema->saveTo(out);
    return out.text();
}

// Two rows of two values, one holding quotes inside a string and one holding a whole nested record
// set. The nested set must be complete before it is put into the outer row.
std::string saved_record_set() {
    auto buffer = RecordBuffer::create();
    buffer->begin({u"A", u"B"});
    buffer->putString(u"text   \"quoted\"");
    buffer->putBinary(std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 0});
    buffer->endRow();
    auto inner = RecordBuffer::create();
    inner->begin({u"X"});
    inner->putDateTime(core::Date(2004, 3, 5, 7, 8, 9));
    inner->endRow();
    buffer->putTable(inner.get());
    buffer->putRowVersion(1, 2);
    buffer->endRow();
    auto file = core::create_memory_file();
    auto out = core::open_out_persistence_storage(file.get());
    buffer->save(out.get());
    // Closing comes before reading back, so that the bytes taken from the file are the finished
    // output.
    core::close_persistence_storage(out.get());
    file->seek(0, core::seek_begin);
    std::string bytes(static_cast<size_t>(file->size()), '\0');
    file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// The variants: every prefix, and single-character replacements by characters that matter to the
// list form.
template <class Text>
std::vector<Text> damaged(const Text& valid) {
    std::vector<Text> variants;
    // Starts with the empty text and stops one short of the full length, so the undamaged text is
    // not among the prefixes.
    for (size_t n = 0; n < valid.size(); ++n) variants.push_back(valid.substr(0, n));
    const char replacements[] = "{},\"0-9AZ: ";
    // The fixed seed yields the same changes on each run, which makes a failure repeatable.
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        // A fresh copy for each round, so changes do not pile up. The text must not be empty,
        // since its size is the divisor below.
        Text changed = valid;
        // The size less one leaves out the terminating zero of the literal.
        changed[random() % changed.size()] =
            static_cast<typename Text::value_type>(replacements[random() % (sizeof replacements - 1)]);
        variants.push_back(changed);
    }
    return variants;
}
}  // namespace

// There are no expectations on the result, since some variants are still valid. Any other
// exception leaves the catch below and fails the test.
TEST(MalformedInput, SchemaLoaderRaisesOnlyPlatformErrors) {
    for (const core::wstring& text : damaged(saved_schema())) {
        try {
            auto schema = DBSchema::create();
            core::ListInStream in(text);
            schema->loadFrom(in);
        } catch (const ::core::Exception&) {
        }
    }
}

TEST(MalformedInput, RecordSetLoaderRaisesOnlyPlatformErrors) {
    const std::string valid = saved_record_set();
    for (const std::string& bytes : damaged(valid)) {
        auto file = core::create_memory_file();
        // The first variant is empty; its file simply stays without content.
        if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Writing moved the position to the end, and the loader has to start at the beginning.
        file->seek(0, core::seek_begin);
        try {
            auto in = core::open_in_persistence_storage(file.get());
            auto buffer = RecordBuffer::create();
            buffer->load(in.get());
        } catch (const ::core::Exception&) {
        }
    }
}
