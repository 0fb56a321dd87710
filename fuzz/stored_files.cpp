// Fuzz target of the readers of stored binary formats: the persistence storage (text plus the
// directory of binary objects at its end), the unpacking reader and writer (packed format), and the
// container file. Damaged input must end in one of the system's exceptions, never in a crash, a
// sanitizer report, another exception or unbounded output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/container_file.h"
#include "platform/core/exception.h"
#include "platform/core/file.h"
#include "platform/core/packed_format.h"
#include "platform/core/packing_filter.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/persistence_storage_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Far more than any input of the fuzzer can unpack to honestly; reading stops there.
constexpr uint64_t output_limit = 64u << 20;

core::InterfacePtr<core::IFile> file_with(const Bytes& bytes) {
    auto file = core::create_memory_file();
    if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->seek(0, core::seek_begin);
    return file;
}

void read_all(core::IFile* file) {
    uint8_t buffer[4096];
    uint64_t total = 0;
    while (uint32_t n = file->read(buffer, sizeof buffer)) {
        total += n;
        if (total > output_limit) return;
    }
}

void put_le(Bytes& out, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A storage file from the input: as it is, or with a directory appended that either splits the
// bytes into text and objects consistently or states lengths taken from the input.
Bytes storage_bytes(const Bytes& in, uint8_t how) {
    if ((how & 0x30) == 0 || in.size() < 2) return in;
    Bytes out = in;
    std::vector<uint64_t> lengths;
    uint64_t textLength;
    if (how & 0x10) {
        textLength = std::min<uint64_t>(in[0], in.size());
        uint64_t left = in.size() - textLength;
        for (size_t i = 1; left > 0 && i < in.size() && lengths.size() < 16; ++i) {
            uint64_t length = std::min<uint64_t>(in[i] % 64, left);
            lengths.push_back(length);
            left -= length;
        }
        if (left > 0) lengths.push_back(left);
    } else {
        textLength = in[0] | (uint64_t(in[1]) << 8);
        for (size_t i = 2; i < in.size() && lengths.size() < (in[1] & 7u); ++i) lengths.push_back(in[i]);
    }
    for (uint64_t length : lengths) put_le(out, length, 8);
    put_le(out, lengths.size(), 4);
    put_le(out, textLength, 8);
    out.insert(out.end(), std::begin(core::persistence_format::magic), std::end(core::persistence_format::magic));
    return out;
}

void read_storage(const Bytes& bytes) {
    auto file = file_with(bytes);
    auto storage = core::open_in_persistence_storage(file.get());
    core::ListInStream& in = storage->stream();
    if (!in.atEnd()) {
        in.skipItem();
        while (in.hasMoreItems()) in.skipItem();
    }
    for (int i = 0; i < 64; ++i) {
        core::InterfacePtr<core::IFile> object;
        try {
            object = storage->nextBinaryObject();
        } catch (const core::FileException& e) {
            if (e.code() != 1) abort();  // the end of the objects is the only file error here
            break;
        }
        read_all(object.get());
    }
    core::close_persistence_storage(storage.get());
}

Bytes packed(const Bytes& in, uint8_t how) {
    if ((how & 0x10) == 0) return in;
    Bytes out(std::begin(core::packed_format::magic), std::end(core::packed_format::magic));
    out.insert(out.end(), in.begin(), in.end());
    return out;
}

void unpack_reading(const Bytes& bytes) {
    auto source = file_with(bytes);
    auto reader = core::open_unpacking_reader(source.get());
    read_all(reader.get());
}

void unpack_writing(const Bytes& bytes, uint8_t how) {
    auto target = core::create_memory_file();
    auto writer = core::open_unpacking_writer(target.get());
    const size_t step = 1 + (how >> 5) * 37;
    for (size_t at = 0; at < bytes.size(); at += step) {
        writer->write(bytes.data() + at, static_cast<uint32_t>(std::min(step, bytes.size() - at)));
        if (target->size() > output_limit) return;
    }
    writer.query<core::IStreamFilterAttach>()->attach(nullptr);
}

void read_container(const Bytes& in, uint8_t how) {
    Bytes bytes = in;
    if (how & 0x10) {
        static constexpr char magic[8] = {'K', '5', 'C', 'N', 'T', 'N', 'R', '1'};
        bytes.insert(bytes.begin(), std::begin(magic), std::end(magic));
    }
    auto file = file_with(bytes);
    auto container = core::create_container_file();
    container->attach(file.get(), (how >> 5) & 1);
    for (const core::wstring& name : container->findStreams(u"*")) {
        core::InterfacePtr<core::IFile> stream;
        container->openStream(stream, name, 8);
        read_all(stream.get());
        if (container->streamSize(name) < 0) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t how = data[0];
    const Bytes input(data + 1, data + size);
    try {
        switch (how & 3) {
            case 0: read_storage(storage_bytes(input, how)); break;
            case 1: unpack_reading(packed(input, how)); break;
            case 2: unpack_writing(packed(input, how), how); break;
            default: read_container(input, how); break;
        }
    } catch (const core::Exception&) {
        // The system's own error: the expected end of damaged input.
    }
    return 0;
}
